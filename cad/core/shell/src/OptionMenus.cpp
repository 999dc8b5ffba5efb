// The layer and text-style pages of the options frame: their factories and
// the twelve context-menu operations that move layers and text styles
// between the option lists and the current drawing.
#include <afxcmn.h>
#include <afxwin.h>

#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "AcTextOpr.h"
#include "CmdTreeCtrl.h"
#include "DlgOpDwgOpr.h"
#include "FrameAcOption.h"
#include "FrameGlobeInfo.h"
#include "OptionPages.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "ViewFont.h"
#include "ViewLayer.h"
#include <acedads.h>
#include <adscodes.h>
#include <aced.h>
#include <axlock.h>
#include <dbapserv.h>
#include <dbdim.h>
#include <dbents.h>
#include <dbsymtb.h>

namespace option_menus {

// NULL when the options frame is not open or the held window is of another class; callers must
// check.
CFrameOptions* Frame() { return DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame); }

// Answers the image's index in the frame, or -1 when the bitmap does not load; the page is still
// added with that value.
int AddIcon(CFrameOptions* frame, int id) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(id)) return -1;
  return frame->AddImage(&bitmap);
}

// What the layer and the text-style pages share, by page kind.
struct LayerKind {
  // The templates below reach layers and text styles only through these names, so FontKind must
  // offer the same set with matching signatures.
  typedef CViewLayer View;
  typedef JLayerArray List;
  typedef JLayer Entry;
  // The page's own list, which edits change first. FromGrid must run before it is read, or changes
  // typed into the grid are missed; ToGrid must run after it is changed.
  static List& Working(View* v) { return v->m_arrLayers; }
  static void FromGrid(View* v) { v->UpdateDataFromView(v->m_arrLayers, -1, v->m_bNewRow); }
  static void ToGrid(View* v) { v->UpdateViewFromData(v->m_arrLayers, -1, v->m_bNewRow); }
  static List& User() { return FrameGlobeInfo()->m_arrUserLayer; }
  static List& System() { return FrameGlobeInfo()->m_arrSysLayer; }
  static const wchar_t* NoRow() { return L"请选择需要确定的图层!"; }
  static const wchar_t* Nothing() { return L"请选择需要的图层!"; }
  static void ReadDrawing(List& list, AcDbDatabase* db) { CAcLayerOpr::GetLayer(list, db); }
  // False when a layer could not be made or written.
  static bool Done(const AcDbObjectIdArray& ids, const List& list) {
    // One valid id per layer is expected: three layers answered with a null second id count as
    // failed, although the other two may have been written.
    if (ids.length() != list.GetSize()) return false;
    for (int i = 0; i < ids.length(); ++i)
      if (ids[i].isNull()) return false;
    return true;
  }
  static bool Create(List& list, AcDbDatabase* db) { return Done(CAcLayerOpr::AddLayer(list, db, 0), list); }
  static bool Replace(List& list, AcDbDatabase* db) { return Done(CAcLayerOpr::SetLayer(list, db, 0), list); }
};

// The text-style side of the same interface. Its grid calls take no new-row flag, and its success
// test differs from that of LayerKind.
struct FontKind {
  typedef CViewFont View;
  typedef JFontArray List;
  typedef JFont Entry;
  static List& Working(View* v) { return v->m_arrFonts; }
  static void FromGrid(View* v) { v->UpdateDataFromView(v->m_arrFonts, -1); }
  static void ToGrid(View* v) { v->UpdateViewFromData(v->m_arrFonts, -1); }
  static List& User() { return FrameGlobeInfo()->m_arrUserFont; }
  static List& System() { return FrameGlobeInfo()->m_arrSysFont; }
  static const wchar_t* NoRow() { return L"请选择需要确定的文字样式!"; }
  static const wchar_t* Nothing() { return L"请选择需要的文字样式!"; }
  static void ReadDrawing(List& list, AcDbDatabase* db) { CAcTextOpr::GetTextStyle(list, db); }
  // A rewritten style answers a null id: only a short answer is a failure.
  static bool Create(List& list, AcDbDatabase* db) {
    return CAcTextOpr::AddTextStyle(list, db, 0).length() == list.GetSize();
  }
  static bool Replace(List& list, AcDbDatabase* db) {
    return CAcTextOpr::SetTextStyle(list, db, 0).length() == list.GetSize();
  }
};

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

template <class Kind>
typename Kind::View* CurrentPage() {
  // Null when the active page is of the other kind, so a layer operation called on a text-style
  // page does nothing.
  return dynamic_cast<typename Kind::View*>(FrameGlobeInfo()->m_pOptionView);
}

