// The last start-up's logon: the reader against a modelled Security log, the
// query and the rendered values against the layout Microsoft documents for
// events 4624 and 4625, and what status prints of it.
#include "autologon/AutoLogonState.h"
#include "autologon/LastStartUp.h"
#include "cli/CommandLine.h"
#include "cli/Run.h"
#include "cli/StartUpReport.h"
#include "cli/StatusReport.h"
#include "platform/LogonEventQuery.h"
#include "platform/UtcTime.h"

#include "support/MemoryPlatform.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
namespace ev = platform::eventlog;
using autologon::LastStartUp;
using autologon::LogonReason;
using autologon::StartUpRead;
using cli::Language;

constexpr std::uint64_t kSecond = 10000000;
// 2024-05-01T08:00:00Z
constexpr std::uint64_t kBoot = 133590240000000000;

using testing_support::Contains;
using testing_support::Narrow;

mem::LoggedEvent Logon(std::uint64_t time, std::uint32_t eventId, std::u16string user,
                       std::uint32_t status = 0, std::uint32_t subStatus = 0) {
  mem::LoggedEvent event;
  event.time = time;
  event.eventId = eventId;
  event.targetUserName = std::move(user);
  event.targetDomainName = u"KIOSK-01";
  event.status = status;
  event.subStatus = subStatus;
  if (eventId == 4625) event.targetUserSid = u"S-1-0-0";
  return event;
}

// Winlogon logs these on interactively at every start before anyone.
std::vector<mem::LoggedEvent> SystemLogons(std::uint64_t at) {
  mem::LoggedEvent dwm = Logon(at, 4624, u"DWM-1");
  dwm.targetDomainName = u"Window Manager";
  dwm.targetUserSid = u"S-1-5-90-0-1";
  mem::LoggedEvent umfd = Logon(at, 4624, u"UMFD-1");
  umfd.targetDomainName = u"Font Driver Host";
  umfd.targetUserSid = u"S-1-5-96-0-1";
  return {dwm, umfd};
}

class LastStartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem::Reset();
    mem::SetBootTime(kBoot);
  }
};

// ---------------------------------------------------------------------------
// The reader against a modelled log

struct ReaderCase {
  const char* name;
  std::vector<mem::LoggedEvent> log;
  platform::Status answer;
  StartUpRead read;
  bool loggedOn;
  const char16_t* user;  // with its domain, DOMAIN\name
  LogonReason reason;
  std::uint32_t status;
  // The System log's records of a start, what it answers, what the clock
  // says (now less the time since start), and the bound expected.
  std::vector<mem::SystemEvent> starts = {};
  platform::Status startAnswer = 0;
  std::uint64_t clockBoot = kBoot;
  std::uint64_t bootTime = kBoot;
};

std::vector<mem::LoggedEvent> With(std::vector<mem::LoggedEvent> log,
                                   std::vector<mem::LoggedEvent> more) {
  log.insert(log.end(), more.begin(), more.end());
  return log;
}

mem::LoggedEvent ByProcess(mem::LoggedEvent event, std::u16string process) {
  event.processName = std::move(process);
  return event;
}

mem::LoggedEvent ByLogonProcess(mem::LoggedEvent event, std::u16string logonProcess) {
  event.logonProcessName = std::move(logonProcess);
  return event;
}

mem::LoggedEvent OfType(mem::LoggedEvent event, std::uint32_t type) {
  event.logonType = type;
  return event;
}

mem::SystemEvent OsStarted(std::uint64_t time) {
  mem::SystemEvent event;
  event.time = time;
  return event;
}

mem::SystemEvent BootType(std::uint64_t time, std::uint32_t bootType) {
  mem::SystemEvent event;
  event.time = time;
  event.provider = u"Microsoft-Windows-Kernel-Boot";
  event.eventId = 27;
  event.bootType = bootType;
  return event;
}

// The window manager and font driver logons of sessions after the first,
// many of them (each remote or switched session makes its own).
std::vector<mem::LoggedEvent> LaterSessionsSystemLogons(std::uint64_t from, int count) {
  std::vector<mem::LoggedEvent> logons;
  for (int i = 0; i < count; ++i) {
    const std::u16string session = std::u16string(1, static_cast<char16_t>(u'2' + i / 2 % 8)) +
                                   std::u16string(1, static_cast<char16_t>(u'0' + i / 16));
    mem::LoggedEvent event = Logon(from + static_cast<std::uint64_t>(i) * kSecond, 4624,
                                   (i % 2 == 0 ? u"DWM-" : u"UMFD-") + session);
    event.targetDomainName = i % 2 == 0 ? u"Window Manager" : u"Font Driver Host";
    event.targetUserSid = (i % 2 == 0 ? u"S-1-5-90-0-" : u"S-1-5-96-0-") + session;
    logons.push_back(event);
  }
  return logons;
}

