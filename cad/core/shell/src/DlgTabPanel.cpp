// The document tab panel and the full-screen mode it switches.
#include "DlgTabPanel.h"

#include <acedads.h>
#include <acutads.h>
#include <axlock.h>
#include <rxmfcapi.h>
#include <shlwapi.h>
#include <wndzk.h>

#include <algorithm>
#include <vector>

#include "AcComOpr.h"
#include "AcDwgSet.h"
#include "AcOpr.h"
#include "DataFile.h"
#include "JButtonParam.h"
#include "JSysVar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"
#include "ZkDocData.h"

namespace {

// These ids tie the dialog template, the DDX calls and the message map together. Some of the
// numbers (215, 216) are used again as bitmap ids, which are a separate set.
const UINT kProject = 215, kTabs = 278, kDrawLabel = 224, kDrawScale = 246, kPlotLabel = 223, kPlotScale = 247,
           kDynView = 212, kGroup = 213, kWipeout = 214, kFullScreen = 216;
const UINT kMenu = 133;
// The values matter, not just the names. The message map routes 32775 to 32779 by range, which
// takes in kCmdMaximize at 32777, so a new id placed inside a range goes to that range's handler.
const UINT kCmdArrange = 32800, kCmdTileVert = 32797, kCmdTileHorz = 32795, kCmdCascade = 32794, kCmdMaximize = 32777,
           kCmdMinimize = 32775, kCmdRestore = 32779, kCmdSaveAll = 32791, kCmdSaveAs = 32773, kCmdSave = 32771,
           kCmdCloseAll = 32793, kCmdClose = 32769, kCmdOpen = 32785, kCmdNew = 32783, kCmdOpenFolder = 32788,
           kCmdCurrent = 32768;
// Offered in both scale boxes. The boxes are CBS_DROPDOWN, so other values can be typed, and
// ApplyScale checks them.
const wchar_t* const kScales[] = {L"1",   L"5",   L"10",  L"15",  L"20",   L"25",   L"30",   L"35",   L"50",   L"100",
                                  L"150", L"200", L"250", L"300", L"350",  L"500",  L"1000", L"1500", L"2000", L"3000"};
// Passed to acutPrintf as the format string, so a percent sign in this text would have to be
// doubled.
const wchar_t* const kGuard = L"\n当前命令没有结束，不能切换文档!";

// The toggles' pictures: a face and a mark drawn on white, the part drawn
// white shows through.
void RegisterToggleBitmap(UINT id, DWORD face, DWORD mark, int pattern) {
  DWORD px[16 * 16];
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      // White has to stay equal to the transparent colour that OnInitDialog gives SetBitmaps, or
      // the background would be painted.
      DWORD c = 0xFFFFFF;
      // The face fills pixels 2 to 13 both ways, leaving a two-pixel transparent border.
      if (x >= 2 && x < 14 && y >= 2 && y < 14) c = face;
      // Pattern 1 is the two diagonals. On them y is x or 15 - x, so limiting x to 3..12 limits y
      // as well and no test on y is needed.
      if (pattern == 1 && (x == y || x == 15 - y) && x >= 3 && x < 13) c = mark;
      // Pattern 2 is a cross two pixels thick. Any other pattern number leaves the plain face.
      if (pattern == 2 && (x == 7 || x == 8 || y == 7 || y == 8) && x >= 3 && x < 13 && y >= 3 && y < 13) c = mark;
      // Rows follow each other from the top: x = 3, y = 2 goes to element 35.
      px[y * 16 + x] = c;
    }
  AfxRegisterBitmap(PravikInstance(), id, 16, 16, px);
}

struct PanelResources {
  // Runs while the module's globals are being constructed, so the template, bitmaps and menu are
  // registered before a panel is created or its context menu loaded.
  PanelResources() {
    HINSTANCE self = PravikInstance();
    // A child dialog one row high. The x positions below are only starting values: Layout moves
    // every control, but it keeps the widths of the labels and combo boxes and takes its row and
    // button width from the group button.
    ZkDlgTemplate t(CDlgTabPanel::IDD, L"", 0, 0, 251, 13, WS_CHILD | DS_SETFONT, L"宋体", 9);
    t.PushButton(L"", kProject, 2, 0, 14, 13);
    // At 15 units the strip is taller than the 13-unit row. Layout cuts it down to the panel.
    t.Control(L"Tab1", kTabs, WC_TABCONTROL, WS_VISIBLE | TCS_BUTTONS | TCS_TOOLTIPS, 28, 0, 50, 15);
    t.Control(L"图戳 1:", kDrawLabel, L"Static", WS_VISIBLE | SS_CENTERIMAGE, 80, 2, 27, 9);
    // The height of 200 includes the dropped list. The closed box is only one line high.
    t.ComboBox(kDrawScale, 86, 0, 35, 200, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP);
    t.Control(L"打印 1:", kPlotLabel, L"Static", WS_VISIBLE | SS_CENTERIMAGE, 130, 2, 27, 9);
    t.ComboBox(kPlotScale, 134, 0, 35, 200, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP);
    t.AutoCheckBox(L"动", kDynView, 176, 0, 14, 13, WS_TABSTOP);
    t.AutoCheckBox(L"组", kGroup, 196, 0, 14, 13, WS_TABSTOP);
    t.AutoCheckBox(L"遮", kWipeout, 216, 0, 14, 13, WS_TABSTOP);
    t.AutoCheckBox(L"全屏", kFullScreen, 236, 0, 14, 13, WS_TABSTOP);
    AfxRegisterDialog(self, t);
    // In (checked) pictures are blue, out ones grey.
    RegisterToggleBitmap(219, 0x3070D0, 0xFFFFFF, 2);
    RegisterToggleBitmap(218, 0xA0A0A0, 0x606060, 2);
    RegisterToggleBitmap(217, 0x3070D0, 0xFFFFFF, 1);
    RegisterToggleBitmap(220, 0xA0A0A0, 0x606060, 1);
    RegisterToggleBitmap(216, 0x3070D0, 0xFFFFFF, 0);
    RegisterToggleBitmap(215, 0xA0A0A0, 0x606060, 0);
    RegisterToggleBitmap(221, 0x3070D0, 0xFFFFFF, 2);
    RegisterToggleBitmap(222, 0xA0A0A0, 0x606060, 1);

    ZkMenuTemplate menu;
    menu.nID = kMenu;
    // The items hang under one popup because TrackPopupMenu needs a popup menu. OnTabRClick
    // fetches it with GetSubMenu(0).
    ZkMenuItem popup{L"文档", 0, MF_POPUP, {}};
    auto item = [&](const wchar_t* text, UINT id) { popup.sub.push_back(ZkMenuItem{text, id, 0, {}}); };
    auto separator = [&] { popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}}); };
    item(L"排列图标(&I)", kCmdArrange);
    item(L"垂直平铺(&V)", kCmdTileVert);
    item(L"水平平铺(&H)", kCmdTileHorz);
    item(L"层叠(&P)", kCmdCascade);
    separator();
    item(L"最大化(&X)", kCmdMaximize);
    item(L"最小化(&M)", kCmdMinimize);
    item(L"还原(&R)", kCmdRestore);
    separator();
    item(L"全部保存(&F)", kCmdSaveAll);
    item(L"另存为(&A)", kCmdSaveAs);
    item(L"保存(&S)", kCmdSave);
    separator();
    item(L"全部关闭(&L)", kCmdCloseAll);
    item(L"关闭(&C)", kCmdClose);
    item(L"打开(&O)", kCmdOpen);
    item(L"新建(&N)", kCmdNew);
    separator();
    item(L"打开文件夹(&D)", kCmdOpenFolder);
    item(L"置为当前(&U)", kCmdCurrent);
    // The lambdas above fill the local popup, so it is added to the menu only once it is complete.
    menu.items.push_back(popup);
    AfxRegisterMenu(self, menu);
  }
};
PanelResources g_panelResources;

