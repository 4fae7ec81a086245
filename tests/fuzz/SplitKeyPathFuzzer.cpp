// SplitKeyPath on any bytes: what it returns must rebuild the path, and the
// root must come from the seven names only.
#include "FuzzCheck.h"
#include "support/MemoryPlatform.h"
#include "registry/Func_Reg.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const kRootNames[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The root handle a name stands for, worked out apart from the code under test.
std::uint32_t ExpectedRoot(const std::string& name) {
  for (std::uint32_t i = 0; i < 7; ++i) {
    if (EqualNoCase(name, kRootNames[i])) return 0x80000000u + i;
  }
  return 0;
}

// Whether the last byte is the trail byte of a code page 936 double-byte
// character, walking from the start as the code page requires.
bool LastIsTrailByte(const std::string& path) {
  std::size_t i = 0;
  while (i + 1 < path.size()) {
    const auto byte = static_cast<unsigned char>(path[i]);
    i += byte >= 0x81 && byte <= 0xFE ? 2 : 1;
  }
  return i != path.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  platform::memory::Reset();

  Func_Reg::RootKey root = 0xDEADBEEFu;
  Func_Reg::Text subKeyView = "stale";
  const bool ok = Func_Reg::SplitKeyPath(path, &root, &subKeyView);
  // The sub-key is a part of the caller's path, never memory of its own.
  FUZZ_CHECK(subKeyView.empty() || (subKeyView.data() >= path.data() &&
                                    subKeyView.data() + subKeyView.size() <=
                                        path.data() + path.size()));
  const std::string subKey(subKeyView);

  FUZZ_CHECK(ok == (root != 0));
  FUZZ_CHECK(platform::memory::StoreCalls().empty());

  // At most one trailing backslash goes, and only one that stands alone.
  std::string rest = path;
  if (!path.empty() && path.back() == '\\' && !LastIsTrailByte(path)) rest.pop_back();

  const std::size_t separator = rest.find('\\');
  const std::string rootName =
      separator == std::string::npos ? rest : rest.substr(0, separator);
  FUZZ_CHECK(root == ExpectedRoot(rootName));
  if (separator == std::string::npos) {
    FUZZ_CHECK(subKey.empty());
  } else {
    FUZZ_CHECK(rootName + "\\" + subKey == rest);
  }
  if (ok) {
    // The root part is a known name, so the path rebuilds from what came back.
    FUZZ_CHECK(EqualNoCase(rootName, kRootNames[root - 0x80000000u]));
    const std::string rebuilt = subKey.empty() && separator == std::string::npos
                                    ? rootName
                                    : rootName + "\\" + subKey;
    FUZZ_CHECK(rebuilt == rest);
  }
  return 0;
}
