/*
 * Exercises a registry kept in text files, one .zreg file per root key, through the Windows Reg*
 * calls. Each test gets its own temporary folder, which the fixture names in ZK_REGISTRY_DIR, so
 * no state passes from one test to the next. Most tests create a key, set values and close the
 * handle, then reopen it to see what was stored; some read or write the .zreg file directly to pin
 * its layout. Handles carry access rights and must be closed before a reopened one can stand for a
 * fresh reader.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include "testutil.h"

namespace {

// The environment variable is what ties the library to this test's folder. It is set before the
// test body runs and cleared afterwards, so a later test cannot reach a folder that is already
// gone.
struct RegistryTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { setenv("ZK_REGISTRY_DIR", dir.path.c_str(), 1); }
  void TearDown() override { unsetenv("ZK_REGISTRY_DIR"); }

  // The size passed is in bytes and counts the terminator, as Windows expects for text: "22" is 3
  // characters, so 3 * sizeof(wchar_t) bytes. A null name sets the key's default value.
  LONG setSz(HKEY k, const wchar_t* name, const std::wstring& v, DWORD type = REG_SZ) {
    return RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE*>(v.c_str()),
                          (DWORD)((v.size() + 1) * sizeof(wchar_t)));
  }
  // Turns a failed query into a marker string, so one EXPECT_EQ covers both the result code and
  // the text. The value has to fit in 256 characters and carry its own terminator, because buf is
  // returned as a C string.
  std::wstring getSz(HKEY k, const wchar_t* name) {
    wchar_t buf[256];
    DWORD cb = sizeof buf, type = 0;
    if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb) != ERROR_SUCCESS) return L"<none>";
    return buf;
  }
};

TEST_F(RegistryTest, CreateOpenAndDisposition) {
  HKEY k;
  DWORD disp = 0;
  // Creates the missing parents Software, Zarnek and A along with B. The disposition tells about
  // the last component.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &k, &disp));
  EXPECT_EQ((DWORD)REG_CREATED_NEW_KEY, disp);
  RegCloseKey(k);
  // Key names compare without regard to case, so this spelling finds the key made above instead of
  // making a second one.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"software\\ZARNEK\\a\\b", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &k, &disp));
  EXPECT_EQ((DWORD)REG_OPENED_EXISTING_KEY, disp);
  RegCloseKey(k);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek\\C", 0, KEY_READ, &k));
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek", 0, KEY_READ, &k));
  HKEY sub;
  // A path may start at an open key as well as at a root.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(k, L"A\\B", 0, KEY_READ, &sub));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(sub));
  // A closed handle must be recognised as such, so closing it twice reports an error instead of
  // touching freed state.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(sub));
  RegCloseKey(k);
  // A leading backslash gives an empty first component, which is a malformed path and not merely a
  // missing key.
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyExW(HKEY_CURRENT_USER, L"\\Software", 0, KEY_READ, &k));
}

TEST_F(RegistryTest, ValueTypesRoundTrip) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &k, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, setSz(k, L"Text", L"中文 path \\ with %"));
  EXPECT_EQ(ERROR_SUCCESS, setSz(k, L"Exp", L"%HOME%/x", REG_EXPAND_SZ));
  DWORD dw = 0xDEADBEEF;
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k, L"Num", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4));
  // Space and percent are included because the file format separates fields with spaces and
  // escapes with percent; zero and 0xFF must survive as well.
  const BYTE bin[] = {0, 1, 2, 0xFF, ' ', '%'};
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k, L"Bin", 0, REG_BINARY, bin, sizeof bin));
  // The literal adds its own terminator after the one written out, so the array ends with the two
  // zeros that close a multi-string: 3 + 1 + 3 + 1 + 1 = 9 characters.
  const wchar_t multi[] = L"one\0two\0";
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi));
  EXPECT_EQ(ERROR_SUCCESS, setSz(k, nullptr, L"default"));
  // The file writes the default value's name as @, so a real name starting with that sign must not
  // be mistaken for it. Both are read back below.
  EXPECT_EQ(ERROR_SUCCESS, setSz(k, L"@at name", L"v"));
  RegCloseKey(k);

  // Read back through a fresh handle: everything came from the file.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\t", 0, KEY_READ, &k));
  EXPECT_EQ(L"中文 path \\ with %", getSz(k, L"TEXT"));
  // An empty name and a null name both mean the default value, which was set with null above.
  EXPECT_EQ(L"default", getSz(k, L""));
  EXPECT_EQ(L"v", getSz(k, L"@at name"));
  DWORD type, cb = 4, got = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"Num", nullptr, &type, reinterpret_cast<BYTE*>(&got), &cb));
  EXPECT_EQ((DWORD)REG_DWORD, type);
  EXPECT_EQ(0xDEADBEEFu, got);
  BYTE b[16];
  cb = sizeof b;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"Bin", nullptr, &type, b, &cb));
  EXPECT_EQ(sizeof bin, cb);
  EXPECT_EQ(0, std::memcmp(bin, b, sizeof bin));
  wchar_t m[16];
  cb = sizeof m;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"Multi", nullptr, &type, reinterpret_cast<BYTE*>(m), &cb));
  EXPECT_EQ((DWORD)REG_MULTI_SZ, type);
  EXPECT_EQ(sizeof multi, cb);
  EXPECT_EQ(0, std::memcmp(multi, m, sizeof multi));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(k, L"None", nullptr, &type, b, &cb));
  // Writing through a read-only handle is refused.
  EXPECT_EQ(ERROR_ACCESS_DENIED, setSz(k, L"x", L"y"));
  RegCloseKey(k);
}

TEST_F(RegistryTest, TextDataThatIsNotTextKeepsItsBytes) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &k, nullptr));
  // Units that are no characters, and two escaped bytes that would read back
  // as one character: each value must come back unit for unit.
  const std::vector<std::vector<uint32_t>> cases = {
      {0xD800, 0}, {0x110000, 0}, {0xFFFFFFFF}, {0xDCC3, 0xDCA9, 0}, {L'a', 0xDCFF, 0}, {L'中', 0}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::wstring name = L"v" + std::to_wstring(i);
    const std::vector<uint32_t>& units = cases[i];
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(units.data()),
                                            (DWORD)(units.size() * 4)));
    // Filled with 7 and larger than the longest case. After the resize to the returned size, a
    // missing, added or changed unit makes the comparison fail. The third case has no terminator,
    // and none may be added: it comes back as one unit, 4 bytes.
    std::vector<uint32_t> back(8, 7);
    DWORD cb = (DWORD)(back.size() * 4), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(back.data()), &cb));
    EXPECT_EQ((DWORD)REG_SZ, type);
    back.resize(cb / 4);
    EXPECT_EQ(units, back) << i;
  }
  RegCloseKey(k);
  // Ordinary text is still stored as text.
  EXPECT_NE(std::string::npos, readBytes(dir / "HKEY_CURRENT_USER.zreg").find("V v5 1 s:中%00\n"));
}

TEST_F(RegistryTest, ShortBufferGives234AndTheSize) {
  HKEY k;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  setSz(k, L"v", L"abcdefghij");  // 11 characters with the terminator
  DWORD need = 0;
  // With no data buffer the call succeeds and just reports the size needed.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"v", nullptr, nullptr, nullptr, &need));
  EXPECT_EQ(11 * sizeof(wchar_t), need);
  wchar_t buf[8] = {L'k', 0};
  DWORD cb = sizeof buf;
  // The buffer holds 8 characters and the value needs 11. The call must fail without copying a
  // part, and still set cb to the full size so that the caller can retry.
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(k, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb));
  EXPECT_EQ(need, cb);
  EXPECT_STREQ(L"k", buf);  // untouched
  RegCloseKey(k);
}

TEST_F(RegistryTest, ViewsKeepSoftwareApart) {
  HKEY k64, k32, k;
  // The two views of SOFTWARE under HKEY_LOCAL_MACHINE are separate keys although the path is the
  // same, so both creations succeed and the values below do not overwrite each other.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zarnek", 0, nullptr, 0,
                                           KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k64, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zarnek", 0, nullptr, 0,
                                           KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k32, nullptr));
  setSz(k64, L"Bits", L"64");
  setSz(k32, L"Bits", L"32");
  RegCloseKey(k64);
  RegCloseKey(k32);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zarnek", 0, KEY_READ, &k));
  EXPECT_EQ(L"64", getSz(k, L"Bits"));  // the default view is 64-bit
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zarnek", 0, KEY_READ | KEY_WOW64_32KEY, &k));
  EXPECT_EQ(L"32", getSz(k, L"Bits"));
  RegCloseKey(k);
  // HKCU has one view.
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Z", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr);
  setSz(k, L"x", L"shared");
  RegCloseKey(k);
  RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Z", 0, KEY_READ | KEY_WOW64_64KEY, &k);
  EXPECT_EQ(L"shared", getSz(k, L"x"));
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationAndInfo) {
  HKEY k, s;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"E", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  for (const wchar_t* n : {L"beta", L"Alpha", L"gamma"}) {
    RegCreateKeyExW(k, n, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &s, nullptr);
    RegCloseKey(s);
  }
  setSz(k, L"z", L"1");
  setSz(k, L"a", L"22");
  std::vector<std::wstring> keys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[64];
    // Reset on each pass because the call replaces the buffer size with the length of the name,
    // which leaves out the terminator.
    DWORD cch = 64;
    LONG r = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, r);
    EXPECT_EQ(wcslen(name), cch);
    keys.push_back(name);
  }
  // Subkeys come sorted by name, not in the order beta, Alpha, gamma in which they were made.
  // Values behave differently, as checked below.
  EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}), keys);
  wchar_t small[3];
  DWORD cch = 3;
  // Alpha needs 6 characters with its terminator and the buffer has 3.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(k, 0, small, &cch, nullptr, nullptr, nullptr, nullptr));
  wchar_t vn[16];
  DWORD vcch = 16, type, cb = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(k, 0, vn, &vcch, nullptr, &type, nullptr, &cb));
  EXPECT_STREQ(L"z", vn);  // values in the order they were set
  // The value "1" plus its terminator, in bytes.
  EXPECT_EQ(2 * sizeof(wchar_t), cb);
  vcch = 16;
  BYTE tiny[2];
  cb = sizeof tiny;
  // Here the name fits but the data does not: "22" takes 3 characters and tiny is 2 bytes. The
  // needed size is still reported.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(k, 1, vn, &vcch, nullptr, &type, tiny, &cb));
  EXPECT_EQ(3 * sizeof(wchar_t), cb);
  vcch = 16;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(k, 2, vn, &vcch, nullptr, nullptr, nullptr, nullptr));
  DWORD nSub, maxSub, nVal, maxName, maxData;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &nSub, &maxSub, nullptr, &nVal, &maxName,
                                            &maxData, nullptr, nullptr));
  EXPECT_EQ(3u, nSub);
  // Name lengths are in characters without the terminator, so Alpha and gamma give 5. The data
  // length below is in bytes and includes it: "22" gives 3 characters.
  EXPECT_EQ(5u, maxSub);
  EXPECT_EQ(2u, nVal);
  EXPECT_EQ(1u, maxName);
  EXPECT_EQ(3 * sizeof(wchar_t), maxData);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteRules) {
  HKEY k;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"D\\Child\\Grand", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegCloseKey(k);
  RegOpenKeyExW(HKEY_CURRENT_USER, L"D", 0, KEY_ALL_ACCESS, &k);
  setSz(k, L"v", L"1");
  // Value names ignore case too: V removes v, and the second attempt finds nothing.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(k, L"V"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(k, L"v"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(k, L"Child"));  // has a subkey
  // A path with several components removes just its last key, which makes Child a leaf that can
  // then be deleted.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(k, L"child\\grand"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(k, L"Child"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(k, L"Child"));
  RegCloseKey(k);
  RegCreateKeyExW(HKEY_CURRENT_USER, L"T\\a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  // This handle is open on T\a\b\c when the tree above it goes. Writing must report the deletion
  // and not bring the key back, and the handle still has to be closed.
  HKEY stale = k;
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, L"T\\a"));
  EXPECT_EQ(ERROR_KEY_DELETED, setSz(stale, L"x", L"y"));
  RegCloseKey(stale);
  HKEY t;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"T", 0, KEY_ALL_ACCESS, &t));
  setSz(t, L"keep", L"no");
  RegCreateKeyExW(t, L"sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegCloseKey(k);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(t, nullptr));  // empties T, keeps it
  // Start from 9 so that a query that fills in nothing cannot pass for an empty key.
  DWORD nSub = 9, nVal = 9;
  RegQueryInfoKeyW(t, nullptr, nullptr, nullptr, &nSub, nullptr, nullptr, &nVal, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, nSub);
  EXPECT_EQ(0u, nVal);
  RegCloseKey(t);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeW(HKEY_CURRENT_USER, L"Nothing"));
}

TEST_F(RegistryTest, HandMadeFileAndHostileFiles) {
  // Layout by example: a header line, then K lines with a number and a key path, each followed by
  // V lines with name, type and data. A lone backslash is the root, @ the default value and %20 a
  // space. Data is text after s: or hex bytes after x:, so 2a000000 is the little-endian DWORD 42.
  writeBytes(dir / "HKEY_CURRENT_USER.zreg",
             "ZKREG 1\n"
             "K 0 \\\n"
             "K 132000000000000000 Software\\Zarnek%20Soft\n"
             "V Path 1 s:C:\\Suite%00\n"
             "V @ 1 s:def%00\n"
             "V Count 4 x:2a000000\n");
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek Soft", 0, KEY_READ, &k));
  EXPECT_EQ(L"C:\\Suite", getSz(k, L"Path"));
  EXPECT_EQ(L"def", getSz(k, nullptr));
  DWORD n = 0, cb = 4;
  RegQueryValueExW(k, L"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &cb);
  EXPECT_EQ(42u, n);
  RegCloseKey(k);
  // Saving writes the same layout back.
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek Soft", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  DWORD seven = 7;
  RegSetValueExW(k, L"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4);
  RegCloseKey(k);
  std::string saved = readBytes(dir / "HKEY_CURRENT_USER.zreg");
  // Path was not touched, yet saving rewrites the store, so its line must come out the same. Count
  // changes from 42 to 7, stored as 07000000.
  EXPECT_NE(std::string::npos, saved.find("V Path 1 s:C:\\Suite%00\n"));
  EXPECT_NE(std::string::npos, saved.find("V Count 4 x:07000000\n"));

  // Each string breaks the format in one place. The whole file must then be rejected, even where
  // the key a itself is well formed and only its value is bad.
  const char* hostile[] = {
    "NOTREG\n",
    "ZKREG 1\nV x 1 s:a\n",                    // value before any key
    "ZKREG 1\nK 0 a\\\\b\n",                    // empty component
    "ZKREG 1\nK 0 a\nV n 1 x:abc\n",            // odd hex
    "ZKREG 1\nK 0 a\nV n 1 s:%4\n",             // cut escape
    "ZKREG 1\nK 0 a\nV n 99999999999 x:\n",     // type out of range
    "ZKREG 1\nK zz a\n",
    "ZKREG 1\nK 0 a%5Cb\n",                    // a backslash inside a name
    "ZKREG 1\nK 0 a%00b\n",                    // a terminator inside a name
  };
  std::string deep = "ZKREG 1\nK 0 a";
  for (int i = 0; i < 100000; ++i) deep += "\\a";  // nesting far past Windows' 512 levels
  deep += "\n";
  writeBytes(dir / "HKEY_USERS.zreg", deep);
  EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_USERS, L"a", 0, KEY_READ, &k));
  // The depth limit holds for paths given to the API as well: 601 components are a bad argument,
  // whereas the deep file is a bad store.
  std::wstring tooDeep = L"x";
  for (int i = 0; i < 600; ++i) tooDeep += L"\\x";
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExW(HKEY_CURRENT_USER, tooDeep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, &k, nullptr));
  for (const char* h : hostile) {
    writeBytes(dir / "HKEY_USERS.zreg", h);
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExW(HKEY_USERS, L"a", 0, KEY_READ, &k)) << h;
    // Creating a key is tried too, because a store taken as empty after a failed load would be
    // saved over the existing file.
    EXPECT_EQ(ERROR_BADDB, RegCreateKeyExW(HKEY_USERS, L"b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    EXPECT_EQ(h, readBytes(dir / "HKEY_USERS.zreg"));  // left alone
  }
}

// A change is in the store's file when the call returns (another process
// reads it there at once); RegFlushKey waits for its flush to the disk.
TEST_F(RegistryTest, ChangesReachTheStoreAtOnceAndFlushKeyWaitsForTheDisk) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zarnek\\Flush", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &k, nullptr));
  for (const wchar_t* v : {L"first", L"second"}) {
    ASSERT_EQ(ERROR_SUCCESS, setSz(k, L"state", v));
    const std::string stored = readBytes(dir / "HKEY_CURRENT_USER.zreg");
    // The file is read before RegFlushKey, so the change must have been written by the set call
    // itself. The search text stops before the escaped terminator.
    EXPECT_NE(std::string::npos, stored.find("V state 1 s:" + ZkToUtf8(v))) << stored;
    EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(k));
  }
  // A predefined root can be flushed without being opened; a closed handle cannot, as the last
  // check shows.
  EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(HKEY_CURRENT_USER));
  RegCloseKey(k);
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegFlushKey(k));
}

TEST_F(RegistryTest, AStoreFolderRemovedMeanwhileIsMadeAgain) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  // The folder vanishes while the process has already used the store in it. The next create must
  // make both the folder and its lock file anew and not fail on the missing path.
  ASSERT_EQ(0, system(("rm -rf '" + dir.path + "'").c_str()));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Back", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const DWORD v = 7;
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k, L"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v));
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Back", 0, KEY_READ, &k));
  DWORD got = 0, size = sizeof got, type = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, L"n", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size));
  RegCloseKey(k);
  EXPECT_EQ(7u, got);
  struct stat st;
  EXPECT_EQ(0, stat((dir.path + "/.lock").c_str(), &st));
}

TEST_F(RegistryTest, FailedSaveKeepsTheStore) {
  HKEY k;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"F", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  setSz(k, L"v", L"old");
  // Makes the next save fail once. The read afterwards uses the same handle, so the old value must
  // be back in what the process sees as well as in the file.
  ZkFailNextSaves(1);
  EXPECT_NE(ERROR_SUCCESS, setSz(k, L"v", L"new"));
  EXPECT_EQ(L"old", getSz(k, L"v"));
  RegCloseKey(k);
}

}  // namespace
