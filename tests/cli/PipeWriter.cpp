// pipe_writer VELMORA_CLI_EXE PARTS ARGS...: runs velmora-cli with ARGS and
// a pipe as its standard input, and writes PARTS to it one write at a time:
// comma-separated hex bytes, an empty part being a zero-length write. Each
// write waits until the program has read everything written before it.
// Then closes the pipe and exits with the program's exit code (its output
// goes where this program's goes).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool ParseParts(const std::wstring& text, std::vector<std::string>* parts) {
  std::string part;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == L',') {
      parts->push_back(part);
      part.clear();
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    part.push_back(static_cast<char>(hi << 4 | lo));
    ++i;
  }
  return true;
}

// Whether the program took every byte written so far (or ended).
bool Drained(HANDLE readEnd, HANDLE process) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return true;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> parts;
  if (argc < 3 || !ParseParts(argv[2], &parts)) {
    std::printf("usage: pipe_writer EXE HEX,HEX,... ARGS...\n");
    return 100;
  }
  // A message-type pipe read in byte mode, as a script's pipe is read: Wine
  // 8 drops a zero-length write to a byte-type pipe, but hands one to a
  // message-type pipe over as a zero-byte read, as Windows does.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  wchar_t name[64];
  swprintf(name, 64, L"\\\\.\\pipe\\velmora-pipe-writer-%lu", GetCurrentProcessId());
  HANDLE writeEnd = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1,
                                     65536, 65536, 0, nullptr);
  HANDLE readEnd = CreateFileW(name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE || readEnd == INVALID_HANDLE_VALUE) {
    std::printf("no pipe (%lu)\n", GetLastError());
    return 100;
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 3; i < argc; ++i) command += L" \"" + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = readEnd;
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[1], &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("cannot start %ls (%lu)\n", argv[1], GetLastError());
    return 100;
  }
  for (const std::string& part : parts) {
    if (!Drained(readEnd, pi.hProcess)) break;
    DWORD written = 0;
    if (!WriteFile(writeEnd, part.data(), static_cast<DWORD>(part.size()), &written, nullptr)) {
      break;
    }
  }
  CloseHandle(writeEnd);
  CloseHandle(readEnd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 100;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}
