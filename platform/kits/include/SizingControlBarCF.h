#pragma once
// A sizing bar with a caption for a window it holds (a frame of its own, a
// view): the band shows the bar's title and a close button, drawn in the
// active caption colours while the focus is inside the bar. The client area
// is free for the held window.
#include "SizingControlBarG.h"

class KITS_API CSizingControlBarCF : public CSizingControlBarG {
  DECLARE_DYNAMIC(CSizingControlBarCF)

 public:
  CSizingControlBarCF() = default;
  static constexpr int kCaption = 18;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // as at 96 dots an inch: the band grows with the screen's resolution, as its text does
  int GripperSize() const override;
  void DrawGripper(CDC* pDC, const CRect& rcGripper, const CRect& rcClose) override;
  BOOL HasFocusInside() const;

 private:
  BOOL m_bActive = FALSE;
};
