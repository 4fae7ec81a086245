/*
 * Converts UTF-8 test text to CP936 bytes or UTF-16 units through one iconv helper, which throws
 * when a conversion cannot be opened or completed.
 */
#include "Cp936.h"

#include <iconv.h>

#include <stdexcept>

namespace testing_support {
namespace {

std::string Convert(const char* to, const std::string& in) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // The extra 4 bytes leave room to point at even when the input is empty.
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = &out[0];
  size_t left = in.size();
  size_t room = out.size();
  const size_t rc = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
  // iconv lowers room as it writes: "a" to UTF-16LE leaves 6 of 8, so 2 remain.
  out.resize(out.size() - room);
  return out;
}

}  // namespace

std::string Utf8ToCp936(const std::string& utf8) { return Convert("CP936", utf8); }

std::u16string Utf8ToUtf16(const std::string& utf8) {
  const std::string bytes = Convert("UTF-16LE", utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace testing_support
