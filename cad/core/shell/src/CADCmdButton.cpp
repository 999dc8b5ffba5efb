// The command button of the class tool bar, its strips and the tab panel.
#include "CADCmdButton.h"

#include <shellapi.h>

#include <vector>

#include "AcOpr.h"
#include "DataFile.h"
#include "DlgMainToolBar.h"
#include "DlgSubToolBar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

namespace {

// Implements the tool bar button: a click runs its command, hovering opens the strip tied to it,
// and a right click offers to edit its definition or script. m_pPartnerWnd works in two
// directions: it can be the strip to open, or, for a button inside a strip, the CCADCmdButton that
// PageButton returns. A click in a strip copies the command to that button, hides the strip and
// goes on to PravikRunToolbarCommand. As a command may rebuild the strip, buttons dropped during a
// click wait in g_retired until g_clickDepth is 0 again.
const UINT kMenuRightClick = 225;
const UINT kCmdEditMenuFile = 32784;
const UINT kCmdReflash = 32786;
const UINT kCmdSource = 32787;
const UINT kCmdOpenDir = 32789;

// The order of the entries matters: OnRButtonDown removes the separator by its position, 2, so an
// entry inserted above it means changing that index as well.
struct ButtonMenu {
  ButtonMenu() {
    ZkMenuTemplate menu;
    menu.nID = kMenuRightClick;
    ZkMenuItem popup{L"经典工具条右键菜单", 0, MF_POPUP, {}};
    popup.sub.push_back(ZkMenuItem{L"编辑源代码(&S)", kCmdSource, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"打开代码文件夹(&D)", kCmdOpenDir, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    popup.sub.push_back(ZkMenuItem{L"编辑菜单(&E)", kCmdEditMenuFile, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"更新菜单(&F)", kCmdReflash, 0, {}});
    menu.items.push_back(popup);
    AfxRegisterMenu(PravikInstance(), menu);
  }
};
const ButtonMenu g_buttonMenu;

CDlgMainToolBar* ClassBar() {
  CWnd* bar = PravikGlobeInfo()->m_pClassBar;
  return bar && bar->GetSafeHwnd() ? dynamic_cast<CDlgMainToolBar*>(bar) : NULL;
}

// A definition file or a script's text file goes to the desktop's editor for
// it through the opener, one argument.
void OpenInEditor(const CString& path) {
  if (path.IsEmpty()) return;
  CWnd* main = AfxGetMainWnd();
  ShellExecuteW(main ? main->GetSafeHwnd() : NULL, L"open", path, NULL, NULL, SW_SHOWNORMAL);
}

CString CleanWord(CString word) {
  word.Remove(L'"');
  word.Trim();
  return word;
}

// A path that would end the command line's text early or start another one.
bool UnsafeForCommandLine(const CString& path) {
  for (int i = 0; i < path.GetLength(); i++) {
    const wchar_t c = path[i];
    if (c == L'"' || c < 32 || c == 127) return true;
  }
  return false;
}

// Buttons whose strip was rebuilt while they were running their own click:
// freed once no click is running.
std::vector<CCADCmdButton*> g_retired;
// Number of OnClicked calls now on the stack; it can exceed 1 when a command lets another click
// in. While it is above 0, a button dropped by its strip may still be executing.
int g_clickDepth = 0;

void FreeRetired() {
  if (g_clickDepth) return;
  std::vector<CCADCmdButton*> gone;
  // The list is emptied before any window is destroyed, so a call that comes back here during
  // DestroyWindow finds nothing to free a second time.
  gone.swap(g_retired);
  for (CCADCmdButton* b : gone) {
    if (b->GetSafeHwnd()) b->DestroyWindow();
    delete b;
  }
}

}  // namespace

// Used by the strip when it deletes its buttons.
bool PravikRetireButton(CCADCmdButton* button) {
  // The answer settles ownership: false leaves the deletion to the caller, true means g_retired
  // now holds the button and the caller must not delete it.
  if (!g_clickDepth) return false;
  if (button->GetSafeHwnd()) button->ShowWindow(SW_HIDE);
  g_retired.push_back(button);
  return true;
}

void PravikFreeRetiredButtons() { FreeRetired(); }

int PravikRunToolbarCommand(CString command) {
  if (command.IsEmpty()) return 0;
  if (command.Find(L"___ZK___") == 0) {
    STDGlobeInfo()->RunFunction(command, CString(), CString(), CString(), CString(), CString(), CString());
    return 1;
  }
  if (command.Find(L"QN_RUN") == 0) {
    CStringArray pieces;
    CStringOpr::SpliteStrToAry(command, L"\"", pieces);
    // Splitting QN_RUN "a" "b" at the quotes puts a in piece 1 and b in piece 3, with the blank
    // between them in piece 2. Both are stored in fresh quotes before QN_RUN_LAST is sent. With
    // fewer than four pieces the command falls through and is sent unchanged.
    if (pieces.GetSize() >= 4) {
      CDataFile file(STDGlobeInfo()->GetLocaPath() + L"Quennit.ini");
      file.SetData(L"QN_RUN", L"sQnfFile", L"\"" + pieces[1] + L"\"");
      file.SetData(L"QN_RUN", L"sTxtFile", L"\"" + pieces[3] + L"\"");
      CAcOpr::ExecuteCommand(L"QN_RUN_LAST");
      return 1;
    }
  }
  CAcOpr::ExecuteCommand(command);
  return 1;
}

IMPLEMENT_DYNAMIC(CCADCmdButton, CShadeButtonST)

BEGIN_MESSAGE_MAP(CCADCmdButton, CShadeButtonST)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, &CCADCmdButton::OnClicked)
  ON_WM_MOUSEMOVE()
  ON_WM_KEYUP()
  ON_COMMAND(kCmdEditMenuFile, &CCADCmdButton::OnMenurcbarEditmenufile)
  ON_COMMAND(kCmdReflash, &CCADCmdButton::OnMenurcbarReflash)
  ON_COMMAND(kCmdSource, &CCADCmdButton::OnMenurcbarSource)
  ON_COMMAND(kCmdOpenDir, &CCADCmdButton::OnMenurcbarOpendir)
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CCADCmdButton::CCADCmdButton()
    : m_bOwnDraw(1), m_pPartnerWnd(NULL), m_crTransColor(0xE1E1E1), m_nPopDirection(0), m_bRounded(1) {}

CCADCmdButton::~CCADCmdButton() {}

// May run before the window exists: the caption and tooltip are then skipped, while the picture
// and m_btnParam are still set. A button without a command gets the smaller picture, 12 instead of
// 16 before screen scaling.
void CCADCmdButton::SetParam(CJButtonParam& param) {
  if (m_bOwnDraw) SetShade(6, 8, 20, 5, 0xFFC0C0);
  if (!param.m_sBitmap.IsEmpty()) {
    const int size = param.m_sCommand.IsEmpty() ? 12 : 16;
    const CString file = STDGlobeInfo()->GetMenuICONPath() + param.m_sBitmap;
    // the picture grows with the screen, as the button and its text do
    HBITMAP bitmap = PravikScreenPicture(file, size, m_crTransColor);
    if (bitmap) {
      SetBitmaps(bitmap, m_crTransColor, bitmap, m_crTransColor);
      DeleteObject(bitmap);
    }
  }
  if (GetSafeHwnd()) SetWindowText(param.m_sName);
  CString tip = param.m_sTip;
  // A tip "Line" with shortcut "L" becomes "Line 快捷键:L". The text is formatted from param.m_sTip,
  // because a CString must not be an argument of its own Format.
  if (!param.m_sShortcut.IsEmpty())
    tip.Format(L"%s 快捷键:%s", static_cast<LPCWSTR>(param.m_sTip), static_cast<LPCWSTR>(param.m_sShortcut));
  if (GetSafeHwnd()) SetTooltipText(tip, TRUE);
  m_btnParam = param;
}

void CCADCmdButton::Clicked() { OnClicked(); }

int CCADCmdButton::SetRounded(int rounded, int repaint) {
  m_bRounded = rounded;
  if (repaint && GetSafeHwnd()) Invalidate();
  return 0;
}

CCADCmdButton* CCADCmdButton::PageButton() const {
  return m_pPartnerWnd ? dynamic_cast<CCADCmdButton*>(m_pPartnerWnd) : NULL;
}

void CCADCmdButton::HideParentStrip() {
  CWnd* strip = GetParent();
  if (!strip) return;
  if (CDlgSubToolBar* sub = dynamic_cast<CDlgSubToolBar*>(strip))
    sub->ShowWindow(SW_HIDE);
  else
    strip->ShowWindow(SW_HIDE);
}

// The result TRUE tells the reflection mechanism that the click is dealt with, so the parent
// window is not notified of it.
BOOL CCADCmdButton::OnClicked() {
  if (!g_clickDepth) FreeRetired();
  ++g_clickDepth;
  CShadeButtonST::OnClicked();
  if (GetSafeHwnd()) RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  try {
    m_btnParam.m_sCommand.TrimRight(L" \t");
    const CString command = m_btnParam.m_sCommand;
    CCADCmdButton* page = PageButton();
    if (page) {
      // The partner button takes over the command, so clicking that button later repeats the last
      // choice made in its strip.
      page->m_btnParam.m_sCommand = command;
      HideParentStrip();
    }
    if (!command.IsEmpty()) {
      // The definition is copied first: running the command may rebuild
      // the strip this button sits in.
      const CJButtonParam param = m_btnParam;
      PravikRunToolbarCommand(command);
      CDlgMainToolBar* bar = ClassBar();
      if (bar && page && page->GetSafeHwnd()) bar->AddHistoryCommand(param);
    }
  } catch (...) {
  }
  // Reached after an exception inside the try as well. If the count stayed above 0, FreeRetired
  // would never free anything again.
  --g_clickDepth;
  return TRUE;
}

// Works out the strip's top left corner from button rectangle b, strip size w by h and screen W by
// H. Direction 2 opens upwards, 0 picks up or down, and other values open sideways. At H 1080 a
// button with top 1000 is below 720, so a strip 300 high goes up to y 701. At W 1920 a sideways
// strip opens to the right while b.left is under 1440, else to the left.
CPoint CCADCmdButton::PlaceStrip(const CRect& b, int w, int h, int direction, int W, int H, int& upward) {
  int x, y;
  if (direction != 0 && direction != 2) {
    upward = 0;
    if (0.75 * W > b.left) {
      x = b.right - 3;
    } else {
      x = b.left - w;
    }
    y = b.top - 3;
  } else if (direction == 2 || b.top > (2.0 / 3.0) * H) {
    upward = 1;
    x = b.left + b.Width() / 2 - w / 2;
    y = b.top - h + 1;
  } else {
    upward = 0;
    x = b.left + b.Width() / 2 - w / 2;
    y = b.bottom - 2;
  }
  // Pulls a strip that leaves the screen back to 5 pixels from the edge: with W 1920 and w 200, an
  // x of 1800 becomes 1715.
  if (x < 0) x = 5;
  if (y < 0) y = 5;
  if (x + w > W) x = W - w - 5;
  if (y + h > H) y = H - h - 5;
  return CPoint(x, y);
}

void CCADCmdButton::OpenPartnerStrip() {
  CDlgMainToolBar* bar = ClassBar();
  // A strip already on screen ends the call here, so the stream of mouse moves does not hide and
  // place it again and again.
  if (!bar || !m_pPartnerWnd || !m_pPartnerWnd->GetSafeHwnd() || m_pPartnerWnd->IsWindowVisible()) return;
  bar->HideAllDlg();
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  CRect b, s;
  GetWindowRect(&b);
  m_pPartnerWnd->GetWindowRect(&s);
  int upward = 0;
  // The first placement serves only to learn upward. RedrawButton may change the strip's size, so
  // the strip is measured again and placed a second time with the real size.
  PlaceStrip(b, s.Width(), s.Height(), m_nPopDirection, W, H, upward);
  if (CDlgSubToolBar* sub = dynamic_cast<CDlgSubToolBar*>(m_pPartnerWnd)) {
    const int was = sub->m_bUpward;
    sub->m_bUpward = upward;
    if (was != upward) sub->RedrawButton();
  }
  m_pPartnerWnd->GetWindowRect(&s);
  const CPoint at = PlaceStrip(b, s.Width(), s.Height(), m_nPopDirection, W, H, upward);
  m_pPartnerWnd->SetWindowPos(NULL, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_pPartnerWnd->ShowWindow(SW_SHOW);
  m_pPartnerWnd->EnableWindow(TRUE);
  bar->SetFocus();
  bar->EnableWindow(TRUE);
  bar->SetActiveWindow();
  bar->SetFocus();
}

void CCADCmdButton::OnMouseMove(UINT nFlags, CPoint point) {
  CShadeButtonST::OnMouseMove(nFlags, point);
  OpenPartnerStrip();
}

void CCADCmdButton::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { CShadeButtonST::OnKeyUp(nChar, nRepCnt, nFlags); }

DWORD CCADCmdButton::OnDrawBorder(CDC*, CRect*) { return 0; }

DWORD CCADCmdButton::OnDrawBackground(CDC* pDC, CRect* pRect) {
  if (m_bOwnDraw && (m_bMouseOnButton || m_bIsPressed)) {
    CBrush brush(m_crColors[BTNST_COLOR_BK_IN]);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush* oldBrush = pDC->SelectObject(&brush);
    CPen* oldPen = pDC->SelectObject(&pen);
    if (m_bRounded)
      pDC->RoundRect(pRect, CPoint(8, 8));
    else
      pDC->Rectangle(pRect);
    // The old pen and brush go back first, because a GDI object must not be destroyed while it is
    // still selected.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
  } else {
    CShadeButtonST::OnDrawBackground(pDC, pRect);
  }
  const CString& key = m_btnParam.m_sShortcut;
  if (!key.IsEmpty()) {
    CFont* oldFont = pDC->SelectObject(GetFont());
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = pDC->GetTextColor();
    const CSize size = pDC->GetTextExtent(key);
    // The key is drawn twice for an engraved look: the light copy first, then the dark copy one
    // pixel further left and up, partly covering it.
    pDC->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    pDC->TextOut(pRect->right - size.cx - 1, 1, key);
    pDC->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
    pDC->TextOut(pRect->right - size.cx - 2, 0, key);
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    if (oldFont) pDC->SelectObject(oldFont);
  }
  return BTNST_OK;
}

// True only when the first word is exactly QN_RUN or QN_OPEN. Even then script or text can be
// empty, so callers test each one. Relative paths are resolved against the root folder.
bool CCADCmdButton::ScriptWords(CString& script, CString& text) const {
  CStringArray words;
  CAcOpr::AnalyseCommand(m_btnParam.m_sCommand, words);
  if (words.GetSize() == 0 || (words[0] != L"QN_RUN" && words[0] != L"QN_OPEN")) return false;
  script = words.GetSize() > 1 ? CleanWord(words[1]) : CString();
  text = words.GetSize() > 2 ? CleanWord(words[2]) : CString();
  const CString root = STDGlobeInfo()->m_sRootPath;
  if (!script.IsEmpty()) script = CStringOpr::GetAbsolutePath(script, root);
  if (!text.IsEmpty()) text = CStringOpr::GetAbsolutePath(text, root);
  return true;
}

void CCADCmdButton::OnRButtonDown(UINT nFlags, CPoint point) {
  if (m_pPartnerWnd) {
    HMENU loaded = LoadMenuW(PravikInstance(), MAKEINTRESOURCEW(kMenuRightClick));
    CMenu menu;
    if (loaded && menu.Attach(loaded)) {
      CMenu* popup = menu.GetSubMenu(0);
      if (popup) {
        CStringArray words;
        CAcOpr::AnalyseCommand(m_btnParam.m_sCommand, words);
        const bool script = PageButton() && words.GetSize() > 0 && (words[0] == L"QN_RUN" || words[0] == L"QN_OPEN");
        if (!script) {
          // The separator must go first, while it is still at position 2. Once the two script
          // entries above it are gone, position 2 would be the refresh entry.
          popup->DeleteMenu(2, MF_BYPOSITION);
          popup->DeleteMenu(kCmdOpenDir, MF_BYCOMMAND);
          popup->DeleteMenu(kCmdSource, MF_BYCOMMAND);
        }
        CPoint at = point;
        ClientToScreen(&at);
        // The button is the menu's owner, so the chosen entry arrives as WM_COMMAND in its own
        // message map.
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
      }
      menu.DestroyMenu();
    }
    if (PageButton()) HideParentStrip();
  }
  CShadeButtonST::OnRButtonDown(nFlags, point);
}

void CCADCmdButton::OnMenurcbarEditmenufile() {
  if (PageButton()) {
    OpenInEditor(m_btnParam.m_sSourceFile);
    HideParentStrip();
    return;
  }
  // A button that owns a strip opens each definition file behind the strip's buttons once: ten
  // buttons from two files open two editors.
  CDlgSubToolBar* strip = m_pPartnerWnd ? dynamic_cast<CDlgSubToolBar*>(m_pPartnerWnd) : NULL;
  if (!strip) return;
  CStringArray files;
  for (INT_PTR i = 0; i < strip->m_arrButton.GetSize(); i++) {
    const CString& file = strip->m_arrButton[i]->m_btnParam.m_sSourceFile;
    bool seen = false;
    for (INT_PTR j = 0; j < files.GetSize() && !seen; j++) seen = files[j] == file;
    if (!seen) files.Add(file);
  }
  for (INT_PTR i = 0; i < files.GetSize(); i++) OpenInEditor(files[i]);
}

void CCADCmdButton::OnMenurcbarReflash() { CAcOpr::ExecuteCommand(L"ZK_REBAR"); }

void CCADCmdButton::OnMenurcbarSource() {
  CString script, text;
  if (!ScriptWords(script, text)) return;
  if (!script.IsEmpty()) {
    // The path is put between quotes on the command line, so a quote or control character within
    // it would break the line apart; such a path is only reported.
    if (UnsafeForCommandLine(script)) {
      AfxMessageBox(L"脚本路径含有引号或控制字符，无法打开：\n" + script, MB_OK | MB_ICONWARNING);
    } else {
      CString line;
      line.Format(L"QN_MODIFY \"%s\"", static_cast<LPCWSTR>(script));
      CAcOpr::ExecuteCommand(line);
    }
  }
  if (!text.IsEmpty()) OpenInEditor(text);
}

void CCADCmdButton::OnMenurcbarOpendir() {
  CString script, text;
  if (!ScriptWords(script, text)) return;
  if (!script.IsEmpty()) CStringOpr::OpenDirSelectFile(script, 1);
  if (!text.IsEmpty()) CStringOpr::OpenDirSelectFile(text, 1);
}
