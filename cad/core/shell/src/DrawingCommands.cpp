// The layer, SVG and drawing-part commands of the core module.
#include "DrawingCommands.h"

#include <acdocman.h>
#include <aced.h>
#include <acedads.h>
#include <adscodes.h>
#include <afxdlgs.h>
#include <dbents.h>
#include <dbsymtb.h>
#include <rxmfcapi.h>
#include <zkwin.h>

#include <cmath>
#include <set>

#include "AcBlockOpr.h"
#include "AcDragOpr.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "acgsrender.h"
#include "PravikEntry.h"
#include "WndOpr.h"
#include "actrans.h"
#include "DlgLayerLock.h"
#include "DlgWmfout.h"
#include "GlobeInfo.h"
#include "PravikGlobeInfo.h"
#include "ProjFrame.h"
#include "StringOpr.h"
#include "ViewDirTree.h"

namespace {

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// ---- ZK_LAYERSW / ZK_LAYERHI ----------------------------------------------------------
void LayerCommand(const wchar_t* prompt, bool show) {
  // The lock panel is opened before the pick and read after it, so the user can change the locks
  // while selecting. An ended or empty pick does not stop the command: SetAllShowLayer then gets
  // an empty layer list.
  if (!acDocManager->curDocument()) return;
  PravikOpenLayerLock();
  acutPrintf(prompt);
  AcDbObjectIdArray ids;
  ads_name set;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, set) == RTNORM) {
    if (CAcOpr::GetIdArray(set, ids)) acedSSFree(set);
  }
  AcDbObjectIdArray layers;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    CAcLayerOpr::GetLayerId(layers, entity);
    entity->close();
  }
  CStringArray names;
  CIntArray locks;
  CDlgLayerLock* panel = static_cast<CDlgLayerLock*>(PravikSecondGlobeInfo()->m_pDlgLayerLock);
  // The panel must be read before PravikCloseLayerLock below; without a live panel both lists stay
  // empty.
  if (panel && panel->GetSafeHwnd()) panel->GetLockLayers(names, locks);
  CAcLayerOpr::SetAllLockLayer(names, locks, WorkingDb());
  CAcLayerOpr::SetAllShowLayer(names, locks, layers, show, WorkingDb());
  PravikCloseLayerLock();
}

// ---- ZK_SAVEDWG --------------------------------------------------------------------------
enum NameAnswer { kNameCancel, kNameAgain, kNameOk };

// The text of a picked Text or MText; empty for anything else.
CString PickedText(AcDbObjectId id, bool& opened) {
  AcDbEntity* entity = nullptr;
  // Tells an entity that does not open from one without text: AskDrawingPath ends the round for
  // the first and asks for another pick for the second.
  opened = acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk;
  if (!opened) return CString();
  CString text;
  if (AcDbMText* mtext = AcDbMText::cast(entity)) {
    // contents() hands out a new string that the caller frees, so it is copied into the CString
    // first. It keeps MText format codes.
    ACHAR* contents = mtext->contents();
    text = contents ? contents : L"";
    acutDelString(contents);
  } else if (AcDbText* single = AcDbText::cast(entity)) {
    ACHAR* contents = single->textString();
    text = contents ? contents : L"";
    acutDelString(contents);
  }
  entity->close();
  return text;
}

