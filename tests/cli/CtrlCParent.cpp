// ctrl_c_parent VELMORA_CLI_EXE PROMPT: runs "velmora-cli on kiosk" on this
// console, waits until it has turned echo off and PROMPT shows on the
// screen, sends Ctrl+C to the console, and reads the console mode once the
// program ended. Prints what it saw; exits 0 only when echo came back.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI StayAlive(DWORD /*event*/) { return TRUE; }

bool EchoOn(HANDLE input) {
  DWORD mode = 0;
  return GetConsoleMode(input, &mode) && (mode & ENABLE_ECHO_INPUT) != 0;
}

// Whether the screen shows `prompt`. The program writes it only once echo is
// off, just before it waits for the password.
bool Shows(HANDLE screen, const std::wstring& prompt) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  std::wstring text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(screen, &line[0], static_cast<DWORD>(line.size()),
                                     COORD{0, row}, &got)) {
      return false;
    }
    text += line.substr(0, got);
  }
  return text.find(prompt) != std::wstring::npos;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring prompt = argv[2];
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || screen == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &mode)) {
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
  // Ctrl+C at the prompt: once echo is off and the prompt shows, the program
  // is on its way into the read, with its handler in place.
  bool echoOffSeen = false;
  bool promptSeen = false;
  for (int i = 0; i < 6000 && !promptSeen; ++i) {
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    const bool off = !EchoOn(input);
    echoOffSeen = echoOffSeen || off;
    promptSeen = off && Shows(screen, prompt);
  }
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  const bool echoBack = EchoOn(input);
  std::printf("echo-off-seen=%d prompt-seen=%d ended=%d exit=%lu echo-after=%d\n",
              echoOffSeen ? 1 : 0, promptSeen ? 1 : 0, ended ? 1 : 0,
              static_cast<unsigned long>(code), echoBack ? 1 : 0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(screen);
  return echoOffSeen && promptSeen && ended && echoBack ? 0 : 1;
}
