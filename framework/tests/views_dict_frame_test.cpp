// The dictionary editor over a staged install: the layouts of the three
// kinds, the placeholder row, questions before edits are dropped, resizing,
// and the settings it keeps between openings.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <sys/stat.h>
#include <winclip.h>
#include <wndzk.h>
#include <zkwin.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameDict.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "ViewDict.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"
#include "script_frame_test_util.h"
#include "views_dict_util.h"

namespace views_dict_frame_test {

using dicttest::Entry;

// The numbers 0, 1 and 2 stand for the common, translation and replacement kinds, and index the
// folders, the slider pages and the type written into a file alike. Only stray.dat breaks the
// match: it lies in folder 0 but is of type 1.
class DictEditor : public frametest::StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    CSTDGlobeInfo* base = STDGlobeInfo();
    folders[0] = ZkNativePath(base->GetLDictCommPath().GetString());
    folders[1] = ZkNativePath(base->GetLDictTranPath().GetString());
    folders[2] = ZkNativePath(base->GetLDictReplPath().GetString());
    // Trailing slashes go because File() adds its own, and the quotes let mkdir take a path with
    // spaces.
    for (auto& f : folders) {
      while (!f.empty() && f.back() == '/') f.pop_back();
      std::string cmd = "mkdir -p '" + f + "'";
      ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Two entries give a grid of four rows: the captions, rows 1 and 2, and the placeholder in row
    // 3. The row numbers in the tests below rest on this.
    CTurnTextArray common;
    Add(common, Entry(L"第一句"));
    Add(common, Entry(L"第二句"));
    Save(common, 0, "words.dat", 0);
    CTurnTextArray other;
    Add(other, Entry(L"一"));
    Save(other, 0, "other.dat", 0);
    CTurnTextArray empty;
    Save(empty, 0, "empty.dat", 0);
    CTurnTextArray pairs;
    Add(pairs, Entry(L"门", L"door"));
    Save(pairs, 1, "pairs.dat", 1);
    // A translation dictionary in the common-word folder.
    Save(pairs, 0, "stray.dat", 1);
    CTurnTextArray repl;
    // Entry takes text, turn, font, shx font, big font and tip. They show in columns 1, 2, 4, 5, 6
    // and 7, since column 3 holds the preview.
    Add(repl, Entry(L"直径", L"%%c", L"不存在的字体", L"nowhere.shx", L"", L"直径符号"));
    Save(repl, 2, "repl.dat", 2);
    answers = new ZkScriptedAnswers;
  }
  // The frame goes first, while the scripted answers still exist, because closing it with unsaved
  // edits asks a question. A test that has already destroyed the frame leaves the pointer null, so
  // nothing is destroyed twice.
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    delete answers;
    StagedTree::TearDown();
  }
  static void Add(CTurnTextArray& a, CTurnText t) { a.Add(t); }
  std::string File(int kind, const char* name) { return folders[kind] + "/" + name; }
  // Kind picks the folder and type is what the file is saved as. A failed ASSERT here returns from
  // this helper only; the test itself goes on.
  void Save(CTurnTextArray& a, int kind, const char* name, int type) {
    ASSERT_EQ(a.SaveFile(CString(File(kind, name).c_str()), type), 1);
  }
  // EXPECT is used since ASSERT needs a function returning void; after a failed read the array
  // still comes back.
  CTurnTextArray Load(int kind, const char* name) {
    CTurnTextArray a;
    int type = -1;
    EXPECT_EQ(a.ReadFile(CString(File(kind, name).c_str()), type), 1);
    return a;
  }
  // CreateFrame fills the fixture's own pointer and sets it back to null when the window is
  // destroyed. The view pointer is not cleared with it, so use it only until the frame goes, or
  // after another Open.
  void Open() {
    CFrameDict::CreateFrame(frame, NULL);
    ASSERT_NE(frame, nullptr);
    view = frame->GetViewDict();
    ASSERT_NE(view, nullptr);
  }
  // The user opens another page by its title button.
  void OpenPage(int page) {
    CWndSliderView* slider = frame->GetSlider();
    CRect rc = slider->GetButtonRect(page);
    ZkMouseMoveTo(slider->GetSafeHwnd(), rc.left + 5, rc.top + 5);
    ZkClick(slider->GetSafeHwnd(), rc.left + 5, rc.top + 5);
  }
  // The user picks a file in the open page's tree.
  void Pick(int kind, const char* name) {
    // Selecting the item makes the view load the file, and any question about unsaved edits comes
    // up inside this call. Answers must therefore be pushed before Pick.
    CViewDirTree* page = frame->GetPage(kind);
    HTREEITEM item = page->m_wndTree.PopulateTree(CString(File(kind, name).c_str()));
    ASSERT_NE(item, nullptr) << name;
    page->m_wndTree.SelectItem(item);
  }
  CGridCtrl& Grid() { return view->GetGrid(); }
  std::wstring Cell(int r, int c) { return Grid().GetItemText(r, c).GetString(); }
  // An edit ended in the grid, as its in-place editor reports it.
  void Edit(int r, int c, const wchar_t* text) {
    // The text is put in the cell first, as the view looks at the grid when the notice arrives.
    // The notice is a bare NMHDR, so it does not tell the view which cell was edited.
    Grid().SetItemText(r, c, text);
    NMHDR hdr{Grid().GetSafeHwnd(), CViewDict::IDC_GRID, (UINT)GVN_ENDLABELEDIT};
    view->SendMessage(WM_NOTIFY, CViewDict::IDC_GRID, reinterpret_cast<LPARAM>(&hdr));
  }
  // Counts over everything shown since SetUp, so the number grows through a test and is not reset
  // by a file change.
  size_t Questions(const wchar_t* text) {
    size_t n = 0;
    for (auto& p : answers->shown())
      if (p.text == text) n++;
    return n;
  }
  // Makes the grid's client area cx pixels wide.
  void SizeGridClient(int cx) {
    // The grid's borders and any scroll bar are the difference between its window and client
    // widths. With a difference of 4, asking for 465 sends a width of 469. Only the message is
    // sent; the view's own window keeps its size.
    CRect win, client;
    Grid().GetWindowRect(&win);
    Grid().GetClientRect(&client);
    CRect rc;
    view->GetClientRect(&rc);
    view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx + win.Width() - client.Width(), rc.Height()));
  }
  std::string folders[3];
  CFrameDict* frame = nullptr;
  CViewDict* view = nullptr;
  ZkScriptedAnswers* answers = nullptr;
};

