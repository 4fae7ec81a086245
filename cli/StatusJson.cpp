// status --json, check --json and a switch's --json: ASCII JSON for scripts.
#include "StatusJson.h"

#include "Json.h"
#include "StartUpReport.h"
#include "StatusFindings.h"

#include <cstddef>

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;

namespace {

// {"exists":...,"denyLogOnLocally":...}, each true, false or null.
void WriteAccount(const autologon::AccountFacts& account, JsonWriter* json) {
  json->BeginObject();
  json->Answer("exists", account.exists);
  json->Answer("disabled", account.disabled);
  json->Answer("locked", account.locked);
  json->Answer("expired", account.expired);
  json->Answer("passwordExpired", account.passwordExpired);
  json->Answer("denyLogOnLocally", account.denyLogOnLocally);
  json->EndObject();
}

std::string_view ActionName(autologon::SwitchAction action) {
  switch (action) {
    case autologon::SwitchAction::On: return "on";
    case autologon::SwitchAction::Off: return "off";
    case autologon::SwitchAction::Failed: break;
  }
  return "failed";
}

// {"at","action","program","by","account"}, or null when no switch is on
// the record or the log cannot be read.
void WriteLastSwitch(const autologon::LastSwitch& last, JsonWriter* json) {
  if (!last.found) return json->Null();
  json->BeginObject();
  json->Time("at", true, last.at);
  json->Key("action").Name(ActionName(last.action));
  json->String("program", true, last.program.view());
  json->String("by", true, last.by.view());
  json->String("account", !last.account.empty(), last.account.view());
  json->EndObject();
}

void WriteValue(const autologon::WinlogonValueRow& row, const autologon::ValueRead& read,
                JsonWriter* json) {
  using autologon::ReadAs;
  switch (row.readAs) {
    case ReadAs::TextOne:
    case ReadAs::TextOrNumberOne: json->Bool(row.jsonKey, read.on); break;
    case ReadAs::Name: json->String(row.jsonKey, read.present, read.text.view()); break;
    case ReadAs::Count: json->Number(row.jsonKey, read.present, read.number); break;
    case ReadAs::Flag:
      json->Key(row.jsonKey);
      if (read.present) {
        json->Bool(read.on);
      } else {
        json->Null();
      }
      break;
    case ReadAs::Presence: json->Bool(row.jsonKey, read.present); break;
  }
}

// Winlogon's values, as their table gives keys and forms: the leading ones
// or those added after them; all of them, or (onlyAsked) those a switch
// sets, for its before and after.
void WriteWinlogonValues(const autologon::WinlogonValues& now, bool leading, bool onlyAsked,
                         JsonWriter* json) {
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    if (row.jsonKey == nullptr || autologon::IsLeading(row) != leading ||
        (onlyAsked && row.wanted != autologon::WantedAs::Asked)) {
      continue;
    }
    WriteValue(row, now[row.value], json);
  }
}

void WriteStatusObject(const AutoLogonState& state, const autologon::LastStartUp* lastStartUp,
                       JsonWriter* json) {
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  Warning warnings[kWarningCount];
  const std::size_t warningCount = WarningsOf(state, warnings);

  json->BeginObject();
  WriteWinlogonValues(state, true, false, json);
  json->Bool("legalNotice", state.legalNotice);
  json->Bool("wow6432Node", state.wow6432Node);
  json->Bool("willLogOn", WillLogOn(state));
  json->Names("blockers", blockers, blockerCount, BlockerName);
  // Later keys go after these, so that the object starts as it always did.
  json->Answer("passwordStored", state.passwordStored);
  json->Signed("passwordExpiresInDays", state.hasPasswordExpiresInDays,
               state.passwordExpiresInDays);
  json->Time("winlogonChangedAt", state.hasWinlogonChangedAt, state.winlogonChangedAt);
  json->Answer("verified", state.logonAttempted ? state.verified : Known::Unknown);
  json->Names("warnings", warnings, warningCount, WarningName);
  WriteLastSwitch(state.lastSwitch, &json->Key("lastSwitch"));
  WriteWinlogonValues(state, false, false, json);
  // The last three stay last.
  if (lastStartUp != nullptr) {
    WriteLastStartUp(*lastStartUp, &json->Key("lastStartUp"));
    WriteLastStartUpUnread(*lastStartUp, &json->Key("lastStartUpUnread"));
  }
  WriteAccount(state.account, &json->Key("account"));
  json->EndObject();
}

void WriteSwitchState(const autologon::MachineState& now, JsonWriter* json) {
  json->BeginObject();
  WriteWinlogonValues(now, true, true, json);
  json->Answer("passwordStored", now.passwordStored);
  WriteWinlogonValues(now, false, true, json);
  json->EndObject();
}

}  // namespace

void WriteStatusJson(const AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp) {
  JsonWriter json(out);
  WriteStatusObject(state, lastStartUp, &json);
  json.EndLine();
}

void WriteCheckJson(const Property (&differing)[kMaxProperties], std::size_t count,
                    const AutoLogonState& state, const autologon::LastStartUp* lastStartUp,
                    Text* out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Bool("inDesiredState", count == 0);
  json.Names("differingProperties", differing, count, +[](Property name) { return name; });
  WriteStatusObject(state, lastStartUp, &json.Key("state"));
  json.EndObject();
  json.EndLine();
}

void WriteSwitchJson(bool changed, const autologon::MachineState& before,
                     const autologon::MachineState& after, const SwitchNotes& notes, Text* out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Bool("changed", changed);
  WriteSwitchState(before, &json.Key("before"));
  WriteSwitchState(after, &json.Key("after"));
  json.String("message", true, notes.message);
  json.Key("warnings").BeginArray();
  for (std::size_t i = 0; i < notes.warningCount; ++i) json.String(notes.warnings[i]);
  json.EndArray();
  if (notes.newPassword) {
    json.Bool("newPasswordSet", notes.newPasswordSet);
    json.Bool("accountCreated", notes.accountCreated);
  }
  json.EndObject();
  json.EndLine();
}

}  // namespace cli
