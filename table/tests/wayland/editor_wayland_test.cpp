// The script editor on a Wayland compositor, typed into through an input
// method: Latin letters typed on the keyboard are composed into Chinese words,
// which the editor receives as characters and saves as GBK.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "../screen/screen_fixture.h"
#include "compositor.h"

namespace {

using zkscreen::PumpFor;
using zkscreen::PumpUntil;

const COLORREF kFrame = RGB(0, 0, 200);
const unsigned kPreedit = 0xFFFFE0;  // the pre-edit's background, light yellow

CCrystalTextBuffer* g_buffer = nullptr;

// The editor, keeping the characters it was sent and how.
class CHearingView : public CCrystalEditView {
  DECLARE_DYNCREATE(CHearingView)

 public:
  std::wstring m_chars, m_imeChars;
  CCrystalTextBuffer* LocateTextBuffer() override { return g_buffer; }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CHAR) m_chars += (wchar_t)w;
    if (m == WM_IME_CHAR) m_imeChars += (wchar_t)w;
    return CCrystalEditView::WindowProc(m, w, l);
  }
};
IMPLEMENT_DYNCREATE(CHearingView, CCrystalEditView)

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

bool Near(unsigned a, unsigned b) {
  for (int shift : {0, 8, 16})
    if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// The box of the pixels of a colour (0xRRGGBB, each channel within two) on
// the compositor's pixels; empty when none.
CRect ColourBox(unsigned rgb) {
  CRect box;
  if (cairo_surface_t* s = ZkTestCompositor()->Screenshot()) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Near(*(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4), rgb)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.left != INT_MAX) box = r;
    cairo_surface_destroy(s);
  }
  return box;
}

// The frame's box once it holds still.
CRect FrameBox() {
  CRect box, last;
  PumpUntil([&] {
    last = box;
    box = ColourBox(0x0000C8);
    return !box.IsRectEmpty() && box == last;
  });
  return box;
}

// Keys and clicks of the X server under the compositor, sent while the layer pumps.
void User(const std::string& xdo) {
  std::atomic<bool> done{false};
  std::thread user([&] {
    ZkTestCompositor()->Xdo(xdo);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  user.join();
}

TEST(EditorOnWayland, ChineseComposedByAnInputMethodReachesTheScriptEditorAndIsSavedAsGbk) {
  if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed: the Wayland tests need it (scripts/setup)";
  if (!ZkTestInputMethod::Installed())
    GTEST_SKIP() << "ibus, its GTK 3 module or its Python bindings are not installed (scripts/setup: ibus ibus-gtk3 "
                    "gir1.2-ibus-1.0 python3-gi)";
  ZkWaylandServer* w = ZkTestCompositor(true);
  ASSERT_NE(w, nullptr) << "the private compositor, its input method or the window layer did not start";
  if (!w->Input()) GTEST_SKIP() << "the headless compositor has no seat (Xvfb is not installed)";
  ZkTestInputMethod* im = ZkTestCompositorInputMethod();
  ASSERT_NE(im, nullptr);
  const int focusIns = im->FocusIns();
  Buffer b;
  b.InitNew();
  g_buffer = &b;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(kFrame)), L"Editor frame",
                             WS_OVERLAPPEDWINDOW, CRect(50, 50, 650, 450), nullptr, 0));
  CRect c;
  frame.GetClientRect(&c);
  c.DeflateRect(0, 0, 0, 40);  // the frame's colour below the editor finds the frame on the pixels
  CHearingView* view = new CHearingView;
  ASSERT_TRUE(view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, c, &frame, 101, nullptr));
  view->AttachToBuffer(&b);
  frame.ShowWindow(SW_SHOW);
  CRect band = FrameBox();
  ASSERT_FALSE(band.IsRectEmpty()) << "the frame did not show";
  CRect client;
  frame.GetClientRect(&client);
  const CRect box(band.left, band.bottom - client.Height(), band.right, band.bottom);  // its client area
  // clicked into the editor: the compositor gives the keyboard to the window under its pointer
  for (int i = 0; i < 3 && ::GetActiveWindow() != frame.m_hWnd; ++i) {
    w->Xdo("mousemove " + std::to_string(box.left + 101) + " " + std::to_string(box.top + 61));
    User("mousemove --sync " + std::to_string(box.left + 100) + " " + std::to_string(box.top + 60) + " click 1");
    PumpUntil([&] { return ::GetActiveWindow() == frame.m_hWnd; }, 3000);
  }
  ASSERT_EQ(::GetActiveWindow(), frame.m_hWnd);
  view->SetFocus();
  // the window's input context reaches the daemon later than the window shows
  ASSERT_TRUE(PumpUntil([&] { return im->FocusIns() > focusIns; }, 30000)) << "the input method never had the keys";
  // spelled, then chosen with Space and Return: only the words reach the editor
  User("type --delay 40 zhongwen");
  // the spelling is composed at the caret, on its own light yellow, and no character yet
  CRect composing;
  EXPECT_TRUE(PumpUntil([&] { return !(composing = ColourBox(kPreedit)).IsRectEmpty(); }, 10000));
  CPoint caret;
  ASSERT_TRUE(::GetCaretPos(&caret));
  view->ClientToScreen(&caret);
  frame.ScreenToClient(&caret);
  EXPECT_EQ(composing.TopLeft(), box.TopLeft() + caret) << "the pre-edit shows at the editor's caret";
  EXPECT_EQ(b.GetLineLength(0), 0);
  User("key space");
  User("type --delay 40 shuru");
  User("key Return");
  const std::string gbk("\xD6\xD0\xCE\xC4\xCA\xE4\xC8\xEB");  // the editor keeps its lines in the scripts' code page
  EXPECT_TRUE(PumpUntil([&] { return b.GetLineCount() > 0 && b.GetLineLength(0) >= (int)gbk.size(); }));
  PumpFor(300);  // nothing more comes
  ASSERT_GT(b.GetLineCount(), 0);
  EXPECT_EQ(std::string(b.GetLineChars(0), b.GetLineLength(0)), gbk);
  EXPECT_EQ(view->m_imeChars, L"中文输入") << "composed text comes as the input method's characters";
  EXPECT_EQ(view->m_chars.find_first_not_of(L"中文输入"), std::wstring::npos) << "the letters spelled none of their own";
  EXPECT_TRUE(ColourBox(kPreedit).IsRectEmpty()) << "nothing is being composed";
  char tmpl[] = "/tmp/zk-editor.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/typed.qnf";
  ASSERT_TRUE(b.SaveToFile(CString(file.c_str())));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, gbk.size()), gbk) << "GBK, as the suite's scripts are";
  std::string rm = std::string("rm -rf '") + tmpl + "'";
  EXPECT_EQ(std::system(rm.c_str()), 0);
  frame.DestroyWindow();
  g_buffer = nullptr;
}

}  // namespace
