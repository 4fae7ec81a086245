// The three handlers: what each click writes and which text it leaves in
// the status line.
#include "FormHarness.h"
#include "support/Winlogon.h"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace uitest {
namespace {

std::optional<std::string> Winlogon(const char* name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
  if (!value) return std::nullopt;
  return value->data;
}
using testing_support::Sz;

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

TEST_F(FormTest, ApplyWritesTheFieldsAndShowsSuccess) {
  Open();
  SetWindowTextW(form().Edit2, L"pw");
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  EXPECT_EQ(Winlogon("AutoAdminLogon"), Sz("1"));
  EXPECT_EQ(Winlogon("DefaultUserName"), Sz("alice"));
  EXPECT_EQ(Winlogon("ForceAutoLogon"), Sz("1"));
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"pw"));
}

// A policy that stops auto-logon turns the window's success into its
// warning, in the same status line; a logon notice keeps precedence. (Under
// Wine the real program cannot reach success: its LSA store is a stub.)
TEST_F(FormTest, ApplyUnderAStoppingPolicyShowsThePolicyWarning) {
  struct Case {
    void (*setUp)();
    const wchar_t* status;
  };
  const Case cases[] = {
      {[] {
         mem::SetValue(mem::kHkeyLocalMachine, testing_support::kEasPolicies,
                       "MinDevicePasswordLength", platform::kRegDword,
                       std::string("\x04\0\0\0", 4));
       },
       L"提示：已设置，但系统策略会阻止自动登录！"},
      {[] {
         mem::SetValue(mem::kHkeyLocalMachine, testing_support::kPolicy,
                       "ExcludedCredentialProviders", platform::kRegSz,
                       Sz("{60B78E88-EAD8-445C-9CFD-0B87F74EA6CD}"));
       },
       L"提示：已设置，但系统策略会阻止自动登录！"},
      {[] {
         mem::SetValue(mem::kHkeyLocalMachine, testing_support::kPasswordProvider, "Disabled",
                       platform::kRegDword, std::string("\x01\0\0\0", 4));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "LegalNoticeCaption", platform::kRegSz,
                       Sz("Notice"));
       },
       L"提示：已设置，但登录声明会阻止自动登录！"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    c.setUp();
    Open();
    SetWindowTextW(form().Edit2, L"pw");
    Click(form().Button1);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Winlogon("AutoAdminLogon"), Sz("1"));
    EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"pw"));
  }
}

TEST_F(FormTest, ApplyWithTheBoxUntickedWritesNoForceAutoLogon) {
  Open();
  Click(form().CheckBox1);
  ASSERT_EQ(SendMessageW(form().CheckBox1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  EXPECT_EQ(Winlogon("DefaultUserName"), Sz("alice"));
  EXPECT_EQ(Winlogon("ForceAutoLogon"), std::nullopt);
}

TEST_F(FormTest, ChineseUserNameIsStoredInCodePage936) {
  Open();
  SetWindowTextW(form().Edit1, L"张三");
  SetWindowTextW(form().Edit2, L"密码");
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  EXPECT_EQ(Winlogon("DefaultUserName"), Sz("\xd5\xc5\xc8\xfd"));
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"密码"));
}

TEST_F(FormTest, CancelSwitchesOffAndKeepsTheWindowOpen) {
  Open();
  Click(form().Button2);
  EXPECT_EQ(Status(), L"提示：系统取消自动登录执行成功！");
  EXPECT_EQ(Winlogon("AutoAdminLogon"), Sz("0"));
  EXPECT_TRUE(IsWindowVisible(Form()));
  EXPECT_FALSE(Pump());
}

TEST_F(FormTest, EmptyUserNameIsRefusedAndNothingIsWritten) {
  mem::Reset();  // no UserName in the environment
  Open();
  EXPECT_EQ(Text(form().Edit1), L"");
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统用户不能为空！");
  EXPECT_TRUE(mem::StoreCalls().empty());
}

TEST_F(FormTest, WithoutRightsBothButtonsAskForAnAdministrator) {
  mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon);
  Open();
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：需要管理员权限，请以管理员身份运行！");
  SetWindowTextW(form().Label6, L"");
  Click(form().Button2);
  EXPECT_EQ(Status(), L"提示：需要管理员权限，请以管理员身份运行！");
}

