// The table editor: its resources (dialog 202, menus 234/235, tool bars 265
// and 229 with their tips), the view, the commands and its life.
#include "TableDlg.h"

#include <afxcmn.h>
#include <afxext.h>
#include <commctrl.h>
#include <wndscale.h>
#include <wndzk.h>
#include <zkframeleast.h>
#include <zkwin.h>

#include <algorithm>
#include <set>
#include <vector>

#include "AcOpr.h"
#include "DataFile.h"
#include "DlgTurnText.h"
#include "MKDialogs.h"
#include "MKGlobeInfo.h"
#include "MorlackeEntry.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TableHeaderMangerDlg.h"
#include "TableGridEdit.h"
#include "TableInitDlg.h"
#include "TitleAddDlg.h"
#include "WndOpr.h"
#include "acdocman.h"
#include "rxmfcapi.h"
#include "ToolBarArt.h"

namespace table_dlg {

// Section and key under which the zoom is kept in the settings file. OnInitDialog reads them and
// OnDestroy writes them, so the two places have to use the same pair.
const wchar_t kZoomSection[] = L"Morlacke_Dialog";
const wchar_t kZoomKey[] = L"ZoomView";
const wchar_t kTurnSection[] = L"FKEY_TURNTEXT_CFG";
const wchar_t kTurnKey[] = L"DWG_B_TEXTTURN";
const wchar_t kFilter[] = L"Morlacke File(*.mkf)|*.mkf ||";
// The question before a changed table goes, as the table frame's tabs ask it.
const wchar_t kUnsaved[] = L"该表格还未保存，是否保存？";
const wchar_t kCaption[] = L"Zarnek软件";
const wchar_t* const kZooms[] = {L"10%",  L"25%",  L"50%",  L"75%",  L"100%", L"125%",
                                 L"150%", L"175%", L"200%", L"400%", L"800%"};
// Command ids of the main bar in resource order, with 0 for a separator. The order also fixes each
// button's picture, because ImageOf counts the non-zero ids before it. An id put in the middle
// therefore shifts the pictures of all ids after it, and the fixed positions used in
// OnInitToolBarMenu and UpdateToolBarTextOrImage must then be recounted.
const UINT kMainIds[] = {32830, 32831, 32872, 0,     32834, 0,     32873, 32874, 0,     32787, 32786, 32788, 0,    32878,
                         32879, 32887, 0,     32835, 32836, 32837, 0,     32883, 0,     32838, 32839, 0,     32841};
// Same scheme for the format bar. Entries 0 to 13 keep their place in both layouts, with entry 12
// (32863) giving way to the size box. From entry 14 on, OnInitToolBarMenu rewrites the bar.
const UINT kFormatIds[] = {32795, 32796, 32797, 0,     32857, 32858, 32859, 0,     32860, 32861,
                           32862, 0,     32863, 0,     32864, 32865, 0,     32866, 32867, 0,
                           32868, 0,     32801, 32802, 0,     32851, 0,     32871};
const UINT kHorz[] = {32857, 32858, 32859};
const UINT kVert[] = {32860, 32861, 32862};
// The menu items that change the table's structure.
const UINT kStructureItems[] = {32803, 32804, 32799, 32800, 32807, 32810, 32801,
                                32802, 32787, 32830, 32831, 32873, 32838, 32839};
const int kSeparator = 6;  // width of a separator entry
const int kBoxWidth = 60;
const int kSizeBoxIndex = 12;  // the size box's place on the format bar

// Editors alive (modeless ones are destroyed when the module goes).
std::set<CTableDlg*>& Live() {
  // A static inside the function is built at the first call, so the set is ready whatever the
  // order in which globals are set up. OnInitDialog puts an editor in; PostNcDestroy and the
  // destructor both take it out, and erasing a pointer that is no longer there does nothing.
  static std::set<CTableDlg*> live;
  return live;
}

// Does no work: only its address matters, from which Resources finds the module that this code was
// loaded in.
void Anchor() {}

ZkMenuItem Item(const wchar_t* text, UINT id) { return ZkMenuItem{text, id, 0, {}}; }

// Builds a bar resource from an id table, turning each 0 into ID_SEPARATOR. The pictures are added
// last, when the list of ids is complete.
ZkToolBarTemplate Bar(HINSTANCE module, UINT id, const UINT* ids, int n, const char* name) {
  ZkToolBarTemplate bar;
  bar.nID = id;
  for (int i = 0; i < n; i++) bar.ids.push_back(ids[i] ? ids[i] : ID_SEPARATOR);
  ZkToolBarArt(module, bar, name);
  return bar;
}

// Builds the one menu that is registered under both menu ids. SetMenuStrings renames the seven
// popups by position, so their order here must match its list of keys.
ZkMenuTemplate Menu(UINT id) {
  const ZkMenuItem separator{L"", 0, MF_SEPARATOR, {}};
  ZkMenuItem file{L"文件(&F)", 0, MF_POPUP, {}};
  file.sub = {Item(L"新建(&N)", 32830),       Item(L"打开(&O)", 32831),       Item(L"编辑(&E)", 32834),
              separator,                       Item(L"保存(&S)", 32872),       separator,
              Item(L"导入EXCEL(&I)", 32873),  Item(L"导出EXCEL(&P)", 32874), separator,
              Item(L"关闭(&C)", 32840)};
  ZkMenuItem edit{L"编辑(&E)", 0, MF_POPUP, {}};
  edit.sub = {Item(L"剪切(&T)\tCtrl+X", 32795), Item(L"复制(&C)\tCtrl+C", 32796), Item(L"粘贴(&P)\tCtrl+V", 32797),
              separator,                         Item(L"删除行(&R)", 32803),       Item(L"删除列(&C)", 32804),
              separator,                         Item(L"水平翻转(&H)", 32838),     Item(L"垂直翻转(&V)", 32839)};
  ZkMenuItem insert{L"插入(&I)", 0, MF_POPUP, {}};
  insert.sub = {Item(L"行 (在上方)  (&A)", 32799), Item(L"行 (在下方)  (&B)", 32807), separator,
                Item(L"列 (在左侧)  (&L)", 32800), Item(L"列 (在右侧)  (&R)", 32810)};
  ZkMenuItem format{L"格式(&O)", 0, MF_POPUP, {}};
  format.sub = {Item(L"行高(&H)", 32801), Item(L"列宽(&W)", 32802)};
  ZkMenuItem image{L"图像(&M)", 0, MF_POPUP, {}};
  image.sub = {Item(L"选择(&S)", 32835), Item(L"绘制(&D)", 32836), Item(L"删除(&E)", 32837)};
  ZkMenuItem tools{L"工具(&T)", 0, MF_POPUP, {}};
  tools.sub = {Item(L"输出替换(&T)", 32867), separator, Item(L"插入表头(&A)", 32787), Item(L"存为表头(&S)", 32786),
               separator, Item(L"表头管理(&M)", 32788)};
  ZkMenuItem help{L"帮助(&H)", 0, MF_POPUP, {}};
  help.sub = {Item(L"帮助(&H)\tCtrl+F1", 32841)};
  return ZkMenuTemplate{id, {file, edit, insert, format, image, tools, help}};
}

// Registers the dialog, menus, bars and tip texts from its constructor. As g_resources is a
// namespace-scope object, this happens while the module loads, before an editor can be created
// from these ids.
struct Resources {
  Resources() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    ZkDlgTemplate dlg(CTableDlg::IDD, L"Morlacke", 0, 0, 348, 225,
                      DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                      L"Tahoma", 8);
    dlg.nMenuID = CTableDlg::IDR_MENU;
    // The places of the two buttons, in dialog units, hold only until CreateGrid moves both to the
    // strip below the grid.
    dlg.DefPushButton(L"绘 制", IDOK, 230, 206, 50, 14);
    dlg.PushButton(L"取 消", IDCANCEL, 290, 206, 50, 14);
    AfxRegisterDialog(self, dlg);
    AfxRegisterMenu(self, Menu(CTableDlg::IDR_MENU));
    AfxRegisterMenu(self, Menu(CTableDlg::IDR_MENU_COPY));
    AfxRegisterToolBar(self, Bar(self, CTableDlg::IDR_MAINBAR, kMainIds, (int)std::size(kMainIds), "TableDlg.main"));
    AfxRegisterToolBar(self, Bar(self, CTableDlg::IDR_FORMATBAR, kFormatIds, (int)std::size(kFormatIds), "TableDlg.format"));
    const struct {
      UINT id;
      const wchar_t* text;
    } tips[] = {{32786, L"保存表头"},     {32787, L"插入表头"},         {32788, L"表头管理"},
                {32795, L"剪 切"},        {32796, L"复 制"},            {32797, L"粘 贴"},
                {32801, L"输入行高"},     {32802, L"输入列宽"},         {32830, L"新建表格"},
                {32831, L"打开表格"},     {32834, L"编辑表格"},         {32835, L"选入CAD图像"},
                {32836, L"绘制CAD图像"},  {32837, L"删除CAD图像"},      {32838, L"水平翻转"},
                {32839, L"垂直翻转"},     {32841, L"帮助"},             {32851, L"序号"},
                {32857, L"左对齐"},       {32858, L"水平中对齐"},       {32859, L"右对齐"},
                {32860, L"上对齐"},       {32861, L"垂直中对齐"},       {32862, L"下对齐"},
                {32863, L"文字高度、图形缩放比例"}, {32864, L"合并单元格"}, {32865, L"拆分单元格"},
                {32866, L"使用输出文本替换"}, {32867, L"设置输出文本替换内容"}, {32868, L"转换为新建表格状态"},
                {32871, L"读取自动保存的存档"}, {32872, L"保存表格"},   {32873, L"导入EXCEL"},
                {32874, L"导出EXCEL"},    {32878, L"文字"},             {32879, L"图片"},
                {32883, L"显示比例"}};
    for (const auto& t : tips) AfxAddString(self, t.id, t.text);
  }
};
const Resources g_resources;

