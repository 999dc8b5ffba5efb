// The word frame's ruler: scale, indents and tab stops of the selection,
// dragged with the mouse and written back on release.
#include "RulerBar.h"

#include <algorithm>

#include "ViewsResources.h"

IMPLEMENT_DYNAMIC(CRulerBar, CControlBar)

namespace ruler_bar {

const int kBandRows = 17;  // the ruler band's height below the top border

// The marker pictures: 1 marks the shape (colour bitmap black, mask clear),
// everything else keeps the background (colour black, mask white).
struct Shape {
  UINT id;
  int cx, cy;
  // One character for a pixel, row after row without breaks: pixel (x, y) is rows[y * cx + x], so
  // the string must hold cx * cy characters.
  const char* rows;
};
const Shape kShapes[] = {
    {CRulerBar::IDB_RULER_BLOCK, 9, 6,
     "111111111"
     "100000001"
     "100000001"
     "100000001"
     "100000001"
     "111111111"},
    {CRulerBar::IDB_RULER_DOWN, 9, 8,
     "111111111"
     "100000001"
     "100000001"
     "010000010"
     "001000100"
     "000101000"
     "000010000"
     "000000000"},
    {CRulerBar::IDB_RULER_TAB, 6, 6,
     "110000"
     "110000"
     "110000"
     "110000"
     "111111"
     "111111"},
    {CRulerBar::IDB_RULER_UP, 9, 8,
     "000000000"
     "000010000"
     "000101000"
     "001000100"
     "010000010"
     "100000001"
     "100000001"
     "111111111"},
};

// The first marker that needs pictures triggers the registration for all shapes; the static flag
// turns later calls into no-ops.
void RegisterBitmaps() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const Shape& s : kShapes) {
    std::vector<DWORD> colour((size_t)(s.cx * s.cy)), mask((size_t)(s.cx * s.cy));
    for (int i = 0; i < s.cx * s.cy; ++i) {
      bool inside = s.rows[i] == '1';
      colour[(size_t)i] = 0;  // black outline over the cleared mask
      // The mask is clear inside the shape and white outside. CRulerItem::Draw depends on exactly
      // this split to leave the background alone.
      mask[(size_t)i] = inside ? 0 : 0xFFFFFF;
    }
    AfxRegisterBitmap(ViewsInstance(), s.id, s.cx, s.cy, colour.data());
    // The mask takes the number after its picture, and the CRulerItem constructor loads it as id +
    // 1, so that number must not be used for another bitmap.
    AfxRegisterBitmap(ViewsInstance(), s.id + 1, s.cx, s.cy, mask.data());
  }
}

HBITMAP LoadBitmapOf(UINT id, BOOL mapped) {
  CBitmap bmp;
  BOOL ok;
  {
    // The inner block ends this scope as soon as the bitmap is loaded.
    ViewsResourceScope use;
    ok = mapped ? bmp.LoadMappedBitmap(id) : bmp.LoadBitmap(id);
  }
  // Detach passes the handle to the caller, who must delete it; otherwise the local CBitmap would
  // destroy it on return.
  return ok ? (HBITMAP)bmp.Detach() : nullptr;
}

}  // namespace ruler_bar

// --- CRulerItem ----------------------------------------------------------------------------------
CRulerItem::CRulerItem(UINT nBitmapID) {
  // An id of 0 gives an item without pictures. Draw paints nothing for it until ShareBitmaps lends
  // it some.
  if (!nBitmapID) return;
  ruler_bar::RegisterBitmaps();
  m_hbm = ruler_bar::LoadBitmapOf(nBitmapID, TRUE);
  m_hbmMask = ruler_bar::LoadBitmapOf(nBitmapID + 1, FALSE);
  m_bOwnsBitmaps = TRUE;
  BITMAP bm{};
  // The size comes from the loaded picture and decides the hit rectangle, the alignment offset
  // and, in a combined marker, where the block sits.
  if (m_hbm && GetObject(m_hbm, sizeof bm, &bm)) m_size = CSize(bm.bmWidth, bm.bmHeight);
}

CRulerItem::~CRulerItem() {
  // Ending the tracking erases the line still standing on the view and deletes the device context.
  if (m_pDC) SetTrack(FALSE);
  if (m_bOwnsBitmaps) {
    if (m_hbm) DeleteObject(m_hbm);
    if (m_hbmMask) DeleteObject(m_hbmMask);
  }
}

