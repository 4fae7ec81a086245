// The registry room's WriteString against the in-memory registry: the stored
// bytes are the first line of the value and one NUL, a value name with a NUL
// is refused before any registry call, and every key opened is closed again.
#include "FuzzCheck.h"
#include "support/MemoryPlatform.h"
#include "registry/Registry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;

// Real keys most of the time, so that most inputs get as far as the write.
struct Place {
  platform::Key root;
  const char* subKey;
};
const Place kPlaces[] = {
    {mem::kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"},
    {mem::kHkeyCurrentUser, "Software\\Velmora"},
    {platform::Key{0x80000003u}, ""},
    {mem::kHkeyCurrentUser, ""},
};

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  mem::Reset();

  const std::uint8_t choice = in.ConsumeIntegral<std::uint8_t>();
  // A key's path is a C string: it ends at its first NUL.
  const std::string tail = in.ConsumeRandomLengthString(64).c_str();
  const Place& place = kPlaces[choice % 4];
  const std::string path =
      (choice & 0x04) ? place.subKey + (tail.empty() ? std::string() : "\\" + tail) : place.subKey;
  const std::string valueName = in.ConsumeRandomLengthString(32);
  const auto view = (choice & 0x08) ? registry::View::Registry64 : registry::View::Own;
  // Now and then a refusing key or a failing call, to walk the error paths.
  if (choice & 0x10) mem::SetKeyReadOnly(mem::kHkeyCurrentUser, "Software\\Velmora");
  if (choice & 0x20) mem::FailCall((choice >> 6) & 1, platform::kErrorAccessDenied);
  const std::string value = in.ConsumeRemainingBytesAsString();

  const platform::Status result =
      registry::WriteString({place.root, path.c_str(), view}, valueName, value);

  FUZZ_CHECK(mem::OpenKeyCount() == 0);
  const std::vector<mem::Call> calls = mem::StoreCalls();
  if (HoldsNul(valueName)) {
    FUZZ_CHECK(result == platform::kErrorBadPathname);
    FUZZ_CHECK(mem::Calls().empty());
    return 0;
  }

  // One key opened; when that worked, one value set on it, and it closed.
  FUZZ_CHECK(!calls.empty());
  const mem::Call& create = calls[0];
  FUZZ_CHECK(create.op == "RegCreateKey");
  FUZZ_CHECK((create.arg2 & platform::kKeyWrite) == platform::kKeyWrite);
  FUZZ_CHECK((create.arg2 & platform::kKeyWow64_64Key) ==
             (view == registry::View::Registry64 ? platform::kKeyWow64_64Key : 0u));
  if (create.result != 0) {
    FUZZ_CHECK(calls.size() == 1);
    FUZZ_CHECK(result == create.result);
    return 0;
  }
  FUZZ_CHECK(calls.size() == 3);
  const mem::Call* set = &calls[1];
  FUZZ_CHECK(set->op == "RegSetValue");
  FUZZ_CHECK(calls[2].op == "RegCloseKey");
  FUZZ_CHECK(calls[2].key == set->key);
  FUZZ_CHECK(set->key != create.key);

  FUZZ_CHECK(result == set->result);
  FUZZ_CHECK(set->name == valueName);
  FUZZ_CHECK(set->arg1 == platform::kRegSz);
  FUZZ_CHECK(!set->nullData);
  FUZZ_CHECK(set->arg2 == set->data.size());
  // A prefix of the value with no CR LF and no NUL, then exactly one NUL.
  const std::string& stored = set->data;
  FUZZ_CHECK(!stored.empty() && stored.back() == '\0');
  const std::string kept = stored.substr(0, stored.size() - 1);
  FUZZ_CHECK(!HoldsNul(kept));
  FUZZ_CHECK(kept.find("\r\n") == std::string::npos);
  FUZZ_CHECK(value.compare(0, kept.size(), kept) == 0);
  const std::string after = value.substr(kept.size());
  FUZZ_CHECK(after.empty() || after[0] == '\0' || after.compare(0, 2, "\r\n") == 0);
  return 0;
}
