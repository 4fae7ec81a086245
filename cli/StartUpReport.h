// What "velmora-cli status" says of the last start-up: the "lastStartUp"
// value of the JSON and one line of the report, with what to do for each
// reason a logon failed.
#pragma once

#include "autologon/LastStartUp.h"
#include "cli/Json.h"
#include "cli/Output.h"

#include <string_view>

namespace cli {

// {"bootTime", "loggedOn", "userName", "domainName", "reason",
// "failureAuditing"}, or null when the log could not be read. The reason as
// JSON names it: "wrong-password" and the like, null for a logon that
// worked, the status as "0xc000015b" for any other failure.
void WriteLastStartUp(const autologon::LastStartUp& lastStartUp, JsonWriter* json);
// Why "lastStartUp" is null: "no-event", "access-denied",
// "no-event-log-api", "failed" or "time-limit"; null when it is not.
void WriteLastStartUpUnread(const autologon::LastStartUp& lastStartUp, JsonWriter* json);
// One line, with its line end.
void WriteLastStartUpLine(const autologon::LastStartUp& lastStartUp, Language language,
                          Text* out);

}  // namespace cli
