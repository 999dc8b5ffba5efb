// The header template manager: template 239, the tree, the preview and
// deletion.
#include "TableHeaderMangerDlg.h"

#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "AcDlgVar.h"
#include "JDwgSet.h"
#include "MKGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "WndOpr.h"

namespace table_header_manger_dlg {

// Exists only for its address, which ZkModuleOf turns into the module handle the template is
// registered under.
void Anchor() {}

// The constructor does all the work: it builds the dialog layout in memory and registers it under
// the same IDD that the dialog's constructor passes to its base.
struct Template {
  Template() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    ZkDlgTemplate t(CTableHeaderMangerDlg::IDD, L"Morlacke Header Manager", 0, 0, 389, 225,
                    DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, L"Tahoma", 8);
    t.Control(L"", CTableHeaderMangerDlg::IDC_TREE, L"SysTreeView32", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 7, 120, 190);
    t.LText(L"", CTableHeaderMangerDlg::IDC_FRAME, 134, 7, 248, 190, SS_ETCHEDFRAME);
    t.PushButton(L"删除", CTableHeaderMangerDlg::IDC_DELETE, 7, 204, 50, 14);
    t.PushButton(L"确定", CTableHeaderMangerDlg::IDC_OK, 272, 204, 50, 14);
    t.PushButton(L"关闭", CTableHeaderMangerDlg::IDC_CLOSE, 332, 204, 50, 14);
    AfxRegisterDialog(self, t);
  }
};
// Constructed during static initialisation, so the registration is in place before ordinary code
// opens the dialog.
const Template g_template;

// Five pixels per millimetre times the scale, rounded to nearest by adding 0.5 before the cast
// truncates; this holds for non-negative sizes. At scale 0.75, 10 mm gives 37.5 + 0.5, so 38
// pixels.
int Pixels(double scale, double mm) { return (int)(scale * 5 * mm + 0.5); }

// Copies the cell's present font so that only the height changes; a cell without a font starts
// from a zeroed LOGFONT. A positive lfHeight asks Windows for a cell height, not a character
// height.
void SetFontHeight(CGridCellBase* cell, int pixels) {
  LOGFONT lf;
  if (const LOGFONT* plf = cell->GetFont()) lf = *plf;
  else memset(&lf, 0, sizeof(lf));
  lf.lfHeight = pixels;
  cell->SetFont(&lf);
}

}  // namespace table_header_manger_dlg

using namespace table_header_manger_dlg;

BEGIN_MESSAGE_MAP(CTableHeaderMangerDlg, CResizingDialog)
  ON_NOTIFY(TVN_SELCHANGED, CTableHeaderMangerDlg::IDC_TREE, &CTableHeaderMangerDlg::OnSelchangedTree)
  ON_BN_CLICKED(CTableHeaderMangerDlg::IDC_DELETE, &CTableHeaderMangerDlg::OnDelete)
  ON_BN_CLICKED(CTableHeaderMangerDlg::IDC_OK, &CTableHeaderMangerDlg::OnOK2)
  ON_BN_CLICKED(CTableHeaderMangerDlg::IDC_CLOSE, &CTableHeaderMangerDlg::OnClose2)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CTableHeaderMangerDlg::CTableHeaderMangerDlg(CWnd* pParent)
    : CResizingDialog(IDD, pParent), m_bHideOK(0), m_dScale(0.75), m_pGridCtrl(NULL), m_hLast(NULL) {
  m_strPlaceFile = MKGlobeInfo()->GetSettFile();
}

CTableHeaderMangerDlg::~CTableHeaderMangerDlg() {
  // The grid is created on demand, so this may be null, which delete accepts.
  delete m_pGridCtrl;
  m_cTitle.ResetParam();
}

void CTableHeaderMangerDlg::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OK, m_cOK);
  DDX_Control(pDX, IDC_TREE, m_cTree);
  DDX_Control(pDX, IDC_FRAME, m_cFrame);
}