// The picture index of a button of a bar resource.
int ImageOf(const UINT* ids, int n, UINT id) {
  // Separators have no picture, so only non-zero ids are counted. For 32834 on the main bar the
  // table index is 4, but one separator stands before it and the result is 3. An id that is not in
  // the table gets picture 0.
  int image = 0;
  for (int i = 0; i < n; i++) {
    if (ids[i] == id) return image;
    if (ids[i]) image++;
  }
  return 0;
}

CString BoxText(CComboBox& box) { return CTableGridEdit::BoxText(box); }
CString Percent(double zoom) { return CTableGridEdit::Percent(zoom); }

// Set through MKSetExcelImport. While it is null, ImportExcel returns without doing anything.
MKExcelImportRunner g_excelImport = nullptr;

}  // namespace table_dlg

using namespace table_dlg;

// Picking, typing and leaving a box all lead to the same work. Only typing in the zoom box has a
// handler of its own, OnZoomEdited, because rewriting the text at each key would disturb what the
// user is entering.
BEGIN_MESSAGE_MAP(CTableDlg, CResizingDialog)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_CLOSE()
  ON_WM_QUERYENDSESSION()
  ON_WM_DESTROY()
  ON_WM_HELPINFO()
  ON_WM_INITMENUPOPUP()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CTableDlg::onAcadKeepFocus)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, &CTableDlg::OnToolTipText)
  ON_NOTIFY(GVN_SELCHANGED, CTableDlg::IDC_GRID, &CTableDlg::OnGridSelChanged)
  ON_CBN_SELCHANGE(CTableDlg::IDC_ZOOMBOX, &CTableDlg::OnZoomChanged)
  ON_CBN_KILLFOCUS(CTableDlg::IDC_ZOOMBOX, &CTableDlg::OnZoomChanged)
  ON_CBN_EDITCHANGE(CTableDlg::IDC_ZOOMBOX, &CTableDlg::OnZoomEdited)
  ON_CBN_SELCHANGE(CTableDlg::IDC_SIZEBOX, &CTableDlg::OnSizeBox)
  ON_CBN_EDITCHANGE(CTableDlg::IDC_SIZEBOX, &CTableDlg::OnSizeBox)
  ON_CBN_KILLFOCUS(CTableDlg::IDC_SIZEBOX, &CTableDlg::OnSizeBox)
  ON_COMMAND(32830, &CTableDlg::OnNew)
  ON_COMMAND(32831, &CTableDlg::OnOpen)
  ON_COMMAND(32872, &CTableDlg::OnSave)
  ON_COMMAND(32834, &CTableDlg::OnEdit)
  ON_COMMAND(32873, &CTableDlg::OnExcelImport)
  ON_COMMAND(32874, &CTableDlg::OnExcelExport)
  ON_COMMAND(32840, &CTableDlg::OnMenuClose)
  ON_COMMAND(32795, &CTableDlg::OnCut)
  ON_COMMAND(32796, &CTableDlg::OnCopy)
  ON_COMMAND(32797, &CTableDlg::OnPaste)
  ON_COMMAND(32803, &CTableDlg::OnDelRow)
  ON_COMMAND(32804, &CTableDlg::OnDelCol)
  ON_COMMAND(32799, &CTableDlg::OnInRow)
  ON_COMMAND(32807, &CTableDlg::OnInBRow)
  ON_COMMAND(32800, &CTableDlg::OnInCol)
  ON_COMMAND(32810, &CTableDlg::OnInBCol)
  ON_COMMAND(32801, &CTableDlg::OnRowHeight)
  ON_COMMAND(32802, &CTableDlg::OnColWidth)
  ON_COMMAND(32838, &CTableDlg::OnHFlip)
  ON_COMMAND(32839, &CTableDlg::OnVFlip)
  ON_COMMAND_RANGE(32857, 32862, &CTableDlg::OnAlign)
  ON_COMMAND(32864, &CTableDlg::OnMerge)
  ON_COMMAND(32865, &CTableDlg::OnUnmerge)
  ON_COMMAND(32866, &CTableDlg::OnTurnSwitch)
  ON_COMMAND(32867, &CTableDlg::OnTurnText)
  ON_COMMAND(32868, &CTableDlg::OnToComplete)
  ON_COMMAND(32871, &CTableDlg::OnAutoSaveSwap)
  ON_COMMAND(32878, &CTableDlg::OnKind0)
  ON_COMMAND(32879, &CTableDlg::OnKind1)
  ON_COMMAND(32887, &CTableDlg::OnKind6)
  ON_COMMAND(32835, &CTableDlg::OnImageSelect)
  ON_COMMAND(32836, &CTableDlg::OnImageDraw)
  ON_COMMAND(32837, &CTableDlg::OnImageDelete)
  ON_COMMAND(32786, &CTableDlg::OnTitleAdd)
  ON_COMMAND(32787, &CTableDlg::OnTitleInsert)
  ON_COMMAND(32788, &CTableDlg::OnTitleManage)
  ON_COMMAND(32841, &CTableDlg::OnHelp)
  ON_COMMAND(32851, &CTableDlg::OnNumber)
END_MESSAGE_MAP()

CTableDlg::CTableDlg(CWnd* pParent)
    : CResizingDialog(IDD, pParent),
      m_pGridCtrl(NULL),
      m_hIcon(STDGlobeInfo()->GetCompanyIcon(-1)),
      m_bCompleteTable(1),
      m_nTableSource(SOURCE_NEW),
      m_nWindowKind(KIND_MODULE),
      m_dZoom(1.0),
      m_nSizeBoxMode(0),
      m_bKeptNowhere(0),
      m_bWritingBox(0) {
  m_strPlaceFile = MKGlobeInfo()->GetSettFile();
}

// Also runs for an editor whose window could not be created: it may not be in Live and may have no
// grid, and both lines accept that.
CTableDlg::~CTableDlg() {
  Live().erase(this);
  delete m_pGridCtrl;
}

void CTableDlg::DoDataExchange(CDataExchange* pDX) { CResizingDialog::DoDataExchange(pDX); }

double CTableDlg::ClampZoom(double zoom) { return CTableGridEdit::ClampZoom(zoom); }

CString CTableDlg::AutoSaveFile() { return STDGlobeInfo()->GetLTablePath() + L"_AutoSave.mkt"; }

// --- opening ------------------------------------------------------------------------------------------
int CTableDlg::CreateBoxOn(CMainToolBar& bar, int index, UINT nID) {
  // CommandToIndex gives -1 for an id the bar does not have, which ends here as "no box".
  if (index < 0 || index >= bar.GetCount()) return 0;
  // For a separator entry the last argument is a width, not a picture, so this opens a gap of 60
  // pixels for the box. The rectangle is read only afterwards, so that it has the new width.
  bar.SetButtonInfo(index, nID, TBBS_SEPARATOR, kBoxWidth);
  CRect rc;
  bar.GetItemRect(index, &rc);
  // The height given to a drop-down combo box includes its opened list, so the bottom is set 300
  // pixels below the top rather than to the height of the bar.
  rc.bottom = rc.top + 300;
  CComboBox& box = bar.m_wndComboBox;
  // A later call only moves the existing box and keeps its list and text. This is the case when
  // the layout changes and the zoom box goes from entry 21 to 19 or back.
  if (box.GetSafeHwnd()) {
    box.MoveWindow(&rc);
    return 1;
  }
  return box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, rc, &bar,
                    nID)
             ? 1
             : 0;
}

