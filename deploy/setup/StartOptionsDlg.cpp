// The start-options dialog, its template and resources, the plug-in menu
// and its commands.
#include "StartOptionsDlg.h"

#include <CFECFileDialog.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "SetupRegister.h"

namespace {
// Stands in when the registry names no site; see GetMakerWebSite.
const wchar_t kDefaultWebSite[] = L"https://www.example.com/";

// A directory of that name does not count, so DeletePlugin offers only files for deletion.
bool FileExists(const CString& path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The two paths name one file (a file chosen from its own target folder).
bool SameFile(const CString& a, const CString& b) {
  // Compares device and inode rather than text, so different spellings of one path and links to
  // one file are recognised. If either file cannot be examined the answer is false; a target that
  // does not exist yet therefore counts as different and gets copied.
  struct stat sa {}, sb {};
  if (stat(ZkNativePath(std::wstring(a.GetString())).c_str(), &sa) != 0) return false;
  if (stat(ZkNativePath(std::wstring(b.GetString())).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void Open(HWND owner, const CString& what, int show) {
  ShellExecuteW(owner, L"open", what, nullptr, nullptr, show);
}

// The program's icon: a square in the maker's blue.
std::vector<DWORD> Picture(int cx, int cy, DWORD back, DWORD ink) {
  // Pixels are stored row by row, so (x, y) is at y * cx + x. The first and last rows and columns
  // are overwritten with the ink, which gives a border one pixel wide; both sizes must be at least
  // 1.
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy, back);
  for (int x = 0; x < cx; x++) px[x] = px[static_cast<size_t>(cy - 1) * cx + x] = ink;
  for (int y = 0; y < cy; y++) px[static_cast<size_t>(y) * cx] = px[static_cast<size_t>(y) * cx + cx - 1] = ink;
  return px;
}

// The maker's logo: a white "Z" mark and the name on a band of blue
// darkening upwards.
std::vector<DWORD> Logo(int cx, int cy) {
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  // Drops points outside the picture, so the mark and the letters may overhang a small bitmap
  // without writing past the buffer.
  auto put = [&](int x, int y, DWORD c) {
    if (x >= 0 && y >= 0 && x < cx && y < cy) px[static_cast<size_t>(y) * cx + x] = c;
  };
  for (int y = 0; y < cy; y++) {
    // t runs from 0 in the first row to 255 in the last and blends 0x204080 into 0x3C78D2. With 65
    // rows, row 32 has t = 127 and the colour (45, 91, 168). The max avoids a division by zero for
    // a picture of one row.
    const int t = y * 255 / std::max(1, cy - 1);
    const DWORD r = 0x20 + (0x3C - 0x20) * t / 255, g = 0x40 + (0x78 - 0x40) * t / 255, b = 0x80 + (0xD2 - 0x80) * t / 255;
    for (int x = 0; x < cx; x++) put(x, y, (r << 16) | (g << 8) | b);
  }
  const DWORD white = 0x00FFFFFF;
  // the mark: two bars and the diagonal between them
  const int mx = 8, my = (cy - 36) / 2, m = 36, bar = 6;
  for (int y = 0; y < m; y++)
    for (int x = 0; x < m; x++) {
      // The diagonal falls from the top right to the bottom left, where x + y is 35. With a bar of
      // 6 the test is distance * 10 < 48, so distances up to 4 count and each row gets up to nine
      // white pixels.
      const bool onDiagonal = std::abs((m - 1 - x) - y) * 10 < bar * 8;
      if (y < bar || y >= m - bar || onDiagonal) put(mx + x, my + y, white);
    }
  // the name in letters of 5 by 7 cells, each cell 2 pixels square
  static const char* const kLetters[6][7] = {
      {"11111", "00001", "00010", "00100", "01000", "10000", "11111"},  // Z
      {"01110", "10001", "10001", "11111", "10001", "10001", "10001"},  // A
      {"11110", "10001", "10001", "11110", "10100", "10010", "10001"},  // R
      {"10001", "11001", "10101", "10011", "10001", "10001", "10001"},  // N
      {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},  // E
      {"10001", "10010", "10100", "11000", "10100", "10010", "10001"}};  // K
  // The text starts 8 pixels right of the mark, at x = 52. For a height of 65 its 14 rows begin at
  // y = 25, centred like the mark.
  const int tx = mx + m + 8, ty = (cy - 14) / 2;
  // A letter is 10 pixels wide and the step is 13, which leaves gaps of 3. The last letter starts
  // at 52 + 5 * 13 = 117 and ends at 126, inside the 135 pixels of the registered logo. The inner
  // d counts the four pixels of a cell: d % 2 is the column, d / 2 the row.
  for (int l = 0; l < 6; l++)
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++)
        if (kLetters[l][row][col] == '1')
          for (int d = 0; d < 4; d++) put(tx + l * 13 + col * 2 + d % 2, ty + row * 2 + d / 2, white);
  return px;
}

// The view button's picture: a magnifying glass on the button's face.
std::vector<DWORD> Magnifier(int size) {
  std::vector<DWORD> px(static_cast<size_t>(size) * size, 0x00F0F0F0);
  // Everything scales with the size except the 1.6 pixel ring. For 14 pixels the centre is 5.1,
  // the outer radius 4.76 and the inner one 3.16.
  const double c = size * 0.4 - 0.5, outer = size * 0.34, inner = outer - 1.6;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // The tests go from the inside out: lens, ring, then handle. The handle's area begins inside
      // the ring, so testing it earlier would draw it over the ring. Pixels that match nothing
      // keep the button's face colour.
      const double d = std::hypot(x - c, y - c);
      DWORD& p = px[static_cast<size_t>(y) * size + x];
      if (d <= inner) p = 0x00C8E0F8;
      else if (d <= outer) p = 0x00303030;
      else if (x > c + outer * 0.6 && y > c + outer * 0.6 && std::abs(x - y) <= 1) p = 0x00603010;
    }
  return px;
}

// Builds the dialog, menu, bitmaps and icon in code and registers them under the ids by which the
// dialog class loads them later.
struct StartOptionsResources {
  StartOptionsResources() {
    // Positions and sizes are in dialog units, which scale with the font, so a change of font or
    // size moves and resizes every control.
    ZkDlgTemplate t(IDD_START_OPTIONS, L"启动选项 - [Zarnek软件]", 0, 0, 335, 224,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Tahoma", 9);
    t.PushButton(L"全 选", IDC_SELECT_ALL_RELEASES, 8, 5, 31, 12);
    t.PushButton(L"清 空", IDC_CLEAR_RELEASES, 47, 5, 31, 12);
    t.Control(L"请选择 AutoCAD 版本及加载的插件", -1, L"Static", WS_VISIBLE | SS_CENTER, 86, 6, 164, 10, WS_EX_STATICEDGE);
    // Only holds the place of the release list, which the dialog creates itself; OnInitDialog
    // moves the list onto this rectangle.
    t.Control(L"", IDC_PLACEHOLDER, L"Static", SS_BLACKFRAME, 7, 22, 222, 133);  // not visible
    t.PushButton(L"全 选", IDC_SELECT_ALL_PLUGINS, 258, 5, 31, 12);
    t.PushButton(L"清 空", IDC_CLEAR_PLUGINS, 297, 5, 31, 12);
    // LBS_EXTENDEDSEL makes this a multiple-selection list, which is why OnContextMenu selects
    // with SetSel. LBS_HASSTRINGS lets the box keep the texts although the rows are owner-drawn.
    t.Control(L"", IDC_PLUGIN_LIST, L"ListBox",
              WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                  WS_BORDER | WS_TABSTOP,
              231, 22, 97, 133);
    // SS_NOTIFY is needed for the click on the logo; without it a static control sends no
    // STN_CLICKED.
    t.Control(L"", IDC_LOGO, L"Static", WS_VISIBLE | SS_BITMAP | SS_NOTIFY | WS_BORDER, 7, 160, 90, 40);
    // WS_GROUP on the first of the two radio buttons starts the group that DDX_Radio counts
    // through: index 0 is the parameter window, index 1 the script window. Swapping the buttons
    // would swap the meaning of the stored mode.
    t.AutoRadioButton(L"参数窗口", IDC_OPEN_PARAMETERS, 248, 167, 38, 10, WS_GROUP);
    t.AutoRadioButton(L"脚本窗口", IDC_OPEN_SCRIPT, 288, 167, 37, 10);
    t.AutoCheckBox(L"脱离 AutoCAD 执行", IDC_RUN_OUTSIDE, 102, 182, 72, 10);
    t.AutoCheckBox(L"将包内型文件拷贝到 CAD", IDC_COPY_FONTS, 176, 183, 89, 10);
    // BS_BITMAP is required for the picture that OnInitDialog sets on this button.
    t.PushButton(L"查看", IDC_VIEW_FONTS, 268, 181, 12, 12, BS_BITMAP);
    t.AutoCheckBox(L"立即启动", IDC_START_NOW, 288, 183, 39, 10);
    t.PushButton(L"Quennit编译器", IDC_SCRIPT_PROGRAM, 7, 205, 90, 14);
    t.PushButton(L"帮 助", IDC_HELP_BUTTON, 151, 205, 44, 14);
    t.DefPushButton(L"确 定", IDOK, 210, 205, 44, 14);
    t.PushButton(L"取 消", IDCANCEL, 269, 205, 44, 14);
    t.GroupBox(L"", -1, 98, 156, 231, 44);
    t.AutoCheckBox(L"关联Quennit文件(.qnf)", IDC_ASSOCIATE_QNF, 176, 167, 69, 10);
    t.AutoCheckBox(L"关联菜单文件(.mni)", IDC_ASSOCIATE_MNI, 102, 167, 72, 10);
    AfxRegisterDialog(NULL, t);

    // The submenu follows the order of the command table, so adding a row there is enough to get
    // its menu item.
    ZkMenuItem add{L"添加插件(&A)", 0, MF_POPUP, {}};
    // No command has the id 0, so the first item gets no separator above it.
    UINT previous = 0;
    for (const PluginAddCommand& c : PluginAddCommands()) {
      // Groups: LISP, 32-bit modules, 64-bit modules, 32-bit and 64-bit assemblies.
      if (previous == 32771 || previous == 32792 || previous == 32793 || previous == 32794)
        add.sub.push_back(ZkMenuItem{L"", 0, MF_SEPARATOR, {}});
      add.sub.push_back(ZkMenuItem{c.text, c.id, 0, {}});
      previous = c.id;
    }
    ZkMenuItem popup{L"配置插件", 0, MF_POPUP, {}};
    // OnContextMenu removes the last two items by position when no plug-in was hit. The separator
    // and the delete command must therefore stay at the end, in this order.
    popup.sub = {add,
                 ZkMenuItem{L"", 0, MF_SEPARATOR, {}},
                 ZkMenuItem{L"设置菜单工具条(&B)", ID_EDIT_MENU_FOLDER, 0, {}},
                 ZkMenuItem{L"手动修改配置文件(&V)", ID_EDIT_LIST_FILE, 0, {}},
                 ZkMenuItem{L"", 0, MF_SEPARATOR, {}},
                 ZkMenuItem{L"删除该插件(&D)", ID_DELETE_PLUGIN, 0, {}}};
    // The menu has one top-level item, the pop-up that OnContextMenu fetches with GetSubMenu(0).
    ZkMenuTemplate menu;
    menu.nID = IDR_PLUGIN_MENU;
    menu.items = {popup};
    AfxRegisterMenu(NULL, menu);

    const std::vector<DWORD> logo = Logo(135, 65);
    AfxRegisterBitmap(NULL, IDB_LOGO, 135, 65, logo.data());
    const std::vector<DWORD> view = Magnifier(14);
    AfxRegisterBitmap(NULL, IDB_VIEW, 14, 14, view.data());
    // The icon's colours carry a full alpha byte (0xFF), unlike those of the bitmaps above, which
    // leave it 0.
    const std::vector<DWORD> icon = Picture(32, 32, 0xFF3C78D2, 0xFF204080);
    AfxRegisterIconPixels(NULL, IDI_SETUP, 32, 32, icon.data());
  }
};
// Constructed during start-up, before a dialog can be opened. The constructor already needs the
// command table, which works because PluginAddCommands builds it on first call and not at a point
// that depends on initialisation order.
const StartOptionsResources g_startOptionsResources;
}  // namespace

// One row per "add plug-in" command: id, menu text, target folder, kind, folder for dependent DLLs
// and file dialog filter. Ids must be unique and lie within the ON_COMMAND_RANGE of the message
// map, and both folders must also be in PluginModuleFolders. For LISP and .NET rows the DLL folder
// is empty, as AddPluginFiles uses it for kPluginArx alone.
const std::vector<PluginAddCommand>& PluginAddCommands() {
  static const std::vector<PluginAddCommand> commands = {
      {32771, L"(&A).添加 lsp, vlx, fas, dvb", L"Sys", kPluginLisp, L"",
       L"LISP,VLISP,VBA(*.lsp,*.vlx,*.fas,*.dvb)|*.lsp;*.vlx;*.fas;*.dvb||"},
      {32772, L"(&B).添加 AutoCAD R14 arx, dbx, VC++依赖dll", L"Sys14", kPluginArx, L"Sys",
       L"AutoCAD R14 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32773, L"(&C).添加 AutoCAD 2000/2002 arx, dbx, VC++依赖dll", L"Sys15", kPluginArx, L"Sys",
       L"AutoCAD 2000/02 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32774, L"(&D).添加 AutoCAD 2004/2005/2006 arx, dbx, VC++依赖dll", L"Sys16", kPluginArx, L"Sys16",
       L"AutoCAD 2004/05/06 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32775, L"(&E).添加 AutoCAD 32位 2007/2008/2009 arx, dbx, VC++依赖dll", L"Sys17", kPluginArx, L"Sys17",
       L"AutoCAD 32位 2007/08/09 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32776, L"(&F).添加 AutoCAD 32位 2010/2011/2012 arx, dbx, VC++依赖dll", L"Sys18", kPluginArx, L"Sys18",
       L"AutoCAD 32位 2010/11/12 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32784, L"(&G).添加 AutoCAD 32位 2013/2014 arx, dbx, VC++依赖dll", L"Sys19", kPluginArx, L"Sys19",
       L"AutoCAD 32位 2013/14 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32792, L"(&H).添加 AutoCAD 32位 2015 arx, dbx, VC++依赖dll", L"Sys20", kPluginArx, L"Sys20",
       L"AutoCAD 32位 2015/16 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32786, L"(&L).添加 AutoCAD 64位 2008/2009 arx, dbx, VC++依赖dll", L"Sys17x64", kPluginArx, L"Sys17x64",
       L"AutoCAD 64位 2008/09 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32787, L"(&M).添加 AutoCAD 64位 2010/2011/2012 arx, dbx, VC++依赖dll", L"Sys18x64", kPluginArx, L"Sys18x64",
       L"AutoCAD 64位 2010/11/12 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32788, L"(&N).添加 AutoCAD 64位 2013/2014 arx, dbx, VC++依赖dll", L"Sys19x64", kPluginArx, L"Sys19x64",
       L"AutoCAD 64位 2013/14 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32793, L"(&N).添加 AutoCAD 64位 2015 arx, dbx, VC++依赖dll", L"Sys20x64", kPluginArx, L"Sys20x64",
       L"AutoCAD 64位 2015/16 (*.arx,*.dbx,*.dll{VC依赖})|*.arx;*.dbx;*.dll||"},
      {32777, L"(&Q).添加 AutoCAD 2006 dll(.NET程序集)", L"Sys16", kPluginNet, L"",
       L"AutoCAD 2006 .NET程序集 (*.dll)|*.dll||"},
      {32778, L"(&R).添加 AutoCAD 32位 2007/2008/2009 dll(.NET程序集)", L"Sys17", kPluginNet, L"",
       L"AutoCAD 32位 2007/08/09 .NET程序集 (*.dll)|*.dll||"},
      {32779, L"(&S).添加 AutoCAD 32位 2010/2011/2012 dll(.NET程序集)", L"Sys18", kPluginNet, L"",
       L"AutoCAD 32位 2010/11/12 .NET程序集 (*.dll)|*.dll||"},
      {32785, L"(&T).添加 AutoCAD 32位 2013/2014 dll(.NET程序集)", L"Sys19", kPluginNet, L"",
       L"AutoCAD 32位 2013/14 .NET程序集 (*.dll)|*.dll||"},
      {32794, L"(&U).添加 AutoCAD 32位 2015 dll(.NET程序集)", L"Sys20", kPluginNet, L"",
       L"AutoCAD 32位 2015/16 .NET程序集 (*.dll)|*.dll||"},
      {32789, L"(&W).添加 AutoCAD 64位 2008/2009 dll(.NET程序集)", L"Sys17x64", kPluginNet, L"",
       L"AutoCAD 64位 2008/09 .NET程序集 (*.dll)|*.dll||"},
      {32790, L"(&X).添加 AutoCAD 64位 2010/2011/2012 dll(.NET程序集)", L"Sys18x64", kPluginNet, L"",
       L"AutoCAD 64位 2010/11/12 .NET程序集 (*.dll)|*.dll||"},
      {32791, L"(&Y).添加 AutoCAD 64位 2013/2014 dll(.NET程序集)", L"Sys19x64", kPluginNet, L"",
       L"AutoCAD 64位 2013/14 .NET程序集 (*.dll)|*.dll||"},
      {32795, L"(&Z).添加 AutoCAD 64位 2015 dll(.NET程序集)", L"Sys20x64", kPluginNet, L"",
       L"AutoCAD 64位 2015/16 .NET程序集 (*.dll)|*.dll||"},
  };
  return commands;
}

// The folders DeletePlugin searches for a plug-in's files. A folder that PluginAddCommands copies
// to but that is absent here would keep its files after a deletion.
const std::vector<CString>& PluginModuleFolders() {
  static const std::vector<CString> folders = {L"Sys",      L"Sys14",    L"Sys15",    L"Sys16",   L"Sys17",
                                               L"Sys18",    L"Sys19",    L"Sys20",    L"Sys17x64", L"Sys18x64",
                                               L"Sys19x64", L"Sys20x64"};
  return folders;
}

// The context menu is tracked with this dialog as its owner, so its commands arrive here too. All
// "add" commands share one range handler that looks the id up in the table; a gap in the numbering
// simply matches no row.
BEGIN_MESSAGE_MAP(CStartOptionsDlg, CDialog)
  ON_WM_CREATE()
  ON_BN_CLICKED(IDC_SELECT_ALL_RELEASES, &CStartOptionsDlg::OnSelectAllReleases)
  ON_BN_CLICKED(IDC_CLEAR_RELEASES, &CStartOptionsDlg::OnClearReleases)
  ON_BN_CLICKED(IDC_SELECT_ALL_PLUGINS, &CStartOptionsDlg::OnSelectAllPlugins)
  ON_BN_CLICKED(IDC_CLEAR_PLUGINS, &CStartOptionsDlg::OnClearPlugins)
  ON_BN_CLICKED(IDC_SCRIPT_PROGRAM, &CStartOptionsDlg::OnScriptProgram)
  ON_BN_CLICKED(IDC_VIEW_FONTS, &CStartOptionsDlg::OnViewFonts)
  ON_BN_CLICKED(IDC_HELP_BUTTON, &CStartOptionsDlg::OnHelpButton)
  ON_STN_CLICKED(IDC_LOGO, &CStartOptionsDlg::OnLogo)
  ON_COMMAND(ID_MAKER_WEB_SITE, &CStartOptionsDlg::OnLogo)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_DELETE_PLUGIN, &CStartOptionsDlg::OnDeletePlugin)
  ON_COMMAND(ID_EDIT_LIST_FILE, &CStartOptionsDlg::OnEditListFile)
  ON_COMMAND(ID_EDIT_MENU_FOLDER, &CStartOptionsDlg::OnEditMenuFolder)
  ON_COMMAND_RANGE(32771, 32795, &CStartOptionsDlg::OnAddCommand)
  ON_MESSAGE(WM_CAPTION_RENAMED, &CStartOptionsDlg::OnCaptionRenamed)
END_MESSAGE_MAP()

CStartOptionsDlg::CStartOptionsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

// The first run, from the base OnInitDialog, attaches the control members; they must not be used
// before that. The release list is absent because it is not part of the template. DDX_Radio gives
// -1 when neither button is chosen.
void CStartOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VIEW_FONTS, m_viewButton);
  DDX_Control(pDX, IDC_PLUGIN_LIST, m_pluginList);
  DDX_Control(pDX, IDC_PLACEHOLDER, m_placeholder);
  DDX_Check(pDX, IDC_COPY_FONTS, m_copyFonts);
  DDX_Radio(pDX, IDC_OPEN_PARAMETERS, m_openMode);
  DDX_Check(pDX, IDC_START_NOW, m_startNow);
  DDX_Check(pDX, IDC_ASSOCIATE_QNF, m_associateScript);
  DDX_Check(pDX, IDC_ASSOCIATE_MNI, m_associateMenu);
  DDX_Check(pDX, IDC_RUN_OUTSIDE, m_runOutside);
}

