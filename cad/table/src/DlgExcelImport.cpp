// The Excel import panel.
#include "DlgExcelImport.h"

#include <wndzk.h>

#include <cstdlib>
#include <vector>

#include "MorlackeEntry.h"
#include "TableDlg.h"
#include "TableGlobeInfo.h"

namespace dlg_excel_import {

// Exists for its address alone: Resources passes it to ZkModuleOf to find the instance under which
// the template and icons are registered.
void Anchor() {}

// A small arrow: right-pointing for the import buttons, a cross for cancel.
std::vector<DWORD> IconPixels(bool cross) {
  const int n = 16;
  std::vector<DWORD> px(n * n, 0);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      bool on;
      if (cross)
        on = (x >= 3 && x <= 12) && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1);
      else
        on = (x >= 3 && x <= 12) && std::abs(y - 7.5) <= (12 - x) * 0.6 + 0.5;
      // Pixels outside the shape stay 0. The arrow narrows towards x = 12: at x = 3 the limit is 9
      // * 0.6 + 0.5 = 5.9, which takes rows 2 to 13, and at x = 12 it is 0.5, which leaves rows 7
      // and 8 as the tip. The cross is the two diagonals x = y and x + y = 15, each three pixels
      // wide.
      if (on) px[y * n + x] = cross ? 0xFFC03030u : 0xFF2060C0u;
    }
  return px;
}

// Registration happens in the constructor of a namespace-scope object, so the template and both
// icons are known by the time a dialog is run from IDD.
struct Resources {
  Resources() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    ZkDlgTemplate panel(CDlgExcelImport::IDD, L"", 0, 0, 107, 102, DS_MODALFRAME | DS_SETFONT | WS_POPUP, L"Tahoma",
                        8);
    panel.PushButton(L"导入选择区", CDlgExcelImport::IDC_IMPORT_SELECT, 7, 7, 93, 23);
    panel.PushButton(L"导入当前表", CDlgExcelImport::IDC_IMPORT_SHEET, 7, 39, 93, 23);
    panel.PushButton(L"取消导入", IDCANCEL, 7, 71, 93, 23);
    AfxRegisterDialog(self, panel);
    const std::vector<DWORD> arrow = IconPixels(false), cross = IconPixels(true);
    AfxRegisterIconPixels(self, CDlgExcelImport::IDI_IMPORT, 16, 16, arrow.data());
    AfxRegisterIconPixels(self, CDlgExcelImport::IDI_CANCEL, 16, 16, cross.data());
  }
};
const Resources g_resources;

// The editor's import runs the panel.
struct Runner {
  Runner() { MKSetExcelImport(&MKRunExcelImport); }
};
const Runner g_runner;

}  // namespace dlg_excel_import

BEGIN_MESSAGE_MAP(CDlgExcelImport, CDialog)
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_LBUTTONDOWN()
  ON_BN_CLICKED(CDlgExcelImport::IDC_IMPORT_SELECT, &CDlgExcelImport::OnImportSelect)
  ON_BN_CLICKED(CDlgExcelImport::IDC_IMPORT_SHEET, &CDlgExcelImport::OnImportSheet)
END_MESSAGE_MAP()

CDlgExcelImport::CDlgExcelImport(CWnd* parent) : CDialog(IDD, parent) {}

CDlgExcelImport::~CDlgExcelImport() {
  if (m_app.m_lpDispatch) m_app.ReleaseDispatch();
}

void CDlgExcelImport::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_IMPORT_SHEET, m_btnSheet);
  DDX_Control(pDX, IDC_IMPORT_SELECT, m_btnSelect);
}

// Finds the shell's task bar by its window class. On false rect is left as it was, so callers use
// it only after a true result.
bool CDlgExcelImport::TaskBar(CRect& rect) {
  CWnd* bar = CWnd::FindWindow(L"Shell_TrayWnd", NULL);
  if (!bar) return false;
  bar->GetWindowRect(&rect);
  return true;
}

