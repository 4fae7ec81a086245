// Child-window identifiers of the controls of TForm1. Tests and accessibility
// tools find the controls by these.
#pragma once

namespace ui {

enum ControlId : int {
  kIdLabel5 = 1005,     // title line
  kIdLabel1 = 1001,     // "系统用户："
  kIdEdit1 = 1101,      // user name
  kIdLabel2 = 1002,     // "用户密码："
  kIdEdit2 = 1102,      // password
  kIdCheckBox1 = 1201,  // "注销自动登录"
  kIdLabel6 = 1006,     // status line
  kIdButton2 = 1302,    // "取消(&C)"
  kIdButton1 = 1301,    // "应用(&R)"
  kIdBvl1 = 1401,       // separator
  kIdLabel3 = 1003,     // credit line
};

}  // namespace ui
