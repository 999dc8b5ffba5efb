#pragma once
// A window standing in for one of the library's later windows: it deletes
// itself, as theirs will, and counts its deletions.
#include <afxwin.h>

#include "VellitorEntry.h"

class StandIn : public CWnd {
 public:
  static int deleted;
  ~StandIn() override { deleted++; }
  void PostNcDestroy() override {
    VlForgetWindow(this);
    delete this;
  }
};
inline int StandIn::deleted = 0;
