// Button cells: setting up controls, their layout, the click machine, keys and
// hot keys, tip texts, drawing, and the combo variant's arrow.
#include <gtest/gtest.h>

#include <afxcmn.h>

#include <vector>

#include "GridBtnCell.h"
#include "GridCtrl.h"
#include "InPlaceEdit.h"
#include "InPlaceList.h"
#include "grid_test_util.h"

namespace grid_button_cells_test {

using grid_test::GridOnWindow;
typedef CGridBtnCellBase::CTL_ALIGN Align;
const Align kFill = CGridBtnCellBase::CTL_ALIGN_FILL;
const Align kLeft = CGridBtnCellBase::CTL_ALIGN_LEFT;
const Align kRight = CGridBtnCellBase::CTL_ALIGN_RIGHT;

// The protected machinery, opened for the tests.
struct Probe : CGridBtnCell {
  using CGridBtnCellBase::CalcDrawCtlRects;
  using CGridBtnCellBase::ClickedCellCtl;
  using CGridBtnCellBase::HasCellText;
  using CGridBtnCellBase::HotKeyBtnMatch;
  using CGridBtnCellBase::RelPointInCtl;
};

// The grid's own cell (a CGridBtnCell, never a Probe) with the protected calls
// reached through member pointers named by Probe.
class OpenCell {
 public:
  // The pointer is borrowed and never freed here, so an OpenCell must not outlive the cell it was
  // made from.
  explicit OpenCell(CGridBtnCell* cell) : m_cell(cell) {}
  CGridBtnCell* operator->() const { return m_cell; }
  // The using-declarations in Probe make the names public, but the member pointer still belongs to
  // CGridBtnCellBase. It can therefore be applied to a cell that is no Probe, with no cast of the
  // object.
  int RelPointInCtl(const CPoint& point) const { return (m_cell->*&Probe::RelPointInCtl)(point); }
  BOOL HasCellText() const { return (m_cell->*&Probe::HasCellText)(); }
  BOOL ClickedCellCtl(UINT msg, int index) const { return (m_cell->*&Probe::ClickedCellCtl)(msg, index); }

 private:
  CGridBtnCell* m_cell;
};

// One control's arguments for SetupBtns; its position in the vector becomes the control's index. A
// width of 0 leaves the width to the layout, and a NULL caption means no text.
struct Ctl {
  UINT type, state;
  Align align;
  int width;
  BOOL group;
  const wchar_t* caption;
};

// A grid whose cell (1, 1) is a button cell of the given class: every row 20
// pixels, every column 100; cell (1, 1) spans x 100..199, y 20..39.
struct BtnGrid : GridOnWindow {
  // The cell holds a pointer to these settings and takes its margin, image and font from them, so
  // they are kept beside the grid for the whole test.
  CBtnDataBase data;
  // Type 4 gives a button cell and type 5 its combo variant. Both pass the cast in Cell(), so the
  // same fixture serves both.
  explicit BtnGrid(int nType = 4) : GridOnWindow(4, 3, 1, 1) {
    Sizes(20, 100);
    data.SetGrid(grid.get());
    EXPECT_TRUE(grid->SetCellType(1, 1, nType));
    Cell()->SetBtnDataBase(&data);
    Cell()->SetCoords(1, 1);
    // Done here and again in the destructor, so that simulated input of one test does not carry
    // over into the next.
    ZkResetInput();
  }
  ~BtnGrid() { ZkResetInput(); }
  // Looks the cell up anew on each call and gives NULL if cell (1, 1) is of another class.
  CGridBtnCell* Cell() { return dynamic_cast<CGridBtnCell*>(grid->GetCell(1, 1)); }
  OpenCell P() { return OpenCell(Cell()); }
  // An ASSERT leaves only the function it stands in. A refused control is reported and ends Setup,
  // but the calling test runs on with the controls set so far.
  void Setup(const std::vector<Ctl>& ctls) {
    for (size_t i = 0; i < ctls.size(); i++) {
      const Ctl& c = ctls[i];
      ASSERT_TRUE(Cell()->SetupBtns((int)i, c.type, c.state, c.align, c.width, c.group, c.caption));
    }
  }
  // Counts the click notices for cell (1, 1) alone. NM_CLICK is an unsigned expression, so the
  // cast brings it to the signed value that the recorded code is compared with.
  int Clicks() {
    int n = 0;
    for (auto& x : owner.notices) n += (x.code == (int)NM_CLICK && x.row == 1 && x.col == 1) ? 1 : 0;
    return n;
  }
};

TEST(GridButtonCells, SetupBtnsRefusesBadIndexAndPlacementAndGrowsTheCount) {
  // The base class refuses even index 0 and keeps a count of 0, while CGridBtnCell below takes the
  // same index.
  CGridBtnCellBase plain;
  EXPECT_FALSE(plain.SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, kLeft, 0, FALSE, L"x"));
  EXPECT_EQ(0, plain.GetDrawCtlNbr());