// One round of the name loop: the path when the answer is kNameOk.
NameAnswer AskDrawingPath(const CString& folder, CString& path) {
  ACHAR typed[512] = {0};
  // The 0 lets a space end the input, so a typed name has no spaces, while one taken from a picked
  // text may.
  if (acedGetString(0, L"\n请输入图纸名称/<空>-选择个文字:", typed, 512) != RTNORM) return kNameCancel;
  CString name = typed;
  // Repeats while the picked entity yields no text, as with a line. Ending this pick goes back to
  // the typed prompt; ending the typed prompt cancels the command.
  while (name.IsEmpty()) {
    AcDbObjectId id;
    if (!CAcEntOpr::GetSelId(L"\n请选择个文字确定图纸名称:", id, nullptr)) return kNameAgain;
    bool opened = false;
    name = PickedText(id, opened);
    if (!opened) return kNameAgain;
  }
  // The check comes before the path is built, because the name is joined to the folder as it is.
  // The folder must already end in a separator: "C:\Work\" and "A1" give "C:\Work\A1.dwg".
  if (!PravikDrawingNameOk(name)) {
    acutPrintf(L"\n图纸名称\"%s\"不能用作文件名！", (LPCWSTR)name);
    return kNameAgain;
  }
  path.Format(L"%s%s.dwg", (LPCWSTR)folder, (LPCWSTR)name);
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return kNameOk;
  switch (AfxMessageBox(L"已有同名文件存在,是否覆盖?", MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES: return kNameOk;
    case IDNO: return kNameAgain;
    default: return kNameCancel;
  }
}

// Lets the project tree show the newly saved file. The cast yields NULL when there is no project
// frame or it is of another class, and then nothing happens.
void RefreshFolderTree() {
  CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
  if (!frame) return;
  if (CViewDirTree* tree = frame->GetViewLeft()) tree->OnDirReflash();
}

// ---- ZK_DWGINS ---------------------------------------------------------------------------

// ---- ZK_COPYWMF ----------------------------------------------------------------------------
// The selection kept between the command's passes.
ads_name g_wmfSet = {0, 0};
// Says whether g_wmfSet names a live set, which lets FreeWmfSet be called again with no set held,
// as FirstPass does after an empty selection.
bool g_wmfSetHeld = false;

void FreeWmfSet() {
  if (g_wmfSetHeld) acedSSFree(g_wmfSet);
  g_wmfSetHeld = false;
}

// A crossing selection over the rectangle kept as the module's set; the ids.
void SelectCrossing(const AcGePoint3d& a, const AcGePoint3d& b, AcDbObjectIdArray& ids) {
  // The old set is released before its name is overwritten; the host allows only a limited number
  // of open selection sets.
  FreeWmfSet();
  CAcEntOpr::GetSelIdArray(ids, a, b, CString(), 1, 1, CAcSelSetOut(&g_wmfSet));
  g_wmfSetHeld = !ids.isEmpty();
}

// Asks for the rectangle, collects the entities it crosses and leaves both in the dialog for
// SecondPass. Each early exit closes the dialog, which deletes it, so the pointer must not be used
// after PravikCloseWmfout.
void FirstPass(CDlgWmfout* dialog) {
  CAcOpr::EnableCAD();
  AcGePoint3d a, b;
  if (CAcDragOpr::SelectRect(a, b, L"请选择截图范围<退出>:") != 1) {
    PravikCloseWmfout();
    return;
  }
  AcDbObjectIdArray ids;
  SelectCrossing(a, b, ids);
  if (ids.isEmpty()) {
    acutPrintf(L"\n所选范围内没有实体，没有复制图片。");
    FreeWmfSet();
    PravikCloseWmfout();
    return;
  }
  AcDbExtents extents;
  // addPoint sorts the corners whichever way the rectangle was drawn: (10,0) and (0,5) become
  // minimum (0,0) and maximum (10,5).
  extents.addPoint(a);
  extents.addPoint(b);
  if (dialog->GetSafeHwnd()) {
    dialog->ShowWindow(SW_HIDE);
    // The ids are stored before SetCaptureExtents, because that call issues the command whose
    // second pass reads them. The dialog is only hidden, so its state survives.
    dialog->m_arrIds = ids;
    dialog->SetCaptureExtents(extents);
  }
}

// The window as the drawing view paints it, recorded into an enhanced
// metafile whose frame is the picture at the screen's resolution: what is
// pasted is the window picked, at its size on screen. Null when the window
// takes no picture.
HENHMETAFILE PaintWindow(const AcDbObjectIdArray& ids, const AcDbExtents& extents, int colour, int black) {
  int w = 0, h = 0;
  if (!acgsWindowPictureSize(extents.minPoint(), extents.maxPoint(), w, h)) return NULL;
  HDC screen = GetDC(NULL);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(NULL, screen);
  // A metafile frame is measured in hundredths of a millimetre, 2540 to the inch. At 96 dpi a
  // width of 192 pixels becomes 5080, that is 50.8 mm.
  auto hmm = [dpi](LONG v) { return (LONG)std::lround(v * 2540.0 / (dpi > 0 ? dpi : 96)); };
  const RECT frameRect = {0, 0, hmm(w), hmm(h)};
  HDC dc = CreateEnhMetaFileW(NULL, NULL, &frameRect, NULL);
  if (!dc) return NULL;
  AcGsWindowPicture how;
  how.black = black != 0;
  how.monochrome = colour == 0;
  const bool painted = acgsPaintWindow(dc, w, h, ids, extents.minPoint(), extents.maxPoint(), how);
  // Closed even when painting failed, since this ends the recording context and yields the handle;
  // the failed picture can only then be deleted.
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  if (!painted && picture) {
    DeleteEnhMetaFile(picture);
    picture = NULL;
  }
  return picture;
}

// The picture on the clipboard, then shown in the window; whether the window
// shows it. The clipboard owns the picture once it holds it.
bool PutOnClipboard(HENHMETAFILE picture, CDlgWmfout* dialog, const AcDbExtents& extents, int colour, int black) {
  CWnd* frame = acedGetAcadFrame();
  // Opened for the host's frame, because EmptyClipboard makes that window the owner. Opened with
  // NULL there is no owner, and SetClipboardData fails into the message below.
  if (!OpenClipboard(frame ? frame->GetSafeHwnd() : NULL)) {
    acutPrintf(L"\n剪贴板正被其他程序使用，没有复制图片。");
    // Until SetClipboardData succeeds the picture belongs to this function, so both failure paths
    // delete it.
    DeleteEnhMetaFile(picture);
    return false;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_ENHMETAFILE, picture)) {
    DeleteEnhMetaFile(picture);
    CloseClipboard();
    acutPrintf(L"\n无法在剪贴板上放置图片，没有复制图片。");
    return false;
  }
  acutPrintf(L"\n复制 %s%s 图片到剪贴板，可在WORD等软件中粘贴(Ctrl+V)图片!", black ? L"黑底" : L"白底",
             colour ? L"彩色" : L"黑白");
  bool shown = false;
  if (dialog && dialog->GetSafeHwnd()) {
    dialog->ShowPictureLayout(1);
    dialog->ShowWindow(SW_SHOW);
    CRect client, win;
    dialog->GetClientRect(&client);
    dialog->GetWindowRect(&win);
    const int x0 = (int)extents.minPoint().x, y0 = (int)extents.minPoint().y;
    const int x1 = (int)extents.maxPoint().x, y1 = (int)extents.maxPoint().y;
    // Keeps the picked proportions at the current width: extents of 200 by 100 and a client width
    // of 300 give 150. Coordinates are cut to whole units first, and equal x values keep the
    // client height instead of dividing by zero.
    const int height = x1 != x0 ? (int)(1.0 * (y1 - y0) / (x1 - x0) * client.Width()) : client.Height();
    dialog->MoveWindow(win.left, win.top, win.Width(), height);
    CClientDC paint(dialog);
    CRect area;
    dialog->GetClientRect(&area);
    area.NormalizeRect();
    // Played while the clipboard is still open, so no other program can empty it and free the
    // picture meanwhile. It is painted once; the window closes soon after.
    PlayEnhMetaFile(paint.GetSafeHdc(), picture, &area);
    shown = true;
  }
  CloseClipboard();
  return shown;
}

