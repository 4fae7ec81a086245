#include "MemoryPlatform.h"

#include "platform/AnsiConversion.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <locale.h>
#endif

#include <algorithm>
#include <cwctype>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace platform {
namespace memory {

// What RegQueryValueExA gives of a value in the ANSI code page in force
// (defined with the status models at the end).
std::string AsAnsiReads(const Value& value);
// The passwords LogonUser was given, and the Application log's answer
// (the blocks at the end).
std::vector<std::u16string>& LogonPasswordsGiven();
void ResetApplicationLog();

namespace {

// 2024-01-02T03:04:05Z, the clock until a test sets it.
constexpr std::uint64_t kDefaultClock = 133486382450000000ull;

std::string Fold(const std::string& name) {
  std::string folded = name;
  std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return folded;
}

struct Node {
  std::string name;
  bool readOnly = false;
  std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
  std::map<std::string, std::pair<std::string, Value>> values;
  std::uint64_t lastWrite = 0;  // FILETIME of the last change
};

struct World {
  std::map<Key, std::unique_ptr<Node>> roots;
  std::map<Key, Node*> open;
  std::uintptr_t nextHandle = 0x1000;
  std::map<std::string, std::string> env;
  std::map<std::u16string, std::u16string> secrets;
  // Copies of a secret LsaRetrieveSecret handed out and WipeSecret not yet seen.
  std::vector<const char16_t*> secretCopies;
  std::size_t openLsa = 0;
  std::uintptr_t nextLsa = 0x7000;
  // (folded domain, folded user) -> password
  std::map<std::pair<std::string, std::string>, std::u16string> accounts;
  Status logonAnswer = kErrorSuccess;
  std::size_t openTokens = 0;
  std::uintptr_t nextToken = 0x9000;
  std::u16string computerName = u"TESTPC";
  std::u16string clusterName;  // the virtual server's, on a cluster node
  std::uint16_t uiLanguage = 0x0409;
  bool wow64 = true;
  std::vector<Call> calls;
  std::size_t fallibleCalls = 0;
  std::map<std::size_t, Status> failures;
  std::map<std::string, Status> failingOps;
  Status conversionFailure = kErrorSuccess;
  // From FailFrom and OnEveryCall, in the block at the end of this file.
  struct FailingFrom {
    std::size_t index;
    Status error;
    std::string op;  // empty: every op
  };
  std::vector<FailingFrom> failingFrom;
  std::function<void()> beforeCall;
  // What status reads beyond the ANSI values (the block at the end).
  std::uint64_t clock = kDefaultClock;
  std::uint32_t ansiCodePage = 936;
  std::uint32_t systemBuild = 26100;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> localUsers;  // age, flags
  std::uint32_t maxPasswordAge = 42u * 24 * 60 * 60;
};

World& W() {
  static World world;
  return world;
}

Node* Root(Key root) {
  if (Raw(root) < 0x80000000u || Raw(root) > 0x80000006u) return nullptr;
  auto& slot = W().roots[root];
  if (!slot) slot = std::make_unique<Node>();
  return slot.get();
}

Node* Resolve(Key key) {
  if (Node* root = Root(key)) return root;
  auto it = W().open.find(key);
  return it == W().open.end() ? nullptr : it->second;
}

bool SplitPath(const std::string& path, std::vector<std::string>* parts) {
  parts->clear();
  if (!path.empty() && path[0] == '\\') return false;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (part.empty()) return false;
      parts->push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts->push_back(part);
  return true;
}

// A 32-bit process that names HKLM\SOFTWARE without KEY_WOW64_64KEY lands in
// the 32-bit view.
void Redirect(Key root, std::uint32_t access, std::vector<std::string>* parts) {
  if (!W().wow64 || root != kHkeyLocalMachine || (access & kKeyWow64_64Key)) return;
  if (parts->empty() || Fold((*parts)[0]) != "software") return;
  if (parts->size() > 1 && Fold((*parts)[1]) == "wow6432node") return;
  parts->insert(parts->begin() + 1, "WOW6432Node");
}

Node* Walk(Node* node, const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    auto it = node->children.find(Fold(part));
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

Status Record(Call call) {
  World& w = W();
  // What the world held after the previous call: what a process killed
  // before this one would leave.
  if (w.beforeCall) w.beforeCall();
  for (const auto& from : w.failingFrom) {
    if (w.fallibleCalls >= from.index && (from.op.empty() || from.op == call.op)) {
      call.result = from.error;
    }
  }
  auto failure = w.failures.find(w.fallibleCalls++);
  if (failure != w.failures.end()) call.result = failure->second;
  auto failingOp = w.failingOps.find(call.op);
  if (failingOp != w.failingOps.end()) call.result = failingOp->second;
  w.calls.push_back(call);
  return call.result;
}

Key NewHandle(Node* node) {
  const Key handle = static_cast<Key>(W().nextHandle);
  W().nextHandle += 4;
  W().open[handle] = node;
  return handle;
}

bool WantsWrite(std::uint32_t access) { return (access & 0x0006u) != 0; }

// Code page 936 both ways, strict: an unmappable character fails.
#ifdef _WIN32
bool ToCp936(const std::u16string& wide, std::string* out) {
  out->clear();
  if (wide.empty()) return true;
  const auto* src = reinterpret_cast<const wchar_t*>(wide.data());
  const int len = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int needed =
      WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, src, len, nullptr, 0, nullptr, &usedDefault);
  if (needed <= 0 || usedDefault) return false;
  out->resize(static_cast<std::size_t>(needed));
  WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, src, len, &(*out)[0], needed, nullptr,
                      &usedDefault);
  return !usedDefault;
}

bool FromCp936(const std::string& ansi, std::u16string* out) {
  out->clear();
  if (ansi.empty()) return true;
  const int len = static_cast<int>(ansi.size());
  const int needed =
      MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, ansi.data(), len, nullptr, 0);
  if (needed <= 0) return false;
  out->resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, ansi.data(), len,
                      reinterpret_cast<wchar_t*>(&(*out)[0]), needed);
  return true;
}
#else
bool Iconv(const char* to, const char* from, const char* in, std::size_t inBytes,
           std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(inBytes * 4 + 4, '\0');
  char* src = const_cast<char*>(in);
  char* dst = &(*out)[0];
  std::size_t left = inBytes;
  std::size_t room = out->size();
  const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (rc != 0) {  // -1: invalid input; >0: characters replaced
    out->clear();
    return false;
  }
  out->resize(out->size() - room);
  return true;
}

