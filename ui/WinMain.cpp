// Program entry: make the window, run the loop until the window is closed
// (the manifest declares dpi awareness).
#include "autologon/SwitchRecord.h"
#include "platform/Platform.h"
#include "ui/Form1.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/,
                   int nShowCmd) {
  // Before anything loads a DLL on demand (themes, fonts, input methods).
  platform::LoadDllsFromSystemFolderOnly();
  // Its switches go on the record as the window's, in its Chinese.
  autologon::RecordSwitchesAs(autologon::SwitchProgram::Window, true);
  const ui::FormClass formClass(hInstance);
  if (!formClass.Registered()) return 1;
  ui::TForm1 form;
  if (!form.Create(hInstance, ui::SystemDpi())) return 1;
  form.Show(nShowCmd);
  return ui::RunMessageLoop(form.Handle());
}