// The picture is painted from the drawing as it stands: nothing of the
// drawing, its undo record or its view changes for it.
void SecondPass(CDlgWmfout* dialog) {
  const AcDbExtents extents = dialog->m_extCapture;
  AcDbObjectIdArray ids = dialog->m_arrIds;
  int colour = 0, black = 0;
  // The dialog is hidden but its controls can still be read. If the transfer fails, the picture is
  // black and white on a white ground.
  if (dialog->UpdateData(TRUE)) {
    colour = dialog->m_bColor;
    black = dialog->m_bBkBlack != 0;
  }
  CAcOpr::EnableCAD();
  CView* view = acedGetAcadDwgView();
  HENHMETAFILE picture = PaintWindow(ids, extents, colour, black);
  // Painting worked from the ids, so the set can go whether or not there is a picture.
  FreeWmfSet();
  // Undoes what SetCaptureExtents did to the view. It runs before the result is looked at, so the
  // view also comes back when no picture was made.
  if (dialog->GetSafeHwnd() && view && view->GetSafeHwnd()) {
    if (CWnd* parent = view->GetParent()) parent->ShowWindow(SW_SHOW);
    view->SetWindowPlacement(&dialog->m_wpView);
  }
  bool shown = false;
  if (!picture)
    acutPrintf(L"\n所选范围无法成图，没有复制图片。");
  else
    shown = PutOnClipboard(picture, dialog, extents, colour, black);
  if (shown) {
    dialog->SetTimer(CDlgWmfout::TIMER_CLOSE, 500, NULL);
    // CDlgWmfout::OnTimer closes the window after 500 ms. Clearing the flag makes a command issued
    // in that time start with a new rectangle.
    dialog->m_bExtents = 0;
  } else {
    PravikCloseWmfout();
  }
}

}  // namespace

