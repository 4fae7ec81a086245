// The switch as data: which writes and deletes, in which order, switch
// auto-logon on or off, and what undoes a switch on that failed half way.
// Pure: no platform call, so the order is tested as a table. What the
// machine holds decides whether a switch runs at all (read under the lock);
// once it runs, every delete is made whatever that read found.
#pragma once

#include "autologon/SwitchStep.h"
#include "autologon/Winlogon.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace autologon {

enum class StepAction : unsigned char {
  Write,         // value = text, or number for a REG_DWORD
  Delete,        // a value already absent is no failure
  StoreSecret,   // the password, into LSA
  DeleteSecret,  // the LSA secret; already absent is no failure
};

struct PlannedStep {
  SwitchStep step = SwitchStep::None;
  StepAction action = StepAction::Write;
  WinlogonValue value = WinlogonValue::AutoAdminLogon;
  bool view32 = false;  // the 32-bit view's key
  std::string_view text;  // ANSI, for a REG_SZ write; not owned
  std::uint32_t number = 0;  // for a REG_DWORD write
  // A failure here ends the switch; otherwise the switch goes on, so that
  // as little as possible stays behind, and still fails.
  bool stopsOnFailure = true;
};

// At most: "0", three deletes and one per 32-bit value, domain, name,
// secret, force, count, "1".
constexpr std::size_t kMaxPlannedSteps = 10 + kWinlogonValueCount;

struct SwitchPlan {
  PlannedStep steps[kMaxPlannedSteps];
  std::size_t count = 0;
};

// What switching on writes, decided before the plan is made.
struct SwitchOnWrites {
  std::string_view userName;    // ANSI
  bool writeDomain = false;     // the name came with a domain
  std::string_view domainName;  // ANSI
  bool logOnAgainAfterLogOff = false;
  bool leaveForceAsItIs = false;  // the window without its tick keeps an earlier "1"
  std::uint32_t logonCount = 0;   // 0: any count is deleted
};

// Off first and on last: "AutoAdminLogon" is "0" from the first write and
// "1" only as the last, so that at no instant does Winlogon see "1" beside a
// name or password of another switch.
void PlanSwitchOn(const SwitchOnWrites& writes, SwitchPlan* plan);
// "0" first, and nothing else unless it was written: then the rest is
// removed, the password above all.
void PlanSwitchOff(SwitchPlan* plan);
// What undoes a switch on whose step failedAt failed: auto-logon is off
// then, so a password stored for it has no use and a count asked for would
// end a later switch early. Nothing when "0" itself failed, since then
// nothing changed and the switch made before keeps its password.
void PlanRollBack(const SwitchPlan& done, std::size_t failedAt, SwitchPlan* rollBack);
// A password nobody knows is set on the account only once "AutoAdminLogon"
// is "0": killed or failed after that, "1" never stands beside a password
// the account no longer has. When setting it failed, the stored password is
// deleted, as after any switch that failed once it wrote.
void PlanBeforeNewPassword(SwitchPlan* plan);
void PlanNewPasswordFailed(SwitchPlan* plan);

}  // namespace autologon
