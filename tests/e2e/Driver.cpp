// End-to-end driver: starts the real Velmora.exe, drives its window with real
// keyboard and mouse input as a person would, and reads back what landed in
// the registry with raw Win32 calls. Runs inside Wine's virtual desktop, where
// focus and SendInput behave; writes its verdict to a result file because the
// desktop's explorer does not pass exit codes on.
#include "ui/ControlIds.h"
#include "wine/WineRegistry.h"

#include <windows.h>
#include <ntsecapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using wine_test::Query;
using wine_test::StoredValue;

using wine_test::DeleteOurValues;
using wine_test::kOurValues;
using wine_test::kWinlogon;

// The texts the window must show, exactly.
const wchar_t kTextEmptyName[] = L"提示：系统用户不能为空！";
const wchar_t kTextSwitchedOn[] = L"提示：系统设置为自动登录执行成功！";
const wchar_t kTextSwitchedOff[] = L"提示：系统取消自动登录执行成功！";
const wchar_t kTextNeedsAdmin[] = L"提示：需要管理员权限，请以管理员身份运行！";
const wchar_t kTextSwitchOnFailed[] = L"提示：系统设置为自动登录执行失败！";
const wchar_t kTextUnsavable[] = L"提示：用户名含有无法保存的字符！";
const wchar_t kCaption[] = L"Velmora  - velmora.example";
const wchar_t kTextSwitchedOnButPolicy[] = L"提示：已设置，但系统策略会阻止自动登录！";

// Generous guards against a hung program; no check depends on how long
// anything took.
constexpr DWORD kPatienceMs = 60000;

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

// The bytes a text has in code page 936, the program's ANSI code page here.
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
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof(buf), "%02X ", c);
    out += buf;
  }
  return out;
}

// ---------------------------------------------------------------- reporting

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

Report g_report;

bool WaitFor(const std::function<bool()>& condition, DWORD patienceMs = kPatienceMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > patienceMs) return false;
    Sleep(50);
  }
}

// ---------------------------------------------------------------- registry

std::optional<StoredValue> Winlogon(const char* name, REGSAM view) {
  return Query(HKEY_LOCAL_MACHINE, kWinlogon, name, view);
}

void Preset(const char* name, const std::string& value) {
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, name, value, KEY_WOW64_64KEY);
}

void ExpectSz(const char* name, const std::string& text) {
  const auto v = Winlogon(name, KEY_WOW64_64KEY);
  if (!g_report.Check(v.has_value(), std::string(name) + " exists in the 64-bit view")) return;
  g_report.Check(v->type == REG_SZ, std::string(name) + " is REG_SZ (type " +
                                        std::to_string(v->type) + ")");
  const std::string want = text + std::string(1, '\0');
  g_report.Check(v->data == want, std::string(name) + " bytes are [" + Hex(want) + "], got [" +
                                      Hex(v->data) + "]");
}

void ExpectAbsent(const char* name) {
  const auto v = Winlogon(name, KEY_WOW64_64KEY);
  g_report.Check(!v.has_value(), std::string(name) + " is absent from the 64-bit view" +
                                     (v ? " (holds [" + Hex(v->data) + "])" : std::string()));
}

void ExpectNothingIn32BitView() {
  for (const char* name : kOurValues) {
    g_report.Check(!Winlogon(name, KEY_WOW64_32KEY).has_value(),
                   std::string(name) + " did not land under Wow6432Node");
  }
}

void ExpectNothingWritten() {
  for (const char* name : kOurValues) ExpectAbsent(name);
  ExpectNothingIn32BitView();
}

// Walks a whole tree for a value named DefaultPassword, or a value whose name
// or data holds the password in the ANSI code page or in UTF-16.
int g_keysScanned = 0;

void ScanTree(HKEY root, const std::string& path, REGSAM view,
              const std::vector<std::string>& needles, std::vector<std::string>* hits,
              int depth = 0) {
  ++g_keysScanned;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ | view, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  std::vector<char> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG rc =
        RegEnumValueA(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) continue;
    const std::string valueName(name.data(), nameLen);
    const std::string bytes =
        rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data.data()), dataLen) : "";
    if (lstrcmpiA(valueName.c_str(), "DefaultPassword") == 0) {
      hits->push_back(path + " : value DefaultPassword");
    }
    for (const std::string& needle : needles) {
      if (valueName.find(needle) != std::string::npos || bytes.find(needle) != std::string::npos) {
        hits->push_back(path + " : " + valueName + " holds the password");
      }
    }
  }
  if (depth < 16) {
    for (DWORD i = 0;; ++i) {
      DWORD nameLen = static_cast<DWORD>(name.size());
      const LONG rc = RegEnumKeyExA(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr,
                                    nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      const std::string child(name.data(), nameLen);
      // File types and COM classes: most of the registry, nothing of ours.
      if (lstrcmpiA(child.c_str(), "Classes") == 0) continue;
      // The 32-bit view is walked on its own; this link would walk it again.
      if (lstrcmpiA(child.c_str(), "Wow6432Node") == 0) continue;
      ScanTree(root, path.empty() ? child : path + "\\" + child, view, needles, hits, depth + 1);
    }
  }
  RegCloseKey(key);
}

void ExpectPasswordNowhere(const std::wstring& password) {
  std::vector<std::string> needles;
  std::string ansi(static_cast<size_t>(password.size()) * 2 + 2, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, password.c_str(), -1, &ansi[0],
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
  if (n > 1) needles.push_back(ansi.substr(0, static_cast<size_t>(n - 1)));
  needles.emplace_back(reinterpret_cast<const char*>(password.data()),
                       password.size() * sizeof(wchar_t));
  std::vector<std::string> hits;
  g_report.Line("scanning the registry for the password");
  // A walk of all HKLM\SOFTWARE takes minutes under qemu: the Winlogon key in
  // both views and the whole of HKCU\Software are what a program could touch.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    ScanTree(HKEY_LOCAL_MACHINE, kWinlogon, view, needles, &hits);
  }
  ScanTree(HKEY_CURRENT_USER, "Software", 0, needles, &hits);
  g_report.Line("scanned " + std::to_string(g_keysScanned) + " keys");
  std::string where;
  for (const auto& h : hits) where += "\n         " + h;
  g_report.Check(hits.empty(),
                 "no DefaultPassword value and no copy of the password under Winlogon (both "
                 "views) or HKCU\\Software" + where);
}

