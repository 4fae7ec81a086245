// A password nobody knows: velmora-cli's "on NAME --new-password" and
// "check NAME --new-password", and the generator under them. Through the
// in-memory platform, since Wine stubs what they need (NetUserSetInfo,
// NetUserAdd, LogonUserW, the LSA store): each case checks the end state
// (the account's password and flags, its groups, the LSA secret, Winlogon's
// values) and what was printed and recorded, which never holds the password.
#include "autologon/NewPassword.h"
#include "cli/Run.h"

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
using testing_support::Contains;
using testing_support::FakeConsole;
using testing_support::kWinlogon;
using testing_support::Narrow;
using testing_support::RunLine;
using testing_support::Sz;

constexpr char16_t kUsersSid[] = u"S-1-5-32-545";
constexpr char16_t kKioskSid[] = u"S-1-5-21-1-2-3-1001";
constexpr char16_t kOldPassword[] = u"Old-passw0rd";
constexpr char kProfiles[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

std::string ValueOf(const std::string& name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
  return value ? value->data : "<absent>";
}

std::string Lower(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::optional<std::u16string> Secret() { return mem::GetSecret(u"DefaultPassword"); }

std::u16string AccountPassword(const std::string& user) {
  return mem::LocalPassword(user).value_or(u"<none>");
}

std::uint32_t Flags(const std::string& user) {
  const auto account = mem::GetLocalAccount(user);
  return account ? account->flags : 0;
}

// A machine with the local account "kiosk" (its password known to
// LogonUser), the Users group under a translated name, no auto-logon.
void KioskMachine() {
  mem::SetLocalGroup(u"Benutzer", kUsersSid);
  mem::LocalAccount kiosk;
  kiosk.sid = kKioskSid;
  mem::SetLocalAccount("kiosk", kiosk);
  mem::AddAccount("TESTPC", "kiosk", kOldPassword);
  mem::SetLocalUser("kiosk", 3600, kiosk.flags);
}

void GiveKioskAProfile() {
  mem::SetValue(mem::kHkeyLocalMachine, std::string(kProfiles) + Narrow(kKioskSid),
                "ProfileImagePath", platform::kRegExpandSz, Sz("C:\\Users\\kiosk"));
}

// A write of any kind, to the registry, LSA or an account.
bool AnyChange() {
  for (const auto& call : mem::Calls()) {
    if (call.op == "RegSetValue" || call.op == "RegDeleteValue" || call.op == "RegCreateKey" ||
        call.op == "LsaStoreSecret" || call.op == "LsaDeleteSecret" ||
        call.op == "SetLocalUserPassword" || call.op == "SetLocalUserFlags" ||
        call.op == "AddLocalUser" || call.op == "AddLocalGroupMember") {
      return true;
    }
  }
  return false;
}

// Every text anyone can read afterwards: both streams and every event.
std::u16string EverythingSaid(const FakeConsole& console) {
  std::u16string all = console.out + console.err;
  for (const auto& event : mem::ReportedEvents()) {
    for (const auto& text : event.strings) all += text + u"\n";
  }
  return all;
}

bool SaysPassword(const FakeConsole& console, const std::u16string& password) {
  return password.size() >= 8 && Contains(EverythingSaid(console), password);
}

// Auto-logon on for kiosk of this computer, with the account's own password stored.
void ExpectSwitchedOnWithNewPassword(const std::string& user, const std::u16string& before) {
  const std::u16string now = AccountPassword(user);
  EXPECT_NE(now, before) << "the account kept its password";
  EXPECT_TRUE(autologon::MeetsPasswordRule(now, std::u16string(user.begin(), user.end())))
      << Narrow(now);
  EXPECT_EQ(Secret(), std::optional<std::u16string>(now)) << "LSA holds another password";
  EXPECT_NE(Flags(user) & platform::kUfDontExpirePasswd, 0u) << "the password may expire";
  EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
  EXPECT_EQ(Lower(ValueOf("DefaultUserName")), Lower(Sz(user)));
  EXPECT_EQ(Lower(ValueOf("DefaultDomainName")), Lower(Sz("TESTPC")));
  EXPECT_EQ(ValueOf("DefaultPassword"), "<absent>");
}

class NewPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
    EXPECT_EQ(mem::OpenTokenCount(), 0u) << "a logon token was left open";
    EXPECT_EQ(mem::UnwipedSecretCopies(), 0u) << "a copy of the secret was not wiped";
    EXPECT_FALSE(mem::SwitchLockHeld()) << "the switch lock was left held";
  }
};

