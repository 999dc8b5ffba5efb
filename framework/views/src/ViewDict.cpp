// The dictionary editor's grid: layouts by kind, the placeholder row, loading
// and the question before edits are dropped.
#include "ViewDict.h"

#include <winclip.h>
#include <zkwin.h>

#include <vector>

#include "FrameDict.h"
#include "STDGlobeInfo.h"
#include "ViewsResources.h"

IMPLEMENT_DYNCREATE(CViewDict, CListView)

BEGIN_MESSAGE_MAP(CViewDict, CListView)
  ON_WM_SIZE()
  ON_WM_RBUTTONDOWN()
  ON_NOTIFY(GVN_ENDLABELEDIT, CViewDict::IDC_GRID, &CViewDict::OnGridEndEdit)
  ON_NOTIFY(GVN_SELCHANGED, CViewDict::IDC_GRID, &CViewDict::OnGridSelChanged)
END_MESSAGE_MAP()

namespace ViewDictText {
const wchar_t* const kPlaceholder = L"(新建词)";
const wchar_t* const kSaveCaption = L"词库 -- Zarnek软件";
const int kRichTextCell = 7;
const int kFontListTrueType = 2, kFontListShx = 4, kFontListBig = 1;

struct Menu {
  Menu() {
    ZkMenuTemplate m;
    m.nID = CViewDict::IDR_MENU;
    ZkMenuItem popup{L"词汇", 0, MF_POPUP, {}};
    popup.sub = {{L"&V 新建词汇", CViewDict::ID_DICT_NEW, 0, {}},  {L"&D 删除...", CViewDict::ID_DICT_DEL, 0, {}},
                 {L"&T 剪切", CViewDict::ID_DICT_CUT, 0, {}},       {L"&C 复制", CViewDict::ID_DICT_COPY, 0, {}},
                 {L"&P 粘贴", CViewDict::ID_DICT_PASTE, 0, {}},     {L"&S 发送", CViewDict::ID_DICT_SEND, 0, {}}};
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
  }
};
// Built along with the module's other static objects, so the menu is registered before a view can
// ask for IDR_MENU in OnRButtonDown.
const Menu g_menu;
}  // namespace ViewDictText

const wchar_t* CViewDict::PlaceholderText() { return ViewDictText::kPlaceholder; }

// Type -1 stands until OnInitialUpdate learns the kind from the frame. -1 rows matches no real row
// count, so the first EndEdit over a filled grid numbers its rows.
CViewDict::CViewDict() : m_nType(-1), m_nLastRows(-1) {}

CViewDict::~CViewDict() {}

void CViewDict::OnDraw(CDC*) {}

