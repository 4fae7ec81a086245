// A TForm1 on screen in the test's own thread, the in-memory platform behind
// it, and key presses that travel through the program's own message routing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/MemoryPlatform.h"
#include "ui/Form1.h"

namespace uitest {

namespace mem = platform::memory;

extern const char kWinlogon[];

std::wstring Text(HWND window);
// A child's rectangle in its parent's client pixels.
RECT ClientRectOf(HWND child);
LOGFONTW FontOf(HWND window);
std::wstring ClassOf(HWND window);
std::wstring Widen(const std::u16string& text);
// The format of a top-down 32-bit DIB, one DWORD 0x00RRGGBB a pixel.
BITMAPINFO TopDown32(int width, int height);
// Width of an icon's colour image; 0 for no icon.
int IconWidth(HICON icon);
// One pixel of an icon's colour image as 0xAARRGGBB.
DWORD IconPixel(HICON icon, int x, int y);

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the form for dpi; shown and pumped unless told otherwise.
  void Open(int dpi = 96, bool show = true);
  // Routes every queued message as the program's loop does; true when the
  // loop would have ended (WM_QUIT).
  bool Pump();
  // A key typed on the focused control: down, (char,) up.
  void PressKey(UINT virtualKey);
  // Alt held with a letter key, as for an access key.
  void PressAlt(UINT virtualKey);

  HWND Form() const { return form_->Handle(); }
  ui::TForm1& form() { return *form_; }
  std::wstring Status() const { return Text(form_->Label6); }

  std::unique_ptr<ui::TForm1> form_;
  bool quit_ = false;
};

}  // namespace uitest
