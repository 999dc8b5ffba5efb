// The floating class tool bar.
#include "DlgMainToolBar.h"

#include <aced.h>
#include <acedads.h>
#include <rxmfcapi.h>
#include <shellapi.h>

#include "AcOpr.h"
#include "AutoUpdater.h"
#include "CPPMessageBox.h"
#include "DataFile.h"
#include "DlgSubToolBar.h"
#include "JSysVar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "WndOpr.h"
#include <wndscale.h>

void PravikFreeRetiredButtons();

namespace {

// The template, the message map and the GetDlgItem calls all find the controls by these ids, so a
// changed number must stay unique among them.
const UINT kGrip = 263, kLogo = 247, kTemplate = 261, kMenuButton = 254, kClose = 264;
const UINT kGripImage = 262, kCloseImage = 245;
const UINT kMenuBar = 203;
const UINT kCmdAbout = 32799, kCmdContent = 32816, kCmdSupport = 32802, kCmdUpdate = 32808, kCmdBbs = 32806,
           kCmdEmail = 32804, kCmdMain = 32811, kCmdWincfg = 32774;
// The bar is about two thirds opaque while the cursor is away and fully opaque while it is over
// the bar or an open strip.
const int kAlphaOut = 168, kAlphaIn = 255;
// UpdateMessage compares this with the published version, so it has to keep the form of digits and
// dots.
const wchar_t* const kVersion = L"3.1.60513";
const wchar_t* const kProduct = L"Zarnek For AutoCAD";
// The maker's addresses are settings of the install ("Pravik.ini" [Web]);
// none is built in.
const wchar_t* const kWebSection = L"Web";

// The grip, close and menu images and the copyright picture.
void RegisterImage(UINT id, int cx, int cy, DWORD face, DWORD mark) {
  // Pixels are stored row by row at y * cx + x, and those whose x + y divides by 3 take the mark
  // colour, which gives diagonal stripes. With cx 12, the pixel at x 4, y 2 is index 28 and is
  // marked, since 4 + 2 = 6.
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy, face);
  for (int y = 0; y < cy; y++)
    for (int x = 0; x < cx; x++)
      if ((x + y) % 3 == 0) px[static_cast<size_t>(y) * cx + x] = mark;
  AfxRegisterBitmap(PravikInstance(), id, cx, cy, px.data());
}

// Registers the dialog, its pictures and its menu while the module's statics are constructed, so
// they are in place before a bar is created from the IDD.
struct BarResources {
  BarResources() {
    HINSTANCE self = PravikInstance();
    ZkDlgTemplate t(CDlgMainToolBar::IDD, L"", 0, 0, 184, 10, WS_POPUP | WS_BORDER | DS_SETFONT, L"Tahoma", 8);
    t.Control(L"", kGrip, L"Static", SS_BITMAP | SS_NOTIFY | WS_VISIBLE, 0, 0, 12, 11);
    t.PushButton(L"", kLogo, 5, 0, 11, 11);
    // OnInitDialog hides this button, yet its rectangle stays in use: TemplateRect takes from it
    // the step of the arrow keys.
    t.PushButton(L"制表", kTemplate, 16, 0, 39, 11);
    for (UINT id : {248u, 250u, 252u}) {
      t.PushButton(id == 248 ? L"新建" : id == 250 ? L"编辑" : L"EXCEL", id, 0, 0, 1, 1);
    }
    t.PushButton(L"", kMenuButton, 164, 0, 14, 11);
    t.Control(L"", kClose, L"Static", SS_BITMAP | SS_NOTIFY | WS_VISIBLE, 178, 0, 5, 11);
    AfxRegisterDialog(self, t);
    RegisterImage(kGripImage, 12, 16, 0xD4D0C8, 0x808080);
    RegisterImage(kCloseImage, 8, 16, 0xD4D0C8, 0xC00000);
    RegisterImage(271, 14, 14, 0xC0C0C0, 0x404040);
    RegisterImage(205, 160, 70, 0xFFFFFF, 0x2060A0);

    // The tree is built from the inside out: web receives its entries before it goes into popup,
    // and popup before it goes into the menu. The command ids are those of the ON_COMMAND entries
    // in the bar's message map.
    ZkMenuTemplate menu;
    menu.nID = kMenuBar;
    ZkMenuItem popup{L"菜单", 0, MF_POPUP, {}};
    popup.sub.push_back(ZkMenuItem{L"帮助(&H)\tCtrl+F1", kCmdContent, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    popup.sub.push_back(ZkMenuItem{L"界面设置(&C)", kCmdWincfg, 0, {}});
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    ZkMenuItem web{L"Zarnek网站", 0, MF_POPUP, {}};
    web.sub.push_back(ZkMenuItem{L"在线演示(&S)", kCmdSupport, 0, {}});
    web.sub.push_back(ZkMenuItem{L"软件升级(&U)", kCmdUpdate, 0, {}});
    web.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    web.sub.push_back(ZkMenuItem{L"Zarnek官网(&M)", kCmdMain, 0, {}});
    web.sub.push_back(ZkMenuItem{L"Zarnek论坛(&B)", kCmdBbs, 0, {}});
    web.sub.push_back(ZkMenuItem{L"报告 Bug(&R)", kCmdEmail, 0, {}});
    popup.sub.push_back(web);
    popup.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
    popup.sub.push_back(ZkMenuItem{L"关于(&A)", kCmdAbout, 0, {}});
    menu.items.push_back(popup);
    AfxRegisterMenu(self, menu);
  }
};
const BarResources g_barResources;

// The re-entry guard of the history.
int g_inHistory = 0;

// The settings file is opened anew on each call, so no value is cached here. A missing key gives
// the empty default, and a value of blanks alone is trimmed to the same, so callers need only test
// IsEmpty.
CString WebSetting(const wchar_t* key) {
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  CString value = sett.GetData(kWebSection, key, CString());
  value.Trim();
  return value;
}

// Works through the text once, character by character, so the ampersands it adds are not escaped
// again: a<b becomes a&lt;b. Single quotes pass unchanged, so an attribute filled with the result
// must stand in double quotes.
CString HtmlEscape(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); i++) {
    const wchar_t c = text[i];
    switch (c) {
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'&': out += L"&amp;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A published version: digits and dots, at most 32 characters.
bool IsVersionText(const CString& text) {
  // "3.1.60513" passes; "3.1a" fails at the letter, and "..." fails at the end because it holds no
  // digit.
  if (text.IsEmpty() || text.GetLength() > 32) return false;
  bool digit = false;
  for (int i = 0; i < text.GetLength(); i++) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9')
      digit = true;
    else if (c != L'.')
      return false;
  }
  return digit;
}

// The rectangle is in the dialog's client coordinates, ready for MoveWindow. A control that does
// not exist gives an empty one, so layout sums simply add zero for it.
CRect ItemRect(CWnd* dlg, UINT id) {
  CRect rc(0, 0, 0, 0);
  if (CWnd* item = dlg->GetDlgItem(id)) {
    item->GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
  }
  return rc;
}

// A child moved up or down so that its middle is the middle of a row this high.
void CentreInRow(CWnd* child, int high) {
  if (!child || !child->GetSafeHwnd()) return;
  CRect rc;
  child->GetWindowRect(&rc);
  child->GetParent()->ScreenToClient(&rc);
  // A child 16 high in a row of 20 gets top 2. One that is taller than the row gets a negative top
  // and loses the same amount above and below.
  child->MoveWindow(rc.left, (high - rc.Height()) / 2, rc.Width(), rc.Height());
}

void CenterCursorOn(CWnd* wnd) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  SetCursorPos(rc.CenterPoint().x, rc.CenterPoint().y);
}

// The result begins with the seven characters of the scheme in either case, in whatever letter
// case the setting has them; PravikContactHtml relies on this when it cuts them off with Mid(7).
CString MailUrl(const CString& mail) { return mail.Left(7).CompareNoCase(L"mailto:") == 0 ? mail : L"mailto:" + mail; }

}  // namespace

