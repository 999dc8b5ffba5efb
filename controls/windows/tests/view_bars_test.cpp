// The view bar in a frame, the main tool bar's tips and button states, the
// font-name tip window and the hover button, driven through the window
// layer's input and rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <zkframeleast.h>

#include "HButton.h"
#include "MainToolBar.h"
#include "TipWnd.h"
#include "ViewBar.h"
#include "ZKDocument.h"
#include "kits_render.h"

namespace view_bars_test {

using namespace kits_test;

const UINT ID_OUTBAR = 0xE820;
const UINT ID_TOOLBAR_MAIN = 0xE821;
// The fixture registers its template under this id and loads the bar by the same one, so both uses
// must stay equal.
const UINT IDR_MAINBAR = 7301;
// Each of these is a command or control id and also the id of the string from which its tip is
// taken.
const UINT ID_CMD_NEW = 7311, ID_CMD_RUN = 7312, ID_CMD_STOP = 7313, ID_ZOOMBOX = 7314;

class CBarView : public CView {
  DECLARE_DYNCREATE(CBarView)
 public:
  int m_nInitial = 0;
  // This counts only size messages that carry a zero size, not the ones an ordinary resize sends.
  int m_nSized = 0;
  void OnDraw(CDC* pDC) override {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(255, 240, 200));
    pDC->TextOut(2, 2, L"out");
  }
  // The base class is not called, so the initial update is counted without the OnUpdate that CView
  // would send after it.
  void OnInitialUpdate() override { ++m_nInitial; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A real resize packs the new width and height into lParam. The zero form is what the test
    // sends to the bar, so a count here shows that the view received such a message too.
    if (message == WM_SIZE && wParam == SIZE_RESTORED && lParam == 0) ++m_nSized;
    return CView::WindowProc(message, wParam, lParam);
  }
};
IMPLEMENT_DYNCREATE(CBarView, CView)

class CBarFrame : public CFrameWnd {
 public:
  CViewBar m_bar;
  CWnd m_pane;
};

CFrameWnd* OpenBarFrame(CFrameWnd*& watched, CBarFrame*& f) {
  f = OpenFrame<CBarFrame>(watched, L"Bars", CRect(0, 0, 800, 600));
  if (!f) return nullptr;
  // This plain child takes the first pane's id, so the frame's layout gives it whatever room the
  // docked bars leave.
  f->m_pane.CreateEx(0, AFX_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), f, AFX_IDW_PANE_FIRST);
  // The frame makes its dock bars here. Without them a later DockControlBar would have no place to
  // put the bar.
  f->EnableDocking(CBRS_ALIGN_ANY);
  return f;
}

void DockBottom(CBarFrame* f) {
  // The bar must allow docking as well as the frame, so OpenBarFrame has to come first and this
  // line before the docking itself. The layout call then gives the bar its real size.
  f->m_bar.EnableDocking(CBRS_ALIGN_ANY);
  f->DockControlBar(&f->m_bar, AFX_IDW_DOCKBAR_BOTTOM);
  f->RecalcLayout();
}