CWnd* MainFrame() { return acedGetAcadFrame(); }

CString ScaleText(double value) { return CStringOpr::TrimZero(value, -1, 1); }

// ---- full screen -------------------------------------------------------------
WINDOWPLACEMENT g_placement = {};

// The value starts as the fallback, which is therefore the answer unless GetVar writes to it.
int SysVar(const wchar_t* name, int fallback) {
  int value = fallback;
  CJSysVar::GetVar(name, value);
  return value;
}

// Puts the mode in the settings file, beside m_bFullScreen, which lives only in memory.
void WriteIsFull(int on) {
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  sett.SetData(L"FullScreen", L"IsFull", on);
}

// Saves the list that RestoreAcadToolBars shows again. It has to run before full screen changes
// the bars, or the full-screen set would be recorded as the normal one.
void RecordVisibleToolBars() {
  CStringArray names, shown;
  CDWordArray visible;
  // When the bars can't be read, the list saved earlier is left untouched rather than overwritten
  // with an empty one.
  if (!CAcComOpr::GetAcadToolbars(names, visible)) return;
  // names and visible run in parallel: entry i of each describes the same bar.
  for (INT_PTR i = 0; i < names.GetSize(); i++)
    if (visible[i]) shown.Add(names[i]);
  CJSysVar::SetVar(L"SYS_ARS_AUTOCADOPENBAR", shown);
}

void ShowToolBarsByList(const wchar_t* listName) {
  CStringArray names;
  CJSysVar::GetVar(listName, names);
  CAcComOpr::ShowAcadToolbars(names);
}

// The command line's bar shown or hidden as the mode asks.
void SetCommandLineBar(CFrameWnd* frame, bool leaving) {
  // The bar is two parents above the command line window. With any link missing there is nothing
  // to show or hide.
  CWnd* line = acedGetAcadDockCmdLine();
  CWnd* dock = line ? line->GetParent() : nullptr;
  CWnd* barWnd = dock ? dock->GetParent() : nullptr;
  if (!barWnd) return;
  CControlBar* bar = nullptr;
  // ShowControlBar needs the frame's own CControlBar object, while GetParent may hand back a mere
  // wrapper, so the bar is looked up in the frame's list by window handle.
  for (POSITION pos = frame->m_listControlBars.GetHeadPosition(); pos && !bar;) {
    CControlBar* candidate = static_cast<CControlBar*>(frame->m_listControlBars.GetNext(pos));
    if (candidate && candidate->GetSafeHwnd() == barWnd->GetSafeHwnd()) bar = candidate;
  }
  if (!bar) return;
  // Leaving full screen shows the bar whatever the settings say. On entering, it is hidden only if
  // SYS_B_CUSTOMFULL is non-zero and SYS_B_FULLCMDVIEW is 0, which is also the case when both fall
  // back to their defaults.
  const bool show = leaving || SysVar(L"SYS_B_CUSTOMFULL", 1) == 0 || SysVar(L"SYS_B_FULLCMDVIEW", 0) != 0;
  // The last TRUE delays the change until the next layout, so RecalcLayout has to follow.
  frame->ShowControlBar(bar, show ? TRUE : FALSE, TRUE);
  frame->RecalcLayout();
}

}  // namespace

// ---- the tab strip -------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMDTabCtrl, CTabCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

int CMDTabCtrl::TabAt(CPoint point) const {
  TCHITTESTINFO hit = {};
  hit.pt = point;
  // Gives -1 when the point is on no tab. TabDocument turns that into NULL for the panel's
  // handlers.
  return HitTest(&hit);
}

// Posts instead of sending, so the panel switches or closes drawings after the strip's mouse
// handler has returned.
void CMDTabCtrl::Tell(UINT message, CPoint point) {
  CWnd* parent = GetParent();
  if (!parent) return;
  // x goes in the low word and y in the high word, as in a mouse message: (5, 3) becomes 3 * 65536
  // + 5 = 196613. The mask stops a negative x from spilling into y.
  parent->PostMessage(message, static_cast<WPARAM>(TabAt(point)),
                      static_cast<LPARAM>((static_cast<DWORD>(point.y) << 16) + (point.x & 0xFFFF)));
}

