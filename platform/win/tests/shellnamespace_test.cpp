// The shell namespace over a temporary home: parsing names relative to a
// folder, binding, ordering, attributes, id-list arithmetic and the refusals.
#include <gtest/gtest.h>

#include <set>
#include <iterator>
#include <string>
#include <vector>

#include "shobjidl.h"
#include "testutil.h"

namespace {

// Gives each test a home of its own holding Desktop/a.txt and Desktop/b/x.txt, and the desktop
// folder from which names are parsed and bound. HOME is changed before that folder is asked for.
class Namespace : public ::testing::Test {
 protected:
  TempDir home;
  std::string oldHome;
  IShellFolder* desktop = nullptr;
  void SetUp() override {
    const char* h = getenv("HOME");
    oldHome = h ? h : "";
    setenv("HOME", home.path.c_str(), 1);
    mkdir((home / "Desktop").c_str(), 0755);
    mkdir((home / "Desktop/b").c_str(), 0755);
    writeBytes(home / "Desktop/b/x.txt", "x");
    writeBytes(home / "Desktop/a.txt", "a");
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when the ASSERT in SetUp failed, and then desktop may still be
    // null.
    if (desktop) desktop->Release();
    // SetUp stores an empty string when HOME was not set, so empty means unset here.
    if (oldHome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", oldHome.c_str(), 1);
  }
  // A list that has no file path gives an empty string, which lets callers compare such items like
  // the others.
  std::wstring Path(LPCITEMIDLIST pidl) {
    wchar_t buf[MAX_PATH] = {0};
    return SHGetPathFromIDListW(pidl, buf) ? buf : L"";
  }
};

TEST_F(Namespace, NamesParseBindAndCompare) {
  std::wstring desk = home.w("Desktop");
  // ok counts only as success or failure, so E_FAIL stands for any error, and path and folder are
  // checked only after a success. The slash ending `/b/` is dropped, 桌面 names the desktop itself,
  // and the home folder parses although it lies above the desktop.
  struct {
    std::wstring name;
    HRESULT ok;
    std::wstring path;
    ULONG folder;
  } cases[] = {
      {desk + L"/b/x.txt", S_OK, desk + L"/b/x.txt", 0},
      {desk + L"/b/", S_OK, desk + L"/b", SFGAO_FOLDER},
      {desk, S_OK, desk, SFGAO_FOLDER},
      {L"桌面", S_OK, desk, SFGAO_FOLDER},
      {home.w(), S_OK, home.w(), SFGAO_FOLDER},
      {desk + L"/missing", E_FAIL, L"", 0},
  };
  for (auto& c : cases) {
    LPITEMIDLIST pidl = nullptr;
    // Goes in as the attributes asked about and comes back as those the item has: SFGAO_FOLDER for
    // `/b/`, 0 for x.txt.
    ULONG attrs = SFGAO_FOLDER;
    // ParseDisplayName takes a writable string, so it gets a copy.
    std::wstring name = c.name;
    HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, &name[0], nullptr, &pidl, &attrs);
    EXPECT_EQ(SUCCEEDED(hr), SUCCEEDED(c.ok)) << name;
    if (FAILED(hr)) {
      EXPECT_EQ(pidl, nullptr);
      continue;
    }
    EXPECT_EQ(Path(pidl), c.path) << name;
    EXPECT_EQ(attrs & SFGAO_FOLDER, c.folder) << name;
    ILFree(pidl);
  }

