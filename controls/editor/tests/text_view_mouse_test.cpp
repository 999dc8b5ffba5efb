// The text view under the mouse, with synthetic input on the injectable
// clock: line, character and word selection, automatic scrolling while the
// button is held, clicks inside the selection, the right button and the
// mouse cursor; the clipboard in GBK and dragging the selection out.
#include <afxole.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "STDGlobeInfo.h"
#include "editor_view_fixture.h"

namespace editor_test {

namespace {


// Holds a modifier key around a piece of input.
struct Held {
  UINT vk;
  explicit Held(UINT k) : vk(k) { ZkKeyDown(vk); }
  ~Held() { ZkKeyUp(vk); }
};

}  // namespace

class TextViewMouse : public EditorViewTest {
 protected:
  HWND V() { return view->m_hWnd; }
  int Margin() { return 5; }
  int Mid(int line) { return line * view->GetLineHeight() + view->GetLineHeight() / 2; }
  void ExpectSelection(CPoint a, CPoint b) {
    EXPECT_EQ(a, Sel0());
    EXPECT_EQ(b, Sel1());
  }
};

TEST_F(TextViewMouse, MarginClicksSelectWholeLines) {
  SetText("aaa\rbbb\rccc\rddd");
  Open();
  // A click selects the clicked line with its break.
  ZkMouseDown(V(), Margin(), Mid(1));
  ExpectSelection({0, 1}, {0, 2});
  EXPECT_TRUE(view->DragSelecting());
  EXPECT_EQ(view, CWnd::GetCapture());
  ZkMouseUp(V(), Margin(), Mid(1));
  ExpectSelection({0, 1}, {0, 2});
  EXPECT_FALSE(view->DragSelecting());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  // The last line has no break: up to its end.
  ZkClick(V(), Margin(), Mid(3));
  ExpectSelection({0, 3}, {3, 3});
  // Shift+click below the anchor's line: from the line after the anchor's
  // line to the start of the clicked one while the button is down; lines
  // from the anchor's through the clicked one once it is let go.
  ZkClick(V(), Margin(), Mid(0));
  {
    Held shift(VK_SHIFT);
    ZkMouseDown(V(), Margin(), Mid(2));
    ExpectSelection({0, 1}, {0, 2});
    EXPECT_EQ(CPoint(0, 2), view->GetCursorPos());
    ZkMouseUp(V(), Margin(), Mid(2));
  }
  ExpectSelection({0, 0}, {0, 3});
  EXPECT_EQ(CPoint(0, 3), view->GetCursorPos());
  ZkAdvanceAndPump(1000);  // no double click
  // Dragging up through the margin from line 2 takes lines 1 and 2.
  ZkMouseDown(V(), Margin(), Mid(2));
  ZkMouseMoveTo(V(), Margin(), Mid(1));
  ExpectSelection({0, 1}, {0, 3});
  EXPECT_EQ(CPoint(0, 1), view->GetCursorPos());
  ZkMouseUp(V(), Margin(), Mid(1));
  // Ctrl+click selects everything.
  {
    Held ctrl(VK_CONTROL);
    ZkClick(V(), Margin(), Mid(1));
  }
  ExpectSelection({0, 0}, {3, 3});
  EXPECT_FALSE(view->DragSelecting());
}

TEST_F(TextViewMouse, CharacterAndWordSelections) {
  SetText("alpha beta gamma delta\rnext line");
  Open();
  // A click puts the cursor at the nearest boundary; a drag selects characters.
  int w = view->GetCharWidthW();
  CPoint p2 = At(2, 0);
  ZkMouseDown(V(), p2.x + w / 2 + 1, p2.y);  // right half of byte 2: boundary 3
  EXPECT_EQ(CPoint(3, 0), view->GetCursorPos());
  CPoint p8 = At(8, 0);
  ZkMouseMoveTo(V(), p8.x + 1, p8.y);
  ExpectSelection({3, 0}, {8, 0});
  ZkMouseUp(V(), p8.x + 1, p8.y);
  ExpectSelection({3, 0}, {8, 0});
  // Shift+click extends from the anchor.
  {
    Held shift(VK_SHIFT);
    CPoint at = At(1, 1);
    ZkClick(V(), at.x, at.y);
  }
  ExpectSelection({3, 0}, {1, 1});
  // Ctrl+click in a word and drag to another: both words whole and the text between.
  {
    Held ctrl(VK_CONTROL);
    CPoint a = At(2, 0), b = At(13, 0);
    ZkMouseDown(V(), a.x, a.y);
    ExpectSelection({0, 0}, {5, 0});
    ZkMouseMoveTo(V(), b.x, b.y);
    ExpectSelection({0, 0}, {16, 0});
    ZkMouseUp(V(), b.x, b.y);
    ExpectSelection({0, 0}, {16, 0});
    EXPECT_EQ(CPoint(16, 0), view->GetCursorPos());
    // And backwards, from delta to beta.
    CPoint c = At(19, 0), d = At(7, 0);
    ZkMouseDown(V(), c.x, c.y);
    ZkMouseMoveTo(V(), d.x, d.y);
    ZkMouseUp(V(), d.x, d.y);
    ExpectSelection({6, 0}, {22, 0});
  }
}

TEST_F(TextViewMouse, ADoubleClickSelectsAWordAndADragExtendsByWords) {
  SetText("alpha beta gamma delta");
  Open();
  CPoint b = At(7, 0), d = At(19, 0);
  ZkDoubleClick(V(), b.x, b.y);
  ExpectSelection({6, 0}, {10, 0});
  EXPECT_EQ(CPoint(10, 0), view->GetCursorPos());
  // Double click and hold, then drag: whole words.
  ZkAdvanceAndPump(1000);
  ZkClick(V(), b.x, b.y);
  ZkMouseDown(V(), b.x, b.y);
  EXPECT_TRUE(view->DragSelecting());
  ExpectSelection({6, 0}, {10, 0});
  ZkMouseMoveTo(V(), d.x, d.y);
  ExpectSelection({6, 0}, {22, 0});
  ZkMouseUp(V(), d.x, d.y);
  ExpectSelection({6, 0}, {22, 0});
  EXPECT_EQ(CPoint(22, 0), view->GetCursorPos());
}

TEST_F(TextViewMouse, HoldingTheButtonOutsideScrollsOnTheTimer) {
  SetText(Lines(100));
  Open();
  int h = view->GetLineHeight();
  CRect rc;
  view->GetClientRect(&rc);
  CPoint start = At(2, 1);
  ZkMouseDown(V(), start.x, start.y);
  ASSERT_TRUE(view->DragSelecting());
  // More than a line height below: three lines a tick.
  ZkMouseMoveTo(V(), start.x, rc.bottom + h + 2);
  EXPECT_EQ(0, view->GetTopLine());
  ZkAdvanceAndPump(100);
  EXPECT_EQ(3, view->GetTopLine());
  ZkAdvanceAndPump(100);
  EXPECT_EQ(6, view->GetTopLine());
  // Just below: one line a tick.
  ZkMouseMoveTo(V(), start.x, rc.bottom + 1);
  ZkAdvanceAndPump(100);
  EXPECT_EQ(7, view->GetTopLine());
  // The selection follows, from the anchor to the mouse.
  EXPECT_EQ(CPoint(2, 1), Sel0());
  EXPECT_EQ(view->ClientToText(CPoint(start.x + view->GetCharWidthW() / 2, rc.bottom + 1)), view->GetCursorPos());
  EXPECT_EQ(view->GetCursorPos(), Sel1());
  EXPECT_GE(view->GetCursorPos().y, 7 + view->GetScreenLines() - 1);
  // Above the window: one line, then three.
  ZkMouseMoveTo(V(), start.x, -1);
  ZkAdvanceAndPump(100);
  EXPECT_EQ(6, view->GetTopLine());
  ZkMouseMoveTo(V(), start.x, -h - 2);
  ZkAdvanceAndPump(100);
  EXPECT_EQ(3, view->GetTopLine());
  // Inside the window nothing scrolls; after the release the timer is gone.
  ZkMouseMoveTo(V(), start.x, start.y);
  ZkAdvanceAndPump(100);
  EXPECT_EQ(3, view->GetTopLine());
  ZkMouseMoveTo(V(), start.x, rc.bottom + h + 2);
  ZkMouseUp(V(), start.x, rc.bottom + h + 2);
  int top = view->GetTopLine();
  ZkAdvanceAndPump(300);
  EXPECT_EQ(top, view->GetTopLine());
  EXPECT_FALSE(view->DragSelecting());
}

TEST_F(TextViewMouse, LosingTheFocusEndsAMouseSelection) {
  SetText(Lines(100));
  Open();
  CPoint start = At(2, 1);
  ZkMouseDown(V(), start.x, start.y);
  ASSERT_TRUE(view->DragSelecting());
  FocusElsewhere();
  EXPECT_FALSE(view->DragSelecting());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  CRect rc;
  view->GetClientRect(&rc);
  ZkMouseMoveTo(V(), start.x, rc.bottom + 40);
  ZkAdvanceAndPump(300);
  EXPECT_EQ(0, view->GetTopLine());
  ZkMouseUp(V(), start.x, rc.bottom + 40);
}

TEST_F(TextViewMouse, AClickInsideTheSelectionReleasedWithoutMovingClearsIt) {
  SetText("abcdefgh");
  Open();
  CPoint a(1, 0), b(6, 0);
  view->SetSelection(a, b);
  CPoint at = At(3, 0);
  ZkMouseDown(V(), at.x, at.y);
  EXPECT_TRUE(view->PreparingToDrag());
  ExpectSelection({1, 0}, {6, 0});
  ZkMouseUp(V(), at.x, at.y);
  EXPECT_FALSE(view->PreparingToDrag());
  ExpectSelection({3, 0}, {3, 0});
  EXPECT_EQ(CPoint(3, 0), view->GetCursorPos());
  // With drag and drop disabled a click inside starts a new selection.
  view->SetSelection(a, b);
  view->SetDisableDragAndDrop(TRUE);
  ZkAdvanceAndPump(1000);
  ZkMouseDown(V(), at.x, at.y);
  EXPECT_FALSE(view->PreparingToDrag());
  EXPECT_TRUE(view->DragSelecting());
  ZkMouseUp(V(), at.x, at.y);
  ExpectSelection({3, 0}, {3, 0});
}

TEST_F(TextViewMouse, TheRightButtonMovesOnlyOutsideTheSelection) {
  CZkUiScript ui;
  SetText("abcdefgh\rij");
  Open();
  CPoint a(1, 0), b(4, 0);
  view->SetSelection(a, b);
  CPoint in = At(2, 0), out = At(1, 1);
  ZkClick(V(), in.x, in.y, ZkRight);
  ExpectSelection({1, 0}, {4, 0});
  ZkClick(V(), out.x, out.y, ZkRight);
  ExpectSelection({1, 1}, {1, 1});
  EXPECT_EQ(CPoint(1, 1), view->GetCursorPos());
  EXPECT_EQ(CPoint(1, 1), view->GetAnchor());
}

TEST_F(TextViewMouse, TheCursorTellsMarginTextAndSelection) {
  SetText("abcdefgh\rij");
  Open();
  HINSTANCE hCtrl = STDGlobeInfo()->m_hCtrlInstance;
  ASSERT_NE(nullptr, hCtrl);
  HCURSOR margin = ::LoadCursorW(hCtrl, MAKEINTRESOURCE(IDR_MARGIN_CURSOR));
  ASSERT_NE(nullptr, margin);
  HCURSOR beam = ::LoadCursorW(NULL, IDC_IBEAM), arrow = ::LoadCursorW(NULL, IDC_ARROW);
  CPoint a(1, 0), b(5, 0);
  view->SetSelection(a, b);
  CPoint text = At(6, 1), sel = At(2, 0);
  // The mouse moves there and the system asks the window for its cursor.
  auto Hover = [&](int x, int y) {
    ZkMouseMoveTo(V(), x, y);
    view->SendMessage(WM_SETCURSOR, (WPARAM)V(), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  };
  Hover(Margin(), Mid(0));
  EXPECT_EQ(margin, ::GetCursor());
  Hover(text.x, text.y);
  EXPECT_EQ(beam, ::GetCursor());
  Hover(sel.x + 1, sel.y);
  EXPECT_EQ(arrow, ::GetCursor());
  // Without drag and drop the cursor over the selection stays as it was.
  view->SetDisableDragAndDrop(TRUE);
  Hover(Margin(), Mid(0));
  Hover(sel.x + 1, sel.y);
  EXPECT_EQ(margin, ::GetCursor());
}

// --- the clipboard ------------------------------------------------------------------------------------
TEST_F(TextViewMouse, CopyPutsGbkTextOnTheClipboard) {
  // 中文 in GBK, then a second line.
  SetText("x\xD6\xD0\xCE\xC4y\rab");
  Open();
  CPoint a(1, 0), b(1, 1);
  view->SetSelection(a, b);
  ZkPressKey('C', MK_CONTROL);
  ASSERT_TRUE(view->TextInClipboard());
  ASSERT_TRUE(::OpenClipboard(NULL));
  HGLOBAL h = (HGLOBAL)::GetClipboardData(CF_TEXT);
  ASSERT_NE(nullptr, h);
  std::string bytes((const char*)::GlobalLock(h));
  ::GlobalUnlock(h);
  HGLOBAL hw = (HGLOBAL)::GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(nullptr, hw);
  std::wstring wide((const wchar_t*)::GlobalLock(hw));
  ::GlobalUnlock(hw);
  ::CloseClipboard();
  EXPECT_EQ("\xD6\xD0\xCE\xC4y\r\na", bytes);
  EXPECT_EQ(L"\u4E2D\u6587y\r\na", wide);
  CString back;
  ASSERT_TRUE(view->GetFromClipboard(back));
  EXPECT_EQ(CString(L"\u4E2D\u6587y\r\na"), back);

  // An empty selection leaves the clipboard as it was; so does Copy's command.
  CPoint c(2, 1);
  view->SetSelection(c, c);
  view->SendMessage(WM_COMMAND, ID_EDIT_COPY);
  ASSERT_TRUE(view->GetFromClipboard(back));
  EXPECT_EQ(CString(L"\u4E2D\u6587y\r\na"), back);
  EXPECT_FALSE(view->PutToClipboard(""));
  EXPECT_FALSE(view->PutToClipboard(nullptr));
  ASSERT_TRUE(view->GetFromClipboard(back));
  EXPECT_EQ(CString(L"\u4E2D\u6587y\r\na"), back);

  // The command is enabled only with a selection.
  struct Probe : CCmdUI {
    BOOL enabled = -1;
    void Enable(BOOL b) override { enabled = b; }
  } probe;
  probe.m_nID = ID_EDIT_COPY;
  probe.DoUpdate(view, FALSE);
  EXPECT_EQ(FALSE, probe.enabled);
  view->SetSelection(a, b);
  probe.DoUpdate(view, FALSE);
  EXPECT_EQ(TRUE, probe.enabled);
}

TEST_F(TextViewMouse, ASelectionEndPastTheTextIsCopiedUpToItsEdge) {
  SetText("ab\r\rcd");
  Open();
  CPoint a(1, 0), b(40, 1);  // an empty line keeps any x
  view->SetSelection(a, b);
  EXPECT_EQ(CPoint(40, 1), Sel1());
  view->Copy();
  CString back;
  ASSERT_TRUE(view->GetFromClipboard(back));
  EXPECT_EQ(CString(L"b\r\n"), back);
  CPoint c(0, 9), d(5, 12);  // lines past the last one
  view->SetSelection(c, d);
  HGLOBAL h = view->PrepareDragData();
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(std::string("cd"), std::string((const char*)::GlobalLock(h)));  // both past the end: the last line
  ::GlobalUnlock(h);
  ::GlobalFree(h);
}

TEST_F(TextViewMouse, ClipboardFailuresAnswerFalse) {
  SetText("abc");
  Open();
  // Another window holds the clipboard open.
  ASSERT_TRUE(::OpenClipboard(frame->m_hWnd));
  EXPECT_FALSE(view->PutToClipboard("abc"));
  CString text;
  EXPECT_FALSE(view->GetFromClipboard(text));
  ::CloseClipboard();
  // No text on it.
  ASSERT_TRUE(::OpenClipboard(NULL));
  ::EmptyClipboard();
  ::CloseClipboard();
  EXPECT_FALSE(view->TextInClipboard());
  EXPECT_FALSE(view->GetFromClipboard(text));
}

// --- dragging the selection out -----------------------------------------------------------------------
namespace {
struct Catcher : COleDropTarget {
  std::string got;
  int drops = 0;
  CCrystalTextView* source = nullptr;
  BOOL sourceDragging = FALSE;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
    ++drops;
    sourceDragging = source && source->IsDraggingText();
    HGLOBAL h = data->GetGlobalData(CF_TEXT);
    if (!h) return FALSE;
    got = (const char*)::GlobalLock(h);
    ::GlobalUnlock(h);
    ::GlobalFree(h);
    return TRUE;
  }
};

}  // namespace

TEST_F(TextViewMouse, DraggingTheSelectionDeliversItsTextAndClosesTheUndoGroup) {
  AfxOleInit();
  SetText("one \xD6\xD0 two\rthree");
  Open();
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), L"target", WS_POPUP | WS_VISIBLE, CRect(600, 0, 800, 200),
                              NULL, 0));
  Catcher catcher;
  catcher.source = view;
  ASSERT_TRUE(catcher.Register(&target));

  CPoint a(4, 0), b(2, 1);
  view->SetSelection(a, b);
  HGLOBAL data = view->PrepareDragData();
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(std::string("\xD6\xD0 two\r\nth"), std::string((const char*)::GlobalLock(data)));
  ::GlobalUnlock(data);
  ::GlobalFree(data);
  EXPECT_EQ(CPoint(4, 0), view->DraggedBegin());
  EXPECT_EQ(CPoint(2, 1), view->DraggedEnd());

  ZkScriptDrag({ZkDragMove(target.m_hWnd, 10, 10), ZkDragDrop(target.m_hWnd, 20, 20)});
  CPoint in = At(5, 0);
  ZkMouseDown(V(), in.x, in.y);
  ASSERT_TRUE(view->PreparingToDrag());
  ZkMouseMoveTo(V(), in.x + 12, in.y + 3);
  EXPECT_EQ(1, catcher.drops);
  EXPECT_EQ("\xD6\xD0 two\r\nth", catcher.got);
  EXPECT_TRUE(catcher.sourceDragging);
  EXPECT_FALSE(view->IsDraggingText());
  EXPECT_FALSE(view->PreparingToDrag());
  EXPECT_FALSE(buf.IsUndoGroup());
  ZkMouseUp(V(), in.x + 12, in.y + 3);
  // The selection stays; a copy moves nothing.
  ExpectSelection({4, 0}, {2, 1});
  EXPECT_EQ(2, buf.GetLineCount());

  // An empty selection gives no data and starts no drag.
  CPoint c(1, 0);
  view->SetSelection(c, c);
  EXPECT_EQ(nullptr, view->PrepareDragData());
  catcher.Revoke();
  target.DestroyWindow();
}

}  // namespace editor_test
