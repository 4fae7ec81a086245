// The controls' font draws every text of the window, on any system language:
// "宋体" where it resolves, else the next face of the fallback order that has
// the glyphs. The locale tables hold what Wine's font mapper gives here, for
// the locale the test run sets in LC_ALL.
#include "FormHarness.h"

#include "ui/FontFallback.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace uitest {
namespace {

using autologon::AutoLogonStatus;

// A memory DC, for asking fonts what they are.
class ProbeDc {
 public:
  ProbeDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ProbeDc(const ProbeDc&) = delete;
  ProbeDc& operator=(const ProbeDc&) = delete;
  ~ProbeDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// The face a font really gets, and which characters of text it has no glyph
// for (as positions).
struct Drawn {
  std::wstring face;
  std::vector<std::size_t> missing;
};

Drawn Draw(HFONT font, const std::wstring& text) {
  Drawn drawn;
  const ProbeDc dc;
  EXPECT_NE(font, nullptr);
  if (font == nullptr || dc.Get() == nullptr) return drawn;
  const HGDIOBJ old = SelectObject(dc.Get(), font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc.Get(), LF_FACESIZE, face);
  drawn.face = face;
  std::vector<WORD> glyphs(text.size() + 1);
  const DWORD done = GetGlyphIndicesW(dc.Get(), text.c_str(), static_cast<int>(text.size()),
                                      glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  EXPECT_NE(done, GDI_ERROR);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (glyphs[i] == 0xFFFF) drawn.missing.push_back(i);
  }
  SelectObject(dc.Get(), old);
  return drawn;
}

HFONT FontHandleOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

std::vector<std::wstring> StatusTexts() {
  std::vector<std::wstring> texts;
  for (std::size_t i = 0; i < autologon::kAutoLogonStatusCount; ++i) {
    texts.push_back(Widen(std::u16string(autologon::StatusTextW(static_cast<AutoLogonStatus>(i)))));
  }
  return texts;
}

// Every text the window can show, the controls' and the status line's.
std::wstring AllWindowTexts(HWND form) {
  std::wstring all;
  for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    all += Text(child);
  }
  for (const std::wstring& status : StatusTexts()) all += status;
  return all;
}

std::size_t NonAscii(const std::wstring& text) {
  std::size_t n = 0;
  for (wchar_t c : text) n += c > 0x7F ? 1 : 0;
  return n;
}

std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

// ------------------------------------------------------------ the chooser alone

struct ChoiceCase {
  const char* name;
  // Per step: the face got ("" for a font that was not realised) and how
  // many glyphs it lacks.
  std::vector<std::pair<const wchar_t*, std::size_t>> checks;
  std::size_t chosen;
  std::size_t checked;  // steps the chooser tried
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChooseFontStepTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseFontStepTest, TakesTheFirstFaceThatDrawsEveryText) {
  const ChoiceCase& c = GetParam();
  ASSERT_EQ(c.checks.size(), ui::kFontOrderCount);
  std::vector<std::size_t> tried;
  const std::size_t chosen = ui::ChooseFontStep([&](std::size_t step) {
    tried.push_back(step);
    ui::FontCheck check = {};
    wcsncpy(check.face, c.checks.at(step).first, LF_FACESIZE - 1);
    check.missing = c.checks.at(step).second;
    return check;
  });
  EXPECT_EQ(chosen, c.chosen);
  ASSERT_EQ(tried.size(), c.checked);
  for (std::size_t i = 0; i < tried.size(); ++i) EXPECT_EQ(tried[i], i) << "in order";
}

constexpr std::size_t kNone = ui::kNotChecked;

INSTANTIATE_TEST_SUITE_P(
    Order, ChooseFontStepTest,
    ::testing::Values(
        // A Chinese system: the designed face, nothing else tried.
        ChoiceCase{"FirstDraws",
                   {{L"SimSun", 0}, {L"SimSun", 0}, {L"NSimSun", 0},
                    {L"Microsoft YaHei", 0}, {L"SimHei", 0}, {L"SimSun", 0}},
                   0, 1},
        // The Chinese name unknown, the English one known.
        ChoiceCase{"EnglishNameDraws",
                   {{L"Arial", 40}, {L"SimSun", 0}, {L"NSimSun", 0},
                    {L"Microsoft YaHei", 0}, {L"SimHei", 0}, {L"SimSun", 0}},
                   1, 2},
        // No SimSun or NSimSun: YaHei.
        ChoiceCase{"YaHeiDraws",
                   {{L"Arial", 40}, {L"Arial", 40}, {L"Arial", 40},
                    {L"Microsoft YaHei", 0}, {L"SimHei", 0}, {L"SimHei", 0}},
                   3, 4},
        // Wine under the C locale: only the character set finds a face.
        ChoiceCase{"OnlyTheCharacterSetDraws",
                   {{L"DejaVu Sans", 40}, {L"DejaVu Sans", 40}, {L"DejaVu Sans", 40},
                    {L"DejaVu Sans", 40}, {L"DejaVu Sans", 40}, {L"WenQuanYi Zen Hei", 0}},
                   5, 6},
        // A face that lacks one glyph is passed over for one that lacks none.
        ChoiceCase{"AlmostIsNotEnough",
                   {{L"Partial", 1}, {L"Partial", 1}, {L"Full", 0}, {L"Full", 0},
                    {L"Full", 0}, {L"Full", 0}},
                   2, 3},
        // No face draws everything: the one that lacks fewest, the earliest of equals.
        ChoiceCase{"NoneDrawsFewestMissingWins",
                   {{L"A", 40}, {L"B", 12}, {L"C", 40}, {L"D", 3}, {L"E", 3}, {L"F", 9}},
                   3, 6},
        // Nothing can be checked (no DC, no font): the designed font stands.
        ChoiceCase{"NothingCheckedKeepsTheDesign",
                   {{L"", kNone}, {L"", kNone}, {L"", kNone}, {L"", kNone}, {L"", kNone},
                    {L"", kNone}},
                   0, 6},
        // A font that was not realised is no answer, whatever it counted.
        ChoiceCase{"UnrealisedFontIsNoAnswer",
                   {{L"", 0}, {L"", 0}, {L"NSimSun", 0}, {L"", 0}, {L"", 0}, {L"", 0}},
                   2, 3}),
    [](const ::testing::TestParamInfo<ChoiceCase>& choice) { return choice.param.name; });

TEST(FontOrderTest, IsTheDesignedFaceThenItsFallbacks) {
  const std::vector<std::pair<std::wstring, BYTE>> expected = {
      {L"宋体", ANSI_CHARSET},         {L"SimSun", ANSI_CHARSET},
      {L"NSimSun", ANSI_CHARSET},      {L"Microsoft YaHei", ANSI_CHARSET},
      {L"SimHei", ANSI_CHARSET},       {L"", GB2312_CHARSET}};
  ASSERT_EQ(ui::kFontOrderCount, expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::wstring(ui::kFontOrder[i].face), expected[i].first);
    EXPECT_EQ(ui::kFontOrder[i].charset, expected[i].second);
  }
}

