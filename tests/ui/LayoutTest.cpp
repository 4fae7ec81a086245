// What the window looks like: geometry, styles, texts, fonts and colours.
#include "FormHarness.h"

#include "ui/FontFallback.h"

#include <cstddef>
#include <ostream>
#include <vector>

namespace uitest {
namespace {

struct Expected {
  int id;
  const char* name;
  int left, top, width, height;
};

// The control table in client pixels at 96 dpi.
const std::vector<Expected> kAt96 = {
    {ui::kIdLabel5, "Label5", 8, 16, 361, 25},     {ui::kIdLabel1, "Label1", 48, 64, 65, 13},
    {ui::kIdEdit1, "Edit1", 120, 56, 193, 20},     {ui::kIdLabel2, "Label2", 48, 104, 65, 13},
    {ui::kIdEdit2, "Edit2", 120, 96, 193, 20},     {ui::kIdCheckBox1, "CheckBox1", 216, 128, 105, 17},
    {ui::kIdLabel6, "Label6", 48, 152, 265, 13},   {ui::kIdButton2, "Button2", 48, 176, 75, 25},
    {ui::kIdButton1, "Button1", 240, 176, 75, 25}, {ui::kIdBvl1, "bvl1", -353, 208, 722, 9},
    {ui::kIdLabel3, "Label3", 0, 224, 369, 13},
};

// The same at 144 dpi: every edge times 1.5, halves rounded away from zero.
const std::vector<Expected> kAt144 = {
    {ui::kIdLabel5, "Label5", 12, 24, 542, 38},     {ui::kIdLabel1, "Label1", 72, 96, 98, 20},
    {ui::kIdEdit1, "Edit1", 180, 84, 290, 30},      {ui::kIdLabel2, "Label2", 72, 156, 98, 20},
    {ui::kIdEdit2, "Edit2", 180, 144, 290, 30},     {ui::kIdCheckBox1, "CheckBox1", 324, 192, 158, 26},
    {ui::kIdLabel6, "Label6", 72, 228, 398, 20},    {ui::kIdButton2, "Button2", 72, 264, 113, 38},
    {ui::kIdButton1, "Button1", 360, 264, 113, 38}, {ui::kIdBvl1, "bvl1", -530, 312, 1084, 14},
    {ui::kIdLabel3, "Label3", 0, 336, 554, 20},
};

struct DpiCase {
  int dpi;
  const std::vector<Expected>* controls;
  int clientWidth, clientHeight;
  LONG controlFont, titleFont, formFont;  // lfHeight
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.dpi << " dpi"; }

class LayoutTest : public FormTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(LayoutTest, EveryControlSitsWhereTheTableSays) {
  const DpiCase& c = GetParam();
  Open(c.dpi);
  RECT client = {};
  GetClientRect(Form(), &client);
  EXPECT_EQ(client.right, c.clientWidth);
  EXPECT_EQ(client.bottom, c.clientHeight);
  for (const Expected& e : *c.controls) {
    SCOPED_TRACE(e.name);
    HWND child = GetDlgItem(Form(), e.id);
    ASSERT_NE(child, nullptr);
    const RECT r = ClientRectOf(child);
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right - r.left, e.width);
    EXPECT_EQ(r.bottom - r.top, e.height);
  }
  // The separator ends exactly at the right edge of the client area.
  EXPECT_EQ(ClientRectOf(form().bvl1).right, client.right);
}

TEST_P(LayoutTest, FontsAreScaledWithTheLayout) {
  const DpiCase& c = GetParam();
  Open(c.dpi);
  struct FontCase {
    HWND window;
    const char* name;
  };
  const ui::TForm1& f = form();
  // The designed face, or the fallback the window chose (FontTest).
  const ui::FontStep& face = ui::kFontOrder[f.FontStep()];
  for (const FontCase& fc : std::vector<FontCase>{{f.Label1, "Label1"}, {f.Edit1, "Edit1"},
                                                  {f.Label2, "Label2"}, {f.Edit2, "Edit2"},
                                                  {f.CheckBox1, "CheckBox1"}, {f.Label6, "Label6"},
                                                  {f.Button2, "Button2"}, {f.Button1, "Button1"},
                                                  {f.Label3, "Label3"}}) {
    SCOPED_TRACE(fc.name);
    const LOGFONTW font = FontOf(fc.window);
    EXPECT_EQ(std::wstring(font.lfFaceName), face.face);
    EXPECT_EQ(font.lfHeight, c.controlFont);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, face.charset);
  }
  const LOGFONTW title = FontOf(f.Label5);
  EXPECT_EQ(std::wstring(title.lfFaceName), face.face);
  EXPECT_EQ(title.lfHeight, c.titleFont);
  EXPECT_EQ(title.lfWeight, FW_BOLD);
  EXPECT_EQ(title.lfCharSet, face.charset);

  const LOGFONTW formFont = FontOf(Form());
  EXPECT_EQ(std::wstring(formFont.lfFaceName), L"MS Sans Serif");
  EXPECT_EQ(formFont.lfHeight, c.formFont);
  EXPECT_EQ(formFont.lfCharSet, DEFAULT_CHARSET);
}