// The user page and, under it, the system page bound to it.
template <class Kind>
void AddListPages(int userIcon, int systemIcon, const wchar_t* userName, const wchar_t* systemName,
                  const wchar_t* userCaption, const wchar_t* systemCaption) {
  PravikGlobeInfo()->InitDwgSetting();
  CFrameOptions* frame = Frame();
  if (!frame) return;
  CPravikModelessResource use;
  const int systemImage = AddIcon(frame, systemIcon);
  const int userImage = AddIcon(frame, userIcon);
  auto* user = new typename Kind::View;
  user->m_sPageName = userName;
  // The page gets the address of the frame's list, not a copy, so that list must outlive the page.
  user->m_pData = &Kind::User();
  user->m_bNewRow = 1;
  user->m_bShowLogic = 0;
  HTREEITEM userItem = frame->AddView(NULL, userCaption, userCaption, userImage, user);
  auto* system = new typename Kind::View;
  system->m_sPageName = systemName;
  // The system page refers to the user page only if that page was added and has a window;
  // otherwise it would hold a pointer to an unusable view.
  system->m_pRefView = userItem && user->GetSafeHwnd() ? user : NULL;
  system->m_pRefData = &Kind::User();
  system->m_pData = &Kind::System();
  system->m_bNewRow = 0;
  system->m_bShowLogic = 1;
  if (userItem) frame->AddView(userItem, systemCaption, systemCaption, systemImage, system);
  else delete system;
  if (userItem)
    if (CCmdTreeCtrl* tree = frame->GetTree()) tree->Expand(userItem, TVE_EXPAND);
}

void AddLayerPages() {
  AddListPages<LayerKind>(268, 264, L"FKEY_LAYER_USER", L"FKEY_LAYER_SYSTEM", L"用户图层", L"系统图层");
}
void AddFontPages() {
  AddListPages<FontKind>(267, 265, L"FKEY_FONT_USER", L"FKEY_FONT_SYSTEM", L"用户文字样式", L"系统文字样式");
}

// The options frame stays out of the way while the host asks for a pick.
class FrameHidden {
 public:
  // Hides the frame for the object's lifetime, and the destructor shows it again on each way out
  // of the scope. The window handle is checked both times, as the frame may not exist.
  FrameHidden() : m_frame(FrameGlobeInfo()->m_pOptionFrame) {
    if (m_frame && m_frame->GetSafeHwnd()) m_frame->ShowWindow(SW_HIDE);
    CAcOpr::EnableCAD();
  }
  ~FrameHidden() {
    if (m_frame && m_frame->GetSafeHwnd()) m_frame->ShowWindow(SW_SHOW);
  }
  FrameHidden(const FrameHidden&) = delete;
  FrameHidden& operator=(const FrameHidden&) = delete;

 private:
  CWnd* m_frame;
};

// The picked entity's layer, or 0 when nothing was picked or it does not open.
int PickLayer(JLayer& picked) {
  ads_name name;
  ads_point at;
  // A pick that hits nothing ends the operation just like a cancel; PickLayer does not ask again.
  if (acedEntSel(L"\n请选择实体:", name, at) != RTNORM) return 0;
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return 0;
  AcDbEntity* entity = NULL;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return 0;
  const AcDbObjectId layer = entity->layerId();
  // Only the layer id is needed, so the entity is closed before the layer itself is read.
  entity->close();
  CAcLayerOpr::GetLayer(picked, layer, WorkingDb());
  return 1;
}

// The text style of a picked text, MText or dimension (its DIMTXSTY); any
// other entity is named and the prompt comes again. 0 when the pick ends.
int PickFont(JFont& picked) {
  for (;;) {
    ads_name name;
    ads_point at;
    if (acedEntSel(L"\n请选择文字:", name, at) != RTNORM) return 0;
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk) return 0;
    AcDbEntity* entity = NULL;
    // Unlike PickLayer, an entity that does not open leads to another prompt; only the pick itself
    // or a failed id lookup ends the loop.
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbObjectId style;
    if (AcDbText* text = AcDbText::cast(entity)) {
      style = text->textStyle();
    } else if (AcDbMText* mtext = AcDbMText::cast(entity)) {
      style = mtext->textStyle();
    } else if (AcDbDimension* dim = AcDbDimension::cast(entity)) {
      AcDbDimStyleTableRecord* record = NULL;
      // A dimension has no text style of its own here: the style comes from its dimension style
      // record, which is opened and closed separately from the entity.
      if (acdbOpenObject(record, dim->dimensionStyle(), AcDb::kForRead) == Acad::eOk) {
        style = record->dimtxsty();
        record->close();
      }
      if (style.isNull()) {
        // This continue skips the common close below, so the entity is closed here; otherwise it
        // would stay open for reading.
        entity->close();
        continue;
      }
    } else {
      // The class name is asked for while the entity is still open.
      acutPrintf(L"您选择的是%s, 不是文字!", entity->isA()->name());
      entity->close();
      continue;
    }
    entity->close();
    // Catches a null style from Text and MText, after the entity is closed.
    if (style.isNull()) continue;
    CAcTextOpr::GetTextStyle(picked, style, WorkingDb());
    return 1;
  }
}

