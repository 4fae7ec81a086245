// The DSC v3 resource's operations over the same reading and switches as
// "check", "on" and "off", written as the resource's instance schema says.
#include "Dsc.h"

#include "Check.h"
#include "DscInput.h"
#include "Json.h"
#include "NewPasswordText.h"
#include "StatusFindings.h"
#include "autologon/AccountName.h"
#include "autologon/AutoLogonState.h"
#include "autologon/NewPassword.h"
#include "autologon/SwitchRecord.h"
#include "autologon/Table.h"
#include "autologon/WantedState.h"

#include <algorithm>
#include <iterator>

namespace cli {

namespace {

using autologon::AutoLogonState;
using autologon::WinlogonValue;

// One line of standard error that the engine shows as an error, or with
// level "warn" as a warning.
void SayError(std::u16string_view message, const Io& io, std::string_view level = "error") {
  Text line;
  JsonWriter json(&line);
  json.BeginObject();
  json.String(level, true, message);
  json.EndObject();
  json.EndLine();
  io.write(io.context, true, line.view());
}

// Why an input was refused, each text whole ("%1": the property at fault),
// one row per error in the order of the enumeration.
struct InputErrorRow {
  DscInputError error;
  Phrase text;
};
constexpr InputErrorRow kInputErrors[] = {
    {DscInputError::None,
     {u8"standard input could not be read. Nothing was changed.", u8"未能读取标准输入。未做更改。"}},
    {DscInputError::Empty,
     {u8"standard input is empty: it must hold one JSON object. Nothing was changed.",
      u8"标准输入为空：应为一个 JSON 对象。未做更改。"}},
    {DscInputError::TooLarge,
     {u8"standard input is longer than 65536 bytes. Nothing was changed.",
      u8"标准输入超过 65536 字节。未做更改。"}},
    {DscInputError::NotJson,
     {u8"standard input is not JSON (or not UTF-8). Nothing was changed.",
      u8"标准输入不是 JSON（或不是 UTF-8）。未做更改。"}},
    {DscInputError::NotAnObject,
     {u8"standard input must hold one JSON object. Nothing was changed.",
      u8"标准输入应为一个 JSON 对象。未做更改。"}},
    {DscInputError::UnknownProperty,
     {u8"unknown property: %1. Nothing was changed.", u8"未知属性：%1。未做更改。"}},
    {DscInputError::WrongType,
     {u8"wrong type for the property %1. Nothing was changed.", u8"属性类型错误：%1。未做更改。"}},
    {DscInputError::MissingName,
     {u8"the property \"name\" is missing. Nothing was changed.", u8"缺少属性“name”。未做更改。"}},
    {DscInputError::EmptyName,
     {u8"the user name is empty. Nothing was changed.", u8"用户名为空。未做更改。"}},
    {DscInputError::BadName,
     {u8"the user name has an empty domain part or more than one backslash: use name, DOMAIN\\name, .\\name or name@domain. Nothing was changed.",
      u8"用户名的域部分为空或含有多个反斜杠：请用 用户名、域\\用户名、.\\用户名 或 用户名@域。未做更改。"}},
    {DscInputError::BadCount,
     {u8"\"count\" must be a whole number from 1 to 999, or null. Nothing was changed.",
      u8"“count”应为 1 到 999 的整数或 null。未做更改。"}},
    {DscInputError::BadText,
     {u8"a text holds a NUL character (or the password a line end): %1. Nothing was changed.",
      u8"文本含有 NUL 字符（或密码含有换行符）：%1。未做更改。"}},
    {DscInputError::TwoPasswords,
     {u8"\"password\" and \"newPassword\" exclude each other: with newPassword the machine makes a password nobody knows. Nothing was changed.",
      u8"“password”与“newPassword”不能同时给出：newPassword 由本机生成无人知晓的密码。未做更改。"}},
    {DscInputError::ReadFailed,
     {u8"standard input could not be read. Nothing was changed.", u8"未能读取标准输入。未做更改。"}},
};
constexpr std::size_t kInputErrorCount = sizeof kInputErrors / sizeof kInputErrors[0];
static_assert(autologon::RowsFollow(kInputErrors, &InputErrorRow::error),
              "one row per input error, in the order of the enumeration");
static_assert(static_cast<std::size_t>(DscInputError::ReadFailed) + 1 == kInputErrorCount,
              "a row for the last input error too");

int RefuseInput(const DscInputFault& fault, Language language, const Io& io) {
  const auto index = static_cast<std::size_t>(fault.error);
  Text message;
  message.AppendFilled(kInputErrors[index < kInputErrorCount ? index : 0].text.In(language),
                       {fault.property.view()});
  SayError(message.view(), io);
  return kExitUsage;
}

bool ReadInstance(Language language, const Io& io, DscInstance* instance, int* code) {
  platform::Buffer<char> bytes;
  DscInputFault fault;
  fault.error = io.readInput(io.context, &bytes);
  const bool ok = fault.error == DscInputError::None &&
                  ParseDscInstance(bytes.view(), instance, &fault);
  bytes.Clear();
  if (!ok) *code = RefuseInput(fault, language, io);
  return ok;
}

autologon::SwitchOnRequest RequestOf(const DscInstance& instance) {
  autologon::SwitchOnRequest request;
  request.userName = instance.name.view();
  request.password = instance.password.view();
  request.logOnAgainAfterLogOff = instance.afterLogoff;
  request.logonCount = instance.count;
  return request;
}

// Whether Winlogon names this account (whatever AutoAdminLogon says).
bool NamesAccount(const AutoLogonState& state, std::u16string_view name) {
  autologon::AccountName asked;
  return state.Has(WinlogonValue::DefaultUserName) &&
         autologon::ParseAccountName(name, &asked) == autologon::AccountParse::Ok &&
         !autologon::CompareAccount(asked, state).Any();
}

// The instance exists when auto-logon is on for this account.
bool Exists(const AutoLogonState& state, std::u16string_view name) {
  return state.On(WinlogonValue::AutoAdminLogon) && NamesAccount(state, name);
}

// The instance's properties as they stand, in the schema's order.
void WriteInstance(std::u16string_view name, const AutoLogonState& state, JsonWriter* json) {
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  Warning warnings[kWarningCount];
  const std::size_t warningCount = WarningsOf(state, warnings);
  const autologon::ValueRead& count = state[WinlogonValue::AutoLogonCount];
  json->String("name", true, name);
  json->Bool("afterLogoff", state.On(WinlogonValue::ForceAutoLogon));
  json->Number("count", count.present, count.number);
  json->Bool("_exist", Exists(state, name));
  json->Answer("passwordStored", state.passwordStored);
  json->Bool("willLogOn", WillLogOn(state));
  json->Names("blockers", blockers, blockerCount, BlockerName);
  json->Names("warnings", warnings, warningCount, WarningName);
}

// check's property, and the instance's property that it concerns.
struct ConcernedProperty {
  std::string_view check;
  std::string_view instance;
};
constexpr ConcernedProperty kConcerned[] = {
    {"autoAdminLogon", "_exist"},        {"userName", "name"},
    {"domainName", "name"},              {"forceAutoLogon", "afterLogoff"},
    {"autoLogonCount", "count"},         {"passwordStored", "passwordStored"},
    {"password", "password"}};

std::string_view InstancePropertyOf(Property checked) {
  const ConcernedProperty* row =
      std::find_if(std::begin(kConcerned), std::end(kConcerned),
                   [&](const ConcernedProperty& each) { return each.check == checked; });
  // Else a clear-text or 32-bit value, or another blocker.
  return row != std::end(kConcerned) ? row->instance : "blockers";
}

struct Differences {
  std::string_view names[kMaxProperties];
  std::size_t count = 0;
  void Add(std::string_view name) {
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == name) return;
    }
    if (count < kMaxProperties) names[count++] = name;
  }
};