// The base class is not called, so a press does not move the selection by itself. The panel does
// that in OnTabClick, after MaySwitch has agreed.
void CMDTabCtrl::OnLButtonDown(UINT, CPoint point) { Tell(WM_MDTAB_CLICK, point); }
void CMDTabCtrl::OnRButtonDown(UINT, CPoint point) { Tell(WM_MDTAB_RCLICK, point); }
void CMDTabCtrl::OnLButtonDblClk(UINT, CPoint point) { Tell(WM_MDTAB_DBLCLK, point); }

// ---- the panel ---------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDlgTabPanel, CDialog)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, kTabs, &CDlgTabPanel::OnSelchangeTabDocs)
  ON_MESSAGE(WM_MDTAB_CLICK, &CDlgTabPanel::OnTabClick)
  ON_MESSAGE(WM_MDTAB_RCLICK, &CDlgTabPanel::OnTabRClick)
  ON_MESSAGE(WM_MDTAB_DBLCLK, &CDlgTabPanel::OnTabDblClk)
  ON_MESSAGE(WM_USER + 22, &CDlgTabPanel::OnKeepFocus)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgTabPanel::OnKeepFocus)
  ON_BN_CLICKED(kProject, &CDlgTabPanel::OnBtnProject)
  ON_BN_CLICKED(kGroup, &CDlgTabPanel::OnBtnGroup)
  ON_BN_CLICKED(kDynView, &CDlgTabPanel::OnBtnDynView)
  ON_BN_CLICKED(kWipeout, &CDlgTabPanel::OnBtnWipeout)
  ON_BN_CLICKED(kFullScreen, &CDlgTabPanel::OnBtnFullScreen)
  ON_CBN_KILLFOCUS(kDrawScale, &CDlgTabPanel::OnKillfocusDrawScale)
  ON_CBN_KILLFOCUS(kPlotScale, &CDlgTabPanel::OnKillfocusPlotScale)
  ON_CBN_SELCHANGE(kDrawScale, &CDlgTabPanel::OnSelchangeScale)
  ON_CBN_SELCHANGE(kPlotScale, &CDlgTabPanel::OnSelchangeScale)
  ON_COMMAND_RANGE(kCmdTileHorz, kCmdArrange, &CDlgTabPanel::OnWindowCommand)
  ON_COMMAND_RANGE(kCmdMinimize, kCmdRestore, &CDlgTabPanel::OnFrameCommand)
  ON_COMMAND(kCmdSaveAll, &CDlgTabPanel::OnSaveAll)
  ON_COMMAND(kCmdSaveAs, &CDlgTabPanel::OnSaveAs)
  ON_COMMAND(kCmdSave, &CDlgTabPanel::OnSave)
  ON_COMMAND(kCmdCloseAll, &CDlgTabPanel::OnCloseAll)
  ON_COMMAND(kCmdClose, &CDlgTabPanel::OnCloseDoc)
  ON_COMMAND(kCmdOpen, &CDlgTabPanel::OnOpenDoc)
  ON_COMMAND(kCmdNew, &CDlgTabPanel::OnNewDoc)
  ON_COMMAND(kCmdOpenFolder, &CDlgTabPanel::OnOpenFolder)
  ON_COMMAND(kCmdCurrent, &CDlgTabPanel::OnMakeCurrent)
END_MESSAGE_MAP()

CDlgTabPanel::CDlgTabPanel(CWnd* pParent) : CDialog(IDD, pParent), m_pCurDoc(NULL), m_nCurTab(0) {}

// The panel owns the command buttons it created with new. The documents in m_arrDocs belong to
// AutoCAD and are not deleted.
CDlgTabPanel::~CDlgTabPanel() {
  for (INT_PTR i = 0; i < m_arrCmdButtons.GetSize(); i++) delete m_arrCmdButtons[i];
  m_arrCmdButtons.RemoveAll();
}

// CDialog::OnInitDialog comes through here to attach the controls to the members. Until then their
// handles are null, which is why other methods test GetSafeHwnd first.
void CDlgTabPanel::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kPlotScale, m_cbPlotScale);
  DDX_Control(pDX, kDrawScale, m_cbDrawScale);
  DDX_Control(pDX, kWipeout, m_btnWipeout);
  DDX_Control(pDX, kProject, m_btnProject);
  DDX_Control(pDX, kGroup, m_btnGroup);
  DDX_Control(pDX, kDynView, m_btnDynView);
  DDX_Control(pDX, kFullScreen, m_btnFullScreen);
  DDX_Control(pDX, kTabs, m_tabDocs);
}

CString CDlgTabPanel::TitleOf(const CString& fileName) {
  CString title = fileName;
  // Takes the later of the two separators, so paths with either slash, or both, work.
  const int slash = title.ReverseFind(L'\\') > title.ReverseFind(L'/') ? title.ReverseFind(L'\\') : title.ReverseFind(L'/');
  if (slash >= 0) title = title.Mid(slash + 1);
  // Cuts the last four characters, the length of ".dwg": C:\a\Plan.dwg gives Plan. A name of four
  // characters or fewer gives an empty title.
  return title.GetLength() > 4 ? title.Left(title.GetLength() - 4) : CString();
}

// Goes from the document to its first view and takes that view's parent. The result is NULL if any
// step is missing, so callers test it before use.
CWnd* CDlgTabPanel::ChildFrameOf(AcApDocument* doc) {
  if (!doc) return NULL;
  CDocument* document = doc->cDoc();
  if (!document) return NULL;
  POSITION pos = document->GetFirstViewPosition();
  CView* view = pos ? document->GetNextView(pos) : NULL;
  return view ? view->GetParent() : NULL;
}

