// The controls of TForm1 as a table in client pixels at 96 dpi, in tab
// (z-) order, and the scaling of that table to the system dpi.
#pragma once

#include "ui/ControlIds.h"

#include <cstddef>

namespace ui {

constexpr int kDesignDpi = 96;
constexpr int kClientWidth = 369;
constexpr int kClientHeight = 240;

enum class ControlKind { Label, Edit, PasswordEdit, CheckBox, Button, Bevel };
enum class TextAlign { Left, Center };
enum class FontRole { Control, Title };
enum class TextColor { Normal, Red, Gray };

struct ControlSpec {
  ControlId id;
  const char* name;  // the field's name, for messages
  ControlKind kind;
  const wchar_t* text;
  int left, top, width, height;
  TextAlign align;
  FontRole font;
  TextColor color;
};

struct PixelRect {
  int left, top, width, height;
};

extern const ControlSpec kControls[];
extern const std::size_t kControlCount;

// The layout entry of a control, or null.
const ControlSpec* FindControl(ControlId id);

// A length in 96-dpi pixels at another dpi, rounded to nearest.
int ScaleLength(int pixels, int dpi);
// Edges are scaled, not widths, so controls that meet at 96 dpi still meet.
PixelRect ScaleRect(const PixelRect& rect, int dpi);
PixelRect DesignRect(const ControlSpec& control);

}  // namespace ui