BOOL CTableHeaderMangerDlg::OnInitDialog() {
  SetControlInfo(IDC_FRAME, 0x04 | 0x08);
  // The preview control does not exist yet; Preview() creates it later over the frame. It gets the
  // same flags as the frame.
  SetControlInfo(IDC_PREVIEW, 0x04 | 0x08);
  SetControlInfo(IDC_OK, 0x01 | 0x02);
  SetControlInfo(IDC_CLOSE, 0x01 | 0x02);
  SetControlInfo(IDC_TREE, 0x08);
  SetControlInfo(IDC_DELETE, 0x02);
  CResizingDialog::OnInitDialog();
  SetIcon(STDGlobeInfo()->GetCompanyIcon(-1), TRUE);
  MKGlobeInfo()->m_Language.SetDialogStrings(this, IDD);
  // Has to follow the base OnInitDialog, whose data exchange attaches m_cOK to its button.
  if (m_bHideOK) m_cOK.ShowWindow(SW_HIDE);
  m_cTree.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  FillTree();
  // Selecting an item in FillTree already previews through the selection handler; this call covers
  // the case where nothing was selected, and creates the grid.
  Preview();
  return TRUE;
}

void CTableHeaderMangerDlg::FillTree() {
  // A copy is needed because SelectItem triggers OnSelchangedTree, which overwrites m_sName while
  // these loops are still comparing against it.
  const CString wanted = m_sName;
  CStringArray types;
  CAcDlgVar::GetTitleType(types);
  for (INT_PTR i = 0; i < types.GetSize(); i++) {
    HTREEITEM type = m_cTree.InsertItem(types[i]);
    CStringArray names;
    CAcDlgVar::GetTitleName(names, types[i]);
    for (INT_PTR j = 0; j < names.GetSize(); j++) {
      HTREEITEM item = m_cTree.InsertItem(names[j], type);
      // The search does not stop at a match, so with duplicate names the last one inserted ends up
      // selected, including one from the root-level loop below.
      if (!wanted.IsEmpty() && names[j] == wanted) {
        m_cTree.SelectItem(item);
        m_cTree.Expand(type, TVE_EXPAND);
      }
    }
  }
  CStringArray all;
  CAcDlgVar::GetTitleName(all, L"");
  for (INT_PTR j = 0; j < all.GetSize(); j++) {
    HTREEITEM item = m_cTree.InsertItem(all[j]);
    if (!wanted.IsEmpty() && all[j] == wanted) m_cTree.SelectItem(item);
  }
}

void CTableHeaderMangerDlg::OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NMTREEVIEW* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
  HTREEITEM item = tv->itemNew.hItem;
  // A null new item occurs when the selection is cleared, for instance as the tree empties; the
  // current name, type and preview then stay as they are.
  if (!item || item == tv->itemOld.hItem) return;
  HTREEITEM parent = m_cTree.GetParentItem(item);
  // A root item has no parent, so its type is empty and its own text becomes the name, even when
  // it is a category.
  m_sType = parent ? m_cTree.GetItemText(parent) : CString();
  m_sName = m_cTree.GetItemText(item);
  CTableTitleParam found;
  CString path;
  // If the lookup fails, m_cTitle keeps the header loaded before, and that is what gets previewed.
  if (CAcDlgVar::GetTitleParam(found, path, m_sType, m_sName)) {
    m_cTitle.ResetParam();
    m_cTitle = found;
    m_cTitle.ReviseParam();
  }
  Preview();
}

// --- preview -----------------------------------------------------------------------------------------
void CTableHeaderMangerDlg::MergeBlocks(const CTableParam& table, UnionArray& hor, UnionArray& ver,
                                        CArray<CCellRange, const CCellRange&>& blocks) {
  // Works on copies, leaving the table's own unions untouched. In hor, nPlace is a row and nStart
  // to nEnd are columns; in ver, nPlace is a column and the range is rows.
  hor = table.arHorUnion;
  ver = table.arVerUnion;
  blocks.RemoveAll();
  // No increment here: after a pairing, RemoveAt moves the next union into slot i, which must be
  // examined in turn.
  for (INT_PTR i = 0; i < hor.GetSize();) {
    const sUnion h = hor[i];
    bool paired = false;
    for (INT_PTR j = 0; j < ver.GetSize();) {
      const sUnion& v = ver[j];
      // A vertical union starting on this row, right of the horizontal one's first column but
      // within its span, would overlap it and is dropped. With row 0, columns 0 to 2, a vertical
      // in column 1 starting at row 0 goes.
      if (v.nStart == h.nPlace && v.nPlace > h.nStart && v.nPlace <= h.nEnd) {
        ver.RemoveAt(j);
        continue;
      }
      // Both unions share a top-left cell, so they describe one rectangle. Row 0, columns 0 to 2,
      // with column 0, rows 0 to 1, becomes rows 0 to 1 by columns 0 to 2. The block is added
      // before the removal because v refers into ver.
      if (v.nStart == h.nPlace && v.nPlace == h.nStart) {
        blocks.Add(CCellRange(v.nStart, h.nStart, v.nEnd, h.nEnd));
        ver.RemoveAt(j);
        hor.RemoveAt(i);
        paired = true;
        break;
      }
      j++;
    }
    if (!paired) i++;
  }
  // The remaining verticals take precedence over horizontals that start in their column below
  // their first row: column 0, rows 0 to 2, removes a horizontal at row 1 starting in column 0.
  for (INT_PTR j = 0; j < ver.GetSize(); j++) {
    const sUnion v = ver[j];
    for (INT_PTR i = 0; i < hor.GetSize();) {
      const sUnion& h = hor[i];
      if (h.nStart == v.nPlace && h.nPlace > v.nStart && h.nPlace <= v.nEnd) hor.RemoveAt(i);
      else i++;
    }
  }
}