// Stacks the two bars at the top of the client area, each at full width and at the height its own
// layout asks for. If the main bar needs 28 pixels, the format bar starts at 28. OnSize can call
// this before the bars have windows, hence the check.
void CTableDlg::PlaceBars() {
  if (!m_wndToolBar.GetSafeHwnd() || !m_wndFormatBar.GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const CSize main = m_wndToolBar.CalcFixedLayout(FALSE, TRUE);
  const CSize format = m_wndFormatBar.CalcFixedLayout(FALSE, TRUE);
  m_wndToolBar.MoveWindow(client.left, client.top, client.Width(), main.cy);
  m_wndFormatBar.MoveWindow(client.left, client.top + main.cy, client.Width(), format.cy);
}

// Order matters here: the bars and their boxes come first, then the stored zoom, then the
// captions, and initDialog last, since it creates the grid with that zoom below those bars and
// fills it from m_cTable. Whoever opens the editor must therefore set m_cTable and the window kind
// before the window is created.
BOOL CTableDlg::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  Live().insert(this);
  SetIcon(m_hIcon, TRUE);
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_MAINBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINBAR) ||
      !m_wndFormatBar.CreateEx(this, TBSTYLE_FLAT, barStyle, CRect(0, 0, 0, 0), IDW_FORMATBAR) ||
      !m_wndFormatBar.LoadToolBar(IDR_FORMATBAR)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  m_wndToolBar.SetOwner(this);
  m_wndFormatBar.SetOwner(this);
  PlaceBars();

  // While this is above zero, OnSizeBox and ApplyZoom return at once, so that text written by the
  // program is not taken for input by the user. It is counted up and down, so nested writes stay
  // covered until the outermost one ends.
  m_bWritingBox++;
  if (CreateBoxOn(m_wndFormatBar, kSizeBoxIndex, IDC_SIZEBOX)) {
    CTableGridEdit::ShowTextHeights(m_wndFormatBar.m_wndComboBox, 3);
  }
  if (CreateBoxOn(m_wndToolBar, m_wndToolBar.CommandToIndex(IDC_ZOOMBOX), IDC_ZOOMBOX)) {
    CComboBox& box = m_wndToolBar.m_wndComboBox;
    for (const wchar_t* zoom : kZooms) box.AddString(zoom);
    box.SetWindowText(L"100%");
  }
  CDataFile file(MKGlobeInfo()->GetSettFile());
  // The stored number goes through ClampZoom because the settings file may hold any value. It has
  // to be known before initDialog, as CreateGrid copies m_dZoom into the grid.
  m_dZoom = ClampZoom(file.GetData(kZoomSection, kZoomKey, m_dZoom));
  if (m_wndToolBar.m_wndComboBox.GetSafeHwnd()) m_wndToolBar.m_wndComboBox.SetWindowText(Percent(m_dZoom));
  m_bWritingBox--;

  MKGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  // For these two kinds OnOK hands the table back instead of drawing it, so the button reads 确 定
  // and not 绘 制. It is set after SetDialogStrings, which could otherwise put the dialog's usual
  // text over it.
  if (m_nWindowKind == KIND_MODAL || m_nWindowKind == KIND_REGISTERED) SetDlgItemText(IDOK, L"确 定");
  SetControlInfo(IDC_GRID, 0x04 | 0x08);
  SetControlInfo(IDOK, 0x01 | 0x02);
  SetControlInfo(IDCANCEL, 0x01 | 0x02);
  return initDialog();
}

// Creates the grid between the bars and the button strip, and moves the buttons there too. Returns
// 0 with m_pGridCtrl null when the grid cannot be allocated or its window cannot be created; the
// other methods test that pointer. bTitle switches on the grid's m_bTableTitle.
int CTableDlg::CreateGrid(int bTitle) {
  CRect client;
  GetClientRect(&client);
  // Places as at 96 DPI, in the current scale: the grid below the two bars
  // (wherever they end), the strip of 绘制 and 取消 under it.
  const auto at = [](int logical) { return ZkScreenFromLogical(logical); };
  // The 46 is only the least distance: if the format bar ends lower, its bottom edge counts. At 96
  // DPI with a client area 400 high and bars ending at 56, the grid runs from 56 to 375 and the
  // buttons from 377 to 399.
  int top = client.top + at(46);
  if (m_wndFormatBar.GetSafeHwnd()) {
    CRect bars;
    m_wndFormatBar.GetWindowRect(&bars);
    ScreenToClient(&bars);
    top = std::max<int>(top, bars.bottom);
  }
  CRect rc(client.left, top, client.right, client.bottom - at(25));
  try {
    m_pGridCtrl = new CGridCtrl;
  } catch (...) {
    m_pGridCtrl = NULL;
    return 0;
  }
  if (!m_pGridCtrl->Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
    delete m_pGridCtrl;
    m_pGridCtrl = NULL;
    return 0;
  }
  m_pGridCtrl->SetEditable(TRUE);
  m_pGridCtrl->EnableDragAndDrop(TRUE);
  m_pGridCtrl->EnableTitleTips(FALSE);
  if (bTitle) m_pGridCtrl->m_bTableTitle = 1;
  m_pGridCtrl->m_dZoom = m_dZoom;
  // 绘制 covers the span from 230 to 150 units left of the right edge and 取消 the one from 120 to 40,
  // which leaves 30 between them. OnGetMinMaxInfo measures this same gap again.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->MoveWindow(client.right - at(230), client.bottom - at(23), at(80), at(22));
  if (CWnd* cancel = GetDlgItem(IDCANCEL))
    cancel->MoveWindow(client.right - at(120), client.bottom - at(23), at(80), at(22));
  return 1;
}

// Shows m_cTable from scratch, both at the first opening and when a live editor is given another
// table. The grid must exist before OnInitToolBarMenu, which sets its resizing and reads
// m_bTurnText for the state of button 32866. KeepAsFilled comes last, so the fresh content counts
// as unchanged.
int CTableDlg::initDialog() {
  if (m_pGridCtrl) m_pGridCtrl->DeleteAllItems();
  else if (!CreateGrid(1)) return 0;
  CDataFile file(MKGlobeInfo()->GetSettFile());
  m_pGridCtrl->m_bTurnText = file.GetData(kTurnSection, kTurnKey, m_pGridCtrl->m_bTurnText);
  OnInitToolBarMenu();
  m_cTable.ReviseParam();
  UpdateViewFromData(m_cTable);
  KeepAsFilled();
  return 1;
}

// --- tool bars and menu ---------------------------------------------------------------------------------
void CTableDlg::SetButtons(CMainToolBar& bar, const UINT (*entries)[3], int count) {
  for (int i = 0; i < count; i++) bar.SetButtonInfo(i, entries[i][0], entries[i][1], (int)entries[i][2]);
}

// Lays out both bars and greys the menu for the current m_bCompleteTable. It only rewrites entries
// that the bars already have, so it can run again at each change of that flag. Returns early,
// still with 1, when the bars do not exist.
int CTableDlg::OnInitToolBarMenu() {
  if (!m_wndToolBar.GetSafeHwnd() || !m_wndFormatBar.GetSafeHwnd()) return 1;
  const int nm = (int)std::size(kMainIds), nf = (int)std::size(kFormatIds);
  // M and F make one entry each: id, style and the picture looked up in the resource order. A
  // button thus keeps its picture when it stands at another place than in the resource.
  auto M = [&](UINT id, UINT style) {
    return std::vector<UINT>{id, style, (UINT)ImageOf(kMainIds, nm, id)};
  };
  auto F = [&](UINT id, UINT style) {
    return std::vector<UINT>{id, style, (UINT)ImageOf(kFormatIds, nf, id)};
  };
  const std::vector<UINT> sep{0, TBBS_SEPARATOR, (UINT)kSeparator};
  // Pads the shorter layouts to the full number of entries: 22 and 5 make the 27 of the main bar,
  // 6 and 8 the 14 at the end of the format bar. Without the padding, buttons of the complete
  // layout would stay visible at the end.
  const std::vector<UINT> hidden{0, TBBS_SEPARATOR | TBBS_HIDDEN, 0};
  const std::vector<UINT> zoom{IDC_ZOOMBOX, TBBS_SEPARATOR, (UINT)kBoxWidth};
  std::vector<std::vector<UINT>> main;
  if (m_bCompleteTable) {
    main = {M(32830, TBBS_BUTTON), M(32831, TBBS_BUTTON), M(32872, TBBS_BUTTON), sep,
            M(32834, TBBS_BUTTON), sep, M(32873, TBBS_BUTTON), M(32874, TBBS_BUTTON), sep,
            M(32787, TBBS_BUTTON), M(32786, TBBS_BUTTON), M(32788, TBBS_BUTTON), sep,
            M(32878, TBBS_CHECKBOX), M(32879, TBBS_CHECKBOX), M(32887, TBBS_CHECKBOX), sep,
            M(32835, TBBS_BUTTON), M(32836, TBBS_BUTTON), M(32837, TBBS_BUTTON), sep, zoom, sep,
            M(32838, TBBS_BUTTON), M(32839, TBBS_BUTTON), sep, M(32841, TBBS_BUTTON)};
  } else {
    main = {M(32830, TBBS_BUTTON), M(32831, TBBS_BUTTON), M(32872, TBBS_BUTTON), sep,
            M(32834, TBBS_BUTTON), sep, M(32874, TBBS_BUTTON), sep,
            M(32786, TBBS_BUTTON), M(32788, TBBS_BUTTON), sep,
            M(32878, TBBS_CHECKBOX), M(32879, TBBS_CHECKBOX), M(32887, TBBS_CHECKBOX), sep,
            M(32835, TBBS_BUTTON), M(32836, TBBS_BUTTON), M(32837, TBBS_BUTTON), sep, zoom, sep,
            M(32841, TBBS_BUTTON), hidden, hidden, hidden, hidden, hidden};
  }
  for (int i = 0; i < (int)main.size() && i < m_wndToolBar.GetCount(); i++)
    m_wndToolBar.SetButtonInfo(i, main[i][0], main[i][1], (int)main[i][2]);
  // 21 and 19 are the places of the zoom entry in the two lists above. They must be recounted when
  // an entry before it is added or removed.
  if (CreateBoxOn(m_wndToolBar, m_bCompleteTable ? 21 : 19, IDC_ZOOMBOX)) {
    m_bWritingBox++;
    m_wndToolBar.m_wndComboBox.SetWindowText(Percent(ClampZoom(m_dZoom)));
    m_bWritingBox--;
  }
  m_wndToolBar.CreateToolTip();

  // The alignment buttons become check boxes and start unchecked; UpdateToolBarAlign checks them
  // for a cell later.
  for (UINT id : kHorz) m_wndFormatBar.SetButtonInfo(m_wndFormatBar.CommandToIndex(id), id, TBBS_CHECKBOX,
                                                     ImageOf(kFormatIds, nf, id));
  for (UINT id : kVert) m_wndFormatBar.SetButtonInfo(m_wndFormatBar.CommandToIndex(id), id, TBBS_CHECKBOX,
                                                     ImageOf(kFormatIds, nf, id));
  // Rewriting the entry replaces its style, so the checked state is carried over from the grid
  // here.
  const UINT turn = TBBS_CHECKBOX | ((m_pGridCtrl && m_pGridCtrl->m_bTurnText) ? TBBS_CHECKED : 0);
  std::vector<std::vector<UINT>> tail;
  if (m_bCompleteTable) {
    tail = {F(32864, TBBS_BUTTON), F(32865, TBBS_BUTTON), sep, F(32866, turn), F(32867, TBBS_BUTTON), sep,
            F(32801, TBBS_BUTTON), F(32802, TBBS_BUTTON), sep, F(32851, TBBS_BUTTON), sep, F(32871, TBBS_BUTTON),
            hidden, hidden};
  } else {
    tail = {F(32866, turn), F(32867, TBBS_BUTTON), sep, F(32851, TBBS_BUTTON), sep, F(32868, TBBS_BUTTON),
            hidden, hidden, hidden, hidden, hidden, hidden, hidden, hidden};
  }
  // 14 is the first entry after the size box and its separator. The entries before it are the same
  // in both layouts and are not rewritten here.
  for (int i = 0; i < (int)tail.size() && 14 + i < m_wndFormatBar.GetCount(); i++)
    m_wndFormatBar.SetButtonInfo(14 + i, tail[i][0], tail[i][1], (int)tail[i][2]);
  if (m_pGridCtrl) {
    // Dragging row and column borders changes the structure of the table, so it is allowed only
    // for a complete one, like the menu items in kStructureItems.
    m_pGridCtrl->SetRowResize(m_bCompleteTable ? TRUE : FALSE);
    m_pGridCtrl->SetColumnResize(m_bCompleteTable ? TRUE : FALSE);
  }

  SetMenuStrings();
  if (CMenu* menu = GetMenu()) {
    for (UINT id : kStructureItems)
      menu->EnableMenuItem(id, MF_BYCOMMAND | (m_bCompleteTable ? MF_ENABLED : MF_GRAYED));
    SetMenu(menu);
  }
  m_wndFormatBar.CreateToolTip();
  PlaceBars();
  return 1;
}

