// The script editor and the grid as a user at the desktop meets them: text
// typed by real X key events (Chinese included), text another program put
// on the clipboard, and an SHX font picked in the font dialog.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <zktext.h>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "screen_fixture.h"
#include "screen_user.h"

namespace {

using namespace zkscreen;

CCrystalTextBuffer* g_buffer = nullptr;

class CTypedView : public CCrystalEditView {
  DECLARE_DYNCREATE(CTypedView)

 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return g_buffer; }
};
IMPLEMENT_DYNCREATE(CTypedView, CCrystalEditView)

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

// Clicks the middle of a window with the X server's pointer.
void ClickMiddle(CWnd& w) {
  CRect r;
  w.GetWindowRect(&r);
  RunPumping("xdotool mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y) +
             " click 1");
}

// Text put on the desktop's clipboard by xclip, once the layer heard of it.
bool CopiedByXclip(const std::string& text) {
  std::string file = Server()->Folder() + "/clip.txt";
  FILE* out = fopen(file.c_str(), "wb");
  if (!out) return false;
  fputs(text.c_str(), out);
  fclose(out);
  RunPumping("xclip -i -selection clipboard '" + file + "' >/dev/null");
  for (int i = 0; i < 50 && RunPumping("xclip -o -selection clipboard") != text; ++i) PumpFor(20);
  PumpFor(100);
  return true;
}

// A grid filling a top-level frame of that title, one fixed row and column.
bool FrameWithGrid(CWnd& frame, CGridCtrl& grid, const wchar_t* title, int rows, int cols) {
  if (!frame.CreateEx(0, AfxRegisterWndClass(0), title, WS_OVERLAPPEDWINDOW, CRect(80, 60, 560, 400), nullptr, 0))
    return false;
  CRect c;
  frame.GetClientRect(&c);
  if (!grid.Create(c, &frame, 100)) return false;
  grid.SetRowCount(rows);
  grid.SetColumnCount(cols);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  return true;
}

TEST_F(Desktop, TheScriptEditorTakesTypedAndPastedChineseAndSavesItAsGbk) {
  Buffer b;
  b.InitNew();
  g_buffer = &b;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Editor frame", WS_OVERLAPPEDWINDOW,
                             CRect(50, 50, 650, 450), nullptr, 0));
  CRect c;
  frame.GetClientRect(&c);
  CTypedView* view = new CTypedView;
  ASSERT_TRUE(view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, c, &frame, 101, nullptr));
  view->AttachToBuffer(&b);
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Editor frame").empty());
  PumpFor(100);
  ClickMiddle(*view);
  view->SetFocus();  // as the view's frame gives it the focus when it activates
  KeepCharactersOnKeys("中文 ab");
  RunPumping("xdotool type --delay 40 '中文 ab'");
  EXPECT_TRUE(PumpUntil([&] { return b.GetLineCount() > 0 && b.GetLineLength(0) >= 7; }));
  // text another program copied, pasted with Ctrl+V after it
  ASSERT_TRUE(CopiedByXclip("粘贴"));
  RunPumping("xdotool key ctrl+v");
  EXPECT_TRUE(PumpUntil([&] { return b.GetLineLength(0) >= 9; }));
  char tmpl[] = "/tmp/zk-editor.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/typed.qnf";
  ASSERT_TRUE(b.SaveToFile(CString(file.c_str())));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 11), std::string("\xD6\xD0\xCE\xC4 ab\xD5\xB3\xCC\xF9")) << "GBK, as the suite's scripts are";
  std::string rm = std::string("rm -rf '") + tmpl + "'";
  EXPECT_EQ(std::system(rm.c_str()), 0);
  frame.DestroyWindow();
  g_buffer = nullptr;
}

TEST_F(Desktop, TextAnotherProgramCopiedPastesIntoAGridCell) {
  CWnd frame;
  CGridCtrl grid;
  ASSERT_TRUE(FrameWithGrid(frame, grid, L"Grid frame", 6, 4));
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Grid frame").empty());
  PumpFor(100);
  ASSERT_TRUE(CopiedByXclip("粘贴 7"));
  // the cell clicked and Ctrl+V pressed on the X server
  CRect cell;
  ASSERT_TRUE(grid.GetCellRect(2, 2, &cell));
  grid.ClientToScreen(&cell);
  RunPumping("xdotool mousemove " + std::to_string(cell.CenterPoint().x) + " " + std::to_string(cell.CenterPoint().y) +
             " click 1");
  RunPumping("xdotool key ctrl+v");
  EXPECT_TRUE(PumpUntil([&] { return grid.GetItemText(2, 2) == L"粘贴 7"; }));
  frame.DestroyWindow();
}

