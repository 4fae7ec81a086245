// What "velmora-cli status" tells: the blockers the next start-up meets,
// as JSON for scripts and as text for people.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Output.h"

#include <cstddef>
#include <string_view>

namespace autologon {
struct LastStartUp;
}

namespace cli {

// What the next start-up meets, in the order status prints them.
enum class Blocker { LegalNotice, NoUserName, LogonCount, ClearTextPassword, Wow6432Node };
constexpr std::size_t kBlockerCount = 5;
// The names "status --json" lists.
std::string_view BlockerName(Blocker blocker);
// Fills blockers, returns how many apply.
std::size_t BlockersOf(const autologon::AutoLogonState& state, Blocker (&blockers)[kBlockerCount]);
// Whether the next start-up logs someone on by itself.
bool WillLogOn(const autologon::AutoLogonState& state);
int StatusExitCode(const autologon::AutoLogonState& state);

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);
// With lastStartUp, its key and line too.
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp = nullptr);
void WriteStatusReport(const autologon::AutoLogonState& state, Language language, Text* out,
                       const autologon::LastStartUp* lastStartUp = nullptr);

}  // namespace cli
