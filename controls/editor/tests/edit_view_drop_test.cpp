// Text dropped on the edit view through scripted drags: moves and copies
// inside the view (one Undo each), drops onto the dragged selection, text
// from another source, the drop indicator, scrolling near the edges, and a
// view that takes no drops.
#include <afxole.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor_view_fixture.h"

namespace editor_test {

// A view whose window already carries a drop target when the edit view
// registers its own.
class CPreRegisteredView : public CEditProbeView {
  // The frame creates this view from its runtime class, which needs dynamic creation.
  DECLARE_DYNCREATE(CPreRegisteredView)
 public:
  COleDropTarget m_foreign;
  // A window can have one drop target. With m_foreign registered first, the registration made
  // under the base OnCreate is refused, which is the state the last test needs.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    m_foreign.Register(this);
    return CEditProbeView::OnCreate(cs);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPreRegisteredView, CEditProbeView)
BEGIN_MESSAGE_MAP(CPreRegisteredView, CEditProbeView)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class EditViewDrop : public EditViewTest {
 protected:
  // OLE has to be running before a window can register as a drop target, so this comes ahead of
  // any Open.
  void SetUp() override {
    EditViewTest::SetUp();
    AfxOleInit();
  }
  HWND V() { return view->m_hWnd; }
  // The buffer's lines joined by '|'. The characters of a line may be null, so an empty string
  // stands in for them.
  std::string Text() {
    std::string s;
    for (int i = 0; i < buf.GetLineCount(); ++i) {
      if (i) s += '|';
      s.append(buf.GetLineChars(i) ? buf.GetLineChars(i) : "", buf.GetLineLength(i));
    }
    return s;
  }
  void Select(CPoint a, CPoint b) {
    view->SetAnchor(a);
    view->SetCursorPos(b);
    view->SetSelection(a, b);
  }
  // Presses on the selection at text position `from` and drags it along the steps.
  void DragOwnText(CPoint from, std::vector<ZkDragStep> steps) {
    ZkAdvanceAndPump(1000);  // no double click with the press before
    // The steps are laid down before the press: DoDragDrop returns only when the drag is over,
    // which leaves no later moment to supply them.
    ZkScriptDrag(steps);
    CPoint in = At(from.x, from.y);
    ZkMouseDown(V(), in.x, in.y);
    // Pressing inside the selection must arm a drag. A failed ASSERT leaves this helper only; the
    // calling test runs on.
    ASSERT_TRUE(view->PreparingToDrag());
    // Six pixels with the button down turn the armed press into a drag.
    ZkMouseMoveTo(V(), in.x + 6, in.y);
    ZkMouseUp(V(), in.x + 6, in.y);
  }
  // Drags CF_TEXT from a source outside the view along the steps.
  DROPEFFECT DragFromElsewhere(const char* text, std::vector<ZkDragStep> steps, CLIPFORMAT cf = CF_TEXT) {
    COleDataSource* ds = new COleDataSource;
    // CF_TEXT ends at a zero byte, so the terminator is copied as well.
    size_t n = std::strlen(text) + 1;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(::GlobalLock(h), text, n);
    ::GlobalUnlock(h);
    // The data source takes over the memory here, so it is not freed in this function.
    ds->CacheGlobalData(cf, h);
    ZkScriptDrag(steps);
    DROPEFFECT de = ds->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The source is reference counted and goes with its last reference; it is not deleted
    // directly.
    ds->InternalRelease();
    return de;
  }
};

// Dropping "one" at the end first gives "one twoone". A copy stops there with 7 to 10 selected; a
// move also deletes the first three bytes, which shifts the dropped word to 4 to 7. One Ctrl+Z has
// to bring back the text in both cases and leave nothing more to undo, so insertion and deletion
// form one group. That Undo also resets the text for the next case.
TEST_F(EditViewDrop, MovingAndCopyingInsideTheViewAreUndoneInOneStep) {
  struct Case {
    const char* name;
    DWORD keys;
    std::string expect;
    CPoint selStart, selEnd;
  };
  const Case cases[] = {
      {"without Ctrl the word moves", 0, " twoone", {4, 0}, {7, 0}},
      {"with Ctrl it is copied", MK_CONTROL, "one twoone", {7, 0}, {10, 0}},
  };
  SetText("one two");
  Open();
  ASSERT_TRUE(view->IsDropTargetRegistered());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select({0, 0}, {3, 0});
    CPoint end = At(7, 0);
    DragOwnText({1, 0}, {ZkDragMove(V(), end.x, end.y, c.keys), ZkDragDrop(V(), end.x, end.y, c.keys)});
    EXPECT_EQ(c.expect, Text());
    EXPECT_EQ(c.selStart, Sel0());
    EXPECT_EQ(c.selEnd, Sel1());
    EXPECT_FALSE(view->IsDropIndicatorShown());
    EXPECT_FALSE(buf.IsUndoGroup());
    ZkPressKey('Z', MK_CONTROL);
    EXPECT_EQ("one two", Text());
    EXPECT_FALSE(buf.CanUndo());
  }
  // A move to an earlier place: the deletion still takes the dragged text.
  Select({4, 0}, {7, 0});
  CPoint start = At(0, 0);
  // Inserting "two" at 0 gives "twoone two" and pushes the original from 4 up to 7. The deletion
  // has to follow it there to leave "twoone ".
  DragOwnText({5, 0}, {ZkDragMove(V(), start.x + 1, start.y), ZkDragDrop(V(), start.x + 1, start.y)});
  EXPECT_EQ("twoone ", Text());
  // Runs the view's update handler on a one-item menu and reads back the label it set in place of
  // "u".
  EXPECT_EQ(CString(L"&Undo Drag And Drop\tCtrl+Z"), [&] {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_EDIT_UNDO, L"u");
    CCmdUI ui;
    ui.m_nID = ID_EDIT_UNDO;
    ui.m_pMenu = &menu;
    ui.DoUpdate(view, FALSE);
    CString t;
    menu.GetMenuString(0, t, MF_BYPOSITION);
    return t;
  }());
}

