// The parameter dialog: variables laid out as caption and value cells in
// column pairs with group headings, named value sets, preview and run.
#include "DlgScriptParam.h"
#include <wndscale.h>

#include <commctrl.h>

#include <DataFile.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <WndOpr.h>

#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameParam.h"
#include "TabView.h"
#include "ViewDraw.h"
#include "ViewTable.h"
#include "ViewWord.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"

#ifndef TCM_DESELECTALL
// Fallback for SDK headers that do not define this tab message; CBtnTabCtrl and MakeResultTabs
// both send it.
#define TCM_DESELECTALL (TCM_FIRST + 50)
#endif

namespace DlgScriptParamImpl {

const int kIdValueDel = 2042;
const int kIdValueName = 2047;
const int kIdValueAdd = 2040;
const int kIdOptions = 2037;
const int kIdLink = 7008;
const int kIdReplaceGraphic = 2048;
const int kIdScript = 2036;
const int kIdListCols = 2034;
const int kIdListColsLabel = 2035;
const int kIdAutoPre = 2038;
const int kIdPreview = 2039;
const int kIdGridPlace = 210;
const int kIdTab = 2041;
const int kIdGrid = 50333;
// These three go from the tab strip to its parent: wParam carries the hit tab index and lParam the
// point in the strip's own coordinates. The dialog's message map must list the same values.
const UINT kTabLeft = WM_USER + 101;
const UINT kTabRight = WM_USER + 102;
const UINT kTabDouble = WM_USER + 103;

// A COLORREF is laid out as 0x00BBGGRR, so 0xC6FFFF has full red and green with less blue: a light
// yellow, not a light cyan.
const COLORREF kHeadingBk = 0xE1E1E1;
const COLORREF kGreyBk = 0xF0F0F0;
const COLORREF kStripeBk = 0xC6FFFF;
const COLORREF kWhiteBk = 0xFFFFFF;

// This name is reserved: FillValueNames does not put it back into the combo and OnBtnValuedel
// refuses to delete it.
const wchar_t kInitialSet[] = L"{原程序初始设定值}";
const wchar_t kHistorySet[] = L"{自动保存的历史值}";
const wchar_t kCaption[] = L"Zarnek软件";
const wchar_t kUrlSection[] = L"DlgScriptParam";
const wchar_t kUrlKey[] = L"DownloadUrl";

// Cuts toward zero, so a switch value of 0.9 or -0.5 counts as 0, that is, off.
int IntPart(double d) { return static_cast<int>(static_cast<long long>(d)); }

// A heading "提示词名" without caption and unit only ends the group before it.
int IsGroupEnd(const JVariable& v) { return v.m_nStat == 0 && v.m_sCaption.IsEmpty() && v.m_sUnit.IsEmpty(); }

// "不显示" is an input kind of numbers, texts, groups and tables; for files
// the same code means a user file.
int IsHidden(const JVariable& v) { return v.m_nType >= 0 && v.m_nType <= 3 && v.m_nCust == 1; }

// Adds the flag to the state the cell already has, so that its other state bits survive.
void ReadOnly(CGridCtrl& grid, int r, int c) { grid.SetItemState(r, c, grid.GetItemState(r, c) | GVIS_READONLY); }

// The cell stored here is how clicks and edits find their variable again. A pair of -1, -1 means
// the variable is not on the grid now.
void SetPos(JVariable& v, int r, int c) {
  v.m_nCell[0] = r;
  v.m_nCell[1] = c;
}

}  // namespace DlgScriptParamImpl

using namespace DlgScriptParamImpl;

// --- the tab strip ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBtnTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CBtnTabCtrl, CTabCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBtnTabCtrl::CBtnTabCtrl() {}
CBtnTabCtrl::~CBtnTabCtrl() {}

void CBtnTabCtrl::PreSubclassWindow() { CTabCtrl::PreSubclassWindow(); }

// Posts the message instead of sending it, so the dialog handles it after the mouse handler has
// returned. A click beside the tabs gives index -1, which survives the trip through WPARAM because
// the receiver casts it back to int.
void CBtnTabCtrl::PostClick(UINT nMsg, CPoint point) {
  TCHITTESTINFO hit = {};
  hit.pt = point;
  const int index = static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (CWnd* parent = GetParent())
    parent->PostMessage(nMsg, static_cast<WPARAM>(index), MAKELPARAM(point.x, point.y));
}

// The base class selects the tab first, and the deselection afterwards lets it spring back like a
// push button. The posted message already holds the index, so clearing the selection does not lose
// it.
void CBtnTabCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CTabCtrl::OnLButtonDown(nFlags, point);
  PostClick(kTabLeft, point);
  SendMessage(TCM_DESELECTALL, 0, 0);
}

void CBtnTabCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  CTabCtrl::OnRButtonDown(nFlags, point);
  PostClick(kTabRight, point);
}

void CBtnTabCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CTabCtrl::OnLButtonDblClk(nFlags, point);
  PostClick(kTabDouble, point);
}

// Returning TRUE tells Windows that the background is dealt with, so no default erase takes place.
BOOL CBtnTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Windows calls this for a tab that is owner-drawn. The buffer starts zeroed, so if the text can't
// be fetched it stays empty and nothing is drawn.
void CBtnTabCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  if (!lpDIS) return;
  wchar_t text[256] = {0};
  TCITEM item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 255;
  SendMessage(TCM_GETITEM, lpDIS->itemID, reinterpret_cast<LPARAM>(&item));
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  if (!dc || !text[0]) return;
  CFont font;
  LOGFONT lf = {};
  if (HFONT own = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0))) {
    ::GetObject(own, sizeof(lf), &lf);
    // A private copy of the control's font, living as long as this call. Without a font in the
    // control, the device context keeps the one it has.
    font.CreateFontIndirect(&lf);
  }
  CFont* old = font.GetSafeHandle() ? dc->SelectObject(&font) : NULL;
  dc->SetBkMode(TRANSPARENT);
  if (lpDIS->itemState & ODS_DISABLED) dc->SetTextColor(0x808080);
  CRect rc(lpDIS->rcItem);
  // DT_NOPREFIX keeps an ampersand in an action's name visible instead of turning it into an
  // underline.
  dc->DrawText(text, -1, &rc, DT_CENTER | DT_NOPREFIX);
  // The old font must go back before the local one is destroyed, since a GDI font should not be
  // deleted while selected into a device context.
  if (old) dc->SelectObject(old);
}

