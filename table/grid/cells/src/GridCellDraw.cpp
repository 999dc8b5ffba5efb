// Drawing and printing of a cell: background, selection and focus, fixed
// edges, image-list image, sort arrow and the content of each value kind;
// and the off-screen surface the grid paints through.
#include <afxcmn.h>
#include <wndscale.h>
#include <zkimagelist.h>

#include "GridCell.h"
#include "GridCtrl.h"
#include "GridInternal.h"
#include "MemDC.h"
#include "StringOpr.h"
#include "TableGlobeInfo.h"
#include "WndOpr.h"

namespace {

// Paints a cell on screen and on paper, and supplies the buffer surface for the screen. On screen,
// Draw calls OnDraw, which saves the device context and fills the background, then adds edges,
// image and sort arrow, then draws the content by value kind, and finally restores the context.
// PrintCell takes its own way through background and frame but shares the content helpers. Image
// cells keep a rendered bitmap with a stale flag, used by both ways, so the costly rendering is
// done only when the flag is set. The rectangle shrinks from step to step, which makes the order
// of the steps matter.
const COLORREF kImageFocusColor = RGB(0, 255, 128);
// A selected rich-text cell's background.
const COLORREF kLightSelectionColor = RGB(200, 200, 255);


// The raised frame of a fixed cell.
void DrawRaisedFrame(CDC* pDC, const CRect& rect) {
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHIGHLIGHT));
  CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
  CPen* pOldPen = pDC->SelectObject(&light);
  pDC->MoveTo(rect.right, rect.top);
  pDC->LineTo(rect.left, rect.top);
  pDC->LineTo(rect.left, rect.bottom);
  // The dark lines come second and start at the top right corner, so that shared pixel ends up
  // dark. LineTo leaves out its end point.
  pDC->SelectObject(&dark);
  pDC->MoveTo(rect.right, rect.top);
  pDC->LineTo(rect.right, rect.bottom);
  pDC->LineTo(rect.left, rect.bottom);
  // Both pens are destroyed on return and must not still be selected then.
  pDC->SelectObject(pOldPen);
}

// The image-list image of a cell; its rectangle when the list knows it.
BOOL CellImageInfo(CGridCtrl* pGrid, int nImage, CRect& rcImage) {
  IMAGEINFO info;
  // A negative index means no image. A missing list or an index unknown to it gives the same
  // FALSE, with rcImage untouched.
  if (!pGrid->GetImageList() || nImage < 0 || !pGrid->GetImageList()->GetImageInfo(nImage, &info)) return FALSE;
  rcImage = info.rcImage;
  return TRUE;
}

// Colour mode of the preview renderer from the colour and background flags.
int PreviewColourMode(int nColor, int nWOrB) {
  // Modes 0 and 1 are with colour, 2 and 3 without. The background flag picks the even one when it
  // is exactly 1, so no colour and a flag of 0 gives 3.
  if (nWOrB == 1) return nColor ? 0 : 2;
  return nColor ? 1 : 3;
}

int Trunc(double v) { return (int)v; }

}  // namespace

// --- the preview cache ----------------------------------------------------------------------------------
// Renders the preview record into m_bmpPreview at the size of rect.
static void RenderPreview(CDC* pDC, CBitmap& bmp, const ImageSetup& setup, int nHAlign, int nVAlign, const CRect& rect,
                          int nColourMode, BOOL bWiden) {
  // A scale of zero, a negative one or one below 0.0001 counts as unset and becomes 1.
  double scale = setup.m_dScale < 0.0001 ? 1.0 : setup.m_dScale;
  JRect window = setup.m_bUseImageRect ? setup.m_aImage.GetRect() : setup.m_rect;
  // The old bitmap has to go first, since the object can hold only one handle. If the new one
  // cannot be made the object stays empty, and CopyPreview then draws nothing.
  bmp.DeleteObject();
  CDC memDC;
  if (!bmp.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height()) || !memDC.CreateCompatibleDC(pDC)) return;
  CBitmap* pOld = memDC.SelectObject(&bmp);
  if (bWiden) {
    // Adds a margin of 5 percent of the shorter side all round: a window of 200 by 100 grows by 5
    // on each side to 210 by 110.
    double w = window.right - window.left, h = window.bottom - window.top;
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    double m = 0.05 * (w < h ? w : h);
    window = JRect(window.left - m, window.top - m, window.right + m, window.bottom + m);
  }
  setup.m_aImage.Draw(&memDC, JRect(0, 0, rect.Width(), rect.Height()), window, nHAlign, nVAlign, scale, 1000.0,
                      nColourMode, nullptr);
  // The bitmap must leave this context before it can be selected into the one CopyPreview makes.
  memDC.SelectObject(pOld);
}

