// The layer list driven as a user would: rows from and back to the records,
// each column's editing (none, in place, the colour picker, the linetype
// dialog), keys in the editor, commits, row heights and swatches.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include "LayerCtrl.h"
#include "SelLinetypeDlg.h"
#include "SetColorDlg.h"
#include "StringOpr.h"
#include "list_ctrl_test_util.h"

namespace layer_list_test {

using namespace list_ctrl_test;

// Linetype description, linetype file and the logic fields have no column. They are given marked
// values so that a test can see what UpdateParam does with them.
JLayer Layer(const wchar_t* desc, const wchar_t* name, int color, const wchar_t* linetype) {
  JLayer l(desc, name, color, linetype);
  l.m_sLineTypeDesc = L"kept?";
  l.m_sLineTypeFile = L"my.lin";
  l.m_nLogic = 1;
  l.m_sLogic = L"other";
  return l;
}

// The row height is set before OninitList, so the rows start at 20. The linetypes offered to the
// dialog are a separate array from the layers: HIDDEN is used by a layer but is not offered, and
// DASHED is offered but not used.
class LayerList : public ::testing::Test {
 protected:
  CNotifyHost host;
  CLayerCtrl list;
  ctrl_test::TempDir dir;
  void SetUp() override {
    ZkResetInput();
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS |
                                LVS_SINGLESEL,
                            CRect(10, 10, 650, 300), &host, 4001));
    list.m_language.m_sLangPath = WriteLanguage(dir);
    list.m_layers.Add(Layer(L"Wall", L"WALL", 1, L"Continuous"));
    list.m_layers.Add(Layer(L"Axis", L"AXIS", 5, L"CENTER"));
    list.m_layers.Add(Layer(L"Hidden", L"HID", 254, L"HIDDEN"));
    list.m_linetypes.Add(JLayer(L"", L"", 7, L"Continuous"));
    list.m_linetypes.Add(JLayer(L"", L"", 7, L"CENTER"));
    list.m_linetypes.Add(JLayer(L"", L"", 7, L"DASHED"));
    list.SetItemHeight(20);
    list.OninitList();
    ZkPumpMessages();
  }
  void TearDown() override {
    // Destroying the host takes the list's window with it while both C++ objects still exist; the
    // messages left over are then worked off before the next test.
    host.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
  }
};

TEST_F(LayerList, ColumnsRowsAndHeights) {
  CRect rc;
  list.GetWindowRect(&rc);
  const int w = rc.Width();
  // Whole-number fractions of the window width, border included: 640 gives 128, 213, 80 and 213,
  // together 634, so the columns fit without scrolling sideways.
  const int widths[] = {w / 5, w / 3, w / 8, w / 3};
  const wchar_t* captions[] = {L"Item", L"Layer", L"Color", L"Linetype"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(widths[c], list.GetColumnWidth(c)) << c;
    wchar_t buf[64] = {0};
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.pszText = buf;
    col.cchTextMax = 64;
    list.GetColumn(c, &col);
    EXPECT_EQ(CString(captions[c]), CString(buf));
    // Only the layer name is left-aligned. The mask removes the format bits that have nothing to
    // do with alignment.
    EXPECT_EQ(c == 1 ? LVCFMT_LEFT : LVCFMT_CENTER, col.fmt & LVCFMT_JUSTIFYMASK) << c;
  }
  ASSERT_EQ(3, list.GetItemCount());
  EXPECT_TEXT(CString(L"Axis"), list.GetItemText(1, 0));
  EXPECT_TEXT(CString(L"AXIS"), list.GetItemText(1, 1));
  EXPECT_TEXT(CString(L"5"), list.GetItemText(1, 2));
  EXPECT_TEXT(CString(L"CENTER"), list.GetItemText(1, 3));
  EXPECT_EQ(0, list.GetSelectionMark());
  ASSERT_TRUE(list.m_pEdit);
  EXPECT_EQ(56001, list.m_pEdit->GetDlgCtrlID());
  EXPECT_FALSE(Shown(list.m_pEdit));
  // The owner's row height, and a new one measured at once.
  CRect row;
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  EXPECT_EQ(20, row.Height());
  list.SetItemHeight(26);
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  EXPECT_EQ(26, row.Height());
  // A missing caption key gives the language's "Not found".
  list.m_language.m_sLangPath = dir.Folder() + L"none/";
  list.OninitList();
  wchar_t buf[64] = {0};
  LVCOLUMN col{};
  col.mask = LVCF_TEXT;
  col.pszText = buf;
  col.cchTextMax = 64;
  list.GetColumn(0, &col);
  EXPECT_TEXT(CString(L"Not found"), CString(buf));
  // OninitList has now run twice on the same control. Four columns and not eight show that it
  // replaces the old ones.
  EXPECT_EQ(4, list.GetHeaderCtrl()->GetItemCount());
}

