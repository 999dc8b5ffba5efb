// Tables recognised from drawn lines, texts and other entities.
#include "PickCADTable.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AcBlockOpr.h"
#include "AcDwgSet.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "JSysVar.h"
#include "StringOpr.h"
#include "aced.h"
#include "acedads.h"
#include "dbents.h"

namespace {

// An entity opened for read, closed when the holder goes.
struct OpenEntity {
  AcDbEntity* ent = nullptr;
  explicit OpenEntity(AcDbObjectId id) {
    // A failed open leaves ent null, which the users of the holder test and the destructor skips.
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) ent = nullptr;
  }
  // An entity left open for read could not be opened for write later, for instance when it is
  // moved or erased.
  ~OpenEntity() {
    if (ent) ent->close();
  }
};

bool Extents(AcDbObjectId id, AcDbExtents& ext) {
  OpenEntity e(id);
  return e.ent && e.ent->getGeomExtents(ext) == Acad::eOk;
}

// Which of the three places an extent lies nearest: 0 the low side, 2 the
// high side, 1 the middle.
int Alignment(double lo, double hi, double boxLo, double boxHi) {
  // In a box from 0 to 100, an extent from 5 to 25 is 5 from the low side, 75 from the high side
  // and 35 from the middle, giving 0. The comparisons are strict, so a tie falls to the middle: an
  // extent that fills the box gives 1.
  const double dLo = std::fabs(lo - boxLo), dHi = std::fabs(hi - boxHi);
  const double dMid = std::fabs((lo + hi) / 2 - (boxLo + boxHi) / 2);
  if (dLo < dMid && dLo < dHi) return 0;
  if (dHi < dLo && dHi < dMid) return 2;
  return 1;
}

// One flag alone, or two at a right angle: a loose end of the grid.
bool LooseEnd(const sPt& p) {
  // Two flags in one line are a passing line and three or four a junction, so those points stay. A
  // point without flags is not reported either.
  const int n = p.Segments();
  if (n == 1) return true;
  if (n != 2) return false;
  return !((p.bUp && p.bDown) || (p.bLeft && p.bRight));
}

// The status bar's progress meter, restored however the analysis ends.
struct StatusMeter {
  StatusMeter() { acedSetStatusBarProgressMeter(L"编辑表格", 0, 100); }
  ~StatusMeter() { acedRestoreStatusBar(); }
};

}  // namespace

CPickCADTable::CPickCADTable() : m_bCompleteTable(1), m_dTolerance(0.01), m_pDb(nullptr) {
  // The default of 0.01 is set first, then GetVar may overwrite it. The grid steps keep their own
  // copy, which is set again before each step so that the two tolerances agree.
  CJSysVar::GetVar(L"SYS_MK_PRECISON", m_dTolerance);
  m_cSteps.m_dPrecision = m_dTolerance;
}

CPickCADTable::~CPickCADTable() {}

int CPickCADTable::PickTable(CTableParam& table) {
  // Reset before the selection, so a cancelled or failed pick does not leave the link of an
  // earlier table behind.
  m_cPickLink.Reset();
  ads_name ss;
  if (acedSSGet(NULL, NULL, NULL, NULL, ss) != RTNORM) return 0;
  Adesk::Int32 count = 0;
  acedSSLength(ss, &count);
  AcDbObjectIdArray ids;
  for (Adesk::Int32 i = 0; i < count; i++) {
    ads_name en;
    if (acedSSName(ss, i, en) != RTNORM) {
      acutPrintf(L"\nads_ssname wrong");
      continue;
    }
    AcDbObjectId id;
    if (acdbGetObjectId(id, en) != Acad::eOk) {
      acutPrintf(L"\nacdbGetObjectId wrong");
      continue;
    }
    // Opened just to see that it can be read; the holder closes it at the end of the pass. A bad
    // entity is reported and skipped, and the rest still count.
    OpenEntity e(id);
    if (!e.ent) {
      acutPrintf(L"\nacdbOpenAcDbEntity wrong");
      continue;
    }
    ids.append(id);
  }
  acedSSFree(ss);
  if (ids.isEmpty()) return 0;
  // Recognised in the plane and axes of the current user coordinates.
  CAcOpr::Wcs2Ucs(ids, nullptr);
  const int found = PickTable(table, ids, nullptr);
  // Turned back before found is looked at, because the entities themselves were transformed and
  // must return to their place after a failed analysis too. m_ptTopLeft stays a UCS point.
  CAcOpr::Ucs2Wcs(ids, nullptr);
  // The Excel link is stored as text on the group the table was drawn in, reached through its
  // first grid line. A table without a group or text is still found, with an empty link.
  if (found && m_aLineIds.length() > 0) {
    AcDbObjectId group;
    if (CAcEntOpr::GetGroup(group, m_aLineIds[0], nullptr, L"") && !group.isNull()) {
      CString text;
      if (CAcOpr::GetXDict(group, MK_LINK_XDICT, text) && !text.IsEmpty()) m_cPickLink.LoadString(text);
    }
  }
  return found;
}

