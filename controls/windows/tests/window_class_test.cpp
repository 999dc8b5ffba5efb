// Window classes, the slider bar's drawing, bytes out of an automation value
// and downloads through the library's download dialog.
#include <gtest/gtest.h>

#include <afxext.h>
#include <afxwin.h>
#include <oleauto.h>
#include <wndbars.h>

#include <loopback_server.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CtrlDll.h"
#include "WndOpr.h"
#include "ctrl_test_util.h"
#include "kits_prompts.h"

namespace wnd_class_test {

// CView leaves OnDraw pure virtual, so this empty override is what allows an instance to exist. A
// CView deletes itself once its window has been destroyed, which is why the test creates it with
// new and holds it by a plain pointer.
class CClassView : public CView {
 protected:
  void OnDraw(CDC*) override {}
};

// A child that paints itself in one colour.
class CColourWnd : public CWnd {
 public:
  explicit CColourWnd(COLORREF c) : colour(c) {}
  COLORREF colour;
  // CPaintDC calls BeginPaint and EndPaint, which validate the update region; without it WM_PAINT
  // would keep coming back. Filling the whole client area lets a pixel test tell this child from
  // its neighbours by colour.
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, colour);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

struct Top {
  CWnd wnd;
  // A constructor cannot use the ASSERT macros because they return from the function, so a failed
  // creation is recorded here and the test goes on until its own checks on the child windows.
  explicit Top(DWORD style = WS_POPUP | WS_VISIBLE, CRect r = CRect(0, 0, 300, 200)) {
    EXPECT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), L"top", style, r, nullptr, 0));
  }
  // The check lets a test destroy the window itself beforehand. Locals declared after a Top are
  // destroyed before it, so child objects on the stack go while their parent window still exists.
  ~Top() {
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
  }
};

