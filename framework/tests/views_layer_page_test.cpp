// The layer and text-style option pages as the options frame and a user
// meet them: the user page growing through its new-entry row, the system
// page bound through its logic column to the user page, name cleaning, the
// page life with its settings file, the context menu running the CAD
// module's functions with the page current, the line-type picker answered
// by a script, SHX-font cells and a row refresh that keeps typed rows; the
// dimension-style page without a dialog.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <string>
#include <vector>

#include "DataFile.h"
#include "DlgOptionsOpr.h"
#include "FrameGlobeInfo.h"
#include "FrameOptions.h"
#include "SelLinetypeDlg.h"
#include "STDGlobeInfo.h"
#include "TableGlobeInfo.h"
#include "ViewDimStyle.h"
#include "ViewFont.h"
#include "ViewLayer.h"
#include "GridCellCombo.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_layer_page_test {

// Builds a record in the constructor's order: meaning, name, colour, line type. The logic values
// used below are 0 for the row's own values, 1 for a binding to the user entry whose meaning is
// the symbol, and 2 for following the current layer.
JLayer Layer(const wchar_t* desc, const wchar_t* name, int color = 7, const wchar_t* lt = L"Continuous",
             int logic = 0, const wchar_t* symbol = L"") {
  JLayer l(desc, name, color, lt);
  l.m_nLogic = logic;
  l.m_sLogic = symbol;
  return l;
}

JLayerArray List(std::initializer_list<JLayer> items) {
  JLayerArray a;
  for (const JLayer& l : items) a.Add(l);
  return a;
}

// The registered menu functions take no arguments, so each one notes its number and reads the page
// from the frame's current option view. The cast gives null if that view is no layer page.
CViewLayer* g_menuPage = nullptr;
std::vector<int> g_menuRuns;
void Menu0() { g_menuRuns.push_back(0); g_menuPage = dynamic_cast<CViewLayer*>(FrameGlobeInfo()->m_pOptionView); }
void Menu3() { g_menuRuns.push_back(3); g_menuPage = dynamic_cast<CViewLayer*>(FrameGlobeInfo()->m_pOptionView); }
void Menu5() { g_menuRuns.push_back(5); g_menuPage = dynamic_cast<CViewLayer*>(FrameGlobeInfo()->m_pOptionView); }

template <class Page, class Array>
class PageHost : public frametest::StagedTree {
 protected:
  // The staged tree comes first and the input state is cleared before a window exists, so keys or
  // clicks left by an earlier test cannot reach the new frame.
  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(NULL, L"Pages", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700)));
    hFrame = frame->m_hWnd;
    frame->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // An MFC frame deletes itself when its window goes, so the stored handle is tested and not the
    // frame pointer. Destroying the frame takes the child pages with it, and the pump then lets
    // their remaining messages run before the tree is taken down.
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    ZkPumpMessages();
    ZkResetInput();
    StagedTree::TearDown();
  }
  // A page as the CAD module makes one: flags and pointers first, then the
  // window and the first fill.
  Page* Make(const wchar_t* name, int newRow, int logic, Array* data, Page* ref = nullptr, Array* refData = nullptr) {
    // The page is allocated on the heap and not deleted by the tests, since a view goes with its
    // window. The data list is only pointed to, so the caller's list must outlive the page's use
    // of it, and OnOK writes into that same list.
    auto* page = new Page;
    page->m_sPageName = name;
    page->m_bNewRow = newRow;
    page->m_bShowLogic = logic;
    page->m_pData = data;
    page->m_pRefView = ref;
    page->m_pRefData = refData;
    // Every page made gets the next child id, from 100 upwards, so that a user page and a system
    // page can share one frame. They also share one rectangle and therefore lie on top of each
    // other.
    if (!page->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), frame, nextId++, NULL)) return nullptr;
    page->OnInitialUpdate();
    return page;
  }
  static CString Text(Page* p, int r, int c) { return p->m_pGrid->GetItemText(r, c); }
  // Goes through the grid's editing, so the page gets to react to the change. A bare SetItemText
  // puts the text in the cell without that reaction, and some tests below rely on the difference.
  static void Type(Page* p, int r, int c, const wchar_t* text) { views_grid_util::TypeInto(p->m_pGrid, r, c, text); }
  // Hands the page the notice a grid sends when an edit ends, without a real edit. SendMessage
  // returns only after the handler has run, so the structure may live on the stack and the result
  // can be checked at once.
  static void EndEdit(Page* p, int r, int c) {
    NM_GRIDVIEW nm = {};
    nm.hdr.hwndFrom = p->m_pGrid->m_hWnd;
    nm.hdr.idFrom = Page::IDC_GRID;
    nm.hdr.code = GVN_ENDLABELEDIT;
    nm.iRow = r;
    nm.iColumn = c;
    p->SendMessage(WM_NOTIFY, Page::IDC_GRID, (LPARAM)&nm);
  }
  // The logic cell of row r picked from its list, as the grid reports it.
  static void PickLogic(Page* p, int r, const wchar_t* text) {
    // The text has to be in the cell before the notice goes out, because the notice carries only
    // the row and column. Column 1 is the logic cell only on a page made with the logic flag.
    p->m_pGrid->SetItemText(r, 1, text);
    EndEdit(p, r, 1);
  }
  // Both signs of a lock are asked for, the read-only state and the grey background. Free asks for
  // the opposite of both, so a cell that is read-only but not grey is neither Locked nor Free.
  static bool Locked(Page* p, int r, int c) {
    return (p->m_pGrid->GetItemState(r, c) & GVIS_READONLY) && p->m_pGrid->GetItemBkColour(r, c) == 0xE0E0E0;
  }
  static bool Free(Page* p, int r, int c) {
    return !(p->m_pGrid->GetItemState(r, c) & GVIS_READONLY) && p->m_pGrid->GetItemBkColour(r, c) == 0xFFFFFF;
  }
  CFrameWnd* frame = nullptr;
  HWND hFrame = nullptr;
  UINT nextId = 100;
};

class LayerPage : public PageHost<CViewLayer, JLayerArray> {};

// The text-style counterpart of Layer, with the same logic values. The big font is set apart from
// the constructor, and an empty one means that the style uses none.
JFont Font(const wchar_t* desc, const wchar_t* style, const wchar_t* font = L"txt.shx", const wchar_t* big = L"",
           double height = 3.5, double width = 0.7, int logic = 0, const wchar_t* symbol = L"") {
  JFont f(desc, style, font, height, width);
  f.m_sBigFont = big;
  f.m_nLogic = logic;
  f.m_sLogic = symbol;
  return f;
}

JFontArray Fonts(std::initializer_list<JFont> items) {
  JFontArray a;
  for (const JFont& f : items) a.Add(f);
  return a;
}

// Turns the MFC array into a vector, which can be copied and which the test macros can compare and
// print as a whole.
std::vector<CString> Strings(const CStringArray& a) {
  std::vector<CString> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(a[i]);
  return v;
}

