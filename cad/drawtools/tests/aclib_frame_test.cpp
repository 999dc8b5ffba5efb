// The drawing library frame opened by RD_LIB and driven as a user would:
// tabs and their settings, side toggles, list modes and their update
// states; the file list over drawings with and without stored previews,
// its renames, cut, copy, paste and delete, the selection gate, the
// preview and the commands it starts.
#include "vl_support.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "CShellPidl.h"
#include "DataFile.h"
#include "FrameAcLib.h"
#include "ViewAcBmp.h"
#include "ViewAcDwg.h"
#include "WndSliderView.h"
#include "aced.h"
#include "dbmain.h"
#include "wndzk.h"
#include "frame_least_check.h"
#include "screen_dpi.h"

namespace aclib_frame_test {

using vl::Exists;
using vl::W;

// A drawing with one line; with a colour its stored preview is 170 x 120 of
// that colour, without one it has none.
void MakeDrawing(const std::string& path, COLORREF colour, bool preview = true) {
  AcDbDatabase db;
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
  auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 40, 0));
  ms->appendAcDbEntity(l);
  l->close();
  ms->close();
  if (preview) {
    const int cx = 170, cy = 120, stride = (cx * 3 + 3) & ~3;
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + (size_t)stride * cy, 0);
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = cx;
    h->biHeight = cy;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biCompression = BI_RGB;
    for (int y = 0; y < cy; y++)
      for (int x = 0; x < cx; x++) {
        unsigned char* p = dib.data() + sizeof(BITMAPINFOHEADER) + (size_t)y * stride + x * 3;
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
      }
    ASSERT_EQ(Acad::eOk, db.setThumbnailBitmap(dib.data(), dib.size()));
  }
  ASSERT_EQ(Acad::eOk, db.saveAs(CString(path.c_str()), false));
}

COLORREF Colour(int i) { return RGB(20 + i * 8, 200 - i * 5, 60 + i * 3); }
// The colours of drawings 0 to n - 1, in order.
std::vector<COLORREF> Colours(int n) {
  std::vector<COLORREF> out;
  for (int i = 0; i < n; i++) out.push_back(Colour(i));
  return out;
}

// What a command's update handler set.
struct UpdateProbe : CCmdUI {
  int enabled = -1, checked = -1;
  explicit UpdateProbe(UINT id) {
    m_nID = id;
    m_nIndex = 0;
    m_nIndexMax = 1;
  }
  void Enable(BOOL on = TRUE) override { enabled = on ? 1 : 0; }
  void SetCheck(int check = 1) override { checked = check; }
  void SetRadio(BOOL on = TRUE) override { checked = on ? 1 : 0; }
  void SetText(LPCTSTR) override {}
};

class LibraryFrame : public vl::Module {
 protected:
  void SetUp() override {
    vl::Module::SetUp();
    root = files.path + "/root";
    lib = root + "/lib";
    other = root + "/other";
    for (const std::string& d : {root, lib, other}) mkdir(d.c_str(), 0755);
  }
  void TearDown() override {
    if (CWnd* f = VlWindow(kVlLibFrame))
      if (f->GetSafeHwnd()) f->DestroyWindow();
    vl::Module::TearDown();
  }
  CFrameAcLib* Open() {
    Run(L"RD_LIB");
    return dynamic_cast<CFrameAcLib*>(VlWindow(kVlLibFrame));
  }
  // The library's list; null when the library did not open.
  CViewAcBmp* List() {
    CFrameAcLib* f = Open();
    return f ? f->m_pViewBmp : nullptr;
  }
  // The list open on the folder with every thumbnail in place; null when not.
  CViewAcBmp* Listed(const std::string& folder) {
    CViewAcBmp* view = List();
    if (!view) return nullptr;
    view->Refresh(CString(folder.c_str()));
    return view->WaitForThumbnails() ? view : nullptr;
  }
  CString Title(CFrameAcLib* f, int i) { return f->m_pSlider->GetButton(i)->GetButtonTitle(); }
  HTREEITEM Find(CViewLeft* view, HTREEITEM parent, const wchar_t* text) { return vl::FindItem(view, parent, text); }
  // A tab over the root folder, its "lib" folder selected.
  CViewLeft* RootTab(CFrameAcLib* f, const wchar_t* folder = L"lib") {
    f->SetLeftView(L"root", CString(root.c_str()), TRUE);
    CViewLeft* tree = f->GetViewLeft();
    if (folder) tree->m_cTree.SelectItem(Find(tree, nullptr, folder));
    return tree;
  }
  int Update(CFrameAcLib* f, UINT id, int* checked = nullptr) {
    UpdateProbe probe(id);
    probe.DoUpdate(f, FALSE);
    if (checked) *checked = probe.checked;
    return probe.enabled;
  }
  std::vector<std::wstring> Items(CFrameAcLib* f) {
    std::vector<std::wstring> names;
    CListCtrl& list = f->m_pViewBmp->GetListCtrl();
    for (int i = 0; i < list.GetItemCount(); i++) names.push_back(std::wstring(list.GetItemText(i, 0)));
    return names;
  }
  void Select(CFrameAcLib* f, std::vector<int> items) {
    CListCtrl& list = f->m_pViewBmp->GetListCtrl();
    for (int i = 0; i < list.GetItemCount(); i++) list.SetItemState(i, 0, LVIS_SELECTED);
    for (int i : items) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  TempDir files;
  std::string root, lib, other;
};

TEST_F(LibraryFrame, AFirstStartShowsThreeDesktopsAndTabsPanesAndBarsComeBack) {
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->IsWindowVisible());
  CString caption;
  f->GetWindowText(caption);
  EXPECT_EQ(CString(L"图库浏览器"), caption);
  ASSERT_EQ(3, f->m_pSlider->GetViewCount());
  EXPECT_EQ(CString(L"桌面"), Title(f, 0));
  EXPECT_EQ(CString(L"桌面1"), Title(f, 1));
  EXPECT_EQ(CString(L"桌面2"), Title(f, 2));
  EXPECT_EQ(0, f->m_pSlider->GetActiveView());
  for (int i = 0; i < 3; i++) EXPECT_TRUE(DYNAMIC_DOWNCAST(CViewLeft, f->m_pSlider->GetView(i))->m_sStartPath.IsEmpty());
  // RD_LIB again shows the same frame
  Run(L"RD_LIB");
  EXPECT_EQ(f, VlWindow(kVlLibFrame));

