// What the Security and System logs are asked and how their answers read,
// without calling Windows: the XPath queries, the value paths rendered for
// each event, and the mapping of the rendered values (EVT_VARIANT, by the
// index of their path) to a LogonEvent or a StartEvent. The layout is that
// of events 4624 and 4625 as Windows writes them, and of the System log's
// records of a start. Win32StatusPlatform.cpp does the calls.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::eventlog {

// The fields rendered for each event, in the order of kValuePaths.
enum Field : std::size_t {
  kEventId,
  kTimeCreated,
  kLogonType,
  kProcessName,
  kLogonProcessName,
  kTargetUserSid,
  kTargetUserName,
  kTargetDomainName,
  kStatus,
  kSubStatus,
  kFieldCount
};
extern const char16_t* const kValuePaths[kFieldCount];

// EVT_VARIANT_TYPE, as winevt.h numbers them.
enum VariantType : std::uint32_t {
  kVarNull = 0,
  kVarString = 1,
  kVarSByte = 3,
  kVarByte = 4,
  kVarInt16 = 5,
  kVarUInt16 = 6,
  kVarInt32 = 7,
  kVarUInt32 = 8,
  kVarInt64 = 9,
  kVarUInt64 = 10,
  kVarFileTime = 17,
  kVarSid = 19,
  kVarHexInt32 = 20,
  kVarHexInt64 = 21,
};

// One rendered value, read out of its EVT_VARIANT: a number for the number
// types and FILETIME, the text of a string, a SID as text ("S-1-5-21-...",
// written by Windows; empty when it was no SID).
struct RenderedValue {
  std::uint32_t type = kVarNull;
  std::uint64_t number = 0;
  std::u16string_view text;
};

// The Security log, read whole (every record, oldest first) and by record
// number: which record a value belongs to, and when it was created.
constexpr const char16_t* kChannel = u"Security";
enum RecordField : std::size_t { kRecordNumber, kRecordTime, kRecordFieldCount };
extern const char16_t* const kRecordValuePaths[kRecordFieldCount];
// False when either is missing.
bool ToRecord(const RenderedValue (&values)[kRecordFieldCount], std::uint64_t* number,
              std::uint64_t* time);

// The start-up's logons from record number on: events 4624 and 4625 of
// logon type 2 (at the console) or 11 (a domain account's cached logon,
// when no domain controller answers at start-up), as one XPath query that
// the event log service filters. False when memory runs out.
bool StartUpLogonQuery(std::uint64_t number, Buffer<char16_t>* xpath);

// The event from the values of kValuePaths. False when the event id, time
// or logon type is missing, or memory runs out.
bool ToLogonEvent(const RenderedValue (&values)[kFieldCount], LogonEvent* event);

// The System log's records of a start (StartEvent), and their fields.
constexpr const char16_t* kStartChannel = u"System";
extern const char16_t* const kStartQuery;
enum StartField : std::size_t { kStartProvider, kStartEventId, kStartTime, kStartBootType,
                                 kStartFieldCount };
extern const char16_t* const kStartValuePaths[kStartFieldCount];
// The record from its values: false unless it is event 12 of
// Kernel-General or event 27 of Kernel-Boot with its time. A boot type
// missing or not a number stays kNoBootType.
bool ToStartEvent(const RenderedValue (&values)[kStartFieldCount], StartEvent* event);

}  // namespace platform::eventlog
