// Watched values marked in a run's drawing: crosses of two colour-31 lines
// with checked end points, sized from the drawing's extent as it grows;
// images recoloured by id; rows that are not selected, values of other
// shapes and id 0 marking nothing; the rows taken from the watch grid.
#include <afxext.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <cmath>
#include <vector>

#include "FrameScriptWatch.h"
#include "ViewWatch.h"
#include "views_grid_util.h"

namespace editor_scriptdlgs_watch_test {

BillRecord Watches(std::initializer_list<const wchar_t*> values) {
  BillRecord r;
  int i = 0;
  for (const wchar_t* v : values) {
    CString name;
    name.Format(L"w%d", i++);
    BillItem item(name, CString(v), CString());
    r.Add(item);
  }
  return r;
}

CIntArray Rows(std::initializer_list<int> rows) {
  CIntArray a;
  for (int r : rows) a.Add(r);
  return a;
}

// A drawing 100 wide and 50 high, with images of ids 5 and 7.
void Drawing(JImageArray& images) {
  JLine* frame = new JLine(JPoint3d(0, 0, 0), JPoint3d(100, 50, 0));
  frame->m_nColor = 1;
  images.Add(frame);
  for (int id : {5, 7}) {
    JLine* l = new JLine(JPoint3d(10, 10, 0), JPoint3d(20, 20, 0));
    l->m_nId = id;
    l->m_nColor = 2;
    images.Add(l);
  }
}

JLine* LineAt(JImageArray& images, INT_PTR i) { return dynamic_cast<JLine*>(images[i]); }

void ExpectPoint(const JPoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

TEST(ScriptWatchMarks, APointGetsACrossSizedFromTheExtent) {
  JImageArray images;
  Drawing(images);
  EXPECT_EQ(1, FrameScriptMarkWatches(images, Watches({L"30,20,4"}), Rows({1})));
  ASSERT_EQ(5, images.GetSize());
  const double h = 10 / std::sqrt(2.0);  // d = 100 / 10 along the diagonals
  JLine* a = LineAt(images, 3);
  JLine* b = LineAt(images, 4);
  ASSERT_TRUE(a && b);
  ExpectPoint(a->m_ptStart, 30 - h, 20 + h, 4);  // 3pi/4
  ExpectPoint(a->m_ptEnd, 30 + h, 20 - h, 4);    // 7pi/4
  ExpectPoint(b->m_ptStart, 30 - h, 20 - h, 4);  // 5pi/4
  ExpectPoint(b->m_ptEnd, 30 + h, 20 + h, 4);    // pi/4
  for (JLine* l : {a, b}) {
    EXPECT_EQ(31, l->m_nColor);
    EXPECT_EQ(CString(), l->m_sLayer);
    EXPECT_EQ(0, l->m_nId);
  }
  // The drawing itself is untouched.
  EXPECT_EQ(1, images[0]->m_nColor);
  EXPECT_EQ(2, images.OpenId(5)->m_nColor);
}

TEST(ScriptWatchMarks, EachCrossIsSizedFromTheDrawingAsItIsThen) {
  JImageArray images;
  images.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(10, 40, 0)));  // higher than wide: d = 4
  ASSERT_EQ(2, FrameScriptMarkWatches(images, Watches({L"0,100,0", L"0,0,0"}), Rows({1, 2})));
  ASSERT_EQ(5, images.GetSize());
  EXPECT_NEAR(LineAt(images, 1)->m_ptStart.distanceTo(JPoint3d(0, 100, 0)), 4, 1e-9);
  // The first cross stretched the extent to 0 .. 100 + 4/sqrt2 high.
  const double d2 = (100 + 4 / std::sqrt(2.0)) / 10;
  EXPECT_NEAR(LineAt(images, 3)->m_ptStart.distanceTo(JPoint3d(0, 0, 0)), d2, 1e-9);
  EXPECT_NEAR(LineAt(images, 4)->m_ptEnd.distanceTo(JPoint3d(0, 0, 0)), d2, 1e-9);
}

TEST(ScriptWatchMarks, ValuesByShapeAndSelection) {
  struct Case {
    const wchar_t* value;
    bool selected;
    int added;        // lines added
    int recoloured;   // id recoloured, 0 none
  } cases[] = {
      {L"1,2,3", true, 2, 0},      {L"1,2,3", false, 0, 0},  {L"5", true, 0, 5},   {L" 7 ", true, 0, 7},
      {L"5", false, 0, 0},         {L"9", true, 0, 0},       {L"0", true, 0, 0},   {L"5.0", true, 0, 0},
      {L"1,2", true, 0, 0},        {L"1,2,3,4", true, 0, 0}, {L"", true, 0, 0},    {L"abc", true, 0, 0},
      {L"99999999999", true, 0, 0}, {L",,", true, 2, 0},
  };
  for (const Case& c : cases) {
    JImageArray images;
    Drawing(images);
    // The case's item is the second one, in row 2; row 1 is a plain value.
    const int marks = FrameScriptMarkWatches(images, Watches({L"x", c.value}), c.selected ? Rows({1, 2}) : Rows({1}));
    EXPECT_EQ(3 + c.added, images.GetSize()) << ZkToUtf8(c.value);
    EXPECT_EQ((c.added ? 1 : 0) + (c.recoloured ? 1 : 0), marks) << ZkToUtf8(c.value);
    for (int id : {5, 7}) EXPECT_EQ(id == c.recoloured ? 31 : 2, images.OpenId(id)->m_nColor) << ZkToUtf8(c.value);
    EXPECT_EQ(1, images[0]->m_nColor) << ZkToUtf8(c.value);
  }
}

TEST(ScriptWatchMarks, RowsBeyondTheRecordAndAnEmptyDrawing) {
  JImageArray images;
  EXPECT_EQ(0, FrameScriptMarkWatches(images, Watches({L"1,1,1"}), Rows({0, 2, -1})));
  EXPECT_EQ(0, images.GetSize());
  // No extent: the cross has no size but stays on the point.
  EXPECT_EQ(1, FrameScriptMarkWatches(images, Watches({L"1,1,1"}), Rows({1})));
  ASSERT_EQ(2, images.GetSize());
  ExpectPoint(LineAt(images, 0)->m_ptStart, 1, 1, 1);
  EXPECT_EQ(0, FrameScriptMarkWatches(images, Watches({L"1,1,1"}), static_cast<CGridCtrl*>(nullptr)));
}

class WatchGrid : public views_grid_util::ViewInFrameTest<CViewWatch> {
 protected:
  WatchGrid() : ViewInFrameTest(L"Watch", CRect(0, 0, 600, 400)) {}
};

TEST_F(WatchGrid, OnlyTheRowsSelectedInTheWatchGridAreMarked) {
  BillRecord shown = Watches({L"5", L"7", L"2,2,0"});
  view->UpViewFromData(shown);
  CGridCtrl* grid = &view->m_Grid;
  ASSERT_GE(grid->GetRowCount(), 4);
  // The user selects the rows of items 1 and 2 (grid rows 2 and 3).
  grid->SetSelectedRange(2, 0, 3, grid->GetColumnCount() - 1);
  JImageArray images;
  Drawing(images);
  EXPECT_EQ(2, FrameScriptMarkWatches(images, shown, grid));
  EXPECT_EQ(2, images.OpenId(5)->m_nColor);
  EXPECT_EQ(31, images.OpenId(7)->m_nColor);
  EXPECT_EQ(5, images.GetSize());
}

}  // namespace editor_scriptdlgs_watch_test
