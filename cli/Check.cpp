/*
 * Turns a machine's auto-logon state and the state asked for into a list of the properties that
 * differ. The comparison itself is done by autologon::DifferencesFrom, whose bits are translated
 * here into Property values; the password result and the blockers found by BlockersOf are added to
 * them. The caller's array is filled from the front in the order of the enumeration, and
 * PropertyName gives the word for each entry.
 */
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
  // Leaving these out keeps one cause from being listed twice, once under its own property and
  // once under Blockers.
  return blocker == Blocker::NoUserName || blocker == Blocker::NoPassword ||
         blocker == Blocker::ClearTextPassword || blocker == Blocker::Wow6432Node;
}

}  // namespace

// Each property is written at most once, so kPropertyCount places are enough.
std::size_t DifferingProperties(const autologon::AutoLogonState& state, const Wanted& wanted,
                                Property (&differing)[kPropertyCount]) {
  // The properties up to Password follow the differences' bits, in order.
  const unsigned differences = autologon::DifferencesFrom(state, state.passwordStored, wanted);
  constexpr Property kByBit[] = {Property::AutoAdminLogon, Property::UserName,
                                 Property::DomainName,     Property::ForceAutoLogon,
                                 Property::AutoLogonCount, Property::PasswordStored};
  std::size_t count = 0;
  for (std::size_t bit = 0; bit < sizeof kByBit / sizeof kByBit[0]; ++bit) {
    // The position in kByBit is the bit number: differences of 0b1010 give UserName (bit 1) and
    // ForceAutoLogon (bit 3).
    if ((differences & 1u << bit) != 0) differing[count++] = kByBit[bit];
  }
  // Unknown counts as differing too, so a secret that could not be compared is not reported as a
  // match.
  if (wanted.comparePassword && wanted.passwordMatches != Known::Yes) {
    differing[count++] = Property::Password;
  }
  if ((differences & autologon::kClearTextPasswordDiffers) != 0) {
    differing[count++] = Property::ClearTextPassword;
  }
  if ((differences & autologon::kWow6432NodeDiffers) != 0) {
    differing[count++] = Property::Wow6432Node;
  }
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < blockerCount; ++i) {
    if (!NamedByAProperty(blockers[i])) {
      // One entry stands for all the remaining blockers, hence the break.
      differing[count++] = Property::Blockers;
      break;
    }
  }
  return count;
}

}  // namespace cli