BOOL CDlgExcelImport::OnInitDialog() {
  CDialog::OnInitDialog();
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  CRect bar;
  if (TaskBar(bar)) screenHeight -= bar.Height();
  CRect rect;
  GetWindowRect(&rect);
  // With a 1080-pixel screen, a 40-pixel bar and a 200-pixel panel the top lands at (1040 - 200) /
  // 2 = 420. The call also passes through OnWindowPosChanging, which sets the same x.
  SetWindowPos(&wndTopMost, PanelX(GetSystemMetrics(SM_CXSCREEN), rect.Width()), (screenHeight - rect.Height()) / 2,
               0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

  for (CShadeButtonST* button : {&m_btnSelect, &m_btnSheet, &m_btnCancel}) {
    button->SetShade(CShadeButtonST::SHS_VSHADE, 8, 20, 5, RGB(0x37, 0x37, 0xFF));
    button->SetIcon(button == &m_btnCancel ? IDI_CANCEL : IDI_IMPORT);
    button->SetAlign(ST_ALIGN_HORIZ_RIGHT);
  }

  // The panel is topmost and would lie over Excel while it starts, so it is hidden until the open
  // call returns.
  ShowWindow(SW_HIDE);
  int started = 0;
  CLinkExcelInfo& asked = TableGlobeInfo()->m_LinkExcel;
  // A link left in the global info asks for that workbook. It is reset once used, otherwise the
  // next panel would open the same workbook again.
  if (asked.IsLinkExcel()) {
    CTableParam::OpenExcelApp(m_app, asked, &started, nullptr);
    asked.Reset();
  } else {
    CTableParam::OpenExcelApp(m_app, &started);
  }
  ShowWindow(SW_SHOW);
  CTableParam::ShowExcelApp(m_app, 1, started);
  return TRUE;
}

// Edits the proposed position in place, so it governs both SetWindowPos and dragging. x is
// overwritten each time, which lets the panel move only up and down.
void CDlgExcelImport::OnWindowPosChanging(WINDOWPOS* pos) {
  CDialog::OnWindowPosChanging(pos);
  CRect bar;
  if (!TaskBar(bar)) return;
  CRect rect;
  GetWindowRect(&rect);
  // With SWP_NOSIZE the cx and cy of the structure carry no size, so the current window size is
  // used.
  const int width = (pos->flags & SWP_NOSIZE) ? rect.Width() : pos->cx;
  const int height = (pos->flags & SWP_NOSIZE) ? rect.Height() : pos->cy;
  pos->x = PanelX(GetSystemMetrics(SM_CXSCREEN), width);
  // With the bar's top at 1040 and a height of 200, a y of 900 becomes 840. The check against 0
  // comes last, so a panel too tall for the room keeps its top visible.
  if (pos->y + height > bar.top) pos->y = bar.top - height;
  if (pos->y < 0) pos->y = 0;
}

void CDlgExcelImport::OnLButtonDown(UINT flags, CPoint point) {
  // The panel has no caption: a press anywhere drags it.
  CPoint screen = point;
  ClientToScreen(&screen);
  // Windows takes this as a press on a title bar and runs its own move loop. The message needs
  // screen coordinates, hence the conversion.
  SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  (void)flags;
}

void CDlgExcelImport::OnImportSelect() { Import(0); }

void CDlgExcelImport::OnImportSheet() { Import(1); }

void CDlgExcelImport::Import(int wholeSheet) {
  ShowWindow(SW_HIDE);
  int read = 0;
  // m_app can still be empty here if the open in OnInitDialog failed, so it is tried once more.
  if (!m_app.m_lpDispatch) CTableParam::OpenExcelApp(m_app, nullptr);
  if (m_app.m_lpDispatch) {
    m_cLink.Reset();
    m_cTable.ResetParam(1);
    if (CTableParam::GetExcelSelect(m_app, m_cLink, wholeSheet))
      read = CTableParam::ReadExcelFile(m_app, m_cLink, m_cTable) && m_cTable.GetSize() > 0;
  }
  ShowWindow(SW_SHOW);
  // Nothing read (Excel out of reach, no sheet, a failed read) must not
  // replace the editor's table with an empty one.
  EndDialog(read ? IDOK : IDCANCEL);
}

// Both arguments are written only after IDOK; on cancel or a failed read they keep their contents
// and the result is 0.
int MKRunExcelImport(CTableParam& table, CLinkExcelInfo& link) {
  CDlgExcelImport dlg;
  if (dlg.DoModal() != IDOK) return 0;
  table = dlg.m_cTable;
  link = dlg.m_cLink;
  return 1;
}