TEST(ViewBarTest, FirstViewMakesADocumentTheSecondReusesItAndResizingFollows) {
  CFrameWnd* watched = nullptr;
  CBarFrame* f = nullptr;
  ASSERT_TRUE(OpenBarFrame(watched, f));
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_SIZE_DYNAMIC;
  ASSERT_TRUE(f->m_bar.Create(f, RUNTIME_CLASS(CBarView), NULL, L"输出", style, ID_OUTBAR));
  DockBottom(f);
  // The bar holds its views inside a frame window of its own, and views meant for the bar must be
  // created as children of that frame.
  CFrameWnd* inner = f->m_bar.GetFrame();
  ASSERT_TRUE(inner && inner->GetSafeHwnd());
  EXPECT_EQ(inner->GetParent(), &f->m_bar);
  EXPECT_EQ(inner->GetDescendantWindow(AFX_IDW_PANE_FIRST), nullptr);  // no document named: an empty frame
  EXPECT_EQ(f->m_bar.AddView(nullptr), 0);

  CBarView* one = new CBarView;
  ASSERT_TRUE(one->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), inner, AFX_IDW_PANE_FIRST));
  ASSERT_EQ(f->m_bar.AddView(one), 1);
  CDocument* doc = one->GetDocument();
  ASSERT_TRUE(doc);
  EXPECT_TRUE(dynamic_cast<CZKDocument*>(doc));
  // The first view gets a document and its initial update from the bar. The second one below joins
  // the same document and gets no initial update, hence the 1 here and the 0 there.
  EXPECT_EQ(one->m_nInitial, 1);
  EXPECT_EQ(inner->GetActiveView(), one);

  CBarView* two = new CBarView;
  // Both views stay in the inner frame at once, so the second takes the next pane id to keep them
  // apart.
  ASSERT_TRUE(two->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), inner, AFX_IDW_PANE_FIRST + 1));
  ASSERT_EQ(f->m_bar.AddView(two), 1);
  EXPECT_EQ(two->GetDocument(), doc);
  // Joining the document does not push the first view out of it. Only the active view changes.
  EXPECT_EQ(one->GetDocument(), doc);
  EXPECT_EQ(two->m_nInitial, 0);
  EXPECT_EQ(inner->GetActiveView(), two);
  EXPECT_EQ(f->m_bar.GetView(), two);

  // the bar made taller: the inner frame and the last view fill its client area
  for (int height : {180, 260}) {
    // This is the bar's size while docked along the top or bottom, so changing its height and
    // laying the frame out again makes the bar taller.
    f->m_bar.m_szHorz.cy = height;
    f->RecalcLayout();
    // The message carries no size, so the bar has to read its own client area to place the inner
    // frame and the view correctly.
    f->m_bar.SendMessage(WM_SIZE, SIZE_RESTORED, 0);
    CRect client;
    f->m_bar.GetClientRect(&client);
    // An empty client area would let the two comparisons below agree without showing anything.
    EXPECT_GT(client.Height(), 0);
    EXPECT_EQ(InClient(&f->m_bar, inner), client) << height;
    EXPECT_EQ(InClient(inner, two), client) << height;
  }
  EXPECT_GT(two->m_nSized, 0);
  f->DestroyWindow();
  EXPECT_EQ(watched, nullptr);
}

// A view that names its least size.
class CLeastView : public CBarView {
 public:
  // This has to be set before the window is created, since the window may be asked for its limits
  // from then on.
  CSize m_least;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETMINMAXINFO) {
      MINMAXINFO* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      // The limit is only raised, so a larger demand already in the structure is kept. With 0
      // there and 120 named it becomes 120, and with 0 named it stays as it was.
      mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, m_least.cx);
      mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, m_least.cy);
      // Returning here keeps the base class from handling the message after the limits have been
      // filled in.
      return 0;
    }
    return CBarView::WindowProc(message, wParam, lParam);
  }
};

