/*
 * Builds the real form inside the test process and works it through window messages, with the
 * in-memory store standing behind it. SetUp resets that store and gives it a user name, Open
 * creates the form, and Pump hands queued messages to the form's own routing. The key helpers post
 * to the focused control and pump after each post, so a key press has been handled when they
 * return. The free functions read back what a window or icon holds.
 */
#include "FormHarness.h"

#include <vector>

namespace uitest {

const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

std::wstring Text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One place more than the length, for the terminator. The length can be an overestimate, so the
  // result is cut to the count really copied.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data(), static_cast<std::size_t>(copied));
}

RECT ClientRectOf(HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  // Treats the RECT as two points, turning both corners from screen to parent client coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

LOGFONTW FontOf(HWND window) {
  LOGFONTW font = {};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  if (handle != nullptr) {
    EXPECT_EQ(GetObjectW(handle, sizeof font, &font), int{sizeof font});
  }
  return font;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Copies unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs survive.
std::wstring Widen(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks for the top row first, which lets IconPixel index by y * width + x.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  return format;
}

namespace {

// The icon's colour image as top-down 32-bit pixels.
std::vector<DWORD> IconPixels(HICON icon, int* width) {
  *width = 0;
  ICONINFO info = {};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {};
  std::vector<DWORD> pixels;
  BITMAP bitmap = {};
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
    BITMAPINFO format = TopDown32(bitmap.bmWidth, bitmap.bmHeight);
    pixels.resize(static_cast<std::size_t>(bitmap.bmWidth) *
                  static_cast<std::size_t>(bitmap.bmHeight));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight),
                               pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Width stays 0 unless every row was read, and IconPixel then rejects any x.
    if (rows == bitmap.bmHeight) *width = bitmap.bmWidth;
  }
  // GetIconInfo creates both bitmaps for the caller, who must delete them.
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return pixels;
}

}  // namespace

int IconWidth(HICON icon) {
  int width = 0;
  IconPixels(icon, &width);
  return width;
}

DWORD IconPixel(HICON icon, int x, int y) {
  int width = 0;
  const std::vector<DWORD> pixels = IconPixels(icon, &width);
  // In an icon 32 wide, (5, 2) is index 2 * 32 + 5 = 69.
  if (x < 0 || y < 0 || x >= width || static_cast<std::size_t>(y * width + x) >= pixels.size()) {
    ADD_FAILURE() << "no pixel " << x << "," << y << " in an icon " << width << " wide";
    return 0;
  }
  return pixels[static_cast<std::size_t>(y * width + x)];
}

void FormTest::SetUp() {
  mem::Reset();
  mem::SetEnvVar("UserName", "alice");
}

void FormTest::TearDown() {
  // The form goes first, so the loop also clears messages left by its destruction, before another
  // test starts.
  form_.reset();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

void FormTest::Open(int dpi, bool show) {
  form_ = std::make_unique<ui::TForm1>();
  ASSERT_TRUE(form_->Create(GetModuleHandleW(nullptr), dpi));
  if (show) {
    form_->Show(SW_SHOWNORMAL);
    Pump();
  }
}

bool FormTest::Pump() {
  MSG message;
  // Posted messages may post more (a key makes a character); go round until
  // the queue stays empty.
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit_ = true;
        continue;
      }
      // Looked up anew for each message, since the one before may have destroyed the window.
      ui::RouteMessage(form_ && form_->Handle() ? form_->Handle() : nullptr, &message);
    }
  }
  return quit_;
}

namespace {
// Packs repeat count 1, the scan code from bit 16, Alt in bit 29 and the release bits 30 and 31.
// Tab, scan code 0x0F, gives 0x000F0001 down and 0xC00F0001 up.
LPARAM KeyLParam(UINT virtualKey, bool up, bool alt) {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  LPARAM lParam = 1 | static_cast<LPARAM>(scan << 16);
  if (alt) lParam |= LPARAM{1} << 29;
  if (up) lParam |= static_cast<LPARAM>(0xC0000000u);
  return lParam;
}
}  // namespace

void FormTest::PressKey(UINT virtualKey) {
  HWND target = GetFocus();
  ASSERT_NE(target, nullptr);
  PostMessageW(target, WM_KEYDOWN, virtualKey, KeyLParam(virtualKey, false, false));
  Pump();
  // Focus is read again because the key down may have moved it, as Tab does.
  PostMessageW(GetFocus(), WM_KEYUP, virtualKey, KeyLParam(virtualKey, true, false));
  Pump();
}

void FormTest::PressAlt(UINT virtualKey) {
  HWND target = GetFocus();
  ASSERT_NE(target, nullptr);
  PostMessageW(target, WM_SYSKEYDOWN, virtualKey, KeyLParam(virtualKey, false, true));
  Pump();
  PostMessageW(GetFocus() ? GetFocus() : target, WM_SYSKEYUP, virtualKey,
               KeyLParam(virtualKey, true, true));
  Pump();
}

}  // namespace uitest
