// Tables drawn as lines, texts and blocks.
#include "DrawTable.h"

#include <StringOpr.h>

#include <cmath>

sPtArray::sPtArray(const sPtArray& o) : CArray<sPt, const sPt&>() { Copy(o); }

sPtArray& sPtArray::operator=(const sPtArray& o) {
  if (this != &o) Copy(o);
  return *this;
}

CDrawTableParam::CDrawTableParam(const CDrawTableParam& o) : m_nRows(0), m_nCols(0) { *this = o; }

CDrawTableParam& CDrawTableParam::operator=(const CDrawTableParam& o) {
  if (this == &o) return *this;
  m_nRows = o.m_nRows;
  m_nCols = o.m_nCols;
  m_aRowHeight.Copy(o.m_aRowHeight);
  m_aColWidth.Copy(o.m_aColWidth);
  m_aPoint.Copy(o.m_aPoint);
  return *this;
}

CDrawTable::CDrawTable() : m_dScale(1.0) {}

CDrawTable::CDrawTable(double scale) : m_dScale(scale) {}

CDrawTable::CDrawTable(const CDrawTable& o) : m_dScale(1.0) { *this = o; }

CDrawTable& CDrawTable::operator=(const CDrawTable& o) {
  if (this == &o) return *this;
  m_dScale = o.m_dScale;
  m_cOutLayer = o.m_cOutLayer;
  m_cInLayer = o.m_cInLayer;
  m_cOtherLayer = o.m_cOtherLayer;
  m_cFont = o.m_cFont;
  return *this;
}

// Builds the grid of (rows + 1) x (cols + 1) corner points, where each flag tells whether a line
// leaves the point on that side; merged ranges then clear the flags of their inner lines. Y runs
// downwards from 0: widths 20, 30 and heights 10, 5 give x 0, 20, 50 and y 0, -10, -15.
void CDrawTable::TurnDlgParamToPt(CTableParam& table, CDrawTableParam& param) {
  param.m_nRows = table.nRow;
  param.m_nCols = table.nCol;
  param.m_aRowHeight.Copy(table.arRowHeight);
  param.m_aColWidth.Copy(table.arColWidth);
  const int rows = table.nRow, cols = table.nCol;
  // Lines are appended to whatever the param already holds, so the merges below must address this
  // table's points from here on.
  const INT_PTR first = param.m_aPoint.GetSize();
  double y = 0;
  for (int r = 0; r <= rows; r++) {
    sPtArray line;
    double x = 0;
    for (int c = 0; c <= cols; c++) {
      sPt p;
      p.pt = JPoint3d(x, y, 0);
      p.bUp = r != 0;
      p.bDown = r != rows;
      p.bLeft = c != 0;
      p.bRight = c != cols;
      line.Add(p);
      // A column without a stored width adds nothing, so its two edges coincide; rows are treated
      // the same way.
      if (c < cols && c < table.arColWidth.GetSize()) x += table.arColWidth[c];
    }
    param.m_aPoint.Add(line);
    if (r < rows && r < table.arRowHeight.GetSize()) y -= table.arRowHeight[r];
  }
  auto at = [&](int r, int c) -> sPt* {
    if (r < 0 || r > rows || c < 0 || c > cols) return nullptr;
    return &param.m_aPoint[first + r][c];
  };
  for (INT_PTR i = 0; i < table.arHorUnion.GetSize(); i++) {
    const sUnion& u = table.arHorUnion[i];
    // A horizontal merge lies in row nPlace. The vertical line left of each joined column goes
    // away at both its ends: columns 1 to 3 lose the lines at points 2 and 3. Both ends must be
    // cleared, since the drawing reads flags from either side.
    for (int j = u.nStart + 1; j <= u.nEnd; j++) {
      sPt* top = at(u.nPlace, j);
      if (!top) continue;
      top->bDown = 0;
      if (sPt* below = at(u.nPlace + 1, j)) below->bUp = 0;
    }
  }
  for (INT_PTR i = 0; i < table.arVerUnion.GetSize(); i++) {
    const sUnion& u = table.arVerUnion[i];
    // A vertical merge lies in column nPlace, and the horizontal line above each joined row is
    // cleared at its left and right end.
    for (int j = u.nStart + 1; j <= u.nEnd; j++) {
      if (j < 0 || j > rows) break;
      if (sPt* left = at(j, u.nPlace)) left->bRight = 0;
      if (sPt* right = at(j, u.nPlace + 1)) right->bLeft = 0;
    }
  }
}

JImageArray CDrawTable::DrawTable(CTableParam& table, JPoint3d pt, int bNoText, int bLines, int n3, int n4) {
  JImageArray none;
  return DrawTable(table, pt, none, bNoText, bLines, n3, n4);
}

