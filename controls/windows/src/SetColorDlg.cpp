// The colour-index picker: its panes, preview and dialog, and the dialog's
// template, registered with the library's resources.
#include "SetColorDlg.h"

#include <algorithm>
#include <cmath>

#include "StringOpr.h"

namespace {

const int kIdcIndex = 1104;
const int kIdcMainPane = 1105;
const int kIdcHotIndex = 1106;
const int kIdcHotRgb = 1107;
const int kIdcQuickPane = 1108;
const int kIdcPreview = 1109;
const int kIdcByLayer = 7011;
const int kIdcByBlock = 7012;

const COLORREF kEraseColor = RGB(240, 255, 240);

// First index of each main-pane row: the upper half holds the indexes ending
// in 8, 6, 4, 2, 0, the lower half those ending in 1, 3, 5, 7, 9.
const int kRowStart[CColorPane::kRows] = {18, 16, 14, 12, 10, 11, 13, 15, 17, 19};

struct QuickColor {
  int nIndex;
  COLORREF color;
};
// These are the indexes outside the graded range of 10 to 249. Their order is their order in the
// quick pane, and the count has to agree with kCells.
const QuickColor kQuick[CQuickColorPane::kCells] = {
    {1, RGB(255, 0, 0)},       {2, RGB(255, 255, 0)},     {3, RGB(0, 255, 0)},       {4, RGB(0, 255, 255)},
    {5, RGB(0, 0, 255)},       {6, RGB(255, 0, 255)},     {7, RGB(255, 255, 255)},   {8, RGB(128, 128, 128)},
    {9, RGB(192, 192, 192)},   {250, RGB(51, 51, 51)},    {251, RGB(91, 91, 91)},    {252, RGB(132, 132, 132)},
    {253, RGB(173, 173, 173)}, {254, RGB(214, 214, 214)},
};

// The standard graded colour of an index 10 to 249: the hue by the tens, the
// value by the last digit, odd digits halfway to grey of that value.
COLORREF GradedColor(int n) {
  // Digits go in pairs, an even and an odd one sharing a value: 4 and 5 both have 153.
  static const double kValue[10] = {255, 255, 204, 204, 153, 153, 127, 127, 76, 76};
  const int d = n % 10;
  const double v = kValue[d];
  // The hue in sixths of the circle, 15 degrees for each ten: index 10 gives 0 and index 240 gives
  // 5.75, so the sector stays within 0 to 5.
  const double h = (n / 10 - 1) * 15.0 / 60.0;
  const int sector = static_cast<int>(h) % 6;
  // x is the channel that rises or falls within the sector, while v is the full one. For index 35,
  // v is 153, h is 0.5 and x is 76.5, giving 153, 76.5, 0. The odd digit then moves each channel
  // halfway to 153: 153, 114.75, 76.5, cut to 153, 114, 76.
  const double x = v * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double rgb[3] = {0, 0, 0};
  switch (sector) {
    case 0: rgb[0] = v, rgb[1] = x; break;
    case 1: rgb[0] = x, rgb[1] = v; break;
    case 2: rgb[1] = v, rgb[2] = x; break;
    case 3: rgb[1] = x, rgb[2] = v; break;
    case 4: rgb[0] = x, rgb[2] = v; break;
    default: rgb[0] = v, rgb[2] = x; break;
  }
  if (d % 2) {
    for (double& c : rgb) c = (c + v) / 2.0;
  }
  return RGB(static_cast<int>(std::floor(rgb[0])), static_cast<int>(std::floor(rgb[1])),
             static_cast<int>(std::floor(rgb[2])));
}

struct Palette {
  // Slot 0 holds index 10, so every access has to take 10 off the index first.
  COLORREF colors[240];
  Palette() {
    for (int n = 10; n < 250; ++n) colors[n - 10] = GradedColor(n);
  }
};
const Palette& ThePalette() {
  // Built at the first call and then kept, so the 240 colours are worked out once, however many
  // panes are made.
  static const Palette palette;
  return palette;
}

// The room a pane's cells take, with the selection frame around the last ones.
CSize CellsExtent(const CColorPaneBase& pane) {
  CSize size(0, 0);
  for (int i = 0; i < pane.GetCellCount(); ++i) {
    // The 2 is the reach of the selection frame: OnPaint grows the cell by 1 and draws with a pen
    // 3 wide. The main pane's column 23 ends at 17 * 23 + 17 = 408 and so needs 410.
    size.cx = std::max<LONG>(size.cx, pane.GetCell(i).right + 2);
    size.cy = std::max<LONG>(size.cy, pane.GetCell(i).bottom + 2);
  }
  return size;
}

// The template was laid out for Tahoma 9's own metrics; a narrower
// substitute face would leave the last hues outside the main pane, so the
// whole dialog is stretched until every cell of both panes shows.
void StretchToCells(CDialog& dlg, const CColorPaneBase& main, const CColorPaneBase& quick) {
  // Both panes share one factor for each direction, the larger need winning, so the layout keeps
  // its proportions. The factors never go below 1: the dialog may grow but does not shrink.
  double sx = 1.0, sy = 1.0;
  for (const CColorPaneBase* pane : {&main, &quick}) {
    CRect client;
    pane->GetClientRect(&client);
    const CSize need = CellsExtent(*pane);
    // The extra pixel makes up for rounding: a client 390 wide that needs 410 gives 411 / 390,
    // about 1.054. A pane with an empty client is passed over, which also avoids dividing by zero.
    if (client.Width() > 0 && client.Width() < need.cx) sx = std::max(sx, (need.cx + 1.0) / client.Width());
    if (client.Height() > 0 && client.Height() < need.cy) sy = std::max(sy, (need.cy + 1.0) / client.Height());
  }
  if (sx == 1.0 && sy == 1.0) return;
  auto scale = [](LONG v, double f) { return static_cast<LONG>(std::lround(v * f)); };
  for (CWnd* child = dlg.GetWindow(GW_CHILD); child; child = child->GetNextWindow()) {
    CRect rc;
    child->GetWindowRect(&rc);
    dlg.ScreenToClient(&rc);
    // The edges are scaled and the size is taken as their difference, so controls that shared an
    // edge still share it after rounding.
    child->MoveWindow(scale(rc.left, sx), scale(rc.top, sy), scale(rc.right, sx) - scale(rc.left, sx),
                      scale(rc.bottom, sy) - scale(rc.top, sy), FALSE);
  }
  CRect win, client;
  dlg.GetWindowRect(&win);
  dlg.GetClientRect(&client);
  // The client area alone is stretched; caption and borders keep their size. A window 406 wide
  // with a client of 400 and a factor of 1.05 becomes 406 + 420 - 400 = 426.
  dlg.SetWindowPos(nullptr, 0, 0, win.Width() + scale(client.Width(), sx) - client.Width(),
                   win.Height() + scale(client.Height(), sy) - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

void DrawCell(CDC& dc, CRect rc, COLORREF pen, int nPenWidth, COLORREF brush) {
  CPen p(PS_SOLID, nPenWidth, pen);
  CBrush b(brush);
  CPen* oldPen = dc.SelectObject(&p);
  CBrush* oldBrush = dc.SelectObject(&b);
  dc.Rectangle(&rc);
  // The old brush and pen go back before b and p are destroyed, because a GDI object must not be
  // deleted while a device context has it selected.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

// Template 7001, in dialog units of Tahoma 9.
struct ColorDlgTemplate {
  ColorDlgTemplate() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&GradedColor));
    ZkDlgTemplate t(CSetColorDlg::IDD, L"选择颜色", 0, 0, 251, 175,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 9);
    t.DefPushButton(L"确定", IDOK, 147, 154, 41, 14);
    t.PushButton(L"取消", IDCANCEL, 198, 154, 41, 14);
    t.GroupBox(L"基本索引", IDC_STATIC, 4, 3, 242, 93);
    t.GroupBox(L"快速索引", IDC_STATIC, 4, 110, 183, 30);
    t.LText(L"颜色索引：", IDC_STATIC, 5, 153, 37, 8);
    t.EditText(kIdcIndex, 43, 150, 28, 14, ES_AUTOHSCROLL);
    // SS_NOTIFY is needed on both panes: a static control without it lets the mouse through to the
    // dialog, and there would be no hot cell and no click.
    t.Control(L"", kIdcMainPane, L"Static", WS_VISIBLE | SS_NOTIFY | SS_SUNKEN, 6, 12, 238, 81);
    t.LText(L"", kIdcHotIndex, 11, 98, 60, 8);
    t.LText(L"", kIdcHotRgb, 167, 99, 79, 8);
    t.Control(L"", kIdcQuickPane, L"Static", WS_VISIBLE | SS_NOTIFY | SS_SUNKEN, 10, 120, 171, 17);
    t.Control(L"", kIdcPreview, L"Static", WS_VISIBLE, 195, 111, 39, 31);
    // BS_NOTIFY makes the button report double clicks, on which the two double-click handlers of
    // the dialog depend.
    t.PushButton(L"随层", kIdcByLayer, 76, 151, 28, 12, BS_FLAT | BS_NOTIFY);
    t.PushButton(L"随块", kIdcByBlock, 107, 151, 28, 12, BS_FLAT | BS_NOTIFY);
    AfxRegisterDialog(self, t);
  }
};
// Registers the template during static initialisation, ahead of any dialog opened by ordinary
// code.
const ColorDlgTemplate g_colorDlgTemplate;

}  // namespace

