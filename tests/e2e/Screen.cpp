/*
 * Copies screen pixels into a Capture, saves one as a BMP, and measures red text in it.
 * CaptureRect and RenderText both fill a Capture through a 24-bit DIB section, one from the screen
 * and one from text drawn in memory, so ReadInk can judge both by the same rules. ReadInk reduces
 * a line to counts of pieces and boxes, and InkSays puts them into words. Pixels are stored blue,
 * green, red, with the bottom row first.
 */
#include "Screen.h"

#include <algorithm>

namespace e2e {

// The format of a Capture: bottom-up rows of 24-bit pixels.
BITMAPINFO BottomUp24(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

Capture CaptureRect(const RECT& r) {
  Capture c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  BITMAPINFO bmi = BottomUp24(c.width, c.height);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, c.width, c.height, screen, r.left, r.top, SRCCOPY);
  // GDI may batch the drawing; it must be finished before bits is read directly.
  GdiFlush();
  const auto* p = static_cast<const BYTE*>(bits);
  // The copy has to come before DeleteObject, which frees the memory behind bits. The stride pads
  // rows to 4 bytes as the DIB does: 5 pixels take 15 bytes, stored as 16.
  c.bgr.assign(p, p + static_cast<size_t>(c.stride()) * static_cast<size_t>(c.height));
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

bool WriteBmp(const Capture& c, const std::wstring& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = c.width;
  info.biHeight = c.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(c.bgr.size());
  info.biXPelsPerMeter = info.biYPelsPerMeter = 3780;  // 96 dpi
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + info.biSizeImage;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, &file, sizeof(file), &written, nullptr) &&
            WriteFile(h, &info, sizeof(info), &written, nullptr) &&
            WriteFile(h, c.bgr.data(), info.biSizeImage, &written, nullptr);
  CloseHandle(h);
  return ok;
}

// Red pixels in a screen rectangle: the status line is drawn in red.
int RedPixels(const RECT& r) {
  const Capture c = CaptureRect(r);
  int count = 0;
  for (int y = 0; y < c.height; ++y) {
    const BYTE* row = c.bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(c.stride());
    for (int x = 0; x < c.width; ++x) {
      const BYTE b = row[x * 3], g = row[x * 3 + 1], red = row[x * 3 + 2];
      if (red > 160 && g < 90 && b < 90) ++count;
    }
  }
  return count;
}




bool IsRedInk(const BYTE* pixel) {
  const int b = pixel[0], g = pixel[1], r = pixel[2];
  // Red must lead both others by more than 80, so grey and white never count: red 255 with green
  // and blue 0 passes, 212, 208, 200 does not.
  return r > g + 80 && r > b + 80;
}

Ink ReadInk(const Capture& c) {
  // y counts from the top here, while row 0 of the data is the bottom: in a capture 20 high, y = 0
  // reads row 19.
  const auto ink = [&](int x, int y) {
    const BYTE* row = c.bgr.data() + static_cast<size_t>(c.height - 1 - y) *
                                         static_cast<size_t>(c.stride());
    return IsRedInk(row + x * 3);
  };
  const auto columnHasInk = [&](int x) {
    for (int y = 0; y < c.height; ++y) {
      if (ink(x, y)) return true;
    }
    return false;
  };
  Ink result;
  int x = 0;
  while (x < c.width) {
    if (!columnHasInk(x)) {
      ++x;
      continue;
    }
    const int left = x;
    while (x < c.width && columnHasInk(x)) ++x;
    const int right = x - 1;
    int top = c.height, bottom = -1;
    for (int px = left; px <= right; ++px) {
      for (int y = 0; y < c.height; ++y) {
        if (ink(px, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ++result.pieces;
    // A box needs at least 4 columns and 6 rows; anything smaller counts only as a piece.
    if (right - left < 3 || bottom - top < 5) continue;  // a dot or a stroke
    int insideInk = 0;
    // The outer ring is left out: a piece at columns 10 to 20 is searched from 11 to 19.
    for (int px = left + 1; px < right; ++px) {
      for (int y = top + 1; y < bottom; ++y) insideInk += ink(px, y) ? 1 : 0;
    }
    if (insideInk == 0) ++result.boxes;
  }
  return result;
}

// text as the status line draws it, red on the button face, with a font the
// driver makes itself: the reference for what boxes and glyphs look like.
Capture RenderText(const std::wstring& text, const wchar_t* face, BYTE charset, SIZE size) {
  Capture c;
  c.width = size.cx;
  c.height = size.cy;
  BITMAPINFO bmi = BottomUp24(c.width, c.height);
  HDC mem = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  LOGFONTW lf{};
  // Negative: the character height in pixels, not the cell height.
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = charset;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldBitmap = SelectObject(mem, dib);
  HGDIOBJ oldFont = SelectObject(mem, font);
  RECT r{0, 0, c.width, c.height};
  FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(mem, RGB(255, 0, 0));
  // Keeps the button face between the strokes instead of filling with the background colour.
  SetBkMode(mem, TRANSPARENT);
  DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_NOPREFIX);
  GdiFlush();
  const auto* p = static_cast<const BYTE*>(bits);
  c.bgr.assign(p, p + static_cast<size_t>(c.stride()) * static_cast<size_t>(c.height));
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteObject(font);
  DeleteObject(dib);
  DeleteDC(mem);
  return c;
}

std::string InkSays(const Ink& ink) {
  return std::to_string(ink.pieces) + " pieces of ink, " + std::to_string(ink.boxes) + " boxes";
}

}  // namespace e2e