// Replaces the built-in captions with those of the current language. A key that has no text, or an
// empty one, leaves the caption as it was.
void CTableDlg::SetMenuStrings() {
  CMenu* menu = GetMenu();
  if (!menu) return;
  static const wchar_t* const popups[] = {L"IDS_MENU_FILE",   L"IDS_MENU_EDIT",  L"IDS_MENU_INSERT", L"IDS_MENU_FORMAT",
                                          L"IDS_MENU_IMAGE", L"IDS_MENU_TOOLS", L"IDS_MENU_HELP"};
  static const struct {
    UINT id;
    const wchar_t* key;
  } items[] = {{32830, L"IDS_MENUITEM_NEW"},        {32831, L"IDS_MENUITEM_OPEN"},
               {32834, L"IDS_MENUITEM_EDIT"},       {32872, L"IDS_MENUITEM_SAVE"},
               {32873, L"IDS_MENUITEM_EXCEL_IMPORT"}, {32874, L"IDS_MENUITEM_EXCEL_EXPORT"},
               {32840, L"IDS_MENUITEM_CLOSE"},      {32795, L"IDS_MENUITEM_CUT"},
               {32796, L"IDS_MENUITEM_COPY"},       {32797, L"IDS_MENUITEM_PASTE"},
               {32803, L"IDS_MENUITEM_DEL_ROW"},    {32804, L"IDS_MENUITEM_DEL_COL"},
               {32838, L"IDS_MENUITEM_H_FLIP"},     {32839, L"IDS_MENUITEM_V_FLIP"},
               {32799, L"IDS_MENUITEM_IN_ROW"},     {32807, L"IDS_MENUITEM_IN_B_ROW"},
               {32800, L"IDS_MENUITEM_IN_COL"},     {32810, L"IDS_MENUITEM_IN_B_COL"},
               {32801, L"IDS_MENUITEM_ROWH"},       {32802, L"IDS_MENUITEM_COLW"},
               {32835, L"IDS_MENUITEM_IMAGE_SELECT"}, {32836, L"IDS_MENUITEM_IMAGE_DRAW"},
               {32837, L"IDS_MENUITEM_IMAGE_DELETE"}, {32867, L"IDS_MENUITEM_TURN"},
               {32787, L"IDS_MENUITEM_TITLE_INS"},  {32786, L"IDS_MENUITEM_TITLE_ADD"},
               {32788, L"IDS_MENUITEM_TITLE_MAN"}};
  CLanguage& lang = MKGlobeInfo()->m_Language;
  // Popups have no command id, so they are changed by position, and the submenu's handle is passed
  // again so that the popup keeps its items.
  for (int i = 0; i < (int)std::size(popups) && i < (int)menu->GetMenuItemCount(); i++) {
    CString text;
    CMenu* sub = menu->GetSubMenu(i);
    if (sub && lang.LoadStringW(popups[i], text) && !text.IsEmpty())
      menu->ModifyMenu(i, MF_BYPOSITION | MF_STRING | MF_POPUP, (UINT_PTR)sub->m_hMenu, text);
  }
  for (const auto& item : items) {
    CString text;
    if (!lang.LoadStringW(item.key, text) || text.IsEmpty()) continue;
    // The files write the tab before an item's keys as "\t", as resource scripts do.
    text.Replace(L"\\t", L"\t");
    // Keep the greyed state across the change of caption.
    const UINT state = menu->GetMenuState(item.id, MF_BYCOMMAND);
    // GetMenuState gives -1 for an id that is not in the menu. Taken as flags, it would read as
    // greyed, disabled and checked at once.
    if (state == (UINT)-1) continue;
    menu->ModifyMenu(item.id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), item.id,
                     text);
  }
}

// Fills a tip from the string registered under the button's id. Returning FALSE, for id 0 or a
// missing string, leaves the request to other handlers.
BOOL CTableDlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  NMTTDISPINFOW* tt = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
  const UINT id = (UINT)pNMHDR->idFrom;
  if (id == 0) return FALSE;
  CString text;
  {
    CMKResource resource;
    text.LoadString(id);
  }
  if (text.IsEmpty()) return FALSE;
  // In the MFC convention, the text before a line break is for the status bar and the text after
  // it for the tip. A string without a break is shown whole.
  const int nl = text.Find(L'\n');
  if (nl >= 0) text = text.Mid(nl + 1);
  // wcsncpy writes no end mark when the text fills the space it is given, so one place is held
  // back and the last character is set to 0. Longer tips are cut.
  wcsncpy(tt->szText, text, std::size(tt->szText) - 1);
  tt->szText[std::size(tt->szText) - 1] = 0;
  tt->lpszText = tt->szText;
  *pResult = 0;
  return TRUE;
}

// Marks the kind of the selection's top left cell just before a popup opens. Any kind other than
// picture and formula counts as text; with no selection or no cell, kind stays -1 and all three
// marks are cleared.
void CTableDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  CResizingDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  if (bSysMenu || !pPopupMenu) return;
  int kind = -1;
  CCellRange range;
  if (Selection(range))
    if (CGridCellBase* cell = m_pGridCtrl->GetCell(range.GetMinRow(), range.GetMinCol())) kind = cell->GetType();
  const struct {
    UINT id;
    bool on;
  } marks[] = {{32878, kind >= 0 && kind != GVK_IMAGE && kind != GVK_FORMULA},
               {32879, kind == GVK_IMAGE},
               {32887, kind == GVK_FORMULA}};
  for (const auto& m : marks) pPopupMenu->CheckMenuItem(m.id, MF_BYCOMMAND | (m.on ? MF_CHECKED : MF_UNCHECKED));
}

// --- views ---------------------------------------------------------------------------------------------
void CTableDlg::UpdateViewFromData(CTableParam& table) {
  if (!m_pGridCtrl && !CreateGrid(0)) return;
  table.ReviseParam();
  m_pGridCtrl->m_dZoom = m_dZoom;
  m_pGridCtrl->UpdateViewFromData(table);
  m_cKept.Keep(m_pGridCtrl, table);
}

void CTableDlg::UpdateDataFromView(CTableParam& table) {
  if (m_pGridCtrl) m_pGridCtrl->UpdateDataFromView(table);
}

void CTableDlg::UpdateDataFromSelectView(CTableParam& table) {
  if (m_pGridCtrl) m_pGridCtrl->UpdateDataFromSelectView(table);
}

int CTableDlg::Selection(CCellRange& range) { return CTableGridEdit::Selection(m_pGridCtrl, range); }

void CTableDlg::Repaint() {
  if (m_pGridCtrl && ::IsWindow(m_pGridCtrl->m_hWnd)) m_pGridCtrl->Invalidate();
}

void CTableDlg::ShowTable(CTableParam& table) {
  table.ReviseParam();
  UpdateViewFromData(table);
}