int CPickCADTable::PickTable(CTableParam& table, const AcDbObjectIdArray& ids, AcDbDatabase* db) {
  m_pDb = db ? db : acdbHostApplicationServices()->workingDatabase();
  m_dScale = CAcDwgSet::GetPlotScale(m_pDb);
  // Written as a negated test so that zero, a negative value and not-a-number all become 1; the
  // sizes are divided by this scale at the end.
  if (!(m_dScale > 0)) m_dScale = 1.0;
  m_bCompleteTable = 1;
  m_ptTopLeft = AcGePoint3d::kOrigin;
  m_aLineIds.setLogicalLength(0);
  m_aTextIds.setLogicalLength(0);
  m_aImageIds.setLogicalLength(0);
  m_aPickIds.setLogicalLength(0);
  m_aOtherIds.setLogicalLength(0);
  m_cSteps.m_dPrecision = m_dTolerance;

  const double tol = m_dTolerance;
  sLineArray hor, ver;
  sCADPickTextArray texts;
  for (int i = 0; i < ids.length(); i++) {
    OpenEntity e(ids[i]);
    if (!e.ent) {
      acutPrintf(L"\nacdbOpenAcDbEntity wrong");
      continue;
    }
    m_aPickIds.append(ids[i]);
    // Single-line texts are sorted out first and do not reach m_aOtherIds. A multiline text is of
    // another class, so it goes there and can turn its cell into an image.
    if (AcDbText* text = AcDbText::cast(e.ent)) {
      sCADPickText t;
      t.pt = text->position();
      AcDbExtents ext;
      if (text->getGeomExtents(ext) == Acad::eOk) {
        t.ptMin = ext.minPoint();
        t.ptMax = ext.maxPoint();
      } else {
        // Without extents the text shrinks to its insertion point, which then decides its cell.
        t.ptMin = t.ptMax = t.pt;
      }
      t.sText = text->textStringConst();
      t.nHMode = text->horizontalMode();
      t.nVMode = text->verticalMode();
      t.dHeight = text->height();
      texts.Add(t);
      m_aTextIds.append(ids[i]);
      continue;
    }
    // Grid lines are listed here too. They do not normally make a cell an image, because MakeImage
    // ignores what is centred near a cell's border.
    m_aOtherIds.append(ids[i]);
    AcDbLine* line = AcDbLine::cast(e.ent);
    if (!line) continue;
    const AcGePoint3d a = line->startPoint(), b = line->endPoint();
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    sLine l;
    // Upright means an x difference below the tolerance and a y difference above it: with 0.01,
    // from (10,0) to (10.005,50) counts. Start is the upper end here, and the left end for level
    // lines, whichever way the line was drawn. Slanted and very short lines do not join the grid.
    if (dx < tol && tol < dy) {
      l.dPos = a.x;
      l.dStart = std::max(a.y, b.y);
      l.dEnd = std::min(a.y, b.y);
      ver.Add(l);
    } else if (dy < tol && tol < dx) {
      l.dPos = a.y;
      l.dStart = std::min(a.x, b.x);
      l.dEnd = std::max(a.x, b.x);
      hor.Add(l);
    } else {
      continue;
    }
    m_aLineIds.append(ids[i]);
  }
  const int found = AnalyseLineAndText(ver, hor, texts, table);
  // The database pointer is needed by MakeImage during the analysis and is dropped on success and
  // failure alike.
  m_pDb = nullptr;
  if (!found) return 0;
  // Drawn sizes become table sizes: a row 800 units high at scale 100 is stored as 8.
  for (INT_PTR i = 0; i < table.arRowHeight.GetSize(); i++) table.arRowHeight[i] /= m_dScale;
  for (INT_PTR i = 0; i < table.arColWidth.GetSize(); i++) table.arColWidth[i] /= m_dScale;
  for (INT_PTR r = 0; r < table.GetSize(); r++)
    for (INT_PTR c = 0; c < table[r].GetSize(); c++) table[r][c].dTextHeight /= m_dScale;
  return 1;
}