// Runs before the template's controls exist, so the placeholder cannot be measured yet and the
// list is created with an empty rectangle. Returning -1 makes the creation of the dialog fail.
int CStartOptionsDlg::OnCreate(LPCREATESTRUCT cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  if (!m_releaseList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, IDC_RELEASE_LIST)) return -1;
  m_releaseList.FillReleaseList();
  m_releaseList.SetExtendedStyle(LVS_EX_CHECKBOXES);
  m_releaseList.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  return 0;
}

// The order matters: the base call attaches the controls, then the release list takes its place,
// the lists are filled, the stored settings are shown, and last the controls that have no use on
// this machine are disabled or hidden.
BOOL CStartOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CStatic* logo = static_cast<CStatic*>(GetDlgItem(IDC_LOGO))) {
    CBitmap picture;
    // Detach gives up the handle, otherwise the local CBitmap would delete the bitmap at the end
    // of this block while the logo control still shows it.
    if (picture.LoadBitmap(IDB_LOGO)) logo->SetBitmap(static_cast<HBITMAP>(picture.Detach()));
  }
  m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_SETUP));
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  CRect place;
  // GetWindowRect yields screen coordinates, while MoveWindow on a child expects those of the
  // parent, hence the conversion.
  m_placeholder.GetWindowRect(&place);
  ScreenToClient(&place);
  m_releaseList.MoveWindow(&place);
  m_placeholder.ShowWindow(SW_HIDE);
  m_releaseList.ReadReleaseList();
  m_pluginList.FillPluginCheckList();
  // Fetches the state of all controls first, because UpdateData(FALSE) below writes every member
  // back. The copy-fonts and start-now boxes, which have no stored setting here, thus keep their
  // state.
  if (!UpdateData(TRUE)) return TRUE;
  CSetupGlobeInfo* info = SetupGlobeInfo();
  m_openMode = info->GetOpenScriptMode();
  m_associateScript = info->IsScriptAssociated() ? 1 : 0;
  m_associateMenu = info->IsMenuAssociated() ? 1 : 0;
  m_runOutside = info->GetOpenExeSwitch() ? 1 : 0;
  UpdateData(FALSE);
  // Without the script program these choices have no effect, as WriteFileAssociations returns at
  // once. They stay visible but disabled; only the button that would start the program disappears.
  if (!info->HasScriptProgram()) {
    GetDlgItem(IDC_SCRIPT_PROGRAM)->ShowWindow(SW_HIDE);
    for (int id : {IDC_ASSOCIATE_QNF, IDC_ASSOCIATE_MNI, IDC_RUN_OUTSIDE, IDC_OPEN_PARAMETERS, IDC_OPEN_SCRIPT})
      GetDlgItem(id)->EnableWindow(FALSE);
  }
  // Hides just the button. F1 still reaches OpenHelpFile, which then shows a message instead.
  if (!FileExists(info->GetHelpFile())) GetDlgItem(IDC_HELP_BUTTON)->ShowWindow(SW_HIDE);
  // The button only borrows the handle, so the bitmap belongs to a member that lives as long as
  // the dialog.
  if (m_viewBitmap.LoadBitmap(IDB_VIEW)) m_viewButton.SetBitmap(static_cast<HBITMAP>(m_viewBitmap.GetSafeHandle()));
  return TRUE;
}