TEST_F(LayerList, UpdateParamReadsTheShownFieldsAndGivesTheOthersNewValues) {
  struct Case {
    const wchar_t* color;
    int stored;
  } cases[] = {{L"12ab", 12}, {L"abc", 0}, {L"255", 255}, {L"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE((LPCWSTR)CString(c.color));
    list.SetItemText(1, 2, c.color);
    list.UpdateParam();
    // UpdateParam runs once for each case on the same list, so a count of 3 also shows that the
    // records are replaced and not appended.
    ASSERT_EQ(3, list.m_layers.GetSize());
    EXPECT_EQ(c.stored, list.m_layers[1].m_nColor);
  }
  // Row 2 was never edited. Its shown fields come back as they were, while those without a column
  // take the values of a default JLayer, so "my.lin" and "other" are gone.
  const JLayer fresh;
  const JLayer& l = list.m_layers[2];
  EXPECT_TEXT(CString(L"Hidden"), l.m_sDesc);
  EXPECT_TEXT(CString(L"HID"), l.m_sName);
  EXPECT_EQ(254, l.m_nColor);
  EXPECT_TEXT(CString(L"HIDDEN"), l.m_sLineType);
  EXPECT_EQ(fresh.m_sLineTypeDesc, l.m_sLineTypeDesc);
  EXPECT_EQ(fresh.m_sLineTypeFile, l.m_sLineTypeFile);
  EXPECT_EQ(fresh.m_nLogic, l.m_nLogic);
  EXPECT_EQ(fresh.m_sLogic, l.m_sLogic);
}

TEST_F(LayerList, TheItemNameOpensNothing) {
  CZkUiScript ui;
  ClickCell(list, 1, 0);
  EXPECT_TRUE(ui.m_log.empty());
  EXPECT_FALSE(Shown(list.m_pEdit));
  EXPECT_TEXT(CString(L"Axis"), list.GetItemText(1, 0));
  // The click still moves the selection mark, from row 0 where OninitList put it to row 1.
  EXPECT_EQ(1, list.GetSelectionMark());
}

// The picked index is held within 1 to 255: 300 becomes 255, 0 and -3 become 1, and 42 stays. The
// values 0 and 256 mean ByBlock and ByLayer in AutoCAD, which a layer's own colour cannot be.
TEST_F(LayerList, TheColourCellTakesAPickedIndexWithoutByBlockOrByLayer) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* cell;
  } cases[] = {{L"300", L"255"}, {L"0", L"1"}, {L"42", L"42"}, {L"-3", L"1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE((LPCWSTR)CString(c.typed));
    CZkUiScript ui;
    // The handler has to be in place before the click, because the dialog is modal and ClickCell
    // returns only once it is closed. The value returned is the button that ends it.
    ui.OnDialog([&](CWnd* w) {
      CSetColorDlg* dlg = dynamic_cast<CSetColorDlg*>(w);
      EXPECT_TRUE(dlg);
      if (dlg) {
        EXPECT_EQ(0, dlg->m_bByBlockLayer);
      }
      EXPECT_FALSE(w->GetDlgItem(7011)->IsWindowVisible());
      EXPECT_FALSE(w->GetDlgItem(7012)->IsWindowVisible());
      ZkEnterText(w->GetDlgItem(1104)->m_hWnd, c.typed);
      return IDOK;
    });
    ClickCell(list, 2, 2);
    // at() throws if no dialog was opened, where an index would read past the end of an empty log.
    EXPECT_TEXT(CString(L"dialog 选择颜色"), ui.m_log.at(0));
    EXPECT_TEXT(CString(c.cell), list.GetItemText(2, 2));
    EXPECT_FALSE(Shown(list.m_pEdit));
  }
  // A cancelled picker leaves the cell.
  CZkUiScript ui;
  ui.PressOnDialog(IDCANCEL);
  ClickCell(list, 0, 2);
  EXPECT_TEXT(CString(L"1"), list.GetItemText(0, 2));
}

