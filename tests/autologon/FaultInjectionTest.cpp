// Walks every platform call of switching on and off: each one fails in turn,
// alone, with every call after it (what a killed process leaves), or with
// the roll-back refused, from a few starting machines. At every instant and
// at the end, auto-logon is on only for a whole switch, and the action tells
// the truth about how it ended.
#include "autologon/AutoLogon.h"
#include "autologon/WantedState.h"

#include "support/MemoryPlatform.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonStatus;
using autologon::SwitchFailure;
using autologon::SwitchStep;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::Dword;
using testing_support::Sz;

using mem::Values;
using mem::ValuesOf;

std::optional<std::u16string> Secret() { return mem::GetSecret(u"DefaultPassword"); }

// Everything auto-logon involves, at one instant.
struct World {
  Values v64;
  Values v32;
  std::optional<std::u16string> secret;
  bool operator==(const World& other) const {
    return v64 == other.v64 && v32 == other.v32 && secret == other.secret;
  }
};

World Now() { return {ValuesOf(kWinlogon), ValuesOf(kWinlogon32), Secret()}; }

std::string Get(const Values& values, const std::string& name) {
  const auto it = values.find(name);
  return it == values.end() ? "<absent>" : it->second;
}

void Set(const std::string& path, const std::string& name, const std::string& data,
         std::uint32_t type = platform::kRegSz) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, type, data);
}

struct Start {
  const char* name;
  std::function<void()> setUp;
};

const std::vector<Start>& Starts() {
  static const std::vector<Start> starts = {
      {"off", [] {}},
      {"on for another user, with a stored password and a stale count",
       [] {
         Set(kWinlogon, "AutoAdminLogon", Sz("1"));
         Set(kWinlogon, "DefaultUserName", Sz("old"));
         Set(kWinlogon, "DefaultDomainName", Sz("OLD"));
         Set(kWinlogon, "AutoLogonCount", std::string("\x03\0\0\0", 4), platform::kRegDword);
         mem::SetSecret(u"DefaultPassword", u"old secret");
       }},
      {"on with a clear-text password in both views",
       [] {
         Set(kWinlogon, "AutoAdminLogon", Sz("1"));
         Set(kWinlogon, "DefaultUserName", Sz("old"));
         Set(kWinlogon, "DefaultPassword", Sz("clear"));
         Set(kWinlogon, "ForceAutoLogon", Sz("1"));
         Set(kWinlogon32, "DefaultPassword", Sz("clear32"));
       }},
  };
  return starts;
}

struct Action {
  const char* name;
  bool apply;
  std::u16string user;
  bool force;
  std::string name64;  // what switching on writes
  std::optional<std::string> domain;  // nullopt: left as it was
  bool asAsked = false;  // velmora-cli's switch: ForceAutoLogon exactly as asked
  std::uint32_t count = 0;  // AutoLogonCount asked for
};

const std::u16string kNewPassword = u"new 密";

const std::vector<Action>& Actions() {
  static const std::vector<Action> actions = {
      {"apply CORP\\alice, ticked", true, u"CORP\\alice", true, "alice", "CORP"},
      {"apply alice, unticked", true, u"alice", false, "alice", std::nullopt},
      {"cancel", false, u"", false, "", std::nullopt},
      {"velmora-cli on CORP\\alice --count 7", true, u"CORP\\alice", false, "alice", "CORP", true,
       7},
      {"velmora-cli on alice --after-logoff --count 999", true, u"alice", true, "alice",
       std::nullopt, true, 999},
  };
  return actions;
}

AutoLogonStatus RunAction(const Action& action, SwitchFailure* failure) {
  if (action.asAsked) {
    autologon::SwitchOnRequest request;
    request.userName = action.user;
    request.password = kNewPassword;
    request.logOnAgainAfterLogOff = action.force;
    request.logonCount = action.count;
    return autologon::SwitchOnAsAsked(request, failure);
  }
  return action.apply ? autologon::ApplyAutoLogonW(action.user, kNewPassword, action.force, failure)
                      : autologon::CancelAutoLogon(failure);
}

