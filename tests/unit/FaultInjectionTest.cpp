// Breaks the platform at every call of an action in turn and checks that the
// action tells the truth about it, never leaves a half switch on, and cleans
// up.
#include "autologon/AutoLogon.h"

#include "support/MemoryPlatform.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using testing_support::kWinlogon;
using autologon::AutoLogonStatus;


struct Action {
  std::string name;
  std::function<AutoLogonStatus()> run;
  bool apply;
};

const std::vector<Action>& Actions() {
  static const std::vector<Action> actions = {
      {"apply+force", [] { return autologon::ApplyAutoLogonW(u"alice", u"pw", true); }, true},
      {"apply .\\name", [] { return autologon::ApplyAutoLogonW(u".\\alice", u"pw", false); },
       true},
      {"apply name@domain",
       [] { return autologon::ApplyAutoLogonW(u"dave@outlook.example", u"pw", false); }, true},
      {"cancel", [] { return autologon::CancelAutoLogon(); }, false},
  };
  return actions;
}

bool Fallible(const std::string& op) {
  return op != "RegCloseKey" && op != "LsaClose" && op != "CloseToken";
}

bool IsWrite(const std::string& op) {
  return op == "RegSetValue" || op == "RegDeleteValue" || op == "LsaStoreSecret" ||
         op == "LsaDeleteSecret";
}

bool IsOpener(const std::string& op) {
  return op == "RegCreateKey" || op == "RegOpenKey" || op == "LsaOpen" || op == "LogonUser";
}

// Something left to delete everywhere, and auto-logon off to begin with.
void ResetWorld() {
  mem::Reset();
  const auto set = [](const char* name, const std::string& data) {
    mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, name, platform::kRegSz, data);
  };
  set("AutoAdminLogon", std::string("0\0", 2));
  set("DefaultPassword", std::string("x\0", 2));
  set("ForceAutoLogon", std::string("1\0", 2));
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                std::string("\x02\0\0\0", 4));
  mem::SetSecret(u"DefaultPassword", u"old");
}

std::string AutoAdminLogon() {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon");
  return value ? value->data.substr(0, 1) : "<absent>";
}

std::vector<mem::Call> FallibleCalls() {
  std::vector<mem::Call> fallible;
  for (const auto& call : mem::StoreCalls()) {
    if (Fallible(call.op)) fallible.push_back(call);
  }
  return fallible;
}

TEST(FaultInjection, EveryFailedCallIsToldAndLeavesNoHalfSwitch) {
  // LSA's NTSTATUS answers reach the actions as these Win32 codes too.
  const std::vector<platform::Status> errors = {
      platform::kErrorAccessDenied, platform::kErrorFileNotFound, platform::kErrorOutOfMemory,
      platform::kErrorLogonFailure};
  for (const Action& action : Actions()) {
    ResetWorld();
    const AutoLogonStatus success = action.run();
    ASSERT_EQ(success, action.apply ? AutoLogonStatus::SwitchedOn : AutoLogonStatus::SwitchedOff);
    const std::vector<mem::Call> clean = FallibleCalls();
    // The calls before the first write check; the reads after the last
    // write look for a logon notice.
    std::size_t firstWrite = clean.size();
    std::size_t lastWrite = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
      if (IsWrite(clean[i].op)) {
        if (firstWrite == clean.size()) firstWrite = i - 1;  // its key or policy opens first
        lastWrite = i;
      }
    }
    ASSERT_LT(firstWrite, clean.size());

    for (std::size_t k = 0; k < clean.size(); ++k) {
      for (platform::Status error : errors) {
        SCOPED_TRACE(action.name + ": call " + std::to_string(k) + " (" + clean[k].op + " " +
                     clean[k].name + ") fails with " + std::to_string(error));
        ResetWorld();
        mem::FailCall(k, error);
        const AutoLogonStatus status = action.run();
        const std::string& op = clean[k].op;

        bool stopsBeforeWriting = false;
        AutoLogonStatus expected = success;
        if (k < firstWrite) {
          // Only a definite "wrong password" refuses; a Microsoft account
          // gets a second try, which the stub lets through.
          if (op == "LogonUser" && error == platform::kErrorLogonFailure &&
              action.name != "apply name@domain") {
            expected = AutoLogonStatus::WrongPassword;
            stopsBeforeWriting = true;
          } else if (op == "ComputerName" && action.name == "apply .\\name") {
            expected = AutoLogonStatus::SwitchOnFailed;
            stopsBeforeWriting = true;
          }
        } else if (k <= lastWrite) {
          const bool harmless = error == platform::kErrorFileNotFound &&
                                (op == "RegDeleteValue" || op == "RegOpenKey" ||
                                 op == "LsaDeleteSecret");
          const bool denied = error == platform::kErrorAccessDenied;
          if (denied) {
            expected = AutoLogonStatus::NeedsAdministrator;
          } else if (!harmless) {
            expected = action.apply ? AutoLogonStatus::SwitchOnFailed
                                    : AutoLogonStatus::SwitchOffFailed;
          }
        }
        EXPECT_EQ(status, expected);

        // Switched on only when it says so; after a failed switch-on or a
        // refusal, auto-logon is off.
        const std::string wantedSwitch =
            (action.apply && status == AutoLogonStatus::SwitchedOn) ? "1" : "0";
        EXPECT_EQ(AutoAdminLogon(), wantedSwitch);

        // Every write the clean run made is still made, in order, but the
        // failed one; a write whose key or policy could not be opened cannot
        // be made. A failed switch-on ends by switching off.
        std::vector<std::string> wanted;
        if (!stopsBeforeWriting) {
          const bool openFailed = IsOpener(op) && k >= firstWrite && k <= lastWrite;
          for (std::size_t i = 0; i < clean.size(); ++i) {
            if (!IsWrite(clean[i].op) || i == k || (openFailed && i == k + 1)) continue;
            wanted.push_back(clean[i].op + ":" + clean[i].name);
          }
          if (action.apply && status != AutoLogonStatus::SwitchedOn) {
            wanted.push_back("RegSetValue:AutoAdminLogon");
          }
        }
        std::vector<std::string> made;
        std::size_t opens = 0;
        std::size_t closes = 0;
        const std::vector<mem::Call> calls = mem::StoreCalls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
          const mem::Call& call = calls[i];
          if (call.op == "RegCloseKey" || call.op == "LsaClose" || call.op == "CloseToken") {
            ++closes;
          } else if (IsOpener(call.op) && call.result == 0) {
            ++opens;
          }
          if (IsWrite(call.op) && call.result == 0) made.push_back(call.op + ":" + call.name);
        }
        EXPECT_EQ(made, wanted);
        EXPECT_EQ(opens, closes);
        EXPECT_EQ(mem::OpenKeyCount(), 0u);
        EXPECT_EQ(mem::OpenLsaCount(), 0u);
        EXPECT_EQ(mem::OpenTokenCount(), 0u);
      }
    }
  }
}

}  // namespace
