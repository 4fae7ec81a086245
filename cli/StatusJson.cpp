// status --json, check --json and a switch's --json: ASCII JSON for scripts.
#include "StatusJson.h"

#include "StartUpReport.h"
#include "StatusFindings.h"

#include <cstddef>

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;

void AppendJsonString(std::u16string_view text, Text* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->Append(u'"');
  for (char16_t c : text) {
    switch (c) {
      case u'"': out->AppendAscii("\\\""); break;
      case u'\\': out->AppendAscii("\\\\"); break;
      case u'\b': out->AppendAscii("\\b"); break;
      case u'\f': out->AppendAscii("\\f"); break;
      case u'\n': out->AppendAscii("\\n"); break;
      case u'\r': out->AppendAscii("\\r"); break;
      case u'\t': out->AppendAscii("\\t"); break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out->AppendAscii("\\u");
          for (int shift = 12; shift >= 0; shift -= 4) {
            out->Append(static_cast<char16_t>(kHex[(c >> shift) & 0xf]));
          }
        } else {
          out->Append(c);
        }
    }
  }
  out->Append(u'"');
}

namespace {

std::string_view AnswerText(Known value) {
  return value == Known::Unknown ? "null" : value == Known::Yes ? "true" : "false";
}

// One JSON object, key by key.
class JsonObject {
 public:
  JsonObject() { text_.Append(u'{'); }

  void Bool(std::string_view key, bool value) {
    Key(key);
    text_.AppendAscii(value ? "true" : "false");
  }
  void Answer(std::string_view key, autologon::Known value) {
    Key(key);
    text_.AppendAscii(AnswerText(value));
  }
  void String(std::string_view key, bool present, std::u16string_view value) {
    Key(key);
    if (present) {
      AppendJsonString(value, &text_);
    } else {
      text_.AppendAscii("null");
    }
  }
  void Number(std::string_view key, bool present, std::uint32_t value) {
    Key(key);
    if (present) {
      text_.AppendNumber(value);
    } else {
      text_.AppendAscii("null");
    }
  }
  void Signed(std::string_view key, bool present, std::int32_t value) {
    Key(key);
    if (present) {
      AppendSigned(value, &text_);
    } else {
      text_.AppendAscii("null");
    }
  }
  void Time(std::string_view key, bool present, std::uint64_t fileTime) {
    Key(key);
    if (present) {
      text_.Append(u'"');
      AppendUtcTime(fileTime, &text_);
      text_.Append(u'"');
    } else {
      text_.AppendAscii("null");
    }
  }
  // An array of names.
  template <typename Item, std::size_t N>
  void Names(std::string_view key, const Item (&items)[N], std::size_t count,
             std::string_view (*name)(Item)) {
    Key(key);
    text_.Append(u'[');
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text_.Append(u',');
      text_.Append(u'"');
      text_.AppendAscii(name(items[i]));
      text_.Append(u'"');
    }
    text_.Append(u']');
  }

  // A value that a writer of its own puts down.
  template <typename Value>
  void Written(std::string_view key, const Value& value, void (*write)(const Value&, Text*)) {
    Key(key);
    write(value, &text_);
  }

  // JSON text put down as it is.
  void Raw(std::string_view key, std::u16string_view json) {
    Key(key);
    text_.Append(json);
  }

  void WriteTo(Text* out) {
    text_.AppendAscii("}\n");
    out->Append(text_.view());
  }

 private:
  void Key(std::string_view key) {
    if (text_.view().size() > 1) text_.Append(u',');
    text_.Append(u'"');
    text_.AppendAscii(key);
    text_.AppendAscii("\":");
  }
  Text text_;
};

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
                     const autologon::MachineState& after, Text* out,
                     const NewPasswordJson* newPassword) {
  JsonObject json;
  json.Bool("changed", changed);
  json.Written("before", before, WriteSwitchState);
  json.Written("after", after, WriteSwitchState);
  if (newPassword != nullptr) {
    json.Bool("newPasswordSet", newPassword->set);
    json.Bool("accountCreated", newPassword->created);
    const std::string_view warnings[] = {"password-reset-data-loss"};
    json.Names("warnings", warnings, newPassword->profileDataLoss ? 1 : 0,
               +[](std::string_view name) { return name; });
  }
  json.WriteTo(out);
}

}  // namespace cli
