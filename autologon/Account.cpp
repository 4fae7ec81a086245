// What a local account's record and the user rights say about its logon.
#include "Account.h"

#include "platform/Decimal.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace autologon {
namespace {

using platform::Buffer;

constexpr std::u16string_view kDenyLocalLogon = u"SeDenyInteractiveLogonRight";

// Well-known groups in the token of every console logon of a local account
// with a password: a deny on any of them stops it as surely as one on the
// account.
constexpr const char16_t* kLogonSids[] = {
    u"S-1-1-0",      // Everyone
    u"S-1-2-0",      // LOCAL
    u"S-1-2-1",      // CONSOLE LOGON
    u"S-1-5-4",      // INTERACTIVE
    u"S-1-5-11",     // Authenticated Users
    u"S-1-5-15",     // This Organization
    u"S-1-5-64-10",  // NTLM Authentication
    u"S-1-5-113",    // Local account
};
// A member of Administrators also carries "Local account and member of
// Administrators group".
constexpr const char16_t kAdministrators[] = u"S-1-5-32-544";
constexpr const char16_t kLocalAdministrator[] = u"S-1-5-114";

// 1970-01-01 as a FILETIME, and a second in its units.
constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kSecond = 10000000ull;

Known Of(bool yes) { return yes ? Known::Yes : Known::No; }

// The first text of a list of texts, each followed by a NUL, taken off the
// list. (No substr: its range check would link the C++ library.)
std::u16string_view TakeFirst(std::u16string_view* list) {
  const std::size_t end = list->find(u'\0');
  const std::u16string_view first(list->data(), end < list->size() ? end : list->size());
  list->remove_prefix(end < list->size() ? end + 1 : list->size());
  return first;
}

// The primary group's SID: the account's own with the group's relative id
// in place of its last part.
bool PrimaryGroupSid(const platform::LocalAccountRecord& record, Buffer<char16_t>* sid) {
  const std::u16string_view user = record.sid.view();
  const std::size_t dash = user.rfind(u'-');
  if (dash == std::u16string_view::npos) return false;
  char16_t text[64];
  std::size_t size = 0;
  if (dash + 1 + 10 > sizeof(text) / sizeof(text[0])) return false;
  for (; size <= dash; ++size) text[size] = user[size];
  platform::PutDecimal(record.primaryGroupId, [&](char16_t digit) { text[size++] = digit; });
  return sid->Assign(std::u16string_view(text, size));
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && std::u16string_view(text.data(), prefix.size()) == prefix;
}

// This computer's groups: BUILTIN's, and those of its own account domain,
// whose SID is the local account's less its last part and one more part.
// Any other SID (a domain's group, an account deleted long ago) names no
// local group, whatever a group of this computer is called.
bool LocalGroupOfThisComputer(std::u16string_view sid, std::u16string_view machineDomain) {
  if (StartsWith(sid, u"S-1-5-32-")) return true;
  if (machineDomain.empty() || !StartsWith(sid, machineDomain) ||
      sid.size() <= machineDomain.size() + 1 || sid[machineDomain.size()] != u'-') {
    return false;
  }
  return sid.find(u'-', machineDomain.size() + 1) == std::u16string_view::npos;
}

// "Deny log on locally" against the SIDs a console logon of the account
// carries, by SID only: Yes once any holder is one of them or a local group
// that holds one, No only when every holder was answered.
class DenyFinder {
 public:
  DenyFinder(const platform::LocalAccountRecord& record, const Buffer<char16_t>& primary)
      : user_(record.sid.view()), primary_(primary.view()) {
    const std::size_t dash = user_.rfind(u'-');
    if (dash != std::u16string_view::npos) machineDomain_ = std::u16string_view(user_.data(), dash);
  }

