// Winlogon's values: the reader against each planted machine, and each row
// of the table followed through status, check and both switches, against
// the in-memory platform.
#include "autologon/AutoLogonState.h"
#include "autologon/SwitchPlan.h"
#include "autologon/Winlogon.h"
#include "cli/StatusFindings.h"
#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"
#include "unit/Cp936.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonState;
using testing_support::Contains;
using testing_support::Dword;
using testing_support::FakeConsole;
using testing_support::kAssignedAccess;
using testing_support::kEasPolicies;
using testing_support::kPasswordLess;
using testing_support::kPasswordProvider;
using testing_support::kPolicy;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::Narrow;
using testing_support::RunLine;
using testing_support::Sz;
using testing_support::Utf8ToCp936;

class WinlogonTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
  }
};

// ---------------------------------------------------------------------------
// The state reader against registry states

struct StateCase {
  const char* name;
  void (*setUp)();
  bool autoAdminLogon;
  const char* userName;    // UTF-8, null for absent
  const char* domainName;  // UTF-8, null for absent
  bool forceAutoLogon;
  long long autoLogonCount;  // -1 for absent
  bool clearTextPassword;
  bool legalNotice;
  bool wow6432Node;
  std::vector<std::string> blockers;
  int exitCode;
};

void Put(const std::string& path, const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, platform::kRegSz, Sz(text));
}

const std::vector<StateCase> kStateCases = {
    {"nothing set", [] {}, false, nullptr, nullptr, false, -1, false, false, false, {}, 1},
    {"on, plain",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
     },
     true, "kiosk", nullptr, false, -1, false, false, false, {}, 0},
    {"on, domain, Chinese name, force",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", Utf8ToCp936("张三"));
       Put(kWinlogon, "DefaultDomainName", "CORP");
       Put(kWinlogon, "ForceAutoLogon", "1");
     },
     true, "张三", "CORP", true, -1, false, false, false, {}, 0},
    {"off with a name left",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "0");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "ForceAutoLogon", "0");
     },
     false, "kiosk", nullptr, false, -1, false, false, false, {}, 1},
    {"a string without its NUL, and other types that are not \"1\"",
     [] {
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", platform::kRegSz, "1");
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "ForceAutoLogon", platform::kRegDword,
                     Dword(1));
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName",
                     platform::kRegExpandSz, Sz("kiosk"));
     },
     true, "kiosk", nullptr, false, -1, false, false, false, {}, 0},
    {"AutoAdminLogon \"10\" is not on",
     [] { Put(kWinlogon, "AutoAdminLogon", "10"); },
     false, nullptr, nullptr, false, -1, false, false, false, {}, 1},
    {"on without a user name",
     [] { Put(kWinlogon, "AutoAdminLogon", "1"); },
     true, nullptr, nullptr, false, -1, false, false, false, {"no-user-name"}, 0},
    {"logon notice under Winlogon",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "LegalNoticeCaption", "Notice");
     },
     true, "kiosk", nullptr, false, -1, false, true, false, {"legal-notice"}, 0},
    {"logon notice from the policy",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kPolicy, "LegalNoticeText", "Authorised use only");
     },
     true, "kiosk", nullptr, false, -1, false, true, false, {"legal-notice"}, 0},
    {"empty notices stop nothing",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "LegalNoticeCaption", "");
       Put(kPolicy, "LegalNoticeText", "");
     },
     true, "kiosk", nullptr, false, -1, false, false, false, {}, 0},
    {"logon count",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                     Dword(3));
     },
     true, "kiosk", nullptr, false, 3, false, false, false, {}, 0},
    {"a logon count that is no REG_DWORD is not read as one",
     [] { Put(kWinlogon, "AutoLogonCount", "3"); },
     false, nullptr, nullptr, false, -1, false, false, false, {}, 1},
    {"clear-text password",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "DefaultPassword", "hunter2");
     },
     true, "kiosk", nullptr, false, -1, true, false, false, {"clear-text-password"}, 0},
    {"an empty clear-text password is one too",
     [] { Put(kWinlogon, "DefaultPassword", ""); },
     false, nullptr, nullptr, false, -1, true, false, false, {"clear-text-password"}, 1},
    {"values only in the 32-bit view",
     [] {
       Put(kWinlogon32, "AutoAdminLogon", "1");
       Put(kWinlogon32, "DefaultUserName", "kiosk");
       Put(kWinlogon32, "DefaultPassword", "hunter2");
     },
     false, nullptr, nullptr, false, -1, false, false, true, {"wow6432node"}, 1},
    {"a count only in the 32-bit view",
     [] {
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon32, "AutoLogonCount", platform::kRegDword,
                     Dword(2));
     },
     false, nullptr, nullptr, false, -1, false, false, true, {"wow6432node"}, 1},
    {"other values in the 32-bit view are not auto-logon's",
     [] { Put(kWinlogon32, "Shell", "explorer.exe"); },
     false, nullptr, nullptr, false, -1, false, false, false, {}, 1},
    {"everything at once",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "DefaultDomainName", "LAB");
       Put(kWinlogon, "DefaultPassword", "hunter2");
       Put(kPolicy, "LegalNoticeCaption", "Notice");
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                     Dword(0));
       Put(kWinlogon32, "ForceAutoLogon", "1");
     },
     true, "kiosk", "LAB", false, 0, true, true, true,
     {"legal-notice", "clear-text-password", "wow6432node"}, 0},
};

