// The picture menu window: its template, opening under a free registry key,
// showing groups page by page, running buttons and keeping the selections
// in the menu file.
#include "DlgImgMenu.h"

#include <shellapi.h>
#include <zkwin.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../views/src/ViewsResources.h"

#include "DlgImage.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "WndOpr.h"

namespace DlgImgMenuImpl {

const UINT kAcadKeepFocus = 0x7101;
const wchar_t kSection[] = L"IMG_MENU_DLG";
const wchar_t kRegistry[] = L"IMGMENU";

struct Template {
  Template() {
    // The window has no caption bar; OnDrag and OnLButtonDown make up for it by letting the user
    // move it from inside.
    ZkDlgTemplate t(CDlgImgMenu::IDD, L"", 0, 0, 85, 126, DS_SETFONT | DS_MODALFRAME | WS_POPUP, L"Tahoma", 8);
    t.Control(L"", CDlgImgMenu::IDC_DRAG, L"Static", SS_BITMAP | SS_NOTIFY | WS_VISIBLE, 0, 0, 16, 14);
    t.PushButton(L"设", CDlgImgMenu::IDC_EDIT, 13, 0, 11, 11);
    t.PushButton(L"刷", CDlgImgMenu::IDC_RELOAD, 25, 0, 11, 11);
    t.CText(L"Static", CDlgImgMenu::IDC_TITLE, 40, 1, 17, 8);
    t.Control(L"小", CDlgImgMenu::IDC_SMALL, L"Button", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP | WS_VISIBLE, 62,
              0, 11, 11);
    t.PushButton(L"关", CDlgImgMenu::IDC_CLOSE, 74, 0, 11, 11);
    t.Control(L"Tab1", CDlgImgMenu::IDC_TAB, WC_TABCONTROL, TCS_TOOLTIPS | WS_TABSTOP | WS_VISIBLE, 0, 13, 85, 112);
    // Marks the place of the grid: OnInitDialog reads this rectangle and creates the grid control
    // there.
    t.Control(L"", CDlgImgMenu::IDC_HOLDER, L"Static", 0, 3, 27, 79, 79);
    t.LText(L"000 / 000", CDlgImgMenu::IDC_PAGE, 6, 111, 44, 8);
    t.PushButton(L"上页", CDlgImgMenu::IDC_PREV, 54, 108, 14, 14);
    t.PushButton(L"下页", CDlgImgMenu::IDC_NEXT, 68, 108, 14, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
const Template g_template;

// The small pictures of the strip and the page buttons, drawn from rows of
// text: '#' ink, anything else the image's transparent colour.
void Glyph(UINT id, const std::vector<const char*>& rows, DWORD ink, DWORD clear, bool icon) {
  // The first row sets the width. A shorter row is filled up with the clear colour, and a longer
  // one is cut.
  const int cy = static_cast<int>(rows.size());
  const int cx = cy ? static_cast<int>(std::strlen(rows[0])) : 0;
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy, clear);
  for (int y = 0; y < cy; y++)
    for (int x = 0; x < cx && rows[y][x]; x++)
      if (rows[y][x] == '#') px[static_cast<size_t>(y) * cx + x] = ink;
  if (icon) {
    // An icon's pixels carry their opacity: the ink is opaque, the rest clear.
    for (DWORD& p : px) p = p == clear ? 0 : (p | 0xFF000000u);
    AfxRegisterIconPixels(ViewsInstance(), id, cx, cy, px.data());
  } else {
    AfxRegisterBitmap(ViewsInstance(), id, cx, cy, px.data());
  }
}

struct Glyphs {
  Glyphs() {
    // The clear colour of each button bitmap must match the mask colour passed to SetBitmaps in
    // OnInitDialog: white for 2005 and 2006, black for 245, 263 and 2004. If they differ, the
    // background would show as a solid square.
    const DWORD white = 0xFFFFFF, black = 0x000000, dark = 0x202020, green = 0x008000;
    // Drag handle: a grip of dots.
    Glyph(262, {"................", "................", "..##..##..##....", "..##..##..##....", "................",
                "..##..##..##....", "..##..##..##....", "................", "..##..##..##....", "..##..##..##....",
                "................", "................", "................", "................"},
          0x606060, 0xF0F0F0, false);
    // Edit the menu file: a pen.
    Glyph(2006, {".......", "....##.", "...###.", "..###..", ".###...", ".##....", "......."}, dark, white, false);
    // Reload: a turning arrow.
    Glyph(2005, {".......", "..###.#", ".#...##", ".#..###", ".#.....", "..###..", "......."}, green, white, false);
    // Collapse (the strip) and, under the mouse, expand.
    Glyph(263, {".......", ".......", ".......", ".......", ".#####.", ".#####.", "......."}, 0x404040, black, false);
    Glyph(2004, {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}, 0x404040, black, false);
    // Close: a cross.
    Glyph(245, {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}, 0xC00000, black, false);
    // Previous and next page.
    Glyph(187, {"..........", "......#...", ".....##...", "....###...", "...####...", "....###...", ".....##...",
                "......#...", ".........."},
          dark, 0xF0F0F0, true);
    Glyph(186, {"..........", "...#......", "...##.....", "...###....", "...####...", "...###....", "...##.....",
                "...#......", ".........."},
          dark, 0xF0F0F0, true);
  }
};
const Glyphs g_glyphs;

// The registry's second text of a free key: the name or its numbered form.
CString FreeSecondText(const CString& name) {
  // The registry hands back the joined key, while its other calls take the two texts apart, so the
  // prefix is cut off again: "IMGMENU_tools.mni" gives "tools.mni".
  const CString key = STDGlobeInfo()->WndGetKey(kRegistry, name, 1);
  const CString prefix = CString(kRegistry) + L"_";
  return key.Mid(prefix.GetLength());
}

}  // namespace DlgImgMenuImpl

BEGIN_MESSAGE_MAP(CDlgImgMenu, CMagDialog)
  ON_WM_MOVING()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_SHOWWINDOW()
  ON_NOTIFY(NM_DBLCLK, CDlgImgMenu::IDC_GRID, &CDlgImgMenu::OnGridDblClk)
  ON_NOTIFY(NM_RCLICK, CDlgImgMenu::IDC_GRID, &CDlgImgMenu::OnGridRClick)
  ON_NOTIFY(TCN_SELCHANGE, CDlgImgMenu::IDC_TAB, &CDlgImgMenu::OnTabChange)
  ON_BN_CLICKED(CDlgImgMenu::IDC_PREV, &CDlgImgMenu::OnPrev)
  ON_BN_CLICKED(CDlgImgMenu::IDC_NEXT, &CDlgImgMenu::OnNext)
  ON_BN_CLICKED(CDlgImgMenu::IDC_CLOSE, &CDlgImgMenu::OnCloseButton)
  ON_BN_CLICKED(CDlgImgMenu::IDC_SMALL, &CDlgImgMenu::OnSmall)
  ON_BN_CLICKED(CDlgImgMenu::IDC_EDIT, &CDlgImgMenu::OnEdit)
  ON_BN_CLICKED(CDlgImgMenu::IDC_RELOAD, &CDlgImgMenu::OnReload)
  ON_STN_CLICKED(CDlgImgMenu::IDC_DRAG, &CDlgImgMenu::OnDrag)
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(DlgImgMenuImpl::kAcadKeepFocus, &CDlgImgMenu::OnAcadKeepFocus)
END_MESSAGE_MAP()

CDlgImgMenu::CDlgImgMenu(CWnd* pParent)
    : CMagDialog(IDD, pParent),
      m_nDlgState(1),
      m_nExpandWidth(10),
      m_nExpandHeight(10),
      m_nThirdWidth(10),
      m_nThirdHeight(10),
      m_nCurGroup(0),
      m_bModeless(0) {}

CDlgImgMenu::~CDlgImgMenu() {}

// Each call opens a new window, even for a file that is already shown. The object belongs to its
// window and is deleted in PostNcDestroy.
CDlgImgMenu* CDlgImgMenu::OpenDlgDoNoModal(CWnd* pParent, CString path) {
  ViewsResourceScope use;
  CString name;
  CStringOpr::getNameWithoutPath(path, name);
  CDlgImgMenu* dlg = new CDlgImgMenu(pParent);
  // The window is registered, looked up and removed under the same pair of
  // texts the free key was asked for, so two windows on one file keep two keys.
  dlg->m_sKey = DlgImgMenuImpl::FreeSecondText(name);
  // The path and the modeless flag must be set before Create, which runs OnInitDialog: that loads
  // the file from this path.
  dlg->m_sFilePath = path;
  dlg->m_bModeless = 1;
  if (!dlg->Create(IDD, pParent)) {
    if (dlg->GetSafeHwnd())
      dlg->DestroyWindow();
    else
      delete dlg;
    return NULL;
  }
  dlg->ShowWindow(SW_SHOW);
  STDGlobeInfo()->WndSetAt(DlgImgMenuImpl::kRegistry, dlg->m_sKey, dlg);
  SetCursor(LoadCursor(NULL, IDC_ARROW));
  return dlg;
}

// The caller sets m_sFilePath beforehand and keeps ownership, since m_bModeless stays 0. No
// registry key is taken.
INT_PTR CDlgImgMenu::OpenDlgDoModal() {
  ViewsResourceScope use;
  return DoModal();
}

BOOL CDlgImgMenu::OnInitDialog() {
  CMagDialog::OnInitDialog();
  m_ToolTip.Create(this);
  m_ToolTip.Activate(TRUE);
  const CString ini = FrameGlobeInfo()->GetSettFile();
  // The window opens in full (state 1) unless the setting says otherwise; ApplyDlgState leaves the
  // size alone for a value it does not know.
  m_nDlgState = GetPrivateProfileInt(DlgImgMenuImpl::kSection, L"DlgState", 1, ini);
  m_nCurGroup = GetPrivateProfileInt(DlgImgMenuImpl::kSection, L"nCurDwg", 0, ini);

  struct Btn {
    CButtonST* b;
    int id;
  } buttons[] = {{&m_btnEdit, IDC_EDIT},   {&m_btnReload, IDC_RELOAD}, {&m_btnSmall, IDC_SMALL},
                 {&m_btnClose, IDC_CLOSE}, {&m_btnPrev, IDC_PREV},     {&m_btnNext, IDC_NEXT}};
  for (Btn& b : buttons) {
    b.b->SubclassDlgItem(b.id, this);
    // The template's captions give way to the pictures set below.
    b.b->SetWindowText(L"");
    b.b->OffsetColor(BTNST_COLOR_BK_IN, 30);
    b.b->SetColor(BTNST_COLOR_FG_IN, RGB(0, 128, 0));
  }
  m_btnPrev.SetIcon(187);
  m_btnNext.SetIcon(186);
  m_btnSmall.SetBitmaps(2004, RGB(0, 0, 0), 263, RGB(0, 0, 0));
  m_btnClose.SetBitmaps(245, RGB(0, 0, 0));
  if (CStatic* drag = static_cast<CStatic*>(GetDlgItem(IDC_DRAG)))
    drag->SetBitmap(::LoadBitmapW(ViewsInstance(), MAKEINTRESOURCEW(262)));
  m_btnEdit.SetBitmaps(2006, RGB(255, 255, 255));
  m_btnReload.SetBitmaps(2005, RGB(255, 255, 255));
  m_ToolTip.AddTool(&m_btnEdit, L"编辑菜单");
  m_ToolTip.AddTool(&m_btnReload, L"更新菜单");

  m_Tab.SubclassDlgItem(IDC_TAB, this);
  m_Tab.SetMinTabWidth(10);
  CRect holder(0, 0, 79, 79);
  if (CWnd* w = GetDlgItem(IDC_HOLDER)) {
    w->GetWindowRect(&holder);
    ScreenToClient(&holder);
  }
  m_Grid.Create(holder, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  // The grid is handed the page buttons and the counter text, so these must outlive its use of
  // them; they are members or children of this dialog.
  m_Grid.m_pBtnPrev = &m_btnPrev;
  m_Grid.m_pBtnNext = &m_btnNext;
  m_Grid.m_pPageText = GetDlgItem(IDC_PAGE);
  m_Grid.m_arrImages.m_nBackground = 0;
  m_Grid.m_arrImages.m_nColor = 1;
  m_Grid.m_dCellHeight = 25;
  m_Grid.m_dCellWidth = 25;
  // A starting layout only; ShowGroup replaces it with the rows and columns of the group.
  m_Grid.OnUpdateRowCol(3, 3);

  // The page controls and the grid lie on the tab control: they take the
  // clicks there.
  for (CWnd* w : {static_cast<CWnd*>(&m_Grid), static_cast<CWnd*>(&m_btnPrev), static_cast<CWnd*>(&m_btnNext),
                  GetDlgItem(IDC_PAGE)})
    if (w) w->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The file is read before the window place, because the place is stored under the menu's name
  // from the file. ReLoad then gets 0, as the menu has just been read.
  m_aMenu.LoadToolbarFile(m_sFilePath);
  m_strPlaceFile = ini;
  CWndOpr::LoadWindowPlace(this, m_aMenu.m_sMenuName, ini);
  ReLoad(0);
  return TRUE;
}

BOOL CDlgImgMenu::PreTranslateMessage(MSG* pMsg) {
  // The tips see each message before the dialog handles it. The tab control has a tool tip of its
  // own, which is fed separately.
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.RelayEvent(pMsg);
  if (m_Tab.GetSafeHwnd())
    if (CToolTipCtrl* tips = m_Tab.GetToolTips()) tips->RelayEvent(pMsg);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
    ReLoad(1);
    return TRUE;
  }
  return CMagDialog::PreTranslateMessage(pMsg);
}

// Writes the grid's selection back to the group on show. It has to run before m_nCurGroup moves on
// or the menu is read again, or the selection would be lost or land in another group.
void CDlgImgMenu::TakeOverSelection() {
  if (m_nCurGroup >= 0 && m_nCurGroup < m_aMenu.GetSize() && m_Grid.GetSafeHwnd())
    m_aMenu[m_nCurGroup].m_nCurSel = m_Grid.GetCurSel();
}

// With bReadFile set, the present selections go to the file before it is read, so the reload
// brings them back along with any edits. With 0 only the window is rebuilt from the menu in
// memory.
void CDlgImgMenu::ReLoad(int bReadFile) {
  if (bReadFile) {
    TakeOverSelection();
    if (m_Tab.GetSafeHwnd()) m_aMenu.m_nCurGroup = m_Tab.GetCurSel();
    m_aMenu.SaveToolbarPostion(m_aMenu.m_sFilePath);
    m_aMenu.LoadToolbarFile(m_sFilePath);
  }
  SetDlgItemText(IDC_TITLE, m_aMenu.m_sMenuName);
  SetWindowText(m_aMenu.m_sMenuName);
  // The group tips live in the tab control's own tool tip; the tips of
  // groups a reload took away go with them.
  CToolTipCtrl* tips = m_Tab.GetToolTips();
  if (!tips) tips = &m_ToolTip;
  // The tool ids are the tab indexes plus one, as set in the loop below, so three tabs have ids 3,
  // 2 and 1 to remove. This must come before DeleteAllItems, after which the count would be 0.
  for (int i = m_Tab.GetItemCount(); i > 0; i--) tips->DelTool(&m_Tab, static_cast<UINT_PTR>(i));
  m_Tab.DeleteAllItems();
  for (INT_PTR i = 0; i < m_aMenu.GetSize(); i++) {
    m_Tab.InsertItem(static_cast<int>(i), m_aMenu[i].m_sName);
    CRect r;
    m_Tab.GetItemRect(static_cast<int>(i), &r);
    tips->AddTool(&m_Tab, m_aMenu[i].m_sName, &r, static_cast<UINT_PTR>(i + 1));
  }
  // -1 is the tab control's answer for no selection and may have been saved; the first group is
  // taken instead.
  if (m_aMenu.m_nCurGroup == -1) m_aMenu.m_nCurGroup = 0;
  if (m_aMenu.m_nCurGroup >= 0 && m_aMenu.m_nCurGroup < m_aMenu.GetSize()) {
    m_Tab.SetCurSel(m_aMenu.m_nCurGroup);
    ShowGroup(m_aMenu.m_nCurGroup);
  } else {
    // No group to show, for example in an empty menu or when the saved index lies past the last
    // group. The window still needs its size.
    LayoutWindow();
    ApplyDlgState();
  }
}

// An index out of range changes nothing. Layout comes after the grid has its new rows, columns and
// cell size, because the window is built around the grid.
void CDlgImgMenu::ShowGroup(int nGroup) {
  if (nGroup < 0 || nGroup >= m_aMenu.GetSize()) return;
  m_nCurGroup = nGroup;
  JImgMenuItem& group = m_aMenu[nGroup];
  // Brings rows, columns and cell sizes into range before the grid uses them.
  group.MoidfyNoValidDate();
  m_Grid.m_arrImages = group.m_aPreview;
  m_Grid.m_dCellHeight = group.m_dColHeight;
  m_Grid.m_dCellWidth = group.m_dRowWidth;
  m_Grid.m_arrImages.m_nBackground = group.m_nBlack;
  m_Grid.m_arrImages.m_nColor = group.m_nColor;
  m_Grid.EnableTitleTips(group.m_nShowTip != 0);
  m_Grid.OnUpdateRowCol(group.m_nRow, group.m_nCol);
  m_Grid.SetCurSel(group.m_nCurSel);
  LayoutWindow();
  ApplyDlgState();
  Invalidate();
}

// Works outward from the grid: the tab control is sized around it, the buttons are placed against
// the tab control's new edges, and the full window size is derived last. It only records that
// size; ApplyDlgState applies it, so it has to be called afterwards.
void CDlgImgMenu::LayoutWindow() {
  if (!m_Tab.GetSafeHwnd() || !m_Grid.GetSafeHwnd()) return;
  CRect tab, tabClient, grid;
  m_Tab.GetWindowRect(&tab);
  ScreenToClient(&tab);
  m_Tab.GetClientRect(&tabClient);
  m_Tab.AdjustRect(FALSE, &tabClient);
  m_Grid.GetWindowRect(&grid);
  // Tab control edge, less its display area, plus the grid and a margin. With the tab from 0 to
  // 100, a display width of 92 and a grid of 150, this gives 164, leaving a display area of 156,
  // the grid plus 6. The height adds 30 instead, which leaves room for the page row.
  int width = tab.right + grid.Width() - tabClient.Width() + 6;
  const int height = tab.bottom + grid.Height() - tabClient.Height() + 30;
  // at least as wide as the page counter's text beside the two page buttons
  if (CWnd* counter = GetDlgItem(IDC_PAGE)) {
    CString text;
    counter->GetWindowText(text);
    CClientDC dc(counter);
    CFont* font = counter->GetFont();
    CFont* old = font ? dc.SelectObject(font) : NULL;
    const int textWidth = dc.GetTextExtent(text).cx;
    if (old) dc.SelectObject(old);
    CRect button;
    m_btnPrev.GetWindowRect(&button);
    // The extra 12 covers the 9 pixels taken off the counter's width further down and leaves 3 to
    // spare: text of 60 and buttons of 20 give a tab width of 112 and a counter of 63.
    width = std::max(width, static_cast<int>(tab.left + textWidth + 2 * button.Width() + 12));
  }
  m_Tab.SetWindowPos(NULL, 0, 0, width - tab.left, height - tab.top, SWP_NOMOVE | SWP_NOZORDER);
  // Read again, as everything below is aligned to the new right and bottom edges.
  m_Tab.GetWindowRect(&tab);
  ScreenToClient(&tab);
  CRect prev, page, small, close, title;
  m_btnPrev.GetWindowRect(&prev);
  const int bw = prev.Width(), bh = prev.Height();
  // Placed from the right edge with a margin of 3: for an edge at 164 and buttons 20 wide, this
  // one starts at 121 and the next one at 141, ending at 161.
  m_btnPrev.SetWindowPos(NULL, tab.right - 2 * bw - 3, tab.bottom - bh - 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_btnNext.SetWindowPos(NULL, tab.right - bw - 3, tab.bottom - bh - 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (CWnd* counter = GetDlgItem(IDC_PAGE)) {
    counter->GetWindowRect(&page);
    counter->SetWindowPos(NULL, tab.left + 3, tab.bottom - page.Height() - 6, tab.Width() - 2 * bw - 9,
                          page.Height(), SWP_NOZORDER);
  }
  m_btnSmall.GetWindowRect(&small);
  ScreenToClient(&small);
  m_btnClose.GetWindowRect(&close);
  ScreenToClient(&close);
  m_btnSmall.SetWindowPos(NULL, tab.right - 2 * small.Width(), small.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_btnClose.SetWindowPos(NULL, tab.right - close.Width(), close.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (CWnd* t = GetDlgItem(IDC_TITLE)) {
    t->GetWindowRect(&title);
    ScreenToClient(&title);
    t->SetWindowPos(NULL, 0, 0, tab.right - 2 * close.Width() - title.left, title.Height(),
                    SWP_NOMOVE | SWP_NOZORDER);
  }
  // The window's corner in client coordinates, so the border counts.
  CRect win;
  GetWindowRect(&win);
  ScreenToClient(&win);
  // With a border of 3 the window's left edge is -3 in client coordinates, so a tab edge at 164
  // gives 164 + 3 + 3 = 170, the outer width SetWindowPos expects.
  m_nExpandWidth = tab.right - win.left + 3;
  m_nExpandHeight = tab.bottom - win.top + 3;
}

void CDlgImgMenu::ApplyDlgState() {
  int cx = 0, cy = 0;
  switch (m_nDlgState) {
    // Collapsed: the width stays and only the top strip with its buttons remains visible.
    case 0: cx = m_nExpandWidth; cy = 24; break;
    case 1: cx = m_nExpandWidth; cy = m_nExpandHeight; break;
    case 2: cx = m_nThirdWidth; cy = m_nThirdHeight; break;
    default: return;
  }
  m_btnSmall.SetCheck(m_nDlgState == 0 ? BST_CHECKED : BST_UNCHECKED);
  SetWindowPos(NULL, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgImgMenu::OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  RunCell(nm->iRow, nm->iColumn);
}

// The keys are tested in a fixed order: Shift opens the script, else Ctrl shows its file in the
// folder, else the button runs, with Alt changing one option for that run. Negative cells and
// cells without a button are ignored.
void CDlgImgMenu::RunCell(int nRow, int nCol) {
  if (nRow < 0 || nCol < 0) return;
  const int group = m_Tab.GetCurSel();
  if (group < 0 || group >= m_aMenu.GetSize()) return;
  const int index = m_Grid.GetCurSel(nRow, nCol);
  const JButtonArray& buttons = m_aMenu[group].m_aButtons;
  if (index < 0 || index >= buttons.GetSize()) return;
  // A copy, so the option changed for Alt below does not stay in the menu.
  CJButtonParam button = buttons[index];
  CSTDGlobeInfo* base = STDGlobeInfo();
  if (GetKeyState(VK_SHIFT) < 0) {
    base->RunFunction(L"QN_OpenFrameScript", button.m_sName);
  } else if (GetKeyState(VK_CONTROL) < 0) {
    CStringOpr::OpenDirSelectFile(button.m_sName, 1);
  } else {
    if (GetKeyState(VK_MENU) < 0) button.m_sOption = L"0";
    // Keep what decides closing: the run may change the menu.
    const bool close = buttons[index].m_sBitmap != L"0";
    base->RunFunction(L"QN_OpenRunScript", button.GetString());
    if (close && AfxGetMainWnd() != this && GetSafeHwnd()) DestroyWindow();
  }
}

void CDlgImgMenu::OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  PreviewCell(nm->iRow, nm->iColumn);
}

void CDlgImgMenu::PreviewCell(int nRow, int nCol) {
  if (nRow < 0 || nCol < 0) return;
  const int index = m_Grid.GetCurSel(nRow, nCol);
  // Checked against the pictures rather than the buttons, so a button without a picture has no
  // preview.
  if (index < 0 || index >= m_Grid.m_arrImages.GetSize()) return;
  // The preview is a single shared window: a second right-click replaces the picture in the one
  // already open.
  CDlgImage* dlg = CDlgImage::OpenDlgDoNoModal(NULL);
  if (!dlg) return;
  const ImageSetup& picture = m_Grid.m_arrImages[index];
  dlg->SetImageSetup(picture);
  dlg->SetColor(m_Grid.m_arrImages.m_nColor);
  dlg->SetBackground(m_Grid.m_arrImages.m_nBackground);
  dlg->SetCaption(picture.m_sName);
}

void CDlgImgMenu::OnTabChange(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  int index = m_Tab.GetCurSel();
  if (index == m_nCurGroup) return;
  // Still refers to the group being left, since ShowGroup sets m_nCurGroup afterwards.
  TakeOverSelection();
  if (index < 0 || index >= m_aMenu.GetSize()) index = 0;
  ShowGroup(index);
}

void CDlgImgMenu::OnPrev() {
  if (m_Grid.m_nCurPage <= 0) return;
  m_Grid.m_nCurPage--;
  m_Grid.UpdatePageInfo();
}

void CDlgImgMenu::OnNext() {
  // Pages count from 0: with three pages the last is 2, and 2 + 1 >= 3 stops there.
  if (m_Grid.m_nCurPage + 1 >= m_Grid.m_nPageCount) return;
  m_Grid.m_nCurPage++;
  m_Grid.UpdatePageInfo();
}

void CDlgImgMenu::OnCloseButton() {
  CMagDialog::OnOK();
  if (GetSafeHwnd()) DestroyWindow();
}

void CDlgImgMenu::OnSmall() {
  // State 0 goes to 1, and any other state collapses to 0.
  m_nDlgState = m_nDlgState == 0 ? 1 : 0;
  ApplyDlgState();
}

void CDlgImgMenu::OnEdit() {
  // The text editor named by the setting, else the desktop's opener; the
  // path goes as one argument, never through a shell.
  const CString editor = [] {
    wchar_t buf[1024] = {0};
    GetPrivateProfileString(DlgImgMenuImpl::kSection, L"TextEditor", L"", buf, 1024,
                            FrameGlobeInfo()->GetSettFile());
    return CString(buf);
  }();
  if (editor.IsEmpty()) {
    ShellExecuteW(GetSafeHwnd(), L"open", m_sFilePath, NULL, NULL, SW_SHOW);
    return;
  }
  std::vector<std::string> argv = {ZkToUtf8(std::wstring(editor.GetString())),
                                   ZkToUtf8(std::wstring(m_sFilePath.GetString()))};
  // Closing the handle does not end the editor; it runs on its own. Edits to the file show up here
  // only after a reload, by the button or F5.
  if (HANDLE h = ZkSpawn(argv)) CloseHandle(h);
}

void CDlgImgMenu::OnReload() { ReLoad(1); }

void CDlgImgMenu::OnDrag() {
  CPoint p;
  GetCursorPos(&p);
  // Makes the system treat the click as one on a caption bar and move the window itself. Posted,
  // so this handler returns before the move begins. The message takes screen coordinates, which
  // GetCursorPos already gives.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
}

void CDlgImgMenu::OnLButtonDown(UINT nFlags, CPoint point) {
  CMagDialog::OnLButtonDown(nFlags, point);
  // The point arrives in client coordinates, unlike the cursor position in OnDrag.
  ClientToScreen(&point);
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CDlgImgMenu::OnClose() {
  CMagDialog::OnClose();
  if (GetSafeHwnd()) DestroyWindow();
}

void CDlgImgMenu::OnDestroy() {
  // The grid and the tab control still exist here, as child windows are destroyed after their
  // parent gets WM_DESTROY. The selections are therefore read and written to the file first.
  TakeOverSelection();
  if (m_Tab.GetSafeHwnd()) m_aMenu.m_nCurGroup = m_Tab.GetCurSel();
  m_aMenu.SaveToolbarPostion(m_aMenu.m_sFilePath);
  CMagDialog::OnDestroy();
  // Uses the same pair of texts as WndSetAt, so only this window's own entry goes, even with a
  // second window open on the same file.
  if (!m_sKey.IsEmpty() && m_bModeless) STDGlobeInfo()->WndRemoveKey(DlgImgMenuImpl::kRegistry, m_sKey);
}

void CDlgImgMenu::PostNcDestroy() {
  CMagDialog::PostNcDestroy();
  // Last message for the window; nothing may touch the object after this. A modal dialog is left
  // to its caller.
  if (m_bModeless) delete this;
}

LRESULT CDlgImgMenu::OnAcadKeepFocus(WPARAM, LPARAM) { return 1; }
