// The real platform's account calls (netapi32), in a file of their own.
// netapi32 is loaded from the system folder only when an account is asked
// about: imported, Windows would load it and the DLLs it needs at every
// start of velmora-cli, which a status that asks nothing of it should not
// pay, and the window never needs it.
#include "Platform.h"
#include "SystemDll.h"
#include "Win32Lsa.h"

#include <windows.h>
#include <lm.h>
#include <ntsecapi.h>
#include <sddl.h>

namespace platform {
namespace {

using system_dll::UniqueModule;

using NetUserGetInfoFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using NetUserModalsGetFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, DWORD, LPBYTE*);
using NetApiBufferFreeFunction = NET_API_STATUS(WINAPI*)(LPVOID);
using NetLocalGroupGetMembersFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*,
                                                                DWORD, LPDWORD, LPDWORD,
                                                                PDWORD_PTR);

// Set while netapi32 is loaded; a buffer it handed out lives no longer.
NetApiBufferFreeFunction gNetApiBufferFree = nullptr;

struct NetBufferFree {
  void operator()(LPBYTE buffer) const {
    if (gNetApiBufferFree != nullptr) gNetApiBufferFree(buffer);
  }
};
using UniqueNetBuffer = Unique<LPBYTE, NetBufferFree>;

// netapi32 with its buffer release.
Status LoadNetApi(UniqueModule* module) {
  module->Reset(system_dll::Load(L"netapi32.dll"));
  if (!*module) return static_cast<Status>(::GetLastError());
  return system_dll::Find(module->Get(), "NetApiBufferFree", &gNetApiBufferFree)
             ? kErrorSuccess
             : static_cast<Status>(::GetLastError());
}

// netapi32 and one of its functions.
template <typename Function>
Status LoadNetApiFunction(UniqueModule* module, const char* name, Function* function) {
  const Status loaded = LoadNetApi(module);
  if (loaded != kErrorSuccess) return loaded;
  return system_dll::Find(module->Get(), name, function) ? kErrorSuccess
                                                         : static_cast<Status>(::GetLastError());
}

// NetUserGetInfo on this computer at one level. The buffer must be released
// before the module: the caller declares the module first.
Status GetUserInfo(const char16_t* user, DWORD level, UniqueModule* netapi,
                   UniqueNetBuffer* buffer) {
  NetUserGetInfoFunction getInfo = nullptr;
  const Status found = LoadNetApiFunction(netapi, "NetUserGetInfo", &getInfo);
  if (found != kErrorSuccess) return found;
  const NET_API_STATUS rc =
      getInfo(nullptr, reinterpret_cast<const wchar_t*>(user), level, buffer->Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  return *buffer ? kErrorSuccess : kErrorInvalidParameter;
}

}  // namespace

Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags) {
  *ageSeconds = 0;
  *flags = 0;
  UniqueModule netapi;
  // Released before the module: declared after it.
  UniqueNetBuffer buffer;
  const Status rc = GetUserInfo(user, 1, &netapi, &buffer);
  if (rc != kErrorSuccess) return rc;
  const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer.Get());
  *ageSeconds = info->usri1_password_age;
  *flags = info->usri1_flags;
  return kErrorSuccess;
}

