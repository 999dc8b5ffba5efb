// The interface settings dialog.
#include "DlgCfgWindows.h"

#include <rxmfcapi.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "AcComOpr.h"
#include "AcOpr.h"
#include "DataFile.h"
#include "GlobeInfo.h"
#include "JButtonParam.h"
#include "JSysVar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "STDGlobeInfo.h"

namespace {

// Shows and stores the settings for tool bars, full screen view and hot keys. A global object
// registers the dialog layout from code, OnInitDialog fills the controls from the CJSysVar
// variables and the host's tool bars, and EnableControls greys out what the ticked options leave
// unused. OnOK does the storing: it compares old and new values, writes them, closes the dialog
// and then applies the result to panels and bars. m_bRebuild collects reasons for a rebuild, such
// as a visit to the menu folder, until OnOK reads it.
enum {
  kClassBar = 205, kAcadBars = 206, kTabPanel = 207, kFullCmd = 208, kCustomFull = 209, kProFrm = 210,
  kLogo = 211, kHotBar = 215, kShowBars = 216, kHotFull = 217, kClearBars = 218, kBarList = 219,
  kMenuFolder = 220, kPlugin = 221, kHotProFrm = 222, kHorz = 255, kVert = 256, kLock = 257,
  kLangLabel = 1000, kLang = 1001, kLogoImage = 205
};

// Builds the layout in dialog units and registers it from the constructor, so g_cfgTemplate does
// the work while the module's globals are set up. The control ids here must agree with the message
// map, DoDataExchange and OnInitDialog.
struct CfgTemplate {
  CfgTemplate() {
    ZkDlgTemplate t(CDlgCfgWindows::IDD, L"界面设置——Zarnek软件", 0, 0, 322, 253,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 8);
    t.GroupBox(L"AutoCAD界面", IDC_STATIC, 7, 5, 143, 123);
    t.AutoCheckBox(L"Zarnek经典工具条", kClassBar, 16, 18, 69, 10, WS_TABSTOP);
    t.LText(L"切换热键", IDC_STATIC, 14, 35, 33, 8);
    t.Control(L"", kHotBar, HOTKEY_CLASSW, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 51, 32, 92, 14);
    t.PushButton(L"配置", kMenuFolder, 91, 15, 50, 14);
    t.LText(L"工具条样式", IDC_STATIC, 14, 51, 41, 8);
    // WS_GROUP opens the radio group here, and the next control carrying it, the lock check box,
    // closes it. DDX_Radio relies on this to count the two buttons as 0 and 1.
    t.AutoRadioButton(L"横", kHorz, 57, 51, 20, 10, WS_GROUP | WS_TABSTOP);
    t.AutoRadioButton(L"竖", kVert, 81, 51, 20, 10);
    t.AutoCheckBox(L"锁位置", kLock, 106, 51, 36, 10, WS_GROUP | WS_TABSTOP);
    t.AutoCheckBox(L"Zarnek设计中心[屏幕停靠菜单]", kProFrm, 16, 65, 126, 10, WS_TABSTOP);
    t.LText(L"切换热键", IDC_STATIC, 14, 81, 33, 8);
    t.Control(L"", kHotProFrm, HOTKEY_CLASSW, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 52, 78, 92, 14);
    t.AutoCheckBox(L"文档切换工具条 ( 命令 \"Zarnek\" )", kTabPanel, 16, 97, 133, 10, WS_TABSTOP);
    t.AutoCheckBox(L"AutoCAD工具条 ( 建议不要用 )", kAcadBars, 16, 111, 121, 10, WS_TABSTOP);
    t.GroupBox(L"版权信息", IDC_STATIC, 7, 130, 143, 97);
    // SS_NOTIFY makes the static report clicks. They reach OnLogoClicked through ON_BN_CLICKED
    // because STN_CLICKED and BN_CLICKED have the same value, 0.
    t.Control(L"", kLogo, L"Static", SS_BITMAP | SS_NOTIFY | WS_VISIBLE, 25, 142, 105, 43);
    t.GroupBox(L"全屏界面", IDC_STATIC, 155, 5, 160, 223);
    t.LText(L"退出全屏热键", IDC_STATIC, 164, 18, 50, 8);
    t.Control(L"", kHotFull, HOTKEY_CLASSW, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 222, 15, 83, 14);
    t.AutoCheckBox(L"自定义全屏显示的工具条", kCustomFull, 164, 37, 103, 10, WS_TABSTOP);
    t.PushButton(L"选中现在显示的工具条", kShowBars, 162, 53, 101, 14);
    t.PushButton(L"清空", kClearBars, 267, 53, 41, 14);
    t.AutoCheckBox(L"全屏下显示AutoCAD命令输入框", kFullCmd, 163, 73, 146, 10, WS_TABSTOP);
    t.Control(L"", kBarList, L"SysListView32", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
              161, 88, 148, 134);
    t.LText(L" 语 言:", kLangLabel, 12, 205, 27, 8, WS_DISABLED);
    t.ComboBox(kLang, 40, 203, 71, 52, CBS_DROPDOWNLIST | WS_VSCROLL | WS_DISABLED);
    t.PushButton(L"配置插件管理器", kPlugin, 7, 232, 69, 14);
    t.DefPushButton(L"确 定", IDOK, 178, 232, 54, 14);
    t.PushButton(L"取 消", IDCANCEL, 252, 232, 54, 14);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const CfgTemplate g_cfgTemplate;

int Var(const wchar_t* name) {
  // Starts at 0, so a variable that GetVar leaves unset reads as 0, or as an unticked option.
  int value = 0;
  CJSysVar::GetVar(name, value);
  return value;
}

// Only the low byte of each variable is used: a stored 0x141 reaches the control as key 0x41.
void HotKeyFromVars(CHotKeyCtrl& ctrl, const wchar_t* key, const wchar_t* mods) {
  ctrl.SetHotKey(static_cast<WORD>(Var(key) & 0xFF), static_cast<WORD>(Var(mods) & 0xFF));
}

// Writes the key to the stored variables and also to curKey and curMods, the values in use, so
// both change together. A cleared control stores 0 for the key.
void HotKeyToVars(CHotKeyCtrl& ctrl, const wchar_t* key, const wchar_t* mods, int& curKey, int& curMods) {
  WORD vk = 0, mod = 0;
  ctrl.GetHotKey(vk, mod);
  CJSysVar::SetVar(key, static_cast<int>(vk));
  CJSysVar::SetVar(mods, static_cast<int>(mod));
  curKey = vk;
  curMods = mod;
}

CWnd* Frame() { return acedGetAcadFrame(); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCfgWindows, CDialog)
  ON_BN_CLICKED(kShowBars, &CDlgCfgWindows::OnButtonShowBars)
  ON_BN_CLICKED(kClearBars, &CDlgCfgWindows::OnButtonClearBars)
  ON_BN_CLICKED(kClassBar, &CDlgCfgWindows::OnCheckOptions)
  ON_BN_CLICKED(kCustomFull, &CDlgCfgWindows::OnCheckOptions)
  ON_BN_CLICKED(kProFrm, &CDlgCfgWindows::OnCheckOptions)
  ON_BN_CLICKED(kMenuFolder, &CDlgCfgWindows::OnButtonMenuFolder)
  ON_BN_CLICKED(kPlugin, &CDlgCfgWindows::OnButtonPlugin)
  ON_BN_CLICKED(kLogo, &CDlgCfgWindows::OnLogoClicked)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgCfgWindows::CDlgCfgWindows(CWnd* pParent)
    : CDialog(IDD, pParent), m_nStyle(0), m_bRebuild(0), m_bPluginStarted(0) {}

CDlgCfgWindows::~CDlgCfgWindows() {}

void CDlgCfgWindows::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kHotBar, m_hotBar);
  DDX_Control(pDX, kHotFull, m_hotFull);
  DDX_Control(pDX, kHotProFrm, m_hotProFrm);
  DDX_Control(pDX, kBarList, m_listBars);
  DDX_Control(pDX, kLang, m_comboLang);
  DDX_Radio(pDX, kHorz, m_nStyle);
}

BOOL CDlgCfgWindows::OnInitDialog() {
  // Must come before the base call, which runs DoDataExchange and sets the radio buttons from
  // m_nStyle. Any nonzero value counts as 1, the vertical style.
  m_nStyle = Var(L"SYS_B_CLASSISTOOLBAR_STYLE") ? 1 : 0;
  CDialog::OnInitDialog();
  // The language choice stays hidden, as in the template of the suite.
  for (int id : {kLangLabel, kLang})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  HotKeyFromVars(m_hotBar, L"SYS_N_BARVIRKEY", L"SYS_N_BARMODKEY");
  HotKeyFromVars(m_hotFull, L"SYS_N_FULLVIRKEY", L"SYS_N_FULLMODKEY");
  HotKeyFromVars(m_hotProFrm, L"SYS_N_PROFRMVIRKEY", L"SYS_N_PROFRMMODKEY");
  const struct {
    int id;
    const wchar_t* var;
  } checks[] = {{kClassBar, L"SYS_B_CLASSISTOOLBAR"}, {kCustomFull, L"SYS_B_CUSTOMFULL"},
                {kTabPanel, L"SYS_B_STATUSTOOLBAR"},  {kAcadBars, L"SYS_B_AUTOCADTOOLBAR"},
                {kFullCmd, L"SYS_B_FULLCMDVIEW"},     {kProFrm, L"SYS_B_PROFRM"},
                {kLock, L"SYS_B_CLASSISTOOLBAR_LOCK"}};
  for (const auto& c : checks) CheckDlgButton(c.id, Var(c.var) ? BST_CHECKED : BST_UNCHECKED);

  // The check box style has to be on before the list is filled, since the SetCheck calls that
  // follow depend on it.
  m_listBars.SetExtendedStyle(m_listBars.GetExtendedStyle() | LVS_EX_CHECKBOXES);
  m_listBars.InsertColumn(0, L"", LVCFMT_LEFT, 200);
  OnButtonShowBars();
  CStringArray wanted;
  CJSysVar::GetVar(L"SYS_ARS_FULLSCREENBAR", wanted);
  // OnButtonShowBars ticked the bars visible now; this loop replaces those ticks with the saved
  // choice. Saved names the host no longer offers have no row, so the next OK drops them.
  for (int i = 0; i < m_listBars.GetItemCount(); i++) {
    const CString name = m_listBars.GetItemText(i, 0);
    bool on = false;
    for (INT_PTR j = 0; j < wanted.GetSize() && !on; j++) on = wanted[j] == name;
    m_listBars.SetCheck(i, on ? TRUE : FALSE);
  }

  CStringArray names;
  CString current;
  // The hidden combo box is still filled, because OnOK reads the language back from it. Without a
  // selection OnOK would fall back to English.
  PravikGlobeInfo()->m_Language.LoadAllLanguage(names, current);
  m_comboLang.AddString(L"English");
  // FindStringExact ignores case, so a language file named "english" does not give a second entry.
  for (INT_PTR i = 0; i < names.GetSize(); i++)
    if (m_comboLang.FindStringExact(-1, names[i]) < 0) m_comboLang.AddString(names[i]);
  // The language in use is offered even without its file, so that OK keeps it.
  if (!current.IsEmpty() && m_comboLang.FindStringExact(-1, current) < 0) m_comboLang.AddString(current);
  const int at = m_comboLang.FindStringExact(-1, current);
  if (at >= 0) m_comboLang.SetCurSel(at);
  m_sLangAtStart = current;
  EnableControls();

  // The group's picture, at the top of the group above the contact block.
  if (CWnd* logo = GetDlgItem(kLogo))
    if (HBITMAP image = LoadBitmapW(PravikInstance(), MAKEINTRESOURCEW(kLogoImage)))
      logo->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));

  // Under the bitmap, inside the group.
  CRect contact(12, 188, 146, 225);
  // The rectangle is in dialog units and has to become pixels before use. The picture ends at 142
  // + 43 = 185 and the group at 130 + 97 = 227, so 188 to 225 lies between them.
  MapDialogRect(&contact);
  m_contact.PrepareOutput(this, PravikContactHtml(), contact);
  return TRUE;
}