// ---------------------------------------------------------------------------
// The option's cases, as one table

struct Case {
  const char* name;
  std::vector<std::u16string> args;
  std::function<void()> setUp;  // beyond the kiosk machine
  int exitCode;
  // What the machine holds afterwards.
  enum class End { SwitchedOn, Unchanged, Rotated } end;
  std::u16string said;  // a text the run prints (either stream)
  std::optional<std::string> piped = std::nullopt;
};

const std::vector<Case>& Cases() {
  using End = Case::End;
  static const std::vector<Case> cases = {
      {"a plain name of a local account", {u"on", u"kiosk", u"--new-password"}, [] {}, 0,
       End::SwitchedOn, u"Note: setting the system to log on automatically succeeded!"},
      {".\\name", {u"on", u".\\kiosk", u"--new-password"}, [] {}, 0, End::SwitchedOn,
       u"succeeded!"},
      {"this computer's name", {u"on", u"testpc\\KIOSK", u"--new-password"}, [] {}, 0,
       End::SwitchedOn, u"succeeded!"},
      {"a plain name while DefaultDomainName names a domain",
       {u"on", u"kiosk", u"--new-password"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultDomainName", platform::kRegSz,
                       Sz("CORP"));
       },
       0, End::SwitchedOn, u"succeeded!"},
      {"a domain account", {u"on", u"CORP\\kiosk", u"--new-password"}, [] {}, 2, End::Unchanged,
       u"velmora-cli: --new-password is for a local account of this computer: CORP\\kiosk names "
       u"an account of a domain, whose password only the domain sets. Nothing was changed."},
      {"a UPN", {u"on", u"kiosk@corp.example", u"--new-password"}, [] {}, 2, End::Unchanged,
       u"kiosk@corp.example is a Microsoft account or a domain account (name@domain, "
       u"MicrosoftAccount\\name), whose password this computer does not hold. Nothing was "
       u"changed."},
      {"a Microsoft account by its domain",
       {u"on", u"MicrosoftAccount\\kiosk@outlook.com", u"--new-password", u"--create"}, [] {}, 2,
       End::Unchanged, u"is a Microsoft account or a domain account"},
      {"an Entra account", {u"on", u"AzureAD\\KioskUser", u"--new-password", u"--create"}, [] {},
       2, End::Unchanged,
       u"AzureAD\\KioskUser is a Microsoft Entra ID account (AzureAD\\name), whose password "
       u"Entra holds. Nothing was changed."},
      {"no such account, without --create", {u"on", u"ghost", u"--new-password"}, [] {}, 4,
       End::Unchanged,
       u"velmora-cli: this computer has no local account ghost; --create makes one. Nothing was "
       u"changed."},
      {"a password piped as well", {u"on", u"kiosk", u"--new-password"}, [] {}, 2,
       End::Unchanged, u"standard input holds one as well", std::string("hunter2\n")},
      {"--rotate without --new-password", {u"on", u"kiosk", u"--rotate"}, [] {}, 2,
       End::Unchanged, u"--rotate and --create go with --new-password only."},
      {"--create without --new-password", {u"on", u"kiosk", u"--create"}, [] {}, 2,
       End::Unchanged, u"--rotate and --create go with --new-password only."},
      {"already standing with a stored password Windows accepts",
       {u"on", u"kiosk", u"--new-password"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("kiosk"));
         mem::SetSecret(u"DefaultPassword", kOldPassword);
       },
       0, End::Unchanged,
       u"Note: automatic logon is already set as asked, nothing was changed!"},
      {"standing, but Windows refuses the stored password",
       {u"on", u"kiosk", u"--new-password"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("kiosk"));
         mem::SetSecret(u"DefaultPassword", u"an old one");
       },
       0, End::SwitchedOn, u"succeeded!"},
      {"standing over restart sign-on's token", {u"on", u"kiosk", u"--new-password"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("kiosk"));
         mem::SetSecret(u"DefaultPassword", testing_support::kRestartToken);
       },
       0, End::SwitchedOn, u"succeeded!"},
      {"--rotate while standing", {u"on", u"kiosk", u"--new-password", u"--rotate"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("kiosk"));
         mem::SetSecret(u"DefaultPassword", kOldPassword);
       },
       0, End::Rotated, u"succeeded!"},
      {"--no-replace while on for another account",
       {u"on", u"kiosk", u"--new-password", u"--no-replace"},
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("bob"));
       },
       6, End::Unchanged, u"automatic logon is on for bob (--no-replace)."},
  };
  return cases;
}