BOOL CDlgTabPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnProject.SetIcon(STDGlobeInfo()->GetCompanyIcon(16));
  struct Toggle {
    CButtonST* button;
    int in, out;
  } toggles[] = {{&m_btnGroup, 219, 218}, {&m_btnDynView, 217, 220}, {&m_btnWipeout, 216, 215},
                 {&m_btnFullScreen, 221, 222}};
  // White is the transparent colour for both pictures, and the text is cleared so that the picture
  // stands alone. The captions in the template matter only until this point.
  for (const Toggle& t : toggles) {
    t.button->SetBitmaps(PravikInstance(), t.in, 0xFFFFFF, t.out, 0xFFFFFF);
    t.button->SetWindowText(L"");
  }
  UpdateButtonTips();
  for (const wchar_t* s : kScales) {
    m_cbDrawScale.AddString(s);
    m_cbPlotScale.AddString(s);
  }

  CRect model;
  // The group button's rectangle, in client coordinates, serves as the starting place for each
  // command button. They all lie on top of it until Layout spreads them out.
  m_btnGroup.GetWindowRect(&model);
  ScreenToClient(&model);

  JButtonArray definitions;
  const CString file = STDGlobeInfo()->GetMenuPath() + L"Bar\\StatusBar.mns";
  // The buttons come from StatusBar.mns if that file exists, otherwise from the three fixed
  // definitions below.
  if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) {
    CJToolBarParam groups;
    groups.LoadToolbarFile(file);
    CJToolBarParam::GetToolbarByLoadMoudle(groups);
    // The groups are flattened in file order, so groups of two and three buttons give five
    // definitions in a row and the grouping is lost.
    for (INT_PTR g = 0; g < groups.GetSize(); g++)
      for (INT_PTR b = 0; b < groups[g].GetSize(); b++) definitions.Add(groups[g][b]);
  } else {
    const wchar_t* fixed[][3] = {{L"选层显示", L"ZK_LAYERSW", L"RD_LAYERSW.bmp"},
                                 {L"选层隐藏", L"ZK_LAYERHI", L"RD_LAYERHI.bmp"},
                                 {L"复制图纸到剪贴板", L"ZK_COPYWMF", L"ZK_WMFOUT.bmp"}};
    for (const auto& f : fixed) {
      CJButtonParam def;
      def.m_sTip = f[0];
      def.m_sCommand = f[1];
      def.m_sBitmap = f[2];
      def.m_nIndex = -1;
      definitions.Add(def);
    }
  }
  CFont* font = GetFont();
  for (INT_PTR i = 0; i < definitions.GetSize(); i++) {
    CCADCmdButton* button = new CCADCmdButton;
    button->m_bOwnDraw = 0;
    button->m_crTransColor = 0;
    // The buttons share id 0, so the panel's message map can't tell them apart. One that fails to
    // create is deleted and skipped, and only created ones enter m_arrCmdButtons, which Layout
    // relies on.
    if (!button->Create(L"", WS_CHILD | WS_VISIBLE, model, this, 0)) {
      delete button;
      continue;
    }
    if (font) button->SetFont(font);
    button->SetParam(definitions[i]);
    button->m_pPartnerWnd = NULL;
    m_arrCmdButtons.Add(button);
  }

  // Adds a tab for each drawing already open. Each SelectDocument call also makes its drawing the
  // panel's current one, so the last one visited ends up selected.
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; it && !it->done(); it->step()) {
    AcApDocument* doc = it->document();
    SelectDocument(doc);
    // Overwritten on each pass, so the check ends up showing the state of the last drawing
    // visited.
    m_btnWipeout.SetCheck(CAcOpr::GetWipeFrameState(doc->database()), TRUE);
  }
  delete it;
  m_btnGroup.SetCheck(PravikGroupSelectionOn(), TRUE);
  m_btnFullScreen.SetCheck(PravikGlobeInfo()->m_bFullScreen ? 1 : 0, TRUE);
  // Repeated because the tips depend on the checks, which have changed since the first call.
  UpdateButtonTips();

  m_cbDrawScale.SetWindowText(ScaleText(CAcDwgSet::GetDrawScale(NULL)));
  m_cbPlotScale.SetWindowText(ScaleText(CAcDwgSet::GetPlotScale(NULL)));
  Layout();
  return TRUE;
}

// The panel deletes itself once its window is gone, so it must be created with new and not used
// after it is destroyed.
void CDlgTabPanel::PostNcDestroy() { delete this; }

void CDlgTabPanel::OnDestroy() {
  CDialog::OnDestroy();
  CPravikGlobeInfo* info = PravikGlobeInfo();
  // The shared pointer is cleared only if it still points here, so another panel registered in the
  // meantime keeps its place.
  if (info->m_pTabPanel == this) info->m_pTabPanel = NULL;
}

// Answering 1 to WM_ACAD_KEEPFOCUS tells AutoCAD to leave the focus in the panel. Otherwise the
// scale boxes could not be typed into.
LRESULT CDlgTabPanel::OnKeepFocus(WPARAM, LPARAM) { return 1; }

// ---- layout --------------------------------------------------------------------------
void CDlgTabPanel::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Layout();
}

