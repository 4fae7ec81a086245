// The last switch, from the Application log.
#include "LastSwitch.h"

#include "AccountName.h"
#include "AutoLogonState.h"
#include "SwitchRecord.h"
#include "platform/Platform.h"

namespace autologon {

namespace {

bool ActionOf(std::uint32_t eventId, SwitchAction* action) {
  switch (eventId) {
    case kEventSwitchedOn: *action = SwitchAction::On; return true;
    case kEventSwitchedOff: *action = SwitchAction::Off; return true;
    // A failed attempt changed nothing: never the switch that stands.
    default: return false;
  }
}

}  // namespace

void ReadLastSwitch(LastSwitch* last) {
  *last = LastSwitch{};
  platform::SwitchEvent event;
  if (platform::ReadNewestSwitchEvent(&event) != platform::kErrorSuccess ||
      !ActionOf(event.eventId, &last->action)) {
    *last = LastSwitch{};
    return;
  }
  last->at = event.time;
  last->found = last->program.Assign(event.program.view()) && last->by.Assign(event.runner.view()) &&
                last->account.Assign(event.account.view());
  if (!last->found) *last = LastSwitch{};
}

bool ChangedSinceLastSwitch(const LastSwitch& last, const MachineState& now) {
  if (!last.found || last.action != SwitchAction::On) return false;
  if (!now.On(WinlogonValue::AutoAdminLogon) || now.passwordStored == Known::No) return true;
  // The record names the account as Winlogon pairs it: DOMAIN\name, or
  // name@domain.
  AccountName recorded;
  return ParseAccountName(last.account.view(), &recorded) != AccountParse::Ok ||
         CompareAccount(recorded, now).Any();
}

}  // namespace autologon
