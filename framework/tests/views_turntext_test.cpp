// The text-output replacement dialog driven as a user would: the list shown
// with its entry row, typing into the entry row, deleting rows, restoring the
// defaults (saved at once, kept by a later Cancel), OK saving, and the
// framework's resources current only while the dialog runs.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <windows.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>
#include <string>
#include <vector>

#include "DlgTurnText.h"
#include "FrameGlobeInfo.h"
#include "GridCellBase.h"
#include "TableGlobeInfo.h"
#include "script_frame_test_util.h"
#include "views_grid_util.h"

namespace views_turntext_test {

const wchar_t kNewItem[] = L"(New Item)";

class TurnText : public frametest::StagedTree {
 protected:
  void SetUp() override {
    frametest::StagedTree::SetUp();
    saved_ = TableGlobeInfo()->m_TurnText;
    TableGlobeInfo()->m_TurnText.Reset();
  }
  void TearDown() override {
    TableGlobeInfo()->m_TurnText = saved_;
    frametest::StagedTree::TearDown();
  }
  // A stored list of the given (name, value, info) entries, loaded.
  void Store(const std::vector<std::vector<CString>>& items) {
    BillRecord list;
    for (const auto& it : items) {
      BillItem item(it[0], it[1], it[2]);
      list.Add(item);
    }
    TableGlobeInfo()->m_TurnText = list;
    TableGlobeInfo()->SaveTurnText();
    TableGlobeInfo()->LoadTurnText();
  }
  // Runs the dialog; fn drives it and answers the button to press.
  // Message boxes the dialog shows get the answers given, in order.
  int Run(CZkUiScript& ui, std::function<int(CDlgTurnText&)> fn, const std::vector<int>& messages = {}) {
    ui.OnDialog([&](CWnd* w) { return fn(*static_cast<CDlgTurnText*>(w)); });
    for (int id : messages) ui.MessageAnswer(id);
    CDlgTurnText dlg;
    return dlg.OpenDlgDoModal();
  }
  static CString Setting(const wchar_t* key) {
    wchar_t buf[256] = {0};
    GetPrivateProfileStringW(L"AcDlgVar", key, L"<none>", buf, 256, TableGlobeInfo()->GetSettFile());
    return buf;
  }
  static void Notify(CDlgTurnText& d, int code, int row, int col) {
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = d.m_Grid.GetSafeHwnd();
    nm.hdr.idFrom = CDlgTurnText::IDC_GRID;
    nm.hdr.code = static_cast<UINT>(code);
    nm.iRow = row;
    nm.iColumn = col;
    d.SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  // A user's edit of one cell: begin, the text, end.
  static void Edit(CDlgTurnText& d, int row, int col, const wchar_t* text) {
    Notify(d, GVN_BEGINLABELEDIT, row, col);
    d.m_Grid.SetItemText(row, col, text);
    Notify(d, GVN_ENDLABELEDIT, row, col);
  }
  static void ExpectEntryLook(CDlgTurnText& d, int row) {
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(37u, d.m_Grid.GetItemFormat(row, c)) << row << "," << c;
      CGridCellBase* cell = d.m_Grid.GetCell(row, c);
      ASSERT_NE(nullptr, cell);
      ASSERT_NE(nullptr, cell->GetFont());
      EXPECT_EQ(13, cell->GetFont()->lfHeight);
      EXPECT_DOUBLE_EQ(2.5, cell->GetTextHeight());
    }
  }
  BillRecord saved_;
};

TEST_F(TurnText, ShowsTheDefaultsWithHeadingsAndTheEntryRow) {
  TableGlobeInfo()->LoadTurnText();  // nothing stored yet: the defaults
  CZkUiScript ui;
  Run(ui, [&](CDlgTurnText& d) {
    EXPECT_EQ(3, d.m_Grid.GetColumnCount());
    EXPECT_EQ(1, d.m_Grid.GetFixedRowCount());
    EXPECT_EQ(0, d.m_Grid.GetFixedColumnCount());
    EXPECT_EQ(80, d.m_Grid.GetColumnWidth(0));
    EXPECT_EQ(80, d.m_Grid.GetColumnWidth(1));
    EXPECT_EQ(160, d.m_Grid.GetColumnWidth(2));
    EXPECT_EQ(CString(L"原文字"), d.m_Grid.GetItemText(0, 0));
    EXPECT_EQ(CString(L"替换为"), d.m_Grid.GetItemText(0, 1));
    EXPECT_EQ(CString(L"注释"), d.m_Grid.GetItemText(0, 2));
    EXPECT_EQ(5, d.m_Grid.GetRowCount());  // heading, three defaults, entry row
    EXPECT_EQ(CString(L"(d)"), d.m_Grid.GetItemText(1, 0));
    EXPECT_EQ(CString(L"%%p"), d.m_Grid.GetItemText(2, 1));
    EXPECT_EQ(CString(L"直径符号"), d.m_Grid.GetItemText(3, 2));
    EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(4, 0));
    ExpectEntryLook(d, 0);
    ExpectEntryLook(d, 4);
    EXPECT_GE(ZkDescribeDialog(&d).Find(L"'删 除'"), 0);
    EXPECT_GE(ZkDescribeDialog(&d).Find(L"'默认值'"), 0);
    return IDCANCEL;
  });
}

