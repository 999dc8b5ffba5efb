#pragma once
// A CButtonST whose background is a shaded pattern of the button face
// colour (noise, shades and bumps), tinted towards a colour and lighter while
// the mouse is over the button or it is pressed.
#include "ButtonST.h"

class KITS_API CShadeButtonST : public CButtonST {
  DECLARE_DYNAMIC(CShadeButtonST)
 public:
  enum {
    SHS_NOISE = 0,
    SHS_DIAGSHADE = 1,
    SHS_HSHADE = 2,
    SHS_VSHADE = 3,
    SHS_HBUMP = 4,
    SHS_VBUMP = 5,
    SHS_SOFTBUMP = 6,
    SHS_HARDBUMP = 7,
    SHS_METAL = 8
  };

  CShadeButtonST();
  ~CShadeButtonST() override;

  // granularity: the noise added to each pixel (0..255); highlight: how much
  // lighter the hovered background is; coloring: the share of color mixed
  // into the face colour, in tenths (0..10).
  void SetShade(UINT shadeID = SHS_NOISE, BYTE granularity = 8, BYTE highlight = 10, BYTE coloring = 0,
                COLORREF color = 0);
  UINT GetShade() const { return m_nShade; }

  // The background pixel at (x, y) of a button of size cx x cy (0x00RRGGBB),
  // as drawn normally or highlighted.
  DWORD ShadePixel(int x, int y, int cx, int cy, BOOL bHighlighted) const;

 protected:
  DWORD OnDrawBackground(CDC* pDC, CRect* pRect) override;

  UINT m_nShade;
  BYTE m_byGranularity;
  BYTE m_byHighlight;
  BYTE m_byColoring;
  COLORREF m_crShade;
};