// Borrows the handles without owning them. The item should hold none of its own, as they would be
// overwritten undeleted, and the lender has to outlive the use of the borrowed ones.
void CRulerItem::ShareBitmaps(const CRulerItem& from) {
  m_hbm = from.m_hbm;
  m_hbmMask = from.m_hbmMask;
  m_size = from.m_size;
  m_bOwnsBitmaps = FALSE;
}

void CRulerItem::ForgetBitmaps() {
  // Drops borrowed handles only; owned ones stay for the destructor to delete.
  if (!m_bOwnsBitmaps) m_hbm = m_hbmMask = nullptr;
}

// The rectangle in ruler window pixels, used alike for painting, repainting and hit testing. A
// centred marker 9 pixels wide at x = 100 starts at 100 - 4 = 96 and ends at 104. Without a ruler
// the rectangle is empty and nothing can hit it.
CRect CRulerItem::GetHitRectPix() const {
  if (!m_pRuler) return CRect(0, 0, 0, 0);
  CPoint o = m_pRuler->GetOrigin();
  int x = m_pRuler->XTwipsToRuler(m_nXPosTwips) + o.x;
  if (m_nAlignment == TA_CENTER) x -= m_size.cx / 2;
  else if (m_nAlignment == TA_RIGHT) x -= m_size.cx;
  return CRect(CPoint(x, o.y + m_nYPosPix), m_size);
}

int CRulerItem::HitTest(CPoint pt) { return GetHitRectPix().PtInRect(pt); }

// Two steps give a transparent picture: ANDing the mask blackens the shape and keeps the white
// part's background, then XORing the colour bitmap adds the picture, where black changes nothing.
void CRulerItem::Draw(CDC& dc) {
  if (!m_hbm || !m_hbmMask) return;
  CRect r = GetHitRectPix();
  CDC mem;
  if (!mem.CreateCompatibleDC(&dc)) return;
  // The old bitmap is put back at the end, because the marker bitmaps must not stay selected in a
  // device context that is about to go.
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), m_hbmMask);
  dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCAND);
  ::SelectObject(mem.GetSafeHdc(), m_hbm);
  dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCINVERT);
  ::SelectObject(mem.GetSafeHdc(), old);
}

void CRulerItem::InvalidateOnRuler() {
  if (m_pRuler && m_pRuler->GetSafeHwnd()) {
    CRect r = GetHitRectPix();
    m_pRuler->InvalidateRect(&r);
  }
}

// Sets the position without looking at the limits; TrackPos is the one that clamps. Both the old
// and the new rectangle are invalidated, so the order around the assignment matters.
void CRulerItem::SetPos(int nXPos) {
  if (nXPos == m_nXPosTwips) return;
  if (m_pDC) DrawTrackLine();  // erase
  InvalidateOnRuler();
  m_nXPosTwips = nXPos;
  InvalidateOnRuler();
  // The line was erased above, so this call finds m_rcTrack empty and draws at the new position.
  if (m_pDC) DrawTrackLine();
}

// The lower limit is applied last and wins if the limits should ever cross.
void CRulerItem::TrackPos(int nXPos, int) { SetPos(std::max(m_nMin, std::min(m_nMax, nXPos))); }

void CRulerItem::SetTop(int nYPos) { m_nYPosPix = nYPos; }
void CRulerItem::SetAlign(int nAlign) { m_nAlignment = nAlign; }
void CRulerItem::SetOwner(CRulerBar* pBar) { m_pRuler = pBar; }
void CRulerItem::SetLimits(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = nMax;
}

// The dotted line over the view at the marker (exclusive or: drawn twice it
// is gone); none at position 0.
void CRulerItem::DrawTrackLine() {
  if (!m_pDC || !m_pRuler) return;
  // Nothing stands and nothing is to be drawn. A line already standing is still erased when the
  // position has just become 0, as for a tab stop dragged off the band.
  if (m_rcTrack.IsRectNull() && m_nXPosTwips == 0) return;
  CRulerClient* client = m_pRuler->GetActiveClient();
  CWnd* view = client ? client->GetRulerClientWnd() : nullptr;
  if (!view || !view->GetSafeHwnd()) return;
  CRect rc;
  if (!m_rcTrack.IsRectNull()) {
    // Erasing reuses the stored rectangle instead of computing it again, so the same pixels are
    // inverted back even if the position or the origin has changed since.
    rc = m_rcTrack;  // the line drawn last goes
    m_rcTrack.SetRectEmpty();
  } else {
    CPoint pt(m_pRuler->XTwipsToRuler(m_nXPosTwips) + m_pRuler->GetOrigin().x, 0);
    // The marker is known in ruler coordinates but the line is drawn in the view, so the point
    // goes through screen coordinates.
    m_pRuler->ClientToScreen(&pt);
    view->ScreenToClient(&pt);
    CRect client;
    view->GetClientRect(&client);
    rc = CRect(pt.x, client.top, pt.x + 1, client.bottom);
    m_rcTrack = rc;
  }
  // The pen mode and the pen are restored afterwards, as the device context is kept for the whole
  // drag.
  int rop = m_pDC->SetROP2(R2_XORPEN);
  CPen* old = m_pDC->SelectObject(&m_pRuler->m_penFocusLine);
  m_pDC->MoveTo(rc.left, rc.top);
  m_pDC->LineTo(rc.left, rc.bottom);
  m_pDC->SelectObject(old);
  m_pDC->SetROP2(rop);
}

