// CDC and its window forms over the drawing functions.
#include <algorithm>
#include <cmath>
#include <map>

#include "dcimpl.h"

// Wraps a device context handle in an object whose members mostly forward to the global function
// of the same name. Drawing goes to m_hDC, while text is measured on m_hAttribDC when that is set.
// Attach points both at one handle and Detach empties both, which decides whether the destructor
// still has a DC to delete. The window forms take their DC in the constructor and give it back in
// the destructor, and the metafile form turns its DC into a metafile on closing. Objects made by
// FromHandle sit in a shared map and do not own their DC.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

namespace {
// Holds the object FromHandle made for each handle. The map is allocated once and not freed, so it
// can still be used by CDC destructors that run while the program's statics are being torn down.
std::map<HDC, CDC*>& Temps() {
  static auto* m = new std::map<HDC, CDC*>();
  return *m;
}
}  // namespace

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE) {}
// Deletes the DC only if this object owns it, so an object registered in the temporary map leaves
// its handle alone. Derived classes whose DC must be released in another way detach it first.
CDC::~CDC() {
  // The count test must come first, because operator[] on an absent handle would insert a null
  // entry that FromHandle would later return.
  if (m_hDC && !(Temps().count(m_hDC) && Temps()[m_hDC] == this)) ::DeleteDC(m_hDC);
}

// Gives the same object for a handle on repeated calls, and null for a null or unknown handle. The
// map owns the result, so callers must not delete it or keep it past the life of the DC.
CDC* PASCAL CDC::FromHandle(HDC h) {
  if (!h || !ZkDc(h)) return nullptr;
  auto it = Temps().find(h);
  if (it != Temps().end()) return it->second;
  CDC* p = new CDC();
  p->m_hDC = p->m_hAttribDC = h;
  // A preview DC counts as printing too: it is of the Printer kind and has its printing flag set
  // without any StartDoc.
  p->m_bPrinting = ZkDc(h)->kind == ZkDcKind::Printer && ZkDc(h)->printing;
  Temps()[h] = p;
  return p;
}

// Temporary objects of DCs that are gone.
void PASCAL CDC::DeleteTempMap() {
  for (auto it = Temps().begin(); it != Temps().end();) {
    if (!ZkDc(it->first)) {
      // Cleared while the entry is still in the map, so the destructor finds no handle and cannot
      // try to delete a DC that is already gone.
      it->second->m_hDC = it->second->m_hAttribDC = nullptr;
      delete it->second;
      // erase returns the next entry, so only the other branch advances; incrementing the erased
      // iterator would be undefined.
      it = Temps().erase(it);
    } else {
      ++it;
    }
  }
}

// Refuses null and then leaves the object as it was, which is how the Create functions turn a
// failed creation into FALSE. A handle already held is overwritten, not deleted, so attach only to
// an empty object.
BOOL CDC::Attach(HDC h) {
  if (!h) return FALSE;
  m_hDC = m_hAttribDC = h;
  return TRUE;
}
// Passes ownership to the caller; the destructor then has nothing to delete.
HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}
// Splits the two roles: text can be measured on one DC while the output goes to another. The
// destructor looks only at m_hDC, so the attribute DC stays the caller's to delete.
void CDC::SetAttribDC(HDC h) { m_hAttribDC = h; }
void CDC::SetOutputDC(HDC h) { m_hDC = h; }
// From here on GetTextExtent and GetTextMetrics fall back to the output DC.
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

BOOL CDC::CreateDC(LPCTSTR a, LPCTSTR b, LPCTSTR c, const void* d) { return Attach(::CreateDCW(a, b, c, d)); }
BOOL CDC::CreateIC(LPCTSTR a, LPCTSTR b, LPCTSTR c, const void* d) { return Attach(::CreateICW(a, b, c, d)); }
BOOL CDC::CreateCompatibleDC(CDC* p) { return Attach(::CreateCompatibleDC(p ? p->m_hDC : nullptr)); }
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detaching before the delete leaves the object empty, so its destructor cannot delete the same
  // DC again.
  return ::DeleteDC(Detach());
}
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
int CDC::GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hDC, i); }

// Returns the object for the handle that was selected before, so that the caller can select it
// back. The cast is unchecked and relies on the old handle being of the same kind as the new one.
CPen* CDC::SelectObject(CPen* p) { return (CPen*)CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* p) {
  return (CBrush*)CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* p) { return (CFont*)CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr)); }