void CDlgCfgWindows::OnPaint() {
  CPaintDC dc(this);
  // The contact block is not a child control. The dialog paints it here and passes it mouse and
  // timer messages from the handlers below.
  m_contact.DrawHtml(&dc);
}

void CDlgCfgWindows::OnMouseMove(UINT nFlags, CPoint point) {
  m_contact.OnMouseMove(point);
  CDialog::OnMouseMove(nFlags, point);
}

void CDlgCfgWindows::OnLButtonDown(UINT nFlags, CPoint point) {
  // The contact block sees the click first; the base class gets it only when the block does not
  // take it.
  if (!m_contact.OnLButtonDown(point)) CDialog::OnLButtonDown(nFlags, point);
}

void CDlgCfgWindows::OnTimer(UINT_PTR nIDEvent) {
  if (!m_contact.OnTimer(nIDEvent)) CDialog::OnTimer(nIDEvent);
}

// The child windows still exist while WM_DESTROY is handled, so the picture can be fetched back
// here. STM_SETIMAGE with a null handle returns the previous bitmap, which is then deleted.
void CDlgCfgWindows::OnDestroy() {
  // The static does not own its image.
  if (CWnd* logo = GetDlgItem(kLogo))
    if (HGDIOBJ image = reinterpret_cast<HGDIOBJ>(logo->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, 0)))
      DeleteObject(image);
  CDialog::OnDestroy();
}