// The bar needs what its view needs with its own edges and caption around
// it, across and down apart; nothing where the view names nothing. Docked
// at the side, it holds its frame's least height there.
TEST(ViewBarTest, ItNeedsWhatItsViewNeedsWithItsOwnEdgesAround) {
  const struct {
    // A zero means that the view names no limit in that direction. The four rows cover neither,
    // height only, width only and both.
    CSize view;
  } cases[] = {{CSize(0, 0)}, {CSize(0, 150)}, {CSize(120, 0)}, {CSize(140, 260)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.view.cx << "x" << c.view.cy);
    CFrameWnd* watched = nullptr;
    CBarFrame* f = nullptr;
    ASSERT_TRUE(OpenBarFrame(watched, f));
    ASSERT_TRUE(f->m_bar.Create(f, RUNTIME_CLASS(CBarView), NULL, L"参数", WS_CHILD | WS_VISIBLE | CBRS_RIGHT,
                                ID_OUTBAR));
    f->m_bar.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_bar, AFX_IDW_DOCKBAR_RIGHT);
    CLeastView* view = new CLeastView;
    view->m_least = c.view;
    ASSERT_TRUE(view->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), f->m_bar.GetFrame(),
                             AFX_IDW_PANE_FIRST));
    ASSERT_EQ(1, f->m_bar.AddView(view));
    f->RecalcLayout();
    f->m_bar.SendMessage(WM_SIZE, SIZE_RESTORED, 0);
    CRect bar, shown;
    f->m_bar.GetWindowRect(&bar);
    view->GetWindowRect(&shown);
    // Bar and view must differ in height, or the sums below would pass for a bar that forgets to
    // add its caption.
    ASSERT_GT(bar.Height(), shown.Height()) << "a caption above the view";
    const CSize least = ZkLeastSizeOf(f->m_bar.m_hWnd);
    // The bar's surplus over its view is measured on screen and added to the view's demand. If the
    // bar is 10 wider than the view, a demand of 140 becomes 150, while a demand of 0 stays 0 and
    // does not turn into 10.
    EXPECT_EQ(c.view.cx ? c.view.cx + bar.Width() - shown.Width() : 0, least.cx);
    EXPECT_EQ(c.view.cy ? c.view.cy + bar.Height() - shown.Height() : 0, least.cy);
    // The structure starts zeroed, so whatever minimum it holds afterwards was put there by the
    // call.
    MINMAXINFO frame{};
    ZkFrameLeastSize(f, CSize(0, 0), &frame);
    CRect window, client;
    f->GetWindowRect(&window);
    f->GetClientRect(&client);
    // This is the height the frame spends on its own borders and caption. The bar's demand
    // concerns the client area, so it has to be added before comparing with a whole-window limit.
    const LONG chrome = window.Height() - client.Height();
    EXPECT_GE(frame.ptMinTrackSize.y, least.cy + chrome);
    // The dock may add a few pixels around the bar, so a narrow band is accepted. With a bar
    // needing 280 and 30 for the frame's own edges, 310 to 317 passes.
    EXPECT_LT(frame.ptMinTrackSize.y, least.cy + chrome + 8) << "the bar's place in its dock";
    // The frame is closed within the round, because the next round opens its own and reuses both
    // variables.
    f->DestroyWindow();
    EXPECT_EQ(watched, nullptr);
  }
}

TEST(ViewBarTest, AContextWithADocumentMakesTheViewInTheFrame) {
  CFrameWnd* watched = nullptr;
  CBarFrame* f = nullptr;
  ASSERT_TRUE(OpenBarFrame(watched, f));
  CZKDocument* doc = new CZKDocument;
  CCreateContext ctx;
  // A document in the context makes the bar create its view during Create. Without a context, as
  // in the tests above, the inner frame starts empty and views come through AddView.
  ctx.m_pCurrentDoc = doc;
  // CView is abstract and cannot be created from its runtime class, so the pane found below could
  // not exist if the bar used this entry as it stands.
  ctx.m_pNewViewClass = RUNTIME_CLASS(CView);  // replaced by the class given
  ASSERT_TRUE(f->m_bar.Create(f, RUNTIME_CLASS(CBarView), &ctx, L"变量", WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                              ID_OUTBAR));
  DockBottom(f);
  CWnd* pane = f->m_bar.GetFrame()->GetDescendantWindow(AFX_IDW_PANE_FIRST);
  ASSERT_TRUE(pane);
  EXPECT_TRUE(pane->IsKindOf(RUNTIME_CLASS(CBarView)));
  EXPECT_EQ(((CView*)pane)->GetDocument(), doc);
  // the view goes with the frame, the document with its last view
  f->DestroyWindow();
  EXPECT_EQ(watched, nullptr);
}

// --- the main tool bar --------------------------------------------------------------------------
class CToolFrame : public CFrameWnd {
 public:
  CMainToolBar m_bar;
};

