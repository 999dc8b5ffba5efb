// The preview control: a child window that paints a picture and lets the
// user zoom, pan and pick the rectangle shown.
#include <afxwin.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "JPicture.h"
#include "tempfile.h"

namespace {
const int kMaxSide = 20000;
const double kMargin = 1.1;  // Init shows the extent 10 % larger
}  // namespace

BEGIN_MESSAGE_MAP(CViewCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEWHEEL()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MBUTTONDOWN()
  ON_WM_MBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_NCHITTEST()
  ON_MESSAGE(WM_PRINTCLIENT, &CViewCtrl::OnPrintClient)
  ON_MESSAGE(WM_PRINT, &CViewCtrl::OnPrint)
END_MESSAGE_MAP()

CViewCtrl::CViewCtrl()
    : m_rcClient{0, 0, 400, 300}, m_nColourMode(1), m_bSelectRange(0), m_nDrag(0), m_bStatic(0), m_ptDrag(0, 0), m_ptStart(0, 0) {}

CViewCtrl::~CViewCtrl() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CViewCtrl::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(nullptr, lpszText ? lpszText : L"", dwStyle, rect, pParentWnd, nID);
}

// Resets the whole setup before taking the images, while UpdatePreview swaps the images and keeps
// the other settings. Both then fit the view to the new content.
void CViewCtrl::SetImages(const JImageArray& images) {
  m_ImageSetup.Reset();
  m_ImageSetup.m_aImage = images;
  Init();
}

void CViewCtrl::SetImageSetup(const ImageSetup& setup) {
  m_ImageSetup = setup;
  m_rectView = setup.GetWindow();
  if (m_rectView.isValid())
    Redraw();
  else
    Init();
}

// This size counts while no window exists, as when drawing or saving off screen; with a window,
// GetViewClientRect asks the window. The minimum of 1 keeps the zoom calculation away from zero.
void CViewCtrl::SetClientRect(int w, int h) { m_rcClient = RECT{0, 0, std::max(w, 1), std::max(h, 1)}; }

RECT CViewCtrl::GetViewClientRect() const {
  if (!GetSafeHwnd()) return m_rcClient;
  RECT r;
  ::GetClientRect(GetSafeHwnd(), &r);
  return r;
}

// Fits the view to the images. An extent of 100 x 50 in a 400 x 300 client gives zoom min(4, 6) =
// 4, divided by 1.1 about 3.64, and so a view of 110 x 82.5. Drawing rectangles have top above
// bottom, as y grows upwards.
void CViewCtrl::Init() {
  JRect r = m_ImageSetup.m_aImage.GetRect();
  if (!r.isValid()) r = JRect(0, 100, 100, 0);
  // a point or a line along an axis still gets an area to show
  double w = r.Width(), h = r.Height();
  if (w <= 0 && h <= 0) r.Inflate(50);
  else if (w <= 0) r = JRect(r.left - h / 2, r.top, r.right + h / 2, r.bottom);
  else if (h <= 0) r = JRect(r.left, r.top + w / 2, r.right, r.bottom - w / 2);
  m_rectView = r;
  SetZoomLevel(GetZoomLevel() / kMargin);
  Redraw();
}

void CViewCtrl::SetImagesRect(const JRect& rect) {
  if (!rect.isValid() || !(rect.Width() > 0) || !(rect.Height() > 0)) return;
  m_rectView = rect;
  // Not a no-op: SetZoomLevel rebuilds the rectangle in the client's proportions. A picked 100 x
  // 100 in a 400 x 300 client has zoom 3 and becomes about 133 x 100.
  SetZoomLevel(GetZoomLevel());
  Redraw();
}

double CViewCtrl::GetZoomLevel() const {
  RECT c = GetViewClientRect();
  double cw = c.right - c.left, ch = c.bottom - c.top;
  double vw = m_rectView.Width(), vh = m_rectView.Height();
  if (!m_rectView.isValid() || vw <= 0 || vh <= 0 || cw <= 0 || ch <= 0) return 1.0;
  // Pixels per drawing unit. The smaller ratio is taken so that the whole rectangle fits in both
  // directions.
  return std::min(cw / vw, ch / vh);
}