  CGridBtnCell cell;
  // All rows run on one cell, so the count carries over. Indexes 0 to 3 are accepted; 4 and -1 are
  // not. Placement 0 (fill) is accepted for control 0 but refused for control 1, and 3 and -1 are
  // refused for any index tried. Setting control 2 first lifts the count from 0 to 3, setting 0
  // leaves it there, and setting 3 makes it 4.
  struct Case {
    int index;
    int align;
    int ok;
    int count;
  } cases[] = {{4, 1, 0, 0}, {-1, 1, 0, 0}, {1, 0, 0, 0}, {0, 3, 0, 0}, {0, -1, 0, 0}, {2, 1, 1, 3}, {0, 0, 1, 3},
               {3, 2, 1, 4}, {1, 2, 1, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.ok, cell.SetupBtns(c.index, DFC_BUTTON, DFCS_BUTTONPUSH, (Align)c.align, 7, TRUE, L"&Go"))
        << c.index << " " << c.align;
    EXPECT_EQ(c.count, cell.GetDrawCtlNbr()) << c.index << " " << c.align;
  }
  // control 2 set up first: 0 and 1 were zeroed, covering the whole cell
  CGridBtnCell fresh;
  ASSERT_TRUE(fresh.SetupBtns(2, DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL));
  EXPECT_EQ(3, fresh.GetDrawCtlNbr());
  EXPECT_EQ(kFill, fresh.GetDrawCtlAlign(1));
  EXPECT_EQ(0, fresh.GetDrawCtlWidth(1));
  EXPECT_EQ(nullptr, fresh.GetDrawCtlBtnText(2));
  // the state reads back sign-extended from 16 bits; the caption and group flag are kept
  EXPECT_EQ(TRUE, cell.GetDrawCtlIsMbrRadioGrp(3));
  EXPECT_STREQ(L"&Go", cell.GetDrawCtlBtnText(3));
  // Bit 16 of 0x18210 is lost, which leaves 0x8210. Its top bit, bit 15, is set, so widening to 32
  // bits fills the upper half with ones: 0xFFFF8210.
  cell.SetDrawCtlState(0, 0x18210);
  EXPECT_EQ(0xFFFF8210u, cell.GetDrawCtlState(0));
  cell.SetDrawCtlBtnText(0, NULL);
  EXPECT_EQ(nullptr, cell.GetDrawCtlBtnText(0));
}

TEST(GridButtonCells, SharedSettingsAreOneSetForEveryCellThatPointsToThem) {
  CGridBtnCell a, b;
  // without shared data
  EXPECT_EQ(nullptr, a.GetGrid());
  EXPECT_EQ(-1, a.GetImage());
  EXPECT_EQ(CLR_DEFAULT, a.GetTextClr());
  EXPECT_EQ(0u, a.GetMargin());
  EXPECT_TRUE(a.IsDefaultFont());
  EXPECT_EQ(0x8026u, a.GetFormat());
  a.SetImage(4);  // ignored
  CBtnDataBase data;
  // This starting margin of 3 is the gap that the layout and drawing tests count with; a cell
  // without shared data answers 0, as above.
  EXPECT_EQ(3u, data.GetMargin(0, 0));
  EXPECT_EQ(0x8024u, data.GetFormat(0, 0));
  EXPECT_STREQ(L"", data.GetText(0, 0));
  a.SetBtnDataBase(&data);
  b.SetBtnDataBase(&data);
  a.SetImage(4);
  a.SetMargin(6);
  a.SetText(L"own");
  // Set through a and read through b: neither cell holds an image or a margin of its own.
  EXPECT_EQ(4, b.GetImage());
  EXPECT_EQ(6u, b.GetMargin());
  EXPECT_STREQ(L"", b.GetText());  // each button cell keeps its own text
  LOGFONT lf = {};
  lf.lfHeight = -13;
  wcscpy(lf.lfFaceName, L"Tahoma");
  b.SetFont(&lf);
  EXPECT_FALSE(a.IsDefaultFont());
  lf.lfHeight = -40;  // the settings keep a copy
  EXPECT_EQ(-13, a.GetFont()->lfHeight);
  // The copy must hold a font of its own. When data drops its font on the next line, the copy
  // still answers -13.
  CBtnDataBase copy(data);
  data.SetFont(0, 0, NULL);
  EXPECT_EQ(-13, copy.GetFont(0, 0)->lfHeight);
  EXPECT_EQ(4, copy.GetImage(0, 0));
  // no font of its own: the grid's normal cell font
  CGridCtrl grid(2, 2);
  // Cell a already points to data, so giving data a grid is enough for a to find it. The font was
  // cleared before this; otherwise the settings' own font would be returned and not the grid's.
  data.SetGrid(&grid);
  ASSERT_NE(nullptr, a.GetFont());
  EXPECT_STREQ(grid.GetDefaultCell(FALSE, FALSE)->GetFont()->lfFaceName, a.GetFont()->lfFaceName);
  EXPECT_NE(nullptr, a.GetFontObject());
}

