// The window TForm1: its controls, handlers and the switch it starts.
#include "ui/Form1.h"

#include "platform/Buffer.h"
#include "platform/Platform.h"
#include "ui/FontFallback.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ui {

const wchar_t kFormClassName[] = L"TForm1";
const wchar_t kFormCaption[] = L"Velmora  - velmora.example";

namespace {

// Every control paints its whole rectangle, background included, so the
// form leaves the area under them alone instead of painting it twice.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
// Windows' own ceiling for a single-line edit; the default stops at 32,767.
constexpr WPARAM kEditTextLimit = 0x7FFFFFFE;

struct ChildClass {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

ChildClass ClassFor(const ControlSpec& control) {
  const DWORD align = control.align == TextAlign::Center ? SS_CENTER : SS_LEFT;
  switch (control.kind) {
    case ControlKind::Label:
      return {L"STATIC", align, 0};
    case ControlKind::Edit:
      return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::PasswordEdit:
      return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE};
    case ControlKind::CheckBox:
      return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    case ControlKind::Button:
      return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::Bevel:
      return {L"STATIC", SS_OWNERDRAW, 0};
  }
  return {L"STATIC", 0, 0};
}

// The procedure the password field had before PasswordFieldProc took its
// place.
WNDPROC OriginalFieldProc(HWND edit) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_USERDATA));
}

// False when memory runs out. One allocation of the final size, so no stray
// copy of a password is left behind by a reallocation. The form's own read
// goes straight to the control's procedure: the guard in front of it cannot
// tell this thread's read from the sent message it runs in (a BM_CLICK from
// another thread or process).
bool WindowText(HWND window, platform::Buffer<char16_t>* text) {
  text->Clear();
  const WNDPROC original = OriginalFieldProc(window);
  const auto ask = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    return original != nullptr ? CallWindowProcW(original, window, message, wParam, lParam)
                               : SendMessageW(window, message, wParam, lParam);
  };
  const auto length = static_cast<int>(ask(WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0) return true;
  if (!text->Resize(static_cast<std::size_t>(length))) return false;
  const auto copied = static_cast<int>(ask(WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                                           reinterpret_cast<LPARAM>(text->data())));
  text->Truncate(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return true;
}

bool IsKeyThatPressesNothing(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return message.wParam == VK_RETURN || message.wParam == VK_ESCAPE;
    default:
      return false;
  }
}

// Overwrites the field's text where the control keeps it (a text of the same
// length goes into the same buffer) and then empties it, so that no
// password is left in memory the control frees.
void WipeField(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  if (length > 0) {
    platform::Buffer<char16_t> filler;
    if (filler.Resize(static_cast<std::size_t>(length))) {
      for (std::size_t i = 0; i < filler.size(); ++i) filler.data()[i] = u'*';
      SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(filler.c_str()));
    }
  }
  SetWindowTextW(edit, L"");
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}

// The password field answers its text only to this thread, the window's
// own: Windows keeps an ES_PASSWORD field's text from other processes, and
// so must a system that does not (Wine).
LRESULT CALLBACK PasswordFieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC original = OriginalFieldProc(edit);
  const bool fromElsewhere = (InSendMessageEx(nullptr) & ISMEX_SEND) != 0;
  if (fromElsewhere && (message == WM_GETTEXT || message == EM_GETLINE)) {
    if (message == WM_GETTEXT && wParam > 0 && lParam != 0) {
      *reinterpret_cast<wchar_t*>(lParam) = L'\0';
    }
    return 0;
  }
  return CallWindowProcW(original, edit, message, wParam, lParam);
}

HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), 0));
}

}  // namespace

TForm1::~TForm1() {
  if (handle_ != nullptr) DestroyWindow(handle_);
}

// The icons go into the class rather than to the window by WM_SETICON: the
// window is then made with them, and the system builds its title bar and
// task bar images once instead of again for each icon set.
FormClass::FormClass(HINSTANCE instance)
    : instance_(instance),
      bigIcon_(LoadProgramIcon(instance, SM_CXICON, SM_CYICON)),
      smallIcon_(LoadProgramIcon(instance, SM_CXSMICON, SM_CYSMICON)) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TForm1::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = bigIcon_.Get();
  windowClass.hIconSm = smallIcon_.Get();
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClassName;
  atom_ = RegisterClassExW(&windowClass);
}

FormClass::~FormClass() {
  if (atom_ != 0) UnregisterClassW(kFormClassName, instance_);
}

