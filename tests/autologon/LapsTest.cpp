// status warns "laps-managed" when LAPS rotates the auto-logon account's
// password: the policy read as Windows reads it, through the in-memory
// platform (Wine has no LAPS, and its NetUserGetInfo level 4 is a stub).
#include "autologon/AutoLogonState.h"
#include "autologon/Laps.h"
#include "cli/StatusFindings.h"

#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using testing_support::Contains;
using testing_support::Dword;
using testing_support::Narrow;
using testing_support::Sz;

// These are the four places a policy can sit, all under HKEY_LOCAL_MACHINE. The cases below pin
// the order between two pairs: the CSP root beats Group Policy, and the local configuration beats
// legacy LAPS.
constexpr char kCsp[] = "SOFTWARE\\Microsoft\\Policies\\LAPS";
constexpr char kGroupPolicy[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\LAPS";
constexpr char kLocal[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\LAPS\\Config";
// Legacy LAPS has value names of its own: AdmPwdEnabled is its switch and AdminAccountName its
// account, where the other three roots use BackupDirectory and AdministratorAccountName.
constexpr char kLegacy[] = "SOFTWARE\\Policies\\Microsoft Services\\AdmPwd";

void Text(const char* key, const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, key, name, platform::kRegSz, Sz(text));
}
void Number(const char* key, const std::string& name, std::uint32_t value) {
  mem::SetValue(mem::kHkeyLocalMachine, key, name, platform::kRegDword, Dword(value));
}

// Auto-logon on for user with a password stored, and the local account with
// this SID.
void OnFor(const std::string& user, const std::u16string& sid) {
  // Winlogon keeps this switch as a string, so it goes in through Text; a DWORD here would not be
  // the same setting.
  Text(testing_support::kWinlogon, "AutoAdminLogon", "1");
  Text(testing_support::kWinlogon, "DefaultUserName", user);
  // The password goes in as a secret, not as a registry value. Without it the account would have
  // nothing stored to log on with, and the WillLogOn check in the first test counts on that.
  mem::SetSecret(u"DefaultPassword", u"pw");
  // Only the SID is set; the account's other fields keep their defaults.
  mem::LocalAccount account;
  account.sid = sid;
  mem::SetLocalAccount(user, account);
}

// The last part of a SID tells the accounts apart: 500 is the built-in Administrator under any
// name, while 1001 is an ordinary account. The rest of the two SIDs is the same, so nothing else
// can sway a match.
constexpr char16_t kBuiltIn[] = u"S-1-5-21-1-2-3-500";
constexpr char16_t kOther[] = u"S-1-5-21-1-2-3-1001";

// One row: the auto-logon account, the policy written for it and whether LAPS is then expected to
// manage it. policy is a plain function pointer, so the lambdas in the table must capture nothing.
struct LapsCase {
  const char* name;
  const char* user;
  const char16_t* sid;
  void (*policy)();
  bool managed;
};

const std::vector<LapsCase> kCases = {
    {"no LAPS policy", "kiosk", kOther, [] {}, false},
    // Each root alone, naming the account.
    {"CSP names it", "kiosk", kOther,
     [] {
       // Any BackupDirectory but 0 turns backup on; the rows use both 1 and 2. The policy says
       // KIOSK and the account is kiosk, so this row also needs names compared without regard to
       // case.
       Number(kCsp, "BackupDirectory", 1);
       Text(kCsp, "AdministratorAccountName", "KIOSK");
     },
     true},
    {"Group Policy names it", "kiosk", kOther,
     [] {
       Number(kGroupPolicy, "BackupDirectory", 2);
       Text(kGroupPolicy, "AdministratorAccountName", "kiosk");
     },
     true},
    {"local configuration names it", "kiosk", kOther,
     [] {
       Number(kLocal, "BackupDirectory", 2);
       Text(kLocal, "AdministratorAccountName", "kiosk");
     },
     true},
    {"legacy LAPS names it", "kiosk", kOther,
     [] {
       Number(kLegacy, "AdmPwdEnabled", 1);
       Text(kLegacy, "AdminAccountName", "kiosk");
     },
     true},
    // The first root holding any value is the one in force.
    {"CSP holds a value with backup off, Group Policy names it", "kiosk", kOther,
     [] {
       // PasswordAgeDays alone puts the CSP root in force. That root has no BackupDirectory, which
       // counts as off, and the complete Group Policy below it is never reached.
       Number(kCsp, "PasswordAgeDays", 30);
       Number(kGroupPolicy, "BackupDirectory", 2);
       Text(kGroupPolicy, "AdministratorAccountName", "kiosk");
     },
     false},
    {"CSP names it, Group Policy has backup off", "kiosk", kOther,
     [] {
       // The reverse of the row above: a 0 in a lower root cannot switch off the root in force.
       Number(kCsp, "BackupDirectory", 1);
       Text(kCsp, "AdministratorAccountName", "kiosk");
       Number(kGroupPolicy, "BackupDirectory", 0);
     },
     true},
    {"Windows LAPS off, legacy LAPS below it names it", "kiosk", kOther,
     [] {
       // A BackupDirectory of 0 is still a value, so it is enough to put this root in force and
       // shut out legacy LAPS.
       Number(kLocal, "BackupDirectory", 0);
       Number(kLegacy, "AdmPwdEnabled", 1);
       Text(kLegacy, "AdminAccountName", "kiosk");
     },
     false},
    // Policy off.
    {"backup directory 0 is off", "kiosk", kOther,
     [] {
       // The name matches, so only the switch can make this row false. The legacy row below works
       // the same way.
       Number(kCsp, "BackupDirectory", 0);
       Text(kCsp, "AdministratorAccountName", "kiosk");
     },
     false},
    {"legacy LAPS not enabled", "kiosk", kOther,
     [] {
       Number(kLegacy, "AdmPwdEnabled", 0);
       Text(kLegacy, "AdminAccountName", "kiosk");
     },
     false},
    // Another account managed.
    {"another account named", "kiosk", kOther,
     [] {
       Number(kGroupPolicy, "BackupDirectory", 2);
       Text(kGroupPolicy, "AdministratorAccountName", "LocalAdmin");
     },
     false},
    {"no name: the built-in Administrator, and this is another account", "kiosk", kOther,
     [] { Number(kGroupPolicy, "BackupDirectory", 2); }, false},
    {"legacy, no name: another account", "kiosk", kOther,
     [] { Number(kLegacy, "AdmPwdEnabled", 1); }, false},
    // The built-in Administrator by its SID, whatever its name.
    {"no name: the built-in Administrator renamed", "kiosk", kBuiltIn,
     [] { Number(kGroupPolicy, "BackupDirectory", 2); }, true},
    {"legacy, no name: the built-in Administrator renamed", "Root", kBuiltIn,
     [] { Number(kLegacy, "AdmPwdEnabled", 1); }, true},
    // Automatic account management: the account its settings give; the
    // manual name no longer counts.
    {"automatic: its default account WLapsAdmin", "wlapsadmin", kOther,
     [] {
       // With neither a name nor a target set, the managed account is WLapsAdmin, again matched
       // without regard to case. A missing target therefore differs from target 0, which means the
       // built-in Administrator.
       Number(kCsp, "BackupDirectory", 1);
       Number(kCsp, "AutomaticAccountManagementEnabled", 1);
     },
     true},
    {"automatic: the name set, the manual name ignored", "kiosk", kOther,
     [] {
       Number(kCsp, "BackupDirectory", 1);
       Number(kCsp, "AutomaticAccountManagementEnabled", 1);
       Text(kCsp, "AutomaticAccountManagementNameOrPrefix", "KioskAdmin");
       Text(kCsp, "AdministratorAccountName", "kiosk");
     },
     false},
    {"automatic: randomised name, twelve characters of the prefix and eight digits",
     "LapsKioskAdm20481024", kOther,
     [] {
       Number(kCsp, "BackupDirectory", 1);
       Number(kCsp, "AutomaticAccountManagementEnabled", 1);
       // The prefix has fifteen characters and is cut to its first twelve, LapsKioskAdm. With the
       // eight digits 20481024 that makes twenty, the longest name Windows allows a local user.
       Text(kCsp, "AutomaticAccountManagementNameOrPrefix", "LapsKioskAdmins");
       Number(kCsp, "AutomaticAccountManagementRandomizeName", 1);
     },
     true},
    {"automatic: randomised name, but not prefix and eight digits", "LapsKioskAdm2048",
     kOther,
     [] {
       // The same policy as the row above, but the account has only four digits after
       // LapsKioskAdm, so the pattern must not match.
       Number(kCsp, "BackupDirectory", 1);
       Number(kCsp, "AutomaticAccountManagementEnabled", 1);
       Text(kCsp, "AutomaticAccountManagementNameOrPrefix", "LapsKioskAdmins");
       Number(kCsp, "AutomaticAccountManagementRandomizeName", 1);
     },
     false},
    {"automatic, target 0: the built-in Administrator renamed", "kiosk", kBuiltIn,
     [] {
       // The name set here is kiosk2 and the account is kiosk, so only the SID ending in 500 can
       // make this row true.
       Number(kGroupPolicy, "BackupDirectory", 2);
       Number(kGroupPolicy, "AutomaticAccountManagementEnabled", 1);
       Number(kGroupPolicy, "AutomaticAccountManagementTarget", 0);
       Text(kGroupPolicy, "AutomaticAccountManagementNameOrPrefix", "kiosk2");
     },
     true},
    {"automatic turned off: the manual name counts", "kiosk", kOther,
     [] {
       Number(kCsp, "BackupDirectory", 1);
       Number(kCsp, "AutomaticAccountManagementEnabled", 0);
       Text(kCsp, "AutomaticAccountManagementNameOrPrefix", "KioskAdmin");
       Text(kCsp, "AdministratorAccountName", "kiosk");
     },
     true},
};

TEST(Laps, StatusWarnsWhenThePolicyInForceManagesTheAutoLogonAccount) {
  for (const LapsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Reset comes first, so that no values from the row before stay in a higher root and take
    // force. The automatic rows also rely on the build number it leaves being one where automatic
    // management applies.
    mem::Reset();
    OnFor(c.user, c.sid);
    c.policy();
    autologon::AutoLogonState state;
    autologon::ReadAutoLogonState(&state);
    EXPECT_EQ(state.lapsManaged, c.managed);
    cli::Warning warnings[cli::kWarningCount];
    const std::size_t count = cli::WarningsOf(state, warnings);
    // Only the first count entries are filled in and the rest of the array is uninitialised, so
    // the search must stop at count and not at kWarningCount.
    const bool warned =
        std::find(warnings, warnings + count, cli::Warning::LapsManaged) != warnings + count;
    EXPECT_EQ(warned, c.managed);
    // Never a blocker: the password works until the next rotation.
    EXPECT_TRUE(cli::WillLogOn(state));
  }
}

// Automatic account management applies from build 26100 on; Windows 11
// 23H2 (22631) ignores those settings and keeps the account named by hand,
// else the built-in Administrator.
TEST(Laps, AutomaticAccountManagementOnlyFromBuild26100) {
  struct Case {
    std::uint32_t build;
    const char* user;
    const char16_t* sid;
    bool managedWithName;     // AdministratorAccountName "kiosk" set besides
    bool managedWithoutName;  // no AdministratorAccountName
  };
  // On 22631 the name kiosk set by hand wins, and without it the account with SID 500 is managed;
  // KioskAdmin never is. On 26100 KioskAdmin is managed either way, so both columns agree in those
  // rows.
  const Case cases[] = {
      {22631, "kiosk", kOther, true, false},
      {22631, "KioskAdmin", kOther, false, false},
      {22631, "Administrator", kBuiltIn, false, true},
      {26100, "kiosk", kOther, false, false},
      {26100, "KioskAdmin", kOther, true, true},
      {26100, "Administrator", kBuiltIn, false, false},
  };
  // Each row runs twice, with and without the manual name, and the matching column gives the
  // expected result.
  for (const bool named : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.build) + " " + c.user + (named ? ", a name by hand" : ""));
      mem::Reset();
      mem::SetSystemBuildNumber(c.build);
      OnFor(c.user, c.sid);
      Number(kCsp, "BackupDirectory", 1);
      Number(kCsp, "AutomaticAccountManagementEnabled", 1);
      Text(kCsp, "AutomaticAccountManagementNameOrPrefix", "KioskAdmin");
      if (named) Text(kCsp, "AdministratorAccountName", "kiosk");
      autologon::AutoLogonState state;
      autologon::ReadAutoLogonState(&state);
      EXPECT_EQ(state.lapsManaged, named ? c.managedWithName : c.managedWithoutName);
    }
  }
}

