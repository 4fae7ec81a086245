// What the window shows, read in pixels: screen captures, BMP files, red
// pixels, and the ink of a line of text against glyphs the driver draws.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

struct Capture {
  int width = 0, height = 0;
  std::vector<BYTE> bgr;  // bottom-up rows of 24-bit pixels, 4-byte aligned
  int stride() const { return (width * 3 + 3) & ~3; }
};

// The format of a Capture: bottom-up rows of 24-bit pixels.
BITMAPINFO BottomUp24(int width, int height);
Capture CaptureRect(const RECT& r);
bool WriteBmp(const Capture& c, const std::wstring& path);
// Red pixels in a screen rectangle: the status line is drawn in red.
int RedPixels(const RECT& r);

// GDI handles do not cross processes, so the driver cannot ask the program's
// font which glyphs it has. It reads the drawing instead. A face without a
// character's glyph draws that character as its empty box: an outline with
// nothing inside, where a Chinese glyph has strokes across its middle. The
// strong red ink of a line is cut at columns without any; a piece wide and
// tall enough to be a character whose inside (all but its outer ring of
// pixels) holds no ink counts as a box. Boxes stand edge to edge, but the
// left edge of each is drawn pale, so they still come apart into pieces.
struct Ink {
  int pieces = 0;
  int boxes = 0;
};

bool IsRedInk(const BYTE* pixel);
Ink ReadInk(const Capture& c);
// text as the status line draws it, red on the button face, with a font the
// driver makes itself: the reference for what boxes and glyphs look like.
Capture RenderText(const std::wstring& text, const wchar_t* face, BYTE charset, SIZE size);
std::string InkSays(const Ink& ink);

}  // namespace e2e