// Runs before the dialog manager sees a key. Left to it, Enter would press the default button and
// Escape would cancel the dialog in the middle of an edit.
BOOL CStartOptionsDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    // Not dialog keys: they end the lists' in-place editors.
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    // The message has already been dispatched; TRUE keeps the framework from delivering it a
    // second time.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CStartOptionsDlg::OnSelectAllReleases() { m_releaseList.SetAllReleases(1); }
void CStartOptionsDlg::OnClearReleases() { m_releaseList.SetAllReleases(0); }
void CStartOptionsDlg::OnSelectAllPlugins() { m_pluginList.SetAll(1); }
void CStartOptionsDlg::OnClearPlugins() { m_pluginList.SetAll(0); }
// An empty text makes StartScriptProgram open the sample script.
void CStartOptionsDlg::OnScriptProgram() { StartScriptProgram(CString()); }
void CStartOptionsDlg::OnViewFonts() { OpenFontsFolder(); }
void CStartOptionsDlg::OnHelpButton() { OpenHelpFile(); }
void CStartOptionsDlg::OnLogo() { OpenMakerWebSite(); }

// Reached by F1 from any control of the dialog; TRUE tells Windows that the request was handled.
BOOL CStartOptionsDlg::OnHelpInfo(HELPINFO*) {
  OpenHelpFile();
  return TRUE;
}

