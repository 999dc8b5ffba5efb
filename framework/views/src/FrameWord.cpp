// The rich-text editor frame: its bars, their two boxes, the tab strip and
// the settings it keeps.
#include "FrameWord.h"

#include <afxstatbar.h>

#include "FrameGlobeInfo.h"
#include "RulerBar.h"
#include "ViewWord.h"
#include "ViewsResources.h"
#include "WndOpr.h"
#include "ToolBarArt.h"

// Builds the rich-text frame without a view and lets callers add tabs later through AddNewView.
// CreateFrame either brings the held frame back or makes one, registers the watch and passes it to
// LoadInitFrame, whose LoadFrame call runs OnCreate. OnCreate loads bars that were registered
// during static initialisation, lays the two boxes over toolbar slots, then docks everything and
// applies the stored layout. Placement and layout are written in OnDestroy, so merely hiding the
// frame saves nothing.
IMPLEMENT_DYNCREATE(CFrameWord, CTabSDIFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWord, CTabSDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_COMMAND(CFrameWord::ID_FILE_CLOSE_FRAME, &CFrameWord::OnFileCloseFrame)
  ON_COMMAND(CFrameWord::ID_DRAWIMAGE, &CFrameWord::OnDrawimageCmd)
  ON_COMMAND(CFrameWord::ID_EDITIMAGE, &CFrameWord::OnEditimageCmd)
  ON_COMMAND_RANGE(59408, 59413, &CFrameWord::OnViewStyle)
  ON_UPDATE_COMMAND_UI_RANGE(59408, 59413, &CFrameWord::OnUpdateViewStyle)
  ON_NOTIFY(0, CFrameWord::IDC_TABCTRL, &CFrameWord::OnTabSelchange)
  ON_NOTIFY(NM_CLICK, CFrameWord::IDC_TABCTRL, &CFrameWord::OnTabClick)
END_MESSAGE_MAP()

namespace FrameWordText {
// Names in the settings file, used for both loading and saving; a changed name leaves the old
// entry unread.
const wchar_t* const kPlace = L"FrameWord";
const wchar_t* const kBarState = L"WORD.BarState";
const wchar_t* const kSizes[] = {L"0.5", L"1",   L"1.5", L"2",   L"2.5", L"3",   L"3.5", L"4",   L"4.5", L"5",
                                 L"5.5", L"6",   L"6.5", L"7",   L"7.5", L"8",   L"8.5", L"9",   L"9.5", L"10"};
// A zero-based index into kSizes: 0 is "0.5", 1 is "1", and so on up to 5. Adding a size ahead of
// it means raising this number too.
const int kShownSize = 5;  // "3"
const wchar_t* const kFactor = L"0.67";
const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

// Registers the menu and three toolbars under the ids that OnCreate loads. Items with MF_POPUP
// carry no command of their own, only a sub list.
struct Resources {
  Resources() {
    HINSTANCE h = ViewsInstance();
    ZkMenuTemplate m;
    m.nID = CFrameWord::IDR_FRAME;
    const ZkMenuItem sep{L"", 0, MF_SEPARATOR, {}};
    ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
    file.sub = {{L"新建(&N)", 32807, 0, {}}, {L"打开(&O)", 32810, 0, {}}, {L"编辑(&E)", 32803, 0, {}}, sep,
                {L"保存(&S)", 32813, 0, {}}, sep, {L"导入EXCEL(&I)", 32826, 0, {}}, sep, {L"关闭(&C)", 32857, 0, {}}};
    ZkMenuItem edit{L"编辑(&E)", 0, MF_POPUP, {}};
    edit.sub = {{L"剪切(&T)\tCtrl+X", 32847, 0, {}}, {L"复制(&C)\tCtrl+C", 32849, 0, {}},
                {L"粘贴(&P)\tCtrl+V", 32851, 0, {}}};
    ZkMenuItem format{L"格式(&O)", 0, MF_POPUP, {}};
    format.sub = {{L"格式(&O)", 32821, 0, {}}};
    ZkMenuItem tools{L"工具(&T)", 0, MF_POPUP, {}};
    tools.sub = {{L"输出替换(&T)", 32841, 0, {}}};
    ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
    help.sub = {{L"帮助(&H)\tCtrl+F1", 32844, 0, {}}};
    m.items = {file, edit, format, tools, help};
    AfxRegisterMenu(h, m);

    const UINT S = ID_SEPARATOR;
    ZkToolBarTemplate fileBar;
    fileBar.nID = CFrameWord::IDR_FILEBAR;
    // Must contain ID_SIZEBOX, as the edit bar's list must contain ID_FACTORBOX. Without its slot
    // a box is not created, though here the frame still opens.
    fileBar.ids = {32807, 32810, 32813, S, 32820, 32823, S, 32817, 32826, S, 32833, S, 32831, 32839, 32846, S, 32836,
                   32841, S, 32844};
    ZkToolBarArt(h, fileBar, "FrameWord.file");
    AfxRegisterToolBar(h, fileBar);
    ZkToolBarTemplate editBar;
    editBar.nID = CFrameWord::IDR_EDITBAR;
    editBar.ids = {32847, 32849, 32851, S, 32837, 32843, 32801, 32808, S, 32795, S, 32797, 32811, 32814, 32850, S,
                   32863, 32834, 32853, 32856, S, 32861};
    ZkToolBarArt(h, editBar, "FrameWord.edit");
    AfxRegisterToolBar(h, editBar);
    ZkToolBarTemplate pictureBar;
    pictureBar.nID = CFrameWord::IDR_PICTUREBAR;
    // 32803 is also the 编辑 entry of the 文件 menu, so button and menu item raise the same command.
    pictureBar.ids = {32800, 32803};
    ZkToolBarArt(h, pictureBar, "FrameWord.picture");
    AfxRegisterToolBar(h, pictureBar);
  }
};
const Resources g_resources;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }
}  // namespace FrameWordText

