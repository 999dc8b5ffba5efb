// The new-table dialog: its template among the framework's resources, the
// spins and floors of the four numbers, the header-template preview and the
// table "保存" makes.
#include "DlgTableTitle.h"

#include <wndzk.h>

#include "STDGlobeInfo.h"
#include "ViewDirTree.h"
#include "ViewsResources.h"

namespace dlg_table_title {

struct Template {
  Template() {
    typedef CDlgTableTitle D;
    ZkDlgTemplate t(D::IDD, L"表格初始化", 0, 0, 300, 196, DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                    L"宋体", 9);
    // UDS_AUTOBUDDY ties a spin to the control created just before it, so each spin has to follow
    // its own edit box in the template. UDS_SETBUDDYINT is absent, so the spins never write a
    // number themselves; the UDN_DELTAPOS handlers do.
    const DWORD updown = WS_VISIBLE | UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT;
    t.Control(L"", D::IDC_TREEPLACE, L"Static", SS_BLACKFRAME, 7, 7, 130, 160);
    t.ComboBox(D::IDC_HEADLIST, 145, 7, 104, 80);
    t.PushButton(L"删除", 244, 253, 7, 40, 14);
    t.Control(L"", D::IDC_BROWSE, L"Button", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 145, 25, 148, 14);
    t.LText(L"名称", 223, 145, 46, 30, 8);
    t.EditText(D::IDC_NAME, 180, 44, 113, 12);
    t.LText(L"总行数", 238, 145, 64, 34, 8);
    t.EditText(D::IDC_ROWCOUNT, 180, 62, 40, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"Spin1", D::IDC_SPIN_ROW, UPDOWN_CLASSW, updown, 220, 62, 10, 12);
    t.LText(L"默认行高", 228, 145, 80, 34, 8);
    t.EditText(D::IDC_ROWHEIGHT, 180, 78, 40, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"Spin1", D::IDC_SPIN_HEIGHT, UPDOWN_CLASSW, updown, 220, 78, 10, 12);
    t.LText(L"(mm)", -1, 234, 80, 20, 8);
    t.LText(L"总列数", 240, 145, 96, 34, 8);
    t.EditText(D::IDC_COLCOUNT, 180, 94, 40, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"Spin1", D::IDC_SPIN_COL, UPDOWN_CLASSW, updown, 220, 94, 10, 12);
    t.LText(L"默认列宽", 239, 145, 112, 34, 8);
    t.EditText(D::IDC_COLWIDTH, 180, 110, 40, 12, ES_AUTOHSCROLL | ES_NUMBER);
    t.Control(L"Spin1", D::IDC_SPIN_WIDTH, UPDOWN_CLASSW, updown, 220, 110, 10, 12);
    t.LText(L"(mm)", -1, 234, 112, 20, 8);
    t.EditText(D::IDC_PREVIEW, 145, 130, 148, 12, ES_AUTOHSCROLL | ES_READONLY);
    t.PushButton(L"", 236, 145, 148, 20, 14);
    t.LText(L"", 245, 170, 151, 60, 8);
    t.PushButton(L"空表头", 260, 7, 174, 44, 14);
    t.PushButton(L"竖向表头", 255, 55, 174, 44, 14);
    t.PushButton(L"横向表头", 257, 103, 174, 44, 14);
    t.PushButton(L"横竖向表头", 259, 151, 174, 48, 14);
    t.PushButton(L"保存", D::IDC_SAVE, 205, 156, 40, 14);
    t.DefPushButton(L"确 定", IDOK, 205, 174, 40, 14);
    t.PushButton(L"取 消", D::IDC_CANCEL, 253, 174, 40, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
// Registration happens in the constructor of this static, before a dialog is opened by its id.
const Template g_template;

// Names the table kind for the preview line. Numbers other than 1, 2 and 3, zero included, fall to
// the empty-header name.
const wchar_t* KindName(int kind) {
  switch (kind) {
    case 1: return L"竖向表格";
    case 2: return L"横向表格";
    case 3: return L"固定表格";
    default: return L"空表头";
  }
}

}  // namespace dlg_table_title

BEGIN_MESSAGE_MAP(CDlgTableTitle, CResizingDialog)
  ON_NOTIFY(UDN_DELTAPOS, CDlgTableTitle::IDC_SPIN_COL, &CDlgTableTitle::OnDeltaposSpinCol)
  ON_NOTIFY(UDN_DELTAPOS, CDlgTableTitle::IDC_SPIN_ROW, &CDlgTableTitle::OnDeltaposSpinRow)
  ON_NOTIFY(UDN_DELTAPOS, CDlgTableTitle::IDC_SPIN_HEIGHT, &CDlgTableTitle::OnDeltaposSpinHeight)
  ON_NOTIFY(UDN_DELTAPOS, CDlgTableTitle::IDC_SPIN_WIDTH, &CDlgTableTitle::OnDeltaposSpinWidth)
  ON_EN_KILLFOCUS(CDlgTableTitle::IDC_COLCOUNT, &CDlgTableTitle::OnKillfocusEditCol)
  ON_EN_KILLFOCUS(CDlgTableTitle::IDC_COLWIDTH, &CDlgTableTitle::OnKillfocusEditColWidth)
  ON_EN_KILLFOCUS(CDlgTableTitle::IDC_ROWCOUNT, &CDlgTableTitle::OnKillfocusEditRow)
  ON_EN_KILLFOCUS(CDlgTableTitle::IDC_ROWHEIGHT, &CDlgTableTitle::OnKillfocusEditRowHeight)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_BN_CLICKED(CDlgTableTitle::IDC_SAVE, &CDlgTableTitle::OnButtonSave)
  // "取 消" cancels as Esc does.
  ON_BN_CLICKED(CDlgTableTitle::IDC_CANCEL, &CDlgTableTitle::OnCancel)
END_MESSAGE_MAP()

CDlgTableTitle::CDlgTableTitle(CWnd* pParent)
    : CResizingDialog(IDD, pParent),
      m_nColCount(6),
      m_nColWidth(20),
      m_nRowCount(6),
      m_nRowHeight(8),
      m_strCaption(L"表格初始化"),
      m_nHeadMode(0),
      m_pDirTree(NULL),
      m_nMinRows(1),
      m_nMinCols(1) {}

CDlgTableTitle::~CDlgTableTitle() {}

// The exchange stops at the first number that cannot be read, and UpdateData then answers FALSE.
// Members listed above the failing one have already taken their new values, so callers must return
// at once rather than work with a half-read set.
void CDlgTableTitle::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HEADLIST, m_comboHead);
  DDX_Control(pDX, IDC_BROWSE, m_ctrlBrowse);
  DDX_Text(pDX, IDC_COLCOUNT, m_nColCount);
  DDX_Text(pDX, IDC_COLWIDTH, m_nColWidth);
  DDX_Text(pDX, IDC_ROWCOUNT, m_nRowCount);
  DDX_Text(pDX, IDC_ROWHEIGHT, m_nRowHeight);
  DDX_Text(pDX, IDC_PREVIEW, m_strPreview);
  DDX_Text(pDX, IDC_NAME, m_strName);
}

// The base class runs first because it creates the controls and attaches the members to them. The
// directory tree is not in the template: it is made here, over the black frame that marks its
// place.
BOOL CDlgTableTitle::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  SetWindowText(m_strCaption);
  CRect place(0, 0, 100, 100);
  if (CWnd* w = GetDlgItem(IDC_TREEPLACE)) {
    // GetWindowRect answers screen coordinates, while a child window is placed in the client
    // coordinates of its parent.
    w->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  CViewDirTree* tree = new CViewDirTree;
  // A view whose window cannot be made deletes itself.
  if (tree->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, place, this, IDC_DIRTREE, NULL)) {
    // The pointer is kept only once the window exists. When creation fails it stays NULL and the
    // dialog opens without a tree.
    m_pDirTree = tree;
    // A frame window normally sends this message to its views. This view has a dialog as its
    // parent, so it must be sent by hand, and before the tree is filled.
    tree->SendMessage(WM_INITIALUPDATE);
    // Opened at the table folder of this installation.
    CString folder = STDGlobeInfo()->GetLTablePath();
    // One trailing separator is cut off, so "D:\Tables\" becomes "D:\Tables". The length test
    // keeps a path that is nothing but a separator.
    if (folder.GetLength() > 1 && (folder.Right(1) == L"\\" || folder.Right(1) == L"/")) folder.Delete(folder.GetLength() - 1);
    tree->m_wndTree.PopulateTree(folder);
  }
  return TRUE;
}

