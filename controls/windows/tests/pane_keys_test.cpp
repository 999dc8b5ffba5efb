// The keyboard of a frame whose panes hold controls: once the panes joined
// the frame's keyboard, Tab goes from one pane's control to the next pane's,
// and Alt with an underlined letter reaches its control in another pane
// from a pane that is no dialog; panes that did not join keep to themselves.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>
#include <vector>

#include "PaneKeys.h"
#include "zkkeys.h"

namespace pane_keys_test {

enum : UINT { kName = 301, kWide = 302, kGo = 303 };

// A pane noting the buttons it hears from.
class CNotingPane : public CWnd {
 public:
  std::vector<UINT> m_clicked;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) m_clicked.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// A frame whose keys go round its panes first.
class CPanesFrame : public CFrameWnd {
 public:
  CPanesFrame() { m_nFlags |= WF_OWNKEYS; }  // Tab and the access keys
  BOOL PreTranslateMessage(MSG* pMsg) override {
    return CPaneKeys::KeysAmongPanes(this, pMsg) || CFrameWnd::PreTranslateMessage(pMsg);
  }
};

TEST(PaneKeys, TabAndAccessKeysCrossTheFramesPanes) {
  const int kAlt = 0x20;
  struct Case {
    bool joined;
    UINT from, key, mods;
    UINT focus;     // where the focus is after the key
    bool wide;      // the check box ticked
    UINT clicked;   // the button the right pane heard from, 0 for none
  };
  const Case cases[] = {
      {true, kName, VK_TAB, 0, kWide, false, 0},       {true, kWide, VK_TAB, MK_SHIFT, kName, false, 0},
      {true, kName, 'W', kAlt, kWide, true, kWide},    {true, kName, 'G', kAlt, kGo, false, kGo},
      {false, kName, 'W', kAlt, kName, false, 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.joined ? "joined" : "apart") + " from " + std::to_string(c.from) +
                             " key " + std::to_string(c.key) + " mods " + std::to_string(c.mods);
    auto* frame = new CPanesFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Panes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    CWnd left;
    CNotingPane right;
    ASSERT_TRUE(left.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), frame, 1));
    ASSERT_TRUE(right.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 200), frame, 2));
    CEdit name;
    CButton wide, go;
    ASSERT_TRUE(name.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(5, 5, 150, 25), &left, kName));
    ASSERT_TRUE(wide.Create(L"&Wide", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(5, 5, 150, 25),
                            &right, kWide));
    ASSERT_TRUE(go.Create(L"执行(&G)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(5, 30, 150, 55),
                          &right, kGo));
    if (c.joined) {
      CPaneKeys::JoinKeyboard(&left, frame);
      CPaneKeys::JoinKeyboard(&right, frame);
    }
    frame->ShowWindow(SW_SHOW);
    ZkPumpMessages();
    frame->GetDescendantWindow(c.from)->SetFocus();
    ZkPressKey(c.key, c.mods);
    EXPECT_EQ(frame->GetDescendantWindow(c.focus)->m_hWnd, ::GetFocus()) << what;
    EXPECT_EQ(c.wide ? BST_CHECKED : BST_UNCHECKED, wide.GetCheck()) << what;
    EXPECT_EQ(c.clicked ? std::vector<UINT>{c.clicked} : std::vector<UINT>{}, right.m_clicked) << what;
    frame->DestroyWindow();
  }
}

}  // namespace pane_keys_test