bool TForm1::Create(HINSTANCE instance, int dpi) {
  if (handle_ != nullptr) return false;
  RECT frame = {0, 0, ScaleLength(kClientWidth, dpi), ScaleLength(kClientHeight, dpi)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;

  formFont_ = MakeFont(L"MS Sans Serif", 11, FW_NORMAL, DEFAULT_CHARSET, dpi);
  ControlFonts fonts;
  if (!formFont_ || !MakeControlFonts(dpi, &fonts)) return false;
  fontStep_ = fonts.step;
  controlFont_ = std::move(fonts.control);
  titleFont_ = std::move(fonts.title);

  if (CreateWindowExW(kFormExStyle, kFormClassName, kFormCaption, kFormStyle, x, y, width, height,
                      nullptr, nullptr, instance, this) == nullptr) {
    return false;
  }
  if (!CreateControls(instance, dpi)) {
    DestroyWindow(handle_);
    return false;
  }
  return true;
}

bool TForm1::CreateControls(HINSTANCE instance, int dpi) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const ControlSpec& control = kControls[i];
    const ChildClass childClass = ClassFor(control);
    const PixelRect rect = ScaleRect(DesignRect(control), dpi);
    HWND child = CreateWindowExW(
        childClass.exStyle, childClass.className, control.text,
        WS_CHILD | WS_VISIBLE | childClass.style, rect.left, rect.top, rect.width, rect.height,
        handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    if (child == nullptr) return false;
    HFONT font = control.font == FontRole::Title ? titleFont_.Get() : controlFont_.Get();
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (control.id) {
      case kIdLabel5: Label5 = child; break;
      case kIdLabel1: Label1 = child; break;
      case kIdEdit1: Edit1 = child; break;
      case kIdLabel2: Label2 = child; break;
      case kIdEdit2: Edit2 = child; break;
      case kIdCheckBox1: CheckBox1 = child; break;
      case kIdLabel6: Label6 = child; break;
      case kIdButton2: Button2 = child; break;
      case kIdButton1: Button1 = child; break;
      case kIdBvl1: bvl1 = child; break;
      case kIdLabel3: Label3 = child; break;
    }
  }
  SendMessageW(Edit1, EM_SETLIMITTEXT, kEditTextLimit, 0);
  SendMessageW(Edit2, EM_SETLIMITTEXT, kEditTextLimit, 0);
  // Without a manifest the classic edit control would default to '*' too;
  // set it anyway so the look does not depend on the theme.
  SendMessageW(Edit2, EM_SETPASSWORDCHAR, L'*', 0);
  SetWindowLongPtrW(Edit2, GWLP_USERDATA, GetWindowLongPtrW(Edit2, GWLP_WNDPROC));
  SetWindowLongPtrW(Edit2, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PasswordFieldProc));
  SendMessageW(CheckBox1, BM_SETCHECK, BST_CHECKED, 0);
  lastFocus_ = Edit1;
  platform::SetHandleWait(&WaitAnswering);
  return true;
}

void TForm1::Show(int showCommand) {
  ShowWindow(handle_, showCommand);
  UpdateWindow(handle_);
}

void TForm1::FormActivate() {
  const platform::Buffer<char16_t> name = autologon::InitialUserNameW();
  SetWindowTextW(Edit1, reinterpret_cast<const wchar_t*>(name.c_str()));
}

// The switch lock's wait on the window's thread: while another switch ends,
// the window keeps painting, moving and answering. A WM_QUIT met meanwhile
// is posted again once the wait is over.
std::uint32_t WaitAnswering(void* handle, std::uint32_t milliseconds) {
  const DWORD start = GetTickCount();
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    const DWORD left = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
    if (quit) {
      const DWORD waited = WaitForSingleObject(handle, left);
      PostQuitMessage(static_cast<int>(quitCode));
      return waited;
    }
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke != WAIT_OBJECT_0 + 1) return woke;
    MSG message;
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
      } else {
        RouteMessage(message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr,
                     &message);
      }
    }
  }
}

// While a switch runs, its wait for the lock may handle messages: a second
// click must not start another switch inside it, nor a close destroy the
// window under it. Apply and Cancel are greyed meanwhile, and a close waits
// for the end of the switch.
bool TForm1::BeginSwitch() {
  if (switching_) return false;
  switching_ = true;
  const HWND focus = GetFocus();
  focusBeforeSwitch_ = focus != nullptr && IsChild(handle_, focus) ? focus : lastFocus_;
  EnableWindow(Button1, FALSE);
  EnableWindow(Button2, FALSE);
  return true;
}

