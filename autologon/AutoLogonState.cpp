#include "AutoLogonState.h"

#include "AutoLogon.h"
#include "platform/Platform.h"
#include "registry/Func_Reg.h"

#include <cstddef>
#include <string_view>

namespace autologon {

const char Winlogon32KeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

namespace {

using Func_Reg::RegView;

// The values whose place decides whether Winlogon sees them.
constexpr const char* kAutoLogonValues[] = {"AutoAdminLogon", "DefaultUserName",
                                            "DefaultDomainName", "DefaultPassword",
                                            "ForceAutoLogon", "AutoLogonCount"};

// Both paths are read through the 64-bit view: the 32-bit one by its
// physical name, which has no redirection to undergo.
bool Read(const char* path, const char* name, std::uint32_t* type,
          platform::Buffer<char>* data) {
  return static_cast<bool>(Func_Reg::ReadRegValue(path, name, type, data, RegView::Registry64));
}

bool IsString(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// A stored string up to its first NUL (RegQueryValueExA keeps the NUL, and a
// value written by hand may lack it).
std::string_view StringOf(const platform::Buffer<char>& data) {
  const std::string_view bytes = data.view();
  const std::size_t nul = bytes.find('\0');
  return std::string_view(bytes.data(), nul < bytes.size() ? nul : bytes.size());
}

bool ReadString(const char* name, platform::Buffer<char16_t>* text) {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  if (!Read(WinlogonKeyPath, name, &type, &data) || !IsString(type)) return false;
  return platform::AnsiToWide(StringOf(data), text) == platform::kErrorSuccess;
}

bool IsOne(const char* name) {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return Read(WinlogonKeyPath, name, &type, &data) && IsString(type) && StringOf(data) == "1";
}

bool Exists(const char* path, const char* name) {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return Read(path, name, &type, &data);
}

}  // namespace

void ReadAutoLogonState(AutoLogonState* state) {
  *state = AutoLogonState{};
  state->autoAdminLogon = IsOne("AutoAdminLogon");
  state->hasUserName = ReadString("DefaultUserName", &state->userName);
  state->hasDomainName = ReadString("DefaultDomainName", &state->domainName);
  state->forceAutoLogon = IsOne("ForceAutoLogon");

  std::uint32_t type = 0;
  platform::Buffer<char> count;
  if (Read(WinlogonKeyPath, "AutoLogonCount", &type, &count) && type == platform::kRegDword &&
      count.size() == 4) {
    // A REG_DWORD is stored little-endian.
    const std::string_view bytes = count.view();
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
    }
    state->hasAutoLogonCount = true;
    state->autoLogonCount = value;
  }

  state->clearTextPassword = Exists(WinlogonKeyPath, "DefaultPassword");
  state->legalNotice = LegalNoticeStopsAutoLogon();
  for (const char* name : kAutoLogonValues) {
    if (Exists(Winlogon32KeyPath, name)) state->wow6432Node = true;
  }
}

}  // namespace autologon