// Both settings are optional: each adds its line only when filled, and with neither present the
// text points to the installation notes. The values come from a file and go into markup, hence the
// escaping of both the link and the label.
CString PravikContactHtml() {
  CString html;
  html.Format(L"<b>%s</b> %s", kProduct, kVersion);
  const CString home = WebSetting(L"Home"), mail = WebSetting(L"Mail");
  if (!home.IsEmpty()) html += L"<br>主页: <a href=\"" + HtmlEscape(home) + L"\">" + HtmlEscape(home) + L"</a>";
  if (!mail.IsEmpty()) {
    CString shown = MailUrl(mail).Mid(7);
    html += L"<br>邮件: <a href=\"" + HtmlEscape(MailUrl(mail)) + L"\">" + HtmlEscape(shown) + L"</a>";
  }
  if (home.IsEmpty() && mail.IsEmpty()) html += L"<br>联系方式见安装说明";
  return html;
}

BEGIN_MESSAGE_MAP(CDlgMainToolBar, CDialog)
  ON_WM_KILLFOCUS()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_COMMAND(kClose, &CDlgMainToolBar::OnStaticClose)
  ON_COMMAND(kGrip, &CDlgMainToolBar::OnStaticMove)
  ON_WM_HELPINFO()
  ON_COMMAND(kCmdAbout, &CDlgMainToolBar::OnMenuitemAbout)
  ON_COMMAND(kCmdContent, &CDlgMainToolBar::OnMenuitemContent)
  ON_COMMAND(kCmdSupport, &CDlgMainToolBar::OnMenuitemSupport)
  ON_COMMAND(kCmdUpdate, &CDlgMainToolBar::OnMenuitemUpdate)
  ON_COMMAND(kCmdBbs, &CDlgMainToolBar::OnMenuitemWebBbs)
  ON_COMMAND(kCmdEmail, &CDlgMainToolBar::OnMenuitemWebEmail)
  ON_COMMAND(kCmdMain, &CDlgMainToolBar::OnMenuitemWebMain)
  ON_WM_KEYUP()
  ON_COMMAND(kCmdWincfg, &CDlgMainToolBar::OnMenuitemWincfg)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgMainToolBar::onAcadKeepFocus)
  ON_WM_ACTIVATE()
  ON_WM_ACTIVATEAPP()
  ON_WM_MOVE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgMainToolBar::CDlgMainToolBar(CWnd* pParent)
    : CDialog(IDD, pParent), m_bMouseIn(0), m_nStepHeight(18), m_nStyle(0) {}