BOOL CViewDict::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  dwStyle |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
  if (!CListView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
  // A grid that is already there is only emptied and used again.
  if (m_Grid.GetSafeHwnd()) {
    m_Grid.DeleteAllItems();
    return TRUE;
  }
  CRect rc;
  GetClientRect(&rc);
  // A grid that cannot be made does not fail the view: it lives on without one, and the methods
  // that fill, save or resize test the grid's window first.
  if (!m_Grid.Create(rc, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return TRUE;
  m_Grid.SetEditable(TRUE);
  m_Grid.EnableDragAndDrop(TRUE);
  m_Grid.EnableTitleTips(FALSE);
  // The font pickers offer the shape and big fonts the install holds.
  CSTDGlobeInfo* base = STDGlobeInfo();
  m_arrShxFonts.Copy(base->m_arsShxFont);
  m_arrBigFonts.Copy(base->m_arsBigFont);
  return TRUE;
}

// Counts column 0, which holds the row numbers, so a plain list of phrases has 2. An unknown kind
// gives 0, on which UpdateViewFromData leaves the grid empty.
int CViewDict::ColumnCount() const {
  switch (m_nType) {
    case CTurnTextArray::TYPE_COMMON: return 2;
    case CTurnTextArray::TYPE_TRANSLATE: return 3;
    case CTurnTextArray::TYPE_REPLACE: return 8;
    default: return 0;
  }
}

// Rebuilds the grid from dict alone, throwing away what it showed. Row 0 takes the captions and
// entry i goes to row i + 1; the placeholder row comes from the closing EndEdit. With 3 entries
// the row count is set to 4, and EndEdit makes it 5.
void CViewDict::UpdateViewFromData(const CTurnTextArray& dict) {
  if (!m_Grid.GetSafeHwnd()) return;
  CRect rc;
  m_Grid.GetClientRect(&rc);
  const int W = rc.Width();
  const int nCols = ColumnCount();
  m_Grid.DeleteAllItems();
  // Fresh cells are numbered and typed again.
  m_nLastRows = -1;
  if (nCols == 0) {
    EndEdit();
    return;
  }
  const int nEntries = (int)dict.GetSize();
  m_Grid.SetColumnCount(nCols);
  m_Grid.SetRowCount(nEntries + 1);
  m_Grid.SetFixedRowCount(1);
  m_Grid.SetFixedColumnCount(1);
  m_Grid.SetItemText(0, 0, L"");
  m_Grid.SetColumnWidth(0, 60);
  switch (m_nType) {
    case CTurnTextArray::TYPE_COMMON:
      m_Grid.SetItemText(0, 1, L"常用词组");
      // 65 is the 60 of the number column and 5 to spare: a grid 465 wide gives column 1 a width
      // of 400, or the two language columns 200 each. A grid too narrow keeps the widths it has.
      if (W - 65 > 1) m_Grid.SetColumnWidth(1, W - 65);
      for (int r = 0; r <= nEntries; r++) m_Grid.SetRowHeight(r, ROW_HEIGHT);
      break;
    case CTurnTextArray::TYPE_TRANSLATE:
      m_Grid.SetItemText(0, 1, L"语言 A");
      m_Grid.SetItemText(0, 2, L"语言 B");
      if ((W - 65) / 2 > 1) {
        m_Grid.SetColumnWidth(1, (W - 65) / 2);
        m_Grid.SetColumnWidth(2, (W - 65) / 2);
      }
      break;
    default: {
      static const wchar_t* const captions[] = {L"", L"界面显示", L"ACAD输出", L"预览", L"界面字体", L"型文件", L"大字体", L"提示信息"};
      static const int widths[] = {39, 160, 160, 60, 120, 120, 120, 200};
      for (int c = 0; c < 8; c++) {
        m_Grid.SetItemText(0, c, captions[c]);
        m_Grid.SetColumnWidth(c, widths[c]);
      }
      break;
    }
  }
  for (int i = 0; i < nEntries; i++) {
    const CTurnText& t = dict[i];
    const int r = i + 1;
    m_Grid.SetItemTextFmt(r, 0, L"%d", r);
    m_Grid.SetItemText(r, 1, t.sText);
    // This takes in the replace kind only as long as it is numbered above the translate kind;
    // UpdateDataFromView makes the same test.
    if (m_nType >= CTurnTextArray::TYPE_TRANSLATE) m_Grid.SetItemText(r, 2, t.sTurn);
    if (m_nType == CTurnTextArray::TYPE_REPLACE) {
      m_Grid.SetItemText(r, 3, L"");
      m_Grid.SetItemText(r, 4, t.sFont);
      m_Grid.SetItemText(r, 5, t.sShxFont);
      m_Grid.SetItemText(r, 6, t.sBigFont);
      m_Grid.SetItemText(r, 7, t.sTip);
      SetRowToFontShxBigShx(r);
    }
  }
  // With no entries the last row is the caption row, whose text counts as used, so an empty
  // dictionary gets its placeholder too.
  EndEdit();
}

// The reverse of UpdateViewFromData: refills dict from the cells, so that a caller can compare it
// with m_arrDict. A grid of 2 rows, captions and placeholder, gives an empty dict. Row numbers and
// the preview column are not read back.
void CViewDict::UpdateDataFromView(CTurnTextArray& dict) {
  dict.RemoveAll();
  const int nCols = m_Grid.GetColumnCount();
  // The last row is the placeholder: never stored.
  for (int r = 1; r < m_Grid.GetRowCount() - 1; r++) {
    CTurnText t;
    // A column the grid lacks reads as empty text.
    auto text = [&](int c) { return c < nCols ? m_Grid.GetItemText(r, c) : CString(); };
    t.sText = text(1);
    if (m_nType >= CTurnTextArray::TYPE_TRANSLATE) t.sTurn = text(2);
    if (m_nType == CTurnTextArray::TYPE_REPLACE) {
      t.sFont = text(4);
      t.sShxFont = text(5);
      t.sBigFont = text(6);
      t.sTip = text(7);
    }
    dict.Add(t);
  }
}

// Makes columns 4 to 6 of one row font cells, each with its own list. The texts are read before
// the cells are set up and written back afterwards. The guard leaves out the shorter layouts, the
// caption row and rows past the end.
void CViewDict::SetRowToFontShxBigShx(int nRow) {
  if (m_Grid.GetColumnCount() < 7 || nRow < 1 || nRow >= m_Grid.GetRowCount()) return;
  // A font read from the file stays as it is, among the choices or not, so
  // that showing a dictionary never changes it.
  const CString font = m_Grid.GetItemText(nRow, 4);
  const CString shx = m_Grid.GetItemText(nRow, 5);
  const CString big = m_Grid.GetItemText(nRow, 6);
  CStringArray none;
  m_Grid.SetItemShxFont(nRow, 4, ViewDictText::kFontListTrueType, font, none);
  m_Grid.SetItemShxFont(nRow, 5, ViewDictText::kFontListShx, shx, m_arrShxFonts);
  m_Grid.SetItemShxFont(nRow, 6, ViewDictText::kFontListBig, big, m_arrBigFonts);
  m_Grid.SetItemText(nRow, 4, font);
  m_Grid.SetItemText(nRow, 5, shx);
  m_Grid.SetItemText(nRow, 6, big);
  m_Grid.AddShxFont(nRow, 5, nRow, 6);
}

// Tells whether the last row holds an entry. The font columns 4 to 6 are passed over, so a row
// with nothing but fonts counts as unused, and the placeholder text is discounted in column 1
// alone.
int CViewDict::IsLastRowUsed() {
  const int last = m_Grid.GetRowCount() - 1;
  if (last < 0) return 0;
  for (int c = 1; c < m_Grid.GetColumnCount(); c++) {
    if (m_nType == CTurnTextArray::TYPE_REPLACE && c >= 4 && c <= 6) continue;
    const CString text = m_Grid.GetItemText(last, c);
    if (c == 1 ? (!text.IsEmpty() && text != ViewDictText::kPlaceholder) : !text.IsEmpty()) return 1;
  }
  return 0;
}

// Adds a placeholder when the last row has been filled in, then numbers the rows and sets their
// cell types. The second step is skipped while the row count equals m_nLastRows, so code that
// refills the grid must first set that to -1.
void CViewDict::EndEdit() {
  if (m_Grid.GetRowCount() > 0 && IsLastRowUsed()) OnNew();
  const int nRows = m_Grid.GetRowCount();
  if (nRows == m_nLastRows) return;
  for (int r = 1; r < nRows; r++) {
    m_Grid.SetItemTextFmt(r, 0, L"%d", r);
    if (m_Grid.GetColumnCount() > 1) m_Grid.SetCellType(r, 1, ViewDictText::kRichTextCell);
    if (m_nType == CTurnTextArray::TYPE_TRANSLATE) m_Grid.SetCellType(r, 2, ViewDictText::kRichTextCell);
    if (m_nType == CTurnTextArray::TYPE_REPLACE) SetRowToFontShxBigShx(r);
  }
  m_nLastRows = nRows;
}

// Appends a placeholder row as high as the row above it. The old row count is the new row's index:
// with 4 rows, 0 to 3, the new one is row 4. Its number and cell types are left to EndEdit.
void CViewDict::OnNew() {
  if (!m_Grid.GetSafeHwnd() || m_Grid.GetColumnCount() < 2) return;
  const int nRows = m_Grid.GetRowCount();
  const int height = nRows > 0 ? m_Grid.GetRowHeight(nRows - 1) : ROW_HEIGHT;
  m_Grid.SetRowCount(nRows + 1);
  m_Grid.SetItemText(nRows, 1, ViewDictText::kPlaceholder);
  m_Grid.SetRowHeight(nRows, height);
}

void CViewDict::OnDel() {
  if (!m_Grid.GetSafeHwnd()) return;
  // Deleting a row clears the selection: the rows are taken first.
  std::vector<int> rows;
  // Starts below the caption row, which therefore cannot be deleted. One selected cell is enough
  // to take a row.
  for (int r = m_Grid.GetFixedRowCount(); r < m_Grid.GetRowCount(); r++) {
    bool selected = false;
    for (int c = 0; c < m_Grid.GetColumnCount() && !selected; c++) selected = m_Grid.IsCellSelected(r, c) != 0;
    if (selected) rows.push_back(r);
  }
  // From the bottom up, so that the indices still to come stay right: for rows 2 and 3, deleting 2
  // first would move 3 up to 2.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) m_Grid.DeleteRow(*r);
  // The last row must stay a placeholder, or the entry it holds would not be saved.
  EndEdit();
  m_Grid.Refresh();
}

// Goes back to m_arrDict, the content last read from the file.
void CViewDict::OnReset() {
  if (MessageBox(L"确定要取消全部修改吗？", L"取消全部修改", MB_ICONWARNING | MB_YESNO) != IDYES) return;
  UpdateViewFromData(m_arrDict);
}

// Asks only when the grid differs from m_arrDict. The result goes to m_sFile under m_nType, so
// both must still belong to the dictionary on show. m_arrDict is not brought up to date here;
// OnInitialUpdate reads the file again after its call.
void CViewDict::DoSaveDict() {
  if (m_sFile.IsEmpty() || !m_Grid.GetSafeHwnd()) return;
  CTurnTextArray dict;
  UpdateDataFromView(dict);
  if (dict == m_arrDict) return;
  if (MessageBox(L"保存修改的词库吗？", ViewDictText::kSaveCaption, MB_YESNO) != IDYES) return;
  if (!dict.SaveFile(m_sFile, m_nType)) {
    CString text;
    text.Format(L"不能保存词库文件：\n%s", m_sFile.GetString());
    MessageBox(text, ViewDictText::kSaveCaption, MB_OK | MB_ICONERROR);
  }
}

void CViewDict::OnInitialUpdate() {
  // Comes first: the lines below replace the file name and kind the old edits are saved under.
  // Edits the user declines to save are lost with the load.
  DoSaveDict();
  // The view sits in a splitter and the splitter in the frame, hence two steps up. Without such a
  // frame the last file and kind are used again.
  CWnd* pSplitter = GetParent();
  CFrameDict* pFrame = pSplitter ? DYNAMIC_DOWNCAST(CFrameDict, pSplitter->GetParent()) : NULL;
  if (pFrame) {
    m_sFile = pFrame->GetFileName();
    m_nType = pFrame->GetDictType();
  }
  m_nLastRows = -1;
  CTurnTextArray dict;
  // A copy, so a failed read leaves m_nType as the frame gave it.
  int nType = m_nType;
  if (!m_sFile.IsEmpty() && dict.ReadFile(m_sFile, nType)) {
    m_nType = nType;
    m_arrDict = dict;
    UpdateViewFromData(m_arrDict);
    return;
  }
  // The empty name turns off saving, and the rebuild on resizing, until a dictionary loads.
  m_sFile.Empty();
  m_arrDict.RemoveAll();
  if (m_Grid.GetSafeHwnd()) {
    m_Grid.DeleteAllItems();
    m_Grid.Invalidate();
  }
}

// Column widths follow the view's width only when the grid is rebuilt, so the entries are read out
// and put back. They come from the grid rather than m_arrDict, which keeps unsaved edits.
void CViewDict::OnSize(UINT nType, int cx, int cy) {
  CListView::OnSize(nType, cx, cy);
  if (!m_Grid.GetSafeHwnd()) return;
  m_Grid.MoveWindow(0, 0, cx, cy);
  if (m_sFile.IsEmpty()) return;
  CTurnTextArray dict;
  UpdateDataFromView(dict);
  UpdateViewFromData(dict);
}

// The point arrives in client coordinates and is turned into screen ones for the menu. The parent
// frame is passed as its window where there is one, else the view.
void CViewDict::OnRButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  CWnd* pTarget = GetParentFrame();
  TrackViewsMenu(pTarget ? pTarget : this, IDR_MENU, point, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
}

// Text typed into the placeholder makes that row an entry, so EndEdit adds a fresh one below it.
void CViewDict::OnGridEndEdit(NMHDR*, LRESULT* pResult) {
  EndEdit();
  if (pResult) *pResult = 0;
}

void CViewDict::OnGridSelChanged(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

// Leaves text as it was when the clipboard cannot be opened or holds no ANSI text.
void CViewDict::boardToText(CString& text) {
  if (!::OpenClipboard(GetSafeHwnd())) {
    AfxMessageBox(L"不能打开剪贴板！请查看剪贴板是否已经打开。", MB_OK);
    return;
  }
  HGLOBAL h = ::GetClipboardData(CF_TEXT);
  if (h) {
    const char* p = (const char*)::GlobalLock(h);
    if (p) {
      // The block's size bounds the search, as the text may lack its closing zero. The bytes are
      // copied into a string before the unlock, and the handle stays the clipboard's, so it is not
      // freed.
      const size_t cap = ::GlobalSize(h);
      size_t n = 0;
      while (n < cap && p[n]) n++;
      const std::wstring wide = ZkFromAnsi(std::string(p, n));
      if (!wide.empty()) text = CString(wide.c_str(), (int)wide.size());
      ::GlobalUnlock(h);
    }
  }
  ::CloseClipboard();
}

void CViewDict::textToBoard(CString) {}
