// The grid window: construction, window class, creation, cells and their
// classes, and the undo guards.
#include "GridCtrl.h"

#include <afxole.h>
#include <objbase.h>

#include <algorithm>
#include <exception>
#include <new>

#include "GridInternal.h"

// Sets up and tears down the grid window, and looks after its cell objects and the guards that
// group changes into undo steps. The constructor prepares colours, default cells and counts
// without a window; Create then makes the window, hands it a font and fills the size arrays.
// Ordinary cells are heap objects owned through m_arRows, while in virtual mode GetCell takes them
// from GridVirtualCell and SetCell refuses. An undo step belongs to the first guard that finds
// m_bDoing clear: it records the range before the change, and guards nested inside it do nothing.
IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

namespace {
// Initialise runs once at a time for the whole library.
BOOL g_bInitialising = FALSE;
}  // namespace

// The 8 in ON_NOTIFY is the value of IDC_INPLACE_CONTROL. An in-place editor has to send its end
// notification under that control id, or OnEndInPlaceEdit is not reached.
BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_SYSKEYDOWN()
  ON_WM_CHAR()
  ON_MESSAGE(WM_IME_CHAR, &CGridCtrl::OnImeChar)
  ON_WM_GETDLGCODE()
  ON_WM_TIMER()
  ON_WM_CAPTURECHANGED()
  ON_NOTIFY(GVN_ENDLABELEDIT, 8, &CGridCtrl::OnEndInPlaceEdit)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_SETFONT, &CGridCtrl::OnSetFont)
  ON_MESSAGE(WM_GETFONT, &CGridCtrl::OnGetFont)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_SETCURSOR()
  ON_COMMAND(ID_EDIT_COPY, &CGridCtrl::OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CGridCtrl::OnUpdateEditCopy)
  ON_COMMAND(ID_EDIT_CUT, &CGridCtrl::OnEditCut)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CGridCtrl::OnUpdateEditCut)
  ON_COMMAND(ID_EDIT_PASTE, &CGridCtrl::OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CGridCtrl::OnUpdateEditPaste)
  ON_COMMAND(ID_EDIT_SELECT_ALL, &CGridCtrl::OnEditSelectAll)
  ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CGridCtrl::OnUpdateEditSelectAll)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : m_nDoingIndex(-1),
      m_nUndoLimit(100),
      m_bDoing(0),
      m_bEnableUndo(0),
      m_dTextHeight(3.0),
      m_dZoom(1.0),
      m_bTurnText(1),
      m_bPasteAddRows(0),
      m_bPasteAddCols(0),
      m_bDragPicture(0),
      m_bTableTitle(0),
      m_bDragAtBorder(1),
      m_pDlgNumOpr(NULL),
      m_mapToolTip(10),
      m_bDragScroll(0),
      m_nScrollTimer(0),
      m_nScrollInterval(25),
      m_bDragOver(0),
      m_pfnCompare(NULL),
      m_crGridBk(0),
      m_crGridLine(RGB(192, 192, 192)),
      m_crWindowText(0),
      m_crWindow(0),
      m_cr3DFace(0),
      m_crShadow(0),
      m_crTitleTipBack(CLR_DEFAULT),
      m_crTitleTipText(CLR_DEFAULT),
      m_bVirtualMode(FALSE),
      m_lCallbackParam(0),
      m_pfnCallback(NULL),
      m_nGridLines(GVL_BOTH),
      m_bEditable(TRUE),
      m_bModified(FALSE),
      m_bDragAndDrop(FALSE),
      m_bListMode(FALSE),
      m_bSingleRowSelection(FALSE),
      m_bSingleColSelection(FALSE),
      m_bRedraw(TRUE),
      m_bSelectable(TRUE),
      m_bFixedRowSelection(TRUE),
      m_bFixedColumnSelection(TRUE),
      m_bHeaderSort(FALSE),
      m_bHandleTabKey(TRUE),
      m_bDoubleBuffering(TRUE),
      m_bTitleTips(TRUE),
      m_nVisibleBars(0),
      m_bDisabledVScroll(TRUE),
      m_bWysiwygPrinting(FALSE),
      m_bHiddenColUnhide(TRUE),
      m_bHiddenRowUnhide(TRUE),
      m_bColumnHide(TRUE),
      m_bRowHide(TRUE),
      m_bTrackFocusCell(TRUE),
      m_bFrameFocusCell(TRUE),
      m_nAutoSizeStyle(GVS_BOTH),
      m_nRows(0),
      m_nFixedRows(0),
      m_nCols(0),
      m_nFixedCols(0),
      m_nVScrollRange(0),
      m_nHScrollRange(0),
      m_pDefaultCellClass(NULL),
      m_pImageList(NULL),
      m_nMouseMode(0),
      m_nDragArea(-1),
      m_bLeftDown(FALSE),
      m_bRightDown(FALSE),
      m_nResizeMargin(3),
      m_bRowResize(TRUE),
      m_bColumnResize(TRUE),
      m_nWheelLines(3),
      m_bSortAscending(TRUE),
      m_nSortColumn(-1),
      m_bShadedPrintOut(TRUE) {
  // Create names this window class, so it has to exist before any window is made. A failed
  // registration throws out of the constructor.
  RegisterWindowClass();

  // A failed OLE start is only reported; construction goes on.
  if (!ZkOleInitialized() && !AfxOleInit())
    AfxMessageBox(L"OLE initialization failed. Make sure that the OLE libraries are the correct version");

  // These colours must be read before SetupDefaultCells, which copies them into the default cells.
  m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
  m_crWindow = ::GetSysColor(COLOR_WINDOW);
  m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
  m_crShadow = ::GetSysColor(COLOR_3DSHADOW);

  UINT nLines = 0;
  // When the user scrolls a screen at a time, Windows reports WHEEL_PAGESCROLL, the largest UINT,
  // and the cast stores it as -1.
  if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0)) m_nWheelLines = (int)nLines;
  else m_nWheelLines = 3;

  // CreateCell returns NULL as long as this class is NULL, so it is set before the grid gets its
  // rows and columns.
  m_pDefaultCellClass = RUNTIME_CLASS(CGridCell);
  SetupDefaultCells();
  m_crGridBk = m_crShadow;

  SetRowCount(nRows);
  SetColumnCount(nCols);
  SetFixedRowCount(nFixedRows);
  SetFixedColumnCount(nFixedCols);

  m_crTitleTipBack = CLR_DEFAULT;
  m_crTitleTipText = CLR_DEFAULT;
  m_mapSelected.clear();
  m_mapPrevSelected.clear();
  const int margins[7] = {2, 2, 4, 4, 1, 1, 1};
  for (int i = 0; i < 7; i++) m_arPrintMargin[i] = margins[i];
  m_printPageHeight = m_printPageWidth = m_printRow = m_printCol = m_printPageCount = 0;
  m_printPagesAcross = 1;
}