// The properties that differ from the desired instance; the password
// compared in memory with the stored secret, without a logon attempt.
Differences DifferencesOf(const DscInstance& instance, const AutoLogonState& state) {
  Differences out;
  if (!instance.exist) {
    if (Exists(state, instance.name.view())) out.Add("_exist");
    return out;
  }
  autologon::SwitchOnRequest asked = RequestOf(instance);
  autologon::Known passwordMatches = autologon::Known::Unknown;
  // A password nobody knows stands when Windows takes the stored one for
  // the local account: one logon attempt, as check --new-password makes.
  platform::Buffer<char16_t> local;
  if (instance.newPassword) {
    if (autologon::LocalAccountName(instance.name.view(), &local) == platform::kErrorSuccess) {
      asked.userName = local.view();
    }
    passwordMatches = autologon::StoredPasswordLogsOn(instance.name.view());
  } else if (instance.hasPassword) {
    passwordMatches = autologon::StoredSecretEquals(instance.password.view());
  }
  const bool compared = instance.hasPassword || instance.newPassword;
  Property differing[kMaxProperties];
  const std::size_t count =
      DifferingProperties(state, asked, compared ? &passwordMatches : nullptr, differing);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view property = InstancePropertyOf(differing[i]);
    out.Add(instance.newPassword && property == "password" ? "newPassword" : property);
  }
  return out;
}

void SayState(std::u16string_view name, const AutoLogonState& state, const bool* inDesiredState,
              const Io& io) {
  Text line;
  JsonWriter json(&line);
  json.BeginObject();
  WriteInstance(name, state, &json);
  if (inDesiredState != nullptr) json.Bool("_inDesiredState", *inDesiredState);
  json.EndObject();
  json.EndLine();
  io.write(io.context, false, line.view());
}

void SayNames(const Differences& differences, const Io& io) {
  Text line;
  JsonWriter json(&line);
  json.BeginArray();
  for (std::size_t i = 0; i < differences.count; ++i) json.Name(differences.names[i]);
  json.EndArray();
  json.EndLine();
  io.write(io.context, false, line.view());
}