TEST_F(NewPasswordTest, EachCaseOfTheOptionLeavesItsEndStateAndNeverSaysThePassword) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    KioskMachine();
    c.setUp();
    const std::u16string before = AccountPassword("kiosk");
    const std::optional<std::u16string> secretBefore = Secret();
    const std::string domainBefore = ValueOf("DefaultDomainName");
    FakeConsole console;
    console.givesPassword = false;  // a console at which nothing is asked
    console.piped = c.piped;
    const int code = RunLine(c.args, &console);
    EXPECT_EQ(code, c.exitCode) << Narrow(console.out) << Narrow(console.err);
    EXPECT_TRUE(Contains(console.out + console.err, c.said))
        << Narrow(console.out) << Narrow(console.err);
    const std::u16string after = AccountPassword("kiosk");
    switch (c.end) {
      case Case::End::SwitchedOn:
      case Case::End::Rotated:
        ExpectSwitchedOnWithNewPassword("kiosk", before);
        EXPECT_EQ(mem::LogonPasswords().back(), after) << "the new password was not checked";
        break;
      case Case::End::Unchanged:
        EXPECT_FALSE(AnyChange()) << "something was written";
        EXPECT_EQ(after, before);
        EXPECT_EQ(Secret(), secretBefore);
        EXPECT_EQ(ValueOf("DefaultDomainName"), domainBefore);
        EXPECT_TRUE(mem::ReportedEvents().empty()) << "a run that changed nothing is on the record";
        break;
    }
    EXPECT_FALSE(SaysPassword(console, after)) << "the new password was shown or recorded";
    EXPECT_EQ(mem::UnwipedSecretCopies(), 0u) << "a copy of the secret was not wiped";
    EXPECT_EQ(mem::CountOf("LogonUser") > 0, c.end != Case::End::Unchanged || c.exitCode == 0)
        << "a refusal that needs no logon made one";
  }
}