// Tips, fill dialog, cells and window go while the members still exist. Left to the destructor of
// CWnd, the window would be destroyed after the members of this class were already gone.
CGridCtrl::~CGridCtrl() {
  POSITION pos = m_mapToolTip.GetStartPosition();
  while (pos) {
    int nRow;
    CTitleTip* pTip;
    // GetNextAssoc moves pos on before the tip is destroyed, so the walk does not depend on the
    // entry just handled. The map holds dead pointers until RemoveAll below.
    m_mapToolTip.GetNextAssoc(pos, nRow, pTip);
    GridDestroyTitleTip(pTip);
  }
  m_mapToolTip.RemoveAll();
  GridCloseFillDialog(this);
  DeleteAllItems();
  if (::IsWindow(m_hWnd)) DestroyWindow();
  // This concerns whatever data source the process has on the clipboard, not just one filled from
  // this grid.
  GridFlushClipboard();
}

// Gives the default cells their grid and colours: window background for ordinary cells, button
// face for the fixed row, column and corner. It uses the stored colour members, so they must be up
// to date before the call.
void CGridCtrl::SetupDefaultCells() {
  m_defaultCell.SetGrid(this);
  m_defaultCell.SetTextClr(m_crWindowText);
  m_defaultCell.SetBackClr(m_crWindow);
  CGridDefaultCell* fixed[3] = {&m_fixedColumnDefaultCell, &m_fixedRowDefaultCell, &m_fixedCornerDefaultCell};
  for (CGridDefaultCell* p : fixed) {
    p->SetGrid(this);
    p->SetTextClr(m_crWindowText);
    p->SetBackClr(m_cr3DFace);
  }
}

