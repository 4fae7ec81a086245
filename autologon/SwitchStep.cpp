// Each step's name on the record, from the one list of steps.
#include "SwitchStep.h"

namespace autologon {

std::u16string_view StepName(SwitchStep step) {
  switch (step) {
#define VELMORA_STEP_NAME(step, name, english, chinese) \
  case SwitchStep::step:                               \
    return name;
    VELMORA_SWITCH_STEPS(VELMORA_STEP_NAME)
#undef VELMORA_STEP_NAME
  }
  return u"?";
}

}  // namespace autologon