// The drop lands at column 2, inside the selected 0 to 3. The selection collapses to that point,
// the cursor goes there, and no undo record is made.
TEST_F(EditViewDrop, DroppingOntoTheOwnSelectionChangesNoText) {
  SetText("one two");
  Open();
  Select({0, 0}, {3, 0});
  CPoint inside = At(2, 0);
  DragOwnText({1, 0}, {ZkDragMove(V(), inside.x, inside.y), ZkDragDrop(V(), inside.x + 1, inside.y)});
  EXPECT_EQ("one two", Text());
  EXPECT_EQ(CPoint(2, 0), Sel0());
  EXPECT_EQ(CPoint(2, 0), Sel1());
  EXPECT_EQ(CPoint(2, 0), view->GetCursorPos());
  EXPECT_FALSE(buf.CanUndo());
}

TEST_F(EditViewDrop, TextFromElsewhereIsInsertedAndSelected) {
  SetText("ab\rcd");
  Open();
  CPoint at = At(1, 1);
  EXPECT_EQ(DROPEFFECT_MOVE, DragFromElsewhere("X\xD6\xD0\r\nY", {ZkDragMove(V(), at.x, at.y), ZkDragDrop(V(), at.x, at.y)}));
  EXPECT_EQ("ab|cX\xD6\xD0|Yd", Text());
  EXPECT_EQ(CPoint(1, 1), Sel0());
  EXPECT_EQ(CPoint(1, 2), Sel1());
  EXPECT_EQ(CPoint(1, 2), view->GetCursorPos());
  EXPECT_EQ(DROPEFFECT_COPY, DragFromElsewhere("Z", {ZkDragMove(V(), at.x, at.y, MK_CONTROL),
                                                     ZkDragDrop(V(), at.x, at.y, MK_CONTROL)}));
  EXPECT_EQ("ab|cZX\xD6\xD0|Yd", Text());
  // Data without text is refused.
  EXPECT_EQ(DROPEFFECT_NONE, DragFromElsewhere("bits", {ZkDragMove(V(), at.x, at.y), ZkDragDrop(V(), at.x, at.y)},
                                               CF_BITMAP));
  EXPECT_EQ("ab|cZX\xD6\xD0|Yd", Text());
}

