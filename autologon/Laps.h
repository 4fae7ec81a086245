// Whether LAPS rotates the auto-logon account's password: Windows LAPS or
// legacy LAPS sets a new one at each rotation (and Windows LAPS may after
// each use of the account), and the stored password stops working. Reads
// the policy as Windows does, writes nothing.
#pragma once

#include <string_view>

namespace autologon {

// The policy roots, in the order Windows reads them: the first that holds
// any value is the one Windows applies.
extern const char* const LapsPolicyRoots[4];

// Whether the policy Windows applies manages the password of the local account
// named user (as DefaultUserName holds it): the account the policy names,
// or the built-in Administrator (relative id 500, whatever its name), or
// the account automatic account management keeps. False when the policy is
// off, names another account, or an answer cannot be had.
bool LapsManages(std::u16string_view user);

}  // namespace autologon
