// Printing the text view: a print font at half the screen size, page breaks
// over word-wrapped lines, header and footer bands, and the page setup whose
// margins live in the application's profile.
#include <afxdlgs.h>

#include <algorithm>

#include "CCrystalTextView.h"
#include "StringOpr.h"

namespace {
// Lays the text out on printer pages and draws them. OnBeginPrinting makes the print font, and the
// first OnPrint without a page table calls RecalcPageLayouts, which sets m_rcPrintArea and stores
// the first line of each page in m_pnPages; later pages only look up their range. Measuring and
// drawing depend on the selected font, so the font comes before the layout. OnEndPrinting drops
// the font and the table, so the next job is measured afresh with the margins then in the profile.
const wchar_t kPageSetupSection[] = L"CrystalEdit\\PageSetup";
// 1000 is 10 mm. The unit is that of HIMETRIC, so the stored values go into HIMETRICtoLP unscaled.
const int kDefaultMargin = 1000;  // hundredths of a millimetre
// PrintLineHeight measures and OnPrint draws with the same flags; if they wrapped differently, the
// page breaks would no longer fit the drawn text.
const UINT kPrintFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

// The margins from the profile; without an application object, the defaults.
void ReadMargins(RECT& rc) {
  CWinApp* pApp = AfxGetApp();
  auto get = [&](const wchar_t* key) {
    return pApp ? (int)pApp->GetProfileInt(kPageSetupSection, key, kDefaultMargin) : kDefaultMargin;
  };
  rc.left = get(L"LeftMargin");
  rc.right = get(L"RightMargin");
  rc.top = get(L"TopMargin");
  rc.bottom = get(L"BottomMargin");
}
}  // namespace

BOOL CCrystalTextView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CCrystalTextView::OnBeginPrinting(CDC* pdc, CPrintInfo*) {
  delete m_pPrintFont;
  m_pPrintFont = NULL;
  LOGFONT lf;
  CFont* pDisplayFont = GetFont();
  if (!pDisplayFont || !pDisplayFont->GetLogFont(&lf)) lf = m_lfBaseFont;
  CDC* pDisplayDC = GetDC();
  // The ratio of the two resolutions keeps the physical size, and the doubled divisor halves it. A
  // height of -16 on a 96 dpi screen becomes -16 * 600 / 192 = -50 on a 600 dpi printer.
  lf.lfHeight = MulDiv(lf.lfHeight, pdc->GetDeviceCaps(LOGPIXELSY), pDisplayDC->GetDeviceCaps(LOGPIXELSY) * 2);
  lf.lfWidth = MulDiv(lf.lfWidth, pdc->GetDeviceCaps(LOGPIXELSX), pDisplayDC->GetDeviceCaps(LOGPIXELSX) * 2);
  ReleaseDC(pDisplayDC);
  m_pPrintFont = new CFont;
  // On failure the pointer goes back to NULL, which OnPrint and OnEndPrinting test; the job then
  // runs with the font already in the DC.
  if (!m_pPrintFont->CreateFontIndirect(&lf)) {
    delete m_pPrintFont;
    m_pPrintFont = NULL;
    return;
  }
  pdc->SelectObject(m_pPrintFont);
}

void CCrystalTextView::OnEndPrinting(CDC* pdc, CPrintInfo*) {
  if (m_pPrintFont) {
    // A font must not be deleted while a DC has it selected, so a stock font takes its place
    // first.
    if (pdc) pdc->SelectStockObject(SYSTEM_FONT);
    delete m_pPrintFont;
    m_pPrintFont = NULL;
  }
  delete[] m_pnPages;
  m_pnPages = NULL;
  m_nPrintPages = 0;
  m_nPrintLineHeight = 0;
}

void CCrystalTextView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  CView::OnPrepareDC(pDC, pInfo);
  if (pInfo && pDC && pDC->IsPrinting()) {
    // The base class stops after one page when the document's length is unknown, so the flag is
    // set again here. Once the table exists, a job of 3 pages ends when page 4 is prepared.
    pInfo->m_bContinuePrinting = TRUE;
    if (m_pnPages && (UINT)m_nPrintPages < pInfo->m_nCurPage) pInfo->m_bContinuePrinting = FALSE;
  }
}

int CCrystalTextView::PrintLineHeight(CDC* pdc, int nLine) {
  int nLength = GetLineLength(nLine);
  if (nLength == 0) return m_nPrintLineHeight;
  char* pszExpanded = NULL;
  ExpandChars(GetLineChars(nLine), 0, nLength, pszExpanded);
  CString line = CharToWChar(CStringA(pszExpanded));
  delete[] pszExpanded;
  CRect rc = m_rcPrintArea;
  // DT_CALCRECT draws nothing and extends the rectangle downwards over the wrapped rows, so its
  // height is what OnPrint will use up for this line.
  pdc->DrawText(line, &rc, kPrintFormat | DT_CALCRECT);
  return rc.Height();
}