CBitmap* CDC::SelectObject(CBitmap* p) {
  return (CBitmap*)CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
// A region becomes the clip region, so the result is a region type code and not the former object.
// Null removes the clip.
int CDC::SelectObject(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? (HRGN)p->m_hObject : nullptr); }
CGdiObject* CDC::SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(::SelectObject(m_hDC, p ? p->m_hObject : nullptr)); }
HGDIOBJ CDC::SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
CGdiObject* CDC::SelectStockObject(int i) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(i))); }
CPen* CDC::GetCurrentPen() const { return (CPen*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return (CBrush*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return (CFont*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return (CBitmap*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

int CDC::SetMapMode(int m) { return ::SetMapMode(m_hDC, m); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hDC); }
CPoint CDC::SetViewportOrg(int x, int y) {
  // Zeroed so that a call that fails without writing still returns a defined value. The result is
  // the former origin, so (0,0) can mean either failure or a real origin. The other origin, extent
  // and position members follow the same pattern.
  POINT p{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
CPoint CDC::OffsetViewportOrg(int x, int y) {
  POINT p{0, 0};
  ::OffsetViewportOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hDC, &p);
  return p;
}
CSize CDC::SetViewportExt(int cx, int cy) {
  SIZE s{0, 0};
  ::SetViewportExtEx(m_hDC, cx, cy, &s);
  return s;
}
CSize CDC::SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
CSize CDC::GetViewportExt() const {
  SIZE s{0, 0};
  ::GetViewportExtEx(m_hDC, &s);
  return s;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT p{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
CPoint CDC::OffsetWindowOrg(int x, int y) {
  POINT p{0, 0};
  ::OffsetWindowOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hDC, &p);
  return p;
}
CSize CDC::SetWindowExt(int cx, int cy) {
  SIZE s{0, 0};
  ::SetWindowExtEx(m_hDC, cx, cy, &s);
  return s;
}
CSize CDC::SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
CSize CDC::GetWindowExt() const {
  SIZE s{0, 0};
  ::GetWindowExtEx(m_hDC, &s);
  return s;
}
void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hDC, p, n); }
// A RECT has the layout of two POINTs, so its corners are mapped as an array of two. Nothing is
// reordered here: where y runs upward, top can end up greater than bottom.
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, (LPPOINT)r, 2); }
void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hDC, p, n); }
void CDC::DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, (LPPOINT)r, 2); }
// Sizes map without the origins and keep their sign.
void CDC::LPtoDP(LPSIZE s) const {
  ZkDcState* d = ZkDc(m_hDC);
  if (!d || !s) return;
  s->cx = (LONG)std::lround(s->cx * std::fabs(ZkDcScaleX(d)));
  s->cy = (LONG)std::lround(s->cy * std::fabs(ZkDcScaleY(d)));
}
// Undoes the scaling only up to rounding: at a scale of 0.5, 101 becomes 51 device units and comes
// back as 102.
void CDC::DPtoLP(LPSIZE s) const {
  ZkDcState* d = ZkDc(m_hDC);
  if (!d || !s) return;
  s->cx = (LONG)std::lround(s->cx / std::fabs(ZkDcScaleX(d)));
  s->cy = (LONG)std::lround(s->cy / std::fabs(ZkDcScaleY(d)));
}
// HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 dots an inch, 1000 units
// give 37.8 and round to 38. MulDiv keeps the product in 64 bits, so large sizes do not overflow
// before the division.
void CDC::HIMETRICtoDP(LPSIZE s) const {
  if (!s) return;
  int dx = GetDeviceCaps(LOGPIXELSX), dy = GetDeviceCaps(LOGPIXELSY);
  s->cx = MulDiv(s->cx, dx, 2540);
  s->cy = MulDiv(s->cy, dy, 2540);
}
// The rounding of the other direction is not recovered: at 96 dots an inch, 38 pixels give 1005,
// not the 1000 they came from.
void CDC::DPtoHIMETRIC(LPSIZE s) const {
  if (!s) return;
  int dx = GetDeviceCaps(LOGPIXELSX), dy = GetDeviceCaps(LOGPIXELSY);
  s->cx = MulDiv(s->cx, 2540, dx);
  s->cy = MulDiv(s->cy, 2540, dy);
}
// Rounds twice, since it passes through whole device units: at 96 dots an inch and a scale of 2,
// 1000 becomes 38 and then 19. Each step checks for null itself.
void CDC::HIMETRICtoLP(LPSIZE s) const {
  HIMETRICtoDP(s);
  DPtoLP(s);
}
void CDC::LPtoHIMETRIC(LPSIZE s) const {
  // The logical mapping must be undone first, because the dots per inch apply to device units
  // only.
  LPtoDP(s);
  DPtoHIMETRIC(s);
}