// Text dragged from another program ends its lines as that program does.
TEST_F(EditViewDrop, DroppedTextBreaksAtEveryKindOfLineEnd) {
  // The same three lines with different line ends; the last case mixes all three kinds.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"lf", "abc\ndef\n\xD6\xD0hi\n"},
      {"crlf", "abc\r\ndef\r\n\xD6\xD0hi\r\n"},
      {"cr", "abc\rdef\r\xD6\xD0hi\r"},
      {"mixed", "abc\r\ndef\n\xD6\xD0hi\r"},
  };
  SetText("<>");
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPoint at = At(1, 0);
    EXPECT_EQ(DROPEFFECT_MOVE, DragFromElsewhere(c.text, {ZkDragMove(V(), at.x, at.y), ZkDragDrop(V(), at.x, at.y)}));
    EXPECT_EQ("<abc|def|\xD6\xD0hi|>", Text());
    EXPECT_EQ(CPoint(1, 0), Sel0());
    EXPECT_EQ(CPoint(0, 3), Sel1());
    // One Undo takes the whole drop back, so each case starts from "<>".
    ZkPressKey('Z', MK_CONTROL);
    EXPECT_EQ("<>", Text());
  }
}

TEST_F(EditViewDrop, AReadOnlyViewOrOneWithoutDragAndDropTakesNothing) {
  SetText("ab");
  Open();
  CPoint at = At(1, 0);
  buf.SetReadOnly(TRUE);
  // Two moves, so that both entering the view and moving on within it are refused before the drop
  // is tried.
  EXPECT_EQ(DROPEFFECT_NONE, DragFromElsewhere("X", {ZkDragMove(V(), at.x, at.y), ZkDragMove(V(), at.x + 1, at.y),
                                                     ZkDragDrop(V(), at.x, at.y)}));
  EXPECT_FALSE(view->IsDropIndicatorShown());
  // Its own text can only be copied out.
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, view->GetDropEffect());
  buf.SetReadOnly(FALSE);
  EXPECT_EQ((DWORD)(DROPEFFECT_COPY | DROPEFFECT_MOVE), view->GetDropEffect());
  view->SetDisableDragAndDrop(TRUE);
  EXPECT_EQ(DROPEFFECT_NONE, DragFromElsewhere("X", {ZkDragMove(V(), at.x, at.y), ZkDragMove(V(), at.x + 1, at.y),
                                                     ZkDragDrop(V(), at.x, at.y)}));
  EXPECT_EQ("ab", Text());
  // The last drop goes to the same window and is taken, so the refusals above came from the two
  // settings.
  view->SetDisableDragAndDrop(FALSE);
  EXPECT_EQ(DROPEFFECT_MOVE, DragFromElsewhere("X", {ZkDragMove(V(), at.x, at.y), ZkDragDrop(V(), at.x, at.y)}));
  EXPECT_EQ("aXb", Text());
}

TEST_F(EditViewDrop, HoldingNearTheBottomScrollsOneLineANotification) {
  SetText(Lines(100));
  Open();
  CRect rc;
  view->GetClientRect(&rc);
  ASSERT_EQ(0, view->GetTopLine());
  // Three pixels above the bottom lies within the scrolling edge; the second drag below uses six,
  // which lies outside it.
  int y = rc.bottom - 3;
  std::vector<ZkDragStep> steps;
  for (int i = 0; i < 4; ++i) steps.push_back(ZkDragMove(V(), 200, y));  // enter, then three scrolls
  // Escape ends the drag without a drop, hence the effect of none and the unchanged line count at
  // the end.
  steps.push_back(ZkDragEscape());
  EXPECT_EQ(DROPEFFECT_NONE, DragFromElsewhere("X", steps));
  EXPECT_EQ(3, view->GetTopLine());
  // Six pixels above the bottom nothing scrolls.
  steps.assign(4, ZkDragMove(V(), 200, rc.bottom - 6));
  steps.push_back(ZkDragEscape());
  DragFromElsewhere("X", steps);
  EXPECT_EQ(3, view->GetTopLine());

  // Each notification: the indicator follows the point into the scrolled text.
  COleDropTarget* target = ZkDropTargetOf(V());
  ASSERT_NE(nullptr, target);
  // The target is called directly, outside a drag loop, so the state after each single
  // notification can be checked.
  target->OnDragScroll(view, 0, CPoint(200, y));
  EXPECT_EQ(4, view->GetTopLine());
  EXPECT_TRUE(view->IsDropIndicatorShown());
  // The drop line is the new top line plus the rows down to the point: with a line height of 16
  // and y at 197 that would be 4 + 12 = 16.
  EXPECT_EQ(4 + y / view->GetLineHeight(), view->GetDropPos().y);
  target->OnDragScroll(view, 0, CPoint(200, 2));  // near the top
  EXPECT_EQ(3, view->GetTopLine());
  target->OnDragLeave(view);
  EXPECT_FALSE(view->IsDropIndicatorShown());
  EXPECT_EQ(100, buf.GetLineCount());
}

