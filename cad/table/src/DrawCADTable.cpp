// Tables drawn into a drawing: grid lines, texts, superscripts and cell images.
#include "DrawCADTable.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>

#include "AcDwgSet.h"
#include "AcEntAdd.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "AcTextStyle.h"
#include "JSysVar.h"
#include "StringOpr.h"
#include "aced.h"
#include "dbents.h"

namespace {

// Makes db the working database for the life of the guard (when it is not).
class WorkingDatabase {
 public:
  // A null db, or one that is already the working database, switches nothing, and the destructor
  // then restores nothing.
  explicit WorkingDatabase(AcDbDatabase* db) : m_saved(acdbHostApplicationServices()->workingDatabase()) {
    m_switched = db && db != m_saved;
    if (m_switched) acdbHostApplicationServices()->setWorkingDatabase(db);
  }
  ~WorkingDatabase() {
    if (m_switched) acdbHostApplicationServices()->setWorkingDatabase(m_saved);
  }

 private:
  AcDbDatabase* m_saved;
  bool m_switched;
};

// A line marked for a superscript: "{{up|" before "}}" with something between.
bool HasUpMark(const CString& line) {
  // In "A{{up|B}}C" open is 1 and close is 7, and 7 > 6 makes it a mark. In "{{up|}}" close is 5,
  // not above 5, so the empty mark stays plain text.
  const int open = line.Find(L"{{up|");
  if (open < 0) return false;
  const int close = line.Find(L"}}");
  return close > open + 5;
}

// "\A1;A{\H0.7x;\SB^;}C" for every marked part of the line.
CString UpMarkToMText(CString line) {
  // Each pass rewrites the leftmost mark and tests the line again, so several marks in one line
  // are handled one after another.
  while (HasUpMark(line)) {
    const int open = line.Find(L"{{up|");
    const int close = line.Find(L"}}");
    const CString a = line.Left(open);
    const CString b = line.Mid(open + 5, close - open - 5);
    const CString c = line.Mid(close + 2);
    line.Format(L"\\A1;%s{\\H0.7x;\\S%s^;}%s", (LPCWSTR)a, (LPCWSTR)b, (LPCWSTR)c);
  }
  return line;
}

// Splits at CR LF pairs. n breaks give n + 1 entries and an empty text gives one empty entry, so
// DrawText has at least one line to work with.
void SplitLines(const CString& text, CStringArray& lines) {
  int from = 0;
  for (;;) {
    const int at = text.Find(L"\r\n", from);
    if (at < 0) {
      lines.Add(text.Mid(from));
      return;
    }
    lines.Add(text.Mid(from, at - from));
    from = at + 2;
  }
}

}  // namespace

// Finds the block of merged cells whose top-left cell is (r, c). Returns 0 for a cell swallowed by
// a block above or to its left, since its corner then lacks a line to the right or down. The
// outputs are grid point indices, one past the last cell of the block.
int CDrawCADTableParam::CellBox(int r, int c, int& bottom, int& right) const {
  if (r < 0 || c < 0 || r >= m_nRows || c >= m_nCols || r + 1 >= m_aPoint.GetSize()) return 0;
  const sPt& p = Point(r, c);
  if (!p.bRight || !p.bDown) return 0;
  // Walks down until a line leaves the left edge to the right. For rows 0 and 1 merged, point 1
  // has no such line, so bottom becomes 2. The grid's last row ends the walk in any case.
  bottom = r + 1;
  while (bottom < m_nRows && !Point(bottom, c).bRight) bottom++;
  right = c + 1;
  while (right < m_nCols && !Point(r, right).bDown) right++;
  return 1;
}

CDrawCADTable::CDrawCADTable() : m_dScale(1.0) {}

CDrawCADTable::~CDrawCADTable() {}

