// What "velmora-cli status" tells people: whether and as whom the next
// start-up logs on, and each blocker and warning with how to clear it. The
// findings and the JSON form have files of their own, included here.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Output.h"
#include "cli/StatusFindings.h"
#include "cli/StatusJson.h"

namespace cli {

// With lastStartUp, its line too.
void WriteStatusReport(const autologon::AutoLogonState& state, Language language, Text* out,
                       const autologon::LastStartUp* lastStartUp = nullptr);

}  // namespace cli