// The strips and page buttons are held by plain pointers that the bar owns. OnDestroy only hides
// the strips, so this is where they are finally destroyed and freed.
CDlgMainToolBar::~CDlgMainToolBar() { DeleteButton(); }

CString CDlgMainToolBar::BuiltInVersion() { return kVersion; }

void CDlgMainToolBar::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kMenuButton, m_btnMenu);
  DDX_Control(pDX, kLogo, m_btnLogo);
}

// Prepares the fixed controls only. The pages come from RedrawButton, which measures the grip,
// logo, menu and close controls as they were sized here.
BOOL CDlgMainToolBar::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id : {kTemplate, 248u, 250u, 252u})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  // A bitmap static takes the size of its image, not of its template: the
  // grip's template cell overlaps the logo button and would take its mouse.
  const UINT images[][2] = {{kGrip, kGripImage}, {kClose, kCloseImage}};
  for (const auto& pair : images) {
    CWnd* item = GetDlgItem(pair[0]);
    HBITMAP image = LoadBitmapW(PravikInstance(), MAKEINTRESOURCEW(pair[1]));
    BITMAP info{};
    // Until it is handed to the static, the bitmap belongs to this loop and has to be freed when
    // the control or the size is not available.
    if (!item || !image || !GetObjectW(image, sizeof info, &info)) {
      if (image) DeleteObject(image);
      continue;
    }
    // drawn at the screen's resolution, as the buttons beside them
    const int cx = PravikOnScreen(info.bmWidth), cy = PravikOnScreen(info.bmHeight);
    if (cx != info.bmWidth || cy != info.bmHeight) {
      // The scaled copy takes the place of the original, which is freed at once. The size is read
      // again because the static is fitted to it below.
      HBITMAP scaled = ZkScaleBitmapSmooth(image, cx, cy);
      DeleteObject(image);
      image = scaled;
      if (!image || !GetObjectW(image, sizeof info, &info)) continue;
    }
    // OnDestroy takes this handle back from the control and frees it.
    item->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    item->SetWindowPos(NULL, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_btnLogo.SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, 0);
  HICON icon = STDGlobeInfo()->GetCompanyIcon(16);
  if (icon) m_btnLogo.SetIcon(icon, icon);
  m_btnLogo.m_bOwnDraw = 0;
  m_btnLogo.m_btnParam.m_sCommand = L"Zarnek";
  m_btnMenu.SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, 0);
  // The colour passed is the face colour with which picture 271 was registered in BarResources;
  // the two belong together.
  m_btnMenu.SetBitmaps(PravikInstance(), 271, RGB(0xC0, 0xC0, 0xC0));
  m_btnMenu.SetMenu(kMenuBar, m_hWnd, TRUE, 0, CSize(16, 16), RGB(255, 0, 255));
  // a floating tool window: stacked with its owner, never above other frames
  ModifyStyleEx(0, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  SetAlpha(kAlphaOut);
  PravikGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  return TRUE;
}

void CDlgMainToolBar::SetAlpha(int alpha) {
  // Asked on every message: only a change is passed on.
  BYTE now = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  // The query fails until an alpha has been set for the first time, and the call then goes on to
  // set it.
  if (GetLayeredWindowAttributes(m_hWnd, &key, &now, &flags) && (flags & LWA_ALPHA) && now == alpha) return;
  CWndOpr::ShowDialogAlpha(this, alpha);
}

CRect CDlgMainToolBar::TemplateRect() { return ItemRect(this, kTemplate); }

void CDlgMainToolBar::DeleteButton() {
  // Strips first: their buttons point at the page buttons.
  for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++) {
    CDialog* strip = m_arrDlg[i];
    // The window is destroyed while its C++ object is still whole, so the strip's own handlers can
    // run on the closing messages.
    if (strip->GetSafeHwnd()) strip->DestroyWindow();
    delete strip;
  }
  m_arrDlg.RemoveAll();
  // The history strip is in m_arrDlg too and has just been deleted. A pointer left here would
  // dangle, and AddHistoryCommand would take the strip as still present instead of making a new
  // one. The history list itself survives.
  m_btnLogo.m_pPartnerWnd = NULL;
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    CCADCmdButton* page = m_arrButton[i];
    if (page->GetSafeHwnd()) page->DestroyWindow();
    delete page;
  }
  m_arrButton.RemoveAll();
  PravikFreeRetiredButtons();
}