BOOL CGridCtrl::RegisterWindowClass() {
  WNDCLASS wndcls;
  HINSTANCE hInst = GorselInstance();
  // Each grid constructor comes through here; once the class is registered, later calls stop at
  // this test.
  if (::GetClassInfo(hInst, GRIDCTRL_CLASSNAME, &wndcls)) return TRUE;
  memset(&wndcls, 0, sizeof(wndcls));
  wndcls.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // MFC puts its own window procedure in front of this one when CWnd creates the window, which is
  // how the message map gets its messages.
  wndcls.lpfnWndProc = ::DefWindowProc;
  wndcls.hInstance = hInst;
  wndcls.hCursor = ::LoadCursor(NULL, IDC_ARROW);
  // Windows takes a system colour index plus one in place of a brush handle.
  wndcls.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
  wndcls.lpszClassName = GRIDCTRL_CLASSNAME;
  // Failure leaves by exception and never as FALSE, which is why the constructor ignores the
  // result.
  if (!AfxRegisterClass(&wndcls)) AfxThrowResourceException();
  return TRUE;
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  // MFC calls PreSubclassWindow while the window is being created, so Initialise has already run
  // when this returns.
  if (!CWnd::Create(GRIDCTRL_CLASSNAME, NULL, dwStyle, rect, pParentWnd, nID)) return FALSE;

  HFONT hFont = pParentWnd && ::IsWindow(pParentWnd->GetSafeHwnd())
                    ? (HFONT)pParentWnd->SendMessage(WM_GETFONT, 0, 0)
                    : NULL;
  // A parent that uses the system font answers WM_GETFONT with NULL, so the fallback also serves a
  // parent that has set no font.
  if (hFont) {
    SendMessage(WM_SETFONT, (WPARAM)hFont, 1);
  } else {
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    HDC hScreen = ::GetDC(NULL);
    int nPixels = hScreen ? ::GetDeviceCaps(hScreen, LOGPIXELSX) : 96;
    if (hScreen) ::ReleaseDC(NULL, hScreen);
    // A negative height asks for the character height without internal leading. Nine points at 96
    // pixels per inch give -(9 * 96 / 72) = -12.
    lf.lfHeight = -MulDiv(9, nPixels, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves the name
    // terminated.
    wcsncpy(lf.lfFaceName, L"宋体", LF_FACESIZE - 1);
    CFont font;
    font.CreateFontIndirect(&lf);
    SendMessage(WM_SETFONT, (WPARAM)(HFONT)font, 1);
    // The font lives only for this call, so the WM_SETFONT handler must take its description and
    // not hold on to the handle.
    font.DeleteObject();
  }

  try {
    m_arRowHeight.SetSize(m_nRows);
    m_arColumnWidth.SetSize(m_nCols);
  } catch (...) {
    return ReportOutOfMemory(std::current_exception());
  }
  // Every row and column gets the default cell's size, so sizes set before Create do not survive
  // it.
  for (int i = 0; i < m_nRows; i++) m_arRowHeight[i] = m_defaultCell.GetHeight();
  for (int i = 0; i < m_nCols; i++) m_arColumnWidth[i] = m_defaultCell.GetWidth();
  return TRUE;
}

// Rethrows the stored exception to sort it by type. MFC throws a pointer, which must be deleted
// after the report; for bad_alloc a local CMemoryException, built as not self-deleting, shows the
// same kind of message. Any other exception passes on to the caller. The result is FALSE so that a
// caller can return it directly.
BOOL CGridCtrl::ReportOutOfMemory(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  } catch (std::bad_alloc&) {
    CMemoryException e(FALSE);
    e.ReportError();
  }
  return FALSE;
}

