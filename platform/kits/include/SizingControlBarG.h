#pragma once
// A sizing bar with a gripper: a band along the start of the docked bar
// (the top of a bar on the left or right side, the left end of a bar on the
// top or bottom side) with two ridges and a close button that hides the bar.
// A double click on the band floats a docked bar where it stands.
#include "SizingControlBar.h"

class KITS_API CSizingControlBarG : public CSizingControlBar {
  DECLARE_DYNAMIC(CSizingControlBarG)

 public:
  CSizingControlBarG() = default;
  static constexpr int kGripper = 12;

 protected:
  // as at 96 dots an inch: the band grows with the screen's resolution, as its text does
  int GripperSize() const override;
  void DrawGripper(CDC* pDC, const CRect& rcGripper, const CRect& rcClose) override;
};
