// The placing and redraw commands: MK_TABLE_DRAW, MK_TABLE_EDIT, MK_LINK,
// MK_IMAGE_SELECT and MK_IMAGE_DRAW.
#include <afxwin.h>  // the window layer before the ADS names

#include <afxole.h>
#include <excel.h>

#include "AcBlockOpr.h"
#include "AcDragOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "DrawCADTable.h"
#include "MKCommands.h"
#include "MKGlobeInfo.h"
#include "MorlackeEntry.h"
#include "StringOpr.h"
#include "aced.h"
#include "acedads.h"
#include "actrans.h"
#include "dbents.h"

namespace jig_table_commands {

// Null until an editor factory is set. The commands below call MKNeedEditor before using it, which
// tests both the pointer and HasEditor; MKLinkCommand works without an editor and does not use it.
CMKEditors* Editors() { return MKGlobeInfo()->Editors(); }

// Queues without drawing yet, so an erase that follows can reach the screen together with the new
// table when Flush is called.
void QueueFlush() { actrTransactionManager->queueForGraphicsFlush(); }
void Flush() {
  actrTransactionManager->queueForGraphicsFlush();
  actrTransactionManager->flushGraphics();
}

// The origin of the current UCS in world coordinates, and a UCS point there.
AcGePoint3d ToWorld(const AcGePoint3d& ucs) {
  AcGePoint3d p = ucs;
  CAcOpr::Ucs2Wcs(p, 0);
  return p;
}

// A copy of what the last PickTable recognised: grid lines, the texts inside the frame and the
// entities taken as cell images. Picked entities in none of these lists are left alone when the
// table is replaced.
AcDbObjectIdArray PickedEntities(const CPickCADTable& picker) {
  AcDbObjectIdArray ids = picker.m_aLineIds;
  ids.append(picker.m_aTextIds);
  ids.append(picker.m_aImageIds);
  return ids;
}

// The old position is shown as a default in angle brackets for ReplacePicked, where Enter has that
// meaning; DragNew asks without it. The casts are needed because Format takes variable arguments,
// and the temporary strings live until the call has returned.
CString DragPrompt(bool oldPlace) {
  CString prompt;
  if (oldPlace)
    prompt.Format(L"\n%s<%s>:", (LPCWSTR)MKGlobeInfo()->Text(L"IDS_DRAGANDINPUT_INFO"),
                  (LPCWSTR)MKGlobeInfo()->Text(L"IDS_DRAG_INFO_OLD_POS"));
  else
    prompt.Format(L"\n%s:", (LPCWSTR)MKGlobeInfo()->Text(L"IDS_DRAGANDINPUT_INFO"));
  return prompt;
}

// The picked table replaced by table, drawn at the UCS origin and dragged
// into place: a picked point, or Enter for the old top-left corner. A
// cancelled drag brings the picked table back; the new one stays drawn.
void ReplacePicked(CDrawCADTable& drawer, CTableParam& table, CPickCADTable& picker) {
  // Taken once before the clearing, so the cancel branch gives CancelClearEntity the same list
  // that ClearEntity was given.
  const AcDbObjectIdArray old = PickedEntities(picker);
  QueueFlush();
  CAcEntOpr::ClearEntity(old);
  // DrawTable works in UCS numbers; the next call turns the new entities into world coordinates,
  // which the drag and the moves below expect.
  const AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d::kOrigin, table, nullptr, 0, 0);
  CAcOpr::Ucs2Wcs(ids, nullptr);
  Flush();
  ads_name set;
  CAcDragOpr::BuildSet(ids, set);
  const AcGePoint3d origin = ToWorld(AcGePoint3d::kOrigin);
  // With the UCS origin at world (100,50,0) the offset is (-100,-50,0).
  ads_point offset = {-origin.x, -origin.y, -origin.z};
  ads_point picked = {0, 0, 0};
  const int status = CAcDragOpr::SSDraggen(set, DragPrompt(true), offset, picked, 0);
  // The set is freed right after the drag, before the status is looked at, so no branch below has
  // to release it.
  acedSSFree(set);
  // The picked point and m_ptTopLeft are both UCS points, the latter because PickTable analyses in
  // UCS. With an unrotated UCS at world (100,50,0), a pick at (20,10,0) becomes (120,60,0), and
  // the table moves from its origin by (20,10,0).
  if (status == RTNORM)
    CAcEntOpr::MoveEntity(ids, origin, ToWorld(AcGePoint3d(picked[0], picked[1], picked[2])));
  else if (status == RTNONE)
    CAcEntOpr::MoveEntity(ids, origin, ToWorld(picker.m_ptTopLeft));
  else
    CAcEntOpr::CancelClearEntity(old);
  Flush();
}