void CDlgTableTitle::OnDestroy() {
  // The tree goes with the dialog's children.
  m_pDirTree = NULL;
  CResizingDialog::OnDestroy();
}

// Shared step of the four spins; value is the member behind the clicked one. All boxes are read
// before the step and written after it, so text typed in the other boxes survives. The floor here
// is 1; the larger minimums of a header template are applied by UpdatePreview.
void CDlgTableTitle::Spin(NMHDR* pNMHDR, LRESULT* pResult, int& value) {
  if (pResult) *pResult = 0;
  if (!UpdateData(TRUE)) return;
  // The up arrow reports a negative iDelta under the control's default range, so subtracting
  // raises the number: 6 - (-1) is 7.
  value -= reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta;
  if (value <= 0) value = 1;
  UpdateData(FALSE);
}

void CDlgTableTitle::OnDeltaposSpinCol(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nColCount); }
void CDlgTableTitle::OnDeltaposSpinRow(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nRowCount); }
void CDlgTableTitle::OnDeltaposSpinHeight(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nRowHeight); }
void CDlgTableTitle::OnDeltaposSpinWidth(NMHDR* pNMHDR, LRESULT* pResult) { Spin(pNMHDR, pResult, m_nColWidth); }

// Leaving any of the four number boxes runs the same check, because the limits depend on the table
// kind and not on the box that was edited.
void CDlgTableTitle::OnKillfocusEditCol() { UpdatePreview(); }
void CDlgTableTitle::OnKillfocusEditColWidth() { UpdatePreview(); }
void CDlgTableTitle::OnKillfocusEditRow() { UpdatePreview(); }
void CDlgTableTitle::OnKillfocusEditRowHeight() { UpdatePreview(); }

