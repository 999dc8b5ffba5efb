// The desktop session's end in the window model: every top-level window is
// asked, the program's main window last; a window that keeps the program
// stops the asking and the ones asked hear that the session goes on; once
// all agreed, the session's end reaches each window and the main window goes.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../src/wndimpl.h"

namespace {

std::vector<std::wstring> g_heard;

class CSessionWnd : public CWnd {
 public:
  std::wstring m_name;
  bool m_keeps = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_QUERYENDSESSION) {
      g_heard.push_back(m_name + L"?");
      return m_keeps ? FALSE : TRUE;
    }
    if (message == WM_ENDSESSION) {
      g_heard.push_back(m_name + (wParam ? L":ends" : L":goes on"));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

struct Windows {
  CWinApp app{L"SessionTest"};
  CSessionWnd main, editor, table;
  Windows() {
    g_heard.clear();
    main.m_name = L"main";
    editor.m_name = L"editor";
    table.m_name = L"table";
    // the main window made first, as a program makes it
    for (CSessionWnd* w : {&main, &editor, &table})
      EXPECT_TRUE(w->CreateEx(0, nullptr, w->m_name.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    app.m_pMainWnd = &main;
  }
  ~Windows() {
    app.m_pMainWnd = nullptr;
    for (CSessionWnd* w : {&main, &editor, &table})
      if (w->GetSafeHwnd()) w->DestroyWindow();
  }
};

TEST(SessionEnd, EveryWindowAgreesTheMainWindowLastAndTheEndTakesTheMainWindow) {
  Windows w;
  EXPECT_TRUE(ZkQueryEndSession());
  ASSERT_EQ(3u, g_heard.size());
  EXPECT_EQ(L"main?", g_heard.back());
  g_heard.clear();
  ZkEndSession(true);
  EXPECT_EQ(3u, g_heard.size());
  for (const std::wstring& h : g_heard) EXPECT_NE(std::wstring::npos, h.find(L":ends")) << h;
  EXPECT_EQ(nullptr, w.main.GetSafeHwnd()) << "the main window stays";
  EXPECT_NE(nullptr, w.editor.GetSafeHwnd());
}

TEST(SessionEnd, AWindowThatKeepsTheProgramStopsTheAskingAndTheAskedHearTheSessionGoesOn) {
  Windows w;
  w.editor.m_keeps = true;
  EXPECT_FALSE(ZkQueryEndSession());
  // the main window is never asked; whoever was asked hears the session goes on
  EXPECT_EQ(g_heard.end(), std::find(g_heard.begin(), g_heard.end(), L"main?"));
  EXPECT_EQ(g_heard.end(), std::find(g_heard.begin(), g_heard.end(), L"main:goes on"));
  EXPECT_NE(g_heard.end(), std::find(g_heard.begin(), g_heard.end(), L"editor:goes on"));
  for (const std::wstring& h : g_heard) EXPECT_EQ(std::wstring::npos, h.find(L":ends")) << h;
  const bool tableAsked = std::find(g_heard.begin(), g_heard.end(), L"table?") != g_heard.end();
  EXPECT_EQ(tableAsked, std::find(g_heard.begin(), g_heard.end(), L"table:goes on") != g_heard.end());
  // a shutdown cancelled after all agreed: each window hears it, none goes
  g_heard.clear();
  ZkEndSession(false);
  EXPECT_EQ(3u, g_heard.size());
  EXPECT_NE(nullptr, w.main.GetSafeHwnd());
}

}  // namespace
