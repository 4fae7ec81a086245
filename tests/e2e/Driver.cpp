// End-to-end driver: starts the real Velmora.exe, drives its window with real
// keyboard and mouse input as a person would, and reads back what landed in
// the registry with raw Win32 calls. Runs inside Wine's virtual desktop, where
// focus and SendInput behave; writes its verdict to a result file because the
// desktop's explorer does not pass exit codes on. This file holds the
// scenarios; the input, the screen, the program and the registry read-back
// are each in a file of their own.
#include "Input.h"
#include "Registry.h"
#include "Report.h"
#include "Screen.h"
#include "Velmora.h"
#include "WindowTexts.h"
#include "ui/ControlIds.h"
#include "wine/WineRegistry.h"

#include <windows.h>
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

using namespace e2e;  // NOLINT(google-build-using-namespace): the driver's own helpers
using wine_test::DeleteOurValues;
using wine_test::kWinlogon;

struct Options {
  std::wstring exe;
  std::wstring screenshot;  // BMP path, empty for none
  std::wstring userName;    // the UserName the program is started with
  // What the window offers: the user signed in to the session, which Wine
  // answers with its own user (GetUserNameW's), whatever UserName holds.
  std::wstring offered;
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

// UserName set to another name than the session's user: the field opens
// with the session's user; a typed Chinese name and a password are applied
// with a mouse click on Apply.
void ScenarioApplyTypedName(const Options& o) {
  const wchar_t* expected = ExpectedSwitchOnText();
  g_report.Check(o.userName != o.offered, "UserName (\"" + Utf8(o.userName) +
                                              "\") is not the session's user (\"" +
                                              Utf8(o.offered) + "\")");
  Velmora app;
  if (!app.Start(o.exe, o.userName)) return;
  g_report.Check(TextOf(app.hwnd()) == kCaption,
                 "caption is \"" + Utf8(kCaption) + "\" (it is \"" + Utf8(TextOf(app.hwnd())) +
                     "\")");
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  ExpectSz("DefaultUserName", Cp936(o.offered));
  ExpectSz("ForceAutoLogon", "1");
  ExpectAbsent("DefaultPassword");
  ExpectNothingIn32BitView();
}

// The box unticked with the mouse and no ForceAutoLogon before: none after.
void ScenarioUntickWritesNoForce(const Options& o) {
  const wchar_t* expected = ExpectedSwitchOnText();
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
  app.Click(ui::kIdCheckBox1);
  g_report.Check(WaitFor([&] { return !app.Checked(); }), "a click unticks the box");
  app.Press(ui::kIdButton1);
  app.WaitForText(ui::kIdLabel6, expected, "the status line after clicking Apply");
  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", Cp936(o.offered));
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
  app.Click(ui::kIdEdit2);
  app.WaitForFocus(ui::kIdEdit2);
  TypeText(L"pw");
  Chord(VK_MENU, 'R');
  app.WaitForText(ui::kIdLabel6, expected, "the status line after Alt+R");
  ExpectSz("AutoAdminLogon", SwitchValue(expected));
  ExpectSz("DefaultUserName", Cp936(o.offered));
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
    app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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

// A switch greys Apply and Cancel while it runs. Pressed from the keyboard
// (Space; Enter presses no button here) or the mouse, the focus comes back
// to the button afterwards, so Tab and typing go on working; a click notice
// sent by another program leaves it where it was.
void ScenarioFocusAfterSwitch(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, o.userName) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
  app.WaitForFocus(ui::kIdEdit1);
  const auto focusOnAnEnabledControl = [&](int id, const std::string& after) {
    const bool ok = WaitFor([&] {
      const int focus = app.FocusId();
      return focus == id && IsWindowEnabled(app.Ctrl(focus));
    }, 15000);
    g_report.Check(ok, after + ": the focus is on " + ControlName(id) + ", enabled (it is on " +
                           ControlName(app.FocusId()) + ")");
  };
  // From the keyboard alone: Tab to Apply, Space; Tab to Cancel, Space.
  // Under Wine the LSA store fails, so Apply ends in its failure text.
  struct Press {
    int button;
    const wchar_t* status;
    const char* what;
    int next;  // where Tab goes from the button
  };
  const Press presses[] = {
      {ui::kIdButton1, kTextSwitchOnFailed, "Space on Apply", ui::kIdButton2},
      {ui::kIdButton2, kTextSwitchedOff, "Space on Cancel", ui::kIdCheckBox1},
  };
  Tap(VK_TAB);
  if (!app.WaitForFocus(ui::kIdEdit2)) return;
  Tap(VK_TAB);
  if (!app.WaitForFocus(ui::kIdButton1)) return;
  for (const Press& p : presses) {
    SendMessageW(app.Ctrl(ui::kIdLabel6), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    Tap(VK_SPACE);
    if (!app.WaitForText(ui::kIdLabel6, p.status, p.what)) return;
    focusOnAnEnabledControl(p.button, p.what);
    // The keyboard works on: Tab moves on from the button.
    Tap(VK_TAB);
    focusOnAnEnabledControl(p.next, std::string("Tab after ") + p.what);
    if (app.FocusId() != p.next) return;
  }
  // A click with the mouse, which takes the focus to the button.
  if (app.Press(ui::kIdButton2)) focusOnAnEnabledControl(ui::kIdButton2, "a click on Cancel");
  // Clicks sent by another program while the password field has the focus:
  // Cancel's own notice leaves it there; BM_CLICK presses the button as a
  // mouse does, which takes the focus to it.
  struct Sent {
    std::function<void()> send;
    int focus;
    const char* what;
  };
  const Sent sent[] = {
      {[&] {
         SendMessageW(app.hwnd(), WM_COMMAND, MAKEWPARAM(ui::kIdButton2, BN_CLICKED),
                      reinterpret_cast<LPARAM>(app.Ctrl(ui::kIdButton2)));
       },
       ui::kIdEdit2, "Cancel's click notice sent to the window"},
      {[&] { SendMessageW(app.Ctrl(ui::kIdButton2), BM_CLICK, 0, 0); }, ui::kIdButton2,
       "BM_CLICK sent to Cancel"},
  };
  for (const Sent& c : sent) {
    app.Click(ui::kIdEdit2);
    if (!app.WaitForFocus(ui::kIdEdit2)) return;
    SendMessageW(app.Ctrl(ui::kIdLabel6), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    c.send();
    if (!app.WaitForText(ui::kIdLabel6, kTextSwitchedOff, c.what)) continue;
    focusOnAnEnabledControl(c.focus, c.what);
  }
  ExpectWindowOpen(app);
}

// No UserName: the field still opens with the session's user, which is all
// it offers; emptied, Apply refuses.
void ScenarioNoUserName(const Options& o) {
  Velmora app;
  if (!app.Start(o.exe, std::nullopt) || !app.Foreground()) return;
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening without UserName");
  app.ReplaceField(ui::kIdEdit1, L"");
  app.WaitForText(ui::kIdEdit1, L"", "Edit1 after clearing");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  app.WaitForText(ui::kIdEdit1, o.offered, "Edit1 on opening");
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
  wchar_t user[256 + 1] = {};
  DWORD size = sizeof user / sizeof user[0];
  if (GetUserNameW(user, &size)) o.offered = user;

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
      {L"focus_after_switch", [&] { ScenarioFocusAfterSwitch(o); }},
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
                "\", the session's user \"" + Utf8(o.offered) +
                "\", ANSI code page " + std::to_string(GetACP()));
  const auto it = scenarios.find(scenario);
  if (it == scenarios.end() || o.exe.empty() || resultPath.empty()) {
    g_report.Check(false, "usage: --exe PATH --scenario NAME --result FILE --user-name NAME [--screenshot BMP]");
  } else if (o.userName.empty() && scenario != L"no_username") {
    g_report.Check(false, "--user-name must name a user");
  } else if (o.offered.empty()) {
    g_report.Check(false, "GetUserNameW names the session's user");
  } else {
    DeleteOurValues();  // each scenario starts from a clean Winlogon key
    it->second();
    DeleteOurValues();
  }
  g_report.Close();
  return g_report.failed() ? 1 : 0;
}