// Places the controls from the right edge leftwards, with x as the right edge of the next one, and
// gives the tab strip what is left. The order of the steps is therefore the order on screen, read
// from the right.
void CDlgTabPanel::Layout() {
  // WM_SIZE can arrive before the controls are attached.
  if (!m_tabDocs.GetSafeHwnd() || !m_btnGroup.GetSafeHwnd()) return;
  CRect client, group;
  GetClientRect(&client);
  m_btnGroup.GetWindowRect(&group);
  ScreenToClient(&group);
  // The group button sets the row and the width of the square buttons. It is put back with the
  // same top, bottom and width, so repeated layouts don't drift.
  const int w = group.Width(), top = group.top, bottom = group.bottom;
  auto place = [&](CWnd& wnd, int right, int width, int t, int b) { wnd.MoveWindow(right - width, t, width, b - t); };
  auto widthOf = [](CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    return r.Width();
  };
  // With a client width of 800 and w = 20, the full-screen button spans 777 to 797 and the next
  // one ends at 774.
  int x = client.Width() - 3;
  place(m_btnFullScreen, x, w, top, bottom);
  x -= w + 3;
  place(m_btnDynView, x, w, top, bottom);
  x -= w + 3;
  place(m_btnWipeout, x, w, top, bottom);
  x -= w + 3;
  place(m_btnGroup, x, w, top, bottom);
  x -= w + 3;
  // Goes from last to first, so the buttons read from left to right in array order. The gap is
  // left out after the leftmost one.
  for (INT_PTR i = m_arrCmdButtons.GetSize() - 1; i >= 0; i--) {
    place(*m_arrCmdButtons[i], x, w, top, bottom);
    x -= w;
    if (i > 0) x -= 3;
  }
  x -= 1;
  CWnd* plotLabel = GetDlgItem(kPlotLabel);
  CWnd* drawLabel = GetDlgItem(kDrawLabel);
  x -= 3;
  int width = widthOf(m_cbPlotScale);
  place(m_cbPlotScale, x, width, top, bottom);
  x -= width + 3;
  if (plotLabel) {
    width = widthOf(*plotLabel);
    place(*plotLabel, x, width, top + 1, bottom - 1);
    x -= width;
  }
  x -= 7;
  width = widthOf(m_cbDrawScale);
  place(m_cbDrawScale, x, width, top, bottom);
  x -= width + 3;
  if (drawLabel) {
    width = widthOf(*drawLabel);
    place(*drawLabel, x, width, top + 1, bottom - 1);
    x -= width;
  }
  x -= 3;
  // The space from the strip's right edge to the panel's. It is the sum of the widths and gaps
  // used above, so it doesn't depend on the panel's width and OnGetMinMaxInfo can reuse it.
  m_nFixedWidth = client.Width() - x;
  m_btnProject.MoveWindow(0, top, w, bottom - top);
  CRect tabs;
  // The height is remembered only the first time. Later readings may already be cut down, and the
  // strip could not grow back with the panel.
  m_tabDocs.GetWindowRect(&tabs);
  ScreenToClient(&tabs);
  // its own top and height, inside the panel: the template's strip is taller than the row
  if (m_nTabsHeight < 0) m_nTabsHeight = tabs.Height();
  // With x = 500 and w = 20 the strip is 480 wide. On a panel too narrow for it the width becomes
  // 0, not negative. A remembered height of 24 in a panel 21 high, with top 0, gives 21.
  m_tabDocs.MoveWindow(w, tabs.top, x - w > 0 ? x - w : 0,
                       std::max(0, std::min<int>(m_nTabsHeight, client.Height() - tabs.top)));

  CPravikGlobeInfo* info = PravikGlobeInfo();
  // A request that is served once: the first layout after it is set moves it on to m_bMoveClassBar
  // if the lock setting is 1, and clears it either way.
  if (info->m_bLockPending) {
    if (SysVar(L"SYS_B_CLASSISTOOLBAR_LOCK", 1) == 1) info->m_bMoveClassBar = 1;
    info->m_bLockPending = 0;
  }
  Invalidate();
}

// As wide as the project button, the current drawing's tab whole and the
// controls right of the strip: narrower, "图戳 1:" would lie over the tab.
void CDlgTabPanel::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  if (!m_tabDocs.GetSafeHwnd() || !m_btnGroup.GetSafeHwnd()) return;
  // A negative width means that no layout has been done yet, so one is run to get it.
  if (m_nFixedWidth < 0) Layout();
  CRect group, tab(0, 0, 0, 0);
  m_btnGroup.GetWindowRect(&group);
  const int current = m_tabDocs.GetCurSel();
  if (current >= 0) m_tabDocs.GetItemRect(current, &tab);
  // the strip's own edge beside its last tab
  const int strip = tab.IsRectEmpty() ? 0 : tab.right + 2;
  // With a button of 20, the current tab ending at 90 and a fixed part of 400, the minimum is 20 +
  // 92 + 400 = 512. The maximum keeps a larger limit that was already set.
  lpMMI->ptMinTrackSize.x = std::max<LONG>(lpMMI->ptMinTrackSize.x, group.Width() + strip + m_nFixedWidth);
}

// ---- tabs ----------------------------------------------------------------------------------
AcApDocument* CDlgTabPanel::TabDocument(int index) const {
  return index >= 0 && index < m_arrDocs.GetSize() ? m_arrDocs[index] : NULL;
}

// Records the drawing as current and adds a tab if it has none. It does not switch AutoCAD itself;
// SwitchToCurTab does that.
void CDlgTabPanel::SelectDocument(AcApDocument* doc) {
  if (!doc) return;
  int found = -1;
  for (INT_PTR i = 0; i < m_arrDocs.GetSize() && found < 0; i++)
    if (m_arrDocs[i] == doc) found = static_cast<int>(i);
  if (found >= 0) {
    m_nCurTab = found;
  } else {
    // The new tab's index is the array size before Add. Tab i and m_arrDocs[i] must always mean
    // the same drawing, so both are extended here and both shortened in RemoveDocument.
    m_nCurTab = static_cast<int>(m_arrDocs.GetSize());
    if (m_tabDocs.GetSafeHwnd()) {
      TCITEM item = {};
      item.mask = TCIF_TEXT;
      CString title = TitleOf(doc->fileName());
      item.pszText = title.GetBuffer();
      m_tabDocs.InsertItem(m_nCurTab, &item);
      title.ReleaseBuffer();
    }
    m_arrDocs.Add(doc);
  }
  m_pCurDoc = doc;
  RefreshTabs();
}

void CDlgTabPanel::RemoveDocument(AcApDocument* doc) {
  int index = -1;
  for (INT_PTR i = 0; i < m_arrDocs.GetSize() && index < 0; i++)
    if (m_arrDocs[i] == doc) index = static_cast<int>(i);
  if (index >= 0) {
    m_arrDocs.RemoveAt(index);
    if (m_tabDocs.GetSafeHwnd()) m_tabDocs.DeleteItem(index);
  }
  m_pCurDoc = NULL;
  // The left neighbour becomes current: removing index 2 selects 1. Removing index 0 selects the
  // drawing that has moved into its place. With no drawings left, m_pCurDoc stays NULL.
  if (m_arrDocs.GetSize() > 0) m_pCurDoc = m_arrDocs[index > 0 ? index - 1 : 0];
  RefreshTabs();
}

