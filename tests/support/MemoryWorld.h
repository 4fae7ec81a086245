// The in-memory Windows' shared state: its registry tree, secrets,
// accounts, calls and faults, which every part of the model reads. Tests
// include MemoryPlatform.h, never this.
#pragma once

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
// (MemoryRegistry.cpp).
std::string AsAnsiReads(const Value& value);
// The passwords LogonUser was given (MemoryLsaLogon.cpp), and the
// Application log's answer (MemoryEventLogs.cpp).
std::vector<std::u16string>& LogonPasswordsGiven();
void ResetApplicationLog();
// TickCount moves on by milliseconds (MemoryEventLogs.cpp).
void AdvanceTicks(std::uint64_t milliseconds);

// Shared by every part of the model: found with the parts' own helpers,
// as anonymous namespaces are.
namespace shared {

// 2024-01-02T03:04:05Z, the clock until a test sets it.
constexpr std::uint64_t kDefaultClock = 133486382450000000ull;

inline std::string Fold(const std::string& name) {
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

inline World& W() {
  static World world;
  return world;
}

inline Node* Root(Key root) {
  if (Raw(root) < 0x80000000u || Raw(root) > 0x80000006u) return nullptr;
  auto& slot = W().roots[root];
  if (!slot) slot = std::make_unique<Node>();
  return slot.get();
}

inline Node* Resolve(Key key) {
  if (Node* root = Root(key)) return root;
  auto it = W().open.find(key);
  return it == W().open.end() ? nullptr : it->second;
}

inline bool SplitPath(const std::string& path, std::vector<std::string>* parts) {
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
inline void Redirect(Key root, std::uint32_t access, std::vector<std::string>* parts) {
  if (!W().wow64 || root != kHkeyLocalMachine || (access & kKeyWow64_64Key)) return;
  if (parts->empty() || Fold((*parts)[0]) != "software") return;
  if (parts->size() > 1 && Fold((*parts)[1]) == "wow6432node") return;
  parts->insert(parts->begin() + 1, "WOW6432Node");
}

inline Node* Walk(Node* node, const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    auto it = node->children.find(Fold(part));
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

inline Status Record(Call call) {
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

inline Key NewHandle(Node* node) {
  const Key handle = static_cast<Key>(W().nextHandle);
  W().nextHandle += 4;
  W().open[handle] = node;
  return handle;
}

inline bool WantsWrite(std::uint32_t access) { return (access & 0x0006u) != 0; }

// Code page 936 both ways, strict: an unmappable character fails.
#ifdef _WIN32
inline bool ToCp936(const std::u16string& wide, std::string* out) {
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

inline bool FromCp936(const std::string& ansi, std::u16string* out) {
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
inline bool Iconv(const char* to, const char* from, const char* in, std::size_t inBytes,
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

inline bool ToCp936(const std::u16string& wide, std::string* out) {
  return Iconv("CP936", "UTF-16LE", reinterpret_cast<const char*>(wide.data()),
               wide.size() * sizeof(char16_t), out);
}

inline bool FromCp936(const std::string& ansi, std::u16string* out) {
  std::string bytes;
  out->clear();
  if (!Iconv("UTF-16LE", "CP936", ansi.data(), ansi.size(), &bytes)) return false;
  out->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  return true;
}
#endif


inline bool IsStringType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// The model keeps string values in code page 936, as the A calls wrote
// them; the registry itself holds UTF-16.
inline std::u16string WideOf(const Value& value) {
  std::u16string wide;
  if (IsStringType(value.type) && FromCp936(value.data, &wide)) return wide;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    wide += static_cast<char16_t>(static_cast<unsigned char>(value.data[i]) |
                                  static_cast<unsigned char>(value.data[i + 1]) << 8);
  }
  return wide;
}

inline std::string NarrowName(std::u16string_view name) {
  std::string narrow;
  for (char16_t c : name) narrow += static_cast<char>(c);
  return narrow;
}

// The last call recorded answers rc.
inline Status Answered(Status rc) {
  W().calls.back().result = rc;
  return rc;
}
}  // namespace shared
using namespace shared;
}  // namespace memory

using memory::Call;
using memory::Raw;
using memory::Node;
using memory::W;

}  // namespace platform