int RunGet(const DscInstance& instance, const Io& io) {
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  SayState(instance.name.view(), state, nullptr, io);
  return kExitOk;
}

// newPassword only for a local account of this computer and, to switch on,
// one that exists: said as an error, nothing written.
bool RefusesNewPassword(const DscInstance& instance, bool askAccount, Language language,
                        const Io& io, int* code) {
  if (!instance.newPassword || !instance.exist) return false;
  const autologon::NewPasswordRefusal refusal =
      askAccount ? autologon::RefuseNewPassword(instance.name.view(), false)
                 : autologon::RefuseNewPasswordName(instance.name.view());
  if (refusal == autologon::NewPasswordRefusal::None) return false;
  Text message;
  *code = WriteNewPasswordRefusal(refusal, instance.name.view(), language, &message);
  SayError(message.view(), io);
  return true;
}

int RunTest(const DscInstance& instance, Language language, const Io& io) {
  int refused = kExitUsage;
  if (RefusesNewPassword(instance, false, language, io, &refused)) return refused;
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  const Differences differences = DifferencesOf(instance, state);
  const bool inDesiredState = differences.count == 0;
  SayState(instance.name.view(), state, &inDesiredState, io);
  SayNames(differences, io);
  return kExitOk;
}

constexpr Phrase kPasswordNeeded = {
    u8"switching on needs the property \"password\" (a string or {\"secureString\": ...}), or \"newPassword\": true; nothing was changed.",
    u8"开启需要属性“password”（字符串或 {\"secureString\": ...}）或“newPassword”: true，未做更改。"};

// The switch the desired instance asks for, when the machine differs.
autologon::AutoLogonStatus Switch(const DscInstance& instance, const AutoLogonState& before,
                                  autologon::SwitchFailure* failure,
                                  autologon::NewPasswordOutcome* outcome) {
  if (instance.exist && instance.newPassword) {
    autologon::NewPasswordRequest request;
    request.userName = instance.name.view();
    request.logOnAgainAfterLogOff = instance.afterLogoff;
    request.logonCount = instance.count;
    return autologon::SwitchOnWithNewPassword(request, failure, outcome);
  }
  if (instance.exist) return autologon::SwitchOnAsAsked(RequestOf(instance), failure);
  // Another account's auto-logon is no instance of this one: left alone.
  if (!NamesAccount(before, instance.name.view())) return autologon::AutoLogonStatus::AlreadyOff;
  return autologon::SwitchOffAsAsked(failure);
}

int RunSet(const DscInstance& instance, Language language, const Io& io) {
  if (instance.exist && !instance.hasPassword && !instance.newPassword) {
    Text message;
    message.Append(kPasswordNeeded.In(language));
    SayError(message.view(), io);
    return kExitUsage;
  }
  int refused = kExitUsage;
  if (RefusesNewPassword(instance, true, language, io, &refused)) return refused;
  AutoLogonState before;
  autologon::ReadAutoLogonState(&before);
  Differences differences = DifferencesOf(instance, before);
  autologon::SwitchFailure failure;
  if (differences.count > 0) {
    autologon::RecordSwitchesAs(autologon::SwitchProgram::CommandLine,
                                language == Language::Chinese);
    autologon::NewPasswordOutcome outcome;
    const autologon::AutoLogonStatus status = Switch(instance, before, &failure, &outcome);
    Text line;
    const int code = WriteOutcome(status, failure, instance.name.view(), language, &line);
    if (failure.newPasswordSet && code != kExitOk) WritePasswordChanged(language, &line);
    if (failure.newPasswordSet && outcome.profile != autologon::Known::No) {
      Text loss;
      WriteDataLoss(language, &loss);
      SayError(loss.view(), io, "warn");
    }
    if (code != kExitOk) {
      std::u16string_view message = line.view();
      if (!message.empty() && message.back() == u'\n') message.remove_suffix(1);
      SayError(message, io);
      return code;
    }
  }
  // Only what was written is a change.
  if (!failure.wrote) differences.count = 0;
  AutoLogonState after;
  autologon::ReadAutoLogonState(&after);
  SayState(instance.name.view(), after, nullptr, io);
  SayNames(differences, io);
  return kExitOk;
}

// The one instance there is: the account Winlogon names, if any.
int RunExport(const Io& io) {
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  if (!state.Has(WinlogonValue::DefaultUserName)) return kExitOk;
  const platform::Buffer<char16_t> account = autologon::PrintAccount(state);
  SayState(account.view(), state, nullptr, io);
  return kExitOk;
}

}  // namespace

int RunDsc(DscOperation operation, Language language, const Io& io) {
  if (operation == DscOperation::Export) return RunExport(io);
  DscInstance instance;
  int code = kExitUsage;
  if (!ReadInstance(language, io, &instance, &code)) return code;
  switch (operation) {
    case DscOperation::Get: return RunGet(instance, io);
    case DscOperation::Test: return RunTest(instance, language, io);
    case DscOperation::Set: return RunSet(instance, language, io);
    case DscOperation::Export: break;
  }
  return kExitFailed;
}

}  // namespace cli