  // 新建标签 with a drawing selected: a tab rooted at its folder, named after it
  MakeDrawing(lib + "/a.dwg", Colour(1));
  CViewLeft* tree = RootTab(f);
  HTREEITEM a = Find(tree, tree->m_cTree.GetSelectedItem(), L"a.dwg");
  ASSERT_NE(nullptr, a);
  tree->m_cTree.SelectItem(a);
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_NEW);
  ASSERT_EQ(5, f->m_pSlider->GetViewCount());
  EXPECT_EQ(4, f->m_pSlider->GetActiveView());
  EXPECT_EQ(CString(L"lib"), Title(f, 4));
  EXPECT_EQ(W(lib), std::wstring(f->GetViewLeft()->m_sStartPath));
  EXPECT_NE(nullptr, Find(f->GetViewLeft(), nullptr, L"a.dwg"));
  // 设置标签 on a tab with nothing selected: the tab becomes the desktop
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_SET);
  EXPECT_EQ(5, f->m_pSlider->GetViewCount());
  EXPECT_EQ(CString(L"桌面"), Title(f, 4));
  EXPECT_TRUE(f->GetViewLeft()->m_sStartPath.IsEmpty());
  // and over the folder again from the root tab's selection
  f->m_pSlider->SetActiveView(3, FALSE);
  f->GetViewLeft()->m_cTree.SelectItem(Find(f->GetViewLeft(), nullptr, L"other"));
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_SET);
  EXPECT_EQ(CString(L"other"), Title(f, 3));

  // the preview hidden; the side buttons show it
  int checked = -1;
  EXPECT_EQ(1, Update(f, CFrameAcLib::ID_SIDE_PREVIEW, &checked));
  EXPECT_EQ(1, checked);
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_SIDE_PREVIEW);
  EXPECT_TRUE(f->m_pInner->IsSideHidden(1));
  Update(f, CFrameAcLib::ID_SIDE_PREVIEW, &checked);
  EXPECT_EQ(0, checked);
  Update(f, CFrameAcLib::ID_SIDE_TREE, &checked);
  EXPECT_EQ(1, checked);
  f->m_pSlider->SetActiveView(1, FALSE);
  f->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, VlWindow(kVlLibFrame));

  CDataFile settings(VlSettFile());
  EXPECT_EQ(5, settings.GetData(L"FrameAcLib", L"LEFTVIEW_COUNT", 0));
  EXPECT_EQ(1, settings.GetData(L"FrameAcLib", L"LEFTVIEW_CurView", 0));
  EXPECT_EQ(W(other), std::wstring(settings.GetData(L"FrameAcLib", L"LEFTVIEWSTATE_3_sStartPath", CString())));
  EXPECT_EQ(std::wstring(L"other"), std::wstring(settings.GetData(L"FrameAcLib", L"LEFTVIEWSTATE_3_sTitle", CString())));
  const std::string ini = readText(vl::Path(VlSettFile()));
  EXPECT_NE(std::string::npos, ini.find("FrameAcLib_SplitterWnd")) << ini;
  EXPECT_NE(std::string::npos, ini.find("FrameAcLib.BarState")) << ini;

  f = Open();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(5, f->m_pSlider->GetViewCount());
  EXPECT_EQ(1, f->m_pSlider->GetActiveView());
  EXPECT_EQ(CString(L"桌面1"), Title(f, 1));
  EXPECT_EQ(CString(L"other"), Title(f, 3));
  EXPECT_EQ(W(other), std::wstring(DYNAMIC_DOWNCAST(CViewLeft, f->m_pSlider->GetView(3))->m_sStartPath));
  EXPECT_TRUE(f->m_pInner->IsSideHidden(1));
  EXPECT_FALSE(f->m_wndSplitter.IsSideHidden(0));
}

// RD_LIB's frame, dragged towards nothing at either scale, stops where its
// bars show every button whole beside its trees, list and preview, each at
// the least size it names.
TEST_F(LibraryFrame, AtItsLeastSizeAtEitherScaleItsBarsAndPanesAreWhole) {
  for (int k : {1, 2}) {
    SCOPED_TRACE(std::to_string(k) + " times the scale");
    ZkScreenDpiForTest scale(96 * k);
    CFrameAcLib* f = Open();
    ASSERT_NE(nullptr, f);
    MINMAXINFO least{};
    f->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    f->MoveWindow(0, 0, 50, 50);
    ZkPumpMessages();
    CRect now;
    f->GetWindowRect(&now);
    EXPECT_GE(now.Width(), least.ptMinTrackSize.x);
    EXPECT_GE(now.Height(), least.ptMinTrackSize.y);
    EXPECT_EQ("", zkleast::Joined(zkleast::Faults(f, true))) << "at " << zkleast::Text(now);
    f->DestroyWindow();
    ZkPumpMessages();
  }
}

TEST_F(LibraryFrame, AHiddenTreeAndPaneSizesComeBack) {
  {
    CDataFile settings(VlSettFile());
    settings.SetData(L"FrameAcLib_SplitterWnd", L"Panes_0", L"-1 123 -1 456");
  }
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(123, f->m_wndSplitter.m_nSize1);
  // the tree hidden: it comes back hidden, the preview shown
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_SIDE_TREE);
  EXPECT_TRUE(f->m_wndSplitter.IsSideHidden(0));
  f->SendMessage(WM_CLOSE);
  f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->m_wndSplitter.IsSideHidden(0));
  EXPECT_FALSE(f->m_pInner->IsSideHidden(1));
  EXPECT_EQ(123, f->m_wndSplitter.m_nSize1);
}