LRESULT CStartOptionsDlg::OnCaptionRenamed(WPARAM, LPARAM) { return 0; }

// The value in the suite's registry key goes first, so the address can be changed without a new
// build.
CString CStartOptionsDlg::GetMakerWebSite() {
  CString site;
  RegReadString(HKEY_LOCAL_MACHINE, SetupGlobeInfo()->GetProductKey(), L"WebSite", site, 0);
  return site.IsEmpty() ? CString(kDefaultWebSite) : site;
}

void CStartOptionsDlg::OpenMakerWebSite() { Open(m_hWnd, GetMakerWebSite(), SW_SHOWMAXIMIZED); }

// Checks for the file itself so that a missing one leads to a message naming the web site where
// the software can be downloaded again.
void CStartOptionsDlg::OpenHelpFile() {
  const CString help = SetupGlobeInfo()->GetHelpFile();
  if (FileExists(help)) {
    Open(m_hWnd, help, SW_SHOWNORMAL);
    return;
  }
  CString text;
  text.Format(L"没有找到帮助文件！\n请到 %s 重新下载本软件。", GetMakerWebSite().GetString());
  AfxMessageBox(text, MB_OK);
}

void CStartOptionsDlg::OpenFontsFolder() { Open(m_hWnd, SetupGlobeInfo()->GetShxFontsFolder(true), SW_SHOWNORMAL); }