// Brings the strip in line with m_pCurDoc, which decides here: m_nCurTab and the visible selection
// are both derived from it.
void CDlgTabPanel::RefreshTabs() {
  int index = -1;
  for (INT_PTR i = 0; i < m_arrDocs.GetSize() && index < 0; i++)
    if (m_arrDocs[i] == m_pCurDoc) index = static_cast<int>(i);
  if (m_tabDocs.GetSafeHwnd()) {
    if (index >= 0) {
      wchar_t text[1024] = {};
      // The title is written again each time because a drawing's file name can change while it is
      // open. lstrcpynW cuts long names and still ends them with a null.
      lstrcpynW(text, TitleOf(m_pCurDoc->fileName()), 1024);
      TCITEM item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      m_tabDocs.SetItem(index, &item);
    }
    m_nCurTab = index >= 0 ? index : 0;
    // SetCurSel sends no TCN_SELCHANGE, so this does not lead back into OnSelchangeTabDocs.
    m_tabDocs.SetCurSel(m_nCurTab);
  } else {
    m_nCurTab = index >= 0 ? index : 0;
  }
  // With no drawing open the five buttons are disabled, since they act on a drawing or on its
  // view.
  const BOOL any = m_arrDocs.GetSize() > 0;
  for (CWnd* w : {static_cast<CWnd*>(&m_btnProject), static_cast<CWnd*>(&m_btnGroup),
                  static_cast<CWnd*>(&m_btnDynView), static_cast<CWnd*>(&m_btnWipeout),
                  static_cast<CWnd*>(&m_btnFullScreen)})
    if (w->GetSafeHwnd()) w->EnableWindow(any);
}

// Must be asked before m_nCurTab is changed: on refusal the selection is put back to the tab that
// m_nCurTab still names.
bool CDlgTabPanel::MaySwitch() {
  if (!CAcOpr::IsRunningCmd()) return true;
  m_tabDocs.SetCurSel(m_nCurTab);
  acutPrintf(kGuard);
  return false;
}

void CDlgTabPanel::SwitchToCurTab() {
  // Moving the focus out of a scale box makes it apply its value at once. Doing this before the
  // switch sends a typed scale to the drawing it was typed for.
  if (CWnd* frame = MainFrame()) frame->SetFocus();
  AcApDocument* doc = TabDocument(m_nCurTab);
  if (!doc) return;
  // A document without a database is not activated in AutoCAD, though its tab is still selected.
  if (doc->database()) {
    acDocManager->setCurDocument(doc, AcAp::kNone, true);
    CWnd* child = ChildFrameOf(doc);
    // A minimised drawing would stay an icon after the switch, so it is restored.
    if (child && child->IsIconic()) child->ShowWindow(SW_RESTORE);
  }
  m_pCurDoc = doc;
  RefreshTabs();
}

void CDlgTabPanel::OnSelchangeTabDocs(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // The control has already moved its selection when this notification comes, and MaySwitch moves
  // it back if a command is running.
  if (!MaySwitch()) return;
  m_nCurTab = m_tabDocs.GetCurSel();
  SwitchToCurTab();
}

LRESULT CDlgTabPanel::OnTabClick(WPARAM wParam, LPARAM) {
  const int index = static_cast<int>(wParam);
  // A click beside the tabs, or with no drawing, does nothing.
  if (!TabDocument(index) || !curDoc()) return 0;
  if (!MaySwitch()) return 0;
  m_nCurTab = index;
  // A click on another tab switches to it. A click on the selected tab minimises its drawing, or
  // restores it if it is already minimised.
  if (index != m_tabDocs.GetCurSel()) {
    m_tabDocs.SetCurSel(index);
    SwitchToCurTab();
    return 1;
  }
  if (CWnd* child = ChildFrameOf(curDoc())) child->ShowWindow(child->IsIconic() ? SW_RESTORE : SW_SHOWMINIMIZED);
  return 1;
}

LRESULT CDlgTabPanel::OnTabDblClk(WPARAM wParam, LPARAM) {
  // The first press of the double click has already arrived as WM_MDTAB_CLICK, so the switch or
  // the minimising in OnTabClick comes before the close.
  const int index = static_cast<int>(wParam);
  AcApDocument* doc = TabDocument(index);
  if (!doc || !curDoc()) return 0;
  if (!MaySwitch()) return 0;
  m_nCurTab = index;
  acDocManager->setCurDocument(doc, AcAp::kNone, false);
  // SendMessage returns only after the close has been handled, so doc must not be used after this
  // line.
  if (CWnd* child = ChildFrameOf(doc)) child->SendMessage(WM_CLOSE);
  return 1;
}

LRESULT CDlgTabPanel::OnTabRClick(WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  AcApDocument* doc = TabDocument(index);
  if (!doc || !curDoc() || !acDocManager) return 0;
  if (!MaySwitch()) return 0;
  // Read before the switches below can move the selection. It decides later whether "置为当前" is
  // offered.
  const int selected = m_tabDocs.GetCurSel();
  m_nCurTab = index;
  // The casts to short bring back the sign of coordinates packed by Tell. The point is relative to
  // the strip, so the strip converts it to screen coordinates.
  CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  m_tabDocs.ClientToScreen(&at);

  // The clicked drawing's DWGTITLED is read with it current.
  AcApDocument* previous = curDoc();
  int titled = 0;
  acDocManager->setCurDocument(doc, AcAp::kNone, false);
  CAcOpr::GetVar(L"DWGTITLED", titled);
  // The earlier drawing is made current again, so opening the menu alone does not change drawings.
  if (previous && previous != doc) acDocManager->setCurDocument(previous, AcAp::kNone, false);
  // Those switches selected tabs through the reactors: the clicked one counts.
  m_nCurTab = index;

  CWnd* child = ChildFrameOf(doc);
  const bool zoomed = child && child->IsZoomed(), iconic = child && child->IsIconic();
  CString folder;
  CStringOpr::getPath(doc->fileName(), folder);
  const bool folderExists = !folder.IsEmpty() && CStringOpr::IsDirPath(folder);

  CPravikModalResource resource;
  CMenu menu;
  if (!menu.LoadMenu(kMenu)) return 1;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup) {
    auto enable = [&](UINT id, bool on) { popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(kCmdMaximize, !zoomed);
    enable(kCmdMinimize, !iconic);
    enable(kCmdRestore, iconic || zoomed);
    enable(kCmdSave, titled != 1);
    enable(kCmdOpenFolder, folderExists);
    enable(kCmdCurrent, index != selected);
    // The choice comes back to the panel as WM_COMMAND. The handlers act on m_nCurTab, which is
    // why it was set to the clicked tab above.
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
  }
  menu.DestroyMenu();
  return 1;
}