void CDlgCfgWindows::OnButtonShowBars() {
  m_listBars.DeleteAllItems();
  CStringArray names;
  CDWordArray visible;
  // The result is not needed: GetAcadToolbars empties both arrays first, so without the menu group
  // the list simply stays empty.
  CAcComOpr::GetAcadToolbars(names, visible);
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    const int item = m_listBars.InsertItem(static_cast<int>(i), names[i]);
    m_listBars.SetCheck(item, visible[i] ? TRUE : FALSE);
  }
  m_listBars.Invalidate();
}

void CDlgCfgWindows::OnButtonClearBars() {
  for (int i = 0; i < m_listBars.GetItemCount(); i++) m_listBars.SetCheck(i, FALSE);
}

void CDlgCfgWindows::OnCheckOptions() { EnableControls(); }

// Each master check box governs its own controls, and it has to be called again whenever one of
// them changes. The command line option belongs to the custom full screen group, so it is greyed
// out with the list.
void CDlgCfgWindows::EnableControls() {
  const BOOL bar = IsDlgButtonChecked(kClassBar) == BST_CHECKED;
  const BOOL project = IsDlgButtonChecked(kProFrm) == BST_CHECKED;
  const BOOL full = IsDlgButtonChecked(kCustomFull) == BST_CHECKED;
  if (CWnd* w = GetDlgItem(kHotBar)) w->EnableWindow(bar);
  if (CWnd* w = GetDlgItem(kHotProFrm)) w->EnableWindow(project);
  for (int id : {kShowBars, kClearBars, kFullCmd, kBarList})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(full);
}

