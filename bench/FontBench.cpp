// What choosing the controls' font adds to start-up, timed inside a fresh
// process: the two fonts made and first used to measure a text, as the
// window's first paint uses them.
//   font_bench designed   the designed fonts, unchecked, as before the fallback
//   font_bench chosen     MakeControlFonts: checked, falling back if need be
// Prints: mode,step,milliseconds. The first use of a font in a process also
// starts the font system, so only the difference of the two is the cost.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "ui/FontFallback.h"

namespace {

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

// What a paint does first with a font: realise it and lay out a text.
bool Use(HDC dc, HFONT font) {
  const HGDIOBJ old = SelectObject(dc, font);
  if (old == nullptr) return false;
  TEXTMETRICW metrics;
  SIZE size;
  const wchar_t text[] = L"系统用户：";
  const bool used = GetTextMetricsW(dc, &metrics) &&
                    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  SelectObject(dc, old);
  return used;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool chosen = argc == 2 && std::wcscmp(argv[1], L"chosen") == 0;
  if (argc != 2 || (!chosen && std::wcscmp(argv[1], L"designed") != 0)) {
    std::fprintf(stderr, "usage: font_bench designed|chosen\n");
    return 2;
  }
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  ui::ControlFonts fonts;
  bool made = true;
  if (chosen) {
    made = ui::MakeControlFonts(96, &fonts);
  } else {
    fonts.control = ui::MakeFont(ui::kFontOrder[0].face, ui::kControlFontHeight, FW_NORMAL,
                                 ui::kFontOrder[0].charset, 96);
    fonts.title = ui::MakeFont(ui::kFontOrder[0].face, ui::kTitleFontHeight, FW_BOLD,
                               ui::kFontOrder[0].charset, 96);
  }
  const ui::UniqueDc dc(CreateCompatibleDC(nullptr));
  made = made && dc && Use(dc.Get(), fonts.control.Get()) && Use(dc.Get(), fonts.title.Get());
  QueryPerformanceCounter(&end);
  if (!made) return 1;
  std::printf("%ls,%u,%.3f\n", argv[1], static_cast<unsigned>(fonts.step),
              Milliseconds(start, end));
  return 0;
}
