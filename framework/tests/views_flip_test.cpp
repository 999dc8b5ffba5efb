// Flips in the table design view: a run of flips, each one undo step, undone
// and redone exactly, also once the grid's list of kept steps has grown
// (and moved its steps) several times; a kept table part moved whole.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <vector>

#include "GridCtrl.h"
#include "GridDefs.h"
#include "JImage.h"
#include "TablePartParam.h"
#include "ViewTable.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_flip_test {

// A 5 x 4 table of texts of several heights, a picture cell, a formula and
// merges across and down.
CTableParam Mixed() {
  CTableParam t;
  t.nRow = 5;
  t.nCol = 4;
  for (int r = 0; r < 5; r++) t.arRowHeight.Add(8 + r);
  for (int c = 0; c < 4; c++) t.arColWidth.Add(20 + 3 * c);
  t.ReviseParam();
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 4; c++) {
      sCellText* cell = t.GetItemPtr(r, c);
      cell->sText.Format(L"%d,%d", r, c);
      cell->dTextHeight = 2.5 + (r + c) % 3;
      cell->m_nHAlign = c % 3;
      cell->m_nVAlign = r % 3;
    }
  sCellText* picture = t.GetItemPtr(3, 1);
  picture->sText.Empty();
  picture->nKind = GVK_IMAGE;
  picture->m_sName = L"pic";
  picture->m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(10, 5)));
  t.GetItemPtr(4, 3)->nKind = GVK_FORMULA;
  t.arHorUnion.Add(sUnion(0, 1, 2));  // row 0, columns 1..2
  t.arVerUnion.Add(sUnion(0, 2, 4));  // column 0, rows 2..4
  return t;
}

class Flips : public frametest::StagedTree {
 protected:
  CFrameWnd* frame = nullptr;
  HWND hFrame = nullptr;
  CViewTable* view = nullptr;

  void SetUp() override {
    StagedTree::SetUp();
    ZkResetInput();
    frame = new CFrameWnd;
    view = views_grid_util::OpenInFrame<CViewTable>(frame, L"Table", CRect(0, 0, 800, 600),
                                                    [](CViewTable* v) { v->m_Table = Mixed(); });
    ASSERT_NE(view, nullptr);
    hFrame = frame->m_hWnd;
  }
  void TearDown() override {
    if (hFrame && ::IsWindow(hFrame)) ::DestroyWindow(hFrame);
    ZkResetInput();
    StagedTree::TearDown();
  }
  CGridCtrl* Grid() { return view->GetGrid(); }
  CTableParam Table() {
    CTableParam t;
    view->UpdateDataFromView(t);
    return t;
  }
  void Command(UINT id) {
    view->SendMessage(WM_COMMAND, id, 0);
    ZkPumpMessages();
  }
  // What the grid shows beyond the table model: merges and cell kinds.
  std::vector<int> Shape() {
    std::vector<int> out;
    for (int r = 1; r < Grid()->GetRowCount(); r++)
      for (int c = 1; c < Grid()->GetColumnCount(); c++) {
        CGridCellBase* cell = Grid()->GetCell(r, c);
        out.push_back(cell->IsMerged() ? 1 : 0);
        out.push_back(cell->GetType());
      }
    return out;
  }
};

