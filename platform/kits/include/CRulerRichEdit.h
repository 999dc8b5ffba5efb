#pragma once
// The rich edit of the word view: a CRichEditBaseCtrl created with addresses
// in the text detected as links and reported to the parent (EN_LINK), and
// the paragraph formats the ruler reads and writes on the selection.
#include "CRichEditBaseCtrl.h"

class KITS_API CRulerRichEdit : public CRichEditBaseCtrl {
  DECLARE_DYNAMIC(CRulerRichEdit)
 public:
  CRulerRichEdit() = default;
  ~CRulerRichEdit() override = default;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The selection's paragraph format with indents, alignment and tab stops.
  PARAFORMAT GetRulerFormat() const;
  // Applies the ruler's indents and tab stops (pf's mask says which) to the
  // selection.
  BOOL SetRulerFormat(PARAFORMAT& pf);
};