static void CopyPreview(CDC* pDC, CBitmap& bmp, const CRect& rect) {
  if (!bmp.GetSafeHandle()) return;
  CDC memDC;
  if (!memDC.CreateCompatibleDC(pDC)) return;
  CBitmap* pOld = memDC.SelectObject(&bmp);
  // Copies pixel for pixel without stretching, so the bitmap should have been rendered for a
  // rectangle of this size.
  pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
  memDC.SelectObject(pOld);
}

BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  OnDraw(pDC, nRow, nCol, rect, bEraseBkgnd);
  return TRUE;
}

// On TRUE the context is left saved and the caller must restore it to nSavedDC. On FALSE nothing
// is left to restore. The rectangle comes back smaller for a focused or drop-highlighted cell, and
// crBack holds the chosen background colour.
BOOL CGridCellBase::PaintBackground(CDC* pDC, CRect& rect, BOOL bEraseBkgnd, BOOL bLightSelection, int& nSavedDC,
                                    COLORREF& crBack) {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid || !pDC) return FALSE;
  if (rect.Width() <= 0 || rect.Height() <= 0) return FALSE;

  nSavedDC = pDC->SaveDC();
  pDC->SetBkMode(TRANSPARENT);
  COLORREF crText = 0;
  crBack = 0;
  if (!GridCellColours(this, crText, crBack, bEraseBkgnd)) {
    pDC->RestoreDC(nSavedDC);
    return FALSE;
  }

  const BOOL bLines = pGrid->GetGridLines() != GVL_NONE;
  if (IsFocused() || IsDropHighlighted()) {
    if (IsSelected()) {
      crBack = bLightSelection ? kLightSelectionColor : ::GetSysColor(COLOR_HIGHLIGHT);
      crText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      // The highlight has to be painted even when no erase was asked for, or the highlight text
      // colour would stand on the old background.
      bEraseBkgnd = TRUE;
    }
    // With (0,0,100,20) the rectangle grows to (0,0,101,21) while the fill still covers 100 by 20.
    // With grid lines it shrinks back before the focus frame is drawn, without them only
    // afterwards. Both ways end at (0,1,99,19) for the content, clear of the frame.
    rect.right++;
    rect.bottom++;
    if (bEraseBkgnd) {
      const CRect rcFill(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
      if (bLightSelection) {
        pDC->FillSolidRect(rcFill, crBack);
      } else {
        CBrush brush;
        if (brush.CreateSolidBrush(crBack)) pDC->FillRect(rcFill, &brush);
      }
    }
    CRect rcOuter(rect.left - 1, rect.top - 1, rect.right, rect.bottom);
    if (bLines) {
      rect.right--;
      rect.bottom--;
    }
    if (pGrid->GetFrameFocusCell()) {
      CBrush brush;
      // Image cells get a double frame in a colour of its own, one pixel apart at the left and
      // top. Other kinds get a single frame in the text colour.
      if (GetType() == GVK_IMAGE) {
        if (brush.CreateSolidBrush(kImageFocusColor)) {
          pDC->FrameRect(rcOuter, &brush);
          pDC->FrameRect(rect, &brush);
        }
      } else if (brush.CreateSolidBrush(crText)) {
        pDC->FrameRect(rect, &brush);
      }
    }
    pDC->SetTextColor(crText);
    if (!bLines) {
      rect.right--;
      rect.bottom--;
    }
    rect.top++;
    rect.right--;
    rect.bottom--;
  } else if (IsSelected()) {
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_HIGHLIGHT));
    pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    if (bLightSelection) {
      // the light fill inside a highlight line along the right and bottom edges
      crBack = kLightSelectionColor;
      pDC->FillSolidRect(CRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1), crBack);
    }
  } else {
    if (bEraseBkgnd) {
      CRect rcFill = rect;
      // The fill reaches one pixel further right and down for these cells: a width of 100 is
      // filled as 101.
      if (bLightSelection || IsMerged()) {
        rcFill.right++;
        rcFill.bottom++;
      }
      if (bLightSelection) {
        pDC->FillSolidRect(rcFill, crBack);
      } else {
        CBrush brush;
        if (brush.CreateSolidBrush(crBack)) pDC->FillRect(rcFill, &brush);
      }
    }
    pDC->SetTextColor(crText);
  }
  return TRUE;
}

