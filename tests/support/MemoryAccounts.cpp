// The in-memory local accounts: their records, groups, user rights, password ages.
#include "MemoryWorld.h"

namespace platform {
Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags) {
  *ageSeconds = 0;
  *flags = 0;
  const std::string name = user ? memory::NarrowName(user) : "";
  Call call{"LocalUserPassword", 0, name, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().localUsers.find(memory::Fold(name));
  if (it == W().localUsers.end()) {
    W().calls.back().result = kNerrUserNotFound;
    return kNerrUserNotFound;
  }
  *ageSeconds = it->second.first;
  *flags = it->second.second;
  return kErrorSuccess;
}

Status MaxPasswordAge(std::uint32_t* seconds) {
  *seconds = 0;
  Call call{"MaxPasswordAge", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  *seconds = W().maxPasswordAge;
  return kErrorSuccess;
}

}  // namespace platform


// ---------------------------------------------------------------------------
// The local accounts' records, groups and user rights.

namespace platform {
namespace memory {
namespace {

struct LocalGroup {
  std::u16string sid;
  std::vector<std::u16string> memberSids;
};

struct Directory {
  std::map<std::string, LocalAccount> accounts;  // by folded name
  std::map<std::string, LocalGroup> groups;      // by folded name
  std::map<std::u16string, std::u16string> domainGroups;  // name by SID
  std::map<std::u16string, std::vector<std::u16string>> rights;
};

Directory& Dir() {
  static Directory directory;
  return directory;
}

using RandomSource = std::function<void(unsigned char*, std::size_t)>;

// A fixed sequence (xorshift32), so that a run is the same every time.
RandomSource DefaultRandom() {
  return [state = std::uint32_t{0x2545F491u}](unsigned char* data, std::size_t size) mutable {
    for (std::size_t i = 0; i < size; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      data[i] = static_cast<unsigned char>(state >> 24);
    }
  };
}

RandomSource& Random() {
  static RandomSource source = DefaultRandom();
  return source;
}

std::string FoldWide(std::u16string_view name) { return Fold(NarrowName(name)); }

std::u16string Utf16Of(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Texts one after another, each followed by a NUL.
Status Join(const std::vector<std::u16string>& texts, Buffer<char16_t>* out) {
  std::u16string joined;
  for (const auto& text : texts) joined += text + u'\0';
  return out->Assign(joined) ? kErrorSuccess : kErrorOutOfMemory;
}

Status Answer(Status rc) {
  W().calls.back().result = rc;
  return rc;
}

}  // namespace

void ResetAccounts() {
  Dir() = Directory();
  Random() = DefaultRandom();
}
void SetLocalAccount(const std::string& user, const LocalAccount& account) {
  Dir().accounts[Fold(user)] = account;
}
void SetLocalGroup(const std::u16string& name, const std::u16string& sid,
                   const std::vector<std::u16string>& memberSids) {
  Dir().groups[FoldWide(name)] = {sid, memberSids};
}
void SetDomainGroup(const std::u16string& name, const std::u16string& sid) {
  Dir().domainGroups[sid] = name;
}
void SetAccountRights(const std::u16string& sid, const std::vector<std::u16string>& rights) {
  Dir().rights[sid] = rights;
}

}  // namespace memory

Status ReadLocalAccount(const char16_t* user, LocalAccountRecord* record) {
  *record = LocalAccountRecord{};
  const std::string name = user ? memory::NarrowName(user) : "";
  memory::Call call{"ReadLocalAccount", 0, name, 4, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = memory::Dir().accounts.find(memory::Fold(name));
  if (it == memory::Dir().accounts.end()) return memory::Answer(kNerrUserNotFound);
  record->flags = it->second.flags;
  record->accountExpires = it->second.accountExpires;
  record->passwordExpired = it->second.passwordExpired;
  record->primaryGroupId = it->second.primaryGroupId;
  return memory::Answer(record->sid.Assign(it->second.sid) ? kErrorSuccess : kErrorOutOfMemory);
}

Status AccountsWithRight(LsaHandle policy, std::u16string_view right, Buffer<char16_t>* sids) {
  sids->Clear();
  memory::Call call{"AccountsWithRight", Raw(policy), memory::NarrowName(right), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  std::vector<std::u16string> holders;
  for (const auto& [sid, rights] : memory::Dir().rights) {
    if (std::find(rights.begin(), rights.end(), right) != rights.end()) holders.push_back(sid);
  }
  // STATUS_NO_MORE_ENTRIES, as the real layer converts it.
  if (holders.empty()) return memory::Answer(kErrorNoMoreItems);
  return memory::Answer(memory::Join(holders, sids));
}

Status LocalGroupMemberSids(const char16_t* groupSid, Buffer<char16_t>* members) {
  members->Clear();
  const std::u16string sid = groupSid ? groupSid : u"";
  memory::Call call{"LocalGroupMemberSids", 0, memory::NarrowName(sid), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::Directory& dir = memory::Dir();
  auto group = std::find_if(dir.groups.begin(), dir.groups.end(),
                            [&](const auto& entry) { return entry.second.sid == sid; });
  // As the real call goes: the SID's name, then the group of that name here.
  auto domain = dir.domainGroups.find(sid);
  if (group == dir.groups.end() && domain != dir.domainGroups.end()) {
    group = dir.groups.find(memory::FoldWide(domain->second));
    constexpr Status kNerrGroupNotFound = 2220;
    if (group == dir.groups.end()) return memory::Answer(kNerrGroupNotFound);
  }
  if (group == dir.groups.end()) {
    const bool account = std::any_of(dir.accounts.begin(), dir.accounts.end(),
                                     [&](const auto& entry) { return entry.second.sid == sid; });
    return memory::Answer(account ? kErrorNoSuchAlias : kErrorNoneMapped);
  }
  std::vector<std::u16string> found = group->second.memberSids;
  for (const auto& [user, account] : dir.accounts) {
    for (const auto& own : account.groups) {
      if (memory::FoldWide(own) == group->first) found.push_back(account.sid);
    }
  }
  return memory::Answer(memory::Join(found, members));
}

namespace memory {
namespace {

LocalAccount* FindAccount(const std::string& name) {
  auto it = Dir().accounts.find(Fold(name));
  return it == Dir().accounts.end() ? nullptr : &it->second;
}

// LogonUser's account: local accounts live under this computer's name.
std::pair<std::string, std::string> LogonKey(const std::string& name) {
  return {Fold(NarrowName(W().computerName)), Fold(name)};
}

std::string Named(const char16_t* text) { return text ? NarrowName(text) : ""; }

}  // namespace

std::optional<LocalAccount> GetLocalAccount(const std::string& user) {
  const LocalAccount* account = FindAccount(user);
  return account ? std::optional<LocalAccount>(*account) : std::nullopt;
}

std::optional<std::u16string> LocalPassword(const std::string& user) {
  auto it = W().accounts.find(LogonKey(user));
  return it == W().accounts.end() ? std::nullopt : std::optional<std::u16string>(it->second);
}

bool InLocalGroup(const std::u16string& groupSid, const std::u16string& memberSid) {
  for (const auto& [name, group] : Dir().groups) {
    if (group.sid != groupSid) continue;
    if (std::find(group.memberSids.begin(), group.memberSids.end(), memberSid) !=
        group.memberSids.end()) {
      return true;
    }
    for (const auto& [user, account] : Dir().accounts) {
      for (const auto& own : account.groups) {
        if (account.sid == memberSid && FoldWide(own) == name) return true;
      }
    }
  }
  return false;
}

void SetRandomSource(std::function<void(unsigned char*, std::size_t)> source) {
  Random() = std::move(source);
}

}  // namespace memory

Status SetLocalUserPassword(const char16_t* user, const char16_t* password) {
  const std::string name = memory::Named(user);
  // Never the password in the record of calls.
  memory::Call call{"SetLocalUserPassword", 0, name, 1003, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  if (memory::FindAccount(name) == nullptr) return memory::Answer(kNerrUserNotFound);
  W().accounts[memory::LogonKey(name)] = password ? password : u"";
  auto age = W().localUsers.find(memory::Fold(name));
  if (age != W().localUsers.end()) age->second.first = 0;
  return kErrorSuccess;
}

Status SetLocalUserFlags(const char16_t* user, std::uint32_t flags) {
  const std::string name = memory::Named(user);
  memory::Call call{"SetLocalUserFlags", 0, name, 1008, flags, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::LocalAccount* account = memory::FindAccount(name);
  if (account == nullptr) return memory::Answer(kNerrUserNotFound);
  account->flags = flags;
  auto record = W().localUsers.find(memory::Fold(name));
  if (record != W().localUsers.end()) record->second.second = flags;
  return kErrorSuccess;
}

Status AddLocalUser(const char16_t* user, const char16_t* password, std::uint32_t flags) {
  const std::string name = memory::Named(user);
  memory::Call call{"AddLocalUser", 0, name, 1, flags, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  if (memory::FindAccount(name) != nullptr) return memory::Answer(kNerrUserExists);
  memory::LocalAccount made;
  made.flags = flags;
  made.sid = u"S-1-5-21-1-2-3-" +
             std::u16string(memory::Utf16Of(std::to_string(1100 + memory::Dir().accounts.size())));
  memory::Dir().accounts[memory::Fold(name)] = made;
  W().accounts[memory::LogonKey(name)] = password ? password : u"";
  W().localUsers[memory::Fold(name)] = {0, flags};
  return kErrorSuccess;
}

Status AddLocalGroupMember(const char16_t* groupSid, const char16_t* memberSid) {
  const std::u16string group = groupSid ? groupSid : u"";
  const std::u16string member = memberSid ? memberSid : u"";
  memory::Call call{"AddLocalGroupMember", 0, memory::NarrowName(group), 0, 0,
                    memory::NarrowName(member), 0};
  if (Status injected = memory::Record(call)) return injected;
  auto found = std::find_if(memory::Dir().groups.begin(), memory::Dir().groups.end(),
                            [&](const auto& entry) { return entry.second.sid == group; });
  if (found == memory::Dir().groups.end()) return memory::Answer(kErrorNoneMapped);
  if (memory::InLocalGroup(group, member)) return memory::Answer(kErrorMemberInAlias);
  found->second.memberSids.push_back(member);
  return kErrorSuccess;
}

Status RandomBytes(unsigned char* data, std::size_t size) {
  memory::Call call{"RandomBytes", 0, {}, static_cast<std::uint32_t>(size), 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::Random()(data, size);
  return kErrorSuccess;
}

std::uint64_t CurrentTime() { return W().clock; }
std::uint32_t SystemBuildNumber() { return W().systemBuild; }

}  // namespace platform