// Brings the numbers within the limits of the current header and rewrites the preview. With
// m_nHeadMode 1 the header in m_Table sets the limits. For a header of 3 rows and 5 columns of
// kind 1, the column boxes are disabled and the count becomes 5, while an entered row count of 2
// is raised to 3 and one of 10 stays.
void CDlgTableTitle::UpdatePreview() {
  if (!UpdateData(TRUE)) return;
  const int edits[] = {IDC_ROWCOUNT, IDC_ROWHEIGHT, IDC_COLCOUNT, IDC_COLWIDTH};
  // All four boxes are enabled first, so that those disabled for an earlier header do not stay
  // disabled under one of another kind.
  for (int id : edits)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(TRUE);
  auto disable = [this](int a, int b) {
    for (int id : {a, b})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
  };
  if (m_nHeadMode == 1) {
    m_nMinRows = m_Table.nRow;
    m_nMinCols = m_Table.nCol;
    const int kind = m_Table.nTableKind;
    // Kind 1 fixes the columns and kind 2 the rows. Kind 3 passes both tests, so both pairs of
    // boxes are disabled and both counts come from the header.
    if (kind == 1 || kind == 3) {
      disable(IDC_COLCOUNT, IDC_COLWIDTH);
      m_nColCount = m_nMinCols;
    }
    if (kind == 2 || kind == 3) {
      disable(IDC_ROWCOUNT, IDC_ROWHEIGHT);
      m_nRowCount = m_nMinRows;
    }
    m_strPreview.Format(L" 共%d行，共%d列, %s", m_Table.nRow, m_Table.nCol, dlg_table_title::KindName(kind));
  } else {
    // Without a header the minimums go back to 1; otherwise those of an earlier header would go on
    // limiting the counts.
    m_nMinRows = m_nMinCols = 1;
    m_strPreview.Empty();
  }
  // The floors come after the minimums are settled and before the boxes are written, so the user
  // sees the corrected numbers.
  if (m_nRowCount < m_nMinRows) m_nRowCount = m_nMinRows;
  if (m_nColCount < m_nMinCols) m_nColCount = m_nMinCols;
  if (m_nColWidth <= 0) m_nColWidth = 1;
  if (m_nRowHeight <= 0) m_nRowHeight = 1;
  UpdateData(FALSE);
}

void CDlgTableTitle::OnButtonSave() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  // In this mode m_Table holds the header itself, and the lines below would overwrite its counts
  // and sizes.
  if (m_nHeadMode == 1) return;
  m_Table.nRow = m_nRowCount;
  m_Table.nCol = m_nColCount;
  // The sizes entered now are the table's: a second "保存" with other sizes
  // must not leave those of the first in every row and column.
  m_Table.arRowHeight.RemoveAll();
  m_Table.arColWidth.RemoveAll();
  m_Table.arRowHeight.Add((double)m_nRowHeight);
  m_Table.arColWidth.Add((double)m_nColWidth);
  // Called last, when the counts and the entered height and width are all in place.
  m_Table.ReviseParam();
}

// The layout is never computed for less than MIN_WIDTH by MIN_HEIGHT. A smaller window, or a
// minimised one reporting 0 by 0, still gets the minimum layout, so the controls are not squeezed
// together.
void CDlgTableTitle::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, cx < MIN_WIDTH ? MIN_WIDTH : cx, cy < MIN_HEIGHT ? MIN_HEIGHT : cy);
}

void CDlgTableTitle::OnBtnTitleSet() {}