TEST_F(LibraryFrame, OpeningSeveralDrawingsAsksAndTheFrameGoesToAnIcon) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/b.dwg", Colour(2));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  const int documents = acDocManager->documentCount();
  AcApDocument* first = acDocManager->curDocument();
  Select(f, {0, 1});
  CZkUiScript ui;
  ui.MessageAnswer(IDNO);
  ui.MessageAnswer(IDYES);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_OPEN);
  EXPECT_EQ(documents, acDocManager->documentCount());
  EXPECT_FALSE(f->IsIconic());
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_OPEN);
  EXPECT_EQ(documents + 2, acDocManager->documentCount());
  EXPECT_TRUE(f->IsIconic());
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_EQ(CString(L"message 确定要打开多张图纸吗？"), ui.m_log[0]);
  acDocManager->activateDocument(first);
}

TEST_F(LibraryFrame, RemovingTabsAsksAndTheLastOneGivesAFreshDesktop) {
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CZkUiScript ui;
  ui.MessageAnswer(IDNO);
  for (int i = 0; i < 3; i++) ui.MessageAnswer(IDYES);
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_REMOVE);
  EXPECT_EQ(3, f->m_pSlider->GetViewCount());
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_REMOVE);
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_REMOVE);
  EXPECT_EQ(1, f->m_pSlider->GetViewCount());
  EXPECT_EQ(CString(L"桌面2"), Title(f, 0));
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_TAB_REMOVE);
  ZkPumpMessages();
  ASSERT_EQ(1, f->m_pSlider->GetViewCount());
  EXPECT_EQ(CString(L"桌面"), Title(f, 0));
  ASSERT_NE(nullptr, f->GetViewLeft());
  EXPECT_TRUE(f->GetViewLeft()->m_sStartPath.IsEmpty());
  ASSERT_EQ(4u, ui.m_log.size());
  EXPECT_EQ(CString(L"message 确定移除 [桌面] 标签吗？"), ui.m_log[0]);
  EXPECT_EQ(CString(L"message 确定移除 [桌面2] 标签吗？"), ui.m_log[3]);
}

TEST_F(LibraryFrame, ListModesColumnsAndUpdateStates) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/big.dwg", Colour(2));
  // 1,536,000 bytes: the drawing padded with trailing blank lines
  {
    std::string text = readText(lib + "/big.dwg");
    ASSERT_LT(text.size(), 1536000u);
    text.insert(0, std::string(1536000 - text.size(), '\n'));
    writeText(lib + "/big.dwg", text);
  }
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  CListCtrl& list = f->m_pViewBmp->GetListCtrl();
  ASSERT_EQ((std::vector<std::wstring>{L"a.dwg", L"big.dwg"}), Items(f));
  int checked = -1;
  EXPECT_EQ(1, Update(f, CFrameAcLib::ID_MODE_THUMBNAIL, &checked));
  EXPECT_EQ(1, checked);
  Update(f, CFrameAcLib::ID_MODE_ICON, &checked);
  EXPECT_EQ(0, checked);
  for (int twice = 0; twice < 2; twice++) f->SendMessage(WM_COMMAND, CFrameAcLib::ID_MODE_DETAILS);
  EXPECT_EQ((DWORD)LVS_REPORT, list.GetStyle() & LVS_TYPEMASK);
  ASSERT_NE(nullptr, list.GetHeaderCtrl());
  EXPECT_EQ(4, list.GetHeaderCtrl()->GetItemCount());
  ASSERT_EQ(2, list.GetItemCount());
  EXPECT_EQ(CString(L"1536KB"), list.GetItemText(1, 1));
  EXPECT_TRUE(std::regex_match(std::string(CStringA(list.GetItemText(1, 2))),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")))
      << CStringA(list.GetItemText(1, 2));
  EXPECT_EQ(W(lib + "/big.dwg"), std::wstring(list.GetItemText(1, 3)));
  Update(f, CFrameAcLib::ID_MODE_DETAILS, &checked);
  EXPECT_EQ(1, checked);
  EXPECT_EQ(0, Update(f, CFrameAcLib::ID_MODE_ARRANGE));
  // 平铺: the icon style without thumbnails, no columns, arrange enabled
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_MODE_ICON);
  EXPECT_EQ((DWORD)LVS_ICON, list.GetStyle() & LVS_TYPEMASK);
  EXPECT_FALSE(f->m_pViewBmp->m_bThumbnail);
  EXPECT_EQ(0, list.GetHeaderCtrl() ? list.GetHeaderCtrl()->GetItemCount() : 0);
  EXPECT_EQ(1, Update(f, CFrameAcLib::ID_MODE_ARRANGE));
  Update(f, CFrameAcLib::ID_MODE_ICON, &checked);
  EXPECT_EQ(1, checked);
  Update(f, CFrameAcLib::ID_MODE_THUMBNAIL, &checked);
  EXPECT_EQ(0, checked);
  // the maker's icon at 32 x 32 here, 16 x 16 in the small styles
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.GetImageList(LVSIL_NORMAL)->GetSafeHandle(), &cx, &cy);
  EXPECT_EQ(32, cx);
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_MODE_SMALLICON);
  EXPECT_EQ((DWORD)LVS_SMALLICON, list.GetStyle() & LVS_TYPEMASK);
  ImageList_GetIconSize(list.GetImageList(LVSIL_SMALL)->GetSafeHandle(), &cx, &cy);
  EXPECT_EQ(16, cx);
  EXPECT_EQ(1, Update(f, CFrameAcLib::ID_MODE_ARRANGE));
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_MODE_LIST);
  EXPECT_EQ((DWORD)LVS_LIST, list.GetStyle() & LVS_TYPEMASK);
  EXPECT_EQ(0, Update(f, CFrameAcLib::ID_MODE_ARRANGE));
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_MODE_THUMBNAIL);
  EXPECT_TRUE(f->m_pViewBmp->m_bThumbnail);
  EXPECT_EQ((DWORD)LVS_ICON, list.GetStyle() & LVS_TYPEMASK);
  EXPECT_EQ(2, list.GetItemCount());
}