void CRulerItem::SetTrack(BOOL bTrack) {
  // Returns when the state is already as asked. A start that found no view left m_pDC null, so
  // asking again tries once more.
  if (bTrack == m_bTrack && (bTrack ? m_pDC != nullptr : m_pDC == nullptr)) return;
  m_bTrack = bTrack;
  if (bTrack) {
    CRulerClient* client = m_pRuler ? m_pRuler->GetActiveClient() : nullptr;
    CWnd* view = client ? client->GetRulerClientWnd() : nullptr;
    if (!view || !view->GetSafeHwnd()) return;
    m_pDC = new CClientDC(view);
    // An empty rectangle means that no line stands, which makes the next DrawTrackLine draw rather
    // than erase.
    m_rcTrack.SetRectEmpty();
    DrawTrackLine();
  } else if (m_pDC) {
    // DrawTrackLine toggles, so calling it with no line standing would leave a new one behind.
    if (!m_rcTrack.IsRectNull()) DrawTrackLine();  // erase
    delete m_pDC;
    m_pDC = nullptr;
    m_rcTrack.SetRectEmpty();
  }
}

// --- CComboRulerItem -------------------------------------------------------------------------------
CComboRulerItem::CComboRulerItem(UINT nBitmapID1, UINT nBitmapID2, CRulerItem& item)
    : CRulerItem(nBitmapID1), m_secondary(nBitmapID2), m_link(item) {}

// Remembers which part was hit for the drag that follows. The item's own picture, the block, moves
// the linked marker too; the secondary picture, the arrow, moves this marker alone.
int CComboRulerItem::HitTest(CPoint pt) {
  m_bHitWholeItem = CRulerItem::HitTest(pt);
  if (m_bHitWholeItem) return TRUE;
  return m_secondary.HitTest(pt);
}

void CComboRulerItem::Draw(CDC& dc) {
  CRulerItem::Draw(dc);
  m_secondary.Draw(dc);
}

// The second picture keeps a position of its own, so both have to be set together or the marker
// would come apart.
void CComboRulerItem::SetPos(int nXPos) {
  CRulerItem::SetPos(nXPos);
  m_secondary.SetPos(nXPos);
}

void CComboRulerItem::TrackPos(int nXPos, int bOnRuler) {
  if (!m_bHitWholeItem) {
    CRulerItem::TrackPos(nXPos, bOnRuler);
    return;
  }
  // the block: both markers move by one amount, as far as both may go
  int delta = nXPos - GetPos();
  // The range of the shift is the overlap of what both markers may do. With this marker at 568,
  // the linked one at 284 and a minimum of 0, dragging to 0 asks for -568, but lo is max(-568,
  // -284) = -284. They end at 284 and 0, still 284 apart.
  int lo = std::max(m_nMin - GetPos(), m_link.GetMin() - m_link.GetPos());
  int hi = std::min(m_nMax - GetPos(), m_link.GetMax() - m_link.GetPos());
  delta = std::max(lo, std::min(hi, delta));
  if (delta == 0) return;
  m_link.SetPos(m_link.GetPos() + delta);
  SetPos(GetPos() + delta);
}

void CComboRulerItem::SetTop(int nYPos) {
  // the arrow at the position, the block directly below it
  m_secondary.SetTop(nYPos);
  // With the arrow 8 pixels high, SetTop(9) puts the arrow at 9 and the block at 17.
  CRulerItem::SetTop(nYPos + m_secondary.m_size.cy);
}

void CComboRulerItem::SetAlign(int nAlign) {
  CRulerItem::SetAlign(nAlign);
  m_secondary.SetAlign(nAlign);
}

void CComboRulerItem::SetOwner(CRulerBar* pBar) {
  CRulerItem::SetOwner(pBar);
  m_secondary.SetOwner(pBar);
}

void CComboRulerItem::SetLimits(int nMin, int nMax) {
  CRulerItem::SetLimits(nMin, nMax);
  m_secondary.SetLimits(nMin, nMax);
}