// Overwrites only name, colour and line type; the row's other fields keep their values. A row
// added whole by PickIntoRows takes everything from the pick instead.
void CopyPicked(JLayer& row, const JLayer& picked) {
  row.m_nLogic = 0;
  row.m_sName = picked.m_sName;
  row.m_nColor = picked.m_nColor;
  row.m_sLineType = picked.m_sLineType;
}

// Works like the layer version, but the height is copied only when the picked style fixes one: a
// picked height of 0 leaves a row's 3.5 as it is.
void CopyPicked(JFont& row, const JFont& picked) {
  row.m_nLogic = 0;
  row.m_sStyleName = picked.m_sStyleName;
  row.m_sFontFile = picked.m_sFontFile;
  row.m_sBigFont = picked.m_sBigFont;
  // A style without a fixed height leaves the rows' heights.
  if (picked.m_dHeight > 0.0001) row.m_dHeight = picked.m_dHeight;
  row.m_dWidthFactor = picked.m_dWidthFactor;
}

template <class Kind>
void PickIntoRows(int (*pick)(typename Kind::Entry&)) {
  typename Kind::View* page = CurrentPage<Kind>();
  if (!page || !page->m_pGrid) return;
  CIntArray rows;
  // The selection is read before the pick, because rewriting the grid afterwards may lose it; the
  // same rows are selected again at the end.
  page->m_pGrid->GetSelectRows(rows);
  if (rows.GetSize() == 0) {
    AfxMessageBox(Kind::NoRow(), MB_OK);
    return;
  }
  {
    // The block bounds the time the frame is hidden: it returns when the block ends, whether or
    // not something was picked.
    FrameHidden hidden;
    typename Kind::Entry picked;
    if (pick(picked)) {
      // Run only after a successful pick, so that cells edited by hand are in the list before
      // ToGrid rewrites the grid from it.
      Kind::FromGrid(page);
      typename Kind::List& list = Kind::Working(page);
      for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        // Grid rows count from 1, list entries from 0: row 3 is entry 2. With only two entries,
        // row 3 has no entry yet, and the picked one is appended.
        const int index = rows[i] - 1;
        if (index >= 0 && index < list.GetSize())
          CopyPicked(list[index], picked);
        else
          list.Add(picked);
      }
      Kind::ToGrid(page);
    }
    if (page->m_pGrid && page->m_pGrid->GetSafeHwnd()) page->m_pGrid->SetSelectRows(rows);
  }
}

template <class Kind>
void ApplyOption(int bCreate, int bAll) {
  typename Kind::View* page = CurrentPage<Kind>();
  if (!page || !page->m_pGrid) return;
  // Brings edits still in the grid into the list first, so what is written to the drawing is what
  // the user sees.
  Kind::FromGrid(page);
  CIntArray rows;
  page->m_pGrid->GetSelectRows(rows);
  typename Kind::List& list = Kind::Working(page);
  // Create and Replace take a list they may change, so they get a separate one and the page's list
  // stays as it is.
  typename Kind::List work;
  if (bAll) {
    work.Copy(list);
  } else {
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
      const int index = rows[i] - 1;
      // Selected rows without an entry are skipped: with two entries, rows 2 and 3 give only entry
      // 1. If nothing is left, the message below appears.
      if (index >= 0 && index < list.GetSize()) work.Add(list[index]);
    }
  }
  if (work.GetSize() == 0) {
    AfxMessageBox(Kind::Nothing(), MB_OK);
    return;
  }
  // The document must be locked before its database is written from outside a host command. The
  // lock lasts until the function returns, so also while the message box is open.
  AcAxDocLock lock(WorkingDb());
  const bool done = bCreate ? Kind::Create(work, WorkingDb()) : Kind::Replace(work, WorkingDb());
  // Success is claimed only for a write that worked.
  if (done) AfxMessageBox(L"创建成功!", MB_OK);
}

