// The drawing preview dialog driven as a user would: buttons, the check box
// and radios, the close box, clicks on the picture and the save dialog
// answered by a script; saved files read back by other programs.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DlgImage.h"
#include "JImage.h"
#include "run_command.h"
#include "script_frame_test_util.h"

namespace store_dlgimage {

// Lines of a 160 x 90 frame with a diagonal (the screen's proportions).
JImageArray Frame() {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(160, 0)));
  a.Add(new JLine(JPoint3d(160, 0), JPoint3d(160, 90)));
  a.Add(new JLine(JPoint3d(160, 90), JPoint3d(0, 90)));
  a.Add(new JLine(JPoint3d(0, 90), JPoint3d(0, 0)));
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(160, 90)));
  return a;
}

// Gives two points per line in the array's order, so entry 1 is the end of the first line.
// Elements that are not lines are passed over.
std::vector<JPoint3d> LineEnds(const JImageArray& a) {
  std::vector<JPoint3d> ends;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (auto* line = dynamic_cast<JLine*>(a[i])) {
      ends.push_back(line->m_ptStart);
      ends.push_back(line->m_ptEnd);
    }
  return ends;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pixels of a window as rendered; counts those inside rc (window
// coordinates) whose colour differs from bg.
int InkIn(HWND h, const RECT& rc, COLORREF bg) {
  // The bitmap belongs to this function; its pixels are read before DeleteObject releases it.
  HBITMAP b = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  int n = 0;
  // Clipped to the bitmap, so a rectangle reaching past the window counts just the part inside.
  for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(cy, rc.bottom); y++)
    for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(cx, rc.right); x++) {
      DWORD p = px[(size_t)y * cx + x] & 0xFFFFFF;
      // A pixel has red in its high colour byte while a COLORREF has it in the low one: 0xFF0000
      // read here becomes RGB(255, 0, 0), which is 0x0000FF.
      COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      if (c != bg) n++;
    }
  DeleteObject(b);
  return n;
}

// Window coordinates, which must lie inside the rendered window. The whole window is rendered for
// one pixel, so this suits a few probes rather than a scan.
COLORREF PixelAt(HWND h, int x, int y) {
  HBITMAP b = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  DWORD p = px[(size_t)y * cx + x] & 0xFFFFFF;
  DeleteObject(b);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Opens the modeless dialog with the frame picture and clears it away after each test. The dialog
// is shared by those who open it, so one left alive would reach the next test with its colours,
// zoom and place.
class DlgImageTest : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    Native("Support/Location/keep");
    Native("out/keep");
    ZkResetInput();
    ZkSetClockOverride(0, 7000000);
  }
  void TearDown() override {
    // Goes before the pumping, so messages the destruction leaves are handled while the base
    // fixture is still up.
    CDlgImage::DestroyNoModal();
    ZkPumpMessages();
    ZkResetInput();
    ZkClearClockOverride();
    StagedTree::TearDown();
  }
  CString Ini() { return FrameGlobeInfo()->GetSettFile(); }
  // Returns null when no dialog opens, which the tests assert on before going further.
  CDlgImage* OpenWithFrame() {
    CDlgImage* dlg = CDlgImage::OpenDlgDoNoModal(nullptr);
    if (!dlg) return nullptr;
    ImageSetup setup;
    setup.m_aImage = Frame();
    dlg->SetImageSetup(setup);
    // Lets pending messages through, so that a test sees the dialog with its picture already set.
    ZkPumpMessages();
    return dlg;
  }
  CWnd* View(CDlgImage* dlg) { return dlg->GetDlgItem(245); }
  std::string OutDir() { return root_ + "/out"; }
  // The view's rectangle in the dialog's window coordinates.
  CRect ViewInWindow(CDlgImage* dlg) {
    CRect v, w;
    View(dlg)->GetWindowRect(&v);
    dlg->GetWindowRect(&w);
    // Both rectangles are in screen coordinates: with the dialog's left edge at 100 and the view's
    // at 110, the result starts at 10. This matches the rendered bitmap, which includes the
    // caption and border.
    v.OffsetRect(-w.left, -w.top);
    return v;
  }
};

