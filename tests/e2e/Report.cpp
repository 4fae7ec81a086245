/*
 * Text conversions for report lines, the shared g_report and a polling wait.
 */
#include "Report.h"

#include <cstdio>

namespace e2e {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  // The first call only measures. Passing an explicit length leaves the terminator out of n, so s
  // holds just the text.
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

std::string Cp936(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(936, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(936, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  // Two digits, a space and the terminator.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof(buf), "%02X ", c);
    out += buf;
  }
  return out;
}

Report g_report;

// The condition is tested before the clock, so it runs at least once even with no patience. The
// unsigned difference stays right when GetTickCount wraps.
bool WaitFor(const std::function<bool()>& condition, DWORD patienceMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > patienceMs) return false;
    Sleep(50);
  }
}

}  // namespace e2e