// ---- context menu commands ---------------------------------------------------------------
void CDlgTabPanel::OnWindowCommand(UINT nID) {
  UINT command = 0;
  switch (nID) {
    case kCmdArrange: command = ID_WINDOW_ARRANGE; break;
    case kCmdTileVert: command = ID_WINDOW_TILE_VERT; break;
    case kCmdTileHorz: command = ID_WINDOW_TILE_HORZ; break;
    case kCmdCascade: command = ID_WINDOW_CASCADE; break;
    default: return;
  }
  // The frame carries out its standard window commands itself, so the menu ids are only
  // translated.
  if (CWnd* frame = MainFrame()) frame->SendMessage(WM_COMMAND, command, 0);
}

void CDlgTabPanel::OnFrameCommand(UINT nID) {
  // Stays -1 for ids that fall inside the range but belong to no menu item, and those are ignored.
  int show = -1;
  if (nID == kCmdMaximize) show = SW_SHOWMAXIMIZED;
  if (nID == kCmdMinimize) show = SW_SHOWMINIMIZED;
  if (nID == kCmdRestore) show = SW_RESTORE;
  AcApDocument* doc = TabDocument(m_nCurTab);
  if (show < 0 || !doc) return;
  acDocManager->setCurDocument(doc, AcAp::kNone, false);
  if (CWnd* child = ChildFrameOf(doc)) child->ShowWindow(show);
}

void CDlgTabPanel::OnMakeCurrent() {
  if (!TabDocument(m_nCurTab)) return;
  // The menu may have been opened on a tab that isn't selected, so the selection is moved before
  // the switch.
  m_tabDocs.SetCurSel(m_nCurTab);
  SwitchToCurTab();
}

void CDlgTabPanel::OnSaveAll() {
  // Making each drawing current lets the reactors change m_nCurTab, so the clicked tab is kept
  // here and restored after the loop.
  const int clicked = m_nCurTab;
  for (INT_PTR i = 0; i < m_arrDocs.GetSize(); i++) {
    acDocManager->setCurDocument(m_arrDocs[i], AcAp::kNone, true);
    // Puts the focus in the drawing just made current before the save command is sent.
    if (CView* view = acedGetAcadDwgView()) view->SetFocus();
    CAcOpr::SendAcadCommand(3);
    CAcOpr::SendAcadCommand(CString(L"_qsave"));
    CAcOpr::SendAcadCommand(13);
  }
  m_nCurTab = clicked;
  OnMakeCurrent();
}

void CDlgTabPanel::OnSaveAs() {
  // The command is given no document, so the clicked drawing has to be made current first. OnSave
  // does the same.
  OnMakeCurrent();
  CAcOpr::ExecuteCommand(L"_saveas");
}

void CDlgTabPanel::OnSave() {
  OnMakeCurrent();
  CAcOpr::ExecuteCommand(L"_qsave");
}

void CDlgTabPanel::OnCloseAll() { CAcOpr::ExecuteCommand(L"_closeall"); }

void CDlgTabPanel::OnCloseDoc() {
  AcApDocument* doc = TabDocument(m_nCurTab);
  if (!doc) return;
  acDocManager->setCurDocument(doc, AcAp::kNone, false);
  if (CWnd* child = ChildFrameOf(doc)) child->SendMessage(WM_CLOSE);
}

void CDlgTabPanel::OnOpenDoc() { CAcOpr::ExecuteCommand(L"_open"); }
void CDlgTabPanel::OnNewDoc() { CAcOpr::ExecuteCommand(L"_new"); }

void CDlgTabPanel::OnOpenFolder() {
  if (AcApDocument* doc = TabDocument(m_nCurTab)) CStringOpr::OpenDirSelectFile(doc->fileName(), 1);
}

// ---- buttons -------------------------------------------------------------------------------
void CDlgTabPanel::UpdateButtonTips() {
  struct Tip {
    CButtonST* button;
    const wchar_t* on;
    const wchar_t* off;
  } tips[] = {
      {&m_btnGroup, L"AutoCAD编组选择打开，点击取消编组选择！(Ctrl + Shift + A)",
       L"AutoCAD编组选择关闭，点击使用编组选择！(Ctrl + Shift + A)"},
      {&m_btnDynView, L"Zarnek动态查看打开，点击取消动态查看！", L"Zarnek动态查看关闭，点击使用动态查看！"},
      {&m_btnWipeout, L"显示AutoCAD遮挡边框，点击隐藏遮挡边框！", L"隐藏AutoCAD遮挡边框，点击显示遮挡边框！"},
      {&m_btnFullScreen, L"点击退出全屏！", L"点击进入全屏！"},
  };
  for (const Tip& t : tips)
    if (t.button->GetSafeHwnd()) t.button->SetTooltipText(t.button->GetCheck() ? t.on : t.off, TRUE);
}

void CDlgTabPanel::OnBtnProject() { CAcOpr::ExecuteCommand(L"ZARN"); }

void CDlgTabPanel::OnBtnGroup() {
  UpdateButtonTips();
  int pick = 0;
  CAcOpr::GetVar(L"PICKSTYLE", pick);
  int value = pick;
  // Only bit 0 of PICKSTYLE, group selection, follows the button, and bit 1 is kept: 2 becomes 3
  // when checked, 3 becomes 2 when unchecked. A value outside 0..3 is written back unchanged.
  if (pick >= 0 && pick <= 3) value = (pick & 2) | (m_btnGroup.GetCheck() ? 1 : 0);
  CAcOpr::SetVar(L"PICKSTYLE", value);
  acutPrintf(value == 1 || value == 3 ? L" <编组 开> " : L" <编组 关> ");
  CAcOpr::EnableCAD();
}