class FontPage : public PageHost<CViewFont, JFontArray> {
 protected:
  // The SHX font lists are global, so they are saved and replaced by short known ones. This has to
  // happen before a page is made, because a page copies the lists at that moment.
  void SetUp() override {
    PageHost::SetUp();
    savedShx.Copy(STDGlobeInfo()->m_arsShxFont);
    savedBig.Copy(STDGlobeInfo()->m_arsBigFont);
    STDGlobeInfo()->m_arsShxFont.RemoveAll();
    STDGlobeInfo()->m_arsBigFont.RemoveAll();
    for (const wchar_t* f : {L"txt.shx", L"simplex.shx"}) STDGlobeInfo()->m_arsShxFont.Add(f);
    STDGlobeInfo()->m_arsBigFont.Add(L"gbcbig.shx");
  }
  void TearDown() override {
    // The lists go back before the base class destroys the frame. Pages still open are not
    // disturbed, as they work from their own copies.
    STDGlobeInfo()->m_arsShxFont.Copy(savedShx);
    STDGlobeInfo()->m_arsBigFont.Copy(savedBig);
    PageHost::TearDown();
  }
  CStringArray savedShx, savedBig;
};

// Follows one page from an empty list to two stored styles, checking the grid after each edit. The
// list itself stays empty until OnOK reads the grid back.
TEST_F(FontPage, AnEmptyUserPageOffersTheShxListsAndGrowsWhenTyped) {
  JFontArray none;
  CViewFont* page = Make(L"FKEY_FONT_USER", 1, 0, &none);
  ASSERT_NE(nullptr, page);
  // The lists were copied when the page was made.
  STDGlobeInfo()->m_arsShxFont.Add(L"later.shx");
  CGridCtrl* grid = page->m_pGrid;
  EXPECT_EQ(50868, grid->GetDlgCtrlID());
  ASSERT_EQ(6, grid->GetColumnCount());
  const wchar_t* headings[] = {L"文字含义", L"样式名称", L"字体名", L"大字体名", L"高度", L"高宽比"};
  for (int c = 0; c < 6; c++) EXPECT_EQ(CString(headings[c]), Text(page, 0, c));
  ASSERT_EQ(2, grid->GetRowCount());
  EXPECT_EQ(CString(L"<新建样式>"), Text(page, 1, 0));
  EXPECT_EQ(CCellID(1, 0), grid->GetFocusCell()) << "(0, 0) asked, the first cell below the heading given";
  for (int c = 2; c <= 3; c++) {
    auto* cell = dynamic_cast<CGridCellCombo*>(grid->GetCell(1, c));
    ASSERT_NE(nullptr, cell) << c;
    EXPECT_EQ(GVK_SHXFONT, cell->GetType());
    // Column 2 gives type 0, the plain SHX list, and column 3 gives type 1, the big-font list with
    // its leading entry for no big font.
    EXPECT_EQ(c - 2, cell->m_nFontType);
  }
  EXPECT_EQ(CString(), Text(page, 1, 2));
  EXPECT_EQ((std::vector<CString>{L"txt.shx", L"simplex.shx"}),
            Strings(dynamic_cast<CGridCellCombo*>(grid->GetCell(1, 2))->m_ShxFontNames));
  EXPECT_EQ((std::vector<CString>{L"<未使用>", L"gbcbig.shx"}),
            Strings(dynamic_cast<CGridCellCombo*>(grid->GetCell(1, 3))->m_ShxFontNames));
  // The grid keeps its font cells as a flat run of row and column pairs: 1, 2, 1, 3 stands for the
  // cells (1, 2) and (1, 3) of the new-entry row.
  EXPECT_EQ((std::vector<int>{1, 2, 1, 3}), [&] {
    std::vector<int> v;
    for (INT_PTR i = 0; i < grid->m_arShxFont.GetSize(); i++) v.push_back(grid->m_arShxFont[i]);
    return v;
  }());

  // Typing in the last row turns it into an entry and a fresh new-entry row follows, so heading
  // plus one row becomes heading plus two.
  Type(page, 1, 0, L"标注");
  ASSERT_EQ(3, grid->GetRowCount());
  EXPECT_EQ(CString(L"标注"), Text(page, 1, 0));
  EXPECT_EQ(CString(L"<新建样式>"), Text(page, 2, 0));
  Type(page, 1, 1, L"DIM");
  EXPECT_EQ(3, grid->GetRowCount());
  Type(page, 1, 4, L"3.500");
  Type(page, 2, 1, L"ONLY_STYLE");
  ASSERT_EQ(4, grid->GetRowCount()) << "a style name alone makes an entry";
  EXPECT_EQ(CString(L"<新建样式>"), Text(page, 3, 0));
  // Four grid rows give two styles, since neither the heading nor the trailing new-entry row is
  // read as an entry.
  page->OnOK();
  ASSERT_EQ(2, none.GetSize());
  EXPECT_EQ(CString(L"DIM"), none[0].m_sStyleName);
  EXPECT_EQ(3.5, none[0].m_dHeight);
  EXPECT_EQ(CString(), none[0].m_sBigFont) << "the grid's marker is no big font";
  // This row was named without a meaning, so its first cell still held the new-entry marker. The
  // marker must be read as an empty meaning and not stored as text.
  EXPECT_EQ(CString(), none[1].m_sDesc);
  EXPECT_EQ(CString(L"ONLY_STYLE"), none[1].m_sStyleName);
  page->OnReset();
  // The reset fills the grid from the stored number, so the typed "3.500" comes back in its
  // shortest form.
  EXPECT_EQ(CString(L"3.5"), Text(page, 1, 4));
  // In AutoCAD an answer of 1 keeps the keyboard focus in the window, so that typing goes to the
  // grid and not to the command line.
  EXPECT_EQ(1, page->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0));
}

TEST_F(FontPage, OkKeepsRowsWithAMeaningOrAStyleNameAndCleansMeanings) {
  // Five styles give seven rows with the heading and the new-entry row. Only the second has
  // neither meaning nor style name and is dropped, so the later ones move up: C to index 1, d to 2
  // and the cleaned "ef" to 3.
  JFontArray data = Fonts({Font(L"a", L"A"), Font(L"", L""), Font(L"", L"C"), Font(L"d", L""), Font(L"e/f", L"E")});
  CViewFont* page = Make(L"U", 1, 0, &data);
  ASSERT_EQ(7, page->m_pGrid->GetRowCount());
  page->OnOK();
  ASSERT_EQ(4, data.GetSize());
  EXPECT_EQ(CString(L"C"), data[1].m_sStyleName);
  EXPECT_EQ(CString(L"d"), data[2].m_sDesc);
  EXPECT_EQ(CString(L"ef"), data[3].m_sDesc);
  CTitleTip* tip = nullptr;
  // The tips are kept by grid row, and the style with the slash stands in row 5.
  ASSERT_TRUE(page->m_pGrid->m_mapToolTip.Lookup(5, tip));
  EXPECT_EQ(CString(L"包含非法字符 <>/\":?*|,=`"), tip->m_strShown);
  // The layer page differs here: its OnOK fills the grid again, so dropped rows also vanish from
  // view.
  EXPECT_EQ(7, page->m_pGrid->GetRowCount()) << "reading back leaves the grid";
}

