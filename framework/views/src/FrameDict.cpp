// The dictionary editor frame: pages of dictionary folders beside the view,
// its bars, and the settings it keeps between openings.
#include "FrameDict.h"

#include <ST_SplitterWnd.h>
#include <SizingControlBar.h>
#include <afxstatbar.h>

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewDict.h"
#include "ViewDirTree.h"
#include "ViewsResources.h"
#include "WndOpr.h"
#include "WndSliderView.h"
#include "ToolBarArt.h"

// Keeps one frame per caller-held pointer, with three folder trees in a slider on the left and one
// dictionary view on the right. LoadFrame drives the set-up: the base OnCreate calls
// OnCreateClient, which makes both panes, and only then can OnCreate fill the slider and restore
// the layout. One page index ties together the folders, the labels, m_pPages and the stored
// setting. OnDestroy writes what the next opening reads, before the base class tears the bars
// down.
IMPLEMENT_DYNCREATE(CFrameDict, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameDict, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_SLIDER_VIEWCHANGED, &CFrameDict::OnPageChanged)
END_MESSAGE_MAP()

namespace FrameDictText {
// These strings are keys in the settings file, shared by loading and saving; renaming one loses
// what was stored under it.
const wchar_t* const kPlace = L"FrameDict";
const wchar_t* const kBarState = L"Dict.BarState";
const wchar_t* const kSplitter = L"FrameDict_SplitterWnd";
const wchar_t* const kCurDict = L"CurDict";
// Same order as the folders array in OnCreate. CurDict stores this index, so reordering would
// reopen a different page.
const wchar_t* const kPages[] = {L"常用词典", L"对照词典", L"替换词典"};

// Registers the toolbar under the id that OnCreate hands to LoadToolBar. The global object below
// runs this during static initialisation.
struct Resources {
  Resources() {
    ZkToolBarTemplate bar;
    bar.nID = CFrameDict::IDR_TOOLBAR;
    bar.ids = {CViewDict::ID_DICT_NEW, CViewDict::ID_DICT_DEL, ID_SEPARATOR, CViewDict::ID_DICT_CUT,
               CViewDict::ID_DICT_COPY, CViewDict::ID_DICT_PASTE, ID_SEPARATOR, CViewDict::ID_DICT_SEND};
    ZkToolBarArt(ViewsInstance(), bar, "FrameDict.main");
    AfxRegisterToolBar(ViewsInstance(), bar);
  }
};
const Resources g_resources;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }
}  // namespace FrameDictText

CFrameDict::CFrameDict() : m_pSlider(NULL), m_pSplitter(NULL), m_pViewDict(NULL), m_pPages{NULL, NULL, NULL} {}

CFrameDict::~CFrameDict() { delete m_pSplitter; }

CString CFrameDict::Caption() { return CString(L"词库 —— [Zarnek软件]") + FrameTitleTail(); }

void CFrameDict::CreateFrame(CFrameDict*& pFrame, CWnd* pParent) {
  if (pFrame) {
    // Restoring undoes a minimised state; the second call covers a window that is still hidden.
    pFrame->ShowWindow(SW_RESTORE);
    if (!pFrame->IsWindowVisible()) pFrame->ShowWindow(SW_SHOW);
    return;
  }
  pFrame = OpenNewFrame(pParent);
  // The watcher gets the address of the caller's own pointer, so pass a variable that lives as
  // long as the frame.
  if (pFrame) ZkWatchFrame(pFrame, reinterpret_cast<CFrameWnd**>(&pFrame));
}

CFrameDict* CFrameDict::OpenNewFrame(CWnd* pParent) {
  ViewsResourceScope resources;
  CFrameDict* pFrame = new CFrameDict;
  // A frame that fails to load is gone already.
  if (!pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW, pParent, NULL)) return NULL;
  pFrame->ShowWindow(SW_SHOW);
  pFrame->UpdateWindow();
  pFrame->SetWindowText(Caption());
  CWndOpr::LoadWindowPlace(pFrame, FrameDictText::kPlace, FrameDictText::SettFile());
  return pFrame;
}

BOOL CFrameDict::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.hMenu = NULL;
  return TRUE;
}