// --- the dialog ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgScriptParam, CResizingDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(kIdPreview, &CDlgScriptParam::OnBtnPreview)
  ON_BN_CLICKED(kIdScript, &CDlgScriptParam::OnBtnScript)
  ON_CBN_KILLFOCUS(kIdListCols, &CDlgScriptParam::OnKillfocusComboListcols)
  ON_CBN_SELENDOK(kIdListCols, &CDlgScriptParam::OnSelendokComboListcols)
  ON_WM_SIZE()
  ON_BN_CLICKED(kIdValueAdd, &CDlgScriptParam::OnBtnValueadd)
  ON_BN_CLICKED(kIdValueDel, &CDlgScriptParam::OnBtnValuedel)
  ON_CBN_SELENDOK(kIdValueName, &CDlgScriptParam::OnSelendokComboValuename)
  ON_BN_CLICKED(kIdLink, &CDlgScriptParam::OnStaticWebsite)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(kIdAutoPre, &CDlgScriptParam::OnCheckAutopreview)
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(43057, &CDlgScriptParam::OnScriptparamCol1)
  ON_COMMAND(43058, &CDlgScriptParam::OnScriptparamCol2)
  ON_COMMAND(43059, &CDlgScriptParam::OnScriptparamCol3)
  ON_COMMAND(43060, &CDlgScriptParam::OnScriptparamCol4)
  ON_COMMAND(43061, &CDlgScriptParam::OnScriptparamCol5)
  ON_COMMAND(43062, &CDlgScriptParam::OnScriptparamCol6)
  ON_COMMAND(43063, &CDlgScriptParam::OnScriptparamCol7)
  ON_COMMAND(43064, &CDlgScriptParam::OnScriptparamCol8)
  ON_COMMAND(43065, &CDlgScriptParam::OnScriptparamCol9)
  ON_NOTIFY(GVN_SELCHANGED, kIdGrid, &CDlgScriptParam::OnGridEndSelChange)
  ON_NOTIFY(GVN_ENDLABELEDIT, kIdGrid, &CDlgScriptParam::OnGridEndEdit)
  ON_NOTIFY(NM_CLICK, kIdGrid, &CDlgScriptParam::OnGridClick)
  ON_MESSAGE(kTabLeft, &CDlgScriptParam::OnTabLButtonDown)
  ON_MESSAGE(kTabRight, &CDlgScriptParam::OnTabRButtonDown)
  ON_MESSAGE(kTabDouble, &CDlgScriptParam::OnTabDblClk)
END_MESSAGE_MAP()

CDlgScriptParam::CDlgScriptParam(CWnd* pParent)
    : CResizingDialog(IDD, pParent),
      m_bAutoPre(1),
      m_bReplaceGraphic(0),
      m_bUpdating(0),
      m_pFrame(NULL),
      m_grid(0, 0, 0, 0),
      m_bSubDialog(0),
      m_bEditGraphic(0),
      m_nCurCols(1),
      m_bValueSetChanged(0) {}

CDlgScriptParam::~CDlgScriptParam() {}

INT_PTR CDlgScriptParam::DoModal() {
  // The scope object lives until the modal loop has ended, so it covers creating the dialog as
  // well as everything done while it is open.
  CEditorResourceScope use;
  return CResizingDialog::DoModal();
}

// Apart from the two check boxes, these entries just bind controls. Code that changes a check box
// value therefore calls UpdateData(TRUE) first, or the later UpdateData(FALSE) would overwrite
// what the user has ticked in the other one.
void CDlgScriptParam::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, kIdPreview, m_btnPreview);
  DDX_Control(pDX, kIdScript, m_btnScript);
  DDX_Control(pDX, kIdValueDel, m_btnValueDel);
  DDX_Control(pDX, kIdValueAdd, m_btnValueAdd);
  DDX_Control(pDX, kIdLink, m_link);
  DDX_Control(pDX, kIdValueName, m_comboValueName);
  DDX_Control(pDX, kIdOptions, m_groupOptions);
  DDX_Control(pDX, kIdListCols, m_comboListCols);
  DDX_Check(pDX, kIdAutoPre, m_bAutoPre);
  DDX_Control(pDX, kIdTab, m_tabAction);
  DDX_Check(pDX, kIdReplaceGraphic, m_bReplaceGraphic);
}

// The sub dialog and the embedded dialog keep their column count and preview setting apart, so
// that closing one does not change the other.
CString CDlgScriptParam::GetSettSection() const { return m_bSubDialog ? L"DlgScriptParam1" : L"DlgScriptParam"; }

CString CDlgScriptParam::GetDownloadUrl() {
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  wchar_t url[2048] = {0};
  sett.GetData(kUrlSection, kUrlKey, L"about:blank", url, 2048);
  return url;
}