TEST_F(DictEditor, EachKindShowsItsColumnsCaptionsAndWidths) {
  Open();
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_EQ(std::wstring(caption), std::wstring(L"词库 —— [Zarnek软件]") + FrameTitleTail().GetString());
  EXPECT_EQ(frame->GetEditMode(), 1);
  ASSERT_EQ(frame->GetSlider()->GetViewCount(), 3);
  EXPECT_EQ(std::wstring(frame->GetSlider()->GetButton(0)->GetButtonTitle()), L"常用词典");
  EXPECT_EQ(std::wstring(frame->GetSlider()->GetButton(1)->GetButtonTitle()), L"对照词典");
  EXPECT_EQ(std::wstring(frame->GetSlider()->GetButton(2)->GetButtonTitle()), L"替换词典");
  EXPECT_EQ(frame->GetDictType(), 0);

  Pick(0, "words.dat");
  // The number column takes 60 and 5 pixels stay free, so 465 leaves 400 for the text: one column
  // of 400 here, two of 200 for the translation kind.
  SizeGridClient(465);
  EXPECT_EQ(view->GetType(), 0);
  ASSERT_EQ(Grid().GetColumnCount(), 2);
  EXPECT_EQ(Grid().GetRowCount(), 4);  // captions, two entries, the placeholder
  EXPECT_EQ(Cell(0, 1), L"常用词组");
  EXPECT_EQ(Cell(0, 0), L"");
  EXPECT_EQ(Grid().GetColumnWidth(0), 60);
  EXPECT_EQ(Grid().GetColumnWidth(1), 400);
  for (int r = 0; r < 4; r++) EXPECT_EQ(Grid().GetRowHeight(r), 25) << r;
  EXPECT_EQ(Cell(1, 1), L"第一句");
  EXPECT_EQ(Cell(2, 1), L"第二句");
  EXPECT_EQ(Cell(3, 1), L"(新建词)");
  // The placeholder is numbered like an entry, so row 3 shows "3".
  for (int r = 1; r < 4; r++) EXPECT_EQ(Cell(r, 0), std::to_wstring(r));
  // The texts are rich-text cells where the grid has them.
  if (CGridCtrl::GetCellClass(7)) {
    for (int r = 1; r < 4; r++) EXPECT_EQ(Grid().GetCellType(r, 1), 7) << r;
  }

  OpenPage(1);
  EXPECT_EQ(frame->GetDictType(), 1);
  Pick(1, "pairs.dat");
  SizeGridClient(465);
  ASSERT_EQ(Grid().GetColumnCount(), 3);
  EXPECT_EQ(Cell(0, 1), L"语言 A");
  EXPECT_EQ(Cell(0, 2), L"语言 B");
  EXPECT_EQ(Grid().GetColumnWidth(1), 200);
  EXPECT_EQ(Grid().GetColumnWidth(2), 200);
  EXPECT_EQ(Cell(1, 1), L"门");
  EXPECT_EQ(Cell(1, 2), L"door");

  OpenPage(2);
  Pick(2, "repl.dat");
  ASSERT_EQ(Grid().GetColumnCount(), 8);
  const wchar_t* captions[] = {L"", L"界面显示", L"ACAD输出", L"预览", L"界面字体", L"型文件", L"大字体", L"提示信息"};
  // These widths add up to 979 and are checked without sizing the grid first, unlike the two kinds
  // above.
  const int widths[] = {39, 160, 160, 60, 120, 120, 120, 200};
  for (int c = 0; c < 8; c++) {
    EXPECT_EQ(Cell(0, c), captions[c]);
    EXPECT_EQ(Grid().GetColumnWidth(c), widths[c]);
  }
  // Fonts the pickers do not offer are kept as the file has them.
  EXPECT_EQ(Cell(1, 4), L"不存在的字体");
  EXPECT_EQ(Cell(1, 5), L"nowhere.shx");
  EXPECT_EQ(Cell(1, 6), L"");
  EXPECT_EQ(Cell(1, 7), L"直径符号");
  EXPECT_EQ(Grid().GetRowCount(), 3);
  // Nothing was changed by showing, resizing or clicking it: no question on leaving.
  SizeGridClient(700);
  EXPECT_EQ(Cell(1, 5), L"nowhere.shx");
  CRect cell;
  ASSERT_TRUE(Grid().GetCellRect(1, 2, &cell));
  // A real click goes through the grid's own mouse handling, and pumping lets posted messages run
  // before the cells are looked at again.
  ZkClick(Grid().GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y);
  ZkPumpMessages();
  EXPECT_EQ(Cell(1, 6), L"");
  OpenPage(0);
  EXPECT_EQ(Questions(L"保存修改的词库吗？"), 0u);
}

