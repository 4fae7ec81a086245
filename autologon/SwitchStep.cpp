// Each step's name on the record, from the one list of steps.
#include "SwitchStep.h"

namespace autologon {

namespace {

// Views made at compile time: a view of a C string made at run time counts
// its characters in a call, which the release's link-time optimiser once
// lost when it merged that call's copies.
constexpr std::u16string_view kNames[] = {
#define VELMORA_STEP_NAME(step, name, english, chinese) name,
    VELMORA_SWITCH_STEPS(VELMORA_STEP_NAME)
#undef VELMORA_STEP_NAME
};
constexpr std::u16string_view kUnknown = u"?";

}  // namespace

std::u16string_view StepName(SwitchStep step) {
  const auto index = static_cast<std::size_t>(step);
  return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : kUnknown;
}

}  // namespace autologon