// Turns each selected cell into a picture cell, text cells included, and gives each its own copy
// of the setup. Reached from outside through CTableEditors::SetCellImage.
void CTableDlg::UpdateCellPreviewImage(ImageSetup& image) {
  CCellRange range;
  if (!Selection(range)) return;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      CGridCellBase* cell = m_pGridCtrl->GetCell(r, c);
      if (!cell) continue;
      cell->SetType(GVK_IMAGE);
      ImageSetup copy = image;
      cell->SetPreImage(copy);
    }
  Repaint();
  UpdateToolBarTextOrImage(GVK_IMAGE);
}

// The kind must be set before DoModal: OnInitDialog picks the button text by it, OnOK and
// CloseEditor end the dialog by it, and PostNcDestroy leaves the object to its caller because of
// it.
int CTableDlg::OpenDlgDoModal() {
  CMKResource resource;
  m_nWindowKind = KIND_MODAL;
  return (int)DoModal();
}

// --- tool bar state --------------------------------------------------------------------------------------
namespace table_dlg {
// Makes independent check boxes act as one group: the button whose id is checked gets the mark and
// the others lose it. Ids missing from the bar are passed over.
void CheckOne(CMainToolBar& bar, const UINT* ids, int n, UINT checked) {
  for (int i = 0; i < n; i++) {
    const int index = bar.CommandToIndex(ids[i]);
    if (index >= 0) bar.SetButtonStyle(index, TBBS_CHECKBOX | (ids[i] == checked ? TBBS_CHECKED : 0));
  }
}
}  // namespace table_dlg

void CTableDlg::UpdateToolBarAlign(int nHorz, int nVert) {
  if (!m_wndFormatBar.GetSafeHwnd()) return;
  // 0 and 2 stand for the two ends and any other value for the centre. For example, nHorz 2 checks
  // 32859 and nVert 1 checks 32861.
  CheckOne(m_wndFormatBar, kHorz, 3, nHorz == 0 ? 32857 : nHorz == 2 ? 32859 : 32858);
  CheckOne(m_wndFormatBar, kVert, 3, nVert == 0 ? 32860 : nVert == 2 ? 32862 : 32861);
}

void CTableDlg::UpdateToolBarTextSize(double dHeight) {
  m_bWritingBox++;
  CTableGridEdit::ShowTextHeights(m_wndFormatBar.m_wndComboBox, dHeight);
  m_bWritingBox--;
  // Tells OnSizeBox to read the number as a text height. UpdateToolBarImageScale sets 1, and the
  // same number is then a picture scale. The mode must change together with the list shown in the
  // box.
  m_nSizeBoxMode = 0;
  Repaint();
}

void CTableDlg::UpdateToolBarImageScale(double dScale) {
  m_bWritingBox++;
  CTableGridEdit::ShowImageScales(m_wndFormatBar.m_wndComboBox, dScale);
  m_bWritingBox--;
  m_nSizeBoxMode = 1;
  Repaint();
}

void CTableDlg::UpdateToolBarTextOrImage(int nKind) {
  if (!m_wndToolBar.GetSafeHwnd()) return;
  // The place of 32878 in the two main layouts, with 32879 and 32887 right after it. Like the
  // places of the zoom box, it depends on the entries listed in OnInitToolBarMenu.
  const int first = m_bCompleteTable ? 13 : 11;
  const int checked = nKind == GVK_IMAGE ? 1 : nKind == GVK_FORMULA ? 2 : 0;
  for (int i = 0; i < 3; i++)
    m_wndToolBar.SetButtonStyle(first + i, TBBS_CHECKBOX | (i == checked ? TBBS_CHECKED : 0));
}

// Makes the bars follow the cell named in the notification: alignment, then the size box as text
// height or picture scale, then the kind buttons. A position without a cell leaves the bars as
// they are.
void CTableDlg::OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NM_GRIDVIEW* item = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  CGridCellBase* cell = m_pGridCtrl ? m_pGridCtrl->GetCell(item->iRow, item->iColumn) : NULL;
  if (!cell) return;
  int h = 1, v = 1;
  CWndOpr::TurnDlgAlignToCad(cell->GetFormat(), h, v);
  UpdateToolBarAlign(h, v);
  const int kind = cell->GetType();
  if (kind == GVK_IMAGE) UpdateToolBarImageScale(cell->GetPreImage().m_dScale);
  else UpdateToolBarTextSize(cell->GetTextHeight());
  UpdateToolBarTextOrImage(kind);
}

// --- boxes ---------------------------------------------------------------------------------------------
void CTableDlg::OnSizeBox() {
  CCellRange range;
  if (m_bWritingBox || !m_wndFormatBar.m_wndComboBox.GetSafeHwnd() || !Selection(range)) return;
  CTableGridEdit::SizeCells(m_pGridCtrl, range, m_nSizeBoxMode == 1, _wtof(BoxText(m_wndFormatBar.m_wndComboBox)),
                            m_dZoom);
  Repaint();
}

// Changes the zoom by reading the table out of the grid and filling the grid again. The reading
// must come before m_dZoom changes, because the sizes in the grid are pixels at the old zoom.
// Typing passes 0 for bRewrite, so the half-typed text stays as it is.
void CTableDlg::ApplyZoom(int bRewrite) {
  CComboBox& box = m_wndToolBar.m_wndComboBox;
  if (m_bWritingBox || !box.GetSafeHwnd() || !m_pGridCtrl) return;
  CTableParam table;
  UpdateDataFromView(table);
  m_cKept.Take(m_pGridCtrl, table);
  // The conversion stops at the percent sign, so 150% gives 150 and then 1.5. Empty text gives 0,
  // which leaves it to ClampZoom to find a usable zoom.
  m_dZoom = ClampZoom(_wtof(BoxText(box)) / 100);
  if (bRewrite) {
    m_bWritingBox++;
    box.SetWindowText(Percent(m_dZoom));
    m_bWritingBox--;
  }
  UpdateViewFromData(table);
}

void CTableDlg::OnZoomChanged() { ApplyZoom(1); }
void CTableDlg::OnZoomEdited() { ApplyZoom(0); }

// --- cell commands ---------------------------------------------------------------------------------------
void CTableDlg::SetAlign(int nHorz, int nVert) {
  CCellRange range;
  int h = 1, v = 1;
  if (Selection(range)) CTableGridEdit::AlignCells(m_pGridCtrl, range, nHorz, nVert, h, v);
  if (nHorz >= 0) h = nHorz;
  if (nVert >= 0) v = nVert;
  Repaint();
  UpdateToolBarAlign(h, v);
}

void CTableDlg::OnAlign(UINT nID) {
  // The ids of each group follow one another, so subtracting the first gives the alignment: 32859
  // becomes horizontal 2 and 32861 vertical 1. The -1 leaves the other direction alone.
  if (nID <= 32859) SetAlign((int)(nID - 32857), -1);
  else SetAlign(-1, (int)(nID - 32860));
}

void CTableDlg::SetKind(int nKind) {
  CCellRange range;
  if (!Selection(range)) return;
  CTableGridEdit::SetCellsKind(m_pGridCtrl, range, nKind);
  Repaint();
  UpdateToolBarTextOrImage(nKind);
}

void CTableDlg::OnKind0() { SetKind(GVK_TEXT); }
void CTableDlg::OnKind1() { SetKind(GVK_IMAGE); }
void CTableDlg::OnKind6() { SetKind(GVK_FORMULA); }

// Clears the pictures of the selected cells and makes all of the cells text, even those that held
// a formula.
void CTableDlg::OnImageDelete() {
  CCellRange range;
  if (!Selection(range)) return;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      CGridCellBase* cell = m_pGridCtrl->GetCell(r, c);
      if (!cell) continue;
      ImageSetup picture = cell->GetPreImage();
      picture.Reset();
      cell->SetPreImage(picture);
      cell->SetType(GVK_TEXT);
    }
  Repaint();
  UpdateToolBarTextOrImage(GVK_TEXT);
}

void CTableDlg::OnCut() {
  if (m_pGridCtrl) m_pGridCtrl->OnEditCut();
}
void CTableDlg::OnCopy() {
  if (m_pGridCtrl) m_pGridCtrl->OnEditCopy();
}
void CTableDlg::OnPaste() {
  if (m_pGridCtrl) m_pGridCtrl->OnEditPaste();
}
void CTableDlg::OnMerge() {
  if (m_pGridCtrl) m_pGridCtrl->MergeSelectedCells();
}
void CTableDlg::OnUnmerge() {
  if (m_pGridCtrl) m_pGridCtrl->UnMergeSelectedCells();
}

// Switches only the grid's own flag and the button. The setting is written to the settings file in
// OnOK, so a switch made before 取消 is not kept for the next editor.
void CTableDlg::OnTurnSwitch() {
  if (!m_pGridCtrl) return;
  m_pGridCtrl->m_bTurnText = !m_pGridCtrl->m_bTurnText;
  const int index = m_wndFormatBar.CommandToIndex(32866);
  if (index >= 0) m_wndFormatBar.SetButtonStyle(index, TBBS_CHECKBOX | (m_pGridCtrl->m_bTurnText ? TBBS_CHECKED : 0));
}

void CTableDlg::OnTurnText() {
  CDlgTurnText dlg(this);
  dlg.OpenDlgDoModal();
}

// Changes the layout and unlocks the structure commands. The grid's content is not filled again,
// so edits made so far stay.
void CTableDlg::OnToComplete() {
  CMKResource resource;
  m_bCompleteTable = 1;
  OnInitToolBarMenu();
}

