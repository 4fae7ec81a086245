// The steps of switching on and off, and the roll-back, as data.
#include "SwitchPlan.h"

namespace autologon {


namespace {



class Planner {
 public:
  explicit Planner(SwitchPlan* plan) : plan_(plan) { *plan_ = SwitchPlan{}; }

  void Write(SwitchStep step, WinlogonValue value, std::string_view text) {
    PlannedStep& added = Add(step, StepAction::Write, value);
    added.text = text;
  }
  void WriteNumber(SwitchStep step, WinlogonValue value, std::uint32_t number) {
    Add(step, StepAction::Write, value).number = number;
  }
  void Delete(SwitchStep step, WinlogonValue value, bool view32 = false) {
    Add(step, StepAction::Delete, value).view32 = view32;
  }
  void Secret(SwitchStep step, StepAction action) { Add(step, action, WinlogonValue::DefaultPassword); }

  // Every local user can read a clear-text password in either view, and
  // Winlogon would take the 64-bit one over the secret. The other auto-logon
  // values of the 32-bit view are never read by Winlogon, only by whoever
  // checks the machine, who would find them differing for ever.
  // Every delete is made whatever a read found: a read that missed a value
  // must not leave it behind.
  void DeleteClearTextAndValues32() {
    Delete(SwitchStep::DeleteClearText, WinlogonValue::DefaultPassword);
    Delete(SwitchStep::DeleteClearText32, WinlogonValue::DefaultPassword, true);
    for (const WinlogonValueRow& row : kWinlogonValues) {
      if (row.clearedFrom32BitView && row.value != WinlogonValue::DefaultPassword) {
        Delete(SwitchStep::DeleteValues32, row.value, true);
      }
    }
  }

  // The steps from here on go on after a failure.
  void GoOnAfterFailures() { goOn_ = true; }

 private:
  PlannedStep& Add(SwitchStep step, StepAction action, WinlogonValue value) {
    PlannedStep& added = plan_->steps[plan_->count++];
    added.step = step;
    added.action = action;
    added.value = value;
    added.stopsOnFailure = !goOn_;
    return added;
  }

  SwitchPlan* plan_;
  bool goOn_ = false;
};

}  // namespace

void PlanSwitchOn(const SwitchOnWrites& writes, SwitchPlan* plan) {
  Planner planner(plan);
  planner.Write(SwitchStep::SwitchOff, WinlogonValue::AutoAdminLogon, "0");
  planner.DeleteClearTextAndValues32();
  if (writes.writeDomain) {
    planner.Write(SwitchStep::WriteDomain, WinlogonValue::DefaultDomainName, writes.domainName);
  }
  planner.Write(SwitchStep::WriteUserName, WinlogonValue::DefaultUserName, writes.userName);
  planner.Secret(SwitchStep::StoreSecret, StepAction::StoreSecret);
  if (writes.logOnAgainAfterLogOff) {
    planner.Write(SwitchStep::WriteForce, WinlogonValue::ForceAutoLogon, "1");
  } else if (!writes.leaveForceAsItIs) {
    planner.Delete(SwitchStep::DeleteForce, WinlogonValue::ForceAutoLogon);
  }
  // A count left by another tool would switch auto-logon off again after a
  // few start-ups; one asked for is written last but the "1".
  if (writes.logonCount != 0) {
    planner.WriteNumber(SwitchStep::WriteLogonCount, WinlogonValue::AutoLogonCount,
                        writes.logonCount);
  } else {
    planner.Delete(SwitchStep::DeleteLogonCount, WinlogonValue::AutoLogonCount);
  }
  planner.Write(SwitchStep::SwitchOn, WinlogonValue::AutoAdminLogon, "1");
}

void PlanSwitchOff(SwitchPlan* plan) {
  Planner planner(plan);
  // Removing the password while "1" stands would make the next start-up
  // try a logon that fails. "0" is written as text over a "1" of either type.
  planner.Write(SwitchStep::SwitchOff, WinlogonValue::AutoAdminLogon, "0");
  planner.GoOnAfterFailures();
  planner.Delete(SwitchStep::DeleteForce, WinlogonValue::ForceAutoLogon);
  // Nothing needs the password once auto-logon is off; a stored one with no
  // use is what attack tools look for.
  planner.Secret(SwitchStep::DeleteSecret, StepAction::DeleteSecret);
  planner.DeleteClearTextAndValues32();
}

void PlanRollBack(const SwitchPlan& done, std::size_t failedAt, SwitchPlan* rollBack) {
  Planner planner(rollBack);
  if (failedAt == 0 || failedAt >= done.count) return;
  planner.GoOnAfterFailures();
  planner.Secret(SwitchStep::DeleteSecret, StepAction::DeleteSecret);
  for (std::size_t i = 0; i < done.count; ++i) {
    if (done.steps[i].step == SwitchStep::WriteLogonCount) {
      planner.Delete(SwitchStep::DeleteLogonCount, WinlogonValue::AutoLogonCount);
    }
  }
}

void PlanBeforeNewPassword(SwitchPlan* plan) {
  Planner planner(plan);
  planner.Write(SwitchStep::SwitchOff, WinlogonValue::AutoAdminLogon, "0");
}

void PlanNewPasswordFailed(SwitchPlan* plan) {
  Planner planner(plan);
  planner.GoOnAfterFailures();
  planner.Secret(SwitchStep::DeleteSecret, StepAction::DeleteSecret);
}

}  // namespace autologon
