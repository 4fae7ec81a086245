// A password nobody knows: made, set on a local account, switched on with.
#include "NewPassword.h"

#include "AccountName.h"
#include "LogonCheck.h"
#include "SecretReader.h"
#include "WantedState.h"

#include "platform/Text.h"
#include "registry/Registry.h"

namespace autologon {

namespace {

using platform::Buffer;
using platform::Status;

constexpr std::u16string_view kSymbols = u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSymbol(char16_t c) { return kSymbols.find(c) != std::u16string_view::npos; }

// Whether text holds name, without case (an ASCII text holds no other).
bool HoldsName(std::u16string_view text, std::u16string_view name) {
  if (name.size() <= 2 || name.size() > text.size()) return false;
  for (std::size_t i = 0; i + name.size() <= text.size(); ++i) {
    if (platform::EqualNoCase(std::u16string_view(text.data() + i, name.size()), name)) return true;
  }
  return false;
}

// Numbers below a bound from a source's bytes, each drawn anew while it
// falls in the top part that a remainder would favour.
class Draw {
 public:
  Draw(RandomSource source, void* context) : source_(source), context_(context) {}
  Draw(const Draw&) = delete;
  Draw& operator=(const Draw&) = delete;
  ~Draw() { platform::WipeBytes(block_, sizeof block_); }

  Status Below(unsigned bound, unsigned* number) {
    const unsigned limit = 256 - 256 % bound;
    for (;;) {
      if (used_ == sizeof block_) {
        if (blocks_++ == kMaxBlocks) return platform::kErrorInvalidParameter;
        const Status filled = source_(context_, block_, sizeof block_);
        if (filled != platform::kErrorSuccess) return filled;
        used_ = 0;
      }
      const unsigned byte = block_[used_++];
      if (byte < limit) {
        *number = byte % bound;
        return platform::kErrorSuccess;
      }
    }
  }