TEST_F(NewPasswordTest, CreateMakesAStandardUserInUsersFoundByItsSidWhateverItsName) {
  for (const char16_t* users : {u"Users", u"Benutzer", u"用户"}) {
    SCOPED_TRACE(Narrow(users));
    mem::Reset();
    mem::SetLocalGroup(users, kUsersSid);
    FakeConsole console;
    console.givesPassword = false;
    EXPECT_EQ(RunLine({u"on", u"Kiosk2", u"--new-password", u"--create"}, &console), 0)
        << Narrow(console.err);
    const auto made = mem::GetLocalAccount("kiosk2");
    ASSERT_TRUE(made.has_value()) << "no account was made";
    EXPECT_EQ(made->flags, platform::kUfScript | platform::kUfNormalAccount |
                               platform::kUfDontExpirePasswd);
    EXPECT_TRUE(mem::InLocalGroup(kUsersSid, made->sid)) << "not a member of Users";
    EXPECT_FALSE(mem::InLocalGroup(u"S-1-5-32-544", made->sid));
    ExpectSwitchedOnWithNewPassword("Kiosk2", u"<none>");
    EXPECT_TRUE(Contains(console.out, u"made the local account Kiosk2: a standard user (a member "
                                      u"of Users) whose password never expires."))
        << Narrow(console.out);
    EXPECT_TRUE(console.err.empty()) << Narrow(console.err);
    EXPECT_FALSE(Contains(console.err, u"warning")) << "a new account has no profile to lose";
    EXPECT_FALSE(SaysPassword(console, AccountPassword("kiosk2")));

    // An hour later, the fleet's run again: nothing changes.
    const std::u16string first = AccountPassword("kiosk2");
    FakeConsole again;
    again.givesPassword = false;
    EXPECT_EQ(RunLine({u"on", u"Kiosk2", u"--new-password", u"--create", u"--json"}, &again), 0);
    EXPECT_EQ(AccountPassword("kiosk2"), first);
    EXPECT_TRUE(Contains(again.out, u"{\"changed\":false,"));
    EXPECT_TRUE(Contains(again.out,
                         u"\"warnings\":[],\"newPasswordSet\":false,\"accountCreated\":false}"))
        << Narrow(again.out);
    EXPECT_TRUE(again.err.empty()) << "a run that did as asked wrote to standard error";
  }
}

TEST_F(NewPasswordTest, AResetOverAProfileWarnsOfWhatTheOldPasswordProtected) {
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    mem::Reset();
    KioskMachine();
    GiveKioskAProfile();
    FakeConsole console;
    console.givesPassword = false;
    std::vector<std::u16string> args = {u"on", u"kiosk", u"--new-password"};
    if (json) args.push_back(u"--json");
    EXPECT_EQ(RunLine(args, &console), 0);
    const std::u16string warning =
        u"the password of an account with a profile on this computer was reset, so what Windows "
        u"protected with the old one is now unreadable: EFS-encrypted files, saved credentials "
        u"(Credential Manager), the DPAPI secrets of its programs.";
    EXPECT_EQ(Contains(console.err, u"velmora-cli: " + warning + u"\n"), !json)
        << Narrow(console.err);
    if (json) {
      EXPECT_TRUE(console.err.empty()) << Narrow(console.err);
      EXPECT_TRUE(Contains(console.out, u"\"warnings\":[\"" + warning +
                                            u"\"],\"newPasswordSet\":true,\"accountCreated\":false}"))
          << Narrow(console.out);
    }
  }
  // In Chinese, as every other text.
  mem::Reset();
  KioskMachine();
  GiveKioskAProfile();
  FakeConsole chinese;
  chinese.givesPassword = false;
  EXPECT_EQ(RunLine({u"on", u"kiosk", u"--new-password"}, &chinese, cli::Language::Chinese), 0);
  EXPECT_TRUE(Contains(chinese.err, u"velmora-cli：已重置在本计算机上有配置文件的账户的密码"))
      << Narrow(chinese.err);
}

TEST_F(NewPasswordTest, TheRecordSaysANewPasswordWasSetAndNeverWhich) {
  KioskMachine();
  FakeConsole console;
  console.givesPassword = false;
  ASSERT_EQ(RunLine({u"on", u"kiosk", u"--new-password"}, &console), 0);
  ASSERT_EQ(mem::ReportedEvents().size(), 1u);
  const mem::ReportedEvent& event = mem::ReportedEvents().back();
  EXPECT_EQ(event.eventId, 1u);
  EXPECT_TRUE(Contains(event.strings[0], u"Automatic logon was switched on for TESTPC\\kiosk"));
  EXPECT_TRUE(Contains(event.strings[0], u"The account was given a new password that nobody knows."))
      << Narrow(event.strings[0]);
  EXPECT_FALSE(SaysPassword(console, AccountPassword("kiosk")));
}

// ---------------------------------------------------------------------------
// All or nothing: a failure at each call after the account's reset

