// The store window on a private X server with the desktop's web engine: the
// sample store served by a static web server on the loopback address, or
// read as a folder, shows its page; clicks on its install and update links
// install and replace the package's script.
#include <afxwin.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DlgScriptStore.h"
#include "QnsArray.h"
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"
#include "screen_fixture.h"
#include "script_frame_test_util.h"
#include "store_site.h"

namespace {

namespace fs = std::filesystem;
using namespace zkscreen;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Dark pixels of a screen rectangle (every other pixel looked at).
int Ink(const CRect& r) {
  cairo_surface_t* s = Server()->Screenshot();
  if (!s) return -1;
  int n = 0;
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.left; x < r.right; x += 2) n += ZkXServer::DarkNear(s, x, y, 0);
  cairo_surface_destroy(s);
  return n;
}

class StoreScreen : public frametest::StagedTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
    void* webkit = dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!webkit) webkit = dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY);
    if (!webkit) GTEST_SKIP() << "WebKitGTK is not installed (scripts/setup)";
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    StagedTree::SetUp();
    Native("Support/Location/keep");
    STDGlobeInfo()->AddFunction(L"QN_OpenMniMenu", &StoreScreen::Opened, 0);
    STDGlobeInfo()->AddFunction(L"QN_OpenRunScript", &StoreScreen::Opened, 0);
    opened().clear();
  }
  void TearDown() override {
    if (CDlgScriptStore* dlg = CDlgScriptStore::GetOpen()) dlg->DestroyWindow();
    PumpFor(50);
    STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&StoreScreen::Opened));
    if (!root_.empty()) StagedTree::TearDown();
  }
  static std::vector<std::wstring>& opened() {
    static std::vector<std::wstring> list;
    return list;
  }
  static void Opened() { opened().push_back((LPCWSTR)STDGlobeInfo()->GetParameter(0)); }
  fs::path Download() { return fs::path(root_) / "Support/Download"; }

  CDlgScriptStore* Open() {
    CDlgScriptStore::OpenDlgNoModal(nullptr);
    ZkAdvanceAndPump(20);
    CDlgScriptStore* dlg = CDlgScriptStore::GetOpen();
    if (dlg) dlg->SetWindowPos(nullptr, 40, 40, 640, 480, SWP_NOZORDER);
    return dlg;
  }
  // A point of the browser's client area on the screen.
  CPoint At(CDlgScriptStore* dlg, int x, int y) {
    CRect r;
    dlg->m_browser.GetWindowRect(&r);
    return CPoint(r.left + x, r.top + y);
  }
  void Click(CPoint p) {
    RunPumping("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
  }
};

