// Every switch on the record: each switch that wrote, or failed after deciding
// to write, leaves exactly one event in the Application log, naming the
// account switched to, the account that ran it and the program, and never
// the password; the rest leave none, and a refused event changes nothing.
// Through the in-memory platform: Wine's event log only traces the strings
// (the velmora-cli scenario "switch_record_in_wine_trace" reads that trace).
#include "autologon/AutoLogon.h"
#include "autologon/SwitchRecord.h"

#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonStatus;
using testing_support::FakeConsole;
using testing_support::Narrow;
using testing_support::Sz;

constexpr char16_t kPassword[] = u"Tr0ub4dor&3-口令";
constexpr char16_t kOldPassword[] = u"old-Secret-9";

void Put(const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, testing_support::kWinlogon, name, platform::kRegSz,
                Sz(text));
}

void OnForBob() {
  Put("AutoAdminLogon", "1");
  Put("DefaultUserName", "bob");
  Put("DefaultDomainName", "CORP");
  mem::SetSecret(u"DefaultPassword", kOldPassword);
}

// A run of one program, as it would switch; gives its status or exit code.
struct Switch {
  const char* name;
  std::function<void()> setUp;
  std::function<int()> run;
  std::uint32_t eventId;  // 0: none written
  std::u16string program;
  std::u16string account;  // switched to, or whose auto-logon was switched off: DOMAIN\name
  std::vector<std::u16string> inText;  // in the whole text
};

int Window(std::u16string_view user, bool tick) {
  autologon::RecordSwitchesAs(autologon::SwitchProgram::Window, true);
  return static_cast<int>(autologon::ApplyAutoLogonW(user, kPassword, tick));
}

int WindowCancel() {
  autologon::RecordSwitchesAs(autologon::SwitchProgram::Window, true);
  return static_cast<int>(autologon::CancelAutoLogon());
}

int Cli(std::vector<std::u16string> args, cli::Language language = cli::Language::English) {
  FakeConsole console;
  console.password = kPassword;
  return testing_support::RunLine(args, &console, language);
}