void CStartOptionsDlg::OpenMenuFolder() {
  const CString folder = SetupGlobeInfo()->GetSupportFolder(true) + L"Menu\\";
  // The menu folder may not exist yet. If it does, the call fails harmlessly, so its result is not
  // looked at.
  CreateDirectoryW(folder, nullptr);
  Open(m_hWnd, folder, SW_SHOWNORMAL);
}

void CStartOptionsDlg::EditPluginListFile() { Open(m_hWnd, SetupGlobeInfo()->GetPluginListPath(), SW_SHOWNORMAL); }

void CStartOptionsDlg::OnEditListFile() { EditPluginListFile(); }
void CStartOptionsDlg::OnEditMenuFolder() { OpenMenuFolder(); }
void CStartOptionsDlg::OnDeletePlugin() { DeletePlugin(); }

// The row under the pointer decides what the menu offers and is kept in m_contextRow. The commands
// read it only after this method has shown the menu, which is why it is a member and not a local.
void CStartOptionsDlg::OnContextMenu(CWnd*, CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(IDR_PLUGIN_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  CPoint at = point;
  m_pluginList.ScreenToClient(&at);
  CRect client;
  m_pluginList.GetClientRect(&client);
  // Starts as TRUE, so every case without a hit test counts as no row: a menu opened from the
  // keyboard, where the point is (-1, -1), a click elsewhere in the dialog, and an empty list.
  BOOL outside = TRUE;
  UINT row = 0;
  if (point.x != -1 && point.y != -1 && client.PtInRect(at) && m_pluginList.GetCount() > 0)
    row = m_pluginList.ItemFromPoint(at, outside);
  if (outside) {
    m_contextRow = -1;
    // The count is taken once, before either removal. With six items, position 5 (delete) goes
    // first and then position 4 (its separator), which is by then the last one.
    const UINT count = popup->GetMenuItemCount();
    popup->DeleteMenu(count - 1, MF_BYPOSITION);
    popup->DeleteMenu(count - 2, MF_BYPOSITION);
  } else {
    m_contextRow = static_cast<int>(row);
    // Index -1 clears the whole selection, so that just the clicked row is marked and the user
    // sees which plug-in the menu refers to.
    m_pluginList.SetSel(-1, FALSE);
    m_pluginList.SetSel(m_contextRow, TRUE);
    m_pluginList.SetCaretIndex(m_contextRow);
  }
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CStartOptionsDlg::OnAddCommand(UINT nID) {
  for (const PluginAddCommand& c : PluginAddCommands())
    if (c.id == nID) AddPluginFiles(c.filter, c.folder, c.kind, c.dllFolder);
}

// Callers collect failures and report them once at the end, so a batch of files yields a single
// message box, or none when all went well.
void CStartOptionsDlg::ReportFileFailures(const CStringArray& failures) {
  if (failures.IsEmpty()) return;
  AfxMessageBox(L"以下文件操作没有成功：\n" + JoinList(failures, L"\n", false), MB_OK | MB_ICONWARNING);
}

// Lists the chosen files as plug-ins and copies them to the install folder's subfolders. A DLL
// chosen with an ARX command is treated as a dependency: it is copied but not listed. With the
// AutoCAD 2000/2002 command, foo.arx gets an entry and goes to Sys15, while bar.dll goes to Sys
// without one.
void CStartOptionsDlg::AddPluginFiles(const CString& filter, const CString& folder, PluginKind kind,
                                      const CString& dllFolder) {
  // Takes over the state of the list box before the refill at the end rebuilds the rows from
  // m_plugins.
  m_pluginList.ReadPluginCheckList();
  CFECFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NODEREFERENCELINKS, filter, this);
  if (dlg.DoModal() != IDOK) return;
  CSetupGlobeInfo* info = SetupGlobeInfo();
  PluginList& plugins = info->m_plugins;
  // Rows and entries are numbered separately, so the clicked row is translated to an index. -1,
  // when no row was clicked, appends the new entries.
  const int before = m_contextRow < 0 ? -1 : plugins.EntryIndexOfRow(m_contextRow);
  bool added = false;
  CStringArray failures;
  for (POSITION pos = dlg.GetStartPosition(); pos;) {
    const CString path = dlg.GetNextPathName(pos);
    const CString name = GetFileNameWithExt(path);
    CString ext = GetFileExt(path);
    ext.MakeLower();
    const bool dependency = kind == kPluginArx && ext == L".dll";
    // A name that is already listed gets no second entry, yet its file is copied below, so
    // choosing it again updates the installed copy.
    if (plugins.FindEntryByFileName(name) < 0 && !dependency) {
      PluginEntry entry;
      entry.files = name;
      entry.caption = GetFileTitle(path);
      entry.flag = 1;
      // An index equal to the size is allowed: inserting at end() is valid and appends.
      if (before >= 0 && before <= static_cast<int>(plugins.m_entries.size()))
        plugins.m_entries.insert(plugins.m_entries.begin() + before, entry);
      else
        plugins.m_entries.push_back(entry);
      added = true;
    }
    CString targetFolder;
    targetFolder.Format(L"%s%s\\", info->m_installFolder.GetString(), (dependency ? dllFolder : folder).GetString());
    // Fails when the folder is already there, so the result is ignored. A folder that could not be
    // created shows up as a failed copy.
    CreateDirectoryW(targetFolder, nullptr);
    CString target;
    target.Format(L"%s%s\\%s", info->m_installFolder.GetString(), (dependency ? dllFolder : folder).GetString(),
                  name.GetString());
    // The user may pick a file that already lies in the target folder. It needs an entry, added
    // above, but must not be copied onto itself.
    if (SameFile(path, target)) continue;
    // FALSE replaces an existing file, unlike CopyShxFonts, which keeps what it finds.
    if (!CopyFileW(path, target, FALSE)) failures.Add(path + L" → " + target);
  }
  if (added) m_pluginList.FillPluginCheckList();
  ReportFileFailures(failures);
}

// Removes the entry after a first question and its files after a second one. Answering no to the
// second keeps the files while the entry stays removed.
void CStartOptionsDlg::DeletePlugin() {
  if (m_contextRow == -1) return;
  m_pluginList.ReadPluginCheckList();
  CSetupGlobeInfo* info = SetupGlobeInfo();
  PluginList& plugins = info->m_plugins;
  const int index = plugins.EntryIndexOfRow(m_contextRow);
  if (index < 0 || index >= static_cast<int>(plugins.m_entries.size())) return;
  // A copy, not a reference: the entry is erased below, but its file names are still needed
  // afterwards.
  const PluginEntry entry = plugins.m_entries[index];
  CString question;
  question.Format(L"确定删除 [%s, %s] 插件吗?", entry.caption.GetString(), entry.files.GetString());
  if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return;
  // Has to precede the search for files. FindEntryByFileName would otherwise find the entry
  // itself, and no file would ever be offered.
  plugins.m_entries.erase(plugins.m_entries.begin() + index);
  m_pluginList.FillPluginCheckList();
  CStringArray names, offered;
  // An entry can name several files separated by commas. "a.arx,b.lsp" is looked for in each of
  // the twelve module folders, up to 24 paths, and those that exist are offered.
  SplitText(entry.files, L",", names);
  for (const CString& folder : PluginModuleFolders()) {
    for (INT_PTR k = 0; k < names.GetSize(); k++) {
      // A file another entry still names stays.
      if (names[k].IsEmpty() || plugins.FindEntryByFileName(names[k]) >= 0) continue;
      CString path;
      path.Format(L"%s%s", (info->m_installFolder + folder + L"\\").GetString(), names[k].GetString());
      if (FileExists(path)) offered.Add(path);
    }
  }
  CString second;
  second.Format(L"删除插件对应的\n%s\n文件吗?", JoinList(offered, L"\n", false).GetString());
  if (AfxMessageBox(second, MB_YESNO) != IDYES) return;
  CStringArray failures;
  // One file that cannot be deleted, for example because AutoCAD has it loaded, does not keep the
  // others from being deleted.
  for (INT_PTR k = 0; k < offered.GetSize(); k++)
    if (!DeleteFileW(offered[k])) failures.Add(offered[k]);
  ReportFileFailures(failures);
}

// Brings the choices into the shared set-up object and saves the plug-in list; it registers
// nothing itself. Both lists must be read before the save, as the controls hold the latest ticks.
// A failed save is noted and the dialog still closes with IDOK.
void CStartOptionsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CSetupGlobeInfo* info = SetupGlobeInfo();
  // RegisterLoaderInAllAcad reads this flag to decide whether to copy the fonts.
  info->m_releases.m_copyFonts = m_copyFonts;
  m_releaseList.ReadReleaseList();
  m_pluginList.ReadPluginCheckList();
  if (!info->m_plugins.SavePluginList(info->GetPluginListPath()))
    info->NoteFailure(L"save " + info->GetPluginListPath());
  // The host is started by the start-up code once the loader is registered.
  EndDialog(IDOK);
}