// Mode 0 is for level lines and 1 for upright ones. A single line bypasses the shared step: it
// forms one group, lines is emptied as its content moves over, and gaps gets no entry.
int CPickCADTable::CompositorLine(sLineArray& lines, sLineGroupArray& groups, CDoubleArray& gaps, int mode) {
  m_cSteps.m_dPrecision = m_dTolerance;
  if (lines.GetSize() == 1) {
    // one line is one group (the model's step wants two to group)
    sLineArray* group = new sLineArray;
    group->Add(lines[0]);
    lines.RemoveAll();
    groups.Add(group);
    return 1;
  }
  return m_cSteps.CompositorLine(lines, groups, gaps, mode);
}

int CPickCADTable::AnalyseLineAndArr(sLine line, sLineGroupArray& verGroups, sPtArray& crossings) {
  m_cSteps.m_dPrecision = m_dTolerance;
  m_cSteps.AnalyseLineAndArr(line, verGroups, crossings);
  return 1;
}

int CPickCADTable::PtArrToPtArr(sPtArray& row, sPtArray& crossings) {
  m_cSteps.m_dPrecision = m_dTolerance;
  return m_cSteps.PtArrToPtArr(row, crossings);
}

// Lines become groups, groups become rows of crossing points, and the flags of those points give
// the frame, the merges and the cells. Returns 0 when the frame is not closed or a cell's corner
// is open; table may then be partly filled.
int CPickCADTable::AnalyseLineAndText(sLineArray& verLines, sLineArray& horLines, sCADPickTextArray& texts,
                                      CTableParam& table) {
  const double tol = m_dTolerance;
  CDoubleArray heights, widths;
  CArray<sPtArray, const sPtArray&> rows;
  {
    sLineGroupArray horGroups, verGroups;
    CompositorLine(horLines, horGroups, heights, 0);
    CompositorLine(verLines, verGroups, widths, 1);
    // One row of points for each group of level lines. A grid line drawn in several pieces is one
    // group, so the crossings of its pieces are merged into one row.
    for (INT_PTR g = 0; g < horGroups.GetSize(); g++) {
      sPtArray row;
      sLineArray& group = *horGroups[g];
      for (INT_PTR i = 0; i < group.GetSize(); i++) {
        group[i].nGroup = (int)g;
        sPtArray crossings;
        AnalyseLineAndArr(group[i], verGroups, crossings);
        PtArrToPtArr(row, crossings);
      }
      rows.Add(row);
    }
  }

  // The frame: two rows at least, matching ends, closed corners.
  const INT_PTR n = rows.GetSize();
  // The count is tested first, so the first and last rows are not read when there are none. Two
  // points in each are needed for a left and a right corner.
  bool frame = n >= 2 && rows[0].GetSize() >= 2 && rows[n - 1].GetSize() >= 2;
  if (frame) {
    // Each corner must carry the two flags that point into the table, such as down and right at
    // the top left. The references are confined to this block because rows is changed further
    // down.
    const sPt& tl = rows[0][0];
    const sPt& tr = rows[0][rows[0].GetSize() - 1];
    const sPt& bl = rows[n - 1][0];
    const sPt& br = rows[n - 1][rows[n - 1].GetSize() - 1];
    frame = std::fabs(tl.pt.x - bl.pt.x) < tol && std::fabs(tr.pt.x - br.pt.x) < tol && tl.bDown && tl.bRight &&
            tr.bLeft && tr.bDown && bl.bUp && bl.bRight && br.bUp && br.bLeft;
  }
  if (!frame) {
    acutPrintf(L"所选表格线不满足构成表格!\n");
    return 0;
  }
  // Copied as values, since rows loses points and is emptied before the corners are last used.
  const JPoint3d tl = rows[0][0].pt, tr = rows[0][rows[0].GetSize() - 1].pt, bl = rows[n - 1][0].pt;

  // Loose ends of inner rows: one per row, scanned from the right.
  for (INT_PTR r = n - 2; r >= 1; r--) {
    // The first and last rows and both ends of each row are passed over, as they belong to the
    // frame. Running backwards keeps the indexes still to come valid when a row is removed.
    sPtArray& row = rows[r];
    for (INT_PTR i = row.GetSize() - 2; i >= 1; i--) {
      if (LooseEnd(row[i])) {
        row.RemoveAt(i);
        break;
      }
    }
    if (row.GetSize() == 0) rows.RemoveAt(r);
  }

  // Texts inside the frame.
  {
    AcDbObjectIdArray inside;
    for (int i = 0; i < m_aTextIds.length(); i++) {
      OpenEntity e(m_aTextIds[i]);
      AcDbText* text = e.ent ? AcDbText::cast(e.ent) : nullptr;
      if (!text) continue;
      const AcGePoint3d p = text->position();
      // A text on or outside the frame leaves the list, so replacing the table later does not
      // erase it.
      if (tl.x < p.x && p.x < tr.x && bl.y < p.y && p.y < tl.y) inside.append(m_aTextIds[i]);
    }
    m_aTextIds = inside;
  }

  // Completeness: the grid lines reach exactly to the frame.
  {
    AcDbExtents all;
    bool any = false;
    for (int i = 0; i < m_aLineIds.length(); i++) {
      AcDbExtents ext;
      if (!Extents(m_aLineIds[i], ext)) continue;
      if (!any) all = ext;
      else all.addExt(ext);
      any = true;
    }
    // Just sets a flag, and the table is still returned. If the frame ends at x 100 and a picked
    // line runs on to 130, the picked lines belong to a larger table, and the commands then treat
    // this one as partial.
    if (any && (std::fabs(all.minPoint().x - bl.x) > tol || std::fabs(all.minPoint().y - bl.y) > tol ||
                std::fabs(all.maxPoint().x - tr.x) > tol || std::fabs(all.maxPoint().y - tr.y) > tol))
      m_bCompleteTable = 0;
  }
  m_ptTopLeft = AcGePoint3d(tl.x, tl.y, tl.z);

  // The gaps between line groups are the row heights and column widths. They are still in drawing
  // units here; PickTable divides them by the scale afterwards.
  table.nRow = (int)heights.GetSize();
  table.nCol = (int)widths.GetSize();
  table.arRowHeight.Copy(heights);
  table.arColWidth.Copy(widths);

  // Side by side merges: a vertical border missing between two rows.
  for (INT_PTR r = 1; r < rows.GetSize(); r++) {
    const sPtArray& upper = rows[r - 1];
    const sPtArray& lower = rows[r];
    // Rows can differ in length after loose ends were dropped, so just the points both rows have
    // are compared.
    const INT_PTR end = std::min(upper.GetSize(), lower.GetSize());
    // Starts at 1 because point 0 is the frame. With four columns and the border missing at point
    // 2 alone, l stops at 3 and the union covers columns 1 to 2 of row r - 1. Point 3 is known to
    // have its border, so the search goes on at 4.
    for (INT_PTR k = 1; k < end;) {
      if (upper[k].bDown && lower[k].bUp) {
        k++;
        continue;
      }
      INT_PTR l = k;
      while (l < end && !(upper[l].bDown && lower[l].bUp)) l++;
      table.arHorUnion.Add(sUnion((int)(r - 1), (int)(k - 1), (int)(l - 1)));
      k = l + 1;
    }
  }
  // Merges on top of each other: a horizontal border missing within a row.
  const INT_PTR top = rows[0].GetSize();
  for (INT_PTR c = 1; c < top; c++) {
    // True when the level line k runs unbroken over column c - 1: its left point reaches right and
    // its right point reaches left.
    auto border = [&](INT_PTR k) { return rows[k][c - 1].bRight && rows[k][c].bLeft; };
    for (INT_PTR k = 1; k < rows.GetSize() && c < rows[k].GetSize();) {
      if (border(k)) {
        k++;
        continue;
      }
      INT_PTR m = k;
      while (m < rows.GetSize() && c < rows[m].GetSize() && !border(m)) m++;
      // The first number is the column here, not the row as in arHorUnion. In column 0 with the
      // borders at k 1 and 2 missing and 3 present, this gives column 0, rows 0 to 2.
      table.arVerUnion.Add(sUnion((int)(c - 1), (int)(k - 1), (int)(m - 1)));
      k = m + 1;
    }
  }
  rows.RemoveAll();

  // Cells, located in the grid of the new table.
  CDrawCADTableParam grid;
  // The grid is rebuilt from the sizes and merges just found, with its own origin, so corner is
  // added to its points before they are compared with drawn entities.
  TurnDlgParamToPt(table, grid);
  const int nRows = grid.m_nRows, nCols = grid.m_nCols;
  const AcGeVector3d corner(tl.x, tl.y, tl.z);
  StatusMeter meter;
  for (int l = 0; l < nRows; l++) {
    RowCell row;
    for (int m = 0; m < nCols; m++) {
      // The cells fill the first 90 percent: in a table of 3 by 4 the first cell shows 7 and the
      // last 90.
      acedSetStatusBarProgressMeterPos((m + l * nCols + 1) * 90 / nRows / nCols);
      sCellText cell;
      int bottom = 0, right = 0;
      // A position without a box of its own still gets an empty cell, so that each row holds nCols
      // cells and the column indexes stay in step.
      if (!grid.CellBox(l, m, bottom, right)) {
        cell.dTextHeight = 3.0;
        cell.m_nHAlign = cell.m_nVAlign = 1;
        cell.sText.Empty();
        row.Add(cell);
        continue;
      }
      const sPt& corner2 = grid.Point(bottom, right);
      if (!corner2.bUp || !corner2.bLeft) {
        acutPrintf(L"Select line can't form table!\n");
        return 0;
      }
      // Not the cell's text yet but a message carried along: MakeImage prints it when it finds an
      // image, and the text is cleared in either case.
      cell.sText.Format(L"\nEdit on row %d, column %d cell image...", l + 1, m + 1);
      const JPoint3d& p = grid.Point(l, m).pt;
      AnalyseText(AcGePoint3d(p.x, p.y, p.z) + corner, AcGePoint3d(corner2.pt.x, corner2.pt.y, corner2.pt.z) + corner,
                  texts, cell, table);
      row.Add(cell);
    }
    table.Add(row);
  }
  return 1;
}