// At twice the usual scale the maker's icon is twice as large in the styles
// that show it, as the names beside it.
TEST_F(LibraryFrame, AtTwiceTheScaleTheListsIconsAreTwiceAsLarge) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  ZkScreenDpiForTest twice(192);
  CListCtrl& list = f->m_pViewBmp->GetListCtrl();
  const struct {
    UINT cmd;
    int which, size;
  } styles[] = {{CFrameAcLib::ID_MODE_ICON, LVSIL_NORMAL, 64},
                {CFrameAcLib::ID_MODE_SMALLICON, LVSIL_SMALL, 32},
                {CFrameAcLib::ID_MODE_DETAILS, LVSIL_SMALL, 32}};
  for (const auto& s : styles) {
    f->SendMessage(WM_COMMAND, s.cmd);
    CImageList* images = list.GetImageList(s.which);
    ASSERT_NE(nullptr, images) << s.cmd;
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy)) << s.cmd;
    EXPECT_EQ(s.size, cx) << s.cmd;
    EXPECT_EQ(s.size, cy) << s.cmd;
  }
}

TEST_F(LibraryFrame, ThumbnailsAreTheFilesOwnPreviewsAndTheMissingOneShowsTheSheet) {
  for (int i = 0; i < 25; i++) {
    char name[32];
    snprintf(name, sizeof name, "/d%02d.dwg", i);
    MakeDrawing(lib + name, Colour(i), i != 7);
  }
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  // the list needs no drawing read: hide the preview first
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_SIDE_PREVIEW);
  const int read = CViewAcDwg::s_nDrawingsRead;
  RootTab(f);
  EXPECT_EQ(read, CViewAcDwg::s_nDrawingsRead);
  CListCtrl& list = f->m_pViewBmp->GetListCtrl();
  ASSERT_EQ(25, list.GetItemCount());
  CImageList* images = list.GetImageList(LVSIL_NORMAL);
  ASSERT_NE(nullptr, images);
  ASSERT_EQ(25, images->GetImageCount());
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy);
  EXPECT_EQ(170, cx);
  EXPECT_EQ(120, cy);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 170, 120);
  HGDIOBJ old = SelectObject(dc, canvas);
  CDC* p = CDC::FromHandle(dc);
  for (int i = 0; i < 25; i++) {
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(i, item.iImage);
    ASSERT_TRUE(images->Draw(p, i, CPoint(0, 0), ILD_NORMAL));
    const COLORREF want = i == 7 ? RGB(0xF4, 0xF4, 0xF4) : Colour(i);
    EXPECT_EQ(want, GetPixel(dc, 20, 60)) << i;
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// A refresh reads only the previews of drawings written since they were
// read; a drawing written again (another picture) shows its new preview.
TEST_F(LibraryFrame, ThumbnailsAreReadAgainOnlyForChangedDrawings) {
  for (int i = 0; i < 3; i++) MakeDrawing(lib + "/t" + std::to_string(i) + ".dwg", Colour(i), i != 2);
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  CListView* view = f->m_pViewBmp;
  const CString folder(lib.c_str());
  int before = CViewAcBmp::s_nPreviewsRead;
  f->m_pViewBmp->Refresh(folder);
  EXPECT_EQ(before, CViewAcBmp::s_nPreviewsRead) << "all three kept, the one without a preview too";
  // t1 written again with another colour and an older time than the kept one
  MakeDrawing(lib + "/t1.dwg", Colour(9));
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (lib + "/t1.dwg").c_str(), times, 0);
  before = CViewAcBmp::s_nPreviewsRead;
  f->m_pViewBmp->Refresh(folder);
  EXPECT_EQ(before + 1, CViewAcBmp::s_nPreviewsRead);
  CListCtrl& list = view->GetListCtrl();
  ASSERT_EQ(3, list.GetItemCount());
  CImageList* images = list.GetImageList(LVSIL_NORMAL);
  ASSERT_NE(nullptr, images);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 170, 120);
  HGDIOBJ old = SelectObject(dc, canvas);
  const COLORREF want[] = {Colour(0), Colour(9), RGB(0xF4, 0xF4, 0xF4)};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(images->Draw(CDC::FromHandle(dc), i, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(want[i], GetPixel(dc, 20, 60)) << i;
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// What each thumbnail of a list shows in its middle.
std::vector<COLORREF> Shown(CViewAcBmp* view) {
  std::vector<COLORREF> out;
  CImageList* images = view->GetListCtrl().GetImageList(LVSIL_NORMAL);
  if (!images) return out;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 170, 120);
  HGDIOBJ old = SelectObject(dc, canvas);
  for (int i = 0; i < images->GetImageCount(); i++) {
    images->Draw(CDC::FromHandle(dc), i, CPoint(0, 0), ILD_NORMAL);
    out.push_back(GetPixel(dc, 20, 60));
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  return out;
}
const COLORREF kSheet = RGB(0xF4, 0xF4, 0xF4);

// Refreshes that return without waiting for any preview, for one test.
// A setting of the lists, changed for one test.
template <class T>
struct Setting {
  T& setting;
  const T saved;
  Setting(T& s, T value) : setting(s), saved(s) { setting = value; }
  ~Setting() { setting = saved; }
};
struct RefreshWithoutWaiting : Setting<DWORD> {
  RefreshWithoutWaiting() : Setting(CViewAcBmp::s_nThumbnailWait, 0) {}
};

// Handles window messages, as the host's loop does, until the list holds
// every thumbnail it asked for or the time is out.
bool PumpUntilPictured(CViewAcBmp* view, int ms = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (view->GetPendingThumbnails() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Listing does not wait for the previews: the items come at once with the
// no-preview sheet, the pictures follow through the window's messages, and
// a refresh of the unchanged folder shows them at once.
TEST_F(LibraryFrame, TheListComesAtOnceAndThePicturesFollowAsTheyAreRead) {
  for (int i = 0; i < 8; i++) MakeDrawing(lib + "/p" + std::to_string(i) + ".dwg", Colour(i), i != 3);
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CViewAcBmp* view = f->m_pViewBmp;
  RefreshWithoutWaiting noWait;
  const int read = CViewAcBmp::s_nPreviewsRead;
  view->Refresh(CString(lib.c_str()));
  ASSERT_EQ(8, view->GetListCtrl().GetItemCount());
  EXPECT_EQ(std::vector<COLORREF>(8, kSheet), Shown(view));
  EXPECT_EQ(8, view->GetPendingThumbnails());
  ASSERT_TRUE(PumpUntilPictured(view));
  std::vector<COLORREF> want;
  for (int i = 0; i < 8; i++) want.push_back(i == 3 ? kSheet : Colour(i));
  EXPECT_EQ(want, Shown(view));
  EXPECT_EQ(read + 8, CViewAcBmp::s_nPreviewsRead);
  view->Refresh(CString(lib.c_str()));
  EXPECT_EQ(0, view->GetPendingThumbnails());
  EXPECT_EQ(want, Shown(view));
  EXPECT_EQ(read + 8, CViewAcBmp::s_nPreviewsRead);
}

// A drawing written again (a newer time) shows the sheet, not its old
// picture, until its new preview is read.
TEST_F(LibraryFrame, ADrawingWrittenAgainGetsItsNewThumbnail) {
  for (int i = 0; i < 2; i++) MakeDrawing(lib + "/c" + std::to_string(i) + ".dwg", Colour(i));
  CViewAcBmp* view = Listed(lib);
  ASSERT_NE(nullptr, view);
  const CString folder(lib.c_str());
  EXPECT_EQ((std::vector<COLORREF>{Colour(0), Colour(1)}), Shown(view));
  MakeDrawing(lib + "/c1.dwg", Colour(9));
  const time_t later = time(nullptr) + 100;
  struct timespec times[2] = {{later, 0}, {later, 0}};
  utimensat(AT_FDCWD, (lib + "/c1.dwg").c_str(), times, 0);
  RefreshWithoutWaiting noWait;
  const int read = CViewAcBmp::s_nPreviewsRead;
  view->Refresh(folder);
  EXPECT_EQ((std::vector<COLORREF>{Colour(0), kSheet}), Shown(view));
  EXPECT_EQ(1, view->GetPendingThumbnails());
  ASSERT_TRUE(view->WaitForThumbnails());
  EXPECT_EQ((std::vector<COLORREF>{Colour(0), Colour(9)}), Shown(view));
  EXPECT_EQ(read + 1, CViewAcBmp::s_nPreviewsRead);
}

// A drawing written again within the same second at the same size, in place
// or by a file put in its place, shows its new picture: the kept one is
// matched on the file's finest state, not on whole seconds and size.
TEST_F(LibraryFrame, ADrawingWrittenAgainInTheSameSecondAtTheSameSizeGetsItsNewThumbnail) {
  for (bool replaced : {false, true}) {
    const std::string path = lib + (replaced ? "/s1.dwg" : "/s0.dwg");
    MakeDrawing(path, Colour(1));
    CViewAcBmp* view = Listed(lib);
    ASSERT_NE(nullptr, view);
    const CString folder(lib.c_str());
    ASSERT_EQ(Colour(1), Shown(view).back()) << replaced;
    struct stat was {};
    ASSERT_EQ(0, stat(path.c_str(), &was));
    if (replaced) {
      MakeDrawing(path + ".new", Colour(9));
      ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
    } else {
      MakeDrawing(path, Colour(9));
    }
    // the same second; the same nanosecond too for the file put in its place
    struct timespec times[2] = {was.st_mtim, was.st_mtim};
    if (!replaced) times[0].tv_nsec = times[1].tv_nsec = (was.st_mtim.tv_nsec + 500000000) % 1000000000;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    struct stat now {};
    ASSERT_EQ(0, stat(path.c_str(), &now));
    ASSERT_EQ(was.st_size, now.st_size) << replaced;
    ASSERT_EQ(was.st_mtim.tv_sec, now.st_mtim.tv_sec) << replaced;
    if (now.st_mtim.tv_nsec != times[1].tv_nsec) GTEST_SKIP() << "the file system keeps whole seconds only";
    const int read = CViewAcBmp::s_nPreviewsRead;
    view->Refresh(folder);
    ASSERT_TRUE(view->WaitForThumbnails());
    EXPECT_EQ(Colour(9), Shown(view).back()) << replaced;
    EXPECT_EQ(read + 1, CViewAcBmp::s_nPreviewsRead) << replaced;
    // unchanged since: kept
    view->Refresh(folder);
    EXPECT_EQ(read + 1, CViewAcBmp::s_nPreviewsRead) << replaced;
    EXPECT_EQ(Colour(9), Shown(view).back()) << replaced;
  }
}

// Previews read for a listing that another replaced before they were taken
// land nowhere: the later listing shows only its own drawings' pictures,
// whether they come through the window's messages or a wait.
TEST_F(LibraryFrame, PreviewsOfAnEarlierListingNeverLandInALaterOne) {
  for (int i = 0; i < 6; i++) MakeDrawing(lib + "/a" + std::to_string(i) + ".dwg", Colour(i));
  for (int i = 0; i < 3; i++) MakeDrawing(other + "/b" + std::to_string(i) + ".dwg", Colour(10 + i));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CViewAcBmp* view = f->m_pViewBmp;
  RefreshWithoutWaiting noWait;
  for (bool pump : {true, false}) {
    CViewAcBmp::ForgetThumbnails();
    const int read = CViewAcBmp::s_nPreviewsRead;
    view->Refresh(CString(lib.c_str()));
    // the first listing's previews read and told to the window, not taken
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    view->Refresh(CString(other.c_str()));
    ASSERT_EQ(3, view->GetListCtrl().GetItemCount());
    ASSERT_TRUE(pump ? PumpUntilPictured(view) : view->WaitForThumbnails()) << pump;
    EXPECT_EQ((std::vector<COLORREF>{Colour(10), Colour(11), Colour(12)}), Shown(view)) << pump;
    EXPECT_EQ(read + 3, CViewAcBmp::s_nPreviewsRead) << pump;
  }
}

// A window that takes nothing (busy elsewhere) does not make the readers
// hold the whole folder's previews: beyond the bound they wait for it, one
// preview a reader at most, and go on as the window takes them.
TEST_F(LibraryFrame, ReadersHoldNoMorePreviewsThanTheBoundForAWindowThatTakesNone) {
  for (int i = 0; i < 12; i++) MakeDrawing(lib + "/h" + std::to_string(i) + ".dwg", Colour(i));
  for (int i = 0; i < 12; i++) MakeDrawing(other + (i < 10 ? "/g0" : "/g") + std::to_string(i) + ".dwg", Colour(i));
  CViewAcBmp* view = List();
  ASSERT_NE(nullptr, view);
  RefreshWithoutWaiting noWait;
  Setting<size_t> bound(CViewAcBmp::s_nThumbnailBytes, 1);
  CViewAcBmp::ForgetThumbnails();
  view->Refresh(CString(lib.c_str()));
  // time enough to read all twelve; then what was not read cannot be any more
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::error_code gone;
  std::filesystem::remove_all(lib, gone);
  ASSERT_TRUE(PumpUntilPictured(view));
  const std::vector<COLORREF> shown = Shown(view);
  ASSERT_EQ(12u, shown.size());
  const int pictured = 12 - (int)std::count(shown.begin(), shown.end(), kSheet);
  EXPECT_GE(2, pictured);
  // a window that takes them gets every picture
  view->Refresh(CString(other.c_str()));
  ASSERT_TRUE(PumpUntilPictured(view));
  EXPECT_EQ(Colours(12), Shown(view));
}

// The kept previews are bounded by their pictures' bytes too: past the
// bound the store starts afresh, and the previews it dropped are read again
// by the next refresh, each showing its own picture.
TEST_F(LibraryFrame, KeptPreviewsPastTheirBoundAreReadAgain) {
  for (int i = 0; i < 6; i++) MakeDrawing(lib + "/k" + std::to_string(i) + ".dwg", Colour(i));
  CViewAcBmp* view = List();
  ASSERT_NE(nullptr, view);
  Setting<size_t> bound(CViewAcBmp::s_nKeptThumbnailBytes, 170 * 120 * 4 * 2);  // two pictures
  CViewAcBmp::ForgetThumbnails();
  const CString folder(lib.c_str());
  const std::vector<COLORREF> want = Colours(6);
  int read = CViewAcBmp::s_nPreviewsRead;
  view->Refresh(folder);
  ASSERT_TRUE(view->WaitForThumbnails());
  EXPECT_EQ(read + 6, CViewAcBmp::s_nPreviewsRead);
  read = CViewAcBmp::s_nPreviewsRead;
  view->Refresh(folder);
  ASSERT_TRUE(view->WaitForThumbnails());
  EXPECT_LE(read + 4, CViewAcBmp::s_nPreviewsRead) << "no more than two kept";
  EXPECT_EQ(want, Shown(view));
}

// A process that can start no thread (out of memory or of threads) lists
// the folder with every picture read on the window's own thread.
TEST_F(LibraryFrame, WithoutReadingThreadsTheListReadsItsPicturesItself) {
  for (int i = 0; i < 5; i++) MakeDrawing(lib + "/n" + std::to_string(i) + ".dwg", Colour(i));
  CViewAcBmp* view = List();
  ASSERT_NE(nullptr, view);
  RefreshWithoutWaiting noWait;
  CViewAcBmp::EndThumbnailReading();
  // no stack can be had for a new thread
  pthread_attr_t saved, huge;
  ASSERT_EQ(0, pthread_getattr_default_np(&saved));
  pthread_attr_init(&huge);
  ASSERT_EQ(0, pthread_attr_setstacksize(&huge, (size_t)1 << 47));
  ASSERT_EQ(0, pthread_setattr_default_np(&huge));
  bool threw = false;
  try {
    view->Refresh(CString(lib.c_str()));
  } catch (...) {
    threw = true;
  }
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&saved);
  EXPECT_FALSE(threw);
  EXPECT_EQ(0, view->GetPendingThumbnails());
  const std::vector<COLORREF> want = Colours(5);
  EXPECT_EQ(want, Shown(view));
  // threads to be had again: read by them
  CViewAcBmp::ForgetThumbnails();
  view->Refresh(CString(lib.c_str()));
  ASSERT_TRUE(PumpUntilPictured(view));
  EXPECT_EQ(want, Shown(view));
}

// A folder removed, or the window closed, while its previews are being
// read: nothing is read for a list that went, and the library opens again.
TEST_F(LibraryFrame, AFolderRemovedOrTheWindowClosedWhileReadingIsSafe) {
  for (int i = 0; i < 40; i++) MakeDrawing(other + "/r" + std::to_string(i) + ".dwg", Colour(i % 20));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RefreshWithoutWaiting noWait;
  f->m_pViewBmp->Refresh(CString(other.c_str()));
  ASSERT_EQ(40, f->m_pViewBmp->GetListCtrl().GetItemCount());
  std::error_code gone;
  std::filesystem::remove_all(other, gone);
  EXPECT_TRUE(f->m_pViewBmp->WaitForThumbnails());
  EXPECT_EQ(0, f->m_pViewBmp->GetPendingThumbnails());
  for (int i = 0; i < 40; i++) MakeDrawing(lib + (i < 10 ? "/w0" : "/w") + std::to_string(i) + ".dwg", Colour(i % 20));
  f->m_pViewBmp->Refresh(CString(lib.c_str()));
  f->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, VlWindow(kVlLibFrame));
  // what the readers finish now is dropped; their messages find no window
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  f = Open();
  ASSERT_NE(nullptr, f);
  f->m_pViewBmp->Refresh(CString(lib.c_str()));
  ASSERT_TRUE(f->m_pViewBmp->WaitForThumbnails());
  const std::vector<COLORREF> shown = Shown(f->m_pViewBmp);
  ASSERT_EQ(40u, shown.size());
  for (int i = 0; i < 40; i++) EXPECT_EQ(Colour(i % 20), shown[i]) << i;
}

TEST_F(LibraryFrame, TheOneImageRuleKeepsItemAndImageTogether) {
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  f->m_pViewBmp->Refresh(CString(lib.c_str()));
  CImageList& images = f->m_pViewBmp->m_ImageList;
  const int before = images.GetImageCount();
  // a picture three thumbnails wide takes one image; none at all takes the sheet
  std::vector<DWORD> px(170 * 3 * 120, 0x3366CC);
  HBITMAP wide = CreateBitmap(170 * 3, 120, 1, 32, px.data());
  EXPECT_EQ(before, f->m_pViewBmp->AddThumbnail(wide));
  EXPECT_EQ(before + 1, images.GetImageCount());
  EXPECT_EQ(before + 1, f->m_pViewBmp->AddThumbnail(NULL));
  EXPECT_EQ(before + 2, images.GetImageCount());
  DeleteObject(wide);
}

TEST_F(LibraryFrame, RenamesRefuseNamesLeavingTheFolderOrTakenByAnotherFile) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/b.dwg", Colour(2));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    const char* exists;
    const char* gone;
    const wchar_t* shown;
  } cases[] = {
      {L"a.dwg", L"新图", "/新图.dwg", "/a.dwg", L"新图.dwg"},
      {L"b.dwg", L"新图.dwg", "/b.dwg", nullptr, L"b.dwg"},
      {L"b.dwg", L"a/b", "/b.dwg", nullptr, L"b.dwg"},
      {L"b.dwg", L"..", "/b.dwg", nullptr, L"b.dwg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CStringA(c.to)));
    CListCtrl& list = f->m_pViewBmp->GetListCtrl();
    LVFINDINFO find{};
    find.flags = LVFI_STRING;
    find.psz = c.from;
    const int i = list.FindItem(&find);
    ASSERT_GE(i, 0);
    Select(f, {i});
    f->m_pViewBmp->SetFocus();
    f->SendMessage(WM_COMMAND, CViewAcBmp::ID_RENAME);
    CEdit* edit = list.GetEditControl();
    ASSERT_NE(nullptr, edit);
    ZkEnterText(edit->GetSafeHwnd(), c.to);
    ZkPressKey(VK_RETURN);
    EXPECT_TRUE(Exists(lib + c.exists));
    if (c.gone) {
      EXPECT_FALSE(Exists(lib + c.gone));
    }
    EXPECT_EQ(CString(c.shown), list.GetItemText(i, 0));
    EXPECT_EQ(1, f->GetViewLeft()->m_nNotify);
  }
  EXPECT_FALSE(Exists(lib + "/a"));
}

TEST_F(LibraryFrame, CutCopyPasteAndDeleteAskWhereAFileWouldBeLost) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/b.dwg", Colour(2));
  MakeDrawing(lib + "/c.dwg", Colour(3));
  writeText(other + "/c.dwg", "older");
  const std::string c = readText(lib + "/c.dwg");
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CViewLeft* tree = RootTab(f);
  // two cut and pasted into their own folder: left whole
  Select(f, {0, 1});
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_CUT);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_PASTE);
  EXPECT_EQ(readText(lib + "/c.dwg"), c);
  EXPECT_TRUE(Exists(lib + "/a.dwg"));
  EXPECT_TRUE(Exists(lib + "/b.dwg"));
  EXPECT_GT(readText(lib + "/a.dwg").size(), 100u);
  // pasted elsewhere with Ctrl+V, the focus in the folder tree: moved
  tree->m_cTree.SelectItem(Find(tree, nullptr, L"other"));
  EXPECT_EQ(W(other), std::wstring(f->GetCurFolder()));
  tree->m_cTree.SetFocus();
  ZkPressKey('V', MK_CONTROL);
  EXPECT_TRUE(Exists(other + "/a.dwg"));
  EXPECT_TRUE(Exists(other + "/b.dwg"));
  EXPECT_FALSE(Exists(lib + "/a.dwg"));
  EXPECT_FALSE(Exists(lib + "/b.dwg"));
  // a copy over an existing drawing only after Yes
  tree->m_cTree.SelectItem(Find(tree, nullptr, L"lib"));
  ASSERT_EQ((std::vector<std::wstring>{L"c.dwg"}), Items(f));
  Select(f, {0});
  f->m_pViewBmp->SetFocus();
  ZkPressKey('C', MK_CONTROL);
  tree->m_cTree.SelectItem(Find(tree, nullptr, L"other"));
  CZkUiScript ui;
  ui.MessageAnswer(IDNO);
  ui.MessageAnswer(IDYES);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_PASTE);
  EXPECT_EQ("older", readText(other + "/c.dwg"));
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_PASTE);
  EXPECT_EQ(c, readText(other + "/c.dwg"));
  EXPECT_TRUE(Exists(lib + "/c.dwg"));
  ASSERT_EQ(2u, ui.m_log.size());
  // deleting from the list asks first
  ASSERT_EQ((std::vector<std::wstring>{L"a.dwg", L"b.dwg", L"c.dwg"}), Items(f));
  Select(f, {1});
  ui.MessageAnswer(IDNO);
  ui.MessageAnswer(IDYES);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_DELETE);
  EXPECT_TRUE(Exists(other + "/b.dwg"));
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_DELETE);
  EXPECT_FALSE(Exists(other + "/b.dwg"));
  ASSERT_EQ(4u, ui.m_log.size());
  EXPECT_EQ(CString((L"message 确定要删除[" + W(other + "/b.dwg") + L"]吗?").c_str()), ui.m_log[2]);
  EXPECT_EQ((std::vector<std::wstring>{L"a.dwg", L"c.dwg"}), Items(f));
  // select all and invert
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_SELECT_ALL);
  EXPECT_EQ(2u, f->m_pViewBmp->GetListCtrl().GetSelectedCount());
  Select(f, {0});
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_INVERT);
  CStringArray chosen;
  ASSERT_TRUE(f->GetChosenDrawings(chosen));
  ASSERT_EQ(1, chosen.GetSize());
  EXPECT_EQ(W(other + "/c.dwg"), std::wstring(chosen[0]));
}