TEST(GridButtonCells, LayoutTable) {
  // Traced with a margin of 3 and a cell 100 by 20. A flexible check box is a square as wide as
  // the cell is high, 0 to 20, and the text starts 3 further on, at 23. At the right, a control of
  // width 30 starts at 100 - 30 + 3 = 73 and is cut at the edge, so 27 pixels remain; the text
  // ends 3 before it, at 70. A flexible spin arrow counts as 20 wide, which gives 83, and the pair
  // shares the height, 10 each.
  struct Case {
    const char* name;
    std::vector<Ctl> ctls;
    CRect cell;
    std::vector<CRect> want;  // the controls, then the text area
  } cases[] = {
      {"left check box, flexible", {{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL}}, CRect(0, 0, 100, 20),
       {CRect(0, 0, 20, 20), CRect(23, 0, 100, 20)}},
      {"moved cell", {{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL}}, CRect(10, 5, 110, 25),
       {CRect(10, 5, 30, 25), CRect(33, 5, 110, 25)}},
      {"fill button: no text area", {{DFC_BUTTON, DFCS_BUTTONPUSH, kFill, 0, FALSE, L"Go"}}, CRect(0, 0, 100, 20),
       {CRect(0, 0, 100, 20), CRect(0, 0, 0, 0)}},
      {"flexible push takes all", {{DFC_BUTTON, DFCS_BUTTONPUSH, kLeft, 0, FALSE, L"Go"}}, CRect(0, 0, 100, 20),
       {CRect(0, 0, 100, 20), CRect(100, 0, 100, 20)}},
      {"fixed right push cut at the edge", {{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 30, FALSE, L"..."}},
       CRect(0, 0, 100, 20), {CRect(73, 0, 100, 20), CRect(3, 0, 70, 20)}},
      {"two squares at the left",
       {{DFC_BUTTON, DFCS_BUTTONRADIO, kLeft, 0, FALSE, NULL}, {DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL}},
       CRect(0, 0, 100, 20), {CRect(0, 0, 20, 20), CRect(20, 0, 40, 20), CRect(43, 0, 100, 20)}},
      {"spin pair at the right",
       {{DFC_SCROLL, DFCS_SCROLLUP, kRight, 0, FALSE, NULL}, {DFC_SCROLL, DFCS_SCROLLDOWN, kRight, 0, FALSE, NULL}},
       CRect(0, 0, 100, 20), {CRect(83, 0, 100, 10), CRect(83, 10, 100, 20), CRect(3, 0, 80, 20)}},
      {"left, text, right",
       {{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 16, FALSE, NULL}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 24, FALSE, L"x"}},
       CRect(0, 0, 100, 20), {CRect(0, 0, 16, 20), CRect(79, 0, 100, 20), CRect(19, 0, 76, 20)}},
  };
  // No grid is involved: the layout gets the cell's rectangle as an argument, and the shared
  // settings supply the margin. A fresh cell for each row keeps controls of one case out of the
  // next.
  for (const Case& c : cases) {
    CBtnDataBase data;
    Probe cell;
    cell.SetBtnDataBase(&data);
    for (size_t i = 0; i < c.ctls.size(); i++) {
      const Ctl& k = c.ctls[i];
      ASSERT_TRUE(cell.SetupBtns((int)i, k.type, k.state, k.align, k.width, k.group, k.caption)) << c.name;
    }
    CRect rects[16];
    ASSERT_TRUE(cell.CalcDrawCtlRects(rects, 16, c.cell)) << c.name;
    // The text area comes right after the last control, so its place in the array depends on the
    // number of controls. Entries beyond that are not looked at.
    for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(c.want[i], rects[i]) << c.name << " rect " << i;
  }
  // refusals: too short an array, no controls
  Probe none;
  CRect rects[16];
  EXPECT_FALSE(none.CalcDrawCtlRects(rects, 16, CRect(0, 0, 100, 20)));
  none.SetupBtns(0, DFC_BUTTON, 0, kLeft, 0, FALSE, NULL);
  // One control and the text area would fill just two entries, yet an array of 3 is refused. A
  // caller has to pass a longer array than the entries it expects back.
  EXPECT_FALSE(none.CalcDrawCtlRects(rects, 3, CRect(0, 0, 100, 20)));
}

