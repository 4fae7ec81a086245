// ctrl_c_parent VELMORA_CLI_EXE: runs "velmora-cli on kiosk" on this
// console, waits until it has turned echo off for the password prompt, sends
// Ctrl+C to the console, and reads the console mode once the program ended.
// Prints what it saw; exits 0 only when echo came back.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI StayAlive(DWORD /*event*/) { return TRUE; }

bool EchoOn(HANDLE input) {
  DWORD mode = 0;
  return GetConsoleMode(input, &mode) && (mode & ENABLE_ECHO_INPUT) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    std::printf("no console\n");
    return 2;
  }
  SetConsoleMode(input, mode | ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  // A handler of its own, not "ignore": that flag would pass to the child.
  SetConsoleCtrlHandler(StayAlive, TRUE);

  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" on kiosk";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[1], &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("cannot start %ls (%lu)\n", argv[1], GetLastError());
    return 2;
  }
  bool echoOffSeen = false;
  for (int i = 0; i < 1200 && !echoOffSeen; ++i) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    echoOffSeen = !EchoOn(input);
    if (!echoOffSeen) Sleep(100);
  }
  Sleep(500);
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  const bool echoBack = EchoOn(input);
  std::printf("echo-off-seen=%d ended=%d exit=%lu echo-after=%d\n", echoOffSeen ? 1 : 0,
              ended ? 1 : 0, static_cast<unsigned long>(code), echoBack ? 1 : 0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return echoOffSeen && ended && echoBack ? 0 : 1;
}
