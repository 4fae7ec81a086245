// What the event logs are asked and how their answers read: the query and
// the rendered values against the layout Microsoft documents for events
// 4624 and 4625 and the records of a start; and the one form of a time.
#include "cli/StatusFindings.h"
#include "platform/LogonEventQuery.h"
#include "platform/UtcTime.h"

#include "support/MemoryPlatform.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
namespace ev = platform::eventlog;

// 2024-05-01T08:00:00Z
constexpr std::uint64_t kBoot = 133590240000000000;

using testing_support::Narrow;

class LogonEventQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
};


// FormatUtcTime, with and without milliseconds, and status's form of it.
TEST(UtcTime, FileTimesPrintAsIso8601Utc) {
  const std::vector<std::pair<std::uint64_t, std::u16string>> cases = {
      {0, u"1601-01-01T00:00:00.000Z"},
      {9999999, u"1601-01-01T00:00:00.999Z"},
      {116444736000000000, u"1970-01-01T00:00:00.000Z"},
      {125963423990000000, u"2000-02-29T23:59:59.000Z"},
      {125963424000000000 - 1, u"2000-02-29T23:59:59.999Z"},
      {125963424000000000, u"2000-03-01T00:00:00.000Z"},
      {130862264949625110, u"2015-09-08T22:54:54.962Z"},
      {133486382450000000, u"2024-01-02T03:04:05.000Z"},
      {133536836967890000, u"2024-02-29T12:34:56.789Z"},
      {157520592000000000, u"2100-03-01T12:00:00.000Z"},
      {2650467743990000000, u"9999-12-31T23:59:59.000Z"},
      {2650467743999999990, u"9999-12-31T23:59:59.999Z"},
      {UINT64_MAX, u"9999-12-31T23:59:59.999Z"},
  };
  for (const auto& [fileTime, expected] : cases) {
    char16_t text[platform::kUtcTimeSize];
    EXPECT_EQ(Narrow({text, platform::FormatUtcTime(fileTime, true, text)}), Narrow(expected));
    const std::u16string seconds = expected.substr(0, 19) + u"Z";
    EXPECT_EQ(Narrow({text, platform::FormatUtcTime(fileTime, false, text)}), Narrow(seconds));
    cli::Text status;
    cli::AppendUtcTime(fileTime, &status);
    EXPECT_EQ(Narrow(status.view()), Narrow(seconds)) << fileTime;
  }
}

TEST_F(LogonEventQueryTest, ValuePathsAskForTheLogonFieldsAndTheRecordsNumberAndTime) {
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
TEST_F(LogonEventQueryTest, StartUpLogonQueryAsksForTheEventsAndTheLogonTypes) {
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

TEST_F(LogonEventQueryTest, StartQueryAsksTheSystemLogForTheRecordsOfAStart) {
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

TEST_F(LogonEventQueryTest, RenderedValuesOfTheRecordsOfAStart) {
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

TEST_F(LogonEventQueryTest, RenderedValuesOfA4625AsWindowsRendersThem) {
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

TEST_F(LogonEventQueryTest, RenderedValuesOfA4624WhichHasNoStatus) {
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

TEST_F(LogonEventQueryTest, RenderedValuesInOtherFormsOrMissing) {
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

}  // namespace
