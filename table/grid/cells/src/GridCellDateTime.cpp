// The date-time cell and the link cell.
#include "GridCellDateTime.h"

#include <shellapi.h>

#include "GridCtrl.h"
#include "InPlaceDateTime.h"

// Two cells: one holds a time and edits it in a date-time control, the other shows text whose
// links can be clicked. The date-time cell keeps the time and its display text together by going
// through SetTime, which picks the text format from the style. The link cell remembers the
// rectangle it was last drawn in, and later maps the mouse position back to a word of the text
// through it. Cursor changes and clicks both rely on that mapping, so they need a draw to have
// come first.
IMPLEMENT_DYNCREATE(CGridCellDateTime, CGridCell)
IMPLEMENT_DYNCREATE(CGridURLCell, CGridCell)

CGridCellDateTime::CGridCellDateTime() : m_Time(CTime::GetCurrentTime()), m_dwDateStyle(DTS_SHORTDATEFORMAT) {}

// m_Time gets its value inside Init, through SetTime.
CGridCellDateTime::CGridCellDateTime(DWORD dwStyle) : m_dwDateStyle(DTS_SHORTDATEFORMAT) { Init(dwStyle); }

CGridCellBase& CGridCellDateTime::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  CGridCell::operator=(other);
  if (other.IsKindOf(RUNTIME_CLASS(CGridCellDateTime))) {
    CGridCellDateTime& cell = static_cast<CGridCellDateTime&>(other);
    m_Time = cell.m_Time;
    m_dwDateStyle = cell.m_dwDateStyle;
  }
  return *this;
}

void CGridCellDateTime::Init(DWORD dwStyle) {
  // The style has to be set before SetTime, which reads it to choose between the time and the date
  // text.
  m_dwDateStyle = dwStyle;
  SetTime(CTime::GetCurrentTime());
  SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CGridCellDateTime::SetTime(CTime time) {
  m_Time = time;
  // The style is compared as a whole, not bit by bit. With any other style, or with extra bits
  // set, m_Time changes but the cell text stays as it was.
  if (m_dwDateStyle == DTS_TIMEFORMAT) SetText(m_Time.Format(L"%H:%M:%S"));
  else if (m_dwDateStyle == DTS_SHORTDATEFORMAT) SetText(m_Time.Format(L"%d/%m/%Y"));
}

BOOL CGridCellDateTime::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  if (m_bEditing && m_pEditWnd) return TRUE;
  m_bEditing = TRUE;
  // The up-down bit goes only to the editor. Stored in m_dwDateStyle it would turn the short-date
  // style into another value, and SetTime's exact comparison would no longer match it.
  CInPlaceDateTime* pEdit = new CInPlaceDateTime(m_pGrid, rect, m_dwDateStyle | DTS_UPDOWN, nID, nRow, nCol,
                                                 GetTextClr(), GetBackClr(), GetTime(), nChar);
  pEdit->m_InitText = GetText();
  return AdoptEditor(pEdit);
}

void CGridCellDateTime::EndEdit() {
  if (CInPlaceDateTime* pEdit = dynamic_cast<CInPlaceDateTime*>(m_pEditWnd)) pEdit->EndEdit();
}

// --- link cells ------------------------------------------------------------------------------------------------
HCURSOR CGridURLCell::g_hLinkCursor = NULL;
CGridURLCell::URLStruct CGridURLCell::g_szURIprefixes[11] = {
    {L"www.", 4}, {L"http:", 5},   {L"mailto:", 7}, {L"ftp:", 4}, {L"https:", 6}, {L"news:", 5},
    {L"gopher:", 7}, {L"telnet:", 7}, {L"url:", 4},  {L"file:", 5}, {L"ftp.", 4},
};

CGridURLCell::CGridURLCell() : m_LinkColor(::GetSysColor(COLOR_HIGHLIGHT)), m_bAutoLaunch(TRUE), m_DrawnRect(0, 0, 0, 0) {
  GetHandCursor();
}

CGridCellBase& CGridURLCell::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  CGridCell::operator=(other);
  if (other.IsKindOf(RUNTIME_CLASS(CGridURLCell))) {
    CGridURLCell& cell = static_cast<CGridURLCell&>(other);
    m_LinkColor = cell.m_LinkColor;
    m_bAutoLaunch = cell.m_bAutoLaunch;
    m_DrawnRect = cell.m_DrawnRect;
  }
  return *this;
}