void CTableDlg::OnNumber() {}

// --- rows and columns ----------------------------------------------------------------------------------
void CTableDlg::InsertLines(int bRows, int bAfter) {
  CCellRange range;
  if (Selection(range)) CTableGridEdit::InsertLines(m_pGridCtrl, range, bRows, bAfter);
}

void CTableDlg::OnInRow() { InsertLines(1, 0); }
void CTableDlg::OnInBRow() { InsertLines(1, 1); }
void CTableDlg::OnInCol() { InsertLines(0, 0); }
void CTableDlg::OnInBCol() { InsertLines(0, 1); }

void CTableDlg::DeleteLines(int bRows) {
  CCellRange range;
  if (Selection(range)) CTableGridEdit::DeleteLines(m_pGridCtrl, range, bRows);
}

void CTableDlg::OnDelRow() { DeleteLines(1); }
void CTableDlg::OnDelCol() { DeleteLines(0); }

// Asks for one size and gives it to all selected rows or columns. The box starts with the size of
// the first of them; the others may differ until OK makes them equal.
void CTableDlg::InputSize(int bColumn) {
  CCellRange range;
  if (!Selection(range)) return;
  const int first = bColumn ? range.GetMinCol() : range.GetMinRow();
  const int last = bColumn ? range.GetMaxCol() : range.GetMaxRow();
  const int count = bColumn ? m_pGridCtrl->GetColumnCount() : m_pGridCtrl->GetRowCount();
  // The selection is checked against the grid's present size, since the first line is read and all
  // of them are set by index below.
  if (first < 0 || last < first || last >= count) return;
  // One table unit is 5 pixels at 100%. At zoom 1.5 the unit is 7.5 pixels: a column of 150 pixels
  // is offered as 20, and an answer of 30 sets 225. Both conversions drop the fraction.
  const double unit = m_dZoom * 5;
  const int pixels = bColumn ? m_pGridCtrl->GetColumnWidth(first, 1) : m_pGridCtrl->GetRowHeight(first, 1);
  CSetupRowColDlg dlg(this);
  dlg.m_nMode = bColumn ? 1 : 0;
  dlg.m_sLabel = bColumn ? L"输入列宽:" : L"输入行高:";
  dlg.m_nValue = (int)(pixels / unit);
  INT_PTR answer;
  {
    CMKResource resource;
    answer = dlg.DoModal();
  }
  if (answer == IDOK) {
    const int size = (int)(unit * dlg.m_nValue);
    for (int i = first; i <= last; i++) {
      if (bColumn) m_pGridCtrl->SetColumnWidth(i, size);
      else m_pGridCtrl->SetRowHeight(i, size);
    }
  }
  Repaint();
}

void CTableDlg::OnRowHeight() { InputSize(0); }
void CTableDlg::OnColWidth() { InputSize(1); }

// Mirrors the data in a table of its own and then shows that. Editing ends first so that text
// still being typed is turned as well, and the grid's merges are undone before it is filled again.
// The kept table is not renewed, so the result is compared with the old one at close.
void CTableDlg::Flip(int bHorz) {
  if (!m_pGridCtrl) return;
  m_pGridCtrl->EndEditing();
  CTableParam table;
  UpdateDataFromView(table);
  m_pGridCtrl->SelectAllCells();
  m_pGridCtrl->UnMergeSelectedCells();
  if (bHorz) table.TurnHorData();
  else table.TurnVerData();
  ShowTable(table);
}

void CTableDlg::OnHFlip() { Flip(1); }
void CTableDlg::OnVFlip() { Flip(0); }

// Exchanges the shown table with the last one held in MKGlobeInfo. The shown one is read before
// the merges are undone and stored only at the end, so using the command again brings it back as
// long as it has rows and cells.
void CTableDlg::OnAutoSaveSwap() {
  if (!m_pGridCtrl) return;
  CTableParam shown;
  UpdateDataFromView(shown);
  m_pGridCtrl->SelectAllCells();
  m_pGridCtrl->UnMergeSelectedCells();
  CTableParam last = MKGlobeInfo()->m_cTable;
  // With nothing held in memory, the table that OnOK last wrote to the automatic save file is used
  // instead.
  if (last.nRow <= 0 || last.GetSize() == 0) last.LoadFile(AutoSaveFile());
  ShowTable(last);
  MKGlobeInfo()->m_cTable = shown;
}

// --- commands that reach the drawing or files ----------------------------------------------------------------
int CTableDlg::HasDocument() { return acDocManager && acDocManager->curDocument() ? 1 : 0; }

// The old table is settled in MayClose before the new one is chosen, so choosing 取消 there keeps
// everything. After OK the Excel link is dropped, as the new table does not come from that
// workbook, and initDialog shows the table and makes it the new starting point.
void CTableDlg::OnNew() {
  if (!HasDocument()) return;
  // The table shown goes: a changed one is asked about first, as at the close.
  if (!MayClose()) return;
  CTableInitDlg dlg(this);
  INT_PTR answer;
  {
    CMKResource resource;
    answer = dlg.DoModal();
  }
  if (answer != IDOK) return;
  m_cLink.Reset();
  m_cTable = static_cast<CTableParam&>(dlg.m_cTitle);
  m_nTableSource = dlg.m_bTitle;
  initDialog();
  MKActivateAcad();
}

void CTableDlg::OnOpen() {
  if (!MayClose()) return;
  CFileDialog dlg(TRUE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  if (dlg.DoModal() != IDOK) return;
  const CString path = dlg.GetPathName();
  // Loaded into a local table first, so a file that cannot be read changes neither the grid nor
  // the Excel link. m_cTable is not set here; OnOK reads it from the grid.
  CTableParam table;
  if (!table.LoadFile(path)) {
    // Not a table file (or unreadable): said, and the shown table stays.
    CString text;
    text.Format(MKText(L"IDS_FILE_NOT_TABLE", L"无法读取表格文件: %s"), (LPCWSTR)path);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return;
  }
  m_cLink.Reset();
  UpdateViewFromData(table);
  m_nTableSource = SOURCE_FILE;
  KeepAsFilled();
}

void CTableDlg::OnSave() { SaveTable(); }

// Returns 1 only when the file has been written; a cancelled file dialog and a failed write both
// give 0. MayClose passes this on as its own answer, so that a table which was not saved is not
// dropped.
int CTableDlg::SaveTable() {
  CFileDialog dlg(FALSE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  if (dlg.DoModal() != IDOK) return 0;
  if (m_pGridCtrl) m_pGridCtrl->EndEditing();
  CTableParam table;
  UpdateDataFromView(table);
  const CString path = dlg.GetPathName();
  if (!table.SaveFile(path)) {
    // Said, and the table stays unsaved: a close waiting for this save keeps the window.
    CString text;
    text.Format(MKText(L"IDS_FILE_NOT_SAVED", L"无法保存表格文件: %s"), (LPCWSTR)path);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return 0;
  }
  // The saved content becomes what later changes are measured against, which also clears
  // m_bKeptNowhere.
  KeepAsFilled();
  return 1;
}

void CTableDlg::OnEdit() {
  if (HasDocument()) CAcOpr::ExecuteCommand(L"MK_EDIT");
}

void CTableDlg::OnExcelImport() {
  if (HasDocument()) CAcOpr::ExecuteCommand(L"MK_EXCEL_IMPORT");
}

void CTableDlg::OnExcelExport() {
  // This window's own grid: an editor opened for another module exports its table.
  if (!HasDocument() || !m_pGridCtrl) return;
  CTableParam table;
  UpdateDataFromView(table);
  table.ReviseParam();
  CTableParam::WriteExcelFile(table);
}

void CTableDlg::OnImageSelect() {
  if (HasDocument()) CAcOpr::ExecuteCommand(L"MK_IMAGE_SELECT");
}

// Starts the drawing command once if at least one selected cell is a picture. The command is given
// no cell, so the search stops at the first hit.
void CTableDlg::OnImageDraw() {
  CCellRange range;
  if (!HasDocument() || !Selection(range)) return;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      CGridCellBase* cell = m_pGridCtrl->GetCell(r, c);
      if (cell && cell->GetType() == GVK_IMAGE) {
        CAcOpr::ExecuteCommand(L"MK_IMAGE_DRAW");
        return;
      }
    }
}

// Saves the selected part of the grid as a header file, named by the user in the dialog.
void CTableDlg::OnTitleAdd() {
  CMKResource resource;
  CTableParam table;
  UpdateDataFromSelectView(table);
  table.ReviseParam();
  CTitleAddDlg dlg(this);
  // Assigning through the base class copies the table part only and leaves the other members of
  // the title as the dialog's constructor set them.
  static_cast<CTableParam&>(dlg.m_cTitle) = table;
  if (dlg.DoModal() != IDOK) return;
  dlg.m_cTitle.SaveFile(STDGlobeInfo()->GetLTablePath() + dlg.m_cTitle.sTitleName + L".mkt");
}

void CTableDlg::OnTitleInsert() {
  CMKResource resource;
  if (m_pGridCtrl) m_pGridCtrl->EndEditing();
  CTableInitDlg dlg(this);
  dlg.m_sCaption = L"插入表头";
  if (dlg.DoModal() != IDOK) return;
  CTableParam table;
  // The dialog gives either a stored header or just dimensions. In the second case a single row
  // height and a single column width are added, whatever the number of rows and columns, and
  // ShowTable runs ReviseParam before the grid gets the table.
  if (dlg.m_bTitle) {
    table = static_cast<CTableParam&>(dlg.m_cTitle);
  } else {
    table.nRow = dlg.m_nRows;
    table.nCol = dlg.m_nCols;
    table.arRowHeight.Add(dlg.m_nRowHeight);
    table.arColWidth.Add(dlg.m_nColWidth);
  }
  ShowTable(table);
}

void CTableDlg::OnTitleManage() {
  CMKResource resource;
  CTableHeaderMangerDlg dlg(this);
  dlg.m_bHideOK = 1;
  dlg.DoModal();
}

void CTableDlg::OnHelp() { STDGlobeInfo()->GetHelpFile(0); }

BOOL CTableDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// AutoCAD sends this to modeless windows to ask whether they want to keep the keyboard. Without
// the 1 it would take the focus back while the user is typing in the grid.
LRESULT CTableDlg::onAcadKeepFocus(WPARAM, LPARAM) { return 1; }

BOOL CTableDlg::PreTranslateMessage(MSG* pMsg) {
  // Esc and Enter go to the focused control: neither closes the editor.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    // The message has already been sent on, so it must not reach the base class, where dialog
    // handling would turn Enter into IDOK and Esc into IDCANCEL.
    return TRUE;
  }
  return CResizingDialog::PreTranslateMessage(pMsg);
}