// Gives the layout rules to the base class first, then creates the grid in the place of a
// placeholder control, reads the settings, and adapts the controls to sub dialog or embedded use.
// The view is filled last because that needs the grid, the combo texts and the flags.
BOOL CDlgScriptParam::OnInitDialog() {
  SetControlInfo(kIdValueName, 4);
  SetControlInfo(kIdValueAdd, 1);
  SetControlInfo(kIdOptions, 4);
  for (int id : {kIdScript, kIdListCols, kIdListColsLabel, kIdAutoPre, kIdPreview, static_cast<int>(IDOK),
                 static_cast<int>(IDCANCEL)})
    SetControlInfo(static_cast<WORD>(id), 1);
  SetControlInfo(kIdGridPlace, 12);
  SetControlInfo(kIdTab, 6);
  SetControlInfo(kIdGrid, 12);
  if (m_bSubDialog) {
    m_strPlaceFile = FrameGlobeInfo()->GetSettFile();
    m_bShowGrip = 1;
  } else {
    m_bShowGrip = 0;
  }
  CResizingDialog::OnInitDialog();

  // The placeholder's rectangle is turned into client coordinates for the grid; the 100 by 100
  // square serves when there is no placeholder.
  CRect place(0, 0, 100, 100);
  if (CWnd* w = GetDlgItem(kIdGridPlace)) {
    w->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  try {
    m_grid.Create(place, this, kIdGrid, 0x50810000);
    m_grid.SetEditable(TRUE);
    m_grid.EnableTitleTips(FALSE);
    m_grid.EnableDragAndDrop(FALSE);
    // Pasting must not add rows or columns: the grid's size follows from the variables, and an
    // extra cell would have no variable behind it.
    m_grid.m_bPasteAddRows = 0;
    m_grid.m_bPasteAddCols = 0;
    m_grid.SetDefCellHeight(20);
    m_grid.SetRowCount(1);
    m_grid.SetColumnCount(1);
    m_grid.SetFixedRowCount(0);
    m_grid.SetFixedColumnCount(0);
  } catch (CMemoryException* e) {
    e->ReportError();
    // MFC exceptions caught by pointer are released with their own Delete, not with the delete
    // operator.
    e->Delete();
    return FALSE;
  }
  m_btnData.SetGrid(&m_grid);
  for (int i = 1; i <= 10; i++) {
    CString n;
    n.Format(L"%d", i);
    m_comboListCols.AddString(n);
  }

  // Reads the controls first; the settings then replace the values, and UpdateData(FALSE) below
  // shows the result. The present values serve as defaults for missing settings.
  if (!UpdateData(TRUE)) return FALSE;
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  const CString section = GetSettSection();
  sett.GetData(section, L"m_nCurCols", m_nCurCols, m_nCurCols);
  sett.GetData(section, L"m_bAutoPre", m_bAutoPre, m_bAutoPre);
  int building = 0;
  sett.GetData(L"RunJScriptState", L"IsBulidScript", 0, building);
  if (building) m_bAutoPre = 0;
  CString cols;
  cols.Format(L"%d", m_nCurCols);
  CWndOpr::SetComboString(&m_comboListCols, cols);
  UpdateData(FALSE);
  m_link.SetUnderline(TRUE);

  if (m_bSubDialog) {
    for (int id : {kIdLink, kIdPreview, kIdAutoPre, kIdTab, kIdScript, kIdReplaceGraphic})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_SHOW);
    // The tab strip is hidden in a sub dialog, so the grid is stretched down to the strip's lower
    // edge to use its space.
    CRect tab;
    if (CWnd* w = GetDlgItem(kIdTab)) {
      w->GetWindowRect(&tab);
      ScreenToClient(&tab);
      CRect grid;
      m_grid.GetWindowRect(&grid);
      ScreenToClient(&grid);
      grid.bottom = tab.bottom;
      m_grid.MoveWindow(&grid);
    }
    // The caller can set m_sValueName beforehand to preselect a value set; OnOK writes the chosen
    // name back to it.
    CWndOpr::SetComboString(&m_comboValueName, m_sValueName);
  } else {
    // Embedded, its pane can be narrower than the dialog: the controls then
    // keep the places of the design instead of moving over one another.
    CRect client;
    GetClientRect(&client);
    m_szMinLayout.cx = client.Width();
    ModifyStyle(WS_OVERLAPPEDWINDOW, WS_CHILD);
  }

  // While m_bUpdating is set, filling the view does not start an automatic preview. The former
  // value is put back rather than 0, so that an update nested in another one leaves the outer
  // one's flag alone.
  const int updating = m_bUpdating;
  m_bUpdating = 1;
  UpdateViewFromData(0);
  m_bUpdating = updating;
  return TRUE;
}

// Takes a copy of the script to edit. The same path in the same mode returns at once and keeps the
// values being edited, even if the script passed in differs. Before the window exists the data is
// just stored, and OnInitDialog shows it later.
void CDlgScriptParam::SetEditScript(JScript& script, CString path, int bEditGraphic) {
  const int graphic = bEditGraphic ? 1 : 0;
  if (path == m_sFilePath && graphic == m_bEditGraphic) return;
  if (GetSafeHwnd() && !UpdateData(TRUE)) return;
  if (graphic) m_bReplaceGraphic = 1;
  if (GetSafeHwnd()) UpdateData(FALSE);
  m_script = script;
  m_sFilePath = path;
  m_bEditGraphic = graphic;
  if (!GetSafeHwnd()) return;
  UpdateViewFromData(0);
  if (graphic)
    if (CWnd* w = GetDlgItem(kIdReplaceGraphic)) w->ShowWindow(SW_SHOW);
}

// Rebuilds the list from the script's value sets and then tries to restore the given name. An
// empty name or the reserved initial set leaves no earlier choice selected.
void CDlgScriptParam::FillValueNames(const CString& keep) {
  m_comboValueName.ResetContent();
  m_comboValueName.SetWindowText(L"");
  CStringArray names;
  m_script.m_aVariable.GetDefaultValue(names, 2);
  for (INT_PTR i = 0; i < names.GetSize(); i++) m_comboValueName.AddString(names[i]);
  if (keep != kInitialSet) CWndOpr::SetComboString(&m_comboValueName, keep);
}

// Gives the number of caption and value pairs in a row, not of grid columns. Text that is no
// number reads as 0 and becomes 1: "3" gives 3, "abc" gives 1. Before the combo exists, m_nCurCols
// answers instead.
int CDlgScriptParam::GetColPreRowByCombo() {
  if (!m_comboListCols.GetSafeHwnd()) return m_nCurCols > 0 ? m_nCurCols : 1;
  CString text;
  m_comboListCols.GetWindowText(text);
  const int n = _wtoi(text);
  return n > 0 ? n : 1;
}

