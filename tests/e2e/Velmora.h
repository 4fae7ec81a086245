// The program under test: started with a UserName of its own, its window
// found, its controls clicked and read, its focus and mouse capture told.
#pragma once

#include "Input.h"
#include "Report.h"
#include "ui/ControlIds.h"

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

// What TextOf gives for a window that did not answer.
inline constexpr wchar_t kNoAnswer[] = L"<no answer>";

std::wstring TextOf(HWND hwnd);
const char* ControlName(int id);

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

}  // namespace e2e