// The system's own hand cursor.
HCURSOR CGridURLCell::GetHandCursor() {
  // Loaded on first use and shared by the link cells through the static handle. A system cursor
  // obtained this way is shared and must not be destroyed.
  if (!g_hLinkCursor) g_hLinkCursor = ::LoadCursor(NULL, IDC_HAND);
  return g_hLinkCursor;
}

// A marker counts anywhere in the string, not just at its start, and in exact case: "see url:x"
// matches, "URL:x" does not.
BOOL CGridURLCell::HasUrl(CString str) {
  for (const URLStruct& marker : g_szURIprefixes)
    if (str.Find(marker.Prefix) >= 0) return TRUE;
  return FALSE;
}

BOOL CGridURLCell::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  if (HasUrl(GetText())) SetTextClr(m_LinkColor);
  // OverURL and OnSetCursor measure against this rectangle, so it has to be renewed with each
  // draw. Before the first draw it is empty.
  m_DrawnRect = rect;
  return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
}

void CGridURLCell::OnClick(CPoint PointCellRelative) {
  CString url;
  if (!m_bAutoLaunch || !OverURL(PointCellRelative, url)) return;
  // The word goes to the opener as one argument, never through a shell.
  ::ShellExecute(NULL, L"open", url, NULL, NULL, SW_SHOW);
}

BOOL CGridURLCell::OnSetCursor() {
  CPoint pt(::GetMessagePos() & 0xFFFF, ::GetMessagePos() >> 16);
  // The message position packs two signed 16-bit values. The cast brings back negative
  // coordinates, as on a monitor left of the main one: 65526 becomes -10.
  pt.x = (short)pt.x;
  pt.y = (short)pt.y;
  if (m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd())) m_pGrid->ScreenToClient(&pt);
  // OverURL expects a point relative to the cell, so the screen point is first turned into grid
  // coordinates and then shifted by the drawn corner.
  pt -= m_DrawnRect.TopLeft();
  CString url;
  if (OverURL(pt, url)) {
    ::SetCursor(g_hLinkCursor);
    return TRUE;
  }
  return CGridCell::OnSetCursor();
}

// Refuses in-place editing, so a click is left free to follow the link.
BOOL CGridURLCell::Edit(int, int, CRect, CPoint, UINT, UINT) { return FALSE; }

// Finds the word under the point and tells whether it holds a link marker. Only the horizontal
// position counts. The point is changed on the way, from cell-relative to grid coordinates and
// then, past the first test, towards the start of the text, so a caller must not reuse it.
BOOL CGridURLCell::OverURL(CPoint& pt, CString& strURL) {
  CString text = GetText();
  if (text.IsEmpty()) return FALSE;
  const int w = GetTextExtent(text).cx;
  pt.x += m_DrawnRect.left;
  const int center = (m_DrawnRect.left + m_DrawnRect.right) / 2;
  const DWORD format = m_nFormat;
  BOOL bOver = FALSE;
  if (format & DT_RIGHT) bOver = pt.x >= m_DrawnRect.right - w;
  else if (format & DT_CENTER) bOver = pt.x >= center - w / 2 && pt.x <= center + w / 2;
  else bOver = pt.x <= m_DrawnRect.left + w;
  if (!bOver) return FALSE;
  // The character is found from the mean width, so with a proportional font the index is an
  // estimate. Ten characters over 100 pixels give 10 each, and a point 35 pixels into the text
  // falls on index 3.
  const double average = (double)w / text.GetLength();
  pt.x -= m_DrawnRect.left;
  const int spare = m_DrawnRect.Width() - w;
  if (format & DT_RIGHT) {
    pt.x -= spare;
    if (pt.x <= 0) return FALSE;
  } else if (format & DT_CENTER) {
    pt.x -= spare / 2;
    if (pt.x <= 0 || pt.x > w + spare / 2) return FALSE;
  }
  if (average <= 0) return FALSE;
  int index = (int)(pt.x / average);
  // Cuts the tail at the next space first, so that the last space left is the one before the word.
  // In "see url:x now" with index 5, the tail cut leaves "see url:x" and the head cut "url:x".
  int end = text.Find(L' ', index);
  if (end >= 0) text = text.Left(end);
  int start = text.ReverseFind(L' ');
  if (start >= 0) text = text.Mid(start + 1);
  strURL = text;
  return HasUrl(text);
}
