// Registry helper over the file-backed store in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <windows.h>

#include "Reg.h"
#include "test_util.h"

namespace {

// Checks CReg's set, query, delete and enumerate calls against a registry store that lives in a
// folder of its own for each test. The fixture points ZK_REGISTRY_DIR at a fresh temporary folder
// before the test body and clears the variable afterwards; the folder is a member, so it exists
// before SetUp and outlives TearDown. Tests write through CReg and read back either through CReg
// or through the plain Reg calls, which show types and sizes that the text answers hide. The last
// argument of the CReg calls is a view number, and 0, 1 and 2 are expected to reach the same keys.
class RegHelper : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { setenv("ZK_REGISTRY_DIR", dir.native().c_str(), 1); }
  void TearDown() override { unsetenv("ZK_REGISTRY_DIR"); }

  // Opens the key for reading and closes it at once, so an error of whatever kind counts as
  // absent. view is or-ed into the access mask, which lets a caller look into the 32-bit side with
  // KEY_WOW64_32KEY.
  static bool KeyExists(HKEY root, LPCWSTR sub, REGSAM view = 0) {
    HKEY k = NULL;
    if (RegOpenKeyExW(root, sub, 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
};

const wchar_t* kKey = L"Software\\Zarnek\\Test";

TEST_F(RegHelper, StringAndDwordValuesInBothViews) {
  // Each write view is crossed with each read view, nine pairs in all, and the trace names the
  // write view when one fails.
  for (int view : {0, 1, 2}) {
    SCOPED_TRACE(view);
    ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, kKey, L"C:\\Program Files\\中文", L"Path", view));
    ASSERT_EQ(0, CReg::SetValue(HKEY_LOCAL_MACHINE, kKey, -5, L"Count", view));
    for (int readView : {0, 1, 2}) {
      CString s;
      EXPECT_EQ(0, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Path", s, readView));
      EXPECT_EQ(CString(L"C:\\Program Files\\中文"), s);
      // Stored as "Count" and asked for as "count": value names must match without regard to case.
      EXPECT_EQ(0, CReg::QueryValueEx(HKEY_LOCAL_MACHINE, kKey, L"count", s, readView));
      // A DWORD comes back as unsigned decimal text, so -5 reads as 2^32 - 5 = 4294967291.
      EXPECT_EQ(CString(L"4294967291"), s);
    }
  }
  // Stored as the types the readers of the registry expect.
  HKEY k = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k));
  DWORD type = 0, d = 0, cb = sizeof(d);
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"Count", NULL, &type, reinterpret_cast<BYTE*>(&d), &cb));
  EXPECT_EQ(DWORD(REG_DWORD), type);
  EXPECT_EQ(DWORD(-5), d);
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k));
  wchar_t buf[64];
  // The size is both input and output: the last query left it at 4, so it must be set to the whole
  // buffer again before the text is read.
  cb = sizeof(buf);
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"Path", NULL, &type, reinterpret_cast<BYTE*>(buf), &cb));
  EXPECT_EQ(DWORD(REG_SZ), type);
  // The stored size counts the terminating null: 19 characters plus one, times the size of
  // wchar_t.
  EXPECT_EQ(DWORD((wcslen(L"C:\\Program Files\\中文") + 1) * sizeof(wchar_t)), cb);
  RegCloseKey(k);
}

TEST_F(RegHelper, ThirtyTwoBitViewIsSeparate) {
  HKEY k = NULL;
  // Written with the plain call because the value has to land in the 32-bit view alone.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                           NULL, &k, NULL));
  const std::wstring v = L"old";
  RegSetValueExW(k, L"Only32", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 DWORD((v.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  CString s = L"unchanged";
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::QueryValueEx(HKEY_LOCAL_MACHINE, kKey, L"Only32", s, 1));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::QueryValueEx(HKEY_LOCAL_MACHINE, kKey, L"Only32", s, 0));
  EXPECT_EQ(CString(L"unchanged"), s);
  // The same path now exists in both views, so the tree deletion below must remove one and leave
  // the other.
  ASSERT_EQ(0, CReg::SetValue(HKEY_LOCAL_MACHINE, kKey, L"new", L"Only32", 1));
  EXPECT_EQ(0, CReg::DelTreeKey(HKEY_LOCAL_MACHINE, L"Software\\Zarnek", 1));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Zarnek"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY));
}

TEST_F(RegHelper, ShortBufferAndMissingValues) {
  // With the terminating null these take 130 and 131 characters; the longest text a query hands
  // out lies exactly between them.
  const CString fits(L'x', 129), tooLong(L'y', 130);
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, kKey, fits, L"Fits", 0));
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, kKey, tooLong, L"Long", 0));
  CString s = L"before";
  EXPECT_EQ(0, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Fits", s, 0));
  EXPECT_EQ(fits, s);
  s = L"before";
  EXPECT_EQ(ERROR_MORE_DATA, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Long", s, 0));
  // The plain number pins the code for callers that compare with 234 rather than the named
  // constant.
  EXPECT_EQ(234, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Long", s, 0));
  EXPECT_EQ(CString(L"before"), s);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Missing", s, 0));
  // A missing key and a missing value give the same code, and neither touches the output text.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::QueryValueEx(HKEY_CURRENT_USER, L"Software\\Nowhere", L"x", s, 0));
  EXPECT_EQ(CString(L"before"), s);
  // The empty text is a value like any other.
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, kKey, L"", L"Empty", 0));
  // s still holds "before" here, so an empty result proves that the query wrote to it.
  EXPECT_EQ(0, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Empty", s, 0));
  EXPECT_EQ(CString(), s);
  // Binary data is not handed out as text.
  HKEY k = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &k));
  const BYTE bin[3] = {1, 2, 3};
  RegSetValueExW(k, L"Bin", 0, REG_BINARY, bin, 3);
  RegCloseKey(k);
  s = L"before";
  // Only a failure is required here, not a particular code.
  EXPECT_NE(0, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Bin", s, 0));
  EXPECT_EQ(CString(L"before"), s);
}

