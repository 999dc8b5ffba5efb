// The batch-plot and print-area windows.
#include <afxdlgs.h>

#include <algorithm>
#include <cwchar>

#include "DlgBatchPlot.h"
#include "DlgBatchRange.h"
#include "StringOpr.h"
#include "VellitorEntry.h"
#include "WndOpr.h"
#include "dbplotsetval.h"
#include "rxmfcapi.h"

namespace {
// Resizing rules: move right 1, move down 2, widen 4, heighten 8.
const WORD kRight = 0x01, kDown = 0x02, kWiden = 0x04, kHeighten = 0x08;
}  // namespace

// ---- batch plot

BEGIN_MESSAGE_MAP(CDlgBatchPlot, CResizingDialog)
  ON_CBN_SELCHANGE(CDlgBatchPlot::IDC_DEVICES, &CDlgBatchPlot::OnSelchangeDevices)
  ON_BN_CLICKED(CDlgBatchPlot::IDC_FILES, &CDlgBatchPlot::OnAddFiles)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgBatchPlot::OnKeepFocus)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDlgBatchPlot::CDlgBatchPlot(CWnd* parent) : CResizingDialog(IDD, parent) {}

CDlgBatchPlot::~CDlgBatchPlot() {}

// DDX_Control attaches both combo members during the first exchange, which the base OnInitDialog
// runs, so neither member can be used before that call.
void CDlgBatchPlot::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEVICES, m_cDevices);
  DDX_Control(pDX, IDC_STYLES, m_cStyles);
}