  // relative to a bound folder; a name may not climb out of it
  LPITEMIDLIST b = nullptr;
  ASSERT_EQ(SHParseDisplayName((desk + L"/b").c_str(), nullptr, &b, 0, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(b, nullptr, IID_IShellFolder, (void**)&folder), S_OK);
  LPITEMIDLIST x = nullptr;
  std::wstring rel = L"x.txt", up = L"../a.txt";
  ASSERT_EQ(folder->ParseDisplayName(nullptr, nullptr, &rel[0], nullptr, &x, nullptr), S_OK);
  // a.txt does exist one level up, so the failure comes from the climb and not from a missing
  // file.
  LPITEMIDLIST climbed = nullptr;
  EXPECT_FALSE(SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, &up[0], nullptr, &climbed, nullptr)));
  // x holds only the step below b. Joining the two makes a new list for Desktop/b/x.txt and leaves
  // both parts as they were, so all three are freed at the end.
  LPITEMIDLIST whole = ILCombine(b, x);
  EXPECT_EQ(Path(whole), desk + L"/b/x.txt");
  STRRET s;
  ASSERT_EQ(folder->GetDisplayNameOf(x, SHGDN_INFOLDER, &s), S_OK);
  wchar_t text[MAX_PATH];
  // A STRRET may hold the name as an offset into the id itself, which is why x is passed along.
  ASSERT_EQ(StrRetToBufW(&s, x, text, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(text), L"x.txt");
  // a file is no folder to bind
  IShellFolder* none = nullptr;
  EXPECT_FALSE(SUCCEEDED(folder->BindToObject(x, nullptr, IID_IShellFolder, (void**)&none)));
  EXPECT_EQ(none, nullptr);

  // last id, parent, equality; folders sort before files, my computer first
  LPITEMIDLIST parent = ILClone(whole);
  ASSERT_TRUE(ILRemoveLastID(parent));
  EXPECT_TRUE(ILIsEqual(parent, b));
  // ILFindLastID points into whole, so its result is not freed separately.
  EXPECT_TRUE(ILIsEqual(ILFindLastID(whole), x));
  LPITEMIDLIST a = nullptr, drives = nullptr;
  ASSERT_EQ(SHParseDisplayName((desk + L"/a.txt").c_str(), nullptr, &a, 0, nullptr), S_OK);
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
  // The order sits in the low 16 bits as a signed number: 0xFFFF is 65535 until the cast to short
  // makes it -1. By name a.txt would come before b, so a negative result shows the folder rule at
  // work.
  EXPECT_LT((short)(desktop->CompareIDs(0, b, a) & 0xFFFF), 0);
  EXPECT_GT((short)(desktop->CompareIDs(0, a, b) & 0xFFFF), 0);
  EXPECT_LT((short)(desktop->CompareIDs(0, drives, b) & 0xFFFF), 0);
  EXPECT_EQ((short)(desktop->CompareIDs(0, a, a) & 0xFFFF), 0);
  EXPECT_EQ(Path(drives), L"");
  for (LPITEMIDLIST p : {b, x, whole, parent, a, drives}) ILFree(p);
  folder->Release();
}

// What a folder's listing says of each entry: links to folders list and
// bind as folders, a folder holding only a link to a folder has a
// subfolder, and each attribute is answered whether asked alone or with
// the others.
TEST_F(Namespace, ListedEntriesAndTheirAttributes) {
  std::string t = home / "Desktop/t";
  mkdir(t.c_str(), 0755);
  mkdir((t + "/withsub").c_str(), 0755);
  mkdir((t + "/withsub/inner").c_str(), 0755);
  mkdir((t + "/empty").c_str(), 0755);
  mkdir((t + "/onlyfile").c_str(), 0755);
  writeBytes(t + "/onlyfile/f.txt", "f");
  mkdir((t + "/onlylink").c_str(), 0755);
  // A link's target is resolved from the folder that holds the link, so `../withsub` leads to
  // t/withsub.
  ASSERT_EQ(symlink("../withsub", (t + "/onlylink/to").c_str()), 0);
  mkdir((t + "/onlyhidden").c_str(), 0755);
  mkdir((t + "/onlyhidden/.h").c_str(), 0755);
  writeBytes(t + "/plain.txt", "p");
  writeBytes(t + "/.hidden.txt", "h");
  ASSERT_EQ(symlink("plain.txt", (t + "/filelink").c_str()), 0);
  ASSERT_EQ(symlink("withsub", (t + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t + "/dangling").c_str()), 0);

  // GetAttributesOf is asked for just these bits, so its answer can be compared with a case's
  // attrs as a whole.
  const ULONG all = SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER | SFGAO_HIDDEN | SFGAO_GHOSTED | SFGAO_FILESYSTEM;
  // dirlink has the folder attributes of its target beside its own SFGAO_LINK. onlyhidden has no
  // SFGAO_HASSUBFOLDER because its one folder has a dot name, and dangling counts as a file since
  // its target does not exist.
  struct {
    const char* name;
    ULONG attrs;  // of `all`
  } cases[] = {
      {"withsub", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM},
      {"empty", SFGAO_FOLDER | SFGAO_FILESYSTEM},
      {"onlyfile", SFGAO_FOLDER | SFGAO_FILESYSTEM},
      {"onlylink", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM},
      {"onlyhidden", SFGAO_FOLDER | SFGAO_FILESYSTEM},
      {"plain.txt", SFGAO_FILESYSTEM},
      {".hidden.txt", SFGAO_HIDDEN | SFGAO_GHOSTED | SFGAO_FILESYSTEM},
      {"filelink", SFGAO_LINK | SFGAO_FILESYSTEM},
      {"dirlink", SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM},
      {"dangling", SFGAO_LINK | SFGAO_FILESYSTEM},
  };

  LPITEMIDLIST tl = nullptr;
  ASSERT_EQ(SHParseDisplayName(home.w("Desktop/t").c_str(), nullptr, &tl, 0, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(tl, nullptr, IID_IShellFolder, (void**)&folder), S_OK);
  for (DWORD what : {DWORD(SHCONTF_FOLDERS), DWORD(SHCONTF_NONFOLDERS), DWORD(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)}) {
    IEnumIDList* items = nullptr;
    ASSERT_EQ(folder->EnumObjects(nullptr, what, &items), S_OK);
    std::set<std::string> seen;
    LPITEMIDLIST rel = nullptr;
    ULONG got = 0;
    // Next hands over one id at a time, which this loop owns and frees, and returns something
    // other than S_OK at the end.
    while (items->Next(1, &rel, &got) == S_OK && got == 1) {
      STRRET s;
      wchar_t text[MAX_PATH] = {0};
      ASSERT_EQ(folder->GetDisplayNameOf(rel, SHGDN_INFOLDER, &s), S_OK);
      ASSERT_EQ(StrRetToBufW(&s, rel, text, MAX_PATH), S_OK);
      std::string name = ZkToUtf8(text);
      seen.insert(name);
      LPCITEMIDLIST one = rel;
      ULONG a = all;
      ASSERT_EQ(folder->GetAttributesOf(1, &one, &a), S_OK);
      // A name that is not in cases passes unchecked here but still counts towards the total
      // compared below.
      for (auto& c : cases)
        if (name == c.name) {
          EXPECT_EQ(c.attrs, a) << name;
          if (what == SHCONTF_FOLDERS) EXPECT_TRUE(c.attrs & SFGAO_FOLDER) << name << " listed among folders";
          if (what == SHCONTF_NONFOLDERS) EXPECT_FALSE(c.attrs & SFGAO_FOLDER) << name << " listed among files";
          for (ULONG bit : {ULONG(SFGAO_FOLDER), ULONG(SFGAO_LINK), ULONG(SFGAO_HASSUBFOLDER), ULONG(SFGAO_HIDDEN)}) {
            ULONG alone = bit;
            ASSERT_EQ(folder->GetAttributesOf(1, &one, &alone), S_OK);
            EXPECT_EQ(c.attrs & bit, alone) << name << " asked for " << bit;
          }
        }
      ILFree(rel);
    }
    items->Release();
    size_t folders = 0, files = 0;
    for (auto& c : cases) {
      if ((c.attrs & SFGAO_HIDDEN) && !(what & SHCONTF_INCLUDEHIDDEN)) continue;
      (c.attrs & SFGAO_FOLDER ? folders : files)++;
    }
    // The cases give 6 folders and 3 visible files, or 4 with .hidden.txt, so the three listings
    // should hold 6, 3 and 10 names.
    size_t want = ((what & SHCONTF_FOLDERS) ? folders : 0) + ((what & SHCONTF_NONFOLDERS) ? files : 0);
    EXPECT_EQ(want, seen.size()) << "listing " << what;
  }
  folder->Release();
  ILFree(tl);
}

// Files list without case, a shorter name before one it begins, equal names
// by their bytes, and names with other characters by those characters.
TEST_F(Namespace, FilesListInNameOrderWithoutCase) {
  // Letters compare as lower case: `_` is 0x5F, below `b` at 0x62 though above `B` at 0x42, so
  // a_b.txt precedes aB.txt. aB.txt and ab.txt are then equal, and the bytes put `B` first. One
  // literal is split because the `b` would otherwise be read as part of the hex escape before it.
  const char* order[] = {"a.txt", "a.txtx", "a_b.txt", "aB.txt", "ab.txt", "az.txt", "a\xc3\xa9.txt",
                         "B.txt", "Z.txt", "\xc3\xa9.txt", "\xc3\xa9" "b.txt", "\xe4\xb8\xad.txt"};
  std::string t = home / "Desktop/order";
  mkdir(t.c_str(), 0755);
  // Created last name first, so a listing in order of creation would not pass for a sorted one.
  for (int i = int(std::size(order)) - 1; i >= 0; --i) writeBytes(t + "/" + order[i], "x");
  LPITEMIDLIST tl = nullptr;
  ASSERT_EQ(SHParseDisplayName(home.w("Desktop/order").c_str(), nullptr, &tl, 0, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(tl, nullptr, IID_IShellFolder, (void**)&folder), S_OK);
  IEnumIDList* items = nullptr;
  ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items), S_OK);
  std::vector<std::string> got;
  std::vector<LPITEMIDLIST> ids;
  LPITEMIDLIST rel = nullptr;
  ULONG n = 0;
  while (items->Next(1, &rel, &n) == S_OK && n == 1) {
    STRRET s;
    wchar_t text[MAX_PATH] = {0};
    ASSERT_EQ(folder->GetDisplayNameOf(rel, SHGDN_INFOLDER, &s), S_OK);
    ASSERT_EQ(StrRetToBufW(&s, rel, text, MAX_PATH), S_OK);
    got.push_back(ZkToUtf8(text));
    // Kept rather than freed at once, because the neighbours are compared after the listing is
    // done.
    ids.push_back(rel);
  }
  items->Release();
  EXPECT_EQ(std::vector<std::string>(std::begin(order), std::end(order)), got);
  // Each neighbouring pair must compare strictly and in both directions, aB.txt and ab.txt
  // included. Writing `i + 1 < size()` avoids the wrap that `size() - 1` would have on an empty
  // list.
  for (size_t i = 0; i + 1 < ids.size(); ++i) {
    EXPECT_LT((short)(folder->CompareIDs(0, ids[i], ids[i + 1]) & 0xFFFF), 0) << got[i];
    EXPECT_GT((short)(folder->CompareIDs(0, ids[i + 1], ids[i]) & 0xFFFF), 0) << got[i];
  }
  for (LPITEMIDLIST id : ids) ILFree(id);
  folder->Release();
  ILFree(tl);
}

TEST_F(Namespace, PathsTooLongForTheBufferAreRefused) {
  std::string deep = home / "Desktop";
  // Each round adds 24 characters, so 30 rounds add 720, well over the 260 of MAX_PATH.
  for (int i = 0; i < 30; ++i) {
    deep += "/folder_with_a_long_name";
    mkdir(deep.c_str(), 0755);
  }
  LPITEMIDLIST pidl = nullptr;
  ASSERT_EQ(SHParseDisplayName(ZkFromNative(deep).c_str(), nullptr, &pidl, 0, nullptr), S_OK);
  // Starts with a character in it, so the empty string checked below shows that the failed call
  // cleared the buffer.
  wchar_t buf[MAX_PATH] = {L'?', 0};
  EXPECT_FALSE(SHGetPathFromIDListW(pidl, buf));  // never a cut path
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, buf));
  ILFree(pidl);
}