 private:
  // Far more than a password takes from a source that works.
  static constexpr unsigned kMaxBlocks = 64;
  RandomSource source_;
  void* context_;
  unsigned char block_[64] = {};
  std::size_t used_ = sizeof block_;
  unsigned blocks_ = 0;
};

constexpr std::u16string_view kKinds[] = {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                          u"abcdefghijklmnopqrstuvwxyz", u"0123456789", kSymbols};

// One of each kind first, the rest from every printable character, then
// shuffled (Fisher-Yates), so that no place tells a character's kind.
Status DrawPassword(Draw* draw, char16_t (&chars)[kNewPasswordLength]) {
  unsigned pick = 0;
  for (std::size_t i = 0; i < kNewPasswordLength; ++i) {
    const bool ofKind = i < sizeof kKinds / sizeof kKinds[0];
    const unsigned bound = ofKind ? static_cast<unsigned>(kKinds[i].size()) : 0x7F - 0x21;
    const Status drawn = draw->Below(bound, &pick);
    if (drawn != platform::kErrorSuccess) return drawn;
    chars[i] = ofKind ? kKinds[i][pick] : static_cast<char16_t>(0x21 + pick);
  }
  for (std::size_t i = kNewPasswordLength - 1; i > 0; --i) {
    const Status drawn = draw->Below(static_cast<unsigned>(i + 1), &pick);
    if (drawn != platform::kErrorSuccess) return drawn;
    const char16_t kept = chars[i];
    chars[i] = chars[pick];
    chars[pick] = kept;
  }
  return platform::kErrorSuccess;
}

Status FromPlatform(void* /*context*/, unsigned char* data, std::size_t size) {
  return platform::RandomBytes(data, size);
}

}  // namespace

bool MeetsPasswordRule(std::u16string_view password, std::u16string_view accountName) {
  bool upper = false;
  bool lower = false;
  bool digit = false;
  bool symbol = false;
  for (char16_t c : password) {
    if (c < 0x21 || c > 0x7E) return false;
    upper = upper || IsUpper(c);
    lower = lower || IsLower(c);
    digit = digit || IsDigit(c);
    symbol = symbol || IsSymbol(c);
  }
  return password.size() >= kNewPasswordLength && upper && lower && digit && symbol &&
         !HoldsName(password, accountName);
}

Status MakeNewPassword(std::u16string_view accountName, RandomSource source, void* context,
                       Buffer<char16_t>* password) {
  password->Clear();
  Draw draw(source, context);
  char16_t chars[kNewPasswordLength];
  Status made = platform::kErrorInvalidParameter;
  // A name inside it is rare; a few draws make it vanishingly so.
  for (int attempt = 0; attempt < 8; ++attempt) {
    made = DrawPassword(&draw, chars);
    if (made != platform::kErrorSuccess) break;
    const std::u16string_view drawn(chars, kNewPasswordLength);
    if (!MeetsPasswordRule(drawn, accountName)) {
      made = platform::kErrorInvalidParameter;
      continue;
    }
    if (!password->Assign(drawn)) made = platform::kErrorOutOfMemory;
    break;
  }
  platform::WipeBytes(chars, sizeof chars);
  return made;
}

// ---------------------------------------------------------------------------
// Which names can have one

namespace {

constexpr std::u16string_view kMicrosoftAccount = u"MicrosoftAccount";
constexpr std::u16string_view kEntra = u"AzureAD";

bool DomainIs(const AccountName& account, std::u16string_view domain) {
  return account.form == AccountForm::Domain && platform::EqualNoCase(account.domain.view(), domain);
}

}  // namespace

NewPasswordRefusal RefuseNewPasswordName(std::u16string_view userName) {
  AccountName account;
  if (ParseAccountName(userName, &account) != AccountParse::Ok) return NewPasswordRefusal::None;
  if (account.form == AccountForm::Principal || DomainIs(account, kMicrosoftAccount)) {
    return NewPasswordRefusal::MicrosoftAccount;
  }
  if (DomainIs(account, kEntra)) return NewPasswordRefusal::EntraAccount;
  if (account.form == AccountForm::Domain && !IsThisComputer(account.domain.view())) {
    return NewPasswordRefusal::DomainAccount;
  }
  return NewPasswordRefusal::None;
}

NewPasswordRefusal RefuseNewPassword(std::u16string_view userName, bool create) {
  const NewPasswordRefusal byName = RefuseNewPasswordName(userName);
  if (byName != NewPasswordRefusal::None || create) return byName;
  AccountName account;
  if (ParseAccountName(userName, &account) != AccountParse::Ok) return NewPasswordRefusal::None;
  platform::LocalAccountRecord record;
  return platform::ReadLocalAccount(account.name.c_str(), &record) == platform::kNerrUserNotFound
             ? NewPasswordRefusal::NoLocalAccount
             : NewPasswordRefusal::None;
}

Status LocalAccountName(std::u16string_view userName, Buffer<char16_t>* name) {
  AccountName account;
  if (ParseAccountName(userName, &account) != AccountParse::Ok || account.form != AccountForm::Plain) {
    return name->Assign(platform::FirstLineOf(userName)) ? platform::kErrorSuccess
                                                         : platform::kErrorOutOfMemory;
  }
  platform::Text text;
  text.Append(u".\\");
  text.Append(account.name.view());
  if (text.failed()) return platform::kErrorOutOfMemory;
  return name->Assign(text.view()) ? platform::kErrorSuccess : platform::kErrorOutOfMemory;
}

// ---------------------------------------------------------------------------
// Whether what stands already logs on

namespace {

// The account's name and the domain Winlogon will log it on in.
struct LocalAccount {
  AccountName account;
  Buffer<char16_t> domain;
};

Status ResolveLocal(std::u16string_view userName, LocalAccount* local) {
  if (ParseAccountName(userName, &local->account) != AccountParse::Ok) {
    return platform::kErrorInvalidParameter;
  }
  return PairedDomain(local->account, WinlogonValues{}, &local->domain);
}

Known LogsOn(const LocalAccount& local) {
  Buffer<char16_t> secret;
  const Status read = ReadPasswordSecret(&secret);
  if (read != platform::kErrorSuccess) {
    return read == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
  }
  // Restart sign-on's token is no password, and a logon with it would count
  // towards the account's lockout.
  Known answer = Known::No;
  if (!IsRestartSignOnToken(secret.view()) &&
      CheckLogon(local.account.name.c_str(), local.domain.c_str(), secret.c_str()) ==
          platform::kErrorSuccess) {
    answer = Known::Yes;
  }
  platform::WipeSecret(&secret);
  return answer;
}

}  // namespace

Known StoredPasswordLogsOn(std::u16string_view userName) {
  Buffer<char16_t> name;
  LocalAccount local;
  if (LocalAccountName(userName, &name) != platform::kErrorSuccess ||
      ResolveLocal(name.view(), &local) != platform::kErrorSuccess) {
    return Known::Unknown;
  }
  return LogsOn(local);
}

// ---------------------------------------------------------------------------
// The switch

namespace {

// Users, by its well-known SID: the group's name is translated.
constexpr char16_t kUsersSid[] = u"S-1-5-32-545";
constexpr std::uint32_t kMadeAccountFlags =
    platform::kUfScript | platform::kUfNormalAccount | platform::kUfDontExpirePasswd;
// Setting it back would ask for a change at the next logon.
constexpr std::uint32_t kUfPasswordExpired = 0x800000;

struct Run {
  const NewPasswordRequest* request = nullptr;
  LocalAccount local;
  NewPasswordOutcome* outcome = nullptr;
};

bool Fail(SwitchFailure* failure, SwitchStep step, Status error) {
  failure->step = step;
  failure->error = error;
  return false;
}

// The account's profile, under the key Windows lists profiles in by SID.
Known HasProfile(std::u16string_view sid) {
  static constexpr char kProfiles[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
  char path[sizeof kProfiles + 192];
  if (sid.size() >= sizeof path - sizeof kProfiles) return Known::Unknown;
  std::size_t at = 0;
  for (; kProfiles[at] != '\0'; ++at) path[at] = kProfiles[at];
  for (char16_t c : sid) path[at++] = c < 0x80 ? static_cast<char>(c) : '?';
  path[at] = '\0';
  registry::Key key;
  const Status opened = key.Open(registry::MachineKey(path));
  if (opened == platform::kErrorSuccess) return Known::Yes;
  return opened == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
}

// setOn takes the password made; a password the policy refuses (its
// length, or a name of the account in it) is drawn again, twice at most.
template <typename SetOn>
bool SetMadePassword(const Buffer<char16_t>& user, SwitchStep step, SetOn setOn,
                     Buffer<char16_t>* password, SwitchFailure* failure) {
  Status set = platform::kNerrPasswordTooShort;
  for (int attempt = 0; attempt < 3 && set == platform::kNerrPasswordTooShort; ++attempt) {
    const Status made = MakeNewPassword(user.view(), FromPlatform, nullptr, password);
    if (made != platform::kErrorSuccess) return Fail(failure, SwitchStep::MakePassword, made);
    set = setOn(password->c_str());
  }
  if (set != platform::kErrorSuccess) {
    platform::WipeSecret(password);
    return Fail(failure, step, set);
  }
  failure->wrote = true;
  failure->newPasswordSet = true;
  return true;
}

bool CreateAccount(const Buffer<char16_t>& user, Buffer<char16_t>* password,
                   SwitchFailure* failure) {
  return SetMadePassword(
      user, SwitchStep::CreateAccount,
      [&user](const char16_t* made) {
        return platform::AddLocalUser(user.c_str(), made, kMadeAccountFlags);
      },
      password, failure);
}

bool ResetPassword(const Buffer<char16_t>& user, const platform::LocalAccountRecord& record,
                   Buffer<char16_t>* password, SwitchFailure* failure) {
  if (!SetMadePassword(
          user, SwitchStep::SetPassword,
          [&user](const char16_t* made) {
            return platform::SetLocalUserPassword(user.c_str(), made);
          },
          password, failure)) {
    return false;
  }
  // Nobody could give a new one when it expired.
  if ((record.flags & platform::kUfDontExpirePasswd) != 0) return true;
  const std::uint32_t flags = (record.flags & ~kUfPasswordExpired) | platform::kUfDontExpirePasswd;
  const Status set = platform::SetLocalUserFlags(user.c_str(), flags);
  return set == platform::kErrorSuccess || Fail(failure, SwitchStep::PasswordNeverExpires, set);
}

bool JoinUsers(const Buffer<char16_t>& user, SwitchFailure* failure) {
  platform::LocalAccountRecord record;
  const Status read = platform::ReadLocalAccount(user.c_str(), &record);
  if (read != platform::kErrorSuccess) return Fail(failure, SwitchStep::ReadAccount, read);
  const Status joined = platform::AddLocalGroupMember(kUsersSid, record.sid.c_str());
  return joined == platform::kErrorSuccess || joined == platform::kErrorMemberInAlias ||
         Fail(failure, SwitchStep::JoinUsers, joined);
}

// The executor's hook, under the lock with auto-logon off.
bool GiveNewPassword(const SwitchOnRequest& switchOn, Buffer<char16_t>* password,
                     SwitchFailure* failure) {
  Run& run = *static_cast<Run*>(switchOn.context);
  const Buffer<char16_t>& user = run.local.account.name;
  platform::LocalAccountRecord record;
  const Status read = platform::ReadLocalAccount(user.c_str(), &record);
  if (read == platform::kNerrUserNotFound && run.request->create) {
    if (!CreateAccount(user, password, failure)) return false;
    run.outcome->created = true;
  } else if (read != platform::kErrorSuccess) {
    return Fail(failure, SwitchStep::ReadAccount, read);
  } else {
    run.outcome->profile = HasProfile(record.sid.view());
    if (!ResetPassword(user, record, password, failure)) return false;
  }
  // A member of Users may log on at the console; a second run puts right a
  // first that stopped before.
  if (run.request->create && !JoinUsers(user, failure)) return false;
  const Status answer = CheckLogon(user.c_str(), run.local.domain.c_str(), password->c_str());
  return answer == platform::kErrorSuccess || Fail(failure, SwitchStep::CheckNewPassword, answer);
}

// Under the lock: nothing to do when auto-logon stands for the account with
// a stored password Windows accepts, unless a new one is asked for anyway.
bool StandsAlready(const WinlogonValues& now, const SwitchOnRequest& switchOn,
                   AutoLogonStatus* stop) {
  const Run& run = *static_cast<const Run*>(switchOn.context);
  if (RefusesReplacing(now, switchOn)) {
    *stop = AutoLogonStatus::ReplaceRefused;
    return true;
  }
  if (run.request->rotate || DifferencesFrom(now, Known::Yes, switchOn) != 0 ||
      LogsOn(run.local) != Known::Yes) {
    return false;
  }
  *stop = AutoLogonStatus::AlreadyOn;
  return true;
}

}  // namespace

AutoLogonStatus SwitchOnWithNewPassword(const NewPasswordRequest& request, SwitchFailure* failure,
                                        NewPasswordOutcome* outcome) {
  *outcome = NewPasswordOutcome{};
  Buffer<char16_t> name;
  Run run;
  run.request = &request;
  run.outcome = outcome;
  Status resolved = LocalAccountName(request.userName, &name);
  if (resolved == platform::kErrorSuccess) resolved = ResolveLocal(name.view(), &run.local);
  if (resolved != platform::kErrorSuccess) {
    if (failure != nullptr) *failure = SwitchFailure{SwitchStep::ComputerName, resolved};
    return AutoLogonStatus::SwitchOnFailed;
  }
  SwitchOnRequest switchOn;
  switchOn.userName = name.view();
  switchOn.logOnAgainAfterLogOff = request.logOnAgainAfterLogOff;
  switchOn.leaveForceAsItIs = false;
  switchOn.logonCount = request.logonCount;
  switchOn.noReplace = request.noReplace;
  switchOn.beforeWriting = StandsAlready;
  switchOn.setNewPassword = GiveNewPassword;
  switchOn.context = &run;
  return SwitchOn(switchOn, failure);
}

}  // namespace autologon