// Call this before drawing: until then the scale is the constructor's 1.0 and no text style or
// layer has been looked up.
void CDrawCADTable::InitLayerAndScale(AcDbDatabase* db) {
  m_dScale = CAcDwgSet::GetPlotScale(db);
  m_idTextStyle = CAcDwgSet::GetTextStyle(MK_TEXT_STYLE, db);
  m_idTextLayer = CAcDwgSet::GetLayer(MK_LAYER_TEXT, db);
  m_idInLayer = CAcDwgSet::GetLayer(MK_LAYER_INNER, db);
  m_idOutLayer = CAcDwgSet::GetLayer(MK_LAYER_OUTER, db);
}

void CDrawCADTable::TurnDlgParamToPt(CTableParam& table, CDrawCADTableParam& grid) {
  grid.m_aPoint.RemoveAll();
  CDrawTable().TurnDlgParamToPt(table, grid);
}

// Turns a table in millimetres into one in drawing units: a row height of 8 at scale 100 becomes
// 800. The scaling is done on the copy, so drawing the same table again does not scale it twice;
// ReviseParam, however, works on the caller's table.
void CDrawCADTable::ScaledCopy(CTableParam& table, CTableParam& copy, CDrawCADTableParam& grid) {
  table.ReviseParam();
  copy = table;
  const double s = m_dScale;
  for (INT_PTR i = 0; i < copy.arRowHeight.GetSize(); i++) copy.arRowHeight[i] *= s;
  for (INT_PTR i = 0; i < copy.arColWidth.GetSize(); i++) copy.arColWidth[i] *= s;
  for (INT_PTR r = 0; r < copy.GetSize(); r++)
    for (INT_PTR c = 0; c < copy[r].GetSize(); c++) copy[r][c].dTextHeight *= s;
  TurnDlgParamToPt(copy, grid);
}

// Mode 0 joins neighbouring segments into one line, mode 1 draws a line per cell, and other values
// draw nothing in that direction. The first and last grid lines go on the outer layer, the rest on
// the inner one.
void CDrawCADTable::DrawLines(const AcGePoint3d& base, const CDrawCADTableParam& grid, int horMode, int verMode,
                              AcDbObjectIdArray& ids, AcDbDatabase* db) {
  const int rows = grid.m_nRows, cols = grid.m_nCols;
  auto at = [&](const sPt& p) { return AcGePoint3d(base.x + p.pt.x, base.y + p.pt.y, base.z + p.pt.z); };
  auto add = [&](const sPt& a, const sPt& b, AcDbObjectId layer) {
    const AcGePoint3d p = at(a), q = at(b);
    // Rows or columns of no size would give lines of no length; these are dropped.
    if (p.isEqualTo(q)) return;
    ids.append(CAcEntAdd::AddLine(p, q, layer, nullptr, db, 1.0));
  };
  if (horMode == 0 || horMode == 1) {
    for (int r = 0; r <= rows; r++) {
      const AcDbObjectId layer = (r == 0 || r == rows) ? m_idOutLayer : m_idInLayer;
      if (horMode == 1) {
        for (int c = 0; c < cols; c++)
          if (grid.Point(r, c).bRight && grid.Point(r, c + 1).bLeft) add(grid.Point(r, c), grid.Point(r, c + 1), layer);
        continue;
      }
      // A run opens at a point with a line to the right but none to the left and closes at the
      // reverse. With four columns and a gap between points 1 and 2, this gives two lines, 0 to 1
      // and 2 to 4.
      int start = -1;
      for (int c = 0; c <= cols; c++) {
        const sPt& p = grid.Point(r, c);
        if (start < 0 && p.bRight && !p.bLeft) start = c;
        else if (start >= 0 && p.bLeft && !p.bRight) {
          add(grid.Point(r, start), p, layer);
          start = -1;
        }
      }
    }
  }
  if (verMode == 0 || verMode == 1) {
    for (int c = 0; c <= cols; c++) {
      const AcDbObjectId layer = (c == 0 || c == cols) ? m_idOutLayer : m_idInLayer;
      if (verMode == 1) {
        for (int r = 0; r < rows; r++)
          if (grid.Point(r, c).bDown && grid.Point(r + 1, c).bUp) add(grid.Point(r, c), grid.Point(r + 1, c), layer);
        continue;
      }
      int start = -1;
      for (int r = 0; r <= rows; r++) {
        const sPt& p = grid.Point(r, c);
        if (start < 0 && !p.bUp) start = r;
        // Not an else: a point with no line up or down opens and closes a run at once, and add
        // drops the resulting zero length.
        if (start >= 0 && !p.bDown) {
          add(grid.Point(start, c), p, layer);
          start = -1;
        }
      }
    }
  }
}

