/*
 * Runs a modeless panel that lists the working database's layers in a two-column grid, a tick
 * beside a read-only name, so that the user can mark layers to be left out of operations. The grid
 * is filled once, in OnInitDialog; ticks are then changed by hand or by picking entities in the
 * drawing, and GetLockLayers reads them back. The live panel is shared through m_pDlgLayerLock,
 * which is set after a successful Create and cleared in PostNcDestroy, where the object deletes
 * itself.
 */
#include "DlgLayerLock.h"

#include <acdocman.h>
#include <aced.h>
#include <acedads.h>
#include <adscodes.h>
#include <dbsymtb.h>
#include <rxmfcapi.h>

#include <set>

#include "AcLayerOpr.h"
#include "AcOpr.h"
#include "DrawingCommands.h"
#include "DlgSubToolBar.h"
#include "GlobeInfo.h"
#include "GridCellCheck.h"
#include "PravikEntry.h"
#include "WndOpr.h"
#include "wndanimate.h"

namespace {

// Alpha runs from 0 to 255, so this is about two thirds opaque.
const int kAlphaOut = 168;

// The namespace-scope object below registers the template while the module's statics are
// constructed, ahead of a Create with this IDD.
struct LayerLockTemplate {
  LayerLockTemplate() {
    ZkDlgTemplate t(CDlgLayerLock::IDD, L"", 0, 0, 81, 206, WS_POPUP | WS_BORDER | DS_SETFONT, L"Tahoma", 9);
    t.PushButton(L"选择不操作的图层", CDlgLayerLock::IDC_PICK, 0, 0, 81, 9);
    // Only a placeholder: OnInitDialog reads its rectangle and creates the grid there.
    t.Control(L"", CDlgLayerLock::IDC_PLACE, L"Static", SS_BLACKFRAME, 0, 9, 81, 197);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const LayerLockTemplate g_layerLockTemplate;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLayerLock, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_SIZE()
  ON_BN_CLICKED(CDlgLayerLock::IDC_PICK, &CDlgLayerLock::OnButtonPickLayers)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgLayerLock::onAcadKeepFocus)
END_MESSAGE_MAP()

CDlgLayerLock::CDlgLayerLock(CWnd* pParent) : CDialog(IDD, pParent), m_bMouseIn(0) {}

CDlgLayerLock::~CDlgLayerLock() {}

void CDlgLayerLock::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PICK, m_btnPick);
}

BOOL CDlgLayerLock::OnInitDialog() {
  CDialog::OnInitDialog();
  // Windows accepts an alpha value only for a window that already has the layered style.
  ModifyStyleEx(0, WS_EX_LAYERED);
  CWndOpr::ShowDialogAlpha(this, kAlphaOut);
  m_btnPick.SetFlat(TRUE);

  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_wndGrid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER);
  m_wndGrid.SetEditable(TRUE);
  m_wndGrid.EnableDragAndDrop(FALSE);
  m_wndGrid.EnableTitleTips(TRUE);
  m_wndGrid.SetColumnCount(2);
  m_wndGrid.SetFixedRowCount(0);
  m_wndGrid.SetFixedColumnCount(0);
  m_wndGrid.SetColumnWidth(0, 20);
  m_wndGrid.SetColumnWidth(1, 100);

  CStringArray names;
  CIntArray held;
  CAcLayerOpr::GetAllLayerName(names, held, acdbHostApplicationServices()->workingDatabase());
  const int count = static_cast<int>(names.GetSize());
  m_wndGrid.SetRowCount(count);
  // Ten rows of 20 pixels give 10 * 20 + 24 = 224, cut to the drawing view's height if that is
  // less. With no layers, row 0 is not asked for its height.
  int height = (count ? m_wndGrid.GetRowHeight(0) : 0) * count + 24;
  CView* view = acedGetAcadDwgView();
  CRect viewRect;
  if (view && view->GetSafeHwnd()) {
    view->GetWindowRect(&viewRect);
    if (height > viewRect.Height()) height = viewRect.Height();
  }
  for (int row = 0; row < count; ++row) {
    // The cell class has to be set first, or the downcast below yields null and the row gets no
    // tick.
    m_wndGrid.SetCellType(row, 0, RUNTIME_CLASS(CGridCellCheck));
    if (CGridCellCheck* tick = DYNAMIC_DOWNCAST(CGridCellCheck, m_wndGrid.GetCell(row, 0))) {
      tick->m_nLinkMode = 1;
      tick->SetCheck(row < held.GetSize() && held[row] == 1 ? 1 : 0);
    }
    m_wndGrid.SetItemText(row, 1, names[row]);
    // The grid as a whole is editable, but the name is the key by which rows are matched and read
    // back, so it must stay as loaded.
    m_wndGrid.SetItemState(row, 1, m_wndGrid.GetItemState(row, 1) | GVIS_READONLY);
    m_wndGrid.SetItemFormat(row, 1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  m_wndGrid.EnableUndo();

  CRect rc;
  GetWindowRect(&rc);
  if (view && view->GetSafeHwnd())
    MoveWindow(viewRect.right - rc.Width(), viewRect.top, rc.Width(), height);
  else
    MoveWindow(rc.left, rc.top, rc.Width(), height);
  return TRUE;
}

// Appends to both arrays without emptying them, one entry each per row, so equal indexes belong
// together. Without a grid window they stay untouched.
void CDlgLayerLock::GetLockLayers(CStringArray& names, CIntArray& locks) {
  if (!m_wndGrid.GetSafeHwnd()) return;
  for (int row = 0; row < m_wndGrid.GetRowCount(); ++row) {
    names.Add(m_wndGrid.GetItemText(row, 1));
    CGridCellCheck* tick = DYNAMIC_DOWNCAST(CGridCellCheck, m_wndGrid.GetCell(row, 0));
    locks.Add(tick && tick->GetCheck() ? 1 : 0);
  }
}

BOOL CDlgLayerLock::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseIn) {
    SetActiveWindow();
    m_bMouseIn = 1;
  }
  // Enter and Escape belong to the focused control, never to the panel.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    // The message has been dispatched by hand; TRUE stops a second dispatch and keeps CDialog from
    // treating the key as OK or Cancel.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CDlgLayerLock::onAcadKeepFocus(WPARAM, LPARAM) { return PravikTranslucentPoll(this, m_bMouseIn); }