// Only the texts and images of a partly picked table: the new ones go onto
// the old grid.
void ReplaceContent(CDrawCADTable& drawer, CTableParam& table, CPickCADTable& picker) {
  // The line ids are left out on purpose: the old grid stays and only its contents are cleared.
  AcDbObjectIdArray old = picker.m_aTextIds;
  old.append(picker.m_aImageIds);
  CAcEntOpr::ClearEntity(old);
  AcDbObjectIdArray content;
  // This overload also hands back the texts and images separately in content, while the returned
  // list is used to remove the freshly drawn table again.
  const AcDbObjectIdArray all = drawer.DrawTable(AcGePoint3d::kOrigin, table, content, nullptr, 0, 0);
  CAcOpr::Ucs2Wcs(content, nullptr);
  // The contents are copied, not moved, to the old corner, and this must come before the clearing:
  // the copies have ids of their own and outlive the erasure of everything just drawn.
  CAcEntOpr::CopyEntity(content, ToWorld(AcGePoint3d::kOrigin), ToWorld(picker.m_ptTopLeft));
  CAcEntOpr::ClearEntity(all);
}

// A new table beside a partly picked one, dragged from the origin.
void DragNew(CDrawCADTable& drawer, CTableParam& table) {
  // Nothing picked is cleared here, so the partly picked table stays beside the new one.
  AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d::kOrigin, table, nullptr, 0, 0);
  CAcOpr::Ucs2Wcs(ids, nullptr);
  AcGePoint3d at = ToWorld(AcGePoint3d::kOrigin);
  CAcDragOpr::Draggen(DragPrompt(false), ids, at);
}

// Closes what MK_LINK opened of Excel.
void ReleaseExcel(_Application& app, const CLinkExcelInfo& link, int started, int opened) {
  try {
    // FALSE is the save-changes argument, so the books close without saving or asking; the second
    // value marks an omitted optional argument.
    COleVariant no(short(FALSE), VT_BOOL), o(long(DISP_E_PARAMNOTFOUND), VT_ERROR);
    Workbooks books(app.GetWorkbooks());
    if (started) {
      // Counted down because the collection is numbered from 1 and shrinks with each close: of
      // three books, closing number 1 first would turn number 2 into number 1 and the loop would
      // miss it.
      for (long i = books.GetCount(); i >= 1; i--) _Workbook(books.GetItem(COleVariant(i))).Close(no, o, o);
      app.Quit();
    } else if (opened) {
      // Excel was already running and only the workbook was opened for the command, so just that
      // one is closed and the program is left to the user. With both flags 0 nothing is closed.
      for (long i = books.GetCount(); i >= 1; i--) {
        _Workbook book(books.GetItem(COleVariant(i)));
        // Compared without case, as Windows paths are. The loop ends at the match, since the count
        // it started from no longer holds after the close.
        if (book.GetFullName().CompareNoCase(link.sFilePath) == 0) {
          book.Close(no, o, o);
          break;
        }
      }
    }
  } catch (CException* e) {
    e->Delete();
  }
  // Runs after a failed call too, since the catch above swallows the exception; a reference still
  // held could keep the Excel process alive.
  app.ReleaseDispatch();
}

}  // namespace jig_table_commands