// One window of each kind is built first, then the same handles run through the class name
// functions. Most are children of top and go with it.
TEST(WindowClasses, ClassNamesOfControlsDialogsAndFrameworkWindows) {
  Top top;
  CButton button;
  ASSERT_TRUE(button.Create(L"b", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &top.wnd, 1));
  CClassView* view = new CClassView;
  ASSERT_TRUE(view->Create(nullptr, L"v", WS_CHILD, CRect(0, 0, 50, 50), &top.wnd, 2, nullptr));
  // Frame windows delete themselves like views, so this pointer is not deleted. It has no parent
  // to take it down, hence the explicit DestroyWindow at the end of the test.
  CMDIFrameWnd* mdi = new CMDIFrameWnd;
  ASSERT_TRUE(mdi->Create(nullptr, L"mdi", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  CCheckListBox check;
  // A CCheckListBox draws its own check marks, so it has to be created with an owner-draw style
  // and LBS_HASSTRINGS.
  ASSERT_TRUE(check.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 50, 50), &top.wnd, 3));
  CListBox plainList;
  ASSERT_TRUE(plainList.Create(WS_CHILD, CRect(0, 0, 50, 50), &top.wnd, 4));
  CWnd plain;
  ASSERT_TRUE(plain.Create(nullptr, L"w", WS_CHILD, CRect(0, 0, 10, 10), &top.wnd, 5));
  // Made through the bare API call, so no CWnd object is attached to this handle. It shows that
  // the Mfc names come from the attached object and not from the look of the window class name.
  HWND bare = CreateWindowExW(0, L"AfxWnd", L"bare", WS_CHILD, 0, 0, 10, 10, top.wnd.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_TRUE(bare);
  HWND rich = CreateWindowExW(0, L"RichEdit50W", L"", WS_CHILD, 0, 0, 10, 10, top.wnd.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_TRUE(rich);
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 10, 10, top.wnd.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit);

  // With an MFC object attached the result depends on the kind of object: a frame gives
  // MfcFrameMDI, a view MfcView, and a kind that is not listed falls back to MfcWnd. Known
  // controls keep a control name even though a CWnd is attached, and a handle without an object
  // gives its window class in lower case.
  const struct {
    const char* what;
    HWND hWnd;
    const wchar_t* classEx;
  } exNames[] = {
      {"push button", button.m_hWnd, L"button"},
      {"view", view->m_hWnd, L"MfcView"},
      {"MDI frame", mdi->m_hWnd, L"MfcFrameMDI"},
      {"check list box", check.m_hWnd, L"CheckListBox"},
      {"plain list box", plainList.m_hWnd, L"listbox"},
      {"framework window of no listed kind", plain.m_hWnd, L"MfcWnd"},
      {"afx window without an object", bare, L"afxwnd"},
      {"null handle", nullptr, L""},
  };
  for (auto& c : exNames) EXPECT_STREQ((LPCTSTR)CWndOpr::GetClassEx(c.hWnd), c.classEx) << c.what;
  EXPECT_STREQ((LPCTSTR)CWndOpr::GetClass(rich), L"richedit50w");

  // A more general name also matches: MfcFrameMDI counts as MfcFrame because it begins with it,
  // and case does not matter there. MfcWnd is a case of its own, true for windows with a framework
  // object and compared with its exact case, so mfcwnd fails.
  const struct {
    const char* what;
    HWND hWnd;
    const wchar_t* asked;
    int expected;
  } isEx[] = {
      {"MDI frame is a frame", mdi->m_hWnd, L"MfcFrame", TRUE},
      {"MDI frame is no view", mdi->m_hWnd, L"MfcView", FALSE},
      {"MDI frame, any case", mdi->m_hWnd, L"mfcframemdi", TRUE},
      {"every framework window is one", view->m_hWnd, L"MfcWnd", TRUE},
      {"the name is compared exactly", view->m_hWnd, L"mfcwnd", FALSE},
      {"view", view->m_hWnd, L"MfcView", TRUE},
      {"bare afx window is no framework window", bare, L"MfcWnd", FALSE},
      {"button", button.m_hWnd, L"BUTTON", TRUE},
      {"null handle", nullptr, L"", FALSE},
  };
  for (auto& c : isEx) EXPECT_EQ(CWndOpr::IsClassEx(c.hWnd, c.asked), c.expected) << c.what;

  // The string overload takes the actual class first and the asked one second. The actual name may
  // be longer than the asked one but not shorter, as the next line shows with the long name asked
  // for.
  EXPECT_TRUE(CWndOpr::IsClassEx(CString(L"MfcFrameMiniDock"), CString(L"mfcframe")));
  EXPECT_FALSE(CWndOpr::IsClassEx(CString(L"MfcFrame"), CString(L"MfcFrameMDI")));
  EXPECT_TRUE(CWndOpr::IsClass(button.m_hWnd, L"BUTTON"));
  EXPECT_FALSE(CWndOpr::IsClass(nullptr, L""));
  EXPECT_TRUE(CWndOpr::IsControlClass(CString(L"BUTTON")));
  // Shell view windows count as controls here as well, and the comparison ignores case.
  EXPECT_TRUE(CWndOpr::IsControlClass(CString(L"shelldll_defview")));
  EXPECT_FALSE(CWndOpr::IsControlClass(CString(L"#32770")));
  // A rich edit window is not in the list of control classes, although IsEditControl accepts it
  // below.
  EXPECT_FALSE(CWndOpr::IsControlClass(CString(L"RichEdit50W")));
  EXPECT_TRUE(CWndOpr::IsControlClass(button.m_hWnd));
  // The cast chooses the HWND overload, since the function also has one taking a CString.
  EXPECT_FALSE(CWndOpr::IsControlClass((HWND) nullptr));
  EXPECT_TRUE(CWndOpr::IsEditControl(rich));
  EXPECT_TRUE(CWndOpr::IsRichEditControl(rich));
  EXPECT_TRUE(CWndOpr::IsEditControl(edit));
  EXPECT_FALSE(CWndOpr::IsRichEditControl(edit));
  EXPECT_FALSE(CWndOpr::IsEditControl(button.m_hWnd));
  EXPECT_FALSE(CWndOpr::IsEditControl(nullptr));
  EXPECT_FALSE(CWndOpr::IsDialog(top.wnd.m_hWnd));
  mdi->DestroyWindow();
}

// The window is created straight from the system's dialog class, without a template or a CDialog
// object, so the class name alone decides the answer.
TEST(WindowClasses, DialogIsTheDialogClass) {
  HWND dlg = CreateWindowExW(0, L"#32770", L"d", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(CWndOpr::IsDialog(dlg));
  EXPECT_FALSE(CWndOpr::IsControlClass(dlg));
  DestroyWindow(dlg);
}

// A memory DC over a white bitmap of the given size.
struct MemDC {
  CDC dc;
  CBitmap bmp;
  // The bitmap the DC held before ours, kept so the destructor can put it back.
  CBitmap* old = nullptr;
  MemDC(int cx, int cy) {
    dc.CreateCompatibleDC(nullptr);
    CDC* screen = CDC::FromHandle(dc.m_hDC);
    bmp.CreateCompatibleBitmap(screen, cx, cy);
    // The bitmap has to be selected before the fill, because a memory DC draws into whatever
    // bitmap it holds.
    old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
  }
  // GDI does not delete a bitmap that is still selected into a DC. This body runs before the
  // members are destroyed, so bmp is free by then.
  ~MemDC() { dc.SelectObject(old); }
};

TEST(SliderDrawing, TransitionColourSteps) {
  // The offset step * inc is truncated first and then added or subtracted. Down from 255 by 1 *
  // 25.5 takes off 25 and gives 230, not 229; up from 0 by 3 * 25.5 = 76.5 gives 76. The result is
  // then cut to a byte: 250 + 8 = 258 becomes 2.
  const struct {
    BYTE start, end;
    int step;
    float inc;
    BYTE expected;
  } cases[] = {
      {255, 0, 1, 25.5f, 230},   // down, truncated
      {0, 255, 3, 25.5f, 76},    // up
      {9, 9, 5, 3.0f, 9},        // equal ends: the end
      {250, 255, 2, 4.0f, 2},    // past 255: wraps as a byte
      {3, 0, 2, 4.0f, 251},      // below 0: wraps as well
      {0, 200, 3, 0.1f, 0},      // 0.3 truncates to nothing
      {255, 0, 10, 25.5f, 0},    // the far end
  };
  for (auto& c : cases)
    EXPECT_EQ(CWndOpr::TransitionColor(c.start, c.end, c.step, c.inc), c.expected)
        << int(c.start) << "->" << int(c.end) << " step " << c.step;
}

TEST(SliderDrawing, GradientFromBottomOrRightEdge) {
  for (int direction : {1, 0}) {
    MemDC m(40, 30);
    // Direction 1 steps over the height and 0 over the width, so the rectangle is turned to make
    // that side 10 pixels long in both passes.
    CRect r = direction ? CRect(5, 5, 25, 15) : CRect(5, 5, 15, 25);  // ten steps either way
    ZkDcSetRecording(m.dc.m_hDC, TRUE);
    CWndOpr::GradientFill(&m.dc, r, RGB(0, 0, 0), RGB(255, 255, 255), direction);
    std::vector<ZkDcRecord> recs = ZkDcRecords(m.dc.m_hDC);
    std::vector<ZkDcRecord> lines;
    // Other recorded operations are skipped, so the count below is that of the gradient's lines.
    for (auto& rec : recs)
      if (rec.op == L"LineTo") lines.push_back(rec);
    ASSERT_EQ(lines.size(), 10u) << direction;
    // The colours run from the second argument towards the first. Ten steps over 255 are 25.5
    // each, so the first line is 255 - 25 = 230 and the tenth 255 - 255 = 0. Pure white is not
    // drawn.
    EXPECT_EQ(lines.front().color, RGB(230, 230, 230)) << direction;
    EXPECT_EQ(lines.back().color, RGB(0, 0, 0)) << direction;
    if (direction) {
      EXPECT_EQ(m.dc.GetPixel(10, 14), RGB(230, 230, 230));  // next to the bottom edge
      EXPECT_EQ(m.dc.GetPixel(10, 5), RGB(0, 0, 0));         // the top line
      EXPECT_EQ(m.dc.GetPixel(10, 15), RGB(255, 255, 255));  // nothing below
    } else {
      EXPECT_EQ(m.dc.GetPixel(14, 10), RGB(230, 230, 230));
      EXPECT_EQ(m.dc.GetPixel(5, 10), RGB(0, 0, 0));
      EXPECT_EQ(m.dc.GetPixel(15, 10), RGB(255, 255, 255));
    }
  }
  MemDC m(10, 10);
  ZkDcSetRecording(m.dc.m_hDC, TRUE);
  CWndOpr::GradientFill(&m.dc, CRect(2, 2, 8, 2), RGB(0, 0, 0), RGB(9, 9, 9), 1);  // no height, no lines
  EXPECT_TRUE(ZkDcRecords(m.dc.m_hDC).empty());
}

// Draws the same title with each placement flag and compares the recorded rectangles, so the test
// does not depend on the font's actual size.
TEST(SliderDrawing, VerticalTextPlacement) {
  MemDC m(60, 240);
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, L"Sans"));
  m.dc.SelectObject(&font);
  const CRect r(10, 20, 40, 220);
  // Indexed by the flag value itself, so the flags must stay 0, 1 and 2.
  CRect drawn[3];
  for (DWORD flags : {0u, 1u, 2u}) {
    ZkDcSetRecording(m.dc.m_hDC, TRUE);
    EXPECT_EQ(CWndOpr::DrawVerticalText(&m.dc, r, L"Title", flags), 1);
    std::vector<ZkDcRecord> recs = ZkDcRecords(m.dc.m_hDC);
    ZkDcSetRecording(m.dc.m_hDC, FALSE);
    auto it = std::find_if(recs.begin(), recs.end(), [](const ZkDcRecord& x) { return x.op == L"DrawText"; });
    ASSERT_NE(it, recs.end());
    EXPECT_EQ(it->text, L"Title");
    // The mask leaves other flags free; these three have to be present.
    EXPECT_EQ(it->flags & (DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS), UINT(DT_SINGLELINE | DT_BOTTOM | DT_END_ELLIPSIS));
    drawn[flags] = it->rect;
    EXPECT_EQ(drawn[flags].top, 0) << flags;
  }
  // Back out the text's extent from the plain placement, then check the others.
  int th = drawn[0].bottom - r.bottom;
  // Flag 2 moves the bottom by the text length less the rectangle's height, so adding the height
  // back gives the text length.
  int tw = drawn[2].bottom - drawn[0].bottom + r.Height();
  ASSERT_GT(th, 0);
  ASSERT_GT(tw, 0);
  for (auto& d : drawn) EXPECT_EQ(d.left, r.left + (r.Width() - th) / 2);
  // Flag 1 moves half as far as flag 2. For a text 40 long in a height of 200, flag 2 shifts by 40
  // - 200 = -160 and flag 1 by -80, which centres it.
  EXPECT_EQ(drawn[1].bottom - drawn[0].bottom, (tw - r.Height()) / 2);
  // the font and background mode are back as they were
  EXPECT_EQ(m.dc.GetCurrentFont()->GetSafeHandle(), font.GetSafeHandle());
  // OPAQUE is the mode a new DC starts with, so the call has to undo any change to it.
  EXPECT_EQ(m.dc.GetBkMode(), OPAQUE);

  CDC none;  // no device context, no font
  EXPECT_EQ(CWndOpr::DrawVerticalText(&none, r, L"Title", 0), 0);
}