  void Check(const char16_t* holder) {
    const std::u16string_view sid = holder;
    const Known carried = Carries(sid);
    if (carried != Known::No) {
      Note(carried);
      return;
    }
    // Not a local group: it holds nobody but itself.
    if (!LocalGroupOfThisComputer(sid, machineDomain_)) return;
    Buffer<char16_t> members;
    const platform::Status rc = platform::LocalGroupMemberSids(holder, &members);
    if (rc == platform::kErrorNoSuchAlias || rc == platform::kErrorNoneMapped) return;
    if (rc != platform::kErrorSuccess) {
      complete_ = false;
      return;
    }
    std::u16string_view rest = members.view();
    while (!rest.empty()) Note(Carries(TakeFirst(&rest)));
  }
  void Unanswered() { complete_ = false; }
  Known Answer() const {
    if (denied_) return Known::Yes;
    return complete_ ? Known::No : Known::Unknown;
  }

 private:
  void Note(Known carried) {
    if (carried == Known::Yes) denied_ = true;
    if (carried == Known::Unknown) complete_ = false;
  }

  // Whether the logon's token holds this SID.
  Known Carries(std::u16string_view sid) {
    if (sid == user_ || sid == primary_ || IsLogonWellKnownGroup(sid)) return Known::Yes;
    if (sid == kLocalAdministrator) return Administrator();
    return Known::No;
  }

  static bool IsLogonWellKnownGroup(std::u16string_view sid) {
    return std::any_of(std::begin(kLogonSids), std::end(kLogonSids),
                       [sid](const char16_t* known) { return sid == known; });
  }

  // Administrators holds the account, its primary group or a group every
  // logon carries; asked once, when it matters.
  Known Administrator() {
    if (administrator_ != Known::Unknown || askedAdministrators_) return administrator_;
    askedAdministrators_ = true;
    Buffer<char16_t> members;
    if (platform::LocalGroupMemberSids(kAdministrators, &members) != platform::kErrorSuccess) {
      return administrator_;
    }
    administrator_ = Known::No;
    std::u16string_view rest = members.view();
    while (!rest.empty()) {
      const std::u16string_view member = TakeFirst(&rest);
      if (member == user_ || member == primary_ || IsLogonWellKnownGroup(member)) {
        administrator_ = Known::Yes;
      }
    }
    return administrator_;
  }

  std::u16string_view user_;
  std::u16string_view primary_;
  std::u16string_view machineDomain_;
  Known administrator_ = Known::Unknown;
  bool askedAdministrators_ = false;
  bool denied_ = false;
  bool complete_ = true;
};

Known DenyLogOnLocally(const platform::LocalAccountRecord& record) {
  Buffer<char16_t> primary;
  if (!PrimaryGroupSid(record, &primary)) return Known::Unknown;
  platform::UniquePolicy policy;
  if (platform::LsaOpen(platform::kPolicyLookupNames | platform::kPolicyViewLocalInformation,
                        policy.Put()) != platform::kErrorSuccess) {
    return Known::Unknown;
  }
  Buffer<char16_t> holders;
  const platform::Status rc = platform::AccountsWithRight(policy.Get(), kDenyLocalLogon, &holders);
  if (rc == platform::kErrorNoMoreItems) return Known::No;
  if (rc != platform::kErrorSuccess) return Known::Unknown;
  DenyFinder deny(record, primary);
  std::u16string_view rest = holders.view();
  while (!rest.empty()) {
    Buffer<char16_t> holder;
    if (holder.Assign(TakeFirst(&rest))) {
      deny.Check(holder.c_str());
    } else {
      deny.Unanswered();
    }
  }
  return deny.Answer();
}

}  // namespace

void ReadAccountFacts(const char16_t* user, AccountFacts* facts) {
  *facts = AccountFacts{};
  platform::LocalAccountRecord record;
  const platform::Status rc = platform::ReadLocalAccount(user, &record);
  if (rc == platform::kNerrUserNotFound) facts->exists = Known::No;
  if (rc != platform::kErrorSuccess) return;
  facts->exists = Known::Yes;
  facts->disabled = Of((record.flags & platform::kUfAccountDisable) != 0);
  facts->locked = Of((record.flags & platform::kUfLockout) != 0);
  // A 64-bit product, no division: the 32-bit build has no helper for one.
  facts->expired = Of(record.accountExpires != platform::kTimeqForever &&
                      kUnixEpoch + record.accountExpires * kSecond <= platform::CurrentTime());
  facts->passwordExpired = Of(record.passwordExpired != 0);
  facts->denyLogOnLocally = DenyLogOnLocally(record);
}

}  // namespace autologon
