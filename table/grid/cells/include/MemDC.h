#pragma once
// An off-screen surface over a DC: drawing goes to a bitmap of the target's
// clip box, copied back in one block when the surface is destroyed. On a
// printing DC the surface is the target itself.
#include <afxwin.h>

#include "GridDefs.h"

class GORSEL_API CMemDC : public CDC {
 public:
  explicit CMemDC(CDC* pDC);
  ~CMemDC() override;
  CMemDC* operator->() { return this; }
  operator CMemDC*() { return this; }

 private:
  CBitmap m_bmpBuffer;
  CBitmap* m_pOldBmp;
  CDC* m_pTargetDC;
  CRect m_rcClip;
  BOOL m_bBuffered;
};