BOOL CGridCellBase::OnDraw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  // Recorded before any early return, so hidden cells are noted too. DrawTextContent later takes
  // its slanted lines from this full rectangle.
  m_idLastDraw = CCellID(nRow, nCol);
  m_rcLastDraw = rect;
  const CRect rcCell = rect;
  // A hidden cell is skipped, except one that is merged, which still has to paint.
  if (m_bHidden && !IsMerged()) return TRUE;
  int nSavedDC = 0;
  COLORREF crBack = 0;
  if (!PaintBackground(pDC, rect, bEraseBkgnd, FALSE, nSavedDC, crBack)) return FALSE;

  DrawDecorations(pDC, nRow, nCol, rect, FALSE);

  switch (GetType()) {
    case GVK_IMAGE: {
      if (m_bPreviewStale) {
        int h, v;
        CWndOpr::TurnDlgAlignToCad(GetFormat(), h, v);
        // Goes back to the untouched cell rectangle, so the size of the bitmap does not depend on
        // focus frame or edges. One pixel is kept free on each side.
        rect = rcCell;
        if (rect.Height() != 0 && rect.Width() != 0) {
          rect.DeflateRect(1, 1);
          m_bPreviewStale = 0;
          RenderPreview(pDC, m_bmpPreview, PreImage(), h, v, rect, PreviewColourMode(m_nImageColor, m_nImageWOrB),
                        TRUE);
        }
      }
      CopyPreview(pDC, m_bmpPreview, rect);
      break;
    }
    case GVK_COLORINDEX: DrawColorIndex(pDC, rect, TRUE); break;
    case GVK_SHXFONT: DrawFontName(pDC, rect, TRUE); break;
    default: DrawTextContent(pDC, rect); break;
  }
  // Also undoes the text colour and the font that the steps above selected without putting the old
  // ones back.
  pDC->RestoreDC(nSavedDC);
  return TRUE;
}

void CGridCellBase::DrawColorIndex(CDC* pDC, CRect rect, BOOL bScreen) {
  GetTextRect(rect);
  CString text = GetText();
  // On screen 0 and 256 are shown as words, on paper as numbers. Empty or non-numeric text reads
  // as 0 and so gets the first word too.
  if (bScreen) {
    if (_wtoi(text) == 0) text = L"随块";
    if (_wtoi(text) == 256) text = L"随层";
  }
  COLORREF color = GetRGBByIndex(_wtoi(text), 0);
  CBrush brush(color);
  CBrush* pOldBrush = pDC->SelectObject(&brush);
  // on screen the swatch and its gaps grow with the screen's scale, as the text does
  auto px = [bScreen](int n) { return bScreen ? ZkScreenFromLogical(n) : n; };
  // In logical units the swatch runs from 2 to 19, 17 wide, and the text starts at 23, leaving a
  // gap of 4. Printing uses these numbers unscaled.
  CRect swatch(rect.left + px(2), rect.top + px(3), rect.left + px(19), rect.bottom - px(3));
  pDC->Rectangle(swatch);
  pDC->SelectObject(pOldBrush);
  // A selected cell has a dark highlight behind the swatch on screen, so its frame is white there
  // and black elsewhere.
  CBrush frame(bScreen && IsSelected() ? RGB(255, 255, 255) : RGB(0, 0, 0));
  pDC->FrameRect(swatch, &frame);
  pDC->TextOut(rect.left + px(23), rect.top + px(2), text);
}

// The font icons of bitmap 217, each 15 pixels wide at 96 dots an inch.
BOOL GridLoadFontIcons(CImageList& list) {
  // The loaded bitmap belongs to this function and is released whether or not the list could be
  // made.
  HBITMAP hBitmap = ::LoadBitmap(GorselInstance(), MAKEINTRESOURCE(IDB_GRID_FONTICONS));
  if (!hBitmap) return FALSE;
  const BOOL made = ZkImageListOnScreen(list, hBitmap, 15, RGB(255, 0, 255));
  ::DeleteObject(hBitmap);
  return made;
}

