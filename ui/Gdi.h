// Owners for GDI and USER handles, on the one owner type of the program:
// each handle is freed exactly once, by the object that made it.
#pragma once

#include "platform/Unique.h"

#include <windows.h>

namespace ui {

using platform::Unique;

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyIconHandle {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DeleteDcHandle {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

using UniqueFont = Unique<HFONT, DeleteGdiObject>;
using UniqueIcon = Unique<HICON, DestroyIconHandle>;
using UniqueDc = Unique<HDC, DeleteDcHandle>;  // from CreateCompatibleDC

// An object selected into a DC for one scope; the old one goes back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  bool Selected() const { return old_ != nullptr && old_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace ui