// Rebuilds the whole bar from the toolbar settings, so it can be called again after they change.
// Style 0 sets the pages in a row, any other value in a column. x and y hold the place of the next
// control as the layout proceeds, and the window is fitted to their final value.
void CDlgMainToolBar::RedrawButton() {
  DeleteButton();
  m_nStyle = 0;
  CJSysVar::GetVar(L"SYS_B_CLASSISTOOLBAR_STYLE", m_nStyle);
  // the page buttons' sizes are pixels at 96 dots an inch: their text grows with the screen
  const CRect page = m_nStyle == 0 ? CRect(0, 0, PravikOnScreen(68), PravikOnScreen(18))
                                   : CRect(0, 0, PravikOnScreen(77), PravikOnScreen(23));
  m_nStepHeight = page.Height();
  const CRect grip = ItemRect(this, kGrip);
  int x = grip.Width(), y = 0;
  if (m_nStyle == 0) {
    // The logo takes the cell right of the grip: its template place lies
    // partly under the grip, which would take its hover and clicks.
    const CRect logo = ItemRect(this, kLogo);
    m_btnLogo.MoveWindow(x, logo.top, logo.Width(), logo.Height());
    x += logo.Width();
  } else
    y = grip.Height();

  CJToolBarParam all, names;
  CJToolBarParam::LoadToolbar(all);
  all.GetAllGrpName(names);
  CWnd* frame = acedGetAcadFrame();
  // A name with groups becomes one page: a button on the bar and a hidden strip with all its
  // groups. A name without groups is passed over, so an index into m_arrButton, as ActiveToolbar
  // takes it, counts the pages made and not the names.
  for (INT_PTR n = 0; n < names.GetSize(); n++) {
    CJToolBarParam groups;
    all.GetToolBarByName(names[n].m_sBarName, groups, 0);
    if (groups.GetSize() == 0) continue;
    CPravikModalResource resource;
    CCADCmdButton* button = new CCADCmdButton;
    // The page buttons all share one id, so they are reached through m_arrButton and not through
    // GetDlgItem.
    if (!button->Create(L"", WS_CHILD | WS_VISIBLE, page, this, PRAVIK_CMDBUTTON_ID)) {
      delete button;
      continue;
    }
    button->SetFont(GetFont());
    button->MoveWindow(&page);
    // The page's button stands for its first group: it takes that group's name, tip and shortcut,
    // and the command of the group's first button, or an empty command if the group has none. The
    // size check above guarantees that groups[0] exists.
    const JButtonArray& first = groups[0];
    CJButtonParam def;
    def.m_sName = first.m_sBarName;
    def.m_sTip = first.m_sTip;
    def.m_sCommand = first.GetSize() > 0 ? first[0].m_sCommand : CString();
    def.m_sBitmap = first.m_sBitmap;
    def.m_sOption = first.m_sBitmap;
    def.m_sShortcut = first.m_sShortcut;
    button->SetParam(def);
    button->m_nPopDirection = m_nStyle;
    if (m_nStyle == 0) {
      button->MoveWindow(x, 0, page.Width(), page.Height());
      x += page.Width();
    } else {
      button->MoveWindow(0, y, page.Width(), page.Height());
      y += page.Height();
    }
    CDlgSubToolBar* strip = new CDlgSubToolBar;
    // A page needs both windows. If the strip cannot be created, its button goes as well, so each
    // entry of m_arrButton has a strip as partner.
    if (!strip->Create(CDlgSubToolBar::IDD, frame)) {
      if (strip->GetSafeHwnd()) strip->DestroyWindow();
      delete strip;
      button->DestroyWindow();
      delete button;
      continue;
    }
    strip->RedrawButton(groups, button);
    m_arrDlg.Add(strip);
    // This link is how GetCurPage tells which page is open.
    button->m_pPartnerWnd = strip;
    strip->ShowWindow(SW_HIDE);
    m_arrButton.Add(button);
  }
  m_btnLogo.m_nPopDirection = m_nStyle;

  // Measured before anything is moved, since both layouts keep the sizes and change only the
  // places.
  CRect menu = ItemRect(this, kMenuButton), close = ItemRect(this, kClose);
  CWnd* menuWnd = GetDlgItem(kMenuButton);
  CWnd* closeWnd = GetDlgItem(kClose);
  if (m_nStyle == 0) {
    if (menuWnd) menuWnd->MoveWindow(x, menu.top, menu.Width(), menu.Height());
    x += menu.Width();
    if (closeWnd) closeWnd->MoveWindow(x, close.top, close.Width(), close.Height());
    x += close.Width();
    // With a grip of 12, a logo of 16, three pages of 68, a menu button of 20 and a close box of
    // 8, x has reached 260 and the window becomes 262 wide; the 2 makes room for the border on
    // both sides.
    SetWindowPos(NULL, 0, 0, x + 2, page.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The bar is a page high with its borders: the buttons are centred on
    // its inside, so their pictures and labels show whole between them.
    CRect inside;
    GetClientRect(&inside);
    CWnd* rowButtons[] = {&m_btnLogo, menuWnd};
    for (CWnd* w : rowButtons) CentreInRow(w, inside.Height());
    for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) CentreInRow(m_arrButton[i], inside.Height());
  } else {
    // In a column these two stand at the right of the top row, beside the grip and above the first
    // page. With a page width of 77, r is 76; a close box of 8 starts at 76 - 9 = 67, and a menu
    // button of 20 at 67 - 20 = 47.
    const int r = page.Width() - 1;
    if (closeWnd) closeWnd->MoveWindow(r - (close.Width() + 1), close.top, close.Width(), close.Height());
    if (menuWnd) menuWnd->MoveWindow(r - (close.Width() + 1) - menu.Width(), menu.top, menu.Width(), menu.Height());
    const CRect logo = ItemRect(this, kLogo);
    const int gx = grip.Width();
    m_btnLogo.MoveWindow(gx, logo.top - 2, logo.Width() + gx - 6, logo.Height() + 5);
    // Replaces the value given after the loop: in a column the logo's strip has a direction of its
    // own.
    m_btnLogo.m_nPopDirection = 2;
    SetWindowPos(NULL, 0, 0, page.Width(), y + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Uses the window's present size to keep it on the screen, so the bar should have been laid out by
// RedrawButton first. Without a saved place, the present one is the default.
void CDlgMainToolBar::LoadPosition() {
  CRect rc;
  GetWindowRect(&rc);
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  // kept as at 96 dots an inch
  int left = ZkScreenFromLogical(sett.GetData(L"MAIN_TOOLBAR", L"Left", ZkLogicalFromScreen(rc.left)));
  int top = ZkScreenFromLogical(sett.GetData(L"MAIN_TOOLBAR", L"Top", ZkLogicalFromScreen(rc.top)));
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  // These are the sizes of the primary screen. On one 1920 wide, a bar 262 wide saved at 1800 is
  // pulled back to 1658. The right and bottom limits are applied last, so they win over the zero
  // limits.
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  if (left + rc.Width() > W) left = W - rc.Width();
  if (top + rc.Height() > H) top = H - rc.Height();
  SetWindowPos(NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Everything here needs live windows, so it comes before the base call: the place is read and
// saved, the pictures are taken back and the strips are hidden. At 144 dots an inch, a left edge
// of 300 is stored as 200.
void CDlgMainToolBar::OnDestroy() {
  CRect rc;
  GetWindowRect(&rc);
  CDataFile sett(STDGlobeInfo()->GetSettFile());
  sett.SetData(L"MAIN_TOOLBAR", L"Left", ZkLogicalFromScreen(rc.left));
  sett.SetData(L"MAIN_TOOLBAR", L"Top", ZkLogicalFromScreen(rc.top));
  PravikGlobeInfo()->KeepClassBarPlace(rc);
  // The statics do not own their images.
  for (UINT id : {kGrip, kClose})
    if (CWnd* item = GetDlgItem(id))
      if (HGDIOBJ image = reinterpret_cast<HGDIOBJ>(item->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, 0)))
        DeleteObject(image);
  // The strips are the host frame's windows: they go with the bar.
  for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++)
    if (m_arrDlg[i]->GetSafeHwnd()) m_arrDlg[i]->ShowWindow(SW_HIDE);
  CDialog::OnDestroy();
}

// The last call the window makes on the object. The shared pointer is cleared only if it names
// this bar, and delete then runs DeleteButton through the destructor, so a bar has to be allocated
// with new.
void CDlgMainToolBar::PostNcDestroy() {
  CPravikGlobeInfo* info = PravikGlobeInfo();
  if (info->m_pClassBar.Made() == this) info->m_pClassBar = NULL;
  delete this;
}

void CDlgMainToolBar::ActiveToolbar(int page) {
  if (page < 0) return;
  ShowWindow(SW_SHOW);
  SetActiveWindow();
  // A page number past the end still shows and activates the bar but leaves the cursor alone. With
  // the cursor on a page, IsInDlg answers yes, so the next message turns the bar opaque.
  if (page < m_arrButton.GetSize()) CenterCursorOn(m_arrButton[page]);
}

// Keeps the last ten different commands, oldest first, and shows them newest first in the logo's
// strip. With A, B, C stored, running A again gives B, C, A and a strip that reads A, C, B.
void CDlgMainToolBar::AddHistoryCommand(CJButtonParam param) {
  if (g_inHistory) return;
  g_inHistory = 1;
  try {
    // One match is enough: earlier copies are removed on each call, so the list holds a command at
    // most once.
    for (INT_PTR i = m_arrHistory.GetSize() - 1; i >= 0; i--)
      if (m_arrHistory[i].m_sCommand == param.m_sCommand) {
        m_arrHistory.RemoveAt(i);
        break;
      }
    if (m_arrHistory.GetSize() >= 10) m_arrHistory.RemoveAt(0);
    m_arrHistory.Add(param);
    JButtonArray group;
    for (INT_PTR i = m_arrHistory.GetSize() - 1; i >= 0; i--) group.Add(m_arrHistory[i]);
    // The strip is made when first needed, and again after DeleteButton has cleared the pointer.
    // Placed in m_arrDlg, it is hidden, hit-tested and freed together with the page strips.
    if (!m_btnLogo.m_pPartnerWnd) {
      CPravikModalResource resource;
      CDlgSubToolBar* strip = new CDlgSubToolBar;
      if (strip->Create(CDlgSubToolBar::IDD, acedGetAcadFrame())) {
        m_arrDlg.Add(strip);
        m_btnLogo.m_pPartnerWnd = strip;
        strip->ShowWindow(SW_HIDE);
      } else {
        if (strip->GetSafeHwnd()) strip->DestroyWindow();
        delete strip;
      }
    }
    // Null if the strip could not be created; the command is in the list already and appears once
    // a later call succeeds.
    if (CDlgSubToolBar* strip = dynamic_cast<CDlgSubToolBar*>(m_btnLogo.m_pPartnerWnd)) {
      strip->DelAllButton();
      CJToolBarParam set;
      set.Add(group);
      strip->RedrawButton(set, &m_btnLogo);
    }
  } catch (...) {
  }
  // The catch above swallows exceptions so that this line is reached after a throw too; otherwise
  // the guard would stay set and block the history from then on.
  g_inHistory = 0;
}

void CDlgMainToolBar::HideAllDlg() {
  for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++) {
    CDialog* strip = m_arrDlg[i];
    if (!strip->GetSafeHwnd()) continue;
    // Clears each strip's own hover flag as well, so that it does not reopen as if the cursor were
    // still inside.
    if (CDlgSubToolBar* sub = dynamic_cast<CDlgSubToolBar*>(strip)) sub->m_bMouseIn = 0;
    strip->ShowWindow(SW_HIDE);
  }
  SetAlpha(kAlphaOut);
}

// Judges by where the cursor is now, not by the position in a message. Hidden strips do not count,
// and a sub-toolbar strip is tested against its hit region in its own client coordinates, since
// its active area need not be its whole rectangle.
int CDlgMainToolBar::IsInDlg() {
  CPoint at;
  GetCursorPos(&at);
  CRect rc;
  GetClientRect(&rc);
  ClientToScreen(&rc);
  if (rc.PtInRect(at)) return 1;
  for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++) {
    CDialog* strip = m_arrDlg[i];
    if (!strip->GetSafeHwnd() || !strip->IsWindowVisible()) continue;
    if (CDlgSubToolBar* sub = dynamic_cast<CDlgSubToolBar*>(strip)) {
      CPoint p = at;
      sub->ScreenToClient(&p);
      if (sub->m_hHitRgn && PtInRegion(sub->m_hHitRgn, p.x, p.y)) return 1;
    } else {
      CRect s;
      strip->GetWindowRect(&s);
      if (s.PtInRect(at)) return 1;
    }
  }
  return 0;
}

// The strips are created under the host frame, so IsChild on the bar does not find them and each
// has to be asked. A null window gives 0; Windows passes null when the window taking over belongs
// to another program.
int CDlgMainToolBar::IsOwnWindow(CWnd* wnd) {
  HWND h = wnd ? wnd->GetSafeHwnd() : NULL;
  if (!h) return 0;
  if (h == m_hWnd || ::IsChild(m_hWnd, h)) return 1;
  for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++) {
    HWND strip = m_arrDlg[i]->GetSafeHwnd();
    if (strip && (h == strip || ::IsChild(strip, h))) return 1;
  }
  return 0;
}