void TForm1::EndSwitch(autologon::AutoLogonStatus status) {
  EnableWindow(Button1, TRUE);
  EnableWindow(Button2, TRUE);
  switching_ = false;
  // A greyed button drops the focus, and a keyboard user would be left with
  // none: it goes back where it was, or to the user name when that control
  // is greyed now. Wherever the user moved it during the switch, it stays.
  const HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(handle_, focus)) {
    const HWND target = focusBeforeSwitch_ != nullptr && IsWindowEnabled(focusBeforeSwitch_)
                            ? focusBeforeSwitch_
                            : Edit1;
    // An inactive form gets it back when it is activated again.
    if (GetActiveWindow() == handle_) {
      SetFocus(target);
    } else {
      lastFocus_ = target;
    }
  }
  focusBeforeSwitch_ = nullptr;
  SetStatus(status);
  if (closeWhenDone_) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TForm1::Button1Click() {
  if (switching_) return;
  platform::Buffer<char16_t> userName;
  platform::Buffer<char16_t> password;
  if (!WindowText(Edit1, &userName) || !WindowText(Edit2, &password)) {
    SetStatus(autologon::AutoLogonStatus::SwitchOnFailed);
    return;
  }
  const bool logOnAgain = SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (!BeginSwitch()) return;
  EndSwitch(autologon::ApplyAutoLogonW(userName.view(), password.view(), logOnAgain));
}

void TForm1::Button2Click() {
  if (!BeginSwitch()) return;
  EndSwitch(autologon::CancelAutoLogon());
}

void TForm1::SetStatus(autologon::AutoLogonStatus status) {
  // The text is a literal, so data() ends in a NUL.
  SetWindowTextW(Label6, reinterpret_cast<const wchar_t*>(autologon::StatusTextW(status).data()));
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Built without exceptions: nothing can unwind into the system's code
  // that called us.
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_SETFOCUS:
      if (lastFocus_ != nullptr) SetFocus(lastFocus_);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == kIdButton1) Button1Click();
        if (LOWORD(wParam) == kIdButton2) Button2Click();
      }
      // IDOK and IDCANCEL, sent for Enter and Escape, do nothing.
      return 0;
    case DM_GETDEFID:
      return 0;  // no default button
    case WM_CLOSE:
      if (switching_) {
        closeWhenDone_ = true;
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID == static_cast<UINT>(kIdBvl1)) {
        DrawBevel(*item);
        return TRUE;
      }
      break;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(formFont_.Get());
    case WM_DESTROY:
      // The window is hidden by now and its controls not yet destroyed.
      if (Edit2 != nullptr) WipeField(Edit2);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

void TForm1::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(handle_, focus)) lastFocus_ = focus;
    return;
  }
  if (!HIWORD(wParam) && lastFocus_ != nullptr) SetFocus(lastFocus_);
  // The form only becomes the application's active form once: there is no
  // other form to come back from, and coming back from another program
  // does not count.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

LRESULT TForm1::OnCtlColorStatic(HDC dc, HWND control) {
  const ControlSpec* entry = FindControl(static_cast<ControlId>(GetDlgCtrlID(control)));
  COLORREF color = GetSysColor(COLOR_BTNTEXT);
  if (entry != nullptr && entry->color == TextColor::Red) color = kRed;
  if (entry != nullptr && entry->color == TextColor::Gray) color = kGray;
  SetTextColor(dc, color);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::DrawBevel(const DRAWITEMSTRUCT& item) {
  // A lowered line along the bottom edge: shadow above, highlight below.
  const RECT& r = item.rcItem;
  FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  const RECT shadow = {r.left, r.bottom - 2, r.right, r.bottom - 1};
  const RECT highlight = {r.left, r.bottom - 1, r.right, r.bottom};
  FillRect(item.hDC, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
  FillRect(item.hDC, &highlight, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDesignDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

void RouteMessage(HWND form, MSG* message) {
  const bool forForm =
      form != nullptr && (message->hwnd == form || IsChild(form, message->hwnd));
  if (forForm) {
    // Neither button is a default or cancel button, whatever has the focus.
    if (IsKeyThatPressesNothing(*message)) return;
    if (IsDialogMessageW(form, message)) return;
  }
  TranslateMessage(message);
  DispatchMessageW(message);
}

int RunMessageLoop(HWND form) {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    RouteMessage(IsWindow(form) ? form : nullptr, &message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace ui
