// The texts the window must show, exactly.
#pragma once

namespace e2e {

// The texts the window must show, exactly.
inline constexpr wchar_t kTextEmptyName[] = L"提示：系统用户不能为空！";
inline constexpr wchar_t kTextSwitchedOn[] = L"提示：系统设置为自动登录执行成功！";
inline constexpr wchar_t kTextSwitchedOff[] = L"提示：系统取消自动登录执行成功！";
inline constexpr wchar_t kTextNeedsAdmin[] = L"提示：需要管理员权限，请以管理员身份运行！";
inline constexpr wchar_t kTextSwitchOnFailed[] = L"提示：系统设置为自动登录执行失败！";
inline constexpr wchar_t kTextUnsavable[] = L"提示：用户名含有无法保存的字符！";
inline constexpr wchar_t kCaption[] = L"Velmora  - velmora.example";
inline constexpr wchar_t kTextSwitchedOnButPolicy[] = L"提示：已设置，但系统策略会阻止自动登录！";

}  // namespace e2e