// The icon width of 15 plus a gap of 3, scaled for the screen. DrawFontName moves its text right
// by this much.
int GridFontIconRoom() { return ZkScreenFromLogical(18); }

void CGridCellBase::DrawFontName(CDC* pDC, CRect rect, BOOL bScreen) {
  CImageList icons;
  BOOL bIcons = GridLoadFontIcons(icons);
  GetTextRect(rect);
  CString name = GetText();
  name.MakeUpper();
  // Declared outside the branch because the font must live until the text is drawn. It is
  // deselected at the end, before it is destroyed.
  CFont face;
  CFont* pOldFont = NULL;
  // The upper-case copy serves only these tests; the name is drawn as stored. Names with .SHX, and
  // on screen the placeholder, take the first icon and keep the current font, while others take
  // the second icon and are shown in their own face.
  if (name.Find(L".SHX") >= 0 || (bScreen && name == L"<未使用>")) {
    if (bIcons) icons.Draw(pDC, 0, CPoint(rect.left, rect.top + ZkScreenFromLogical(3)), ILD_TRANSPARENT);
  } else {
    // Without a font record the height is 0, which lets the system choose its default height.
    LOGFONT* plf = GetFont();
    if (face.CreateFont(plf ? plf->lfHeight : 0, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, GetText()))
      pOldFont = pDC->SelectObject(&face);
    if (bIcons) icons.Draw(pDC, 1, CPoint(rect.left, rect.top + ZkScreenFromLogical(3)), ILD_TRANSPARENT);
  }
  rect.top--;
  rect.left += GridFontIconRoom();
  pDC->DrawText(GetText(), -1, rect, GetFormat());
  if (pOldFont) pDC->SelectObject(pOldFont);
}

// Text split by "-||-" into two or three parts becomes a heading cell with slanted lines. Any
// other number of parts is drawn as one plain text.
void CGridCellBase::DrawTextContent(CDC* pDC, CRect rect) {
  GetTextRect(rect);
  CString text = GetViewText();
  DWORD nFormat = GetFormat();
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L"-||-", parts);
  // The lines must reach the real corners of the cell, so they use the recorded rectangle, not the
  // one already reduced by edges and margin.
  const double L = m_rcLastDraw.left, T = m_rcLastDraw.top, R = m_rcLastDraw.right, B = m_rcLastDraw.bottom;
  CGridCtrl* pGrid = GetGrid();
  if (parts.GetSize() == 2 || parts.GetSize() == 3) {
    CPen pen(PS_SOLID, 0, pGrid->GetGridLineColor());
    CPen* pOldPen = pDC->SelectObject(&pen);
    if (parts.GetSize() == 2) {
      pDC->MoveTo((int)L, (int)T);
      pDC->LineTo((int)R, (int)B);
      pDC->SelectObject(pOldPen);
      // For a cell of 90 by 30 at the origin, the first part goes right-aligned into (30,0,87,20)
      // above the diagonal and the second left-aligned into (4,10,60,30) below it. The rectangles
      // overlap, so long texts can meet.
      DrawPartText(pDC, parts[0], 6, CRect(Trunc(2 * L / 3 + R / 3), (int)T, (int)R - 3, Trunc(T / 3 + 2 * B / 3)));
      DrawPartText(pDC, parts[1], 4, CRect((int)L + 4, Trunc(2 * T / 3 + B / 3), Trunc(L / 3 + 2 * R / 3), (int)B));
    } else {
      pDC->MoveTo((int)L, (int)T);
      pDC->LineTo((int)R, Trunc(2 * T / 5 + 3 * B / 5));
      pDC->MoveTo((int)L, (int)T);
      pDC->LineTo(Trunc(2 * R / 3 + L / 3), (int)B);
      pDC->SelectObject(pOldPen);
      // For 90 by 30 the lines run from the corner to (90,18) and (60,30). The parts get
      // (30,2,87,15) at the upper right, (36,10,90,30) between the lines and (4,12,45,26) at the
      // lower left.
      DrawPartText(pDC, parts[0], 2, CRect(Trunc(2 * L / 3 + R / 3), (int)T + 2, (int)R - 3, Trunc(T / 2 + B / 2)));
      DrawPartText(pDC, parts[1], 5, CRect(Trunc(3 * L / 5 + 2 * R / 5), Trunc(2 * T / 3 + B / 3), (int)R, (int)B));
      DrawPartText(pDC, parts[2], 8, CRect((int)L + 4, Trunc(3 * T / 5 + 2 * B / 5), Trunc(L / 2 + R / 2), (int)B - 4));
    }
    return;
  }
  DrawPartText(pDC, text, (int)nFormat, rect);
}