TEST(GridButtonCells, HitTestTextAreaAndTheSpinPairsMiddleLine) {
  BtnGrid g;
  g.Setup({{DFC_SCROLL, DFCS_SCROLLUP, kRight, 0, FALSE, NULL}, {DFC_SCROLL, DFCS_SCROLLDOWN, kRight, 0, FALSE, NULL}});
  CRect cellRect;
  ASSERT_TRUE(g.grid->GetCellRect(1, 1, cellRect));
  // Taken from the rectangle the grid reports and not from the nominal 100 by 20, so the points
  // below follow the real size of the cell.
  const int w = cellRect.Width(), h = cellRect.Height(), mid = h / 2;
  OpenCell p = g.P();
  // the points are relative to the cell's corner
  EXPECT_EQ(0, p.RelPointInCtl(CPoint(w - 2, 1)));
  EXPECT_EQ(0, p.RelPointInCtl(CPoint(w - 2, mid)));  // the shared line: the up arrow wins
  EXPECT_EQ(1, p.RelPointInCtl(CPoint(w - 2, mid + 1)));
  EXPECT_EQ(-1, p.RelPointInCtl(CPoint(10, 5)));  // the text area is never hit
  EXPECT_TRUE(p.HasCellText());
  CRect tip = cellRect;
  EXPECT_TRUE(p->GetTipTextRect(tip));
  EXPECT_GT(tip.Width(), 0);
  // The tip covers the text area alone. In a cell 100 by 20 the layout ends the text at 80, well
  // short of the bound of 90 used here.
  EXPECT_LT(tip.right, cellRect.right - h / 2);
}

TEST(GridButtonCells, TheClickMachine) {
  enum { kDown = WM_LBUTTONDOWN, kUp = WM_LBUTTONUP, kDbl = WM_LBUTTONDBLCLK };
  const UINT push = DFCS_BUTTONPUSH, radio = DFCS_BUTTONRADIO;
  // The steps run in order on one cell, so each row starts from the states of the row before it; a
  // step moved or removed changes what the later ones must expect.
  struct Step {
    UINT msg;
    int index;
    BOOL ok;
    // DFCS_BUTTONCHECK is 0, so an untouched check box has state 0. A press adds DFCS_PUSHED; the
    // release takes it off and turns DFCS_CHECKED over. A double click on the checked box clears
    // it with no release needed. Push button 2 is in the group and so stays pushed and checked
    // after its release, until the release on radio 1 puts it back to plain.
    UINT s0, s1, s2, s3;  // states after the step
  } steps[] = {
      // 0 check box, 1 radio, 2 push button in the group, 3 inactive push button
      {kDown, 0, TRUE, DFCS_PUSHED, radio, push, push | DFCS_INACTIVE},
      {kUp, 0, TRUE, DFCS_CHECKED, radio, push, push | DFCS_INACTIVE},
      {kDbl, 0, TRUE, 0, radio, push, push | DFCS_INACTIVE},
      {kDown, 2, TRUE, 0, radio, push | DFCS_PUSHED, push | DFCS_INACTIVE},
      {kUp, 2, TRUE, 0, radio, push | DFCS_PUSHED | DFCS_CHECKED, push | DFCS_INACTIVE},
      {kUp, 1, TRUE, 0, radio | DFCS_CHECKED, push, push | DFCS_INACTIVE},
      {kUp, 3, FALSE, 0, radio | DFCS_CHECKED, push, push | DFCS_INACTIVE},
      {WM_RBUTTONUP, 0, FALSE, 0, radio | DFCS_CHECKED, push, push | DFCS_INACTIVE},
      {kUp, 4, FALSE, 0, radio | DFCS_CHECKED, push, push | DFCS_INACTIVE},
  };
  BtnGrid g;
  // The radio button is not flagged as a group member, yet choosing it releases button 2: a radio
  // button acts in the group by its kind. Fixed widths of 18 let all four controls fit into the
  // cell.
  g.Setup({{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 18, FALSE, NULL},
           {DFC_BUTTON, radio, kLeft, 18, FALSE, NULL},
           {DFC_BUTTON, push, kRight, 18, TRUE, L"A"},
           {DFC_BUTTON, push | DFCS_INACTIVE, kRight, 18, FALSE, L"B"}});
  OpenCell p = g.P();
  int n = 0;
  for (const Step& s : steps) {
    // Read before the click, because a refused message must leave the last control clicked as it
    // was. Steps 6 to 8, counted from 0, are refused, so they still expect control 1.
    short last = p->GetLastCtlClicked();
    EXPECT_EQ(s.ok, p.ClickedCellCtl(s.msg, s.index)) << "step " << n;
    EXPECT_EQ(s.ok ? s.index : last, p->GetLastCtlClicked()) << "step " << n;
    EXPECT_EQ(s.s0, p->GetDrawCtlState(0)) << "step " << n;
    EXPECT_EQ(s.s1, p->GetDrawCtlState(1)) << "step " << n;
    EXPECT_EQ(s.s2, p->GetDrawCtlState(2)) << "step " << n;
    EXPECT_EQ(s.s3, p->GetDrawCtlState(3)) << "step " << n;
    n++;
  }
}

