#pragma once
// The two frames the module opens inside AutoCAD: the script editor frame
// and the parameter and run frame. One of each exists at a time, owned
// through the module's global object; until their content is built they are
// plain frame windows.
#include <afxwin.h>

#include "QuennitExport.h"

class QUENNIT_API CFrmScript2ACAD : public CFrameWnd {
 public:
  CFrmScript2ACAD() {}
  ~CFrmScript2ACAD() override {}
};

class QUENNIT_API CFrmParam2ACAD : public CFrameWnd {
 public:
  CFrmParam2ACAD() {}
  ~CFrmParam2ACAD() override {}
};