// A drawing the list cannot delete (read-only) stays listed and the user is
// told why.
TEST_F(LibraryFrame, ADrawingThatCannotBeDeletedSaysWhyAndStaysListed) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/b.dwg", Colour(2));
  chmod((lib + "/b.dwg").c_str(), 0444);
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  RootTab(f);
  ASSERT_EQ((std::vector<std::wstring>{L"a.dwg", L"b.dwg"}), Items(f));
  Select(f, {1});
  CZkUiScript ui;
  ui.MessageAnswer(IDYES);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_DELETE);
  vl::ExpectDeleteRefused(ui, lib + "/b.dwg");
  EXPECT_EQ((std::vector<std::wstring>{L"a.dwg", L"b.dwg"}), Items(f));
  chmod((lib + "/b.dwg").c_str(), 0644);
}

TEST_F(LibraryFrame, OneSelectedItemIsPreviewedTwoAreNotAndADoubleClickInserts) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  MakeDrawing(lib + "/b.dwg", Colour(2));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CViewLeft* tree = RootTab(f, nullptr);
  // a drawing selected in the tree lists its folder with it selected and previews it
  HTREEITEM b = Find(tree, Find(tree, nullptr, L"lib"), L"b.dwg");
  ASSERT_NE(nullptr, b);
  tree->m_cTree.SelectItem(b);
  CListCtrl& list = f->m_pViewBmp->GetListCtrl();
  ASSERT_EQ(2, list.GetItemCount());
  EXPECT_EQ(1, list.GetNextItem(-1, LVNI_SELECTED));
  EXPECT_EQ(W(lib + "/b.dwg"), std::wstring(f->m_pViewDwg->m_sPath));
  EXPECT_FALSE(f->m_pViewDwg->m_cPreview.m_ImageSetup.IsEmpty());
  // two selected: the preview stays
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(W(lib + "/b.dwg"), std::wstring(f->m_pViewDwg->m_sPath));
  Select(f, {0});
  EXPECT_EQ(W(lib + "/a.dwg"), std::wstring(f->m_pViewDwg->m_sPath));
  EXPECT_EQ(CString(L"a.dwg"), CViewAcBmp::s_sSelName);
  // the preview hidden: selections read no drawing
  f->SendMessage(WM_COMMAND, CFrameAcLib::ID_SIDE_PREVIEW);
  const int read = CViewAcDwg::s_nDrawingsRead;
  Select(f, {1});
  Select(f, {0});
  EXPECT_EQ(read, CViewAcDwg::s_nDrawingsRead);
  // a double click on an item and 图形替换 queue their commands
  CRect r;
  ASSERT_TRUE(list.GetItemRect(0, &r, LVIR_BOUNDS));
  ZkDoubleClick(list.GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
  f->SendMessage(WM_COMMAND, CViewAcBmp::ID_REPLACE);
  std::wstring queued;
  for (const std::wstring& line : acedHostQueuedLines()) queued += line + L"|";
  EXPECT_NE(std::wstring::npos, queued.find(L"RD_LIB_INS|")) << queued;
  EXPECT_NE(std::wstring::npos, queued.find(L"RD_LIB_REP|")) << queued;
}

