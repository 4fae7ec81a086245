// status --json, check --json and a switch's --json: ASCII JSON for scripts.
#include "StatusJson.h"

#include "StartUpReport.h"
#include "StatusFindings.h"

#include <cstddef>

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;


namespace {

// {"exists":...,"denyLogOnLocally":...}, each true, false or null.
void WriteAccountJson(const autologon::AccountFacts& account, Text* out) {
  const struct {
    std::string_view key;
    Known value;
  } facts[] = {
      {"exists", account.exists},
      {"disabled", account.disabled},
      {"locked", account.locked},
      {"expired", account.expired},
      {"passwordExpired", account.passwordExpired},
      {"denyLogOnLocally", account.denyLogOnLocally},
  };
  out->Append(u'{');
  for (const auto& fact : facts) {
    if (&fact != facts) out->Append(u',');
    out->Append(u'"');
    out->AppendAscii(fact.key);
    out->AppendAscii("\":");
    out->AppendAscii(AnswerText(fact.value));
  }
  out->Append(u'}');
}

// The action as JSON text.
std::u16string_view ActionJson(autologon::SwitchAction action) {
  switch (action) {
    case autologon::SwitchAction::On: return u"\"on\"";
    case autologon::SwitchAction::Off: return u"\"off\"";
    case autologon::SwitchAction::Failed: break;
  }
  return u"\"failed\"";
}

// {"at","action","program","by","account"}, or null when no switch is on
// the record or the log cannot be read.
void WriteLastSwitchJson(const autologon::LastSwitch& last, Text* out) {
  if (!last.found) {
    out->AppendAscii("null");
    return;
  }
  JsonObject json;
  json.Time("at", true, last.at);
  json.Raw("action", ActionJson(last.action));
  json.String("program", true, last.program.view());
  json.String("by", true, last.by.view());
  json.String("account", !last.account.empty(), last.account.view());
  Text object;
  json.WriteTo(&object);
  std::u16string_view text = object.view();
  if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
  out->Append(text);
}

// Winlogon's values, as their table gives keys and forms: status's object
// starts with them all; a switch's before and after hold those it sets.
void WriteWinlogonValues(const autologon::WinlogonValues& now, bool onlySet, JsonObject* json) {
  using autologon::ReadAs;
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    if (row.jsonKey == nullptr || (onlySet && row.wanted != autologon::WantedAs::Asked)) continue;
    const autologon::ValueRead& read = now[row.value];
    switch (row.readAs) {
      case ReadAs::TextOne:
      case ReadAs::TextOrNumberOne: json->Bool(row.jsonKey, read.on); break;
      case ReadAs::Name: json->String(row.jsonKey, read.present, read.text.view()); break;
      case ReadAs::Count: json->Number(row.jsonKey, read.present, read.number); break;
      case ReadAs::Presence: json->Bool(row.jsonKey, read.present); break;
    }
  }
}

}  // namespace

void WriteStatusJson(const AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp) {
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  Warning warnings[kWarningCount];
  const std::size_t warningCount = WarningsOf(state, warnings);

  JsonObject json;
  WriteWinlogonValues(state, false, &json);
  json.Bool("legalNotice", state.legalNotice);
  json.Bool("wow6432Node", state.wow6432Node);
  json.Bool("willLogOn", WillLogOn(state));
  json.Names("blockers", blockers, blockerCount, BlockerName);
  // Later keys go after these, so that the object starts as it always did.
  json.Answer("passwordStored", state.passwordStored);
  json.Signed("passwordExpiresInDays", state.hasPasswordExpiresInDays,
              state.passwordExpiresInDays);
  json.Time("winlogonChangedAt", state.hasWinlogonChangedAt, state.winlogonChangedAt);
  json.Answer("verified", state.logonAttempted ? state.verified : Known::Unknown);
  json.Names("warnings", warnings, warningCount, WarningName);
  json.Written("lastSwitch", state.lastSwitch, WriteLastSwitchJson);
  if (lastStartUp != nullptr) {
    json.Written("lastStartUp", *lastStartUp, WriteLastStartUpJson);
    json.Written("lastStartUpUnread", *lastStartUp, WriteLastStartUpUnreadJson);
  }
  json.Written("account", state.account, WriteAccountJson);
  json.WriteTo(out);
}

namespace {

// A whole output's object without the line end that closes it.
std::u16string_view ObjectOf(const Text& whole) {
  std::u16string_view text = whole.view();
  if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
  return text;
}

void WriteSwitchState(const autologon::MachineState& now, Text* out) {
  JsonObject json;
  WriteWinlogonValues(now, true, &json);
  json.Answer("passwordStored", now.passwordStored);
  Text object;
  json.WriteTo(&object);
  out->Append(ObjectOf(object));
}

}  // namespace

void WriteCheckJson(const Property (&differing)[kMaxProperties], std::size_t count,
                    const AutoLogonState& state, const autologon::LastStartUp* lastStartUp,
                    Text* out) {
  Text status;
  WriteStatusJson(state, &status, lastStartUp);
  JsonObject json;
  json.Bool("inDesiredState", count == 0);
  json.Names("differingProperties", differing, count < kMaxProperties ? count : kMaxProperties,
             +[](Property name) { return name; });
  json.Raw("state", ObjectOf(status));
  json.WriteTo(out);
}

void WriteSwitchJson(bool changed, const autologon::MachineState& before,
                     const autologon::MachineState& after, const SwitchNotes& notes, Text* out) {
  JsonObject json;
  json.Bool("changed", changed);
  json.Written("before", before, WriteSwitchState);
  json.Written("after", after, WriteSwitchState);
  json.String("message", true, notes.message);
  json.Texts("warnings", notes.warnings, notes.warningCount);
  if (notes.newPassword) {
    json.Bool("newPasswordSet", notes.newPasswordSet);
    json.Bool("accountCreated", notes.accountCreated);
  }
  json.WriteTo(out);
}

}  // namespace cli
