// Generic readers of HKEY_LOCAL_MACHINE in the 64-bit view.
#include "MachineRegistry.h"

namespace autologon {

namespace {

constexpr platform::Key kLocalMachine = platform::Key{0x80000002u};

}  // namespace

platform::Status OpenMachineKey(const char* subKey, platform::UniqueKey* key) {
  return platform::OpenKey(kLocalMachine, subKey, platform::kKeyRead | platform::kKeyWow64_64Key,
                           key->Put());
}

std::u16string_view UpToNul(std::u16string_view stored) {
  // No substr: its out-of-range throw would bring in the C++ library.
  const std::size_t nul = stored.find(u'\0');
  return std::u16string_view(stored.data(), nul < stored.size() ? nul : stored.size());
}

bool ReadMachineString(const char* subKey, const char16_t* name, std::uint32_t* type,
                       platform::Buffer<char16_t>* text) {
  text->Clear();
  platform::UniqueKey key;
  if (OpenMachineKey(subKey, &key) != platform::kErrorSuccess) return false;
  platform::Buffer<char16_t> stored;
  if (platform::QueryValueW(key.Get(), name, type, &stored) != platform::kErrorSuccess) {
    return false;
  }
  if (*type == platform::kRegMultiSz) return text->Assign(stored.view());
  if (*type != platform::kRegSz && *type != platform::kRegExpandSz) return false;
  return text->Assign(UpToNul(stored.view()));
}

bool ReadMachineDword(const char* subKey, const char* name, std::uint32_t* value) {
  platform::UniqueKey key;
  if (OpenMachineKey(subKey, &key) != platform::kErrorSuccess) return false;
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return platform::QueryValue(key.Get(), name, &type, &data) == platform::kErrorSuccess &&
         DwordOf(type, data.view(), value);
}

}  // namespace autologon
