// The linetype picker driven as a user would: the current linetype found
// without case, the later of two matches, no match, a ".lin" file in place
// of the caller's list, a double click, the path answered and the scroll
// that keeps five rows above the chosen one.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>
#include <vector>

#include "CtrlDll.h"
#include "SelLinetypeDlg.h"
#include "list_ctrl_test_util.h"

namespace linetype_dialog_test {

JLayer Linetype(const wchar_t* name, const wchar_t* desc) {
  JLayer l;
  l.m_sLineType = name;
  l.m_sLineTypeDesc = desc;
  return l;
}

// Both texts the dialog shows for the chosen row are read this way: control 223 holds the
// linetype's name and 246 its description.
CString Label(CWnd* dlg, int id) {
  CString t;
  dlg->GetDlgItemText(id, t);
  return t;
}

std::vector<CString> Rows(CListCtrl& list) {
  std::vector<CString> rows;
  for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0));
  return rows;
}

// Row 0 is not mistaken for none: the POSITION is null just when no row is selected, and that
// gives -1.
int Selected(CListCtrl& list) {
  POSITION pos = list.GetFirstSelectedItemPosition();
  return pos ? list.GetNextSelectedItem(pos) : -1;
}

// fn plays the user: it runs inside DoModal while the controls exist. A nonzero value it returns
// ends the dialog with that result; the double click test returns 0 and leaves the closing to the
// click.
int RunLinetype(CSelLinetypeDlg& dlg, std::function<int(CSelLinetypeDlg&)> fn) {
  CZkUiScript ui;
  ui.OnDialog([&](CWnd*) { return fn(dlg); });
  return static_cast<int>(dlg.DoModal());
}