std::string Utf8Of(const platform::Buffer<char16_t>& text) {
  std::string out;
  for (char16_t c : text.view()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(WinlogonTest, StateReaderFollowsTheRegistryAndWritesNothing) {
  for (const auto& c : kStateCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.setUp();
    // A stored secret, so that only the registry decides here.
    mem::SetSecret(u"DefaultPassword", u"hunter2");
    AutoLogonState state;
    autologon::ReadAutoLogonState(&state);
    EXPECT_EQ(state.On(autologon::WinlogonValue::AutoAdminLogon), c.autoAdminLogon);
    EXPECT_EQ(state.Has(autologon::WinlogonValue::DefaultUserName), c.userName != nullptr);
    if (c.userName != nullptr) {
      EXPECT_EQ(Utf8Of(state[autologon::WinlogonValue::DefaultUserName].text), c.userName);
    }
    EXPECT_EQ(state.Has(autologon::WinlogonValue::DefaultDomainName), c.domainName != nullptr);
    if (c.domainName != nullptr) {
      EXPECT_EQ(Utf8Of(state[autologon::WinlogonValue::DefaultDomainName].text), c.domainName);
    }
    EXPECT_EQ(state.On(autologon::WinlogonValue::ForceAutoLogon), c.forceAutoLogon);
    EXPECT_EQ(state.Has(autologon::WinlogonValue::AutoLogonCount), c.autoLogonCount >= 0);
    if (c.autoLogonCount >= 0) {
      EXPECT_EQ(state[autologon::WinlogonValue::AutoLogonCount].number, c.autoLogonCount);
    }
    EXPECT_EQ(state.Has(autologon::WinlogonValue::DefaultPassword), c.clearTextPassword);
    EXPECT_EQ(state.legalNotice, c.legalNotice);
    EXPECT_EQ(state.wow6432Node, c.wow6432Node);

    cli::Blocker blockers[cli::kBlockerCount];
    const std::size_t count = cli::BlockersOf(state, blockers);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(cli::BlockerName(blockers[i]));
    EXPECT_EQ(names, c.blockers);
    EXPECT_FALSE(mem::AnyWrite()) << "reading the state wrote";
    EXPECT_EQ(mem::OpenKeyCount(), 0u);

    // The whole command, both forms: the exit code, and no password shown.
    for (bool json : {false, true}) {
      mem::Reset();
      c.setUp();
      mem::SetSecret(u"DefaultPassword", u"hunter2");
      FakeConsole console;
      std::vector<std::u16string> line = {u"status"};
      if (json) line.push_back(u"--json");
      EXPECT_EQ(RunLine(line, &console), c.exitCode);
      EXPECT_FALSE(Contains(console.out + console.err, u"hunter2"));
      EXPECT_TRUE(console.err.empty());
      EXPECT_FALSE(mem::AnyWrite());
      EXPECT_EQ(console.passwordReads, 0);
    }
  }
}

TEST_F(WinlogonTest, StateReaderReadsTheWinlogonValuesInThe64BitView) {
  Put(kWinlogon, "AutoAdminLogon", "1");
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  for (const auto& call : mem::Calls()) {
    if (call.op == "RegOpenKey") {
      EXPECT_NE(call.arg1 & platform::kKeyWow64_64Key, 0u) << mem::Describe(call);
      EXPECT_EQ(call.arg1 & platform::kKeyWrite & ~platform::kKeyRead, 0u)
          << "opened for writing: " << mem::Describe(call);
    }
  }
}

TEST_F(WinlogonTest, StateReaderFindsNoSecondViewOn32BitWindows) {
  // No WOW64: the 32-bit program's own view is the only one, and the path
  // under WOW6432Node does not exist.
  mem::SetWow64Process(false);
  Put(kWinlogon, "AutoAdminLogon", "1");
  Put(kWinlogon, "DefaultUserName", "kiosk");
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  EXPECT_TRUE(state.On(autologon::WinlogonValue::AutoAdminLogon));
  EXPECT_FALSE(state.wow6432Node);
}


// ---------------------------------------------------------------------------
// Each row of the table followed through status, check and both switches:
// what adding a value to the table gives it without a line of its own.

// The value as Winlogon reads its row, in the form that reads as set.
void PlantAsSet(const autologon::WinlogonValueRow& row, const std::string& path) {
  using autologon::ReadAs;
  switch (row.readAs) {
    case ReadAs::Count:
    case ReadAs::Flag:
      mem::SetValue(mem::kHkeyLocalMachine, path, row.name, platform::kRegDword, Dword(3));
      return;
    case ReadAs::Name: Put(path, row.name, "CORP"); return;
    case ReadAs::TextOne:
    case ReadAs::TextOrNumberOne:
    case ReadAs::Presence: Put(path, row.name, "1"); return;
  }
}

std::string StatusOf(std::vector<std::u16string> line) {
  FakeConsole console;
  RunLine(line, &console);
  return Narrow(console.out);
}

// Whether any step of either switch's plan writes or deletes the value in
// the 64-bit view.
bool SomeStepTouches(autologon::WinlogonValue value) {
  autologon::SwitchPlan on;
  autologon::SwitchOnWrites writes;
  writes.userName = "alice";
  writes.writeDomain = true;
  writes.domainName = "CORP";
  writes.logOnAgainAfterLogOff = true;
  writes.logonCount = 2;
  autologon::PlanSwitchOn(writes, &on);
  autologon::SwitchPlan off;
  autologon::PlanSwitchOff(&off);
  for (const autologon::SwitchPlan* plan : {&on, &off}) {
    for (std::size_t i = 0; i < plan->count; ++i) {
      if (plan->steps[i].value == value && !plan->steps[i].view32 &&
          (plan->steps[i].action == autologon::StepAction::Write ||
           plan->steps[i].action == autologon::StepAction::Delete)) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(WinlogonTest, EachValueHasItsKeyInTheJsonAndItsSayInTheReport) {
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.jsonKey, nullptr);
    const std::string key = std::string("\"") + row.jsonKey + "\":";
    // Auto-logon on for an account, so that every value has something to change.
    const auto base = [&row] {
      mem::Reset();
      if (row.value != autologon::WinlogonValue::AutoAdminLogon) Put(kWinlogon, "AutoAdminLogon", "1");
      if (row.value != autologon::WinlogonValue::DefaultUserName) Put(kWinlogon, "DefaultUserName", "kiosk");
      mem::SetSecret(u"DefaultPassword", u"hunter2");
    };
    base();
    const std::string absentJson = StatusOf({u"status", u"--json"});
    const std::string absentReport = StatusOf({u"status"});
    base();
    PlantAsSet(row, kWinlogon);
    const std::string json = StatusOf({u"status", u"--json"});
    const std::string report = StatusOf({u"status"});

    const std::size_t at = json.find(key);
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_NE(absentJson.find(key), std::string::npos) << "absent, the key stays: " << absentJson;
    EXPECT_NE(json.compare(at + key.size(), 4, "null"), 0) << json;
    EXPECT_NE(json, absentJson) << "the value set shows in the JSON";
    // The keys status --json began with lead; a value added later comes
    // after every key before it, and the last three stay last.
    if (autologon::IsLeading(row)) {
      EXPECT_LT(at, json.find("\"legalNotice\":")) << json;
    } else {
      EXPECT_GT(at, json.find("\"lastSwitch\":")) << json;
      EXPECT_LT(at, json.find("\"lastStartUp\":")) << json;
    }
    EXPECT_NE(report, absentReport) << "the value set shows in the report:\n" << report;
  }
}

// A value no switch writes is nothing "on" could set as asked: check, after
// "on", ignores it whatever it holds (a row marked as compared without its
// comparison would fail here).
TEST_F(WinlogonTest, CheckIgnoresEachValueNoSwitchSets) {
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    if (SomeStepTouches(row.value)) continue;
    SCOPED_TRACE(row.name);
    mem::Reset();
    FakeConsole on;
    on.password = u"pw";
    ASSERT_EQ(RunLine({u"on", u"alice"}, &on), 0) << Narrow(on.err);
    PlantAsSet(row, kWinlogon);
    FakeConsole check;
    EXPECT_EQ(RunLine({u"check", u"alice"}, &check), 0) << Narrow(check.out);
  }
}

TEST_F(WinlogonTest, BothSwitchesLeaveAloneEachValueNoStepWrites) {
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    SCOPED_TRACE(row.name);
    for (const bool in32 : {false, true}) {
      // The 32-bit clean-up removes what its row says.
      if (in32 ? row.clearedFrom32BitView : SomeStepTouches(row.value)) continue;
      const std::string path = in32 ? kWinlogon32 : kWinlogon;
      mem::Reset();
      PlantAsSet(row, path);
      const auto data = [&path, &row] {
        const auto value = mem::GetValue(mem::kHkeyLocalMachine, path, row.name);
        return value ? std::to_string(value->type) + ":" + value->data : std::string("absent");
      };
      const std::string planted = data();
      FakeConsole on;
      on.password = u"pw";
      RunLine({u"on", u"alice", u"--after-logoff", u"--count", u"2"}, &on);
      EXPECT_EQ(data(), planted) << "on";
      FakeConsole off;
      RunLine({u"off"}, &off);
      EXPECT_EQ(data(), planted) << "off";
    }
  }
}

}  // namespace