template <class Kind>
void ImportFromDrawing(const wchar_t* pageName, const wchar_t* caption, const wchar_t* hint) {
  AcAxDocLock lock(WorkingDb());
  // The chooser keeps a pointer to this list, so it must live through DoModal. It is also what the
  // chosen rows are copied from afterwards.
  typename Kind::List local;
  Kind::ReadDrawing(local, WorkingDb());
  CPravikModalResource use;
  auto* chooser = new typename Kind::View;
  chooser->m_sPageName = pageName;
  chooser->m_pData = &local;
  chooser->m_bNewRow = 0;
  chooser->m_bShowLogic = 0;
  CDlgOpDwgOpr dialog(FrameGlobeInfo()->m_pOptionFrame);
  dialog.m_sCaption = caption;
  dialog.m_sHint = hint;
  dialog.m_pView = chooser;
  const INT_PTR answer = dialog.DoModal();
  // A view never made is the caller's to free; a made one freed itself with its
  // window, and the dialog then let go of it (so it is not touched here).
  if (dialog.m_pView == chooser && !chooser->GetSafeHwnd()) delete chooser;
  // Nothing has touched the option page so far, so a cancelled dialog leaves it unchanged.
  if (answer != IDOK) return;
  typename Kind::View* page = CurrentPage<Kind>();
  if (!page) return;
  Kind::FromGrid(page);
  typename Kind::List& list = Kind::Working(page);
  // With no rows chosen, the whole list from the drawing is taken. Otherwise row 2 stands for
  // local[1], and rows without an entry are skipped. There is no check here for names the page
  // already has.
  if (dialog.m_arrRows.GetSize() > 0) {
    for (INT_PTR i = 0; i < dialog.m_arrRows.GetSize(); ++i) {
      const int index = dialog.m_arrRows[i] - 1;
      if (index >= 0 && index < local.GetSize()) list.Add(local[index]);
    }
  } else {
    list.Append(local);
  }
  Kind::ToGrid(page);
}

void LayerPick() { PickIntoRows<LayerKind>(PickLayer); }
// The first argument chooses creating (1) or replacing (0), the second all rows (1) or the
// selected ones (0); the four wrappers of each kind cover the combinations.
void LayerCreateAll() { ApplyOption<LayerKind>(1, 1); }
void LayerCreateSelected() { ApplyOption<LayerKind>(1, 0); }
void LayerReplaceAll() { ApplyOption<LayerKind>(0, 1); }
void LayerReplaceSelected() { ApplyOption<LayerKind>(0, 0); }
void LayerImport() { ImportFromDrawing<LayerKind>(L"CUR_DWG_LAYER", L"当前图的图层", L"按住Shift或Ctrl复选图层"); }
void FontPick() { PickIntoRows<FontKind>(PickFont); }
void FontCreateAll() { ApplyOption<FontKind>(1, 1); }
void FontCreateSelected() { ApplyOption<FontKind>(1, 0); }
void FontReplaceAll() { ApplyOption<FontKind>(0, 1); }
void FontReplaceSelected() { ApplyOption<FontKind>(0, 0); }
void FontImport() {
  ImportFromDrawing<FontKind>(L"CUR_DWG_FONT", L"当前图的文字样式", L"按住Shift或Ctrl复选文字样式");
}

}  // namespace option_menus

// These two give code outside the namespace the same operation. They still act on the page that is
// open, and do nothing when it is of the other kind.
void ApplyOptionLayers(int bCreate, int bAll) { option_menus::ApplyOption<option_menus::LayerKind>(bCreate, bAll); }
void ApplyOptionFonts(int bCreate, int bAll) { option_menus::ApplyOption<option_menus::FontKind>(bCreate, bAll); }

// Finds a handler by its registered name and answers NULL for an unknown one, so callers must test
// the result. The name must not be null.
OptionFunction PravikOptionMenuFunction(const wchar_t* name) {
  using namespace option_menus;
  const struct {
    const wchar_t* name;
    OptionFunction function;
  } table[] = {
      {L"OPTION_FRAME_ADD_LAYER", AddLayerPages},      {L"OPTION_FRAME_ADD_FONT", AddFontPages},
      {L"FUN_OPTION_LAYER_RMENU_0", LayerPick},        {L"FUN_OPTION_LAYER_RMENU_1", LayerCreateAll},
      {L"FUN_OPTION_LAYER_RMENU_2", LayerCreateSelected}, {L"FUN_OPTION_LAYER_RMENU_3", LayerReplaceAll},
      {L"FUN_OPTION_LAYER_RMENU_4", LayerReplaceSelected}, {L"FUN_OPTION_LAYER_RMENU_5", LayerImport},
      {L"FUN_OPTION_FONT_RMENU_0", FontPick},          {L"FUN_OPTION_FONT_RMENU_1", FontCreateAll},
      {L"FUN_OPTION_FONT_RMENU_2", FontCreateSelected}, {L"FUN_OPTION_FONT_RMENU_3", FontReplaceAll},
      {L"FUN_OPTION_FONT_RMENU_4", FontReplaceSelected}, {L"FUN_OPTION_FONT_RMENU_5", FontImport},
  };
  // The comparison is exact, including case, so the names here must match the registered ones
  // letter for letter.
  for (const auto& row : table)
    if (wcscmp(row.name, name) == 0) return row.function;
  return NULL;
}