// The entry row: what counts as used adds a new entry row below.
TEST_F(TurnText, EntryRowRules) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    const wchar_t* info;
    int rows;                  // after the edit
    const wchar_t* nameAfter;  // of the edited row
  };
  const Case cases[] = {
      {L"(u)", L"", L"", 3, L"(u)"},         {kNewItem, L"%%u", L"", 3, L""},
      {kNewItem, L"", L"note", 3, L""},      {L"", L"", L"", 2, kNewItem},
      {kNewItem, L"", L"", 2, kNewItem},     {L"", L"x", L"", 3, L""},
  };
  Store({});
  TableGlobeInfo()->m_TurnText.RemoveAll();  // an empty list, as a user's
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << "|" << k.value << "|" << k.info);
    TableGlobeInfo()->m_TurnText.RemoveAll();
    CZkUiScript ui;
    Run(ui, [&](CDlgTurnText& d) {
      EXPECT_EQ(2, d.m_Grid.GetRowCount());
      Notify(d, GVN_BEGINLABELEDIT, 1, 1);
      // The start empties the whole entry row.
      EXPECT_EQ(CString(), d.m_Grid.GetItemText(1, 0));
      d.m_Grid.SetItemText(1, 0, k.name);
      d.m_Grid.SetItemText(1, 1, k.value);
      d.m_Grid.SetItemText(1, 2, k.info);
      Notify(d, GVN_ENDLABELEDIT, 1, 1);
      EXPECT_EQ(k.rows, d.m_Grid.GetRowCount());
      EXPECT_EQ(CString(k.nameAfter), d.m_Grid.GetItemText(1, 0));
      if (k.rows == 3) {
        EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(2, 0));
        ExpectEntryLook(d, 2);
      }
      return IDCANCEL;
    });
  }
}

TEST_F(TurnText, EditsOutsideTheEntryRowAndClicksKeepOneEntryRow) {
  Store({{L"(a)", L"%%a", L"A"}});
  CZkUiScript ui;
  Run(ui, [&](CDlgTurnText& d) {
    Edit(d, 1, 2, L"");  // an entry's note emptied: no row added
    EXPECT_EQ(3, d.m_Grid.GetRowCount());
    EXPECT_EQ(CString(L"(a)"), d.m_Grid.GetItemText(1, 0));
    d.m_Grid.SetItemText(2, 0, L"");
    Notify(d, NM_CLICK, 1, 0);
    EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(2, 0));
    d.m_Grid.SetItemText(2, 0, L"");
    Notify(d, NM_DBLCLK, 1, 0);
    EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(2, 0));
    EXPECT_EQ(CString(L"(a)"), d.m_Grid.GetItemText(1, 0));
    return IDCANCEL;
  });
}

