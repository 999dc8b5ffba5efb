// The text-style list driven as a user would: number checks, in-place
// edits with the change notification, refused numbers, the font and
// big-font combos with the big-font placeholders, and the records read back.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include "AcSysFileOpr.h"
#include "FontCtrl.h"
#include "list_ctrl_test_util.h"

namespace font_list_test {

using namespace list_ctrl_test;

// Both placeholders are compared with cell text character for character, so they have to match
// what the control writes: kInfo beside a TrueType font, kInfoSel beside an SHX font whose big
// font is not chosen yet.
const wchar_t kInfo[] = L"(TrueType: no big font)";
const wchar_t kInfoSel[] = L"(choose a big font)";

// The number checks are the control's own.
struct CFontCtrlProbe : CFontCtrl {
  using CFontCtrl::GetNumber;
  using CFontCtrl::isDouble;
  using CFontCtrl::isInt;
};

// An integer is an optional minus and then digits, and no digits at all also pass, so an empty
// cell and a lone "-" count as numbers. A decimal needs a digit before the point but none after
// it: "1." passes and ".5" does not. A plus sign, an exponent, a blank or a comma fails both
// checks.
TEST(FontListChecks, NumbersAsTheCellsTakeThem) {
  struct Case {
    const wchar_t* text;
    int isInt, isDouble;
  } cases[] = {
      {L"", 1, 1},     {L"-", 1, 1},     {L"007", 1, 1},    {L"12", 1, 1},     {L"+1", 0, 0},   {L"1.0", 0, 1},
      {L"1e3", 0, 0},  {L"1 2", 0, 0},   {L"1.", 0, 1},     {L"-0.5", 0, 1},   {L"12.25", 0, 1}, {L".5", 0, 0},
      {L"-.5", 0, 0},  {L"1.2.3", 0, 0}, {L"1,5", 0, 0},    {L"abc", 0, 0},    {L"2-", 0, 0},   {L" 1", 0, 0},
  };
  CFontCtrlProbe probe;
  for (const Case& c : cases) {
    EXPECT_EQ(c.isInt, probe.isInt(c.text)) << (LPCWSTR)CString(c.text);
    EXPECT_EQ(c.isDouble, probe.isDouble(c.text)) << (LPCWSTR)CString(c.text);
  }
}

// The cases fit six decimals with the trailing zeros cut: 0.000001 keeps its last digit, 1e-7
// falls to "0", and 100 keeps its zeros because they stand before the point.
TEST(FontListChecks, NumbersAreWrittenWithoutTrailingZeros) {
  struct Case {
    double value;
    const wchar_t* text;
  } cases[] = {{2, L"2"}, {0.75, L"0.75"}, {0, L"0"}, {3.5, L"3.5"}, {2.0, L"2"}, {-1.25, L"-1.25"}, {100, L"100"},
               {0.000001, L"0.000001"}, {1e-7, L"0"}};
  for (const Case& c : cases) EXPECT_TEXT(c.text, CFontCtrl::NumberText(c.value));
}

// The two logic fields have no column in the list. They get marked values here so that the
// UpdateParam test can tell a record made anew from one that was only patched.
JFont Style(const wchar_t* desc, const wchar_t* name, const wchar_t* font, const wchar_t* big, double h, double w) {
  JFont f(desc, name, font, h, w);
  f.m_sBigFont = big;
  f.m_nLogic = 2;
  f.m_sLogic = L"bound";
  return f;
}

// The language folder, the font arrays and the records are filled before OninitList, which builds
// columns, rows and editors. The rows differ on purpose: ST1 has a real big font, ST2 already
// holds the TrueType placeholder beside an SHX font, and ST3 has no big font and a height of 0.
class FontList : public ::testing::Test {
 protected:
  CNotifyHost host;
  CFontCtrlProbe list;
  ctrl_test::TempDir dir;
  CString face;  // an installed TrueType face
  void SetUp() override {
    ZkResetInput();
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400, nullptr, nullptr));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS |
                                LVS_SINGLESEL,
                            CRect(10, 10, 850, 300), &host, 4002));
    list.m_language.m_sLangPath = WriteLanguage(dir);
    // The header line carries the kind of an SHX file: "shapes" for a plain font, "bigfont" for a
    // big font. EnumerateShxFonts sorts the folder into the two arrays, and a later test counts on
    // exactly one big font.
    ctrl_test::WriteFile(dir / "txt.shx", "AutoCAD-86 shapes 1.0\r\n");
    ctrl_test::WriteFile(dir / "hztxt.shx", "AutoCAD-86 bigfont 1.0\r\n");
    CAcSysFileOpr::EnumerateShxFonts(list.m_shxFonts, list.m_bigFonts, dir.Folder());
    list.m_fonts.Add(Style(L"Text", L"ST1", L"txt.shx", L"hztxt.shx", 3.5, 0.75));
    list.m_fonts.Add(Style(L"Title", L"ST2", L"txt.shx", kInfo, 2, 1));
    list.m_fonts.Add(Style(L"Note", L"ST3", L"txt.shx", L"", 0, 0.8));
    list.OninitList();
    ZkPumpMessages();
    ASSERT_TRUE(list.m_pCombo);
    // The face comes from the combo's own entries, the first one flagged as TrueType, so the tests
    // need some TrueType font on the machine but no particular one.
    for (int i = 0; i < list.m_pCombo->GetCount(); ++i)
      if (list.m_pCombo->GetItemData(i) & TRUETYPE_FONTTYPE) {
        list.m_pCombo->GetLBText(i, face);
        break;
      }
    ASSERT_FALSE(face.IsEmpty());
    // Whatever was heard during set-up is dropped, so that Codes() counts only what a test causes.
    host.m_heard.clear();
  }
  void TearDown() override {
    host.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
  }
  // The editor is left open with the new text; the caller has to commit it with a click elsewhere
  // or with UpdateParam. A failed ASSERT in a helper returns from the helper only, and the test
  // itself runs on.
  void EnterInCell(int row, int col, const wchar_t* text) {
    ClickCell(list, row, col);
    ASSERT_TRUE(Shown(list.m_pEdit)) << row << "," << col;
    ZkEnterText(list.m_pEdit->m_hWnd, text);
    if (!*text) ZkPressKey(VK_DELETE);  // typing nothing leaves the selected text
  }
  // The entry is found by its exact text, and the last one wins if a name occurs twice. With no
  // match the index stays -1 and the assert stops before a pick is made. As with EnterInCell, the
  // choice reaches the cell only on the next commit.
  void PickInCell(int row, int col, const CString& name) {
    ClickCell(list, row, col);
    ASSERT_TRUE(Shown(list.m_pCombo)) << row << "," << col;
    int at = -1;
    for (int i = 0; i < list.m_pCombo->GetCount(); ++i) {
      CString t;
      list.m_pCombo->GetLBText(i, t);
      if (t == name) at = i;
    }
    ASSERT_GE(at, 0) << (LPCWSTR)name;
    ZkComboPick(list.m_pCombo->m_hWnd, at);
  }
  // 1125 is the notification of a changed cell. The editor's reports on keys and lost focus come
  // as 1126 and are left out, so that the counts depend on commits alone.
  std::vector<UINT> Codes() {
    std::vector<UINT> codes;
    for (const Heard& h : host.m_heard)
      if (h.code == 1125) codes.push_back(h.code);
    return codes;
  }
};