// --- OK, close and destruction ---------------------------------------------------------------------------
void CTableDlg::OnOK() {
  CMKGlobeInfo* info = MKGlobeInfo();
  if (m_pGridCtrl) {
    // A cell still being typed into goes with the table.
    m_pGridCtrl->EndEditing();
    CDataFile file(info->GetSettFile());
    file.SetData(kTurnSection, kTurnKey, m_pGridCtrl->m_bTurnText);
  }
  UpdateDataFromView(m_cTable);
  m_cTable.SaveFile(AutoSaveFile());
  info->m_cTable = m_cTable;
  // Handed on (to the drawing, the caller or the module asking): nothing to ask at close.
  if (m_nWindowKind != KIND_MODULE || HasDocument()) KeepAsFilled();
  if (m_nWindowKind == KIND_MODAL) {
    EndDialog(IDOK);
  } else if (m_nWindowKind == KIND_REGISTERED) {
    // The table and its flag must be set before DestroyWindow, because OnDestroy runs the close
    // command and then clears the flag.
    info->m_cRetTable = m_cTable;
    info->m_bRetTable = 1;
    DestroyWindow();
  } else if (HasDocument()) {
    // Hidden and not destroyed, so MKEditor still finds this editor and its table. A table picked
    // from the drawing goes to the edit command, others to the draw command.
    ShowWindow(SW_HIDE);
    CAcOpr::ExecuteCommand(m_nTableSource == SOURCE_PICKED ? L"MK_TABLE_EDIT" : L"MK_TABLE_DRAW");
  }
}

void CTableDlg::CloseEditor() {
  // With the command emptied, OnDestroy runs nothing for a registered editor that is closed
  // without OK.
  m_sCloseCommand.Empty();
  if (m_nWindowKind == KIND_MODAL) EndDialog(IDCANCEL);
  else DestroyWindow();
}

// The Cancel button drops the table; the window's close (the window
// manager's, Alt+F4, 关闭) asks first, as the host's end does.
void CTableDlg::OnCancel() { CloseEditor(); }
void CTableDlg::OnClose() {
  if (MayClose()) CloseEditor();
}
void CTableDlg::OnMenuClose() { OnClose(); }
// FALSE stops the end of the Windows session, so choosing 取消 at the question, or a save that
// fails, keeps the table.
BOOL CTableDlg::OnQueryEndSession() { return MayClose() ? TRUE : FALSE; }

// Reads the grid and applies Take to the result. KeepAsFilled and HoldsUnsavedTable both come
// through here, so the two tables they compare were made in the same way.
void CTableDlg::ShownTable(CTableParam& table) {
  if (!m_pGridCtrl) return;
  UpdateDataFromView(table);
  m_cKept.Take(m_pGridCtrl, table);
}

// Takes the starting point from the grid and not from the table it was filled with, so whatever
// the grid itself alters in a fill does not count as a change by the user.
void CTableDlg::KeepAsFilled() {
  m_cKeptTable = CTableParam();
  ShownTable(m_cKeptTable);
  m_bKeptNowhere = 0;
}

// Compares what the grid shows now with what KeepAsFilled stored. m_bKeptNowhere skips the
// comparison: a table just imported from Excel counts as unsaved even when nobody has touched it.
int CTableDlg::HoldsUnsavedTable() {
  if (!m_pGridCtrl || !::IsWindow(m_pGridCtrl->GetSafeHwnd())) return 0;
  // A cell being typed into counts with what it shows.
  m_pGridCtrl->EndEditing();
  if (m_bKeptNowhere) return 1;
  CTableParam now;
  ShownTable(now);
  return now == m_cKeptTable ? 0 : 1;
}

// Returns 1 when the shown table may be dropped. 是 depends on the save succeeding, 否 gives it up,
// and 取消, Esc or a closed box means 0. Callers have to ask before they change anything.
int CTableDlg::MayClose() {
  if (!HoldsUnsavedTable()) return 1;
  // The table asked about is shown while asked.
  if (IsIconic() || !IsWindowVisible()) ShowWindow(SW_RESTORE);
  switch (MessageBox(kUnsaved, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // A save that did not happen keeps the window and the table.
      return SaveTable();
    case IDNO:
      return 1;
    default:
      return 0;
  }
}

void CTableDlg::OnSize(UINT nType, int cx, int cy) {
  CWndOpr::AcMinimizedDialog(this, nType);
  // Windows reports 0 by 0 for a minimised window. The base class then gets 180 by 180, so its
  // layout is never worked out from a size near zero.
  CResizingDialog::OnSize(nType, std::max(cx, 180), std::max(cy, 180));
  if (nType != SIZE_MINIMIZED) PlaceBars();
}

// No smaller than what its tool bars need (each says so: every button
// whole), a row of the grid under its fixed row with its scroll bar, and the
// strip of 绘制 and 取消 as the layout keeps it below the grid and from the
// right edge: the window manager's drag never cuts an icon or a button
// away. The layout, not the size it opened at, is the bound: the grid scrolls.
void CTableDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  // Windows sends this message while the window is still being created, before the bars exist. The
  // default limits apply until then.
  if (!m_wndToolBar.GetSafeHwnd() || !m_wndFormatBar.GetSafeHwnd()) return;
  const CSize main = ZkLeastSizeOf(m_wndToolBar.m_hWnd);
  const CSize format = ZkLeastSizeOf(m_wndFormatBar.m_hWnd);
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  int cx = std::max(main.cx, format.cx);
  int cy = main.cy + format.cy;
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (m_pGridCtrl && m_pGridCtrl->GetSafeHwnd() && ok && cancel) {
    CRect grid, draw, drop;
    m_pGridCtrl->GetWindowRect(&grid);
    ok->GetWindowRect(&draw);
    cancel->GetWindowRect(&drop);
    ScreenToClient(&grid);
    ScreenToClient(&draw);
    ScreenToClient(&drop);
    // At least two scroll bar heights are kept for rows. With more than one row the fixed row and
    // the one below it are measured; with a single row its height is counted twice.
    int rows = 2 * GetSystemMetrics(SM_CYHSCROLL);
    const int count = m_pGridCtrl->GetRowCount();
    if (count > 0) rows = std::max(rows, m_pGridCtrl->GetRowHeight(0) + m_pGridCtrl->GetRowHeight(count > 1 ? 1 : 0));
    // 绘制 and 取消 with room before 绘制 as between them; the grid's top as
    // laid out (below the bars) and the strip under it
    cx = std::max<int>(cx, client.right - draw.left + std::max<int>(0, drop.left - draw.right));
    const int strip = std::max<int>(0, client.bottom - grid.bottom);
    cy = std::max<int>(cy, grid.top) + rows + GetSystemMetrics(SM_CYHSCROLL) + strip;
  }
  // The sizes so far are for the client area, while the limit is for the whole window, so the
  // present width of frame and borders is added. A larger limit that is already set stays.
  lpMMI->ptMinTrackSize.x = std::max<LONG>(lpMMI->ptMinTrackSize.x, cx + window.Width() - client.Width());
  lpMMI->ptMinTrackSize.y = std::max<LONG>(lpMMI->ptMinTrackSize.y, cy + window.Height() - client.Height());
}

// Keeps the zoom for the next editor. For a registered editor the close command is started first,
// and only then are the returned-table flag cleared and the name released.
void CTableDlg::OnDestroy() {
  CDataFile file(MKGlobeInfo()->GetSettFile());
  file.SetData(kZoomSection, kZoomKey, m_dZoom);
  CResizingDialog::OnDestroy();
  if (m_nWindowKind == KIND_REGISTERED) {
    if (!m_sCloseCommand.IsEmpty()) CAcOpr::ExecuteCommand(m_sCloseCommand);
    MKGlobeInfo()->m_bRetTable = 0;
    STDGlobeInfo()->WndRemoveKey(L"TableDialog", m_sRegName);
  }
}