// Tab buttons for the actions and one result view each in the frame's tab
// view, with the preview picture's view first when the script has one.
void CDlgScriptParam::MakeResultTabs() {
  CTabView* tabs = m_pFrame ? m_pFrame->m_pTabView : NULL;
  if (!tabs || !tabs->GetSafeHwnd()) return;
  m_tabAction.DeleteAllItems();
  tabs->DeleteAllView();
  // Numbering starts afresh on each rebuild, after the former views have been deleted.
  UINT nextId = CFrameParam::IDW_FIRSTVIEW;
  // the shown result takes its turn in the frame's Tab round
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  // Creates a view and puts it into the frame's tab view. If Create fails, the pointer must not be
  // used again, because an MFC view frees itself in PostNcDestroy.
  auto add = [&](CView* view, const CString& title) -> CView* {
    if (!view->Create(NULL, NULL, style, CRect(0, 0, 0, 0), m_pFrame, nextId++, NULL)) return NULL;
    if (CViewDrawBase* draw = DYNAMIC_DOWNCAST(CViewDrawBase, view)) {
      draw->m_bUseTools = 1;
      draw->m_bCanMove = 0;
    }
    tabs->AddView(title, view, CString());
    // The views are not made through a document template, which would send this message, so it is
    // sent by hand to make OnInitialUpdate run.
    view->SendMessage(WM_INITIALUPDATE, 0, 0);
    return view;
  };
  const int pictures = m_script.havePreview();
  if (pictures) {
    if (CViewDrawBase* draw = m_pFrame->GetNewViewDrawBase()) {
      if (add(draw, L"示意图")) {
        JDatabase db;
        db.AddImgToDb(m_script.m_cPreview.m_aImage);
        draw->SetImages(db, 1);
        JRect extent = m_script.m_cPreview.GetWindow();
        draw->SetImagesRect(extent);
      }
    }
  }
  JActionArray& acts = m_script.m_aAction;
  for (INT_PTR i = 0; i < acts.GetSize(); i++) {
    const JAction& a = acts.GetAt(i);
    // Kinds 4 and 5 get neither button nor view, and kind 3 gets a button but no view. Action,
    // button and view numbers can thus differ. With a preview picture and actions of kinds 0, 3
    // and 1, the buttons are 0, 1, 2, while the views are 0 for the picture, 1 for the first
    // action and 2 for the third.
    if (a.m_nKind == 4 || a.m_nKind == 5) continue;
    m_tabAction.InsertItem(static_cast<int>(i), a.m_sName);
    if (a.m_nKind == 0) {
      if (CViewDrawBase* draw = m_pFrame->GetNewViewDrawBase()) add(draw, a.m_sName);
    } else if (a.m_nKind == 1) {
      add(new CViewWord, a.m_sName);
    } else if (a.m_nKind == 2) {
      add(new CViewTable, a.m_sName);
    }
  }
  // Clears the selection that inserting tabs can leave, so no action looks pressed.
  m_tabAction.SendMessage(TCM_DESELECTALL, 0, 0);
  m_tabAction.Invalidate();
  Invalidate();
  // With no picture and no action that has a view, one empty drawing view is added so that a
  // preview still has a place.
  if (tabs->GetViewCount() == 0)
    if (CViewDrawBase* draw = m_pFrame->GetNewViewDrawBase()) add(draw, L"预览");
  int show = 0;
  // A preview picture stays in front at index 0. Otherwise the current action's view is shown, or
  // the first one if that action has none.
  if (!pictures) {
    const int v = acts.GetViewByAct(m_script.m_nCurAct, 0);
    if (v >= 0 && v < tabs->GetViewCount()) show = v;
  }
  tabs->SetCurView(show);
}

// Shows the result view of the current action, else the first.
void CDlgScriptParam::ShowCurrentActionView() {
  CTabView* tabs = m_pFrame ? m_pFrame->m_pTabView : NULL;
  if (!tabs || !tabs->GetSafeHwnd()) return;
  const int v = m_script.m_aAction.GetViewByAct(m_script.m_nCurAct, m_script.havePreview());
  tabs->SetCurView(v >= 0 && v < tabs->GetViewCount() ? v : 0);
}