TEST_F(Namespace, DeclaredRemovableMountsAreDrivesOfTheirOwn) {
  mkdir((home / "usb").c_str(), 0755);
  mkdir((home / "usb/disk").c_str(), 0755);
  mkdir((home / "fixed").c_str(), 0755);
  std::wstring usb = home.w("usb");
  auto attrs = [&](const std::wstring& path) {
    LPITEMIDLIST pidl = nullptr;
    ULONG a = SFGAO_REMOVABLE | SFGAO_FOLDER;
    std::wstring name = path;
    // A path that does not parse has no attributes. The cast gives both returns the same type,
    // which the lambda's deduced return type needs.
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, &name[0], nullptr, &pidl, &a))) return (ULONG)0;
    ILFree(pidl);
    return a;
  };
  // Before it is declared, usb is an ordinary folder on a fixed drive; this is the state the end
  // of the test must come back to.
  EXPECT_EQ(GetDriveTypeW(usb.c_str()), (UINT)DRIVE_FIXED);
  EXPECT_FALSE(attrs(usb) & SFGAO_REMOVABLE);
  ZkSetRemovableMount(usb.c_str(), TRUE);
  // What lies below usb belongs to its mount. The folder beside it keeps the mount point of the
  // home, and so does a missing path, although its drive type is DRIVE_NO_ROOT_DIR.
  struct {
    std::wstring path;
    UINT type;
    std::wstring mount;
  } cases[] = {
      {usb, DRIVE_REMOVABLE, usb},
      {usb + L"/disk", DRIVE_REMOVABLE, usb},
      {home.w("fixed"), DRIVE_FIXED, ZkMountPointOf(home.w().c_str())},
      {home.w("missing"), DRIVE_NO_ROOT_DIR, ZkMountPointOf(home.w().c_str())},
  };
  for (auto& c : cases) {
    EXPECT_EQ(GetDriveTypeW(c.path.c_str()), c.type) << c.path;
    EXPECT_EQ(ZkMountPointOf(c.path.c_str()), c.mount) << c.path;
  }
  EXPECT_TRUE(attrs(usb) & SFGAO_REMOVABLE);
  EXPECT_FALSE(attrs(usb + L"/disk") & SFGAO_REMOVABLE);  // the drive, not what is on it
  EXPECT_EQ(ZkMountPointOf(L"relative/path"), L"");
  // Taking the declaration back has to undo both the drive type and the attribute.
  ZkSetRemovableMount(usb.c_str(), FALSE);
  EXPECT_EQ(GetDriveTypeW(usb.c_str()), (UINT)DRIVE_FIXED);
  EXPECT_FALSE(attrs(usb) & SFGAO_REMOVABLE);
}

}  // namespace
