// The three commands of the sheet split in process: the outline picked as a
// polygon or a rectangle, sheets cut in one transaction and laid out, the
// limits, and sheets cut again from their extended data.
#include "vl_support.h"

#include <algorithm>

#include "AcGeo3D.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "dbents.h"

namespace {

// Fixture that opens the split dialog before each test and keeps a pointer to it in dlg. A test
// that closes the dialog must not touch dlg afterwards; none here does.
class SheetCut : public vl::Module {
 protected:
  void SetUp() override {
    vl::Module::SetUp();
    dlg = OpenSplit();
    ASSERT_NE(nullptr, dlg);
  }
  // A failed ASSERT here only leaves Use, so the calling test goes on with the dialog's previous
  // type.
  void Use(CTrimDwgParam type) { ASSERT_TRUE(dlg->ShowParam(type)); }
  AcDbObjectId Line(double x1, double y1, double x2, double y2) {
    return addToModel(db, new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
  }
  // Gives the block references of model space in the order of modelIds, which the tests take as
  // the order of cutting. An entity that can't be opened is skipped.
  std::vector<AcDbObjectId> Sheets() {
    std::vector<AcDbObjectId> out;
    for (const AcDbObjectId& id : modelIds(db)) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      if (AcDbBlockReference::cast(e)) out.push_back(id);
      e->close();
    }
    return out;
  }
  // Counts every record of the block table, those of model and paper space included, so a test
  // compares the count before and after a command rather than expecting an absolute number.
  int BlockRecords() {
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableIterator* it = nullptr;
    table->newIterator(it);
    int n = 0;
    for (; !it->done(); it->step()) n++;
    // The caller owns the iterator that newIterator returns.
    delete it;
    table->close();
    return n;
  }
  // Turns a sheet's extended data into "name=value" strings in stored order, so one comparison
  // covers names, values and order.
  std::vector<std::wstring> Items(const AcDbObjectId& id) {
    BillRecord record;
    CAcOpr::GetXdata(record, id);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < record.GetSize(); i++)
      out.push_back(std::wstring(record[i].m_sName) + L"=" + std::wstring(record[i].m_sValue));
    return out;
  }
  // The test of a thousand sheets needs log to hold the latest run only: it expects a text to be
  // gone that the run before had printed.
  bool Said(const wchar_t* text) { return log.find(text) != std::wstring::npos; }
  CDlgTrimDwg* dlg = nullptr;
};

TEST_F(SheetCut, APolygonEndsWithEscAndKeepsItsPointsARectangleTakesOneDrag) {
  dlg->m_nOutlineMode = 0;
  Run(L"RD_SPLITE_DEF", {L"0,0", L"100,0", L"100,50", L"ESC"});
  ASSERT_EQ(3, dlg->m_cCurType.m_arrPoint.GetSize());
  EXPECT_DOUBLE_EQ(100, dlg->m_cCurType.m_arrPoint[2].x);
  EXPECT_DOUBLE_EQ(50, dlg->m_cCurType.m_arrPoint[2].y);
  EXPECT_EQ(3, dlg->m_cPreview.m_ImageSetup.m_aImage.GetSize());

  ZkPressButton(dlg, CDlgTrimDwg::IDC_RECT);  // the button sets the mode and sends the command
  EXPECT_EQ(1, dlg->m_nOutlineMode);
  Run(L"RD_SPLITE_DEF", {L"10,20", L"110,70"});
  ASSERT_EQ(4, dlg->m_cCurType.m_arrPoint.GetSize());
  // The drag from (10,20) to (110,70) gives the corners starting at the first pick, then along y
  // before x. The closing point is not stored, hence four.
  const double expected[4][2] = {{10, 20}, {10, 70}, {110, 70}, {110, 20}};
  for (int k = 0; k < 4; k++) {
    EXPECT_DOUBLE_EQ(expected[k][0], dlg->m_cCurType.m_arrPoint[k].x) << k;
    EXPECT_DOUBLE_EQ(expected[k][1], dlg->m_cCurType.m_arrPoint[k].y) << k;
  }
  // no first point: the outline stays
  Run(L"RD_SPLITE_DEF", {L""});
  EXPECT_EQ(4, dlg->m_cCurType.m_arrPoint.GetSize());
}