std::vector<Switch> Switches() {
  const auto nothing = [] {};
  return {
      // Those that write.
      {"the window switches on", nothing, [] { return Window(u"CORP\\kiosk", true); },
       autologon::kEventSwitchedOn, u"Velmora", u"CORP\\kiosk",
       {u"已为 CORP\\kiosk 开启自动登录（ForceAutoLogon：是，AutoLogonCount：无）",
        u"执行者：TESTPC\\admin，程序：Velmora 窗口。"}},
      {"the window switches on a plain name, without its tick", nothing,
       [] { return Window(u"kiosk", false); }, autologon::kEventSwitchedOn, u"Velmora",
       u"TESTPC\\kiosk", {u"ForceAutoLogon：保持原样"}},
      {"the window switches off", OnForBob, [] { return WindowCancel(); },
       autologon::kEventSwitchedOff, u"Velmora", u"CORP\\bob",
       {u"已关闭 CORP\\bob 的自动登录。执行者：TESTPC\\admin"}},
      {"velmora-cli switches on, in English", nothing,
       [] {
         return Cli({u"on", u".\\kiosk", u"--after-logoff", u"--count", u"3"});
       },
       autologon::kEventSwitchedOn, u"velmora-cli", u"TESTPC\\kiosk",
       {u"Automatic logon was switched on for TESTPC\\kiosk (ForceAutoLogon: yes, "
        u"AutoLogonCount: 3). By TESTPC\\admin with velmora-cli."}},
      {"velmora-cli replaces another account", OnForBob,
       [] { return Cli({u"on", u"alice@corp.example"}); }, autologon::kEventSwitchedOn,
       u"velmora-cli", u"alice@corp.example", {u"ForceAutoLogon: no, AutoLogonCount: none"}},
      {"velmora-cli switches off, in Chinese", OnForBob,
       [] { return Cli({u"off"}, cli::Language::Chinese); }, autologon::kEventSwitchedOff,
       u"velmora-cli", u"CORP\\bob",
       {u"已关闭 CORP\\bob 的自动登录。执行者：TESTPC\\admin，程序：velmora-cli。"}},
      {"velmora-cli switches off a plain name, in English",
       [] {
         Put("AutoAdminLogon", "1");
         Put("DefaultUserName", "kiosk");
         mem::SetSecret(u"DefaultPassword", kOldPassword);
       },
       [] { return Cli({u"off"}); }, autologon::kEventSwitchedOff, u"velmora-cli", u"kiosk",
       {u"Automatic logon for kiosk was switched off. By TESTPC\\admin with velmora-cli."}},
      {"velmora-cli switches off where no account is named",
       [] {
         Put("AutoAdminLogon", "1");
         mem::SetSecret(u"DefaultPassword", kOldPassword);
       },
       [] { return Cli({u"off"}); }, autologon::kEventSwitchedOff, u"velmora-cli", u"",
       {u"Automatic logon was switched off. By TESTPC\\admin with velmora-cli."}},
      // Those that fail after deciding to write.
      {"storing the password fails", [] { mem::FailEvery("LsaStoreSecret", 2); },
       [] { return Cli({u"on", u"CORP\\kiosk"}); }, autologon::kEventSwitchOnFailed,
       u"velmora-cli", u"CORP\\kiosk",
       {u"Switching automatic logon on for CORP\\kiosk failed at step StoreSecret: Windows "
        u"error 2."}},
      {"the window's switch finds another holding the lock",
       [] { mem::HoldSwitchLockElsewhere(true); }, [] { return Window(u"CORP\\kiosk", false); },
       autologon::kEventSwitchOnFailed, u"Velmora", u"CORP\\kiosk",
       {u"失败步骤：SwitchLock，Windows 错误 1460。"}},
      {"switching off is refused", [] {
         OnForBob();
         mem::SetKeyReadOnly(mem::kHkeyLocalMachine, testing_support::kWinlogon);
       },
       [] { return Cli({u"off"}); }, autologon::kEventSwitchOffFailed, u"velmora-cli",
       u"CORP\\bob",
       {u"Switching automatic logon off for CORP\\bob failed at step SwitchOff: Windows error "
        u"5."}},
      {"the window's Cancel finds another holding the lock, before reading whose it was",
       [] {
         OnForBob();
         mem::HoldSwitchLockElsewhere(true);
       },
       [] { return WindowCancel(); }, autologon::kEventSwitchOffFailed, u"Velmora", u"",
       {u"关闭自动登录失败。失败步骤：SwitchLock，Windows 错误 1460。"}},
      // Those that write nothing.
      {"a wrong password", [] { mem::AddAccount("CORP", "kiosk", u"another"); },
       [] { return Cli({u"on", u"CORP\\kiosk"}); }, 0, u"", u"", {}},
      {"the window's empty name", nothing, [] { return Window(u"", false); }, 0, u"", u"", {}},
      {"already on as asked",
       [] {
         Put("AutoAdminLogon", "1");
         Put("DefaultUserName", "kiosk");
         Put("DefaultDomainName", "CORP");
         mem::SetSecret(u"DefaultPassword", kPassword);
       },
       [] { return Cli({u"on", u"CORP\\kiosk"}); }, 0, u"", u"", {}},
      {"already off", nothing, [] { return Cli({u"off"}); }, 0, u"", u"", {}},
      {"--no-replace refuses", OnForBob,
       [] { return Cli({u"on", u"CORP\\kiosk", u"--no-replace"}); }, 0, u"", u"", {}},
      {"status", OnForBob, [] { return Cli({u"status", u"--json", u"--verify"}); }, 0, u"", u"",
       {}},
      {"check with the password", OnForBob,
       [] { return Cli({u"check", u"CORP\\bob", u"--with-password", u"--json"}); }, 0, u"", u"",
       {}},
  };
}

// What the switch left: the Winlogon values and the secret.
struct World {
  mem::Values winlogon;
  std::optional<std::u16string> secret;
  bool operator==(const World& other) const {
    return winlogon == other.winlogon && secret == other.secret;
  }
};
World Now() {
  return {mem::ValuesOf(testing_support::kWinlogon), mem::GetSecret(u"DefaultPassword")};
}

TEST(SwitchRecord, EachSwitchThatRanWritesOneEventNamingWhoAndWhatAndNeverThePassword) {
  for (const Switch& s : Switches()) {
    SCOPED_TRACE(s.name);
    mem::Reset();
    s.setUp();
    s.run();
    const std::vector<mem::ReportedEvent>& events = mem::ReportedEvents();
    ASSERT_EQ(events.size(), s.eventId == 0 ? 0u : 1u);
    for (const mem::ReportedEvent& event : events) {
      // The password searched for in every string written.
      for (const std::u16string& text : event.strings) {
        EXPECT_EQ(text.find(kPassword), std::u16string::npos) << Narrow(text);
        EXPECT_EQ(text.find(kOldPassword), std::u16string::npos) << Narrow(text);
        EXPECT_EQ(text.find(u"Tr0ub4dor"), std::u16string::npos) << Narrow(text);
      }
    }
    if (s.eventId == 0) continue;
    const mem::ReportedEvent& event = events.front();
    EXPECT_EQ(event.eventId, s.eventId);
    const bool failed = s.eventId == autologon::kEventSwitchOnFailed ||
                        s.eventId == autologon::kEventSwitchOffFailed;
    EXPECT_EQ(event.type, failed ? platform::kEventError : platform::kEventInformation);
    // The whole text, then the program, who ran it, the account, the step,
    // the error and the user signed in when that is another, each on its
    // own for a script.
    ASSERT_EQ(event.strings.size(), 7u);
    for (const std::u16string& part : s.inText) {
      EXPECT_NE(event.strings[0].find(part), std::u16string::npos)
          << Narrow(event.strings[0]) << "\nlacks " << Narrow(part);
    }
    EXPECT_EQ(event.strings[1], s.program);
    EXPECT_EQ(event.strings[2], u"TESTPC\\admin");
    EXPECT_EQ(event.strings[3], s.account);
    EXPECT_EQ(event.strings[4].empty(), !failed);
    EXPECT_EQ(event.strings[5].empty(), !failed);
    EXPECT_EQ(event.strings[6], u"");
    if (!s.account.empty()) {
      EXPECT_NE(event.strings[0].find(s.account), std::u16string::npos);
    }
  }
}