// Column numbers on the system page are one higher from the style name on, because the logic
// column is put in at 1: the style name moves from 1 to 2 and the height from 4 to 5.
TEST_F(FontPage, TheSystemPageLocksBoundRowsAndARowRefreshKeepsRowsTypedBelow) {
  JFontArray user = Fonts({Font(L"正文", L"TEXT", L"simplex.shx", L"gbcbig.shx", 5, 0.8)});
  JFontArray sys = Fonts({Font(L"标题", L"TITLE", L"txt.shx", L"", 7.5), Font(L"说明", L"NOTE", L"txt.shx", L"", 2.5, 0.7,
                                                                              1, L"正文")});
  CViewFont* userPage = Make(L"FKEY_FONT_USER", 1, 0, &user);
  CViewFont* sysPage = Make(L"FKEY_FONT_SYSTEM", 1, 1, &sys, userPage);
  CGridCtrl* grid = sysPage->m_pGrid;
  ASSERT_EQ(7, grid->GetColumnCount());
  EXPECT_EQ(CString(L"样式逻辑"), Text(sysPage, 0, 1));
  EXPECT_EQ(CString(L"<<自定样式>>"), Text(sysPage, 1, 1));
  // Row 2 is bound to the user style with the meaning 正文, so it shows TEXT, 5 and 0.8 in place of
  // its own NOTE, 2.5 and 0.7.
  EXPECT_EQ(CString(L"TEXT"), Text(sysPage, 2, 2));
  EXPECT_EQ(CString(L"5"), Text(sysPage, 2, 5));
  EXPECT_EQ(CString(L"0.8"), Text(sysPage, 2, 6));
  for (int c : {0, 2, 3, 4, 5, 6}) EXPECT_TRUE(Locked(sysPage, 2, c)) << c;
  for (int c : {2, 5, 6}) EXPECT_TRUE(Free(sysPage, 1, c)) << c;
  EXPECT_EQ(CString(L"<新建样式>"), Text(sysPage, 3, 0));

  // Three rows typed below and not yet read back survive a logic change in row 1.
  for (int i = 0; i < 3; i++) {
    CString style;
    style.Format(L"NEW%d", i);
    // Each pass fills the present new-entry row and pushes a new one below it, so the next pass
    // types one row further down and four rows become seven.
    Type(sysPage, 3 + i, 2, style);
  }
  ASSERT_EQ(7, grid->GetRowCount());
  // Only row 1 may be refreshed here. A refill from the page's list would lose the three typed
  // rows, which so far exist only in the grid.
  PickLogic(sysPage, 1, L"<<随当前层>>");
  EXPECT_EQ(2, sysPage->ByUserState(1));
  for (int c : {2, 3, 4, 5, 6}) EXPECT_TRUE(Locked(sysPage, 1, c)) << c;
  ASSERT_EQ(7, grid->GetRowCount());
  EXPECT_EQ(CString(L"NEW0"), Text(sysPage, 3, 2));
  EXPECT_EQ(CString(L"NEW2"), Text(sysPage, 5, 2));
  EXPECT_EQ(CString(L"<新建样式>"), Text(sysPage, 6, 0));
  // A logic picked in a typed row keeps what was typed there.
  PickLogic(sysPage, 4, L"<<随当前层>>");
  EXPECT_EQ(CString(L"NEW1"), Text(sysPage, 4, 2));
  PickLogic(sysPage, 1, L"正文");
  EXPECT_EQ(CString(L"TEXT"), Text(sysPage, 1, 2));
  EXPECT_EQ(CString(L"gbcbig.shx"), Text(sysPage, 1, 4));

  sysPage->OnOK();
  // Two original styles and three typed ones. Grid row 4, whose logic was changed after typing, is
  // entry 3 of the list because the heading takes row 0.
  ASSERT_EQ(5, sys.GetSize());
  EXPECT_EQ(1, sys[0].m_nLogic);
  EXPECT_EQ(CString(L"正文"), sys[0].m_sLogic);
  EXPECT_EQ(CString(L"TITLE"), sys[0].m_sStyleName) << "its own values stay under the binding";
  EXPECT_EQ(CString(L"NEW1"), sys[3].m_sStyleName);
  EXPECT_EQ(2, sys[3].m_nLogic);
  // A page without a logic column has no state to report and answers -1 instead of 0, 1 or 2.
  EXPECT_EQ(-1, userPage->ByUserState(1));
}

// The page name ties several things together: it is the section under which styles are saved and
// also the start of the key for the column widths. Menu entries depend on the new-entry mode
// instead.
TEST_F(FontPage, MenuEntriesSettingsAndWidths) {
  JFontArray data = Fonts({Font(L"正文", L"TEXT", L"simplex.shx", L"gbcbig.shx", 5, 0.8, 2, L"")});
  CViewFont* page = Make(L"FKEY_FONT_SYSTEM", 0, 1, &data);
  ASSERT_EQ(5, page->m_arrRMenu.GetSize());
  const wchar_t* texts[] = {L"选择实体确定文字样式(&A)", L"在当前图中创建全部文字样式(&C)", L"在当前图中创建选中文字样式(&S)",
                            L"在当前图中替换全部文字样式(&R)", L"在当前图中替换选中文字样式(&T)"};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(CString(texts[i]), page->m_arrRMenu[i].m_sName);
    CString f;
    f.Format(L"FUN_OPTION_FONT_RMENU_%d", i);
    EXPECT_EQ(f, page->m_arrRMenu[i].m_sValue);
    // The entries with a non-empty info text are the first and, where the import entry exists, the
    // fifth. On the layer page a separator follows at these same two places.
    EXPECT_EQ(i == 0, !page->m_arrRMenu[i].m_sInfo.IsEmpty()) << i;
  }
  CViewFont* user = Make(L"FKEY_FONT_USER", 1, 0, &data);
  ASSERT_EQ(6, user->m_arrRMenu.GetSize());
  EXPECT_EQ(CString(L"导入当前图纸的文字样式(&I)"), user->m_arrRMenu[5].m_sName);
  EXPECT_FALSE(user->m_arrRMenu[4].m_sInfo.IsEmpty());

  const CString file = CString(root_.c_str()) + L"/fonts.ini";
  page->SaveFile(L"F", file);
  JFontArray stored;
  ASSERT_TRUE(stored.LoadAllData(L"FKEY_FONT_SYSTEM", L"F", file));
  ASSERT_EQ(1, stored.GetSize());
  JFont expected = data[0];
  expected.m_sLogic = L"<<随当前层>>";  // the logic cell's text is the symbol
  EXPECT_EQ(expected, stored[0]);
  JFontArray other;
  CViewFont* second = Make(L"FKEY_FONT_SYSTEM", 0, 1, &other);
  // Loading fills the page but not the caller's list, so OnOK is needed before the two lists can
  // be compared.
  second->LoadFile(L"F", file);
  second->OnOK();
  EXPECT_EQ(stored, other);

  page->m_pGrid->SetColumnWidth(2, 141);
  // The widths are written as the window is destroyed. The page pointer must not be used after
  // this line.
  page->DestroyWindow();
  const CString widths =
      CDataFile(TableGlobeInfo()->GetSettFile()).GetData(L"TABLESIZE", L"FKEY_FONT_SYSTEMViewFont_COL", CString());
  EXPECT_NE(-1, widths.Find(L"141")) << widths.GetString();
}