// The new switch, whole: name, domain, secret, nothing that would undo it.
bool WholeNewSwitch(const Action& action, const World& before, const World& now) {
  const std::string domain =
      action.domain ? Sz(*action.domain) : Get(before.v64, "DefaultDomainName");
  return Get(now.v64, "AutoAdminLogon") == Sz("1") &&
         Get(now.v64, "DefaultUserName") == Sz(action.name64) &&
         Get(now.v64, "DefaultDomainName") == domain && now.secret == kNewPassword &&
         now.v64.count("DefaultPassword") == 0 && now.v32.count("DefaultPassword") == 0 &&
         (action.count == 0 ? now.v64.count("AutoLogonCount") == 0
                            : Get(now.v64, "AutoLogonCount") == Dword(action.count)) &&
         (!action.force || Get(now.v64, "ForceAutoLogon") == Sz("1")) &&
         (!action.asAsked || action.force || now.v64.count("ForceAutoLogon") == 0);
}

// The invariant: "1" stands only beside the name, domain and secret of one
// switch: the one in force before, untouched, or the new one, whole.
void ExpectInvariant(const Action& action, const World& before, const World& now,
                     const std::string& when) {
  if (Get(now.v64, "AutoAdminLogon") != Sz("1")) return;
  EXPECT_TRUE(now == before || (action.apply && WholeNewSwitch(action, before, now)))
      << when << ": auto-logon is on beside a half switch (user "
      << Get(now.v64, "DefaultUserName") << ", domain " << Get(now.v64, "DefaultDomainName")
      << ", secret " << (now.secret ? "set" : "none") << ")";
}

enum class Mode { Alone, AndEveryLaterCall, AndTheRollBack };
const char* NameOf(Mode mode) {
  switch (mode) {
    case Mode::Alone: return "alone";
    case Mode::AndEveryLaterCall: return "and every later call (a kill)";
    case Mode::AndTheRollBack: return "and the roll-back";
  }
  return "";
}

bool IsWrite(const std::string& op) {
  return op == "RegSetValue" || op == "RegDeleteValue" || op == "LsaStoreSecret" ||
         op == "LsaDeleteSecret";
}
bool IsOpener(const std::string& op) {
  return op == "RegCreateKey" || op == "RegOpenKey" || op == "LsaOpen";
}

// The step a write of the clean run belongs to. path is the key it opened.
SwitchStep StepOf(bool apply, const mem::Call& write, const std::string& path) {
  const std::string& n = write.name;
  if (write.op == "LsaStoreSecret") return SwitchStep::StoreSecret;
  if (write.op == "LsaDeleteSecret") return SwitchStep::DeleteSecret;
  const bool view32 = path.find("WOW6432Node") != std::string::npos;
  if (view32) {
    return n == "DefaultPassword" ? SwitchStep::DeleteClearText32 : SwitchStep::DeleteValues32;
  }
  if (n == "AutoAdminLogon") {
    return write.data == Sz("1") ? SwitchStep::SwitchOn : SwitchStep::SwitchOff;
  }
  if (n == "DefaultPassword") return SwitchStep::DeleteClearText;
  if (n == "DefaultDomainName") return SwitchStep::WriteDomain;
  if (n == "DefaultUserName") return SwitchStep::WriteUserName;
  const bool set = write.op == "RegSetValue";
  if (n == "ForceAutoLogon") return apply && set ? SwitchStep::WriteForce : SwitchStep::DeleteForce;
  if (n == "AutoLogonCount") return set ? SwitchStep::WriteLogonCount : SwitchStep::DeleteLogonCount;
  return SwitchStep::None;
}

// The calls that take the switch lock.
bool IsLockCall(const std::string& op) {
  return op == "CreateAdministratorsBoundary" || op == "AddHighIntegrityLabel" ||
         op == "CreateLockNamespace" || op == "OpenLockMutex" || op == "WaitForLockMutex";
}

// What failing one call of the clean run means.
struct Role {
  std::string op;
  bool writing = false;  // between the first and the last write
  bool deleting = false;  // its step deletes: a missing thing is no failure
  SwitchStep step = SwitchStep::None;
};