BOOL CDlgBatchPlot::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  UpdateData(FALSE);
  // Controls that span the window grow in width, those in the right column move with the right
  // edge, and the buttons below follow the bottom right corner. Only the grid takes up new space
  // in both directions.
  for (WORD id : {IDC_DEVICES, IDC_STYLES, IDC_FOLDER, IDC_OPTIONS_GROUP}) SetControlInfo(id, kWiden);
  for (WORD id : {IDC_PROPERTIES, IDC_COPIES_LABEL, IDC_COPIES, IDC_PLOT_TO_FILE, IDC_NAME_LABEL, IDC_FILE_NAME,
                  IDC_ONE_SHEET})
    SetControlInfo(id, kRight);
  for (WORD id : {(WORD)IDC_SELECT, (WORD)IDC_FILES, (WORD)IDC_SAVE, (WORD)IDOK, (WORD)IDCANCEL, (WORD)IDC_HELPBTN}) SetControlInfo(id, kRight | kDown);
  SetControlInfo(IDC_GRID_PLACE, kWiden | kHeighten);

  AcDbPlotSettingsValidator* validator = acdbHostPlotSettingsValidator();
  AcArray<const ACHAR*> names;
  m_cStyles.ResetContent();
  m_cStyles.AddString(L"无");
  validator->plotStyleSheetList(names);
  for (int i = 0; i < names.length(); i++) m_cStyles.AddString(names[i]);
  // An empty m_sStyle skips the search, and a name that is not listed gives -1 as well. Both fall
  // back to entry 0 on the next line.
  const int style = m_sStyle.IsEmpty() ? -1 : m_cStyles.FindStringExact(-1, m_sStyle);
  m_cStyles.SetCurSel(style < 0 ? 0 : style);

  m_cDevices.ResetContent();
  validator->plotDeviceList(names);
  for (int i = 0; i < names.length(); i++) m_cDevices.AddString(names[i]);
  // The condition on device ends the loop at the first match. Unlike FindStringExact above, the
  // comparison of CStrings also respects case.
  int device = -1;
  for (int i = 0; i < m_cDevices.GetCount() && device < 0; i++) {
    CString name;
    m_cDevices.GetLBText(i, name);
    if (name == m_sDevice) device = i;
  }
  m_cDevices.SetCurSel(device < 0 ? 0 : device);
  // SetCurSel sends no CBN_SELCHANGE, so the choice must be taken over by hand here.
  ChooseDevice();

  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_GRID_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  try {
    m_cGrid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    SetControlInfo(IDC_GRID, kWiden | kHeighten);
    m_cGrid.SetEditable(TRUE);
    m_cGrid.EnableDragAndDrop(FALSE);
    m_cGrid.EnableTitleTips(FALSE);
    // One row and one column, both fixed, leave the grid with a heading cell and no data cell.
    m_cGrid.SetRowCount(1);
    m_cGrid.SetColumnCount(1);
    m_cGrid.SetFixedRowCount(1);
    m_cGrid.SetFixedColumnCount(1);
  } catch (CMemoryException* e) {
    // An MFC exception caught by pointer belongs to the catcher, who has to delete it after
    // reporting.
    e->ReportError();
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// The name is read from the list by index, because the edit part of a combo box may still show the
// previous entry while CBN_SELCHANGE is handled. With nothing selected, m_sDevice keeps its old
// value.
void CDlgBatchPlot::ChooseDevice() {
  const int sel = m_cDevices.GetCurSel();
  if (sel >= 0) m_cDevices.GetLBText(sel, m_sDevice);
  UpdateData(FALSE);
}

void CDlgBatchPlot::OnSelchangeDevices() { ChooseDevice(); }

// Chosen paths are appended to those of earlier calls, and a drawing picked twice is listed twice.
// Cancelling leaves the list as it was.
void CDlgBatchPlot::OnAddFiles() {
  CFileDialog dlg(TRUE, L"dwg", L"*.dwg", OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NODEREFERENCELINKS,
                  L"AutoCAD文件 (*.dwg)|*.dwg||", this);
  if (dlg.DoModal() != IDOK) return;
  // GetNextPathName moves pos on and sets it to NULL after the last file, which ends the loop.
  POSITION pos = dlg.GetStartPosition();
  while (pos) m_arrFiles.Add(dlg.GetNextPathName(pos));
}

// The output itself is not made: the window is only hidden.
void CDlgBatchPlot::OnOK() { CResizingDialog::OnOK(); }

// AutoCAD sends this message to ask whether a modeless window wants to keep the focus. A nonzero
// answer stops it from taking the keyboard back to the drawing.
LRESULT CDlgBatchPlot::OnKeepFocus(WPARAM, LPARAM) { return 1; }

// The window is modeless, so closing it has to destroy it. That leads on to PostNcDestroy, which
// frees the object.
void CDlgBatchPlot::OnClose() { DestroyWindow(); }

// The object deletes itself after its last message, so it must be created with new. The registered
// pointer is dropped first, and no member may be touched after the delete.
void CDlgBatchPlot::PostNcDestroy() {
  VlForgetWindow(this);
  delete this;
}

// ---- print area

namespace {
// The height is in pixels at 100% zoom. A caption with \r\n takes two lines, which is why those
// rows have 39 or more instead of 18.
struct AnalysisRow {
  int height;
  const wchar_t* caption;
};
// The order here is the order of the grid's rows, and the first entry lands in the fixed row. At
// 100% the heights add up to 786 pixels.
const AnalysisRow kRows[] = {
    {18, L"图册号"},           {18, L"项目名称"},          {39, L"屏柜量\r\n(图纸)"}, {39, L"屏柜量\r\n(识别)"},
    {168, L"表格\r\n(图纸)"},  {168, L"表格\r\n(识别)"},   {168, L"保护装置表"},      {168, L"外购材料表"},
};
const wchar_t* const kZooms[] = {L"10%", L"25%", L"50%", L"75%", L"100%", L"125%",
                                 L"150%", L"175%", L"200%", L"400%", L"800%"};
}  // namespace

// Leaving the box and choosing an entry both end in ZoomStep. When the zoom has not changed, its
// ratio is 1 and the sizes stay as they are.
BEGIN_MESSAGE_MAP(CDlgBatchRange, CResizingDialog)
  ON_CBN_KILLFOCUS(CDlgBatchRange::IDC_ZOOM, &CDlgBatchRange::OnZoomChosen)
  ON_CBN_SELENDOK(CDlgBatchRange::IDC_ZOOM, &CDlgBatchRange::OnZoomChosen)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgBatchRange::OnKeepFocus)
END_MESSAGE_MAP()

CDlgBatchRange::CDlgBatchRange(CWnd* parent) : CResizingDialog(IDD, parent), m_dZoom(1.0) {}

CDlgBatchRange::~CDlgBatchRange() {}

void CDlgBatchRange::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ZOOM, m_cZoom);
}

