// View printing as a user starts it: the print commands reach the view
// through the frame, the print dialog is answered by a script, each page runs
// through OnPrepareDC and OnPrint into a PDF file that pdfinfo and pdftotext
// read back; print preview renders page images; the application's printer
// defaults and the print set-up.
#include <afxext.h>
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "dc_fixture.h"
#include "test_folder.h"

namespace {

// The page count pdfinfo reads (-1 when it reads none).
int PdfPages(const std::string& path) {
  std::string info = ZkRunCommand("pdfinfo '" + path + "' 2>&1");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

std::vector<std::string> g_calls;

class CPagesDoc : public CDocument {
  DECLARE_DYNCREATE(CPagesDoc)
};
IMPLEMENT_DYNCREATE(CPagesDoc, CDocument)

// Prints m_pages pages (0: length unknown), each with its own line of text.
class CPagesView : public CView {
  DECLARE_DYNCREATE(CPagesView)
 public:
  UINT m_pages = 2;
  UINT m_failOnPage = 0;  // OnPrepareDC stops the job at this page
  CRect m_lastDraw;
  void OnDraw(CDC* pDC) override { pDC->TextOut(10, 10, L"screen"); }
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    g_calls.push_back("prepare");
    if (m_pages) pInfo->SetMaxPage(m_pages);
    return DoPreparePrinting(pInfo);
  }
  void OnBeginPrinting(CDC* pDC, CPrintInfo*) override {
    g_calls.push_back(pDC->IsPrinting() ? "begin printing" : "begin");
  }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    CView::OnPrepareDC(pDC, pInfo);
    if (pInfo && m_failOnPage && pInfo->m_nCurPage == m_failOnPage) pInfo->m_bContinuePrinting = FALSE;
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    g_calls.push_back("page " + std::to_string(pInfo->m_nCurPage));
    m_lastDraw = pInfo->m_rectDraw;
    LOGFONTW lf{};
    lf.lfHeight = -200;
    wcscpy(lf.lfFaceName, L"Arial");
    CFont f;
    f.CreateFontIndirect(&lf);
    CFont* old = pDC->SelectObject(&f);
    CString text;
    text.Format(L"Printed page %u \u7B2C%u\u9875", pInfo->m_nCurPage, pInfo->m_nCurPage);
    pDC->TextOut(600, 600 + 300 * (int)pInfo->m_nCurPage, text);
    pDC->FillSolidRect(600, 3000, 1200, 600, RGB(0, 0, 0));
    pDC->SelectObject(old);
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { g_calls.push_back("end"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPagesView, CView)
BEGIN_MESSAGE_MAP(CPagesView, CView)
  ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

class CPrintApp : public CWinApp {
 public:
  CPrintApp() : CWinApp(L"PrintTest") {}
};

class ViewPrintTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  CFrameWnd* f = nullptr;
  CFrameWnd* watched = nullptr;
  CPagesDoc* doc = nullptr;
  CPagesView* view = nullptr;
  void SetUp() override {
    ZkUseTestFonts();
    dir = ZkMakeTestFolder("zk_viewprint_");
    ASSERT_FALSE(dir.empty());
    g_calls.clear();
    doc = new CPagesDoc;
    doc->m_bAutoDelete = FALSE;
    doc->SetTitle(L"Pages");
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CPagesView);
    ctx.m_pCurrentDoc = doc;
    f = new CFrameWnd;
    ZkWatchFrame(f, &watched);
    ASSERT_TRUE(f->Create(NULL, L"Print", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), NULL, NULL, 0, &ctx));
    view = (CPagesView*)f->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    ASSERT_NE(view, nullptr);
    f->SetActiveView(view);
  }
  void TearDown() override {
    if (watched) watched->DestroyWindow();
    delete doc;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Path(const char* name) { return (dir / name).string(); }
  int Files() {
    return (int)std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
  }
};

TEST_F(ViewPrintTest, PrintCommandWritesEachPageThroughTheProtocol) {
  std::string out = Path("two.pdf");
  CZkUiScript ui;
  ui.PrintAnswer(CString(out.c_str()));
  f->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_EQ(0, ui.Pending());
  std::vector<std::string> want = {"prepare", "begin printing", "page 1", "page 2", "end"};
  EXPECT_EQ(want, g_calls);
  ASSERT_TRUE(std::filesystem::exists(out));
  std::string info = ZkRunCommand("pdfinfo '" + out + "' 2>&1");
  EXPECT_EQ(2, PdfPages(out)) << info;
  EXPECT_NE(info.find("595.28 x 841.89 pts"), std::string::npos) << info;
  // each page carries its own text, in order
  std::string p1 = ZkRunCommand("pdftotext -f 1 -l 1 '" + out + "' - 2>&1");
  std::string p2 = ZkRunCommand("pdftotext -f 2 -l 2 '" + out + "' - 2>&1");
  EXPECT_NE(p1.find("Printed page 1"), std::string::npos) << p1;
  EXPECT_EQ(p1.find("Printed page 2"), std::string::npos) << p1;
  EXPECT_NE(p2.find("Printed page 2"), std::string::npos) << p2;
  EXPECT_NE(p2.find("\xE7\xAC\xAC" "2\xE9\xA1\xB5"), std::string::npos) << p2;  // 第2页
  // the page's drawing rectangle is the printable area (A4 at 600 dots an inch)
  EXPECT_EQ(0, view->m_lastDraw.left);
  EXPECT_NEAR(4961, view->m_lastDraw.right, 2);
  EXPECT_NEAR(7016, view->m_lastDraw.bottom, 2);
}

TEST_F(ViewPrintTest, CancelledStoppedAndUnknownLengthJobs) {
  struct {
    const char* name;
    UINT pages, failOn;
    bool cancel;
    int wantPages;  // -1: no file
    std::vector<std::string> calls;
  } cases[] = {
      {"cancel.pdf", 2, 0, true, -1, {"prepare"}},
      // a view that stops before its first page: nothing was printed, no file
      {"stopped.pdf", 3, 1, false, -1, {"prepare", "begin printing", "end"}},
      {"third.pdf", 5, 3, false, 2, {"prepare", "begin printing", "page 1", "page 2", "end"}},
      // a document of unknown length prints its first page only
      {"unknown.pdf", 0, 0, false, 1, {"prepare", "begin printing", "page 1", "end"}},
  };
  for (auto& k : cases) {
    g_calls.clear();
    view->m_pages = k.pages;
    view->m_failOnPage = k.failOn;
    std::string out = Path(k.name);
    CZkUiScript ui;
    if (k.cancel) ui.Cancel();
    else ui.PrintAnswer(CString(out.c_str()));
    f->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(k.calls, g_calls) << k.name;
    EXPECT_EQ(k.wantPages >= 0, std::filesystem::exists(out)) << k.name;
    if (k.wantPages > 0) EXPECT_EQ(k.wantPages, PdfPages(out)) << k.name;
  }
  // nothing else was left behind (no temporary files)
  EXPECT_EQ(2, Files());
}

TEST_F(ViewPrintTest, DirectPrintAsksNothingAndUsesTheApplicationsPrinter) {
  CPrintApp app;
  // the print set-up's choice becomes the application's printer
  std::string out = Path("direct.pdf");
  {
    CZkUiScript ui;
    ui.PrintAnswer(CString(out.c_str()));
    app.OnFilePrintSetup();
    EXPECT_EQ(0, ui.Pending());
  }
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
  EXPECT_EQ(app.m_hDevNames, pd.hDevNames);
  EXPECT_EQ(CString(out.c_str()), ZkDevNamesPort(pd.hDevNames));
  {
    CZkUiScript ui;
    ui.Cancel();  // would cancel a dialog if one were asked
    f->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(1, ui.Pending());
  }
  EXPECT_TRUE(std::filesystem::exists(out));
  // the printer's DC of the defaults has the printer's measures
  CDC dc;
  ASSERT_TRUE(app.CreatePrinterDC(dc));
  EXPECT_EQ(600, dc.GetDeviceCaps(LOGPIXELSX));
  EXPECT_EQ(210, dc.GetDeviceCaps(HORZSIZE));
  EXPECT_EQ(297, dc.GetDeviceCaps(VERTSIZE));
  dc.DeleteDC();
}

TEST_F(ViewPrintTest, PreviewRendersEachPageAsAnImage) {
  CZkUiScript ui;
  ui.Cancel();  // preview asks nothing
  f->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(1, ui.Pending());
  std::vector<std::string> want = {"prepare", "begin printing", "page 1", "page 2", "end"};
  EXPECT_EQ(want, g_calls);
  ASSERT_EQ(2, ZkPreviewPageCount());
  EXPECT_EQ(nullptr, ZkPreviewPage(2));
  for (int i = 0; i < 2; ++i) {
    int cx = 0, cy = 0;
    DWORD* px = ZkBitmapPixels(ZkPreviewPage(i), &cx, &cy);
    ASSERT_NE(px, nullptr);
    // A4 at the screen's 96 dots an inch
    EXPECT_NEAR(794, cx, 1);
    EXPECT_NEAR(1123, cy, 1);
    // the black block of printer units (600..1800, 3000..3600) lands at a sixth of that
    EXPECT_EQ(0u, px[528 * cx + 200]);
    EXPECT_EQ(0xFFFFFFu, px[10 * cx + 10]);        // white paper
    EXPECT_EQ(0xFFFFFFu, px[700 * cx + 200]);      // below the block
    // some ink in the text line of this page only
    int textY = (600 + 300 * (i + 1)) * 96 / 600;
    int inkOwn = 0, inkOther = 0, otherY = (600 + 300 * (2 - i)) * 96 / 600;
    for (int y = textY; y < textY + 30; ++y)
      for (int x = 90; x < 400; ++x) inkOwn += px[y * cx + x] != 0xFFFFFFu;
    for (int y = otherY + 2; y < otherY + 28; ++y)
      for (int x = 90; x < 400; ++x) inkOther += px[y * cx + x] != 0xFFFFFFu;
    EXPECT_GT(inkOwn, 50) << i;
    EXPECT_EQ(0, inkOther) << i;
  }
  // a second preview replaces the pages
  view->m_pages = 1;
  f->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(1, ZkPreviewPageCount());
  EXPECT_EQ(0, Files());  // preview writes no file
}

TEST(DevNames, HostileBlocksGiveNoPort) {
  HGLOBAL good = ZkMakeDevNames(L"WINSPOOL", L"Zarnek PDF", L"/tmp/out.pdf");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(CString(L"/tmp/out.pdf"), ZkDevNamesPort(good));
  // an offset past the block and a text without its end
  auto* dn = (DEVNAMES*)GlobalLock(good);
  WORD saved = dn->wOutputOffset;
  dn->wOutputOffset = 0x7FFF;
  GlobalUnlock(good);
  EXPECT_EQ(CString(), ZkDevNamesPort(good));
  dn = (DEVNAMES*)GlobalLock(good);
  dn->wOutputOffset = saved;
  wchar_t* base = (wchar_t*)dn;
  size_t chars = GlobalSize(good) / sizeof(wchar_t);
  for (size_t i = saved; i < chars; ++i) base[i] = L'x';
  GlobalUnlock(good);
  EXPECT_EQ(CString(), ZkDevNamesPort(good));
  GlobalFree(good);
  HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE, 3);
  EXPECT_EQ(CString(), ZkDevNamesPort(tiny));
  GlobalFree(tiny);
  EXPECT_EQ(CString(), ZkDevNamesPort(nullptr));
}

}  // namespace
