// Breaks the platform at every call of an action in turn and checks that the
// action tells the truth about it and cleans up.
#include "autologon/AutoLogon.h"

#include "platform/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonStatus;

struct Action {
  std::string name;
  std::function<AutoLogonStatus()> run;
  AutoLogonStatus success;
  AutoLogonStatus failure;
};

const std::vector<Action>& Actions() {
  static const std::vector<Action> actions = {
      {"apply+force", [] { return autologon::ApplyAutoLogon("alice", "pw", true); },
       AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed},
      {"apply", [] { return autologon::ApplyAutoLogon("alice", "pw", false); },
       AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed},
      {"cancel", [] { return autologon::CancelAutoLogon(); }, AutoLogonStatus::SwitchedOff,
       AutoLogonStatus::SwitchOffFailed},
  };
  return actions;
}

bool Fallible(const std::string& op) { return op != "RegCloseKey" && op != "LsaClose"; }

bool IsWrite(const std::string& op) {
  return op == "RegSetValue" || op == "RegDeleteValue" || op == "LsaStoreSecret";
}

// A clear-text password and an old force flag, so every deletion has work.
void ResetWorld() {
  mem::Reset();
  const std::string key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  mem::SetValue(mem::kHkeyLocalMachine, key, "DefaultPassword", 1, std::string("x\0", 2));
  mem::SetValue(mem::kHkeyLocalMachine, key, "ForceAutoLogon", 1, std::string("1\0", 2));
}

std::vector<mem::Call> CleanRun(const Action& action) {
  ResetWorld();
  EXPECT_EQ(action.run(), action.success);
  std::vector<mem::Call> fallible;
  for (const auto& call : mem::StoreCalls()) {
    if (Fallible(call.op)) fallible.push_back(call);
  }
  return fallible;
}

TEST(FaultInjection, EveryFailedCallIsReportedAndEveryHandleClosed) {
  const std::vector<platform::Status> errors = {
      platform::kErrorAccessDenied, platform::kErrorFileNotFound, platform::kErrorOutOfMemory,
      platform::kStatusAccessDenied, platform::kStatusObjectNameNotFound};
  for (const Action& action : Actions()) {
    const std::vector<mem::Call> clean = CleanRun(action);
    ASSERT_FALSE(clean.empty());
    for (std::size_t k = 0; k < clean.size(); ++k) {
      for (platform::Status error : errors) {
        SCOPED_TRACE(action.name + ": call " + std::to_string(k) + " (" + clean[k].op + " " +
                     clean[k].name + ") fails with " + std::to_string(error));
        ResetWorld();
        mem::FailCall(k, error);
        const AutoLogonStatus status = action.run();

        // A value already gone is what a deletion wants.
        const bool harmless = error == platform::kErrorFileNotFound &&
                              (clean[k].op == "RegDeleteValue" || clean[k].op == "RegOpenKey");
        const bool denied =
            error == platform::kErrorAccessDenied || error == platform::kStatusAccessDenied;
        if (harmless) {
          EXPECT_EQ(status, action.success);
        } else if (denied) {
          EXPECT_EQ(status, AutoLogonStatus::NeedsAdministrator);
        } else {
          EXPECT_EQ(status, action.failure);
        }

        // The writes after the failed one are still made, in order.
        // A write whose key or policy could not be opened cannot be made.
        std::vector<std::string> wanted, made;
        const bool openFailed = !IsWrite(clean[k].op);
        for (std::size_t i = k + (openFailed ? 2 : 1); i < clean.size(); ++i) {
          if (IsWrite(clean[i].op)) wanted.push_back(clean[i].op + ":" + clean[i].name);
        }
        std::size_t opens = 0, closes = 0, index = 0;
        for (const auto& call : mem::StoreCalls()) {
          if (call.op == "RegCloseKey" || call.op == "LsaClose") {
            ++closes;
            continue;
          }
          const bool opener =
              call.op == "RegCreateKey" || call.op == "RegOpenKey" || call.op == "LsaOpen";
          if (opener && call.result == 0) ++opens;
          if (index++ > k && IsWrite(call.op)) made.push_back(call.op + ":" + call.name);
        }
        EXPECT_EQ(made, wanted);
        EXPECT_EQ(opens, closes);
        EXPECT_EQ(mem::OpenKeyCount(), 0u);
        EXPECT_EQ(mem::OpenLsaCount(), 0u);
      }
    }
  }
}

}  // namespace
