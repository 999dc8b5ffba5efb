// The embedded browser: every navigation passes the hook, which can cancel
// it or navigate elsewhere from inside; without an override the parent
// decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimpleBrowser.h"

namespace {

class CStoreBrowser : public SimpleBrowser {
 public:
  std::vector<CString> asked;
  bool OnBeforeNavigate2(CString URL, CString frame, void* data, int size, CString headers) override {
    asked.push_back(URL);
    if (URL.Find(L"qndown.php") >= 0) return true;
    if (URL.Find(L"#myqn") >= 0) {
      CString page = URL;
      page.TrimRight(L"#myqn");
      Navigate(page + L"?viewmode=1&myqns=&needupdate=");
      return true;
    }
    return SimpleBrowser::OnBeforeNavigate2(URL, frame, data, size, headers);
  }
};

class CHost : public CWnd {
 public:
  std::vector<std::pair<UINT, CString>> notes;
  BOOL cancelAll = FALSE;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override {
    auto* n = (SimpleBrowser::Notification*)lParam;
    notes.emplace_back(n->hdr.code, n->URL);
    *pResult = 0;
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY && cancelAll && ((NMHDR*)l)->code == SimpleBrowser::BeforeNavigate2) {
      notes.emplace_back(((NMHDR*)l)->code, ((SimpleBrowser::Notification*)l)->URL);
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

TEST(Browser, HookSeesEachNavigationAndCanCancelIt) {
  CHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"store", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  CEdit marker;
  ASSERT_TRUE(marker.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 395, 295), &host, 1002));
  CStoreBrowser browser;
  ASSERT_TRUE(browser.CreateFromControl(&host, 1002));
  EXPECT_EQ(marker.m_hWnd, nullptr);  // the browser took its place
  CRect rc;
  browser.GetWindowRect(&rc);
  host.ScreenToClient(&rc);
  EXPECT_EQ(rc, CRect(5, 5, 395, 295));

  const CString base = L"http://store.example/qnstore/index.php";
  struct {
    CString url;
    BOOL navigated;
    CString location;  // afterwards
  } cases[] = {
      {base + L"#myqn", FALSE, base + L"?viewmode=1&myqns=&needupdate="},
      {L"http://store.example/qndown.php?x=1&file=a.zip&mode=down", FALSE, base + L"?viewmode=1&myqns=&needupdate="},
      {L"http://store.example/about.html", TRUE, L"http://store.example/about.html"},
  };
  for (auto& c : cases) {
    size_t before = browser.asked.size();
    EXPECT_EQ(browser.Navigate(c.url), c.navigated) << (LPCTSTR)c.url;
    ASSERT_GT(browser.asked.size(), before);
    EXPECT_EQ(browser.asked[before], c.url);
    EXPECT_EQ(browser.GetLocationURL(), c.location) << (LPCTSTR)c.url;
  }
  // the redirected page passed the hook too, then reached the parent
  EXPECT_EQ(browser.asked[1], base + L"?viewmode=1&myqns=&needupdate=");
  ASSERT_FALSE(host.notes.empty());
  EXPECT_EQ(host.notes[0].first, (UINT)SimpleBrowser::BeforeNavigate2);

  // a plain browser: the parent's answer decides
  SimpleBrowser plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &host, 1003));
  EXPECT_TRUE(plain.Navigate(L"http://a/"));
  host.cancelAll = TRUE;
  EXPECT_FALSE(plain.Navigate(L"http://b/"));
  EXPECT_EQ(plain.GetLocationURL(), L"http://a/");
  host.DestroyWindow();
}

// Back and forward walk the pages gone to, each step through the hook; a
// new navigation drops what lay ahead; a cancelled step stays put.
TEST(Browser, BackAndForwardPassTheHookAndANewPageDropsWhatLayAhead) {
  CHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"pages", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  CStoreBrowser browser;
  ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &host, 1002));
  EXPECT_FALSE(browser.GoBack());
  for (const wchar_t* u : {L"http://a/1", L"http://a/2", L"http://a/3"}) browser.Navigate(u);
  EXPECT_TRUE(browser.GoBack());
  EXPECT_TRUE(browser.GoBack());
  EXPECT_EQ(browser.GetLocationURL(), L"http://a/1");
  EXPECT_FALSE(browser.GoBack());
  EXPECT_EQ(browser.asked.back(), CString(L"http://a/1"));  // the step back passed the hook
  EXPECT_TRUE(browser.GoForward());
  EXPECT_EQ(browser.GetLocationURL(), L"http://a/2");
  browser.Navigate(L"http://a/4");
  EXPECT_FALSE(browser.GoForward());
  EXPECT_TRUE(browser.GoBack());
  EXPECT_EQ(browser.GetLocationURL(), L"http://a/2");
  host.cancelAll = TRUE;  // the plain hook asks the parent
  SimpleBrowser plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &host, 1003));
  host.cancelAll = FALSE;
  plain.Navigate(L"http://b/1");
  plain.Navigate(L"http://b/2");
  host.cancelAll = TRUE;
  EXPECT_FALSE(plain.GoBack());
  EXPECT_EQ(plain.GetLocationURL(), L"http://b/2");
  // a text in place of a page leaves the location, the next page takes it away
  plain.ShowText(L"未设置商店地址");
  EXPECT_EQ(plain.GetShownText(), L"未设置商店地址");
  EXPECT_EQ(plain.GetLocationURL(), L"http://b/2");
  host.cancelAll = FALSE;
  plain.Navigate(L"http://b/3");
  EXPECT_TRUE(plain.GetShownText().IsEmpty());
  host.DestroyWindow();
}

}  // namespace
