// Which of check's properties differ, following the table of Winlogon's values.
#include "Check.h"

#include "StatusFindings.h"
#include "autologon/WantedState.h"

namespace cli {

using autologon::Known;
using autologon::WantedAs;

namespace {

// Blockers that a property of their own already names.
bool NamedByAProperty(Blocker blocker) {
  return blocker == Blocker::NoUserName || blocker == Blocker::NoPassword ||
         blocker == Blocker::RestartSignOnToken ||
         blocker == Blocker::ClearTextPassword || blocker == Blocker::Wow6432Node;
}

void AddValues(unsigned differences, WantedAs wanted, Property (&differing)[kMaxProperties],
               std::size_t* count) {
  for (const autologon::WinlogonValueRow& row : autologon::kWinlogonValues) {
    if (row.wanted == wanted && row.checkProperty != nullptr &&
        (differences & autologon::DifferenceOf(row.value)) != 0) {
      differing[(*count)++] = row.checkProperty;
    }
  }
}

}  // namespace

std::size_t DifferingProperties(const autologon::AutoLogonState& state,
                                const autologon::SwitchOnRequest& asked,
                                const Known* passwordMatches,
                                Property (&differing)[kMaxProperties]) {
  const unsigned differences = autologon::DifferencesFrom(state, state.passwordStored, asked);
  std::size_t count = 0;
  AddValues(differences, WantedAs::Asked, differing, &count);
  if ((differences & autologon::kPasswordStoredDiffers) != 0) differing[count++] = "passwordStored";
  if (passwordMatches != nullptr && *passwordMatches != Known::Yes) differing[count++] = "password";
  AddValues(differences, WantedAs::Absent, differing, &count);
  if ((differences & autologon::kWow6432NodeDiffers) != 0) differing[count++] = "wow6432Node";
  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < blockerCount; ++i) {
    if (!NamedByAProperty(blockers[i])) {
      differing[count++] = "blockers";
      break;
    }
  }
  return count;
}

}  // namespace cli