LRESULT PravikTranslucentPoll(CWnd* wnd, int& mouseIn) {
  // Taken before the flag is cleared: the poll that first finds the cursor outside still answers
  // 1, the next one 0. Setting the flag again is left to the window, as in
  // CDlgWmfout::PreTranslateMessage.
  const LRESULT was = mouseIn;
  CPoint at;
  GetCursorPos(&at);
  CRect rc;
  wnd->GetClientRect(&rc);
  wnd->ClientToScreen(&rc);
  if (rc.PtInRect(at)) {
    CWndOpr::ShowDialogAlpha(wnd, 255);
  } else {
    CWndOpr::ShowDialogAlpha(wnd, 168);
    mouseIn = 0;
  }
  return was;
}

bool PravikDrawingNameOk(const CString& name) { return ZkIsPlainFileName(name.GetString()) != FALSE; }

void PravikLayerShowCommand() { LayerCommand(L"\n请选择显示图层上的实体<显示所有图层>:", true); }
void PravikLayerHideCommand() { LayerCommand(L"\n请选择关闭层上的实体<显示所有图层>:", false); }

void PravikSaveSvgCommand() {
  CString name;
  CAcOpr::GetVar(L"DWGNAME", name);
  // Only the last extension goes: "plan.v2.dwg" is offered as "plan.v2".
  const int dot = name.ReverseFind(L'.');
  if (dot >= 0) name = name.Left(dot);
  // The default extension without "*.": the dialog appends what it is given
  // to a name typed without one, and "*.svg" would make "name.*.s".
  CFileDialog dialog(FALSE, L"svg", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"可缩放矢量图形 (*.svg)|*.svg||",
                     NULL, 0, TRUE);
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  // Another typed extension is kept and added to, so "a.txt" becomes "a.txt.svg"; "a.SVG" stays.
  if (path.GetLength() < 4 || path.Right(4).CompareNoCase(L".svg") != 0) path += L".svg";
  AcArray<void*> entities;
  CAcEntOpr::ExplodeEntity(entities, WorkingDb());
  CAcJImage::SaveSVGFile(entities, path);
  // The array holds raw pointers that SaveSVGFile still reads, so they are released only after it.
  CAcEntOpr::DeleteEntity(entities);
}

