// The plans of switching on and off, and the roll-back, as data: no platform.
#include "autologon/SwitchPlan.h"

#include <gtest/gtest.h>

#include <set>

#include <string>
#include <vector>

namespace {

using autologon::PlannedStep;
using autologon::StepAction;
using autologon::SwitchPlan;
using autologon::SwitchStep;

// One step as a line: what it does to which value, in which view.
std::string Describe(const PlannedStep& step) {
  const std::string name = autologon::RowOf(step.value).name;
  switch (step.action) {
    case StepAction::Write:
      return "write " + name + " = " +
             (autologon::RowOf(step.value).type == 4 ? std::to_string(step.number)
                                                     : std::string(step.text));
    case StepAction::Delete: return std::string("delete ") + (step.view32 ? "32:" : "") + name;
    case StepAction::StoreSecret: return "store secret";
    case StepAction::DeleteSecret: return "delete secret";
  }
  return "?";
}

std::vector<std::string> Lines(const SwitchPlan& plan) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < plan.count; ++i) lines.push_back(Describe(plan.steps[i]));
  return lines;
}

const std::vector<std::string> kClearText = {
    "delete DefaultPassword",       "delete 32:DefaultPassword",   "delete 32:AutoAdminLogon",
    "delete 32:DefaultUserName",    "delete 32:DefaultDomainName", "delete 32:ForceAutoLogon",
    "delete 32:AutoLogonCount"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SwitchPlan, SwitchingOnWritesZeroFirstAndOneLastForEveryOption) {
  struct Case {
    const char* name;
    autologon::SwitchOnWrites writes;
    std::vector<std::string> middle;  // between the clear-text deletes and the final "1"
  };
  const auto writes = [](bool domain, bool force, bool leave, std::uint32_t count) {
    autologon::SwitchOnWrites w;
    w.userName = "alice";
    w.writeDomain = domain;
    w.domainName = "CORP";
    w.logOnAgainAfterLogOff = force;
    w.leaveForceAsItIs = leave;
    w.logonCount = count;
    return w;
  };
  const std::vector<Case> cases = {
      {"the window, ticked, DOMAIN\\name", writes(true, true, true, 0),
       {"write DefaultDomainName = CORP", "write DefaultUserName = alice", "store secret",
        "write ForceAutoLogon = 1", "delete AutoLogonCount"}},
      {"the window, unticked, a plain name: ForceAutoLogon as it was", writes(false, false, true, 0),
       {"write DefaultUserName = alice", "store secret", "delete AutoLogonCount"}},
      {"velmora-cli on without --after-logoff: ForceAutoLogon deleted", writes(false, false, false, 0),
       {"write DefaultUserName = alice", "store secret", "delete ForceAutoLogon",
        "delete AutoLogonCount"}},
      {"velmora-cli on --after-logoff --count 7", writes(true, true, false, 7),
       {"write DefaultDomainName = CORP", "write DefaultUserName = alice", "store secret",
        "write ForceAutoLogon = 1", "write AutoLogonCount = 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchPlan plan;
    autologon::PlanSwitchOn(c.writes, &plan);
    EXPECT_EQ(Lines(plan), Join({{"write AutoAdminLogon = 0"}, kClearText, c.middle,
                                 {"write AutoAdminLogon = 1"}}));
    for (std::size_t i = 0; i < plan.count; ++i) {
      EXPECT_TRUE(plan.steps[i].stopsOnFailure) << Describe(plan.steps[i]);
    }
  }
}

TEST(SwitchPlan, SwitchingOffWritesZeroFirstAndThenRemovesEverythingEvenAfterAFailure) {
  SwitchPlan plan;
  autologon::PlanSwitchOff(&plan);
  EXPECT_EQ(Lines(plan), Join({{"write AutoAdminLogon = 0", "delete ForceAutoLogon",
                                "delete secret"},
                               kClearText}));
  ASSERT_GT(plan.count, 0u);
  // Without "0" nothing else goes: auto-logon stays as it was, with its password.
  EXPECT_TRUE(plan.steps[0].stopsOnFailure);
  for (std::size_t i = 1; i < plan.count; ++i) {
    EXPECT_FALSE(plan.steps[i].stopsOnFailure) << Describe(plan.steps[i]);
  }
}

TEST(SwitchPlan, AFailureAtEachStepOfSwitchingOnIsRolledBackUnlessZeroFailed) {
  for (const std::uint32_t count : {0u, 5u}) {
    autologon::SwitchOnWrites writes;
    writes.userName = "alice";
    writes.logonCount = count;
    SwitchPlan plan;
    autologon::PlanSwitchOn(writes, &plan);
    for (std::size_t failed = 0; failed < plan.count; ++failed) {
      SCOPED_TRACE("count " + std::to_string(count) + ", failed at " + Describe(plan.steps[failed]));
      SwitchPlan rollBack;
      autologon::PlanRollBack(plan, failed, &rollBack);
      std::vector<std::string> expected;
      // "0" refused: nothing changed, and the switch in force keeps its password.
      if (failed > 0) {
        expected.push_back("delete secret");
        // A count asked for would end a later switch early.
        if (count != 0) expected.push_back("delete AutoLogonCount");
      }
      EXPECT_EQ(Lines(rollBack), expected);
    }
  }
}

// What the compiler does not check of the rows: each step but None has a
// name, a phrase in each language, and no two share a name on the record
// or a phrase, which would make two failures read as one.
TEST(SwitchPlan, EveryStepHasItsOwnNameOnTheRecordAndAPhraseInBothLanguages) {
  std::set<std::u16string> names;
  std::set<std::string> english;
  std::set<std::string> chinese;
  for (const autologon::StepRow& row : autologon::kStepRows) {
    EXPECT_TRUE(autologon::StepName(row.step) == std::u16string_view(row.name));
    if (row.step == SwitchStep::None) continue;
    const std::u16string name(row.name);
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(std::string(row.english).empty()) << row.english;
    EXPECT_FALSE(std::string(row.chinese).empty()) << row.english;
    EXPECT_NE(std::string(row.english), std::string(row.chinese)) << row.english;
    EXPECT_TRUE(names.insert(name).second) << "two steps share a record name: " << row.english;
    EXPECT_TRUE(english.insert(std::string(row.english)).second) << "two steps share a phrase: " << row.english;
    EXPECT_TRUE(chinese.insert(std::string(row.chinese)).second) << "two steps share a phrase: " << row.chinese;
  }
  EXPECT_TRUE(autologon::StepName(static_cast<SwitchStep>(autologon::kSwitchStepCount)) == u"?");
}

}  // namespace