// Uses the font fixture only for its frame and its staged folder. The page has no dialog, so each
// call has to return its accepting answer and leave no trace.
TEST_F(FontPage, TheDimensionStylePageWithoutADialogAcceptsEveryOperation) {
  auto* page = new CViewDimStyle;
  ASSERT_TRUE(page->IsKindOf(RUNTIME_CLASS(CViewOptions)));
  EXPECT_EQ(RUNTIME_CLASS(CViewOptions), RUNTIME_CLASS(CViewDimStyle)->m_pBaseClass);
  CObject* made = RUNTIME_CLASS(CViewDimStyle)->CreateObject();
  ASSERT_NE(nullptr, dynamic_cast<CViewDimStyle*>(made));
  // This object never had a window that would delete it, so it is deleted by hand, unlike the page
  // created below.
  delete made;
  ASSERT_TRUE(page->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, 77, NULL));
  page->OnInitialUpdate();
  EXPECT_EQ(1, page->OnApply());
  EXPECT_EQ(1, page->OnSetActive());
  EXPECT_EQ(1, page->OnKillActive());
  EXPECT_EQ(1, page->OnQueryCancel());
  page->OnReset();
  page->OnOK();
  page->OnCancel();
  page->SaveFile(L"K", CString(root_.c_str()) + L"/dim.ini");
  page->LoadFile(L"K", CString(root_.c_str()) + L"/dim.ini");
  // Saving has nothing to write, so not even an empty file may appear, and the load that follows
  // works without one.
  EXPECT_FALSE(Exists("dim.ini"));
  page->SendMessage(WM_SIZE, 0, MAKELPARAM(300, 200));
  page->DestroyWindow();
}

// The layer page's version of the growing new-entry row, with the added question of which cells
// count: a meaning or a name makes an entry, a colour by itself does not.
TEST_F(LayerPage, AnEmptyUserPageShowsHeadingsAndTheNewEntryRowThatGrowsWhenTyped) {
  JLayerArray none;
  CViewLayer* page = Make(L"FKEY_LAYER_USER", 1, 0, &none);
  ASSERT_NE(nullptr, page);
  CGridCtrl* grid = page->m_pGrid;
  EXPECT_EQ(50869, grid->GetDlgCtrlID());
  ASSERT_EQ(4, grid->GetColumnCount());
  const wchar_t* headings[] = {L"图层含义", L"图层名称", L"颜色", L"线型名称"};
  for (int c = 0; c < 4; c++) EXPECT_EQ(CString(headings[c]), Text(page, 0, c));
  ASSERT_EQ(2, grid->GetRowCount());
  EXPECT_EQ(1, grid->GetFixedRowCount());
  EXPECT_EQ(0, grid->GetFixedColumnCount());
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 1, 0));
  EXPECT_EQ(grid->GetRowHeight(0), grid->GetRowHeight(1)) << "the new row takes the last row's height";
  EXPECT_EQ(1, grid->m_bPasteAddRows);
  EXPECT_FALSE(grid->GetTitleTips());
  EXPECT_EQ(1, page->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0));

  Type(page, 1, 0, L"墙线");
  ASSERT_EQ(3, grid->GetRowCount());
  EXPECT_EQ(CString(L"墙线"), Text(page, 1, 0));
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 2, 0));
  // A new row shows a default record: colour 7, read-only line type.
  EXPECT_EQ(CString(L"7"), Text(page, 2, 2));
  EXPECT_EQ(GVK_COLORINDEX, grid->GetCell(2, 2)->GetType());
  // The line type cannot be typed even in a row with its own values. It is changed through the
  // picker that a double click opens.
  EXPECT_TRUE(grid->GetItemState(1, 3) & GVIS_READONLY);
  EXPECT_TRUE(Free(page, 1, 1));
  Type(page, 1, 1, L"WALL");
  ASSERT_EQ(3, grid->GetRowCount()) << "an edit above the new-entry row adds none";
  grid->SetItemText(2, 2, L"3");  // as the colour picker leaves it
  // Setting the colour sent no notice, so an edit in row 1 gives the page a chance to look at the
  // rows again.
  Type(page, 1, 1, L"WALL");
  EXPECT_EQ(3, grid->GetRowCount()) << "a colour alone is no new entry";
  Type(page, 2, 1, L"ONLY_NAME");
  EXPECT_EQ(4, grid->GetRowCount()) << "a name alone makes one";
  Type(page, 2, 0, L"柱");
  page->OnOK();
  ASSERT_EQ(2, none.GetSize());
  EXPECT_EQ(CString(L"ONLY_NAME"), none[1].m_sName);
  // The colour chosen before the row counted as an entry is kept when the name and meaning are
  // added later.
  EXPECT_EQ(3, none[1].m_nColor);
  none.RemoveAt(1);
  ASSERT_EQ(1, none.GetSize());
  EXPECT_EQ(CString(L"墙线"), none[0].m_sDesc);
  EXPECT_EQ(CString(L"WALL"), none[0].m_sName);
  EXPECT_EQ(7, none[0].m_nColor);
}

TEST_F(LayerPage, MeaningsLoseForbiddenCharactersWithTheTipNamesAreLeft) {
  JLayerArray data = List({Layer(L"a", L"n")});
  CViewLayer* page = Make(L"FKEY_LAYER_USER", 1, 0, &data);
  ASSERT_NE(nullptr, page);
  // The slash and the equals sign are taken out as the edit ends, which leaves "abc". The cleaning
  // applies to the meaning column only, and the name typed further down keeps both characters.
  Type(page, 1, 0, L"a/b=c");
  EXPECT_EQ(CString(L"abc"), Text(page, 1, 0));
  CTitleTip* tip = nullptr;
  ASSERT_TRUE(page->m_pGrid->m_mapToolTip.Lookup(1, tip));
  EXPECT_EQ(CString(L"包含非法字符 <>/\":?*|,=`"), tip->m_strShown);
  Type(page, 1, 1, L"x/y=z");
  EXPECT_EQ(CString(L"x/y=z"), Text(page, 1, 1));
  // Runs the cleaning alone: each forbidden character is removed and nothing is put in its place,
  // so the ten letters of the first case close up and a text of backslashes only becomes empty.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{L"<a>\\b\"c:d?e*f|g,h=i`j", L"abcdefghij"}, {L"正常_1", L"正常_1"}, {L"", L""}, {L"\\\\", L""}};
  for (const Case& c : cases) EXPECT_EQ(CString(c.out), page->CheckErrorName(1, 1, c.in)) << c.in;
  // Leaving the new-entry row's cell keeps its text as it is.
  EndEdit(page, 2, 0);
  // The marker itself contains < and >, which are forbidden characters. Cleaning it would change
  // the text, and the row would then look like a typed entry.
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 2, 0));
  EXPECT_EQ(3, page->m_pGrid->GetRowCount());
  page->OnOK();
  EXPECT_EQ(CString(L"abc"), data[0].m_sDesc);
  EXPECT_EQ(CString(L"x/y=z"), data[0].m_sName);
}