// The 15 x 13 pixels of a font cell's icon on the screenshot.
std::string IconPixels(cairo_surface_t* shot, CGridCtrl& grid, int row, int col) {
  CRect cell;
  if (!grid.GetCellRect(row, col, &cell)) return std::string();
  grid.ClientToScreen(&cell);
  cairo_surface_flush(shot);
  const unsigned char* d = cairo_image_surface_get_data(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  std::string px;
  // the text rectangle starts a couple of pixels in; a margin each side covers it
  for (int y = cell.top + 1; y < cell.top + 18; ++y)
    px.append((const char*)d + (size_t)y * stride + (size_t)(cell.left + 1) * 4, 20 * 4);
  return px;
}

TEST_F(Desktop, AnShxFontPickedInTheFontDialogShowsInAFontCell) {
  // a stroke font in a folder of its own, named to sort before every face of the list
  char tmpl[] = "/tmp/zk-shxpick.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string folder = tmpl;
  {
    std::ifstream in(std::string(ZK_SHX_FONTS_DIR) + "/txt.shx", std::ios::binary);
    ASSERT_TRUE(in.good()) << "the staged stroke font is missing";
    std::ofstream(folder + "/!pick.shx", std::ios::binary) << in.rdbuf();
  }
  zktext::AddShxFolder(folder);

  LOGFONT lf{};
  wcscpy(lf.lfFaceName, L"宋体");
  CFontDialog dlg(&lf, 0);
  std::atomic<bool> done{false};
  std::thread user([&] {
    std::string xid = AwaitXWindow("字体");
    if (xid.empty()) return;
    // the keys go to the dialog in order once the server has given it the focus
    FocusXWindow(xid);
    // the face list's first entry, taken with the keys (Page Up steps eight)
    Server()->Run("xdotool key alt+f");
    Server()->Run("xdotool key --delay 5 --repeat 200 Prior");
    Server()->Run("xdotool key Return");
    // a loaded server may take many seconds before the dialog ends
    if (!WaitUntil([&] { return done.load(); })) Server()->Run("xdotool key Escape");
  });
  INT_PTR r = dlg.DoModal();
  done = true;
  user.join();
  struct Remove {
    std::string path;
    ~Remove() { std::system(("rm -rf '" + path + "'").c_str()); }
  } remove{folder};
  ASSERT_EQ(r, IDOK);
  ASSERT_EQ(std::wstring((LPCTSTR)dlg.GetFaceName()), L"!pick.shx");

  // the grid's font cells: the picked font beside a known SHX font and a TrueType face
  CWnd frame;
  CGridCtrl grid;
  ASSERT_TRUE(FrameWithGrid(frame, grid, L"Font grid", 5, 3));
  grid.SetColumnWidth(1, 160);
  CStringArray shx;
  for (const zktext::ShxFace& f : zktext::ListShxFaces())
    if (!f.bigFont) shx.Add(f.name.c_str());
  ASSERT_TRUE(grid.SetItemShxFont(1, 1, 0, dlg.GetFaceName(), shx));
  ASSERT_TRUE(grid.SetItemShxFont(2, 1, 0, L"txt.shx", shx));
  ASSERT_TRUE(grid.SetItemShxFont(3, 1, 0, L"Arial", shx));
  EXPECT_EQ(grid.GetItemText(1, 1), L"!pick.shx");
  auto* cell = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->IsSelShxFont(), 1) << "the cell's list holds the picked font";
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Font grid").empty());
  PumpFor(300);
  cairo_surface_t* shot = Server()->Screenshot();
  ASSERT_NE(shot, nullptr);
  const std::string picked = IconPixels(shot, grid, 1, 1), known = IconPixels(shot, grid, 2, 1),
                    trueType = IconPixels(shot, grid, 3, 1);
  cairo_surface_destroy(shot);
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked, known) << "the picked font shows the SHX glyph";
  EXPECT_NE(picked, trueType);
  frame.DestroyWindow();
}

}  // namespace