// Its strips are pop-ups: they close when the user goes to a window that is
// neither the bar nor one of them, or to another program.
void CDlgMainToolBar::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE && !IsOwnWindow(pWndOther)) HideAllDlg();
}

void CDlgMainToolBar::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CDialog::OnActivateApp(bActive, dwThreadID);
  if (!bActive) HideAllDlg();
}

// The current page is the first whose strip is visible, and null means that none is open. The
// logo's history strip does not count, because the logo is not in m_arrButton.
CCADCmdButton* CDlgMainToolBar::GetCurPage() {
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    CWnd* strip = m_arrButton[i]->m_pPartnerWnd;
    if (strip && strip->GetSafeHwnd() && strip->IsWindowVisible()) return m_arrButton[i];
  }
  return NULL;
}

// Sees the queued messages of the bar and its child controls before they are dispatched, and uses
// each of them to bring opacity and strips into line with the cursor. Keyboard navigation works by
// moving the cursor, so hovering and keys share one path.
BOOL CDlgMainToolBar::PreTranslateMessage(MSG* pMsg) {
  if (IsInDlg()) {
    SetAlpha(kAlphaIn);
  } else {
    m_bMouseIn = 0;
    HideAllDlg();
  }
  // Activates once per visit: the flag blocks further calls until the cursor has left or a button
  // is released.
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseIn) {
    SetActiveWindow();
    m_bMouseIn = 1;
  }
  if (pMsg->message == WM_LBUTTONUP) {
    SetAlpha(kAlphaOut);
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(&rc, TRUE);
    m_bMouseIn = 0;
  }
  if (pMsg->message == WM_KEYDOWN) {
    const UINT key = static_cast<UINT>(pMsg->wParam);
    // Swallowed here, because CDialog would take Escape as Cancel.
    if (key == VK_ESCAPE) return TRUE;
    const CRect step = TemplateRect();
    const bool into = key == VK_RETURN || key == VK_SPACE ||
                      (m_nStyle == 0 ? (key == VK_UP || key == VK_DOWN) : (key == VK_LEFT || key == VK_RIGHT));
    // Enter, Space and the arrows across the bar's direction lead into the open strip: the cursor
    // goes to the middle of its first row. A strip at left 100, top 50, 80 wide, with a step of
    // 18, gives (140, 59). The key is consumed even with no strip open, so Enter does not reach
    // CDialog as OK.
    if (into) {
      m_nStepHeight = step.Height();
      for (INT_PTR i = 0; i < m_arrDlg.GetSize(); i++) {
        CDialog* strip = m_arrDlg[i];
        if (!strip->GetSafeHwnd() || !strip->IsWindowVisible()) continue;
        CRect s;
        strip->GetWindowRect(&s);
        SetCursorPos(s.left + s.Width() / 2, s.top + m_nStepHeight / 2);
      }
      return TRUE;
    }
    const bool back = m_nStyle == 0 ? key == VK_LEFT : key == VK_UP;
    const bool forward = m_nStyle == 0 ? key == VK_RIGHT : key == VK_DOWN;
    // Arrows along the bar move one step from the cursor and centre it on the page found there. In
    // a row with a step of 68, a cursor at 62 looks at 62 - 1 + 68 = 129; a page spanning 96 to
    // 164 holds that point and the cursor lands at 130. Beyond the last page nothing matches and
    // the key goes on to the base class.
    if (back || forward) {
      CPoint at;
      GetCursorPos(&at);
      at.Offset(-1, -1);
      const int d = m_nStyle == 0 ? step.Width() : step.Height();
      if (m_nStyle == 0)
        at.x += back ? -d : d;
      else
        at.y += back ? -d : d;
      for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
        CRect rc;
        m_arrButton[i]->GetWindowRect(&rc);
        if (rc.PtInRect(at)) {
          CenterCursorOn(m_arrButton[i]);
          return TRUE;
        }
      }
    }
  }
  // A key released over a focused child would not reach OnKeyUp, where the page shortcuts are
  // checked. The window test keeps the bar's own key-ups from arriving twice.
  if (pMsg->message == WM_KEYUP && pMsg->hwnd != m_hWnd) SendMessage(WM_KEYUP, pMsg->wParam, pMsg->lParam);
  return CDialog::PreTranslateMessage(pMsg);
}