BOOL CGridCtrl::Initialise() {
  // The flag is shared by all grids, so a call that comes in while another is still running, even
  // for a different grid, returns FALSE and does nothing.
  if (g_bInitialising) return FALSE;
  g_bInitialising = TRUE;
  GridSetTitleTipParent(this);
  if (::IsWindow(m_hWnd)) ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  CWnd* pParent = GetParent();
  if (::IsWindow(m_hWnd)) {
    CRect rect;
    GetWindowRect(rect);
    // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of the
    // parent's client area.
    if (pParent) pParent->ScreenToClient(rect);
    // A changed edge style shows only when the frame is worked out again, and a change of size
    // forces that. A window of 100 by 50 becomes 102 by 52 and then returns to its old place and
    // size.
    rect.InflateRect(1, 1);
    MoveWindow(rect);
    rect.DeflateRect(1, 1);
    MoveWindow(rect);
  }
  g_bInitialising = FALSE;
  return TRUE;
}

// MFC calls this both for a window made by Create and for an existing one that is subclassed, such
// as a dialog control, so both kinds are initialised.
void CGridCtrl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  Initialise();
}

// --- cells -------------------------------------------------------------------------------
CGridCellBase* CGridCtrl::CreateCellOfClass(CRuntimeClass* pClass) {
  // This test is what makes the unchecked cast at the end valid. Exceptions while creating are
  // turned into NULL, so callers have one failure to test for.
  if (!pClass || !pClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return NULL;
  CObject* pObject = NULL;
  try {
    pObject = pClass->CreateObject();
  } catch (CException* e) {
    e->Delete();
    return NULL;
  } catch (std::bad_alloc&) {
    return NULL;
  }
  return (CGridCellBase*)pObject;
}

// Makes a cell for the position but does not store it; the caller places it in the row and so owns
// it until then. The grid is set first, because the default cell is looked up through it further
// down.
CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol) {
  CGridCellBase* pCell = CreateCellOfClass(m_pDefaultCellClass);
  if (!pCell) return NULL;
  pCell->SetGrid(this);
  pCell->SetCoords(nRow, nCol);
  // Where the cell is, until it is drawn: formulas find their cell by it.
  pCell->m_idLastDraw = CCellID(nRow, nCol);
  // The fixed bits follow the fixed counts at the moment of creation. With one fixed row and one
  // fixed column, cell (0, 0) passes both tests and ends up with 0x0010 | 0x0020 | 0x0040 =
  // 0x0070.
  if (nCol < m_nFixedCols) pCell->SetState(pCell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
  if (nRow < m_nFixedRows) pCell->SetState(pCell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
  // Cells that reach their grid through shared settings have none yet.
  if (CGridCellBase* pDef = pCell->GetDefaultCell()) pCell->SetFormat(pDef->GetFormat());
  return pCell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol) {
  // The state is cleared while the cell still exists; after the delete there would be nothing to
  // clear.
  SetItemState(nRow, nCol, 0);
  GRID_ROW* pRow = nRow >= 0 && nRow < m_arRows.GetSize() ? m_arRows[nRow] : NULL;
  if (pRow && nCol >= 0 && nCol < pRow->GetSize()) {
    delete pRow->GetAt(nCol);
    // The slot stays in the row but becomes NULL, so GetCell answers NULL and not a deleted cell.
    pRow->SetAt(nCol, NULL);
  }
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const {
  // Callers may pass positions outside the grid, such as -1, and must be ready for NULL.
  if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols) return NULL;
  if (m_bVirtualMode) return GridVirtualCell(this, nRow, nCol);
  // The array is checked apart from m_nRows, so a count that differs from the array does not lead
  // to a read past its end.
  if (nRow >= m_arRows.GetSize()) return NULL;
  GRID_ROW* pRow = m_arRows[nRow];
  if (!pRow || nCol >= pRow->GetSize()) return NULL;
  return pRow->GetAt(nCol);
}

// Replaces the pointer without deleting the cell that was there, so the caller must fetch and
// delete the old one, as SetCellType does. On FALSE the new cell still belongs to the caller. NULL
// empties the slot.
BOOL CGridCtrl::SetCell(int nRow, int nCol, CGridCellBase* pCell) {
  if (m_bVirtualMode || !IsValid(nRow, nCol) || nRow >= m_arRows.GetSize()) return FALSE;
  GRID_ROW* pRow = m_arRows[nRow];
  if (!pRow) return FALSE;
  if (pCell) pCell->SetCoords(nRow, nCol);
  pRow->SetAt(nCol, pCell);
  return TRUE;
}

CGridCellBase* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const {
  // The corner is tested first, since both flags set would also satisfy the single tests below.
  // The result points at a member of the grid and must not be deleted.
  if (bFixedRow && bFixedCol) return (CGridCellBase*)&m_fixedCornerDefaultCell;
  if (bFixedRow) return (CGridCellBase*)&m_fixedRowDefaultCell;
  if (bFixedCol) return (CGridCellBase*)&m_fixedColumnDefaultCell;
  return (CGridCellBase*)&m_defaultCell;
}

BOOL CGridCtrl::SetDefaultCellType(CRuntimeClass* pRuntimeClass) {
  if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
  // Only cells created from now on use the class; existing ones keep theirs.
  m_pDefaultCellClass = pRuntimeClass;
  return TRUE;
}

BOOL CGridCtrl::SetCellType(int nRow, int nCol, CRuntimeClass* pRuntimeClass) {
  if (m_bVirtualMode || !IsValid(nRow, nCol)) return FALSE;
  if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
  // The new cell is complete before the old one is touched, so a failure leaves the grid as it
  // was. The old cell is deleted last because its contents are copied first, and pointers to it
  // are invalid afterwards.
  CGridCellBase* pNewCell = CreateCellOfClass(pRuntimeClass);
  if (!pNewCell) return FALSE;
  CGridCellBase* pCurrCell = GetCell(nRow, nCol);
  if (pCurrCell) *pNewCell = *pCurrCell;
  if (!SetCell(nRow, nCol, pNewCell)) {
    delete pNewCell;
    return FALSE;
  }
  delete pCurrCell;
  return TRUE;
}

BOOL CGridCtrl::SetCellType(int nRow, int nCol, int nType) {
  if (nType < 0 || nType > 7) return FALSE;
  // The guard has to come before the change, so that the undo step holds the old cell. For a
  // merged cell it covers the whole merged range.
  GridDoing doing(this, nRow, nCol);
  SetCellType(nRow, nCol, GetCellClass(nType));
  if (nType == 7) SetItemFont(nRow, nCol, GetItemFont(nRow, nCol));
  return TRUE;
}

// Returns the number that SetCellType takes, or -1 when there is no cell or its class matches none
// of the listed ones.
int CGridCtrl::GetCellType(int nRow, int nCol) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return -1;
  // The specific classes before the plain one: they derive from it.
  static const int order[] = {3, 5, 4, 1, 2, 6, 7, 0};
  for (int nType : order) {
    CRuntimeClass* pClass = GetCellClass(nType);
    if (pClass && pCell->IsKindOf(pClass)) return nType;
  }
  return -1;
}

BOOL CGridCtrl::IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
BOOL CGridCtrl::IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
BOOL CGridCtrl::IsValid(const CCellRange& range) const {
  // Reversed ranges fail as well as those outside the grid, so corners have to be sorted before a
  // range is tested.
  return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0 &&
         range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow() &&
         range.GetMinCol() <= range.GetMaxCol();
}

// The position itself is not checked: row or column -1 lies below any count and yields TRUE. Use
// IsValid first where that matters.
BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) { return nRow < m_nFixedRows || nCol < m_nFixedCols; }