// The tab strip's id has to match the one in the ON_NOTIFY entries, or its notifications would not
// reach the two tab handlers.
CFrameWord::CFrameWord() : m_pRulerBar(NULL) { m_nTabCtrlID = IDC_TABCTRL; }

// The frame owns the ruler, which is allocated separately; the pointer is still NULL if the ruler
// could not be made, and deleting that is harmless.
CFrameWord::~CFrameWord() { delete m_pRulerBar; }

CString CFrameWord::BaseTitle() { return CString(L"Zarnek文字编辑 —— [Zarnek软件]") + FrameTitleTail(); }

void CFrameWord::CreateFrame(CFrameWord*& pFrame, CWnd* pParent) {
  // A held frame is brought back rather than made again, which also undoes the hiding done by 关闭.
  if (pFrame) {
    pFrame->ShowWindow(SW_RESTORE);
    if (!pFrame->IsWindowVisible()) pFrame->ShowWindow(SW_SHOW);
    return;
  }
  pFrame = new CFrameWord;
  // Registered before loading, because a failed LoadFrame can already destroy the frame. The
  // address of the caller's pointer is passed on, so that variable should live as long as the
  // frame.
  ZkWatchFrame(pFrame, reinterpret_cast<CFrameWnd**>(&pFrame));
  LoadInitFrame(pFrame, pParent);
}

void CFrameWord::LoadInitFrame(CFrameWord*& pFrame, CWnd* pParent) {
  if (!pFrame) return;
  ViewsResourceScope resources;
  pFrame->m_strCaption = BaseTitle();
  // No creation context: the views come later through AddNewView.
  if (!pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW, pParent, NULL)) return;
  pFrame->SetWindowText(L"");
  pFrame->ShowWindow(SW_SHOW);
  pFrame->UpdateWindow();
  CWndOpr::LoadWindowPlace(pFrame, FrameWordText::kPlace, FrameWordText::SettFile());
}