TEST(GridButtonCells, MouseOnTheGridPressesAndReleasesAControl) {
  // With the clock held, the advances of 2000 below set the clicks far apart, whatever the speed
  // of the run, so that they are not joined into a double click.
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  BtnGrid g;
  g.Setup({{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL}});
  g.Cell()->SetText(L"text");
  // Cell (1, 1) starts at (100, 20), so the point (108, 30) is (8, 10) within it, inside the
  // square box at its left. The point (160, 30) is 60 pixels in, on the text.
  HWND h = g.grid->GetSafeHwnd();
  // press on the box: pushed
  ZkMouseDown(h, 108, 30);
  // The mask leaves only the two bits the click works on, so other state bits do not matter.
  EXPECT_EQ((UINT)DFCS_PUSHED, g.Cell()->GetDrawCtlState(0) & (DFCS_PUSHED | DFCS_CHECKED));
  ZkMouseUp(h, 108, 30);
  EXPECT_EQ((UINT)DFCS_CHECKED, g.Cell()->GetDrawCtlState(0) & (DFCS_PUSHED | DFCS_CHECKED));
  EXPECT_EQ(0, g.Cell()->GetLastCtlClicked());
  ZkAdvanceClock(2000);
  // a click again, now on the focus cell
  ZkClick(h, 108, 30);
  // The second click turns the check off again, and the focus already being on this cell does not
  // open an editor in its place.
  EXPECT_EQ(0u, g.Cell()->GetDrawCtlState(0) & (DFCS_PUSHED | DFCS_CHECKED));
  // Two clicks were made and each must be reported; more notices than that are allowed.
  EXPECT_GE(g.Clicks(), 2);
  ZkAdvanceClock(2000);
  // a click on the text: no control, the last control clicked forgotten
  ZkMouseDown(h, 160, 30);
  // It was 0 after the clicks on the box, so -1 shows that a press on the text resets it already,
  // before the button is released.
  EXPECT_EQ(-1, g.Cell()->GetLastCtlClicked());
  ZkMouseUp(h, 160, 30);
  EXPECT_EQ(0u, g.Cell()->GetDrawCtlState(0) & DFCS_CHECKED);
  // Lets messages left by the last click be handled while the clock is still held.
  ZkPumpMessages();
  ZkClearClockOverride();
}