TEST(SwitchRecord, ARefusedEventWriteLeavesEveryOutcomeAsItWas) {
  for (const Switch& s : Switches()) {
    SCOPED_TRACE(s.name);
    mem::Reset();
    s.setUp();
    const int recorded = s.run();
    const World recordedWorld = Now();

    for (const char* refused : {"ReportSwitchEvent", "RunningAccountName", "SessionUser"}) {
      SCOPED_TRACE(refused);
      mem::Reset();
      s.setUp();
      mem::FailEvery(refused, platform::kErrorAccessDenied);
      EXPECT_EQ(s.run(), recorded);
      EXPECT_TRUE(Now() == recordedWorld);
      // A runner that cannot be named still leaves the event.
      if (std::string(refused) == "RunningAccountName" && s.eventId != 0) {
        ASSERT_EQ(mem::ReportedEvents().size(), 1u);
        EXPECT_EQ(mem::ReportedEvents().front().strings[2], u"?");
      }
    }
  }
}

// The person at the machine against the account the program runs as: the
// window offers the session's user, "UserName" only when the session cannot
// be asked or names nobody, and the record names the session's user beside
// the runner when they differ (Administrator protection runs an elevated
// program as "ADMIN_...", over-the-shoulder elevation as whoever typed a
// password).
TEST(SwitchRecord, TheSessionsUserIsOfferedAndNamedBesideAnotherRunner) {
  struct Case {
    const char* name;
    std::function<void()> session;
    std::u16string runner;      // RunningAccountName
    const char* userNameVar;    // the "UserName" variable
    std::u16string offered;     // what the window offers
    std::u16string signedIn;    // the record's last string
    std::u16string inText;      // in its text
  };
  const Case cases[] = {
      {"Administrator protection", [] { mem::SetSessionUser(u"alice", u"TESTPC"); },
       u"TESTPC\\ADMIN_alice", "ADMIN_alice", u"alice", u"TESTPC\\alice",
       u"By TESTPC\\ADMIN_alice (signed in: TESTPC\\alice) with velmora-cli."},
      {"over-the-shoulder elevation", [] { mem::SetSessionUser(u"bob", u"CORP"); },
       u"CORP\\helpdesk", "helpdesk", u"bob", u"CORP\\bob",
       u"By CORP\\helpdesk (signed in: CORP\\bob) with velmora-cli."},
      {"the same account, named in another case", [] { mem::SetSessionUser(u"Admin", u"testpc"); },
       u"TESTPC\\admin", "admin", u"Admin", u"", u"By TESTPC\\admin with velmora-cli."},
      {"a session's user without a domain, the same", [] { mem::SetSessionUser(u"admin", u""); },
       u"TESTPC\\admin", "other", u"admin", u"", u"By TESTPC\\admin with velmora-cli."},
      {"nobody signed in (a service's session)", [] { mem::SetSessionUser(u"", u""); },
       u"NT AUTHORITY\\SYSTEM", "SYSTEM", u"SYSTEM", u"",
       u"By NT AUTHORITY\\SYSTEM with velmora-cli."},
      {"the session cannot be asked", [] {}, u"TESTPC\\admin", "admin", u"admin", u"",
       u"By TESTPC\\admin with velmora-cli."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.session();
    mem::SetRunningAccount(c.runner);
    mem::SetEnvVar("UserName", c.userNameVar);
    EXPECT_EQ(Narrow(autologon::InitialUserNameW().view()), Narrow(c.offered));
    EXPECT_EQ(autologon::InitialUserName().view(), Narrow(c.offered));
    Cli({u"on", u"kiosk"});
    ASSERT_EQ(mem::ReportedEvents().size(), 1u);
    const mem::ReportedEvent& event = mem::ReportedEvents().front();
    ASSERT_EQ(event.strings.size(), 7u);
    EXPECT_EQ(event.strings[2], c.runner);
    EXPECT_EQ(Narrow(event.strings[6]), Narrow(c.signedIn));
    EXPECT_NE(event.strings[0].find(c.inText), std::u16string::npos) << Narrow(event.strings[0]);
  }
}

}  // namespace