TEST_F(DictEditor, ThePlaceholderRowGrowsOnlyWhenUsed) {
  Open();
  Pick(0, "empty.dat");
  ASSERT_EQ(Grid().GetRowCount(), 2);
  EXPECT_EQ(Cell(1, 1), L"(新建词)");
  EXPECT_EQ(Cell(1, 0), L"1");
  // Row 1 is the placeholder here, so the edit turns it into an entry and a fresh placeholder
  // follows in row 2.
  Edit(1, 1, L"新词");
  ASSERT_EQ(Grid().GetRowCount(), 3);
  EXPECT_EQ(Cell(2, 1), L"(新建词)");
  EXPECT_EQ(Cell(2, 0), L"2");
  EXPECT_EQ(Grid().GetRowHeight(2), Grid().GetRowHeight(1));
  // Another row edited: no new row.
  Edit(1, 1, L"改过");
  EXPECT_EQ(Grid().GetRowCount(), 3);
  CTurnTextArray now;
  // Three rows give one entry: the captions and the placeholder are not data.
  view->UpdateDataFromView(now);
  ASSERT_EQ(now.GetSize(), 1);
  EXPECT_EQ(std::wstring(now[0].sText), L"改过");

  // Fonts chosen in a replacement placeholder do not use it.
  answers->push(IDNO);
  // The IDNO just pushed answers for the edits in empty.dat, which the page change asks about.
  OpenPage(2);
  Pick(2, "repl.dat");
  ASSERT_EQ(Grid().GetRowCount(), 3);
  Edit(2, 4, L"黑体");
  Edit(2, 5, L"txt.shx");
  EXPECT_EQ(Grid().GetRowCount(), 3);
  // Row 2 is the placeholder, and a tip alone is enough to make it an entry.
  Edit(2, 7, L"提示");
  EXPECT_EQ(Grid().GetRowCount(), 4);
}