// --- undo guards -----------------------------------------------------------------------------
int CGridCtrl::StartDoing(CCellRange range) {
  // A result of 1 means this caller began the step and must hand the 1 to EndDoing; 0 means undo
  // is off, a step is already open or the range is invalid.
  if (!m_bEnableUndo || m_bDoing) return 0;
  // A rectangle outside the grid could not be put back.
  if (!IsValid(range)) return 0;
  // Set before recording, so grid calls made while recording cannot open a step of their own.
  m_bDoing = 1;
  GridRecordUndo(this, range, 0);
  return 1;
}

int CGridCtrl::StartDoing() {
  if (!m_bEnableUndo || m_bDoing) return 0;
  m_bDoing = 1;
  GridRecordUndo(this, GetCellRange(), 1);
  return 1;
}

int CGridCtrl::StartDoing(int nRow, int nCol) { return StartDoing(CCellRange(nRow, nCol, nRow, nCol)); }

int CGridCtrl::StartDoing(int nRow1, int nCol1, int nRow2, int nCol2) {
  // Corners may come in any order: (5, 1) and (2, 3) become rows 2 to 5 and columns 1 to 3.
  // Unsorted, the range would fail IsValid and nothing would be recorded.
  return StartDoing(CCellRange(std::min(nRow1, nRow2), std::min(nCol1, nCol2), std::max(nRow1, nRow2), std::max(nCol1, nCol2)));
}

