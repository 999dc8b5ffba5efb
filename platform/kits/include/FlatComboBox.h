#pragma once
// A combo box with a flat look (no sunken edge), as the suite's tool bars
// carry over a separator whose width their owner sets.
#include <afxwin.h>
#include "kits_export.h"

class KITS_API CFlatComboBox : public CComboBox {
  DECLARE_DYNAMIC(CFlatComboBox)
 public:
  CFlatComboBox();
  ~CFlatComboBox() override;

 protected:
  void PreSubclassWindow() override;
};