// Three system rows cover the three logic states: 门 with its own values, 窗 bound to 轴 and 梁
// following the current layer. Each is then switched to another state, and the list is read back
// to see that a row's own values survived.
TEST_F(LayerPage, TheSystemPageBindsRowsToUserLayersOrTheCurrentLayer) {
  JLayerArray user = List({Layer(L"墙", L"WALL", 1, L"DASHED"), Layer(L"轴", L"AXIS", 3, L"CENTER")});
  JLayerArray sys = List({Layer(L"门", L"DOOR", 4, L"Continuous"), Layer(L"窗", L"WIN", 5, L"Continuous", 1, L"轴"),
                          Layer(L"梁", L"BEAM", 6, L"HIDDEN", 2, L"")});
  CViewLayer* userPage = Make(L"FKEY_LAYER_USER", 1, 0, &user);
  CViewLayer* sysPage = Make(L"FKEY_LAYER_SYSTEM", 0, 1, &sys, userPage);
  ASSERT_NE(nullptr, sysPage);
  CGridCtrl* grid = sysPage->m_pGrid;
  ASSERT_EQ(5, grid->GetColumnCount());
  const wchar_t* headings[] = {L"图层含义", L"图层逻辑", L"图层名称", L"颜色", L"线型名称"};
  for (int c = 0; c < 5; c++) EXPECT_EQ(CString(headings[c]), Text(sysPage, 0, c));
  ASSERT_EQ(4, grid->GetRowCount()) << "no new-entry row on a page without new-entry mode";
  EXPECT_EQ(CString(L"<<自定图层>>"), Text(sysPage, 1, 1));
  EXPECT_EQ(CString(L"轴"), Text(sysPage, 2, 1));
  EXPECT_EQ(CString(L"<<随当前层>>"), Text(sysPage, 3, 1));
  // Bound to 轴: the user layer's values, read-only and grey.
  EXPECT_EQ(CString(L"AXIS"), Text(sysPage, 2, 2));
  EXPECT_EQ(CString(L"3"), Text(sysPage, 2, 3));
  EXPECT_EQ(CString(L"CENTER"), Text(sysPage, 2, 4));
  for (int c : {0, 2, 3, 4}) EXPECT_TRUE(Locked(sysPage, 2, c)) << c;
  // The line type in column 4 is left out, because it is read-only even in a row that is not
  // bound. It is checked apart, by its state alone.
  for (int c : {2, 3}) EXPECT_TRUE(Free(sysPage, 1, c)) << c;
  EXPECT_TRUE(Locked(sysPage, 1, 0)) << "meanings of a system page are fixed";
  EXPECT_TRUE(grid->GetItemState(1, 4) & GVIS_READONLY);
  EXPECT_EQ(1, grid->GetCellType(1, 1)) << "the logic cell is a drop-down list";

  // The user page's grid, not its saved list, gives the choices.
  Type(userPage, 3, 0, L"柱");
  Type(userPage, 3, 1, L"COLUMN");
  // Becoming active makes the page read its reference page again, so that 柱, which was typed there
  // and never stored, can be chosen below.
  sysPage->OnSetActive();
  const BillRecord hidden = grid->GetItemXData(1, 0);
  ASSERT_EQ(2, hidden.GetSize());
  EXPECT_EQ(CString(L"0"), hidden[0].m_sValue);

  PickLogic(sysPage, 1, L"<<随当前层>>");
  EXPECT_EQ(2, sysPage->ByUserState(1));
  for (int c : {2, 3, 4}) EXPECT_TRUE(Locked(sysPage, 1, c)) << c;
  EXPECT_EQ(CString(L"DOOR"), Text(sysPage, 1, 2)) << "its own values stay under the lock";
  PickLogic(sysPage, 3, L"柱");
  EXPECT_EQ(1, sysPage->ByUserState(3));
  // A bound row shows the name of the user layer, while its own values are kept aside. That is why
  // the list still receives HIDDEN as the line type further down.
  EXPECT_EQ(CString(L"COLUMN"), Text(sysPage, 3, 2));
  for (int c : {2, 3, 4}) EXPECT_TRUE(Locked(sysPage, 3, c)) << c;
  // Going back to its own values lifts the lock that the binding had put on the name and the
  // colour.
  PickLogic(sysPage, 2, L"<<自定图层>>");
  EXPECT_EQ(0, sysPage->ByUserState(2));
  for (int c : {2, 3}) EXPECT_TRUE(Free(sysPage, 2, c)) << c;

  sysPage->OnOK();
  ASSERT_EQ(3, sys.GetSize());
  EXPECT_EQ(2, sys[0].m_nLogic);
  EXPECT_EQ(CString(L"DOOR"), sys[0].m_sName);
  EXPECT_EQ(1, sys[2].m_nLogic);
  EXPECT_EQ(CString(L"柱"), sys[2].m_sLogic);
  EXPECT_EQ(CString(L"HIDDEN"), sys[2].m_sLineType) << "a bound row keeps its own values";
  EXPECT_EQ(0, sys[1].m_nLogic);

  // Without a page the list is the reference set; without either only the two options.
  JLayerArray refList = List({Layer(L"甲", L"A", 2)});
  JLayerArray one = List({Layer(L"乙", L"B", 1, L"Continuous", 1, L"甲")});
  // With no reference page given, 甲 is looked up in the list instead, and row 1 shows that layer's
  // name A and colour 2.
  CViewLayer* listPage = Make(L"P2", 0, 1, &one, nullptr, &refList);
  EXPECT_EQ(CString(L"A"), Text(listPage, 1, 2));
  EXPECT_EQ(CString(L"2"), Text(listPage, 1, 3));
  CViewLayer* bare = Make(L"P3", 0, 1, &one);
  EXPECT_EQ(CString(L"0"), Text(bare, 1, 2)) << "an entry missing from the reference set shows a default record";
  EXPECT_EQ(-1, userPage->ByUserState(1));
}

TEST_F(LayerPage, OkDropsRowsWithoutMeaningAndNameAndRebuilds) {
  // The second and fifth layers have neither meaning nor name and are dropped; one of the two is
  // enough to stay. Seven rows, counting the heading and the new-entry row, become five after the
  // refill.
  JLayerArray data = List({Layer(L"a", L"A"), Layer(L"", L""), Layer(L"", L"C"), Layer(L"d", L""), Layer(L"", L"")});
  CViewLayer* page = Make(L"U", 1, 0, &data);
  ASSERT_EQ(7, page->m_pGrid->GetRowCount());
  page->OnOK();
  ASSERT_EQ(3, data.GetSize());
  EXPECT_EQ(CString(L"C"), data[1].m_sName);
  EXPECT_EQ(CString(L"d"), data[2].m_sDesc);
  ASSERT_EQ(5, page->m_pGrid->GetRowCount());
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 4, 0));
  EXPECT_EQ(1, page->OnApply());
}

