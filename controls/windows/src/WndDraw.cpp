// CWndOpr: the slider bar's drawing (turned text, gradients, window
// images), bytes out of an automation value and downloads.
#include <afxwin.h>
#include <oleauto.h>

#include <cmath>
#include <cstring>

#include <CHttpDownloadDlg.h>

#include "CtrlDll.h"
#include "WndOpr.h"

// Offers independent drawing and transfer helpers that share no state: upward-running text,
// gradients, a window's image, bytes from a VARIANT and a download dialog. Each checks its inputs
// first or reports failure by its result. The drawing helpers select a GDI object, use it, and put
// the old one back before theirs is destroyed, an order GDI requires. GradientFill gets its
// colours line by line from TransitionColor.
int CWndOpr::DrawVerticalText(CDC* pDC, CRect rect, CString strText, DWORD dwFlags) {
  if (!pDC || !pDC->GetSafeHdc()) return 0;
  CFont* pCurrent = pDC->GetCurrentFont();
  LOGFONT lf;
  if (!pCurrent || !pCurrent->GetSafeHandle() || !pCurrent->GetLogFont(&lf)) return 0;
  // Tenths of a degree: 900 turns the baseline to run upwards. GDI can turn a TrueType face such
  // as this one, but not a raster font.
  lf.lfEscapement = 900;
  lf.lfOrientation = 900;
  wcsncpy(lf.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  CFont font;
  if (!font.CreateFontIndirect(&lf)) return 0;
  int nSaved = pDC->SaveDC();
  CFont* pOld = pDC->SelectObject(&font);

  CRect c = rect;
  // Measures the text as if it lay flat, so tw is its length up the screen and th its thickness
  // across.
  pDC->DrawText(strText, &c, DT_SINGLELINE | DT_CALCRECT);
  int tw = c.right - c.left, th = c.bottom - c.top;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int dx = (width - th) / 2;
  int dy;
  // DT_BOTTOM starts the text th above c.bottom and it runs up from there. In a rectangle from 0
  // to 100 with tw 60 and th 14, bit 1 gives dy -6 and a start at 80 (centred), bit 2 gives -26
  // and 60 (top), neither gives 14 and 100 (bottom).
  if (dwFlags & 1)
    dy = (tw - height) / 2 + th;
  else if (dwFlags & 2)
    dy = tw + th - height;
  else
    dy = th;
  c.top = rect.top;
  c.bottom = rect.bottom;
  c.OffsetRect(dx, dy);
  c.top = 0;
  if (height < c.Width()) c.right -= (c.Width() - height) / 2;

  pDC->SetBkMode(TRANSPARENT);
  pDC->DrawText(strText, &c, DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS);
  pDC->SelectObject(pOld);
  pDC->RestoreDC(nSaved);
  return 1;
}

// Moves one channel nStep increments from nStart towards nEnd, dropping the fraction: 200 to 100
// at step 5 with increment 10 gives 150. The increment must be unsigned, and step times increment
// no more than the distance, or the byte wraps.
BYTE CWndOpr::TransitionColor(BYTE nStart, BYTE nEnd, int nStep, float fIncrement) {
  float product = static_cast<float>(nStep) * fIncrement;
  int delta = static_cast<int>(product);
  if (nStart < nEnd) return static_cast<BYTE>(nStart + delta);
  if (nStart > nEnd) return static_cast<BYTE>(nStart - delta);
  return nEnd;
}

void CWndOpr::GradientFill(CDC* pDC, CRect rect, COLORREF clrA, COLORREF clrB, int nDirection) {
  if (!pDC || !pDC->GetSafeHdc()) return;
  int n = nDirection ? rect.Height() : rect.Width();
  if (n <= 0) return;
  BYTE a[3] = {GetRValue(clrA), GetGValue(clrA), GetBValue(clrA)};
  BYTE b[3] = {GetRValue(clrB), GetGValue(clrB), GetBValue(clrB)};
  float inc[3];
  for (int k = 0; k < 3; ++k) inc[k] = std::fabs(static_cast<float>(a[k]) - static_cast<float>(b[k])) / n;
  for (int i = 1; i <= n; ++i) {
    COLORREF color = RGB(TransitionColor(b[0], a[0], i, inc[0]), TransitionColor(b[1], a[1], i, inc[1]),
                         TransitionColor(b[2], a[2], i, inc[2]));
    CPen pen(PS_SOLID, 1, color);
    CPen* pOld = pDC->SelectObject(&pen);
    if (nDirection) {
      pDC->MoveTo(rect.left, rect.bottom - i);
      pDC->LineTo(rect.right, rect.bottom - i);
    } else {
      pDC->MoveTo(rect.right - i, rect.top);
      pDC->LineTo(rect.right - i, rect.bottom);
    }
    pDC->SelectObject(pOld);
  }
}

void CWndOpr::GetWindowBitmap(CWnd* pWnd, CBitmap* pBitmap) {
  if (!pWnd || !pWnd->GetSafeHwnd() || !pBitmap) return;
  DWORD style = pWnd->GetStyle();
  BOOL bHorz = (style & WS_HSCROLL) != 0, bVert = (style & WS_VSCROLL) != 0;
  // Hidden before the client area is measured, so the image covers the space the bars took up.
  if (bHorz) pWnd->ShowScrollBar(SB_HORZ, FALSE);
  if (bVert) pWnd->ShowScrollBar(SB_VERT, FALSE);
  CRect rc;
  pWnd->GetClientRect(&rc);
  {
    CClientDC dc(pWnd);
    // Made from the window's DC, because a fresh memory DC holds a monochrome bitmap and would
    // yield another. pBitmap must not own a bitmap yet.
    if (pBitmap->CreateCompatibleBitmap(&dc, rc.Width(), rc.Height())) {
      CDC mem;
      mem.CreateCompatibleDC(&dc);
      CBitmap* pOld = mem.SelectObject(pBitmap);
      pWnd->SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(mem.GetSafeHdc()),
                        PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
      // A bitmap can be selected into one DC at a time, so it is released here for the caller to
      // use.
      mem.SelectObject(pOld);
    }
  }
  if (bHorz) pWnd->ShowScrollBar(SB_HORZ, TRUE);
  if (bVert) pWnd->ShowScrollBar(SB_VERT, TRUE);
}

int CWndOpr::Variant2ByteArray(VARIANT var, CByteArray& ar) {
  int nResult = 0;
  // Only a one-dimensional byte array is read; any other kind is refused
  // rather than taken for one.
  if (var.vt == (VT_ARRAY | VT_UI1) && var.parray && SafeArrayGetDim(var.parray) == 1) {
    LONG lower = 0, upper = -1;
    void* pData = nullptr;
    if (SUCCEEDED(SafeArrayGetLBound(var.parray, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(var.parray, 1, &upper)) &&
        SUCCEEDED(SafeArrayAccessData(var.parray, &pData))) {
      // Both bounds are inclusive: 0 to 3 is 4 bytes. An empty array has its upper bound below the
      // lower one; it empties ar and still counts as success.
      INT_PTR count = upper >= lower ? static_cast<INT_PTR>(upper) - lower + 1 : 0;
      ar.SetSize(count);
      if (count) std::memcpy(ar.GetData(), pData, static_cast<size_t>(count));
      SafeArrayUnaccessData(var.parray);
      nResult = 1;
    }
  }
  // var is a shallow copy, so this frees the caller's array too, on refusal as well. Passing a
  // VARIANT hands over its contents, and the caller must not use or clear them afterwards.
  VariantClear(&var);
  return nResult;
}

int CWndOpr::DownLoadFile(CString strURL, CString strFile, CString strUser, CString strPassword) {
  CHttpDownloadDlg dlg;
  dlg.m_sURLToDownload = strURL;
  dlg.m_sFileToDownloadInto = strFile;
  // A password without a user name is ignored.
  if (!strUser.IsEmpty()) {
    dlg.m_sUserName = strUser;
    dlg.m_sPassword = strPassword;
  }
  return OpenDlgDoModal(&dlg) == IDOK ? 1 : 0;
}