TEST_F(LibraryFrame, TheContextMenusOfTreeAndList) {
  MakeDrawing(lib + "/a.dwg", Colour(1));
  CFrameAcLib* f = Open();
  ASSERT_NE(nullptr, f);
  CViewLeft* tree = RootTab(f);
  CZkUiScript ui;
  // the tree's "目录" pop-up: 新建目录 makes "新建图库" in the selected folder
  ui.MenuAnswer(CViewLeft::ID_NEW_FOLDER);
  tree->SendMessage(WM_CONTEXTMENU, (WPARAM)tree->GetSafeHwnd(), MAKELPARAM(10, 10));
  ZkPressKey(VK_ESCAPE);
  EXPECT_TRUE(Exists(lib + "/新建图库"));
  // the list's "文件" pop-up: 插入 queues RD_LIB_INS
  tree->m_cTree.SelectItem(Find(tree, nullptr, L"lib"));
  Select(f, {0});
  ui.MenuAnswer(CViewAcBmp::ID_INSERT);
  f->m_pViewBmp->SendMessage(WM_CONTEXTMENU, (WPARAM)f->m_pViewBmp->GetSafeHwnd(), MAKELPARAM(10, 10));
  std::wstring queued;
  for (const std::wstring& line : acedHostQueuedLines()) queued += line + L"|";
  EXPECT_NE(std::wstring::npos, queued.find(L"RD_LIB_INS|")) << queued;
  ASSERT_GE(ui.m_log.size(), 2u);
  EXPECT_EQ(CString(L"menu"), ui.m_log[0].Left(4));
}

}  // namespace aclib_frame_test
