// The in-memory Windows: reset, the calls it recorded, faults over a range of calls.
#include "MemoryWorld.h"

namespace platform {
namespace memory {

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

}  // namespace memory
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

}  // namespace platform