// Only adds ticks; those already set stay. The selection set is freed as soon as its ids are
// copied out.
void CDlgLayerLock::OnButtonPickLayers() {
  if (!acDocManager->curDocument()) return;
  acutPrintf(L"\n请选择不操作图层上的实体<取消>:");
  ads_name set;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, set) != RTNORM) return;
  AcDbObjectIdArray ids;
  CAcOpr::GetIdArray(set, ids);
  acedSSFree(set);
  std::set<AcDbObjectId> seen;
  CStringArray picked;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    const AcDbObjectId layer = entity->layerId();
    entity->close();
    // Each layer is looked up once: 500 entities on 3 layers open 3 layer records.
    if (!seen.insert(layer).second) continue;
    AcDbLayerTableRecord* record = nullptr;
    if (acdbOpenObject(record, layer, AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* name = nullptr;
    // The name belongs to the open record, so it is copied into the array before close.
    if (record->getName(name) == Acad::eOk && name) picked.Add(name);
    record->close();
  }
  for (int row = 0; row < m_wndGrid.GetRowCount(); ++row) {
    const CString name = m_wndGrid.GetItemText(row, 1);
    for (INT_PTR i = 0; i < picked.GetSize(); ++i)
      if (picked[i] == name) {
        if (CGridCellCheck* tick = DYNAMIC_DOWNCAST(CGridCellCheck, m_wndGrid.GetCell(row, 0))) tick->SetCheck(1);
        break;
      }
  }
}

void CDlgLayerLock::OnLButtonDown(UINT nFlags, CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  // Poses as a press on a title bar, which the panel lacks, so Windows itself runs the drag.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  CDialog::OnLButtonDown(nFlags, point);
}

void CDlgLayerLock::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before OnInitDialog has made the grid. The top 16 pixels stay free for the
  // pick button.
  if (m_wndGrid.GetSafeHwnd()) m_wndGrid.MoveWindow(0, 16, cx, cy - 16);
}

void CDlgLayerLock::OnClose() {
  AnimateWindow(m_hWnd, 300, AW_BLEND | AW_HIDE);
  CDialog::OnClose();
  // Ends in PostNcDestroy, which deletes the object, so no member may be touched afterwards.
  DestroyWindow();
}

void CDlgLayerLock::OnDestroy() {
  UpdateData(TRUE);
  CDialog::OnDestroy();
}

// The object ends with its window, after every message of its destruction.
void CDlgLayerLock::PostNcDestroy() {
  CGlobeInfo* info = PravikSecondGlobeInfo();
  if (info->m_pDlgLayerLock == this) info->m_pDlgLayerLock = NULL;
  delete this;
}

CDlgLayerLock* PravikLayerLock() { return static_cast<CDlgLayerLock*>(PravikSecondGlobeInfo()->m_pDlgLayerLock); }

void PravikOpenLayerLock() {
  CGlobeInfo* info = PravikSecondGlobeInfo();
  if (info->m_pDlgLayerLock && info->m_pDlgLayerLock->GetSafeHwnd()) {
    CWndOpr::ShowDialog(info->m_pDlgLayerLock);
  } else {
    CPravikModelessResource resource;
    CDlgLayerLock* panel = new CDlgLayerLock(acedGetAcadFrame());
    if (!panel->Create(CDlgLayerLock::IDD, acedGetAcadFrame())) {
      delete panel;
      return;
    }
    info->m_pDlgLayerLock = panel;
    panel->ShowWindow(SW_SHOW);
  }
  // Both branches hand activation back to the host frame, so the keyboard does not stay with the
  // panel.
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
}

void PravikCloseLayerLock() {
  CWnd* panel = PravikSecondGlobeInfo()->m_pDlgLayerLock;
  if (panel && panel->GetSafeHwnd()) panel->DestroyWindow();
}
