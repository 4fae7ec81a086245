/*
 * Reads a window's text through messages with a time limit, so a hung window yields kNoAnswer
 * instead of blocking, and turns control ids into readable names.
 */
#include "Velmora.h"

namespace e2e {

std::wstring TextOf(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &len)) {
    return kNoAnswer;
  }
  std::wstring text(len + 1, L'\0');
  DWORD_PTR got = 0;
  // A text read that fails is no empty text.
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, 10000, &got)) {
    return kNoAnswer;
  }
  // got excludes the terminator and may be smaller than len, so this trims the spare characters.
  text.resize(got);
  return text;
}

const char* ControlName(int id) {
  switch (id) {
    case ui::kIdEdit1: return "Edit1";
    case ui::kIdEdit2: return "Edit2";
    case ui::kIdButton1: return "Button1 (Apply)";
    case ui::kIdButton2: return "Button2 (Cancel)";
    case ui::kIdCheckBox1: return "CheckBox1";
    default: return "another window";
  }
}

}  // namespace e2e
