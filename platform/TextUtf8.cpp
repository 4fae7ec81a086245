// Text's UTF-8 appends, which only velmora-cli's texts make: a file of its
// own, so that the window links neither it nor the conversion it calls.
#include "Text.h"

#include "Platform.h"

namespace platform {

void Text::Append(std::string_view utf8) {
  platform::Buffer<char16_t> wide;
  if (platform::Utf8ToWide(utf8, 0, &wide) != platform::kErrorSuccess) {
    failed_ = true;
    return;
  }
  Append(wide.view());
}

}  // namespace platform