// Pages without a shortcut are skipped. The loop does not stop at a match, so if two pages share a
// key the cursor ends on the later one.
void CDlgMainToolBar::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    const CString& key = m_arrButton[i]->m_btnParam.m_sShortcut;
    if (!key.IsEmpty() && CWndOpr::IsHotkeyCString(nChar, key)) CenterCursorOn(m_arrButton[i]);
  }
  CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CDlgMainToolBar::OnKillFocus(CWnd* pNewWnd) { CDialog::OnKillFocus(pNewWnd); }

// The strips are separate windows and would stay behind, so they are hidden first. The posted
// message then poses as a press on a title bar and Windows runs the drag once the calling handler
// has returned.
void CDlgMainToolBar::StartDrag(CPoint screen) {
  HideAllDlg();
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

void CDlgMainToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  StartDrag(screen);
  CDialog::OnLButtonDown(nFlags, point);
  PravikGlobeInfo()->m_bMoveClassBar = 0;
}

// A click on a static arrives as WM_COMMAND with STN_CLICKED, which is 0 like BN_CLICKED, so a
// plain ON_COMMAND entry catches it. It carries no mouse position, so the grip's corner stands in
// as the start of the drag.
void CDlgMainToolBar::OnStaticMove() {
  CRect grip(0, 0, 0, 0);
  if (CWnd* item = GetDlgItem(kGrip)) item->GetWindowRect(&grip);
  StartDrag(grip.TopLeft());
  Default();
  PravikGlobeInfo()->m_bMoveClassBar = 0;
}

