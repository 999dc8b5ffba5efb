// The script editor and the grid as a user at the desktop meets them: text
// typed by real X key events (Chinese included) and text another program put
// on the clipboard.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "GridCtrl.h"
#include "screen_fixture.h"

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
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Grid frame", WS_OVERLAPPEDWINDOW, CRect(80, 60, 560, 400),
                             nullptr, 0));
  CRect c;
  frame.GetClientRect(&c);
  CGridCtrl grid;
  ASSERT_TRUE(grid.Create(c, &frame, 100));
  grid.SetRowCount(6);
  grid.SetColumnCount(4);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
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

}  // namespace
