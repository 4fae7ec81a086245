// The controls' font: "宋体" as designed or, where the font mapper gives for
// that name a face without the glyphs of the window's texts, the next face
// in a fixed order that has them.
#pragma once

#include "ui/Gdi.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "autologon/AutoLogon.h"

namespace ui {

// One step of the order: a face name (empty: none, the mapper picks by
// character set) and a character set.
struct FontStep {
  const wchar_t* face;
  BYTE charset;
};

// "宋体" first; then the same face by its English name, which locales that do
// not know the Chinese name still resolve; the other Chinese faces Windows
// ships; last no name with the Chinese character set, so that the mapper
// picks any face that has the glyphs.
extern const FontStep kFontOrder[];
extern const std::size_t kFontOrderCount;

// Character heights in 96-dpi pixels.
constexpr int kControlFontHeight = 12;
constexpr int kTitleFontHeight = 16;

UniqueFont MakeFont(const wchar_t* face, int height, int weight, BYTE charset, int dpi);

// What a font really is once selected into a DC.
struct FontCheck {
  wchar_t face[LF_FACESIZE];  // GetTextFaceW: the face got, not the one asked for
  std::size_t missing;        // characters of the texts it has no glyph for
};
constexpr std::size_t kNotChecked = SIZE_MAX;

// The font against the window's own texts: every control's text and every
// status text. missing is kNotChecked when the font cannot be selected.
FontCheck CheckWindowTexts(HDC dc, HFONT font);

// The step the window uses: the first whose face draws every text; when
// none does, the one that lacks fewest glyphs, the earliest of equals.
// check(step) returns a FontCheck; steps after the chosen one are not tried,
// so a system that has "宋体" pays for one check.
template <typename Check>
std::size_t ChooseFontStep(Check check) {
  std::size_t best = 0;
  std::size_t fewest = kNotChecked;
  for (std::size_t step = 0; step < kFontOrderCount; ++step) {
    const FontCheck got = check(step);
    if (got.face[0] == L'\0') continue;  // nothing was realised
    if (got.missing == 0) return step;
    if (got.missing < fewest) {
      fewest = got.missing;
      best = step;
    }
  }
  return best;
}

struct ControlFonts {
  std::size_t step = 0;  // into kFontOrder
  UniqueFont control;    // 12 px, normal
  UniqueFont title;      // 16 px, bold
};

// Both fonts at dpi, from the step ChooseFontStep takes over the window's
// texts. False when a font cannot be made.
bool MakeControlFonts(int dpi, ControlFonts* fonts);

}  // namespace ui
