// The table of controls in 96-dpi pixels, scaled by the system dpi.
#include "ui/Layout.h"

#include <algorithm>

#include <windows.h>

namespace ui {

// Row order is creation order and so tab order: Button1 is reached before Button2 although it
// stands to its right.
const ControlSpec kControls[] = {
    {kIdLabel5, "Label5", ControlKind::Label, L"Velmora", 8, 16, 361, 25, TextAlign::Center,
     FontRole::Title, TextColor::Normal},
    {kIdLabel1, "Label1", ControlKind::Label, L"系统用户：", 48, 64, 65, 13, TextAlign::Left,
     FontRole::Control, TextColor::Normal},
    {kIdEdit1, "Edit1", ControlKind::Edit, L"", 120, 56, 193, 20, TextAlign::Left,
     FontRole::Control, TextColor::Normal},
    {kIdLabel2, "Label2", ControlKind::Label, L"用户密码：", 48, 104, 65, 13, TextAlign::Left,
     FontRole::Control, TextColor::Normal},
    {kIdEdit2, "Edit2", ControlKind::PasswordEdit, L"", 120, 96, 193, 20, TextAlign::Left,
     FontRole::Control, TextColor::Normal},
    {kIdButton1, "Button1", ControlKind::Button, L"应用(&R)", 240, 176, 75, 25, TextAlign::Center,
     FontRole::Control, TextColor::Normal},
    {kIdButton2, "Button2", ControlKind::Button, L"取消(&C)", 48, 176, 75, 25, TextAlign::Center,
     FontRole::Control, TextColor::Normal},
    {kIdCheckBox1, "CheckBox1", ControlKind::CheckBox, L"注销自动登录", 216, 128, 105, 17,
     TextAlign::Left, FontRole::Control, TextColor::Normal},
    {kIdLabel6, "Label6", ControlKind::Label, L"", 48, 152, 265, 13, TextAlign::Center,
     FontRole::Control, TextColor::Red},
    // The separator starts 353 pixels left of the client area and is 722
    // wide, so only its right part (0 to 369) shows: the form designer's
    // own numbers, kept so the line reaches both edges exactly.
    {kIdBvl1, "bvl1", ControlKind::Bevel, L"", -353, 208, 722, 9, TextAlign::Left,
     FontRole::Control, TextColor::Normal},
    {kIdLabel3, "Label3", ControlKind::Label, L"velmora.example  By: Velmora Team", 0, 224, 369,
     13, TextAlign::Center, FontRole::Control, TextColor::Gray},
};
// Counted here because the header declares the array without a bound, so sizeof cannot work
// elsewhere.
const std::size_t kControlCount = sizeof kControls / sizeof kControls[0];

// Linear search, first match wins, so ids must be unique. The result points into the static table
// and is not the caller's to free.
const ControlSpec* FindControl(ControlId id) {
  const ControlSpec* end = kControls + kControlCount;
  const ControlSpec* found =
      std::find_if(kControls, end, [id](const ControlSpec& control) { return control.id == id; });
  return found == end ? nullptr : found;
}

int ScaleLength(int pixels, int dpi) { return MulDiv(pixels, dpi, kDesignDpi); }

// Width is the difference of two rounded edges. At 120 dpi bvl1 runs from -441 to 461, width 902,
// ending at the scaled client width; scaling 722 directly gives 903, one pixel too far.
PixelRect ScaleRect(const PixelRect& rect, int dpi) {
  const int left = ScaleLength(rect.left, dpi);
  const int top = ScaleLength(rect.top, dpi);
  const int right = ScaleLength(rect.left + rect.width, dpi);
  const int bottom = ScaleLength(rect.top + rect.height, dpi);
  return {left, top, right - left, bottom - top};
}

PixelRect DesignRect(const ControlSpec& control) {
  return {control.left, control.top, control.width, control.height};
}

}  // namespace ui