TEST_F(FontList, ColumnsRowsAndEditors) {
  CRect rc;
  list.GetWindowRect(&rc);
  const int w = rc.Width();
  // The widths are fractions of the window width, border included, in whole numbers. Multiplying
  // first matters, since 96 / 600 alone would be 0. At 840 wide they are 134, 134, 186, 186, 84
  // and 108.
  const int widths[] = {w * 96 / 600, w * 96 / 600, w * 2 / 9, w * 2 / 9, w / 10, w * 103 / 800};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(widths[c], list.GetColumnWidth(c)) << c;
  EXPECT_TEXT(L"3.5", list.GetItemText(0, 4));
  EXPECT_TEXT(L"0.75", list.GetItemText(0, 5));
  EXPECT_TEXT(L"2", list.GetItemText(1, 4));
  EXPECT_TEXT(L"1", list.GetItemText(1, 5));
  EXPECT_TEXT(L"0", list.GetItemText(2, 4));
  EXPECT_TEXT(kInfo, list.GetItemText(1, 3));
  EXPECT_EQ(0, list.GetSelectionMark());
  EXPECT_EQ(3001, list.m_pCombo->GetDlgCtrlID());
  EXPECT_EQ(3002, list.m_pEdit->GetDlgCtrlID());
  EXPECT_EQ(0, list.m_pCombo->m_previewStyle);
  EXPECT_FALSE(Shown(list.m_pCombo));
  EXPECT_FALSE(Shown(list.m_pEdit));
  const int columns[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(5, list.m_editColumns.GetSize());
  // m_editColumns and m_editTypes run in parallel: the same index gives a column and the check its
  // text must pass. Style name and the two fonts are text, height and width factor are decimals.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(columns[i], list.m_editColumns[i]);
    EXPECT_EQ(i < 3 ? CFontCtrl::TYPE_TEXT : CFontCtrl::TYPE_DOUBLE, list.m_editTypes[i]);
  }
  // Registration ignores repeats and columns the list does not have.
  list.SetEditColumn(4, CFontCtrl::TYPE_INT);
  list.SetEditColumn(6, CFontCtrl::TYPE_INT);
  list.SetEditColumn(-1, CFontCtrl::TYPE_INT);
  EXPECT_EQ(5, list.m_editColumns.GetSize());
  // GetNumber turns a column into its position among the registered ones, or -1. Column 4 was
  // registered fourth, which gives 3.
  EXPECT_EQ(-1, list.GetNumber(0));
  EXPECT_EQ(3, list.GetNumber(4));
  CRect row;
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  // No height has been set up to here, so 16 is the control's own; SetItemHeight then has to reach
  // rows that already exist.
  EXPECT_EQ(16, row.Height());
  list.SetItemHeight(22);
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  EXPECT_EQ(22, row.Height());
  // The item name opens nothing.
  ClickCell(list, 1, 0);
  EXPECT_FALSE(Shown(list.m_pCombo));
  EXPECT_FALSE(Shown(list.m_pEdit));
}

