// The options frame's page view and page dialog.
#include "ViewOptions.h"

#include "../../views/src/ViewsResources.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include <zkscrollpane.h>

namespace view_options {

// Menu 14607: the page's context menu, ten commands retitled by the page.
struct PageMenu {
  // Builds a bar with a single popup whose command ids run on from ID_OPVIEW_FIRST. The texts are
  // placeholders: LoadRMenu finds the entries by id, then retitles or deletes them.
  PageMenu() {
    ZkMenuTemplate m;
    m.nID = CViewOptions::IDR_RMENU;
    ZkMenuItem popup{L"OPTIONS", 0, MF_POPUP, {}};
    for (int i = 0; i < CViewOptions::MAX_RMENU; i++) {
      CString text;
      text.Format(L"OPVIEW%d", i);
      popup.sub.push_back({text, (UINT)(CViewOptions::ID_OPVIEW_FIRST + i), 0, {}});
    }
    // The popup is copied into the template, so its entries must be complete by now.
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
  }
};
// Constructed during static initialisation, which registers the menu before a page can ask for it.
const PageMenu g_pageMenu;

}  // namespace view_options

// --- CDlgOptions ----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDlgOptions, CResizingDialog)

CDlgOptions::CDlgOptions(UINT nIDTemplate, CWnd* pParent) : CResizingDialog(nIDTemplate, pParent), m_pView(NULL) {}

CDlgOptions::~CDlgOptions() {}

// The defaults for page dialogs that have nothing to apply, reset or store. CViewOptions calls
// these through its dialog pointer, so a derived dialog overrides just what it needs.
int CDlgOptions::OnApply() { return 1; }
void CDlgOptions::OnReset() {}
int CDlgOptions::OnSetActive() { return 1; }
int CDlgOptions::OnKillActive() { return 1; }
int CDlgOptions::OnQueryCancel() { return 1; }
void CDlgOptions::SaveFile(CString, CString) {}
void CDlgOptions::LoadFile(CString, CString) {}
// A page dialog lives as long as its page: Enter and Esc never close it.
void CDlgOptions::OnOK() {}
void CDlgOptions::OnCancel() {}

// --- CViewOptions ------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CViewOptions, CView)

BEGIN_MESSAGE_MAP(CViewOptions, CView)
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_WM_DESTROY()
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 0, &CViewOptions::OnOpView0)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 1, &CViewOptions::OnOpView1)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 2, &CViewOptions::OnOpView2)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 3, &CViewOptions::OnOpView3)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 4, &CViewOptions::OnOpView4)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 5, &CViewOptions::OnOpView5)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 6, &CViewOptions::OnOpView6)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 7, &CViewOptions::OnOpView7)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 8, &CViewOptions::OnOpView8)
  ON_COMMAND(CViewOptions::ID_OPVIEW_FIRST + 9, &CViewOptions::OnOpView9)
END_MESSAGE_MAP()

CViewOptions::CViewOptions()
    : m_pDlgOptions(NULL), m_pView(NULL), m_bBinding(0), m_bReadOnly(0), m_pData(NULL) {}

// Repeats part of OnDestroy because a page whose window was never created gets no WM_DESTROY.
// SetDialog(NULL) then frees the dialog object, which OnDestroy leaves allocated.
CViewOptions::~CViewOptions() {
  ForgetAsCurrent();
  SetDialog(NULL);
}

// The menu handlers find the page through the settings object: a page that
// goes must not stay there.
void CViewOptions::ForgetAsCurrent() {
  CFrameGlobeInfo* info = FrameGlobeInfo();
  // Cleared only when it names this page; another page that has become current since then stays.
  if (info && info->m_pOptionView == this) info->m_pOptionView = NULL;
}

// The dialog's answer is dropped and 1 is returned in every case, so a page dialog cannot refuse.
// The same holds for OnSetActive, OnKillActive and OnQueryCancel.
int CViewOptions::OnApply() {
  if (m_pDlgOptions) m_pDlgOptions->OnApply();
  return 1;
}
void CViewOptions::OnReset() {
  if (m_pDlgOptions) m_pDlgOptions->OnReset();
}
void CViewOptions::OnOK() {
  if (m_pDlgOptions) m_pDlgOptions->OnOK();
}
void CViewOptions::OnCancel() {
  if (m_pDlgOptions) m_pDlgOptions->OnCancel();
}
int CViewOptions::OnSetActive() {
  if (m_pDlgOptions) m_pDlgOptions->OnSetActive();
  return 1;
}
int CViewOptions::OnKillActive() {
  if (m_pDlgOptions) m_pDlgOptions->OnKillActive();
  return 1;
}
int CViewOptions::OnQueryCancel() {
  if (m_pDlgOptions) m_pDlgOptions->OnQueryCancel();
  return 1;
}
void CViewOptions::SaveFile(CString strKey, CString strFile) {
  if (m_pDlgOptions) m_pDlgOptions->SaveFile(strKey, strFile);
}
void CViewOptions::LoadFile(CString strKey, CString strFile) {
  if (m_pDlgOptions) m_pDlgOptions->LoadFile(strKey, strFile);
}

// Only a dialog attached before the first update is activated here; SetDialog itself does not call
// OnSetActive.
void CViewOptions::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (m_pDlgOptions) m_pDlgOptions->OnSetActive();
}

// CView declares OnDraw pure virtual, so an override is needed even though the page paints nothing
// itself.
void CViewOptions::OnDraw(CDC*) {}

