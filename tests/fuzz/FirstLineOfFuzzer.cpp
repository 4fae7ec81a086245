// FirstLineOf on any bytes: the longest prefix that holds neither CR LF nor NUL,
// as a view of the caller's bytes rather than a copy.
#include "FuzzCheck.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::string_view view = platform::FirstLineOf(std::string_view(value));
  FUZZ_CHECK(view.data() == value.data());
  const std::string line(view);

  FUZZ_CHECK(line.size() <= value.size());
  FUZZ_CHECK(value.compare(0, line.size(), line) == 0);
  FUZZ_CHECK(line.find('\0') == std::string::npos);
  FUZZ_CHECK(line.find("\r\n") == std::string::npos);
  // Nothing is cut early: the text ends there, or a NUL or CR LF starts there.
  const std::string after = value.substr(line.size());
  FUZZ_CHECK(after.empty() || after[0] == '\0' || after.compare(0, 2, "\r\n") == 0);
  return 0;
}