COLORREF CDC::SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int m) { return ::SetBkMode(m_hDC, m); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int m) { return ::SetROP2(m_hDC, m); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
int CDC::SetPolyFillMode(int m) { return ::SetPolyFillMode(m_hDC, m); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
UINT CDC::SetTextAlign(UINT f) { return ::SetTextAlign(m_hDC, f); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
int CDC::SetStretchBltMode(int m) { return ::SetStretchBltMode(m_hDC, m); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT p{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }
int CDC::SetTextCharacterExtra(int n) { return ::SetTextCharacterExtra(m_hDC, n); }

int CDC::SelectClipRgn(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? (HRGN)p->m_hObject : nullptr); }
int CDC::SelectClipRgn(CRgn* p, int m) { return ::ExtSelectClipRgn(m_hDC, p ? (HRGN)p->m_hObject : nullptr, m); }
int CDC::IntersectClipRect(int a, int b, int c, int d) { return ::IntersectClipRect(m_hDC, a, b, c, d); }
// The rectangle is read without a check, so it must not be null. The same holds for the other
// overloads here that split a rectangle into its four edges.
int CDC::IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::ExcludeClipRect(int a, int b, int c, int d) { return ::ExcludeClipRect(m_hDC, a, b, c, d); }
int CDC::ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
int CDC::GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::PtVisible(POINT p) const { return ::PtVisible(m_hDC, p.x, p.y); }
BOOL CDC::RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

CPoint CDC::MoveTo(int x, int y) {
  POINT p{0, 0};
  ::MoveToEx(m_hDC, x, y, &p);
  return p;
}
CPoint CDC::MoveTo(POINT p) { return MoveTo(p.x, p.y); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hDC, &p);
  return p;
}
BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::PolyPolygon(const POINT* p, const INT* c, int n) { return ::PolyPolygon(m_hDC, p, c, n); }
BOOL CDC::Rectangle(int a, int b, int c, int d) { return ::Rectangle(m_hDC, a, b, c, d); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int a, int b, int c, int d, int e, int f) { return ::RoundRect(m_hDC, a, b, c, d, e, f); }
BOOL CDC::RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
BOOL CDC::Ellipse(int a, int b, int c, int d) { return ::Ellipse(m_hDC, a, b, c, d); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Arc(int a, int b, int c, int d, int e, int f, int g, int h) { return ::Arc(m_hDC, a, b, c, d, e, f, g, h); }
BOOL CDC::Pie(int a, int b, int c, int d, int e, int f, int g, int h) { return ::Pie(m_hDC, a, b, c, d, e, f, g, h); }
BOOL CDC::Chord(int a, int b, int c, int d, int e, int f, int g, int h) { return ::Chord(m_hDC, a, b, c, d, e, f, g, h); }
void CDC::FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, b ? (HBRUSH)b->m_hObject : nullptr); }
void CDC::FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, b ? (HBRUSH)b->m_hObject : nullptr); }
void CDC::InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
// As MFC: through ExtTextOut's opaque rectangle, with the background colour.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
  ZkDcState* d = ZkDc(m_hDC);
  if (!d || !r) return;
  RECT b = ZkDcRect(d, *r);
  ZkDcNote(d, L"FillSolidRect", b, c, c, 0);
  ::SetBkColor(m_hDC, c);
  // b is already in device units and must not be mapped a second time.
  ZkDcFillDevRect(d, b, c);
}
// Negative sizes are passed on as a reversed rectangle, which Draw3dRect uses for its right and
// bottom edges.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, c);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}
// Draws four one-unit strips inside the box. For x 10, y 20, cx 100, cy 50, the top strip covers
// columns 10 to 108 and the left one rows 20 to 68. Both stop one short, which leaves the top
// right and bottom left corners to br.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
  FillSolidRect(x, y, cx - 1, 1, tl);
  FillSolidRect(x, y, 1, cy - 1, tl);
  // Starts at the outer edge and goes back by one: with x 10 and cx 100 the strip runs from 110 to
  // 109, which is the last column inside the box.
  FillSolidRect(x + cx, y, -1, cy, br);
  FillSolidRect(x, y + cy, cx, -1, br);
}
BOOL CDC::DrawEdge(LPRECT r, UINT e, UINT f) { return ::DrawEdge(m_hDC, r, e, f); }
BOOL CDC::DrawFrameControl(LPRECT r, UINT t, UINT s) { return ::DrawFrameControl(m_hDC, r, t, s); }
void CDC::DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
// A null region or brush gives FALSE without a call, unlike FillRect, which passes a null brush
// on.
BOOL CDC::FillRgn(CRgn* r, CBrush* b) { return r && b && ::FillRgn(m_hDC, (HRGN)r->m_hObject, (HBRUSH)b->m_hObject); }
BOOL CDC::FrameRgn(CRgn* r, CBrush* b, int w, int h) {
  return r && b && ::FrameRgn(m_hDC, (HRGN)r->m_hObject, (HBRUSH)b->m_hObject, w, h);
}
BOOL CDC::InvertRgn(CRgn* r) { return r && ::InvertRgn(m_hDC, (HRGN)r->m_hObject); }
BOOL CDC::PaintRgn(CRgn* r) { return r && ::PaintRgn(m_hDC, (HRGN)r->m_hObject); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
// SetPixel returns a colour, and black is 0, so success has to be tested against CLR_INVALID and
// not against zero.
BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c) != CLR_INVALID; }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
BOOL CDC::DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }
BOOL CDC::DrawIcon(POINT p, HICON h) { return ::DrawIcon(m_hDC, p.x, p.y, h); }

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD r) { return ::PatBlt(m_hDC, x, y, w, h, r); }
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* s, int xs, int ys, DWORD r) {
  // A null source is passed on as a null handle, which suits raster operations that read no
  // source, such as PATCOPY.
  return ::BitBlt(m_hDC, x, y, w, h, s ? s->m_hDC : nullptr, xs, ys, r);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* s, int xs, int ys, int ws, int hs, DWORD r) {
  return ::StretchBlt(m_hDC, x, y, w, h, s ? s->m_hDC : nullptr, xs, ys, ws, hs, r);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOutW(m_hDC, x, y, s, n); }