void PravikSaveDwgCommand() {
  // The new drawing goes into the folder of the project's current file, so without one there is
  // nowhere to save.
  const CString current = CProjFrame::GetCurFile();
  if (current.IsEmpty()) return;
  AcDbObjectIdArray ids;
  CAcEntOpr::GetSelIdArray(ids, CString());
  if (ids.isEmpty()) return;
  CString folder;
  CStringOpr::getPath(current, folder);
  CString path;
  for (;;) {
    const NameAnswer answer = AskDrawingPath(folder, path);
    if (answer == kNameCancel) return;
    if (answer == kNameOk) break;
  }
  acutPrintf(L"\n将保存在%s", (LPCWSTR)path);
  ads_point base;
  if (acedGetPoint(nullptr, L"\n请输入插入点:", base) != RTNORM) return;
  AcDbDatabase* drawing = nullptr;
  // The picked base point becomes the origin of the new drawing: with base (100,50), an entity at
  // (120,50) lands at (20,0). The new database belongs to this function, hence the delete below,
  // which does nothing when wblock left it null.
  if (WorkingDb()->wblock(drawing, ids, AcGePoint3d(base[0], base[1], base[2])) == Acad::eOk && drawing) {
    CAcOpr::MakeThumbnail(drawing);
    CAcOpr::SaveDatabase(drawing, path, 0);
  }
  delete drawing;
  RefreshFolderTree();
}

void PravikDwgInsCommand() {
  AcApDocument* doc = acDocManager->curDocument();
  if (!doc) return;
  const CString current = CProjFrame::GetCurFile();
  if (current.IsEmpty()) return;
  CStringArray files;
  files.Add(current);
  // Runs backwards so that RemoveAt does not shift entries still to be checked.
  for (INT_PTR i = files.GetSize() - 1; i >= 0; --i)
    if (GetFileAttributesW(files[i]) == INVALID_FILE_ATTRIBUTES) files.RemoveAt(i);
  if (files.GetSize() == 0) {
    AfxMessageBox(L"请选择图形文件再插入！", MB_OK);
    return;
  }
  AcDbDatabase* db = WorkingDb();
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    AcTransactionManager* manager = db->transactionManager();
    // The pieces are inserted before the user places them, because the drag needs real entities.
    // The transaction takes them out again when the drag ends with anything but RTNORM.
    manager->startTransaction();
    acDocManager->lockDocument(doc, AcAp::kWrite);
    AcDbObjectIdArray dragged = PravikInsertDwgPieces(files[i], db);
    CAcOpr::EnableCAD();
    AcGePoint3d at = AcGePoint3d::kOrigin;
    if (CAcDragOpr::Draggen(L"\n请选择位置：", dragged, at) == RTNORM)
      manager->endTransaction();
    else
      manager->abortTransaction();
    acDocManager->unlockDocument(doc);
  }
}

void PravikOpenWmfout() {
  CGlobeInfo* info = PravikSecondGlobeInfo();
  if (info->m_pDlgWmfout && info->m_pDlgWmfout->GetSafeHwnd()) {
    CWndOpr::ShowDialog(info->m_pDlgWmfout);
    return;
  }
  CPravikModelessResource resource;
  CDlgWmfout* dialog = new CDlgWmfout(acedGetAcadFrame());
  if (!dialog->Create(CDlgWmfout::IDD, acedGetAcadFrame())) {
    delete dialog;
    return;
  }
  // The slot is filled only after Create succeeded, so other code never finds a dialog without a
  // window there. PostNcDestroy empties it again.
  info->m_pDlgWmfout = dialog;
  dialog->ShowWindow(SW_SHOW);
}

// Destroying the window runs PostNcDestroy, which clears the slot and deletes the dialog, so a
// second call finds NULL and does nothing.
void PravikCloseWmfout() {
  CWnd* dialog = PravikSecondGlobeInfo()->m_pDlgWmfout;
  if (dialog && dialog->GetSafeHwnd()) dialog->DestroyWindow();
}

// One command in two passes, chosen by the dialog's m_bExtents. A new dialog starts with 0, so
// closing the window between the passes starts over with picking a rectangle.
void PravikCopyWmfCommand() {
  PravikOpenWmfout();
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
  CDlgWmfout* dialog = PravikWmfout();
  if (!dialog) return;
  if (!dialog->m_bExtents)
    FirstPass(dialog);
  else
    SecondPass(dialog);
}
