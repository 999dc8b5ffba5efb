// Printing: header, heading rows and row buttons repeated on every page, the
// body cells page by page (across first, then down) and a footer.
#include <afxdlgs.h>

#include "GridCtrl.h"

namespace {

// The text of the nearest parent window that has one.
CString ParentTitle(CWnd* pWnd) {
  // The search starts above the grid itself, so the grid's own window text is not used. With no
  // captioned parent the result is an empty string, which PrintHeader takes as nothing to draw.
  CString text;
  for (CWnd* p = pWnd->GetParent(); p; p = p->GetParent()) {
    p->GetWindowText(text);
    if (!text.IsEmpty()) break;
  }
  return text;
}

// The title stays empty when the program has no such string resource; Print then falls back on
// ParentTitle.
CString AppTitle() {
  CString title;
  title.LoadString(AFX_IDS_APP_TITLE);
  return title;
}

// A bold copy of a font.
void MakeBold(CFont& source, CFont& bold) {
  // Every LOGFONT field except the weight carries over, so face and size match the source. The
  // target must not hold a font yet, because CreateFontIndirect attaches a new one to it.
  LOGFONT lf;
  source.GetLogFont(&lf);
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
}

}  // namespace

// Header, footer and gap count in text lines, the left and right margins in character widths;
// OnBeginPrinting and OnPrint multiply them by m_printCharSize. A negative argument leaves the
// stored value as it was, so a caller can change one margin by passing -1 for the rest.
void CGridCtrl::SetPrintMarginInfo(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin,
                                   int nTopMargin, int nBottomMargin, int nGap) {
  // This order fixes the meaning of each index in m_arPrintMargin. GetPrintMarginInfo and the page
  // layout read the same slots by number, so a new value must not shift the old ones.
  const int values[7] = {nHeaderHeight, nFooterHeight, nLeftMargin, nRightMargin, nTopMargin, nBottomMargin, nGap};
  for (int i = 0; i < 7; i++)
    if (values[i] >= 0) m_arPrintMargin[i] = values[i];
}

void CGridCtrl::GetPrintMarginInfo(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                                   int& nTopMargin, int& nBottomMargin, int& nGap) {
  nHeaderHeight = m_arPrintMargin[0];
  nFooterHeight = m_arPrintMargin[1];
  nLeftMargin = m_arPrintMargin[2];
  nRightMargin = m_arPrintMargin[3];
  nTopMargin = m_arPrintMargin[4];
  nBottomMargin = m_arPrintMargin[5];
  nGap = m_arPrintMargin[6];
}

// Runs a whole print job: OnBeginPrinting once to lay out the pages, OnPrint for each page,
// OnEndPrinting to drop the font. Without a dialog it shows its own, and a cancel ends the call
// before a job is started. A dialog passed in must already have a printer DC to give.
void CGridCtrl::Print(CPrintDialog* pPrntDialog) {
  CDC dc;
  CPrintDialog printDlg(FALSE);
  BOOL bOwnDC = FALSE;
  if (!pPrntDialog) {
    if (printDlg.DoModal() != IDOK) return;
    dc.Attach(printDlg.GetPrinterDC());
    bOwnDC = TRUE;
  } else {
    dc.Attach(pPrntDialog->GetPrinterDC());
  }
  if (!dc.GetSafeHdc()) return;
  // MFC's IsPrinting() reads this flag, so drawing code that is handed this DC can tell paper from
  // screen.
  dc.m_bPrinting = TRUE;

  CString strTitle = AppTitle();
  if (strTitle.IsEmpty()) strTitle = ParentTitle(this);
  DOCINFO di;
  memset(&di, 0, sizeof(di));
  di.cbSize = sizeof(DOCINFO);
  // DOCINFO only points at the text, so strTitle has to live at least until StartDoc returns.
  di.lpszDocName = strTitle;
  BOOL bPrintingOK = dc.StartDoc(&di);

  CPrintInfo info;
  info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  OnBeginPrinting(&dc, &info);
  // The upper page limit comes from OnBeginPrinting, which must therefore run before this loop.
  // OnPrint learns which page to draw from m_nCurPage alone.
  for (UINT page = info.GetMinPage(); page <= info.GetMaxPage() && bPrintingOK; page++) {
    dc.StartPage();
    info.m_nCurPage = page;
    OnPrint(&dc, &info);
    // A failed page ends the loop at its next test, and the job is then aborted instead of closed.
    bPrintingOK = dc.EndPage() > 0;
  }
  OnEndPrinting(&dc, &info);
  if (bPrintingOK) dc.EndDoc();
  else dc.AbortDoc();
  // The CDC destructor deletes whatever DC is still attached. Detaching first keeps a DC that came
  // from the caller's dialog alive; only one from the local dialog is deleted here.
  HDC hDC = dc.Detach();
  if (bOwnDC) ::DeleteDC(hDC);
}

