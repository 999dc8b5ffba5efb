/*
 * Paints a button's background as a computed shading: a gradient, bump or metal pattern with
 * noise, mixed from the system button face and a tint. OnDrawBackground gathers the settings, size
 * and lit state into a key and looks for finished pixels in a cache shared by the buttons. On a
 * miss it computes them with ShadePixel, stores them and copies them to the DC. ShadePixel gives
 * the same result for the same key, which is what makes sharing valid. A new setting that changes
 * the picture must therefore go into ShadeKey and its comparison too.
 */
#include "ShadeButtonST.h"

#include "kits_internal.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

IMPLEMENT_DYNAMIC(CShadeButtonST, CButtonST)

CShadeButtonST::CShadeButtonST()
    : m_nShade(SHS_NOISE), m_byGranularity(8), m_byHighlight(10), m_byColoring(0), m_crShade(0) {}

CShadeButtonST::~CShadeButtonST() = default;

// An unknown shade falls back to plain noise. Coloring is a share in tenths; above 10 the face's
// weight in ShadePixel would turn negative.
void CShadeButtonST::SetShade(UINT shadeID, BYTE granularity, BYTE highlight, BYTE coloring, COLORREF color) {
  m_nShade = shadeID <= SHS_METAL ? shadeID : SHS_NOISE;
  m_byGranularity = granularity;
  m_byHighlight = highlight;
  m_byColoring = std::min<BYTE>(coloring, 10);
  m_crShade = color;
  if (m_hWnd) Invalidate();
}

DWORD CShadeButtonST::ShadePixel(int x, int y, int cx, int cy, BOOL bHighlighted) const {
  // Position as 0 to 1 across the button; a size of one pixel takes the middle, which avoids
  // dividing by zero.
  const double u = cx > 1 ? (double)x / (cx - 1) : 0.5;
  const double v = cy > 1 ? (double)y / (cy - 1) : 0.5;
  double t = 0.5;  // 0 dark .. 1 light
  switch (m_nShade) {
    case SHS_DIAGSHADE: t = 1.0 - (u + v) / 2; break;
    case SHS_HSHADE: t = 1.0 - u; break;
    case SHS_VSHADE: t = 1.0 - v; break;
    case SHS_HBUMP: t = 1.0 - std::fabs(2 * u - 1); break;
    case SHS_VBUMP: t = 1.0 - std::fabs(2 * v - 1); break;
    // Distance from the centre, scaled so that the corners give 0. The middle of an edge gives 1 -
    // sqrt(0.5), about 0.29.
    case SHS_SOFTBUMP: t = 1.0 - std::sqrt(((2 * u - 1) * (2 * u - 1) + (2 * v - 1) * (2 * v - 1)) / 2); break;
    // The larger of the two distances makes square rings, with 0 along the whole edge.
    case SHS_HARDBUMP: t = 1.0 - std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1)); break;
    // 12 radians across is nearly two waves, and the part from v slants them.
    case SHS_METAL: t = 0.5 + 0.5 * std::sin(u * 12.0 + v * 3.0); break;
    default: break;
  }
  // The same noise every time for the same pixel.
  unsigned seed = ((unsigned)x * 73856093u) ^ ((unsigned)y * 19349663u) ^ 0x5bd1e995u;  // wraps, never overflows
  seed ^= seed >> 13;
  seed *= 0x5bd1e995u;
  seed ^= seed >> 15;
  // Granularity 8 takes the seed modulo 17 and subtracts 8, so the noise runs from -8 to 8. Zero
  // switches it off.
  const int noise = m_byGranularity ? (int)(seed % (2u * m_byGranularity + 1)) - m_byGranularity : 0;
  // The pattern contributes -32 to 32 levels, the same for red, green and blue.
  const int shade = (int)((t - 0.5) * 64) + noise + (bHighlighted ? m_byHighlight : 0);

  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  auto mix = [&](int faceValue, int colorValue) {
    // With coloring 3, a face value of 200 and a colour value of 100 give (200 * 7 + 100 * 3) / 10
    // = 170, before the shade is added and the result clamped to 0 to 255.
    const int base = (faceValue * (10 - m_byColoring) + colorValue * m_byColoring) / 10;
    return std::min(255, std::max(0, base + shade));
  };
  const int r = mix(GetRValue(face), GetRValue(m_crShade));
  const int g = mix(GetGValue(face), GetGValue(m_crShade));
  const int b = mix(GetBValue(face), GetBValue(m_crShade));
  // Red is in the high byte here, as in 32-bit bitmap rows; a COLORREF has red in the low byte.
  return (DWORD)r << 16 | (DWORD)g << 8 | (DWORD)b;
}

