// Edits and rich edits share the process's clipboard.
#include <afxcmn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::wstring Text(CWnd& w) {
  CString t;
  w.GetWindowText(t);
  return std::wstring((LPCTSTR)t);
}

class ClipShareTest : public ::testing::Test {
 protected:
  CWnd host;
  CEdit edit;
  CRichEditCtrl rich;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &host, 1));
    ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 30, 300, 200), &host, 2));
  }
  // Destroying the host destroys edit and rich too, as they are its child windows.
  void TearDown() override { host.DestroyWindow(); }
};

TEST_F(ClipShareTest, EditCopyPastesInRichEditAndBack) {
  edit.SetWindowText(L"abc \u4e2d\u6587");
  // Characters 4 and 5 are the two Chinese ones after "abc ", so the letters stay out of the copy.
  edit.SetSel(4, 6);
  edit.Copy();
  rich.SetWindowText(L"[]");
  rich.SetSel(1, 1);
  EXPECT_TRUE(rich.CanPaste());
  rich.Paste();
  EXPECT_EQ(Text(rich), L"[\u4e2d\u6587]");

  rich.SetSel(0, 1);
  rich.Cut();
  EXPECT_EQ(Text(rich), L"\u4e2d\u6587]");
  // Selects "abc" but not the space, so the pasted "[" replaces three characters and the space
  // stays behind it.
  edit.SetSel(0, 3);
  edit.Paste();
  EXPECT_EQ(Text(edit), L"[ \u4e2d\u6587");
}

TEST_F(ClipShareTest, CopiedTextIsOnTheWin32ClipboardInBothFormats) {
  edit.SetWindowText(L"\u4e2d\u6587x");
  edit.SetSel(0, -1);
  edit.Copy();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE w = GetClipboardData(CF_UNICODETEXT);
  HANDLE a = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(w && a);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(w)), L"\u4e2d\u6587x");
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "\xd6\xd0\xce\xc4x");
  // Both blocks belong to the clipboard and EmptyClipboard below frees them, so they are unlocked
  // first and not used again.
  GlobalUnlock(w);
  GlobalUnlock(a);

  // ANSI text put there by someone else pastes as wide text.
  EmptyClipboard();
  // Two characters of two bytes each, then y and the closing NUL, make 6 bytes.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(h), "\xd6\xd0\xce\xc4y", 6);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  // The clipboard must be closed before the rich edit can open it to paste. It owns h by now, so h
  // is not freed here.
  CloseClipboard();
  rich.SetWindowText(L"");
  rich.Paste();
  EXPECT_EQ(Text(rich), L"\u4e2d\u6587y");
}

}  // namespace