class MainToolBarTest : public ::testing::Test {
 protected:
  CFrameWnd* watched = nullptr;
  CToolFrame* f = nullptr;
  void SetUp() override {
    // By MFC's convention a command string holds a long text, a line break and a short one. The
    // bar's own tips show the whole string, while the frame's answer is only the short part.
    AfxAddString(NULL, ID_CMD_NEW, L"新建一个脚本\n新建");
    AfxAddString(NULL, ID_CMD_RUN, L"运行脚本\n运行");
    AfxAddString(NULL, ID_CMD_STOP, L"停止运行\n停止");
    AfxAddString(NULL, ID_ZOOMBOX, L"缩放比例\n比例");
    ZkToolBarTemplate tb;
    tb.nID = IDR_MAINBAR;
    tb.ids = {ID_CMD_NEW, ID_SEPARATOR, ID_CMD_RUN, ID_SEPARATOR, ID_CMD_STOP};
    // Separators have no picture, so the strip holds three images of 16 by 15 pixels, 720 values
    // in all, in a single colour.
    tb.strip.assign(16 * 3 * 15, 0x00C08040);
    AfxRegisterToolBar(NULL, tb);
    f = OpenFrame<CToolFrame>(watched, L"Tools", CRect(0, 0, 900, 500));
    ASSERT_TRUE(f);
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
    ASSERT_TRUE(f->m_bar.CreateEx(f, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), ID_TOOLBAR_MAIN));
    // The template must be registered and the bar's window made before this call, which looks the
    // template up by its id.
    ASSERT_TRUE(f->m_bar.LoadToolBar(IDR_MAINBAR));
    // the frame's zoom list over the second separator, 300 pixels wide
    f->m_bar.SetButtonInfo(3, ID_SEPARATOR, TBBS_SEPARATOR, 300);
    CRect rc;
    // The rectangle is read after the widening, so the combo box gets the full 300 pixels.
    f->m_bar.GetItemRect(3, &rc);
    // For a drop-down list the height given at creation includes the opened list, so the rectangle
    // reaches well below the bar.
    rc.bottom = rc.top + 200;
    ASSERT_TRUE(f->m_bar.m_wndComboBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, rc, &f->m_bar, ID_ZOOMBOX));
    f->EnableDocking(CBRS_ALIGN_ANY);
    f->m_bar.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&f->m_bar);
    f->RecalcLayout();
    // The tips come last because they are made from the buttons and child controls already on the
    // bar and must match their final places.
    f->m_bar.CreateToolTip();
  }
  void TearDown() override { CloseFrame(watched); }
  CString Tip(CWnd* tool, UINT_PTR id) {
    CString s;
    // A button's tip is filed under its index plus one, with separators counted: run is at index 2
    // and answers to 3. A child control is its own tool window and uses id 0.
    f->m_bar.m_ctrlToolTip.GetText(s, tool, id);
    return s;
  }
  // The tool bar control looks a button up by its command id, unlike the tips and GetItemRect,
  // which go by position.
  UINT State(UINT id) { return (UINT)f->m_bar.GetToolBarCtrl().GetState((int)id); }
};