INSTANTIATE_TEST_SUITE_P(Dpi, LayoutTest,
                         ::testing::Values(DpiCase{96, &kAt96, 369, 240, -12, -16, -11},
                                           DpiCase{144, &kAt144, 554, 360, -18, -24, -17}),
                         [](const ::testing::TestParamInfo<DpiCase>& dpiCase) {
                           return "At" + std::to_string(dpiCase.param.dpi);
                         });

TEST_F(FormTest, WindowIsAFixedSizeTForm1CentredOnTheWorkArea) {
  Open();
  EXPECT_EQ(ClassOf(Form()), L"TForm1");
  EXPECT_EQ(Text(Form()), L"Velmora  - velmora.example");
  const LONG_PTR style = GetWindowLongPtrW(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(Form()), nullptr);
  EXPECT_EQ(GetClassLongPtrW(Form(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT window = {};
  GetWindowRect(Form(), &window);
  EXPECT_NEAR((window.left + window.right) / 2.0, (work.left + work.right) / 2.0, 1.0);
  EXPECT_NEAR((window.top + window.bottom) / 2.0, (work.top + work.bottom) / 2.0, 1.0);
}

TEST_F(FormTest, WindowCarriesTheProgramsIconAtBothSizes) {
  Open();
  struct Case {
    int index;
    int size;
  };
  for (const Case& c : {Case{GCLP_HICON, GetSystemMetrics(SM_CXICON)},
                        Case{GCLP_HICONSM, GetSystemMetrics(SM_CXSMICON)}}) {
    SCOPED_TRACE(c.size);
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(Form(), c.index));
    ASSERT_EQ(IconWidth(icon), c.size);
    // The drawing, scaled: a clear corner, the pale head at (50, 44) and the
    // green badge at (84, 100) of 128.
    const auto at = [&](int x128, int y128) {
      return IconPixel(icon, x128 * c.size / 128, y128 * c.size / 128);
    };
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    const DWORD head = at(50, 44);
    EXPECT_EQ(head >> 24, 0xFFu);
    EXPECT_GT(head & 0xFF, 0xE0u);
    const DWORD badge = at(84, 100);
    EXPECT_EQ(badge >> 24, 0xFFu);
    EXPECT_GT((badge >> 8) & 0xFF, (badge >> 16) & 0xFF) << std::hex << badge;  // green over red
    EXPECT_GT((badge >> 8) & 0xFF, badge & 0xFF) << std::hex << badge;          // and over blue
  }
}

TEST_F(FormTest, ControlsHaveTheirKindsAndTexts) {
  Open();
  struct Case {
    HWND window;
    const char* name;
    const wchar_t* className;
    const wchar_t* text;
  };
  const ui::TForm1& f = form();
  const std::vector<Case> cases = {
      {f.Label5, "Label5", L"Static", L"Velmora"},
      {f.Label1, "Label1", L"Static", L"系统用户："},
      {f.Label2, "Label2", L"Static", L"用户密码："},
      {f.Edit2, "Edit2", L"Edit", L""},
      {f.CheckBox1, "CheckBox1", L"Button", L"注销自动登录"},
      {f.Label6, "Label6", L"Static", L""},
      {f.Button2, "Button2", L"Button", L"取消(&C)"},
      {f.Button1, "Button1", L"Button", L"应用(&R)"},
      {f.bvl1, "bvl1", L"Static", L""},
      {f.Label3, "Label3", L"Static", L"velmora.example  By: Velmora Team"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_wcsicmp(ClassOf(c.window).c_str(), c.className), 0) << ClassOf(c.window).c_str();
    EXPECT_EQ(Text(c.window), c.text);
    EXPECT_TRUE(IsWindowVisible(c.window));
  }
  EXPECT_EQ(_wcsicmp(ClassOf(f.Edit1).c_str(), L"Edit"), 0);

  // Centred lines stay centred, the field labels left-aligned.
  const auto staticAlign = [](HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & SS_TYPEMASK; };
  EXPECT_EQ(staticAlign(f.Label5), SS_CENTER);
  EXPECT_EQ(staticAlign(f.Label6), SS_CENTER);
  EXPECT_EQ(staticAlign(f.Label3), SS_CENTER);
  EXPECT_EQ(staticAlign(f.Label1), SS_LEFT);
  EXPECT_EQ(staticAlign(f.Label2), SS_LEFT);

  // Neither button is a default push button.
  EXPECT_EQ(GetWindowLongPtrW(f.Button1, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrW(f.Button2, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrW(f.CheckBox1, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(SendMessageW(Form(), DM_GETDEFID, 0, 0), 0);
}

TEST_F(FormTest, OpensWithBoxCheckedStatusEmptyAndFocusInTheUserName) {
  Open();
  EXPECT_EQ(SendMessageW(form().CheckBox1, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Status(), L"");
  EXPECT_EQ(GetActiveWindow(), Form());
  EXPECT_EQ(GetFocus(), form().Edit1);
}

TEST_F(FormTest, PasswordIsShownAsStars) {
  Open();
  EXPECT_TRUE(GetWindowLongPtrW(form().Edit2, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(SendMessageW(form().Edit2, EM_GETPASSWORDCHAR, 0, 0), L'*');
  EXPECT_FALSE(GetWindowLongPtrW(form().Edit1, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(SendMessageW(form().Edit1, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(FormTest, FieldsTakeLongTexts) {
  Open();
  EXPECT_GE(static_cast<unsigned long>(SendMessageW(form().Edit1, EM_GETLIMITTEXT, 0, 0)), 32767ul);
  EXPECT_GE(static_cast<unsigned long>(SendMessageW(form().Edit2, EM_GETLIMITTEXT, 0, 0)), 32767ul);
}

// The colour a static child is drawn with, asked of the parent as the
// control itself asks before it paints.
struct Colours {
  COLORREF text;
  int backgroundMode;
  bool brush;
};
Colours ColoursOf(HWND form, HWND control) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  const LRESULT brush = SendMessageW(form, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(control));
  Colours colours = {GetTextColor(dc), GetBkMode(dc), brush != 0};
  DeleteDC(dc);
  return colours;
}

TEST_F(FormTest, StatusLineIsRedAndCreditLineGrey) {
  Open();
  const Colours status = ColoursOf(Form(), form().Label6);
  EXPECT_EQ(status.text, RGB(255, 0, 0));
  EXPECT_EQ(status.backgroundMode, TRANSPARENT);
  EXPECT_TRUE(status.brush);
  const Colours credit = ColoursOf(Form(), form().Label3);
  EXPECT_EQ(credit.text, RGB(128, 128, 128));
  EXPECT_TRUE(credit.brush);
  for (HWND plain : {form().Label1, form().Label2, form().Label5, form().CheckBox1}) {
    EXPECT_EQ(ColoursOf(Form(), plain).text, GetSysColor(COLOR_BTNTEXT));
  }
}

// What a control paints of its client area by itself, into a bitmap first
// filled with `fill`.
class Printed {
 public:
  Printed(HWND control, COLORREF fill) {
    RECT r = {};
    GetClientRect(control, &r);
    width_ = r.right;
    const BITMAPINFO format = TopDown32(r.right, r.bottom);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    if (bitmap == nullptr || dc == nullptr) {
      ADD_FAILURE() << "no bitmap to print into";
    } else {
      HGDIOBJ old = SelectObject(dc, bitmap);
      HBRUSH brush = CreateSolidBrush(fill);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                   PRF_CLIENT | PRF_ERASEBKGND);
      GdiFlush();
      const DWORD* first = static_cast<const DWORD*>(bits);
      pixels_.assign(first, first + static_cast<std::ptrdiff_t>(r.right) * r.bottom);
      SelectObject(dc, old);
    }
    if (dc != nullptr) DeleteDC(dc);
    if (bitmap != nullptr) DeleteObject(bitmap);
  }

  COLORREF At(int x, int y) const {
    const DWORD pixel = pixels_.at(static_cast<std::size_t>(y * width_ + x));
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }
  std::size_t Count(COLORREF colour) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      if (At(static_cast<int>(i) % width_, static_cast<int>(i) / width_) == colour) ++n;
    }
    return n;
  }
  std::size_t Size() const { return pixels_.size(); }

 private:
  int width_ = 0;
  std::vector<DWORD> pixels_;
};

TEST_F(FormTest, SeparatorDrawsALoweredLineAlongItsBottomEdge) {
  Open();
  RECT r = {};
  GetClientRect(form().bvl1, &r);
  const Printed printed(form().bvl1, RGB(0, 0, 0));
  for (int x : {0, 400, static_cast<int>(r.right) - 1}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(printed.At(x, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(printed.At(x, r.bottom - 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(printed.At(x, r.bottom - 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(printed.At(x, r.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

// The form does not paint under its controls, so each must cover its own
// rectangle, background included, or old pixels would show through.
TEST_F(FormTest, EveryControlPaintsItsWholeRectangle) {
  Open();
  ASSERT_TRUE(GetWindowLongPtrW(Form(), GWL_STYLE) & WS_CLIPCHILDREN);
  const COLORREF unpainted = RGB(1, 2, 3);
  int controls = 0;
  for (HWND child = GetWindow(Form(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    SCOPED_TRACE(GetDlgCtrlID(child));
    ++controls;
    const Printed printed(child, unpainted);
    ASSERT_GT(printed.Size(), 0u);
    EXPECT_EQ(printed.Count(unpainted), 0u);
  }
  EXPECT_EQ(controls, 11);
}

TEST_F(FormTest, ClosingTheWindowEndsTheLoop) {
  Open();
  SendMessageW(Form(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(form().Edit1));
  EXPECT_EQ(form().Handle(), nullptr);
  EXPECT_TRUE(Pump());
}

TEST_F(FormTest, AltF4EndsTheLoop) {
  Open();
  PressAlt(VK_F4);
  EXPECT_EQ(form().Handle(), nullptr);
  EXPECT_TRUE(quit_);
}

}  // namespace
}  // namespace uitest