BOOL CFrameDict::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  m_pSplitter = new ST_SplitterWnd;
  m_pSplitter->m_strFile = FrameDictText::SettFile();
  m_pSplitter->m_strSection = FrameDictText::kSplitter;
  if (!m_pSplitter->Create(this, RUNTIME_CLASS(CWndSliderView), RUNTIME_CLASS(CViewDict), pContext, true))
    return FALSE;
  m_pSlider = DYNAMIC_DOWNCAST(CWndSliderView, m_pSplitter->GetPane(0, 0));
  m_pViewDict = DYNAMIC_DOWNCAST(CViewDict, m_pSplitter->GetPane(0, 1));
  // DYNAMIC_DOWNCAST gives NULL for a pane of the wrong class. Failing here makes the base
  // OnCreate fail too, which is why OnCreate may use both panes unchecked.
  if (!m_pSlider || !m_pViewDict) return FALSE;
  m_pSplitter->SetInitialStatus();
  m_pSlider->m_hNotifyWnd = GetSafeHwnd();
  return TRUE;
}

int CFrameDict::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  CSTDGlobeInfo* base = STDGlobeInfo();
  if (HICON icon = base->GetCompanyIcon(-1)) SetIcon(icon, FALSE);
  EnableDocking(CBRS_ALIGN_ANY);

  const CString folders[] = {base->GetLDictCommPath(), base->GetLDictTranPath(), base->GetLDictReplPath()};
  for (int i = 0; i < 3; i++) {
    CViewDirTree* page = new CViewDirTree;
    page->m_sStartPath = folders[i];
    page->SetFileExt(L".dat");
    // The view count before the page is added serves as the new page's index, so each page gets
    // its own child id.
    if (!page->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pSlider,
                      CWndSliderView::GetViewID(m_pSlider->GetViewCount()))) {
      return -1;  // a view that fails deletes itself
    }
    // All three trees are given the same right-hand view.
    page->m_arrViews.Add(m_pViewDict);
    m_pSlider->CreateView(FrameDictText::kPages[i], page);
    m_pPages[i] = page;
  }

  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                 CBRS_SIZE_DYNAMIC) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  static const UINT indicators[] = {ID_SEPARATOR};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 1)) return -1;
  m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);

  const CString sett = FrameDictText::SettFile();
  // Loaded after the bar is created and docked, so a kept layout replaces the default one.
  CSizingControlBar::GlobalLoadState(this, FrameDictText::kPlace, sett);
  CWndOpr::LoadBarState(this, FrameDictText::kBarState, sett);

  int page = (int)GetPrivateProfileIntW(FrameDictText::kPlace, FrameDictText::kCurDict, 0, sett);
  // A missing key reads as 0, and an index past the end falls back to the first page: with three
  // pages, a stored 3 becomes 0.
  if (page < 0 || page >= m_pSlider->GetViewCount()) page = 0;
  m_pSlider->SetActiveView(page);
  m_pSlider->RecalcLayout();
  return 0;
}

// Accepts the -1 that GetDictType returns without a slider, so GetFileName then yields an empty
// string.
CViewDirTree* CFrameDict::GetPage(int nIndex) const { return nIndex >= 0 && nIndex < 3 ? m_pPages[nIndex] : NULL; }

int CFrameDict::GetDictType() { return m_pSlider ? m_pSlider->GetActiveView() : -1; }

CString CFrameDict::GetFileName() {
  CViewDirTree* page = GetPage(GetDictType());
  return page ? page->m_sCurFile : CString();
}

LRESULT CFrameDict::OnPageChanged(WPARAM, LPARAM) {
  if (m_pViewDict && m_pViewDict->GetSafeHwnd()) m_pViewDict->SendMessage(WM_INITIALUPDATE, 0, 0);
  return 0;
}

void CFrameDict::OnClose() { CFrameWnd::OnClose(); }

void CFrameDict::OnDestroy() {
  // The dictionary is saved first, while the child windows still exist: a parent gets WM_DESTROY
  // before its children do.
  if (m_pViewDict && m_pViewDict->GetSafeHwnd()) m_pViewDict->DoSaveDict();
  const CString sett = FrameDictText::SettFile();
  CString page;
  page.Format(L"%d", GetDictType() < 0 ? 0 : GetDictType());
  WritePrivateProfileStringW(FrameDictText::kPlace, FrameDictText::kCurDict, page, sett);
  // Kept under the names they are restored from.
  CWndOpr::SaveWindowPlace(this, FrameDictText::kPlace, sett);
  CWndOpr::SaveBarState(this, FrameDictText::kBarState, sett);
  CSizingControlBar::GlobalSaveState(this, FrameDictText::kPlace, sett);
  if (m_pSplitter && m_pSplitter->GetSafeHwnd()) m_pSplitter->SaveToRegistry();
  // Must stay last, because CFrameWnd::OnDestroy destroys the dock bars whose state was just
  // saved.
  CFrameWnd::OnDestroy();
}