// DrawText centres only single lines vertically: multi-line texts are placed by hand.
// The heading edges, the font, the image and the sort arrow of a cell being
// drawn; the rectangle shrinks by what they take.
void CGridCellBase::DrawDecorations(CDC* pDC, int nRow, int nCol, CRect& rect, BOOL bShrinkByMargin) {
  CGridCtrl* pGrid = GetGrid();
  if (IsFixed() && pGrid->GetGridLines() != GVL_NONE) {
    CCellID focus = pGrid->GetFocusCell();
    if (pGrid->GetTrackFocusCell() && pGrid->IsValid(focus) && (focus.row == nRow || focus.col == nCol)) {
      // DrawEdge stays inside its rectangle while DrawRaisedFrame draws on the right and bottom
      // coordinates themselves. Growing by one puts both kinds of edge on the same pixels.
      rect.right++;
      rect.bottom++;
      pDC->DrawEdge(rect, BDR_SUNKENINNER, BF_RECT);
      rect.DeflateRect(1, 1);
    } else {
      DrawRaisedFrame(pDC, rect);
      rect.DeflateRect(1, 1);
    }
  }

  // When printing, the font already selected is kept.
  if (!pDC->IsPrinting()) {
    CFont* pFont = GetFontObject();
    if (pFont) pDC->SelectObject(pFont);
  }

  const int nMargin = (int)GetMargin();
  if (bShrinkByMargin) rect.DeflateRect(nMargin, 0);
  CRect rcImage;
  if (CellImageInfo(pGrid, GetImage(), rcImage)) {
    int w = rcImage.right - rcImage.left + 1, h = rcImage.bottom - rcImage.top + 1;
    // The image is drawn only if it fits, with twice the margin allowed as slack in both
    // directions.
    if (rect.left + w <= rect.right + 2 * nMargin && rect.top + h <= rect.bottom + 2 * nMargin)
      pGrid->GetImageList()->Draw(pDC, GetImage(), rect.TopLeft(), ILD_NORMAL);
  }

  if (nRow == 0 && nCol == pGrid->GetSortColumn()) {
    CSize size;
    ::GetTextExtentPoint32(pDC->m_hAttribDC, L"M", 1, &size);
    // The arrow is as high as a letter less 4, and limited by the cell: a letter height of 16
    // gives 12, but in a cell 10 high it becomes 6.
    int s = size.cy - 4;
    if (s >= rect.Height()) s = rect.Height() - 4;
    LOGFONT* plf = GetFont();
    // An escapement of 900 tenths of a degree is text turned upright. The arrow is then centred
    // and takes no width from the text.
    BOOL bVertical = plf && plf->lfEscapement == 900;
    if (rect.left + s < rect.right + 2 * nMargin) {
      int base = rect.bottom - 2 - s;
      int x = bVertical ? (rect.right + rect.left - s) / 2 : rect.right - s;
      CPen light(PS_SOLID, 0, ::GetSysColor(COLOR_3DHIGHLIGHT));
      CPen dark(PS_SOLID, 0, ::GetSysColor(COLOR_3DSHADOW));
      // A light triangle shifted by one pixel goes first and the dark one over it, for a raised
      // look. In (0,0,100,20) with size 12 the dark ascending arrow has its tip at (94,6) and its
      // base from (88,18) to (100,18).
      CPen* pOldPen = pDC->SelectObject(&light);
      if (pGrid->GetSortAscending()) {
        pDC->MoveTo(x + 1, base + s + 1);
        pDC->LineTo(x + s / 2 + 1, base + 1);
        pDC->LineTo(x + s + 1, base + s + 1);
        pDC->LineTo(x + 1, base + s + 1);
        pDC->SelectObject(&dark);
        pDC->MoveTo(x, base + s);
        pDC->LineTo(x + s / 2, base);
        pDC->LineTo(x + s, base + s);
        pDC->LineTo(x, base + s);
      } else {
        pDC->MoveTo(x + 1, base + 1);
        pDC->LineTo(x + s / 2 + 1, base + s + 1);
        pDC->LineTo(x + s + 1, base + 1);
        pDC->LineTo(x + 1, base + 1);
        pDC->SelectObject(&dark);
        pDC->MoveTo(x, base);
        pDC->LineTo(x + s / 2, base + s);
        pDC->LineTo(x + s, base);
        pDC->LineTo(x, base);
      }
      pDC->SelectObject(pOldPen);
      if (!bVertical) rect.right -= s;
    }
  }
}