// Lays the variables out in two passes: the first finds the number of rows, the second fills the
// cells. Both must treat headings, skipped groups and hidden variables alike, or rows and content
// no longer match. With bKeepTabs 0 the result tabs are rebuilt as well. Returns 0 without a
// window or when the controls can't be read.
int CDlgScriptParam::UpdateViewFromData(int bKeepTabs) {
  if (!GetSafeHwnd() || !UpdateData(TRUE)) return 0;
  // The flag kept in the script decides the check box here, replacing what the dialog held before.
  m_bAutoPre = m_script.m_bAutoPreview ? 1 : 0;
  UpdateData(FALSE);

  CString remembered;
  m_comboValueName.GetWindowText(remembered);
  FillValueNames(remembered);

  if (!bKeepTabs && m_pFrame) MakeResultTabs();

  m_nCurCols = GetColPreRowByCombo();
  const int cols = 2 * m_nCurCols;
  JVariableArray& vars = m_script.m_aVariable;

  // Rows: a heading takes a row of its own, other shown variables fill
  // column pairs.
  int row = 0, p = 0, last = -1, skipping = 0;
  // Here p counts the columns used in the current row and last is the highest row reached. With
  // two pairs a row, so four columns, a heading and three variables go like this: the heading
  // takes row 0, two variables fill row 1, the third opens row 2; last is 2 and the grid gets 3
  // rows.
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    const JVariable& v = vars.GetAt(i);
    if (v.m_nType == 5) {
      skipping = 0;
      if (p != 0) row++;
      last = row;
      if (IsGroupEnd(v)) {
        p = 0;
        continue;
      }
      // A heading with m_nStat 1 and value 0 folds its group away: the variables after it are left
      // out until the next heading or group end.
      if (v.m_nStat == 1 && IntPart(v.m_dValue) == 0) skipping = 1;
      row++;
      p = 0;
      continue;
    }
    if (skipping || IsHidden(v)) continue;
    last = row;
    p += 2;
    if (p >= cols) {
      p = 0;
      row++;
    }
  }
  // With nothing to show, last is still -1 and the grid gets no rows.
  m_grid.SetRowCount(last + 1);
  m_grid.SetColumnCount(cols);

  // Turns the unused cells at the end of a row into blank grey ones that can't be edited, which
  // also removes what an earlier layout left there. The read-only flag is lifted first and set
  // again at the end.
  auto pad = [&](int r, int from) {
    for (int c = from; c < cols; c++) {
      if (m_grid.IsCellFixed(r, c)) continue;
      m_grid.SetItemState(r, c, m_grid.GetItemState(r, c) & ~GVIS_READONLY);
      m_grid.SetCellType(r, c, 0);
      m_grid.SetItemBkColour(r, c, kGreyBk);
      m_grid.SetItemText(r, c, L"");
      ReadOnly(m_grid, r, c);
    }
  };

  row = 0;
  int c = 0, enabled = 1, stripe = 0, inGroup = 0;
  skipping = 0;
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    JVariable& v = vars.ElementAt(i);
    if (v.m_nType == 5) {
      skipping = 0;
      if (c != 0 && m_grid.GetRowCount() > 0) {
        pad(row, c);
        row++;
      }
      // Striping starts over with each group, so its first row is white.
      stripe = 0;
      if (IsGroupEnd(v)) {
        c = 0;
        enabled = 1;
        inGroup = 0;
        SetPos(v, -1, -1);
        continue;
      }
      c = 0;
      inGroup = 1;
      if (row >= m_grid.GetRowCount()) break;
      SetPos(v, row, 0);
      if (cols > 1) m_grid.MergeCells(row, 0, row, cols - 1);
      ScriptParamUpdateViewFromData(&m_grid, row, 0, v, &m_btnData);
      if (v.m_nStat == 1 && IntPart(v.m_dValue) == 0) {
        skipping = 1;
        // The two kinds of switch differ: with m_nStat 1 an off heading hides its variables, with
        // m_nStat 2 they stay visible but are grey and read-only.
        enabled = 1;
      } else if (v.m_nStat == 2) {
        enabled = IntPart(v.m_dValue) != 0;
      } else {
        enabled = 1;
      }
      ReadOnly(m_grid, row, 0);
      m_grid.SetItemFormat(row, 0, DT_LEFT | DT_VCENTER);
      m_grid.SetItemBkColour(row, 0, kHeadingBk);
      row++;
      continue;
    }
    if (skipping || IsHidden(v)) {
      // The old cell must be forgotten, or a click on whatever now stands there could be taken for
      // this hidden variable.
      SetPos(v, -1, -1);
      continue;
    }
    if (row >= m_grid.GetRowCount()) {
      SetPos(v, -1, -1);
      continue;
    }
    if (c == 0) {
      // This row may have been a heading in the previous layout. Headings are merged from column
      // 0, so testing that cell is enough; the merge, alignment, weight and italics are undone
      // before a caption goes in.
      CGridCellBase* cell = m_grid.GetCell(row, 0);
      if (cell && cell->IsMerged()) {
        m_grid.SetCellType(row, 0, 0);
        m_grid.UnMergeCells(row, 0, row, cols - 1);
        m_grid.SetItemFormat(row, 0, DT_CENTER | DT_VCENTER);
        if (const LOGFONT* font = m_grid.GetItemFont(row, 0)) {
          LOGFONT lf = *font;
          lf.lfWeight = 0;
          lf.lfItalic = FALSE;
          m_grid.SetItemFont(row, 0, &lf);
        }
      }
    }
    m_grid.SetItemState(row, c, m_grid.GetItemState(row, c) & ~GVIS_READONLY);
    m_grid.SetCellType(row, c, 0);
    m_grid.SetItemText(row, c, v.GetViewInfo());
    m_grid.SetItemBkColour(row, c, inGroup ? kGreyBk : kHeadingBk);
    ReadOnly(m_grid, row, c);
    m_grid.SetItemBkColour(row, c + 1, (stripe % 2) ? kStripeBk : kWhiteBk);
    ScriptParamUpdateViewFromData(&m_grid, row, c + 1, v, &m_btnData);
    // Comes after the cell has been filled, so that grey and read-only win over the stripe colour
    // set just before.
    if (!enabled) {
      m_grid.SetItemBkColour(row, c + 1, kGreyBk);
      ReadOnly(m_grid, row, c + 1);
    }
    c += 2;
    if (c >= cols) {
      c = 0;
      row++;
      stripe++;
    }
  }
  if (c != 0 && row < m_grid.GetRowCount()) pad(row, c);

  m_grid.Invalidate();
  CalcGridColWidth();
  // OnRunScript calls back into this method with m_bUpdating set, and that test is what keeps the
  // two from calling each other without end.
  if (m_pFrame && m_bAutoPre && !m_bUpdating) OnRunScript(1, 0);
  return 1;
}

// Brings the user's input back into m_script: the current action from the view in front, the
// preview flag from the check box, the values from the grid cells. It relies on the cell positions
// of the last layout, so it must run before the grid is laid out anew.
int CDlgScriptParam::UpdateDataFromView() {
  m_script.m_cPreview.m_nFlag1 = 0;
  if (m_pFrame && m_pFrame->m_pTabView && m_pFrame->m_pTabView->GetSafeHwnd()) {
    // An action of kind 3 has no view of its own, so the view in front says nothing about it and
    // the current action is kept.
    if (m_script.GetAction(-1).m_nKind != 3) {
      const int view = m_pFrame->m_pTabView->GetCurViewIndex();
      const int chosen = m_script.m_aAction.GetActByView(view, m_script.havePreview());
      if (chosen >= 0 && chosen < m_script.m_aAction.GetSize()) m_script.m_nCurAct = chosen;
    }
  }
  if (!GetSafeHwnd() || !UpdateData(TRUE)) return 0;
  UpdateData(FALSE);
  m_script.m_bAutoPreview = m_bAutoPre ? 1 : 0;
  // Closes an open in-place editor, so that text still being typed reaches its cell before the
  // cells are read.
  m_grid.EndEditing();
  JVariableArray& vars = m_script.m_aVariable;
  vars.m_aWork.RemoveAll();
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    JVariable& v = vars.ElementAt(i);
    const int r = v.m_nCell[0], c = v.m_nCell[1];
    // Collects the variables whose caption or value cell is selected. Variables without a cell
    // fail the check, and so do headings, which sit in column 0 and have no cell to their left.
    if (m_grid.IsValid(r, c) && m_grid.IsValid(r, c - 1) &&
        (m_grid.IsCellSelected(r, c) || m_grid.IsCellSelected(r, c - 1)))
      vars.m_aWork.Add(static_cast<int>(i));
    ScriptParamUpdateDataFromView(&m_grid, r, c, v, &m_btnData);
  }
  // The embedded dialog records the values under the history name at every read, so that set holds
  // the latest input.
  if (!m_bSubDialog) vars.AddDefaultValueByName(kHistorySet);
  if (m_pFrame) m_pFrame->AdditionalScript();
  return 1;
}