TEST(LinetypeDialog, TheCurrentLinetypeIsChosenAndAnsweredByOk) {
  ctrl_test::TempDir dir;
  // The file mixes a comment, pattern lines and a blank line with its three entries. The rows
  // expected from it are Continuous, which the file does not contain, then the names between star
  // and comma, in file order and in their own case.
  ctrl_test::WriteFile(dir / "mine.lin",
                       ";; linetypes\n*BORDER,Border __ __ . __ __ . __\nA,.5,-.25,0,-.25\n"
                       "*DASHED,Dashed __ __ __ __\nA,.5,-.25\n\n*dashdot,Dash dot\n");
  struct Case {
    const char* what;
    std::vector<JLayer> list;
    CString current;
    CString file;
    std::vector<CString> rows;
    int selected;
    CString name, desc, path;
  } cases[] = {
      {"lower-case current",
       {Linetype(L"DASHED", L"Dashed __ __"), Linetype(L"CENTER", L"Center ____ _ ____")},
       L"dashed", L"", {L"DASHED", L"CENTER"}, 0, L"DASHED", L"Dashed __ __", L"acadiso.lin"},
      {"no match", {Linetype(L"DASHED", L"d"), Linetype(L"CENTER", L"c")}, L"HIDDEN", L"", {L"DASHED", L"CENTER"},
       -1, L"", L"", L"acadiso.lin"},
      {"the later of two",
       {Linetype(L"Dashed", L"first"), Linetype(L"CENTER", L"c"), Linetype(L"DASHED", L"second")},
       L"DASHED", L"", {L"Dashed", L"CENTER", L"DASHED"}, 2, L"DASHED", L"second", L"acadiso.lin"},
      {"a missing file keeps the list", {Linetype(L"CENTER", L"c")}, L"center", dir.W("none.lin"), {L"CENTER"}, 0,
       L"CENTER", L"c", L"acadiso.lin"},
      {"an existing file replaces the list",
       {Linetype(L"CENTER", L"c")}, L"DASHDOT", dir.W("mine.lin"),
       {L"Continuous", L"BORDER", L"DASHED", L"dashdot"}, 3, L"dashdot", L"Dash dot", dir.W("mine.lin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSelLinetypeDlg dlg;
    // The list and the current linetype are the dialog's input and must be in place before
    // DoModal, which fills the controls from them.
    dlg.m_curLinetype.m_sLineType = c.current;
    dlg.m_curLinetype.m_sLineTypeFile = c.file;
    for (const JLayer& l : c.list) dlg.m_linetypes.Add(l);
    EXPECT_EQ(IDOK, RunLinetype(dlg, [&](CSelLinetypeDlg& d) {
                EXPECT_EQ(c.rows, Rows(d.m_list));
                EXPECT_EQ(c.selected, Selected(d.m_list));
                EXPECT_TEXT(c.name, Label(&d, 223));
                EXPECT_TEXT(c.desc, Label(&d, 246));
                return IDOK;
              }));
    // The answer is read after the window is gone. It takes the row's spelling, so "dashed" comes
    // back as "DASHED"; with "Dashed" in row 0 and "DASHED" in row 2 the later row wins. With no
    // match OK answers empty texts, and "HIDDEN" does not stay.
    EXPECT_TEXT(c.name, dlg.m_curLinetype.m_sLineType);
    EXPECT_TEXT(c.desc, dlg.m_curLinetype.m_sLineTypeDesc);
    EXPECT_TEXT(c.path, dlg.m_curLinetype.m_sLineTypeFile);
  }
}

TEST(LinetypeDialog, TheBrowseFieldAndColumnsAreSetUp) {
  CSelLinetypeDlg dlg;
  RunLinetype(dlg, [&](CSelLinetypeDlg& d) {
    EXPECT_EQ(98u, d.m_browse.GetButtonStyle());
    EXPECT_EQ(CString(), d.m_browse.GetButtonText());
    EXPECT_TEXT(CString(L"选择线型文件"), d.m_browse.GetDialogTitle());
    EXPECT_TEXT(CString(L"选择线型文件"), d.m_browse.GetDialogBanner());
    EXPECT_TEXT(CString(L"线型文件 (*.lin)|*.lin||"), d.m_browse.GetFilter());
    EXPECT_TEXT(CString(L"点击选择线型文件!"), d.m_browse.GetTooltipText());
    CRect rc;
    d.m_list.GetWindowRect(&rc);
    // Both widths are shares of the window's width in whole numbers: for 320 they are 80 and 220,
    // together 15/16, which leaves 20 beside the columns.
    EXPECT_EQ(rc.Width() / 4, d.m_list.GetColumnWidth(0));
    EXPECT_EQ(rc.Width() * 11 / 16, d.m_list.GetColumnWidth(1));
    LVCOLUMN col{};
    wchar_t buf[64] = {0};
    col.mask = LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = 64;
    d.m_list.GetColumn(1, &col);
    EXPECT_TEXT(CString(L"Description"), CString(buf));
    EXPECT_TRUE(d.m_list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(d.m_list.GetExtendedStyle() & LVS_EX_GRIDLINES);
    return IDCANCEL;
  });
}

TEST(LinetypeDialog, ADoubleClickClosesWithTheRow) {
  CSelLinetypeDlg dlg;
  dlg.m_linetypes.Add(Linetype(L"DASHED", L"d"));
  dlg.m_linetypes.Add(Linetype(L"CENTER", L"c"));
  dlg.m_linetypes.Add(Linetype(L"HIDDEN", L"h"));
  // The current linetype is row 0, so HIDDEN in the answer can come from nothing but the double
  // click on row 2.
  dlg.m_curLinetype.m_sLineType = L"DASHED";
  EXPECT_EQ(IDOK, RunLinetype(dlg, [&](CSelLinetypeDlg& d) {
              CRect rc;
              d.m_list.GetItemRect(2, &rc, LVIR_BOUNDS);
              ZkDoubleClick(d.m_list.m_hWnd, rc.left + 10, rc.CenterPoint().y);
              return 0;
            }));
  EXPECT_TEXT(CString(L"HIDDEN"), dlg.m_curLinetype.m_sLineType);
  EXPECT_TEXT(CString(L"h"), dlg.m_curLinetype.m_sLineTypeDesc);
}

TEST(LinetypeDialog, TheLabelsFollowTheRowChangedLast) {
  CSelLinetypeDlg dlg;
  dlg.m_linetypes.Add(Linetype(L"DASHED", L"d"));
  dlg.m_linetypes.Add(Linetype(L"CENTER", L"c"));
  EXPECT_EQ(IDOK, RunLinetype(dlg, [&](CSelLinetypeDlg& d) {
              CRect rc;
              d.m_list.GetItemRect(1, &rc, LVIR_BOUNDS);
              ZkClick(d.m_list.m_hWnd, rc.left + 10, rc.CenterPoint().y);
              EXPECT_TEXT(CString(L"CENTER"), Label(&d, 223));
              EXPECT_TEXT(CString(L"c"), Label(&d, 246));
              return IDOK;
            }));
  EXPECT_TEXT(CString(L"CENTER"), dlg.m_curLinetype.m_sLineType);
}

TEST(LinetypeDialog, AMatchFarDownKeepsFiveRowsAboveIt) {
  struct Case {
    // The top row is the match less five, but not below 0: 12 gives 7, while 5, 4 and 0 give 0.
    int match, top;
  } cases[] = {{12, 7}, {5, 0}, {4, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.match);
    CSelLinetypeDlg dlg;
    // Thirty rows leave enough below row 12 for the list to scroll; a list view does not scroll
    // past its last page.
    for (int i = 0; i < 30; ++i) {
      CString name;
      name.Format(L"LT%02d", i);
      dlg.m_linetypes.Add(Linetype(name, L"x"));
    }
    dlg.m_curLinetype.m_sLineType.Format(L"lt%02d", c.match);
    RunLinetype(dlg, [&](CSelLinetypeDlg& d) {
      EXPECT_EQ(c.match, Selected(d.m_list));
      // The selection mark is separate from the selected state; keyboard and Shift selection start
      // from it, so it has to be moved along with the row.
      EXPECT_EQ(c.match, d.m_list.GetSelectionMark());
      EXPECT_EQ(c.top, d.m_list.GetTopIndex());
      return IDCANCEL;
    });
  }
}

TEST(LinetypeDialog, AnotherModuleOpensItWithTheLibrarysTemplate) {
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x6789000));
  CSelLinetypeDlg dlg;
  dlg.m_linetypes.Add(Linetype(L"DASHED", L"d"));
  dlg.m_curLinetype.m_sLineType = L"DASHED";
  CZkUiScript ui;
  ui.PressOnDialog(IDOK);
  EXPECT_EQ(IDOK, OpenDlgDoModal(&dlg));
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x6789000), AfxGetResourceHandle());
  // at throws on an empty log, so a dialog that did not open fails the test instead of reading
  // past the end.
  EXPECT_TEXT(CString(L"dialog 选择线型"), ui.m_log.at(0));
  EXPECT_TEXT(CString(L"DASHED"), dlg.m_curLinetype.m_sLineType);
  AfxSetResourceHandle(before);
}

}  // namespace linetype_dialog_test