std::vector<Role> RolesOf(const Action& action, const std::vector<mem::Call>& clean) {
  std::vector<Role> roles(clean.size());
  std::size_t first = clean.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    roles[i].op = clean[i].op;
    if (IsWrite(clean[i].op)) {
      if (first == clean.size()) first = i - 1;  // its key opens first
      last = i;
    }
  }
  // A delete whose key is missing ends at its open.
  while (last + 1 < clean.size() && clean[last + 1].op == "RegOpenKey" &&
         clean[last + 1].name.find("WOW6432Node") != std::string::npos) {
    ++last;
  }
  std::string path;
  // The 32-bit view's deletes: DefaultPassword first, then the other values.
  bool first32 = true;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    Role& role = roles[i];
    role.writing = i >= first && i <= last;
    if (IsLockCall(clean[i].op)) role.step = SwitchStep::SwitchLock;
    if (!role.writing) continue;
    if (clean[i].op == "RegCreateKey" || clean[i].op == "RegOpenKey") path = clean[i].name;
    // An opener belongs to the write after it; an open that found no key
    // (the 32-bit view on a machine without it) to the delete it was for.
    const mem::Call* write = nullptr;
    if (IsWrite(clean[i].op)) {
      write = &clean[i];
    } else if (IsOpener(clean[i].op) && i + 1 < clean.size() && IsWrite(clean[i + 1].op)) {
      write = &clean[i + 1];
    }
    if (write != nullptr) {
      role.step = StepOf(action.apply, *write, path);
      role.deleting = write->op == "RegDeleteValue" || write->op == "LsaDeleteSecret";
    } else if (clean[i].op == "RegOpenKey" && clean[i].name.find("WOW6432Node") != std::string::npos) {
      role.step = first32 ? SwitchStep::DeleteClearText32 : SwitchStep::DeleteValues32;
      role.deleting = true;
    }
    if (role.step == SwitchStep::DeleteClearText32 || role.step == SwitchStep::DeleteValues32) {
      first32 = false;
    }
  }
  return roles;
}

// Whether failing that call with error changes the outcome, and how.
bool Matters(const Action& action, const Role& role, platform::Status error,
             AutoLogonStatus* status) {
  // No switch lock, no write.
  if (IsLockCall(role.op)) {
    *status = error == platform::kErrorAccessDenied ? AutoLogonStatus::NeedsAdministrator
              : action.apply                        ? AutoLogonStatus::SwitchOnFailed
                                                    : AutoLogonStatus::SwitchOffFailed;
    return true;
  }
  if (!role.writing) {
    // Before the writes: only a definite "wrong password" refuses; reads
    // that fail find nothing. After them: the notice reads, likewise.
    if (role.op == "LogonUser" && error == platform::kErrorLogonFailure) {
      *status = AutoLogonStatus::WrongPassword;
      return true;
    }
    return false;
  }
  if (role.deleting && error == platform::kErrorFileNotFound && role.op != "LsaOpen") {
    return false;
  }
  if (error == platform::kErrorAccessDenied) {
    *status = AutoLogonStatus::NeedsAdministrator;
  } else {
    *status = action.apply ? AutoLogonStatus::SwitchOnFailed : AutoLogonStatus::SwitchOffFailed;
  }
  return true;
}