TEST_F(FontList, AHeightIsWrittenAndTheOwnerHearsTheOldText) {
  EnterInCell(0, 4, L"2.5");
  // Typing alone must not announce a change. If anything was heard by now, the last of it may only
  // be an editor report; the change follows with the click on another row.
  EXPECT_TRUE(host.m_heard.empty() || host.m_heard.back().code == 1126);
  ClickCell(list, 2, 0);
  EXPECT_TEXT(L"2.5", list.GetItemText(0, 4));
  EXPECT_FALSE(Shown(list.m_pEdit));
  ASSERT_EQ(1u, Codes().size());
  for (const Heard& h : host.m_heard)
    if (h.code == 1125) {
      EXPECT_EQ(0, h.item);
      EXPECT_EQ(4, h.subItem);
      EXPECT_TEXT(L"3.5", h.text);
    }
  // Blanks around a number go; around a style name they stay.
  EnterInCell(1, 5, L"  1.25 ");
  ClickCell(list, 2, 0);
  EXPECT_TEXT(L"1.25", list.GetItemText(1, 5));
  EnterInCell(1, 1, L" a b ");
  ClickCell(list, 2, 0);
  EXPECT_TEXT(L" a b ", list.GetItemText(1, 1));
  // An empty height passes and is read back as 0.
  EnterInCell(0, 4, L"");
  ClickCell(list, 2, 0);
  EXPECT_TEXT(L"", list.GetItemText(0, 4));
  ASSERT_EQ(1, list.UpdateParam());
  EXPECT_EQ(0.0, list.m_fonts[0].m_dHeight);
  EXPECT_EQ(1.25, list.m_fonts[1].m_dWidthFactor);
  // Unchanged text sends nothing.
  host.m_heard.clear();
  EnterInCell(2, 1, L"ST3");
  ClickCell(list, 0, 0);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(FontList, ANonNumberIsRefusedOnEveryCommitUntilChanged) {
  const JFontArray before = list.m_fonts;
  EnterInCell(0, 5, L"abc");
  CZkUiScript ui;
  // One answer is queued ahead of each commit that should be refused, and m_log grows by one for
  // each message box. Three refusals give 3, and the same 3 after the good number shows that no
  // further box came up.
  ui.MessageAnswer(IDOK);
  ClickCell(list, 2, 0);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_TEXT(L"message Please input number!", ui.m_log[0]);
  EXPECT_TEXT(L"0.75", list.GetItemText(0, 5));
  // A refusal keeps the editor open on its column with the rejected text, while the cell keeps
  // 0.75. That is why the next commit runs into the same text again.
  EXPECT_TRUE(Shown(list.m_pEdit));
  EXPECT_EQ(5, list.m_nEditColumn);
  // A right click and the owner's read-back are refused the same way.
  ui.MessageAnswer(IDOK);
  ClickCell(list, 2, 0, ZkRight);
  ui.MessageAnswer(IDOK);
  // A result of 0 means the open edit was refused and m_fonts was left as it was, so an owner has
  // to look at the result before using the records.
  EXPECT_EQ(0, list.UpdateParam());
  EXPECT_EQ(3u, ui.m_log.size());
  EXPECT_TRUE(list.m_fonts == before);
  EXPECT_TRUE(Codes().empty());
  // Changed to a number it goes through.
  ZkEnterText(list.m_pEdit->m_hWnd, L"0.9");
  ClickCell(list, 2, 0);
  EXPECT_EQ(3u, ui.m_log.size());
  EXPECT_TEXT(L"0.9", list.GetItemText(0, 5));
  EXPECT_EQ(1u, Codes().size());
}

TEST_F(FontList, TheBigFontCellFollowsTheFont) {
  // A TrueType face: the big-font cell takes the placeholder and opens no combo.
  PickInCell(0, 2, face);
  ClickCell(list, 2, 0);
  EXPECT_TEXT(face, list.GetItemText(0, 2));
  EXPECT_TEXT(kInfo, list.GetItemText(0, 3));
  ClickCell(list, 0, 3);
  EXPECT_FALSE(Shown(list.m_pCombo));
  EXPECT_EQ(0, list.m_bEditing);
  // An SHX font: the other placeholder, and the big-font combo opens again.
  PickInCell(0, 2, L"txt.shx");
  ClickCell(list, 2, 0);
  EXPECT_TEXT(kInfoSel, list.GetItemText(0, 3));
  ClickCell(list, 0, 3);
  ASSERT_TRUE(Shown(list.m_pCombo));
  // One combo serves both font columns, and m_bBigFontList tells which list it holds. Here that is
  // the single big font from SetUp, so entry 0 is hztxt.shx.
  EXPECT_EQ(1, list.m_pCombo->m_bBigFontList);
  EXPECT_EQ(1, list.m_pCombo->GetCount());
  ZkComboPick(list.m_pCombo->m_hWnd, 0);
  ClickCell(list, 2, 0);
  EXPECT_TEXT(L"hztxt.shx", list.GetItemText(0, 3));
}

// Row 1 starts with txt.shx beside the TrueType placeholder. Committing the same font finds no
// change to report, but the big-font cell is still set by the kind of font and goes from kInfo to
// kInfoSel.
TEST_F(FontList, TheSameFontAgainSendsNothingButSetsTheBigFontCell) {
  PickInCell(1, 2, L"txt.shx");
  ClickCell(list, 2, 0);
  EXPECT_TRUE(Codes().empty());
  EXPECT_TEXT(kInfoSel, list.GetItemText(1, 3));
  // The combo opened on the cell's font.
  ClickCell(list, 1, 2);
  ASSERT_TRUE(Shown(list.m_pCombo));
  CString shown;
  list.m_pCombo->GetWindowText(shown);
  EXPECT_TEXT(L"txt.shx", shown);
  EXPECT_EQ(0, list.m_pCombo->m_bBigFontList);
}

TEST_F(FontList, UpdateParamStoresNoPlaceholderAsABigFont) {
  list.SetItemText(2, 3, kInfoSel);
  // SetItemText goes past the editor and so past its number check. The text then meets the
  // conversion in UpdateParam, which takes the leading digits: "12abc" is stored as 12.
  list.SetItemText(0, 4, L"12abc");
  ASSERT_EQ(1, list.UpdateParam());
  ASSERT_EQ(3, list.m_fonts.GetSize());
  EXPECT_TEXT(L"hztxt.shx", list.m_fonts[0].m_sBigFont);
  EXPECT_TEXT(L"", list.m_fonts[1].m_sBigFont);
  EXPECT_TEXT(L"", list.m_fonts[2].m_sBigFont);
  EXPECT_EQ(12.0, list.m_fonts[0].m_dHeight);
  EXPECT_EQ(0.75, list.m_fonts[0].m_dWidthFactor);
  // The records are made anew from the cells, so fields without a column come back with the values
  // of a default JFont and not with the 2 and "bound" that Style gave them.
  const JFont fresh;
  EXPECT_TEXT(L"Title", list.m_fonts[1].m_sDesc);
  EXPECT_TEXT(L"ST2", list.m_fonts[1].m_sStyleName);
  EXPECT_TEXT(L"txt.shx", list.m_fonts[1].m_sFontFile);
  EXPECT_EQ(fresh.m_nLogic, list.m_fonts[1].m_nLogic);
  EXPECT_TEXT(fresh.m_sLogic, list.m_fonts[1].m_sLogic);
}

}  // namespace font_list_test
