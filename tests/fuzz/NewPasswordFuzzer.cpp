// The password generator on any bytes from its source: it either gives a
// password that meets the rule for the account's name, exactly of its
// length and in printable ASCII, or fails with nothing kept.
#include "FuzzCheck.h"
#include "autologon/NewPassword.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The fuzzer's bytes, handed out in order; then the source fails.
struct Stream {
  const std::uint8_t* data;
  std::size_t left;
};

platform::Status FromStream(void* context, unsigned char* data, std::size_t size) {
  auto* stream = static_cast<Stream*>(context);
  if (stream->left < size) return platform::kErrorInvalidParameter;
  for (std::size_t i = 0; i < size; ++i) data[i] = stream->data[i];
  stream->data += size;
  stream->left -= size;
  return platform::kErrorSuccess;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: how many of the next are the account's name.
  const std::size_t nameSize = data[0] % 16 < size - 1 ? data[0] % 16 : size - 1;
  std::u16string name;
  for (std::size_t i = 0; i < nameSize; ++i) name += static_cast<char16_t>(data[1 + i]);
  Stream stream{data + 1 + nameSize, size - 1 - nameSize};
  platform::Buffer<char16_t> password;
  const platform::Status made = autologon::MakeNewPassword(name, FromStream, &stream, &password);
  if (made != platform::kErrorSuccess) {
    FUZZ_CHECK(password.empty());
    return 0;
  }
  FUZZ_CHECK(password.size() == autologon::kNewPasswordLength);
  FUZZ_CHECK(autologon::MeetsPasswordRule(password.view(), name));
  for (char16_t c : password.view()) FUZZ_CHECK(c > 0x20 && c < 0x7F);
  return 0;
}