TEST(FaultWalk, AutoLogonIsOnOnlyForAWholeSwitchAndTheStatusSaysWhatFailedFirst) {
  const std::vector<platform::Status> errors = {
      platform::kErrorAccessDenied, platform::kErrorFileNotFound, 31 /* ERROR_GEN_FAILURE */,
      platform::kErrorLogonFailure};
  for (const Start& start : Starts()) {
    for (const Action& action : Actions()) {
      mem::Reset();
      start.setUp();
      const World before = Now();
      SwitchFailure none;
      const AutoLogonStatus success = RunAction(action, &none);
      ASSERT_EQ(success, action.apply ? AutoLogonStatus::SwitchedOn : AutoLogonStatus::SwitchedOff)
          << start.name << " / " << action.name;
      std::vector<mem::Call> clean;
      for (const auto& call : mem::Calls()) {
        if (call.op != "RegCloseKey" && call.op != "LsaClose" && call.op != "CloseToken" &&
            call.op != "AnsiEqualNoCase" && call.op != "IsAnsiLeadByte" &&
            call.op != "WideToAnsi" && call.op != "AnsiToWide" && call.op != "GetEnvVar" &&
            call.op != "DeleteBoundary" && call.op != "CloseLockNamespace" &&
            call.op != "DestroyLockNamespace" &&
            call.op != "ReleaseLockMutex" && call.op != "CloseLockMutex") {
          clean.push_back(call);
        }
      }
      ASSERT_EQ(clean.size(), mem::FallibleCallCount());
      const std::vector<Role> roles = RolesOf(action, clean);

      for (std::size_t k = 0; k < clean.size(); ++k) {
        for (platform::Status error : errors) {
          for (Mode mode : {Mode::Alone, Mode::AndEveryLaterCall, Mode::AndTheRollBack}) {
            // Switching off has no roll-back: it deletes the secret anyway.
            if (mode == Mode::AndTheRollBack && !action.apply) continue;
            // "Not found" from a delete whose value is there is no world
            // Windows makes (and a kill is told by every later call failing,
            // not by answers that they did their work).
            if (error == platform::kErrorFileNotFound &&
                (roles[k].deleting || mode == Mode::AndEveryLaterCall)) {
              continue;
            }
            const std::string trace = std::string(start.name) + " / " + action.name + ": call " +
                                      std::to_string(k) + " (" + clean[k].op + " " +
                                      clean[k].name + ") fails with " + std::to_string(error) +
                                      " " + NameOf(mode);
            SCOPED_TRACE(trace);
            mem::Reset();
            start.setUp();
            if (mode == Mode::AndEveryLaterCall) {
              mem::FailFrom(k, error);
            } else {
              mem::FailCall(k, error);
            }
            if (mode == Mode::AndTheRollBack) {
              mem::FailFrom(k + 1, platform::kErrorAccessDenied, "LsaDeleteSecret");
            }
            std::size_t instant = 0;
            mem::OnEveryCall([&] {
              ExpectInvariant(action, before, Now(), "before call " + std::to_string(instant++));
            });
            SwitchFailure failure;
            const AutoLogonStatus status = RunAction(action, &failure);
            mem::OnEveryCall(nullptr);
            const World after = Now();
            ExpectInvariant(action, before, after, "at the end");

            // The first failure that matters decides the status.
            AutoLogonStatus expected = success;
            SwitchStep step = SwitchStep::None;
            const std::size_t lastFailing = mode == Mode::AndEveryLaterCall ? clean.size() : k + 1;
            for (std::size_t i = k; i < lastFailing; ++i) {
              if (Matters(action, roles[i], error, &expected)) {
                step = roles[i].step;
                break;
              }
            }
            EXPECT_EQ(status, expected);
            if (expected == AutoLogonStatus::SwitchOnFailed ||
                expected == AutoLogonStatus::SwitchOffFailed ||
                expected == AutoLogonStatus::NeedsAdministrator) {
              EXPECT_EQ(failure.step, step);
              EXPECT_EQ(failure.error, error);
            } else {
              EXPECT_EQ(failure.step, SwitchStep::None);
            }

            bool rollBackRefused = false;
            for (const auto& call : mem::Calls()) {
              if (call.op == "LsaDeleteSecret" && call.result != platform::kErrorSuccess &&
                  call.result != platform::kErrorFileNotFound) {
                rollBackRefused = true;
              }
              if (call.op == "LsaOpen" && call.result != platform::kErrorSuccess) {
                rollBackRefused = true;
              }
            }
            // A new password left behind is said, and only then.
            EXPECT_EQ(failure.newPasswordKept,
                      action.apply && status != success && after.secret == kNewPassword);
            EXPECT_FALSE(mem::SwitchLockHeld()) << "the switch lock was not let go";
            if (action.apply) {
              const bool on = status == AutoLogonStatus::SwitchedOn ||
                              status == AutoLogonStatus::SwitchedOnButNotice;
              if (on) {
                EXPECT_TRUE(WholeNewSwitch(action, before, after));
              } else if (after == before) {
                // Nothing was changed: the switch in force keeps its password.
              } else {
                EXPECT_EQ(Get(after.v64, "AutoAdminLogon"), Sz("0"));
                // No new password stored, unless deleting it was refused;
                // no count asked for left to cut short a later switch.
                if (!rollBackRefused) {
                  EXPECT_FALSE(after.secret.has_value());
                }
                if (action.count != 0 && mode != Mode::AndEveryLaterCall) {
                  EXPECT_NE(Get(after.v64, "AutoLogonCount"), Dword(action.count));
                }
              }
            } else if (status == AutoLogonStatus::SwitchedOff) {
              EXPECT_EQ(Get(after.v64, "AutoAdminLogon"), Sz("0"));
              EXPECT_EQ(after.v64.count("ForceAutoLogon"), 0u);
              EXPECT_EQ(after.v64.count("DefaultPassword"), 0u);
              EXPECT_EQ(after.v32.count("DefaultPassword"), 0u);
              EXPECT_FALSE(after.secret.has_value());
            }
            EXPECT_EQ(mem::OpenKeyCount(), 0u);
            EXPECT_EQ(mem::OpenLsaCount(), 0u);
            EXPECT_EQ(mem::OpenTokenCount(), 0u);
            if (::testing::Test::HasFailure()) return;  // one broken case says enough
          }
        }
      }
    }
  }
}

