// What the Security and System logs are asked, and how a rendered event
// reads as a logon or a start.
#include "LogonEventQuery.h"

namespace platform::eventlog {

const char16_t* const kValuePaths[kFieldCount] = {
    u"Event/System/EventID",
    u"Event/System/TimeCreated/@SystemTime",
    u"Event/EventData/Data[@Name='LogonType']",
    u"Event/EventData/Data[@Name='ProcessName']",
    u"Event/EventData/Data[@Name='LogonProcessName']",
    u"Event/EventData/Data[@Name='TargetUserSid']",
    u"Event/EventData/Data[@Name='TargetUserName']",
    u"Event/EventData/Data[@Name='TargetDomainName']",
    u"Event/EventData/Data[@Name='Status']",
    u"Event/EventData/Data[@Name='SubStatus']",
};

namespace {

constexpr std::u16string_view kKernelGeneral = u"Microsoft-Windows-Kernel-General";
constexpr std::u16string_view kKernelBoot = u"Microsoft-Windows-Kernel-Boot";

}  // namespace

const char16_t* const kStartQuery =
    u"*[System[(Provider[@Name='Microsoft-Windows-Kernel-General'] and EventID=12) or "
    u"(Provider[@Name='Microsoft-Windows-Kernel-Boot'] and EventID=27)]]";

const char16_t* const kRecordValuePaths[kRecordFieldCount] = {
    u"Event/System/EventRecordID",
    u"Event/System/TimeCreated/@SystemTime",
};

const char16_t* const kStartValuePaths[kStartFieldCount] = {
    u"Event/System/Provider/@Name",
    u"Event/System/EventID",
    u"Event/System/TimeCreated/@SystemTime",
    u"Event/EventData/Data[@Name='BootType']",
};

namespace {

// Logon types, event ids and status codes: the number types Windows renders
// them in, or a decimal or 0x-hex string where an event carries text.
bool NumberOf(const RenderedValue& value, std::uint64_t* number) {
  switch (value.type) {
    case kVarSByte: case kVarByte: case kVarInt16: case kVarUInt16: case kVarInt32:
    case kVarUInt32: case kVarInt64: case kVarUInt64: case kVarFileTime: case kVarHexInt32:
    case kVarHexInt64:
      *number = value.number;
      return true;
    case kVarString: {
      std::u16string_view text = value.text;
      unsigned base = 10;
      if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
      }
      // At most 19 decimal or 16 hex digits: no overflow to check.
      if (text.empty() || text.size() > (base == 16 ? 16u : 19u)) return false;
      std::uint64_t n = 0;
      for (char16_t c : text) {
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9') {
          digit = static_cast<unsigned>(c - u'0');
        } else if (base == 16 && c >= u'a' && c <= u'f') {
          digit = static_cast<unsigned>(c - u'a' + 10);
        } else if (base == 16 && c >= u'A' && c <= u'F') {
          digit = static_cast<unsigned>(c - u'A' + 10);
        } else {
          return false;
        }
        n = n * base + digit;
      }
      *number = n;
      return true;
    }
    default:
      return false;
  }
}

bool Number32Of(const RenderedValue& value, std::uint32_t* number) {
  std::uint64_t n = 0;
  if (!NumberOf(value, &n) || n > UINT32_MAX) return false;
  *number = static_cast<std::uint32_t>(n);
  return true;
}

// A missing or non-text value reads as empty text.
bool TextOf(const RenderedValue& value, Buffer<char16_t>* text) {
  const bool isText = value.type == kVarString || value.type == kVarSid;
  return text->Assign(isText ? value.text : std::u16string_view());
}

}  // namespace

bool ToRecord(const RenderedValue (&values)[kRecordFieldCount], std::uint64_t* number,
              std::uint64_t* time) {
  return NumberOf(values[kRecordNumber], number) && values[kRecordTime].type == kVarFileTime &&
         NumberOf(values[kRecordTime], time);
}

bool StartUpLogonQuery(std::uint64_t number, Buffer<char16_t>* xpath) {
  constexpr std::u16string_view kHead =
      u"*[System[(EventID=4624 or EventID=4625) and EventRecordID>=";
  constexpr std::u16string_view kTail =
      u"]] and *[EventData[Data[@Name='LogonType']='2' or Data[@Name='LogonType']='11']]";
  char16_t text[kHead.size() + 20 + kTail.size()];
  std::size_t size = 0;
  for (char16_t c : kHead) text[size++] = c;
  char16_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) text[size++] = digits[--count];
  for (char16_t c : kTail) text[size++] = c;
  return xpath->Assign(std::u16string_view(text, size));
}

bool ToLogonEvent(const RenderedValue (&values)[kFieldCount], LogonEvent* event) {
  *event = LogonEvent{};
  std::uint64_t time = 0;
  if (!Number32Of(values[kEventId], &event->eventId) || values[kTimeCreated].type != kVarFileTime ||
      !NumberOf(values[kTimeCreated], &time) ||
      !Number32Of(values[kLogonType], &event->logonType)) {
    return false;
  }
  event->time = time;
  // 4624 has no status fields: they render as null and stay 0.
  if (!Number32Of(values[kStatus], &event->status)) event->status = 0;
  if (!Number32Of(values[kSubStatus], &event->subStatus)) event->subStatus = 0;
  return TextOf(values[kProcessName], &event->processName) &&
         TextOf(values[kLogonProcessName], &event->logonProcessName) &&
         TextOf(values[kTargetUserSid], &event->targetUserSid) &&
         TextOf(values[kTargetUserName], &event->targetUserName) &&
         TextOf(values[kTargetDomainName], &event->targetDomainName);
}

bool ToStartEvent(const RenderedValue (&values)[kStartFieldCount], StartEvent* event) {
  *event = StartEvent{};
  const std::u16string_view provider =
      values[kStartProvider].type == kVarString ? values[kStartProvider].text : u"";
  std::uint64_t time = 0;
  if (!Number32Of(values[kStartEventId], &event->eventId) ||
      values[kStartTime].type != kVarFileTime || !NumberOf(values[kStartTime], &time)) {
    return false;
  }
  event->time = time;
  if (!Number32Of(values[kStartBootType], &event->bootType)) event->bootType = kNoBootType;
  return (event->eventId == 12 && provider == kKernelGeneral) ||
         (event->eventId == 27 && provider == kKernelBoot);
}

}  // namespace platform::eventlog