const std::vector<ReaderCase>& ReaderCases() {
  const std::uint64_t at = kBoot + 20 * kSecond;
  static const std::vector<ReaderCase> cases = {
      {"logged on after the start", With(SystemLogons(at - kSecond), {Logon(at, 4624, u"kiosk")}),
       0, StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0},
      {"wrong password", {Logon(at, 4625, u"kiosk", 0xC000006A)}, 0, StartUpRead::Read, false,
       u"KIOSK-01\\kiosk", LogonReason::WrongPassword, 0xC000006A},
      {"generic status with the wrong-password sub-status",
       {Logon(at, 4625, u"kiosk", 0xC000006D, 0xC000006A)}, 0, StartUpRead::Read, false,
       u"KIOSK-01\\kiosk", LogonReason::WrongPassword, 0xC000006A},
      {"no such user", {Logon(at, 4625, u"kiosk", 0xC000006D, 0xC0000064)}, 0,
       StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::NoSuchUser, 0xC0000064},
      {"no such user as the status", {Logon(at, 4625, u"kiosk", 0xC0000064)}, 0,
       StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::NoSuchUser, 0xC0000064},
      {"password expired", {Logon(at, 4625, u"kiosk", 0xC0000071)}, 0, StartUpRead::Read, false,
       u"KIOSK-01\\kiosk", LogonReason::PasswordExpired, 0xC0000071},
      {"password expired as the sub-status", {Logon(at, 4625, u"kiosk", 0xC000006E, 0xC0000071)},
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::Other, 0xC000006E},
      {"account disabled", {Logon(at, 4625, u"kiosk", 0xC0000072)}, 0, StartUpRead::Read, false,
       u"KIOSK-01\\kiosk", LogonReason::AccountDisabled, 0xC0000072},
      {"account locked out", {Logon(at, 4625, u"kiosk", 0xC0000234)}, 0, StartUpRead::Read,
       false, u"KIOSK-01\\kiosk", LogonReason::AccountLocked, 0xC0000234},
      {"another status", {Logon(at, 4625, u"kiosk", 0xC000015B)}, 0, StartUpRead::Read, false,
       u"KIOSK-01\\kiosk", LogonReason::Other, 0xC000015B},
      {"the generic status without a sub-status", {Logon(at, 4625, u"kiosk", 0xC000006D)}, 0,
       StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::Other, 0xC000006D},
      {"a success older than the start is ignored", {Logon(kBoot - kSecond, 4624, u"old")}, 0,
       StartUpRead::NoEvent, false, u"", LogonReason::None, 0},
      {"a failure after an older success",
       {Logon(kBoot - 90 * kSecond, 4624, u"old"), Logon(at, 4625, u"kiosk", 0xC0000072)}, 0,
       StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::AccountDisabled, 0xC0000072},
      {"a logon at the very instant of the start counts", {Logon(kBoot, 4624, u"kiosk")}, 0,
       StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0},
      {"types 2 and 11 from another logon process, types 10 and 3 at the console: ignored",
       {ByLogonProcess(Logon(at, 4624, u"svc"), u"Advapi  "),
        ByLogonProcess(Logon(at, 4625, u"x", 0xC000006A), u"seclogo"),
        ByLogonProcess(Logon(at, 4624, u"y"), u"-"), ByLogonProcess(Logon(at, 4624, u"z"), u""),
        ByLogonProcess(OfType(Logon(at, 4624, u"runas"), 11), u"Advapi  "),
        OfType(Logon(at, 4624, u"rdp"), 10), OfType(Logon(at, 4624, u"net"), 3)},
       0, StartUpRead::NoEvent, false, u"", LogonReason::None, 0},
      // When no domain controller answers at start-up, a domain account logs
      // on with its cached credentials: logon type 11.
      {"a domain account's cached logon at the console is the start-up's",
       With(SystemLogons(at - kSecond),
            {OfType(Logon(at, 4625, u"cached", 0xC000006A), 11),
             Logon(at + 60 * kSecond, 4624, u"admin")}),
       0, StartUpRead::Read, false, u"KIOSK-01\\cached", LogonReason::WrongPassword, 0xC000006A},
      {"a cached logon that succeeded",
       {OfType(Logon(at, 4624, u"cached"), 11)}, 0, StartUpRead::Read, true,
       u"KIOSK-01\\cached", LogonReason::None, 0},
      {"User32 in any case, padded or not",
       {ByLogonProcess(Logon(at, 4624, u"kiosk"), u"user32")}, 0, StartUpRead::Read, true,
       u"KIOSK-01\\kiosk", LogonReason::None, 0},
      {"only the window manager and font driver logons", SystemLogons(at), 0,
       StartUpRead::NoEvent, false, u"", LogonReason::None, 0},
      {"several attempts: the first after the start is the one",
       With(SystemLogons(at - kSecond),
            {Logon(at, 4625, u"kiosk", 0xC000006D, 0xC000006A),
             Logon(at + 60 * kSecond, 4625, u"kiosk", 0xC0000234),
             Logon(at + 90 * kSecond, 4624, u"admin")}),
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::WrongPassword, 0xC000006A},
      {"the same, logged in another order",
       {Logon(at + 90 * kSecond, 4624, u"admin"), Logon(at, 4624, u"kiosk"),
        Logon(at + 60 * kSecond, 4625, u"kiosk", 0xC0000234)},
       0, StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0},
      {"a name without a domain, and the log's dash for none",
       {[&] {
         mem::LoggedEvent event = Logon(at, 4625, u"nobody", 0xC0000064);
         event.targetDomainName = u"-";
         return event;
       }()},
       0, StartUpRead::Read, false, u"nobody", LogonReason::NoSuchUser, 0xC0000064},
      {"an empty log", {}, 0, StartUpRead::NoEvent, false, u"", LogonReason::None, 0},
      {"access denied", {Logon(at, 4624, u"kiosk")}, platform::kErrorAccessDenied,
       StartUpRead::AccessDenied, false, u"", LogonReason::None, 0},
      {"no event log API", {Logon(at, 4624, u"kiosk")}, platform::kErrorCallNotImplemented,
       StartUpRead::NoEventLogApi, false, u"", LogonReason::None, 0},
      {"no wevtapi.dll", {}, platform::kErrorModNotFound, StartUpRead::NoEventLogApi, false, u"",
       LogonReason::None, 0},
      {"no such function in it", {}, platform::kErrorProcNotFound, StartUpRead::NoEventLogApi,
       false, u"", LogonReason::None, 0},
      {"another error", {}, 1717, StartUpRead::Failed, false, u"", LogonReason::None, 0},

      // Found from the start forward, however many logons follow.
      {"the start-up's 4625 behind 40 window manager and font driver logons, then an "
       "administrator's",
       With(With(SystemLogons(at - kSecond), {Logon(at, 4625, u"kiosk", 0xC000006D, 0xC000006A)}),
            With(LaterSessionsSystemLogons(at + 100 * kSecond, 40),
                 {Logon(at + 600 * kSecond, 4624, u"admin")})),
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::WrongPassword, 0xC000006A,
       {OsStarted(kBoot)}},
      {"the start-up's 4625 behind an administrator's logon, then 40 window manager and font "
       "driver logons",
       With(With(SystemLogons(at - kSecond), {Logon(at, 4625, u"kiosk", 0xC000006D, 0xC000006A),
                                              Logon(at + 60 * kSecond, 4624, u"admin")}),
            LaterSessionsSystemLogons(at + 100 * kSecond, 40)),
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::WrongPassword, 0xC000006A,
       {OsStarted(kBoot)}},

      // The bound: the System log's own record of the start.
      {"a Fast Startup: the hybrid boot is the start, not the full start days before",
       With({Logon(kBoot - 3 * 86400 * kSecond + 30 * kSecond, 4624, u"admin")},
            With(SystemLogons(at - kSecond), {Logon(at, 4625, u"kiosk", 0xC0000072)})),
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::AccountDisabled, 0xC0000072,
       {OsStarted(kBoot - 3 * 86400 * kSecond), BootType(kBoot - 3 * 86400 * kSecond, 0),
        BootType(kBoot, 1)},
       0, kBoot - 3 * 86400 * kSecond, kBoot},
      {"a full start that Windows 7 records without a boot type",
       With({Logon(kBoot - 600 * kSecond, 4624, u"admin")}, {Logon(at, 4624, u"kiosk")}), 0,
       StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0, {OsStarted(kBoot)}, 0,
       kBoot - 3600 * kSecond, kBoot},
      {"a resume from hibernation restores the session: no start-up",
       With({Logon(at, 4624, u"kiosk")}, {Logon(kBoot + 7200 * kSecond, 4624, u"admin")}), 0,
       StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0,
       {OsStarted(kBoot), BootType(kBoot, 0), BootType(kBoot + 3600 * kSecond, 2)}},
      {"a boot type record without its type is no bound",
       {Logon(at, 4624, u"kiosk"), Logon(kBoot + 7200 * kSecond, 4624, u"admin")}, 0,
       StartUpRead::Read, true, u"KIOSK-01\\kiosk", LogonReason::None, 0,
       {OsStarted(kBoot), BootType(kBoot + 3600 * kSecond, platform::kNoBootType)}},
      {"the clock stepped forward after the start",
       With(SystemLogons(at - kSecond), {Logon(at, 4625, u"kiosk", 0xC0000234)}), 0,
       StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::AccountLocked, 0xC0000234,
       {OsStarted(kBoot)}, 0, kBoot + 7200 * kSecond, kBoot},
      {"the clock stepped back after the start",
       With({Logon(kBoot - 1800 * kSecond, 4624, u"admin")},
            With(SystemLogons(at - kSecond), {Logon(at, 4625, u"kiosk", 0xC0000234)})),
       0, StartUpRead::Read, false, u"KIOSK-01\\kiosk", LogonReason::AccountLocked, 0xC0000234,
       {OsStarted(kBoot)}, 0, kBoot - 3600 * kSecond, kBoot},
      {"no record of the start: the clock's",
       {Logon(kBoot - kSecond, 4624, u"old"), Logon(at, 4624, u"kiosk")}, 0, StartUpRead::Read,
       true, u"KIOSK-01\\kiosk", LogonReason::None, 0, {}, 0, kBoot, kBoot},
      {"no event log API: the System log's answer stands for the Security log too",
       {Logon(at, 4624, u"kiosk")}, 0, StartUpRead::NoEventLogApi, false, u"", LogonReason::None,
       0, {}, platform::kErrorCallNotImplemented, kBoot, kBoot},
      {"a System log that cannot be read: the clock's",
       {Logon(kBoot - kSecond, 4624, u"old"), Logon(at, 4624, u"kiosk")}, 0, StartUpRead::Read,
       true, u"KIOSK-01\\kiosk", LogonReason::None, 0,
       {OsStarted(kBoot - 86400 * kSecond)}, platform::kErrorAccessDenied, kBoot, kBoot},
  };
  return cases;
}