bool ToCp936(const std::u16string& wide, std::string* out) {
  return Iconv("CP936", "UTF-16LE", reinterpret_cast<const char*>(wide.data()),
               wide.size() * sizeof(char16_t), out);
}

bool FromCp936(const std::string& ansi, std::u16string* out) {
  std::string bytes;
  out->clear();
  if (!Iconv("UTF-16LE", "CP936", ansi.data(), ansi.size(), &bytes)) return false;
  out->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  return true;
}
#endif

}  // namespace

std::string Describe(const Call& c) {
  // A stream rather than a fixed buffer, so no description is ever cut.
  std::ostringstream out;
  out << c.op << std::hex << "(key=0x" << c.key << ", a1=0x" << c.arg1 << ", a2=0x" << c.arg2
      << ") -> " << std::dec << c.result << " name=\"" << c.name
      << "\" data.size=" << c.data.size();
  return out.str();
}

void ResetEventLog();
void ResetAccounts();
void ResetSwitchLock();
void ResetSwitchRecord();
void Reset() {
  W() = World();
  ResetSwitchRecord();
  ResetEventLog();
  ResetAccounts();
  ResetSwitchLock();
  LogonPasswordsGiven().clear();
  ResetApplicationLog();
}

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

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
  W().calls.push_back(
      Call{"AnsiEqualNoCase", 0, std::string(a) + "|" + std::string(b), 0, 0, {}, 0});
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    if (ca >= 0x81 && ca <= 0xFE && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (memory::Fold(std::string(1, a[i])) != memory::Fold(std::string(1, b[i]))) return false;
  }
  return true;
}

bool IsAnsiLeadByte(unsigned char byte) {
  W().calls.push_back(Call{"IsAnsiLeadByte", 0, {}, byte, 0, {}, 0});
  return byte >= 0x81 && byte <= 0xFE;
}