// The long first line gives the view something to scroll sideways.
TEST_F(EditViewDrop, TheIndicatorIsAGreyCaretHiddenLeftOfTheFirstVisibleColumn) {
  SetText(std::string(200, 'x') + "\rshort");
  Open();
  view->SetCursorPos(CPoint(3, 1));
  COleDropTarget* target = ZkDropTargetOf(V());
  ASSERT_NE(nullptr, target);
  COleDataObject data;
  COleDataSource* ds = new COleDataSource;
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, 2);
  std::memcpy(::GlobalLock(h), "Q", 2);
  ::GlobalUnlock(h);
  ds->CacheGlobalData(CF_TEXT, h);
  // GetInterface adds no reference and FALSE leaves ownership with ds, so the InternalRelease at
  // the end is what frees the source. The data object is released before it because it points into
  // it.
  data.Attach((LPDATAOBJECT)ds->GetInterface(&IID_IDataObject), FALSE);

  CPoint p = At(5, 0);
  EXPECT_EQ(DROPEFFECT_MOVE, target->OnDragEnter(view, &data, 0, p));
  HWND owner = NULL;
  RECT rc;
  BOOL visible = FALSE;
  // The indicator is the window's system caret, so its shape and place are read from there: two
  // pixels wide, one line high, its left edge at the drop position.
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_EQ(V(), owner);
  EXPECT_TRUE(visible);
  EXPECT_EQ(2, rc.right - rc.left);
  EXPECT_EQ(view->GetLineHeight(), rc.bottom - rc.top);
  EXPECT_EQ(p.x, rc.left);
  EXPECT_EQ(CPoint(5, 0), view->GetDropPos());
  // Scrolled to the right, a point in the margin lies left of the first visible column.
  view->ScrollToChar(10);
  // x = 2 lies in the margin, which with column 10 scrolled to the left edge stands for a column
  // below 10. The caret is hidden, yet the drop position is still tracked.
  EXPECT_EQ(DROPEFFECT_COPY, target->OnDragOver(view, &data, MK_CONTROL, CPoint(2, p.y)));
  ASSERT_TRUE(ZkGetCaret(&owner, &rc, &visible));
  EXPECT_FALSE(visible);
  EXPECT_GT(10, view->GetDropPos().x);
  // Leaving puts the view's cursor back.
  target->OnDragLeave(view);
  EXPECT_FALSE(view->IsDropIndicatorShown());
  EXPECT_EQ(CPoint(3, 1), view->GetCursorPos());
  data.Release();
  ds->InternalRelease();
}

TEST_F(EditViewDrop, AViewWhoseRegistrationFailsWorksWithoutDrops) {
  SetText("ab");
  Open();
  // Saved now because V() goes through view, which is null by the time the handle is checked
  // again.
  HWND first = V();
  ASSERT_TRUE(view->IsDropTargetRegistered());
  EXPECT_NE(nullptr, ZkDropTargetOf(first));
  // Destroying the window revokes the target.
  watched->DestroyWindow();
  // Frame and view delete themselves with their windows, so neither pointer may be used after
  // this.
  watched = nullptr;
  view = nullptr;
  EXPECT_EQ(nullptr, ZkDropTargetOf(first));

  CFrameWnd* f = new CFrameWnd;
  ZkWatchFrame(f, &watched);
  CCreateContext ctx;
  // The frame reads the view class from this context while it is being created, so the context
  // must be filled in before Create.
  ctx.m_pNewViewClass = RUNTIME_CLASS(CPreRegisteredView);
  ASSERT_TRUE(f->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), NULL, NULL, 0, &ctx));
  auto* v = static_cast<CPreRegisteredView*>(f->GetDlgItem(AFX_IDW_PANE_FIRST));
  ASSERT_NE(nullptr, v);
  f->InitialUpdateFrame(NULL, TRUE);
  // Creation went through although the view's own registration was refused.
  EXPECT_FALSE(v->IsDropTargetRegistered());
  // With the foreign target gone the window has none left, which shows that the view did not add
  // one of its own.
  v->m_foreign.Revoke();
  EXPECT_EQ(nullptr, ZkDropTargetOf(v->m_hWnd));
  // Typing still works.
  v->SetFocus();
  ZkTypeText(L"z");
  // The new view works on the same buffer, so "ab" plus the typed z makes three bytes.
  EXPECT_EQ(3, buf.GetLineLength(0));
}

}  // namespace editor_test
