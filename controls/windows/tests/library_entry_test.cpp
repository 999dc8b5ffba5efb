// The control library's entry: its handle in both spellings of the base
// library's slot, the resource switch of its dialogs whatever way they end,
// and rich text handed over as the byte-file reader's bytes.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "CRichEditBaseCtrl.h"
#include "CtrlDll.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "ctrl_test_util.h"

using namespace ctrl_test;

namespace {

// The last check compares addresses, not values: the array element and the named member must be
// one piece of storage, so that a handle written through either name is read through the other.
TEST(LibraryEntry, TheHandleIsInBothSpellingsOfTheSlot) {
  HINSTANCE self = DunmorrowInstance();
  ASSERT_NE(nullptr, self);
  EXPECT_EQ(self, ZkModuleOf(reinterpret_cast<const void*>(&OpenDlgDoModal)));
  EXPECT_EQ(self, STDGlobeInfo()->m_hModule[3]);
  EXPECT_EQ(self, STDGlobeInfo()->m_hCtrlInstance);
  EXPECT_EQ(&STDGlobeInfo()->m_hModule[3], &STDGlobeInfo()->m_hCtrlInstance);
}

// A dialog whose modal run only records the resource handle it ran under.
class CRecordingDlg : public CDialog {
 public:
  enum Ending { kOk, kCancel, kThrow };
  explicit CRecordingDlg(Ending e) : m_ending(e) {}
  INT_PTR DoModal() override {
    // Recorded before the ending is chosen, so a run that throws leaves its handle for the test as
    // well.
    m_during = AfxGetResourceHandle();
    if (m_ending == kThrow) AfxThrowUserException();
    return m_ending == kOk ? IDOK : IDCANCEL;
  }
  Ending m_ending;
  HINSTANCE m_during = NULL;
};

TEST(LibraryEntry, DialogsRunWithTheLibraryAsResourceSourceAndGiveTheHandleBack) {
  // A made-up value that only gets compared; the recording dialog creates no window, so nothing is
  // loaded through it.
  HINSTANCE caller = reinterpret_cast<HINSTANCE>(0x1234000);
  const HINSTANCE before = AfxGetResourceHandle();
  for (CRecordingDlg::Ending e : {CRecordingDlg::kOk, CRecordingDlg::kCancel, CRecordingDlg::kThrow}) {
    // Set anew in each pass, so a handle left behind by one ending cannot spoil the check of the
    // next.
    AfxSetResourceHandle(caller);
    CRecordingDlg dlg(e);
    int result = 0;
    bool thrown = false;
    try {
      result = OpenDlgDoModal(&dlg);
    } catch (CException* ex) {
      ex->Delete();
      thrown = true;
    }
    EXPECT_EQ(DunmorrowInstance(), dlg.m_during) << e;
    EXPECT_EQ(caller, AfxGetResourceHandle()) << e;
    EXPECT_EQ(e == CRecordingDlg::kThrow, thrown);
    // A run that threw returned nothing and result still holds its 0, so the value is checked just
    // for the other two.
    if (!thrown) EXPECT_EQ(e == CRecordingDlg::kOk ? IDOK : IDCANCEL, result);
  }
  // The resource handle outlives the test. The EXPECTs above do not leave the function, so it is
  // put back after a failed check too.
  AfxSetResourceHandle(before);
}

TEST(LibraryEntry, ATemplateOfTheLibraryIsFoundForAnotherModule) {
  const UINT kIdd = 46001;
  ZkDlgTemplate t(kIdd, L"库对话框", 0, 0, 120, 60);
  t.DefPushButton(L"OK", IDOK, 5, 40, 40, 14);
  AfxRegisterDialog(DunmorrowInstance(), t);
  const HINSTANCE before = AfxGetResourceHandle();
  CDialog dlg(kIdd);
  CZkUiScript ui;
  HINSTANCE during = NULL;
  // Runs while the modal dialog is up, and its return value ends it; during is captured by
  // reference to be read afterwards.
  ui.OnDialog([&](CWnd*) {
    during = AfxGetResourceHandle();
    return IDOK;
  });
  EXPECT_EQ(IDOK, OpenDlgDoModal(&dlg));
  EXPECT_EQ(DunmorrowInstance(), during);
  EXPECT_EQ(before, AfxGetResourceHandle());
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"dialog 库对话框"), ui.m_log[0]);
}

