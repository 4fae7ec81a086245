// What the Application log is asked for the newest record of a switch, and
// how its rendered values read, without calling Windows. The layout is that
// of the events ReportSwitchEvent writes: a classic event whose insertion
// strings are its EventData's Data elements, in order.
#pragma once

#include "platform/LogonEventQuery.h"
#include "platform/Platform.h"

#include <cstddef>

namespace platform::eventlog {

constexpr const char16_t* kSwitchChannel = u"Application";
extern const char16_t* const kSwitchQuery;
// How many of the query's newest records are read at most for one that
// reads as a switch: a bound, whatever else the log holds under the name.
constexpr int kSwitchEventsRead = 8;
enum SwitchField : std::size_t {
  kSwitchEventId,
  kSwitchTime,
  kSwitchProgram,
  kSwitchRunner,
  kSwitchAccount,
  kSwitchFieldCount
};
extern const char16_t* const kSwitchValuePaths[kSwitchFieldCount];
// False when the event id or time is missing, or memory runs out; a string
// missing reads as empty.
bool ToSwitchEvent(const RenderedValue (&values)[kSwitchFieldCount], SwitchEvent* event);

}  // namespace platform::eventlog