BOOL CGridCellBase::DrawPartText(CDC* pDC, CString text, int nFormat, CRect rect) {
  // DT_VCENTER is 4 and DT_BOTTOM is 8, and 0, 1 or 2 is added for left, centre or right. That
  // gives 4 to 6 and 8 to 10; 7 is no such sum. A format with further flags is larger and goes
  // straight to DrawText.
  if (nFormat >= 4 && nFormat <= 10 && nFormat != 7) {
    SIZE size;
    ::GetTextExtentPoint32(pDC->m_hAttribDC, text, text.GetLength(), &size);
    CStringArray lines;
    int n = text.IsEmpty() ? 0 : 1;
    if (CStringOpr::SpliteStrToAry(text, L"\r\n", lines)) n = (int)lines.GetSize();
    // The extent call ignores line breaks, so its height is that of one line. Three lines of 16
    // make 48, which in a rectangle from 0 to 100 is centred at 26 to 74, or put at 52 to 100 for
    // bottom alignment.
    int h = n * size.cy;
    CRect draw;
    if (nFormat <= 6) {
      draw.SetRect(rect.left, (rect.top + rect.bottom - h) / 2, rect.right, (rect.top + rect.bottom + h) / 2);
      // Text taller than the cell starts at the upper edge, so its first lines stay visible and
      // the end is cut off.
      if (draw.top < rect.top) draw.top = rect.top;
      if (draw.bottom > rect.bottom) draw.bottom = rect.bottom;
      // A very narrow rectangle is widened by 8 on both sides, so a width of 3 becomes 19 and some
      // text can still show.
      if (draw.Width() < 10 && !text.IsEmpty()) draw.InflateRect(8, 0);
    } else {
      draw.SetRect(rect.left, rect.bottom - h, rect.right, rect.bottom);
      if (draw.top < rect.top) draw.top = rect.top;
    }
    pDC->DrawText(text, -1, draw, nFormat);
    return TRUE;
  }
  pDC->DrawText(text, -1, rect, nFormat);
  return TRUE;
}