// The calls that can fail after the account's password was set, in a whole
// run of args: their indexes as FailCall counts them, and their names.
std::vector<std::pair<std::size_t, std::string>> FallibleCallsAfterReset(
    const std::vector<std::u16string>& args, const std::function<void()>& machine) {
  mem::Reset();
  machine();
  // Before each call that can fail: its index, and its place among all calls.
  std::vector<std::pair<std::size_t, std::size_t>> places;
  mem::OnEveryCall([&] { places.emplace_back(mem::FallibleCallCount(), mem::Calls().size()); });
  FakeConsole console;
  console.givesPassword = false;
  EXPECT_EQ(RunLine(args, &console), 0) << Narrow(console.err);
  mem::OnEveryCall(nullptr);
  std::vector<std::pair<std::size_t, std::string>> after;
  bool reset = false;
  for (const auto& [index, place] : places) {
    const std::string& op = mem::Calls()[place].op;
    if (reset) after.emplace_back(index, op);
    reset = reset || op == "SetLocalUserPassword" || op == "AddLocalUser";
  }
  return after;
}

TEST_F(NewPasswordTest, AFailureAfterTheResetLeavesAutoLogonOffSaysSoAndASecondRunFinishes) {
  struct Run {
    const char* name;
    std::vector<std::u16string> args;
    std::function<void()> machine;
    std::string user;
  };
  const std::vector<Run> runs = {
      {"reset", {u"on", u"kiosk", u"--new-password", u"--count", u"5"}, KioskMachine, "kiosk"},
      {"rotate over a standing switch", {u"on", u"kiosk", u"--new-password", u"--rotate"},
       [] {
         KioskMachine();
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz,
                       Sz("1"));
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", platform::kRegSz,
                       Sz("kiosk"));
         mem::SetSecret(u"DefaultPassword", kOldPassword);
       },
       "kiosk"},
      {"create", {u"on", u"new", u"--new-password", u"--create"},
       [] { mem::SetLocalGroup(u"Users", kUsersSid); }, "new"},
  };
  for (const Run& run : runs) {
    const auto after = FallibleCallsAfterReset(run.args, run.machine);
    ASSERT_FALSE(after.empty()) << run.name;
    std::size_t failedRuns = 0;
    for (const auto& [index, op] : after) {
      SCOPED_TRACE(std::string(run.name) + ": call " + std::to_string(index) + " " + op);
      mem::Reset();
      run.machine();
      const std::u16string before = AccountPassword(run.user);
      mem::FailCall(index, 31);  // ERROR_GEN_FAILURE
      FakeConsole console;
      console.givesPassword = false;
      const int code = RunLine(run.args, &console);
      const std::u16string changed = AccountPassword(run.user);
      EXPECT_FALSE(SaysPassword(console, changed));
      if (code == 0) {
        // A call whose failure the switch rides out (the record, a read for
        // the warnings): it must then be whole.
        EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
        EXPECT_EQ(Secret(), std::optional<std::u16string>(changed));
        continue;
      }
      ++failedRuns;
      EXPECT_EQ(code, 1) << Narrow(console.err);
      EXPECT_NE(ValueOf("AutoAdminLogon"), Sz("1")) << "auto-logon left on after a failure";
      EXPECT_EQ(Secret(), std::nullopt) << "a password stayed stored";
      EXPECT_EQ(ValueOf("AutoLogonCount"), "<absent>");
      EXPECT_NE(changed, before) << "the failure came before the reset";
      EXPECT_TRUE(Contains(console.err,
                           u"velmora-cli: the account's password was changed (to a new one "
                           u"nobody knows) before this step failed, and automatic logon is "
                           u"off; run the same command again to finish the switch."))
          << Narrow(console.err);
      EXPECT_FALSE(mem::SwitchLockHeld());

      // The same command again, nothing failing (the failed call's index
      // is past): the switch is finished.
      FakeConsole second;
      second.givesPassword = false;
      EXPECT_EQ(RunLine(run.args, &second), 0) << Narrow(second.err);
      ExpectSwitchedOnWithNewPassword(run.user, changed);
      if (run.user == "new") {
        EXPECT_TRUE(mem::InLocalGroup(kUsersSid, mem::GetLocalAccount("new")->sid));
      }
    }
    EXPECT_GE(failedRuns, 5u) << run.name << ": too few calls after the reset could fail";
  }
}