void CDlgMainToolBar::OnClose() {
  CDialog::OnClose();
  DestroyWindow();
}

void CDlgMainToolBar::OnStaticClose() {
  // 81 and 3 are the starting values handed to GetVar. The key text is made before the bar closes,
  // because PostNcDestroy deletes the object during the SendMessage and only locals may be used
  // after it.
  int key = 81, mods = 3;
  CJSysVar::GetVar(L"SYS_N_BARVIRKEY", key);
  CJSysVar::GetVar(L"SYS_N_BARMODKEY", mods);
  const CString keys = CWndOpr::GetKeysCString(mods, static_cast<UINT>(key));
  // The bar is gone after this.
  SendMessage(WM_CLOSE);
  acutPrintf(L"\nZarnek工具条已关闭！工具条打开热键：[%s] ！ \n", static_cast<LPCWSTR>(keys));
  CAcOpr::SendAcadCommand(27);
}

BOOL CDlgMainToolBar::OnHelpInfo(HELPINFO*) {
  OnMenuitemContent();
  // TRUE marks the help request as handled.
  return TRUE;
}

void CDlgMainToolBar::OnMenuitemAbout() { PravikGlobeInfo()->OnMenuitemAbout(); }
void CDlgMainToolBar::OnMenuitemContent() { PravikGlobeInfo()->OnMenuitemContent(); }
void CDlgMainToolBar::OnMenuitemWincfg() { PravikGlobeInfo()->OnMenuitemWincfg(); }

// The shell picks the program by the address's scheme, so the setting has to include it; without
// one, the text is taken as the name of a file.
void CDlgMainToolBar::OpenWebSetting(const wchar_t* key, int show) {
  CString url = WebSetting(key);
  if (url.IsEmpty()) {
    AfxMessageBox(L"没有设置网址。", MB_OK | MB_ICONINFORMATION);
    return;
  }
  ShellExecuteW(m_hWnd, L"open", url, NULL, NULL, show);
}