TEST_F(Flips, EachFlipUndoesAndRedoesExactly) {
  struct Step {
    UINT command;  // 32949 across, 32951 down
    int r1, c1, r2, c2;
  } const steps[] = {
      {32949, 1, 1, 1, 1}, {32951, 2, 2, 2, 2}, {32949, 2, 1, 4, 3}, {32951, 1, 2, 5, 4},
      {32949, 1, 1, 5, 4}, {32951, 3, 3, 3, 3}, {32949, 4, 4, 4, 4}, {32951, 1, 1, 2, 2},
      {32949, 1, 3, 5, 4}, {32951, 1, 1, 1, 1}, {32949, 2, 2, 3, 3}, {32951, 4, 1, 5, 4},
  };
  std::vector<CTableParam> states{Table()};
  std::vector<std::vector<int>> shapes{Shape()};
  ASSERT_EQ(1, shapes[0][2]) << "the merge across is shown";
  for (const Step& s : steps) {
    const int kept = Grid()->m_nDoingIndex;
    Grid()->SetSelectedRange(s.r1, s.c1, s.r2, s.c2);
    Grid()->SetFocusCell(s.r1, s.c1);
    Command(s.command);
    EXPECT_EQ(kept + 1, Grid()->m_nDoingIndex) << "one step";
    states.push_back(Table());
    shapes.push_back(Shape());
    EXPECT_FALSE(states.back() == states[states.size() - 2]) << states.size();
  }
  // The first flip (the whole table across) moved the picture without the
  // text of the cell it landed on, and the text without the picture.
  EXPECT_EQ(CString(), states[1][3][2].sText);
  EXPECT_EQ(GVK_IMAGE, states[1][3][2].nKind);
  EXPECT_EQ(CString(L"pic"), states[1][3][2].m_sName);
  EXPECT_EQ(CString(L"3,2"), states[1][3][1].sText);
  EXPECT_EQ(CString(), states[1][3][1].m_sName);
  EXPECT_EQ(0, states[1][3][1].m_aImage.GetSize());
  // Back to the start, one step at a time.
  for (size_t i = states.size() - 1; i-- > 0;) {
    Command(32787);
    EXPECT_TRUE(Table() == states[i]) << "undo to " << i;
    EXPECT_EQ(shapes[i], Shape()) << "undo to " << i;
  }
  EXPECT_EQ(Grid()->GetItemText(4, 2), CString()) << "the picture cell holds no text";
  EXPECT_EQ(GVK_IMAGE, Grid()->GetCell(4, 2)->GetType());
  // And forward again.
  for (size_t i = 1; i < states.size(); i++) {
    Command(32790);
    EXPECT_TRUE(Table() == states[i]) << "redo to " << i;
    EXPECT_EQ(shapes[i], Shape()) << "redo to " << i;
  }
}

// A part moved (as a growing list moves its parts) is the part it was.
TEST(TablePartMove, ListsGrowWithoutLosingParts) {
  TablePartParamArray parts;
  for (int i = 0; i < 40; i++) {
    CTablePartParam part;
    part = Mixed();
    part.GetItemPtr(1, 1)->sText.Format(L"part %d", i);
    part.nRow = i;
    part.nCol = 2 * i;
    part.nWhole = i % 2;
    part.sName.Format(L"n%d", i);
    part.dParam1 = i + 0.5;
    part.nParam2 = -i;
    parts.Add(part);
  }
  const CTableParam mixed = Mixed();
  for (int i = 0; i < 40; i++) {
    const CTablePartParam& part = parts[i];
    EXPECT_EQ(i, part.nRow);
    EXPECT_EQ(2 * i, part.nCol);
    EXPECT_EQ(i % 2, part.nWhole);
    EXPECT_EQ(i + 0.5, part.dParam1);
    EXPECT_EQ(-i, part.nParam2);
    CString name, text;
    name.Format(L"n%d", i);
    text.Format(L"part %d", i);
    EXPECT_EQ(name, part.sName);
    ASSERT_EQ(5, part.CTableParam::nRow);
    EXPECT_EQ(text, part[1][1].sText);
    EXPECT_EQ(1, part[3][1].m_aImage.GetSize());
    EXPECT_EQ(1, part.arHorUnion.GetSize());
    EXPECT_EQ(mixed.arColWidth[3], part.arColWidth[3]);
  }
  CTablePartParam moved(std::move(parts[7]));
  EXPECT_EQ(CString(L"n7"), moved.sName);
  EXPECT_EQ(CString(L"part 7"), moved[1][1].sText);
  EXPECT_EQ(0, parts[7].GetSize());
}

}  // namespace views_flip_test