// Returns a ruler that the caller owns, or NULL. OnCreate stores it in m_pRulerBar and the
// destructor frees it.
CControlBar* CFrameWord::CreateRulerBar(UINT nID) {
  CRulerBar* bar = new CRulerBar(TRUE);
  if (!bar->Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_HIDE_INPLACE, nID)) {
    // Unlike the views, a control bar does not delete itself when its window fails, so it is freed
    // here.
    delete bar;
    return NULL;
  }
  return bar;
}

CViewWord* CFrameWord::CreateWordView(UINT nID) {
  CViewWord* view = new CViewWord;
  // a view whose window fails has deleted itself on the way out
  if (!view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, NULL)) return NULL;
  // Set once the window exists, so code that runs during Create still sees the earlier value.
  view->m_bWordFrame = 1;
  return view;
}

// Makes the view and puts it on a new tab. On failure it returns NULL, adds no tab and leaves
// nothing to free. It sends no WM_INITIALUPDATE, so a caller that needs one must send it.
CViewWord* CFrameWord::AddNewView(CString strTitle, CString strTip) {
  ViewsResourceScope resources;
  CViewWord* pView = CreateWordView(AFX_IDW_PANE_FIRST);
  if (!pView) return NULL;
  AddView(strTitle, pView, strTip);
  return pView;
}

BOOL CFrameWord::CreateSizeBox() {
  const int index = m_wndToolBarFile.CommandToIndex(ID_SIZEBOX);
  if (index < 0) return FALSE;
  // Turning the button into a 60 pixel separator comes first, so that GetItemRect reports the
  // widened slot.
  m_wndToolBarFile.SetButtonInfo(index, ID_SIZEBOX, TBBS_SEPARATOR, 60);
  CRect rc;
  m_wndToolBarFile.GetItemRect(index, &rc);
  rc.top -= 1;
  // The extra height is room for the drop-down list, not for the closed box.
  rc.bottom += 300;
  CComboBox& box = m_wndToolBarFile.m_wndComboBox;
  if (!box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, rc, &m_wndToolBarFile,
                  ID_SIZEBOX))
    return FALSE;
  for (const wchar_t* size : FrameWordText::kSizes) box.AddString(size);
  box.SetCurSel(FrameWordText::kShownSize);
  return TRUE;
}

// Lays an edit control over the slot of ID_FACTORBOX. The margins keep it inside the bar: a 50
// pixel slot from 200 to 250 gives an edit from 201 to 247, and the height shrinks by 5.
BOOL CFrameWord::CreateFactorBox() {
  const int index = m_wndToolBarEdit.CommandToIndex(ID_FACTORBOX);
  if (index < 0) return FALSE;
  m_wndToolBarEdit.SetButtonInfo(index, ID_FACTORBOX, TBBS_SEPARATOR, 50);
  CRect rc;
  m_wndToolBarEdit.GetItemRect(index, &rc);
  rc.left += 1;
  rc.right -= 3;
  rc.top += 2;
  rc.bottom -= 3;
  CEdit& edit = m_wndToolBarEdit.m_wndEdit;
  if (!edit.Create(WS_CHILD | WS_VISIBLE | ES_WANTRETURN | ES_CENTER, rc, &m_wndToolBarEdit, ID_FACTORBOX))
    return FALSE;
  edit.SetWindowText(FrameWordText::kFactor);
  return TRUE;
}