TEST_F(DlgImageTest, OneModelessDialogWithItsControlsComesBackWhereItWasClosed) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L""), dlg);
  EXPECT_EQ(CDlgImage::OpenDlgDoNoModal(nullptr), dlg);  // the same window again
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(caption, L"预览图纸");

  struct Control {
    int id;
    const wchar_t* text;
    bool visible;
  };
  // Control 201 is expected to exist but stay hidden, so later tests reach it by message.
  const Control controls[] = {{239, L"显示", true},    {231, L"彩色", true},   {244, L"背景颜色", true},
                              {243, L"白色", true},    {242, L"黑色", true},   {213, L"全图", true},
                              {251, L"左转90", true},  {249, L"右转90", true}, {104, L"保存位图", true},
                              {201, L"选择范围", false}, {IDOK, L"关闭", true}, {245, L"", true}};
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    CWnd* w = dlg->GetDlgItem(c.id);
    ASSERT_NE(w, nullptr);
    CString text;
    w->GetWindowText(text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(w->IsWindowVisible() != FALSE, c.visible);
  }
  EXPECT_EQ(dlg->SendMessage(0x7101), 1);
  EXPECT_EQ(View(dlg), &dlg->m_ViewCtrl);

  // Resized: the picture grows both ways, the buttons keep to their edges.
  CRect viewBefore, okBefore, fitBefore;
  View(dlg)->GetWindowRect(&viewBefore);
  dlg->GetDlgItem(IDOK)->GetWindowRect(&okBefore);
  dlg->GetDlgItem(213)->GetWindowRect(&fitBefore);
  CRect wr;
  dlg->GetWindowRect(&wr);
  // Moves and grows the dialog in one step, 60 wider and 40 higher, so the checks below compare
  // distances to its edges and not screen positions.
  dlg->MoveWindow(100, 120, wr.Width() + 60, wr.Height() + 40);
  ZkPumpMessages();
  CRect viewAfter, okAfter, fitAfter;
  View(dlg)->GetWindowRect(&viewAfter);
  dlg->GetDlgItem(IDOK)->GetWindowRect(&okAfter);
  dlg->GetDlgItem(213)->GetWindowRect(&fitAfter);
  EXPECT_EQ(viewAfter.Width(), viewBefore.Width() + 60);
  EXPECT_EQ(viewAfter.Height(), viewBefore.Height() + 40);
  // The new right edge is at 100 + old width + 60; the button's distance from it must be what it
  // was.
  EXPECT_EQ(okAfter.right - (100 + wr.Width() + 60), okBefore.right - wr.right);
  EXPECT_EQ(okAfter.Width(), okBefore.Width());
  // This button holds on to the left and bottom edges instead.
  EXPECT_EQ(fitAfter.left - 100, fitBefore.left - wr.left);
  EXPECT_EQ(fitAfter.bottom - (120 + wr.Height() + 40), fitBefore.bottom - wr.bottom);
  CRect placed;
  dlg->GetWindowRect(&placed);

  // The close box hides it and keeps its place in "Frame.ini".
  ZkClickCloseBox(dlg->m_hWnd);
  ZkPumpMessages();
  EXPECT_FALSE(dlg->IsWindowVisible());
  ASSERT_TRUE(::IsWindow(dlg->m_hWnd));
  // The default of -1 stands for a missing key and would not match the place the window was moved
  // to.
  EXPECT_EQ(GetPrivateProfileIntW(L"PREVIEW_DLG", L"left", -1, Ini()), placed.left);
  EXPECT_EQ(GetPrivateProfileIntW(L"PREVIEW_DLG", L"top", -1, Ini()), placed.top);
  EXPECT_EQ(GetPrivateProfileIntW(L"PREVIEW_DLG", L"right", -1, Ini()), placed.right);
  EXPECT_EQ(GetPrivateProfileIntW(L"PREVIEW_DLG", L"bottom", -1, Ini()), placed.bottom);
  EXPECT_EQ(CDlgImage::OpenDlgDoNoModal(nullptr), dlg);
  EXPECT_TRUE(dlg->IsWindowVisible());

  // Destroyed, it leaves the registry; a new one opens at the kept place.
  dlg->DestroyWindow();
  EXPECT_EQ(STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L""), nullptr);
  CDlgImage* again = CDlgImage::OpenDlgDoNoModal(nullptr);
  ASSERT_NE(again, nullptr);
  CRect now;
  again->GetWindowRect(&now);
  // The new window got its place from the file, since the old one was destroyed before it opened.
  EXPECT_EQ(now, placed);
}

