// status reads the local account's record and the user rights without a
// logon: through the in-memory platform, as Wine's NetUserGetInfo level 4 and
// the user rights calls are stubs.
#include "cli/StatusReport.h"

#include "autologon/AutoLogonState.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonState;
using cli::Language;
using testing_support::Contains;
using testing_support::Narrow;

constexpr char16_t kDeny[] = u"SeDenyInteractiveLogonRight";
constexpr char16_t kKioskSid[] = u"S-1-5-21-1-2-3-1001";
// The memory platform's clock, 2024-01-02T03:04:05Z, in seconds since 1970.
constexpr std::uint32_t kNow = 1704164645u;

void Put(const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, testing_support::kWinlogon, name, platform::kRegSz,
                testing_support::Sz(text));
}

// Auto-logon on for kiosk, a password stored: nothing but the account in the
// way.
void OnForKiosk() {
  Put("AutoAdminLogon", "1");
  Put("DefaultUserName", "kiosk");
  mem::SetSecret(u"DefaultPassword", u"pw");
}

void Kiosk(void (*change)(mem::LocalAccount*)) {
  OnForKiosk();
  mem::LocalAccount kiosk;
  kiosk.groups = {u"Users"};
  change(&kiosk);
  mem::SetLocalAccount("kiosk", kiosk);
  // As on Windows, Users holds INTERACTIVE and Authenticated Users.
  mem::SetLocalGroup(u"Users", u"S-1-5-32-545", {u"S-1-5-4", u"S-1-5-11"});
  mem::SetLocalGroup(u"Guests", u"S-1-5-32-546");
  mem::SetLocalGroup(u"Administrators", u"S-1-5-32-544");
}

void RefuseEveryAccountCall() {
  for (const char* op : {"ReadLocalAccount", "AccountsWithRight", "LocalGroupMemberSids"}) {
    mem::FailEvery(op, platform::kErrorAccessDenied);
  }
}

struct AccountCase {
  const char* name;
  void (*setUp)();
  // exists, disabled, locked, expired, passwordExpired, denyLogOnLocally
  const char* account;
  std::vector<std::string> blockers;
  bool willLogOn;
  bool verify = false;
};

constexpr char kSound[] =
    "true,false,false,false,false,false";
constexpr char kUnknown[] = "null,null,null,null,null,null";
constexpr char kRecordOnly[] = "true,false,false,false,false,null";