// What this Wine answers when a program stores LSA private data decides which
// text switching on must show; a stub's failure is never success.
const wchar_t* ExpectedSwitchOnText() {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  NTSTATUS rc = LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy);
  if (rc == 0) {
    wchar_t name[] = L"VelmoraE2EProbe";
    LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                           static_cast<USHORT>(sizeof(name)), name};
    rc = LsaStorePrivateData(policy, &key, nullptr);  // no data: deletes, leaves nothing
    LsaClose(policy);
  }
  char buf[64];
  std::snprintf(buf, sizeof(buf), "LSA probe: status 0x%08lX", static_cast<unsigned long>(rc));
  g_report.Line(buf);
  constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
  constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
  // Deleting a secret that never existed is the one failure that proves storing works.
  if (rc == 0) return kTextSwitchedOn;
  if (rc == kStatusAccessDenied) return kTextNeedsAdmin;
  if (rc == kStatusObjectNameNotFound) {
    // Wine 8's stub answers this for everything; real LSA answers it for a
    // missing secret. Tell them apart by storing (and then deleting) data.
    attributes = LSA_OBJECT_ATTRIBUTES{};
    attributes.Length = sizeof(attributes);
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) {
      return kTextSwitchOnFailed;
    }
    wchar_t name[] = L"VelmoraE2EProbe";
    wchar_t value[] = L"x";
    LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                           static_cast<USHORT>(sizeof(name)), name};
    LSA_UNICODE_STRING data{static_cast<USHORT>(sizeof(wchar_t)),
                            static_cast<USHORT>(sizeof(value)), value};
    const NTSTATUS stored = LsaStorePrivateData(policy, &key, &data);
    if (stored == 0) LsaStorePrivateData(policy, &key, nullptr);
    LsaClose(policy);
    std::snprintf(buf, sizeof(buf), "LSA probe: storing data gives 0x%08lX",
                  static_cast<unsigned long>(stored));
    g_report.Line(buf);
    if (stored == 0) return kTextSwitchedOn;
    if (stored == kStatusAccessDenied) return kTextNeedsAdmin;
  }
  return kTextSwitchOnFailed;
}

// What "AutoAdminLogon" holds after Apply: on only where it reports
// success; a failed switch-on leaves it off.
std::string SwitchValue(const wchar_t* expected) {
  return std::wcscmp(expected, kTextSwitchedOn) == 0 ? "1" : "0";
}

// A ticked box writes ForceAutoLogon after the password is stored: only a
// switch that got past the store writes it.
void ExpectForceAutoLogonWritten(const wchar_t* expected) {
  if (SwitchValue(expected) == "1") {
    ExpectSz("ForceAutoLogon", "1");
  } else {
    ExpectAbsent("ForceAutoLogon");
  }
}

// ---------------------------------------------------------------- input

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

void Tap(WORD vk) { Send({Key(vk, false), Key(vk, true)}); }

void Chord(WORD modifier, WORD vk) {
  Send({Key(modifier, false), Key(vk, false), Key(vk, true), Key(modifier, true)});
}

void TypeText(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = c;
    in.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(in);
    in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  Send(inputs);
}

INPUT MouseAt(POINT p, DWORD flags) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Rounded up, so that scaling back to pixels lands on p itself.
  in.mi.dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
  in.mi.dy = static_cast<LONG>((p.y * 65536LL + h - 1) / h);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return in;
}

void MoveTo(POINT p) { Send({MouseAt(p, MOUSEEVENTF_MOVE)}); }

// ---------------------------------------------------------------- the program under test

// What TextOf gives for a window that did not answer.
const wchar_t kNoAnswer[] = L"<no answer>";

std::wstring TextOf(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &len)) {
    return kNoAnswer;
  }
  std::wstring text(len + 1, L'\0');
  DWORD_PTR got = 0;
  // A text read that fails is no empty text.
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, 10000, &got)) {
    return kNoAnswer;
  }
  text.resize(got);
  return text;
}

const char* ControlName(int id) {
  switch (id) {
    case ui::kIdEdit1: return "Edit1";
    case ui::kIdEdit2: return "Edit2";
    case ui::kIdButton1: return "Button1 (Apply)";
    case ui::kIdButton2: return "Button2 (Cancel)";
    case ui::kIdCheckBox1: return "CheckBox1";
    default: return "another window";
  }
}

class Velmora {
 public:
  ~Velmora() { Stop(); }