TEST(GridButtonCells, KeysBlankAndHotKeysClickWithA200msPress) {
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  // Letters match the caption's hot key in either case: 's' finds "&Save" and 'O' finds "&Open". A
  // blank clicks control 0 if that is the sole control or stands at the left. In "a&&b" the
  // character after the first ampersand is another one, so the key '&' clicks it.
  struct Case {
    std::vector<Ctl> ctls;
    UINT key;
    // FALSE when the key was used up by a click, TRUE when no control took it.
    BOOL answer;
    int clicked;  // -1 none
  } cases[] = {
      // no text area: two fill-width push buttons at the right
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Open"}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Save"}},
       's', FALSE, 1},
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Open"}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Save"}},
       'O', FALSE, 0},
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Open"}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Save"}},
       'x', TRUE, -1},
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Open"}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Save"}},
       ' ', TRUE, -1},  // control 0 right-aligned, not alone: no blank click
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"Go"}}, ' ', FALSE, 0},  // alone
      {{{DFC_BUTTON, DFCS_BUTTONCHECK, kLeft, 0, FALSE, NULL}, {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&x"}},
       ' ', FALSE, 0},
      {{{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"a&&b"}}, '&', FALSE, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    BtnGrid g;
    g.Setup(c.ctls);
    // What the whole test rests on: with a text area, Edit would open an editor and not look at
    // hot keys. The flexible push buttons leave no room for text.
    ASSERT_FALSE(g.P().HasCellText()) << n;
    CRect rect;
    g.grid->GetCellRect(1, 1, rect);
    // The clock is held, so only the press itself moves it. The difference is therefore exactly
    // 200 after a click and exactly 0 without one.
    DWORD t0 = ::GetTickCount();
    EXPECT_EQ(c.answer, g.Cell()->Edit(1, 1, rect, CPoint(-1, -1), 8, c.key)) << n;
    EXPECT_EQ(c.clicked >= 0 ? 1 : 0, g.Clicks()) << n;
    EXPECT_EQ(c.clicked >= 0 ? 200u : 0u, ::GetTickCount() - t0) << n;
    EXPECT_FALSE(g.Cell()->IsEditing()) << n;
    if (c.clicked >= 0) {
      EXPECT_EQ(c.clicked, g.Cell()->GetLastCtlClicked()) << n;
      // The press is over when Edit returns: the button shown as pushed for those 200 ms has been
      // released.
      EXPECT_EQ(0u, g.Cell()->GetDrawCtlState(c.clicked) & DFCS_PUSHED) << n;
    }
    n++;
  }
  ZkClearClockOverride();
}

TEST(GridButtonCells, WithATextAreaAKeyOpensTheEditorAndItsEndClearsIt) {
  BtnGrid g;
  // A fixed width of 20 leaves room for text, and the caption's hot key is the very key sent
  // below, so the two uses of 'x' compete.
  g.Setup({{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 20, FALSE, L"&x"}});
  g.Cell()->SetText(L"abc");
  g.grid->SetFocusCell(1, 1);
  CRect rect;
  g.grid->GetCellRect(1, 1, rect);
  EXPECT_TRUE(g.Cell()->Edit(1, 1, rect, CPoint(-1, -1), 8, 'x'));
  EXPECT_EQ(0, g.Clicks());  // the hot key is not looked at with a text area
  EXPECT_TRUE(g.Cell()->IsEditing());
  CWnd* pEdit = g.Cell()->GetEditWnd();
  ASSERT_NE(nullptr, pEdit);
  // The shared settings also note the open editor, and they must forget it when the edit ends, as
  // checked further down.
  EXPECT_EQ(pEdit, g.data.GetEditWnd());
  ZkPumpMessages();
  CString text;
  pEdit->GetWindowText(text);
  // The key that opens the editor replaces the old text, so "abc" is gone and the typing goes on
  // after the "x".
  EXPECT_STREQ(L"x", text);
  ZkTypeText(L"yz");
  ZkPressKey(VK_RETURN);
  // The end of the edit is checked only after the messages have run.
  ZkPumpMessages();
  EXPECT_FALSE(g.Cell()->IsEditing());
  EXPECT_EQ(nullptr, g.data.GetEditWnd());
  EXPECT_STREQ(L"xyz", g.Cell()->GetText());
}

TEST(GridButtonCells, TipTextIsTheCaptionsWithoutAmpersands) {
  BtnGrid g;
  // no controls: the whole cell is text
  g.Cell()->SetText(L"t");
  EXPECT_STREQ(L"t", g.Cell()->GetTipText());
  g.Cell()->SetText(L"");
  // no controls and no place in a grid: no tip
  CGridBtnCell lone;
  EXPECT_EQ(nullptr, lone.GetTipText());
  CRect r(1, 2, 3, 4);
  // The answer is TRUE whether or not there is a text area, so a caller must look at the
  // rectangle: outside a grid it is emptied, while in a grid with controls all over the cell it
  // comes back as passed.
  EXPECT_TRUE(lone.GetTipTextRect(r));
  EXPECT_TRUE(r.IsRectNull());
  g.Setup({{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Open"},
           {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, NULL},
           {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 0, FALSE, L"&Save && close"}});
  // Captions are joined by one blank, and the NULL caption in the middle adds neither text nor a
  // second blank. A single ampersand is dropped and a double one becomes one.
  EXPECT_STREQ(L"Open Save & close", g.Cell()->GetTipText());
  // The member is static, one buffer for all button cells, so a tip text should be used or copied
  // before the next one is asked for.
  EXPECT_STREQ(L"Open Save & close", CGridBtnCellBase::m_strTipText);
  r.SetRect(1, 2, 3, 4);
  EXPECT_TRUE(g.Cell()->GetTipTextRect(r));
  EXPECT_EQ(CRect(1, 2, 3, 4), r);  // no text area: left as given
  // the grid's title tips still read the cell text through the base operation
  g.Cell()->SetText(L"cell");
  // The same object answers differently through the base class: the button cell's GetTipText hides
  // that operation and does not override it, so the type of the pointer decides which one runs.
  EXPECT_STREQ(L"cell", static_cast<CGridCellBase*>(g.Cell())->GetTipText());
  // with a text area: the cell text
  BtnGrid t;
  t.Setup({{DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 20, FALSE, L"&Go"}});
  t.Cell()->SetText(std::wstring(300, L'w').c_str());
  // A text of 300 characters comes back cut to 255.
  EXPECT_EQ(255, (int)wcslen(t.Cell()->GetTipText()));
}

TEST(GridButtonCells, DrawingFramesCaptionsAndTheInactiveEmboss) {
  BtnGrid g;
  g.Setup({{DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, kLeft, 0, FALSE, NULL},
           {DFC_BUTTON, DFCS_BUTTONPUSH, kRight, 30, FALSE, L"Go"},
           {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE, kRight, 30, FALSE, L"No"}});
  g.Cell()->SetText(L"abc");
  CClientDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&screen, 300, 100);
  // The old bitmap is kept to be selected again at the end: bmp is destroyed before dc, and a
  // bitmap should not be deleted while a device context holds it.
  CBitmap* old = dc.SelectObject(&bmp);
  // From here on the device context keeps a list of the drawing calls, so the test checks
  // rectangles, flags and colours and not pixels.
  ZkDcSetRecording(dc.m_hDC, TRUE);
  ASSERT_TRUE(g.Cell()->Draw(&dc, 1, 1, CRect(0, 0, 200, 20), TRUE));
  std::vector<ZkDcRecord> recs = ZkDcRecords(dc.m_hDC);
  std::vector<ZkDcRecord> frames, texts;
  for (auto& r : recs) {
    // The frames are expected in the order of the controls, which is why the indexes below can
    // stand for them.
    if (r.op == L"DrawFrameControl") frames.push_back(r);
    if (!r.text.empty()) texts.push_back(r);
  }
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(CRect(0, 0, 20, 20), CRect(frames[0].rect));
  EXPECT_EQ((UINT)(DFCS_BUTTONCHECK | DFCS_CHECKED), frames[0].flags & 0xFFFF);
  // Two buttons of 30 at the right of a cell 200 wide start at 200 - 60 + 3 = 143. The second
  // follows at 173 and is cut at 200, so it is 27 wide.
  EXPECT_EQ(CRect(143, 0, 173, 20), CRect(frames[1].rect));
  EXPECT_EQ(CRect(173, 0, 200, 20), CRect(frames[2].rect));
  // the cell text in the text area, "Go" once, "No" twice (white one pixel off, then grey)
  std::vector<ZkDcRecord> go, no, abc;
  for (auto& t : texts) {
    if (t.text == L"Go") go.push_back(t);
    if (t.text == L"No") no.push_back(t);
    if (t.text == L"abc") abc.push_back(t);
  }
  ASSERT_EQ(1u, go.size());
  EXPECT_EQ(::GetSysColor(COLOR_BTNTEXT), go[0].color);
  ASSERT_EQ(2u, no.size());
  EXPECT_EQ(RGB(255, 255, 255), no[0].color);
  EXPECT_EQ(::GetSysColor(COLOR_GRAYTEXT), no[1].color);
  ASSERT_FALSE(abc.empty());
  // The text may not touch a control: it begins a margin after the box, 20 + 3 = 23, and ends a
  // margin before the first button, 143 - 3 = 140.
  EXPECT_GE(abc[0].rect.left, 23);
  EXPECT_LE(abc[0].rect.right, 140);
  // nothing without a grid or with an empty rectangle
  CGridBtnCell lone;
  lone.SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, kFill, 0, FALSE, L"x");
  CRect rc(0, 0, 50, 20);
  EXPECT_FALSE(lone.DrawBtnCell(&dc, 1, 1, &rc, TRUE));
  CRect empty(0, 0, 0, 20);
  EXPECT_FALSE(g.Cell()->DrawBtnCell(&dc, 1, 1, &empty, TRUE));
  dc.SelectObject(old);
  // the extent grows by the controls and four margins
  CGridBtnCell plainText;
  // A plain cell with the same grid, and so the same default font, gives the size of the bare text
  // to measure against.
  CBtnDataBase data;
  data.SetGrid(g.grid.get());
  plainText.SetBtnDataBase(&data);
  plainText.SetText(L"abc");
  CSize base = plainText.GetCellExtent(&screen);
  CSize ext = g.Cell()->GetCellExtent(&screen);
  EXPECT_EQ(base.cy, ext.cy);
  // The flexible check box adds the height of the text as its width, the two buttons add 30 each,
  // and four margins of 3 make 12. The height does not change.
  EXPECT_EQ(base.cx + base.cy + 60 + 12, ext.cx);
}