// Last call for the window. A modal editor belongs to its caller; the others were made with new
// and delete themselves here, so nothing may touch the object afterwards. The shared pointer is
// cleared only if it names this editor, as a registered editor can end while the module's own is
// open.
void CTableDlg::PostNcDestroy() {
  CResizingDialog::PostNcDestroy();
  Live().erase(this);
  if (m_nWindowKind == KIND_MODAL) return;
  if (MKGlobeInfo()->m_pTableDlg == this) MKGlobeInfo()->m_pTableDlg = NULL;
  delete this;
}

// --- the module's commands --------------------------------------------------------------------------------
CTableDlg* MKEditor() {
  CTableDlg* dlg = MKGlobeInfo()->m_pTableDlg;
  return dlg && ::IsWindow(dlg->GetSafeHwnd()) ? dlg : NULL;
}

namespace table_dlg {

CWnd* AcadFrame() { return acedGetAcadFrame(); }

// A new module editor with table, made under AutoCAD's frame and shown.
CTableDlg* CreateEditor(const CTableParam& table, const CLinkExcelInfo* link, int source, int complete) {
  // All members are set before Create, because Create runs OnInitDialog, which already fills the
  // grid from them. A negative complete keeps the constructor's value of 1.
  CTableDlg* dlg = new CTableDlg;
  dlg->m_cTable = table;
  if (link) dlg->m_cLink = *link;
  dlg->m_nTableSource = source;
  if (complete >= 0) dlg->m_bCompleteTable = complete;
  if (!dlg->Create(CTableDlg::IDD, AcadFrame())) {
    delete dlg;
    return NULL;
  }
  MKGlobeInfo()->m_pTableDlg = dlg;
  dlg->ShowWindow(SW_SHOW);
  return dlg;
}

// Lets other modules reach the editor through the CMKEditors interface, without knowing CTableDlg.
// Except for registered editors, the calls look the editor up through MKEditor each time, so they
// also work, with a plain default answer, when none is open.
class CTableEditors : public CMKEditors {
 public:
  int HasEditor() override { return MKEditor() ? 1 : 0; }

  int MayReplaceTable() override {
    CTableDlg* dlg = MKEditor();
    return dlg ? dlg->MayClose() : 1;
  }

  void OpenEditor() override {
    if (CTableDlg* dlg = MKEditor()) {
      dlg->ShowWindow(SW_RESTORE);
      return;
    }
    CTableParam table;
    // The table offered when no editor is open: 6 rows of height 5 and 6 columns of width 15. One
    // entry is added to each size list before ReviseParam runs.
    table.nRow = 6;
    table.nCol = 6;
    table.arRowHeight.Add(5.0);
    table.arColWidth.Add(15.0);
    table.ReviseParam();
    CreateEditor(table, NULL, CTableDlg::SOURCE_NEW, -1);
  }

  void NewTable() override {
    CTableInitDlg init(AcadFrame());
    if (init.DoModal() != IDOK) return;
    CTableDlg* dlg = MKEditor();
    if (!dlg) {
      dlg = CreateEditor(static_cast<CTableParam&>(init.m_cTitle), NULL, init.m_bTitle, -1);
      if (!dlg) return;
    } else {
      dlg->m_cTable = static_cast<CTableParam&>(init.m_cTitle);
      dlg->m_nTableSource = init.m_bTitle;
      dlg->initDialog();
    }
    CWndOpr::ShowDialog(dlg);
  }

  void ShowPicked(CTableParam& table, CLinkExcelInfo& link, int complete) override {
    MKEditorShow(table, &link, CTableDlg::SOURCE_PICKED, complete);
  }

  void MinimiseEditor() override {
    if (CTableDlg* dlg = MKEditor()) dlg->ShowWindow(SW_MINIMIZE);
  }

  void ImportExcel() override {
    // m_bKeptNowhere is set only after MKEditorShow returns, because filling the editor runs
    // KeepAsFilled, which clears it. The earlier returns leave an open editor untouched.
    if (!g_excelImport) return;
    CTableParam table;
    CLinkExcelInfo link;
    if (!g_excelImport(table, link)) return;
    // Read from a workbook, the table is nowhere else as a table yet.
    if (CTableDlg* dlg = MKEditorShow(table, &link, CTableDlg::SOURCE_FILE, -1)) dlg->m_bKeptNowhere = 1;
  }

  int EditorTable(CTableParam& table) override {
    CTableDlg* dlg = MKEditor();
    if (!dlg) return 0;
    dlg->UpdateDataFromView(table);
    return 1;
  }

  int EditorLink(CLinkExcelInfo& link) override {
    CTableDlg* dlg = MKEditor();
    if (!dlg) {
      link.Reset();
      return 0;
    }
    link = dlg->m_cLink;
    return 1;
  }

  int EditorComplete() override {
    CTableDlg* dlg = MKEditor();
    return dlg ? dlg->m_bCompleteTable : 1;
  }

  void RestoreEditor() override {
    if (CTableDlg* dlg = MKEditor()) dlg->ShowWindow(SW_RESTORE);
  }

  // UpdateCellPreviewImage takes a reference it may write to, so it gets a copy of the constant
  // argument.
  void SetCellImage(const ImageSetup& image) override {
    CTableDlg* dlg = MKEditor();
    if (!dlg) return;
    ImageSetup copy = image;
    dlg->UpdateCellPreviewImage(copy);
  }

  int SelectedCells(CArray<sCellText, const sCellText&>& cells) override {
    cells.RemoveAll();
    CTableDlg* dlg = MKEditor();
    if (!dlg || !dlg->m_pGridCtrl) return 0;
    CTableParam selected;
    dlg->UpdateDataFromSelectView(selected);
    // Flattens the selection row by row: for 2 rows of 3 cells, entries 0 to 2 are the first row
    // and 3 to 5 the second. The shape is not passed on, only the number of cells.
    for (INT_PTR r = 0; r < selected.GetSize(); r++)
      for (INT_PTR c = 0; c < selected[r].GetSize(); c++) cells.Add(selected[r][c]);
    return (int)cells.GetSize();
  }

  // Opens an editor for another module under a title, or reuses the one already open under it. On
  // OK the table is left in MKGlobeInfo and closeCommand is run.
  void OpenRegistered(CTableParam& table, CString closeCommand, CString title) override {
    CWnd* found = STDGlobeInfo()->WndLookUp(L"TableDialog", title);
    CTableDlg* dlg = NULL;
    // The pointer from the lookup may belong to a window that has gone, so it is only compared
    // with the editors in Live and not used itself.
    for (CTableDlg* live : Live())
      if (live == found && ::IsWindow(live->GetSafeHwnd())) dlg = live;
    if (dlg) {
      dlg->m_cTable = table;
      dlg->m_nTableSource = CTableDlg::SOURCE_FILE;
      dlg->m_nWindowKind = CTableDlg::KIND_REGISTERED;
      dlg->initDialog();
      CWndOpr::ShowDialog(dlg);
    } else {
      dlg = new CTableDlg;
      dlg->m_cTable = table;
      dlg->m_nTableSource = CTableDlg::SOURCE_FILE;
      dlg->m_nWindowKind = CTableDlg::KIND_REGISTERED;
      // OnDestroy removes the registration under this name, so it must be the same title that is
      // given to WndSetAt below.
      dlg->m_sRegName = title;
      if (!dlg->Create(CTableDlg::IDD, AcadFrame())) {
        delete dlg;
        return;
      }
      dlg->ShowWindow(SW_SHOW);
      STDGlobeInfo()->WndSetAt(L"TableDialog", title, dlg);
    }
    if (!title.IsEmpty()) dlg->SetWindowText(title);
    dlg->m_sCloseCommand = closeCommand;
  }

  void Close() override {
    // Every editor goes with the module: their code leaves with it.
    std::vector<CTableDlg*> live(Live().begin(), Live().end());
    for (CTableDlg* dlg : live)
      if (dlg->m_nWindowKind != CTableDlg::KIND_MODAL && ::IsWindow(dlg->GetSafeHwnd())) dlg->DestroyWindow();
    MKGlobeInfo()->m_pTableDlg = NULL;
  }
};

}  // namespace table_dlg

// Shows table in the module's editor, creating one if there is none. In an open editor it replaces
// the content without asking, so callers that care use MayReplaceTable first. A null link clears
// the old one, and a negative complete keeps the present layout.
CTableDlg* MKEditorShow(const CTableParam& table, const CLinkExcelInfo* link, int source, int complete) {
  CTableDlg* dlg = MKEditor();
  if (!dlg) return CreateEditor(table, link, source, complete);
  if (link) dlg->m_cLink = *link;
  else dlg->m_cLink.Reset();
  if (complete >= 0) dlg->m_bCompleteTable = complete;
  dlg->m_cTable = table;
  dlg->m_nTableSource = source;
  // Comes after all the members are set, since it lays out the bars by m_bCompleteTable and fills
  // the grid from m_cTable.
  dlg->initDialog();
  dlg->ShowWindow(SW_RESTORE);
  return dlg;
}

// Gives the text of the current language for key. The result starts as fallback, and fallback is
// also used when the lookup leaves an empty text, so a message is not blank as long as fallback is
// not.
CString MKText(const wchar_t* key, const wchar_t* fallback) {
  CString text = fallback;
  MKGlobeInfo()->m_Language.LoadStringW(key, text);
  return text.IsEmpty() ? CString(fallback) : text;
}

void MKInstallEditors() { MKGlobeInfo()->SetEditors(new CTableEditors); }

void MKSetExcelImport(MKExcelImportRunner runner) { g_excelImport = runner; }