// Only the user name goes through code page 936; the password goes to the
// LSA store in UTF-16 and may hold any character.
TEST_F(FormTest, CharacterOutsideCodePage936IsRefusedOnlyInTheName) {
  struct Case {
    const wchar_t* name;
    const wchar_t* password;
    const wchar_t* status;
    std::optional<std::u16string> secret;
  };
  for (const Case& c :
       {Case{L"alice\u0E01", L"pw", L"提示：用户名含有无法保存的字符！", std::nullopt},
        Case{L"alice", L"p\u0E01w", L"提示：系统设置为自动登录执行成功！", u"p\u0E01w"}}) {
    mem::Reset();
    mem::SetEnvVar("UserName", "alice");
    Open();
    SetWindowTextW(form().Edit1, c.name);
    SetWindowTextW(form().Edit2, c.password);
    Click(form().Button1);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Winlogon("AutoAdminLogon"), c.secret ? std::optional<std::string>(Sz("1"))
                                                   : std::nullopt);
    EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), c.secret);
  }
}

TEST_F(FormTest, LongestTextsPassWhole) {
  Open();
  const std::wstring name(32767, L'n');
  const std::wstring password(32767, L'p');
  // Typed, not set: the edit limit applies to typing only.
  SetWindowTextW(form().Edit1, name.substr(1).c_str());
  SendMessageW(form().Edit1, EM_SETSEL, 32766, 32766);
  SendMessageW(form().Edit1, WM_CHAR, L'n', 1);
  SetWindowTextW(form().Edit2, password.substr(1).c_str());
  SendMessageW(form().Edit2, EM_SETSEL, 32766, 32766);
  SendMessageW(form().Edit2, WM_CHAR, L'p', 1);
  ASSERT_EQ(GetWindowTextLengthW(form().Edit1), 32767);
  ASSERT_EQ(GetWindowTextLengthW(form().Edit2), 32767);
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  EXPECT_EQ(Winlogon("DefaultUserName"), Sz(std::string(32767, 'n')));
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(32767, u'p'));
}

TEST_F(FormTest, StatusStaysWhileTheFieldsAreEditedUntilTheNextClick) {
  Open();
  Click(form().Button2);
  ASSERT_EQ(Status(), L"提示：系统取消自动登录执行成功！");
  SetFocus(form().Edit1);
  PressKey('X');
  PressKey(VK_TAB);
  PressKey('Y');
  Click(form().CheckBox1);
  EXPECT_EQ(Status(), L"提示：系统取消自动登录执行成功！");
  SetWindowTextW(form().Edit1, L"");
  Click(form().Button1);
  EXPECT_EQ(Status(), L"提示：系统用户不能为空！");
}

TEST_F(FormTest, FirstActivationFillsTheUserNameOverWhatTheFieldHeld) {
  Open(96, false);
  SetWindowTextW(form().Edit1, L"typed before");
  EXPECT_EQ(Text(form().Edit1), L"typed before") << "filled before the window was shown";
  form().Show(SW_SHOWNORMAL);
  Pump();
  EXPECT_EQ(Text(form().Edit1), L"alice");
}

TEST_F(FormTest, ChineseUserNameFromTheEnvironment) {
  mem::SetEnvVar("UserName", "\xd5\xc5\xc8\xfd");
  Open();
  EXPECT_EQ(Text(form().Edit1), L"张三");
}

// Windows' messages when the user switches to another program and back.
void SwitchAwayAndBack(HWND form, HWND other) {
  SendMessageW(form, WM_NCACTIVATE, FALSE, 0);
  SendMessageW(form, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other));
  SendMessageW(form, WM_ACTIVATEAPP, FALSE, 0);
  SendMessageW(form, WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), 0);
  SendMessageW(form, WM_ACTIVATEAPP, TRUE, 0);
  SendMessageW(form, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(form, WM_ACTIVATE, WA_CLICKACTIVE, reinterpret_cast<LPARAM>(other));
}

TEST_F(FormTest, ComingBackFromAnotherProgramDoesNotRefill) {
  Open();
  ASSERT_EQ(Text(form().Edit1), L"alice");
  SetWindowTextW(form().Edit1, L"edited");
  SetFocus(form().Edit2);
  mem::SetEnvVar("UserName", "bob");
  SwitchAwayAndBack(Form(), GetDesktopWindow());
  Pump();
  EXPECT_EQ(Text(form().Edit1), L"edited");
  EXPECT_EQ(GetFocus(), form().Edit2) << "the focus should come back where it was";
}