BOOL CGridCellBase::PrintCell(CDC* pDC, int nRow, int nCol, CRect rect) {
  if (m_bHidden && !IsMerged()) return TRUE;
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid || !pDC) return FALSE;
  if (rect.Width() < 1 || rect.Height() < 1) return FALSE;
  int nSavedDC = pDC->SaveDC();
  pDC->SetBkMode(TRANSPARENT);
  // The outline is drawn one pixel outside the cell, so neighbouring cells share their border
  // lines.
  rect.InflateRect(1, 1);
  pDC->Rectangle(rect);
  rect.DeflateRect(1, 1);

  COLORREF crText = RGB(0, 0, 0);
  if (pGrid->GetShadedPrintOut()) {
    CGridCellBase* pDefCell = GetDefaultCell();
    if (!pDefCell) {
      pDC->RestoreDC(nSavedDC);
      return FALSE;
    }
    COLORREF crBack;
    if (IsFixed()) crBack = GetBackClr() == CLR_DEFAULT ? pDefCell->GetBackClr() : GetBackClr();
    else crBack = (GetBackClr() == CLR_DEFAULT || GetBackClr() == pDefCell->GetBackClr()) ? CLR_DEFAULT : GetBackClr();
    crText = GetTextClr() == CLR_DEFAULT ? pDefCell->GetTextClr() : GetTextClr();
    // On a two-colour device unfilled cells get darker text, each channel weighted by its share of
    // brightness: white becomes (76,150,28).
    if (pDC->GetDeviceCaps(NUMCOLORS) == 2 && crBack == CLR_DEFAULT)
      crText = RGB((int)(GetRValue(crText) * 0.3), (int)(GetGValue(crText) * 0.59), (int)(GetBValue(crText) * 0.11));
    if (crBack != CLR_DEFAULT) pDC->FillSolidRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), crBack);
  }
  pDC->SetTextColor(crText);
  CFont* pFont = GetFontObject();
  if (pFont) pDC->SelectObject(pFont);
  if (pGrid->GetGridLines() != GVL_NONE && IsFixed()) {
    DrawRaisedFrame(pDC, rect);
    rect.DeflateRect(1, 1);
  }
  const int nMargin = (int)GetMargin();
  rect.DeflateRect(nMargin, 0);
  CRect rcImage;
  if (CellImageInfo(pGrid, GetImage(), rcImage)) {
    pGrid->GetImageList()->Draw(pDC, GetImage(), rect.TopLeft(), ILD_NORMAL);
    // The content moves right past the image: an image 16 wide with a margin of 3 takes 19 pixels.
    rect.left += rcImage.right - rcImage.left + nMargin;
  }
  switch (GetType()) {
    case GVK_IMAGE: {
      const ImageSetup& setup = PreImage();
      // Here a preview needs image data as well as the stale flag, and its window is not widened
      // by the margin used on screen.
      if (m_bPreviewStale && setup.m_aImage.GetSize() > 0 && rect.Width() > 0 && rect.Height() > 0) {
        int h, v;
        CWndOpr::TurnDlgAlignToCad(GetFormat(), h, v);
        m_bPreviewStale = 0;
        RenderPreview(pDC, m_bmpPreview, setup, h, v, rect, PreviewColourMode(m_nImageColor, m_nImageWOrB), FALSE);
      }
      CopyPreview(pDC, m_bmpPreview, rect);
      break;
    }
    case GVK_COLORINDEX: DrawColorIndex(pDC, rect, FALSE); break;
    case GVK_SHXFONT: DrawFontName(pDC, rect, FALSE); break;
    default: {
      GetTextRect(rect);
      DWORD nFormat = GetFormat();
      if ((nFormat >= 4 && nFormat <= 6) || (nFormat >= 8 && nFormat <= 10)) DrawPartText(pDC, GetText(), nFormat, rect);
      else pDC->DrawText(GetText(), -1, rect, nFormat);
      break;
    }
  }
  pDC->RestoreDC(nSavedDC);
  (void)nRow;
  (void)nCol;
  return TRUE;
}

// --- the off-screen surface ---------------------------------------------------------------------------------
CMemDC::CMemDC(CDC* pDC) : m_pOldBmp(NULL), m_pTargetDC(pDC), m_bBuffered(FALSE) {
  // Only screen output is buffered; a printer context is drawn on directly.
  m_bBuffered = pDC && !pDC->IsPrinting();
  if (m_bBuffered) {
    pDC->GetClipBox(&m_rcClip);
    CreateCompatibleDC(pDC);
    m_bmpBuffer.CreateCompatibleBitmap(pDC, m_rcClip.Width(), m_rcClip.Height());
    m_pOldBmp = SelectObject(&m_bmpBuffer);
    // Moves the origin so that callers can keep the target's coordinates: with a clip box starting
    // at 50, x = 50 lands on the buffer's first column. The fill below uses the same coordinates
    // and so has to follow.
    SetWindowOrg(m_rcClip.left, m_rcClip.top);
    FillSolidRect(m_rcClip, ::GetBkColor(pDC->m_hAttribDC));
  } else if (pDC) {
    // Borrows the target's handles, so drawing on this object goes straight to the printer.
    m_bPrinting = pDC->m_bPrinting;
    m_hDC = pDC->m_hDC;
    m_hAttribDC = pDC->m_hAttribDC;
  }
}

CMemDC::~CMemDC() {
  if (m_bBuffered) {
    // Source and target use the same coordinates because of the shifted window origin.
    m_pTargetDC->BitBlt(m_rcClip.left, m_rcClip.top, m_rcClip.Width(), m_rcClip.Height(), this, m_rcClip.left,
                        m_rcClip.top, SRCCOPY);
    // The buffer bitmap is destroyed before the context itself and must not be selected at that
    // moment.
    SelectObject(m_pOldBmp);
  } else {
    // The handles belong to the target. Left in place, they would be deleted by the CDC destructor
    // while their owner still uses them.
    m_hDC = m_hAttribDC = NULL;
  }
}