// A failure before the reset changes no account, and says nothing of one.
TEST_F(NewPasswordTest, AFailureBeforeTheResetLeavesTheAccountsPassword) {
  for (const char* op : {"RandomBytes", "SetLocalUserPassword", "the lock held elsewhere"}) {
    SCOPED_TRACE(op);
    mem::Reset();
    KioskMachine();
    if (std::string(op) == "the lock held elsewhere") {
      mem::HoldSwitchLockElsewhere(true);
    } else {
      mem::FailEvery(op, platform::kErrorAccessDenied);
    }
    FakeConsole console;
    console.givesPassword = false;
    const int code = RunLine({u"on", u"kiosk", u"--new-password"}, &console);
    EXPECT_NE(code, 0);
    EXPECT_EQ(AccountPassword("kiosk"), kOldPassword);
    EXPECT_NE(ValueOf("AutoAdminLogon"), Sz("1"));
    EXPECT_FALSE(Contains(console.err, u"the account's password was changed")) << Narrow(console.err);
    mem::HoldSwitchLockElsewhere(false);
  }
}

TEST_F(NewPasswordTest, TheCommandLineTakesTheOptionsInAnyOrderForOnAndCheck) {
  const char16_t* const on[] = {u"on", u"--create", u"kiosk", u"--rotate", u"--new-password"};
  const cli::Arguments parsed = cli::ParseArguments(5, on);
  EXPECT_EQ(parsed.error, cli::UsageError::None);
  EXPECT_TRUE(parsed.newPassword && parsed.rotate && parsed.create);
  const char16_t* const check[] = {u"check", u"--new-password", u"kiosk"};
  const cli::Arguments checked = cli::ParseArguments(3, check);
  EXPECT_EQ(checked.error, cli::UsageError::None);
  EXPECT_TRUE(checked.newPassword && !checked.rotate && !checked.create);
  const char16_t* const plain[] = {u"on", u"kiosk"};
  EXPECT_FALSE(cli::ParseArguments(2, plain).newPassword);
}

// ---------------------------------------------------------------------------
// check NAME --new-password

TEST_F(NewPasswordTest, CheckAsksWindowsWhetherTheStoredPasswordLogsOnWithNothingPiped) {
  KioskMachine();
  FakeConsole off;
  EXPECT_EQ(RunLine({u"check", u"kiosk", u"--new-password"}, &off), 1);
  EXPECT_EQ(off.passwordReads, 0) << "a password was asked for";

  FakeConsole on;
  on.givesPassword = false;
  ASSERT_EQ(RunLine({u"on", u"kiosk", u"--new-password"}, &on), 0);
  FakeConsole stands;
  EXPECT_EQ(RunLine({u"check", u"kiosk", u"--new-password", u"--json"}, &stands), 0)
      << Narrow(stands.out);
  EXPECT_TRUE(Contains(stands.out, u"{\"inDesiredState\":true,\"differingProperties\":[],"));
  EXPECT_EQ(stands.passwordReads, 0);

  // Somebody changed the account's password since: Windows refuses the stored one.
  platform::SetLocalUserPassword(u"kiosk", u"Changed-by-hand-1");
  FakeConsole changed;
  EXPECT_EQ(RunLine({u"check", u"kiosk", u"--new-password", u"--json"}, &changed), 1);
  EXPECT_TRUE(Contains(changed.out, u"\"differingProperties\":[\"password\"]")) << Narrow(changed.out);

  // The same refusals as on, with nothing read.
  FakeConsole domain;
  EXPECT_EQ(RunLine({u"check", u"CORP\\kiosk", u"--new-password"}, &domain), 2);
  EXPECT_TRUE(Contains(domain.err, u"names an account of a domain"));
  FakeConsole piped;
  piped.piped = std::string("hunter2\n");
  EXPECT_EQ(RunLine({u"check", u"kiosk", u"--new-password"}, &piped), 2);
  FakeConsole both;
  EXPECT_EQ(RunLine({u"check", u"kiosk", u"--new-password", u"--with-password"}, &both), 2);
  EXPECT_TRUE(Contains(both.err, u"--with-password and --new-password exclude each other"));
}