void CDlgCfgWindows::OnButtonMenuFolder() {
  CWnd* frame = Frame();
  ShellExecuteW(frame ? frame->GetSafeHwnd() : NULL, L"open", STDGlobeInfo()->GetMenuPath(), NULL, NULL, SW_SHOWNORMAL);
  // The user may change the menu files in the opened folder, and nothing here would notice, so OK
  // rebuilds in any case.
  m_bRebuild = 1;
}

void CDlgCfgWindows::OnButtonPlugin() {
  const CString root = STDGlobeInfo()->m_sRootPath;
  CString program;
  for (const wchar_t* name : {L"Hollimer", L"Calvethorn"}) {
    // The installed name, or the program as built here (no extension).
    for (const CString& file : {root + name + L".exe", root + name}) {
      // Tries each name with ".exe" and then without, and keeps the first hit, so the first name
      // wins when both are installed. Folders of the same name are passed over. root is joined
      // without a separator, so it must already end in one.
      if (program.IsEmpty() && PathFileExistsW(file) && !PathIsDirectoryW(file)) program = file;
    }
    if (!program.IsEmpty()) break;
  }
  if (program.IsEmpty()) {
    AfxMessageBox(L"没有找到插件管理器，请重新安装！", MB_OK | MB_ICONWARNING);
    return;
  }
  CWnd* frame = Frame();
  // A program file is started directly, never through a shell.
  ShellExecuteW(frame ? frame->GetSafeHwnd() : NULL, L"open", program, NULL, root, SW_SHOWNORMAL);
  m_bPluginStarted = 1;
}

void CDlgCfgWindows::OnLogoClicked() {
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  CString home = sett.GetData(L"Web", L"Home", CString());
  // A missing or blank entry leaves home empty, and the click then does nothing.
  home.Trim();
  if (!home.IsEmpty()) ShellExecuteW(m_hWnd, L"open", home, NULL, NULL, SW_SHOWMAXIMIZED);
}

