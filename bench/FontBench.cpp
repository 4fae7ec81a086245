// What choosing the controls' font costs in a fresh process: the first call
// of MakeControlFonts, timed inside the process. An upper bound of what the
// check adds to start-up: before it, the font was first realised when the
// window drew, which now finds it realised already.
//   font_bench        prints: step,milliseconds
#include <windows.h>

#include <cstdio>

#include "ui/FontFallback.h"

namespace {

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  ui::ControlFonts fonts;
  const bool made = ui::MakeControlFonts(96, &fonts);
  QueryPerformanceCounter(&end);
  if (!made) return 1;
  std::printf("%u,%.3f\n", static_cast<unsigned>(fonts.step), Milliseconds(start, end));
  return 0;
}
