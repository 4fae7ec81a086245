// Counts the platform calls one Apply and one Cancel make, from the record of
// the in-memory platform. Prints name,count lines per action and operation.
#include "autologon/AutoLogon.h"
#include "support/MemoryPlatform.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

void Report(const char* action) {
  std::map<std::string, int> counts;
  int total = 0;
  for (const auto& call : platform::memory::StoreCalls()) {
    ++counts[call.op];
    ++total;
  }
  // The switch lock's calls and the switch's record are platform calls too.
  for (const auto& call : platform::memory::Calls()) {
    if (call.op.find("Lock") == std::string::npos && call.op.find("Boundary") == std::string::npos &&
        call.op != "AddHighIntegrityLabel" && call.op != "RunningAccountName" &&
        call.op != "SessionUser" && call.op != "ReportSwitchEvent") {
      continue;
    }
    ++counts[call.op];
    ++total;
  }
  for (const auto& [op, count] : counts) std::printf("%s,%s,%d\n", action, op.c_str(), count);
  std::printf("%s,total,%d\n", action, total);
}

}  // namespace

int main() {
  namespace mem = platform::memory;
  mem::Reset();
  autologon::ApplyAutoLogon("bench", "pw", true);
  Report("apply-ticked");
  mem::Reset();
  autologon::ApplyAutoLogon("bench", "pw", false);
  Report("apply-unticked");
  mem::Reset();
  autologon::CancelAutoLogon();
  Report("cancel");
  return 0;
}