// Position 0 stands for an unused tab slot: OnLButtonDown hands such slots out and FillParaFormat
// leaves them out. The slot stays selected during the drag, so moving back onto the band gives it
// a position again.
void CTabRulerItem::TrackPos(int nXPos, int bOnRuler) {
  if (bOnRuler) CRulerItem::TrackPos(nXPos, bOnRuler);
  else SetPos(0);  // dragged off the band: the tab stop goes
}

// --- CRulerBar ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CRulerBar, CControlBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_SHOWWINDOW()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CRulerBar::CRulerBar(BOOL b3DExt)
    : m_leftmargin(IDB_RULER_BLOCK, IDB_RULER_UP, m_indent),
      m_indent(IDB_RULER_DOWN),
      m_rightmargin(IDB_RULER_UP),
      m_tabItem(IDB_RULER_TAB),
      m_bDraw3DExt(b3DExt) {
  // Lengths are in twips, 1440 to the inch. SetPage selects entry 1, the cm row.
  const RulerUnit units[7] = {
      {1440, 180, 720, 1440, 90, L"", 0},        {568, 142, 284, 568, 142, L"cm", 1},
      {20, 120, 720, 720, 100, L"pt", 1},        {240, 240, 1440, 1440, 120, L"pi", 1},
      {1440, 180, 720, 1440, 90, L"in", 0},      {1440, 180, 720, 1440, 90, L"inch", 0},
      {1440, 180, 720, 1440, 90, L"inches", 0},
  };
  for (int i = 0; i < 7; ++i) m_units[i] = units[i];
  // A zero m_nTPU means that no scale is set yet. Until SetPage picks a unit, DoPaint paints just
  // the plain background and OnLButtonDown ignores clicks.
  m_unit = RulerUnit{0, 0, 0, 0, 0, L"", 0};
  m_cyTopBorder = 4;
  m_cyBottomBorder = 6;
  memset(&m_logfont, 0, sizeof m_logfont);
  HGDIOBJ f = GetStockObject(DEFAULT_GUI_FONT);
  if (!f || !GetObject(f, sizeof m_logfont, &m_logfont)) GetObject(GetStockObject(ANSI_VAR_FONT), sizeof m_logfont, &m_logfont);
  HDC dc = ::GetDC(nullptr);
  if (dc) {
    m_logx = GetDeviceCaps(dc, LOGPIXELSX);
    ::ReleaseDC(nullptr, dc);
  }
  // Falls back to 96 pixels per inch if the screen gave no usable resolution.
  if (m_logx <= 0) m_logx = 96;
  m_leftmargin.SetTop(9);
  m_indent.SetTop(-1);
  m_rightmargin.SetTop(9);
  m_leftmargin.SetAlign(TA_CENTER);
  m_indent.SetAlign(TA_CENTER);
  m_rightmargin.SetAlign(TA_CENTER);
  m_leftmargin.SetOwner(this);
  m_indent.SetOwner(this);
  m_rightmargin.SetOwner(this);
  m_tabItem.SetOwner(this);
  for (CTabRulerItem& t : m_pTabItems) {
    // All tab slots draw with the one set of bitmaps that m_tabItem owns, which is why the
    // destructor makes them forget the handles first.
    t.ShareBitmaps(m_tabItem);
    t.SetTop(8);
  }
  CreateGDIObjects();
}

CRulerBar::~CRulerBar() {
  for (CTabRulerItem& t : m_pTabItems) {
    // Has to come before DestroyGDIObjects, since erasing a line that still stands uses
    // m_penFocusLine.
    t.SetTrack(FALSE);
    t.ForgetBitmaps();  // the template's
  }
  DestroyGDIObjects();
}

// The system colours are read here once and fixed in the pens and brushes, so a colour change
// needs DestroyGDIObjects and then this again.
void CRulerBar::CreateGDIObjects() {
  m_penFocusLine.CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
  m_penBtnHighLight.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
  m_penBtnShadow.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
  m_penWindowFrame.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWFRAME));
  m_penBtnText.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNTEXT));
  m_penBtnFace.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNFACE));
  m_penWindowText.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWTEXT));
  m_penWindow.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOW));
  m_brushWindow.CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  m_brushBtnFace.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

// DeleteObject also empties the wrappers, which lets CreateGDIObjects attach new handles to the
// same members.
void CRulerBar::DestroyGDIObjects() {
  for (CPen* p : {&m_penFocusLine, &m_penBtnHighLight, &m_penBtnShadow, &m_penWindowFrame, &m_penBtnText, &m_penBtnFace,
                  &m_penWindowText, &m_penWindow})
    p->DeleteObject();
  m_brushWindow.DeleteObject();
  m_brushBtnFace.DeleteObject();
}