// A top-level window of another thread, as another program's would be.
class OtherWindow {
 public:
  OtherWindow() {
    thread_ = std::thread([this] {
      HWND window = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    200, 100, nullptr, nullptr, nullptr, nullptr);
      window_.store(window);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      DestroyWindow(window);
    });
    while (window_.load() == nullptr) Sleep(10);
    threadId_ = GetWindowThreadProcessId(window_.load(), nullptr);
  }
  ~OtherWindow() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND Handle() const { return window_.load(); }

 private:
  std::atomic<HWND> window_{nullptr};
  DWORD threadId_ = 0;
  std::thread thread_;
};

TEST_F(FormTest, ActivatingAnotherThreadsWindowAndComingBackDoesNotRefill) {
  Open();
  ASSERT_EQ(Text(form().Edit1), L"alice");
  mem::SetEnvVar("UserName", "bob");
  OtherWindow other;
  SetForegroundWindow(other.Handle());
  Pump();
  for (int i = 0; i < 50 && GetForegroundWindow() != other.Handle(); ++i) {
    Sleep(20);
    Pump();
  }
  ASSERT_EQ(GetForegroundWindow(), other.Handle()) << "could not switch away";
  SetForegroundWindow(Form());
  for (int i = 0; i < 50 && GetForegroundWindow() != Form(); ++i) {
    Sleep(20);
    Pump();
  }
  Pump();
  ASSERT_EQ(GetForegroundWindow(), Form()) << "could not come back";
  EXPECT_EQ(Text(form().Edit1), L"alice");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// What the password field went through while the window closed.
struct FieldLog {
  WNDPROC original = nullptr;
  HWND form = nullptr;
  std::vector<std::wstring> texts;  // each WM_SETTEXT
  bool shownWhileChanged = false;
  std::wstring textAtDestroy = L"<never destroyed>";
};
FieldLog* g_fieldLog = nullptr;

LRESULT CALLBACK LoggingEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  FieldLog& log = *g_fieldLog;
  if (message == WM_SETTEXT) {
    log.texts.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
    if (IsWindowVisible(log.form)) log.shownWhileChanged = true;
  } else if (message == WM_DESTROY) {
    log.textAtDestroy = Text(edit);
  }
  return CallWindowProcW(log.original, edit, message, wParam, lParam);
}

TEST_F(FormTest, ClosingOverwritesThenEmptiesThePasswordFieldOutOfSight) {
  Open();
  const std::wstring password = L"Sekret-42";
  SetWindowTextW(form().Edit2, password.c_str());
  FieldLog log;
  log.form = Form();
  g_fieldLog = &log;
  log.original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      form().Edit2, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingEdit)));
  PostMessageW(Form(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump());
  g_fieldLog = nullptr;
  const std::vector<std::wstring> wanted = {std::wstring(password.size(), L'*'), L""};
  EXPECT_EQ(log.texts, wanted);
  EXPECT_FALSE(log.shownWhileChanged) << "the field changed while the window showed";
  EXPECT_EQ(log.textAtDestroy, L"");
}

// A message sent from a thread of its own, as automation or another program
// sends it; this thread answers sent messages until it has been handled.
LRESULT SendFromAnotherThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::atomic<bool> done{false};
  LRESULT result = 0;
  std::thread sender([&] {
    result = SendMessageW(window, message, wParam, lParam);
    done.store(true);
  });
  while (!done.load()) {
    MSG peeked;
    PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE);  // answers sent messages
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
  }
  sender.join();
  return result;
}

// Apply takes the typed password whoever presses it, while the field keeps
// its text from every other thread.
TEST_F(FormTest, ApplyClickedFromAnotherThreadStoresTheTypedPassword) {
  Open();
  SetWindowTextW(form().Edit2, L"typed-pw");
  SendFromAnotherThread(form().Button1, BM_CLICK, 0, 0);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"typed-pw"));
  wchar_t seen[32] = L"unchanged";
  SendFromAnotherThread(form().Edit2, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(seen));
  EXPECT_EQ(std::wstring(seen), L"") << "another thread read the password field";
}

