// Keys typed on the window, routed through the program's own message path.
#include "FormHarness.h"

#include <vector>

namespace uitest {
namespace {

TEST_F(FormTest, TabVisitsUserNamePasswordApplyCancelCheckBoxInTurn) {
  Open();
  ASSERT_EQ(GetFocus(), form().Edit1);
  const std::vector<std::pair<HWND, const char*>> order = {
      {form().Edit2, "Edit2"},     {form().Button1, "Button1"}, {form().Button2, "Button2"},
      {form().CheckBox1, "CheckBox1"}, {form().Edit1, "Edit1"},
  };
  for (const auto& [expected, name] : order) {
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), expected) << "after Tab, focus should be on " << name;
  }
  EXPECT_EQ(Status(), L"") << "moving the focus pressed a button";
}

TEST_F(FormTest, ShiftTabGoesBackwards) {
  Open();
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  PressKey(VK_TAB);
  HWND afterBack = GetFocus();
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(afterBack, form().CheckBox1);
}

TEST_F(FormTest, AltRPressesApply) {
  Open();
  PressAlt('R');
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
  ASSERT_TRUE(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon"));
  EXPECT_EQ(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon")->data,
            std::string("1", 2));
  EXPECT_TRUE(IsWindowVisible(Form()));
}

TEST_F(FormTest, AltCPressesCancelAndTheWindowStays) {
  Open();
  PressAlt('C');
  EXPECT_EQ(Status(), L"提示：系统取消自动登录执行成功！");
  ASSERT_TRUE(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon"));
  EXPECT_EQ(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon")->data,
            std::string("0", 2));
  EXPECT_TRUE(IsWindow(Form()));
  EXPECT_TRUE(IsWindowVisible(Form()));
  EXPECT_FALSE(quit_);
}

TEST_F(FormTest, SpaceOnAFocusedButtonPressesIt) {
  // The counterpart of the Enter check below: keys do reach the buttons.
  Open();
  SetFocus(form().Button1);
  PressKey(VK_SPACE);
  EXPECT_EQ(Status(), L"提示：系统设置为自动登录执行成功！");
}

TEST_F(FormTest, EnterAndEscapePressNothingWhereverTheFocusIs) {
  Open();
  SetWindowTextW(form().Edit2, L"secret");
  const std::vector<std::pair<HWND, const char*>> places = {
      {form().Edit1, "Edit1"},     {form().Edit2, "Edit2"},         {form().Button1, "Button1"},
      {form().Button2, "Button2"}, {form().CheckBox1, "CheckBox1"},
  };
  for (UINT key : {UINT{VK_RETURN}, UINT{VK_ESCAPE}}) {
    for (const auto& [place, name] : places) {
      SCOPED_TRACE(std::string(name) + (key == VK_RETURN ? " Enter" : " Escape"));
      SetFocus(place);
      PressKey(key);
      EXPECT_EQ(Status(), L"");
      EXPECT_TRUE(IsWindowVisible(Form()));
      EXPECT_FALSE(quit_);
      EXPECT_EQ(GetFocus(), place);
    }
  }
  EXPECT_EQ(SendMessageW(form().CheckBox1, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Text(form().Edit1), L"alice");
  EXPECT_EQ(Text(form().Edit2), L"secret");
  EXPECT_TRUE(mem::StoreCalls().empty()) << "a key wrote to the registry";
}

TEST_F(FormTest, EnterPressesNothingEvenOnAButtonMarkedDefault) {
  // Windows' dialog manager marks a push button default while it has the
  // focus; Enter must still press nothing.
  Open();
  for (HWND button : {form().Button1, form().Button2}) {
    SetFocus(button);
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    PressKey(VK_RETURN);
    EXPECT_EQ(Status(), L"");
    SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  EXPECT_TRUE(mem::StoreCalls().empty());
}

TEST_F(FormTest, OkAndCancelCommandsDoNothing) {
  Open();
  SendMessageW(Form(), WM_COMMAND, IDOK, 0);
  SendMessageW(Form(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(IsWindowVisible(Form()));
  EXPECT_EQ(Status(), L"");
}

TEST_F(FormTest, TypedCharactersReachTheFocusedField) {
  Open();
  SetWindowTextW(form().Edit1, L"");
  for (UINT key : {UINT{'B'}, UINT{'O'}, UINT{'B'}}) PressKey(key);
  EXPECT_EQ(Text(form().Edit1), L"bob");
}

}  // namespace
}  // namespace uitest