// Returns 1 when the cell was stored as an image, and 0 when it holds none or the image could not
// be built; AnalyseText then reads the cell as text.
int CPickCADTable::MakeImage(const AcGePoint3d& topLeft, const AcGePoint3d& bottomRight, sCellText& cell) {
  // The box is drawn in by a quarter unit at plot scale, so the cell's own border lines are left
  // out. At scale 1, a cell from 0 to 40 accepts centres between 0.25 and 39.75.
  const double e = 0.25 * m_dScale;
  const double left = topLeft.x + e, right = bottomRight.x - e, top = topLeft.y - e, bottom = bottomRight.y + e;
  auto inside = [&](AcDbObjectId id, AcDbExtents& ext) {
    if (!Extents(id, ext)) return false;
    const double x = (ext.minPoint().x + ext.maxPoint().x) / 2, y = (ext.minPoint().y + ext.maxPoint().y) / 2;
    return left < x && x < right && bottom < y && y < top;
  };
  bool image = false;
  // Texts are not in this list, so a cell with texts alone does not become an image.
  for (int i = m_aOtherIds.length() - 1; i >= 0 && !image; i--) {
    AcDbExtents ext;
    if (inside(m_aOtherIds[i], ext)) image = true;
  }
  if (!image) return 0;
  AcDbObjectIdArray taken;
  AcDbExtents all;
  // Once the cell is an image, everything centred in it belongs to it, texts included. Taken ids
  // leave m_aPickIds so that no later cell takes them again; running backwards keeps the remaining
  // indexes valid.
  for (int i = m_aPickIds.length() - 1; i >= 0; i--) {
    AcDbExtents ext;
    if (!inside(m_aPickIds[i], ext)) continue;
    if (taken.isEmpty()) all = ext;
    else all.addExt(ext);
    taken.append(m_aPickIds[i]);
    m_aPickIds.removeAt(i);
  }
  acutPrintf(L"%ls", (LPCWSTR)cell.sText);
  cell.sText.Empty();
  m_aImageIds.append(taken);
  // AnalyseText sets this back to 0 when a later step here returns 0.
  cell.nKind = 1;

  AcDbDatabase* side = nullptr;
  if (!CAcOpr::CreateDatabase(side) || !side) return 0;
  AcDbObjectId blockId;
  JImageArray images;
  // A name free in the picked drawing too: an image drawn from a table
  // carries its own "Morlacke" block, which may not be inserted into itself.
  CString name = CAcBlockOpr::getBlockName(L"Morlacke", m_pDb);
  if (!CAcJImage::getBlockId(blockId, images, name, side, taken, m_pDb, 1, 1) || blockId.isNull()) {
    CAcOpr::DeleteDatabase(side);
    return 0;
  }
  // The drawing's bytes through a file of our own, removed after.
  const CString path = CStringOpr::GetTempFilePath(MK_TMP_IMAGE, 1);
  CByteArray bytes;
  bool read = false;
  if (!path.IsEmpty()) {
    CAcOpr::SaveDatabase(side, path, 0);
    // A read that throws is caught here, so the temporary file and the side database are still
    // removed below.
    try {
      read = CStringOpr::ReadFileToByteArray(path, bytes) && bytes.GetSize() > 0;
    } catch (CException* ex) {
      ex->Delete();
    }
    DeleteFileW(path);
  }
  CAcOpr::DeleteDatabase(side);
  if (!read) return 0;
  // The cell receives bytes, name and preview together after all steps have succeeded.
  cell.m_aBytes.Copy(bytes);
  cell.m_sName = name;
  cell.m_aImage = images;
  cell.m_nHAlign = Alignment(all.minPoint().x, all.maxPoint().x, topLeft.x, bottomRight.x);
  // y grows upward: the top is the high side
  const int v = Alignment(all.minPoint().y, all.maxPoint().y, bottomRight.y, topLeft.y);
  // Alignment counts from the low side while the cell counts from the top, so 0 and 2 change
  // places. In a cell from y 0 to 20, an image from 12 to 18 lies nearest the high side, which
  // gives 2 and is stored as 0, the top.
  cell.m_nVAlign = v == 0 ? 2 : v == 2 ? 0 : 1;
  return 1;
}