TEST(GridButtonCells, ComboArrowOpensTheListDroppedOrAPlainEditWithTheCellsFont) {
  // First pass: choices and the drop-down list style. Second pass: neither, so the style stays at
  // the starting value of 1 and the same arrow opens a plain edit.
  for (int withChoices = 1; withChoices >= 0; withChoices--) {
    BtnGrid g(5);
    CGridBtnCellCombo* combo = dynamic_cast<CGridBtnCellCombo*>(g.Cell());
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(5, g.grid->GetCellType(1, 1));
    EXPECT_EQ(1u, combo->GetComboStyle());
    g.Setup({{DFC_SCROLL, DFCS_SCROLLDOWN, kRight, 18, FALSE, NULL}});
    combo->SetText(L"two");
    if (withChoices) {
      CStringArray choices;
      choices.Add(L"one");
      choices.Add(L"two");
      combo->SetComboString(choices);
      combo->SetComboStyle(CBS_DROPDOWNLIST);
      CStringArray back;
      combo->GetComboString(back);
      EXPECT_EQ(2, back.GetSize());
    } else {
      LOGFONT lf = {};
      lf.lfHeight = -20;
      wcscpy(lf.lfFaceName, L"Tahoma");
      // This font exists only in the shared settings, so finding its height of -20 in the editor
      // shows that it was passed on from there.
      g.data.SetFont(0, 0, &lf);
    }
    g.grid->SetFocusCell(1, 1);
    // Notices from the setup are dropped, so entry 0 below is the first one the click sends. The
    // arrow of width 18 starts at 100 - 18 + 3 = 85 in the cell, so a click at x 95 hits it.
    g.owner.notices.clear();
    // a click on the arrow (relative to the cell)
    combo->OnClick(CPoint(95, 10));
    ASSERT_FALSE(g.owner.notices.empty());
    EXPECT_EQ((int)LVN_BEGINLABELEDITW, g.owner.notices[0].code);
    EXPECT_TRUE(combo->IsEditing());
    CWnd* pEditor = combo->GetEditWnd();
    ASSERT_NE(nullptr, pEditor);
    if (withChoices) {
      CInPlaceList* pList = dynamic_cast<CInPlaceList*>(pEditor);
      ASSERT_NE(nullptr, pList);
      // One click both opens the editor and drops its list; the user does not have to press the
      // arrow twice.
      EXPECT_TRUE(pList->GetDroppedState());
      EXPECT_EQ(2, pList->GetCount());
    } else {
      CInPlaceEdit* pEdit = dynamic_cast<CInPlaceEdit*>(pEditor);
      ASSERT_NE(nullptr, pEdit);
      LOGFONT shown = {};
      pEdit->GetFont()->GetLogFont(&shown);
      EXPECT_EQ(-20, shown.lfHeight);
    }
    // Sets the arrow as pushed by hand, so that the last check shows that the end of the edit is
    // what releases it.
    combo->SetDrawCtlState(0, DFCS_SCROLLDOWN | DFCS_PUSHED);
    g.grid->EndEditing();
    ZkPumpMessages();
    EXPECT_FALSE(combo->IsEditing());
    EXPECT_EQ(nullptr, g.data.GetEditWnd());
    EXPECT_EQ(0u, combo->GetDrawCtlState(0) & DFCS_PUSHED);  // the arrow released
  }
}

}  // namespace grid_button_cells_test