BOOL CDC::TextOut(int x, int y, const CString& s) { return ::TextOutW(m_hDC, x, y, s, s.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT o, LPCRECT r, LPCTSTR s, UINT n, LPINT dx) {
  return ::ExtTextOutW(m_hDC, x, y, o, r, s, n, dx);
}
BOOL CDC::ExtTextOut(int x, int y, UINT o, LPCRECT r, const CString& s, LPINT dx) {
  return ::ExtTextOutW(m_hDC, x, y, o, r, s, (UINT)s.GetLength(), dx);
}
int CDC::DrawText(LPCTSTR s, int n, LPRECT r, UINT f) { return ::DrawTextW(m_hDC, s, n, r, f); }
int CDC::DrawText(const CString& s, LPRECT r, UINT f) { return ::DrawTextW(m_hDC, s, s.GetLength(), r, f); }
int CDC::DrawTextEx(LPTSTR s, int n, LPRECT r, UINT f, LPDRAWTEXTPARAMS p) { return ::DrawTextExW(m_hDC, s, n, r, f, p); }
// Measures on the attribute DC if there is one, so the result follows the font selected there.
// GetOutputTextExtent measures on the output DC instead.
CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
  SIZE z{0, 0};
  ::GetTextExtentPoint32W(m_hAttribDC ? m_hAttribDC : m_hDC, s, n, &z);
  return z;
}
CSize CDC::GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
CSize CDC::GetOutputTextExtent(LPCTSTR s, int n) const {
  SIZE z{0, 0};
  ::GetTextExtentPoint32W(m_hDC, s, n, &z);
  return z;
}
CSize CDC::GetOutputTextExtent(const CString& s) const { return GetOutputTextExtent(s, s.GetLength()); }
BOOL CDC::GetTextMetrics(LPTEXTMETRIC p) const { return ::GetTextMetricsW(m_hAttribDC ? m_hAttribDC : m_hDC, p); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC p) const { return ::GetTextMetricsW(m_hDC, p); }
BOOL CDC::GetCharWidth(UINT a, UINT b, LPINT p) const { return ::GetCharWidthW(m_hDC, a, b, p); }
int CDC::GetTextFace(int n, LPTSTR p) const { return ::GetTextFaceW(m_hDC, n, p); }
int CDC::GetTextFace(CString& s) const {
  // Zeroed so that a failed call yields an empty string. LF_FACESIZE includes the terminating
  // null.
  wchar_t buf[LF_FACESIZE] = {0};
  int n = ::GetTextFaceW(m_hDC, LF_FACESIZE, buf);
  s = buf;
  return n;
}