TEST_F(SheetCut, ThreeSheetsCarryTheirOutlinesAndAreLaidOutSideBySide) {
  Use(vl::Rect(420, 297));
  Line(-100, 0, 900, 0);
  const int before = (int)modelIds(db).size();
  // Sheets are centred on multiples of the width from the first point: 0, 420 and 840 fit into the
  // distance of 1000, 1260 does not, so three are cut. The third answer places them.
  ASSERT_EQ(RTNORM, Run(L"RD_SPLITE_TRIM", {L"0,0", L"1000,0", L"0,-1000"})) << std::string(CStringA(log.c_str()));
  EXPECT_TRUE(Said(L"请输入裁切图的绘制位置"));
  const std::vector<AcDbObjectId> sheets = Sheets();
  ASSERT_EQ(3u, sheets.size());
  EXPECT_EQ(before + 3, (int)modelIds(db).size());
  for (int j = 0; j < 3; j++) {
    const std::vector<std::wstring> items = Items(sheets[j]);
    // Four corners and a closing point that repeats the first. The outline is centred on the
    // sheet's place, so sheet 1 starts at 420 - 210 = 210.
    ASSERT_EQ(5u, items.size()) << j;
    const double x = 420.0 * j;
    CString first;
    first.Format(L"Point0=%s", (LPCWSTR)CAcGeo3D::SetAcGePoint3D(AcGePoint3d(x - 210, -148.5, 0)));
    EXPECT_EQ(std::wstring(first), items[0]) << j;
    // The six characters of "Point0" are dropped, leaving "=" and the coordinates to compare.
    EXPECT_EQ(items[0].substr(6), items[4].substr(6)) << j;
    EXPECT_EQ(L"Point4", items[4].substr(0, 6));
  }
  // laid out 420 + 30 apart and dragged as one to the picked point
  Open<AcDbBlockReference> a(sheets[0]), b(sheets[1]), c(sheets[2]);
  EXPECT_NEAR(450, b->position().x - a->position().x, 1e-6);
  EXPECT_NEAR(450, c->position().x - b->position().x, 1e-6);
  EXPECT_NEAR(a->position().y, c->position().y, 1e-6);
}

// Reference positions of the sheets, ordered as they were cut.
TEST_F(SheetCut, CopiesAreLaidOutRowByRowWithGapsThatFollowTheDirection) {
  const struct {
    const char* what;
    const wchar_t* end;
    double across, down;  // from sheet (0,0) to (0,1) and to (1,0)
  } cases[] = {
      // top-left to bottom-right: W + 30 apart across, H + 20 apart downwards
      {"to the bottom right", L"1000,-400", 450, -317},
      // an end left of and below the start: the gaps turn negative
      {"to the bottom left", L"-1000,-400", -450, -317},
  };
  for (const auto& c : cases) {
    Use(vl::Rect(420, 297));
    // The second case runs in the same drawing as the first, so the sheets already there are noted
    // and left out of made.
    const std::vector<AcDbObjectId> before = Sheets();
    // The sheets are dragged far below the area being cut, whose lower edge is at -297 - 148.5 =
    // -445.5, so those of the first case stay out of the second cut.
    Run(L"RD_SPLITE_TRIM", {L"0,0", c.end, L"0,-5000"});
    std::vector<AcDbObjectId> made;
    for (const AcDbObjectId& id : Sheets())
      if (std::find(before.begin(), before.end(), id) == before.end()) made.push_back(id);
    // Three columns (0, 420, 840 within 1000) by two rows (0, 297 within 400).
    ASSERT_EQ(6u, made.size()) << c.what;
    // cut row by row: sheet 1 is (0,1), sheet 3 is (1,0)
    Open<AcDbBlockReference> s00(made[0]), s01(made[1]), s10(made[3]);
    EXPECT_NEAR(c.across, s01->position().x - s00->position().x, 1e-6) << c.what;
    EXPECT_NEAR(0, s01->position().y - s00->position().y, 1e-6) << c.what;
    EXPECT_NEAR(c.down, s10->position().y - s00->position().y, 1e-6) << c.what;
  }
}