TEST_F(TurnText, OkSavesEveryRowBetweenHeadingAndEntryRow) {
  Store({{L"(a)", L"%%a", L"A"}});
  CZkUiScript ui;
  const int result = Run(ui, [&](CDlgTurnText& d) {
    Edit(d, 1, 1, L"%%b");
    Edit(d, 2, 0, L"(n)");  // the entry row becomes an entry without value or note
    EXPECT_EQ(4, d.m_Grid.GetRowCount());
    return IDOK;
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(CString(L"2"), Setting(L"TurnTextnCount"));
  EXPECT_EQ(CString(L"(a)"), Setting(L"TurnTextItem0m_sName"));
  EXPECT_EQ(CString(L"%%b"), Setting(L"TurnTextItem0m_sValue"));
  EXPECT_EQ(CString(L"A"), Setting(L"TurnTextItem0m_sInfo"));
  EXPECT_EQ(CString(L"(n)"), Setting(L"TurnTextItem1m_sName"));
  EXPECT_EQ(CString(L""), Setting(L"TurnTextItem1m_sValue"));
  EXPECT_EQ(CString(L"<none>"), Setting(L"TurnTextItem2m_sName"));
  ASSERT_EQ(2, TableGlobeInfo()->m_TurnText.GetSize());
  EXPECT_EQ(CString(L"%%b"), TableGlobeInfo()->m_TurnText[0].m_sValue);
}

TEST_F(TurnText, CancelLeavesTheListAndTheFile) {
  Store({{L"(a)", L"%%a", L"A"}});
  CZkUiScript ui;
  Run(ui, [&](CDlgTurnText& d) {
    Edit(d, 1, 1, L"%%z");
    return IDCANCEL;
  });
  EXPECT_EQ(CString(L"%%a"), Setting(L"TurnTextItem0m_sValue"));
  EXPECT_EQ(CString(L"%%a"), TableGlobeInfo()->m_TurnText[0].m_sValue);
}

// Deleting selected rows keeps the heading and the entry row, so a later
// click cannot turn a real entry into "(New Item)".
TEST_F(TurnText, DeleteRemovesSelectedEntriesButKeepsTheEntryRow) {
  Store({{L"(a)", L"%%a", L"A"}, {L"(b)", L"%%b", L"B"}, {L"(c)", L"%%c", L"C"}});
  CZkUiScript ui;
  Run(ui, [&](CDlgTurnText& d) {
    EXPECT_EQ(5, d.m_Grid.GetRowCount());
    CIntArray rows;
    rows.Add(1);
    rows.Add(3);
    rows.Add(4);  // the entry row
    d.m_Grid.SetSelectRows(rows);
    ZkPressButton(&d, CDlgTurnText::IDC_DEL);
    EXPECT_EQ(3, d.m_Grid.GetRowCount());
    EXPECT_EQ(CString(L"(b)"), d.m_Grid.GetItemText(1, 0));
    EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(2, 0));
    Notify(d, NM_CLICK, 1, 0);
    EXPECT_EQ(CString(L"(b)"), d.m_Grid.GetItemText(1, 0));
    return IDOK;
  });
  ASSERT_EQ(1, TableGlobeInfo()->m_TurnText.GetSize());
  EXPECT_EQ(CString(L"(b)"), TableGlobeInfo()->m_TurnText[0].m_sName);
  EXPECT_EQ(CString(L"1"), Setting(L"TurnTextnCount"));
}

TEST_F(TurnText, DefaultsAfterYesAreSavedAndKeptByCancel) {
  Store({{L"(a)", L"%%a", L"A"}});
  CZkUiScript ui;
  Run(
      ui,
      [&](CDlgTurnText& d) {
    ZkPressButton(&d, CDlgTurnText::IDC_RESET);  // No: nothing changes
    EXPECT_EQ(3, d.m_Grid.GetRowCount());
    EXPECT_EQ(CString(L"1"), Setting(L"TurnTextnCount"));
    ZkPressButton(&d, CDlgTurnText::IDC_RESET);  // Yes
    EXPECT_EQ(5, d.m_Grid.GetRowCount());
    EXPECT_EQ(CString(L"(d)"), d.m_Grid.GetItemText(1, 0));
    EXPECT_EQ(CString(kNewItem), d.m_Grid.GetItemText(4, 0));
    return IDCANCEL;
      },
      {IDNO, IDYES});
  bool asked = false;
  for (const CString& line : ui.m_log)
    if (line.Find(L"Do you get back default？") >= 0) asked = true;
  EXPECT_TRUE(asked);
  // The stored list was emptied; the defaults come back on each load.
  EXPECT_EQ(CString(L"0"), Setting(L"TurnTextnCount"));
  ASSERT_EQ(3, TableGlobeInfo()->m_TurnText.GetSize());
  EXPECT_EQ(CString(L"%%d"), TableGlobeInfo()->m_TurnText[0].m_sValue);
  CTableGlobeInfo fresh;
  fresh.LoadTurnText();
  EXPECT_EQ(3, fresh.m_TurnText.GetSize());
}

TEST_F(TurnText, FrameworkResourcesOnlyWhileTheDialogRuns) {
  const HINSTANCE before = AfxGetResourceHandle();
  const HINSTANCE corvaset = ZkModuleOf(reinterpret_cast<const void*>(&FrameGlobeInfo));
  ASSERT_NE(before, corvaset);
  HINSTANCE during = NULL;
  CZkUiScript ui;
  Run(ui, [&](CDlgTurnText& d) {
    during = AfxGetResourceHandle();
    EXPECT_NE(nullptr, d.GetDlgItem(CDlgTurnText::IDC_DEL));
    return IDCANCEL;
  });
  EXPECT_EQ(corvaset, during);
  EXPECT_EQ(before, AfxGetResourceHandle());
}

TEST_F(TurnText, TheBlockFrameIsCreatableByClass) {
  CObject* o = RUNTIME_CLASS(CFrameBlock)->CreateObject();
  ASSERT_NE(nullptr, o);
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  delete o;
}

}  // namespace views_turntext_test