const std::vector<AccountCase> kCases = {
    {"a sound account", [] { Kiosk([](mem::LocalAccount*) {}); }, kSound, {}, true},
    {"disabled", [] { Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfAccountDisable; }); },
     "true,true,false,false,false,false", {"account-disabled"}, false},
    {"locked out", [] { Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfLockout; }); },
     "true,false,true,false,false,false", {"account-locked"}, false},
    {"other flags stop nothing (password not required, never expires)",
     [] { Kiosk([](mem::LocalAccount* a) { a->flags |= 0x0020 | 0x10000 | 0x0040; }); }, kSound,
     {}, true},
    {"expired a second ago",
     [] { Kiosk([](mem::LocalAccount* a) { a->accountExpires = kNow - 1; }); },
     "true,false,false,true,false,false", {"account-expired"}, false},
    {"expires tomorrow",
     [] { Kiosk([](mem::LocalAccount* a) { a->accountExpires = kNow + 86400; }); }, kSound, {},
     true},
    {"password expired, or must change at next logon",
     [] { Kiosk([](mem::LocalAccount* a) { a->passwordExpired = 1; }); },
     "true,false,false,false,true,false", {"password-expired"}, false},
    {"deny on the account itself",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(kKioskSid, {u"SeBatchLogonRight", kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"rights near the deny one are not it",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(kKioskSid, {u"SeDenyRemoteInteractiveLogonRight",
                                         u"SeInteractiveLogonRight", u"SeDenyNetworkLogonRight"});
     },
     kSound, {}, true},
    {"deny on a group it is a member of",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->groups.push_back(u"Guests"); });
       mem::SetAccountRights(u"S-1-5-32-546", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on a group it is not in",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-32-546", {kDeny});
     },
     kSound, {}, true},
    {"deny on a group that holds a group it is in",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetLocalGroup(u"Kiosks", u"S-1-5-21-1-2-3-1005", {u"S-1-5-21-1-2-3-513"});  // None
       mem::SetAccountRights(u"S-1-5-21-1-2-3-1005", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on its primary group",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-21-1-2-3-513", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on Local account, which every local logon carries",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-113", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on local administrators, for a member of Administrators",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->groups.push_back(u"Administrators"); });
       mem::SetAccountRights(u"S-1-5-114", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on local administrators, for an account outside Administrators",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-114", {kDeny});
     },
     kSound, {}, true},
    {"deny on Users, which holds INTERACTIVE, for an account outside Users",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->groups.clear(); });
       mem::SetAccountRights(u"S-1-5-32-545", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"deny on a group that holds only a group the logon lacks (NETWORK)",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetLocalGroup(u"Remote", u"S-1-5-21-1-2-3-1006", {u"S-1-5-2"});
       mem::SetAccountRights(u"S-1-5-21-1-2-3-1006", {kDeny});
     },
     kSound, {}, true},
    {"deny on another account",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-21-1-2-3-1002", {kDeny});
     },
     kSound, {}, true},
    {"who holds the right cannot be asked",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::FailEvery("AccountsWithRight", platform::kErrorAccessDenied);
     },
     kRecordOnly, {}, true},
    {"a holder's members cannot be asked",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-32-546", {kDeny});
       mem::FailEvery("LocalGroupMemberSids", platform::kErrorAccessDenied);
     },
     kRecordOnly, {}, true},
    {"every account blocker at once, in order",
     [] {
       Kiosk([](mem::LocalAccount* a) {
         a->flags |= platform::kUfAccountDisable | platform::kUfLockout;
         a->accountExpires = kNow - 86400;
         a->passwordExpired = 1;
       });
       mem::SetAccountRights(kKioskSid, {kDeny});
     },
     "true,true,true,true,true,true",
     {"account-disabled", "account-locked", "password-expired", "account-expired",
      "logon-denied"},
     false},
    {"no such account: exists false, nothing else asked", OnForKiosk,
     "false,null,null,null,null,null", {}, true},
    {"a record Windows will not give (Wine answers level 4 so)",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfAccountDisable; });
       mem::FailEvery("ReadLocalAccount", 2140);
     },
     kUnknown, {}, true},
    {"a domain account is not asked about",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfAccountDisable; });
       Put("DefaultDomainName", "CORP");
     },
     kUnknown, {}, true},
    {"name@domain is not asked about",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       Put("DefaultUserName", "kiosk@corp.example");
     },
     kUnknown, {}, true},
    {"this computer's name as the domain is a local account",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfLockout; });
       Put("DefaultDomainName", "TestPC");
     },
     "true,false,true,false,false,false", {"account-locked"}, false},
    {"every call refused", [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfAccountDisable; });
       mem::SetAccountRights(kKioskSid, {kDeny});
       RefuseEveryAccountCall();
     },
     kUnknown, {}, true},
    {"the rights refused (not administrator): the record still tells",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfLockout; });
       mem::FailEvery("AccountsWithRight", platform::kErrorAccessDenied);
     },
     "true,false,true,false,false,null", {"account-locked"}, false},
    {"the policy refused", [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::FailEvery("LsaOpen", platform::kErrorAccessDenied);
     },
     kRecordOnly, {}, true},
    {"a holder's members cannot be asked, but the account itself holds the right",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(kKioskSid, {kDeny});
       mem::SetAccountRights(u"S-1-5-32-546", {kDeny});
       mem::FailEvery("LocalGroupMemberSids", platform::kErrorAccessDenied);
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    // By SID only: a SID that names nothing (an account deleted since)
    // holds nobody but itself, and a domain's group is no group of this
    // computer, whatever a local group is called.
    {"an unresolvable SID of this computer (a deleted account) holds nobody",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-21-1-2-3-1099", {kDeny});
     },
     kSound, {}, true},
    {"an unresolvable SID of another domain holds nobody",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetAccountRights(u"S-1-5-21-9-9-9-1107", {kDeny});
     },
     kSound, {}, true},
    {"a domain group, no group of its name here",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetDomainGroup(u"Staff", u"S-1-5-21-7-7-7-1201");
       mem::SetAccountRights(u"S-1-5-21-7-7-7-1201", {kDeny});
     },
     kSound, {}, true},
    {"a domain group, and a local group of the same name that holds INTERACTIVE",
     [] {
       Kiosk([](mem::LocalAccount*) {});
       mem::SetLocalGroup(u"Kiosks", u"S-1-5-21-1-2-3-1005", {u"S-1-5-4"});
       mem::SetDomainGroup(u"Kiosks", u"S-1-5-21-7-7-7-1200");
       mem::SetAccountRights(u"S-1-5-21-7-7-7-1200", {kDeny});
     },
     kSound, {}, true},
    {"a local group it is in, beside a domain group of the same name",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->groups.push_back(u"Staff"); });
       mem::SetLocalGroup(u"Staff", u"S-1-5-21-1-2-3-1007");
       mem::SetDomainGroup(u"Staff", u"S-1-5-21-7-7-7-1201");
       mem::SetAccountRights(u"S-1-5-21-1-2-3-1007", {kDeny});
     },
     "true,false,false,false,false,true", {"logon-denied"}, false},
    {"the record and the logon's answer name one blocker once",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfAccountDisable; });
       mem::SetLogonAnswer(1331);
     },
     "true,true,false,false,false,false", {"account-disabled"}, false, true},
    {"the logon's answer and the record add up",
     [] {
       Kiosk([](mem::LocalAccount* a) { a->flags |= platform::kUfLockout; });
       mem::SetLogonAnswer(1331);
     },
     "true,false,true,false,false,false", {"account-disabled", "account-locked"}, false, true},
};