TEST_F(LayerList, TheLinetypeCellTakesTheChosenNameFromACopyOfTheList) {
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    CSelLinetypeDlg* dlg = dynamic_cast<CSelLinetypeDlg*>(w);
    EXPECT_TRUE(dlg);
    // ASSERT_TRUE cannot be used in a lambda that returns a value, so a failed cast is handled by
    // hand and the dialog is cancelled.
    if (!dlg) return IDCANCEL;
    EXPECT_EQ(3, dlg->m_list.GetItemCount());
    EXPECT_TEXT(CString(L"CENTER"), dlg->m_strLinetype);  // the cell's linetype, found
    // The dialog works on its own copy.
    dlg->m_linetypes.RemoveAll();
    CRect rc;
    // The rows stay in the dialog's list although its array was just emptied, so row 2, DASHED,
    // can still be picked.
    dlg->m_list.GetItemRect(2, &rc, LVIR_BOUNDS);
    ZkDoubleClick(dlg->m_list.m_hWnd, rc.left + 10, rc.CenterPoint().y);
    // The double click already ends the dialog, so 0 is returned in place of a button.
    return 0;
  });
  ClickCell(list, 1, 3);
  EXPECT_TEXT(CString(L"DASHED"), list.GetItemText(1, 3));
  EXPECT_EQ(3, list.m_linetypes.GetSize());
  list.UpdateParam();
  EXPECT_TEXT(CString(L"DASHED"), list.m_layers[1].m_sLineType);
}

TEST_F(LayerList, TheNameIsEditedInPlaceAndStoredByUpdateParam) {
  ClickCell(list, 1, 1);
  ASSERT_TRUE(Shown(list.m_pEdit));
  EXPECT_EQ(1, list.m_bEditing);
  EXPECT_EQ(1, list.m_nEditColumn);
  // Over the cell: the header span + 1 .. - 3, the row's top .. bottom - 2.
  CRect head, row, ed;
  list.GetHeaderCtrl()->GetItemRect(1, &head);
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  list.m_pEdit->GetWindowRect(&ed);
  list.ScreenToClient(&ed);
  // With the first column 128 wide and the second 213, the editor runs from x 129 to 338, and in a
  // row of 20 it is 18 high. Header and list positions can be mixed like this only while the list
  // is not scrolled sideways.
  EXPECT_EQ(CRect(head.left + 1, row.top, head.right - 3, row.bottom - 2), ed);
  CString text;
  list.m_pEdit->GetWindowText(text);
  EXPECT_TEXT(CString(L"AXIS"), text);
  EXPECT_EQ(list.m_pEdit, CWnd::GetFocus());
  ZkTypeText(L"AXIS-2");  // replaces the selected text
  // Keys in the editor change nothing.
  for (UINT vk : {VK_RETURN, VK_DOWN, VK_UP}) {
    ZkPressKey(vk);
    EXPECT_TRUE(Shown(list.m_pEdit)) << vk;
    EXPECT_TEXT(CString(L"AXIS"), list.GetItemText(1, 1)) << vk;
  }
  // The open edit is committed first and the rows are read after that, so the typed name reaches
  // both the cell and the record. A column of -1 and m_bEditing 0 mark that nothing is being
  // edited.
  list.UpdateParam();
  EXPECT_TEXT(CString(L"AXIS-2"), list.m_layers[1].m_sName);
  EXPECT_TEXT(CString(L"AXIS-2"), list.GetItemText(1, 1));
  EXPECT_FALSE(Shown(list.m_pEdit));
  EXPECT_EQ(-1, list.m_nEditColumn);
  EXPECT_EQ(0, list.m_bEditing);
}

TEST_F(LayerList, AClickOrARightClickCommitsTheEdit) {
  for (int button : {ZkLeft, ZkRight}) {
    SCOPED_TRACE(button);
    ClickCell(list, 0, 1);
    ASSERT_TRUE(Shown(list.m_pEdit));
    CString typed;
    // The text differs for each button, so what the first round left in the cell cannot pass for
    // the result of the second.
    typed.Format(L"NEW%d", button);
    ZkTypeText(typed);
    ClickCell(list, 2, 0, button);
    EXPECT_TEXT(typed, list.GetItemText(0, 1));
    EXPECT_FALSE(Shown(list.m_pEdit));
    EXPECT_EQ(-1, list.m_nEditColumn);
  }
}

