#pragma once
// CViewDimStyle: the framework's dimension-style option page. It adds
// nothing to the base page: an options dialog attached with SetDialog is
// shown and given the page operations.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "ViewOptions.h"

class CORVASET_API CViewDimStyle : public CViewOptions {
  DECLARE_DYNCREATE(CViewDimStyle)
 public:
  CViewDimStyle();
  ~CViewDimStyle() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