TEST_F(RegHelper, CreatesMissingKeysOnThePath) {
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, L"A", L"1", L"v", 0));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"A\\B"));
  // A exists and A\B does not, so this one call has to create two levels.
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, L"A\\B\\C", 7, L"n", 0));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"A\\B"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"A\\B\\C"));
}

TEST_F(RegHelper, DeleteValue) {
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, kKey, L"x", L"Gone", 0));
  EXPECT_EQ(0, CReg::DelValue(HKEY_CURRENT_USER, kKey, L"Gone", 1));
  CString s;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::QueryValueEx(HKEY_CURRENT_USER, kKey, L"Gone", s, 0));
  EXPECT_EQ(0, CReg::DelValue(HKEY_CURRENT_USER, kKey, L"Gone", 0));  // already gone: still 0
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Fresh"));
  // Deleting from a key that does not exist answers 0 and creates the key on the way, as the next
  // check shows.
  EXPECT_EQ(0, CReg::DelValue(HKEY_CURRENT_USER, L"Software\\Fresh", L"x", 0));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Fresh"));
}

TEST_F(RegHelper, EnumerateSubkeys) {
  CStringArray names;
  names.Add(L"keep");
  // A missing key answers 0 and leaves the array as it was, while an existing key without subkeys
  // answers 1 and empties it.
  EXPECT_EQ(0, CReg::enumKeyName(HKEY_CURRENT_USER, L"Software\\Missing", names, 0));
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"keep"), names[0]);

  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, L"Root\\Leaf", L"", L"v", 0));
  EXPECT_EQ(1, CReg::enumKeyName(HKEY_CURRENT_USER, L"Root\\Leaf", names, 0));
  EXPECT_EQ(0, names.GetSize());

  // Added out of order on purpose: the listing is expected sorted without regard to case. By
  // character code "Leaf" would come before "beta".
  for (const wchar_t* sub : {L"Root\\beta", L"Root\\Alpha", L"Root\\gamma"})
    ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, sub, 1, L"v", 1));
  EXPECT_EQ(1, CReg::enumKeyName(HKEY_CURRENT_USER, L"Root", names, 1));
  ASSERT_EQ(4, names.GetSize());
  EXPECT_EQ(CString(L"Alpha"), names[0]);
  EXPECT_EQ(CString(L"beta"), names[1]);
  EXPECT_EQ(CString(L"gamma"), names[2]);
  EXPECT_EQ(CString(L"Leaf"), names[3]);

  // A name of 128 characters or more ends the listing where it stands.
  const CString longName(L'c', 128);  // sorts between beta and gamma
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, CString(L"Root\\") + longName, 1, L"v", 0));
  // The listing still answers 1 though it is cut short: Alpha and beta are kept, and gamma and
  // Leaf are lost along with the long name.
  EXPECT_EQ(1, CReg::enumKeyName(HKEY_CURRENT_USER, L"Root", names, 0));
  ASSERT_EQ(2, names.GetSize());
  EXPECT_EQ(CString(L"beta"), names[1]);
}

TEST_F(RegHelper, DeleteTree) {
  // T\A holds nested keys, so deleting it has to go down the levels; T\E and Other are there to
  // show that neighbours survive.
  for (const wchar_t* sub : {L"T\\A\\B\\C", L"T\\A\\D", L"T\\E"})
    ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, sub, L"v", L"n", 0));
  ASSERT_EQ(0, CReg::SetValue(HKEY_CURRENT_USER, L"Other", L"v", L"n", 0));
  EXPECT_EQ(0, CReg::DelTreeKey(HKEY_CURRENT_USER, L"T\\A", 0));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"T\\A"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"T\\E"));
  EXPECT_EQ(0, CReg::DelTreeKey(HKEY_CURRENT_USER, L"T", 2));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"T"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Other"));
  // Unlike deleting a value that is already gone, deleting a missing tree is reported as an error.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CReg::DelTreeKey(HKEY_CURRENT_USER, L"T", 0));
  // The predefined root stays usable.
  CString s;
  EXPECT_EQ(0, CReg::QueryValueEx(HKEY_CURRENT_USER, L"Other", L"n", s, 0));
}

}  // namespace
