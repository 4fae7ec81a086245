// Program entry: declare dpi awareness, make the window, run the loop until
// the window is closed.
#include "ui/Form1.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  ui::DeclareDpiAware();
  if (!ui::TForm1::RegisterWindowClass(instance)) return 1;
  ui::TForm1 form;
  if (!form.Create(instance, ui::SystemDpi())) return 1;
  form.Show(showCommand);
  return ui::RunMessageLoop(form.Handle());
}