void CCrystalTextView::RecalcPageLayouts(CDC* pdc, CPrintInfo* pInfo) {
  m_ptPageArea = pInfo->m_rectDraw;
  m_ptPageArea.NormalizeRect();
  m_nPrintLineHeight = pdc->GetTextExtent(L"X", 1).cy;

  RECT margins;
  ReadMargins(margins);
  CSize szTopLeft(margins.left, margins.top), szBottomRight(margins.right, margins.bottom);
  pdc->HIMETRICtoLP(&szTopLeft);
  pdc->HIMETRICtoLP(&szBottomRight);
  m_rcPrintArea = m_ptPageArea;
  // The converted sizes can be negative, depending on the mapping mode, hence the absolute values.
  m_rcPrintArea.left += std::abs(szTopLeft.cx);
  m_rcPrintArea.top += std::abs(szTopLeft.cy);
  m_rcPrintArea.right -= std::abs(szBottomRight.cx);
  m_rcPrintArea.bottom -= std::abs(szBottomRight.cy);
  // One and a half line heights for each band. PrintHeader and PrintFooter work out the same size
  // again, so all three must change together.
  int nBand = m_nPrintLineHeight + m_nPrintLineHeight / 2;
  if (m_bPrintHeader) m_rcPrintArea.top += nBand;
  if (m_bPrintFooter) m_rcPrintArea.bottom -= nBand;

  int nLimit = 32;
  delete[] m_pnPages;
  m_pnPages = new int[nLimit];
  m_nPrintPages = 1;
  m_pnPages[0] = 0;
  int nLineCount = GetLineCount();
  int y = m_rcPrintArea.top + PrintLineHeight(pdc, 0);
  for (int nLine = 1; nLine < nLineCount; nLine++) {
    int nHeight = PrintLineHeight(pdc, nLine);
    if (y + nHeight > m_rcPrintArea.bottom) {
      if (m_nPrintPages == nLimit) {
        int* pnNew = new int[nLimit + 32];
        std::copy(m_pnPages, m_pnPages + nLimit, pnNew);
        delete[] m_pnPages;
        m_pnPages = pnNew;
        nLimit += 32;
      }
      m_pnPages[m_nPrintPages++] = nLine;
      y = m_rcPrintArea.top + nHeight;
    } else {
      y += nHeight;
    }
  }
}

void CCrystalTextView::OnPrint(CDC* pdc, CPrintInfo* pInfo) {
  if (m_pPrintFont) pdc->SelectObject(m_pPrintFont);
  if (!m_pnPages) RecalcPageLayouts(pdc, pInfo);
  int nPage = (int)pInfo->m_nCurPage;
  if (nPage < 1 || nPage > m_nPrintPages) return;
  int nStart = m_pnPages[nPage - 1];
  int nEnd = nPage < m_nPrintPages ? m_pnPages[nPage] : GetLineCount();
  if (m_bPrintHeader) PrintHeader(pdc, nPage);
  if (m_bPrintFooter) PrintFooter(pdc, nPage);

  int y = m_rcPrintArea.top;
  for (int nLine = nStart; nLine < nEnd; nLine++) {
    int nLength = GetLineLength(nLine);
    if (nLength == 0) {
      y += m_nPrintLineHeight;
      continue;
    }
    char* pszExpanded = NULL;
    ExpandChars(GetLineChars(nLine), 0, nLength, pszExpanded);
    CString line = CharToWChar(CStringA(pszExpanded));
    delete[] pszExpanded;
    CRect rc(m_rcPrintArea.left, y, m_rcPrintArea.right, m_rcPrintArea.bottom);
    y += pdc->DrawText(line, &rc, kPrintFormat);
  }
}

// Draws in the band just above the print area, which the layout took off its top.
void CCrystalTextView::PrintHeader(CDC* pdc, int nPageNum) {
  CRect rc = m_rcPrintArea;
  rc.bottom = rc.top;
  rc.top -= m_nPrintLineHeight + m_nPrintLineHeight / 2;
  CString text;
  GetPrintHeaderText(nPageNum, text);
  if (!text.IsEmpty()) pdc->DrawText(text, &rc, DT_CENTER | DT_NOPREFIX | DT_TOP | DT_SINGLELINE);
}

void CCrystalTextView::PrintFooter(CDC* pdc, int nPageNum) {
  CRect rc = m_rcPrintArea;
  rc.top = rc.bottom;
  rc.bottom += m_nPrintLineHeight + m_nPrintLineHeight / 2;
  CString text;
  GetPrintFooterText(nPageNum, text);
  // DT_BOTTOM takes effect only together with DT_SINGLELINE.
  if (!text.IsEmpty()) pdc->DrawText(text, &rc, DT_CENTER | DT_NOPREFIX | DT_BOTTOM | DT_SINGLELINE);
}

void CCrystalTextView::GetPrintHeaderText(int, CString& text) { text.Empty(); }

void CCrystalTextView::GetPrintFooterText(int nPageNum, CString& text) {
  text.Format(L"Page %d/%d", nPageNum, m_nPrintPages);
}

void CCrystalTextView::OnFilePageSetup() {
  RECT margins;
  ReadMargins(margins);
  CPageSetupDialog dlg(PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS | PSD_DISABLEORIENTATION | PSD_DISABLEPAPER, this);
  // The two unit flags exclude each other; clearing this one keeps rtMargin in the profile's
  // hundredths of a millimetre.
  dlg.m_psd.Flags &= ~PSD_INTHOUSANDTHSOFINCHES;
  dlg.m_psd.rtMargin = margins;
  if (dlg.DoModal() != IDOK) return;
  CWinApp* pApp = AfxGetApp();
  if (!pApp) return;
  pApp->WriteProfileInt(kPageSetupSection, L"LeftMargin", dlg.m_psd.rtMargin.left);
  pApp->WriteProfileInt(kPageSetupSection, L"RightMargin", dlg.m_psd.rtMargin.right);
  pApp->WriteProfileInt(kPageSetupSection, L"TopMargin", dlg.m_psd.rtMargin.top);
  pApp->WriteProfileInt(kPageSetupSection, L"BottomMargin", dlg.m_psd.rtMargin.bottom);
}