TEST(SliderDrawing, VerticalTextInkRunsUpwards) {
  MemDC m(40, 200);
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, L"Sans"));
  m.dc.SelectObject(&font);
  ASSERT_EQ(CWndOpr::DrawVerticalText(&m.dc, CRect(0, 0, 40, 200), L"Vertical", 1), 1);
  // The starting values lie outside the 40 by 200 bitmap, so the first inked pixel replaces each
  // of them. If nothing was drawn maxX stays -1, which the assertion after the loops catches.
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 40; ++x)
      if (m.dc.GetPixel(x, y) != RGB(255, 255, 255)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no ink";
  // Text laid along the height gives a box much taller than it is wide; horizontal text would fail
  // this.
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));
}

TEST(SliderDrawing, WindowBitmapHoldsTheChildrenAndKeepsTheScrollBars) {
  // A popup without a border has a client area as large as the window once the scroll bars are
  // gone, hence the 200 by 150 expected below.
  Top top(WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CRect(0, 0, 200, 150));
  CColourWnd red(RGB(255, 0, 0)), blue(RGB(0, 0, 255));
  ASSERT_TRUE(red.Create(nullptr, L"r", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &top.wnd, 1));
  ASSERT_TRUE(blue.Create(nullptr, L"b", WS_CHILD | WS_VISIBLE, CRect(100, 80, 180, 140), &top.wnd, 2));
  CBitmap bmp;
  CWndOpr::GetWindowBitmap(&top.wnd, &bmp);
  ASSERT_TRUE(bmp.GetSafeHandle());
  BITMAP info{};
  bmp.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 200);  // the client area with the scroll bars hidden
  EXPECT_EQ(info.bmHeight, 150);
  EXPECT_TRUE(top.wnd.GetStyle() & WS_HSCROLL);
  EXPECT_TRUE(top.wnd.GetStyle() & WS_VSCROLL);
  CRect client;
  top.wnd.GetClientRect(&client);
  // A narrower client area means the vertical bar takes up room again, which the style bits alone
  // would not prove.
  EXPECT_LT(client.Width(), 200);  // shown again
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap* old = mem.SelectObject(&bmp);
  // (30, 20) lies inside the red child at (10, 10)-(60, 40) and (170, 130) inside the blue one at
  // (100, 80)-(180, 140), so both children were painted at their own offsets. (80, 60) lies
  // between them.
  EXPECT_EQ(mem.GetPixel(30, 20), RGB(255, 0, 0));
  EXPECT_EQ(mem.GetPixel(170, 130), RGB(0, 0, 255));
  EXPECT_NE(mem.GetPixel(80, 60), RGB(255, 0, 0));
  mem.SelectObject(old);
}