namespace {
// The first and last screen rows in rect holding pixels far from its corner's
// colour, the background (-1 when none).
std::pair<int, int> InkRows(cairo_surface_t* shot, const CRect& rect) {
  cairo_surface_flush(shot);
  const unsigned char* d = cairo_image_surface_get_data(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  auto at = [&](int x, int y) { return *(const uint32_t*)(d + (size_t)y * stride + (size_t)x * 4); };
  const uint32_t back = at(rect.left, rect.top);
  int first = -1, last = -1;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const uint32_t v = at(x, y);
      int far = 0;
      for (int k = 0; k < 24; k += 8) far += std::abs((int)((v >> k) & 0xFF) - (int)((back >> k) & 0xFF));
      if (far > 200) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  return {first, last};
}
}  // namespace

// A value typed into a cell and committed with Return shows where the cell
// draws it, vertically centred, at once: not where the editor had it.
TEST_F(Desktop, AValueCommittedWithReturnIsDrawnCentredAtOnce) {
  CWnd frame;
  CGridCtrl grid;
  ASSERT_TRUE(FrameWithGrid(frame, grid, L"Return grid", 4, 3));
  grid.SetEditable(TRUE);
  for (int r = 0; r < 4; ++r) grid.SetRowHeight(r, 40);
  grid.SetColumnWidth(2, 160);
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Return grid").empty());
  PumpFor(100);
  CRect cell;
  ASSERT_TRUE(grid.GetCellRect(2, 2, &cell));
  grid.ClientToScreen(&cell);
  RunPumping("xdotool mousemove " + std::to_string(cell.left + 30) + " " + std::to_string(cell.CenterPoint().y) +
             " click 1");
  PumpFor(100);
  RunPumping("xdotool type --delay 30 '8888'");
  RunPumping("xdotool key Return");
  ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(2, 2) == L"8888"; }));
  // the focus frame and grid lines stay out: the text's own rows only
  CRect inside(cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3);
  std::pair<int, int> ink{-1, -1};
  auto centred = [&] {
    cairo_surface_t* shot = Server()->Screenshot();
    if (!shot) return false;
    ink = InkRows(shot, inside);
    cairo_surface_destroy(shot);
    return ink.first >= 0 && std::abs((ink.first + ink.second) - (cell.top + cell.bottom)) <= 6;
  };
  PumpFor(300);
  EXPECT_TRUE(centred()) << "text rows " << ink.first << ".." << ink.second << " in the cell " << cell.top << ".."
                         << cell.bottom;
  // and as a full repaint draws it
  grid.Invalidate();
  EXPECT_TRUE(PumpUntil(centred, 5000)) << "text rows " << ink.first << ".." << ink.second << " in the cell "
                                        << cell.top << ".." << cell.bottom;
  frame.DestroyWindow();
}

namespace {
// A click on the middle of a grid cell with the X server's pointer.
void ClickCell(CGridCtrl& grid, int row, int col, int clicks = 1) {
  CRect cell;
  grid.GetCellRect(row, col, &cell);
  grid.ClientToScreen(&cell);
  RunPumping("xdotool mousemove " + std::to_string(cell.CenterPoint().x) + " " + std::to_string(cell.CenterPoint().y) +
             " click --repeat " + std::to_string(clicks) + " --delay 80 1");
  PumpFor(150);
}
}  // namespace

// A name typed into a chosen cell replaces what it held; Ctrl+A in a cell's
// editor selects the editor's text, which what is typed then replaces.
TEST_F(Desktop, TypingIntoAChosenCellReplacesItAndCtrlAStaysInTheEditor) {
  CWnd frame;
  CGridCtrl grid;
  ASSERT_TRUE(FrameWithGrid(frame, grid, L"Names grid", 4, 3));
  grid.SetFixedColumnCount(0);
  grid.SetEditable(TRUE);
  grid.SetColumnWidth(0, 120);
  grid.SetColumnWidth(1, 120);
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Names grid").empty());
  PumpFor(100);
  struct Case {
    const wchar_t* before;
    int clicks;  // 1: the cell chosen
    const char* typed;
    const wchar_t* after;
  } cases[] = {{L"<新增>", 1, "Rw", L"Rw"}, {L"宽度", 1, "W", L"W"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CStringA(c.before)) + " clicks " + std::to_string(c.clicks));
    grid.SetItemText(1, 0, c.before);
    grid.SetItemText(2, 0, L"other");
    grid.Invalidate();
    ClickCell(grid, 2, 0);  // away first: the cell is not the focus cell yet
    ClickCell(grid, 1, 0);
    if (c.clicks == 2) ClickCell(grid, 1, 0);
    RunPumping(std::string("xdotool type --delay 30 '") + c.typed + "'");
    RunPumping("xdotool key Return");
    EXPECT_TRUE(PumpUntil([&] { return grid.GetItemText(1, 0) == c.after; })) << CStringA(grid.GetItemText(1, 0)).GetString();
  }
  // Ctrl+A inside an editor selects the editor's text: what is typed then replaces it
  grid.SetItemText(1, 1, L"12");
  ClickCell(grid, 2, 1);
  ClickCell(grid, 1, 1);
  RunPumping("xdotool type --delay 30 '345'");
  RunPumping("xdotool key ctrl+a");
  PumpFor(100);
  // still in the editor, its text selected; the grid's cells are not
  CEdit* edit = dynamic_cast<CEdit*>(CWnd::GetFocus());
  ASSERT_NE(edit, nullptr) << "Ctrl+A left the cell's editor";
  int from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(0, from);
  EXPECT_EQ(3, to);
  EXPECT_EQ(1, grid.GetSelectedCount());
  RunPumping("xdotool type --delay 30 '9'");
  RunPumping("xdotool key Return");
  EXPECT_TRUE(PumpUntil([&] { return grid.GetItemText(1, 1) == L"9"; })) << CStringA(grid.GetItemText(1, 1)).GetString();
  frame.DestroyWindow();
}