// Puts a cell's picture into the drawing by way of a temporary file, a side database read from it,
// a block made from that and a reference to the block. A failure at any step leaves the cell
// without its picture and lets the rest of the table be drawn.
void CDrawCADTable::DrawImage(const sCellText& cell, int row, int col, double left, double top, double right,
                              double bottom, AcDbObjectIdArray& ids, AcDbDatabase* db) {
  acutPrintf(L"\nDrawing on row %d, column %d cell image...", row + 1, col + 1);
  const double s = m_dScale;
  // Leaves a margin of one millimetre at plot scale inside each edge.
  left += s;
  right -= s;
  top -= s;
  bottom += s;
  // The bytes go through a file of our own, made exclusively and removed after.
  const CString path = CStringOpr::GetTempFilePath(MK_TMP_IMAGE, 1);
  if (path.IsEmpty()) return;
  // A local object's destructor deletes the file, so it goes on each of the returns below.
  struct Remove {
    CString path;
    ~Remove() { DeleteFileW(path); }
  } remove{path};
  try {
    CStringOpr::SaveByteArrayToFile(cell.m_aBytes, path);
  } catch (CException* e) {
    e->Delete();
    return;
  }
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
  AcDbDatabase* side = nullptr;
  int kept = 0;
  if (!CAcOpr::ReadFileDwg(side, kept, path) || !side) return;
  AcDbObjectId blockId;
  JImageArray images;
  CString name = cell.m_sName;
  const int made = CAcJImage::getBlockId(blockId, images, name, db, cell.m_sName, side, 1, 0);
  // The side database must outlive getBlockId, which reads from it. When ReadFileDwg sets kept,
  // the database is not deleted here.
  if (!kept) CAcOpr::DeleteDatabase(side);
  if (!made || blockId.isNull()) return;

  auto* ref = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
  AcDbExtents ext;
  // Measured at scale 1 to learn the picture's own size. On failure the reference belongs to no
  // database yet, so it must be deleted by hand.
  if (ref->getGeomExtents(ext) != Acad::eOk) {
    delete ref;
    return;
  }
  // The fill share is held between 0.05 and 1: a stored 0 gives 5 percent of the box, a stored 3
  // the full box.
  const double fill = std::min(1.0, std::max(0.05, cell.m_dScale));
  const double boxW = right - left, boxH = top - bottom;
  const double extW = ext.maxPoint().x - ext.minPoint().x, extH = ext.maxPoint().y - ext.minPoint().y;
  // A box of 80 x 40 and a picture of 20 x 20 with fill 0.5 give kx = 2 and ky = 1. The smaller
  // one is used for both axes, so the picture keeps its proportions. A picture without height is
  // sized by kx alone.
  const double kx = extW > 0.001 ? boxW / extW * fill : fill;
  const double ky = extH > 0.001 ? boxH / extH * fill : fill;
  double k = extH > 0.001 ? std::min(kx, ky) : kx;
  // A cell narrower than its two margins makes the factor negative; the picture is then inserted
  // at scale 1.
  if (k < 1e-7) k = 1;
  ref->setScaleFactors(AcGeScale3d(k, k, k));
  const double w = extW * k, h = extH * k;
  const double x = cell.m_nHAlign == 0 ? left : cell.m_nHAlign == 1 ? left + (boxW - w) / 2 : right - w;
  const double y = cell.m_nVAlign == 0 ? top - h : cell.m_nVAlign == 1 ? bottom + (boxH - h) / 2 : bottom;
  AcDbExtents scaled;
  // The picture need not start at the block's origin, so the shift is taken from the scaled
  // extents. With a left edge at -5 and a target x of 100, the insertion point moves to 105.
  if (ref->getGeomExtents(scaled) != Acad::eOk) scaled = ext;
  const AcGePoint3d pos = ref->position();
  ref->setPosition(AcGePoint3d(pos.x + x - scaled.minPoint().x, pos.y + y - scaled.minPoint().y, pos.z));
  if (m_idTextLayer.isValid()) ref->setLayer(m_idTextLayer);
  const AcDbObjectId id = CAcEntAdd::AddEntity(ref, db, 1);
  // Once added, the entity belongs to the database; only a refused one is deleted here.
  if (id.isNull()) delete ref;
  ids.append(id);
}