// Measures font and paper and works out the page grid that OnPrint relies on: logical size, room
// for body cells, pages down and pages across. It needs a live window, as the screen resolution
// enters the scale.
void CGridCtrl::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  if (!pDC || !pInfo || !::IsWindow(m_hWnd)) return;
  CDC* pScreenDC = GetDC();
  if (!pScreenDC) return;
  CSize paperPerInch(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
  CSize screenPerInch(pScreenDC->GetDeviceCaps(LOGPIXELSX), pScreenDC->GetDeviceCaps(LOGPIXELSY));

  // Creating a font in a CFont that still owns one is an MFC error, so a font left from an earlier
  // run goes first. The new one stays until OnEndPrinting.
  m_printerFont.DeleteObject();
  m_printerFont.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
  CFont* pOldFont = pDC->SelectObject(&m_printerFont);
  SIZE size;
  ::GetTextExtentPoint32(pDC->m_hAttribDC, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ", 52, &size);
  m_printCharSize = CSize(size.cx / 52, size.cy);
  const int nMargins = (m_arPrintMargin[2] + m_arPrintMargin[3]) * m_printCharSize.cx;
  m_printPaperSize = CSize(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
  if (m_bWysiwygPrinting) {
    // The screen's pixel density is carried over to the paper. With 96 dots per inch on screen,
    // 600 on the printer and 4800 printer dots across, 96 * 4800 / 600 = 768, and three quarters
    // of it gives 576 logical units. Multiplying first keeps integer division from losing the
    // fraction early.
    m_printLogicalSize.cx = screenPerInch.cx * m_printPaperSize.cx / paperPerInch.cx * 3 / 4;
    m_printLogicalSize.cy = screenPerInch.cy * m_printPaperSize.cy / paperPerInch.cy * 3 / 4;
  } else {
    // Here the logical page is as wide as all columns plus margins, so the grid is scaled to one
    // page across. The height keeps the paper's proportions: 1000 units wide on 4800 by 6400 dots
    // gives 1333.
    m_printLogicalSize.cx = GetVirtualWidth() + nMargins;
    m_printLogicalSize.cy = MulDiv(m_printLogicalSize.cx, m_printPaperSize.cy, m_printPaperSize.cx);
  }
  // What remains for body rows after headings, header, footer and two gaps. A height of 1333 with
  // 20 for heading rows, 2 header lines, 2 footer lines, a gap of 1 and 12 units per line leaves
  // 1333 - 20 - 72 = 1241.
  m_printPageHeight = m_printLogicalSize.cy - GetFixedRowHeight() -
                      (m_arPrintMargin[0] + m_arPrintMargin[1] + 2 * m_arPrintMargin[6]) * m_printCharSize.cy;

  m_printPageCount = 1;
  int nSum = 0;
  for (int row = m_nFixedRows; row < m_nRows; row++) {
    nSum += GetRowHeight(row, 1);
    // The row that no longer fits opens the next page and its height starts the new sum. With room
    // for 100 and three rows of 40, the sums are 40, 80 and 120, so the third row begins page two.
    // OnPrint repeats this count to find a page's first row; change both together.
    if (nSum > m_printPageHeight) {
      m_printPageCount++;
      nSum = GetRowHeight(row, 1);
    }
  }
  m_printPageWidth = m_printLogicalSize.cx - GetFixedColumnWidth() - nMargins;
  m_printPagesAcross = 1;
  if (m_bWysiwygPrinting) {
    nSum = 0;
    for (int col = m_nFixedCols; col < m_nCols; col++) {
      nSum += GetColumnWidth(col, 1);
      if (nSum > m_printPageWidth) {
        m_printPagesAcross++;
        nSum = GetColumnWidth(col, 1);
      }
    }
    // Pages down times pages across: 4 down and 3 across make 12. The footer shows this total.
    m_printPageCount *= m_printPagesAcross;
  }
  pInfo->SetMaxPage(m_printPageCount);
  pInfo->m_nCurPage = 1;
  ReleaseDC(pScreenDC);
  pDC->SelectObject(pOldFont);
}

// A cell printed by the merge rules: a master with its whole block (moved to
// its print place), a covered cell not at all.
void CGridCtrl::PrintCellByMergeRules(CDC* pDC, int row, int col, const CRect& rect) {
  // Rectangles here include their last unit, hence the -1 below: two columns of 50 starting at 0
  // end at 99.
  CGridCellBase* pCell = GetCell(row, col);
  if (!pCell) return;
  if (pCell->IsMerged()) {
    CCellRange range = pCell->GetMergeRange();
    int cx = 0, cy = 0;
    for (int c = range.minCol; c <= range.maxCol; c++) cx += GetColumnWidth(c, 1);
    for (int r = range.minRow; r <= range.maxRow; r++) cy += GetRowHeight(r, 1);
    pCell->PrintCell(pDC, row, col, CRect(rect.left, rect.top, rect.left + cx - 1, rect.top + cy - 1));
  } else if (!pCell->IsMergeWithOthers()) {
    pCell->PrintCell(pDC, row, col, rect);
  }
}

// Draws the one page named by m_nCurPage. Its first row and column are worked out afresh from the
// page number, so pages can be asked for in any order. The steps move the window origin so that
// each part draws from its own zero point.
void CGridCtrl::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (!pDC || !pInfo) return;
  CFont* pOldFont = pDC->SelectObject(&m_printerFont);
  const int nMargins = (m_arPrintMargin[2] + m_arPrintMargin[3]) * m_printCharSize.cx;
  const int nLeftMargin = m_arPrintMargin[2] * m_printCharSize.cx;
  const int H = GetFixedRowHeight(), W = GetFixedColumnWidth();
  pDC->SetMapMode(MM_ANISOTROPIC);
  pDC->SetWindowExt(m_printLogicalSize);
  pDC->SetViewportExt(m_printPaperSize);
  // A negative origin pushes logical zero to the right by the left margin. The later negative
  // offsets push it down in the same way, past header, gap and heading rows.
  pDC->SetWindowOrg(-nLeftMargin, 0);

  pInfo->m_rectDraw.SetRect(0, 0, m_printLogicalSize.cx - nMargins, m_arPrintMargin[0] * m_printCharSize.cy);
  PrintHeader(pDC, pInfo);
  pDC->OffsetWindowOrg(0, -m_arPrintMargin[0] * m_printCharSize.cy);
  pDC->OffsetWindowOrg(0, -m_arPrintMargin[6] * m_printCharSize.cy);
  pDC->OffsetWindowOrg(0, -H);

  const int nPage = (int)pInfo->m_nCurPage;
  // Splits the page number into a place down and a zero-based place across. With 3 pages across,
  // page 5 gives 1 rest 2, so second down and across 1; page 6 gives 2 rest 0, so second down and
  // across 2.
  int nPageDown = nPage / m_printPagesAcross;
  const int nRest = nPage % m_printPagesAcross;
  if (nRest) nPageDown++;
  const int nAcross = nRest ? nRest - 1 : m_printPagesAcross - 1;

  m_printRow = m_nFixedRows;
  int nSum = 0, nPageCounter = 1;
  while (nPageCounter < nPageDown && m_printRow < m_nRows) {
    nSum += GetRowHeight(m_printRow, 1);
    if (nSum > m_printPageHeight) {
      nPageCounter++;
      nSum = GetRowHeight(m_printRow, 1);
      // Leaving before the increment keeps m_printRow on the first row of the wanted page.
      if (nPageCounter == nPageDown) break;
    }
    m_printRow++;
  }
  m_printCol = m_nFixedCols;
  for (int i = 0; i < nAcross; i++) {
    nSum = 0;
    for (int col = m_printCol; col < m_nCols; col++) {
      nSum += GetColumnWidth(col, 1);
      if (nSum > m_printPageWidth) {
        m_printCol = col;
        break;
      }
    }
  }

  PrintRowButtons(pDC, pInfo);

  pInfo->m_rectDraw.bottom = H;
  pDC->OffsetWindowOrg(0, H);
  // Headings include the fixed columns, which m_printPageWidth leaves out, so it is widened for
  // this call and must be set back before the body cells are drawn.
  m_printPageWidth += W;
  const int nFirstCol = m_printCol;
  // On the leftmost page the headings run in one pass from column 0. On the others
  // PrintColumnHeadings draws the fixed columns first and then goes on from m_printCol.
  if (nAcross == 0) m_printCol = 0;
  PrintColumnHeadings(pDC, pInfo);
  m_printCol = nFirstCol;
  m_printPageWidth -= W;
  pDC->OffsetWindowOrg(-W, -H);

  if (m_printRow >= m_nRows) {
    // This path leaves before the common end, so it restores origin and font itself; OnEndPrinting
    // can only delete a font that is no longer selected.
    pDC->SetWindowOrg(0, 0);
    pDC->SelectObject(pOldFont);
    return;
  }

  // A first row taller than the page is printed, cut at the page end.
  int nEnd = -1;
  CRect rect;
  rect.bottom = -1;
  for (int row = m_printRow; row < m_nRows; row++) {
    rect.top = rect.bottom + 1;
    rect.bottom = rect.top + GetRowHeight(row, 1) - 1;
    if (rect.bottom > m_printPageHeight) {
      nEnd = row == m_printRow ? m_printPageHeight : rect.top;
      break;
    }
    nEnd = rect.bottom;
  }

  const int nFirstRow = m_printRow;
  rect.bottom = -1;
  for (; m_printRow < m_nRows; m_printRow++) {
    rect.top = rect.bottom + 1;
    rect.bottom = rect.top + GetRowHeight(m_printRow, 1) - 1;
    if (rect.bottom > m_printPageHeight && m_printRow != nFirstRow) break;
    // A first row taller than the page prints as far as the page end.
    const BOOL bCut = rect.bottom > m_printPageHeight;
    if (bCut) rect.bottom = m_printPageHeight;
    rect.right = -1;
    for (int col = m_printCol; col < m_nCols; col++) {
      rect.left = rect.right + 1;
      rect.right = rect.left + GetColumnWidth(col, 1) - 1;
      if (rect.right > m_printPageWidth) break;
      PrintCellByMergeRules(pDC, m_printRow, col, rect);
    }
    if (bCut) {
      m_printRow++;
      break;
    }
  }
  // A merged block may reach below the last row of the page. White paint covers that part, and it
  // has to come before the footer, which would be wiped as well.
  pDC->FillSolidRect(0, nEnd + 1, m_printLogicalSize.cx, m_printLogicalSize.cy, RGB(255, 255, 255));

  pInfo->m_rectDraw.bottom = m_arPrintMargin[1] * m_printCharSize.cy;
  // Puts zero at the top of the footer. With a page 1000 high and a footer of 20 the origin is
  // -980, so drawing at 0 lands 980 units down.
  pDC->SetWindowOrg(-nLeftMargin, m_arPrintMargin[1] * m_printCharSize.cy - m_printLogicalSize.cy);
  PrintFooter(pDC, pInfo);
  pDC->SetWindowOrg(0, 0);
  pDC->SelectObject(pOldFont);
}

void CGridCtrl::PrintColumnHeadings(CDC* pDC, CPrintInfo*) {
  CFont* pOldFont = pDC->SelectObject(&m_printerFont);
  CRect rect;
  rect.bottom = -1;
  for (int row = 0; row < m_nFixedRows; row++) {
    rect.top = rect.bottom + 1;
    rect.bottom = rect.top + GetRowHeight(row, 1) - 1;
    rect.right = -1;
    int bFirst = TRUE;
    // The rectangle is passed by reference, so the second call carries on at the right edge where
    // the fixed columns ended.
    if (m_printCol >= m_nFixedCols) PrintFixedRowCells(0, m_nFixedCols, row, rect, pDC, bFirst);
    PrintFixedRowCells(m_printCol, m_nCols, row, rect, pDC, bFirst);
  }
  pDC->SelectObject(pOldFont);
}

void CGridCtrl::PrintFixedRowCells(int nStartCol, int nStopCol, int& row, CRect& rect, CDC* pDC, int&) {
  for (int col = nStartCol; col < nStopCol; col++) {
    rect.left = rect.right + 1;
    rect.right = rect.left + GetColumnWidth(col, 1) - 1;
    if (rect.right > m_printPageWidth) break;
    PrintCellByMergeRules(pDC, row, col, rect);
  }
}

// Draws the fixed columns beside the body rows of this page. It must start from the same
// m_printRow and cut at the same height as the body loop in OnPrint, or the buttons would not line
// up with their rows.
void CGridCtrl::PrintRowButtons(CDC* pDC, CPrintInfo*) {
  CFont* pOldFont = pDC->SelectObject(&m_printerFont);
  CRect rect;
  rect.right = -1;
  BOOL bFirst = TRUE;
  for (int col = 0; col < m_nFixedCols; col++) {
    rect.left = rect.right + 1;
    rect.right = rect.left + GetColumnWidth(col, 1) - 1;
    rect.bottom = -1;
    for (int row = m_printRow; row < m_nRows; row++) {
      rect.top = rect.bottom + 1;
      rect.bottom = rect.top + GetRowHeight(row, 1) - 1;
      if (rect.bottom > m_printPageHeight && row != m_printRow) break;
      const BOOL bCut = rect.bottom > m_printPageHeight;
      if (bCut) rect.bottom = m_printPageHeight;
      CGridCellBase* pCell = GetCell(row, col);
      if (pCell) pCell->PrintCell(pDC, row, col, rect);
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        // Lines start one unit early, except in the first column, to join the line of the cell
        // before.
        int overlap = col == 0 ? 0 : 1;
        pDC->MoveTo(rect.left - overlap, rect.bottom);
        pDC->LineTo(rect.right, rect.bottom);
        if (bFirst) {
          pDC->MoveTo(rect.left - overlap, rect.top - 1);
          pDC->LineTo(rect.right, rect.top - 1);
          bFirst = FALSE;
        }
      }
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int overlap = row == 0 ? 0 : 1;
        pDC->MoveTo(rect.right, rect.top - overlap);
        pDC->LineTo(rect.right, rect.bottom);
        if (col == 0) {
          pDC->MoveTo(rect.left, rect.top - overlap);
          pDC->LineTo(rect.left, rect.bottom);
        }
      }
      if (bCut) break;
    }
  }
  pDC->SelectObject(pOldFont);
}