namespace {

void AddLine(JImageArray& out, const JPoint3d& a, const JPoint3d& b, const JPoint3d& at, const CString& layer) {
  JLine* line = new JLine(a + at, b + at, CString());
  line->m_sLayer = layer;
  out.Add(line);
}

// The picture of an image cell as a block scaled into its box.
JBlock* ImageBlock(const sCellText& cell, double left, double bottom, double right, double top, const JPoint3d& at) {
  JBlock* block = new JBlock(cell.cParam.sFormula, JPoint3d(), 0.0);
  double ratio = cell.m_dFillRatio;
  // Written as a negation so that a NaN ratio also falls back to 0.05.
  if (!(ratio >= 0.05)) ratio = 0.05;
  if (ratio > 1.0) ratio = 1.0;
  JRect ext = cell.m_aImage.GetRect();
  // An invalid extent becomes an empty one; the width and height are then 0 and the scale is the
  // fill ratio alone.
  if (!ext.isValid()) ext = JRect(0, 0, 0, 0);
  const double w = ext.right - ext.left, h = ext.top - ext.bottom;
  const double boxW = right - left, boxH = top - bottom;
  const double fx = std::fabs(w) > 0.001 ? boxW / w * ratio : ratio;
  const double fy = std::fabs(h) > 0.001 ? boxH / h * ratio : ratio;
  double f = fx;
  // The smaller factor keeps the proportions and fits both ways. A 200 x 50 picture in a 100 x 50
  // box at ratio 0.9 gives fx 0.45 and fy 0.9, so 0.45 is used. For a picture without height the
  // width alone decides.
  if (fx > fy && std::fabs(h) > 0.001) f = fy;
  // A box narrower or lower than its margins has a negative size and would mirror the picture; the
  // scale is 1 instead.
  if (f < 1e-7) f = 1.0;
  const double l = ext.left * f, b = ext.bottom * f, r = ext.right * f, t = ext.top * f;
  JPoint3d place(left, bottom, 0);
  // The placing point starts at the lower left. Horizontally 0 stays left, 1 centres and other
  // values go right; vertically 0 is top, 1 middle and other values stay at the bottom.
  if (cell.m_nHAlign == 1)
    place.x += (boxW - (r - l)) / 2;
  else if (cell.m_nHAlign != 0)
    place.x += boxW - (r - l);
  if (cell.m_nVAlign == 0)
    place.y += boxH - (t - b);
  else if (cell.m_nVAlign == 1)
    place.y += (boxH - (t - b)) / 2;
  block->m_ptScale = JPoint3d(f, f, f);
  // Where the block's origin goes so that its scaled lower-left lands on
  // the placing point.
  block->m_pt2 = place - JPoint3d(l, b, 0) + at;
  block->m_pt1 = JPoint3d(l, b, 0) + at;
  block->m_ptInsert = block->m_pt2;
  return block;
}

// The text a cell shows: a framed-value cell puts its text into its frame
// template ("before<<<...>>>after").
CString ShownText(const sCellText& cell) {
  if (cell.nKind != 2) return cell.sText;
  const CString& frame = cell.cParam.sFormula;
  // The marks and the text between them are replaced: the frame "R<<<x>>>mm" with the text 5 shows
  // R5mm. A missing mark, or marks in the wrong order, shows the plain text.
  const int open = frame.Find(L"<<<"), close = frame.Find(L">>>");
  if (open < 0 || close < 0 || open >= close) return cell.sText;
  CString shown;
  shown.Format(L"%s%s%s", (LPCWSTR)frame.Left(open), (LPCWSTR)cell.sText, (LPCWSTR)frame.Mid(close + 3));
  return shown;
}

}  // namespace

