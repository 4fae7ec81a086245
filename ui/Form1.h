// The program's one window: the user name, the password, the after-log-off
// option, Apply and Cancel, and the red status line.
#pragma once

#include "ui/Gdi.h"
#include "ui/Layout.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "autologon/AutoLogon.h"

namespace ui {

extern const wchar_t kFormClassName[];
extern const wchar_t kFormCaption[];

// The label colours the layout table names.
constexpr COLORREF kRed = RGB(255, 0, 0);      // clRed
constexpr COLORREF kGray = RGB(128, 128, 128);  // clGray

// The window class of TForm1, registered with the program's icon. A class
// icon must outlive the class, so this object owns both; one per process,
// alive for as long as any TForm1 is.
class FormClass {
 public:
  explicit FormClass(HINSTANCE instance);
  FormClass(const FormClass&) = delete;
  FormClass& operator=(const FormClass&) = delete;
  ~FormClass();

  bool Registered() const { return atom_ != 0; }

 private:
  HINSTANCE instance_;
  UniqueIcon bigIcon_;
  UniqueIcon smallIcon_;
  ATOM atom_ = 0;
};

class TForm1 {
 public:
  TForm1() = default;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  ~TForm1();

  // Needs a registered FormClass. Makes the window and its controls, laid
  // out for dpi, hidden and centred on the work area.
  bool Create(HINSTANCE instance, int dpi);
  void Show(int showCommand);
  HWND Handle() const { return handle_; }
  // Which step of kFontOrder (ui/FontFallback.h) the controls' font came from.
  std::size_t FontStep() const { return fontStep_; }

  // Event handlers.
  void FormActivate();
  void Button1Click();
  void Button2Click();

  HWND Label5 = nullptr;
  HWND Label1 = nullptr;
  HWND Edit1 = nullptr;
  HWND Label2 = nullptr;
  HWND Edit2 = nullptr;
  HWND CheckBox1 = nullptr;
  HWND Label6 = nullptr;
  HWND Button2 = nullptr;
  HWND Button1 = nullptr;
  HWND bvl1 = nullptr;
  HWND Label3 = nullptr;

 private:
  friend class FormClass;  // registers WindowProc
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool CreateControls(HINSTANCE instance, int dpi);
  void OnActivate(WPARAM wParam);
  LRESULT OnCtlColorStatic(HDC dc, HWND control);
  void DrawBevel(const DRAWITEMSTRUCT& item);
  void SetStatus(autologon::AutoLogonStatus status);
  bool BeginSwitch();
  void EndSwitch(autologon::AutoLogonStatus status);

  UniqueFont formFont_;
  UniqueFont controlFont_;
  UniqueFont titleFont_;
  std::size_t fontStep_ = 0;
  HWND handle_ = nullptr;
  HWND lastFocus_ = nullptr;
  bool activated_ = false;
  bool switching_ = false;
  bool closeWhenDone_ = false;
  // The control that had the focus when the switch began.
  HWND focusBeforeSwitch_ = nullptr;
};

// The system dpi, which GetDeviceCaps reports as it is: the manifest
// declares the program dpi-aware, so the system does not stretch the window.
int SystemDpi();

// One message, routed as the program's loop routes it: Tab and access keys
// go through the dialog manager; Enter and Escape press nothing.
void RouteMessage(HWND form, MSG* message);
// Waits on handle for at most milliseconds as WaitForSingleObject does,
// routing this thread's messages meanwhile; the switch lock's wait in the
// window program.
std::uint32_t WaitAnswering(void* handle, std::uint32_t milliseconds);
// Runs until the window is closed; returns the exit code.
int RunMessageLoop(HWND form);

}  // namespace ui
