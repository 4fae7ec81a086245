// The one executor of a switch: prepares the account, takes the lock,
// reads what the machine holds, carries out the plan, rolls back, records.
#include "Switch.h"

#include "AccountName.h"
#include "LogonCheck.h"
#include "PasswordSecret.h"
#include "Policy.h"
#include "SwitchPlan.h"
#include "SwitchRecord.h"

#include "platform/Text.h"
#include "registry/Registry.h"

namespace autologon {

namespace {

platform::Status Carry(const PlannedStep& step, std::u16string_view password) {
  const WinlogonValueRow& row = RowOf(step.value);
  switch (step.action) {
    case StepAction::Write:
      return row.type == platform::kRegDword
                 ? registry::WriteNumber(kWinlogonKey, row.name, step.number)
                 : registry::WriteString(kWinlogonKey, row.name, step.text);
    case StepAction::Delete:
      return registry::DeleteValue(step.view32 ? kWinlogon32Key : kWinlogonKey, row.name);
    case StepAction::StoreSecret:
      return StorePasswordSecret(password);
    case StepAction::DeleteSecret:
      return DeletePasswordSecret();
  }
  return platform::kErrorInvalidParameter;
}

// Removing something that is already gone leaves the wanted state.
bool Succeeded(const PlannedStep& step, platform::Status status) {
  const bool deletes = step.action == StepAction::Delete || step.action == StepAction::DeleteSecret;
  return status == platform::kErrorSuccess || (deletes && status == platform::kErrorFileNotFound);
}

// The steps in order; the first failure is the one reported. Gives the
// index of the step that stopped the plan, or its count.
std::size_t Execute(const SwitchPlan& plan, std::u16string_view password, SwitchFailure* outcome) {
  for (std::size_t i = 0; i < plan.count; ++i) {
    const PlannedStep& step = plan.steps[i];
    const platform::Status status = Carry(step, password);
    if (Succeeded(step, status)) {
      outcome->wrote = true;
      continue;
    }
    if (outcome->step == SwitchStep::None) {
      outcome->step = step.step;
      outcome->error = status;
    }
    if (step.stopsOnFailure) return i;
  }
  return plan.count;
}

AutoLogonStatus Verdict(const SwitchFailure& outcome, AutoLogonStatus success,
                        AutoLogonStatus failure) {
  if (outcome.step == SwitchStep::None) return success;
  return outcome.error == platform::kErrorAccessDenied ? AutoLogonStatus::NeedsAdministrator
                                                       : failure;
}

// Auto-logon switched on, and what will stop it at start-up all the same.
// The switch's own writes touch neither the notice nor the policies.
AutoLogonStatus Warned(const WinlogonValues& now, AutoLogonStatus otherwise) {
  return LegalNoticeStopsAutoLogon(now) ? AutoLogonStatus::SwitchedOnButNotice
         : PolicyStopsAutoLogon()       ? AutoLogonStatus::SwitchedOnButPolicy
                                        : otherwise;
}

// The account to write, prepared before the lock: parsed, its domain
// resolved when one was typed, both in the ANSI code page that the
// registry calls take.
struct Prepared {
  AccountName account;
  platform::Buffer<char16_t> domain;  // as Winlogon pairs it; for a plain name, under the lock
  platform::Buffer<char> ansiName;
  platform::Buffer<char> ansiDomain;
  platform::Buffer<char16_t> password;  // its first line
};

bool ToAnsi(std::u16string_view text, platform::Buffer<char>* ansi, AutoLogonStatus* stop) {
  const platform::Status converted = platform::WideToAnsi(text, ansi);
  if (converted == platform::kErrorSuccess) return true;
  *stop = converted == platform::kErrorNoUnicodeTranslation ? AutoLogonStatus::UnsavableCharacter
                                                           : AutoLogonStatus::SwitchOnFailed;
  return false;
}

bool Prepare(const SwitchOnRequest& request, Prepared* prepared, AutoLogonStatus* stop,
             SwitchFailure* outcome) {
  *stop = AutoLogonStatus::SwitchOnFailed;
  switch (ParseAccountName(request.userName, &prepared->account)) {
    case AccountParse::Ok: break;
    case AccountParse::Empty: *stop = AutoLogonStatus::EmptyUserName; return false;
    case AccountParse::Malformed: *stop = AutoLogonStatus::WrongPassword; return false;
    case AccountParse::NoMemory: return false;
  }
  if (!ToAnsi(prepared->account.name.view(), &prepared->ansiName, stop)) return false;
  if (prepared->account.NamesDomain()) {
    const platform::Status paired =
        PairedDomain(prepared->account, WinlogonValues{}, &prepared->domain);
    if (paired != platform::kErrorSuccess) {
      *outcome = SwitchFailure{SwitchStep::ComputerName, paired};
      return false;
    }
    if (!ToAnsi(prepared->domain.view(), &prepared->ansiDomain, stop)) return false;
  }
  // The password stays UTF-16 from the window to the LSA store.
  return prepared->password.Assign(platform::FirstLineOf(request.password));
}

// Only a definite "wrong name or password" refuses: any other answer (a
// blank password the policy forbids over the network, no logon server, a
// logon type not granted) may still let the console log on.
bool PasswordRefused(const Prepared& prepared) {
  return CheckLogon(prepared.account.name.c_str(),
                    LogonDomainOf(prepared.account, prepared.domain),
                    prepared.password.c_str()) == platform::kErrorLogonFailure;
}

// A password nobody knows, set on the account while auto-logon is off and
// checked with Windows; when that fails, no password stays stored.
bool SetNewPassword(const SwitchOnRequest& request, Prepared* prepared, SwitchFailure* outcome) {
  SwitchPlan off;
  PlanBeforeNewPassword(&off);
  if (Execute(off, {}, outcome) != off.count) return false;
  if (request.setNewPassword(request, &prepared->password, outcome)) return true;
  if (outcome->step == SwitchStep::None) outcome->step = SwitchStep::CheckNewPassword;
  SwitchPlan undo;
  PlanNewPasswordFailed(&undo);
  SwitchFailure undone;
  Execute(undo, {}, &undone);
  return false;
}

void Record(const SwitchOnRequest& request, const Prepared& prepared,
            const SwitchFailure& outcome) {
  SwitchedOn on;
  on.newPassword = outcome.newPasswordSet;
  on.userName = prepared.account.name.view();
  on.domainName = prepared.domain.view();
  on.logOnAgainAfterLogOff = request.logOnAgainAfterLogOff;
  on.forceLeftAsIs = !request.logOnAgainAfterLogOff && request.leaveForceAsItIs;
  on.logonCount = request.logonCount;
  RecordSwitchOn(on, outcome);
}

// Carries out the plan of switching on and, after a failure, its roll-back.
void WriteAll(const SwitchOnRequest& request, const Prepared& prepared, SwitchFailure* outcome) {
  SwitchOnWrites writes;
  writes.userName = prepared.ansiName.view();
  writes.writeDomain = prepared.account.NamesDomain();
  writes.domainName = prepared.ansiDomain.view();
  writes.logOnAgainAfterLogOff = request.logOnAgainAfterLogOff;
  writes.leaveForceAsItIs = request.leaveForceAsItIs;
  writes.logonCount = request.logonCount <= kMaxLogonCount ? request.logonCount : 0;
  SwitchPlan plan;
  PlanSwitchOn(writes, &plan);
  const std::size_t stoppedAt = Execute(plan, prepared.password.view(), outcome);
  if (stoppedAt == plan.count) return;
  SwitchPlan rollBack;
  // With a new password, "0" stood before the plan: its first write failing
  // leaves a password with no use, as any later one.
  if (stoppedAt == 0 && request.setNewPassword != nullptr) {
    PlanNewPasswordFailed(&rollBack);
  } else {
    PlanRollBack(plan, stoppedAt, &rollBack);
  }
  SwitchFailure undone;
  Execute(rollBack, {}, &undone);
  bool stored = false;
  for (std::size_t i = 0; i < stoppedAt; ++i) {
    stored = stored || plan.steps[i].action == StepAction::StoreSecret;
  }
  outcome->newPasswordKept = stored && undone.step == SwitchStep::DeleteSecret;
}

AutoLogonStatus SwitchOnTelling(const SwitchOnRequest& request, SwitchFailure& outcome) {
  if (request.userName.empty()) return AutoLogonStatus::EmptyUserName;
  Prepared prepared;
  AutoLogonStatus stop = AutoLogonStatus::SwitchOnFailed;
  if (!Prepare(request, &prepared, &stop, &outcome)) return stop;

  // What the machine holds is read once the lock is held, so that no other
  // switch changes it before this one writes.
  platform::UniqueSwitchLock lock;
  const platform::Status locked = platform::TakeSwitchLock(kSwitchLockWaitMs, lock.Put());
  if (locked != platform::kErrorSuccess) {
    outcome = SwitchFailure{SwitchStep::SwitchLock, locked};
    Record(request, prepared, outcome);
    return Verdict(outcome, AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
  }
  WinlogonValues now;
  ReadWinlogonValues(&now);
  if (request.beforeWriting != nullptr && request.beforeWriting(now, request, &stop)) {
    lock.Reset();
    // Nothing written, and the same warnings as the switch that wrote it.
    return stop == AutoLogonStatus::AlreadyOn ? Warned(now, stop) : stop;
  }
  // A plain name is paired with the domain Winlogon will use: checked there,
  // and named so on the record.
  if (prepared.account.form == AccountForm::Plain) {
    PairedDomain(prepared.account, now, &prepared.domain);
  }
  if (request.setNewPassword != nullptr) {
    if (!SetNewPassword(request, &prepared, &outcome)) {
      Record(request, prepared, outcome);
      lock.Reset();
      return Verdict(outcome, AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
    }
  } else if (PasswordRefused(prepared)) {
    return AutoLogonStatus::WrongPassword;
  }

  WriteAll(request, prepared, &outcome);
  // On the record while the lock is held, so that the log has the switches
  // in the order they were made.
  Record(request, prepared, outcome);
  lock.Reset();
  if (outcome.step != SwitchStep::None) {
    return Verdict(outcome, AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
  }
  return Warned(now, AutoLogonStatus::SwitchedOn);
}

AutoLogonStatus SwitchOffTelling(NothingToSwitchOff nothingToDo, SwitchFailure& outcome) {
  platform::UniqueSwitchLock lock;
  const platform::Status locked = platform::TakeSwitchLock(kSwitchLockWaitMs, lock.Put());
  if (locked != platform::kErrorSuccess) {
    outcome = SwitchFailure{SwitchStep::SwitchLock, locked};
    RecordSwitchOff({}, {}, outcome);
    return Verdict(outcome, AutoLogonStatus::SwitchedOff, AutoLogonStatus::SwitchOffFailed);
  }
  WinlogonValues now;
  ReadWinlogonValues(&now);
  if (nothingToDo != nullptr && nothingToDo(now)) return AutoLogonStatus::AlreadyOff;
  SwitchPlan plan;
  PlanSwitchOff(&plan);
  Execute(plan, {}, &outcome);
  // Whose auto-logon this ended, as read under the lock.
  RecordSwitchOff(now.Text(WinlogonValue::DefaultUserName),
                  now.Text(WinlogonValue::DefaultDomainName), outcome);
  lock.Reset();
  return Verdict(outcome, AutoLogonStatus::SwitchedOff, AutoLogonStatus::SwitchOffFailed);
}

}  // namespace

AutoLogonStatus SwitchOn(const SwitchOnRequest& request, SwitchFailure* failure) {
  SwitchFailure outcome;
  const AutoLogonStatus status = SwitchOnTelling(request, outcome);
  if (failure != nullptr) *failure = outcome;
  return status;
}

AutoLogonStatus SwitchOff(NothingToSwitchOff nothingToDo, SwitchFailure* failure) {
  SwitchFailure outcome;
  const AutoLogonStatus status = SwitchOffTelling(nothingToDo, outcome);
  if (failure != nullptr) *failure = outcome;
  return status;
}

}  // namespace autologon