void CDlgTabPanel::OnBtnDynView() {
  UpdateButtonTips();
  CPravikGlobeInfo* info = PravikGlobeInfo();
  const int on = m_btnDynView.GetCheck() ? 1 : 0;
  info->SetAttViewTip(on);
  // The view is also turned on with the button out if GetAttViewTip still gives 1 after the
  // setting.
  if (on || info->GetAttViewTip() == 1)
    info->ToolTipViewON();
  else
    info->ToolTipViewOFF();
  CAcOpr::EnableCAD();
}

void CDlgTabPanel::OnBtnWipeout() {
  UpdateButtonTips();
  // The string is run as if typed, and its trailing space acts as Enter after ON or OFF.
  if (AcApDocument* doc = curDoc())
    acDocManager->sendStringToExecute(doc, m_btnWipeout.GetCheck() ? L"wipeout F ON " : L"wipeout F OFF ", false, true,
                                      true);
  CAcOpr::EnableCAD();
}

void CDlgTabPanel::OnBtnFullScreen() {
  // The shared flag decides, not the button's check, and both branches set the check to match at
  // the end.
  if (PravikGlobeInfo()->m_bFullScreen)
    ExitFullScreen();
  else
    EnterFullScreen();
}

// ---- scale boxes ------------------------------------------------------------------------------
void CDlgTabPanel::ApplyScale(CComboBox& box, bool drawScale) {
  CWndOpr::SetComboSelOKData(&box);
  CString text;
  box.GetWindowText(text);
  // _wtof gives 0 for text that doesn't start with a number, so an empty box or a word fails the
  // test below.
  const double value = _wtof(text);
  // Written as a negation so that a NaN is refused too. A refused entry is replaced with the scale
  // in force.
  if (!(value >= 1e-4)) {
    box.SetWindowText(ScaleText(drawScale ? CAcDwgSet::GetDrawScale(NULL) : CAcDwgSet::GetPlotScale(NULL)));
    return;
  }
  if (!curDoc()) return;
  // The panel works outside any command, so the document has to be locked before it is changed.
  // The lock lasts until the function returns.
  AcAxDocLock lock;
  if (drawScale)
    CAcDwgSet::SetDrawScale(value, NULL);
  else
    CAcDwgSet::SetPlotScale(value, NULL);
}

void CDlgTabPanel::OnKillfocusDrawScale() { ApplyScale(m_cbDrawScale, true); }
void CDlgTabPanel::OnKillfocusPlotScale() { ApplyScale(m_cbPlotScale, false); }
// Picking from the list sets no scale here. ApplyScale runs when the box loses the focus.
void CDlgTabPanel::OnSelchangeScale() { CAcOpr::EnableCAD(); }

// ---- full screen -------------------------------------------------------------------------------
void CDlgTabPanel::EnterFullScreen() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->GetSafeHwnd()) return;
  CPravikGlobeInfo* info = PravikGlobeInfo();
  // Comes first, while the normal bars are still showing. ExitFullScreen depends on this list.
  RecordVisibleToolBars();
  info->m_bFullScreen = 1;
  WriteIsFull(1);
  // Without WS_DLGFRAME the title bar goes, and without WS_THICKFRAME the sizing border. The
  // change shows once SetWindowPos is called with SWP_FRAMECHANGED.
  frame->ModifyStyle(WS_DLGFRAME | WS_THICKFRAME, 0);
  // GetWindowPlacement needs the length filled in. It also marks the placement as saved, since the
  // length is 0 until the first entry into full screen.
  g_placement.length = sizeof g_placement;
  frame->GetWindowPlacement(&g_placement);
  // The placement and the parent are both taken before SetParent and SetWindowPos alter them.
  info->m_pAcadParent = frame->GetParent();
  CWnd* desktop = CWnd::GetDesktopWindow();
  frame->SetParent(desktop);
  CRect screen(0, 0, 0, 0);
  if (desktop) desktop->GetWindowRect(&screen);
  frame->SetWindowPos(&CWnd::wndTopMost, 0, 0, screen.right, screen.bottom, SWP_FRAMECHANGED);
  // With SYS_B_CUSTOMFULL at 0 the list shown is the one just recorded, so the same bars stay up.
  ShowToolBarsByList(SysVar(L"SYS_B_CUSTOMFULL", 1) ? L"SYS_ARS_FULLSCREENBAR" : L"SYS_ARS_AUTOCADOPENBAR");
  SetCommandLineBar(frame, false);
  if (CDlgTabPanel* panel = PravikTabPanel()) {
    panel->m_btnFullScreen.SetCheck(1, TRUE);
    panel->UpdateButtonTips();
  }
  CAcOpr::EnableCAD();
}

void CDlgTabPanel::ExitFullScreen() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->GetSafeHwnd()) return;
  CPravikGlobeInfo* info = PravikGlobeInfo();
  frame->ModifyStyle(0, WS_DLGFRAME | WS_THICKFRAME);
  info->m_bFullScreen = 0;
  WriteIsFull(0);
  frame->SetParent(info->m_pAcadParent);
  // Takes the frame out of the topmost group. The 100 by 100 size is temporary: the saved
  // placement then gives the real one, provided one was saved.
  frame->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 100, 100, SWP_NOOWNERZORDER);
  if (g_placement.length == sizeof g_placement) frame->SetWindowPlacement(&g_placement);
  SetCommandLineBar(frame, true);
  // Comes after the frame has its parent and placement back, so the bars are shown in the restored
  // window.
  RestoreAcadToolBars();
  if (CDlgTabPanel* panel = PravikTabPanel()) {
    panel->m_btnFullScreen.SetCheck(0, TRUE);
    panel->UpdateButtonTips();
  }
  CAcOpr::EnableCAD();
}

// Shows the list as last recorded by RecordVisibleToolBars. Bars opened during full screen are not
// in it.
void CDlgTabPanel::RestoreAcadToolBars() { ShowToolBarsByList(L"SYS_ARS_AUTOCADOPENBAR"); }