BOOL CRulerBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
  CRect rc(0, 0, 200, 30);
  // The CBRS bits describe the control bar and are kept in m_dwStyle; they are masked out of the
  // style given to the window.
  if (!CreateBar(cls, (dwStyle & ~CBRS_ALL) | WS_CLIPSIBLINGS, rc, pParentWnd, nID)) return FALSE;
  m_dwStyle = dwStyle & CBRS_ALL;
  // the numbers in the font of the active view's text
  if (CRulerClient* client = GetActiveClient()) {
    // With no active view, or a view without a font, the stock font chosen in the constructor
    // stays.
    if (CFont* f = client->GetRichEditCtrl().GetFont()) f->GetLogFont(&m_logfont);
  }
  // A negative height asks for characters 10 pixels high, and a width of 0 lets the system pick
  // the matching one.
  m_logfont.lfHeight = -10;
  m_logfont.lfWidth = 0;
  m_fnt.CreateFontIndirect(&m_logfont);
  for (CTabRulerItem& t : m_pTabItems) {
    t.SetOwner(this);
    t.SetTop(8);
    t.SetPos(0);
    // Starting values only; OnLButtonDown sets the limits that count when a drag begins.
    t.SetLimits(0, 100);
  }
  m_nLinePos = m_cxLeftBorder;
  return TRUE;
}

// CalcInsideRect shrinks an empty rectangle by the borders, so its height turns negative and
// subtracting it adds them. With just the constructor's 4 and 6 the height is -10 and the bar
// becomes 17 + 10 = 27 pixels high.
CSize CRulerBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
  CRect rc(0, 0, 0, 0);
  CalcInsideRect(rc, bHorz);
  size.cy = ruler_bar::kBandRows - rc.Height();
  m_nLinePos = m_cxLeftBorder;
  return size;
}

// The direct parent may be something other than a frame, such as a dock bar, so the parent frame
// is the second choice. The result is null without a frame, without an active view, or when the
// view does not implement CRulerClient; callers have to test it.
CRulerClient* CRulerBar::GetActiveClient() const {
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, GetParent());
  if (!frame) frame = GetParentFrame();
  CView* view = frame ? frame->GetActiveView() : nullptr;
  return dynamic_cast<CRulerClient*>(view);
}

void CRulerBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  // During a drag the markers follow the mouse; taking the selection's format now would throw them
  // back.
  if (m_pSelItem) return;
  CRulerClient* client = GetActiveClient();
  if (!client) return;
  // Must come before ShowParaFormat, which places the right marker from the text width computed
  // here.
  SetPage(client->GetPaperSize(), client->GetMargins());
  ShowParaFormat(client->GetParaFormatSelection());
  CRichEditCtrl& re = client->GetRichEditCtrl();
  if (!re.GetSafeHwnd()) return;
  CRect rect;
  re.GetRect(&rect);
  // Brings the text rectangle from the edit control into ruler coordinates, so that its left edge
  // can be compared with m_nLinePos.
  re.ClientToScreen(&rect);
  ScreenToClient(&rect);
  int scroll = re.GetScrollPos(SB_HORZ);
  // This runs over and over while the program is idle, so a repaint is asked for only when the
  // text edge or the scroll position has moved.
  if (rect.left != m_nLinePos || scroll != m_nScroll) {
    m_nLinePos = rect.left;
    m_nScroll = scroll;
    Invalidate();
  }
}

// The indent marker shows the first line and the left marker the lines after it, which dxOffset
// gives relative to the first. A start of 568 with an offset of -284 puts the indent at 568 and
// the left marker at 284.
void CRulerBar::ShowParaFormat(const PARAFORMAT& pf) {
  m_leftmargin.SetPos(pf.dxStartIndent + pf.dxOffset);
  m_indent.SetPos(pf.dxStartIndent);
  m_rightmargin.SetPos(m_nTextWidth - pf.dxRightIndent);
  // Slots beyond the format's count go back to 0, so stops of the previous selection do not
  // linger.
  for (int i = 0; i < kTabs; ++i) m_pTabItems[i].SetPos(i < pf.cTabCount ? pf.rgxTabs[i] : 0);
}