TEST_F(DictEditor, EditsAreOfferedOnceWhenLeavingTheFile) {
  Open();
  Pick(0, "words.dat");
  Edit(1, 1, L"改");
  // No: the edits are dropped and the file stays.
  answers->push(IDNO);
  Pick(0, "other.dat");
  EXPECT_EQ(Questions(L"保存修改的词库吗？"), 1u);
  // Load reads the file from disk, so this shows that nothing was written, whatever the grid held.
  EXPECT_EQ(std::wstring(Load(0, "words.dat")[0].sText), L"第一句");
  EXPECT_EQ(Cell(1, 1), L"一");
  // Back unchanged: nothing asked.
  Pick(0, "words.dat");
  EXPECT_EQ(Questions(L"保存修改的词库吗？"), 1u);
  EXPECT_EQ(Cell(1, 1), L"第一句");
  // Yes writes the grid to the file shown, placeholder row left out.
  Edit(2, 1, L"改二");
  // Row 3 is the placeholder, so this adds a third entry and a new placeholder in row 4. Row r is
  // saved at index r - 1.
  Edit(3, 1, L"第三句");
  answers->push(IDYES);
  Pick(0, "other.dat");
  EXPECT_EQ(Questions(L"保存修改的词库吗？"), 2u);
  for (auto& p : answers->shown())
    if (p.text == L"保存修改的词库吗？") {
      EXPECT_EQ(p.caption, L"词库 -- Zarnek软件");
    }
  CTurnTextArray saved = Load(0, "words.dat");
  ASSERT_EQ(saved.GetSize(), 3);
  EXPECT_EQ(std::wstring(saved[1].sText), L"改二");
  EXPECT_EQ(std::wstring(saved[2].sText), L"第三句");
  // Closing the frame with edits asks as well.
  Edit(1, 1, L"关前");
  answers->push(IDYES);
  frame->DestroyWindow();
  // Destroying the window has cleared the pointer; the file shown by then was other.dat.
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(std::wstring(Load(0, "other.dat")[0].sText), L"关前");
}