using namespace jig_table_commands;

void MKTableDrawCommand() {
  if (!MKNeedEditor()) return;
  CTableParam table;
  CLinkExcelInfo link;
  Editors()->EditorTable(table);
  Editors()->EditorLink(link);
  // Unlike MK_TABLE_EDIT this does not look at the picked table, so nothing in the drawing is
  // replaced. The editor is minimised only once the drag is over.
  CDrawCADTable::DragTable(table, link);
  Editors()->MinimiseEditor();
  MKActivateAcad();
}

// Works on the table left in the shared picker by the last pick. A complete one is replaced whole;
// for a partial one EditorComplete decides between refilling the old grid and dragging a separate
// table.
void MKTableEditCommand() {
  if (!MKNeedEditor()) return;
  CTableParam table;
  CLinkExcelInfo link;
  Editors()->EditorTable(table);
  Editors()->EditorLink(link);
  CDrawCADTable drawer;
  drawer.m_cLink = link;
  drawer.InitLayerAndScale(nullptr);
  CPickCADTable& picker = MKGlobeInfo()->m_cPickTable;
  if (picker.m_bCompleteTable)
    ReplacePicked(drawer, table, picker);
  else if (!Editors()->EditorComplete())
    ReplaceContent(drawer, table, picker);
  else
    DragNew(drawer, table);
  Editors()->MinimiseEditor();
  MKActivateAcad();
}

// Picks anew into the shared picker, so a later MK_TABLE_EDIT refers to the table picked here. The
// checks run before Excel is touched, and a partial table is refused because ReplacePicked takes
// the whole picked table away.
void MKLinkCommand() {
  CPickCADTable& picker = MKGlobeInfo()->m_cPickTable;
  CTableParam table;
  if (!picker.PickTable(table)) {
    AfxMessageBox(L"找不到表格，无法更新！");
    return;
  }
  if (!picker.m_bCompleteTable) {
    AfxMessageBox(L"无法更新局部表格，请选择完整表格！");
    return;
  }
  if (!picker.m_cPickLink.IsLinkExcel()) {
    AfxMessageBox(L"找不到邦定的Excel文件！请导入绘制带组特性的表格！");
    return;
  }
  CLinkExcelInfo link = picker.m_cPickLink;
  _Application app;
  int started = 0, opened = 0;
  // The two flags record what this call had to start or open; ReleaseExcel undoes just that.
  if (!CTableParam::OpenExcelApp(app, link, &started, &opened)) {
    if (app.m_lpDispatch) app.ReleaseDispatch();
    return;
  }
  // PickTable has filled table with the drawn cells; they are reset before the worksheet is read
  // into the same object.
  table.ResetParam(1);
  if (!CTableParam::ReadExcelFile(app, link, table)) {
    app.ReleaseDispatch();
    return;
  }
  // Excel is let go before the drag, so it is not held while the user looks for a place. From here
  // on the data lives in table alone.
  ReleaseExcel(app, link, started, opened);
  CDrawCADTable drawer;
  drawer.m_cLink = picker.m_cPickLink;
  drawer.InitLayerAndScale(nullptr);
  // Placed as MK_TABLE_EDIT places a redrawn table (under any UCS, and the
  // old table back when the drag is cancelled).
  ReplacePicked(drawer, table, picker);
}

