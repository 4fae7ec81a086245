// Each step's name on the record, taken from the rows at compile time.
#include "SwitchStep.h"

namespace autologon {

namespace {

// Views made at compile time, so that no call counts a name's characters.
struct StepNames {
  std::u16string_view names[kSwitchStepCount];
};
constexpr StepNames NamesOf() {
  StepNames names{};
  for (std::size_t i = 0; i < kSwitchStepCount; ++i) names.names[i] = kStepRows[i].name;
  return names;
}
constexpr StepNames kNames = NamesOf();

}  // namespace

std::u16string_view StepName(SwitchStep step) {
  const auto index = static_cast<std::size_t>(step);
  constexpr std::u16string_view kUnknown = u"?";
  return index < kSwitchStepCount ? kNames.names[index] : kUnknown;
}

}  // namespace autologon