Status WideToAnsi(std::u16string_view wide, Buffer<char>* ansi) {
  W().calls.push_back(Call{"WideToAnsi", 0, {}, 0, 0, {}, 0});
  ansi->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  std::string converted;
  if (W().ansiCodePage == kCpUtf8) {
    // WideCharToMultiByte's rules for the call the platform makes: the
    // strict flag only with CP_UTF8 by that number (ERROR_INVALID_FLAGS),
    // and no default character for it (ERROR_INVALID_PARAMETER); an
    // unpaired surrogate is refused under the flag. The platform answers
    // each refusal as a character the code page cannot hold.
    const AnsiConversion how = AnsiConversionFor(kCpUtf8);
    const bool invalidFlags = (how.flags & kWcErrInvalidChars) != 0 && how.codePage != kCpUtf8;
    const bool invalidParameter =
        how.codePage == kCpUtf8 && (how.asksUsedDefault || (how.flags & ~kWcErrInvalidChars));
    if (invalidFlags || invalidParameter) return kErrorNoUnicodeTranslation;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const char16_t c = wide[i];
      const bool high = c >= 0xD800 && c <= 0xDBFF;
      if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return kErrorNoUnicodeTranslation;
      }
    }
    Buffer<char> utf8;
    const Status rc = WideToUtf8(wide, &utf8);
    if (rc != kErrorSuccess) return rc;
    converted.assign(utf8.view());
  } else if (!memory::ToCp936(std::u16string(wide), &converted)) {
    return kErrorNoUnicodeTranslation;
  }
  return ansi->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status AnsiToWide(std::string_view ansi, Buffer<char16_t>* wide) {
  W().calls.push_back(Call{"AnsiToWide", 0, {}, 0, 0, {}, 0});
  wide->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  if (W().ansiCodePage == kCpUtf8) return Utf8ToWide(ansi, 0, wide);
  std::u16string converted;
  if (!memory::FromCp936(std::string(ansi), &converted)) return kErrorNoUnicodeTranslation;
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

std::uint32_t GetEnvVar(const char* name, char* buffer, std::uint32_t size) {
  W().calls.push_back(Call{"GetEnvVar", 0, name, size, 0, {}, 0});
  auto it = W().env.find(memory::Fold(name));
  if (it == W().env.end()) return 0;
  const auto needed = static_cast<std::uint32_t>(it->second.size() + 1);
  if (buffer == nullptr || size < needed) return needed;
  it->second.copy(buffer, it->second.size());
  buffer[it->second.size()] = '\0';
  return needed - 1;
}

Status LsaOpen(std::uint32_t access, LsaHandle* out) {
  *out = {};
  Call call{"LsaOpen", 0, {}, access, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  *out = static_cast<LsaHandle>(W().nextLsa++);
  ++W().openLsa;
  return kErrorSuccess;
}

Status LsaStoreSecret(LsaHandle policy, std::u16string_view name, std::u16string_view data) {
  std::string narrowName;
  for (char16_t c : name) narrowName += static_cast<char>(c);
  Call call{"LsaStoreSecret", Raw(policy), narrowName, 0,
            static_cast<std::uint32_t>(data.size() * sizeof(char16_t)), {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  W().secrets[std::u16string(name)] = std::u16string(data);
  return kErrorSuccess;
}

Status LsaDeleteSecret(LsaHandle policy, std::u16string_view name) {
  std::string narrowName;
  for (char16_t c : name) narrowName += static_cast<char>(c);
  Call call{"LsaDeleteSecret", Raw(policy), narrowName, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const Status rc =
      W().secrets.erase(std::u16string(name)) == 0 ? kErrorFileNotFound : kErrorSuccess;
  W().calls.back().result = rc;
  return rc;
}

void LsaCloseHandle(LsaHandle policy) {
  W().calls.push_back(Call{"LsaClose", Raw(policy), {}, 0, 0, {}, 0});
  if (W().openLsa > 0) --W().openLsa;
}

}  // namespace platform

namespace platform {
namespace {

std::string Narrow(const char16_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

}  // namespace

Status LogOnUser(const char16_t* user, const char16_t* domain, const char16_t* password,
                 Token* out) {
  *out = {};
  const std::string account = domain ? Narrow(domain) + "\\" + Narrow(user) : Narrow(user);
  Call call{"LogonUser", 0, account, domain == nullptr, 0, {}, 0};
  memory::LogonPasswordsGiven().push_back(password ? std::u16string(password) : std::u16string());
  if (Status injected = memory::Record(call)) return injected;
  Status rc = W().logonAnswer;
  if (!W().accounts.empty()) {
    std::string folded = memory::Fold(domain ? Narrow(domain) : "");
    if (folded == ".") folded = memory::Fold(Narrow(W().computerName.c_str()));
    auto it = W().accounts.find({folded, memory::Fold(Narrow(user))});
    const std::u16string typed = password ? std::u16string(password) : std::u16string();
    rc = it != W().accounts.end() && it->second == typed ? kErrorSuccess : kErrorLogonFailure;
  }
  if (rc == kErrorSuccess) {
    *out = static_cast<Token>(W().nextToken++);
    ++W().openTokens;
  }
  W().calls.back().result = rc;
  return rc;
}

void CloseToken(Token token) {
  W().calls.push_back(Call{"CloseToken", Raw(token), {}, 0, 0, {}, 0});
  if (W().openTokens > 0) --W().openTokens;
}

std::uint16_t UserUiLanguage() { return W().uiLanguage; }

Status ComputerName(ComputerNameFormat format, Buffer<char16_t>* name) {
  name->Clear();
  Call call{"ComputerName", 0, {}, static_cast<std::uint32_t>(format), 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const bool virtualName = format == ComputerNameFormat::NetBios && !W().clusterName.empty();
  return name->Assign(virtualName ? W().clusterName : W().computerName) ? kErrorSuccess
                                                                         : kErrorOutOfMemory;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Security log: a list of events, the boot time and the answer of the
// query, which filters as the real one's XPath does.

namespace platform {
namespace memory {
namespace {

struct EventLog {
  std::vector<LoggedEvent> events;
  std::uint64_t bootTime = 0;
  Status answer = kErrorSuccess;
  std::vector<SystemEvent> systemEvents;
  Status systemAnswer = kErrorSuccess;
  // The Security log's records in order: each an added event (its index) or
  // a filler (kFiller); numbered from firstNumber.
  FillerRecords filler;
  std::uint64_t firstNumber = 1;
  std::vector<std::size_t> order;
  std::vector<std::uint64_t> times;  // of each record
  bool ordered = false;
  std::uint64_t recordsRead = 0;
  std::uint64_t ticks = 0;
};

constexpr std::size_t kFiller = ~std::size_t{0};

EventLog& Log() {
  static EventLog log;
  return log;
}

bool Assign(const std::u16string& text, Buffer<char16_t>* out) { return out->Assign(text); }

// The records by time, the earlier added first among equal times (as the
// log writes them), fillers among them by their times.
void Order() {
  EventLog& log = Log();
  if (log.ordered) return;
  std::vector<std::size_t> added(log.events.size());
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = i;
  std::stable_sort(added.begin(), added.end(), [&](std::size_t a, std::size_t b) {
    return log.events[a].time < log.events[b].time;
  });
  log.order.clear();
  log.times.clear();
  log.order.reserve(added.size() + static_cast<std::size_t>(log.filler.count));
  log.times.reserve(added.size() + static_cast<std::size_t>(log.filler.count));
  std::size_t next = 0;
  for (std::uint64_t f = 0; f < log.filler.count; ++f) {
    const std::uint64_t time = log.filler.first + f * log.filler.step;
    while (next < added.size() && log.events[added[next]].time <= time) {
      log.times.push_back(log.events[added[next]].time);
      log.order.push_back(added[next++]);
    }
    log.order.push_back(kFiller);
    log.times.push_back(time);
  }
  for (; next < added.size(); ++next) {
    log.times.push_back(log.events[added[next]].time);
    log.order.push_back(added[next]);
  }
  log.ordered = true;
}

// One record read: counted, and the time it costs.
void ReadOne() {
  ++Log().recordsRead;
  Log().ticks += Log().filler.msPerRecord;
}

Status Answered(Status rc) {
  W().calls.back().result = rc;
  return rc;
}

}  // namespace

void ResetEventLog() { Log() = EventLog(); }
void AddLoggedEvent(const LoggedEvent& event) {
  Log().events.push_back(event);
  Log().ordered = false;
}
void SetBootTime(std::uint64_t fileTime) { Log().bootTime = fileTime; }
void SetEventLogAnswer(Status status) { Log().answer = status; }
void AddSystemEvent(const SystemEvent& event) { Log().systemEvents.push_back(event); }
void SetSystemLogAnswer(Status status) { Log().systemAnswer = status; }
void FillSecurityLog(const FillerRecords& filler, std::uint64_t firstNumber) {
  Log().filler = filler;
  Log().firstNumber = firstNumber;
  Log().ordered = false;
}
std::uint64_t SecurityRecordsRead() { return Log().recordsRead; }

}  // namespace memory

Status SecurityLogSpan(std::uint64_t* oldest, std::uint64_t* newest) {
  *oldest = *newest = 0;
  memory::Call call{"SecurityLogSpan", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::EventLog& log = memory::Log();
  if (log.answer != kErrorSuccess) return memory::Answered(log.answer);
  memory::Order();
  if (log.order.empty()) return memory::Answered(kErrorNoMoreItems);
  // The first record and the last, each read.
  memory::ReadOne();
  memory::ReadOne();
  *oldest = log.firstNumber;
  *newest = log.firstNumber + log.order.size() - 1;
  return kErrorSuccess;
}

namespace memory {
namespace {

// The record numbered number, or false when the log holds none so.
bool PositionOf(std::uint64_t number, std::size_t* position) {
  const EventLog& log = Log();
  if (number < log.firstNumber || number - log.firstNumber >= log.order.size()) return false;
  *position = static_cast<std::size_t>(number - log.firstNumber);
  return true;
}

}  // namespace
}  // namespace memory

Status SecurityRecordTime(std::uint64_t number, std::uint64_t* time) {
  *time = 0;
  memory::Call call{"SecurityRecordTime", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::EventLog& log = memory::Log();
  if (log.answer != kErrorSuccess) return memory::Answered(log.answer);
  memory::Order();
  std::size_t position = 0;
  if (!memory::PositionOf(number, &position)) {
    return memory::Answered(kErrorNotFound);
  }
  memory::ReadOne();
  *time = log.times[position];
  return kErrorSuccess;
}

Status ReadSecurityRecords(std::uint64_t number, LogonEventVisitor visit, void* context) {
  // arg1: how many records were handed over before the visitor stopped.
  memory::Call call{"ReadSecurityRecords", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::size_t index = W().calls.size() - 1;
  memory::EventLog& log = memory::Log();
  if (log.answer != kErrorSuccess) return memory::Answered(log.answer);
  memory::Order();
  std::size_t position = 0;
  if (!memory::PositionOf(number, &position)) return memory::Answered(kErrorNotFound);
  for (; position < log.order.size(); ++position) {
    LogonEvent out;
    if (log.order[position] != memory::kFiller) {
      const memory::LoggedEvent& event = log.events[log.order[position]];
      out.time = event.time;
      out.eventId = event.eventId;
      out.logonType = event.logonType;
      out.status = event.status;
      out.subStatus = event.subStatus;
      if (!memory::Assign(event.processName, &out.processName) ||
          !memory::Assign(event.logonProcessName, &out.logonProcessName) ||
          !memory::Assign(event.targetUserSid, &out.targetUserSid) ||
          !memory::Assign(event.targetUserName, &out.targetUserName) ||
          !memory::Assign(event.targetDomainName, &out.targetDomainName)) {
        return kErrorOutOfMemory;
      }
    }
    memory::ReadOne();
    ++W().calls[index].arg1;
    if (!visit(context, out)) break;
  }
  return kErrorSuccess;
}

std::uint64_t TickCount() { return memory::Log().ticks; }

Status ReadStartEvents(StartEventVisitor visit, void* context) {
  memory::Call call{"ReadStartEvents", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::EventLog& log = memory::Log();
  if (log.systemAnswer != kErrorSuccess) {
    W().calls.back().result = log.systemAnswer;
    return log.systemAnswer;
  }
  // What the query lets through, newest first.
  std::vector<const memory::SystemEvent*> matching;
  for (const auto& event : log.systemEvents) {
    if ((event.provider == u"Microsoft-Windows-Kernel-General" && event.eventId == 12) ||
        (event.provider == u"Microsoft-Windows-Kernel-Boot" && event.eventId == 27)) {
      matching.push_back(&event);
    }
  }
  std::reverse(matching.begin(), matching.end());
  std::stable_sort(matching.begin(), matching.end(),
                   [](const auto* a, const auto* b) { return a->time > b->time; });
  for (const memory::SystemEvent* event : matching) {
    StartEvent out;
    out.time = event->time;
    out.eventId = event->eventId;
    out.bootType = event->bootType;
    if (!visit(context, out)) break;
  }
  return kErrorSuccess;
}

std::uint64_t BootTime() {
  W().calls.push_back(memory::Call{"BootTime", 0, {}, 0, 0, {}, 0});
  return memory::Log().bootTime;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// Faults over a range of calls, a look at every instant, the input code page
// and Windows' messages.

namespace platform {
namespace memory {

void FailFrom(std::size_t index, Status error, const std::string& op) {
  W().failingFrom.push_back({index, error, op});
}

void OnEveryCall(std::function<void()> look) { W().beforeCall = std::move(look); }

std::size_t FallibleCallCount() { return W().fallibleCalls; }

}  // namespace memory

Status InputBytesToWide(std::string_view bytes, Buffer<char16_t>* wide) {
  // The bytes are a password: not kept in the record.
  W().calls.push_back(Call{"InputBytesToWide", 0, {}, static_cast<std::uint32_t>(bytes.size()), 0, {}, 0});
  wide->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  std::u16string converted;
  if (!memory::FromCp936(std::string(bytes), &converted)) return kErrorNoUnicodeTranslation;
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

namespace {

// UTF-8 as Windows reads it from Vista on: the shortest form only, no
// surrogates, nothing beyond U+10FFFF. The length of the sequence at i and
// its character, or 0 when the byte at i starts none.
std::size_t Utf8SequenceAt(std::string_view utf8, std::size_t i, char32_t* c) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  const unsigned lead = byte(i);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || length > utf8.size() - i) return 0;
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i + k) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *c = value;
  return length;
}

}  // namespace

Status Utf8ToWide(std::string_view utf8, std::uint32_t flags, Buffer<char16_t>* wide) {
  // Pure conversions, as every text the program writes passes through them:
  // kept out of the record, which holds what reads or changes this Windows.
  wide->Clear();
  std::u16string converted;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(utf8, i, &c);
    if (length == 0) {
      if ((flags & kMbErrInvalidChars) != 0) return kErrorNoUnicodeTranslation;
      converted += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      converted += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      converted += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      converted += static_cast<char16_t>(c);
    }
    i += length;
  }
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status WideToUtf8(std::u16string_view wide, Buffer<char>* utf8) {
  utf8->Clear();
  std::string converted;
  const auto put = [&](char32_t bits) { converted += static_cast<char>(bits); };
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6);
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | c >> 12);
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | c >> 18);
      put(0x80 | (c >> 12 & 0x3F));
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return utf8->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status SystemMessage(Status error, std::uint16_t language, Buffer<char16_t>* text) {
  text->Clear();
  const bool chinese = (language & 0x3ff) == 0x04;
  switch (error) {
    case kErrorFileNotFound:
      return text->Assign(chinese ? u"系统找不到指定的文件。"
                                  : u"The system cannot find the file specified.")
                 ? kErrorSuccess
                 : kErrorOutOfMemory;
    case kErrorAccessDenied:
      return text->Assign(chinese ? u"拒绝访问。" : u"Access is denied.")
                 ? kErrorSuccess
                 : kErrorOutOfMemory;
    default:
      return 317;  // ERROR_MR_MID_NOT_FOUND: no message for that number
  }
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

namespace {

bool IsStringType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// The model keeps string values in code page 936, as the A calls wrote
// them; the registry itself holds UTF-16.
std::u16string WideOf(const Value& value) {
  std::u16string wide;
  if (IsStringType(value.type) && FromCp936(value.data, &wide)) return wide;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    wide += static_cast<char16_t>(static_cast<unsigned char>(value.data[i]) |
                                  static_cast<unsigned char>(value.data[i + 1]) << 8);
  }
  return wide;
}

std::string NarrowName(std::u16string_view name) {
  std::string narrow;
  for (char16_t c : name) narrow += static_cast<char>(c);
  return narrow;
}

}  // namespace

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

Status LsaSecretSize(LsaHandle policy, std::u16string_view name, std::uint32_t* bytes) {
  *bytes = 0;
  Call call{"LsaSecretSize", Raw(policy), memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().secrets.find(std::u16string(name));
  // STATUS_OBJECT_NAME_NOT_FOUND, as the real layer converts it.
  const Status rc = it == W().secrets.end() ? kErrorFileNotFound : kErrorSuccess;
  if (rc == kErrorSuccess) *bytes = static_cast<std::uint32_t>(it->second.size() * 2);
  W().calls.back().result = rc;
  return rc;
}

Status LsaRetrieveSecret(LsaHandle policy, std::u16string_view name, Buffer<char16_t>* data) {
  data->Clear();
  Call call{"LsaRetrieveSecret", Raw(policy), memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().secrets.find(std::u16string(name));
  Status rc = kErrorFileNotFound;
  if (it != W().secrets.end()) rc = data->Assign(it->second) ? kErrorSuccess : kErrorOutOfMemory;
  W().calls.back().result = rc;
  if (rc == kErrorSuccess) W().secretCopies.push_back(data->data());
  return rc;
}

void WipeSecret(Buffer<char16_t>* copy) {
  // arg1: the buffer is a copy LsaRetrieveSecret handed out, still whole.
  auto& copies = W().secretCopies;
  std::uint32_t handedOut = 0;
  for (auto it = copies.begin(); it != copies.end(); ++it) {
    if (*it == copy->data() && copy->data() != nullptr) {
      handedOut = 1;
      copies.erase(it);
      break;
    }
  }
  W().calls.push_back(Call{"WipeSecret", 0, {}, handedOut, 0, {}, 0});
  if (copy->data() != nullptr) WipeBytes(copy->data(), copy->size() * sizeof(char16_t));
  copy->Clear();
}

Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags) {
  *ageSeconds = 0;
  *flags = 0;
  const std::string name = user ? memory::NarrowName(user) : "";
  Call call{"LocalUserPassword", 0, name, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().localUsers.find(memory::Fold(name));
  if (it == W().localUsers.end()) {
    W().calls.back().result = kNerrUserNotFound;
    return kNerrUserNotFound;
  }
  *ageSeconds = it->second.first;
  *flags = it->second.second;
  return kErrorSuccess;
}

Status MaxPasswordAge(std::uint32_t* seconds) {
  *seconds = 0;
  Call call{"MaxPasswordAge", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  *seconds = W().maxPasswordAge;
  return kErrorSuccess;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The local accounts' records, groups and user rights.

namespace platform {
namespace memory {
namespace {

struct LocalGroup {
  std::u16string sid;
  std::vector<std::u16string> memberSids;
};

struct Directory {
  std::map<std::string, LocalAccount> accounts;  // by folded name
  std::map<std::string, LocalGroup> groups;      // by folded name
  std::map<std::u16string, std::u16string> domainGroups;  // name by SID
  std::map<std::u16string, std::vector<std::u16string>> rights;
};

Directory& Dir() {
  static Directory directory;
  return directory;
}

std::string FoldWide(std::u16string_view name) { return Fold(NarrowName(name)); }

// Texts one after another, each followed by a NUL.
Status Join(const std::vector<std::u16string>& texts, Buffer<char16_t>* out) {
  std::u16string joined;
  for (const auto& text : texts) joined += text + u'\0';
  return out->Assign(joined) ? kErrorSuccess : kErrorOutOfMemory;
}

Status Answer(Status rc) {
  W().calls.back().result = rc;
  return rc;
}

}  // namespace

void ResetAccounts() { Dir() = Directory(); }
void SetLocalAccount(const std::string& user, const LocalAccount& account) {
  Dir().accounts[Fold(user)] = account;
}
void SetLocalGroup(const std::u16string& name, const std::u16string& sid,
                   const std::vector<std::u16string>& memberSids) {
  Dir().groups[FoldWide(name)] = {sid, memberSids};
}
void SetDomainGroup(const std::u16string& name, const std::u16string& sid) {
  Dir().domainGroups[sid] = name;
}
void SetAccountRights(const std::u16string& sid, const std::vector<std::u16string>& rights) {
  Dir().rights[sid] = rights;
}

}  // namespace memory

Status ReadLocalAccount(const char16_t* user, LocalAccountRecord* record) {
  *record = LocalAccountRecord{};
  const std::string name = user ? memory::NarrowName(user) : "";
  memory::Call call{"ReadLocalAccount", 0, name, 4, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = memory::Dir().accounts.find(memory::Fold(name));
  if (it == memory::Dir().accounts.end()) return memory::Answer(kNerrUserNotFound);
  record->flags = it->second.flags;
  record->accountExpires = it->second.accountExpires;
  record->passwordExpired = it->second.passwordExpired;
  record->primaryGroupId = it->second.primaryGroupId;
  return memory::Answer(record->sid.Assign(it->second.sid) ? kErrorSuccess : kErrorOutOfMemory);
}

Status AccountsWithRight(LsaHandle policy, std::u16string_view right, Buffer<char16_t>* sids) {
  sids->Clear();
  memory::Call call{"AccountsWithRight", Raw(policy), memory::NarrowName(right), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  std::vector<std::u16string> holders;
  for (const auto& [sid, rights] : memory::Dir().rights) {
    if (std::find(rights.begin(), rights.end(), right) != rights.end()) holders.push_back(sid);
  }
  // STATUS_NO_MORE_ENTRIES, as the real layer converts it.
  if (holders.empty()) return memory::Answer(kErrorNoMoreItems);
  return memory::Answer(memory::Join(holders, sids));
}

Status LocalGroupMemberSids(const char16_t* groupSid, Buffer<char16_t>* members) {
  members->Clear();
  const std::u16string sid = groupSid ? groupSid : u"";
  memory::Call call{"LocalGroupMemberSids", 0, memory::NarrowName(sid), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::Directory& dir = memory::Dir();
  auto group = std::find_if(dir.groups.begin(), dir.groups.end(),
                            [&](const auto& entry) { return entry.second.sid == sid; });
  // As the real call goes: the SID's name, then the group of that name here.
  auto domain = dir.domainGroups.find(sid);
  if (group == dir.groups.end() && domain != dir.domainGroups.end()) {
    group = dir.groups.find(memory::FoldWide(domain->second));
    constexpr Status kNerrGroupNotFound = 2220;
    if (group == dir.groups.end()) return memory::Answer(kNerrGroupNotFound);
  }
  if (group == dir.groups.end()) {
    const bool account = std::any_of(dir.accounts.begin(), dir.accounts.end(),
                                     [&](const auto& entry) { return entry.second.sid == sid; });
    constexpr Status kErrorNoneMapped = 1332;
    return memory::Answer(account ? kErrorNoSuchAlias : kErrorNoneMapped);
  }
  std::vector<std::u16string> found = group->second.memberSids;
  for (const auto& [user, account] : dir.accounts) {
    for (const auto& own : account.groups) {
      if (memory::FoldWide(own) == group->first) found.push_back(account.sid);
    }
  }
  return memory::Answer(memory::Join(found, members));
}

std::uint64_t CurrentTime() { return W().clock; }
std::uint32_t SystemBuildNumber() { return W().systemBuild; }

}  // namespace platform

namespace platform::memory {
namespace {

// The lock's kernel objects across processes, as Microsoft documents them:
// a private namespace is found by its boundary (here: whether it carries
// the High label) and alias; a process can make one only at its own
// integrity level or below; once its maker closes it or ends, it can no
// longer be opened and a new one may be made, while the objects already
// open in it keep working. A mutex closed by its holder is abandoned.
struct LockNamespaceObject {
  std::uint32_t label = 0;  // the boundary's integrity label, 0 for none
  int maker = 0;
  bool alive = true;  // can be found by Create and Open
};
struct LockMutexObject {
  std::string name;
  std::size_t space = 0;        // index + 1 into namespaces; 0: global
  std::uintptr_t owner = 0;     // the handle that holds it, 0: free
};
struct LockHandle {
  enum Kind { kBoundary, kNamespace, kMutex } kind = kBoundary;
  int process = 0;
  std::size_t object = 0;      // namespace or mutex index
  std::uint32_t label = 0;     // a boundary's
};

struct LockState {
  bool privateNamespaces = true;  // Windows from Vista on; Wine has none
  bool integrityLabels = true;    // Windows 7 on; Wine 8 has none
  int process = kThisProcess;     // who makes the calls now
  std::map<int, std::uint32_t> integrity;  // by process; High when unset
  std::vector<LockNamespaceObject> namespaces;
  std::vector<LockMutexObject> mutexes;
  std::map<std::uintptr_t, LockHandle> handles;
  std::string mutexName;
  std::function<void()> wait;
  std::uintptr_t next = 0xB000;
};

LockState& Lock() {
  static LockState state;
  return state;
}

Status Answered(std::size_t record, Status rc) {
  W().calls[record].result = rc;
  return rc;
}

std::uint32_t IntegrityOf(int process) {
  auto it = Lock().integrity.find(process);
  return it == Lock().integrity.end() ? kIntegrityHigh : it->second;
}

std::uintptr_t NewHandle(const LockHandle& handle) {
  const std::uintptr_t raw = Lock().next++;
  Lock().handles[raw] = handle;
  return raw;
}

// The namespace a boundary of this label finds, if any.
std::size_t FindNamespace(std::uint32_t label) {
  for (std::size_t i = 0; i < Lock().namespaces.size(); ++i) {
    const LockNamespaceObject& space = Lock().namespaces[i];
    if (space.alive && space.label == label) return i + 1;
  }
  return 0;
}

void CloseHandle(std::uintptr_t raw, bool destroy) {
  auto it = Lock().handles.find(raw);
  if (it == Lock().handles.end()) return;
  const LockHandle handle = it->second;
  Lock().handles.erase(it);
  if (handle.kind == LockHandle::kNamespace) {
    LockNamespaceObject& space = Lock().namespaces[handle.object];
    if (destroy || space.maker == handle.process) space.alive = false;
  } else if (handle.kind == LockHandle::kMutex) {
    // Closed while held: abandoned, which a waiter takes.
    LockMutexObject& mutex = Lock().mutexes[handle.object];
    if (mutex.owner == raw) mutex.owner = 0;
  }
}

// The namespace this process has open most recently, 0 for none: where a
// name with the alias's prefix is looked up.
std::size_t OpenNamespaceOf(int process) {
  std::size_t found = 0;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.kind == LockHandle::kNamespace && handle.process == process) {
      found = handle.object + 1;
    }
  }
  return found;
}

bool AnyMutexHeld() {
  for (const LockMutexObject& mutex : Lock().mutexes) {
    if (mutex.owner != 0) return true;
  }
  return false;
}

}  // namespace

void ResetSwitchLock() { Lock() = LockState(); }

void AsProcess(int process, const std::function<void()>& calls) {
  const int was = Lock().process;
  Lock().process = process;
  calls();
  Lock().process = was;
}

void EndProcess(int process) {
  std::vector<std::uintptr_t> own;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.process == process) own.push_back(raw);
  }
  for (std::uintptr_t raw : own) CloseHandle(raw, false);
}

void SetProcessIntegrity(int process, std::uint32_t level) { Lock().integrity[process] = level; }

namespace {

// process holds the lock's mutex: in the namespace of this label it finds
// or makes, or under the global name where there are no namespaces.
void HoldLockAs(int process, std::uint32_t label) {
  std::size_t space = 0;
  std::string name = "Global\\Velmora.Switch";
  if (Lock().privateNamespaces) {
    space = FindNamespace(label);
    if (space == 0) {
      Lock().namespaces.push_back({label, process, true});
      space = Lock().namespaces.size();
      NewHandle({LockHandle::kNamespace, process, space - 1, 0});
    }
    name = "Velmora\\Switch";
  }
  std::size_t index = Lock().mutexes.size();
  for (std::size_t i = 0; i < Lock().mutexes.size(); ++i) {
    if (Lock().mutexes[i].space == space && Lock().mutexes[i].name == name) index = i;
  }
  if (index == Lock().mutexes.size()) Lock().mutexes.push_back({name, space, 0});
  const std::uintptr_t raw = NewHandle({LockHandle::kMutex, process, index, 0});
  if (Lock().mutexes[index].owner == 0) Lock().mutexes[index].owner = raw;
}

}  // namespace

void SquatLockNamespace(int process, std::uint32_t label) { HoldLockAs(process, label); }

void HoldSwitchLockElsewhere(bool held) {
  if (held) {
    HoldLockAs(kElsewhere, kIntegrityHigh);
  } else {
    EndProcess(kElsewhere);
  }
}

bool SwitchLockHeld() { return AnyMutexHeld(); }
void OnSwitchLockWait(std::function<void()> wait) { Lock().wait = std::move(wait); }
void SetPrivateNamespaces(bool present) { Lock().privateNamespaces = present; }
void SetIntegrityLabels(bool present) { Lock().integrityLabels = present; }

void MakeLockNamespaceElsewhere(bool made) {
  if (!made) {
    EndProcess(kElsewhere);
    return;
  }
  AsProcess(kElsewhere, [] {
    const std::size_t index = Lock().namespaces.size();
    Lock().namespaces.push_back({kIntegrityHigh, kElsewhere, true});
    NewHandle({LockHandle::kNamespace, kElsewhere, index, 0});
  });
}

std::string SwitchLockName() { return Lock().mutexName; }

std::size_t OpenLockHandleCount() {
  std::size_t count = 0;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.process == kThisProcess) ++count;
  }
  return count;
}

int SwitchLockHolder() {
  for (const LockMutexObject& mutex : Lock().mutexes) {
    if (mutex.owner != 0) return Lock().handles.at(mutex.owner).process;
  }
  return 0;
}

std::size_t LiveLockNamespaces() {
  std::size_t count = 0;
  for (const LockNamespaceObject& space : Lock().namespaces) count += space.alive ? 1 : 0;
  return count;
}

}  // namespace platform::memory

namespace platform {

using memory::Lock;

Status CreateAdministratorsBoundary(const char16_t* name, LockBoundary* out) {
  *out = {};
  Call call{"CreateAdministratorsBoundary", 0, memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  // Wine 8's answer.
  if (!Lock().privateNamespaces) return memory::Answered(kErrorModNotFound);
  *out = static_cast<LockBoundary>(
      memory::NewHandle({memory::LockHandle::kBoundary, Lock().process, 0, 0}));
  return kErrorSuccess;
}

Status AddHighIntegrityLabel(LockBoundary* boundary) {
  Call call{"AddHighIntegrityLabel", memory::Raw(*boundary), {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  if (!Lock().integrityLabels) return memory::Answered(kErrorProcNotFound);
  auto it = Lock().handles.find(memory::Raw(*boundary));
  if (it == Lock().handles.end()) return memory::Answered(kErrorInvalidParameter);
  it->second.label = memory::kIntegrityHigh;
  return kErrorSuccess;
}

void DeleteBoundary(LockBoundary boundary) {
  W().calls.push_back(Call{"DeleteBoundary", memory::Raw(boundary), {}, 0, 0, {}, 0});
  Lock().handles.erase(memory::Raw(boundary));
}

Status CreateLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out) {
  *out = {};
  Call call{"CreateLockNamespace", memory::Raw(boundary), memory::NarrowName(alias), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::uint32_t label = Lock().handles.at(memory::Raw(boundary)).label;
  if (memory::FindNamespace(label) != 0) return memory::Answered(kErrorAlreadyExists);
  // Only at the maker's own integrity level or below.
  if (label > memory::IntegrityOf(Lock().process)) return memory::Answered(kErrorAccessDenied);
  const std::size_t index = Lock().namespaces.size();
  Lock().namespaces.push_back({label, Lock().process, true});
  *out = static_cast<LockNamespace>(
      memory::NewHandle({memory::LockHandle::kNamespace, Lock().process, index, 0}));
  return kErrorSuccess;
}

Status OpenLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out) {
  *out = {};
  Call call{"OpenLockNamespace", memory::Raw(boundary), memory::NarrowName(alias), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::size_t found = memory::FindNamespace(Lock().handles.at(memory::Raw(boundary)).label);
  if (found == 0) return memory::Answered(kErrorFileNotFound);
  *out = static_cast<LockNamespace>(
      memory::NewHandle({memory::LockHandle::kNamespace, Lock().process, found - 1, 0}));
  return kErrorSuccess;
}

void CloseLockNamespace(LockNamespace space) {
  W().calls.push_back(Call{"CloseLockNamespace", memory::Raw(space), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(space), false);
}

void DestroyLockNamespace(LockNamespace space) {
  W().calls.push_back(Call{"DestroyLockNamespace", memory::Raw(space), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(space), true);
}

Status OpenLockMutex(const char16_t* name, LockMutex* out) {
  *out = {};
  const std::string narrow = memory::NarrowName(name);
  Call call{"OpenLockMutex", 0, narrow, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  // A name inside the namespace means something only while one is open.
  const bool global = narrow.rfind("Global\\", 0) == 0;
  const std::size_t space = global ? 0 : memory::OpenNamespaceOf(Lock().process);
  if (!global && space == 0) return memory::Answered(kErrorPathNotFound);
  std::size_t index = Lock().mutexes.size();
  for (std::size_t i = 0; i < Lock().mutexes.size(); ++i) {
    if (Lock().mutexes[i].space == space && Lock().mutexes[i].name == narrow) index = i;
  }
  if (index == Lock().mutexes.size()) Lock().mutexes.push_back({narrow, space, 0});
  Lock().mutexName = narrow;
  *out = static_cast<LockMutex>(
      memory::NewHandle({memory::LockHandle::kMutex, Lock().process, index, 0}));
  return kErrorSuccess;
}

Status WaitForLockMutex(LockMutex mutex, std::uint32_t timeoutMs) {
  Call call{"WaitForLockMutex", memory::Raw(mutex), {}, timeoutMs, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::LockState& lock = Lock();
  const std::size_t record = W().calls.size() - 1;
  const std::size_t object = lock.handles.at(memory::Raw(mutex)).object;
  const int process = lock.process;
  if (lock.mutexes[object].owner != 0 && lock.wait) {
    const auto wait = lock.wait;  // it may set another, and make calls of its own
    wait();
    lock.process = process;
  }
  if (lock.mutexes[object].owner != 0) return memory::Answered(record, kErrorTimeout);
  lock.mutexes[object].owner = memory::Raw(mutex);
  return kErrorSuccess;
}

void ReleaseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"ReleaseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  auto it = Lock().handles.find(memory::Raw(mutex));
  if (it == Lock().handles.end()) return;
  memory::LockMutexObject& object = Lock().mutexes[it->second.object];
  if (object.owner == memory::Raw(mutex)) object.owner = 0;
}

// No time passes: the rounds are bounded by their number.
void PauseBeforeRetry() { W().calls.push_back(Call{"PauseBeforeRetry", 0, {}, 0, 0, {}, 0}); }

void CloseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"CloseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(mutex), false);
}

void SetHandleWait(HandleWait /*wait*/) {}

bool LoadDllsFromSystemFolderOnly() { return true; }

}  // namespace platform

// ---------------------------------------------------------------------------
// Names as Windows compares them, and a value looked at without its data.

namespace platform {

// CompareStringOrdinal's ignore-case: each UTF-16 unit in capitals by
// Unicode's simple mapping (the C.UTF-8 locale has it), surrogates as they are.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
#ifdef _WIN32
  const auto upper = [](char16_t c) {
    return static_cast<char16_t>(reinterpret_cast<std::uintptr_t>(
        ::CharUpperW(reinterpret_cast<wchar_t*>(static_cast<std::uintptr_t>(c)))));
  };
#else
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const auto upper = [](char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    return static_cast<char16_t>(::towupper_l(static_cast<wint_t>(c), utf8));
  };
#endif
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

Status QueryValueSize(Key key, const char16_t* valueName, std::uint32_t* type,
                      std::uint32_t* bytes) {
  *type = 0;
  *bytes = 0;
  const std::string name = valueName ? memory::NarrowName(valueName) : "";
  Call call{"RegQueryValueSize", Raw(key), name, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().open.find(key);
  Status rc = kErrorSuccess;
  if (it == W().open.end()) {
    rc = kErrorInvalidParameter;
  } else {
    auto value = it->second->values.find(memory::Fold(name));
    if (value == it->second->values.end()) {
      rc = kErrorFileNotFound;
    } else if (value->second.second.readError != kErrorSuccess) {
      rc = value->second.second.readError;
    } else {
      *type = value->second.second.type;
      *bytes = static_cast<std::uint32_t>(value->second.second.data.size());
    }
  }
  W().calls.back().result = rc;
  return rc;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Application log's record of each switch, and the audit policy.

namespace platform::memory {
namespace {

struct SwitchRecordState {
  std::vector<ReportedEvent> events;
  std::u16string runningAccount = u"TESTPC\\admin";
  // Until a test signs somebody in, the session cannot be asked.
  Status sessionAnswer = kErrorFileNotFound;
  std::u16string sessionUser;
  std::u16string sessionDomain;
  Status auditAnswer = kErrorSuccess;
  bool failuresAudited = true;
};

SwitchRecordState& RecordState() {
  static SwitchRecordState state;
  return state;
}

}  // namespace

void ResetSwitchRecord() { RecordState() = SwitchRecordState(); }
const std::vector<ReportedEvent>& ReportedEvents() { return RecordState().events; }
void SetRunningAccount(const std::u16string& name) { RecordState().runningAccount = name; }
void SetSessionUser(const std::u16string& user, const std::u16string& domain) {
  RecordState().sessionAnswer = kErrorSuccess;
  RecordState().sessionUser = user;
  RecordState().sessionDomain = domain;
}
void SetFailureAuditing(Status answer, bool audited) {
  RecordState().auditAnswer = answer;
  RecordState().failuresAudited = audited;
}

}  // namespace platform::memory

namespace platform {

Status RunningAccountName(Buffer<char16_t>* name) {
  name->Clear();
  if (Status injected = memory::Record(Call{"RunningAccountName", 0, {}, 0, 0, {}, 0})) {
    return injected;
  }
  return name->Assign(memory::RecordState().runningAccount) ? kErrorSuccess : kErrorOutOfMemory;
}

Status SessionUser(Buffer<char16_t>* user, Buffer<char16_t>* domain) {
  user->Clear();
  domain->Clear();
  Call call{"SessionUser", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::SwitchRecordState& state = memory::RecordState();
  if (state.sessionAnswer != kErrorSuccess) {
    W().calls.back().result = state.sessionAnswer;
    return state.sessionAnswer;
  }
  return user->Assign(state.sessionUser) && domain->Assign(state.sessionDomain)
             ? kErrorSuccess
             : kErrorOutOfMemory;
}

Status ReportSwitchEvent(std::uint16_t type, std::uint32_t eventId, const char16_t* const* strings,
                         std::uint16_t count) {
  memory::ReportedEvent event{type, eventId, {}, memory::W().clock};
  for (std::uint16_t i = 0; i < count; ++i) event.strings.emplace_back(strings[i]);
  Call call{"ReportSwitchEvent", 0, {}, type, eventId, {}, 0};
  // Only an event the log took is in it.
  if (Status injected = memory::Record(call)) return injected;
  memory::RecordState().events.push_back(event);
  return kErrorSuccess;
}

Status LogonFailuresAudited(bool* audited) {
  *audited = false;
  if (Status injected = memory::Record(Call{"LogonFailuresAudited", 0, {}, 0, 0, {}, 0})) {
    return injected;
  }
  W().calls.back().result = memory::RecordState().auditAnswer;
  if (memory::RecordState().auditAnswer == kErrorSuccess) *audited = memory::RecordState().failuresAudited;
  return memory::RecordState().auditAnswer;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// What the logon check was given.

namespace platform::memory {

std::vector<std::u16string>& LogonPasswordsGiven() {
  static std::vector<std::u16string> passwords;
  return passwords;
}

const std::vector<std::u16string>& LogonPasswords() { return LogonPasswordsGiven(); }

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// What else may sign on through Winlogon's values.

namespace platform {

Status QuerySubKeyCount(Key key, std::uint32_t* subKeys) {
  *subKeys = 0;
  Call call{"RegQuerySubKeyCount", memory::Raw(key), {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = memory::W().open.find(key);
  if (it == memory::W().open.end()) {
    memory::W().calls.back().result = kErrorInvalidParameter;
    return kErrorInvalidParameter;
  }
  *subKeys = static_cast<std::uint32_t>(it->second->children.size());
  return kErrorSuccess;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Application log read back.

namespace platform::memory {
namespace {

Status& ApplicationLogAnswer() {
  static Status answer = kErrorSuccess;
  return answer;
}

}  // namespace

void ResetApplicationLog() { ApplicationLogAnswer() = kErrorSuccess; }
void SetApplicationLogAnswer(Status status) { ApplicationLogAnswer() = status; }
void AddReportedEvent(const ReportedEvent& event) { RecordState().events.push_back(event); }

}  // namespace platform::memory

namespace platform {

Status ReadNewestSwitchEvent(SwitchEvent* event) {
  *event = SwitchEvent{};
  Call call{"ReadNewestSwitchEvent", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  Status rc = memory::ApplicationLogAnswer();
  const auto& events = memory::RecordState().events;
  if (rc == kErrorSuccess && events.empty()) rc = kErrorNoMoreItems;
  if (rc == kErrorSuccess) {
    const memory::ReportedEvent& newest = events.back();
    event->time = newest.time;
    event->eventId = newest.eventId;
    // Strings past those given read as empty, as the log renders them.
    const auto string = [&](std::size_t i) {
      return i < newest.strings.size() ? std::u16string_view(newest.strings[i])
                                       : std::u16string_view();
    };
    if (!event->program.Assign(string(1)) || !event->runner.Assign(string(2)) ||
        !event->account.Assign(string(3))) {
      rc = kErrorOutOfMemory;
    }
  }
  memory::W().calls.back().result = rc;
  return rc;
}

}  // namespace platform