TEST_F(LayerPage, DeletingRowsKeepsTheNewEntryRowAndLeavesTheListUntilRead) {
  JLayerArray data = List({Layer(L"a", L"A"), Layer(L"b", L"B"), Layer(L"c", L"C")});
  CViewLayer* page = Make(L"U", 1, 0, &data);
  // The selection runs from row 2 to row 4 and so includes the new-entry row. Only b and c are
  // deleted, five rows become three, and the new-entry row moves up to row 2.
  page->m_pGrid->SetSelectedRange(2, 0, 4, 3);
  page->OnDel();
  ASSERT_EQ(3, page->m_pGrid->GetRowCount());
  EXPECT_EQ(CString(L"a"), Text(page, 1, 0));
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 2, 0));
  // Deleting works on the grid alone. The page's own list still has three layers, which is what
  // lets OnReset bring the rows back.
  EXPECT_EQ(3, page->m_arrLayers.GetSize());
  page->OnReset();
  EXPECT_EQ(5, page->m_pGrid->GetRowCount());
  page->m_pGrid->SetSelectedRange(1, 0, 1, 3);
  page->OnDel();
  // This time the grid is read back after the deletion, so the loss of the first layer reaches the
  // caller's list.
  page->OnOK();
  ASSERT_EQ(2, data.GetSize());
  EXPECT_EQ(CString(L"b"), data[0].m_sDesc);
}

TEST_F(LayerPage, SaveAndLoadGoThroughTheSettingsFileUnderThePageName) {
  JLayerArray data = List({Layer(L"墙", L"WALL", 1, L"DASHED"), Layer(L"窗", L"WIN", 5, L"Continuous", 2, L"")});
  // The description and file of a line type have no column. They travel with the row as hidden
  // texts, and filling them here shows whether saving drops them.
  data[0].m_sLineTypeDesc = L"Dashed __ __";
  data[0].m_sLineTypeFile = L"acadiso.lin";
  CViewLayer* page = Make(L"FKEY_LAYER_SYSTEM", 0, 1, &data);
  const CString file = CString(root_.c_str()) + L"/opts.ini";
  page->SaveFile(L"K", file);
  JLayerArray stored;
  ASSERT_TRUE(stored.LoadAllData(L"FKEY_LAYER_SYSTEM", L"K", file));
  ASSERT_EQ(2, stored.GetSize());
  JLayer expected = data[0];
  expected.m_sLogic = L"<<自定图层>>";  // the logic cell's text is the symbol
  EXPECT_EQ(expected, stored[0]) << "the hidden texts are carried unchanged";
  EXPECT_EQ(2, stored[1].m_nLogic);

  JLayerArray other;
  CViewLayer* second = Make(L"FKEY_LAYER_SYSTEM", 0, 1, &other);
  second->LoadFile(L"K", file);
  // The page was made over an empty list, so the two rows below the heading come from the file.
  EXPECT_EQ(3, second->m_pGrid->GetRowCount());
  EXPECT_EQ(CString(L"<<随当前层>>"), Text(second, 2, 1));
  second->OnOK();
  EXPECT_EQ(stored, other);
}

TEST_F(LayerPage, WidthsAreKeptUnderThePageNameAndTheCurrentPageIsForgottenWhenItGoes) {
  JLayerArray data = List({Layer(L"a", L"A")});
  CViewLayer* page = Make(L"FKEY_LAYER_USER", 1, 0, &data);
  page->m_pGrid->SetColumnWidth(1, 133);
  // Makes the page the current one, as the options frame would. The page has to clear this pointer
  // when it is destroyed, or later users would follow it to a deleted view.
  FrameGlobeInfo()->m_pOptionView = page;
  page->DestroyWindow();
  ZkPumpMessages();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionView);
  const CString widths = CDataFile(TableGlobeInfo()->GetSettFile()).GetData(L"TABLESIZE", L"FKEY_LAYER_USERViewLayer_COL", CString());
  EXPECT_NE(-1, widths.Find(L"133")) << widths.GetString();
  CViewLayer* again = Make(L"FKEY_LAYER_USER", 1, 0, &data);
  // A new page with the same name finds the stored widths, so the column dragged to 133 opens at
  // 133.
  EXPECT_EQ(133, again->m_pGrid->GetColumnWidth(1));
}

// Checks the menu's layout first and then runs three entries through the real context menu
// message. The import entry and the separator before it appear only in new-entry mode.
TEST_F(LayerPage, TheMenuOffersSixEntriesInNewEntryModeAndRunsThemWithThePageCurrent) {
  JLayerArray data = List({Layer(L"a", L"A")});
  struct Case {
    int newRow;
    std::vector<UINT> ids;  // 0: a separator
  } cases[] = {{1, {32987, 0, 32988, 32989, 32990, 32991, 0, 32992}}, {0, {32987, 0, 32988, 32989, 32990, 32991}}};
  const wchar_t* texts[] = {L"选择实体确定图层(&A)",       L"在当前图中创建全部图层(&C)",
                            L"在当前图中创建选中图层(&S)", L"在当前图中替换全部图层(&R)",
                            L"在当前图中替换选中图层(&T)", L"导入当前图纸的图层(&I)"};
  for (const Case& c : cases) {
    CViewLayer* page = Make(L"U", c.newRow, 0, &data);
    CMenu menu;
    ASSERT_TRUE(page->LoadRMenu(menu));
    std::vector<UINT> ids;
    for (UINT k = 0; k < menu.GetMenuItemCount(); k++) {
      ids.push_back(menu.GetMenuItemID((int)k));
      // A separator has the id 0 and no text. Without this skip the subtraction below would give
      // an index far outside the table.
      if (ids.back() == 0) continue;
      CString t;
      menu.GetMenuString(k, t, MF_BYPOSITION);
      // Ids run on from 32987, so 32987 takes text 0 and 32992 takes text 5.
      EXPECT_EQ(CString(texts[ids.back() - 32987]), t);
    }
    EXPECT_EQ(c.ids, ids) << c.newRow;
    for (INT_PTR i = 0; i < page->m_arrRMenu.GetSize(); i++) {
      CString f;
      // The functions are numbered by entry without counting separators, so the import entry is
      // number 5 although it stands at position 7 of the menu.
      f.Format(L"FUN_OPTION_LAYER_RMENU_%d", (int)i);
      EXPECT_EQ(f, page->m_arrRMenu[i].m_sValue);
    }
  }

  CSTDGlobeInfo* base = STDGlobeInfo();
  // Puts recording functions under the names that the menu entries call. The chosen ids 32987,
  // 32990 and 32992 lead to the functions 0, 3 and 5.
  base->AddFunction(L"FUN_OPTION_LAYER_RMENU_0", Menu0, 0);
  base->AddFunction(L"FUN_OPTION_LAYER_RMENU_3", Menu3, 0);
  base->AddFunction(L"FUN_OPTION_LAYER_RMENU_5", Menu5, 0);
  g_menuRuns.clear();
  CViewLayer* page = Make(L"U", 1, 0, &data);
  for (UINT id : {32987u, 32990u, 32992u}) {
    g_menuPage = nullptr;
    // Cleared before each round, so that finding the page afterwards proves that the menu handler
    // made it current before the function ran.
    FrameGlobeInfo()->m_pOptionView = nullptr;
    CZkUiScript ui;
    // The script answers the menu in place of a user; its log must then hold this one menu and
    // nothing else.
    ui.MenuAnswer(id);
    page->SendMessage(WM_CONTEXTMENU, (WPARAM)page->m_hWnd, MAKELPARAM(200, 150));
    ZkPumpMessages();
    EXPECT_EQ(page, g_menuPage) << id;
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
  }
  EXPECT_EQ((std::vector<int>{0, 3, 5}), g_menuRuns);
  // The function table is global, so the names are taken out again and later tests do not run
  // these recorders.
  for (const wchar_t* f : {L"FUN_OPTION_LAYER_RMENU_0", L"FUN_OPTION_LAYER_RMENU_3", L"FUN_OPTION_LAYER_RMENU_5"})
    base->DelFunction(f, 0);
}

