// Tables recognised from drawn lines and texts.
#include "PickTable.h"

#include <JSysVar.h>

#include <cmath>

// Turns axis-parallel lines and texts into rows, columns, merged runs and cell contents. Lines are
// first sorted and grouped by position, and the gaps between groups become row heights and column
// widths. Crossings then record which grid segments leave each point, and a missing segment
// between neighbours becomes a merged run. The runs must be in the table before the cells are
// made, since the grid used to place texts is built from that table. m_dPrecision is the tolerance
// for positions throughout, and the line groups are heap arrays that Reset deletes.
void sLineGroupArray::Reset() {
  for (INT_PTR i = 0; i < GetSize(); i++) delete GetAt(i);
  RemoveAll();
}

CPickTable::CPickTable() : m_bFrame(1), m_dPrecision(0.01) {
  CJSysVar::GetVar(L"SYS_MK_PRECISON", m_dPrecision);
}

// The precision comes from o through the assignment, not from the system variable, so a copy
// groups lines as its source does.
CPickTable::CPickTable(const CPickTable& o) : CDrawTable(o), m_bFrame(1), m_dPrecision(0.01) { *this = o; }

CPickTable& CPickTable::operator=(const CPickTable& o) {
  if (this == &o) return *this;
  CDrawTable::operator=(o);
  m_bFrame = o.m_bFrame;
  m_ptOrigin = o.m_ptOrigin;
  m_aPicked = o.m_aPicked;
  m_aImage1 = o.m_aImage1;
  m_aImage2 = o.m_aImage2;
  m_aImage3 = o.m_aImage3;
  m_aImage4 = o.m_aImage4;
  m_dPrecision = o.m_dPrecision;
  return *this;
}

int CPickTable::PickTable(CTableParam& table, JImageArray& items) {
  const double tol = m_dPrecision;
  sLineArray hor, ver;
  sPickTextArray texts;
  for (INT_PTR i = 0; i < items.GetSize(); i++) {
    const JImage* image = items[i];
    if (!image) continue;
    const CString kind = image->IsA();
    if (kind == L"LINE") {
      const JLine* line = static_cast<const JLine*>(image);
      const JPoint3d& q = line->m_ptStart;
      const JPoint3d& p = line->m_ptEnd;
      const double dx = std::fabs(q.x - p.x), dy = std::fabs(q.y - p.y);
      sLine l;
      // A line must be longer than the tolerance in one direction and shorter in the other;
      // slanted lines and mere dots are dropped. Vertical lines start at their upper end and
      // horizontal ones at their left end, which the direction flags in AnalyseLineAndArr rely on.
      if (dx < tol && dy > tol) {
        l.dPos = q.x;
        l.dStart = q.y > p.y ? q.y : p.y;
        l.dEnd = q.y > p.y ? p.y : q.y;
        ver.Add(l);
      } else if (dx > tol && dy < tol) {
        l.dPos = q.y;
        l.dStart = q.x < p.x ? q.x : p.x;
        l.dEnd = q.x < p.x ? p.x : q.x;
        hor.Add(l);
      }
    } else if (kind == L"TEXT") {
      const JText* text = static_cast<const JText*>(image);
      JRect ext = text->m_rect.isValid() ? text->m_rect : text->GetRect();
      sPickText t;
      t.pt = text->m_ptInsert;
      t.ptMin = ext.minPoint();
      t.ptMax = ext.maxPoint();
      t.nHAlign = text->m_nHAlign;
      t.nVAlign = text->m_nVAlign;
      t.sText = text->m_sText;
      t.dHeight = text->m_dHeight;
      texts.Add(t);
    }
  }
  return PickTable(table, hor, ver, texts);
}

// Returns 0 with the table untouched when either direction has no lines. Otherwise both line
// arrays come back empty, because CompositorLine consumes them; texts is left as it was.
int CPickTable::PickTable(CTableParam& table, sLineArray& horLines, sLineArray& verLines, sPickTextArray& texts) {
  m_dScale = 1.0;
  if (horLines.GetSize() == 0 || verLines.GetSize() == 0) return 0;
  // Vertical lines go first here, the reverse of this method's own order; both arrays have the
  // same type, so a swap would compile.
  AnalyseLineAndText(verLines, horLines, texts, table);
  for (INT_PTR i = 0; i < table.arRowHeight.GetSize(); i++) table.arRowHeight[i] /= m_dScale;
  for (INT_PTR i = 0; i < table.arColWidth.GetSize(); i++) table.arColWidth[i] /= m_dScale;
  for (INT_PTR r = 0; r < table.GetSize(); r++)
    for (INT_PTR c = 0; c < table[r].GetSize(); c++) table[r][c].dTextHeight /= m_dScale;
  return 1;
}