void MKImageSelectCommand() {
  if (!MKNeedEditor()) return;
  // Minimised before the selection so that the editor does not cover the drawing.
  Editors()->MinimiseEditor();
  ads_name set;
  Adesk::Int32 length = 0;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, set) != RTNORM) {
    Editors()->RestoreEditor();
    return;
  }
  AcDbObjectIdArray ids;
  // Ids and length are both read before acedSSFree, after which the set name is no longer valid.
  CAcOpr::GetIdArray(set, ids);
  acedSSLength(set, &length);
  acedSSFree(set);
  if (length <= 0 || ids.isEmpty()) {
    Editors()->RestoreEditor();
    return;
  }
  const CString path = CStringOpr::GetTempFilePath(MK_TMP_IMAGE, 1);
  if (path.IsEmpty()) return;
  AcDbDatabase* side = nullptr;
  if (!CAcOpr::CreateDatabase(side) || !side) {
    DeleteFileW(path);
    return;
  }
  AcDbObjectId blockId;
  ImageSetup image;
  CString name = L"Morlacke";
  const int made = CAcJImage::getBlockId(blockId, image.m_aImage, name, side, ids,
                                         acdbHostApplicationServices()->workingDatabase(), 1, 1);
  int read = 0;
  if (made) {
    // The selection becomes a block in a separate database, which is saved to a temporary file and
    // read back: the cell keeps a whole drawing as bytes. An empty file counts as a failed read.
    CAcOpr::SaveDatabase(side, path, 0);
    read = CStringOpr::ReadFileToByteArray(path, image.m_aBytes) && image.m_aBytes.GetSize() > 0;
  }
  // The database and the temporary file are removed whether or not the block was made and read, so
  // this stands before the test of read.
  CAcOpr::DeleteDatabase(side);
  DeleteFileW(path);
  if (!read) return;
  image.m_sName = name;
  Editors()->SetCellImage(image);
  Editors()->RestoreEditor();
}

void MKImageDrawCommand() {
  if (!MKNeedEditor()) return;
  Editors()->MinimiseEditor();
  CArray<sCellText, const sCellText&> cells;
  Editors()->SelectedCells(cells);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  // A failure inside the loop skips one cell and goes on with the next; without a working database
  // nothing is drawn, but the editor still comes back.
  for (INT_PTR i = 0; i < cells.GetSize() && db; i++) {
    const sCellText& cell = cells[i];
    // Kind 1 is an image cell, whose bytes hold a drawing file; text cells have kind 0.
    if (cell.nKind != 1) continue;
    const CString path = CStringOpr::GetTempFilePath(MK_TMP_IMAGE, 1);
    if (path.IsEmpty()) continue;
    // The file must really be there, since the insertion reads it by path. Otherwise blockId stays
    // null and the cell is skipped after the clean-up.
    const bool written = CStringOpr::SaveByteArrayToFile(cell.m_aBytes, path) &&
                         GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    AcDbObjectId blockId;
    // The drawing carries the image as the block of the cell's image name.
    if (written)
      blockId = CAcBlockOpr::InsertBlockByDwgFile(path, cell.m_sName, CAcBlockOpr::getBlockName(L"Morlacke", db), db, 0);
    DeleteFileW(path);
    if (blockId.isNull()) continue;
    AcDbObjectIdArray ids;
    const AcDbObjectId ref = CAcEntAdd::AddEntity(new AcDbBlockReference(AcGePoint3d::kOrigin, blockId), db, 1);
    if (ref.isNull()) continue;
    ids.append(ref);
    // AddGroup gets its own copy of the list, so ids still holds just the reference for the move
    // and the drag.
    AcDbObjectIdArray members = ids;
    CAcEntAdd::AddGroup(members, db, L"*a");
    const AcDbExtents ext = CAcEntOpr::GetGeomExtents(ids);
    // Extents that were never set have their minimum above their maximum, so this skips the move
    // when nothing could be measured. Otherwise the lower left corner goes to the origin, where
    // the drag starts: a corner at (500,300) moves by (-500,-300).
    if (ext.minPoint().x <= ext.maxPoint().x)
      CAcEntOpr::MoveEntity(ids, ext.minPoint(), AcGePoint3d::kOrigin);
    AcGePoint3d at = AcGePoint3d::kOrigin;
    CAcDragOpr::Draggen(DragPrompt(false), ids, at);
  }
  MKActivateAcad();
  Editors()->RestoreEditor();
}
