// The status line's font: the first face that draws every text.
#include "ui/FontFallback.h"

#include "ui/Layout.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace ui {

const FontStep kFontOrder[] = {
    {L"宋体", ANSI_CHARSET},
    {L"SimSun", ANSI_CHARSET},
    {L"NSimSun", ANSI_CHARSET},
    {L"Microsoft YaHei", ANSI_CHARSET},
    {L"SimHei", ANSI_CHARSET},
    {L"", GB2312_CHARSET},
};
const std::size_t kFontOrderCount = sizeof kFontOrder / sizeof kFontOrder[0];

UniqueFont MakeFont(const wchar_t* face, int height, int weight, BYTE charset, int dpi) {
  LOGFONTW font = {};
  // A negative height asks for the character height, not the cell height with its internal
  // leading. 12 at 144 dpi gives -18.
  font.lfHeight = -ScaleLength(height, dpi);
  font.lfWeight = weight;
  font.lfCharSet = charset;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // Longer names are cut to 31 characters to leave room for the NUL.
  const std::size_t length = std::min<std::size_t>(std::wcslen(face), LF_FACESIZE - 1);
  std::copy(face, face + length, font.lfFaceName);
  font.lfFaceName[length] = L'\0';
  return UniqueFont(CreateFontIndirectW(&font));
}

namespace {

// Characters of text the font selected into dc has no glyph for.
std::size_t MissingGlyphs(HDC dc, const wchar_t* text, std::size_t length) {
  std::size_t missing = 0;
  WORD glyphs[64];
  while (length > 0) {
    // The text goes through in pieces of at most 64; 150 characters are checked as 64, 64 and 22.
    const std::size_t chunk = std::min<std::size_t>(length, sizeof glyphs / sizeof glyphs[0]);
    if (GetGlyphIndicesW(dc, text, static_cast<int>(chunk), glyphs,
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
      // A failed lookup counts the whole piece as missing, so a font that cannot be queried never
      // passes as complete.
      missing += chunk;
    } else {
      missing += static_cast<std::size_t>(
          std::count(glyphs, glyphs + chunk, static_cast<WORD>(0xFFFF)));
    }
    text += chunk;
    length -= chunk;
  }
  return missing;
}

}  // namespace

FontCheck CheckWindowTexts(HDC dc, HFONT font) {
  FontCheck check = {};
  check.missing = kNotChecked;
  if (dc == nullptr || font == nullptr) return check;
  const SelectedObject selected(dc, font);
  if (!selected.Selected() || GetTextFaceW(dc, LF_FACESIZE, check.face) <= 0) {
    // The empty face tells ChooseFontStep to pass over this step.
    check.face[0] = L'\0';
    return check;
  }
  check.missing = 0;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    check.missing += MissingGlyphs(dc, kControls[i].text, std::wcslen(kControls[i].text));
  }
  using autologon::AutoLogonStatus;
  for (std::size_t i = 0; i < autologon::kAutoLogonStatusCount; ++i) {
    const std::u16string_view text = autologon::StatusTextW(static_cast<AutoLogonStatus>(i));
    // A view need not end in a NUL, so its own size is used.
    check.missing += MissingGlyphs(dc, reinterpret_cast<const wchar_t*>(text.data()), text.size());
  }
  return check;
}

bool MakeControlFonts(int dpi, ControlFonts* fonts) {
  // A memory DC has the screen's fonts; without one nothing is checked and
  // the first step, the designed font, stands.
  const UniqueDc dc(CreateCompatibleDC(nullptr));
  UniqueFont checked;
  std::size_t checkedStep = kFontOrderCount;
  const std::size_t step = ChooseFontStep([&](std::size_t candidate) {
    checked = MakeFont(kFontOrder[candidate].face, kControlFontHeight, FW_NORMAL,
                       kFontOrder[candidate].charset, dpi);
    checkedStep = candidate;
    return CheckWindowTexts(dc.Get(), checked.Get());
  });
  fonts->step = step;
  // A complete face ends the search, so it is the last one checked and is moved. If none is
  // complete and step 1 lacks fewest, the last one checked is step 5 and step 1 is made again.
  fonts->control = step == checkedStep
                       ? std::move(checked)
                       : MakeFont(kFontOrder[step].face, kControlFontHeight, FW_NORMAL,
                                  kFontOrder[step].charset, dpi);
  fonts->title =
      MakeFont(kFontOrder[step].face, kTitleFontHeight, FW_BOLD, kFontOrder[step].charset, dpi);
  return fonts->control && fonts->title;
}

}  // namespace ui