// Reads the input, saves the script, executes it and brings the results back. A preview is shown
// in the active view, while a real run is handed to the frame. Variables the script has changed
// then replace those in m_script and are shown in the grid.
void CDlgScriptParam::OnRunScript(int bPreview, int bFit) {
  UpdateDataFromView();
  const int remembered = m_script.m_nSaveCount;
  if (m_script.SaveFile(m_sFilePath, 1)) {
    // The counter wraps from 31999 to 0.
    if (m_script.m_nSaveCount != (remembered + 1) % 32000) {
      const int updating = m_bUpdating;
      m_bUpdating = 1;
      UpdateViewFromData(0);
      m_bUpdating = updating;
    }
  }
  m_script.m_bPreview = bPreview ? 1 : 0;
  CRunJScriptOut out(m_script);
  if (bPreview) out.m_nOutMode = 1;
  out.m_sScriptPath = m_sFilePath;
  if (!m_script.IsValidAct(-1)) return;

  // The owner stays set for the length of the run, and each return below this line clears it
  // again.
  RunningScript().m_pOwner = m_pFrame;
  CProgressCtrl* progress = m_pFrame ? &m_pFrame->m_wndProgress : NULL;
  CStatusBar* status = m_pFrame ? &m_pFrame->m_wndStatusBar : NULL;
  // Bars whose windows do not exist are passed as NULL, as if there were no frame.
  if (progress && !progress->GetSafeHwnd()) progress = NULL;
  if (status && !status->GetSafeHwnd()) status = NULL;
  if (!CRunJScript::ExecuteScript(m_script, out, progress, status)) {
    RunningScript().m_pOwner = NULL;
    return;
  }
  const int updating = m_bUpdating;
  m_bUpdating = 1;
  UpdateViewFromData(1);
  m_bUpdating = updating;
  // Must come before the active view is fetched below, because the output goes into whichever view
  // is active then.
  ShowCurrentActionView();
  CTabView* tabs = m_pFrame ? m_pFrame->m_pTabView : NULL;
  if (bPreview) {
    CView* active = tabs && tabs->GetSafeHwnd() ? tabs->GetActiveView() : NULL;
    // The kind comes from the output, but the view is checked as well: DYNAMIC_DOWNCAST gives NULL
    // for a view of another class, and the result is then not shown.
    const int kind = out.GetAction(-1).m_nKind;
    if (kind == 0) {
      CViewDrawBase* draw = DYNAMIC_DOWNCAST(CViewDrawBase, active);
      if (draw && m_script.GetAction(-1).m_nKind == 0) {
        JDatabase db(out.m_cDatabase);
        draw->SetImages(db, bFit);
      }
    } else if (kind == 1) {
      if (CViewWord* word = DYNAMIC_DOWNCAST(CViewWord, active)) {
        CByteArray rtf;
        rtf.Copy(out.m_aReport);
        word->GetRichEditCtrl().LoadRTF(rtf);
      }
    } else if (kind == 2) {
      if (CViewTable* table = DYNAMIC_DOWNCAST(CViewTable, active)) table->UpdateViewFromData(out.m_cTableOut);
    }
  } else if (m_pFrame && !m_pFrame->OnRunScript(out)) {
    RunningScript().m_pOwner = NULL;
    return;
  }
  m_bUpdating = 1;
  // The view is refreshed with m_bUpdating set; otherwise the changed values would start another
  // automatic preview.
  m_script.m_aVariable = out.m_aVariable;
  UpdateViewFromData(1);
  m_bUpdating = updating;
  SetFocus();
  CWndOpr::EnableWindow(this);
  if (bPreview && m_pFrame) {
    m_pFrame->BringWindowToTop();
    if (CWnd* top = m_pFrame->GetTopLevelParent()) top->SetActiveWindow();
  }
  RunningScript().m_pOwner = NULL;
}

void CDlgScriptParam::CalcGridColWidth() {
  if (!m_grid.GetSafeHwnd()) return;
  CRect client;
  m_grid.GetClientRect(&client);
  const int n = m_grid.GetColumnCount();
  if (n <= 0) return;
  // Splits the width into pairs, 38.2 percent for the caption and 61.8 for the value. A client 600
  // wide with 4 columns gives pairs of 300, hence 114 and 185; rounding down keeps the sum within
  // the client width.
  const int pair = (client.Width() / n) * 2;
  for (int c = 0; c < n; c++) m_grid.SetColumnWidth(c, static_cast<int>(pair * (c % 2 == 0 ? 0.382 : 0.618)));
  m_grid.Invalidate();
}

// Goes through the combo box, so a choice from the menu takes the same path as one made in the
// list.
void CDlgScriptParam::OnScriptparamCol(int n) {
  CString text;
  text.Format(L"%d", n);
  CWndOpr::SetComboString(&m_comboListCols, text);
  OnKillfocusComboListcols();
}