// Returns 1 when a grid is available, existing or new. Each failure path resets the pointer to
// null, so a later Preview() tries again.
int CTableHeaderMangerDlg::MakePreviewGrid() {
  if (m_pGridCtrl) return 1;
  try {
    CRect rc;
    m_cFrame.GetWindowRect(&rc);
    // GetWindowRect yields screen coordinates, while a child window is placed in client
    // coordinates.
    ScreenToClient(&rc);
    m_pGridCtrl = new CGridCtrl;
    if (!m_pGridCtrl->Create(rc, this, IDC_PREVIEW, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
      delete m_pGridCtrl;
      m_pGridCtrl = NULL;
      return 0;
    }
    m_pGridCtrl->SetEditable(FALSE);
    m_pGridCtrl->EnableDragAndDrop(FALSE);
    m_pGridCtrl->EnableTitleTips(FALSE);
    m_pGridCtrl->SetFixedRowCount(1);
    m_pGridCtrl->SetFixedColumnCount(1);
    m_pGridCtrl->DrawTableTitle();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
    delete m_pGridCtrl;
    m_pGridCtrl = NULL;
    return 0;
  } catch (const std::bad_alloc&) {
    // Reuses MFC's standard out-of-memory message; FALSE suits an object on the stack, which must
    // not delete itself.
    CMemoryException error(FALSE);
    error.ReportError();
    delete m_pGridCtrl;
    m_pGridCtrl = NULL;
    return 0;
  }
  return 1;
}

void CTableHeaderMangerDlg::Preview() {
  if (!MakePreviewGrid()) return;
  CGridCtrl& grid = *m_pGridCtrl;
  grid.DeleteAllItems();
  m_cTitle.ReviseParam();
  const int R = m_cTitle.nRow, C = m_cTitle.nCol;
  // Row 0 and column 0 are the fixed headings, so template cell (r, c) sits at grid cell (r + 1, c
  // + 1) throughout this method.
  grid.SetRowCount(R + 1);
  grid.SetColumnCount(C + 1);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.DrawTableTitle();
  // The size array may be shorter than the row count; rows beyond it get no height here.
  for (int i = 0; i < R && i < m_cTitle.arRowHeight.GetSize(); i++)
    grid.SetRowHeight(i + 1, Pixels(m_dScale, m_cTitle.arRowHeight[i]));
  for (int j = 0; j < C && j < m_cTitle.arColWidth.GetSize(); j++)
    grid.SetColumnWidth(j + 1, Pixels(m_dScale, m_cTitle.arColWidth[j]));

  UnionArray hor, ver;
  CArray<CCellRange, const CCellRange&> blocks;
  MergeBlocks(m_cTitle, hor, ver, blocks);
  for (INT_PTR i = 0; i < hor.GetSize(); i++)
    grid.MergeCells(hor[i].nPlace + 1, hor[i].nStart + 1, hor[i].nPlace + 1, hor[i].nEnd + 1);
  for (INT_PTR i = 0; i < ver.GetSize(); i++)
    grid.MergeCells(ver[i].nStart + 1, ver[i].nPlace + 1, ver[i].nEnd + 1, ver[i].nPlace + 1);
  for (INT_PTR i = 0; i < blocks.GetSize(); i++)
    grid.MergeCells(blocks[i].GetMinRow() + 1, blocks[i].GetMinCol() + 1, blocks[i].GetMaxRow() + 1,
                    blocks[i].GetMaxCol() + 1);

  // Fallback text height for image and blank cells, which do not use a height of their own.
  const double D = CJDwgSet::GetTextParam(L"表格文字").m_dHeight;
  for (int i = 0; i < R && i < m_cTitle.GetSize(); i++) {
    RowCell& row = m_cTitle.ElementAt(i);
    for (int j = 0; j < C && j < row.GetSize(); j++) {
      sCellText& src = row.ElementAt(j);
      CGridCellBase* cell = grid.GetCell(i + 1, j + 1);
      if (!cell) continue;
      cell->SetType(src.nKind);
      const DWORD format = CWndOpr::TurnCadAlignToDlg(src.m_nHAlign, src.m_nVAlign);
      if (src.nKind == GVK_IMAGE) {
        cell->SetFormat(format);
        cell->SetTextHeight(D);
        SetFontHeight(cell, Pixels(m_dScale, D));
        ImageSetup image = src;
        cell->SetPreImage(image);
      } else if (!src.sText.IsEmpty()) {
        // Rounds to the nearest half: 3.3 becomes floor(7.1) / 2 = 3.5, shown at 13 pixels with
        // scale 0.75. Since src is a reference, the rounded height is stored back into m_cTitle.
        src.dTextHeight = std::floor(src.dTextHeight * 2 + 0.5) / 2;
        cell->SetText(src.sText);
        cell->SetFormat(format);
        cell->SetTextHeight(src.dTextHeight);
        SetFontHeight(cell, Pixels(m_dScale, src.dTextHeight));
      } else {
        cell->SetFormat(DT_CENTER | DT_VCENTER);
        cell->SetTextHeight(D);
        SetFontHeight(cell, Pixels(m_dScale, D));
        cell->SetText(L"");
      }
    }
  }
  grid.Invalidate();
}

// --- deleting ------------------------------------------------------------------------------------------
void CTableHeaderMangerDlg::DeleteTemplate(HTREEITEM item) {
  // The file the lookup finds: a template's name need not be its file's.
  CTableTitleParam found;
  CString path;
  // The delete is retried without pause, up to 100 attempts, ending at the first success.
  if (CAcDlgVar::GetTitleParam(found, path, L"", m_cTree.GetItemText(item)) && !path.IsEmpty())
    for (int tries = 0; tries < 100 && !DeleteFileW(path); tries++) {
    }
  // The handle is invalid from here on, so callers must fetch anything they need from the item
  // beforehand.
  m_cTree.DeleteItem(item);
}

void CTableHeaderMangerDlg::OnDelete() {
  HTREEITEM item = m_cTree.GetSelectedItem();
  if (!item) return;
  CString question;
  // Having children is what marks an item as a category; its templates are then deleted one by one
  // before the category itself.
  if (m_cTree.ItemHasChildren(item)) {
    question.Format(L"真的删除%s分类吗？", (LPCWSTR)m_cTree.GetItemText(item));
    if (MessageBox(question, L"System prompt", MB_YESNO | MB_ICONWARNING) != IDYES) return;
    while (HTREEITEM child = m_cTree.GetChildItem(item)) DeleteTemplate(child);
    m_cTree.DeleteItem(item);
    return;
  }
  question.Format(L"真的删除%s表头吗？", (LPCWSTR)m_cTree.GetItemText(item));
  if (MessageBox(question, L"System prompt", MB_YESNO | MB_ICONWARNING) != IDYES) return;
  // Read before the deletion, since the item can no longer be queried afterwards.
  HTREEITEM parent = m_cTree.GetParentItem(item);
  DeleteTemplate(item);
  // A category left empty would be taken for a template by the child test above, so it goes with
  // its last entry.
  if (parent && !m_cTree.ItemHasChildren(parent)) m_cTree.DeleteItem(parent);
}

// The dialog result tells the caller whether the choice was confirmed; the selected name, type and
// header stay in the members either way.
void CTableHeaderMangerDlg::OnOK2() { EndDialog(IDOK); }
void CTableHeaderMangerDlg::OnClose2() { EndDialog(IDCANCEL); }

void CTableHeaderMangerDlg::OnSize(UINT nType, int cx, int cy) {
  // The layout is computed for at least 180 by 180, so a smaller or minimised window does not
  // squeeze the controls further: a width of 100 is passed on as 180.
  CResizingDialog::OnSize(nType, std::max(cx, 180), std::max(cy, 180));
}