int CGridCtrl::StartDoing(CGridCellBase* pCell) {
  if (!pCell) return 0;
  // Relies on m_idLastDraw, which CreateCell fills with the cell's position, so a cell not yet
  // drawn is found too.
  return StartDoing(pCell->m_idLastDraw.row, pCell->m_idLastDraw.col);
}

void CGridCtrl::EndDoing(int bStarted) {
  // A nested guard holds 0 and so leaves the outer step open.
  if (m_bEnableUndo && bStarted) m_bDoing = 0;
}

GridDoing::GridDoing(CGridCtrl* pGrid) : m_pGrid(pGrid), m_bStarted(pGrid ? pGrid->StartDoing() : 0) {}
GridDoing::GridDoing(CGridCtrl* pGrid, CCellRange range)
    : m_pGrid(pGrid), m_bStarted(pGrid ? pGrid->StartDoing(range) : 0) {}
GridDoing::GridDoing(CGridCtrl* pGrid, int nRow, int nCol) : m_pGrid(pGrid), m_bStarted(0) {
  CGridCellBase* pCell = pGrid ? pGrid->GetCell(nRow, nCol) : NULL;
  if (!pCell) return;
  // A change to one merged cell can affect the whole merge, so all of its range is recorded.
  // Without a cell no step begins.
  m_bStarted = pCell->IsMerged() ? pGrid->StartDoing(pCell->GetMergeRange()) : pGrid->StartDoing(nRow, nCol);
}
GridDoing::GridDoing(CGridCtrl* pGrid, int nRow1, int nCol1, int nRow2, int nCol2)
    : m_pGrid(pGrid), m_bStarted(pGrid ? pGrid->StartDoing(nRow1, nCol1, nRow2, nCol2) : 0) {}
GridDoing::GridDoing(CGridCtrl* pGrid, CGridCellBase* pCell)
    : m_pGrid(pGrid), m_bStarted(pGrid ? pGrid->StartDoing(pCell) : 0) {}
// Ending the step in the destructor covers early returns and exceptions as well.
GridDoing::~GridDoing() {
  if (m_pGrid) m_pGrid->EndDoing(m_bStarted);
}

// The previous state comes back at the end, so a GridNoDoing inside an
// action keeps that action one step.
GridNoDoing::GridNoDoing(CGridCtrl* pGrid) : m_pGrid(pGrid), m_bWasDoing(0) {
  if (m_pGrid) {
    m_bWasDoing = m_pGrid->m_bDoing;
    // Makes every StartDoing return 0 without recording anything, so changes made under this guard
    // add no undo steps.
    m_pGrid->m_bDoing = 1;
  }
}
GridNoDoing::~GridNoDoing() {
  if (m_pGrid) m_pGrid->m_bDoing = m_bWasDoing;
}