// Empties lines into a sorted copy, then groups neighbours closer than the precision. Positions
// 100, 90.005, 90 and 70, descending at 0.01, give three groups and the gaps 9.995 and 20.005,
// measured between first members. With fewer than two lines there are no groups or gaps.
int CPickTable::CompositorLine(sLineArray& lines, sLineGroupArray& groups, CDoubleArray& gaps, int ascending) {
  sLineArray sorted;
  while (lines.GetSize() > 0) {
    INT_PTR best = 0;
    for (INT_PTR i = 1; i < lines.GetSize(); i++) {
      const double a = lines[i].dPos, b = lines[best].dPos;
      if (ascending ? a < b : a > b) best = i;
    }
    sorted.Add(lines[best]);
    lines.RemoveAt(best);
  }
  if (sorted.GetSize() < 2) return 1;
  sLineArray* group = new sLineArray;
  group->Add(sorted[0]);
  for (INT_PTR i = 1; i < sorted.GetSize(); i++) {
    // Compares with the previous line, not the group's first, so a chain of small steps stays in
    // one group even when its ends are further apart than the precision.
    if (std::fabs(sorted[i].dPos - sorted[i - 1].dPos) < m_dPrecision) {
      group->Add(sorted[i]);
      continue;
    }
    groups.Add(group);
    group = new sLineArray;
    group->Add(sorted[i]);
  }
  groups.Add(group);
  for (INT_PTR g = 1; g < groups.GetSize(); g++)
    gaps.Add(std::fabs(groups[g]->GetAt(0).dPos - groups[g - 1]->GetAt(0).dPos));
  return 1;
}

// Keeps target ordered by rising x and compares x alone, as the points belong to one row line. A
// point within the precision of a held one adds its flags to it; otherwise it goes before the
// first larger x, so 45 lands between 30 and 60.
void CPickTable::MergePoint(sPtArray& target, const sPt& p) {
  INT_PTR at = target.GetSize();
  for (INT_PTR i = 0; i < target.GetSize(); i++) {
    sPt& q = target[i];
    if (std::fabs(q.pt.x - p.pt.x) < m_dPrecision) {
      q.bUp |= p.bUp;
      q.bDown |= p.bDown;
      q.bLeft |= p.bLeft;
      q.bRight |= p.bRight;
      return;
    }
    if (at == target.GetSize() && q.pt.x > p.pt.x) at = i;
  }
  target.InsertAt(at, p);
}

int CPickTable::PtArrToPtArr(sPtArray& target, sPtArray& source) {
  for (INT_PTR i = 0; i < source.GetSize(); i++) MergePoint(target, source[i]);
  return 1;
}

int CPickTable::AnalyseLineAndArr(sLine line, sLineGroupArray& verGroups, sPtArray& points) {
  const double tol = m_dPrecision;
  const JPoint3d p1(line.dStart, line.dPos, 0), p2(line.dEnd, line.dPos, 0);
  for (INT_PTR v = 0; v < verGroups.GetSize(); v++) {
    const sLineArray& group = *verGroups[v];
    for (INT_PTR i = 0; i < group.GetSize(); i++) {
      const sLine& ver = group[i];
      const JPoint3d p3(ver.dPos, ver.dStart, 0), p4(ver.dPos, ver.dEnd, 0);
      JPoint3d cross(ver.dPos, line.dPos, 0);
      int result = CGeometry3D::GetLineInterSect(p1, p2, p3, p4, cross);
      // A crossing that touches an end of either line is raised to result 1, so that both lines
      // contribute their flags below.
      if (result == 0 || result == 1) {
        const JPoint3d ends[4] = {p1, p2, p3, p4};
        for (const JPoint3d& e : ends)
          if (CGeometry3D::GetLength(cross, e, 1) < tol) result = 1;
      }
      sPt p;
      p.pt = cross;
      p.nRowLine = line.nGroup;
      p.nColLine = (int)v;
      const bool horFlags = result == 1 || result == 3, verFlags = result == 1 || result == 4;
      if (horFlags) {
        // A segment leads left unless the crossing sits on the line's left end, and likewise for
        // the other directions. On a line from 0 to 60, a crossing at 60 gets bLeft but not
        // bRight.
        p.bLeft = !(std::fabs(cross.x - line.dStart) < tol);
        p.bRight = !(std::fabs(cross.x - line.dEnd) < tol);
      }
      if (verFlags) {
        p.bUp = !(std::fabs(cross.y - ver.dStart) < tol);
        p.bDown = !(std::fabs(cross.y - ver.dEnd) < tol);
      }
      MergePoint(points, p);
    }
  }
  // Fewer than two points cannot bound a cell, so the caller leaves such a line out.
  return points.GetSize() >= 2 ? 1 : 0;
}