  // userName: the child's "UserName", or none to leave it unset.
  bool Start(const std::wstring& exe, const std::optional<std::wstring>& userName) {
    std::wstring env = EnvironmentWith(userName);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, &env[0], nullptr, &si, &pi_)) {
      g_report.Check(false, "CreateProcess " + Utf8(exe) + " (error " +
                                std::to_string(GetLastError()) + ")");
      return false;
    }
    WaitForInputIdle(pi_.hProcess, kPatienceMs);
    const bool found = WaitFor([this] {
      hwnd_ = FindOurs();
      return hwnd_ != nullptr && IsWindowVisible(hwnd_);
    });
    if (!g_report.Check(found, "a visible TForm1 window of the started process appears")) {
      return false;
    }
    thread_ = GetWindowThreadProcessId(hwnd_, nullptr);
    return true;
  }

  void Stop() {
    if (pi_.hProcess == nullptr) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      if (hwnd_ && IsWindow(hwnd_)) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 20000);
      }
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    pi_ = PROCESS_INFORMATION{};
  }

  bool Exited(DWORD waitMs) const {
    return WaitForSingleObject(pi_.hProcess, waitMs) == WAIT_OBJECT_0;
  }

  HWND hwnd() const { return hwnd_; }
  HWND Ctrl(int id) const { return GetDlgItem(hwnd_, id); }
  std::wstring Text(int id) const { return TextOf(Ctrl(id)); }

  HWND Capture() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(thread_, &info) ? info.hwndCapture : nullptr;
  }

  // Who holds the mouse and the focus, and where the pointer is: what a
  // lost press or release leaves behind.
  std::string MouseState(int id) const {
    POINT cursor{};
    GetCursorPos(&cursor);
    const HWND capture = Capture();
    std::string state = "capture on " +
                        (capture ? std::string(ControlName(GetDlgCtrlID(capture))) : "nothing") +
                        ", focus on " + ControlName(FocusId()) + ", pointer at " +
                        std::to_string(cursor.x) + "," + std::to_string(cursor.y);
    if (IsButton(id)) {
      const LRESULT button = SendMessageW(Ctrl(id), BM_GETSTATE, 0, 0);
      state += (button & BST_PUSHED) ? ", shown pushed" : ", not shown pushed";
    }
    return state;
  }

  static bool IsButton(int id) {
    return id == ui::kIdButton1 || id == ui::kIdButton2 || id == ui::kIdCheckBox1;
  }

  int FocusId() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(thread_, &info) || info.hwndFocus == nullptr) return 0;
    if (GetParent(info.hwndFocus) != hwnd_) return -1;
    return GetDlgCtrlID(info.hwndFocus);
  }

  bool Foreground() {
    SetForegroundWindow(hwnd_);
    return g_report.Check(WaitFor([this] { return GetForegroundWindow() == hwnd_; }),
                          "the window is in the foreground");
  }

  bool WaitForFocus(int id) {
    const bool ok = WaitFor([&] { return FocusId() == id; }, 15000);
    return g_report.Check(ok, std::string("focus is on ") + ControlName(id) + " (it is on " +
                                  ControlName(FocusId()) + ")");
  }

  bool WaitForText(int id, const std::wstring& want, const char* what) {
    const bool ok = WaitFor([&] { return Text(id) == want; });
    if (!ok) {
      POINT cursor{};
      GetCursorPos(&cursor);
      const HWND under = WindowFromPoint(cursor);
      g_report.Line("  (pointer at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                    " over " + ControlName(GetDlgCtrlID(under)) + ", focus on " +
                    ControlName(FocusId()) + ", foreground is the window: " +
                    (GetForegroundWindow() == hwnd_ ? "yes" : "no") + ")");
    }
    return g_report.Check(ok, std::string(what) + " reads \"" + Utf8(want) + "\" (it reads \"" +
                                  Utf8(Text(id)) + "\")");
  }

  // Clicks the centre of a control as a hand does: moves there, presses, and
  // lets go once the control has taken the press.
  // The press and the release carry the point: a few milliseconds after each
  // move, Wine's desktop process reports the pointer back where it was (the
  // crossing event of the X pointer grab around the warp), and a press
  // without a point lands on the control clicked before. GetCursorPos hides
  // this: 100 ms after a change it answers the X pointer, not the server.
  bool Click(int id) {
    const HWND target = Ctrl(id);
    RECT r{};
    GetWindowRect(target, &r);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::string what = std::string("a click on ") + ControlName(id);
    Send({MouseAt(p, MOUSEEVENTF_MOVE)});
    Send({MouseAt(p, MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN)});
    // Fields and buttons both take the capture on a press. The late move
    // back may pop a held button up, and Wine makes no WM_MOUSEMOVE for a
    // button event at the server's current pointer position: a release at
    // the press's point then let go of a popped-up button without a click
    // (under load, Apply never ran). A move to another point inside pushes
    // it again; a field's release comes with that move in one input.
    const bool pressed = WaitFor([&] { return Capture() == target; }, 15000);
    if (!pressed) {
      g_report.Check(false, what + ": the press was not taken (" + MouseState(id) + ")");
    }
    const POINT beside{p.x + 1, p.y};
    if (pressed && IsButton(id)) {
      // A button clicks only when it is let go while shown pushed: push it
      // again from inside, wait until it shows so, then let go where the
      // pointer already is (no move comes with that release).
      Send({MouseAt(beside, MOUSEEVENTF_MOVE)});
      const bool pushed = WaitFor(
          [&] { return (SendMessageW(target, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }, 15000);
      if (!pushed) {
        g_report.Check(false, what + ": the button did not show pushed while held (" +
                                  MouseState(id) + ")");
      }
      Send({MouseAt(beside, MOUSEEVENTF_LEFTUP)});
    } else {
      Send({MouseAt(beside, MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP)});
    }
    if (!pressed) return false;
    const bool released = WaitFor([&] { return Capture() != target; }, 15000);
    return g_report.Check(released, what + (released ? ": pressed and released"
                                                     : ": the release was not taken (" +
                                                           MouseState(id) + ")"));
  }

  // Presses Apply or Cancel with a click and waits until the window has
  // handled it: the status line, blanked first, shows a text again, which
  // the window sets as the last act of either button. A click that the
  // button did not turn into a press (the status line stays empty) is
  // named as such, with where the mouse and focus were.
  bool Press(int id) {
    SendMessageW(Ctrl(ui::kIdLabel6), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    const bool blank = WaitFor([&] { return Text(ui::kIdLabel6).empty(); });
    if (!g_report.Check(blank, "the status line was blanked before the click")) return false;
    if (!Click(id)) return false;
    const bool answered = WaitFor([&] {
      const std::wstring status = Text(ui::kIdLabel6);
      return !status.empty() && status != kNoAnswer;
    });
    return g_report.Check(answered, std::string(ControlName(id)) +
                                        (answered ? " took the click (the status line shows a text)"
                                                  : " did not take the click: the status line "
                                                    "stayed empty (" +
                                                        MouseState(id) + ")"));
  }

  // Clicks into a field and replaces its whole text by typing.
  void ReplaceField(int id, const std::wstring& text) {
    Click(id);
    WaitForFocus(id);
    Tap(VK_END);
    Send({Key(VK_SHIFT, false), Key(VK_HOME, false), Key(VK_HOME, true), Key(VK_SHIFT, true)});
    if (text.empty()) {
      Tap(VK_DELETE);
    } else {
      TypeText(text);
    }
  }

  // Input is handled in order: once a typed marker shows up in a field, every
  // key sent before it has been handled.
  // Lengths only: Windows hides a password field's text from other processes.
  bool Settle(int fieldId) {
    const auto length = [&] {
      return SendMessageW(Ctrl(fieldId), WM_GETTEXTLENGTH, 0, 0);
    };
    const LRESULT before = length();
    TypeText(L"#");
    const bool ok = WaitFor([&] { return length() == before + 1; });
    Tap(VK_BACK);
    WaitFor([&] { return length() == before; });
    return g_report.Check(ok, "earlier keys were handled (marker typed into the field)");
  }

  bool Checked() const {
    return SendMessageW(Ctrl(ui::kIdCheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  DWORD ProcessId() const { return pi_.dwProcessId; }

 private:
  HWND FindOurs() const {
    for (HWND w = FindWindowW(L"TForm1", nullptr); w; w = FindWindowExW(nullptr, w, L"TForm1",
                                                                          nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == pi_.dwProcessId) return w;
    }
    return nullptr;
  }

  static std::wstring EnvironmentWith(const std::optional<std::wstring>& userName) {
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += lstrlenW(p) + 1) {
      std::wstring entry(p);
      const size_t eq = entry.find(L'=', 1);
      const std::wstring name = entry.substr(0, eq);
      if (lstrcmpiW(name.c_str(), L"UserName") == 0) continue;
      block += entry;
      block += L'\0';
    }
    FreeEnvironmentStringsW(env);
    if (userName) {
      block += L"UserName=" + *userName;
      block += L'\0';
    }
    block += L'\0';
    return block;
  }

  PROCESS_INFORMATION pi_{};
  HWND hwnd_ = nullptr;
  DWORD thread_ = 0;
};

// ---------------------------------------------------------------- screenshots

struct Capture {
  int width = 0, height = 0;
  std::vector<BYTE> bgr;  // bottom-up rows of 24-bit pixels, 4-byte aligned
  int stride() const { return (width * 3 + 3) & ~3; }
};

// The format of a Capture: bottom-up rows of 24-bit pixels.
BITMAPINFO BottomUp24(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

Capture CaptureRect(const RECT& r) {
  Capture c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  BITMAPINFO bmi = BottomUp24(c.width, c.height);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, c.width, c.height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const BYTE*>(bits);
  c.bgr.assign(p, p + static_cast<size_t>(c.stride()) * static_cast<size_t>(c.height));
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

bool WriteBmp(const Capture& c, const std::wstring& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = c.width;
  info.biHeight = c.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(c.bgr.size());
  info.biXPelsPerMeter = info.biYPelsPerMeter = 3780;  // 96 dpi
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + info.biSizeImage;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, &file, sizeof(file), &written, nullptr) &&
            WriteFile(h, &info, sizeof(info), &written, nullptr) &&
            WriteFile(h, c.bgr.data(), info.biSizeImage, &written, nullptr);
  CloseHandle(h);
  return ok;
}

// Red pixels in a screen rectangle: the status line is drawn in red.
int RedPixels(const RECT& r) {
  const Capture c = CaptureRect(r);
  int count = 0;
  for (int y = 0; y < c.height; ++y) {
    const BYTE* row = c.bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(c.stride());
    for (int x = 0; x < c.width; ++x) {
      const BYTE b = row[x * 3], g = row[x * 3 + 1], red = row[x * 3 + 2];
      if (red > 160 && g < 90 && b < 90) ++count;
    }
  }
  return count;
}

// ---------------------------------------------------------------- glyphs in pixels

// GDI handles do not cross processes, so the driver cannot ask the program's
// font which glyphs it has. It reads the drawing instead. A face without a
// character's glyph draws that character as its empty box: an outline with
// nothing inside, where a Chinese glyph has strokes across its middle. The
// strong red ink of a line is cut at columns without any; a piece wide and
// tall enough to be a character whose inside (all but its outer ring of
// pixels) holds no ink counts as a box. Boxes stand edge to edge, but the
// left edge of each is drawn pale, so they still come apart into pieces.
struct Ink {
  int pieces = 0;
  int boxes = 0;
};

bool IsRedInk(const BYTE* pixel) {
  const int b = pixel[0], g = pixel[1], r = pixel[2];
  return r > g + 80 && r > b + 80;
}

Ink ReadInk(const Capture& c) {
  const auto ink = [&](int x, int y) {
    const BYTE* row = c.bgr.data() + static_cast<size_t>(c.height - 1 - y) *
                                         static_cast<size_t>(c.stride());
    return IsRedInk(row + x * 3);
  };
  const auto columnHasInk = [&](int x) {
    for (int y = 0; y < c.height; ++y) {
      if (ink(x, y)) return true;
    }
    return false;
  };
  Ink result;
  int x = 0;
  while (x < c.width) {
    if (!columnHasInk(x)) {
      ++x;
      continue;
    }
    const int left = x;
    while (x < c.width && columnHasInk(x)) ++x;
    const int right = x - 1;
    int top = c.height, bottom = -1;
    for (int px = left; px <= right; ++px) {
      for (int y = 0; y < c.height; ++y) {
        if (ink(px, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ++result.pieces;
    if (right - left < 3 || bottom - top < 5) continue;  // a dot or a stroke
    int insideInk = 0;
    for (int px = left + 1; px < right; ++px) {
      for (int y = top + 1; y < bottom; ++y) insideInk += ink(px, y) ? 1 : 0;
    }
    if (insideInk == 0) ++result.boxes;
  }
  return result;
}

// text as the status line draws it, red on the button face, with a font the
// driver makes itself: the reference for what boxes and glyphs look like.
Capture RenderText(const std::wstring& text, const wchar_t* face, BYTE charset, SIZE size) {
  Capture c;
  c.width = size.cx;
  c.height = size.cy;
  BITMAPINFO bmi = BottomUp24(c.width, c.height);
  HDC mem = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = charset;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldBitmap = SelectObject(mem, dib);
  HGDIOBJ oldFont = SelectObject(mem, font);
  RECT r{0, 0, c.width, c.height};
  FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(mem, RGB(255, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_NOPREFIX);
  GdiFlush();
  const auto* p = static_cast<const BYTE*>(bits);
  c.bgr.assign(p, p + static_cast<size_t>(c.stride()) * static_cast<size_t>(c.height));
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteObject(font);
  DeleteObject(dib);
  DeleteDC(mem);
  return c;
}

std::string InkSays(const Ink& ink) {
  return std::to_string(ink.pieces) + " pieces of ink, " + std::to_string(ink.boxes) + " boxes";
}

// ---------------------------------------------------------------- scenarios

struct Options {
  std::wstring exe;
  std::wstring screenshot;  // BMP path, empty for none
  std::wstring userName;    // the UserName the program is started with
};

// A helper process that owns a password field, to learn whether this Wine
// hides such a field's text from other processes, as Windows does.
int PasswordEditHelper() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VelmoraE2EPasswordProbe";
  RegisterClassW(&wc);
  HWND top = CreateWindowW(wc.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 80,
                           nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  CreateWindowW(L"EDIT", L"probe-secret", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 4, 4, 150, 20,
                top, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), wc.hInstance, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_CLOSE || (msg.hwnd == top && msg.message == WM_USER)) break;
    DispatchMessageW(&msg);
  }
  return 0;
}

// Another program's window, owned by a helper process.
class OtherProgram {
 public:
  explicit OtherProgram(const std::wstring& self) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring cmd = L"\"" + self + L"\" --password-edit-helper";
    if (!CreateProcessW(self.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi_)) {
      return;
    }
    // Ready once its field exists, not merely its window.
    WaitFor([&] {
      top_ = FindWindowW(L"VelmoraE2EPasswordProbe", nullptr);
      return top_ != nullptr && GetDlgItem(top_, 7) != nullptr;
    });
  }
  ~OtherProgram() {
    if (pi_.hProcess == nullptr) return;
    if (top_) PostMessageW(top_, WM_USER, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) {
      TerminateProcess(pi_.hProcess, 1);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  HWND top() const { return top_; }

 private:
  PROCESS_INFORMATION pi_{};
  HWND top_ = nullptr;
};

std::optional<bool> WineHidesForeignPasswordText(const std::wstring& self) {
  OtherProgram helper(self);
  if (!helper.top() || !GetDlgItem(helper.top(), 7)) return std::nullopt;
  return TextOf(GetDlgItem(helper.top(), 7)) != L"probe-secret";
}

void ExpectWindowOpen(Velmora& app) {
  g_report.Check(IsWindow(app.hwnd()) && IsWindowVisible(app.hwnd()) && !app.Exited(0),
                 "the window is still open and the program still runs");
}

// UserName set: the field opens with it; a typed Chinese name and a password
// are applied with a mouse click on Apply.
void ScenarioApplyTypedName(const Options& o) {
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName)) return;
  g_report.Check(TextOf(app.hwnd()) == kCaption,
                 "caption is \"" + Utf8(kCaption) + "\" (it is \"" + Utf8(TextOf(app.hwnd())) +
                     "\")");
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  g_report.Check(app.Text(ui::kIdLabel6).empty(), "the status line is empty on opening");
  g_report.Check(app.Checked(), "the check box is ticked on opening");
  if (!app.Foreground()) return;

  const std::wstring name = L"张三 Admin";
  const std::wstring password = L"Pw-e2e-7319";
  app.ReplaceField(ui::kIdEdit1, name);
  app.WaitForText(ui::kIdEdit1, name, "Edit1 after typing");
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(password);
  const bool typed = WaitFor([&] {
    return SendMessageW(app.Ctrl(ui::kIdEdit2), WM_GETTEXTLENGTH, 0, 0) ==
           static_cast<LRESULT>(password.size());
  });
  g_report.Check(typed, "the password was typed into Edit2");
  g_report.Check(app.Checked(), "the check box is still ticked");

  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, expected, "the status line after clicking Apply");

  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", "\xD5\xC5\xC8\xFD Admin");  // 张三 in code page 936
  ExpectForceAutoLogonWritten(expected);
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
  ExpectPasswordNowhere(password);
  const std::wstring label = app.Text(ui::kIdLabel6);
  g_report.Check(label.find(password) == std::wstring::npos &&
                     TextOf(app.hwnd()).find(password) == std::wstring::npos,
                 "the password shows in neither the status line nor the caption");

  RECT status{};
  GetWindowRect(app.Ctrl(ui::kIdLabel6), &status);
  const bool red = WaitFor([&] { return RedPixels(status) > 20; }, 20000);
  g_report.Check(red, "the status line is drawn in red");

  // Editing a field keeps the status line as it is.
  app.Click(ui::kIdEdit1);
  app.WaitForFocus(ui::kIdEdit1);
  Tap(VK_END);
  TypeText(L"x");
  app.WaitForText(ui::kIdEdit1, name + L"x", "Edit1 after typing one more letter");
  g_report.Check(app.Text(ui::kIdLabel6) == expected, "the status line keeps its text");
  Tap(VK_BACK);
  app.WaitForText(ui::kIdEdit1, name, "Edit1 after Backspace");

  if (!o.screenshot.empty()) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    g_report.Check(dpi == 96, "the screenshot is taken at 96 dpi (" + std::to_string(dpi) + ")");
    RECT window{};
    GetWindowRect(app.hwnd(), &window);
    MoveTo(POINT{window.right + 40, window.bottom + 40});  // cursor off the picture
    Sleep(300);  // let the last repaint land before the picture is taken
    g_report.Check(WriteBmp(CaptureRect(window), o.screenshot),
                   "screenshot written to " + Utf8(o.screenshot));
  }
  app.Stop();
}

// The box unticked with Tab and Space, an earlier ForceAutoLogon "1" present:
// Alt+R leaves it as it was.
void ScenarioUntickKeepsForce(const Options& o) {
  Preset("ForceAutoLogon", "1");
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(L"pw");
  // Edit2 -> Apply -> Cancel -> check box.
  for (int i = 0; i < 3; ++i) Tap(VK_TAB);
  if (!app.WaitForFocus(ui::kIdCheckBox1)) return;
  Tap(VK_SPACE);
  g_report.Check(WaitFor([&] { return !app.Checked(); }), "Space unticks the box");
  Chord(VK_MENU, 'R');
  app.WaitForText(ui::kIdLabel6, expected, "the status line after Alt+R");
  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", Cp936(o.userName));
  ExpectSz("ForceAutoLogon", "1");
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
}

// The box unticked with the mouse and no ForceAutoLogon before: none after.
void ScenarioUntickWritesNoForce(const Options& o) {
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.Click(ui::kIdCheckBox1);
  g_report.Check(WaitFor([&] { return !app.Checked(); }), "a click unticks the box");
  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, expected, "the status line after clicking Apply");
  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", Cp936(o.userName));
  ExpectAbsent("ForceAutoLogon");
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
  // Ticked again with a click, Apply writes it (where the switch gets that
  // far: a failed password store stops it before).
  app.Click(ui::kIdCheckBox1);
  g_report.Check(WaitFor([&] { return app.Checked(); }), "a second click ticks the box again");
  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, expected, "the status line after clicking Apply again");
  ExpectForceAutoLogonWritten(expected);
}

// Where the password cannot be stored (Wine's LSA store), Apply says so and
// leaves auto-logon off; it stops there, so a count left by another tool is
// deleted only by a switch that succeeds.
void ScenarioApplyRollsBack(const Options& o) {
  Preset("AutoAdminLogon", "1");
  Preset("AutoLogonCount", "3");
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(L"pw");
  Chord(VK_MENU, 'R');
  app.WaitForText(ui::kIdLabel6, expected, "the status line after Alt+R");
  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", Cp936(o.userName));
  if (SwitchValue(expected) == "1") {
    ExpectAbsent("AutoLogonCount");
  } else {
    ExpectSz("AutoLogonCount", "3");
  }
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
  ExpectWindowOpen(app);
}

// An Exchange ActiveSync password rule stops auto-logon: after a switch-on
// that succeeded, the window says so. Under Wine the LSA store is a stub, so
// switching on fails first: the failure text, never the policy warning, and
// the policy value untouched. (The warning itself is tested through the
// in-memory platform.)
void ScenarioApplyWithEasPolicy(const Options& o) {
  const char* easKey = "SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies";
  wine_test::SetString(HKEY_LOCAL_MACHINE, easKey, "MinDevicePasswordLength", "4",
                       KEY_WOW64_64KEY);
  const wchar_t* switchedOn = ExpectedSwitchOnText();
  const wchar_t* expected = switchedOn == kTextSwitchedOn ? kTextSwitchedOnButPolicy : switchedOn;
  Velmora app;
  if (app.Start(o.exe, o.userName) && app.Foreground()) {
    app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
    app.Click(ui::kIdEdit2);
    app.WaitForFocus(ui::kIdEdit2);
    TypeText(L"pw");
    Chord(VK_MENU, 'R');
    app.WaitForText(ui::kIdLabel6, expected, "the status line after Alt+R with an EAS rule");
    ExpectSz("AutoAdminLogon", SwitchValue(switchedOn));
    g_report.Check(wine_test::Query(HKEY_LOCAL_MACHINE, easKey, "MinDevicePasswordLength",
                                    KEY_WOW64_64KEY)
                       .has_value(),
                   "the policy value is left as it was");
    ExpectWindowOpen(app);
  }
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, easKey, KEY_WOW64_64KEY);
}

// "DOMAIN\name" and ".\name" typed into the name field are written as the
// domain and the name Winlogon pairs.
void ScenarioDomainForms(const Options& o) {
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof computer;
  GetComputerNameExA(ComputerNameNetBIOS, computer, &size);
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  const struct {
    std::wstring typed;
    std::string domain;
    std::string name;
  } forms[] = {{L"CORP\\bob", "CORP", "bob"}, {L".\\kiosk", std::string(computer, size), "kiosk"}};
  for (const auto& form : forms) {
    app.ReplaceField(ui::kIdEdit1, form.typed);
    app.WaitForText(ui::kIdEdit1, form.typed, "Edit1 after typing a domain form");
    // The status text is the same for both forms: Press waits for this
    // click's own answer.
    app.Press(ui::kIdButton1);
    app.WaitForText(ui::kIdLabel6, expected, "the status line after Apply");
    ExpectSz("DefaultDomainName", form.domain);
    ExpectSz("DefaultUserName", form.name);
    ExpectSz("AutoAdminLogon", SwitchValue(expected));
  }
  ExpectNothingIn32BitView();
}

// Alt+C switches off, keeps the name and the window, and deletes a clear-text
// password in both views.
void ScenarioCancelAltC(const Options& o) {
  Preset("AutoAdminLogon", "1");
  Preset("DefaultUserName", "keep-me");
  Preset("DefaultPassword", "clear-text");
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "clear-text-32",
                       KEY_WOW64_32KEY);
  g_report.Check(Winlogon("DefaultPassword", KEY_WOW64_32KEY).has_value(),
                 "a clear-text DefaultPassword was planted in the 32-bit view");
  Preset("ForceAutoLogon", "1");
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  Chord(VK_MENU, 'C');
  app.WaitForText(ui::kIdLabel6, kTextSwitchedOff, "the status line after Alt+C");
  ExpectSz("AutoAdminLogon", "0");
  ExpectAbsent("ForceAutoLogon");
  ExpectSz("DefaultUserName", "keep-me");
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
  ExpectWindowOpen(app);
}

// Cancel with nothing to delete is still a success; a mouse click on it too.
void ScenarioCancelTwiceByClick(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.Press(ui::kIdButton2);
  app.WaitForText(ui::kIdLabel6, kTextSwitchedOff, "the status line after clicking Cancel");
  ExpectSz("AutoAdminLogon", "0");
  ExpectAbsent("ForceAutoLogon");
  ExpectAbsent("DefaultUserName");
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
  Preset("AutoAdminLogon", "1");
  app.Press(ui::kIdButton2);
  ExpectSz("AutoAdminLogon", "0");
  g_report.Check(app.Text(ui::kIdLabel6) == kTextSwitchedOff,
                 "the second Cancel also reports success");
  ExpectWindowOpen(app);
}

// Enter and Escape in either field press no button and keep the window open.
void ScenarioEnterEscape(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  for (int field : {ui::kIdEdit1, ui::kIdEdit2}) {
    app.Click(field);
    if (!app.WaitForFocus(field)) continue;
    for (int key : {VK_RETURN, VK_ESCAPE}) {
      const WORD vk = static_cast<WORD>(key);
      Tap(vk);
      app.Settle(field);
      const std::string what = std::string(vk == VK_RETURN ? "Enter" : "Escape") + " in " +
                               ControlName(field);
      ExpectWindowOpen(app);
      g_report.Check(app.Text(ui::kIdLabel6).empty(),
                     what + " leaves the status line empty (it reads \"" +
                         Utf8(app.Text(ui::kIdLabel6)) + "\")");
    }
  }
  ExpectNothingWritten();
}

// Tab walks Edit1, Edit2, Apply, Cancel, the check box and round again;
// Shift+Tab walks back.
void ScenarioTabOrder(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.WaitForFocus(ui::kIdEdit1);
  const int order[] = {ui::kIdEdit2, ui::kIdButton1, ui::kIdButton2, ui::kIdCheckBox1,
                       ui::kIdEdit1};
  for (int id : order) {
    Tap(VK_TAB);
    if (!app.WaitForFocus(id)) return;
  }
  const int back[] = {ui::kIdCheckBox1, ui::kIdButton2, ui::kIdButton1, ui::kIdEdit2,
                      ui::kIdEdit1};
  for (int id : back) {
    Chord(VK_SHIFT, VK_TAB);
    if (!app.WaitForFocus(id)) return;
  }
  g_report.Check(app.Text(ui::kIdLabel6).empty(), "walking the fields pressed no button");
  ExpectNothingWritten();
}

// No UserName: the field opens empty and Apply refuses.
void ScenarioNoUserName(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, std::nullopt) || !app.Foreground()) return;
  // The field is filled when the window activates; give that its moment.
  app.WaitForFocus(ui::kIdEdit1);
  app.Settle(ui::kIdEdit1);
  g_report.Check(app.Text(ui::kIdEdit1).empty(),
                 "Edit1 opens empty (it reads \"" + Utf8(app.Text(ui::kIdEdit1)) + "\")");
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(L"pw");
  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, kTextEmptyName, "the status line after clicking Apply");
  ExpectNothingWritten();
}