TEST_F(DlgImageTest, ColourModesFollowTheCheckBoxAndTheRadios) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  // default: colour on black
  EXPECT_EQ(dlg->m_ViewCtrl.m_nColourMode, 0);
  EXPECT_EQ(dlg->IsDlgButtonChecked(231), BST_CHECKED);
  EXPECT_EQ(dlg->IsDlgButtonChecked(242), BST_CHECKED);
  struct Case {
    int click;  // control clicked
    int mode;
    COLORREF background;
  };
  // The cases build on one another, starting from mode 0. White adds 1 to a colour mode, giving 1;
  // unticking gives 3; black gives 2; ticking again returns to 0.
  const Case cases[] = {
      {243, 1, RGB(255, 255, 255)},  // ticked, white
      {231, 3, RGB(255, 255, 255)},  // plain, white
      {242, 2, RGB(0, 0, 0)},        // plain, black
      {231, 0, RGB(0, 0, 0)},        // ticked, black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    ZkClickWindow(dlg->GetDlgItem(c.click)->m_hWnd);
    ZkPumpMessages();
    EXPECT_EQ(dlg->m_ViewCtrl.m_nColourMode, c.mode);
    CRect v = ViewInWindow(dlg);
    // Two pixels inside the view's corner, in the margin round the fitted picture, so the
    // background shows there.
    EXPECT_EQ(PixelAt(dlg->m_hWnd, v.left + 2, v.top + 2), c.background);
  }
  // Set by a caller: shown at once.
  dlg->SetColor(0);
  dlg->SetBackground(0);
  // From mode 0, the two zeros mean plain and white, which together make mode 3, and the controls
  // below follow.
  EXPECT_EQ(dlg->m_ViewCtrl.m_nColourMode, 3);
  EXPECT_EQ(dlg->IsDlgButtonChecked(231), BST_UNCHECKED);
  EXPECT_EQ(dlg->IsDlgButtonChecked(243), BST_CHECKED);
  EXPECT_EQ(dlg->IsDlgButtonChecked(242), BST_UNCHECKED);
  dlg->SetCaption(L"图块 A");
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(caption, L"图块 A");
}

TEST_F(DlgImageTest, TurnsGiveThePictureBackAndFitAllRefits) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  const std::vector<JPoint3d> before = LineEnds(dlg->m_ViewCtrl.m_ImageSetup.m_aImage);
  ZkPressButton(dlg, 251);  // by 3π/2: (x, y) becomes (y, -x)
  std::vector<JPoint3d> left = LineEnds(dlg->m_ViewCtrl.m_ImageSetup.m_aImage);
  ASSERT_EQ(left.size(), before.size());
  // Entry 1 was (160, 0), so (y, -x) makes it (0, -160).
  EXPECT_EQ(left[1].x, 0.0);
  EXPECT_EQ(left[1].y, -160.0);
  // fitted to the turned picture: its extent is in view
  JRect view = dlg->m_ViewCtrl.m_rectView;
  // The turned picture spans 0 to 90 across and -160 to 0 upwards; y grows upwards, so bottom is
  // the smaller value.
  EXPECT_LE(view.left, 0.0);
  EXPECT_GE(view.right, 90.0);
  EXPECT_LE(view.bottom, -160.0);
  ZkPressButton(dlg, 249);
  std::vector<JPoint3d> back = LineEnds(dlg->m_ViewCtrl.m_ImageSetup.m_aImage);
  ASSERT_EQ(back.size(), before.size());
  for (size_t i = 0; i < before.size(); i++) {
    SCOPED_TRACE(i);
    // Compares bits and not values: a rounding error in the last place fails, and so does a
    // negative zero, which == would take for zero.
    EXPECT_EQ(std::memcmp(&back[i].x, &before[i].x, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&back[i].y, &before[i].y, sizeof(double)), 0);
  }
  // 全图 after zooming in
  const double fitted = dlg->m_ViewCtrl.GetZoomLevel();
  // Four times the fitted level, so a button that did nothing would be noticed.
  dlg->m_ViewCtrl.SetZoomLevel(fitted * 4);
  ZkPressButton(dlg, 213);
  EXPECT_DOUBLE_EQ(dlg->m_ViewCtrl.GetZoomLevel(), fitted);
  // 选择范围 (hidden) arms the picking of a range
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0);
  EXPECT_EQ(dlg->m_ViewCtrl.m_bSelectRange, 1);
}