void CDlgMainToolBar::OnMenuitemSupport() { OpenWebSetting(L"Demo", SW_SHOWMAXIMIZED); }
void CDlgMainToolBar::OnMenuitemWebBbs() { OpenWebSetting(L"Forum", SW_SHOWMAXIMIZED); }
void CDlgMainToolBar::OnMenuitemWebMain() { OpenWebSetting(L"Home", SW_SHOWMAXIMIZED); }

void CDlgMainToolBar::OnMenuitemWebEmail() {
  const CString mail = WebSetting(L"Mail");
  if (mail.IsEmpty()) {
    AfxMessageBox(L"没有设置邮件地址。", MB_OK | MB_ICONINFORMATION);
    return;
  }
  ShellExecuteW(m_hWnd, L"open", MailUrl(mail), NULL, NULL, SW_SHOWNORMAL);
}

// Does no fetching itself: it turns the outcome of a fetch into the HTML to show. newer becomes 1
// only if the published version is higher than the built-in one.
CString CDlgMainToolBar::UpdateMessage(int fetchResult, CString fetched, int& newer) {
  newer = 0;
  fetched.Trim();
  // A web server may answer with an error page instead of the version file; such text fails the
  // version check and is reported like a failed connection.
  if (fetchResult != 0 || !IsVersionText(fetched)) return L"网络连接失败!";
  CAutoUpdater updater;
  const int c = updater.CompareVersions(fetched, kVersion);
  // Values below -1 are treated as a failed comparison. Both 0 and -1 fall through to the "latest
  // version" text, so a published version older than the built-in one gives that message too.
  if (c < -1) return L"网络连接失败!";
  const CString home = HtmlEscape(WebSetting(L"Home")), download = HtmlEscape(WebSetting(L"Download"));
  const CString v = HtmlEscape(fetched);
  CString html;
  if (c > 0) {
    newer = 1;
    // The ten %s take the ten arguments strictly in order, so text and list must change together.
    // The casts are there because a variadic call does not convert a CString to a pointer by
    // itself.
    html.Format(
        L"<center><h2>%s %s 期待下载!</h2></center><hr>您的 %s 版本是<h4>%s</h4>"
        L"<a href=\"%s\">%s 最新版是 %s，立即下载!</a><br><a href=\"%s\">了解 %s %s 更多信息!</a>",
        kProduct, (LPCWSTR)v, kProduct, kVersion, (LPCWSTR)download, kProduct, (LPCWSTR)v, (LPCWSTR)home, kProduct,
        (LPCWSTR)v);
  } else {
    html.Format(
        L"<center><h2>%s %s</h2></center><hr>您的 %s<h1>是最新版</h1>%s !<br>"
        L"<a href=\"%s\">了解 %s %s 更多信息!</a>",
        kProduct, kVersion, kProduct, kVersion, (LPCWSTR)home, kProduct, kVersion);
  }
  return html;
}

void CDlgMainToolBar::OnMenuitemUpdate() {
  const CString server = WebSetting(L"UpdateServer");
  // Starts as a failure, so an unset server takes the same path through UpdateMessage as a failed
  // fetch.
  int result = 1;
  CString text;
  if (!server.IsEmpty()) {
    CString url = server;
    // Trailing slashes are cut, so the joined path has exactly one at the seam.
    url.TrimRight(L"/");
    CAutoUpdater updater;
    result = updater.CheckForUpdate(url + L"/download/ZarnekACAD.ver", text);
  }
  int newer = 0;
  const CString html = UpdateMessage(result, text, newer);
  CString caption;
  caption.Format(L"%s 软件升级", kProduct);
  PPMSGBOXPARAMS params;
  CWnd* frame = acedGetAcadFrame();
  params.hParentWnd = frame ? frame->GetSafeHwnd() : NULL;
  params.lpszText = html;
  params.lpszCaption = caption;
  params.dwStyle = MB_USERICON;
  params.hUserIcon = STDGlobeInfo()->GetCompanyIcon(-1);
  params.lpszButtonTexts = L"关 闭";
  CPPMessageBox::MessageBoxIndirectW(&params);
}

// AutoCAD sends this to ask whether a modeless dialog wants to keep the focus; a nonzero answer
// keeps it. The flag is returned as it stood before the cursor test, so after the cursor leaves
// the bar the first poll still answers yes and the next one lets go. Only the bar itself is tested
// here, not its strips.
LRESULT CDlgMainToolBar::onAcadKeepFocus(WPARAM, LPARAM) {
  const LRESULT was = m_bMouseIn;
  CPoint at;
  GetCursorPos(&at);
  CRect rc;
  GetClientRect(&rc);
  ClientToScreen(&rc);
  if (rc.PtInRect(at)) {
    SetAlpha(kAlphaIn);
  } else {
    SetAlpha(kAlphaOut);
    m_bMouseIn = 0;
  }
  return was;
}

// Its own move is not undone by the re-anchoring to the host's frame: the
// new place is kept against the frame instead.
void CDlgMainToolBar::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  PravikGlobeInfo()->ClassBarMoved();
}

void CDlgMainToolBar::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // The resize at the end of RedrawButton comes through here as well, so a rebuilt bar is reported
  // like a moved one.
  PravikGlobeInfo()->ClassBarMoved();
}