void CRulerBar::SetPage(CSize sizePaper, CRect rectMargins) {
  if (sizePaper != m_sizePaper || rectMargins != m_rectMargin) {
    m_sizePaper = sizePaper;
    m_rectMargin = rectMargins;
    // The width between the margins in twips: paper 11906 wide with margins of 1800 on both sides
    // leaves 8306.
    m_nTextWidth = m_sizePaper.cx - m_rectMargin.left - m_rectMargin.right;
    if (GetSafeHwnd()) Invalidate();
  }
  // True until the unit has been set once; later calls find the same value and cause no repaint.
  if (m_unit.m_nTPU != m_units[1].m_nTPU) {
    m_unit = m_units[1];
    if (GetSafeHwnd()) Invalidate();
  }
}

// Exchanges positions, not items, so pictures and owners stay with their slots. Unused slots, at
// 0, come out first. The dragged item may hold another stop's position afterwards, so this belongs
// after the drag.
void CRulerBar::SortTabs() {
  for (int i = 0; i < kTabs - 1; ++i)
    for (int j = i + 1; j < kTabs; ++j)
      if (m_pTabItems[j].GetPos() < m_pTabItems[i].GetPos()) {
        int t = m_pTabItems[i].GetPos();
        m_pTabItems[i].SetPos(m_pTabItems[j].GetPos());
        m_pTabItems[j].SetPos(t);
      }
}

// The reverse of ShowParaFormat. With the left marker at 284 and the indent at 568, the offset
// becomes 284 - 568 = -284 again.
void CRulerBar::FillParaFormat(PARAFORMAT& pf) {
  // Assigned, not added to, so the format written back covers these four properties and leaves the
  // selection's other paragraph settings as they are.
  pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS;
  pf.dxStartIndent = m_indent.GetPos();
  pf.dxOffset = m_leftmargin.GetPos() - m_indent.GetPos();
  pf.dxRightIndent = m_nTextWidth - m_rightmargin.GetPos();
  pf.cTabCount = 0;
  SortTabs();
  // Starting from 0 on sorted positions skips the unused slots and the duplicates in one test: 0,
  // 0, 720, 720, 1440 gives the stops 720 and 1440.
  int last = 0;
  for (const CTabRulerItem& t : m_pTabItems)
    if (t.GetPos() != last) {
      last = t.GetPos();
      pf.rgxTabs[pf.cTabCount++] = last;
    }
}

// --- painting --------------------------------------------------------------------------------------
void CRulerBar::Line(CDC& dc, CPen& pen, std::initializer_list<CPoint> points) {
  // Points are given relative to the ruler's origin and shifted here. LineTo leaves out the end
  // pixel, so callers name an end one beyond the last pixel they want.
  CPoint o = GetOrigin();
  CPen* old = dc.SelectObject(&pen);
  bool first = true;
  for (const CPoint& p : points) {
    if (first) dc.MoveTo(p.x + o.x, p.y + o.y);
    else dc.LineTo(p.x + o.x, p.y + o.y);
    first = false;
  }
  dc.SelectObject(old);
}

void CRulerBar::DrawFace(CDC& dc) {
  // T is the right end of the text area and M that of the paper margin, while L and R are the
  // window's edges, all measured from the origin.
  int T = XTwipsToRuler(m_nTextWidth);
  int M = XTwipsToRuler(m_nTextWidth + m_rectMargin.right);
  CPoint o = GetOrigin();
  CRect client;
  GetClientRect(&client);
  int L = client.left - o.x, R = client.right - o.x;
  auto fill = [&](CBrush& b, int x0, int y0, int x1, int y1) {
    // On a very narrow page or margin the corners can meet or cross; such an area is left out.
    if (x1 <= x0 || y1 <= y0) return;
    CRect r(x0 + o.x, y0 + o.y, x1 + o.x, y1 + o.y);
    dc.FillRect(&r, &b);
  };
  fill(m_brushWindow, 1, 2, T - 1, 15);        // the text area
  fill(m_brushBtnFace, T + 2, 2, M - 1, 15);   // the margin
  fill(m_brushBtnFace, L, 17, R, 19);
  fill(m_brushWindow, L, 21, R, 26);
  Line(dc, m_penBtnShadow, {{0, 0}, {M - 1, 0}, {M - 1, 15}, {T - 1, 15}, {T - 1, 1}, {T, 1}, {T, 15}});
  Line(dc, m_penBtnHighLight, {{T, 16}, {M, 16}});
  Line(dc, m_penBtnHighLight, {{T + 1, 14}, {T + 1, 1}, {M - 1, 1}});
  Line(dc, m_penWindow, {{0, 16}, {T, 16}});
  Line(dc, m_penBtnFace, {{1, 15}, {T - 1, 15}});
  Line(dc, m_penWindowFrame, {{0, 15}, {0, 1}, {T - 1, 1}});
  // Either a sunken frame with closed ends, or two plain lines over the full width.
  if (m_bDraw3DExt) {
    Line(dc, m_penBtnShadow, {{L, 25}, {L, 19}, {R - 1, 19}});
    Line(dc, m_penWindowFrame, {{L + 1, 25}, {L + 1, 20}, {R - 2, 20}});
    Line(dc, m_penBtnHighLight, {{R - 1, 19}, {R - 1, 25}});
    Line(dc, m_penBtnFace, {{R - 2, 20}, {R - 2, 25}});
  } else {
    Line(dc, m_penBtnShadow, {{L, 19}, {R, 19}});
    Line(dc, m_penWindowFrame, {{L, 20}, {R, 20}});
  }
}

