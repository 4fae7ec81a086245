// The in-memory registry: keys, values, both views, the A and W calls.
#include "MemoryWorld.h"

namespace platform {
namespace memory {
namespace {

// The key at path, made with its parents as needed.
Node* MakeKey(Key root, const std::string& path) {
  std::vector<std::string> parts;
  SplitPath(path, &parts);
  Node* node = Root(root);
  for (const auto& part : parts) {
    auto& child = node->children[Fold(part)];
    if (!child) {
      child = std::make_unique<Node>();
      child->name = part;
      child->lastWrite = W().clock;
    }
    node = child.get();
  }
  return node;
}

}  // namespace

void SetValue(Key root, const std::string& path, const std::string& name,
              std::uint32_t type, const std::string& data) {
  Node* node = MakeKey(root, path);
  node->values[Fold(name)] = {name, Value{type, data}};
  node->lastWrite = W().clock;
}

void SetKeyReadOnly(Key root, const std::string& path) { MakeKey(root, path)->readOnly = true; }

void SetValueUnreadable(Key root, const std::string& path, const std::string& name,
                        Status error) {
  Node* node = MakeKey(root, path);
  node->values[Fold(name)] = {name, Value{kRegSz, std::string("?\0", 2), error}};
}

void AddAccount(const std::string& domain, const std::string& user,
                const std::u16string& password) {
  W().accounts[{Fold(domain), Fold(user)}] = password;
}
void SetLogonAnswer(Status status) { W().logonAnswer = status; }
void SetComputerName(const std::u16string& name) { W().computerName = name; }
void SetClusterName(const std::u16string& name) { W().clusterName = name; }
void SetUiLanguage(std::uint16_t language) { W().uiLanguage = language; }
void SetSecret(const std::u16string& name, const std::u16string& data) {
  W().secrets[name] = data;
}

void SetEnvVar(const std::string& name, const std::string& value) {
  W().env[Fold(name)] = value;
}
void SetWow64Process(bool wow64) { W().wow64 = wow64; }
void FailCall(std::size_t index, Status error) { W().failures[index] = error; }
void FailEvery(const std::string& op, Status error) { W().failingOps[op] = error; }

void FailConversions(Status error) { W().conversionFailure = error; }

std::optional<Value> GetValue(Key root, const std::string& path, const std::string& name) {
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return std::nullopt;
  Node* node = Walk(Root(root), parts);
  if (!node) return std::nullopt;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.second;
}

std::vector<std::string> ValueNames(Key root, const std::string& path) {
  std::vector<std::string> names;
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return names;
  if (Node* node = Walk(Root(root), parts)) {
    std::transform(node->values.begin(), node->values.end(), std::back_inserter(names),
                   [](const auto& entry) { return entry.second.first; });
  }
  return names;
}

Values ValuesOf(const std::string& path) {
  Values values;
  for (const auto& name : ValueNames(kHkeyLocalMachine, path)) {
    values[name] = GetValue(kHkeyLocalMachine, path, name)->data;
  }
  return values;
}

bool KeyExists(Key root, const std::string& path) {
  std::vector<std::string> parts;
  return SplitPath(path, &parts) && Walk(Root(root), parts) != nullptr;
}

std::optional<std::u16string> GetSecret(const std::u16string& name) {
  auto it = W().secrets.find(name);
  if (it == W().secrets.end()) return std::nullopt;
  return it->second;
}

const std::vector<Call>& Calls() { return W().calls; }

std::size_t CountOf(const std::string& op) {
  std::size_t count = 0;
  for (const auto& call : W().calls) count += call.op == op ? 1 : 0;
  return count;
}

std::vector<Call> StoreCalls() {
  std::vector<Call> store;
  std::copy_if(W().calls.begin(), W().calls.end(), std::back_inserter(store),
               [](const Call& call) {
                 return call.op.rfind("Reg", 0) == 0 || call.op.rfind("Lsa", 0) == 0 ||
                        call.op == "LogonUser" || call.op == "CloseToken" ||
                        call.op == "ComputerName";
               });
  return store;
}

bool AnyWrite() {
  return std::any_of(W().calls.begin(), W().calls.end(), [](const Call& call) {
    return call.op == "RegSetValue" || call.op == "RegDeleteValue" ||
           call.op == "RegCreateKey" || call.op == "LsaStoreSecret" ||
           call.op == "LsaDeleteSecret" ||
           (call.op == "LsaOpen" && (call.arg1 & platform::kPolicyCreateSecret) != 0) ||
           call.op == "LogonUser";
  });
}

std::size_t OpenKeyCount() { return W().open.size(); }
std::size_t OpenLsaCount() { return W().openLsa; }
std::size_t OpenTokenCount() { return W().openTokens; }
std::size_t UnwipedSecretCopies() { return W().secretCopies.size(); }

}  // namespace memory

using memory::Call;
using memory::Raw;
using memory::Node;
using memory::W;

namespace memory {
namespace {

Status OpenOrCreate(Key root, const char* subKey, std::uint32_t access, bool create,
                    Key* out) {
  Node* node = Resolve(root);
  if (!node) return kErrorInvalidParameter;  // ERROR_INVALID_HANDLE on Windows
  std::vector<std::string> parts;
  if (!SplitPath(subKey ? subKey : "", &parts)) return kErrorBadPathname;
  if (Root(root)) Redirect(root, access, &parts);
  for (const auto& part : parts) {
    auto& child = node->children[Fold(part)];
    if (!child) {
      if (!create) {
        node->children.erase(Fold(part));
        return kErrorFileNotFound;
      }
      if (node->readOnly) {
        node->children.erase(Fold(part));
        return kErrorAccessDenied;
      }
      child = std::make_unique<Node>();
      child->name = part;
      child->lastWrite = W().clock;
    }
    node = child.get();
  }
  if (node->readOnly && WantsWrite(access)) return kErrorAccessDenied;
  *out = NewHandle(node);
  return kErrorSuccess;
}

}  // namespace
}  // namespace memory

Status CreateKey(Key root, const char* subKey, std::uint32_t options,
                    std::uint32_t access, Key* out) {
  *out = Key{};
  Call call{"RegCreateKey", Raw(root), subKey ? subKey : "", options, access, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  Status rc = memory::OpenOrCreate(root, subKey, access, true, out);
  W().calls.back().result = rc;
  return rc;
}

Status OpenKey(Key root, const char* subKey, std::uint32_t access, Key* out) {
  *out = Key{};
  Call call{"RegOpenKey", Raw(root), subKey ? subKey : "", access, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  Status rc = memory::OpenOrCreate(root, subKey, access, false, out);
  W().calls.back().result = rc;
  return rc;
}

Status SetValue(Key key, const char* valueName, std::uint32_t type,
                   const unsigned char* data, std::uint32_t size) {
  std::string bytes;
  if (data) bytes.assign(reinterpret_cast<const char*>(data), size);
  Call call{"RegSetValue", Raw(key), valueName ? valueName : "", type, size, bytes, 0, data == nullptr};
  if (data == nullptr && size != 0) call.result = kErrorInvalidParameter;
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().open.find(key);
  Status rc = kErrorSuccess;
  if (it == W().open.end()) {
    rc = kErrorInvalidParameter;
  } else {
    const std::string name = valueName ? valueName : "";
    it->second->values[memory::Fold(name)] = {name, memory::Value{type, bytes}};
    it->second->lastWrite = W().clock;
  }
  W().calls.back().result = rc;
  return rc;
}

Status DeleteValue(Key key, const char* valueName) {
  Call call{"RegDeleteValue", Raw(key), valueName ? valueName : "", 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().open.find(key);
  Status rc = kErrorSuccess;
  if (it == W().open.end()) {
    rc = kErrorInvalidParameter;
  } else if (it->second->values.erase(memory::Fold(valueName ? valueName : "")) == 0) {
    rc = kErrorFileNotFound;
  } else {
    it->second->lastWrite = W().clock;
  }
  W().calls.back().result = rc;
  return rc;
}

namespace memory {

// A stored value as RegQueryValueEx hands it back, in the caller's form;
// records the answer in the call that Record just made.
template <typename Char, typename Text>
Status ReadStored(Key key, const std::string& name, std::uint32_t* type, Buffer<Char>* data,
                  Text (*form)(const Value&)) {
  auto it = W().open.find(key);
  Status rc = kErrorSuccess;
  if (it == W().open.end()) {
    rc = kErrorInvalidParameter;
  } else {
    auto value = it->second->values.find(Fold(name));
    if (value == it->second->values.end()) {
      rc = kErrorFileNotFound;
    } else if (value->second.second.readError != kErrorSuccess) {
      rc = value->second.second.readError;
    } else if (!data->Assign(form(value->second.second))) {
      rc = kErrorOutOfMemory;
    } else {
      *type = value->second.second.type;
    }
  }
  W().calls.back().result = rc;
  return rc;
}

}  // namespace memory

Status QueryValue(Key key, const char* valueName, std::uint32_t* type, Buffer<char>* data) {
  *type = 0;
  data->Clear();
  Call call{"RegQueryValue", Raw(key), valueName ? valueName : "", 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  return memory::ReadStored(key, valueName ? valueName : "", type, data, memory::AsAnsiReads);
}

void CloseKey(Key key) {
  W().calls.push_back(Call{"RegCloseKey", Raw(key), {}, 0, 0, {}, 0});
  W().open.erase(key);
}

}  // namespace platform

// ---------------------------------------------------------------------------
// What "velmora-cli status" reads beyond the ANSI values: UTF-16 strings, a
// key's facts, the secret's presence, the account's password age.

namespace platform {
namespace memory {

void SetClock(std::uint64_t fileTime) { W().clock = fileTime; }
void SetSystemBuildNumber(std::uint32_t build) { W().systemBuild = build; }
void SetAnsiCodePage(std::uint32_t codePage) { W().ansiCodePage = codePage; }
void SetLocalUser(const std::string& user, std::uint32_t passwordAgeSeconds,
                  std::uint32_t flags) {
  W().localUsers[Fold(user)] = {passwordAgeSeconds, flags};
}
void SetMaxPasswordAge(std::uint32_t seconds) { W().maxPasswordAge = seconds; }

}  // namespace memory
}  // namespace platform

namespace platform {
namespace memory {

// Under another code page than 936 every non-ASCII character reads as "?",
// as code page 1252 reads a Chinese one.
std::string AsAnsiReads(const Value& value) {
  // Under UTF-8 the values a test sets stand for bytes written in it.
  if (W().ansiCodePage == 936 || W().ansiCodePage == kCpUtf8 || !IsStringType(value.type)) {
    return value.data;
  }
  std::string ansi;
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    const auto c = static_cast<unsigned char>(value.data[i]);
    if (c < 0x80) {
      ansi += static_cast<char>(c);
    } else {
      ansi += '?';
      if (c >= 0x81 && c <= 0xFE && i + 1 < value.data.size()) ++i;
    }
  }
  return ansi;
}

}  // namespace memory

Status QueryValueW(Key key, const char16_t* valueName, std::uint32_t* type,
                   Buffer<char16_t>* data) {
  *type = 0;
  data->Clear();
  const std::string name = valueName ? memory::NarrowName(valueName) : "";
  Call call{"RegQueryValueW", Raw(key), name, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  return memory::ReadStored(key, name, type, data, memory::WideOf);
}

Status QueryKeyInfo(Key key, std::uint32_t* valueCount, std::uint64_t* lastWriteTime) {
  *valueCount = 0;
  *lastWriteTime = 0;
  Call call{"RegQueryInfoKey", Raw(key), {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().open.find(key);
  if (it == W().open.end()) {
    W().calls.back().result = kErrorInvalidParameter;
    return kErrorInvalidParameter;
  }
  *valueCount = static_cast<std::uint32_t>(it->second->values.size());
  *lastWriteTime = it->second->lastWrite;
  return kErrorSuccess;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// What else may sign on through Winlogon's values.

namespace platform {

namespace {

bool AnyValueIn(const memory::shared::Node& node, std::uint32_t depth) {
  if (!node.values.empty()) return true;
  if (depth == 0) return false;
  for (const auto& [name, child] : node.children) {
    if (AnyValueIn(*child, depth - 1)) return true;
  }
  return false;
}

}  // namespace

Status AnyValueBelow(Key key, std::uint32_t depth, bool* found) {
  *found = false;
  Call call{"RegAnyValueBelow", memory::Raw(key), {}, depth, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = memory::W().open.find(key);
  if (it == memory::W().open.end()) {
    memory::W().calls.back().result = kErrorInvalidParameter;
    return kErrorInvalidParameter;
  }
  *found = AnyValueIn(*it->second, depth);
  return kErrorSuccess;
}

}  // namespace platform