int CPickCADTable::AnalyseText(AcGePoint3d topLeft, AcGePoint3d bottomRight, sCADPickTextArray& texts,
                               sCellText& cell, CTableParam&) {
  // Images go first because a cell with a drawing and texts is kept as one picture.
  if (MakeImage(topLeft, bottomRight, cell)) return 1;
  const double tol = m_dTolerance;
  // Clears what a failed MakeImage may have left, along with the progress message in sText.
  cell.nKind = 0;
  cell.sText.Empty();
  cell.m_aBytes.RemoveAll();
  cell.m_aImage.Reset();
  cell.m_sName.Empty();
  // Texts whose extents' middle lies inside, highest first.
  CArray<const sCADPickText*, const sCADPickText*> inside;
  for (INT_PTR i = 0; i < texts.GetSize(); i++) {
    const sCADPickText& t = texts[i];
    const double x = (t.ptMin.x + t.ptMax.x) / 2, y = (t.ptMin.y + t.ptMax.y) / 2;
    if (topLeft.x < x && x < bottomRight.x && bottomRight.y < y && y < topLeft.y) inside.Add(&t);
  }
  // Stable, so texts at the same height keep the order in which they were picked; x is not
  // compared.
  std::stable_sort(inside.GetData(), inside.GetData() + inside.GetSize(),
                   [](const sCADPickText* a, const sCADPickText* b) { return a->pt.y > b->pt.y; });
  if (inside.GetSize() == 0) {
    // An empty cell gets a usable text height and is centred both ways.
    cell.dTextHeight = 3.0;
    cell.m_nHAlign = cell.m_nVAlign = 1;
    return 1;
  }
  const sCADPickText* first = inside[0];
  cell.sText = first->sText;
  cell.dTextHeight = first->dHeight;
  double minX = first->ptMin.x, maxX = first->ptMax.x, minY = first->ptMin.y, maxY = first->ptMax.y;
  for (INT_PTR i = 1; i < inside.GetSize(); i++) {
    const sCADPickText* t = inside[i];
    // Measured against the text before, not the first one. At tolerance 0.01 the limit is 2.01:
    // texts at y 100 and 98.5 are joined by a space, those at 100 and 95 by a line break.
    const bool sameLine = std::fabs(t->pt.y - inside[i - 1]->pt.y) < tol + 2;
    CString joined;
    // Built in a second string because cell.sText is itself an argument, and Format must not write
    // into a buffer it is reading.
    joined.Format(sameLine ? L"%s %s" : L"%s\r\n%s", (LPCWSTR)cell.sText, (LPCWSTR)t->sText);
    cell.sText = joined;
    minX = std::min(minX, t->ptMin.x);
    maxX = std::max(maxX, t->ptMax.x);
    // The width grows with each text, but the height just when a new line begins, so neighbours on
    // one line do not shift the vertical alignment.
    if (!sameLine) {
      minY = std::min(minY, t->ptMin.y);
      maxY = std::max(maxY, t->ptMax.y);
    }
  }
  cell.m_nHAlign = Alignment(minX, maxX, topLeft.x, bottomRight.x);
  const int v = Alignment(minY, maxY, bottomRight.y, topLeft.y);
  cell.m_nVAlign = v == 0 ? 2 : v == 2 ? 0 : 1;
  return 1;
}