Status MaxPasswordAge(std::uint32_t* seconds) {
  *seconds = 0;
  UniqueModule netapi;
  NetUserModalsGetFunction modalsGet = nullptr;
  const Status found = LoadNetApiFunction(&netapi, "NetUserModalsGet", &modalsGet);
  if (found != kErrorSuccess) return found;
  UniqueNetBuffer buffer;
  const NET_API_STATUS rc = modalsGet(nullptr, 0, buffer.Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (!buffer) return kErrorInvalidParameter;
  *seconds = reinterpret_cast<const USER_MODALS_INFO_0*>(buffer.Get())->usrmod0_max_passwd_age;
  return kErrorSuccess;
}

namespace {

using win32::SidText;

struct LsaMemoryFreer {
  void operator()(void* memory) const { ::LsaFreeMemory(memory); }
};

// Texts one after another, each followed by a NUL; textOf puts an item's
// text in a buffer.
template <typename Item, typename TextOf>
Status JoinTexts(const Item* items, DWORD count, TextOf textOf, Buffer<char16_t>* out) {
  std::size_t size = 0;
  for (DWORD i = 0; i < count; ++i) {
    Buffer<char16_t> text;
    const Status rc = textOf(items[i], &text);
    if (rc != kErrorSuccess) return rc;
    size += text.size() + 1;
  }
  if (!out->Resize(size)) return kErrorOutOfMemory;
  std::size_t at = 0;
  for (DWORD i = 0; i < count; ++i) {
    Buffer<char16_t> text;
    const Status rc = textOf(items[i], &text);
    if (rc != kErrorSuccess) return rc;
    if (at + text.size() + 1 > size) return kErrorInvalidParameter;
    for (char16_t c : text.view()) out->data()[at++] = c;
    out->data()[at++] = u'\0';
  }
  return kErrorSuccess;
}

// A Net list call's answer: every entry, or kErrorMoreData for a part of
// them.
template <typename Item, typename TextOf>
Status JoinNetList(NET_API_STATUS rc, DWORD read, DWORD total, const UniqueNetBuffer& buffer,
                   TextOf textOf, Buffer<char16_t>* out) {
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (read != total) return kErrorMoreData;
  if (read == 0) return kErrorSuccess;
  if (!buffer) return kErrorInvalidParameter;
  return JoinTexts(reinterpret_cast<const Item*>(buffer.Get()), read, textOf, out);
}

}  // namespace

Status ReadLocalAccount(const char16_t* user, LocalAccountRecord* record) {
  *record = LocalAccountRecord{};
  UniqueModule netapi;
  UniqueNetBuffer buffer;
  const Status rc = GetUserInfo(user, 4, &netapi, &buffer);
  if (rc != kErrorSuccess) return rc;
  const auto* info = reinterpret_cast<const USER_INFO_4*>(buffer.Get());
  record->flags = info->usri4_flags;
  record->accountExpires = info->usri4_acct_expires;
  record->passwordExpired = info->usri4_password_expired;
  record->primaryGroupId = info->usri4_primary_group_id;
  if (info->usri4_user_sid == nullptr) return kErrorInvalidParameter;
  return SidText(info->usri4_user_sid, &record->sid);
}

Status AccountsWithRight(LsaHandle policy, std::u16string_view right, Buffer<char16_t>* sids) {
  sids->Clear();
  if (!win32::FitsLsaString(right)) return kErrorInvalidParameter;
  LSA_UNICODE_STRING name = win32::LsaString(right);
  void* list = nullptr;
  ULONG count = 0;
  const NTSTATUS rc = ::LsaEnumerateAccountsWithUserRight(win32::ToLsa(policy), &name, &list, &count);
  Unique<void*, LsaMemoryFreer> owned(list);
  if (rc != 0) return win32::FromNtStatus(rc);
  return JoinTexts(
      static_cast<const LSA_ENUMERATION_INFORMATION*>(list), count,
      [](const LSA_ENUMERATION_INFORMATION& holder, Buffer<char16_t>* text) {
        return SidText(holder.Sid, text);
      },
      sids);
}

namespace {

using UniqueSid = win32::UniqueLocal<void*>;

Status SidOfText(const char16_t* text, UniqueSid* sid) {
  PSID binary = nullptr;
  if (!::ConvertStringSidToSidW(reinterpret_cast<const wchar_t*>(text), &binary)) {
    return static_cast<Status>(::GetLastError());
  }
  sid->Reset(binary);
  return kErrorSuccess;
}

// The name of the local group with this SID, which the Net calls take: group
// names are translated (Users is "Benutzer" on a German system).
Status LocalGroupName(const char16_t* groupSid, wchar_t (&name)[GNLEN + 1]) {
  UniqueSid binary;
  const Status converted = SidOfText(groupSid, &binary);
  if (converted != kErrorSuccess) return converted;
  DWORD nameSize = GNLEN + 1;
  wchar_t domain[DNLEN + 1];
  DWORD domainSize = DNLEN + 1;
  SID_NAME_USE use = SidTypeUnknown;
  if (!::LookupAccountSidW(nullptr, binary.Get(), name, &nameSize, domain, &domainSize, &use)) {
    return static_cast<Status>(::GetLastError());
  }
  return use == SidTypeAlias ? kErrorSuccess : kErrorNoSuchAlias;
}

}  // namespace

Status LocalGroupMemberSids(const char16_t* groupSid, Buffer<char16_t>* members) {
  members->Clear();
  wchar_t name[GNLEN + 1];
  const Status named = LocalGroupName(groupSid, name);
  if (named != kErrorSuccess) return named;
  UniqueModule netapi;
  NetLocalGroupGetMembersFunction getMembers = nullptr;
  const Status found = LoadNetApiFunction(&netapi, "NetLocalGroupGetMembers", &getMembers);
  if (found != kErrorSuccess) return found;
  UniqueNetBuffer buffer;
  DWORD read = 0;
  DWORD total = 0;
  const NET_API_STATUS rc = getMembers(nullptr, name, 0, buffer.Put(), MAX_PREFERRED_LENGTH,
                                       &read, &total, nullptr);
  return JoinNetList<LOCALGROUP_MEMBERS_INFO_0>(
      rc, read, total, buffer,
      [](const LOCALGROUP_MEMBERS_INFO_0& member, Buffer<char16_t>* text) {
        return SidText(member.lgrmi0_sid, text);
      },
      members);
}

namespace {

using NetUserSetInfoFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE, LPDWORD);
using NetUserAddFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, DWORD, LPBYTE, LPDWORD);
using NetLocalGroupAddMembersFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE,
                                                                DWORD);