// A name cleared by hand is refused the same way.
void ScenarioClearedName(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  app.ReplaceField(ui::kIdEdit1, L"");
  app.WaitForText(ui::kIdEdit1, L"", "Edit1 after clearing");
  Chord(VK_MENU, 'R');
  app.WaitForText(ui::kIdLabel6, kTextEmptyName, "the status line after Alt+R");
  ExpectNothingWritten();
}

// A character code page 936 cannot hold refuses the whole action.
void ScenarioUnsavableCharacter(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  const std::wstring name = L"bob\x0E01";  // a Thai letter
  app.ReplaceField(ui::kIdEdit1, name);
  app.WaitForText(ui::kIdEdit1, name, "Edit1 after typing");
  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, kTextUnsavable, "the status line after clicking Apply");
  ExpectNothingWritten();
}

// The password field shows '*' and, where Wine hides it as Windows does, does
// not hand its text to another process.
void ScenarioPasswordField(const Options& o, const std::wstring& self) {
  const std::optional<bool> wineHides = WineHidesForeignPasswordText(self);
  g_report.Line(std::string("Wine hides a foreign password field's text: ") +
                (!wineHides ? "unknown (probe failed)" : *wineHides ? "yes" : "no"));
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  HWND edit2 = app.Ctrl(ui::kIdEdit2);
  const LRESULT pwChar = SendMessageW(edit2, EM_GETPASSWORDCHAR, 0, 0);
  g_report.Check(pwChar == L'*', "EM_GETPASSWORDCHAR of Edit2 is '*' (it is " +
                                     std::to_string(pwChar) + ")");
  g_report.Check((GetWindowLongW(edit2, GWL_STYLE) & ES_PASSWORD) != 0,
                 "Edit2 has the ES_PASSWORD style");
  g_report.Check(SendMessageW(app.Ctrl(ui::kIdEdit1), EM_GETPASSWORDCHAR, 0, 0) == 0,
                 "Edit1 shows its text");
  const std::wstring password = L"Sekret-42";
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(password);
  const bool typed = WaitFor([&] {
    return SendMessageW(edit2, WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(password.size());
  });
  g_report.Check(typed, "the password was typed into Edit2");
  // What any other program gets: Windows hides an ES_PASSWORD field's text
  // from other processes, and Velmora hides it where the system does not.
  const std::wstring seen = TextOf(edit2);
  g_report.Line(std::string("WM_GETTEXT on Edit2 from another process gives ") +
                std::to_string(seen.size()) + " characters");
  g_report.Check(seen.find(password) == std::wstring::npos && seen.size() < password.size(),
                 "another process cannot read the password field");
  g_report.Check(app.Text(ui::kIdLabel6).find(password) == std::wstring::npos,
                 "the status line does not show the password");
}

// Switching to another program and back keeps what was typed in Edit1: the
// name is filled in once, when the window first opens.
void ScenarioSwitchAway(const Options& o, const std::wstring& self) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  const std::wstring name = L"typed-name";
  app.ReplaceField(ui::kIdEdit1, name);
  app.WaitForText(ui::kIdEdit1, name, "Edit1 after typing");
  OtherProgram other(self);
  if (!g_report.Check(other.top() != nullptr, "another program's window is up")) return;
  SetForegroundWindow(other.top());
  g_report.Check(WaitFor([&] { return GetForegroundWindow() == other.top(); }),
                 "the other program is in the foreground");
  if (!app.Foreground()) return;
  app.WaitForFocus(ui::kIdEdit1);
  app.Settle(ui::kIdEdit1);
  g_report.Check(app.Text(ui::kIdEdit1) == name,
                 "Edit1 still reads \"" + Utf8(name) + "\" (it reads \"" +
                     Utf8(app.Text(ui::kIdEdit1)) + "\")");
}