void CDrawCADTable::DrawText(const sCellText& cell, double left, double top, double right, double bottom,
                             AcDbObjectIdArray& ids, AcDbDatabase* db) {
  const double s = m_dScale, h = cell.dTextHeight;
  const CAcTextStyle style(h, m_idTextStyle);
  const double x = cell.m_nHAlign == 0 ? left + s : cell.m_nHAlign == 2 ? right - s : (left + right) / 2;
  CStringArray lines;
  SplitLines(cell.sText, lines);
  const int n = (int)lines.GetSize();
  double sum = 0, first = 0, last = 0;
  for (int i = 0; i < n; i++) {
    // A superscript line needs 1.3 times the text height, and the whole stack is measured before
    // its first line is placed.
    const double hi = HasUpMark(lines[i]) ? h * 1.3 : h;
    sum += hi;
    if (i == 0) first = hi;
    last = hi;
  }
  // Distance between the middles of the first and last lines, without the gaps: three plain lines
  // of height 3 give 9 - 1.5 - 1.5 = 6.
  const double span = n > 1 ? sum - first / 2 - last / 2 : 0;
  const double free = std::fabs(top - bottom) - sum;
  const double m = std::min(free, 1.0);
  // y is the anchor of the first line: its top, bottom or middle by alignment. For a centred cell
  // from 0 down to -20 with three lines of height 3 and s = 1, it is (-20 + 6 + 2) / 2 = -6; the
  // others follow at -10 and -14, evenly about the middle.
  double y = cell.m_nVAlign == 0   ? top - m * s
             : cell.m_nVAlign == 2 ? bottom + m * s + span + (n - 1) * s
                                   : (top + bottom + span + (n - 1) * s) / 2;
  const int hMode = cell.m_nHAlign == 0 ? AcDb::kTextLeft : cell.m_nHAlign == 2 ? AcDb::kTextRight : AcDb::kTextCenter;
  // Unknown vertical alignments count as middle. 3 - vAlign below then maps 0, 1, 2 to kTextTop,
  // kTextVertMid and kTextBottom.
  const int vAlign = cell.m_nVAlign < 0 || cell.m_nVAlign > 2 ? 1 : cell.m_nVAlign;
  for (int i = 0; i < n; i++) {
    // Plain lines become single-line texts; a marked one needs MText, because only that
    // understands the stacking codes.
    if (!HasUpMark(lines[i])) {
      ids.append(CAcEntAdd::AddText(AcGePoint3d(x, y, 0), lines[i], 0.0, style, (AcDb::TextHorzMode)hMode,
                                    (AcDb::TextVertMode)(3 - vAlign), m_idTextLayer, nullptr, db));
      y -= s + h;
      continue;
    }
    // Makes up for the extra 0.3 of a marked line's height: at height 10 it is lowered by 3 when
    // bottom aligned, 1.5 when centred and not at all when top aligned.
    const double lower = vAlign == 2 ? 0.3 * h : vAlign == 1 ? 0.15 * h : 0;
    ids.append(CAcEntAdd::AddMText(AcGePoint3d(x, y - lower, 0), UpMarkToMText(lines[i]), style, m_idTextLayer,
                                   nullptr, db));
    y -= s + 1.3 * h;
  }
}