TEST(AutomationBytes, OnlyAOneDimensionalByteArrayIsRead) {
  // Filled beforehand so that a refused value can be seen to leave the contents alone.
  CByteArray ar;
  ar.Add(7);
  ar.Add(8);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_NULL;
  EXPECT_EQ(CWndOpr::Variant2ByteArray(v, ar), 0);
  ASSERT_EQ(ar.GetSize(), 2);
  EXPECT_EQ(ar[1], 8);

  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 5);
  BYTE* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, (void**)&data), S_OK);
  for (int i = 0; i < 5; ++i) data[i] = BYTE(10 * i + 1);
  // The lock has to be released before the value is handed over, as a locked array cannot be
  // destroyed.
  SafeArrayUnaccessData(psa);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = psa;
  EXPECT_EQ(CWndOpr::Variant2ByteArray(v, ar), 1);  // takes the array with it
  ASSERT_EQ(ar.GetSize(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ar[i], 10 * i + 1);

  // Other kinds are refused, the array untouched.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"not bytes");
  EXPECT_EQ(CWndOpr::Variant2ByteArray(text, ar), 0);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 5;
  EXPECT_EQ(CWndOpr::Variant2ByteArray(number, ar), 0);
  // Two dimensions of 2 and 3 elements, both starting at 0: the element type is right and the
  // shape is wrong. The longs further down are the reverse, one dimension of the wrong type.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
  VARIANT square;
  VariantInit(&square);
  square.vt = VT_ARRAY | VT_UI1;
  square.parray = SafeArrayCreate(VT_UI1, 2, bounds);
  EXPECT_EQ(CWndOpr::Variant2ByteArray(square, ar), 0);
  VARIANT longs;
  VariantInit(&longs);
  longs.vt = VT_ARRAY | VT_I4;
  longs.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  EXPECT_EQ(CWndOpr::Variant2ByteArray(longs, ar), 0);
  EXPECT_EQ(ar.GetSize(), 5);
}

