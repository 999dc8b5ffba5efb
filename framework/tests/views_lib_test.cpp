// The drawing-library panes on a temporary folder of drawings: thumbnails
// and the report, the chosen drawing told to the preview, the file work of
// the list (renames, deletes, copy, cut and paste) and the tree's folders.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <sys/stat.h>
#include <utime.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameLib.h"
#include "LibFiles.h"
#include "ST_SplitterWnd.h"
#include "ViewBmp.h"
#include "ViewImage.h"
#include "ViewLibLeft.h"
#include "script_frame_test_util.h"

namespace views_lib_test {

// Puts a tree, a list and a preview pane under one frame and links them through the frame's
// pointers, so that a choice in one can reach the others. The tests drive the panes by window
// messages and direct calls, then look in three places: the controls, the strings the panes keep,
// and the files on disk.
class LibPanes : public frametest::StagedTree {
 protected:
  // The base set-up goes first because the staged files and W() work below root_. A failed ASSERT
  // here skips the test body but not TearDown, which therefore has to cope with a frame that is
  // only partly built.
  void SetUp() override {
    StagedTree::SetUp();
    // The sizes and contents differ on purpose: 12345 bytes show as 12KB and two bytes as 0KB, and
    // the bytes tell which drawing ended up under which name after a rename or paste.
    WriteFile("lib/a.dwg", std::string(12345, 'a'));
    WriteFile("lib/b.dwg", "bb");
    WriteFile("lib/c.dwg", "cc");
    // Neither text file may appear in the list: lib has to show three items, and other shows just
    // b.dwg once that has been pasted there.
    WriteFile("lib/note.txt", "n");
    WriteFile("other/keep.txt", "k");
    lib = W("lib");
    other = W("other");
    frame = new CFrameLib;
    ASSERT_TRUE(frame->Create(NULL, L"图库", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 600)));
    // The panes made here stand in for the frame's own.
    if (frame->m_pSplitter) frame->m_pSplitter->ShowWindow(SW_HIDE);
    tree = new CViewLibLeft;
    // The frame pointer and the start path are set before Create, so they are in place for
    // whatever handlers run while the window is being created.
    tree->m_pFrame = frame;
    tree->m_sStartPath = CString(root_.c_str());
    ASSERT_TRUE(tree->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 600), frame, 1));
    list = new CViewBmp;
    list->m_pFrame = frame;
    // The list starts in icon mode; the report test switches this same window to LVS_REPORT later.
    ASSERT_TRUE(list->Create(NULL, NULL, WS_CHILD | WS_VISIBLE | LVS_ICON, CRect(200, 0, 900, 400), frame, 2));
    preview = new CViewImage;
    ASSERT_TRUE(preview->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, CRect(200, 400, 900, 600), frame, 3));
    frame->m_pViewLeft = tree;
    frame->m_pViewBmp = list;
    frame->m_pViewPreview = preview;
    // Set directly, without selecting a tree item, so that the commands have a current folder
    // while nothing has yet been listed or previewed by a selection.
    tree->m_sCurrentDwg = lib;
  }
  void TearDown() override {
    // A test that destroys the frame itself sets the pointer to null first thing afterwards, hence
    // the null test. Destroying the frame window also destroys the pane windows inside it.
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    StagedTree::TearDown();
  }
  // Joins with a forward slash, which is why the expected paths in the tests are built with L"/"
  // as well.
  CString W(const std::string& rel) { return CString((root_ + "/" + rel).c_str()); }
  // A missing file reads as an empty string, just like an empty one, so the tests check absence
  // with Exists() instead.
  std::string Read(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Takes a full wide path, for names such as 新图.dwg that Read() would need as bytes.
  std::string ReadW(const CString& path) {
    std::ifstream in(ZkNativePath(path.GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CListCtrl& L() { return list->GetListCtrl(); }
  // Returns column 0 in item order, so a comparison checks the sorting as well as the set of
  // names.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> n;
    for (int i = 0; i < L().GetItemCount(); ++i) n.push_back(L().GetItemText(i, 0).GetString());
    return n;
  }
  // Item index -1 addresses all items in LVM_SETITEMSTATE, so the first call clears the old
  // selection. Select(-1) stops there and leaves nothing selected; the focus is not taken away.
  void Select(int i) {
    L().SetItemState(-1, 0, LVIS_SELECTED);
    if (i >= 0) L().SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // SendMessage returns only after the handler has finished, so a test can check the result on its
  // next line. It also means that a question's answer must be queued before this call.
  void Command(CWnd* w, UINT id) { w->SendMessage(WM_COMMAND, id, 0); }
  CFrameLib* frame = nullptr;
  CViewLibLeft* tree = nullptr;
  CViewBmp* list = nullptr;
  CViewImage* preview = nullptr;
  CString lib, other;
};

TEST_F(LibPanes, ThumbnailsShowOnePlaceholderPerDrawingAndTheReportItsTexts) {
  list->FormatList(lib);
  EXPECT_EQ((std::vector<std::wstring>{L"a.dwg", L"b.dwg", L"c.dwg"}), Names());
  for (int i = 0; i < 3; ++i) {
    LVITEM it{};
    it.mask = LVIF_IMAGE;
    it.iItem = i;
    ASSERT_TRUE(L().GetItem(&it));
    // Each drawing has an image of its own, so the image index follows the item index.
    EXPECT_EQ(i, it.iImage);
  }
  EXPECT_EQ(3, list->m_ImageList.GetImageCount());
  // the company icon twice, every drawing showing the second
  list->m_bThumbnail = 0;
  list->FormatList(lib);
  EXPECT_EQ(2, list->m_ImageList.GetImageCount());
  LVITEM it{};
  it.mask = LVIF_IMAGE;
  it.iItem = 2;
  L().GetItem(&it);
  // Item 2 is used because its image index under the thumbnail scheme was 2; seeing 1 shows that
  // the items were really assigned anew.
  EXPECT_EQ(1, it.iImage);

  // the report: size, date and place; a drawing's path (any case) selects it
  struct utimbuf when{1700000000, 1700000000};
  // A fixed modification time makes the date column predictable.
  ASSERT_EQ(0, utime((root_ + "/lib/a.dwg").c_str(), &when));
  list->ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  const wchar_t* heads[] = {L"名称", L"大小", L"修改时间", L"位置"};
  // The columns are added before FormatList fills them, since size, date and place are sub-items 1
  // to 3.
  for (int c = 0; c < 4; ++c) L().InsertColumn(c, heads[c], LVCFMT_LEFT, 100);
  CString upper = lib + L"/A.DWG";
  // FormatList gets a drawing's path here instead of a folder: it has to list the drawing's folder
  // and select the matching item.
  list->FormatList(upper);
  ASSERT_EQ(3, L().GetItemCount());
  EXPECT_EQ(CString(L"12KB"), L().GetItemText(0, 1));
  EXPECT_EQ(CString(L"0KB"), L().GetItemText(1, 1));
  time_t t = 1700000000;
  // The expected text is built from local time too, so the check holds in whichever time zone the
  // test runs.
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  EXPECT_EQ(CString(text), L().GetItemText(0, 2));
  EXPECT_EQ(lib + L"/a.dwg", L().GetItemText(0, 3));
  EXPECT_EQ(0, L().GetNextItem(-1, LVNI_SELECTED));
  // The kept name has the spelling of the listed file, not the upper case that was passed in.
  EXPECT_EQ(CString(L"a.dwg"), CViewBmp::m_strFileCurDwg);
}

TEST_F(LibPanes, AChoiceReachesThePreviewAndInsertHidesTheFrame) {
  list->FormatList(lib);
  // The counter is compared with its earlier value, because listing the folder may already have
  // raised it.
  const int before = frame->m_nPreviews;
  ZkListClickItem(L().GetSafeHwnd(), 1);
  EXPECT_EQ(lib + L"/b.dwg", preview->m_strPreviewFile);
  EXPECT_EQ(lib + L"/b.dwg", frame->GetPreviewFile());
  EXPECT_EQ(CString(L"b.dwg"), CViewBmp::m_strFileCurDwg);
  // The name and the path are static members, so they can be read without a list object; the
  // insert below relies on them outlasting the hidden frame.
  EXPECT_EQ(lib + L"/b.dwg", CViewBmp::m_strPathCurDwg);
  const int after = frame->m_nPreviews;
  EXPECT_GT(after, before);
  ZkListClickItem(L().GetSafeHwnd(), 1);
  EXPECT_EQ(after, frame->m_nPreviews);  // the same drawing is not read again
  Command(list, CViewBmp::ID_BMP_INSERT);
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(lib + L"/b.dwg", CViewBmp::m_strPathCurDwg);
  // a double click chooses as insert does
  frame->ShowWindow(SW_SHOW);
  ZkListClickItem(L().GetSafeHwnd(), 2, 0, TRUE);
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(CString(L"c.dwg"), CViewBmp::m_strFileCurDwg);
}

TEST_F(LibPanes, TheTreesSelectionListsTheFolderAndPreviewsADrawing) {
  // PopulateTree has to find the item for a path two levels below the start path; selecting that
  // item is a separate step.
  HTREEITEM item = tree->m_wndTree.PopulateTree(lib + L"/c.dwg");
  ASSERT_NE(nullptr, item);
  tree->m_wndTree.SelectItem(item);
  EXPECT_EQ(lib + L"/c.dwg", tree->m_sCurrentDwg);
  // The selected item is a drawing, yet GetCurSelPath gives its folder, while m_sCurrentDwg keeps
  // the full path.
  EXPECT_EQ(lib, tree->GetCurSelPath());
  EXPECT_EQ(lib + L"/c.dwg", preview->m_strPreviewFile);
  EXPECT_EQ(3, L().GetItemCount());
  // c.dwg is the third name, so the row selected in the list is 2: the tree's choice carries over
  // to the list.
  EXPECT_EQ(2, L().GetNextItem(-1, LVNI_SELECTED));
  // nothing chosen: the list emptied, the preview without a drawing
  const int asked = frame->m_nPreviews;
  tree->m_wndTree.SelectItem(NULL);
  EXPECT_EQ(0, L().GetItemCount());
  // Clearing the selection must make exactly one more request to the preview; without it the last
  // drawing would stay on show.
  EXPECT_EQ(asked + 1, frame->m_nPreviews);
}

TEST_F(LibPanes, RenamesByLabelEditingAndRefusedNames) {
  struct Case {
    const wchar_t* name;
    bool renamed;
  } cases[] = {
      {L"新图.dwg", true},   // the plain case
      {L"c.dwg", false},     // another drawing's name
      {L"x/y.dwg", false},   // would move it out of the folder
      {L"..", false},
      {L"a:b.dwg", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // Each case starts from a list read afresh from disk, so text left over from the case before
    // cannot hide a failed rename.
    list->FormatList(lib);
    const int i = 1;  // b.dwg, or its new name after the first case
    const CString old = L().GetItemText(i, 0);
    Select(i);
    Command(list, CViewBmp::ID_BMP_RENAME);
    CEdit* edit = L().GetEditControl();
    // GetEditControl gives a control only while a label is being edited, so this shows that the
    // command opened the edit.
    ASSERT_TRUE(edit) << c.name;
    edit->SetWindowText(c.name);
    // Return ends the edit, and the pane then accepts or refuses the typed name. The control has
    // to be gone before the item text is compared.
    ZkPressKey(VK_RETURN);
    EXPECT_EQ(nullptr, L().GetEditControl());
    if (c.renamed) {
      EXPECT_EQ(CString(c.name), L().GetItemText(i, 0));
      EXPECT_EQ("bb", ReadW(lib + L"/" + c.name));
      EXPECT_FALSE(CLibFiles::SameFile(lib + L"/b.dwg", lib + L"/" + c.name) && Read("lib/b.dwg") == "bb");
    } else {
      // A refusal must put the old label back. Reading c.dwg as well shows that the clash of names
      // did not overwrite the other drawing.
      EXPECT_EQ(old, L().GetItemText(i, 0)) << c.name;
      EXPECT_EQ("cc", Read("lib/c.dwg"));
    }
  }
  EXPECT_EQ("bb", ReadW(lib + L"/新图.dwg"));
  // a cancelled edit changes nothing
  list->FormatList(lib);
  Select(0);
  Command(list, CViewBmp::ID_BMP_RENAME);
  ASSERT_TRUE(L().GetEditControl());
  L().GetEditControl()->SetWindowText(L"z.dwg");
  // Escape drops the typed name, so the drawing must still be found whole under its old one.
  ZkPressKey(VK_ESCAPE);
  EXPECT_EQ(std::string(12345, 'a'), Read("lib/a.dwg"));
}

TEST_F(LibPanes, DeleteAsksFirst) {
  list->FormatList(lib);
  CZkUiScript ui;
  // The answer is queued beforehand because the question is asked inside Command(), which does not
  // return until it is answered.
  ui.MessageAnswer(IDNO);
  Select(1);
  Command(list, CViewBmp::ID_BMP_DEL);
  // One log entry means one question; the count also catches a delete that asks nothing or asks
  // twice.
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[0].Find(L"确定要删除")) << ui.m_log[0].GetString();
  EXPECT_EQ("bb", Read("lib/b.dwg"));
  EXPECT_EQ(3, L().GetItemCount());
  ui.MessageAnswer(IDYES);
  Select(1);
  Command(list, CViewBmp::ID_BMP_DEL);
  EXPECT_FALSE(Exists("lib/b.dwg"));
  EXPECT_EQ((std::vector<std::wstring>{L"a.dwg", L"c.dwg"}), Names());
  // After the delete no drawing is current, so the kept path is the folder, a slash and an empty
  // name.
  EXPECT_EQ(lib + L"/", CViewBmp::m_strPathCurDwg);
}

TEST_F(LibPanes, CopyCutAndPasteBetweenFolders) {
  CZkUiScript ui;
  list->FormatList(lib);
  Select(0);
  Command(list, CViewBmp::ID_BMP_COPY);
  Select(1);
  Command(list, CViewBmp::ID_BMP_CUT);  // the cut mark replaces the copy mark
  EXPECT_TRUE(list->m_strCopyFile.IsEmpty());
  EXPECT_EQ(lib + L"/b.dwg", list->m_strCutFile);
  // into the other folder, nothing selected: the same name there, the source gone
  tree->m_sCurrentDwg = other;
  list->FormatList(other);
  // With nothing selected the paste goes into the folder under the source's own name, not onto an
  // existing item.
  Select(-1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  EXPECT_EQ("bb", Read("other/b.dwg"));
  EXPECT_FALSE(Exists("lib/b.dwg"));
  // A cut can be pasted once only: the source has moved, so its mark must go. The copy mark
  // further down stays for another paste.
  EXPECT_TRUE(list->m_strCutFile.IsEmpty());
  EXPECT_EQ(other + L"/b.dwg", list->m_strPasteTarget);
  EXPECT_EQ((std::vector<std::wstring>{L"b.dwg"}), Names());
  // No answer was queued and the target name was free, so no question may have been asked.
  EXPECT_TRUE(ui.m_log.empty());

  // a copy pasted twice: the second time over an existing drawing, after Yes only
  tree->m_sCurrentDwg = lib;
  list->FormatList(lib);
  Select(0);
  Command(list, CViewBmp::ID_BMP_COPY);
  tree->m_sCurrentDwg = other;
  list->FormatList(other);
  Select(-1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  EXPECT_EQ(std::string(12345, 'a'), Read("other/a.dwg"));
  EXPECT_TRUE(ui.m_log.empty());
  // Different bytes are needed here: with the same content in source and target, the answers No
  // and Yes would leave the same file and the checks would show nothing.
  WriteFile("other/a.dwg", "changed");
  ui.MessageAnswer(IDNO);
  Select(-1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  EXPECT_EQ(1u, ui.m_log.size());
  EXPECT_EQ("changed", Read("other/a.dwg"));
  ui.MessageAnswer(IDYES);
  Select(-1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  EXPECT_EQ(std::string(12345, 'a'), Read("other/a.dwg"));
  EXPECT_EQ(lib + L"/a.dwg", list->m_strCopyFile);  // the copy mark stays

  // a cut pasted into its own folder leaves the file whole, without a question
  tree->m_sCurrentDwg = lib;
  list->FormatList(lib);
  // b.dwg was moved away earlier in this test, so index 1 is now c.dwg.
  Select(1);  // c.dwg
  Command(list, CViewBmp::ID_BMP_CUT);
  const size_t asked = ui.m_log.size();
  Select(-1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  // Source and target are the same path here. Moving by replacing the target and then removing the
  // source would lose the only copy.
  EXPECT_EQ("cc", Read("lib/c.dwg"));
  EXPECT_EQ(asked, ui.m_log.size());
  // and onto its own item
  Select(1);
  Command(list, CViewBmp::ID_BMP_CUT);
  // With the item itself selected, the paste target comes from the selection instead of the
  // folder, which is another way to reach the same path.
  Select(1);
  Command(list, CViewBmp::ID_BMP_PASTE);
  EXPECT_EQ("cc", Read("lib/c.dwg"));
}

TEST_F(LibPanes, SelectAllAndInvert) {
  list->FormatList(lib);
  Select(1);
  // From the selection {1} the inversion gives {0, 2}; the count alone would not show that item 1
  // was released.
  Command(list, CViewBmp::ID_BMP_SELINVERT);
  EXPECT_EQ(2u, L().GetSelectedCount());
  EXPECT_EQ(0u, L().GetItemState(1, LVIS_SELECTED));
  Command(list, CViewBmp::ID_BMP_SELALL);
  EXPECT_EQ(3u, L().GetSelectedCount());
}

// A packed 8-bit bitmap, bottom-up, rows padded to four bytes.
std::vector<BYTE> Dib8(int cx, const std::vector<std::vector<BYTE>>& rowsTopDown) {
  const int cy = (int)rowsTopDown.size();
  // Rounds the row length up to a multiple of four: a width of 5 gives (5 + 3) / 4 * 4 = 8, so
  // three padding bytes follow each row.
  const int stride = (cx + 3) / 4 * 4;
  // The filler 0xEE marks the padding. For 5 x 2 pixels the total is 40 + 1024 + 16 = 1080 bytes.
  std::vector<BYTE> mem(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + (size_t)stride * cy, 0xEE);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(mem.data());
  *h = BITMAPINFOHEADER{};
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = cx;
  h->biHeight = cy;
  h->biPlanes = 1;
  h->biBitCount = 8;
  h->biCompression = BI_RGB;
  RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(mem.data() + sizeof(BITMAPINFOHEADER));
  // Every entry first gets one colour, RGB(60, 50, 40) since RGBQUAD stores blue first. If index
  // 0, 225 or 255 is drawn in another colour, it did not come from this palette.
  for (int k = 0; k < 256; ++k) pal[k] = RGBQUAD{40, 50, 60, 0};  // index 0, 225 and 255 too
  pal[7] = RGBQUAD{0, 0, 255, 0};  // red (blue, green, red)
  BYTE* bits = mem.data() + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
  // The top row is stored last: with two rows of 8 bytes, y = 0 goes to offset 8 and y = 1 to
  // offset 0.
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) bits[(size_t)(cy - 1 - y) * stride + x] = rowsTopDown[y][x];
  return mem;
}

TEST_F(LibPanes, AddWmfMapsThePaletteAndRefusesShortMemory) {
  std::vector<BYTE> dib = Dib8(5, {{0, 7, 225, 255, 9}, {9, 9, 9, 9, 7}});
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  // The return value is the index of the new image, 0 because nothing has been listed yet.
  const int i = list->AddWmf(h, (DWORD)dib.size());
  ASSERT_EQ(0, i);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 170, 101);
  HGDIOBJ old = SelectObject(dc, canvas);
  ASSERT_TRUE(ImageList_Draw(list->m_ImageList.GetSafeHandle(), i, dc, 0, 0, ILD_NORMAL));
  // Index 0 comes out black and 225 and 255 white whatever the palette says, while 7 and 9 take
  // their palette colours.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 0));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 2, 0));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 3, 0));
  EXPECT_EQ(RGB(60, 50, 40), GetPixel(dc, 4, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 4, 1));  // the padding bytes are not read as pixels
  // The old bitmap goes back first, since GDI cannot delete a bitmap that is still selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  // memory that does not hold the header, the palette or the rows; other depths
  EXPECT_EQ(-1, list->AddWmf(h, 39));
  EXPECT_EQ(-1, list->AddWmf(h, (DWORD)(sizeof(BITMAPINFOHEADER) + 100)));
  EXPECT_EQ(-1, list->AddWmf(h, (DWORD)dib.size() - 1));
  EXPECT_EQ(-1, list->AddWmf(nullptr, 1000));
  std::vector<BYTE> four = dib;
  reinterpret_cast<BITMAPINFOHEADER*>(four.data())->biBitCount = 4;
  EXPECT_EQ(-1, list->AddWmf(reinterpret_cast<BITMAPINFOHEADER*>(four.data()), (DWORD)four.size()));
  std::vector<BYTE> wide = dib;
  // With this width the sum cx + 3 no longer fits a 32-bit int. A wrapped row length could look
  // small enough for the memory, so the call has to be refused.
  reinterpret_cast<BITMAPINFOHEADER*>(wide.data())->biWidth = 0x7FFFFFFF;
  EXPECT_EQ(-1, list->AddWmf(reinterpret_cast<BITMAPINFOHEADER*>(wide.data()), (DWORD)wide.size()));
  // The refused calls must not leave an image behind, so the next one gets index 1.
  EXPECT_EQ(1, list->m_ImageList.GetImageCount());

  // a packed 24-bit bitmap, 2 x 2, bottom-up with rows of 8 bytes
  std::vector<BYTE> rgb(sizeof(BITMAPINFOHEADER) + 16, 0);
  BITMAPINFOHEADER* b = reinterpret_cast<BITMAPINFOHEADER*>(rgb.data());
  b->biSize = sizeof(BITMAPINFOHEADER);
  b->biWidth = 2;
  b->biHeight = 2;
  b->biPlanes = 1;
  b->biBitCount = 24;
  BYTE* px = rgb.data() + sizeof(BITMAPINFOHEADER);
  const BYTE bottom[6] = {255, 0, 0, 0, 255, 0}, top[6] = {0, 0, 255, 255, 255, 255};  // blue green / red white
  std::copy(bottom, bottom + 6, px);
  // Offset 8 skips the two padding bytes of the bottom row. The top row comes second in memory but
  // must be drawn at y = 0.
  std::copy(top, top + 6, px + 8);
  EXPECT_EQ(1, list->AddBmp(rgb.data(), rgb.size()));
  EXPECT_EQ(-1, list->AddBmp(rgb.data(), rgb.size() - 1));
  dc = CreateCompatibleDC(nullptr);
  canvas = CreateCompatibleBitmap(dc, 170, 101);
  old = SelectObject(dc, canvas);
  ASSERT_TRUE(ImageList_Draw(list->m_ImageList.GetSafeHandle(), 1, dc, 0, 0, ILD_NORMAL));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 0));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 0, 1));
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 1, 1));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

TEST_F(LibPanes, TreeFoldersAndItsKeys) {
  // The new folder is made inside the tree's current folder, which SetUp left at lib.
  Command(tree, CViewLibLeft::ID_LIB_NEW);
  struct stat st {};
  EXPECT_EQ(0, stat((root_ + "/lib/新建图库").c_str(), &st));
  Command(tree, CViewLibLeft::ID_LIB_NEW);  // already there: nothing happens
  EXPECT_EQ(0, stat((root_ + "/lib/新建图库").c_str(), &st));
  // a folder with content stays, an empty one goes
  Command(tree, CViewLibLeft::ID_LIB_DEL);
  // The current folder is still lib, which holds drawings, so the delete must leave it alone.
  EXPECT_TRUE(Exists("lib/a.dwg"));
  tree->m_sCurrentDwg = lib + L"/新建图库";
  Command(tree, CViewLibLeft::ID_LIB_DEL2);
  EXPECT_NE(0, stat((root_ + "/lib/新建图库").c_str(), &st));
  // "图块入库" hides the frame
  Command(tree, CViewLibLeft::ID_LIB_ADDBLK);
  EXPECT_FALSE(frame->IsWindowVisible());
  // Set before the frame is destroyed, because the values are looked for in the ini file after
  // that.
  tree->m_sCurrentDwg = lib + L"/b.dwg";
  frame->DestroyWindow();
  // Keeps TearDown from using a frame object whose window is gone; an MFC frame deletes itself
  // along with its window.
  frame = nullptr;
  std::ifstream in(root_ + "/Support/Location/Frame.ini");
  std::stringstream ini;
  ini << in.rdbuf();
  EXPECT_NE(std::string::npos, ini.str().find("[ViewLibLeft]")) << ini.str();
  EXPECT_NE(std::string::npos, ini.str().find("m_sCurrentDwg=" + root_ + "/lib/b.dwg")) << ini.str();
  EXPECT_NE(std::string::npos, ini.str().find("m_sStartPath=" + root_)) << ini.str();
}

TEST(LibFiles, NamesTextsAndFolders) {
  struct {
    const wchar_t* name;
    BOOL plain;
  } names[] = {{L"a.dwg", TRUE}, {L"新图.dwg", TRUE}, {L"", FALSE}, {L".", FALSE}, {L"..", FALSE},
               {L"a\\b", FALSE}, {L"a/b", FALSE}, {L"a?", FALSE}, {L"a*", FALSE}, {L"a|b", FALSE},
               {L"a\"b", FALSE}, {L"<a>", FALSE}, {L"a\tb", FALSE}};
  // A plain name must be usable as one file name inside a folder: empty and dot names, separators,
  // wildcards, quotes, angle brackets and control characters are refused.
  for (const auto& n : names) EXPECT_EQ(n.plain, CLibFiles::IsPlainName(n.name)) << n.name;
  EXPECT_EQ(CString(L"0KB"), CLibFiles::SizeText(999));
  // Shows that a KB is 1000 bytes here: 1536000 / 1000 = 1536, while 1024 would give 1500. The
  // remainder is dropped, so 999 gives 0 and 12345 gives 12.
  EXPECT_EQ(CString(L"1536KB"), CLibFiles::SizeText(1536000));
  EXPECT_EQ(CString(L"12KB"), CLibFiles::SizeText(12345));
  // The extension is compared without regard to case and cut off with the name; a path without it
  // counts as a folder already and comes back unchanged.
  EXPECT_EQ(CString(L"/x/lib"), CLibFiles::FolderOf(L"/x/lib/a.DWG", L".dwg"));
  EXPECT_EQ(CString(L"/x/lib"), CLibFiles::FolderOf(L"/x/lib", L".dwg"));
  // The separator follows the style of the folder path, and a slash already at the end is not
  // doubled.
  EXPECT_EQ(CString(L"C:\\lib\\a.dwg"), CLibFiles::Join(L"C:\\lib", L"a.dwg"));
  EXPECT_EQ(CString(L"/x/a.dwg"), CLibFiles::Join(L"/x/", L"a.dwg"));
  EXPECT_EQ(CString(L"a.dwg"), CLibFiles::NameOf(L"C:\\lib\\a.dwg"));
}

}  // namespace views_lib_test