// Closing the window ends the program: WM_CLOSE, or Alt+F4 from the keyboard.
void ScenarioClose(const Options& o, bool altF4) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  if (altF4) {
    Chord(VK_MENU, VK_F4);
  } else {
    PostMessageW(app.hwnd(), WM_CLOSE, 0, 0);
  }
  g_report.Check(app.Exited(kPatienceMs), std::string("the program ends after ") +
                                               (altF4 ? "Alt+F4" : "WM_CLOSE"));
}

// A system whose language is not Chinese (run under the C locale, where "宋体"
// does not resolve): Cancel's status text is drawn as glyphs, not as boxes.
void ScenarioCLocaleCancel(const Options& o) {
  g_report.Check(GetACP() != 936, "the program runs outside the Chinese locale (ANSI code page " +
                                      std::to_string(GetACP()) + ")");
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.userName, "Edit1 on opening");
  // The reading of the pixels first shows, here, that it tells the two apart:
  // the designed request lacks the glyphs in this locale, the Chinese
  // character set has them.
  RECT status{};
  const std::wstring text = kTextSwitchedOff;
  GetClientRect(app.Ctrl(ui::kIdLabel6), &status);
  const SIZE size{status.right, status.bottom};
  const Ink boxes = ReadInk(RenderText(text, L"宋体", ANSI_CHARSET, size));
  g_report.Check(boxes.boxes >= 10, "reference: \"宋体\" with ANSI_CHARSET draws the text in "
                                    "boxes here (" + InkSays(boxes) + ")");
  const Ink glyphs = ReadInk(RenderText(text, L"", GB2312_CHARSET, size));
  g_report.Check(glyphs.boxes == 0 && glyphs.pieces >= 8,
                 "reference: GB2312_CHARSET draws it in glyphs (" + InkSays(glyphs) + ")");

  app.Press(ui::kIdButton2);
  app.WaitForText(ui::kIdLabel6, kTextSwitchedOff, "the status line after clicking Cancel");
  ExpectSz("AutoAdminLogon", "0");
  ExpectAbsent("ForceAutoLogon");
  ExpectNothingIn32BitView();

  GetWindowRect(app.Ctrl(ui::kIdLabel6), &status);
  RECT window{};
  GetWindowRect(app.hwnd(), &window);
  MoveTo(POINT{window.right + 40, window.bottom + 40});  // cursor off the picture
  g_report.Check(WaitFor([&] { return RedPixels(status) > 20; }, 20000),
                 "the status line is drawn in red");
  Sleep(300);  // let the last repaint land
  const Ink shown = ReadInk(CaptureRect(status));
  g_report.Check(shown.boxes == 0 && shown.pieces >= 8,
                 "the status text on screen is glyphs, no missing-glyph box (" + InkSays(shown) +
                     ")");
  if (!o.screenshot.empty()) {
    g_report.Check(WriteBmp(CaptureRect(window), o.screenshot),
                   "screenshot written to " + Utf8(o.screenshot));
  }
  ExpectWindowOpen(app);
}