// Names are collected so that two snapshots can be compared. With the error_code overload a folder
// that cannot be opened gives an empty set instead of an exception.
std::set<std::string> TempEntries() {
  wchar_t buffer[MAX_PATH + 1] = {0};
  GetTempPathW(MAX_PATH, buffer);
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(buffer), ec))
    names.insert(e.path().filename().string());
  return names;
}

class RichBytes : public ::testing::Test {
 protected:
  CWnd host;
  CRichEditBaseCtrl re;
  TempDir dir;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), &host, 30339));
  }
  void TearDown() override { host.DestroyWindow(); }
  CString Text() {
    CString t;
    re.GetWindowText(t);
    return t;
  }
};

TEST_F(RichBytes, BytesOfTheFileReaderShowTheTextWithItsFormatsAndLeaveNoFile) {
  WriteFile(dir / "out.rtf",
            "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
            "\\pard\\f0\\fs24 \\'d6\\'d0\\'ce\\'c4 {\\b bold}\\par second}");
  CByteArray bytes;
  ASSERT_EQ(1, CStringOpr::ReadFileToByteArray(dir.W("out.rtf"), bytes));
  ASSERT_NE(0, memcmp(bytes.GetData(), "{\\rtf", 5));  // the reader's form, not the file's
  CByteArray copy;
  copy.Copy(bytes);
  const std::set<std::string> before = TempEntries();
  re.LoadRTF(bytes);
  EXPECT_EQ(CString(L"中文 bold\r\nsecond"), Text());
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  // Positions count characters: the two Chinese ones are 0 and 1, the space is 2 and "bold" fills
  // 3 to 6, so the range ends at 7.
  re.SetSel(3, 7);
  re.GetSelectionCharFormat(cf);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  re.SetSel(0, 2);
  re.GetSelectionCharFormat(cf);
  EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(CString(L"宋体"), CString(cf.szFaceName));
  EXPECT_EQ(before, TempEntries());
  // The caller's bytes are not changed, so a second load shows the same.
  ASSERT_EQ(copy.GetSize(), bytes.GetSize());
  EXPECT_EQ(0, memcmp(copy.GetData(), bytes.GetData(), static_cast<size_t>(bytes.GetSize())));
  // Other text goes in first, so the second comparison cannot pass on what the first load left.
  re.SetWindowText(L"x");
  re.LoadRTF(bytes);
  EXPECT_EQ(CString(L"中文 bold\r\nsecond"), Text());
}

TEST_F(RichBytes, BytesThatAreNotRichTextAreReportedAndChangeNothing) {
  re.SetWindowText(L"kept");
  CZkUiScript ui;
  // An answer is lined up before each load, since each is expected to put up one message box; the
  // log grows to 1 and then 2.
  ui.MessageAnswer(IDOK);
  CByteArray plain;
  // The file reader's form of plain text, and nothing at all.
  WriteFile(dir / "plain.txt", "just text");
  ASSERT_EQ(1, CStringOpr::ReadFileToByteArray(dir.W("plain.txt"), plain));
  re.LoadRTF(plain);
  EXPECT_EQ(CString(L"kept"), Text());
  ASSERT_EQ(1u, ui.m_log.size());
  CByteArray none;
  ui.MessageAnswer(IDOK);
  re.LoadRTF(none);
  EXPECT_EQ(CString(L"kept"), Text());
  EXPECT_EQ(2u, ui.m_log.size());
}

}  // namespace