TEST(Laps, ADomainAccountOfTheSameNameIsNoneOfLapsConcern) {
  mem::Reset();
  OnFor("kiosk", kOther);
  // The domain is the only difference from the "Group Policy names it" row, which expects true:
  // the local kiosk account still exists and the policy still names it.
  Text(testing_support::kWinlogon, "DefaultDomainName", "CORP");
  Number(kGroupPolicy, "BackupDirectory", 2);
  Text(kGroupPolicy, "AdministratorAccountName", "kiosk");
  autologon::AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  EXPECT_FALSE(state.lapsManaged);
}

TEST(Laps, AnAccountThatCannotBeAskedAboutIsNotSaidToBeTheBuiltInAdministrator) {
  mem::Reset();
  OnFor("kiosk", kBuiltIn);
  Number(kGroupPolicy, "BackupDirectory", 2);
  // Without this failure the setup is the renamed built-in Administrator, which is managed. The
  // policy gives no name, so the match needs the SID, and when that cannot be read the answer must
  // be false.
  mem::FailEvery("ReadLocalAccount", platform::kErrorAccessDenied);
  autologon::AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  EXPECT_FALSE(state.lapsManaged);
}

// What an administrator reads: status in both forms and languages, and
// check, which lists it among the warnings and never as a difference.
TEST(Laps, StatusSaysWhenTheStoredPasswordStopsWorkingAndCheckWarnsWithoutADifference) {
  // All five runs below share this one setup with no Reset between them, so neither status nor
  // check may change what the next one reads.
  mem::Reset();
  OnFor("kiosk", kBuiltIn);
  Number(kGroupPolicy, "BackupDirectory", 2);

  testing_support::FakeConsole json;
  EXPECT_EQ(testing_support::RunLine({u"status", u"--json"}, &json), cli::kExitOk);
  // The closing bracket is part of the match, so any second warning would fail this too.
  EXPECT_TRUE(Contains(json.out, u"\"warnings\":[\"laps-managed\"]")) << Narrow(json.out);
  EXPECT_TRUE(Contains(json.out, u"\"willLogOn\":true")) << Narrow(json.out);

  testing_support::FakeConsole english;
  testing_support::RunLine({u"status"}, &english);
  EXPECT_TRUE(Contains(english.out, u"laps-managed: LAPS")) << Narrow(english.out);
  EXPECT_TRUE(Contains(english.out, u"stops working at the next rotation")) << Narrow(english.out);
  EXPECT_TRUE(Contains(english.out, u"after the account is used")) << Narrow(english.out);

  testing_support::FakeConsole chinese;
  testing_support::RunLine({u"status"}, &chinese, cli::Language::Chinese);
  EXPECT_TRUE(Contains(chinese.out, u"laps-managed: 此账户的密码由 LAPS")) << Narrow(chinese.out);

  testing_support::FakeConsole check;
  // A warning alone must not change the exit code: the settings are as asked, so check still
  // returns kExitOk.
  EXPECT_EQ(testing_support::RunLine({u"check", u"kiosk"}, &check), cli::kExitOk);
  // The whole output is compared, so any added line or changed word fails here, unlike the partial
  // matches above.
  EXPECT_EQ(Narrow(check.out), "Automatic logon is as asked.\nWarnings: laps-managed\n");

  testing_support::FakeConsole checkJson;
  EXPECT_EQ(testing_support::RunLine({u"check", u"kiosk", u"--json"}, &checkJson), cli::kExitOk);
  // The match spans two neighbouring properties, so their order and the lack of spaces between
  // them count as well as their values.
  EXPECT_TRUE(Contains(checkJson.out, u"\"inDesiredState\":true,\"differingProperties\":[]"))
      << Narrow(checkJson.out);
  EXPECT_TRUE(Contains(checkJson.out, u"\"warnings\":[\"laps-managed\"]")) << Narrow(checkJson.out);
}

}  // namespace