std::wstring Arg(const std::vector<std::wstring>& args, const wchar_t* name) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return {};
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv, argv + argc);
  LocalFree(argv);
  if (args.size() > 1 && args[1] == L"--password-edit-helper") return PasswordEditHelper();

  Options o;
  o.exe = Arg(args, L"--exe");
  o.screenshot = Arg(args, L"--screenshot");
  const std::wstring scenario = Arg(args, L"--scenario");
  const std::wstring resultPath = Arg(args, L"--result");
  g_report.Open(resultPath);
  // Wine puts the Unix user into the environment as USERNAME, so the name
  // the program must see comes on the command line and goes into its own
  // environment block.
  o.userName = Arg(args, L"--user-name");

  const std::map<std::wstring, std::function<void()>> scenarios = {
      {L"apply_typed_name", [&] { ScenarioApplyTypedName(o); }},
      {L"untick_keeps_force", [&] { ScenarioUntickKeepsForce(o); }},
      {L"untick_writes_no_force", [&] { ScenarioUntickWritesNoForce(o); }},
      {L"cancel_alt_c", [&] { ScenarioCancelAltC(o); }},
      {L"apply_rolls_back", [&] { ScenarioApplyRollsBack(o); }},
      {L"domain_forms", [&] { ScenarioDomainForms(o); }},
      {L"apply_eas_policy_wine_lsa_stub_fails_first", [&] { ScenarioApplyWithEasPolicy(o); }},
      {L"cancel_twice_by_click", [&] { ScenarioCancelTwiceByClick(o); }},
      {L"enter_escape", [&] { ScenarioEnterEscape(o); }},
      {L"tab_order", [&] { ScenarioTabOrder(o); }},
      {L"no_username", [&] { ScenarioNoUserName(o); }},
      {L"cleared_name", [&] { ScenarioClearedName(o); }},
      {L"unsavable_character", [&] { ScenarioUnsavableCharacter(o); }},
      {L"password_field", [&] { ScenarioPasswordField(o, args[0]); }},
      {L"switch_away_keeps_name", [&] { ScenarioSwitchAway(o, args[0]); }},
      {L"close_wm_close", [&] { ScenarioClose(o, false); }},
      {L"close_alt_f4", [&] { ScenarioClose(o, true); }},
      {L"c_locale_cancel", [&] { ScenarioCLocaleCancel(o); }},
  };

  g_report.Line("scenario " + Utf8(scenario) + ", UserName \"" + Utf8(o.userName) +
                "\", ANSI code page " + std::to_string(GetACP()));
  const auto it = scenarios.find(scenario);
  if (it == scenarios.end() || o.exe.empty() || resultPath.empty()) {
    g_report.Check(false, "usage: --exe PATH --scenario NAME --result FILE --user-name NAME [--screenshot BMP]");
  } else if (o.userName.empty() && scenario != L"no_username") {
    g_report.Check(false, "--user-name must name a user");
  } else {
    DeleteOurValues();  // each scenario starts from a clean Winlogon key
    it->second();
    DeleteOurValues();
  }
  g_report.Close();
  return g_report.failed() ? 1 : 0;
}
