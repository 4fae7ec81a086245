// Records of the Security log that finding the last start-up reads, through
// the in-memory platform: a log whose older records (each no logon, two
// seconds apart) end at the start, then 300 service logons, the window
// manager's and the font driver's, and the start-up's logon. Prints
// records_in_log,records_read lines.
#include "autologon/LastStartUp.h"
#include "support/MemoryPlatform.h"

#include <cstdint>
#include <cstdio>

namespace {

namespace mem = platform::memory;

constexpr std::uint64_t kSecond = 10000000;
constexpr std::uint64_t kBoot = 133590240000000000;  // 2024-05-01T08:00:00Z

void Measure(std::uint64_t olderRecords) {
  mem::Reset();
  mem::SetBootTime(kBoot);
  mem::SystemEvent started;
  started.time = kBoot;
  mem::AddSystemEvent(started);
  mem::FillSecurityLog({olderRecords, kBoot - olderRecords * 2 * kSecond, 2 * kSecond, 0});
  std::uint64_t records = olderRecords;
  for (std::uint64_t i = 0; i < 300; ++i, ++records) {
    mem::LoggedEvent service;
    service.time = kBoot + (i + 1) * 1000;
    service.logonType = 5;
    service.processName = u"C:\\Windows\\System32\\services.exe";
    mem::AddLoggedEvent(service);
  }
  for (const char16_t* sid : {u"S-1-5-90-0-1", u"S-1-5-96-0-1"}) {
    mem::LoggedEvent system;
    system.time = kBoot + 20 * kSecond;
    system.targetUserSid = sid;
    mem::AddLoggedEvent(system);
    ++records;
  }
  mem::LoggedEvent logon;
  logon.time = kBoot + 21 * kSecond;
  logon.targetUserName = u"kiosk";
  mem::AddLoggedEvent(logon);
  ++records;
  autologon::LastStartUp last;
  autologon::ReadLastStartUp(&last);
  std::printf("%llu,%llu%s\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(mem::SecurityRecordsRead()),
              last.read == autologon::StartUpRead::Read ? "" : ",not found");
}

}  // namespace

int main() {
  std::printf("records_in_log,records_read\n");
  for (std::uint64_t older : {1000ull, 100000ull, 1000000ull, 4000000ull}) Measure(older);
  return 0;
}
