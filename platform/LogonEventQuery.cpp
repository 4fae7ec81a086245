#include "LogonEventQuery.h"

#include "Decimal.h"

namespace platform::eventlog {

const char16_t* const kValuePaths[kFieldCount] = {
    u"Event/System/EventID",
    u"Event/System/TimeCreated/@SystemTime",
    u"Event/EventData/Data[@Name='LogonType']",
    u"Event/EventData/Data[@Name='ProcessName']",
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

const char16_t* const kStartValuePaths[kStartFieldCount] = {
    u"Event/System/Provider/@Name",
    u"Event/System/EventID",
    u"Event/System/TimeCreated/@SystemTime",
    u"Event/EventData/Data[@Name='BootType']",
};

namespace {

// Appends to a buffer of known final size; the caller counts first.
class Writer {
 public:
  explicit Writer(char16_t* data) : data_(data) {}
  void Put(std::u16string_view text) {
    for (char16_t c : text) Put(c);
  }
  void Put(char16_t c) {
    if (data_ != nullptr) data_[size_] = c;
    ++size_;
  }
  std::size_t size() const { return size_; }

 private:
  char16_t* data_;
  std::size_t size_ = 0;
};

// 64-bit division bit by bit: on i686 the compiler would call a helper of
// libgcc for it, which the shipped programs would import as a DLL.
std::uint64_t DivMod(std::uint64_t n, std::uint32_t divisor, std::uint32_t* remainder) {
  std::uint64_t quotient = 0;
  std::uint64_t rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = rest << 1 | (n >> bit & 1);
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  *remainder = static_cast<std::uint32_t>(rest);
  return quotient;
}

void PutNumber(std::uint32_t number, Writer* out) {
  PutDecimal(number, [out](char16_t digit) { out->Put(digit); });
}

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
  if (value.type == kVarSid) return SidText(value.bytes, value.size, text) || text->Assign({});
  return text->Assign(value.type == kVarString ? value.text : std::u16string_view());
}

}  // namespace

bool BuildQuery(std::uint64_t since, Buffer<char16_t>* xpath) {
  char16_t time[kUtcTimeSize];
  const std::u16string_view at(time, FormatUtcTime(since, true, time));
  // Interactive logons and failures since then; which process asked is
  // checked by the reader (the log holds the full path of its program).
  const std::u16string_view parts[] = {
      u"*[System[(EventID=4624 or EventID=4625) and TimeCreated[@SystemTime>='", at,
      u"']] and EventData[Data[@Name='LogonType']='2']]"};
  Writer count(nullptr);
  for (auto part : parts) count.Put(part);
  if (!xpath->Resize(count.size())) return false;
  Writer out(xpath->data());
  for (auto part : parts) out.Put(part);
  return true;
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

bool SidText(const unsigned char* sid, std::size_t size, Buffer<char16_t>* text) {
  text->Clear();
  // Revision 1, the count of sub-authorities, a 48-bit big-endian authority,
  // then each sub-authority as 32 bits little-endian.
  if (sid == nullptr || size < 8 || sid[0] != 1) return false;
  const std::size_t subCount = sid[1];
  if (subCount > 15 || size < 8 + 4 * subCount) return false;
  std::uint64_t authority = 0;
  for (std::size_t i = 2; i < 8; ++i) authority = authority << 8 | sid[i];
  for (int pass = 0; pass < 2; ++pass) {
    Writer out(pass == 0 ? nullptr : text->data());
    out.Put(u"S-1-");
    if (authority >> 32 == 0) {
      PutNumber(static_cast<std::uint32_t>(authority), &out);
    } else {  // as Windows writes an authority beyond 32 bits
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out.Put(u"0x");
      for (int shift = 44; shift >= 0; shift -= 4) out.Put(kHex[authority >> shift & 0xf]);
    }
    for (std::size_t i = 0; i < subCount; ++i) {
      const unsigned char* p = sid + 8 + 4 * i;
      out.Put(u'-');
      PutNumber(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 |
                    static_cast<std::uint32_t>(p[3]) << 24,
                &out);
    }
    if (pass == 0 && !text->Resize(out.size())) return false;
  }
  return true;
}

std::size_t FormatUtcTime(std::uint64_t fileTime, bool milliseconds,
                          char16_t (&text)[kUtcTimeSize]) {
  std::uint32_t ticks = 0;
  const std::uint64_t seconds = DivMod(fileTime, 10000000, &ticks);
  std::uint32_t secondOfDay = 0;
  // At most about 21 million days fit a FILETIME: 32 bits from here on.
  const auto days = static_cast<std::uint32_t>(DivMod(seconds, 86400, &secondOfDay));
  unsigned millis = ticks / 10000;
  // Days since 1601-01-01, then the civil date of a proleptic Gregorian
  // calendar counted from 0000-03-01 (so that leap days fall last).
  const std::uint32_t z = days + 584694;  // 1601-01-01 less 0000-03-01
  const std::uint32_t era = z / 146097;
  const std::uint32_t doe = z - era * 146097;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  std::uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  unsigned fields[] = {0, month, day, secondOfDay / 3600, secondOfDay / 60 % 60,
                       secondOfDay % 60};
  if (year > 9999) {  // beyond what four digits hold: the last instant they do
    year = 9999;
    const unsigned last[] = {0, 12, 31, 23, 59, 59};
    for (std::size_t i = 0; i < 6; ++i) fields[i] = last[i];
    millis = 999;
  }
  fields[0] = static_cast<unsigned>(year);
  std::size_t at = 0;
  auto put = [&](unsigned value, int width, char16_t after) {
    for (int shift = width - 1; shift >= 0; --shift) {
      unsigned divisor = 1;
      for (int i = 0; i < shift; ++i) divisor *= 10;
      text[at++] = static_cast<char16_t>(u'0' + value / divisor % 10);
    }
    if (after != 0) text[at++] = after;
  };
  put(fields[0], 4, u'-');
  put(fields[1], 2, u'-');
  put(fields[2], 2, u'T');
  put(fields[3], 2, u':');
  put(fields[4], 2, u':');
  put(fields[5], 2, milliseconds ? u'.' : u'Z');
  if (milliseconds) put(millis, 3, u'Z');
  return at;
}

}  // namespace platform::eventlog