// Returns the lines followed by all of textIds. textIds is added to, not cleared, so ids already
// in it are returned and grouped as well.
AcDbObjectIdArray CDrawCADTable::DrawTable(AcGePoint3d base, CTableParam& table, AcDbObjectIdArray& textIds,
                                           AcDbDatabase* db, int horMode, int verMode) {
  AcDbObjectIdArray lines;
  if (table.nRow <= 0 || table.nCol <= 0) return lines;
  AcDbDatabase* target = db ? db : acdbHostApplicationServices()->workingDatabase();
  {
    // The inner scope ends the guard, so the caller's working database is back before the group is
    // made; AddGroup is given its target explicitly.
    WorkingDatabase working(target);
    CTableParam copy;
    CDrawCADTableParam grid;
    ScaledCopy(table, copy, grid);
    DrawLines(base, grid, horMode, verMode, lines, target);
    for (int r = 0; r < grid.m_nRows; r++) {
      for (int c = 0; c < grid.m_nCols; c++) {
        int bottom = 0, right = 0;
        if (!grid.CellBox(r, c, bottom, right)) continue;
        const double left = base.x + grid.Point(r, c).pt.x, top = base.y + grid.Point(r, c).pt.y;
        const double rightX = base.x + grid.Point(r, right).pt.x, bottomY = base.y + grid.Point(bottom, c).pt.y;
        const sCellText& cell = copy[r][c];
        if (cell.nKind == 1)
          DrawImage(cell, r, c, left, top, rightX, bottomY, textIds, target);
        else
          DrawText(cell, left, top, rightX, bottomY, textIds, target);
      }
    }
    lines.append(textIds);
  }
  int group = 0;
  CJSysVar::GetVar(L"SYS_MK_DRAW_GROUP", group);
  // The Excel link is stored on the group, so with grouping switched off no link is written.
  if (group == 1) {
    AcDbObjectIdArray members = lines;
    const AcDbObjectId groupId = CAcEntAdd::AddGroup(members, target, L"*a");
    if (!groupId.isNull() && m_cLink.IsLinkExcel()) CAcOpr::SetXDict(groupId, MK_LINK_XDICT, m_cLink.SaveString());
  }
  return lines;
}

AcDbObjectIdArray CDrawCADTable::DrawTable(AcGePoint3d base, CTableParam& table, AcDbDatabase* db, int horMode,
                                           int verMode) {
  AcDbObjectIdArray texts;
  return DrawTable(base, table, texts, db, horMode, verMode);
}

// Gives a cell's box in drawing coordinates without drawing anything. For a cell swallowed by a
// merged block, or one out of range, it returns 0 and leaves rect alone.
int CDrawCADTable::GetTextPost(JRect& rect, AcGePoint3d base, CTableParam& table, int row, int col) {
  if (table.nRow <= 0 || table.nCol <= 0) return 0;
  if (row < 0 || col < 0 || row >= table.nRow || col >= table.nCol || row >= table.GetSize() ||
      col >= table[row].GetSize())
    return 0;
  CTableParam copy;
  CDrawCADTableParam grid;
  ScaledCopy(table, copy, grid);
  int bottom = 0, right = 0;
  if (!grid.CellBox(row, col, bottom, right)) return 0;
  const JPoint3d& tl = grid.Point(row, col).pt;
  rect = JRect(base.x + tl.x, base.y + tl.y, base.x + grid.Point(row, right).pt.x, base.y + grid.Point(bottom, col).pt.y);
  return 1;
}

AcDbObjectIdArray CDrawCADTable::DrawTableText(AcGePoint3d base, CTableParam& table, int row, int col,
                                               AcDbDatabase* db) {
  CTableParam one = table;
  for (INT_PTR r = 0; r < one.GetSize(); r++)
    for (INT_PTR c = 0; c < one[r].GetSize(); c++)
      if (r != row || c != col) one[r][c].sText.Empty();
  // Mode 2 matches neither line mode, so no grid lines are drawn. The texts were emptied in a
  // copy; the caller's table keeps them.
  return DrawTable(base, one, db, 2, 2);
}