// An editor that counts the key presses it receives.
class CCountingEdit : public CListCtrlEdit {
 public:
  int m_keys = 0;
  // WindowProc sees a key only after it was dispatched. A key swallowed earlier, in
  // PreTranslateMessage, would be missing from the count.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) ++m_keys;
    return CListCtrlEdit::WindowProc(message, wParam, lParam);
  }
};

// Four keys are pressed and four reports come, but they are not the same four. Down, Up and Return
// are reported as 40, 38 and 13; Left reaches the editor without a report, and the fourth report
// is the lost focus, 512 (EN_KILLFOCUS).
TEST(ListEditor, KeysAndLostFocusAreReportedAndNotSwallowed) {
  CNotifyHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CCountingEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 200, 25), &host, 77));
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(5, 50, 200, 70), &host, 78));
  edit.SetFocus();
  ZkPressKey(VK_DOWN);
  ZkPressKey(VK_UP);
  ZkPressKey(VK_RETURN);
  ZkPressKey(VK_LEFT);
  EXPECT_EQ(4, edit.m_keys);
  other.SetFocus();
  ZkPumpMessages();
  ASSERT_EQ(4u, host.m_heard.size());
  const int want[] = {40, 38, 13, 512};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(1126u, host.m_heard[i].code);
    EXPECT_EQ(want[i], host.m_heard[i].item);
  }
  host.DestroyWindow();
}

TEST(ColourEdit, ItShowsASwatchAndAClickOpensThePicker) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CCadColorEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 120, 27), &host, 79));
  edit.SetWindowText(L"3");
  ZkPumpMessages();
  HBITMAP bmp = ZkRenderWindow(edit.m_hWnd);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_TRUE(px);
  // The control is 115 by 22, so row 11 is its middle. Column 10 falls in the swatch and column 60
  // in the white area beside it; the mask drops the top byte, which carries no colour.
  EXPECT_EQ(PixelOf(GetRGBByIndex(3, 0)), px[11 * cx + 10] & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, px[11 * cx + 60] & 0xFFFFFF);
  DeleteObject(bmp);
  EXPECT_EQ(GetRGBByIndex(3, 0), edit.m_color);
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    // GetDlgItemText fills a string and does not return it, so a lambda called on the spot
    // supplies the value. The dialog has to open on the index the edit shows.
    EXPECT_TEXT(CString(L"3"), [&] {
      CString t;
      w->GetDlgItemText(1104, t);
      return t;
    }());
    EXPECT_FALSE(w->GetDlgItem(7011)->IsWindowVisible());
    // The quick pane counts its cells from 0 and its colours from 1, so cell 4 is colour 5.
    const ColorCell& cell = static_cast<CSetColorDlg*>(w)->m_wndQuickPane.GetCell(4);
    ZkDoubleClick(static_cast<CSetColorDlg*>(w)->m_wndQuickPane.m_hWnd, (cell.left + cell.right) / 2, 10);
    return 0;
  });
  ZkClickWindow(edit.m_hWnd);
  CString text;
  edit.GetWindowText(text);
  EXPECT_TEXT(CString(L"5"), text);
  EXPECT_EQ(GetRGBByIndex(5, 0), edit.m_color);
  host.DestroyWindow();
}

TEST_F(LayerList, EachRowShowsASwatchOfItsColour) {
  ZkPumpMessages();
  HBITMAP bmp = ZkRenderWindow(list.m_hWnd);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_TRUE(px);
  CRect win, client(0, 0, 0, 0);
  list.GetWindowRect(&win);
  list.ClientToScreen(&client);
  // The picture covers the whole window with its border, while GetSubItemRect answers in client
  // coordinates; o is the shift between the two.
  const CPoint o(client.left - win.left, client.top - win.top);
  ctrl_test::TempDir out;
  EXPECT_TRUE(ZkSaveBitmapPng(bmp, out.W("layers.png")));
  for (int row = 0; row < list.GetItemCount(); ++row) {
    CRect cell;
    list.GetSubItemRect(row, 2, LVIR_BOUNDS, cell);
    // The expected colour comes from the text in the cell, so each row's swatch is checked against
    // the number shown beside it.
    const int color = _wtoi(list.GetItemText(row, 2));
    // The sample point lies 10 right and 8 down from the cell's corner, inside the swatch and
    // within the 20 pixels of a row.
    const int x = cell.left + 10 + o.x, y = cell.top + 8 + o.y;
    EXPECT_EQ(PixelOf(GetRGBByIndex(color, 0)), px[y * cx + x] & 0xFFFFFF) << row;
  }
  DeleteObject(bmp);
}

}  // namespace layer_list_test
