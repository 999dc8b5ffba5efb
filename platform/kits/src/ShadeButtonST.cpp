#include "ShadeButtonST.h"

#include "kits_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_DYNAMIC(CShadeButtonST, CButtonST)

CShadeButtonST::CShadeButtonST()
    : m_nShade(SHS_NOISE), m_byGranularity(8), m_byHighlight(10), m_byColoring(0), m_crShade(0) {}

CShadeButtonST::~CShadeButtonST() = default;

void CShadeButtonST::SetShade(UINT shadeID, BYTE granularity, BYTE highlight, BYTE coloring, COLORREF color) {
  m_nShade = shadeID <= SHS_METAL ? shadeID : SHS_NOISE;
  m_byGranularity = granularity;
  m_byHighlight = highlight;
  m_byColoring = std::min<BYTE>(coloring, 10);
  m_crShade = color;
  if (m_hWnd) Invalidate();
}

DWORD CShadeButtonST::ShadePixel(int x, int y, int cx, int cy, BOOL bHighlighted) const {
  const double u = cx > 1 ? (double)x / (cx - 1) : 0.5;
  const double v = cy > 1 ? (double)y / (cy - 1) : 0.5;
  double t = 0.5;  // 0 dark .. 1 light
  switch (m_nShade) {
    case SHS_DIAGSHADE: t = 1.0 - (u + v) / 2; break;
    case SHS_HSHADE: t = 1.0 - u; break;
    case SHS_VSHADE: t = 1.0 - v; break;
    case SHS_HBUMP: t = 1.0 - std::fabs(2 * u - 1); break;
    case SHS_VBUMP: t = 1.0 - std::fabs(2 * v - 1); break;
    case SHS_SOFTBUMP: t = 1.0 - std::sqrt(((2 * u - 1) * (2 * u - 1) + (2 * v - 1) * (2 * v - 1)) / 2); break;
    case SHS_HARDBUMP: t = 1.0 - std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1)); break;
    case SHS_METAL: t = 0.5 + 0.5 * std::sin(u * 12.0 + v * 3.0); break;
    default: break;
  }
  // The same noise every time for the same pixel.
  unsigned seed = ((unsigned)x * 73856093u) ^ ((unsigned)y * 19349663u) ^ 0x5bd1e995u;  // wraps, never overflows
  seed ^= seed >> 13;
  seed *= 0x5bd1e995u;
  seed ^= seed >> 15;
  const int noise = m_byGranularity ? (int)(seed % (2u * m_byGranularity + 1)) - m_byGranularity : 0;
  const int shade = (int)((t - 0.5) * 64) + noise + (bHighlighted ? m_byHighlight : 0);

  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  auto mix = [&](int faceValue, int colorValue) {
    const int base = (faceValue * (10 - m_byColoring) + colorValue * m_byColoring) / 10;
    return std::min(255, std::max(0, base + shade));
  };
  const int r = mix(GetRValue(face), GetRValue(m_crShade));
  const int g = mix(GetGValue(face), GetGValue(m_crShade));
  const int b = mix(GetBValue(face), GetBValue(m_crShade));
  return (DWORD)r << 16 | (DWORD)g << 8 | (DWORD)b;
}

DWORD CShadeButtonST::OnDrawBackground(CDC* pDC, CRect* pRect) {
  const int cx = pRect->Width(), cy = pRect->Height();
  if (cx <= 0 || cy <= 0) return BTNST_OK;
  const BOOL lit = m_bMouseOnButton || m_bIsPressed;
  std::vector<DWORD> px((size_t)cx * (size_t)cy);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) px[(size_t)y * cx + x] = ShadePixel(x, y, cx, cy, lit);
  zkkits::BlitPixels(pDC, pRect->left, pRect->top, cx, cy, px.data());
  return BTNST_OK;
}