std::string AccountJson(const char* facts) {
  static const char* const kKeys[] = {"exists",  "disabled",        "locked",
                                      "expired", "passwordExpired", "denyLogOnLocally"};
  std::string json = "\"account\":{";
  std::string rest = facts;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t comma = rest.find(',');
    json += std::string(i > 0 ? "," : "") + "\"" + kKeys[i] + "\":" + rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  return json + "}}\n";
}

std::string ArrayOf(const std::vector<std::string>& names) {
  std::string json = "\"blockers\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    json += (i > 0 ? ",\"" : "\"") + names[i] + "\"";
  }
  return json + "]";
}

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
  }
};

TEST_F(AccountTest, RecordAndRightsGiveTheAccountObjectBlockersAndVerdict) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.setUp();
    AutoLogonState state;
    autologon::ReadAutoLogonState(&state);
    if (c.verify) autologon::VerifyStoredPassword(&state);
    EXPECT_EQ(mem::OpenLsaCount(), 0u);

    cli::Text json;
    cli::WriteStatusJson(state, &json);
    const std::string out = Narrow(json.view());
    // "account" closes the object.
    const std::string account = AccountJson(c.account);
    ASSERT_GE(out.size(), account.size()) << out;
    EXPECT_EQ(out.substr(out.size() - account.size()), account) << out;
    EXPECT_NE(out.find(ArrayOf(c.blockers)), std::string::npos) << out;
    EXPECT_NE(out.find(c.willLogOn ? "\"willLogOn\":true" : "\"willLogOn\":false"),
              std::string::npos)
        << out;
    EXPECT_EQ(cli::WillLogOn(state), c.willLogOn);

    // Each blocker its line with how to clear it, in both languages.
    for (Language language : {Language::English, Language::Chinese}) {
      cli::Text report;
      cli::WriteStatusReport(state, language, &report);
      for (const auto& name : c.blockers) {
        const std::u16string heading =
            u"\n  " + std::u16string(name.begin(), name.end()) + u": ";
        const std::size_t at = report.view().find(heading);
        ASSERT_NE(at, std::u16string_view::npos) << name << "\n" << Narrow(report.view());
        const std::u16string_view line =
            report.view().substr(at + 1, report.view().find(u'\n', at + 1) - at - 1);
        EXPECT_TRUE(Contains(line, language == Language::English ? u"To clear" : u"清除"))
            << Narrow(line);
      }
    }
  }
}

// What a line advises is what clears that blocker.
TEST_F(AccountTest, EachAccountBlockerSaysWhereToClearIt) {
  const struct {
    cli::Blocker blocker;
    std::u16string english;
    std::u16string chinese;
  } kAdvice[] = {
      {cli::Blocker::AccountDisabled, u"net user NAME /active:yes", u"net user 用户名 /active:yes"},
      {cli::Blocker::AccountLocked, u"Account is locked out", u"账户已锁定"},
      {cli::Blocker::PasswordExpired, u"User must change password at next logon",
       u"用户下次登录时须更改密码"},
      {cli::Blocker::AccountExpired, u"/expires:never", u"/expires:never"},
      {cli::Blocker::LogonDenied, u"secpol.msc", u"拒绝本地登录"},
  };
  for (const auto& advice : kAdvice) {
    SCOPED_TRACE(std::string(cli::BlockerName(advice.blocker)));
    mem::Reset();
    Kiosk([](mem::LocalAccount* a) {
      a->flags |= platform::kUfAccountDisable | platform::kUfLockout;
      a->accountExpires = kNow - 1;
      a->passwordExpired = 1;
    });
    mem::SetAccountRights(kKioskSid, {kDeny});
    AutoLogonState state;
    autologon::ReadAutoLogonState(&state);
    for (Language language : {Language::English, Language::Chinese}) {
      cli::Text report;
      cli::WriteStatusReport(state, language, &report);
      const std::u16string name(cli::BlockerName(advice.blocker).begin(),
                                cli::BlockerName(advice.blocker).end());
      const std::size_t at = report.view().find(u"\n  " + name + u": ");
      ASSERT_NE(at, std::u16string_view::npos) << Narrow(report.view());
      const std::u16string_view line =
          report.view().substr(at + 1, report.view().find(u'\n', at + 1) - at - 1);
      EXPECT_TRUE(Contains(line, language == Language::English ? advice.english : advice.chinese))
          << Narrow(line);
      // Unlocking is not what /active:yes does.
      if (advice.blocker == cli::Blocker::AccountLocked) {
        EXPECT_FALSE(Contains(line, u"/active:yes")) << Narrow(line);
      }
    }
  }
}

}  // namespace