// Resizes the view around its centre to what the client shows at this zoom. Zero, negative or
// non-finite values return 0 and change nothing.
int CViewCtrl::SetZoomLevel(double zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom) || !m_rectView.isValid()) return 0;
  RECT c = GetViewClientRect();
  double cw = std::max<LONG>(1, c.right - c.left), ch = std::max<LONG>(1, c.bottom - c.top);
  JPoint3d m = m_rectView.CenterPoint();
  double w = cw / zoom, h = ch / zoom;
  m_rectView = JRect(m.x - w / 2, m.y + h / 2, m.x + w / 2, m.y - h / 2);
  return 1;
}

void CViewCtrl::UpdatePreview(const JImageArray& images) {
  m_ImageSetup.m_aImage = images;
  Init();
}

void CViewCtrl::UpdatePreview(const CString& path, int) {
  m_strPreviewFile = path;
  Redraw();
}

// Widens the view to the client's proportions without storing the result. The two can differ after
// the window is resized or a setup is loaded, and drawing them unmatched would give x and y
// different scales.
JRect CViewCtrl::WindowFor(const RECT& client) const {
  if (!m_rectView.isValid()) return m_rectView;
  double z = GetZoomLevel();
  double cw = client.right - client.left, ch = client.bottom - client.top;
  JPoint3d m = m_rectView.CenterPoint();
  return JRect(m.x - cw / z / 2, m.y + ch / z / 2, m.x + cw / z / 2, m.y - ch / z / 2);
}

JPoint3d CViewCtrl::ToDrawing(CPoint pt) const {
  RECT c = GetViewClientRect();
  JRect w = WindowFor(c);
  double z = GetZoomLevel();
  // Pixel y grows downwards and drawing y upwards, hence the minus. With left 0, top 75 and zoom
  // 4, pixel (200, 100) becomes (50, 50).
  return JPoint3d(w.left + (pt.x - c.left) / z, w.top - (pt.y - c.top) / z);
}

int CViewCtrl::Draw(CDC* pDC) {
  RECT c = GetViewClientRect();
  int again = 0;
  JRect target(c.left, c.top, c.right, c.bottom);
  int r = m_ImageSetup.m_aImage.Draw(pDC, target, WindowFor(c), 1, 1, 1.0, 1.0, m_nColourMode, &again);
  // A second pass runs when the first one asks for it through again; passing nullptr keeps that
  // pass from asking for another.
  if (r && again) r = m_ImageSetup.m_aImage.Draw(pDC, target, WindowFor(c), 1, 1, 1.0, 1.0, m_nColourMode, nullptr);
  return r;
}

int CViewCtrl::Draw(void* cairo) const {
  RECT c = GetViewClientRect();
  JRect target(c.left, c.top, c.right, c.bottom);
  return m_ImageSetup.m_aImage.Draw(cairo, target, WindowFor(c), 1, 1, 1.0, 1.0, m_nColourMode, nullptr);
}

int CViewCtrl::SavePng(const CString& path) const {
  RECT c = GetViewClientRect();
  int w = c.right - c.left, h = c.bottom - c.top;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // Moves the client's top left corner to the image origin.
  cairo_translate(cr, -c.left, -c.top);
  Draw(cr);
  cairo_destroy(cr);
  const int saved = glimmer::SavePng(s, path);
  cairo_surface_destroy(s);
  return saved;
}

