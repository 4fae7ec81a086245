// The form as the program makes it: laid out for the dpi the system reports.
// scripts run it again in a prefix whose LogPixels is 144.
#include "FormHarness.h"

#include <cstdlib>

namespace uitest {
namespace {

TEST_F(FormTest, SystemDpiLaysOutTheProgramsWindow) {
  const int dpi = ui::SystemDpi();
  if (const char* expected = std::getenv("VELMORA_EXPECT_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected)) << "the prefix's LogPixels did not take";
  }
  Open(dpi);
  struct Layout {
    int dpi;
    RECT edit1;
    int clientWidth, clientHeight;
    LONG fontHeight;
    int bigIcon, smallIcon;
  };
  const Layout layouts[] = {
      {96, {120, 56, 313, 76}, 369, 240, -12, 32, 16},
      {144, {180, 84, 470, 114}, 554, 360, -18, 48, 24},
  };
  const Layout* layout = nullptr;
  for (const Layout& l : layouts) {
    if (l.dpi == dpi) layout = &l;
  }
  if (layout == nullptr) GTEST_SKIP() << "no expected layout for " << dpi << " dpi";
  RECT client = {};
  GetClientRect(Form(), &client);
  EXPECT_EQ(client.right, layout->clientWidth);
  EXPECT_EQ(client.bottom, layout->clientHeight);
  const RECT edit1 = ClientRectOf(form().Edit1);
  EXPECT_EQ(edit1.left, layout->edit1.left);
  EXPECT_EQ(edit1.top, layout->edit1.top);
  EXPECT_EQ(edit1.right, layout->edit1.right);
  EXPECT_EQ(edit1.bottom, layout->edit1.bottom);
  EXPECT_EQ(FontOf(form().Edit1).lfHeight, layout->fontHeight);
  // Both icons come at the sizes the system draws at this dpi.
  EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(GetClassLongPtrW(Form(), GCLP_HICON))),
            layout->bigIcon);
  EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(GetClassLongPtrW(Form(), GCLP_HICONSM))),
            layout->smallIcon);
}

}  // namespace
}  // namespace uitest
