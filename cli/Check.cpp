#include "Check.h"

#include "StatusFindings.h"
#include "autologon/WantedState.h"

namespace cli {

using autologon::Known;

std::string_view PropertyName(Property property) {
  switch (property) {
    case Property::AutoAdminLogon: return "autoAdminLogon";
    case Property::UserName: return "userName";
    case Property::DomainName: return "domainName";
    case Property::ForceAutoLogon: return "forceAutoLogon";
    case Property::AutoLogonCount: return "autoLogonCount";
    case Property::PasswordStored: return "passwordStored";
    case Property::Password: return "password";
    case Property::ClearTextPassword: return "clearTextPassword";
    case Property::Wow6432Node: return "wow6432Node";
    case Property::Blockers: return "blockers";
  }
  return {};
}

namespace {

// Blockers that a property of their own already names.
bool NamedByAProperty(Blocker blocker) {
  return blocker == Blocker::NoUserName || blocker == Blocker::NoPassword ||
         blocker == Blocker::ClearTextPassword || blocker == Blocker::Wow6432Node;
}

}  // namespace

std::size_t DifferingProperties(const autologon::AutoLogonState& state, const Wanted& wanted,
                                Property (&differing)[kPropertyCount]) {
  std::size_t count = 0;
  if (!state.autoAdminLogon) differing[count++] = Property::AutoAdminLogon;
  const unsigned account = autologon::AccountDifferences(
      wanted.userName, state.hasUserName, state.userName.view(), state.hasDomainName,
      state.domainName.view());
  if ((account & autologon::kUserNameDiffers) != 0) differing[count++] = Property::UserName;
  if ((account & autologon::kDomainNameDiffers) != 0) differing[count++] = Property::DomainName;
  if (state.forceAutoLogon != wanted.afterLogoff) differing[count++] = Property::ForceAutoLogon;
  const bool countAsAsked = wanted.logonCount == 0
                                ? !state.hasAutoLogonCount
                                : state.hasAutoLogonCount &&
                                      state.autoLogonCount == wanted.logonCount;
  if (!countAsAsked) differing[count++] = Property::AutoLogonCount;
  if (state.passwordStored != Known::Yes) differing[count++] = Property::PasswordStored;
  if (wanted.comparePassword && wanted.passwordMatches != Known::Yes) {
    differing[count++] = Property::Password;
  }
  if (state.clearTextPassword) differing[count++] = Property::ClearTextPassword;
  if (state.wow6432Node) differing[count++] = Property::Wow6432Node;
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < blockerCount; ++i) {
    if (!NamedByAProperty(blockers[i])) {
      differing[count++] = Property::Blockers;
      break;
    }
  }
  return count;
}

}  // namespace cli