namespace {

// Everything a shaded background depends on.
struct ShadeKey {
  UINT shade;
  BYTE granularity, highlight, coloring;
  // The face colour is part of the key, so a change of the system colours misses the old entries.
  COLORREF color, face;
  int cx, cy;
  BOOL lit;
  bool operator==(const ShadeKey& o) const {
    return shade == o.shade && granularity == o.granularity && highlight == o.highlight && coloring == o.coloring &&
           color == o.color && face == o.face && cx == o.cx && cy == o.cy && lit == o.lit;
  }
};

using ShadePixels = std::shared_ptr<const std::vector<DWORD>>;

// The backgrounds drawn last, shared by all buttons: a bar's buttons have
// the same shade and size, so a strip of them is computed once and then only
// copied, as it opens on every hover.
class ShadeCache {
 public:
  // Moves a hit to the front, so the list stays ordered by last use. The shared pointer keeps the
  // pixels alive for the caller even if the entry is dropped meanwhile.
  ShadePixels Find(const ShadeKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->first == key) {
        m_entries.splice(m_entries.begin(), m_entries, it);
        return m_entries.front().second;
      }
    }
    return nullptr;
  }
  // Does not look for an equal key: two threads that miss together both add theirs, and the one
  // not found any more ages out.
  void Add(const ShadeKey& key, ShadePixels pixels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.emplace_front(key, std::move(pixels));
    // The back is the entry unused for longest. Each call adds one, so removing one is enough.
    if (m_entries.size() > kMaxEntries) m_entries.pop_back();
  }

 private:
  static constexpr size_t kMaxEntries = 32;
  std::mutex m_mutex;
  std::list<std::pair<ShadeKey, ShadePixels>> m_entries;
};

ShadeCache& TheShadeCache() {
  static ShadeCache* cache = new ShadeCache;  // never destroyed: buttons may paint late in the exit
  return *cache;
}

}  // namespace

DWORD CShadeButtonST::OnDrawBackground(CDC* pDC, CRect* pRect) {
  const int cx = pRect->Width(), cy = pRect->Height();
  if (cx <= 0 || cy <= 0) return BTNST_OK;
  // The || makes this exactly 0 or 1, so equal states compare equal in the key.
  const BOOL lit = m_bMouseOnButton || m_bIsPressed;
  const ShadeKey key{m_nShade, m_byGranularity, m_byHighlight, m_byColoring, m_crShade,
                     ::GetSysColor(COLOR_BTNFACE), cx, cy, lit};
  ShadePixels pixels = TheShadeCache().Find(key);
  if (!pixels) {
    // Computed outside the cache's lock, so other buttons are not held up by a slow first paint.
    auto px = std::make_shared<std::vector<DWORD>>((size_t)cx * (size_t)cy);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) (*px)[(size_t)y * cx + x] = ShadePixel(x, y, cx, cy, lit);
    pixels = px;
    TheShadeCache().Add(key, pixels);
  }
  zkkits::BlitPixels(pDC, pRect->left, pRect->top, cx, cy, pixels->data());
  return BTNST_OK;
}