TEST_F(LayerPage, TheLineTypePickerWritesItsScriptedAnswerIntoTheCell) {
  // These two line types are what the picker offers; the meaning and name of the records are not
  // needed for it.
  FrameGlobeInfo()->m_arrLineType = List({Layer(L"", L"", 7, L"DASHED"), Layer(L"", L"", 7, L"CENTER")});
  JLayerArray user = List({Layer(L"墙", L"WALL", 1, L"Continuous")});
  JLayerArray sys = List({Layer(L"门", L"DOOR", 4, L"Continuous", 2, L"")});
  CViewLayer* page = Make(L"U", 1, 0, &user);
  CViewLayer* sysPage = Make(L"S", 0, 1, &sys, page);
  CRect rc;
  {
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* dlg) {
      auto* picker = dynamic_cast<CSelLinetypeDlg*>(dlg);
      // A fatal assertion cannot be used in a lambda that returns a value. The check is therefore
      // a soft one, and the next line closes an unexpected dialog with a cancel.
      EXPECT_NE(nullptr, picker);
      if (!picker) return (int)IDCANCEL;
      // The picker opens with the line type of the clicked row as its current one.
      EXPECT_EQ(CString(L"Continuous"), picker->m_curLinetype.m_sLineType);
      EXPECT_EQ(2, picker->m_list.GetItemCount());
      ZkListClickItem(picker->m_list.m_hWnd, L"CENTER");
      return (int)IDOK;
    });
    page->m_pGrid->ShowWindow(SW_SHOW);
    ASSERT_TRUE(page->m_pGrid->GetCellRect(1, 3, &rc));
    // Moves the clock beyond the double-click time, so that the coming presses are not joined with
    // an earlier click.
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkDoubleClick(page->m_pGrid->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y);
    ZkPumpMessages();
    // Nothing left in the script means that the dialog really was opened and answered.
    EXPECT_EQ(0, ui.Pending());
  }
  EXPECT_EQ(CString(L"CENTER"), Text(page, 1, 3));
  page->OnOK();
  EXPECT_EQ(CString(L"CENTER"), user[0].m_sLineType);
  {
    // A cancelled picker changes nothing; a row following the current layer opens none.
    CZkUiScript ui;
    ui.Cancel();
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkDoubleClick(page->m_pGrid->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y);
    ZkPumpMessages();
    EXPECT_EQ(CString(L"CENTER"), Text(page, 1, 3));
  }
  // Both pages fill the same rectangle, so the user page is hidden before the system page is
  // clicked.
  page->ShowWindow(SW_HIDE);
  {
    CZkUiScript ui;
    CRect src;
    // With the logic column shown, the line type stands in column 4 instead of 3. The row follows
    // the current layer and is locked, so the double click must open nothing.
    ASSERT_TRUE(sysPage->m_pGrid->GetCellRect(1, 4, &src));
    ZkAdvanceClock(::GetDoubleClickTime() + 1);
    ZkDoubleClick(sysPage->m_pGrid->m_hWnd, src.CenterPoint().x, src.CenterPoint().y);
    ZkPumpMessages();
    EXPECT_TRUE(ui.m_log.empty());
  }
}

TEST_F(LayerPage, ClearingTheLogicFlagAfterAFillGivesPlainColumnsAtTheNextFill) {
  // The script editor makes its pages and clears the flag afterwards.
  JLayerArray data = List({Layer(L"墙", L"WALL", 1, L"DASHED")});
  CViewLayer* page = Make(L"SCRIPT", 1, 1, &data);
  // Heading and cells are first built with the logic column, which leaves cell kinds in place that
  // the next fill has to replace.
  ASSERT_EQ(5, page->m_pGrid->GetColumnCount());
  page->m_bShowLogic = 0;
  // The call refills the whole grid with the flag now clear, so the columns after the meaning each
  // move one place to the left.
  page->UpdateViewFromData(page->m_arrLayers, -1, 1);
  CGridCtrl* grid = page->m_pGrid;
  ASSERT_EQ(4, grid->GetColumnCount());
  // Row 1 is a stored layer and row 2 the new-entry row. Column 1 was the logic list and is now
  // the name, and column 3 was the colour and is now the line type, so old cell kinds would show
  // up in exactly these places.
  for (int r = 1; r <= 2; r++) {
    EXPECT_EQ(0, grid->GetCellType(r, 1)) << "the name is no drop-down list, row " << r;
    EXPECT_EQ(GVK_TEXT, grid->GetCell(r, 3)->GetType()) << "the line type is no colour cell, row " << r;
    EXPECT_EQ(GVK_COLORINDEX, grid->GetCell(r, 2)->GetType()) << r;
    EXPECT_TRUE(Free(page, r, 0)) << r;
  }
  EXPECT_EQ(CString(L"WALL"), Text(page, 1, 1));
  EXPECT_EQ(CString(L"<新建图层>"), Text(page, 2, 0));
  // Growing has to work with the new column numbers too: a meaning typed in the last row makes
  // four rows out of three.
  Type(page, 2, 0, L"轴");
  EXPECT_EQ(4, grid->GetRowCount());
}

// The same switch on the font page, where the big-font cell stood in column 4 and the height now
// takes its place.
TEST_F(FontPage, ClearingTheLogicFlagAfterAFillGivesPlainColumnsAtTheNextFill) {
  JFontArray data = Fonts({Font(L"正文", L"TEXT", L"txt.shx", L"gbcbig.shx", 5, 0.8)});
  CViewFont* page = Make(L"SCRIPT", 1, 1, &data);
  ASSERT_EQ(7, page->m_pGrid->GetColumnCount());
  page->m_bShowLogic = 0;
  page->UpdateViewFromData(page->m_arrFonts, -1);
  CGridCtrl* grid = page->m_pGrid;
  ASSERT_EQ(6, grid->GetColumnCount());
  EXPECT_EQ(0, grid->GetCellType(1, 1));
  EXPECT_EQ(GVK_TEXT, grid->GetCell(1, 4)->GetType()) << "the height is no font cell";
  EXPECT_EQ(CString(L"5"), Text(page, 1, 4));
  EXPECT_EQ(CString(L"txt.shx"), Text(page, 1, 2));
  // Reading back must use the shifted columns as well, or the height and the big font would be
  // taken from each other's neighbours.
  page->OnOK();
  ASSERT_EQ(1, data.GetSize());
  EXPECT_EQ(5.0, data[0].m_dHeight);
  EXPECT_EQ(CString(L"gbcbig.shx"), data[0].m_sBigFont);
}