TEST_F(StoreScreen, TheSampleStoreShowsItsPageAndItsLinksInstallAndUpdate) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "static site on the loopback address");
    const fs::path site = fs::path(root_) / (folder ? "site-folder" : "site-web");
    fs::remove_all(Download());
    fs::remove_all(fs::path(root_) / "Support/QnStore");
    std::unique_ptr<StaticSite> web;
    const std::string published = PublishSampleStore(ZK_STORE_SAMPLE, site.string(), folder, web);
    ASSERT_FALSE(published.empty());
    const CString base(published.c_str());
    QnsArray::SetStoreBase(base);
    const CString page = base + L"/qnstore/index.html";

    const auto start = std::chrono::steady_clock::now();
    CDlgScriptStore* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->m_browser.HasPageView());
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationName() == L"Quennit 示例商店"; }, 10000))
        << (LPCWSTR)dlg->m_browser.GetLocationURL();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("first_page_ms", std::to_string((int)ms));
    std::printf("store's first page shown after %.0f ms\n", ms);
    EXPECT_EQ(dlg->m_browser.GetLocationURL(), page + L"?viewmode=1&myqns=&needupdate=");
    // the page's heading is drawn where the page puts it (once the loaded
    // machine's web process got to it); below the page's text nothing is
    const CPoint head = At(dlg, 16, 8);
    EXPECT_TRUE(PumpUntil([&] { return Ink(CRect(head.x, head.y, head.x + 260, head.y + 36)) > 40; }, 30000));
    const CPoint empty = At(dlg, 16, 300);
    EXPECT_EQ(Ink(CRect(empty.x, empty.y, empty.x + 400, empty.y + 80)), 0);

    // the install link of the first package
    Click(At(dlg, 256, 90));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Download() / "Stairs/stair.qnf"); }, 10000));
    EXPECT_EQ(Read(Download() / "Stairs/stair.qnf"), Read(fs::path(ZK_STORE_SAMPLE).parent_path() / "Sample/stair.qnf"));
    PumpUntil([&] { return !opened().empty(); }, 2000);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_NE(opened()[0].find(L"Stairs/stair.qnf"), std::wstring::npos);
    // the page is asked again at once: it names the package installed
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationURL() == page + L"?viewmode=1&myqns=1&needupdate="; }, 10000))
        << (LPCWSTR)dlg->m_browser.GetLocationURL();

    // a newer version comes: the page, asked again, shows the update link's work
    std::ofstream(site / "qnstore/list.txt", std::ios::binary | std::ios::trunc)
        << "1|Stairs|2026-12-2 10:00|\n2|Rectangle|2026-12-1 10:00|\n";
    fs::copy_file(site / "qnstore/packages/2.zip", site / "qnstore/packages/1.zip",
                  fs::copy_options::overwrite_existing);  // any other package will do as the new version
    dlg->m_browser.Navigate(page + L"#myqn");
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationURL().Find(L"needupdate=1") >= 0; }, 5000));
    PumpFor(500);
    Click(At(dlg, 356, 90));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Download() / "Rectangle/rectangle.qnf"); }, 10000));
    EXPECT_FALSE(fs::exists(Download() / "Stairs/stair.qnf"));  // replaced: kept in the backup only
    int kept = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(root_) / "Support/QnStore/History"))
      kept += e.path().filename() == "stair.qnf";
    EXPECT_EQ(kept, 1);
    // the update returns to the page, which now names the package up to date
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationURL() == page + L"?viewmode=1&myqns=1&needupdate="; }, 5000))
        << (LPCWSTR)dlg->m_browser.GetLocationURL();
    dlg->DestroyWindow();
    PumpFor(100);
    opened().clear();
  }
}

// A window the installed script opens as the host's handler does: shown
// where the store is and made active.
CFrameWnd*& OpenedOver() {
  static CFrameWnd* frame = nullptr;
  return frame;
}
void OpenOverTheStore() {
  CFrameWnd* frame = new CFrameWnd;
  if (!frame->Create(nullptr, L"opened script", WS_OVERLAPPEDWINDOW, CRect(20, 20, 720, 560))) return;
  OpenedOver() = frame;
  frame->ShowWindow(SW_SHOW);
  frame->SetActiveWindow();
}

TEST_F(StoreScreen, TheInstalledScriptOpensBehindThePageSayingItIsInstalled) {
  STDGlobeInfo()->AddFunction(L"QN_OpenRunScript", &OpenOverTheStore, 0);
  const fs::path site = fs::path(root_) / "site";
  std::unique_ptr<StaticSite> web;
  const std::string published = PublishSampleStore(ZK_STORE_SAMPLE, site.string(), true, web);
  ASSERT_FALSE(published.empty());
  QnsArray::SetStoreBase(CString(published.c_str()));
  CDlgScriptStore* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationName() == L"Quennit 示例商店"; }, 10000));
  const CPoint head = At(dlg, 16, 8);
  const CRect heading(head.x, head.y, head.x + 260, head.y + 36);
  ASSERT_TRUE(PumpUntil([&] { return Ink(heading) > 40; }, 30000));
  // the first package's state ("not installed", then "installed")
  const CPoint state = At(dlg, 16, 96);
  const CRect installedRow(state.x, state.y, state.x + 120, state.y + 26);
  const int before = Ink(installedRow);

  Click(At(dlg, 256, 90));
  ASSERT_TRUE(PumpUntil([&] { return OpenedOver() != nullptr; }, 10000));
  EXPECT_TRUE(OpenedOver()->IsWindowVisible());
  EXPECT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationURL().Find(L"myqns=1") >= 0; }, 10000));
  // the page, in front, shows its heading and the row naming the package
  // installed; the script's window (blank) lies behind it
  EXPECT_TRUE(PumpUntil([&] { const int now = Ink(installedRow);
    return Ink(heading) > 40 && now > 0 && now != before; }, 10000))
      << "screen: " << Ink(heading) << " " << Ink(installedRow) << " " << before;
  EXPECT_EQ(::GetActiveWindow(), dlg->GetSafeHwnd());
  OpenedOver()->DestroyWindow();
  OpenedOver() = nullptr;
}

