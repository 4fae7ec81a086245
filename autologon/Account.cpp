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
constexpr std::u16string_view kAdministrators = u"S-1-5-32-544";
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

bool Lists(std::u16string_view list, std::u16string_view text) {
  while (!list.empty()) {
    if (TakeFirst(&list) == text) return true;
  }
  return false;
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

// "Deny log on locally" over the SIDs a logon carries: Yes once any holds
// it, No only when every one of them was answered.
class DenyFinder {
 public:
  explicit DenyFinder(platform::LsaHandle policy) : policy_(policy) {}

  void Check(const char16_t* sid) {
    Buffer<char16_t> rights;
    const platform::Status rc = platform::AccountRights(policy_, sid, &rights);
    // Not found: the SID holds no right at all, a definite answer.
    if (rc == platform::kErrorFileNotFound) return;
    if (rc != platform::kErrorSuccess) {
      complete_ = false;
    } else if (Lists(rights.view(), kDenyLocalLogon)) {
      denied_ = true;
    }
  }
  void Denied() { denied_ = true; }
  void Unanswered() { complete_ = false; }
  Known Answer() const {
    if (denied_) return Known::Yes;
    return complete_ ? Known::No : Known::Unknown;
  }

 private:
  platform::LsaHandle policy_;
  bool denied_ = false;
  bool complete_ = true;
};

bool IsLogonWellKnownGroup(std::u16string_view sid, bool administrator) {
  return std::any_of(std::begin(kLogonSids), std::end(kLogonSids),
                     [sid](const char16_t* known) { return sid == known; }) ||
         (administrator && sid == kLocalAdministrator);
}

// A local group can hold a well-known group (Users holds INTERACTIVE and
// Authenticated Users), and then every logon that carries it is in the
// group, though NetUserGetLocalGroups does not name it: each local group that
// holds the deny right is asked for its members.
void CheckGroupsHoldingWellKnownGroups(platform::LsaHandle policy, bool administrator,
                                       DenyFinder* deny) {
  Buffer<char16_t> holders;
  const platform::Status rc = platform::AccountsWithRight(policy, kDenyLocalLogon, &holders);
  if (rc == platform::kErrorNoMoreItems) return;
  if (rc != platform::kErrorSuccess) {
    deny->Unanswered();
    return;
  }
  std::u16string_view rest = holders.view();
  while (!rest.empty()) {
    Buffer<char16_t> holder;
    Buffer<char16_t> members;
    platform::Status answer = platform::kErrorOutOfMemory;
    if (holder.Assign(TakeFirst(&rest))) {
      answer = platform::LocalGroupMemberSids(holder.c_str(), &members);
    }
    // A holder that is no local group holds nobody.
    if (answer == platform::kErrorNoSuchAlias) continue;
    if (answer != platform::kErrorSuccess) {
      deny->Unanswered();
      continue;
    }
    std::u16string_view member = members.view();
    while (!member.empty()) {
      if (IsLogonWellKnownGroup(TakeFirst(&member), administrator)) deny->Denied();
    }
  }
}

Known DenyLogOnLocally(const char16_t* user, const platform::LocalAccountRecord& record) {
  platform::UniquePolicy policy;
  if (platform::LsaOpen(platform::kPolicyLookupNames | platform::kPolicyViewLocalInformation,
                        policy.Put()) != platform::kErrorSuccess) {
    return Known::Unknown;
  }
  DenyFinder deny(policy.Get());
  deny.Check(record.sid.c_str());
  Buffer<char16_t> primary;
  if (PrimaryGroupSid(record, &primary)) {
    deny.Check(primary.c_str());
  } else {
    deny.Unanswered();
  }
  for (const char16_t* sid : kLogonSids) deny.Check(sid);

  // Its local groups, directly and through its global groups.
  bool administrator = false;
  Buffer<char16_t> names;
  if (platform::LocalGroupsOf(user, platform::kLgIncludeIndirect, &names) !=
      platform::kErrorSuccess) {
    deny.Unanswered();
  } else {
    std::u16string_view rest = names.view();
    while (!rest.empty()) {
      Buffer<char16_t> name;
      Buffer<char16_t> sid;
      if (!name.Assign(TakeFirst(&rest)) ||
          platform::SidOfName(name.c_str(), &sid) != platform::kErrorSuccess) {
        deny.Unanswered();
        continue;
      }
      deny.Check(sid.c_str());
      if (sid.view() == kAdministrators) administrator = true;
    }
  }
  if (administrator) deny.Check(kLocalAdministrator);
  CheckGroupsHoldingWellKnownGroups(policy.Get(), administrator, &deny);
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
  facts->denyLogOnLocally = DenyLogOnLocally(user, record);
}

}  // namespace autologon