void CDlgScriptParam::OnScriptparamCol1() { OnScriptparamCol(1); }
void CDlgScriptParam::OnScriptparamCol2() { OnScriptparamCol(2); }
void CDlgScriptParam::OnScriptparamCol3() { OnScriptparamCol(3); }
void CDlgScriptParam::OnScriptparamCol4() { OnScriptparamCol(4); }
void CDlgScriptParam::OnScriptparamCol5() { OnScriptparamCol(5); }
void CDlgScriptParam::OnScriptparamCol6() { OnScriptparamCol(6); }
void CDlgScriptParam::OnScriptparamCol7() { OnScriptparamCol(7); }
void CDlgScriptParam::OnScriptparamCol8() { OnScriptparamCol(8); }
void CDlgScriptParam::OnScriptparamCol9() { OnScriptparamCol(9); }

void CDlgScriptParam::OnKillfocusComboListcols() {
  if (GetColPreRowByCombo() == m_nCurCols) return;
  // The values must be read while they are still in their old cells; the new layout then moves
  // them. UpdateViewFromData also takes over the new m_nCurCols.
  UpdateDataFromView();
  UpdateViewFromData(1);
}

void CDlgScriptParam::OnSelendokComboListcols() {
  // CBN_SELENDOK can arrive before the edit text has changed, and the column count is read from
  // that text, so the text is brought up to date first.
  CWndOpr::SetComboSelOKData(&m_comboListCols);
  OnKillfocusComboListcols();
}

void CDlgScriptParam::OnSize(UINT nType, int cx, int cy) {
  // the least size as at 96 dots an inch, in the screen's scale
  const int minCx = ZkScreenFromLogical(MIN_CX), minCy = ZkScreenFromLogical(MIN_CY);
  // The base class lays out for at least the minimum size, while the column widths follow the
  // grid's real client area. An early WM_SIZE before the grid exists is harmless, as
  // CalcGridColWidth returns then.
  CResizingDialog::OnSize(nType, cx < minCx ? minCx : cx, cy < minCy ? minCy : cy);
  CalcGridColWidth();
}

// Value sets bound to a file of their own are written there; otherwise they are saved with the
// script, and m_bValueSetChanged records that.
void CDlgScriptParam::MakeValueSetLasting() {
  JVariableArray& vars = m_script.m_aVariable;
  if (vars.m_bBindFile) {
    vars.SaveDefaultFile(vars.m_sBindPath);
  } else {
    m_script.SaveFile(m_sFilePath, 0);
    m_bValueSetChanged = 1;
  }
}