// --- panes -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorPaneBase, CStatic)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

int CColorPaneBase::HitTest(CPoint point) const {
  // The gaps between cells belong to none and give -1, as do a cell's right and bottom edges,
  // which PtInRect leaves out.
  for (int i = 0; i < GetCellCount(); ++i)
    if (GetCell(i).Rect().PtInRect(point)) return i;
  return -1;
}

// Null when the pane sits in some other kind of window; the click handlers then fall back to the
// plain static control.
CSetColorDlg* CColorPaneBase::GetColorDlg() const { return dynamic_cast<CSetColorDlg*>(GetParent()); }

// The order of drawing matters. Wiping the old frame also touches the neighbouring cells, so the
// cells are drawn after it. The new frame overlaps its neighbours and so follows them, and the hot
// cell's white outline comes last.
void CColorPaneBase::OnPaint() {
  CPaintDC dc(this);
  const int old = GetOldSelCell();
  if (old >= 0) {
    // Wipes the frame the previous selection left around its cell.
    CRect rc = GetCell(old).Rect();
    // Grows by 2 since that is how far the thick frame reaches beyond the cell.
    rc.InflateRect(2, 2);
    DrawCell(dc, rc, kEraseColor, 1, kEraseColor);
  }
  for (int i = 0; i < GetCellCount(); ++i) DrawCell(dc, GetCell(i).Rect(), GetCell(i).color, 1, GetCell(i).color);
  const int sel = GetSelCell();
  if (sel >= 0) {
    CRect rc = GetCell(sel).Rect();
    rc.InflateRect(1, 1);
    DrawCell(dc, rc, RGB(0, 0, 0), 3, GetCell(sel).color);
  }
  const int hot = GetHotCell();
  if (hot >= 0) DrawCell(dc, GetCell(hot).Rect(), RGB(255, 255, 255), 1, GetCell(hot).color);
}