TEST_F(StoreScreen, TheBrowserGoesBackAndForwardAndReloadsThroughTheEngine) {
  const fs::path site = fs::path(root_) / "site";
  fs::copy(ZK_STORE_SAMPLE, site, fs::copy_options::recursive);
  StaticSite web(site.string());
  ASSERT_TRUE(web.ok());
  const CString base(web.url().c_str());
  QnsArray::SetStoreBase(base);
  CDlgScriptStore* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  CQnBrowser& b = dlg->m_browser;
  ASSERT_TRUE(PumpUntil([&] { return b.GetLocationName() == L"Quennit 示例商店"; }, 10000));
  const CString page = b.GetLocationURL();
  const CString list = base + L"/qnstore/list.txt";
  EXPECT_TRUE(b.Navigate(list));
  ASSERT_TRUE(PumpUntil([&] { return b.GetLocationURL() == list && b.GetLocationName() != L"Quennit 示例商店"; }, 5000));
  EXPECT_TRUE(b.GoBack());
  EXPECT_TRUE(PumpUntil([&] { return b.GetLocationURL() == page && b.GetLocationName() == L"Quennit 示例商店"; }, 5000))
      << (LPCWSTR)b.GetLocationURL();
  EXPECT_TRUE(b.GoForward());
  EXPECT_TRUE(PumpUntil([&] { return b.GetLocationURL() == list; }, 5000)) << (LPCWSTR)b.GetLocationURL();
  b.Refresh();
  PumpFor(300);
  EXPECT_EQ(b.GetLocationURL(), list);
  EXPECT_FALSE(b.GoForward());
}

// The page's settings anchor, clicked in the page, chooses the download folder.
TEST_F(StoreScreen, ThePagesSettingsAnchorChoosesTheDownloadFolder) {
  const fs::path site = fs::path(root_) / "site";
  fs::copy(ZK_STORE_SAMPLE, site, fs::copy_options::recursive);
  QnsArray::SetStoreBase(CString(("file://" + site.string()).c_str()));
  const std::string chosen = root_ + "/chosen";
  int asked = 0;
  ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
    if (p.kind != ZkPromptKind::FolderDialog) return ZkAnswer{p.defaultId ? p.defaultId : IDOK, L""};
    ++asked;
    return ZkAnswer{IDOK, std::wstring(CString(chosen.c_str()))};
  });
  CDlgScriptStore* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_browser.GetLocationName() == L"Quennit 示例商店"; }, 10000));
  PumpFor(300);
  const CString page = dlg->m_browser.GetLocationURL();
  Click(At(dlg, 40, 218));
  EXPECT_TRUE(PumpUntil([&] { return asked > 0; }, 5000));
  ZkSetAnswerer(prev);
  EXPECT_NE(std::string(CStringA(STDGlobeInfo()->GetDownload())).find("chosen"), std::string::npos);
  PumpFor(200);
  EXPECT_EQ(dlg->m_browser.GetLocationURL(), page);  // the anchor never became the location
}

TEST_F(StoreScreen, WithoutAStoreAddressThePageSaysHowToSetOne) {
  CDlgScriptStore* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(dlg->m_browser.GetShownText().Find(L"QNSTOREURL"), -1);
  const CPoint text = At(dlg, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return Ink(CRect(text.x, text.y, text.x + 400, text.y + 80)) > 40; }, 30000));
}

}  // namespace
