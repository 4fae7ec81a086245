// UTF-8 appended to a Text, converted by Windows. A file of its own, so that
// a program that appends only UTF-16 (the window's record) links none of
// the conversions.
#include "Text.h"

#include "Platform.h"

namespace platform {

void Text::Append(std::string_view utf8) {
  Buffer<char16_t> wide;
  if (Utf8ToWide(utf8, 0, &wide) != kErrorSuccess) {
    failed_ = true;
    return;
  }
  Append(wide.view());
}

}  // namespace platform
