// File lists travel as Win32 drop lists, readable by any clipboard user.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "StringOpr.h"

namespace {

// Copies n bytes into a movable global block, the kind SetClipboardData takes. Once that call
// succeeds the system owns the block, so the tests do not free it.
HGLOBAL Block(const void* p, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), p, n);
  GlobalUnlock(h);
  return h;
}

TEST(FileClipboard, ListsAreDropFilesWithTheirEffect) {
  const UINT effectFormat = RegisterClipboardFormatW(L"Preferred DropEffect");
  struct Case {
    int copy;
    // Windows drop effects: 1 is copy and 2 is move, so a cut must store 2.
    DWORD effect;
  } cases[] = {{0, 2}, {1, 1}};
  for (const Case& c : cases) {
    CStringArray paths;
    paths.Add(L"C:\\a\\x.dwg");
    CStringOpr::CutOrCopyFiles(paths, c.copy);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Both handles stay the clipboard's property: they are read before CloseClipboard and not
    // freed.
    HANDLE drop = GetClipboardData(CF_HDROP);
    HANDLE effect = GetClipboardData(effectFormat);
    ASSERT_TRUE(drop && effect);
    const unsigned char* d = static_cast<const unsigned char*>(GlobalLock(drop));
    // DROPFILES: names at offset 20, wide; then UTF-16 names, an empty one ends.
    const unsigned char expect[] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                    'C', 0, ':', 0, '\\', 0, 'a', 0, '\\', 0, 'x', 0, '.', 0,
                                    'd', 0, 'w', 0, 'g', 0, 0, 0, 0, 0};
    // A 20-byte header, ten characters of two bytes and two wide terminators make 44 bytes.
    ASSERT_EQ(GlobalSize(drop), sizeof expect);
    EXPECT_EQ(0, std::memcmp(d, expect, sizeof expect));
    GlobalUnlock(drop);
    // A global block may be larger than asked for, so only the four bytes that matter are
    // required.
    ASSERT_GE(GlobalSize(effect), 4u);
    DWORD e = 0;
    std::memcpy(&e, GlobalLock(effect), 4);
    GlobalUnlock(effect);
    EXPECT_EQ(e, c.effect);
    CloseClipboard();
  }
}

TEST(FileClipboard, ForeignDropListsAreReadAndTextIsNotAList) {
  // An ANSI drop list without an effect is a copy.
  const unsigned char list[] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                'D', ':', '\\', 'b', '.', 'd', 'w', 'g', 0, 0};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_HDROP, Block(list, sizeof list));
  CloseClipboard();
  CStringArray got;
  // Neither 0 nor 1, so the check below proves that the call wrote it.
  int copy = 7;
  EXPECT_EQ(1, CStringOpr::CheckClipboard(NULL, got, copy));
  ASSERT_EQ(1, got.GetSize());
  EXPECT_EQ(CString(L"D:\\b.dwg"), got[0]);
  EXPECT_EQ(1, copy);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The size of the literal includes its terminating null, which this format requires.
  SetClipboardData(CF_UNICODETEXT, Block(L"text", sizeof(L"text")));
  CloseClipboard();
  EXPECT_EQ(0, CStringOpr::CheckClipboard(NULL, got, copy));
  // The path found earlier is gone: a clipboard without files also empties the list.
  EXPECT_EQ(0, got.GetSize());
}

}  // namespace