void CRulerBar::DrawTickMarks(CDC& dc) {
  int end = m_nTextWidth + m_rectMargin.right;
  CPoint o = GetOrigin();
  CFont* oldFont = dc.SelectObject(&m_fnt);
  int oldMode = dc.SetBkMode(TRANSPARENT);
  COLORREF oldColour = dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  // Draws marks at multiples of div, centred on height 8: length 5 covers rows 6 to 10 and length
  // 2 rows 7 and 8. Places with a number, and the end of the text area, are left free.
  auto ticks = [&](int div, int len) {
    // A step of 0 would never reach the end of the loop.
    if (div <= 0) return;
    for (int x = div; x < end; x += div) {
      if (x % m_unit.m_nLargeDiv == 0 || x == m_nTextWidth) continue;
      int px = XTwipsToRuler(x);
      int top = 8 - len / 2;
      Line(dc, m_penWindowText, {{px, top}, {px, top + len}});
    }
  };
  ticks(m_unit.m_nSmallDiv, 2);
  // Drawn after the small marks, so that the longer mark covers the short one where both fall, for
  // the cm unit at 284.
  ticks(m_unit.m_nMediumDiv, 5);
  for (int x = m_unit.m_nLargeDiv; m_unit.m_nLargeDiv > 0 && x < end; x += m_unit.m_nLargeDiv) {
    if (x == m_nTextWidth) continue;
    CString s;
    // Positions become whole units: with 568 twips to the cm, x = 1136 is labelled 2.
    s.Format(L"%d", x / m_unit.m_nTPU);
    CSize sz = dc.GetTextExtent(s);
    int px = XTwipsToRuler(x) + o.x - sz.cx / 2;
    int py = 8 + o.y - sz.cy / 2;
    dc.TextOut(px, py, s);
  }
  dc.SetTextColor(oldColour);
  dc.SetBkMode(oldMode);
  dc.SelectObject(oldFont);
}

void CRulerBar::DrawTabs(CDC& dc) {
  int largest = 0;
  for (CTabRulerItem& t : m_pTabItems) {
    t.Draw(dc);
    largest = std::max(largest, t.GetPos());
  }
  // the default tab stops after the last one set
  for (int x = (largest / 720 + 1) * 720; x < m_nTextWidth; x += 720) {
    int px = XTwipsToRuler(x);
    Line(dc, m_penWindowText, {{px, 16}, {px, 18}});
  }
}

void CRulerBar::DoPaint(CDC* pDC) {
  CControlBar::DoPaint(pDC);
  CRect client;
  GetClientRect(&client);
  pDC->FillRect(&client, &m_brushBtnFace);
  if (m_unit.m_nTPU == 0) return;
  DrawFace(*pDC);
  DrawTickMarks(*pDC);
  // The markers are painted after the tab stops, so they stay visible where the two overlap.
  DrawTabs(*pDC);
  m_leftmargin.Draw(*pDC);
  m_indent.Draw(*pDC);
  m_rightmargin.Draw(*pDC);
}

void CRulerBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

// --- dragging --------------------------------------------------------------------------------------
CRulerItem* CRulerBar::HitTestItems(CPoint pt) {
  if (m_leftmargin.HitTest(pt)) return &m_leftmargin;
  if (m_indent.HitTest(pt)) return &m_indent;
  if (m_rightmargin.HitTest(pt)) return &m_rightmargin;
  for (CTabRulerItem& t : m_pTabItems)
    if (t.HitTest(pt)) return &t;
  return nullptr;
}