TEST(StoreDownload, DownloadsThroughTheLibrarysDialog) {
  // Two fixed answers: one path yields a small body, the other a 404 whose body must not end up in
  // a file.
  LoopbackServer server({{"/store/a.zip", LoopbackServer::Ok("PK-package")},
                         {"/gone", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\nno!"}});
  ASSERT_TRUE(server.ok());
  ctrl_test::TempDir dir;
  HINSTANCE before = AfxGetResourceHandle();
  HINSTANCE during = nullptr;
  {
    // Nobody cancels; the resource handle is noted while the dialog runs.
    ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
      // The handle can be seen from inside the call only here, while the dialog is up.
      if (p.kind == ZkPromptKind::Dialog) during = AfxGetResourceHandle();
      return ZkAnswer{p.defaultId ? p.defaultId : IDCANCEL, L""};
    });
    EXPECT_EQ(CWndOpr::DownLoadFile(server.url("/store/a.zip").c_str(), dir.W("a.zip"), L"", L"pw"), 1);
    // The lambda captures locals by reference, so the earlier answerer is put back before they go
    // out of scope.
    ZkSetAnswerer(prev);
  }
  EXPECT_EQ(ctrl_test::ReadFile(dir / "a.zip"), "PK-package");
  // Dialog templates are looked up through the resource handle, so it has to point at the library
  // while its dialog is created and return to the caller's value afterwards.
  EXPECT_EQ(during, DunmorrowInstance());
  EXPECT_EQ(AfxGetResourceHandle(), before);
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().back().find("Authorization"), std::string::npos);  // no user, no credentials

  {
    kits_test::Prompts prompts;
    prompts.Answer(IDOK);
    EXPECT_EQ(CWndOpr::DownLoadFile(server.url("/gone").c_str(), dir.W("gone.zip"), L"", L""), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.zip"));
  }
  {
    kits_test::Prompts prompts;
    prompts.Answer(IDOK);
    // Counted beforehand so that an unchanged count proves the refusal came before anything was
    // sent.
    size_t sent = server.requests().size();
    EXPECT_EQ(CWndOpr::DownLoadFile(server.url("/store/a.zip").c_str(), dir.W("b.zip"), L"admin", L"secret"), 0);
    const ZkPrompt* box = prompts.Last(ZkPromptKind::MessageBox);
    // An assertion, since the pointer is used on the next line.
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text.find(L"HTTPS"), std::wstring::npos);
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.zip"));
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

}  // namespace wnd_class_test
