// Keys opened from (root, path, view); their values read and written.
#include "Registry.h"

#include "platform/Text.h"

#include <limits>

namespace registry {

namespace {

std::uint32_t AccessOf(View view, std::uint32_t access) {
  return view == View::Registry64 ? access | platform::kKeyWow64_64Key : access;
}

bool HoldsNul(Ansi text) { return text.find('\0') != Ansi::npos; }

enum class Open { Create, Write };

// The ANSI calls want a NUL-terminated value name.
platform::Status OpenForWriting(const KeyName& name, Ansi valueName, Open how,
                                platform::UniqueKey* key, platform::Buffer<char>* cValueName) {
  if (HoldsNul(valueName)) return platform::kErrorBadPathname;
  if (!cValueName->Assign(valueName)) return platform::kErrorOutOfMemory;
  const std::uint32_t access = AccessOf(name.view, platform::kKeyWrite);
  return how == Open::Create ? platform::CreateKey(name.root, name.subKey,
                                                   platform::kRegOptionNonVolatile, access,
                                                   key->Put())
                             : platform::OpenKey(name.root, name.subKey, access, key->Put());
}

}  // namespace

std::u16string_view UpToNul(std::u16string_view stored) {
  // No substr: its out-of-range throw would bring in the C++ library.
  const std::size_t nul = stored.find(u'\0');
  return std::u16string_view(stored.data(), nul < stored.size() ? nul : stored.size());
}

platform::Status Key::Open(const KeyName& name) {
  return platform::OpenKey(name.root, name.subKey, AccessOf(name.view, platform::kKeyRead),
                           key_.Put());
}

platform::Status Key::ReadStored(const char16_t* name, std::uint32_t* type,
                                 platform::Buffer<char16_t>* data) const {
  return platform::QueryValueW(key_.Get(), name, type, data);
}

platform::Status Key::ReadBytes(const char* name, std::uint32_t* type,
                                platform::Buffer<char>* data) const {
  return platform::QueryValue(key_.Get(), name, type, data);
}

bool Key::ReadString(const char16_t* name, std::uint32_t* type,
                     platform::Buffer<char16_t>* text) const {
  text->Clear();
  platform::Buffer<char16_t> stored;
  if (ReadStored(name, type, &stored) != platform::kErrorSuccess) return false;
  if (*type == platform::kRegMultiSz) return text->Assign(stored.view());
  if (*type != platform::kRegSz && *type != platform::kRegExpandSz) return false;
  return text->Assign(UpToNul(stored.view()));
}

bool Key::ReadNumber(const char* name, std::uint32_t* value) const {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return ReadBytes(name, &type, &data) == platform::kErrorSuccess &&
         DwordOf(type, data.view(), value);
}

platform::Status Key::Find(const char16_t* name) const {
  std::uint32_t type = 0;
  std::uint32_t bytes = 0;
  return platform::QueryValueSize(key_.Get(), name, &type, &bytes);
}

platform::Status Key::Info(std::uint32_t* values, std::uint64_t* lastWriteTime) const {
  return platform::QueryKeyInfo(key_.Get(), values, lastWriteTime);
}

bool ReadString(const KeyName& key, const char16_t* name, std::uint32_t* type,
                platform::Buffer<char16_t>* text) {
  text->Clear();
  Key opened;
  return opened.Open(key) == platform::kErrorSuccess && opened.ReadString(name, type, text);
}

bool ReadNumber(const KeyName& key, const char* name, std::uint32_t* value) {
  Key opened;
  return opened.Open(key) == platform::kErrorSuccess && opened.ReadNumber(name, value);
}

bool HoldsValues(const KeyName& key) {
  Key opened;
  std::uint32_t values = 0;
  std::uint64_t written = 0;
  return opened.Open(key) == platform::kErrorSuccess &&
         opened.Info(&values, &written) == platform::kErrorSuccess && values > 0;
}

platform::Status WriteValue(const KeyName& key, Ansi name, std::uint32_t type, Ansi data) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
    return platform::kErrorInvalidParameter;
  }
  platform::UniqueKey opened;
  platform::Buffer<char> cName;
  const platform::Status status = OpenForWriting(key, name, Open::Create, &opened, &cName);
  if (status != platform::kErrorSuccess) return status;
  const auto* bytes = data.empty() ? nullptr : reinterpret_cast<const unsigned char*>(data.data());
  return platform::SetValue(opened.Get(), cName.c_str(), type, bytes,
                            static_cast<std::uint32_t>(data.size()));
}

platform::Status WriteString(const KeyName& key, Ansi name, Ansi text) {
  // The stored string carries its terminating NUL, which the buffer has.
  const Ansi line = platform::FirstLineOf(text);
  platform::Buffer<char> prepared;
  if (!prepared.Assign(line)) return platform::kErrorOutOfMemory;
  return WriteValue(key, name, platform::kRegSz, Ansi(prepared.c_str(), line.size() + 1));
}

platform::Status WriteNumber(const KeyName& key, Ansi name, std::uint32_t number) {
  // A REG_DWORD is stored little-endian.
  const char bytes[4] = {static_cast<char>(number & 0xff), static_cast<char>((number >> 8) & 0xff),
                         static_cast<char>((number >> 16) & 0xff),
                         static_cast<char>((number >> 24) & 0xff)};
  return WriteValue(key, name, platform::kRegDword, Ansi(bytes, sizeof bytes));
}

platform::Status DeleteValue(const KeyName& key, Ansi name) {
  platform::UniqueKey opened;
  platform::Buffer<char> cName;
  const platform::Status status = OpenForWriting(key, name, Open::Write, &opened, &cName);
  if (status != platform::kErrorSuccess) return status;
  return platform::DeleteValue(opened.Get(), cName.c_str());
}

}  // namespace registry