// Creates the bars, docks them, then restores the stored layout and adds the tab strip. A bar that
// fails ends creation with -1, while the size box, the factor box and the ruler may be missing.
int CFrameWord::OnCreate(LPCREATESTRUCT lpcs) {
  if (CTabSDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (!m_wndMenuBar.CreateEx(this, TBSTYLE_FLAT, FrameWordText::kBarStyle, CRect(0, 0, 0, 0), IDW_MENUBAR) ||
      !m_wndMenuBar.LoadMenu(IDR_FRAME))
    return -1;
  if (!m_wndToolBarFile.CreateEx(this, TBSTYLE_FLAT, FrameWordText::kBarStyle, CRect(0, 0, 0, 0), IDW_FILEBAR) ||
      !m_wndToolBarFile.LoadToolBar(IDR_FILEBAR))
    return -1;
  // A box that cannot be made leaves its place empty; the frame goes on.
  CreateSizeBox();
  if (!m_wndToolBarEdit.CreateEx(this, TBSTYLE_FLAT, FrameWordText::kBarStyle, CRect(0, 0, 0, 0), IDW_EDITBAR) ||
      !m_wndToolBarEdit.LoadToolBar(IDR_EDITBAR))
    return -1;
  CreateFactorBox();

  EnableDocking(CBRS_ALIGN_ANY);
  // May be NULL, and creation goes on without the ruler.
  m_pRulerBar = CreateRulerBar(IDW_RULERBAR);

  // The count passed to SetIndicators must match this array. The leading separator is the message
  // pane, which takes up the spare width.
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, IDW_STATUSBAR) ||
      !m_wndStatusBar.SetIndicators(indicators, 3))
    return -1;

  m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBarFile.EnableDocking(CBRS_ALIGN_ANY);
  m_wndToolBarEdit.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndMenuBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndToolBarFile, AFX_IDW_DOCKBAR_TOP);
  CWndOpr::DockControlBarLeftOf(this, &m_wndToolBarEdit, &m_wndToolBarFile);
  // Settles the positions of the first bars before the picture bar is placed beside the edit bar.
  RecalcLayout();

  if (!m_wndToolBarPicture.CreateEx(this, TBSTYLE_FLAT, FrameWordText::kBarStyle, CRect(0, 0, 0, 0), IDW_PICTUREBAR) ||
      !m_wndToolBarPicture.LoadToolBar(IDR_PICTUREBAR))
    return -1;
  m_wndToolBarPicture.EnableDocking(CBRS_ALIGN_ANY);
  CWndOpr::DockControlBarLeftOf(this, &m_wndToolBarPicture, &m_wndToolBarEdit);

  // Runs once the toolbars exist, so the stored layout can replace the default docking.
  CWndOpr::LoadBarState(this, FrameWordText::kBarState, FrameWordText::SettFile());
  CreateTabCtrl();
  return 0;
}

// Saves while the window and its bars are still there, then lets the base class finish. 关闭 only
// hides the frame and does not come through here.
void CFrameWord::OnDestroy() {
  const CString sett = FrameWordText::SettFile();
  CWndOpr::SaveWindowPlace(this, FrameWordText::kPlace, sett);
  CWndOpr::SaveBarState(this, FrameWordText::kBarState, sett);
  CTabSDIFrameWnd::OnDestroy();
  OnCloseFrame();
}

void CFrameWord::OnClose() { CTabSDIFrameWnd::OnClose(); }

// "关闭" hides the editor; CreateFrame shows it again.
void CFrameWord::OnFileCloseFrame() { ShowWindow(SW_HIDE); }

void CFrameWord::OnDrawimageCmd() { OnDrawimage(); }
void CFrameWord::OnEditimageCmd() { OnEditimage(); }
void CFrameWord::OnDrawimage() {}
void CFrameWord::OnEditimage() {}
void CFrameWord::OnCloseFrame() {}

// Empty on purpose of the message map: a mapped handler counts as handling the command, so 59408
// to 59413 are not routed on to the application object.
void CFrameWord::OnViewStyle(UINT) {}
void CFrameWord::OnUpdateViewStyle(CCmdUI*) {}

// These two forward to the inherited tab handlers, which also receive pResult to fill in.
// CFrameTable names the inherited handlers in its map directly.
void CFrameWord::OnTabSelchange(NMHDR* pNMHDR, LRESULT* pResult) { OnSelchangeTabctrl(pNMHDR, pResult); }
void CFrameWord::OnTabClick(NMHDR* pNMHDR, LRESULT* pResult) { OnClickTabctrl(pNMHDR, pResult); }