TEST_F(MainToolBarTest, ToolsForButtonsAndChildControlsSkippingSeparators) {
  CToolBar& bar = f->m_bar;
  EXPECT_EQ(f->m_bar.m_ctrlToolTip.GetToolCount(), 4);  // three buttons and the combo
  EXPECT_EQ(Tip(&bar, 4), CString());  // the combo's separator
  EXPECT_EQ(Tip(&bar, 1), CString(L"新建一个脚本\n新建"));
  EXPECT_EQ(Tip(&bar, 2), CString());  // a separator
  EXPECT_EQ(Tip(&bar, 3), CString(L"运行脚本\n运行"));
  EXPECT_EQ(Tip(&bar, 5), CString(L"停止运行\n停止"));
  EXPECT_EQ(Tip(&f->m_bar.m_wndComboBox, 0), CString(L"缩放比例\n比例"));
  EXPECT_TRUE(f->m_bar.m_ctrlToolTip.IsActive());

  // the pointer over a button shows its tip; over nothing hides it
  CRect run;
  // Position 2 is the run button, the same one whose tip is filed under 3.
  bar.GetItemRect(2, &run);
  ZkMouseMoveTo(bar.m_hWnd, run.CenterPoint().x, run.CenterPoint().y);
  EXPECT_TRUE(f->m_bar.m_ctrlToolTip.IsWindowVisible());
  CString shown;
  f->m_bar.m_ctrlToolTip.GetWindowText(shown);
  EXPECT_EQ(shown, CString(L"运行脚本\n运行"));
  CRect sep;
  bar.GetItemRect(1, &sep);
  ZkMouseMoveTo(bar.m_hWnd, sep.CenterPoint().x, sep.CenterPoint().y);
  EXPECT_FALSE(f->m_bar.m_ctrlToolTip.IsWindowVisible());
  // The pointer was last on the separator, where the tip is hidden. It returns to the button
  // first, so the press has a tip to hide.
  ZkMouseMoveTo(bar.m_hWnd, run.CenterPoint().x, run.CenterPoint().y);
  ZkMouseDown(bar.m_hWnd, run.CenterPoint().x, run.CenterPoint().y);
  EXPECT_FALSE(f->m_bar.m_ctrlToolTip.IsWindowVisible());  // a press hides it
  // The release ends the press, so the button is not left held down when the fixture closes the
  // frame.
  ZkMouseUp(bar.m_hWnd, run.CenterPoint().x, run.CenterPoint().y);
}