void CColorPaneBase::OnMouseMove(UINT nFlags, CPoint point) {
  const int i = HitTest(point);
  // Between cells the pane keeps its hot cell and the texts stay. They are blanked by the dialog's
  // own OnMouseMove, once the pointer is over the dialog itself.
  if (i < 0) {
    CStatic::OnMouseMove(nFlags, point);
    return;
  }
  SetHotCell(i);
  Invalidate(TRUE);
  const ColorCell& cell = GetCell(i);
  if (CWnd* parent = GetParent()) {
    CString text;
    text.Format(L"索引颜色：%d", cell.nIndex);
    parent->SetDlgItemText(kIdcHotIndex, text);
    text.Format(L"RGB：%d, %d, %d", GetRValue(cell.color), GetGValue(cell.color), GetBValue(cell.color));
    parent->SetDlgItemText(kIdcHotRgb, text);
  }
}

void CColorPaneBase::OnLButtonDown(UINT nFlags, CPoint point) {
  const int i = HitTest(point);
  CSetColorDlg* dlg = GetColorDlg();
  if (i < 0 || !dlg) {
    CStatic::OnLButtonDown(nFlags, point);
    return;
  }
  SetSelCell(i);
  // The two panes share one selection: choosing in one clears the other, which is repainted to
  // lose its frame.
  if (CColorPaneBase* other = dlg->OtherPane(this)) {
    other->ClearSelection();
    other->Invalidate(TRUE);
  }
  const ColorCell& cell = GetCell(i);
  dlg->m_wndPreview.m_color = cell.color;
  dlg->m_nColorIndex = cell.nIndex;
  // Writes the index just set into the box. Reading the box at this point would bring back the old
  // number.
  dlg->UpdateData(FALSE);
  dlg->Invalidate(TRUE);
  Invalidate(TRUE);
  dlg->m_wndPreview.Invalidate(TRUE);
}