// --no-replace against auto-logon for another account: whatever read fails,
// alone or with every call after it, nothing is written and the switch is
// refused (a guard that cannot see what is in force refuses); a switch lock
// that cannot be taken fails it before anything is read.
TEST(FaultWalk, TheReplacementGuardWritesNothingWhateverFails) {
  const Start& start = Starts()[1];  // on for another user
  autologon::SwitchOnRequest request;
  request.userName = u"CORP\\alice";
  request.password = kNewPassword;
  request.noReplace = true;
  mem::Reset();
  start.setUp();
  const World before = Now();
  ASSERT_EQ(autologon::SwitchOnAsAsked(request),
            AutoLogonStatus::ReplaceRefused);
  const std::size_t calls = mem::FallibleCallCount();
  ASSERT_GT(calls, 0u);
  for (std::size_t k = 0; k < calls; ++k) {
    for (platform::Status error : {platform::kErrorAccessDenied, platform::Status{31}}) {
      for (bool kill : {false, true}) {
        SCOPED_TRACE("call " + std::to_string(k) + " fails with " + std::to_string(error) +
                     (kill ? " and every later call" : " alone"));
        mem::Reset();
        start.setUp();
        if (kill) {
          mem::FailFrom(k, error);
        } else {
          mem::FailCall(k, error);
        }
        SwitchFailure failure;
        const AutoLogonStatus status =
            autologon::SwitchOnAsAsked(request, &failure);
        const bool lockRefused =
            std::any_of(mem::Calls().begin(), mem::Calls().end(), [](const mem::Call& call) {
              return IsLockCall(call.op) && call.result != 0;
            });
        if (lockRefused) {
          EXPECT_EQ(failure.step, SwitchStep::SwitchLock);
          EXPECT_NE(status, AutoLogonStatus::SwitchedOn);
        } else {
          EXPECT_EQ(status, AutoLogonStatus::ReplaceRefused);
          EXPECT_EQ(failure.step, SwitchStep::None);
        }
        EXPECT_FALSE(failure.wrote);
        EXPECT_TRUE(Now() == before);
        for (const auto& call : mem::Calls()) {
          EXPECT_FALSE(IsWrite(call.op) || call.op == "LogonUser") << call.op << " " << call.name;
        }
        EXPECT_EQ(mem::OpenKeyCount(), 0u);
        EXPECT_EQ(mem::OpenLsaCount(), 0u);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// A second switch (another process, a fleet job) starts at every call of
// the first. Once the first holds the switch lock, the second sees it taken,
// fails and writes nothing; at the end, "1" stands only beside the name,
// domain and secret of one whole switch that reported success.
TEST(FaultWalk, ASecondSwitchAtEveryCallOfTheFirstLeavesOneWholeSwitch) {
  const Action second[] = {
      {"cancel", false, u"", false, "", std::nullopt},
      {"apply OTHER\\mallory", true, u"OTHER\\mallory", true, "mallory", "OTHER"},
  };
  for (const Start& start : Starts()) {
    for (const Action& first : Actions()) {
      mem::Reset();
      start.setUp();
      SwitchFailure ignored;
      RunAction(first, &ignored);
      const std::size_t calls = mem::FallibleCallCount();
      for (const Action& other : second) {
        for (std::size_t k = 0; k <= calls; ++k) {
          SCOPED_TRACE(std::string(start.name) + " / " + first.name + ", then " + other.name +
                       " before call " + std::to_string(k));
          mem::Reset();
          start.setUp();
          const World before = Now();
          std::size_t instant = 0;
          bool ran = false;
          bool firstHeldTheLock = false;
          AutoLogonStatus otherStatus = AutoLogonStatus::EmptyUserName;
          SwitchFailure otherFailure;
          World beforeOther;
          World afterOther;
          mem::OnEveryCall([&] {
            if (ran || instant++ != k) return;
            ran = true;  // the second switch's own calls pass by
            firstHeldTheLock = mem::SwitchLockHeld();
            beforeOther = Now();
            otherStatus = RunAction(other, &otherFailure);
            afterOther = Now();
          });
          SwitchFailure firstFailure;
          const AutoLogonStatus firstStatus = RunAction(first, &firstFailure);
          mem::OnEveryCall(nullptr);
          const World after = Now();
          if (!ran) continue;  // k past the first's last call

          if (firstHeldTheLock) {
            EXPECT_TRUE(otherStatus == AutoLogonStatus::SwitchOnFailed ||
                        otherStatus == AutoLogonStatus::SwitchOffFailed);
            EXPECT_EQ(otherFailure.step, SwitchStep::SwitchLock);
            EXPECT_EQ(otherFailure.error, platform::kErrorTimeout);
          }
          const auto succeeded = [](AutoLogonStatus status) {
            return status == AutoLogonStatus::SwitchedOn ||
                   status == AutoLogonStatus::SwitchedOff;
          };
          // Which switch came last and whole decides what stands.
          if (Get(after.v64, "AutoAdminLogon") == Sz("1")) {
            // A name without a domain keeps the one that stood when the
            // first switch began to write.
            const bool firstWhole =
                first.apply && succeeded(firstStatus) &&
                WholeNewSwitch(first, firstHeldTheLock ? before : afterOther, after);
            const bool otherWhole = other.apply && succeeded(otherStatus) &&
                                    WholeNewSwitch(other, beforeOther, after);
            EXPECT_TRUE(after == before || firstWhole || otherWhole)
                << "auto-logon is on beside a half switch (user "
                << Get(after.v64, "DefaultUserName") << ", domain "
                << Get(after.v64, "DefaultDomainName") << ", secret "
                << (after.secret ? "set" : "none") << ")";
            // The pair written is the pair whose password was checked: a
            // plain name stands beside the domain it was checked in, even
            // when the other switch changed the domain in between.
            if (firstWhole && !first.domain) {
              std::string checkedIn = "<never>";
              for (const auto& call : mem::Calls()) {
                const std::string suffix = "\\" + first.name64;
                if (call.op == "LogonUser" && call.name.size() > suffix.size() &&
                    call.name.compare(call.name.size() - suffix.size(), suffix.size(), suffix) ==
                        0) {
                  checkedIn = call.name.substr(0, call.name.size() - suffix.size());
                }
              }
              const std::string domain = Get(after.v64, "DefaultDomainName");
              EXPECT_EQ(checkedIn,
                        domain == "<absent>" ? "TESTPC" : domain.substr(0, domain.find('\0')))
                  << "the password was checked in another domain than the one written";
            }
          }
          if (succeeded(firstStatus) && !first.apply) {
            EXPECT_NE(Get(after.v64, "AutoAdminLogon"), Sz("1")) << "off reported, on found";
          }
          EXPECT_FALSE(mem::SwitchLockHeld());
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

}  // namespace