TEST_F(MainToolBarTest, TheFrameShowsTipsOfItsControlsOnlyWhenEnabled) {
  CWnd& combo = f->m_bar.m_wndComboBox;
  // The message is built by hand and passed straight to the filter, so the result depends on the
  // frame's own tip handling and not on the pointer's real place.
  MSG m{combo.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, {0, 0}};
  f->FilterToolTipMessage(&m);
  EXPECT_EQ(ZkFilterToolTipWindow(f->m_hWnd), nullptr);  // tool tips not enabled
  f->EnableToolTips(TRUE);
  f->FilterToolTipMessage(&m);
  HWND tip = ZkFilterToolTipWindow(f->m_hWnd);
  ASSERT_TRUE(tip);
  EXPECT_TRUE(::IsWindowVisible(tip));
  wchar_t text[64] = {0};
  ::GetWindowTextW(tip, text, 64);
  EXPECT_STREQ(text, L"比例");  // the frame's answer: the text after "\n"
  // This move belongs to the frame itself and not to one of its controls, so no tool lies under it
  // and the tip goes away.
  MSG off{f->m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  f->FilterToolTipMessage(&off);
  EXPECT_FALSE(::IsWindowVisible(tip));
}

// The enabled bit in the argument is ignored and replaced by the bar's own condition, while the
// other bits pass through. On a disabled bar, enabled with checked is stored as checked alone, and
// on an enabled bar a plain 0 is stored as enabled.
TEST_F(MainToolBarTest, SetButtonStateTakesTheEnabledBitFromTheBar) {
  struct Case {
    BOOL barEnabled;
    UINT given, stored;
  };
  const Case cases[] = {
      {TRUE, 0, TBSTATE_ENABLED},
      {TRUE, TBSTATE_CHECKED, TBSTATE_CHECKED | TBSTATE_ENABLED},
      {TRUE, TBSTATE_ENABLED | TBSTATE_PRESSED, TBSTATE_ENABLED | TBSTATE_PRESSED},
      {FALSE, TBSTATE_ENABLED, 0},
      {FALSE, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTATE_CHECKED},
      {FALSE, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << k.barEnabled << ", state " << k.given);
    // The bar's condition is set before the button's state, because SetButtonState reads it at the
    // time of the call.
    f->m_bar.EnableWindow(k.barEnabled);
    EXPECT_TRUE(f->m_bar.SetButtonState(ID_CMD_RUN, k.given));
    EXPECT_EQ(State(ID_CMD_RUN), k.stored);
  }
}

TEST_F(MainToolBarTest, CheckButtonChangesOnlyTheCheckedBit) {
  // The state is written through the control directly, which sets the exact starting bits. The
  // wrap bit is there as one that CheckButton has no reason to touch, so its loss would show.
  f->m_bar.GetToolBarCtrl().SetState(ID_CMD_STOP, TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_WRAP);
  EXPECT_EQ(f->m_bar.IsButtonChecked(ID_CMD_STOP), 1);
  f->m_bar.CheckButton(ID_CMD_STOP, FALSE);
  EXPECT_EQ(State(ID_CMD_STOP), (UINT)(TBSTATE_ENABLED | TBSTATE_WRAP));
  EXPECT_EQ(f->m_bar.IsButtonChecked(ID_CMD_STOP), 0);
  f->m_bar.CheckButton(ID_CMD_STOP, TRUE);
  EXPECT_EQ(State(ID_CMD_STOP), (UINT)(TBSTATE_ENABLED | TBSTATE_WRAP | TBSTATE_CHECKED));
  EXPECT_EQ(f->m_bar.IsButtonChecked(ID_CMD_STOP), 1);
}

// --- the tip window ----------------------------------------------------------------------------
CSize TextIn18(const wchar_t* face, const wchar_t* text) {
  LOGFONT lf{};
  // A negative height asks for characters 18 units high, without the extra leading a positive
  // value would include.
  lf.lfHeight = -18;
  // The face name has room for 32 characters. Copying at most 31 into the zeroed structure keeps
  // the terminator even for a longer name.
  wcsncpy(lf.lfFaceName, face, 31);
  CFont font;
  font.CreateFontIndirect(&lf);
  CClientDC dc(CWnd::GetDesktopWindow());
  CFont* old = dc.SelectObject(&font);
  CSize s = dc.GetTextExtent(text);
  // The old font is put back before the new one is destroyed, since a font must not be deleted
  // while it is selected into a device context.
  dc.SelectObject(old);
  return s;
}

TEST(TipWndTest, ShowsTheNameInItsOwnFaceEightPixelsLarger) {
  CTipWnd tip;
  ASSERT_TRUE(tip.Create(nullptr));
  EXPECT_EQ(tip.GetStyle() & (WS_POPUP | WS_BORDER), (DWORD)(WS_POPUP | WS_BORDER));
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.ShowTips(CPoint(120, 300), L"Arial");
  CSize text = TextIn18(L"Arial", L"Arial");
  CRect rc;
  tip.GetWindowRect(&rc);
  // The point given is the top left corner, and eight pixels are added to the text in each
  // direction. A text of 40 by 21 would give a window from (120, 300) to (168, 329).
  EXPECT_EQ(rc, CRect(120, 300, 120 + text.cx + 8, 300 + text.cy + 8))
      << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << " text " << text.cx << "x" << text.cy;
  EXPECT_TRUE(tip.IsWindowVisible());
  // the same text elsewhere: nothing moves
  tip.ShowTips(CPoint(500, 20), L"Arial");
  CRect again;
  tip.GetWindowRect(&again);
  EXPECT_EQ(again, rc);
  // it draws the name in that face on the info colour
  Rendered r;
  Render(tip.m_hWnd, r);
  auto drawn = Find(r, tip.m_hWnd, L"DrawText", L"Arial");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->face, L"Arial");
  EXPECT_EQ(drawn[0]->flags & (DT_CENTER | DT_VCENTER | DT_SINGLELINE), (UINT)(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  CRect client = InTop(tip.m_hWnd, tip.m_hWnd, true);
  // The sample lies just inside the corner, within the margin around the centred text, so it meets
  // background and not a letter.
  EXPECT_EQ(At(r.bmp, client.left + 1, client.top + 1), ::GetSysColor(COLOR_INFOBK));
  EXPECT_GT(Inked(r.bmp, client, ::GetSysColor(COLOR_INFOBK)), 20);
  // a new text moves and resizes it
  tip.ShowTips(CPoint(10, 10), L"Courier New");
  CSize other = TextIn18(L"Courier New", L"Courier New");
  tip.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(10, 10, 10 + other.cx + 8, 10 + other.cy + 8));
}

// --- the hover button --------------------------------------------------------------------------
class CButtonHost : public CFrameWnd {
 public:
  CHButton m_btn;
};

class HButtonTest : public ::testing::Test {
 protected:
  CFrameWnd* watched = nullptr;
  CButtonHost* f = nullptr;
  const UINT ID_LINK = 7320;
  void SetUp() override {
    f = OpenFrame<CButtonHost>(watched, L"Link", CRect(0, 0, 400, 300));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->m_btn.Create(L"&Open", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(100, 100, 200, 140), f, ID_LINK));
    // Messages left over from creation are handled here, so each test starts from a settled
    // button.
    ZkPumpMessages();
  }
  void TearDown() override { CloseFrame(watched); }
  // The text call of the last paint of the button.
  ZkDcRecord Painted() {
    Rendered r;
    Render(f->m_hWnd, r);
    auto v = Find(r, f->m_btn.m_hWnd, L"TextOut");
    // The last text call is the newest one if there were several. The record is returned as a copy
    // because the pointers lead into the local rendering, which ends with this function. If
    // nothing was drawn, an empty record comes back.
    return v.empty() ? ZkDcRecord() : *v.back();
  }
  CPoint Centre() {
    CRect rc;
    // The middle is worked out anew for each call, because the button changes its own size when it
    // paints.
    f->m_btn.GetClientRect(&rc);
    return rc.CenterPoint();
  }
};