// Stores the current grid values as a named set, so the grid is read before the set is added. A
// known name is overwritten after a question; on No nothing more is written, though the values
// read from the grid stay in m_script.
void CDlgScriptParam::OnBtnValueadd() {
  CString name;
  m_comboValueName.GetWindowText(name);
  UpdateDataFromView();
  JVariableArray& vars = m_script.m_aVariable;
  CStringArray names;
  vars.GetDefaultValue(names, 2);
  if (CStringOpr::FindArs(names, name, 1) < 0) {
    vars.AddDefaultValueByName(name);
    FillValueNames(name);
    CWndOpr::SetComboString(&m_comboValueName, name);
  } else {
    if (MessageBox(L"此默认值已经存在，覆盖吗？", kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    vars.AddDefaultValueByName(name);
  }
  MakeValueSetLasting();
}

void CDlgScriptParam::OnBtnValuedel() {
  CString name;
  m_comboValueName.GetWindowText(name);
  if (name == kInitialSet) {
    MessageBox(L"该类型不能删除！", kCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  JVariableArray& vars = m_script.m_aVariable;
  CStringArray names;
  vars.GetDefaultValue(names, 2);
  if (CStringOpr::FindArs(names, name, 1) < 0) {
    MessageBox(L"该类型不存在！", kCaption, MB_OK | MB_ICONWARNING);
  } else {
    CString ask;
    ask.Format(L"确定删除[%s]类型吗？", (LPCTSTR)name);
    if (MessageBox(ask, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    vars.DelDefaultValueByName(name);
    FillValueNames(CString());
    if (m_comboValueName.GetCount() > 0) {
      m_comboValueName.SetCurSel(0);
      // SetCurSel sends no notification, so the handler is called directly to load the set now
      // selected.
      OnSelendokComboValuename();
    }
  }
  MakeValueSetLasting();
}

void CDlgScriptParam::OnSelendokComboValuename() {
  CWndOpr::SetComboSelOKData(&m_comboValueName);
  CString name;
  m_comboValueName.GetWindowText(name);
  // The values of the set replace those in m_script without the grid being read first, so edits
  // not yet taken over are dropped.
  m_script.m_aVariable.SetDefaultValueByName(name);
  UpdateViewFromData(1);
}

void CDlgScriptParam::OnOK() {
  // Kept in a member because the combo box is gone once the dialog has closed.
  m_comboValueName.GetWindowText(m_sValueName);
  UpdateDataFromView();
  EndDialog(IDOK);
}

void CDlgScriptParam::OnCancel() { CResizingDialog::OnCancel(); }

void CDlgScriptParam::OnGridEndSelChange(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CDlgScriptParam::OnGridClick(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const NM_GRIDVIEW* item = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  if (!item || item->iRow < m_grid.GetFixedRowCount()) return;
  JVariableArray& vars = m_script.m_aVariable;
  int index = -1;
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    const JVariable& v = vars.GetAt(i);
    // Finds the variable by the cell it occupies; a click on a caption or a blank cell matches
    // none and ends below.
    if (v.m_nCell[0] == item->iRow && v.m_nCell[1] == item->iColumn) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0 || vars.GetAt(index).m_nType == 5) return;
  vars.m_sName = m_script.m_sFilePath.IsEmpty() ? m_sFilePath : m_script.m_sFilePath;
  int valueSetChanged = 0;
  if (!ScriptParamOnGridClick(&m_grid, item->iRow, item->iColumn, index, vars, &m_btnData, &valueSetChanged)) return;
  m_grid.SetItemText(item->iRow, item->iColumn, vars.GetAt(index).GetValue());
  m_grid.RedrawCell(item->iRow, item->iColumn);
  if (valueSetChanged) {
    UpdateDataFromView();
    m_script.SaveFile(m_sFilePath, 0);
    // The refresh is kept from starting a preview, so that just the one at the end of this method
    // runs.
    const int updating = m_bUpdating;
    m_bUpdating = 1;
    UpdateViewFromData(1);
    m_bUpdating = updating;
  }
  if (m_bAutoPre && !m_bUpdating) OnRunScript(1, 0);
}

void CDlgScriptParam::OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const NM_GRIDVIEW* item = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  if (!item || !m_grid.IsValid(item->iRow, item->iColumn)) return;
  JVariableArray& vars = m_script.m_aVariable;
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    JVariable& v = vars.ElementAt(i);
    if (v.m_nCell[0] != item->iRow || v.m_nCell[1] != item->iColumn) continue;
    // Changing a heading's switch alters which variables are shown or can be edited, so the values
    // are read and the whole grid is laid out again.
    if (v.m_nType == 5 && (v.m_nStat == 1 || v.m_nStat == 2)) {
      const int updating = m_bUpdating;
      m_bUpdating = 1;
      UpdateDataFromView();
      UpdateViewFromData(1);
      m_bUpdating = updating;
    } else if (v.m_nType == 2 && v.m_nStat == 2 && v.m_pVarArray) {
      // Here the cell's text names a value set of the nested variable array, which is then loaded.
      v.m_pVarArray->SetDefaultValueByName(m_grid.GetItemText(item->iRow, item->iColumn, 1));
    }
    break;
  }
  if (UpdateData(TRUE)) UpdateData(FALSE);
  if (m_bAutoPre && !m_bUpdating) OnRunScript(1, 0);
}

LRESULT CDlgScriptParam::OnTabLButtonDown(WPARAM wParam, LPARAM) {
  CTabView* tabs = m_pFrame ? m_pFrame->m_pTabView : NULL;
  if (!tabs || !tabs->GetSafeHwnd()) return 1;
  const int button = static_cast<int>(wParam);
  const int before = tabs->GetCurViewIndex();
  tabs->SetCurView(button);
  // Buttons and views are numbered differently, so the button is turned into an action and the
  // action into its view. This must be done before OnRunScript, where UpdateDataFromView takes the
  // action from the view in front unless its kind is 3.
  const int act = m_script.m_aAction.GetActByButton(button);
  if (act >= 0 && act < m_script.m_aAction.GetSize()) m_script.m_nCurAct = act;
  tabs->m_ctrlTab.SetCurSel(m_script.m_aAction.GetViewByAct(m_script.m_nCurAct, m_script.havePreview()));
  OnRunScript(0, 1);
  if (RunningScript().m_pOwner && before >= 0 && before < tabs->GetViewCount()) tabs->SetCurView(before);
  return 1;
}
LRESULT CDlgScriptParam::OnTabRButtonDown(WPARAM, LPARAM) { return 1; }
LRESULT CDlgScriptParam::OnTabDblClk(WPARAM, LPARAM) { return 1; }

// The two previews differ in bFit alone, which is handed on to the drawing view's SetImages: 1 for
// this one, 0 for the next.
void CDlgScriptParam::OnBtnPreview() { OnRunScript(1, 1); }
void CDlgScriptParam::OnBtnInitPreview() { OnRunScript(1, 0); }
void CDlgScriptParam::OnBtnScript() {
  if (m_pFrame) m_pFrame->EditScriptByFrameScript();
}

// The check box is copied to the script's own flag by UpdateDataFromView and saved at once, so the
// choice belongs to the script file.
void CDlgScriptParam::OnCheckAutopreview() {
  UpdateDataFromView();
  m_script.SaveFile(m_sFilePath, 0);
}

void CDlgScriptParam::OnStaticWebsite() {
  m_link.SetURL(GetDownloadUrl());
  m_link.GotoURL(GetDownloadUrl(), SW_SHOW);
}

BOOL CDlgScriptParam::OnHelpInfo(HELPINFO* pHelpInfo) {
  // The frame gets a bare WM_HELP without a HELPINFO, so its handler must cope with a zero lParam.
  if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->SendMessage(WM_HELP, 0, 0);
  return CResizingDialog::OnHelpInfo(pHelpInfo);
}

void CDlgScriptParam::OnRButtonDown(UINT nFlags, CPoint point) {
  CMenu menu;
  {
    // The scope is needed for loading alone and ends before the menu is shown.
    CEditorResourceScope use;
    menu.LoadMenu(IDR_MENU_SCRIPTPARAM);
  }
  if (CMenu* sub = menu.GetSubMenu(0)) {
    // The mouse point is in client coordinates, but TrackPopupMenu wants screen coordinates.
    CPoint screen = point;
    ClientToScreen(&screen);
    sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
  }
  CResizingDialog::OnRButtonDown(nFlags, point);
}

BOOL CDlgScriptParam::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_KEYDOWN) {
    // Escape is swallowed in both modes; otherwise the dialog manager would turn it into a cancel
    // and close the dialog.
    if (pMsg->wParam == VK_ESCAPE) return TRUE;
    // The function keys act on the frame's script and its result views, so a sub dialog leaves
    // them to the base class.
    if (!m_bSubDialog) {
      switch (pMsg->wParam) {
        case VK_F4:
          OnBtnScript();
          break;
        case VK_F5:
          OnBtnPreview();
          break;
        case VK_F7:
          OnBtnInitPreview();
          break;
        case VK_F8:
          OnRunScript(0, 1);
          if (!RunningScript().m_pOwner) return FALSE;
          break;
        default:
          break;
      }
    }
  }
  return CResizingDialog::PreTranslateMessage(pMsg);
}

void CDlgScriptParam::OnDestroy() {
  // The check boxes are read while the controls still exist, and the settings are written before
  // the base class finishes the destruction.
  if (UpdateData(TRUE)) UpdateData(FALSE);
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  const CString section = GetSettSection();
  sett.SetData(section, L"m_nCurCols", m_nCurCols);
  sett.SetData(section, L"m_bAutoPre", m_bAutoPre);
  CResizingDialog::OnDestroy();
}