void CRulerBar::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_unit.m_nTPU == 0) return;
  CRulerItem* item = HitTestItems(point);
  if (!item) {
    // a new tab stop where the user clicked, when one is free
    for (CTabRulerItem& t : m_pTabItems)
      if (t.GetPos() == 0) {
        item = &t;
        break;
      }
    // All slots are in use, so the click does nothing.
    if (!item) return;
  }
  m_pSelItem = item;
  // With the mouse captured, moves and the release still arrive when the pointer leaves the ruler,
  // which dragging a tab stop off the band needs.
  SetCapture();
  item->SetTrack(TRUE);
  // From the left edge of the text to the right edge of the paper; the right marker and the tab
  // stops may go into the right margin.
  int page = m_sizePaper.cx - m_rectMargin.left;
  if (item == &m_leftmargin || item == &m_indent) {
    // Both markers get limits whichever one was hit, because dragging the block moves them
    // together and clamps against both.
    m_leftmargin.SetLimits(0, m_rightmargin.GetPos());
    m_indent.SetLimits(0, m_rightmargin.GetPos());
  } else if (item == &m_rightmargin) {
    // The right marker may not pass whichever of the other two lies further right.
    m_rightmargin.SetLimits(std::max(m_leftmargin.GetPos(), m_indent.GetPos()), page);
  } else {
    item->SetLimits(0, page);
  }
  // Runs one move at once, after the limits are set, so that a new tab stop appears where the user
  // clicked even if the mouse is never moved.
  OnMouseMove(nFlags, point);
}

void CRulerBar::OnMouseMove(UINT, CPoint point) {
  if (!m_pSelItem || GetCapture() != this) return;
  CPoint o = GetOrigin();
  int x = XRulerToTwips(point.x - o.x);
  int step = m_unit.m_nMinMove > 0 ? m_unit.m_nMinMove : 1;
  // Rounds to the nearest step. With a step of 142, 200 becomes 271, whose remainder 129 is taken
  // off, giving 142; 220 becomes 291 and ends at 284.
  x += step / 2;
  // The second modulo keeps the remainder from 0 to step - 1 left of the origin too: -100 becomes
  // -29, the remainder is 113 and the result is -142.
  x -= ((x % step) + step) % step;
  int M = XTwipsToRuler(m_nTextWidth + m_rectMargin.right);
  // The band spans the text area and the right margin. Leaving it matters to tab stops, which go
  // to 0; the other markers just stay within their limits.
  CRect band(o.x, o.y, o.x + M, o.y + 16);
  BOOL onRuler = point.x >= band.left && point.x <= band.right && point.y >= band.top && point.y <= band.bottom;
  m_pSelItem->TrackPos(x, onRuler);
  // Repaints right away, so the marker keeps up with the mouse.
  UpdateWindow();
}

void CRulerBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_pSelItem || GetCapture() != this) return;
  // Takes the release point as the last position, while the item is still selected and the mouse
  // captured.
  OnMouseMove(nFlags, point);
  // Erases the line before the view gets the new format and repaints.
  m_pSelItem->SetTrack(FALSE);
  ReleaseCapture();
  if (CRulerClient* client = GetActiveClient()) {
    // A reference into the client, so FillParaFormat changes the client's own record before it is
    // applied to the selection.
    PARAFORMAT2& pf = client->GetParaFormatSelection();
    FillParaFormat(pf);
    client->SetParaFormat(pf);
  }
  // Cleared last: from here on OnUpdateCmdUI takes the positions from the selection again.
  m_pSelItem = nullptr;
}

void CRulerBar::OnSysColorChange() {
  CControlBar::OnSysColorChange();
  // The old objects have to go first, as the same members are attached to new handles next.
  DestroyGDIObjects();
  CreateGDIObjects();
  Invalidate();
}

void CRulerBar::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  CControlBar::OnWindowPosChanging(lpwndpos);
  // the small corner at the right edge, where it was and where it goes
  CRect client;
  GetClientRect(&client);
  // Covers the end of the frame that DrawFace puts at the right edge; when the bar grows, it would
  // otherwise remain in the middle.
  CRect old(client.right - 2, client.bottom - 6, client.right, client.bottom);
  InvalidateRect(&old);
  // The cx field holds a new width only when this flag is absent.
  if (!(lpwndpos->flags & SWP_NOSIZE)) {
    CRect moved(lpwndpos->cx - 2, client.bottom - 6, lpwndpos->cx, client.bottom);
    InvalidateRect(&moved);
  }
}

void CRulerBar::OnShowWindow(BOOL bShow, UINT nStatus) {
  CControlBar::OnShowWindow(bShow, nStatus);
  // Back to the border for now; the next OnUpdateCmdUI finds the text edge elsewhere and moves the
  // scale there.
  m_nLinePos = m_cxLeftBorder;
}

void CRulerBar::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CControlBar::OnWindowPosChanged(lpwndpos);
  Invalidate();
}