void CColorPaneBase::OnLButtonDblClk(UINT nFlags, CPoint point) {
  const int i = HitTest(point);
  CSetColorDlg* dlg = GetColorDlg();
  if (i < 0 || !dlg) {
    CStatic::OnLButtonDblClk(nFlags, point);
    return;
  }
  dlg->m_nColorIndex = GetCell(i).nIndex;
  // The index has to be in the box before OnOK, because OnOK begins by reading the box and would
  // otherwise return the earlier number.
  dlg->UpdateData(FALSE);
  dlg->OnOK();
}

CColorPane::CColorPane() {
  for (int r = 0; r < kRows; ++r) {
    // Sets the lower five rows apart from the upper five by 6 more pixels.
    const int gap = r < 5 ? 0 : 6;
    for (int c = 0; c < kCols; ++c) {
      ColorCell& cell = m_cells[r][c];
      cell.nIndex = kRowStart[r] + 10 * c;
      cell.color = PaletteColor(cell.nIndex);
      // Cells are 15 by 10 pixels on a grid of 17 by 12. Row 5, column 2 holds index 11 + 20 = 31,
      // from 36 to 51 across and from 60 + 2 + 6 = 68 to 78 down.
      cell.left = 17 * c + 2;
      cell.right = 17 * c + 17;
      cell.top = 12 * r + 2 + gap;
      cell.bottom = 12 * r + 12 + gap;
    }
  }
}

COLORREF CColorPane::PaletteColor(int nIndex) {
  // Guards the table's bounds; an index without a graded colour comes back as black.
  if (nIndex < 10 || nIndex > 249) return 0;
  return ThePalette().colors[nIndex - 10];
}

void CColorPane::SetHotCell(int i) {
  // Cells are numbered row by row, so quotient and remainder give row and column. A negative
  // number stands for no cell and sets both to -1.
  m_nHotRow = i < 0 ? -1 : i / kCols;
  m_nHotCol = i < 0 ? -1 : i % kCols;
}

void CColorPane::SetSelCell(int i) {
  // The previous place is saved before it is overwritten, since OnPaint needs it to wipe the old
  // frame.
  m_nOldSelRow = m_nSelRow;
  m_nOldSelCol = m_nSelCol;
  m_nSelRow = i < 0 ? -1 : i / kCols;
  m_nSelCol = i < 0 ? -1 : i % kCols;
}

CQuickColorPane::CQuickColorPane() {
  for (int k = 0; k < kCells; ++k) {
    ColorCell& cell = m_cells[k];
    cell.nIndex = kQuick[k].nIndex;
    cell.color = kQuick[k].color;
    // Cells are 19 wide on a step of 20. The last of the fourteen runs from 265 to 284, so the
    // pane needs 286 with the frame.
    cell.left = 20 * k + 5;
    cell.right = 20 * k + 24;
    cell.top = 4;
    cell.bottom = 16;
  }
}