void CViewCtrl::Redraw() {
  // RDW_UPDATENOW paints before the call returns, so the picture keeps up during a drag.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- messages ------------------------------------------------------------------------------

void CViewCtrl::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

// Printed (a window rendered to a picture) as painted, also when the window
// is a subclassed static.
LRESULT CViewCtrl::OnPrintClient(WPARAM wParam, LPARAM) {
  CDC* pDC = CDC::FromHandle((HDC)wParam);
  if (pDC) Draw(pDC);
  return 0;
}

// A static it is attached to prints itself; the picture goes over it.
LRESULT CViewCtrl::OnPrint(WPARAM wParam, LPARAM lParam) {
  LRESULT r = Default();
  if (m_bStatic && (lParam & PRF_CLIENT)) {
    CDC* pDC = CDC::FromHandle((HDC)wParam);
    CRect wr;
    GetWindowRect(&wr);
    CPoint o(0, 0);
    ClientToScreen(&o);
    int s = pDC->SaveDC();
    // The DC starts at the window's corner, borders included, so the origin moves to where the
    // client area begins. SaveDC and RestoreDC keep that shift from the caller.
    pDC->OffsetViewportOrg(o.x - wr.left, o.y - wr.top);
    Draw(pDC);
    pDC->RestoreDC(s);
  }
  return r;
}

// A static lets the mouse through unless it notifies: the preview takes it.
void CViewCtrl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  wchar_t cls[16] = {0};
  ::GetClassNameW(GetSafeHwnd(), cls, 16);
  if (_wcsicmp(cls, L"Static") == 0) {
    m_bStatic = 1;
    ModifyStyle(0, SS_NOTIFY);
  }
}

// The whole client area takes the mouse, even over a static it subclasses.
LRESULT CViewCtrl::OnNcHitTest(CPoint) { return HTCLIENT; }

// Painting covers the whole client area.
BOOL CViewCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CViewCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
  // Zooms about the view's centre, not the cursor. A step is a factor of 1.5, or 1.05 with Ctrl
  // held: zoom 4 becomes 6 or 4.2.
  double f = (nFlags & MK_CONTROL) ? 1.05 : 1.5;
  double z = GetZoomLevel();
  SetZoomLevel(zDelta > 0 ? z * f : z / f);
  Redraw();
  return TRUE;
}

void CViewCtrl::OnLButtonDown(UINT, CPoint point) {
  const int picking = m_bSelectRange;
  // m_nDrag is 0 when idle, 1 while panning and 2 while picking a range. The capture lets the
  // button release arrive even when the cursor has left the window.
  m_nDrag = picking ? 2 : 1;
  m_ptDrag = m_ptStart = point;
  SetCapture();
  SetFocus();
  // Over a notifying static the click is told to the owner too, unless it
  // starts picking a range.
  if (m_bStatic && !picking) Default();
}

void CViewCtrl::OnLButtonUp(UINT, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  int drag = m_nDrag;
  m_nDrag = 0;
  if (drag == 2) {
    JPoint3d a = ToDrawing(m_ptStart), b = ToDrawing(point);
    // Sorts the corners so that a drag in any direction gives a valid rectangle with top above
    // bottom.
    JRect r(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
    // Picking applies to one drag; the next one pans unless the mode is set again.
    m_bSelectRange = 0;
    SetImagesRect(r);  // a click without extent shows what it showed
  }
  Redraw();
}

void CViewCtrl::OnMButtonDown(UINT, CPoint point) {
  m_nDrag = 1;
  m_ptDrag = point;
  SetCapture();
  SetFocus();
}

void CViewCtrl::OnMButtonUp(UINT, CPoint) {
  if (GetCapture() == this) ReleaseCapture();
  m_nDrag = 0;
}

void CViewCtrl::OnMouseMove(UINT, CPoint point) {
  if (m_nDrag != 1 || !m_rectView.isValid()) return;
  // the drawing follows the cursor
  double z = GetZoomLevel();
  double dx = (point.x - m_ptDrag.x) / z, dy = (point.y - m_ptDrag.y) / z;
  // The view moves against the cursor: 8 pixels right at zoom 4 shift it 2 units left, so the
  // drawing moves right. For y the sign flips, as the axes run in opposite directions.
  m_rectView = JRect(m_rectView.left - dx, m_rectView.top + dy, m_rectView.right - dx, m_rectView.bottom + dy);
  // Each move is measured from the last one, so this point must advance or earlier movement would
  // be added again.
  m_ptDrag = point;
  Redraw();
}