TEST_F(HButtonTest, DefaultsAndSetters) {
  EXPECT_EQ(f->m_btn.GetUnderline(), 1);
  EXPECT_EQ(f->m_btn.GetBold(), 0);
  // A COLORREF stores blue in its highest colour byte, so this value is pure blue and not red.
  EXPECT_EQ(f->m_btn.GetTextColor(), (COLORREF)0xFF0000);
  EXPECT_EQ(f->m_btn.GetBkColor(), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(f->m_btn.GetIcon(), (HICON)NULL);
  EXPECT_EQ(f->m_btn.GetCursor(), (HCURSOR)NULL);
  f->m_btn.SetTextColor(RGB(1, 2, 3));
  f->m_btn.SetBkColor(RGB(4, 5, 6));
  f->m_btn.SetHoverTextColor(RGB(7, 8, 9));
  f->m_btn.SetUnderline(2);
  f->m_btn.SetBold(1);
  // This is a shared system cursor, so the test neither owns nor destroys it.
  HCURSOR hand = ::LoadCursor(NULL, IDC_HAND);
  f->m_btn.SetCursor(hand);
  EXPECT_EQ(f->m_btn.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(f->m_btn.GetBkColor(), RGB(4, 5, 6));
  EXPECT_EQ(f->m_btn.GetHoverTextColor(), RGB(7, 8, 9));
  EXPECT_EQ(f->m_btn.GetUnderline(), 2);
  EXPECT_EQ(f->m_btn.GetBold(), 1);
  EXPECT_EQ(f->m_btn.GetCursor(), hand);
  f->m_btn.SetToolTip(nullptr);  // nothing
  f->m_btn.SetToolTip(L"打开文件");
  // The button's cursor takes effect only when the pointer is over it, so the pointer is moved
  // there before the current cursor is read.
  ZkMouseMoveTo(f->m_btn.m_hWnd, Centre().x, Centre().y);
  EXPECT_EQ(::GetCursor(), hand);
}

TEST_F(HButtonTest, UnderlineAndBoldFollowTheModesAndTheMouse) {
  struct Case {
    int mode;
    bool before, hovering, after;  // drawn so: before the mouse came, over it, after it left
  };
  // Mode 0 leaves the effect off, 1 keeps it on, and 2 turns it on only while the pointer is over
  // the button. The last column shows that mode 2 goes back once the pointer leaves.
  const Case cases[] = {{0, false, false, false}, {1, true, true, true}, {2, false, true, false}};
  for (bool bold : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (bold ? "bold" : "underline") << " mode " << k.mode);
      // The attribute not being tested is held at 0, so the two cannot be mistaken for each other.
      f->m_btn.SetUnderline(bold ? 0 : k.mode);
      f->m_btn.SetBold(bold ? k.mode : 0);
      // The pointer starts on the frame, outside the button, so the first drawing is made without
      // hovering whatever the round before left behind.
      ZkMouseMoveTo(f->m_hWnd, 5, 5);
      // Each call paints the window again, so the answer reflects the state at that moment and not
      // an earlier drawing.
      auto drawn = [&] {
        ZkDcRecord r = Painted();
        return bold ? r.bold : r.underline;
      };
      EXPECT_EQ(drawn(), k.before);
      ZkMouseMoveTo(f->m_btn.m_hWnd, Centre().x, Centre().y);
      EXPECT_TRUE(f->m_btn.IsHovering());
      EXPECT_EQ(drawn(), k.hovering);
      ZkMouseMoveTo(f->m_hWnd, 5, 5);
      EXPECT_FALSE(f->m_btn.IsHovering());
      EXPECT_EQ(drawn(), k.after);
    }
  }
}