// Takes ownership: the dialog must come from new, since it is deleted when another one or NULL
// replaces it. Passing the current dialog again keeps it. The new dialog is not laid out here;
// that happens in SizeView.
void CViewOptions::SetDialog(CDlgOptions* pDlg) {
  if (m_pDlgOptions && m_pDlgOptions != pDlg) {
    CDlgOptions* old = m_pDlgOptions;
    // Cleared first, so messages sent while the old window is destroyed do not reach a dialog on
    // its way out.
    m_pDlgOptions = NULL;
    if (old->GetSafeHwnd()) old->DestroyWindow();
    delete old;
  }
  m_pDlgOptions = pDlg;
  if (pDlg) pDlg->m_pView = this;
}

void CViewOptions::SetView(CView* pView) { m_pView = pView; }

// The view fills the client area, while the dialog is laid out as a scroll pane. Either may be
// missing or still without a window, as a size message can arrive before they are attached.
void CViewOptions::SizeView() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  if (m_pView && m_pView->GetSafeHwnd()) m_pView->MoveWindow(&client);
  if (m_pDlgOptions && m_pDlgOptions->GetSafeHwnd()) ZkScrollPaneLayout(this, m_pDlgOptions);
}

LRESULT CViewOptions::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The scroll pane sees each message first; one it handles reaches neither CView nor the message
  // map.
  if (ZkScrollPaneMessage(this, message, wParam, lParam)) return 0;
  return CView::WindowProc(message, wParam, lParam);
}

void CViewOptions::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  SizeView();
}

void CViewOptions::OnDestroy() {
  // The dialog goes with its page, before the page's window does.
  if (m_pDlgOptions && m_pDlgOptions->GetSafeHwnd()) m_pDlgOptions->DestroyWindow();
  ForgetAsCurrent();
  CView::OnDestroy();
}

// On TRUE, menu owns a popup with the page's entries. It returns FALSE, with menu untouched, when
// the page has no entries or the template cannot be loaded.
BOOL CViewOptions::LoadRMenu(CMenu& menu) {
  const int count = (int)m_arrRMenu.GetSize();
  if (count == 0) return FALSE;
  CMenu loaded;
  {
    // The views module's resources are current only inside this block, just long enough to load
    // the menu.
    ViewsResourceScope use;
    if (!loaded.LoadMenu(IDR_RMENU)) return FALSE;
  }
  // The popup is taken out of the loaded bar, so it outlives it.
  HMENU popup = ::GetSubMenu(loaded.m_hMenu, 0);
  if (!popup) return FALSE;
  ::RemoveMenu(loaded.m_hMenu, 0, MF_BYPOSITION);
  // From here the caller's CMenu destroys the popup when it goes out of scope.
  menu.Attach(popup);
  // Entries beyond MAX_RMENU are not shown. With 3 entries, the ids with offsets 0 to 2 get their
  // names and the rest are deleted.
  const int shown = count < MAX_RMENU ? count : MAX_RMENU;
  for (int i = 0; i < MAX_RMENU; i++) {
    const UINT id = ID_OPVIEW_FIRST + i;
    if (i >= shown) {
      menu.DeleteMenu(id, MF_BYCOMMAND);
      continue;
    }
    const BillItem& entry = m_arrRMenu[i];
    menu.ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, entry.m_sName);
  }
  // A separator follows each entry whose information is not empty.
  for (int i = 0; i < shown; i++) {
    if (m_arrRMenu[i].m_sInfo.IsEmpty()) continue;
    // The position is searched by id because separators already inserted shift the later entries:
    // if entries 0 and 1 both have information, entry 1 is found at position 2, not 1.
    for (int k = 0; k < (int)menu.GetMenuItemCount(); k++) {
      if (menu.GetMenuItemID(k) != (UINT)(ID_OPVIEW_FIRST + i)) continue;
      menu.InsertMenu(k + 1, MF_BYPOSITION | MF_SEPARATOR, 0, NULL);
      break;
    }
  }
  return TRUE;
}

void CViewOptions::OnContextMenu(CWnd*, CPoint point) {
  CMenu menu;
  if (!LoadRMenu(menu)) return;
  // With this page as the owner window, the chosen command arrives at the OnOpView handlers below.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CViewOptions::OnClickRMenu(int nIndex) {
  // The index is checked against the current array, which may have changed since the menu was
  // built.
  if (nIndex < 0 || nIndex >= m_arrRMenu.GetSize()) return;
  // Set before the call, so the function can find the page it was started from. It stays set
  // afterwards, until another page replaces it or this one goes.
  FrameGlobeInfo()->m_pOptionView = this;
  // A copy, so the name stays valid even if the function changes m_arrRMenu while it runs.
  const CString function = m_arrRMenu[nIndex].m_sValue;
  STDGlobeInfo()->RunFunction(function, CString(), CString(), CString(), CString(), CString(), CString());
}

// ON_COMMAND handlers take no argument, so each id needs its own method to supply the index.
// Raising MAX_RMENU also calls for a new handler and a new message map entry.
void CViewOptions::OnOpView0() { OnClickRMenu(0); }
void CViewOptions::OnOpView1() { OnClickRMenu(1); }
void CViewOptions::OnOpView2() { OnClickRMenu(2); }
void CViewOptions::OnOpView3() { OnClickRMenu(3); }
void CViewOptions::OnOpView4() { OnClickRMenu(4); }
void CViewOptions::OnOpView5() { OnClickRMenu(5); }
void CViewOptions::OnOpView6() { OnClickRMenu(6); }
void CViewOptions::OnOpView7() { OnClickRMenu(7); }
void CViewOptions::OnOpView8() { OnClickRMenu(8); }
void CViewOptions::OnOpView9() { OnClickRMenu(9); }