TEST_F(SheetCut, ThePreviewTakesWhatTheDialogHoldsDuringTheDrag) {
  Use(vl::Rect(420, 297));
  ZkEnterText(dlg->GetDlgItem(CDlgTrimDwg::IDC_SCALE)->GetSafeHwnd(), L"2");
  ZkEnterText(dlg->GetDlgItem(CDlgTrimDwg::IDC_HOR)->GetSafeHwnd(), L"20");
  TrimDwgPoly poly;
  // The 10 by 10 type passed in must lose to the open dialog, including text typed there just
  // before.
  poly.SetData(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0), vl::Rect(10, 10));
  EXPECT_DOUBLE_EQ(2, poly.m_cType.m_dScale);
  EXPECT_DOUBLE_EQ(20, poly.m_cType.m_dHor);
  EXPECT_EQ(4, poly.m_cType.m_arrPoint.GetSize());
  // 420 and not 840: the points stay unscaled and the scale of 2 is kept beside them.
  EXPECT_DOUBLE_EQ(420, poly.m_cType.m_arrPoint[1].x);
  // without the dialog the type given stays
  dlg->SendMessage(WM_CLOSE);
  // SendMessage returns after the close has been handled, so the same call now finds no dialog and
  // must fall back on its argument.
  poly.SetData(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0), vl::Rect(10, 10));
  EXPECT_DOUBLE_EQ(1, poly.m_cType.m_dScale);
  EXPECT_DOUBLE_EQ(10, poly.m_cType.m_arrPoint[1].x);
}

TEST_F(SheetCut, TheFinalDragCancelledLeavesTheDrawingAsItWas) {
  Use(vl::Rect(420, 297));
  Line(-100, 0, 900, 0);
  const int entities = (int)modelIds(db).size(), blocks = BlockRecords();
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"1000,0", L"ESC"});
  // Shows that ESC answered the final drag. Had the command ended earlier, the unchanged counts
  // below would prove nothing about undoing the cut.
  EXPECT_TRUE(Said(L"请输入裁切图的绘制位置"));
  EXPECT_EQ(entities, (int)modelIds(db).size());
  EXPECT_EQ(blocks, BlockRecords());
  EXPECT_TRUE(Sheets().empty());
  EXPECT_NE(nullptr, VlOpenTrimDwg());
}

TEST_F(SheetCut, AThousandSheetsAreCutAndOneMoreIsRefused) {
  Use(vl::Rect(10, 10));
  // 1420 / 10 + 1 = 143 columns by 60 / 10 + 1 = 7 rows make 1001, just one over the limit. No
  // placing point is given because the drag must not be reached.
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"1420,60"});
  EXPECT_TRUE(Said(L"你选的太多了, 超过了1000幅, 请少选一些!"));
  EXPECT_FALSE(Said(L"请输入裁切图的绘制位置"));
  const int blocks = BlockRecords();
  // 100 columns by 10 rows make exactly 1000, which is still allowed.
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"990,90", L"2000,0"});
  EXPECT_FALSE(Said(L"超过了1000幅"));
  // Counts all sheets in the drawing, so it would also show any left by the refused run.
  EXPECT_EQ(1000u, Sheets().size());
  EXPECT_EQ(blocks + 1000, BlockRecords());
}

TEST_F(SheetCut, AnOverlapAsLargeAsTheOutlineIsRefusedBeforeAnythingIsMade) {
  // An overlap of 10 on an outline of 10 would leave a step of 0 from one sheet to the next.
  Use(vl::Rect(10, 10, 1, 0, 10, 0));
  const int entities = (int)modelIds(db).size(), blocks = BlockRecords();
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"100,100"});
  EXPECT_TRUE(Said(L"无法裁图"));
  EXPECT_FALSE(Said(L"请输入裁切图的绘制位置"));
  EXPECT_EQ(entities, (int)modelIds(db).size());
  // Checked apart from the entities, since a block record without a reference would not show in
  // model space.
  EXPECT_EQ(blocks, BlockRecords());
  // a two-point outline cuts nothing and offers no drag
  Use(vl::Type(L"t", {{0, 0}, {10, 10}}));
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"100,100"});
  EXPECT_FALSE(Said(L"请输入裁切图的绘制位置"));
  EXPECT_EQ(entities, (int)modelIds(db).size());
}

