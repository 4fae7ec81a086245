// What the Application log is asked for the last switch, and how it reads.
#include "SwitchEventQuery.h"

namespace platform::eventlog {

// The records of a switch made (1: on, 2: off), never a failed attempt's
// (3, 4): a switch that timed out waiting for the lock must not hide the
// one that stands.
const char16_t* const kSwitchQuery =
    u"*[System[Provider[@Name='Velmora'] and (EventID=1 or EventID=2)]]";

// The first string is the whole text; the program, who ran it and the
// account follow it.
const char16_t* const kSwitchValuePaths[kSwitchFieldCount] = {
    u"Event/System/EventID",
    u"Event/System/TimeCreated/@SystemTime",
    u"Event/EventData/Data[2]",
    u"Event/EventData/Data[3]",
    u"Event/EventData/Data[4]",
};

namespace {

bool TextOf(const RenderedValue& value, Buffer<char16_t>* text) {
  return text->Assign(value.type == kVarString ? value.text : std::u16string_view());
}

}  // namespace

bool ToSwitchEvent(const RenderedValue (&values)[kSwitchFieldCount], SwitchEvent* event) {
  *event = SwitchEvent{};
  const RenderedValue& id = values[kSwitchEventId];
  if ((id.type != kVarUInt16 && id.type != kVarUInt32) || values[kSwitchTime].type != kVarFileTime) {
    return false;
  }
  event->eventId = static_cast<std::uint32_t>(id.number);
  event->time = values[kSwitchTime].number;
  return TextOf(values[kSwitchProgram], &event->program) &&
         TextOf(values[kSwitchRunner], &event->runner) &&
         TextOf(values[kSwitchAccount], &event->account);
}

}  // namespace platform::eventlog