std::u16string AccountOf(const LastStartUp& last) {
  std::u16string account(last.domainName.view());
  if (!account.empty()) account += u'\\';
  return account + std::u16string(last.userName.view());
}

TEST_F(LastStartUpTest, ReaderFindsTheFirstInteractiveLogonAtTheConsoleSinceTheStart) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::SetBootTime(c.clockBoot);
    for (const auto& event : c.log) mem::AddLoggedEvent(event);
    for (const auto& event : c.starts) mem::AddSystemEvent(event);
    mem::SetEventLogAnswer(c.answer);
    mem::SetSystemLogAnswer(c.startAnswer);
    LastStartUp last;
    autologon::ReadLastStartUp(&last);
    EXPECT_EQ(last.read, c.read);
    EXPECT_EQ(last.bootTime, c.bootTime);
    if (c.read == StartUpRead::Failed) {
      EXPECT_EQ(last.error, c.answer);
    }
    if (c.read != StartUpRead::Read) continue;
    EXPECT_EQ(last.loggedOn, c.loggedOn);
    EXPECT_EQ(Narrow(AccountOf(last)), Narrow(c.user));
    EXPECT_EQ(last.reason, c.reason);
    EXPECT_EQ(last.status, c.status);
  }
}

// The console's logon as each Windows records it: Windows 7 names
// winlogon.exe as the process, Windows 10 and 11 svchost.exe (Microsoft's
// sample of 4624); both name the logon process User32. A program's own
// interactive LogonUserW (Advapi, as the password check makes) or runas
// (seclogo) is no start-up, whichever process it names.
TEST_F(LastStartUpTest, TheConsolesLogonOnWindows7AndOnWindows10) {
  const std::uint64_t at = kBoot + 20 * kSecond;
  struct Case {
    const char* name;
    std::uint32_t eventId;
    const char16_t* process;
    const char16_t* logonProcess;
    bool found;
  };
  const Case cases[] = {
      {"Windows 7, logged on", 4624, u"C:\\Windows\\System32\\winlogon.exe", u"User32 ", true},
      {"Windows 7, refused", 4625, u"C:\\Windows\\System32\\winlogon.exe", u"User32 ", true},
      {"Windows 10, logged on", 4624, u"C:\\Windows\\System32\\svchost.exe", u"User32 ", true},
      {"Windows 10, refused", 4625, u"C:\\Windows\\System32\\svchost.exe", u"User32 ", true},
      {"Windows 10, a program's password check", 4624,
       u"C:\\Windows\\System32\\svchost.exe", u"Advapi  ", false},
      {"Windows 7, a program's password check", 4624, u"C:\\Windows\\System32\\winlogon.exe",
       u"Advapi  ", false},
      {"Windows 10, runas", 4624, u"C:\\Windows\\System32\\svchost.exe", u"seclogo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::SetBootTime(kBoot);
    for (const auto& event : SystemLogons(at - kSecond)) mem::AddLoggedEvent(event);
    mem::AddLoggedEvent(ByLogonProcess(
        ByProcess(Logon(at, c.eventId, u"kiosk", c.eventId == 4625 ? 0xC000006A : 0), c.process),
        c.logonProcess));
    LastStartUp last;
    autologon::ReadLastStartUp(&last);
    EXPECT_EQ(last.read, c.found ? StartUpRead::Read : StartUpRead::NoEvent);
    if (c.found) {
      EXPECT_EQ(Narrow(AccountOf(last)), "KIOSK-01\\kiosk");
      EXPECT_EQ(last.loggedOn, c.eventId == 4624);
    }
  }
}

TEST_F(LastStartUpTest, ReaderReadsNoFurtherThanTheFirstLogonForAPerson) {
  // Far more interactive logons since the start than any batch: the first
  // for a person is found, and nothing after it is read.
  mem::AddSystemEvent(OsStarted(kBoot));
  for (const auto& event : SystemLogons(kBoot + kSecond)) mem::AddLoggedEvent(event);
  for (std::uint64_t i = 0; i < 100; ++i) {
    mem::AddLoggedEvent(Logon(kBoot + (i + 2) * kSecond, 4624, u"user"));
  }
  LastStartUp last;
  autologon::ReadLastStartUp(&last);
  ASSERT_EQ(last.read, StartUpRead::Read);
  EXPECT_EQ(last.time, kBoot + 2 * kSecond);
  std::size_t reads = 0;
  for (const auto& call : mem::Calls()) {
    if (call.op == "ReadSecurityRecords") {
      ++reads;
      EXPECT_EQ(call.arg1, 3u) << "records handed over";
    }
  }
  EXPECT_EQ(reads, 1u);
}

// Services log on (type 5) between the start and the first console logon.
void ServiceLogonsAfterTheStart(int count) {
  for (int i = 0; i < count; ++i) {
    mem::AddLoggedEvent(ByProcess(OfType(Logon(kBoot + static_cast<std::uint64_t>(i + 1) * 1000,
                                               4624, u"SYSTEM"),
                                         5),
                                  u"C:\\Windows\\System32\\services.exe"));
  }
}

// What one search reads in a log whose older records are fillers two
// seconds apart up to the start.
std::uint64_t RecordsReadWith(std::uint64_t olderRecords) {
  mem::Reset();
  mem::SetBootTime(kBoot);
  mem::AddSystemEvent(OsStarted(kBoot));
  mem::FillSecurityLog({olderRecords, kBoot - olderRecords * 2 * kSecond, 2 * kSecond, 0},
                       4000000);
  ServiceLogonsAfterTheStart(300);
  for (const auto& event : SystemLogons(kBoot + 20 * kSecond)) mem::AddLoggedEvent(event);
  mem::AddLoggedEvent(Logon(kBoot + 21 * kSecond, 4625, u"kiosk", 0xC000006A));
  mem::AddLoggedEvent(Logon(kBoot + 900 * kSecond, 4624, u"admin"));
  LastStartUp last;
  autologon::ReadLastStartUp(&last);
  EXPECT_EQ(last.read, StartUpRead::Read);
  EXPECT_EQ(Narrow(last.userName.view()), "kiosk");
  EXPECT_EQ(last.recordsRead, mem::SecurityRecordsRead());
  return mem::SecurityRecordsRead();
}

// The records read grow with the records since the start (303 here), not
// with the log's size: a binary search on record numbers finds the start.
TEST_F(LastStartUpTest, AMillionRecordsBeforeTheStartCostAFewReads) {
  const std::uint64_t million = RecordsReadWith(1000000);
  const std::uint64_t thousand = RecordsReadWith(1000);
  std::printf("records read: %llu of a log of 1000304, %llu of one of 1304\n",
              static_cast<unsigned long long>(million), static_cast<unsigned long long>(thousand));
  // The span (2), at most 21 steps of the search, the 303 records since the
  // start up to the start-up's logon.
  EXPECT_LE(million, 2u + 21u + 303u);
  EXPECT_LE(million - thousand, 11u) << "a thousand times the log, more than 10 more steps";
}

// The search stops after its time limit; lastStartUp is then null with the
// reason, in JSON and in both languages.
TEST_F(LastStartUpTest, ASearchPastItsTimeLimitGivesUpAndSaysSo) {
  mem::AddSystemEvent(OsStarted(kBoot));
  // A millisecond a record: 20,000 interactive logons of programs (which the
  // query lets through, the logon process tells apart) since the start
  // before the console logon, four times what the limit allows.
  mem::FillSecurityLog({0, 0, 0, 1});
  for (std::uint64_t i = 0; i < 20000; ++i) {
    mem::AddLoggedEvent(
        ByLogonProcess(Logon(kBoot + kSecond + i * (kSecond / 100), 4624, u"svc"), u"Advapi  "));
  }
  mem::AddLoggedEvent(Logon(kBoot + 300 * kSecond, 4625, u"kiosk", 0xC000006A));
  LastStartUp last;
  autologon::ReadLastStartUp(&last);
  EXPECT_EQ(last.read, StartUpRead::TimeLimit);
  EXPECT_GE(mem::SecurityRecordsRead(), autologon::kStartUpReadLimitMs);
  EXPECT_LT(mem::SecurityRecordsRead(), autologon::kStartUpReadLimitMs + 100) << "read on";

  cli::Text json;
  cli::WriteLastStartUpJson(last, &json);
  EXPECT_EQ(Narrow(json.view()), "null");
  cli::Text why;
  cli::WriteLastStartUpUnreadJson(last, &why);
  EXPECT_EQ(Narrow(why.view()), "\"time-limit\"");
  cli::Text english;
  cli::WriteLastStartUpLine(last, Language::English, &english);
  EXPECT_TRUE(Contains(english.view(), u"longer than 5 seconds")) << Narrow(english.view());
  cli::Text chinese;
  cli::WriteLastStartUpLine(last, Language::Chinese, &chinese);
  EXPECT_TRUE(Contains(chinese.view(), u"超过 5 秒")) << Narrow(chinese.view());

  // Within the limit the same log gives its answer.
  mem::Reset();
  mem::SetBootTime(kBoot);
  mem::AddSystemEvent(OsStarted(kBoot));
  mem::FillSecurityLog({2000, kBoot + kSecond, kSecond / 100, 1});
  mem::AddLoggedEvent(Logon(kBoot + 300 * kSecond, 4625, u"kiosk", 0xC000006A));
  autologon::ReadLastStartUp(&last);
  EXPECT_EQ(last.read, StartUpRead::Read);
}

TEST_F(LastStartUpTest, AStartIsAFullStartOrAHybridBootButNoResumeFromHibernation) {
  const std::pair<platform::StartEvent, bool> cases[] = {
      {{kBoot, 12, platform::kNoBootType}, true},
      {{kBoot, 27, 0}, true},
      {{kBoot, 27, 1}, true},
      {{kBoot, 27, 2}, false},
      {{kBoot, 27, platform::kNoBootType}, false},
      {{kBoot, 27, 3}, false},
  };
  for (const auto& [event, anew] : cases) {
    SCOPED_TRACE(std::to_string(event.eventId) + " " + std::to_string(event.bootType));
    EXPECT_EQ(autologon::StartsAnew(event), anew);
  }
}

// ---------------------------------------------------------------------------
// The query and the rendered values, as Windows lays out 4624 and 4625

TEST_F(LastStartUpTest, TimesAreIsoUtc) {
  const std::vector<std::pair<std::uint64_t, std::u16string>> cases = {
      {0, u"1601-01-01T00:00:00.000Z"},
      {116444736000000000, u"1970-01-01T00:00:00.000Z"},
      {125963424000000000 - 1, u"2000-02-29T23:59:59.999Z"},
      {125963424000000000, u"2000-03-01T00:00:00.000Z"},
      {130862264949625110, u"2015-09-08T22:54:54.962Z"},
      {133536836967890000, u"2024-02-29T12:34:56.789Z"},
      {2650467743999999990, u"9999-12-31T23:59:59.999Z"},
      {UINT64_MAX, u"9999-12-31T23:59:59.999Z"},
  };
  for (const auto& [fileTime, expected] : cases) {
    char16_t text[platform::kUtcTimeSize];
    EXPECT_EQ(Narrow({text, platform::FormatUtcTime(fileTime, true, text)}), Narrow(expected));
    const std::u16string seconds = expected.substr(0, 19) + u"Z";
    EXPECT_EQ(Narrow({text, platform::FormatUtcTime(fileTime, false, text)}), Narrow(seconds));
  }
}

TEST_F(LastStartUpTest, ValuePathsAskForTheLogonFieldsAndTheRecordsNumberAndTime) {
  EXPECT_EQ(Narrow(ev::kChannel), "Security");
  // The fields by the names the events carry (System, then EventData).
  const char* const expected[ev::kFieldCount] = {
      "Event/System/EventID",
      "Event/System/TimeCreated/@SystemTime",
      "Event/EventData/Data[@Name='LogonType']",
      "Event/EventData/Data[@Name='ProcessName']",
      "Event/EventData/Data[@Name='LogonProcessName']",
      "Event/EventData/Data[@Name='TargetUserSid']",
      "Event/EventData/Data[@Name='TargetUserName']",
      "Event/EventData/Data[@Name='TargetDomainName']",
      "Event/EventData/Data[@Name='Status']",
      "Event/EventData/Data[@Name='SubStatus']",
  };
  for (std::size_t i = 0; i < ev::kFieldCount; ++i) {
    EXPECT_EQ(Narrow(ev::kValuePaths[i]), expected[i]);
  }
  EXPECT_EQ(Narrow(ev::kRecordValuePaths[ev::kRecordNumber]), "Event/System/EventRecordID");
  EXPECT_EQ(Narrow(ev::kRecordValuePaths[ev::kRecordTime]), "Event/System/TimeCreated/@SystemTime");
  // A record's number renders as UInt64, its time as FILETIME.
  ev::RenderedValue values[ev::kRecordFieldCount] = {};
  values[ev::kRecordNumber].type = ev::kVarUInt64;
  values[ev::kRecordNumber].number = 4000123;
  values[ev::kRecordTime].type = ev::kVarFileTime;
  values[ev::kRecordTime].number = kBoot;
  std::uint64_t number = 0;
  std::uint64_t time = 0;
  ASSERT_TRUE(ev::ToRecord(values, &number, &time));
  EXPECT_EQ(number, 4000123u);
  EXPECT_EQ(time, kBoot);
  values[ev::kRecordTime].type = ev::kVarUInt64;
  EXPECT_FALSE(ev::ToRecord(values, &number, &time));
}

// The start-up's logons are asked of the log by event, logon type and
// record number: the service filters, the reader never reads every record.
TEST_F(LastStartUpTest, StartUpLogonQueryAsksForTheEventsAndTheLogonTypes) {
  platform::Buffer<char16_t> xpath;
  ASSERT_TRUE(ev::StartUpLogonQuery(4000123, &xpath));
  EXPECT_EQ(Narrow(xpath.view()),
            "*[System[(EventID=4624 or EventID=4625) and EventRecordID>=4000123]] and "
            "*[EventData[Data[@Name='LogonType']='2' or Data[@Name='LogonType']='11']]");
  ASSERT_TRUE(ev::StartUpLogonQuery(18446744073709551615ull, &xpath));
  EXPECT_NE(Narrow(xpath.view()).find("EventRecordID>=18446744073709551615]]"), std::string::npos);
  ASSERT_TRUE(ev::StartUpLogonQuery(0, &xpath));
  EXPECT_NE(Narrow(xpath.view()).find("EventRecordID>=0]]"), std::string::npos);
}

std::string JsonOf(const LastStartUp& last);

// SeSecurityPrivilege: enabled only when a read was refused, once for the
// whole search (each use may be an audited event on a hardened machine),
// and disabled after.
TEST_F(LastStartUpTest, TheSecurityPrivilegeIsEnabledOnceOnlyWhenRefusedAndDisabledAfter) {
  struct Case {
    const char* name;
    bool needed;      // the machine refuses a token without it enabled
    bool held;        // the token holds it (an administrator's)
    platform::Status answer;  // the log's answer beside it
    StartUpRead read;
    std::size_t enables;
    const char* auditing;  // failureAuditing in JSON
  };
  const Case cases[] = {
      {"the log and the audit policy answer: never enabled", false, true, 0, StartUpRead::Read,
       0, "true"},
      {"a hardened machine: enabled once for both, and the start-up read", true, true, 0,
       StartUpRead::Read, 1, "true"},
      {"a token without it: asked once, nothing read", true, false, 0,
       StartUpRead::AccessDenied, 1, "null"},
      {"refused whatever the privilege: asked once, then given up", false, true,
       platform::kErrorAccessDenied, StartUpRead::AccessDenied, 1, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::SetBootTime(kBoot);
    mem::FillSecurityLog({100000, kBoot - 100000 * kSecond, kSecond, 0});
    mem::AddLoggedEvent(Logon(kBoot + kSecond, 4625, u"kiosk", 0xC000006A));
    mem::SetSecurityPrivilegeNeeded(c.needed);
    mem::SetSecurityPrivilegeHeld(c.held);
    mem::SetEventLogAnswer(c.answer);
    LastStartUp last;
    autologon::ReadLastStartUp(&last);
    EXPECT_EQ(last.read, c.read);
    std::size_t enables = 0;
    std::size_t disables = 0;
    for (const auto& call : mem::Calls()) {
      enables += call.op == "EnableSecurityPrivilege" ? 1 : 0;
      disables += call.op == "DisableSecurityPrivilege" ? 1 : 0;
    }
    EXPECT_EQ(enables, c.enables);
    EXPECT_EQ(disables, c.held ? c.enables : 0u) << "not put back as it was";
    EXPECT_FALSE(mem::SecurityPrivilegeEnabled()) << "left enabled";
    if (c.read == StartUpRead::Read) {
      EXPECT_NE(JsonOf(last).find(std::string(",\"failureAuditing\":") + c.auditing + "}"),
                std::string::npos)
          << JsonOf(last);
    }
  }
}

TEST_F(LastStartUpTest, StartQueryAsksTheSystemLogForTheRecordsOfAStart) {
  EXPECT_EQ(Narrow(ev::kStartChannel), "System");
  EXPECT_EQ(Narrow(ev::kStartQuery),
            "*[System[(Provider[@Name='Microsoft-Windows-Kernel-General'] and EventID=12) or "
            "(Provider[@Name='Microsoft-Windows-Kernel-Boot'] and EventID=27)]]");
  const char* const expected[ev::kStartFieldCount] = {
      "Event/System/Provider/@Name",
      "Event/System/EventID",
      "Event/System/TimeCreated/@SystemTime",
      "Event/EventData/Data[@Name='BootType']",
  };
  for (std::size_t i = 0; i < ev::kStartFieldCount; ++i) {
    EXPECT_EQ(Narrow(ev::kStartValuePaths[i]), expected[i]);
  }
}

ev::RenderedValue Number(std::uint32_t type, std::uint64_t number);
ev::RenderedValue String(std::u16string_view text);

TEST_F(LastStartUpTest, RenderedValuesOfTheRecordsOfAStart) {
  const auto general = String(u"Microsoft-Windows-Kernel-General");
  const auto boot = String(u"Microsoft-Windows-Kernel-Boot");
  const auto at = Number(ev::kVarFileTime, kBoot);
  struct Case {
    const char* name;
    ev::RenderedValue values[ev::kStartFieldCount];
    bool ok;
    std::uint32_t eventId;
    std::uint32_t bootType;
  };
  const Case cases[] = {
      {"the operating system started", {general, Number(ev::kVarUInt16, 12), at, {}}, true, 12,
       platform::kNoBootType},
      {"a hybrid boot", {boot, Number(ev::kVarUInt16, 27), at, Number(ev::kVarUInt32, 1)}, true,
       27, 1},
      {"a full start, its type as text", {boot, Number(ev::kVarUInt16, 27), at, String(u"0x0")},
       true, 27, 0},
      {"a boot type that is no number", {boot, Number(ev::kVarUInt16, 27), at, String(u"x")},
       true, 27, platform::kNoBootType},
      {"event 12 of another provider", {boot, Number(ev::kVarUInt16, 12), at, {}}, false, 0, 0},
      {"event 27 of another provider", {general, Number(ev::kVarUInt16, 27), at, {}}, false, 0,
       0},
      {"no provider", {{}, Number(ev::kVarUInt16, 12), at, {}}, false, 0, 0},
      {"no time", {general, Number(ev::kVarUInt16, 12), {}, {}}, false, 0, 0},
      {"no event id", {general, {}, at, {}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StartEvent event;
    ASSERT_EQ(ev::ToStartEvent(c.values, &event), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(event.time, kBoot);
    EXPECT_EQ(event.eventId, c.eventId);
    EXPECT_EQ(event.bootType, c.bootType);
  }
}

ev::RenderedValue Number(std::uint32_t type, std::uint64_t number) {
  ev::RenderedValue value;
  value.type = type;
  value.number = number;
  return value;
}
ev::RenderedValue String(std::u16string_view text) {
  ev::RenderedValue value;
  value.type = ev::kVarString;
  value.text = text;
  return value;
}
// A SID as the real platform hands it on: converted to text by Windows, or
// empty where the bytes were no SID.
ev::RenderedValue Sid(std::u16string_view text) {
  ev::RenderedValue value;
  value.type = ev::kVarSid;
  value.text = text;
  return value;
}

TEST_F(LastStartUpTest, RenderedValuesOfA4625AsWindowsRendersThem) {
  // Microsoft's sample of 4625: a locked-out account at the console.
  ev::RenderedValue values[ev::kFieldCount] = {
      Number(ev::kVarUInt16, 4625),
      Number(ev::kVarFileTime, 130862264949625110),
      Number(ev::kVarUInt32, 2),
      String(u"C:\\Windows\\System32\\winlogon.exe"),
      String(u"User32 "),
      Sid(u"S-1-0-0"),
      String(u"Auditor"),
      String(u"CONTOSO"),
      Number(ev::kVarHexInt32, 0xc0000234),
      Number(ev::kVarHexInt32, 0x0),
  };
  platform::LogonEvent event;
  ASSERT_TRUE(ev::ToLogonEvent(values, &event));
  EXPECT_EQ(event.eventId, 4625u);
  EXPECT_EQ(event.time, 130862264949625110u);
  EXPECT_EQ(event.logonType, 2u);
  EXPECT_EQ(event.status, 0xc0000234u);
  EXPECT_EQ(event.subStatus, 0u);
  EXPECT_EQ(Narrow(event.processName.view()), "C:\\Windows\\System32\\winlogon.exe");
  EXPECT_EQ(Narrow(event.logonProcessName.view()), "User32 ");
  EXPECT_EQ(Narrow(event.targetUserSid.view()), "S-1-0-0");
  EXPECT_EQ(Narrow(event.targetUserName.view()), "Auditor");
  EXPECT_EQ(Narrow(event.targetDomainName.view()), "CONTOSO");
}

TEST_F(LastStartUpTest, RenderedValuesOfA4624WhichHasNoStatus) {
  // Microsoft's sample of 4624: no Status or SubStatus in its EventData, so
  // those paths render as null.
  ev::RenderedValue values[ev::kFieldCount] = {
      Number(ev::kVarUInt16, 4624),
      Number(ev::kVarFileTime, 133590240000000000),
      Number(ev::kVarUInt32, 2),
      String(u"C:\\Windows\\System32\\svchost.exe"),
      String(u"User32 "),
      Sid(u"S-1-5-21-1377283216-344919071-3415362939-500"),
      String(u"Administrator"),
      String(u"WIN-GG82ULGC9GO"),
      {},
      {},
  };
  platform::LogonEvent event;
  ASSERT_TRUE(ev::ToLogonEvent(values, &event));
  EXPECT_EQ(event.eventId, 4624u);
  EXPECT_EQ(event.status, 0u);
  EXPECT_EQ(event.subStatus, 0u);
  EXPECT_EQ(Narrow(event.logonProcessName.view()), "User32 ");
  EXPECT_EQ(Narrow(event.targetUserSid.view()), "S-1-5-21-1377283216-344919071-3415362939-500");
  EXPECT_EQ(Narrow(event.targetUserName.view()), "Administrator");
}

TEST_F(LastStartUpTest, RenderedValuesInOtherFormsOrMissing) {
  struct Case {
    const char* name;
    ev::RenderedValue values[ev::kFieldCount];
    bool ok;
    std::uint32_t logonType;
    std::uint32_t status;
    std::uint32_t subStatus;
    const char* sid;
  };
  const Case cases[] = {
      {"numbers as text, hex in either case",
       {String(u"4625"), Number(ev::kVarFileTime, 1), String(u"2"), {}, {}, Sid(u"S-1-90-0-1"),
        {}, {}, String(u"0xC000006D"), String(u"0xc000006a")},
       true, 2, 0xC000006D, 0xC000006A, "S-1-90-0-1"},
      {"no event id", {{}, Number(ev::kVarFileTime, 1), Number(ev::kVarUInt32, 2)}, false, 0, 0,
       0, ""},
      {"no time", {Number(ev::kVarUInt16, 4624), {}, Number(ev::kVarUInt32, 2)}, false, 0, 0, 0,
       ""},
      {"time as a number of another type",
       {Number(ev::kVarUInt16, 4624), Number(ev::kVarUInt64, 1), Number(ev::kVarUInt32, 2)},
       false, 0, 0, 0, ""},
      {"no logon type", {Number(ev::kVarUInt16, 4624), Number(ev::kVarFileTime, 1), {}}, false, 0,
       0, 0, ""},
      {"a logon type that is not a number",
       {Number(ev::kVarUInt16, 4624), Number(ev::kVarFileTime, 1), String(u"2x")}, false, 0, 0,
       0, ""},
      {"a status beyond 32 bits reads as none",
       {Number(ev::kVarUInt16, 4625), Number(ev::kVarFileTime, 1), Number(ev::kVarUInt32, 2), {},
        {}, Sid(u""), {}, {}, Number(ev::kVarHexInt64, 0x1C000006Aull), String(u"")},
       true, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LogonEvent event;
    ASSERT_EQ(ev::ToLogonEvent(c.values, &event), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(event.logonType, c.logonType);
    EXPECT_EQ(event.status, c.status);
    EXPECT_EQ(event.subStatus, c.subStatus);
    EXPECT_EQ(Narrow(event.targetUserSid.view()), c.sid);
  }
}

// ---------------------------------------------------------------------------
// What status prints

LastStartUp Read(StartUpRead read, bool loggedOn, const char16_t* user, const char16_t* domain,
                 std::uint32_t status) {
  LastStartUp last;
  last.read = read;
  last.bootTime = kBoot;
  last.loggedOn = loggedOn;
  last.userName.Assign(user);
  last.domainName.Assign(domain);
  last.status = status;
  last.reason = loggedOn ? LogonReason::None : autologon::ReasonOf(status);
  last.error = read == StartUpRead::Failed ? 1717 : 0;
  return last;
}

std::string JsonOf(const LastStartUp& last) {
  cli::Text out;
  cli::WriteLastStartUpJson(last, &out);
  return Narrow(out.view());
}

TEST_F(LastStartUpTest, JsonValueOfEachOutcome) {
  const char* const boot = "\"bootTime\":\"2024-05-01T08:00:00Z\"";
  EXPECT_EQ(JsonOf(Read(StartUpRead::Read, true, u"kiosk", u"KIOSK-01", 0)),
            std::string("{") + boot +
                ",\"loggedOn\":true,\"userName\":\"kiosk\",\"domainName\":\"KIOSK-01\","
                "\"reason\":null,\"failureAuditing\":null}");
  const std::pair<std::uint32_t, const char*> reasons[] = {
      {0xC000006A, "\"wrong-password\""}, {0xC0000064, "\"no-such-user\""},
      {0xC0000071, "\"password-expired\""}, {0xC0000072, "\"account-disabled\""},
      {0xC0000234, "\"account-locked\""},  {0xC000015B, "\"0xc000015b\""},
      {0xC000006D, "\"0xc000006d\""},
  };
  for (const auto& [status, name] : reasons) {
    EXPECT_EQ(JsonOf(Read(StartUpRead::Read, false, u"张三", u"", status)),
              std::string("{") + boot +
                  ",\"loggedOn\":false,\"userName\":\"\\u5f20\\u4e09\",\"domainName\":null,"
                  "\"reason\":" + name + ",\"failureAuditing\":null}");
  }
  for (StartUpRead read : {StartUpRead::NoEvent, StartUpRead::AccessDenied,
                           StartUpRead::NoEventLogApi, StartUpRead::Failed}) {
    EXPECT_EQ(JsonOf(Read(read, false, u"", u"", 0)), "null");
  }
}

TEST_F(LastStartUpTest, StatusJsonEndsWithLastStartUpAndKeepsTheOtherKeys) {
  autologon::AutoLogonState state;
  cli::Text without;
  cli::WriteStatusJson(state, &without);
  cli::Text with;
  const LastStartUp last = Read(StartUpRead::NoEventLogApi, false, u"", u"", 0);
  cli::WriteStatusJson(state, &with, &last);
  // The account object closes both; lastStartUp and why it is null stand
  // right before it.
  std::string before = Narrow(without.view());
  const std::size_t account = before.rfind(",\"account\":{");
  ASSERT_NE(account, std::string::npos) << before;
  EXPECT_EQ(Narrow(with.view()),
            before.substr(0, account) +
                ",\"lastStartUp\":null,\"lastStartUpUnread\":\"no-event-log-api\"" +
                before.substr(account));
}

std::u16string LineOf(const LastStartUp& last, Language language) {
  cli::Text out;
  cli::WriteLastStartUpLine(last, language, &out);
  return std::u16string(out.view());
}

TEST_F(LastStartUpTest, OneLineSaysWhoLoggedOnOrWhyNotAndWhatToDo) {
  struct Case {
    LastStartUp last;
    Language language;
    std::vector<std::u16string> parts;
  };
  std::vector<Case> cases;
  cases.push_back({Read(StartUpRead::Read, true, u"kiosk", u"KIOSK-01", 0), Language::English,
                   {u"Last start-up (system started 2024-05-01T08:00:00Z): logged on as "
                    u"KIOSK-01\\kiosk.\n"}});
  cases.push_back({Read(StartUpRead::Read, true, u"kiosk@corp.example", u"CORP", 0),
                   Language::English, {u"logged on as kiosk@corp.example.\n"}});
  cases.push_back({Read(StartUpRead::Read, true, u"kiosk", u"KIOSK-01", 0), Language::Chinese,
                   {u"上次启动（系统启动于 "
                    u"2024-05-01T08:00:00Z）：已以 KIOSK-01\\kiosk "
                    u"登录。\n"}});
  const std::pair<std::uint32_t, std::u16string> english[] = {
      {0xC000006A, u"wrong password (0xc000006a). What to do: run velmora-cli on NAME again"},
      {0xC0000064, u"no such user (0xc0000064). What to do: check the account's name"},
      {0xC0000071, u"the password has expired (0xc0000071). What to do: set a new password"},
      {0xC0000072, u"the account is disabled (0xc0000072). What to do: enable the account"},
      {0xC0000234, u"the account is locked out (0xc0000234). What to do: unlock it"},
      {0xC000015B, u"Windows refused the logon (0xc000015b). What to do: look the status up"},
  };
  for (const auto& [status, part] : english) {
    cases.push_back({Read(StartUpRead::Read, false, u"kiosk", u"CORP", status),
                     Language::English, {u"did not log on as CORP\\kiosk: " + part}});
  }
  cases.push_back({Read(StartUpRead::Read, false, u"kiosk", u"CORP", 0xC000006A),
                   Language::Chinese,
                   {u"未能以 CORP\\kiosk 登录：密码错误"
                    u"（0xc000006a）。处理方法："}});
  const std::u16string auditpol =
      u"auditpol /set /subcategory:{0CCE9215-69AE-11D9-BED3-505054503030} /success:enable "
      u"/failure:enable";
  for (Language language : {Language::English, Language::Chinese}) {
    cases.push_back({Read(StartUpRead::NoEvent, false, u"", u"", 0), language, {auditpol}});
    cases.push_back({Read(StartUpRead::AccessDenied, false, u"", u"", 0), language,
                     {language == Language::English ? u"administrator" : u"管理员"}});
    cases.push_back({Read(StartUpRead::NoEventLogApi, false, u"", u"", 0), language,
                     {u"wevtapi.dll"}});
    cases.push_back({Read(StartUpRead::Failed, false, u"", u"", 0), language, {u"1717"}});
  }
  for (const Case& c : cases) {
    const std::u16string line = LineOf(c.last, c.language);
    SCOPED_TRACE(Narrow(line));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find(u'\n'), line.size() - 1) << "one line";
    for (const auto& part : c.parts) EXPECT_TRUE(Contains(line, part)) << Narrow(part);
  }
}

// ---------------------------------------------------------------------------
// Through the whole status command

struct Console {
  std::u16string out;
  std::u16string err;
  cli::Io Io() {
    cli::Io io;
    io.context = this;
    io.readPassword = [](void*, Language, platform::Buffer<char16_t>*) {
      return cli::InputError::ReadFailed;
    };
    io.write = [](void* context, bool toError, std::u16string_view text) {
      auto* self = static_cast<Console*>(context);
      (toError ? self->err : self->out).append(text);
    };
    return io;
  }
};

int Status(bool json, Console* console) {
  std::vector<const char16_t*> argv = {u"status"};
  if (json) argv.push_back(u"--json");
  const cli::Arguments parsed = cli::ParseArguments(static_cast<int>(argv.size()), argv.data());
  return cli::Run(parsed, Language::English, console->Io());
}

TEST_F(LastStartUpTest, StatusCommandReportsItWithItsExitCodeUnchanged) {
  mem::AddLoggedEvent(Logon(kBoot + kSecond, 4625, u"kiosk", 0xC000006D, 0xC000006A));
  Console json;
  EXPECT_EQ(Status(true, &json), cli::kExitFailed);  // auto-logon is off
  EXPECT_TRUE(Contains(json.out,
                       u",\"lastStartUp\":{\"bootTime\":\"2024-05-01T08:00:00Z\",\"loggedOn\":"
                       u"false,\"userName\":\"kiosk\",\"domainName\":\"KIOSK-01\",\"reason\":"
                       u"\"wrong-password\",\"failureAuditing\":true},\"lastStartUpUnread\":null,\"account\":{"))
      << Narrow(json.out);
  Console text;
  EXPECT_EQ(Status(false, &text), cli::kExitFailed);
  EXPECT_TRUE(Contains(text.out, u"\nLast start-up (system started 2024-05-01T08:00:00Z): did "
                                 u"not log on as KIOSK-01\\kiosk: wrong password"))
      << Narrow(text.out);
  EXPECT_TRUE(json.err.empty() && text.err.empty());

  // A log that cannot be read is no error of status.
  mem::SetEventLogAnswer(platform::kErrorAccessDenied);
  Console denied;
  EXPECT_EQ(Status(true, &denied), cli::kExitFailed);
  EXPECT_TRUE(Contains(denied.out,
                       u",\"lastStartUp\":null,\"lastStartUpUnread\":\"access-denied\","
                       u"\"account\":{"))
      << Narrow(denied.out);
  EXPECT_TRUE(denied.err.empty());
}

// ---------------------------------------------------------------------------
// Failure auditing: whether a failed start-up logon would have been recorded

TEST_F(LastStartUpTest, FailureAuditingOnOffOrUnknownWithAndWithoutAFailedStartUpLogon) {
  constexpr char16_t kNotAudited[] = u"Failed logons are not audited";
  struct Auditing {
    const char* name;
    platform::Status answer;
    bool audited;
    const char* json;  // lastStartUp.failureAuditing
  };
  const Auditing auditings[] = {
      {"audited", platform::kErrorSuccess, true, "true"},
      {"not audited", platform::kErrorSuccess, false, "false"},
      {"not known (no rights)", platform::kErrorAccessDenied, false, "null"},
  };
  struct Start {
    const char* name;
    std::vector<mem::LoggedEvent> log;
    bool failed;
    bool found;
  };
  const Start starts[] = {
      {"a failed start-up logon",
       {Logon(kBoot + kSecond, 4625, u"kiosk", 0xC000006D, 0xC000006A)}, true, true},
      {"a start-up that logged on", {Logon(kBoot + kSecond, 4624, u"kiosk")}, false, true},
      {"no start-up logon in the log", {}, false, false},
  };
  for (const Auditing& auditing : auditings) {
    for (const Start& start : starts) {
      SCOPED_TRACE(std::string(auditing.name) + ", " + start.name);
      mem::Reset();
      mem::SetBootTime(kBoot);
      mem::SetFailureAuditing(auditing.answer, auditing.audited);
      for (const auto& event : start.log) mem::AddLoggedEvent(event);
      LastStartUp last;
      autologon::ReadLastStartUp(&last);
      ASSERT_EQ(last.read, start.found ? StartUpRead::Read : StartUpRead::NoEvent);
      EXPECT_EQ(last.loggedOn, start.found && !start.failed);

      // The JSON says it wherever the log gave an answer.
      const std::string json = JsonOf(last);
      if (start.found) {
        EXPECT_NE(json.find(std::string(",\"failureAuditing\":") + auditing.json + "}"),
                  std::string::npos)
            << json;
      } else {
        EXPECT_EQ(json, "null");
      }
      // The line says a failure would have left no record only when failures
      // are known not to be audited and none was found; a failure found
      // needs no such word.
      const bool said = !auditing.audited && auditing.answer == platform::kErrorSuccess &&
                        !start.failed;
      for (Language language : {Language::English, Language::Chinese}) {
        const std::u16string line = LineOf(last, language);
        EXPECT_EQ(Contains(line, language == Language::English ? kNotAudited
                                                               : u"未审核失败的登录"),
                  said)
            << Narrow(line);
        EXPECT_EQ(Contains(line, u"/failure:enable"), said || !start.found) << Narrow(line);
      }
    }
  }
}

}  // namespace