TEST_F(SheetCut, RefreshingCutsAgainFromTheOutlineAndShowsTheDrawingAsItIsNow) {
  Use(vl::Rect(100, 100));
  const AcDbObjectId line = Line(-20, -20, 20, 20);
  // Equal first and second points cut one sheet, reaching from -50 to 50 around the origin. It is
  // placed at 500, clear of that area.
  Run(L"RD_SPLITE_TRIM", {L"0,0", L"0,0", L"500,0"});
  std::vector<AcDbObjectId> sheets = Sheets();
  ASSERT_EQ(1u, sheets.size());
  const std::vector<std::wstring> items = Items(sheets[0]);
  AcGePoint3d pos;
  {
    // The inner scope ends ref before the refresh command has to work on the same sheet.
    Open<AcDbBlockReference> ref(sheets[0]);
    pos = ref->position();
  }
  AcDbEntity* moved = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(moved, line, AcDb::kForWrite));
  AcDbLine::cast(moved)->setEndPoint(AcGePoint3d(30, -30, 0));
  moved->close();
  Run(L"RD_REFLASH", {L"ALL", L""});
  // The ids are read again, so the test holds whether the refresh changes the reference or
  // replaces it.
  sheets = Sheets();
  ASSERT_EQ(1u, sheets.size());
  EXPECT_EQ(items, Items(sheets[0]));
  Open<AcDbBlockReference> ref(sheets[0]);
  expectPt(ref->position(), pos.x, pos.y, pos.z, 1e-6);
  // the new block holds the line as it is now, and no copy of the old sheet
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject((AcDbObject*&)block, ref->blockTableRecord(), AcDb::kForRead));
  AcDbBlockTableRecordIterator* it = nullptr;
  block->newIterator(it);
  int lines = 0, refs = 0;
  for (; !it->done(); it->step()) {
    AcDbEntity* e = nullptr;
    it->getEntity(e, AcDb::kForRead);
    if (AcDbLine* l = AcDbLine::cast(e)) {
      lines++;
      // in block coordinates the outline's centre is the origin
      const bool movedEnd = l->endPoint().distanceTo(AcGePoint3d(30, -30, 0)) < 1e-6 ||
                            l->startPoint().distanceTo(AcGePoint3d(30, -30, 0)) < 1e-6;
      // Either end may be the moved one, so the line's direction does not matter. The outline is
      // centred on (0,0), which makes block and model coordinates the same here.
      EXPECT_TRUE(movedEnd);
    }
    if (AcDbBlockReference::cast(e)) refs++;
    e->close();
  }
  delete it;
  block->close();
  EXPECT_EQ(1, lines);
  EXPECT_EQ(0, refs);
}

TEST_F(SheetCut, ClosingTheDialogDuringAPickGivesItsMessage) {
  Use(vl::Rect(10, 10));
  std::deque<std::wstring> answers = {L"0,0", L"CLOSE", L"5,5"};
  // CLOSE is not passed on as an answer: the reader closes the dialog in the middle of the second
  // pick and then hands over 5,5 for that same pick. The command thus gets a valid point with its
  // dialog gone. CLOSE therefore needs another answer behind it in the queue.
  acedSetInputReader([&](std::wstring& line) {
    if (answers.empty()) return false;
    line = answers.front();
    answers.pop_front();
    if (line == L"CLOSE") {
      if (CDlgTrimDwg* open = VlOpenTrimDwg()) open->SendMessage(WM_CLOSE);
      line = answers.front();
      answers.pop_front();
    }
    return true;
  });
  CZkUiScript ui;
  acedRunCommandLine(L"RD_SPLITE_TRIM");
  // The reader refers to the local answers, so it must be removed before the test returns.
  acedSetInputReader(nullptr);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_NE(std::string::npos, vl::Narrow(ui.m_log[0]).find(CStringA(L"命令窗口已经关闭！")));
  EXPECT_TRUE(Sheets().empty());
  // and without the dialog the commands say so at once
  CZkUiScript again;
  Run(L"RD_SPLITE_DEF");
  Run(L"RD_SPLITE_TRIM");
  // One message for each command. They must arrive in the newer script although ui is still alive.
  EXPECT_EQ(2u, again.m_log.size());
}

}  // namespace