using BCryptGenRandomFunction = LONG(WINAPI*)(void*, PUCHAR, ULONG, ULONG);

// The Net calls take a password in a writable field; nothing writes it.
LPWSTR Writable(const char16_t* text) {
  return const_cast<LPWSTR>(reinterpret_cast<const wchar_t*>(text));
}

Status SetUserInfo(const char16_t* user, DWORD level, LPBYTE info) {
  UniqueModule netapi;
  NetUserSetInfoFunction setInfo = nullptr;
  const Status found = LoadNetApiFunction(&netapi, "NetUserSetInfo", &setInfo);
  if (found != kErrorSuccess) return found;
  return static_cast<Status>(
      setInfo(nullptr, reinterpret_cast<const wchar_t*>(user), level, info, nullptr));
}

}  // namespace

Status SetLocalUserPassword(const char16_t* user, const char16_t* password) {
  USER_INFO_1003 info{};
  info.usri1003_password = Writable(password);
  return SetUserInfo(user, 1003, reinterpret_cast<LPBYTE>(&info));
}

Status SetLocalUserFlags(const char16_t* user, std::uint32_t flags) {
  USER_INFO_1008 info{};
  info.usri1008_flags = flags;
  return SetUserInfo(user, 1008, reinterpret_cast<LPBYTE>(&info));
}

Status AddLocalUser(const char16_t* user, const char16_t* password, std::uint32_t flags) {
  UniqueModule netapi;
  NetUserAddFunction add = nullptr;
  const Status found = LoadNetApiFunction(&netapi, "NetUserAdd", &add);
  if (found != kErrorSuccess) return found;
  USER_INFO_1 info{};
  info.usri1_name = Writable(user);
  info.usri1_password = Writable(password);
  info.usri1_priv = USER_PRIV_USER;
  info.usri1_flags = flags;
  return static_cast<Status>(add(nullptr, 1, reinterpret_cast<LPBYTE>(&info), nullptr));
}

Status AddLocalGroupMember(const char16_t* groupSid, const char16_t* memberSid) {
  wchar_t name[GNLEN + 1];
  const Status named = LocalGroupName(groupSid, name);
  if (named != kErrorSuccess) return named;
  UniqueSid member;
  const Status converted = SidOfText(memberSid, &member);
  if (converted != kErrorSuccess) return converted;
  UniqueModule netapi;
  NetLocalGroupAddMembersFunction addMembers = nullptr;
  const Status found = LoadNetApiFunction(&netapi, "NetLocalGroupAddMembers", &addMembers);
  if (found != kErrorSuccess) return found;
  LOCALGROUP_MEMBERS_INFO_0 info{};
  info.lgrmi0_sid = member.Get();
  return static_cast<Status>(addMembers(nullptr, name, 0, reinterpret_cast<LPBYTE>(&info), 1));
}

Status RandomBytes(unsigned char* data, std::size_t size) {
  const auto bytes = static_cast<ULONG>(size);
  if (bytes != size) return kErrorInvalidParameter;
  system_dll::UniqueModule bcrypt(system_dll::Load(L"bcrypt.dll"));
  if (!bcrypt) return static_cast<Status>(::GetLastError());
  BCryptGenRandomFunction generate = nullptr;
  if (!system_dll::Find(bcrypt.Get(), "BCryptGenRandom", &generate)) {
    return static_cast<Status>(::GetLastError());
  }
  constexpr ULONG kSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
  const LONG rc = generate(nullptr, data, bytes, kSystemPreferredRng);
  return rc == 0 ? kErrorSuccess : win32::FromNtStatus(rc);
}

std::uint64_t CurrentTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