// ---------------------------------------------------------------------------
// The generator

// Bytes handed out in order from a list, then again from its start.
struct Bytes {
  std::vector<unsigned char> bytes;
  std::size_t at = 0;
};

platform::Status FromBytes(void* context, unsigned char* data, std::size_t size) {
  auto* source = static_cast<Bytes*>(context);
  if (source->bytes.empty()) return platform::kErrorInvalidParameter;
  for (std::size_t i = 0; i < size; ++i) data[i] = source->bytes[source->at++ % source->bytes.size()];
  return platform::kErrorSuccess;
}

TEST(NewPasswordGenerator, EveryPasswordMeetsTheRuleWhateverTheBytes) {
  // The platform's generator (a fixed sequence here), many times over.
  for (int i = 0; i < 2000; ++i) {
    platform::Buffer<char16_t> password;
    ASSERT_EQ(autologon::MakeNewPassword(
                  u"abc", [](void*, unsigned char* data, std::size_t size) {
                    return platform::RandomBytes(data, size);
                  },
                  nullptr, &password),
              platform::kErrorSuccess);
    ASSERT_TRUE(autologon::MeetsPasswordRule(password.view(), u"abc")) << Narrow(password.view());
  }
  // Sources that favour one kind, or hand out little that is usable.
  const std::vector<std::vector<unsigned char>> skewed = {
      {0}, {25}, {93, 187}, {255, 255, 255, 7}, {10, 20, 30, 40, 50, 60}};
  for (const auto& bytes : skewed) {
    Bytes source{bytes};
    platform::Buffer<char16_t> password;
    ASSERT_EQ(autologon::MakeNewPassword(u"kiosk", FromBytes, &source, &password),
              platform::kErrorSuccess);
    EXPECT_TRUE(autologon::MeetsPasswordRule(password.view(), u"kiosk")) << Narrow(password.view());
  }
  // A source that gives nothing usable ends, with nothing kept.
  Bytes useless{{255}};
  platform::Buffer<char16_t> password;
  EXPECT_EQ(autologon::MakeNewPassword(u"kiosk", FromBytes, &useless, &password),
            platform::kErrorInvalidParameter);
  EXPECT_TRUE(password.empty());
}

TEST(NewPasswordGenerator, TheRuleAsksForEveryKindTheLengthAndNotTheName) {
  const std::u16string good = u"Abcdefghij0123456789!@#$%^&*()klmnopqrst";
  ASSERT_EQ(good.size(), autologon::kNewPasswordLength);
  EXPECT_TRUE(autologon::MeetsPasswordRule(good, u"kiosk"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(good.substr(1), u"kiosk")) << "too short";
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"bbcdefghij0123456789!@#$%^&*()klmnopqrst", u"k"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"ABCDEFGHIJ0123456789!@#$%^&*()KLMNOPQRST", u"k"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"Abcdefghijabcdefghij!@#$%^&*()klmnopqrst", u"k"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"Abcdefghij0123456789abcdefghijklmnopqrst", u"k"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"Abcdefghij0123456789!@#$% ^&*()klmnopqrs", u"k"))
      << "a space";
  EXPECT_FALSE(autologon::MeetsPasswordRule(u"Abcdefghij0123456789!@#$%^&*()klmnopqrsé", u"k"));
  EXPECT_FALSE(autologon::MeetsPasswordRule(good, u"HIJ")) << "holds the name, without case";
  EXPECT_TRUE(autologon::MeetsPasswordRule(good, u"hi")) << "a name of two is no part";
}

}  // namespace