void CGridCtrl::PrintHeader(CDC* pDC, CPrintInfo* pInfo) {
  CFont boldFont;
  MakeBold(m_printerFont, boldFont);
  CFont* pOldFont = pDC->SelectObject(&boldFont);
  int nOldMode = pDC->SetBkMode(TRANSPARENT);
  CRect rect = pInfo->m_rectDraw;
  CString text = ParentTitle(this);
  if (!text.IsEmpty()) pDC->DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  text = AppTitle();
  if (!text.IsEmpty()) pDC->DrawText(text, &rect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  pDC->SetBkMode(nOldMode);
  // The bold font must be out of the DC before boldFont is destroyed at the end of the function,
  // since GDI does not delete a selected font.
  pDC->SelectObject(pOldFont);
  pDC->SelectStockObject(BLACK_PEN);
  pDC->MoveTo(rect.left, rect.bottom);
  pDC->LineTo(rect.right, rect.bottom);
}

void CGridCtrl::PrintFooter(CDC* pDC, CPrintInfo* pInfo) {
  CRect rect = pInfo->m_rectDraw;
  pDC->SelectStockObject(BLACK_PEN);
  pDC->MoveTo(rect.left, rect.top);
  pDC->LineTo(rect.right, rect.top);
  CFont boldFont;
  MakeBold(m_printerFont, boldFont);
  CFont* pOldFont = pDC->SelectObject(&boldFont);
  int nOldMode = pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(0, 0, 0));
  CString text;
  // Both numbers count across pages too, so they match the order in which OnPrint resolves
  // m_nCurPage.
  text.Format(L"Page %d of %d", pInfo->m_nCurPage, m_printPageCount);
  pDC->DrawText(text, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  text = CTime::GetCurrentTime().Format(L"%c");
  pDC->DrawText(text, &rect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  pDC->SetBkMode(nOldMode);
  pDC->SelectObject(pOldFont);
}

// Print comes here after a failed page as well, so the font is released either way.
void CGridCtrl::OnEndPrinting(CDC*, CPrintInfo*) { m_printerFont.DeleteObject(); }