TEST_F(DictEditor, AFileOfAnotherKindShowsInItsOwnLayout) {
  Open();
  Pick(0, "stray.dat");
  // The layout follows the type stored in the file, not the folder or the page it was picked from.
  EXPECT_EQ(view->GetType(), 1);
  ASSERT_EQ(Grid().GetColumnCount(), 3);
  EXPECT_EQ(Cell(1, 2), L"door");
  // Saved back as the kind it is.
  Edit(1, 2, L"gate");
  answers->push(IDYES);
  Pick(0, "words.dat");
  CTurnTextArray back;
  // Starting from -1 shows that the type checked below was set by the read.
  int type = -1;
  ASSERT_EQ(back.ReadFile(CString(File(0, "stray.dat").c_str()), type), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(std::wstring(back[0].sTurn), L"gate");
}

TEST_F(DictEditor, UnreadableFilesLeaveTheViewEmptyAndFailedSavesSayWhere) {
  std::ofstream(File(0, "broken.dat"), std::ios::binary) << std::string("\x56\x19\x19", 3);
  Open();
  Pick(0, "words.dat");
  Pick(0, "broken.dat");
  // Not even captions or a placeholder remain, unlike empty.dat, which is readable and shows two
  // rows.
  EXPECT_EQ(Grid().GetRowCount(), 0);
  EXPECT_EQ(Grid().GetColumnCount(), 0);
  EXPECT_TRUE(view->GetFile().IsEmpty());
  Pick(0, "words.dat");
  EXPECT_EQ(answers->shown().size(), 0u);

  Edit(1, 1, L"存不了");
  ZkFailNextSaves(1);
  answers->push(IDYES);
  Pick(0, "other.dat");
  // Puts the count back to none, so that a failure not used up cannot hit a later save.
  ZkFailNextSaves(0);
  auto shown = answers->shown();
  // The first prompt is the question whether to save, the second the message naming the file that
  // could not be written.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].text.find(L"words.dat"), std::wstring::npos);
  EXPECT_EQ(std::wstring(Load(0, "words.dat")[0].sText), L"第一句");
}

TEST_F(DictEditor, ResizingKeepsEditsAndRecomputesWidths) {
  Open();
  OpenPage(1);
  Pick(1, "pairs.dat");
  Edit(1, 2, L"gate");
  Edit(2, 1, L"窗");
  ASSERT_EQ(Grid().GetRowCount(), 4);
  // 265 less 60 and 5 leaves 200, so each of the two text columns gets 100. The layout is redone,
  // but the unsaved texts must survive and the placeholder must not be added twice.
  SizeGridClient(265);
  EXPECT_EQ(Grid().GetColumnWidth(1), 100);
  EXPECT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(Cell(1, 2), L"gate");
  EXPECT_EQ(Cell(2, 1), L"窗");
  EXPECT_EQ(Cell(3, 1), L"(新建词)");
  EXPECT_EQ(Cell(3, 0), L"3");
}

TEST_F(DictEditor, DeletingRowsKeepsAPlaceholderAndResetAsks) {
  Open();
  Pick(0, "words.dat");
  // The range covers both entries and the placeholder, leaving the captions and a new placeholder.
  Grid().SetSelectedRange(1, 0, 3, 1);
  view->OnDel();
  ASSERT_EQ(Grid().GetRowCount(), 2);
  EXPECT_EQ(Cell(1, 1), L"(新建词)");
  answers->push(IDNO);
  view->OnReset();
  EXPECT_EQ(Grid().GetRowCount(), 2);
  answers->push(IDYES);
  view->OnReset();
  // The reset reads the file again, which the deletion never touched: two entries, captions and
  // placeholder.
  EXPECT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(Cell(2, 1), L"第二句");
  auto shown = answers->shown();
  // Two prompts for two resets, so deleting rows asks nothing.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"确定要取消全部修改吗？");
  EXPECT_EQ(shown[0].caption, L"取消全部修改");
  Grid().SetSelectedRange(3, 0, 3, 1);
  view->OnDel();  // the placeholder alone: a new one comes back
  EXPECT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(Cell(3, 1), L"(新建词)");
}

TEST_F(DictEditor, ThePageAndPlacementComeBackAfterReopening) {
  Open();
  CFrameDict* first = frame;
  CFrameDict::CreateFrame(frame, NULL);  // a second call shows the same frame
  EXPECT_EQ(frame, first);
  OpenPage(2);
  EXPECT_EQ(frame->GetDictType(), 2);
  frame->MoveWindow(40, 30, 700, 500);
  frame->DestroyWindow();
  ASSERT_EQ(frame, nullptr);
  const CString sett = FrameGlobeInfo()->GetSettFile();
  // The setting is written when the frame goes, hence the read after it. A missing key would give
  // -1 as a huge unsigned number, not 2.
  EXPECT_EQ(GetPrivateProfileIntW(L"FrameDict", L"CurDict", -1, sett), 2u);
  Open();
  EXPECT_EQ(frame->GetDictType(), 2);
  CRect rc;
  frame->GetWindowRect(&rc);
  // MoveWindow takes a size and CRect takes edges: 40 + 700 is 740 and 30 + 500 is 530.
  EXPECT_EQ(rc, CRect(40, 30, 740, 530));
}

}  // namespace views_dict_frame_test