// ------------------------------------------------------------ the real window

TEST_F(FormTest, EveryChineseTextDrawsWithTheFontItsControlUses) {
  Open();
  int chinese = 0;
  for (HWND child = GetWindow(Form(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = Text(child);
    if (IsAscii(text)) continue;
    ++chinese;
    SCOPED_TRACE(Narrow(text));
    const Drawn drawn = Draw(FontHandleOf(child), text);
    EXPECT_TRUE(drawn.missing.empty())
        << drawn.missing.size() << " glyphs missing in " << Narrow(drawn.face);
  }
  EXPECT_EQ(chinese, 5);  // two labels, the check box, two buttons
}

TEST_F(FormTest, EveryStatusTextDrawsWithTheStatusLinesFont) {
  Open();
  // The status line as a click leaves it.
  form().Button2Click();
  ASSERT_EQ(Status(), L"提示：系统取消自动登录执行成功！");
  const std::vector<std::wstring> statuses = StatusTexts();
  EXPECT_GE(statuses.size(), 7u);
  for (const std::wstring& status : statuses) {
    SetWindowTextW(form().Label6, status.c_str());
    SCOPED_TRACE(Narrow(status));
    ASSERT_FALSE(IsAscii(status));
    const Drawn drawn = Draw(FontHandleOf(form().Label6), Status());
    EXPECT_TRUE(drawn.missing.empty())
        << drawn.missing.size() << " glyphs missing in " << Narrow(drawn.face);
  }
}

TEST_F(FormTest, EveryControlAndTheTitleShareTheChosenFace) {
  Open();
  ASSERT_LT(form().FontStep(), ui::kFontOrderCount);
  const ui::FontStep& step = ui::kFontOrder[form().FontStep()];
  std::wstring got;
  for (HWND child = GetWindow(Form(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    SCOPED_TRACE(GetDlgCtrlID(child));
    const LOGFONTW font = FontOf(child);
    EXPECT_EQ(std::wstring(font.lfFaceName), step.face);
    EXPECT_EQ(font.lfCharSet, step.charset);
    const std::wstring face = Draw(FontHandleOf(child), L"").face;
    if (got.empty()) got = face;
    EXPECT_EQ(face, got) << "every control gets the same face";
  }
  const LOGFONTW title = FontOf(form().Label5);
  EXPECT_EQ(title.lfHeight, -16);
  EXPECT_EQ(title.lfWeight, FW_BOLD);
}

// ------------------------------------------------------------ per locale

struct StepOutcome {
  const wchar_t* face;  // what GetTextFaceW says
  bool drawsChinese;    // none missing; otherwise every non-ASCII one is
};

struct LocaleCase {
  const char* locale;
  std::size_t chosen;
  std::vector<StepOutcome> steps;  // in kFontOrder order
};

// Measured under Wine 8 with fonts-wqy-zenhei. Under zh_CN, Wine maps every
// Chinese face name to WenQuanYi Zen Hei and reports its Chinese name; under
// C, a name it cannot place with ANSI_CHARSET gives DejaVu Sans.
const LocaleCase kLocales[] = {
    {"zh_CN.UTF-8",
     0,
     {{L"文泉驿正黑", true},
      {L"文泉驿正黑", true},
      {L"文泉驿正黑", true},
      {L"文泉驿正黑", true},
      {L"文泉驿正黑", true},
      {L"文泉驿正黑", true}}},
    {"C",
     5,
     {{L"DejaVu Sans", false},
      {L"DejaVu Sans", false},
      {L"DejaVu Sans", false},
      {L"DejaVu Sans", false},
      {L"DejaVu Sans", false},
      {L"WenQuanYi Zen Hei", true}}},
};

// Wine hands the Unix environment on, LC_ALL included.
const LocaleCase* ExpectedLocale() {
  const char* locale = std::getenv("LC_ALL");
  if (locale == nullptr) return nullptr;
  for (const LocaleCase& c : kLocales) {
    if (std::strcmp(c.locale, locale) == 0) return &c;
  }
  return nullptr;
}

TEST_F(FormTest, FontMapperGivesWhatWasMeasuredForEachStep) {
  const LocaleCase* expected = ExpectedLocale();
  if (expected == nullptr) GTEST_SKIP() << "no font table for this LC_ALL";
  Open(96, false);
  const std::wstring texts = AllWindowTexts(Form());
  ASSERT_EQ(expected->steps.size(), ui::kFontOrderCount);
  const ProbeDc dc;
  for (std::size_t i = 0; i < ui::kFontOrderCount; ++i) {
    SCOPED_TRACE(Narrow(std::wstring(L"step ") + std::to_wstring(i) + L" " +
                        ui::kFontOrder[i].face));
    const StepOutcome& want = expected->steps[i];
    const ui::UniqueFont font = ui::MakeFont(ui::kFontOrder[i].face, ui::kControlFontHeight,
                                             FW_NORMAL, ui::kFontOrder[i].charset, 96);
    const Drawn drawn = Draw(font.Get(), texts);
    EXPECT_EQ(drawn.face, want.face) << Narrow(drawn.face);
    EXPECT_EQ(drawn.missing.size(), want.drawsChinese ? 0u : NonAscii(texts));
    // The window's own check sees the same.
    const ui::FontCheck check = ui::CheckWindowTexts(dc.Get(), font.Get());
    EXPECT_EQ(std::wstring(check.face), drawn.face);
    EXPECT_EQ(check.missing, drawn.missing.size());
  }
  EXPECT_EQ(form().FontStep(), expected->chosen);
}

TEST_F(FormTest, TitleFontComesFromTheSameStepAtItsOwnSize) {
  const LocaleCase* expected = ExpectedLocale();
  if (expected == nullptr) GTEST_SKIP() << "no font table for this LC_ALL";
  Open();
  const LOGFONTW title = FontOf(form().Label5);
  EXPECT_EQ(std::wstring(title.lfFaceName), ui::kFontOrder[expected->chosen].face);
  EXPECT_EQ(title.lfCharSet, ui::kFontOrder[expected->chosen].charset);
  EXPECT_EQ(Draw(FontHandleOf(form().Label5), L"Velmora").face,
            expected->steps[expected->chosen].face);
}

}  // namespace
}  // namespace uitest