BEGIN_MESSAGE_MAP(CColorPreview, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorPreview::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  DrawCell(dc, rc, m_color, 1, m_color);
}

// --- dialog ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSetColorDlg, CDialog)
  ON_WM_MOUSEMOVE()
  ON_BN_CLICKED(kIdcByBlock, &CSetColorDlg::OnBtnByblock)
  ON_BN_CLICKED(kIdcByLayer, &CSetColorDlg::OnBtnBylayer)
  ON_BN_DOUBLECLICKED(kIdcByBlock, &CSetColorDlg::OnDoubleclickedBtnByblock)
  ON_BN_DOUBLECLICKED(kIdcByLayer, &CSetColorDlg::OnDoubleclickedBtnBylayer)
END_MESSAGE_MAP()

CSetColorDlg::CSetColorDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

// Null for a pane that is neither of the two, which the caller checks before using the result.
CColorPaneBase* CSetColorDlg::OtherPane(const CColorPaneBase* pPane) {
  if (pPane == &m_wndColorPane) return &m_wndQuickPane;
  if (pPane == &m_wndQuickPane) return &m_wndColorPane;
  return nullptr;
}

void CSetColorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdcPreview, m_wndPreview);
  DDX_Control(pDX, kIdcQuickPane, m_wndQuickPane);
  DDX_Control(pDX, kIdcMainPane, m_wndColorPane);
  // The box is read as a number, so UpdateData(TRUE) fails on other text; TakeSpecial and OnOK
  // then stop with the dialog still open.
  DDX_Text(pDX, kIdcIndex, m_nColorIndex);
}

BOOL CSetColorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Has to follow the base call, which attaches the two panes to their windows; their client areas
  // are measured here.
  StretchToCells(*this, m_wndColorPane, m_wndQuickPane);
  // The flag is read once, while the dialog opens, so it has to be set before that. OnOK uses the
  // same flag for its range.
  const int show = m_bByBlockLayer ? SW_SHOW : SW_HIDE;
  if (CWnd* w = GetDlgItem(kIdcByLayer)) w->ShowWindow(show);
  if (CWnd* w = GetDlgItem(kIdcByBlock)) w->ShowWindow(show);
  return TRUE;
}

void CSetColorDlg::OnMouseMove(UINT nFlags, CPoint point) {
  SetDlgItemText(kIdcHotIndex, L"");
  SetDlgItemText(kIdcHotRgb, L"");
  CDialog::OnMouseMove(nFlags, point);
}

void CSetColorDlg::TakeSpecial(int nIndex) {
  // A box that does not hold a number stops the button as well, and the index and preview stay as
  // they were.
  if (!UpdateData(TRUE)) return;
  m_nColorIndex = nIndex;
  m_wndPreview.m_color = GetRGBByIndex(nIndex, 0);
  Invalidate(TRUE);
  m_wndPreview.Invalidate(TRUE);
  // Puts the special index into the box, where OnOK will read it after a double click.
  UpdateData(FALSE);
}

void CSetColorDlg::OnBtnByblock() { TakeSpecial(0); }

void CSetColorDlg::OnBtnBylayer() { TakeSpecial(256); }

void CSetColorDlg::OnDoubleclickedBtnByblock() {
  OnBtnByblock();
  OnOK();
}

void CSetColorDlg::OnDoubleclickedBtnBylayer() {
  OnBtnBylayer();
  OnOK();
}

void CSetColorDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Any nonzero flag widens the range by ByBlock and ByLayer, never further.
  const int extra = m_bByBlockLayer ? 1 : 0;
  // Out-of-range numbers are moved to the nearest end without a message. With the flag off, 0
  // becomes 1 and 300 becomes 255; with it on, 0 stays and 300 becomes 256.
  if (m_nColorIndex < 1 - extra) m_nColorIndex = 1 - extra;
  if (m_nColorIndex > 255 + extra) m_nColorIndex = 255 + extra;
  UpdateData(FALSE);
  EndDialog(IDOK);
}