namespace views_dict_frame_test {

TEST_F(DictEditor, TypingIntoThePlaceholderAddsARowAndTheMenuOffersNothing) {
  Open();
  Pick(0, "words.dat");
  ASSERT_EQ(Grid().GetRowCount(), 4);
  CRect cell;
  ASSERT_TRUE(Grid().GetCellRect(3, 1, &cell));
  // Unlike Edit(), this goes through the grid's in-place editor. Messages are pumped after the
  // click so that the editor is there before the keys arrive.
  ZkClick(Grid().GetSafeHwnd(), cell.CenterPoint().x, cell.CenterPoint().y);
  ZkPumpMessages();
  ZkTypeText(L"ab");
  ZkPressKey(VK_RETURN);
  ZkPumpMessages();
  // A rich-text cell keeps what was typed as RTF.
  EXPECT_NE(Cell(3, 1).find(L"ab"), std::wstring::npos) << Cell(3, 1);
  ASSERT_EQ(Grid().GetRowCount(), 5);
  EXPECT_EQ(Cell(4, 1), L"(新建词)");
  EXPECT_EQ(Cell(4, 0), L"4");

  // The context menu's commands have no handler: none is offered.
  view->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(2, 2));
  ZkPumpMessages();
  auto shown = answers->shown();
  // Must be an ASSERT, since back() on an empty list is undefined.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().kind, ZkPromptKind::Menu);
  EXPECT_TRUE(shown.back().choices.empty());
}

TEST_F(DictEditor, TheClipboardsTextIsReadWidened) {
  Open();
  ASSERT_TRUE(::OpenClipboard(NULL));
  ::EmptyClipboard();
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // "中文"
  // SetClipboardData needs a movable block and owns it once it succeeds, so it is not freed here.
  // The four bytes and their terminator take five.
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
  memcpy(::GlobalLock(h), gbk.c_str(), gbk.size() + 1);
  ::GlobalUnlock(h);
  ::SetClipboardData(CF_TEXT, h);
  ::CloseClipboard();
  CString text = L"before";
  view->boardToText(text);
  EXPECT_EQ(std::wstring(text), L"中文");
  // An empty clipboard leaves the text; one held open elsewhere is said.
  ASSERT_TRUE(::OpenClipboard(NULL));
  ::EmptyClipboard();
  ::CloseClipboard();
  view->boardToText(text);
  EXPECT_EQ(std::wstring(text), L"中文");
  // A window of its own holds the clipboard, so the view's attempt to open it is refused.
  CWnd other;
  other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
  ASSERT_TRUE(::OpenClipboard(other.GetSafeHwnd()));
  view->boardToText(text);
  ::CloseClipboard();
  other.DestroyWindow();
  auto shown = answers->shown();
  // One message in all: reading text and finding the clipboard empty were both silent.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"不能打开剪贴板！请查看剪贴板是否已经打开。");
  EXPECT_EQ(std::wstring(text), L"中文");
}

}  // namespace views_dict_frame_test

namespace views_dict_frame_test {

TEST_F(DictEditor, NewFramesEachTimeWithoutAWatchedPointer) {
  CFrameDict* one = CFrameDict::OpenNewFrame(NULL);
  CFrameDict* two = CFrameDict::OpenNewFrame(NULL);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_TRUE(one->IsWindowVisible());
  // Each shows its own files.
  frame = one;
  // Pick and Grid work through the fixture's pointers, so these are aimed at the first frame for a
  // while.
  view = one->GetViewDict();
  Pick(0, "words.dat");
  EXPECT_EQ(Grid().GetRowCount(), 4);
  EXPECT_EQ(two->GetViewDict()->GetGrid().GetRowCount(), 0);
  // Cleared by hand, because no watched pointer does it for these frames and TearDown would
  // destroy the first one again.
  frame = nullptr;
  one->DestroyWindow();
  two->DestroyWindow();
}

}  // namespace views_dict_frame_test