namespace {

// One segment, or two at a right angle.
bool IsLooseEnd(const sPt& p) {
  const int n = p.Segments();
  if (n == 1) return true;
  if (n != 2) return false;
  return !((p.bUp && p.bDown) || (p.bLeft && p.bRight));
}

// Either side lacking its flag is enough. The points are matched by index, so l must mean the same
// column line in both row lines.
bool VerticalMissing(const sPtArray& upper, const sPtArray& lower, INT_PTR l) {
  return !upper[l].bDown || !lower[l].bUp;
}

bool HorizontalMissing(const sPtArray& line, INT_PTR c) { return !line[c - 1].bRight || !line[c].bLeft; }

}  // namespace

int CPickTable::AnalyseLineAndText(sLineArray& verLines, sLineArray& horLines, sPickTextArray& texts,
                                   CTableParam& table) {
  const double tol = m_dPrecision;
  sLineGroupArray horGroups, verGroups;
  CDoubleArray horGaps, verGaps;
  CompositorLine(horLines, horGroups, horGaps, 0);
  CompositorLine(verLines, verGroups, verGaps, 1);

  // Row lines: every horizontal line crossed with every vertical one.
  CArray<sPtArray, const sPtArray&> rowLines;
  for (INT_PTR g = 0; g < horGroups.GetSize(); g++) {
    sPtArray rowLine;
    sLineArray& group = *horGroups[g];
    for (INT_PTR i = 0; i < group.GetSize(); i++) {
      // Must be set before the crossing, which copies it into each point's nRowLine.
      group[i].nGroup = (int)g;
      sPtArray points;
      if (AnalyseLineAndArr(group[i], verGroups, points)) PtArrToPtArr(rowLine, points);
    }
    rowLines.Add(rowLine);
  }

  // Corners, then loose ends of inner row lines.
  JPoint3d tl, tr, bl, br;
  const INT_PTR n = rowLines.GetSize();
  if (n >= 2 && rowLines[0].GetSize() >= 2) {
    tl = rowLines[0][0].pt;
    tr = rowLines[0][rowLines[0].GetSize() - 1].pt;
  }
  if (n >= 2 && rowLines[n - 1].GetSize() >= 2) {
    bl = rowLines[n - 1][0].pt;
    br = rowLines[n - 1][rowLines[n - 1].GetSize() - 1].pt;
  }
  // Runs from the bottom up so that removing a row line does not shift those still to be visited.
  // The first and last points are kept, and at most one loose end, the rightmost inner one, goes
  // from each line.
  for (INT_PTR r = n - 2; r >= 1; r--) {
    sPtArray& line = rowLines[r];
    for (INT_PTR i = line.GetSize() - 2; i >= 1; i--) {
      if (IsLooseEnd(line[i])) {
        line.RemoveAt(i);
        break;
      }
    }
    if (line.GetSize() == 0) rowLines.RemoveAt(r);
  }

  // Nothing fills m_aPicked in the suite; an empty one checks nothing.
  if (m_aPicked.GetSize() > 0) {
    const JRect ext = m_aPicked.GetRect();
    if (std::fabs(ext.left - bl.x) > tol || std::fabs(ext.bottom - bl.y) > tol || std::fabs(ext.right - tr.x) > tol ||
        std::fabs(ext.top - tr.y) > tol)
      m_bFrame = 0;
  }
  m_ptOrigin = tl;

  // Gaps lie between groups, so four row lines make three rows. Sizes, runs and rows are all
  // appended to the table, which therefore has to arrive empty.
  table.nRow = (int)horGaps.GetSize();
  table.nCol = (int)verGaps.GetSize();
  table.arRowHeight.Append(horGaps);
  table.arColWidth.Append(verGaps);

  // Merged runs where grid segments are missing.
  for (INT_PTR u = 0; u + 1 < rowLines.GetSize(); u++) {
    const sPtArray& upper = rowLines[u];
    const sPtArray& lower = rowLines[u + 1];
    const INT_PTR end = upper.GetSize() < lower.GetSize() ? upper.GetSize() : lower.GetSize();
    for (INT_PTR l = 1; l < end;) {
      if (!VerticalMissing(upper, lower, l)) {
        l++;
        continue;
      }
      INT_PTR e = l;
      while (e < end && VerticalMissing(upper, lower, e)) e++;
      table.arHorUnion.Add(sUnion((int)u, (int)(l - 1), (int)(e - 1)));
      l = e + 1;
    }
  }
  const INT_PTR top = rowLines.GetSize() > 0 ? rowLines[0].GetSize() : 0;
  for (INT_PTR c = 1; c < top; c++) {
    for (INT_PTR l = 1; l < rowLines.GetSize() && c < rowLines[l].GetSize();) {
      if (!HorizontalMissing(rowLines[l], c)) {
        l++;
        continue;
      }
      INT_PTR e = l;
      while (e < rowLines.GetSize() && c < rowLines[e].GetSize() && HorizontalMissing(rowLines[e], c)) e++;
      table.arVerUnion.Add(sUnion((int)(c - 1), (int)(l - 1), (int)(e - 1)));
      l = e + 1;
    }
  }

  // Cells from the grid of what was found.
  rowLines.RemoveAll();
  CDrawTableParam param;
  TurnDlgParamToPt(table, param);
  const int rows = param.m_nRows, cols = param.m_nCols;
  for (int o = 0; o < rows; o++) {
    RowCell row;
    for (int l = 0; l < cols; l++) {
      sCellText cell;
      const sPt& p = param.m_aPoint[o][l];
      // Both segments leave the upper left corner of a cell or merged area. Cells covered by a
      // merge fail this test and keep a default cell, so each row still gets cols cells.
      if (p.bRight && p.bDown) {
        // Walks right to the next point with a segment down, then down to the next with a segment
        // right. With four columns and columns 1 and 2 merged, l = 1 gives m = 3. Stopping at cols
        // and rows stays on the grid's outer points.
        int m = l + 1;
        while (m < cols && !param.m_aPoint[o][m].bDown) m++;
        int k = o + 1;
        while (k < rows && !param.m_aPoint[k][l].bRight) k++;
        const JPoint3d corner = param.m_aPoint[k][m].pt;
        // Adding the origin, the top left crossing, brings grid points back to the drawing
        // coordinates of the texts.
        AnalyseText(p.pt + m_ptOrigin, corner + m_ptOrigin, texts, cell, table);
      }
      row.Add(cell);
    }
    table.Add(row);
  }
  return 1;
}