// While Apply waits for another switch to end, the window answers; a second
// click starts nothing inside the wait and a close waits for its end. The
// wait ends with the other switch letting go, or, when it never does, in
// the failure text with nothing written.
TEST_F(FormTest, WhileApplyWaitsForAnotherSwitchTheWindowAnswersButStartsNothing) {
  struct Case {
    bool otherLetsGo;
    const wchar_t* status;
  };
  for (const Case& c : {Case{false, L"提示：系统设置为自动登录执行失败！"},
                        Case{true, L"提示：系统设置为自动登录执行成功！"}}) {
    TearDown();
    SetUp();
    Open();
    SetWindowTextW(form().Edit2, L"pw");
    mem::HoldSwitchLockElsewhere(true);
    bool windowDuringWait = false;
    bool buttonsEnabledDuringWait = true;
    mem::OnSwitchLockWait([&] {
      // What a user does meanwhile, handled as the wait handles it.
      PostMessageW(Form(), WM_CLOSE, 0, 0);
      PostMessageW(form().Button2, BM_CLICK, 0, 0);
      PostMessageW(form().Button1, BM_CLICK, 0, 0);
      Pump();
      windowDuringWait = IsWindow(Form()) != FALSE;
      buttonsEnabledDuringWait =
          IsWindowEnabled(form().Button1) != FALSE || IsWindowEnabled(form().Button2) != FALSE;
      if (c.otherLetsGo) mem::HoldSwitchLockElsewhere(false);
    });
    Click(form().Button1);
    EXPECT_TRUE(windowDuringWait) << "the window closed under the switch";
    EXPECT_FALSE(buttonsEnabledDuringWait);
    EXPECT_EQ(Status(), c.status);
    // Each switch makes one boundary for the lock (and tries to make the
    // namespace again after each pause).
    std::size_t takes = 0;
    for (const auto& call : mem::Calls()) {
      takes += call.op == "CreateAdministratorsBoundary" ? 1 : 0;
    }
    EXPECT_EQ(takes, 1u) << "a click during the wait started another switch";
    if (!c.otherLetsGo) {
      EXPECT_EQ(Winlogon("AutoAdminLogon"), std::nullopt);
      EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::nullopt);
    }
    EXPECT_TRUE(IsWindowEnabled(form().Button1));
    EXPECT_TRUE(Pump()) << "the close asked for during the switch was dropped";
  }
}

// The switch lock's wait in the window program: it routes the window's
// messages while another thread holds the lock, and takes the lock when the
// holder lets go.
TEST_F(FormTest, TheLockWaitAnswersMessagesUntilTheHolderLetsGo) {
  Open();
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    WaitForSingleObject(mutex, INFINITE);
    holding.store(true);
    WaitForSingleObject(letGo, INFINITE);
    ReleaseMutex(mutex);
  });
  while (!holding.load()) Sleep(1);
  // Handled only if the wait routes messages; then the holder lets go.
  SetWindowTextW(form().Label6, L"");
  std::thread sender([&] {
    SendMessageW(form().Label6, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"answered"));
    SetEvent(letGo);
  });
  const std::uint32_t waited = ui::WaitAnswering(mutex, autologon::kSwitchLockWaitMs);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(Status(), L"answered");
  if (waited == WAIT_OBJECT_0) ReleaseMutex(mutex);
  SetEvent(letGo);
  Pump();  // a wait that did not answer leaves the sender waiting
  sender.join();
  holder.join();
  CloseHandle(letGo);
  CloseHandle(mutex);
}

// The pause between two tries of the lock waits on the process itself,
// which stays unsignalled: the window answers meanwhile, and the pause ends
// in WAIT_TIMEOUT.
TEST_F(FormTest, ThePauseBetweenTwoTriesOfTheLockAnswersMessages) {
  Open();
  SetWindowTextW(form().Label6, L"");
  std::thread sender([&] {
    SendMessageW(form().Label6, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"answered"));
  });
  // Pauses until the message came (only a pause that answers lets it in);
  // each ends at its time.
  for (int pause = 0; pause < 600 && Status() != L"answered"; ++pause) {
    ASSERT_EQ(ui::WaitAnswering(GetCurrentProcess(), 50), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  }
  EXPECT_EQ(Status(), L"answered");
  Pump();
  sender.join();
}

// Names Winlogon could not pair get the wrong-name text; nothing is written.
TEST_F(FormTest, NamesWithAnEmptyDomainOrTwoBackslashesGetTheWrongNameText) {
  for (const wchar_t* name : {L"\\alice", L"A\\b\\c"}) {
    mem::Reset();
    Open();
    SetWindowTextW(form().Edit1, name);
    SetWindowTextW(form().Edit2, L"pw");
    Click(form().Button1);
    EXPECT_EQ(Status(), L"提示：用户名或密码不正确，未做更改！");
    EXPECT_TRUE(mem::StoreCalls().empty());
    form_.reset();
    Pump();
  }
}

}  // namespace
}  // namespace uitest
