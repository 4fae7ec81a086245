// What an end-to-end run reports, line by line into its result file, and how
// it waits for a state; the text forms it reports in.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace e2e {

// Generous guards against a hung program; no check depends on how long
// anything took.
constexpr DWORD kPatienceMs = 60000;

std::string Utf8(const std::wstring& w);
// The bytes a text has in code page 936, the program's ANSI code page here.
std::string Cp936(const std::wstring& w);
std::string Hex(const std::string& bytes);

// Written through to the result file line by line, so that a scenario cut
// short by a timeout still shows how far it got.
class Report {
 public:
  void Open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  void Line(const std::string& text) {
    const std::string line = text + "\n";
    if (file_ != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  }
  bool Check(bool ok, const std::string& what) {
    Line(std::string(ok ? "  ok   " : "  FAIL ") + what);
    if (!ok) failed_ = true;
    return ok;
  }
  void Close() {
    Line(failed_ ? "RESULT: FAIL" : "RESULT: PASS");
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  bool failed() const { return failed_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
};


extern Report g_report;

// Polls until condition holds; false once patienceMs have passed.
bool WaitFor(const std::function<bool()>& condition, DWORD patienceMs = kPatienceMs);

}  // namespace e2e