TEST_F(LayerPage, ASelectionChangeReappliesTheLogicLookAndKeepsDraggedWidths) {
  JLayerArray user = List({Layer(L"墙", L"WALL", 1)});
  JLayerArray sys = List({Layer(L"门", L"DOOR", 4), Layer(L"窗", L"WIN", 5)});
  CViewLayer* userPage = Make(L"U", 1, 0, &user);
  CViewLayer* sysPage = Make(L"S", 0, 1, &sys, userPage);
  CGridCtrl* grid = sysPage->m_pGrid;
  grid->SetColumnWidth(2, 151);
  grid->SetItemText(2, 1, L"墙");  // not yet applied to the row's look
  // Setting the text sent no notice, so the row is bound by its text but still looks and edits
  // like a free one.
  EXPECT_TRUE(Free(sysPage, 2, 2));
  NM_GRIDVIEW nm = {};
  nm.hdr.hwndFrom = grid->m_hWnd;
  nm.hdr.idFrom = CViewLayer::IDC_GRID;
  nm.hdr.code = GVN_SELCHANGED;
  // The notice names row 1 while the changed logic is in row 2. The page therefore has to go over
  // its other rows as well and not just the one reported.
  nm.iRow = 1;
  nm.iColumn = 2;
  sysPage->SendMessage(WM_NOTIFY, CViewLayer::IDC_GRID, (LPARAM)&nm);
  EXPECT_TRUE(Locked(sysPage, 2, 2));
  EXPECT_EQ(CString(L"WALL"), Text(sysPage, 2, 2));
  // Applying the look again must not rebuild the columns, because that would undo a width the user
  // has dragged.
  EXPECT_EQ(151, grid->GetColumnWidth(2));
  EXPECT_EQ(3, grid->GetRowCount());
}

TEST_F(LayerPage, ARowTypedAndThenBoundKeepsWhatWasTypedAndPagesMayReferToEachOther) {
  JLayerArray user = List({Layer(L"墙", L"WALL", 1)});
  JLayerArray sys;
  CViewLayer* userPage = Make(L"U", 1, 0, &user);
  CViewLayer* sysPage = Make(L"S", 1, 1, &sys, userPage);
  ASSERT_EQ(2, sysPage->m_pGrid->GetRowCount());
  Type(sysPage, 1, 2, L"TYPED");
  ASSERT_EQ(3, sysPage->m_pGrid->GetRowCount());
  // The typed name exists only in the grid at this point, so the page has to take it over before
  // it redraws the row with the new logic.
  PickLogic(sysPage, 1, L"<<随当前层>>");
  EXPECT_EQ(CString(L"TYPED"), Text(sysPage, 1, 2));
  sysPage->OnOK();
  ASSERT_EQ(1, sys.GetSize());
  EXPECT_EQ(CString(L"TYPED"), sys[0].m_sName);
  EXPECT_EQ(2, sys[0].m_nLogic);
  // Two pages referring to each other read each other once.
  userPage->m_bShowLogic = 1;
  // Now each page is the other's reference. Activating one reads the other, and that reading must
  // not lead back to the first, or the two would call each other without end.
  userPage->m_pRefView = sysPage;
  EXPECT_EQ(1, userPage->OnSetActive());
  EXPECT_EQ(1, sysPage->OnSetActive());
}

// The CAD module's page functions as the options frame runs them: a user
// and a system layer page over the settings object's lists.
void AddLayerPages() {
  // Also gives null when the option frame is of another class, and then no pages are added.
  auto* frame = DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame);
  if (!frame) return;
  auto* user = new CViewLayer;
  user->m_sPageName = L"FKEY_LAYER_USER";
  // The new-entry flag keeps its default on the user page. The system page does the reverse: it
  // turns new entries off and keeps the default logic column.
  user->m_bShowLogic = 0;
  user->m_pData = &FrameGlobeInfo()->m_arrUserLayer;
  HTREEITEM item = frame->AddView(nullptr, L"用户图层", L"FKEY_LAYER_USER", -1, user);
  auto* sys = new CViewLayer;
  sys->m_sPageName = L"FKEY_LAYER_SYSTEM";
  sys->m_bNewRow = 0;
  // The user page is made first because the system page needs it twice, as the reference for its
  // bindings and as the parent item in the tree.
  sys->m_pRefView = user;
  sys->m_pData = &FrameGlobeInfo()->m_arrSysLayer;
  frame->AddView(item, L"系统图层", L"FKEY_LAYER_SYSTEM", -1, sys);
}

TEST_F(LayerPage, InTheOptionsFrameThePagesShowTheSettingsAndApplyWritesThemBack) {
  FrameGlobeInfo()->m_arrUserLayer = List({Layer(L"墙", L"WALL", 1)});
  FrameGlobeInfo()->m_arrSysLayer = List({Layer(L"门", L"DOOR", 4, L"Continuous", 1, L"墙")});
  STDGlobeInfo()->AddFunction(L"TEST_ADD_LAYER_PAGES", AddLayerPages, 0);
  BillItem entry(L"用户图层", L"TRUE", L"TEST_ADD_LAYER_PAGES");
  // The frame finds its page functions by name in this list, so both the function and the entry
  // have to be in place before the frame is created.
  FrameGlobeInfo()->m_OptionBinding.m_arrOpsLoad.Add(entry);
  CFrameOptions* options = CFrameOptions::CreateFrame(FrameGlobeInfo()->m_pOptionFrame, nullptr);
  ZkPumpMessages();
  ASSERT_NE(nullptr, options);
  CArray<CView*, CView*> views;
  options->GetPageViews(views);
  ASSERT_EQ(2, views.GetSize());
  auto* user = dynamic_cast<CViewLayer*>(views[0]);
  auto* sys = dynamic_cast<CViewLayer*>(views[1]);
  ASSERT_TRUE(user && sys);
  ASSERT_EQ(3, user->m_pGrid->GetRowCount()) << "the page was filled from the settings when the frame opened";
  EXPECT_EQ(CString(L"WALL"), Text(sys, 1, 2));
  // Set without a notice, so the apply button has to read the grid itself to pick up the new name.
  user->m_pGrid->SetItemText(1, 1, L"WALL2");
  ZkPressButton(&options->m_wndDlgOpr, CDlgOptionsOpr::IDC_APPLY);
  ZkPumpMessages();
  ASSERT_EQ(1, FrameGlobeInfo()->m_arrUserLayer.GetSize());
  EXPECT_EQ(CString(L"WALL2"), FrameGlobeInfo()->m_arrUserLayer[0].m_sName);
  EXPECT_EQ(CString(L"WALL2"), Text(sys, 1, 2)) << "the bound row follows the user page";
  ASSERT_EQ(1, FrameGlobeInfo()->m_arrSysLayer.GetSize());
  // The list keeps DOOR although the row shows WALL2. Writing the shown value back would destroy
  // the row's own name.
  EXPECT_EQ(CString(L"DOOR"), FrameGlobeInfo()->m_arrSysLayer[0].m_sName);
  // Makes the system page current so that closing the whole frame, and not just a single page, is
  // seen to clear the pointer.
  FrameGlobeInfo()->m_pOptionView = sys;
  options->DestroyWindow();
  ZkPumpMessages();
  EXPECT_EQ(nullptr, FrameGlobeInfo()->m_pOptionView);
  STDGlobeInfo()->DelFunction(L"TEST_ADD_LAYER_PAGES", 0);
}

}  // namespace views_layer_page_test
