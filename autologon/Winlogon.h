// Winlogon's auto-logon values, described once, and their one reader: what
// the machine holds, for status, check, on, off, --no-replace and the
// window's switch alike.
#pragma once

#include "autologon/Table.h"
#include "platform/Buffer.h"
#include "registry/Registry.h"

#include <cstddef>
#include <cstdint>

namespace autologon {

// In the order status and check list them; a new value goes last.
enum class WinlogonValue : unsigned char {
  AutoAdminLogon,
  DefaultUserName,
  DefaultDomainName,
  ForceAutoLogon,
  AutoLogonCount,
  DefaultPassword,  // the clear-text value, which only ever needs deleting
};

// How Winlogon reads a value.
enum class ReadAs : unsigned char {
  TextOne,          // on as the text "1"; anything else is off
  TextOrNumberOne,  // also on as the REG_DWORD 1, as Microsoft's kiosk guide writes it
  Name,             // a string, up to its first NUL
  Count,            // a REG_DWORD, as a number
  Flag,             // a REG_DWORD, on when not 0
  Presence,         // whether it is there; its data is never read
};

// What check wants of a value: as the command asks, gone, or nothing
// (status reports it, check does not compare it).
enum class WantedAs : unsigned char { Asked, Absent, Unwanted };

struct WinlogonValueRow {
  const char* name;           // for the writes
  const char16_t* wideName;   // for the reads
  const char* jsonKey;        // in status --json and, when asked, in a switch's before and after
  const char* checkProperty;  // what check names when it differs; never renamed; or null
  std::uint32_t type;         // what a switch writes
  WinlogonValue value;
  ReadAs readAs;
  WantedAs wanted;
  bool clearedFrom32BitView;  // an auto-logon value both switches delete from WOW6432Node
};
// One row per value, in the order of the enumeration (checked below).
inline constexpr WinlogonValueRow kWinlogonValues[] = {
    // name, for the reads, JSON key, check's property, type written,
    // value, how Winlogon reads it, what check wants, cleared from the 32-bit view
    {"AutoAdminLogon", u"AutoAdminLogon", "autoAdminLogon", "autoAdminLogon", platform::kRegSz,
     WinlogonValue::AutoAdminLogon, ReadAs::TextOrNumberOne, WantedAs::Asked, true},
    {"DefaultUserName", u"DefaultUserName", "userName", "userName", platform::kRegSz,
     WinlogonValue::DefaultUserName, ReadAs::Name, WantedAs::Asked, true},
    {"DefaultDomainName", u"DefaultDomainName", "domainName", "domainName", platform::kRegSz,
     WinlogonValue::DefaultDomainName, ReadAs::Name, WantedAs::Asked, true},
    {"ForceAutoLogon", u"ForceAutoLogon", "forceAutoLogon", "forceAutoLogon", platform::kRegSz,
     WinlogonValue::ForceAutoLogon, ReadAs::TextOne, WantedAs::Asked, true},
    {"AutoLogonCount", u"AutoLogonCount", "autoLogonCount", "autoLogonCount", platform::kRegDword,
     WinlogonValue::AutoLogonCount, ReadAs::Count, WantedAs::Asked, true},
    {"DefaultPassword", u"DefaultPassword", "clearTextPassword", "clearTextPassword",
     platform::kRegSz, WinlogonValue::DefaultPassword, ReadAs::Presence, WantedAs::Absent, true},
};
constexpr std::size_t kWinlogonValueCount = sizeof kWinlogonValues / sizeof kWinlogonValues[0];

// The values status --json began with, whose keys lead its object. A value
// added later has its key after every key before it (the manual promises
// that keys are only ever added at the end), and so in a switch's before
// and after.
constexpr std::size_t kLeadingValueCount = 6;
constexpr bool IsLeading(const WinlogonValueRow& row) {
  return static_cast<std::size_t>(row.value) < kLeadingValueCount;
}

static_assert(RowsFollow(kWinlogonValues, &WinlogonValueRow::value),
              "one row per value, in the order of the enumeration");
static_assert(kWinlogonValueCount >= kLeadingValueCount, "the leading values keep their rows");

constexpr std::size_t IndexOf(WinlogonValue value) { return static_cast<std::size_t>(value); }
constexpr const WinlogonValueRow& RowOf(WinlogonValue value) {
  return kWinlogonValues[IndexOf(value)];
}

// Winlogon's key, spelled once per view: the 64-bit one, where Winlogon
// reads, and the 32-bit one by its physical name, which reads as absent on
// 32-bit Windows (there is no second view there).
#define VELMORA_WINLOGON_UNDER_SOFTWARE "Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
inline constexpr registry::KeyName kWinlogonKey = {
    platform::kLocalMachine, "SOFTWARE\\" VELMORA_WINLOGON_UNDER_SOFTWARE,
    registry::View::Registry64};
inline constexpr registry::KeyName kWinlogon32Key = {
    platform::kLocalMachine, "SOFTWARE\\WOW6432Node\\" VELMORA_WINLOGON_UNDER_SOFTWARE,
    registry::View::Registry64};
#undef VELMORA_WINLOGON_UNDER_SOFTWARE

// One value as it was found in the 64-bit view, the one Winlogon reads.
struct ValueRead {
  bool present = false;     // there, and readable as Winlogon reads it
  bool unreadable = false;  // there, but unreadable or not as Winlogon reads it
  bool on = false;          // TextOne, TextOrNumberOne, Flag
  std::uint32_t number = 0;           // Count, Flag
  platform::Buffer<char16_t> text;    // Name
};

// The analyser finds a reserved name in the loop of the array's implicit
// move assignment, which is the compiler's, not ours.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
struct WinlogonValues {
  ValueRead values[kWinlogonValueCount];

  const ValueRead& operator[](WinlogonValue value) const { return values[IndexOf(value)]; }
  ValueRead& operator[](WinlogonValue value) { return values[IndexOf(value)]; }
  bool On(WinlogonValue value) const { return (*this)[value].on; }
  bool Has(WinlogonValue value) const { return (*this)[value].present; }
  std::u16string_view Text(WinlogonValue value) const { return (*this)[value].text.view(); }
  bool Unreadable(WinlogonValue value) const { return (*this)[value].unreadable; }

  // A logon notice under Winlogon's key (HoldsLogonNotice).
  bool winlogonNotice = false;
  // Some auto-logon value sits in the 32-bit view, where Winlogon never
  // looks, or cannot be read there.
  bool wow6432Node = false;
  // The key's last write time, a FILETIME (UTC), from the same handle.
  bool hasWinlogonChangedAt = false;
  std::uint64_t winlogonChangedAt = 0;
};

// A logon notice under this key: LegalNoticeCaption or LegalNoticeText
// holds a text that is not empty, as Winlogon and the System policies
// key both spell it.
bool HoldsLogonNotice(const registry::Key& key);

// Reads every field; writes nothing. When the key cannot be opened for
// another reason than its absence, every value is unreadable.
void ReadWinlogonValues(WinlogonValues* values);

}  // namespace autologon