JImageArray CDrawTable::DrawTable(CTableParam& table, JPoint3d at, JImageArray& extra, int bNoText, int bLines, int,
                                  int) {
  JImageArray out;
  if (table.nRow <= 0 || table.nCol <= 0) return out;
  // This works on the caller's table, so any revision stays with it; only the scaling below is
  // kept to a copy.
  table.ReviseParam();
  const double s = m_dScale;
  // Sizes and text heights are scaled on the copy, since scaling the caller's table would enlarge
  // it again at every drawing.
  CTableParam model(table);
  for (INT_PTR i = 0; i < model.arRowHeight.GetSize(); i++) model.arRowHeight[i] *= s;
  for (INT_PTR i = 0; i < model.arColWidth.GetSize(); i++) model.arColWidth[i] *= s;
  for (INT_PTR r = 0; r < model.GetSize(); r++)
    for (INT_PTR c = 0; c < model[r].GetSize(); c++) model[r][c].dTextHeight *= s;
  CDrawTableParam param;
  TurnDlgParamToPt(model, param);
  const int rows = param.m_nRows, cols = param.m_nCols;
  auto P = [&](int r, int c) -> const sPt& { return param.m_aPoint[r][c]; };

  if (bLines) {
    // Neighbouring segments become one line: it opens at a point with a line only to the right and
    // closes at one with a line only to the left. In a three-column table whose middle segment is
    // merged away, that gives two lines, 0 to 1 and 2 to 3. The top and bottom edges take the
    // outer layer.
    for (int r = 0; r <= rows; r++) {
      const CString& layer = (r == 0 || r == rows) ? m_cOutLayer.m_sName : m_cInLayer.m_sName;
      bool open = false;
      JPoint3d start;
      for (int c = 0; c <= cols; c++) {
        const sPt& p = P(r, c);
        if (!open && !p.bLeft && p.bRight) {
          open = true;
          start = p.pt;
        } else if (open && !p.bRight && p.bLeft) {
          open = false;
          if (start != p.pt) AddLine(out, start, p.pt, at, layer);
        }
      }
    }
    for (int c = 0; c <= cols; c++) {
      const CString& layer = (c == 0 || c == cols) ? m_cOutLayer.m_sName : m_cInLayer.m_sName;
      bool open = false;
      JPoint3d start;
      for (int r = 0; r <= rows; r++) {
        const sPt& p = P(r, c);
        // Opening and closing are two separate tests here, so a point inside a merge, with no line
        // up or down, opens and closes at once; its equal ends then draw nothing.
        if (!open && !p.bUp) {
          open = true;
          start = p.pt;
        }
        if (open && !p.bDown) {
          open = false;
          if (start != p.pt) AddLine(out, start, p.pt, at, layer);
        }
      }
    }
  }

  for (int i = 0; i < rows; i++) {
    for (int j = 0; j < cols; j++) {
      const sPt& tl = P(i, j);
      // Only the upper-left cell of a merged range has lines both to the right and down from its
      // corner, so the cells it covers are passed over.
      if (!tl.bRight || !tl.bDown) continue;
      // The cell reaches down to the next row whose left corner has a line to the right, and
      // likewise across to the next column with a line down. A cell merged over columns 0 to 2
      // ends at point column 3.
      int k = i + 1;
      while (k < rows && !P(k, j).bRight) k++;
      int m = j + 1;
      while (m < cols && !P(i, m).bDown) m++;
      const JPoint3d TL = tl.pt, BL = P(k, j).pt, TR = P(i, m).pt;
      const sCellText& cell = model[i][j];
      // Image cells are drawn even when texts are switched off, in the cell's box less a margin of
      // one scale unit on each side.
      if (cell.nKind == 1) {
        out.Add(ImageBlock(cell, BL.x + s, BL.y + s, TR.x - s, TR.y - s, at));
        continue;
      }
      if (bNoText) continue;
      double x;
      if (cell.m_nHAlign == 0)
        x = TL.x + s;
      else if (cell.m_nHAlign == 2)
        x = TR.x - s;
      else
        x = (TL.x + TR.x) / 2;
      CStringArray lines;
      CStringOpr::SpliteStrToAry(ShownText(cell), L"\r\n", lines);
      const int n = (int)lines.GetSize();
      const double h = cell.dTextHeight;
      double y;
      // This y is for the first line; the others follow below it. Bottom alignment lifts it by n -
      // 1 steps so that the last line lands on the lower edge, and the middle lifts it by half of
      // that: 3 lines of height 3 at scale 1 are lifted by 8 or by 4.
      if (cell.m_nVAlign == 0)
        y = TL.y - s;
      else if (cell.m_nVAlign == 2)
        y = BL.y + (n - 1) * h + (n - 1) * s;
      else
        y = (TL.y + BL.y) / 2 + (n - 1) * (h + s) / 2;
      for (int l = 0; l < n; l++) {
        JText* text = new JText(JPoint3d(x, y, 0) + at, lines[l], cell.m_nHAlign, cell.m_nVAlign, CString(), 3.0, 1.0);
        text->UpdateRect();
        text->m_sLayer = m_cInLayer.m_sName;
        text->m_sFont = m_cFont.m_sStyleName;
        text->m_dHeight = m_cFont.m_dHeight * s;
        text->m_dWidthFactor = m_cFont.m_dWidthFactor;
        text->m_dRotation = 0;
        // The height and width factor given to the constructor are replaced by the font's values
        // above, so the rectangle has to be worked out again.
        text->UpdateRect();
        out.Add(text);
        y -= s + h;
      }
    }
  }
  // The extra entities go last and as they are, neither scaled nor moved by the insertion point.
  // An empty table returns earlier, without them.
  out.Append(extra);
  return out;
}