TEST_F(HButtonTest, TextWithoutAmpersandColoursAndTheSelfResize) {
  f->m_btn.SetHoverTextColor(RGB(200, 0, 0));
  // This first paint is also what makes the button fit itself to its text, so it has to come
  // before the size is checked below.
  ZkDcRecord r = Painted();
  EXPECT_EQ(r.text, L"Open");
  EXPECT_EQ(r.color, (COLORREF)0xFF0000);
  ZkMouseMoveTo(f->m_btn.m_hWnd, Centre().x, Centre().y);
  EXPECT_EQ(Painted().color, RGB(200, 0, 0));
  ZkMouseMoveTo(f->m_hWnd, 5, 5);
  // sized around the text, centre kept at (150, 120); a second paint moves nothing
  CRect placed = InClient(f, &f->m_btn);
  // The button was created from (100, 100) to (200, 140), whose middle is (150, 120). The fitting
  // shrinks it evenly about that point.
  EXPECT_EQ(placed.CenterPoint(), CPoint(150, 120));
  EXPECT_LT(placed.Height(), 40);
  // The button is painted once more to show that the fitting settles. If every paint shrank it
  // further, the rectangle would differ from the one saved above.
  Painted();
  EXPECT_EQ(InClient(f, &f->m_btn), placed);
  // disabled: grey text pixels
  f->m_btn.EnableWindow(FALSE);
  Rendered g;
  Render(f->m_hWnd, g);
  auto v = Find(g, f->m_btn.m_hWnd, L"TextOut");
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back()->color, RGB(128, 128, 128));
  // The pixels are counted inside the button's own rectangle in the picture, so colours elsewhere
  // in the frame do not matter.
  CRect area = InTop(f->m_hWnd, f->m_btn.m_hWnd);
  int grey = 0, blue = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      // The comparison adds 1 for a match and 0 otherwise. The recorded text colour alone would
      // not show that grey reached the picture, nor that no blue of the enabled text is left.
      grey += At(g.bmp, x, y) == RGB(128, 128, 128);
      blue += At(g.bmp, x, y) == (COLORREF)0xFF0000;
    }
  EXPECT_GT(grey, 5);
  EXPECT_EQ(blue, 0);
}

}  // namespace view_bars_test