BOOL CDlgBatchRange::OnInitDialog() {
  // The settings file, the resizing rules and the grid are in place before the base OnInitDialog
  // runs. m_cZoom is attached only by that call, so it is filled afterwards.
  m_strPlaceFile = VlSettFile();
  SetControlInfo(IDOK, kRight | kDown);
  SetControlInfo(IDCANCEL, kRight | kDown);
  SetControlInfo(IDC_ZOOM, kDown);
  CRect place;
  if (CWnd* frame = GetDlgItem(IDC_GRID_PLACE)) {
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_cGrid.Create(place, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
  SetControlInfo(IDC_GRID, kWiden | kHeighten);
  CResizingDialog::OnInitDialog();
  UpdateData(FALSE);

  m_cGrid.SetEditable(TRUE);
  m_cGrid.EnableDragAndDrop(TRUE);
  m_cGrid.EnableTitleTips(FALSE);
  m_cGrid.SetDoubleBuffering(FALSE);
  const int rows = (int)(sizeof(kRows) / sizeof(kRows[0]));
  m_cGrid.SetRowCount(rows);
  m_cGrid.SetColumnCount(1);
  m_cGrid.SetFixedRowCount(1);
  m_cGrid.SetFixedColumnCount(1);
  const UINT centred = CWndOpr::TurnCadAlignToDlg(1, 1);
  for (int r = 0; r < rows; r++) {
    m_cGrid.SetRowHeight(r, kRows[r].height);
    m_cGrid.SetItemText(r, 0, kRows[r].caption);
    for (int c = 0; c < m_cGrid.GetColumnCount(); c++) m_cGrid.SetItemFormat(r, c, centred);
  }
  m_cZoom.ResetContent();
  for (const wchar_t* zoom : kZooms) m_cZoom.AddString(zoom);
  // This text matches the 1.0 given to m_dZoom in the constructor, so the first step starts from
  // the sizes set above.
  m_cZoom.SetWindowText(L"100%");
  return TRUE;
}

// The ratio is relative to the present sizes, not to the table's heights, and fractions are cut
// off: a height of 39 times 1.5 becomes 58.
void CDlgBatchRange::Resize(double ratio) {
  for (int r = 0; r < m_cGrid.GetRowCount(); r++) m_cGrid.SetRowHeight(r, (int)(m_cGrid.GetRowHeight(r) * ratio));
  for (int c = 0; c < m_cGrid.GetColumnCount(); c++)
    m_cGrid.SetColumnWidth(c, (int)(m_cGrid.GetColumnWidth(c) * ratio));
  if (m_cGrid.GetSafeHwnd()) m_cGrid.Invalidate();
}

namespace {
// wcstod stops at the percent sign, so "150%" gives 1.5. Text without a number counts as 0 and is
// raised to 0.05, and anything above 6400% is held at 64.
double ZoomOfText(const CString& text) {
  const double number = wcstod(text, nullptr);
  return std::min(64.0, std::max(0.05, number / 100));
}
}  // namespace

// The old zoom is kept because Resize needs the change, not the new value: from 200% to 50% the
// ratio is 0.25. The text is written back so that the box shows the limited value.
void CDlgBatchRange::ZoomStep() {
  const double old = m_dZoom;
  CString text;
  const int sel = m_cZoom.GetCurSel();
  if (sel >= 0)
    m_cZoom.GetLBText(sel, text);
  else
    m_cZoom.GetWindowText(text);
  m_dZoom = ZoomOfText(text);
  CString shown;
  shown.Format(L"%d%%", (int)(m_dZoom * 100));
  m_cZoom.SetWindowText(shown);
  Resize(m_dZoom / old);
}

// Each wheel message is one step of 1.5, however large its delta. Starting at 1.0, turning up
// gives 1.5, 2.25 and then the limit 2.5.
void CDlgBatchRange::WheelZoom(short zDelta) {
  const CCellRange selection = m_cGrid.GetSelectedCellRange();
  double zoom = zDelta > 0 ? m_dZoom * 1.5 : m_dZoom / 1.5;
  zoom = std::min(2.5, std::max(0.5, zoom));
  // Without a selection ZoomStep reads the typed text instead of a list entry. This has to come
  // before SetWindowText, because clearing the selection also clears the text.
  m_cZoom.SetCurSel(-1);
  m_cZoom.SetWindowText(CStringOpr::TrimZero(zoom * 100, 2));
  m_cGrid.SetSelectedRange(selection);
  // the rows follow the wheel: the step sizes them from the zoom before it
  ZoomStep();
}

BOOL CDlgBatchRange::PreTranslateMessage(MSG* pMsg) {
  // The wheel is caught here for the dialog and all its children, whichever has the focus. Its
  // delta is signed: a high word of 0xFF88 means -120, a turn down.
  if (pMsg->message == WM_MOUSEWHEEL && (pMsg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), pMsg->hwnd)))
    WheelZoom((short)HIWORD(pMsg->wParam));
  return CResizingDialog::PreTranslateMessage(pMsg);
}

void CDlgBatchRange::OnZoomChosen() { ZoomStep(); }

LRESULT CDlgBatchRange::OnKeepFocus(WPARAM, LPARAM) { return 1; }