BOOL CDC::PlayMetaFile(HENHMETAFILE h, LPCRECT r) { return ::PlayEnhMetaFile(m_hDC, h, r); }
int CDC::StartDoc(LPDOCINFO p) {
  int r = ::StartDocW(m_hDC, p);
  // Job numbers are positive and SP_ERROR is not, so a refused start leaves the flag alone. It
  // therefore stays TRUE when a second StartDoc is refused during a running document.
  if (r > 0) m_bPrinting = TRUE;
  return r;
}
int CDC::StartDoc(LPCTSTR name) {
  // With no output name given, the document goes to the file the DC's port named, or else to a
  // default path built from the title. The structure is needed only during the call, as StartDocW
  // copies the strings.
  DOCINFO di{sizeof(DOCINFO), name, nullptr, nullptr, 0};
  return StartDoc(&di);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::SetAbortProc(BOOL (*p)(HDC, int)) { return ::SetAbortProc(m_hDC, p); }
int CDC::AbortDoc() {
  // Cleared whatever the call returns; the document is held in memory until EndDoc, so aborting
  // leaves no partial file.
  m_bPrinting = FALSE;
  return ::AbortDoc(m_hDC);
}
int CDC::EndDoc() {
  m_bPrinting = FALSE;
  // Ends a page that is still open, then writes or prints the document. A document without a
  // finished page gives SP_ERROR.
  return ::EndDoc(m_hDC);
}

// --- window DCs ---------------------------------------------------------------------------------------
CPaintDC::CPaintDC(CWnd* p) : m_hWnd(p ? p->m_hWnd : nullptr) {
  // Must precede BeginPaint, which fills the structure that EndPaint later needs.
  memset(&m_ps, 0, sizeof m_ps);
  Attach(::BeginPaint(m_hWnd, &m_ps));
}
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // EndPaint has already given the DC back, so the handle is only dropped here. Left in place, it
  // would be passed to DeleteDC by the base destructor.
  Detach();
}
CClientDC::CClientDC(CWnd* p) : m_hWnd(p ? p->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
// Detach runs while the arguments are evaluated, so the base destructor finds no handle and the DC
// is released, not deleted. The window must be the one given to GetDC, hence the stored m_hWnd.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
CWindowDC::CWindowDC(CWnd* p) : m_hWnd(p ? p->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

CMetaFileDC::~CMetaFileDC() {
  if (m_hDC) {
    // A recording left open is closed and its metafile discarded, but a file named in
    // CreateEnhanced is still written by the close. If closing fails, the null handle is simply
    // not found by the delete.
    HENHMETAFILE h = CloseEnhanced();
    ::DeleteEnhMetaFile(h);
  }
}
// The reference DC sets the resolution, with the screen's used when it is null. The frame is in
// hundredths of a millimetre; without one it is worked out from what was drawn. A description must
// end in two nulls, since it is scanned up to them.
BOOL CMetaFileDC::CreateEnhanced(CDC* ref, LPCTSTR file, LPCRECT r, LPCTSTR desc) {
  return Attach(::CreateEnhMetaFileW(ref ? ref->m_hDC : nullptr, file, r, desc));
}
HENHMETAFILE CMetaFileDC::CloseEnhanced() {
  if (!m_hDC) return nullptr;
  // Closing deletes the DC, so it is detached first and the object does not keep a dead handle.
  // The caller owns the metafile and frees it with DeleteEnhMetaFile; a second call returns null.
  return ::CloseEnhMetaFile(Detach());
}
