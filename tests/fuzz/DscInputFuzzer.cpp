// velmora-cli's "dsc" reader on any bytes: an instance or a refusal, never
// a crash. A refusal names a reason; an instance holds a name that "on"
// takes, a password without NUL or line end, a count from 1 to 999 or none.
// The instance written again as JSON reads back the same, an unknown key
// beside it is refused, and the bytes read in any pieces are the same bytes.
#include "FuzzCheck.h"
#include "autologon/AccountName.h"
#include "cli/DscInput.h"
#include "support/MemoryPlatform.h"


#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Read {
  bool ok = false;
  cli::DscInputError error = cli::DscInputError::None;
  std::u16string name, password;
  bool hasPassword = false, afterLogoff = false, exist = true, newPassword = false;
  std::uint32_t count = 0;
};

Read Parse(const std::string& json) {
  cli::DscInstance instance;
  cli::DscInputFault fault;
  Read read;
  read.ok = cli::ParseDscInstance(json, &instance, &fault);
  read.error = fault.error;
  FUZZ_CHECK(read.ok == (fault.error == cli::DscInputError::None));
  read.name = std::u16string(instance.name.view());
  read.password = std::u16string(instance.password.view());
  read.hasPassword = instance.hasPassword;
  read.afterLogoff = instance.afterLogoff;
  read.exist = instance.exist;
  read.newPassword = instance.newPassword;
  read.count = instance.count;
  return read;
}

std::string Utf8(const std::u16string& text) {
  platform::Buffer<char> utf8;
  FUZZ_CHECK(platform::WideToUtf8(text, &utf8) == platform::kErrorSuccess);
  return std::string(utf8.view());
}

// A JSON string with every UTF-16 unit escaped, as \uXXXX.
std::string Escaped(const std::u16string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char16_t unit : text) {
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) json += kHex[(unit >> shift) & 0xF];
  }
  return json + "\"";
}

// The instance as a DSC engine would hand it over, with a key the schema
// does not have if asked.
std::string AsJson(const Read& read, bool unknownKey) {
  std::string json = "{\"name\":" + Escaped(read.name);
  json += std::string(",\"afterLogoff\":") + (read.afterLogoff ? "true" : "false");
  json += std::string(",\"_exist\":") + (read.exist ? "true" : "false");
  if (read.newPassword) json += ",\"newPassword\":true";
  if (read.hasPassword) json += ",\"password\":{\"secureString\":" + Escaped(read.password) + "}";
  if (read.count != 0) json += ",\"count\":" + std::to_string(read.count);
  if (unknownKey) json += ",\"unknown\":true";
  return json + "}";
}

struct Pieces {
  const std::string* bytes;
  std::size_t at;
  std::size_t step;
};

cli::ReadResult ReadInPieces(void* context, char* data, std::size_t size, std::size_t* got) {
  auto* pieces = static_cast<Pieces*>(context);
  *got = 0;
  if (pieces->at >= pieces->bytes->size()) return cli::ReadResult::End;
  std::size_t n = pieces->step < size ? pieces->step : size;
  if (n > pieces->bytes->size() - pieces->at) n = pieces->bytes->size() - pieces->at;
  for (std::size_t i = 0; i < n; ++i) data[i] = (*pieces->bytes)[pieces->at + i];
  pieces->at += n;
  *got = n;
  return cli::ReadResult::Data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::memory::Reset();
  const std::string input(reinterpret_cast<const char*>(data), size);

  const Read read = Parse(input);
  FUZZ_CHECK(read.ok || read.error != cli::DscInputError::None);
  if (read.ok) {
    FUZZ_CHECK(!read.name.empty());
    autologon::AccountName account;
    FUZZ_CHECK(autologon::ParseAccountName(read.name, &account) !=
               autologon::AccountParse::Malformed);
    for (char16_t c : read.name + read.password) FUZZ_CHECK(c != 0);
    for (char16_t c : read.password) FUZZ_CHECK(c != u'\r' && c != u'\n');
    FUZZ_CHECK(read.hasPassword || read.password.empty());
    FUZZ_CHECK(read.count <= 999);
    // Whole characters only: each text converts back to UTF-8.
    Utf8(read.name);
    Utf8(read.password);

    // Written again, it reads back the same.
    const Read back = Parse(AsJson(read, false));
    FUZZ_CHECK(back.ok && back.name == read.name && back.password == read.password &&
               back.hasPassword == read.hasPassword && back.afterLogoff == read.afterLogoff &&
               back.exist == read.exist && back.newPassword == read.newPassword &&
               back.count == read.count);
    // A key the schema does not have is refused.
    const Read unknown = Parse(AsJson(read, true));
    FUZZ_CHECK(!unknown.ok && unknown.error == cli::DscInputError::UnknownProperty);
  }

  // Standard input read in pieces is the same bytes, or refused as too long.
  const std::size_t step = size == 0 ? 1 : 1 + data[0] % 7;
  Pieces pieces{&input, 0, step};
  platform::Buffer<char> bytes;
  const cli::DscInputError whole = cli::ReadDscInput(ReadInPieces, &pieces, &bytes);
  if (input.empty()) {
    FUZZ_CHECK(whole == cli::DscInputError::Empty);
  } else if (input.size() > cli::kMaxDscInputBytes) {
    FUZZ_CHECK(whole == cli::DscInputError::TooLarge);
  } else {
    FUZZ_CHECK(whole == cli::DscInputError::None && std::string(bytes.view()) == input);
  }
  return 0;
}