void CDlgCfgWindows::OnOK() {
  // Moves the radio choice into m_nStyle, which is compared and stored below. If the exchange
  // fails, the dialog stays open and nothing has been stored.
  if (!UpdateData(TRUE)) return;
  CPravikGlobeInfo* info = PravikGlobeInfo();
  HotKeyToVars(m_hotBar, L"SYS_N_BARVIRKEY", L"SYS_N_BARMODKEY", info->m_nBarVirKey, info->m_nBarModKey);
  HotKeyToVars(m_hotFull, L"SYS_N_FULLVIRKEY", L"SYS_N_FULLMODKEY", info->m_nFullVirKey, info->m_nFullModKey);
  HotKeyToVars(m_hotProFrm, L"SYS_N_PROFRMVIRKEY", L"SYS_N_PROFRMMODKEY", info->m_nProFrmVirKey,
               info->m_nProFrmModKey);

  auto ticked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; };
  const int classBar = ticked(kClassBar), tabPanel = ticked(kTabPanel), acadBars = ticked(kAcadBars),
            project = ticked(kProFrm);
  // The old values must be read before the SetVar calls below overwrite them; otherwise neither a
  // changed style nor a switched tool bar option would be noticed.
  const int acadBarsBefore = Var(L"SYS_B_AUTOCADTOOLBAR");
  const int styleBefore = Var(L"SYS_B_CLASSISTOOLBAR_STYLE");
  if (styleBefore != m_nStyle) m_bRebuild = 1;

  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR", classBar);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_STYLE", m_nStyle);
  CJSysVar::SetVar(L"SYS_B_CLASSISTOOLBAR_LOCK", ticked(kLock));
  CJSysVar::SetVar(L"SYS_B_CUSTOMFULL", ticked(kCustomFull));
  CJSysVar::SetVar(L"SYS_B_STATUSTOOLBAR", tabPanel);
  CJSysVar::SetVar(L"SYS_B_AUTOCADTOOLBAR", acadBars);
  CJSysVar::SetVar(L"SYS_B_FULLCMDVIEW", ticked(kFullCmd));
  CJSysVar::SetVar(L"SYS_B_PROFRM", project);

  CStringArray bars;
  // The ticks are stored even while the list is greyed out, so the choice survives switching the
  // custom full screen option off and on.
  for (int i = 0; i < m_listBars.GetItemCount(); i++)
    if (m_listBars.GetCheck(i)) bars.Add(m_listBars.GetItemText(i, 0));
  CJSysVar::SetVar(L"SYS_ARS_FULLSCREENBAR", bars);

  CString language = L"English";
  const int sel = m_comboLang.GetCurSel();
  if (sel >= 0) m_comboLang.GetLBText(sel, language);
  info->m_Language.SetCurLanguage(language);
  if (language != m_sLangAtStart) m_bRebuild = 1;

  // Everything below works on copies: the dialog is closed from here on.
  const int rebuild = m_bRebuild, plugin = m_bPluginStarted;
  CDialog::OnOK();

  if (tabPanel)
    info->OpenPrjPanel();
  else
    info->ClosePrjPanel();
  // Host tool bars are filled when the option was just ticked, or when it stays ticked and a
  // rebuild is due. Ticked before and no rebuild means no work; unticked after being ticked
  // deletes them.
  if (acadBars && (!acadBarsBefore || rebuild)) {
    CJToolBarParam all;
    CJToolBarParam::LoadToolbar(all);
    // At most the first six tool bars of the definition go to the host; a list of nine loses the
    // last three, a shorter one is left as it is.
    if (all.GetSize() > 6) all.SetSize(6);
    CAcComOpr::ADDToolbarButton(all);
  } else if (!acadBars && acadBarsBefore) {
    // 0 asks for deletion, not hiding. The definitions are loaded afresh in there, so bars beyond
    // the first six are matched as well.
    CAcComOpr::CleanUpToolbars(0);
  }
  if (plugin) AfxMessageBox(L"您配置的插件管理器，需要重新启动AutoCAD后生效!", MB_OK | MB_ICONINFORMATION);
  info->CreateProjDockBar(project);
  if (!classBar)
    info->CloseClassBar();
  else if (rebuild)
    CAcOpr::ExecuteCommand(L"ZK_REBAR");
}
