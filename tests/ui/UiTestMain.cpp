// The window tests start as the program does: dpi-aware by the same
// manifest (the resources are the program's), class registered.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/Form1.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const ui::FormClass formClass(GetModuleHandleW(nullptr));
  if (!formClass.Registered()) return 2;
  return RUN_ALL_TESTS();
}