// The ending of the chosen name picks the format, whatever its case, and a name without one
// becomes a bitmap with ".BMP" added.
TEST_F(DlgImageTest, SavesBitmapsAndMetafilesByTheChosenName) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  // The dark-pixel count below takes grey levels under 100 as lines, which needs black lines on a
  // white ground.
  dlg->SetColor(0);
  dlg->SetBackground(0);  // black on white
  ZkPumpMessages();
  CRect client;
  dlg->m_ViewCtrl.GetClientRect(&client);
  const std::string dir = OutDir();
  struct Case {
    const char* answer;
    const char* written;
    bool bitmap;
  };
  const Case cases[] = {
      {"a.wmf", "a.wmf", false}, {"a.bmp", "a.bmp", true}, {"b.BMP", "b.BMP", true}, {"x", "x.BMP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    CZkUiScript ui;
    ui.FileAnswer(CString((dir + "/" + c.answer).c_str()));
    ZkPressButton(dlg, 104);
    // Nothing pending means the save dialog did come up and took the scripted name.
    ASSERT_EQ(ui.Pending(), 0);
    ASSERT_FALSE(ui.m_log.empty());
    EXPECT_EQ(ui.m_log.back().Left(4), L"save");
    const std::string path = dir + "/" + c.written;
    int status = -1;
    if (c.bitmap) {
      // Read by PIL: the view's client size; the frame's dark lines on white,
      // fitted across the width with the view's margin.
      std::string out = ZkRunCommand(
          "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]); f=im.format; "
          "g=im.convert('L'); w,h=g.size; d=[(x,y) for y in range(h) for x in range(w) if g.getpixel((x,y))<100]; "
          "print(f, w, h, g.getpixel((2,2)), len(d), min(p[0] for p in d), max(p[0] for p in d))\" '" +
              path + "' 2>&1",
          &status);
      ASSERT_EQ(status, 0) << out;
      std::istringstream in(out);
      std::string format;
      int w = 0, h = 0, corner = 0, dark = 0, left = 0, right = 0;
      in >> format >> w >> h >> corner >> dark >> left >> right;
      EXPECT_EQ(format, "BMP") << out;
      EXPECT_EQ(w, client.Width());
      EXPECT_EQ(h, client.Height());
      EXPECT_EQ(corner, 255);  // white background
      // The picture is fitted with a tenth to spare: in a view 440 wide the frame would span 400,
      // give or take 4.
      EXPECT_NEAR(right - left, client.Width() / 1.1, 4.0) << out;
      // The top and bottom edges alone come to about 1.8 times the view's width, so 1.5 is passed
      // by drawn lines but not by stray dots.
      EXPECT_GT(dark, client.Width() * 3 / 2) << out;  // lines, not specks
    } else {
      std::string svg = ZkRunCommand("wmf2svg '" + path + "' 2>/dev/null", &status);
      ASSERT_EQ(status, 0) << svg;
      // The picture over the screen's extent (16:9 as the picture): the
      // frame on the svg's edges, the diagonal from corner to corner.
      double width = 0, height = 0;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(svg, m, std::regex("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
      width = std::stod(m[1]);
      height = std::stod(m[2]);
      EXPECT_NEAR(width / height, double(GetSystemMetrics(SM_CXSCREEN)) / GetSystemMetrics(SM_CYSCREEN), 0.01);
      std::vector<std::vector<double>> lines;
      const std::regex line("<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"");
      // Coordinates are divided by the drawing's size, so they run from 0 to 1 whatever units the
      // converter picks.
      for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back({std::stod((*it)[1]) / width, std::stod((*it)[2]) / height, std::stod((*it)[3]) / width,
                         std::stod((*it)[4]) / height});
      ASSERT_EQ(lines.size(), 5u) << svg;
      // In SVG y grows downwards, so the bottom left corner is (0, 1) and the top right (1, 0).
      const std::vector<double> diagonal = {0, 1, 1, 0};  // (0, 0) bottom left to (160, 90) top right
      for (int k = 0; k < 4; k++) EXPECT_NEAR(lines[4][k], diagonal[k], 0.002) << k;
      EXPECT_NEAR(lines[0][1], 1.0, 0.002);  // the bottom edge
      EXPECT_NEAR(lines[1][0], 1.0, 0.002);  // the right edge
    }
  }
  // Cancel writes nothing.
  {
    CZkUiScript ui;
    ui.Cancel();
    ZkPressButton(dlg, 104);
    EXPECT_EQ(ui.Pending(), 0);
  }
  // The exact listing also shows that no plain "x" was left beside "x.BMP" and that the cancelled
  // save made no file.
  std::string listing = ZkRunCommand("ls '" + dir + "'");
  EXPECT_EQ(listing, "a.bmp\na.wmf\nb.BMP\nx.BMP\n");
}

TEST_F(DlgImageTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  const std::string dir = OutDir();
  for (const char* name : {"old.bmp", "old.wmf"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    CZkUiScript ui;
    // Answers are queued in the order the dialogs come: the file name, the question about
    // replacing, then the failure message.
    ui.FileAnswer(CString(path.c_str()));
    ui.MessageAnswer(IDYES);  // replace it
    ui.MessageAnswer(IDOK);
    // Set just before the button and cleared right after it, so the failure does not carry over to
    // the second name.
    ZkFailNextSaves(1);
    ZkPressButton(dlg, 104);
    ZkFailNextSaves(0);
    EXPECT_EQ(ReadAll(path), "earlier");
    ASSERT_FALSE(ui.m_log.empty());
    // The last thing shown must be a message that names the file, not just one that says something
    // failed.
    EXPECT_NE(ui.m_log.back().Find(CString(path.c_str())), -1) << (LPCSTR)CStringA(ui.m_log.back());
    EXPECT_EQ(ui.m_log.back().Left(7), L"message");
  }
  // Just the two old files remain, with no partial or temporary one beside them.
  EXPECT_EQ(ZkRunCommand("ls '" + dir + "'"), "old.bmp\nold.wmf\n");
}

TEST_F(DlgImageTest, ClicksOnThePictureOrTheFreeAreaClose) {
  CDlgImage* dlg = OpenWithFrame();
  ASSERT_NE(dlg, nullptr);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  CRect ok;
  dlg->GetDlgItem(IDOK)->GetWindowRect(&ok);
  // The button's rectangle becomes client coordinates, which the child lookup and the mouse calls
  // below work in.
  dlg->ScreenToClient(&ok);
  const CPoint free(ok.left - 30, ok.top + 2);  // between 保存位图 and the group box
  // Makes sure the point lies on the dialog itself; if a changed layout put a control there, the
  // clicks would test something else.
  ASSERT_EQ(::ChildWindowFromPoint(dlg->m_hWnd, free), dlg->m_hWnd);
  const Case cases[] = {
      {"click on the picture", [&] { ZkClickWindow(View(dlg)->m_hWnd); }},
      {"double click on the free area", [&] { ZkDoubleClick(dlg->m_hWnd, free.x, free.y); }},
      {"right press on the free area", [&] { ZkMouseDown(dlg->m_hWnd, free.x, free.y, ZkRight); }},
      {"关闭", [&] { ZkPressButton(dlg, IDOK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each action hides the dialog, so it is opened again first, and the same window must come
    // back.
    ASSERT_EQ(CDlgImage::OpenDlgDoNoModal(nullptr), dlg);
    ASSERT_TRUE(dlg->IsWindowVisible());
    c.act();
    ZkPumpMessages();
    // Releases the button the right press leaves down, and keeps a following click from counting
    // as a double one.
    ZkResetInput();
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));
  }
  // Picking a range (选择范围) is a drag on the picture, not a click that closes.
  ASSERT_EQ(CDlgImage::OpenDlgDoNoModal(nullptr), dlg);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0);
  const double zoom = dlg->m_ViewCtrl.GetZoomLevel();
  CRect c;
  View(dlg)->GetClientRect(&c);
  HWND view = View(dlg)->m_hWnd;
  // The drag covers the middle half of the view in both directions, so fitting that range to the
  // view doubles the zoom. The check allows 5 percent of the old level for whole-pixel rounding.
  ZkMouseDown(view, c.Width() / 4, c.Height() / 4);
  ZkMouseMoveTo(view, c.Width() * 3 / 4, c.Height() * 3 / 4);
  ZkMouseUp(view, c.Width() * 3 / 4, c.Height() * 3 / 4);
  ZkResetInput();
  EXPECT_TRUE(dlg->IsWindowVisible());
  // One drag uses up the range mode; a later click would be an ordinary one again.
  EXPECT_EQ(dlg->m_ViewCtrl.m_bSelectRange, 0);
  EXPECT_NEAR(dlg->m_ViewCtrl.GetZoomLevel(), 2 * zoom, zoom * 0.05);
}

TEST_F(DlgImageTest, ModalRunEndsWithCloseAndShowsThePicture) {
  CDlgImage dlg;
  ImageSetup setup;
  setup.m_aImage = Frame();
  // Given to the view member directly, before the dialog has a window.
  dlg.m_ViewCtrl.m_ImageSetup = setup;
  int ink = 0;
  bool pngInk = false;
  const std::string png = Native("png/dlg.png");
  CZkUiScript ui;
  // The modal call does not return until the dialog ends, so the window is examined in this
  // callback while it is up. The results leave through ink and pngInk, captured by reference, and
  // are checked afterwards.
  ui.OnDialog([&](CWnd* live) {
    auto* d = static_cast<CDlgImage*>(live);
    CRect v;
    d->GetDlgItem(245)->GetWindowRect(&v);
    CRect w;
    d->GetWindowRect(&w);
    v.OffsetRect(-w.left, -w.top);
    // The default background is black, so other colours inside the view count as drawing.
    ink = InkIn(d->m_hWnd, v, RGB(0, 0, 0));
    // The dialog as a PNG, read by PIL: drawn pixels inside the picture.
    if (ZkWindowToPng(d->m_hWnd, CString(png.c_str()))) {
      int status = -1;
      std::string out = ZkRunCommand(
          "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('L'); "
          "l,t,r,b=map(int,sys.argv[2:]); print(sum(1 for x in range(l,r) for y in range(t,b) if im.getpixel((x,y))>128))\" '" +
              png + "' " + std::to_string(v.left) + " " + std::to_string(v.top) + " " + std::to_string(v.right) + " " +
              std::to_string(v.bottom),
          &status);
      // Both the script's exit status and its count must be good; if the PNG is not written,
      // pngInk stays false and the test fails.
      pngInk = status == 0 && std::atoi(out.c_str()) > 200;
    }
    // The returned id ends the dialog and comes back as the result of OpenDlgDoModal.
    return IDOK;
  });
  EXPECT_EQ(dlg.OpenDlgDoModal(), IDOK);
  EXPECT_GT(ink, 200);
  EXPECT_TRUE(pngInk);
  EXPECT_EQ(STDGlobeInfo()->WndLookUp(L"DLG_IMAGE_PREVIEW", L""), nullptr);  // modal ones are not registered
}

}  // namespace store_dlgimage