int CPickTable::AnalyseText(JPoint3d topLeft, JPoint3d bottomRight, sPickTextArray& texts, sCellText& cell,
                            CTableParam&) {
  const double tol = m_dPrecision;
  cell.nKind = 0;
  cell.sText.Empty();
  cell.dTextHeight = 3.0;
  cell.m_nHAlign = 1;
  cell.m_nVAlign = 1;
  sPickTextArray candidates;
  for (INT_PTR i = 0; i < texts.GetSize(); i++) {
    const JPoint3d& p = texts[i].pt;
    // The insertion point decides, strictly inside the area with y growing upward; a text inserted
    // on a border belongs to no cell.
    if (topLeft.x < p.x && p.x < bottomRight.x && bottomRight.y < p.y && p.y < topLeft.y) candidates.Add(texts[i]);
  }
  bool first = true;
  while (candidates.GetSize() > 0) {
    // Picks the next text in reading order, treating heights within about 2.0 drawing units as one
    // text line. From (10, 100), (5, 99) and (0, 90) it takes the second, the first, then the
    // third. They are joined with nothing between them, and the first one picked sets the cell's
    // text height.
    INT_PTR pick = 0;
    for (INT_PTR i = 1; i < candidates.GetSize(); i++) {
      const JPoint3d& c = candidates[i].pt;
      const JPoint3d& p = candidates[pick].pt;
      if (c.y >= p.y + 2.0 + tol)
        pick = i;  // an upper text line
      else if (c.y > p.y - 2.0 && c.x < p.x)
        pick = i;  // the same text line, further left
    }
    if (first) cell.dTextHeight = candidates[pick].dHeight;
    first = false;
    CString joined;
    joined.Format(L"%s%s", (LPCWSTR)cell.sText, (LPCWSTR)candidates[pick].sText);
    cell.sText = joined;
    candidates.RemoveAt(pick);
  }
  return 1;
}
