// velmora-cli.exe: the console half. Reads the password, writes the texts
// (UTF-16 to a console, UTF-8 to a file or pipe) and hands the rest to Cli.
#include "cli/Run.h"
#include "platform/Platform.h"

#include <windows.h>


namespace {

// The input's mode while echo is off, for the Ctrl+C handler, which runs on
// a thread of its own.
HANDLE gEchoInput = nullptr;
DWORD gSavedMode = 0;
volatile LONG gEchoOff = 0;
volatile LONG gInterrupted = 0;

void RestoreEcho() {
  if (InterlockedExchange(&gEchoOff, 0) != 0) SetConsoleMode(gEchoInput, gSavedMode);
}

BOOL WINAPI OnConsoleCtrl(DWORD /*event*/) {
  InterlockedExchange(&gInterrupted, 1);
  RestoreEcho();
  return FALSE;  // the default handler ends the process
}

// Echo off for as long as it lives; the mode comes back on every path.
class EchoOff {
 public:
  explicit EchoOff(HANDLE input) {
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return;
    gEchoInput = input;
    gSavedMode = mode;
    handler_ = SetConsoleCtrlHandler(OnConsoleCtrl, TRUE) != FALSE;
    const DWORD quiet =
        (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    InterlockedExchange(&gEchoOff, 1);
    if (!SetConsoleMode(input, quiet)) {
      InterlockedExchange(&gEchoOff, 0);
      return;
    }
    ok_ = true;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    RestoreEcho();
    if (handler_) SetConsoleCtrlHandler(OnConsoleCtrl, FALSE);
  }
  bool ok() const { return ok_; }

 private:
  bool handler_ = false;
  bool ok_ = false;
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void WriteBytes(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

void WriteTo(HANDLE handle, std::u16string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (IsConsole(handle)) {
    // A console shows UTF-16 right whatever its code page.
    while (!text.empty()) {
      const DWORD chunk = text.size() > 4096 ? 4096 : static_cast<DWORD>(text.size());
      DWORD written = 0;
      if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
      text = std::u16string_view(text.data() + written, text.size() - written);
    }
    return;
  }
  // A file or pipe gets UTF-8 with Windows' line ends, line by line: no
  // character's UTF-16 form holds an LF, so none is cut.
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != u'\n') ++end;
    platform::Buffer<char> utf8;
    if (platform::WideToUtf8(std::u16string_view(text.data(), end), &utf8) !=
        platform::kErrorSuccess) {
      return;
    }
    WriteBytes(handle, utf8.c_str(), utf8.size());
    if (end == text.size()) return;
    WriteBytes(handle, "\r\n", 2);
    text = std::u16string_view(text.data() + end + 1, text.size() - end - 1);
  }
}

void Write(void* /*context*/, bool toError, std::u16string_view text) {
  WriteTo(GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), text);
}

constexpr platform::WidePhrase kPasswordPrompt = {u"Password: ", u"密码："};

// Wipes a stack buffer of its own on every path.
template <typename Char, std::size_t N>
class WipedArray {
 public:
  WipedArray() = default;
  WipedArray(const WipedArray&) = delete;
  WipedArray& operator=(const WipedArray&) = delete;
  ~WipedArray() { platform::WipeBytes(data_, sizeof(data_)); }
  Char* data() { return data_; }
  std::size_t size() const { return N; }

 private:
  Char data_[N] = {};
};

bool ReadFromConsole(HANDLE input, cli::Language language, platform::Buffer<char16_t>* password) {
  WipedArray<wchar_t, 1024> chars;
  std::size_t have = 0;
  bool complete = false;
  {
    EchoOff echoOff(input);
    if (!echoOff.ok()) return false;
    // Asked for only once nothing typed can show.
    WriteTo(GetStdHandle(STD_ERROR_HANDLE), kPasswordPrompt.In(language));
    while (!complete && have < chars.size()) {
      DWORD got = 0;
      if (!ReadConsoleW(input, chars.data() + have, static_cast<DWORD>(chars.size() - have), &got,
                        nullptr) ||
          got == 0 || gInterrupted != 0) {
        break;
      }
      for (DWORD i = 0; i < got; ++i) {
        if (chars.data()[have + i] == L'\n') complete = true;
      }
      have += got;
    }
  }
  // Enter was not echoed either.
  WriteTo(GetStdHandle(STD_ERROR_HANDLE), u"\n");
  if (!complete || gInterrupted != 0) return false;
  std::size_t end = 0;
  while (end < have && chars.data()[end] != L'\r' && chars.data()[end] != L'\n') ++end;
  return password->Assign(
      std::u16string_view(reinterpret_cast<const char16_t*>(chars.data()), end));
}

// One read of a pipe or file. On a pipe, zero bytes is a writer's
// zero-length write, not the end: that is the broken pipe of a closed writer.
// Wine hands the end of a Unix pipe over as zero bytes as well, on a pipe
// that can no longer be peeked at.
cli::ReadResult ReadStream(void* context, char* data, std::size_t size, std::size_t* got) {
  const HANDLE input = *static_cast<const HANDLE*>(context);
  DWORD read = 0;
  *got = 0;
  if (!ReadFile(input, data, static_cast<DWORD>(size), &read, nullptr)) {
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? cli::ReadResult::End
                                                                   : cli::ReadResult::Failed;
  }
  *got = read;
  if (read > 0) return cli::ReadResult::Data;
  DWORD available = 0;
  const bool writerThere = GetFileType(input) == FILE_TYPE_PIPE &&
                           PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr);
  return writerThere ? cli::ReadResult::Data : cli::ReadResult::End;
}

cli::InputError ReadFromStream(HANDLE input, platform::Buffer<char16_t>* password) {
  return cli::ReadPasswordInput(ReadStream, &input, password);
}

cli::InputError ReadPassword(void* /*context*/, cli::Language language,
                             platform::Buffer<char16_t>* password) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // No standard input at all gives no password either.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return cli::InputError::Empty;
  if (IsConsole(input)) {
    return ReadFromConsole(input, language, password) ? cli::InputError::None
                                                      : cli::InputError::ReadFailed;
  }
  return ReadFromStream(input, password);
}

// A pipe or file that holds anything, read as far as a password's line and
// wiped: --new-password takes none. A console is never read.
bool InputPiped(void* /*context*/) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || IsConsole(input)) return false;
  platform::Buffer<char16_t> password;
  const cli::InputError read = ReadFromStream(input, &password);
  return read != cli::InputError::Empty && read != cli::InputError::ReadFailed;
}

cli::DscInputError ReadInput(void* /*context*/, platform::Buffer<char>* bytes) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return cli::DscInputError::Empty;
  return cli::ReadDscInput(ReadStream, &input, bytes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Before anything loads a DLL on demand (the event log, netapi32).
  platform::LoadDllsFromSystemFolderOnly();
  const cli::Language language = cli::LanguageOf(platform::UserUiLanguage());
  const cli::Arguments arguments =
      cli::ParseArguments(argc - 1, reinterpret_cast<const char16_t* const*>(argv + 1));
  cli::Io io;
  io.readPassword = ReadPassword;
  io.write = Write;
  io.inputPiped = InputPiped;
  io.readInput = ReadInput;
  return cli::Run(arguments, language, io);
}
