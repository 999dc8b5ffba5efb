// The shell namespace as the kits use it, on a temporary home: the desktop
// and my computer levels, order and hidden items, id lists, the waiting tree
// filling folders as they open, shortcuts and the item context menu.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "CFileDropListCtrl.h"
#include "CShellContextMenu.h"
#include "CShellPidl.h"
#include "CWaitingTreeCtrl.h"
#include "kits_prompts.h"
#include "kits_temp.h"

namespace {

using kits_test::Prompts;
using kits_test::TempDir;

// The test paths are UTF-8 byte strings, while the shell calls take wide ones, so paths pass
// through here on the way in.
std::wstring W(const std::string& s) { return ZkFromUtf8(s); }

// Names of a folder's items as the namespace lists them.
std::vector<std::wstring> Names(IShellFolder* folder, DWORD flags) {
  // A folder that can't be enumerated yields an empty vector, so the caller's comparison with the
  // expected names fails instead of the loop running on a null enumerator.
  std::vector<std::wstring> out;
  IEnumIDList* e = nullptr;
  if (FAILED(folder->EnumObjects(nullptr, flags, &e))) return out;
  LPITEMIDLIST id = nullptr;
  ULONG got = 0;
  // Next hands over one id per call, and the caller owns it. The loop ends on the first result
  // that isn't S_OK with exactly one id fetched.
  while (e->Next(1, &id, &got) == S_OK && got == 1) {
    CShellString s;
    folder->GetDisplayNameOf(id, SHGDN_INFOLDER, s);
    // A returned name may be stored as an offset into the id itself, so the text is extracted with
    // id at hand and copied before ILFree.
    out.push_back((LPCTSTR)s.GetString(id));
    ILFree(id);
  }
  e->Release();
  return out;
}

// Each test gets a fresh home with a Desktop folder of known content. HOME is redirected before
// any shell call in a test body, because the expected desktop paths all lie below it.
class Shell : public ::testing::Test {
 protected:
  TempDir home;
  std::string oldHome;
  std::string desk;
  void SetUp() override {
    const char* h = getenv("HOME");
    // The value is copied at once, since setenv below may invalidate the pointer that getenv
    // returned.
    oldHome = h ? h : "";
    setenv("HOME", home.path.c_str(), 1);
    desk = home / "Desktop";
    mkdir(desk.c_str(), 0755);
    // mkdir makes one level only, so "sub" has to stand before "sub/inner" in this list, and the
    // folders before the files written into them.
    for (const char* d : {"sub", "Zeta", "alpha", ".config", "sub/inner"}) mkdir((desk + "/" + d).c_str(), 0755);
    for (const char* f : {"b.txt", "A.dwg", ".hidden", "sub/one.dwg", "sub/two.txt"})
      kits_test::WriteFile(desk + "/" + f, "x");
  }
  void TearDown() override {
    // An empty oldHome also stands for a HOME that wasn't set, which is why it is removed rather
    // than set to an empty string.
    if (oldHome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", oldHome.c_str(), 1);
  }
};

TEST_F(Shell, DesktopAndMyComputerLevels) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // The order is part of the expectation: my computer first, then folders, then files, each group
  // sorted without regard to case. Plain byte order would put "Zeta" before "alpha". Names with a
  // leading dot appear only with SHCONTF_INCLUDEHIDDEN, and my computer counts as a folder, so it
  // is absent when only SHCONTF_NONFOLDERS is asked for.
  struct {
    DWORD flags;
    std::vector<std::wstring> names;
  } cases[] = {
      {SHCONTF_FOLDERS, {L"我的电脑", L"alpha", L"sub", L"Zeta"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, {L"我的电脑", L"alpha", L"sub", L"Zeta", L"A.dwg", L"b.txt"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
       {L"我的电脑", L".config", L"alpha", L"sub", L"Zeta", L".hidden", L"A.dwg", L"b.txt"}},
      {SHCONTF_NONFOLDERS, {L"A.dwg", L"b.txt"}},
  };
  for (auto& c : cases) EXPECT_EQ(Names(desktop, c.flags), c.names) << c.flags;

  // my computer: the mounted file systems, the root first, each a folder
  LPITEMIDLIST drives = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
  IShellFolder* computer = nullptr;
  // The list of my computer starts at the desktop, so the desktop folder is the one that can bind
  // it.
  ASSERT_EQ(desktop->BindToObject(drives, nullptr, IID_IShellFolder, (void**)&computer), S_OK);
  std::vector<std::wstring> mounts = Names(computer, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  ASSERT_FALSE(mounts.empty());
  EXPECT_EQ(mounts[0], L"/");
  for (auto& m : mounts) EXPECT_EQ(m[0], L'/') << m;
  computer->Release();
  // pc is still queried after drives is freed on the next line, so the constructor has to keep its
  // own copy of the list.
  CShellPidl pc(drives);
  ILFree(drives);
  EXPECT_TRUE(pc.IsMyComputer());
  EXPECT_EQ(pc.GetDisplayName(), L"我的电脑");
  // My computer is a purely virtual level: it has a display name but no directory behind it.
  EXPECT_TRUE(pc.GetPath().IsEmpty());

  // without a desktop folder the home folder is the desktop
  std::string moved = home / "elsewhere";
  ASSERT_EQ(rename(desk.c_str(), moved.c_str()), 0);
  kits_test::WriteFile(home / "home.txt", "x");
  // The desktop object was obtained before the rename, so this also checks that the directory is
  // looked up when items are listed, not fixed when the object is made. The old desktop now shows
  // up as the ordinary folder "elsewhere".
  std::vector<std::wstring> top = Names(desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  EXPECT_EQ(top, (std::vector<std::wstring>{L"我的电脑", L"elsewhere", L"home.txt"}));
  EXPECT_EQ(std::wstring((LPCTSTR)CShellPidl(L"桌面").GetPath()), home.path.wstring());
  desktop->Release();
}

TEST_F(Shell, IdListsOfPaths) {
  const std::wstring d = W(desk);
  // The lists cover the distinct starting points: the desktop by its display name, items below it,
  // a folder that lies outside it (home is the parent of Desktop), the file system root, and a
  // path that doesn't exist.
  CShellPidl root(L"桌面"), file((d + L"/sub/one.dwg").c_str()), folder((d + L"/sub").c_str()),
      outside(home.path.wstring().c_str()), drive(L"/"), missing((d + L"/nothing").c_str());
  struct {
    const char* what;
    // The rows refer to the objects above instead of copying them, so the queries run on the lists
    // as they were parsed.
    const CShellPidl& p;
    std::wstring path, name;
    BOOL isRoot, isFile;
    int icon, openIcon;
  } cases[] = {
      {"desktop", root, d, L"桌面", TRUE, FALSE, ZK_ICON_DESKTOP, ZK_ICON_DESKTOP},
      {"file on the desktop", file, d + L"/sub/one.dwg", L"one.dwg", FALSE, TRUE, ZK_ICON_FILE, ZK_ICON_FILE},
      {"folder on the desktop", folder, d + L"/sub", L"sub", FALSE, FALSE, ZK_ICON_FOLDER, ZK_ICON_FOLDER_OPEN},
      {"folder elsewhere", outside, home.path.wstring(), home.path.filename().wstring(), FALSE, FALSE,
       ZK_ICON_FOLDER, ZK_ICON_FOLDER_OPEN},
      {"a drive", drive, L"/", L"/", FALSE, FALSE, ZK_ICON_DRIVE, ZK_ICON_DRIVE},
  };
  for (auto& c : cases) {
    ASSERT_FALSE(c.p.IsEmpty()) << c.what;
    EXPECT_EQ(std::wstring((LPCTSTR)c.p.GetPath()), c.path) << c.what;
    EXPECT_EQ(std::wstring((LPCTSTR)c.p.GetDisplayName()), c.name) << c.what;
    EXPECT_EQ(c.p.IsRoot(), c.isRoot) << c.what;
    EXPECT_EQ(c.p.IsFile(), c.isFile) << c.what;
    EXPECT_FALSE(c.p.IsMyComputer()) << c.what;
    EXPECT_EQ(c.p.GetIconIndex(SHGFI_SMALLICON), c.icon) << c.what;
    // Asking for the open picture changes the index only for ordinary folders; the desktop, files
    // and drives keep the same one.
    EXPECT_EQ(c.p.GetIconIndex(SHGFI_SMALLICON | SHGFI_OPENICON), c.openIcon) << c.what;
  }
  // A path that can't be found gives an empty list, not an error, so callers tell the two apart
  // with IsEmpty.
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_TRUE(missing.GetPath().IsEmpty());

  // parent + last child gives the list back; the chain ends at the desktop
  CShellPidl parent = file.CloneLastParent();
  EXPECT_EQ(parent.GetPath(), folder.GetPath());
  // GetLastChild gives an id relative to the parent. Appending it to the parent's list must
  // rebuild the full list id for id, which ILIsEqual compares.
  CShellPidl again = CShellPidl::Combine(parent, file.GetLastChild());
  EXPECT_TRUE(ILIsEqual(again, file));
  CShellPidl up = outside;
  int steps = 0;
  // The limit of 64 steps turns a parent chain that never reaches the desktop into a failed check
  // instead of an endless loop.
  while (!up.IsRoot() && steps < 64) {
    up = up.CloneLastParent();
    ++steps;
  }
  EXPECT_TRUE(up.IsRoot());
  CShellPidl driveParent = drive.CloneLastParent();
  EXPECT_TRUE(driveParent.IsMyComputer());
  // copies own their lists
  CShellPidl copy = file;
  // Assigning over a copy must neither change file nor leave two objects freeing one list; both
  // names are read afterwards to show they are independent.
  copy = folder;
  EXPECT_EQ(file.GetDisplayName(), L"one.dwg");
  EXPECT_EQ(copy.GetDisplayName(), L"sub");
  // The desktop is the root of the namespace, so its list holds no id that could be the last
  // child.
  EXPECT_EQ(root.GetLastChild(), nullptr);
  EXPECT_NE(CShellPidl::GetImageList(), nullptr);
  // Picture indices start at 0 and ZK_ICON_PROGRAM is the highest, hence the count of one more. A
  // picture added after it has to move this bound.
  EXPECT_EQ(ImageList_GetImageCount(CShellPidl::GetImageList()), ZK_ICON_PROGRAM + 1);
}

TEST_F(Shell, FileInfoOfItems) {
  CShellPidl root(L"桌面");
  SHFILEINFO info{};
  // With SHGFI_PIDL the first argument is read as an id list although its type is a string
  // pointer. With SHGFI_SYSICONINDEX the return value is the image list handle, not just a success
  // flag.
  DWORD_PTR list = SHGetFileInfo((LPCWSTR)(LPCITEMIDLIST)root, 0, &info, sizeof info,
                                 SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
  EXPECT_EQ((HIMAGELIST)list, CShellPidl::GetImageList());
  EXPECT_EQ(info.iIcon, ZK_ICON_DESKTOP);
  // Programs: a file that may be run, one named ".exe", a link to a program.
  kits_test::WriteFile(desk + "/sub/tool", "#!/bin/sh\n");
  // The execute permission is what marks "tool" as a program, as its name has no extension to go
  // by.
  chmod((desk + "/sub/tool").c_str(), 0755);
  kits_test::WriteFile(desk + "/sub/acad.exe", "MZ");
  ASSERT_EQ(0, symlink((desk + "/sub/tool").c_str(), (desk + "/sub/linked.exe").c_str()));
  struct {
    std::string path;
    UINT flags;
    int icon;
    std::wstring name;
    bool folder;
  } cases[] = {
      {"sub", SHGFI_OPENICON, ZK_ICON_FOLDER_OPEN, L"sub", true},
      {"sub", 0, ZK_ICON_FOLDER, L"sub", true},
      {"A.dwg", 0, ZK_ICON_FILE, L"A.dwg", false},
      {"sub/tool", 0, ZK_ICON_PROGRAM, L"tool", false},
      {"sub/acad.exe", 0, ZK_ICON_PROGRAM, L"acad.exe", false},
      {"sub/linked.exe", 0, ZK_ICON_PROGRAM, L"linked.exe", false},
      {"sub/two.txt", 0, ZK_ICON_FILE, L"two.txt", false},
  };
  for (auto& c : cases) {
    SHFILEINFO fi{};
    std::wstring path = W(desk + "/" + c.path);
    // The path itself is passed here, without SHGFI_PIDL, so the same queries are checked through
    // the parsing of names.
    ASSERT_NE(SHGetFileInfo(path.c_str(), 0, &fi, sizeof fi,
                            c.flags | SHGFI_SMALLICON | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES | SHGFI_ICON),
              0u)
        << c.path;
    EXPECT_EQ(fi.iIcon, c.icon) << c.path;
    EXPECT_EQ(std::wstring(fi.szDisplayName), c.name) << c.path;
    EXPECT_EQ((fi.dwAttributes & SFGAO_FOLDER) != 0, c.folder) << c.path;
    EXPECT_NE(fi.hIcon, nullptr) << c.path;
    // SHGFI_ICON creates an icon that the caller owns, so each row destroys its own.
    DestroyIcon(fi.hIcon);
  }
  SHFILEINFO none{};
  EXPECT_EQ(SHGetFileInfo(W(desk + "/missing").c_str(), 0, &none, sizeof none, SHGFI_DISPLAYNAME), 0u);
  // from attributes alone, nothing read
  EXPECT_NE(SHGetFileInfo(L"C:\\nowhere\\x.dwg", FILE_ATTRIBUTE_NORMAL, &none, sizeof none,
                          SHGFI_USEFILEATTRIBUTES | SHGFI_DISPLAYNAME),
            0u);
  EXPECT_EQ(none.iIcon, ZK_ICON_FILE);
  EXPECT_EQ(std::wstring(none.szDisplayName), L"x.dwg");
}

// A small file tree on the waiting tree: each item holds its id list.
class CFileTree : public CWaitingTreeCtrl {
 public:
  // Counts the calls of PopulateItem, so the tests can tell a new fill from children that were
  // merely shown again.
  int populated = 0;
  BOOL answer = TRUE;  // for folders that turn out empty
  // One entry per fill: the text of the item's first child at the moment filling starts, or an
  // empty string if it has none.
  std::vector<CString> firstChildWhileFilling;
  // The id lists that item data points to. They are freed with the tree, not with their items, so
  // deleting or refreshing children leaves no pointer dangling.
  std::vector<CShellPidl*> owned;
  ~CFileTree() override {
    for (auto* p : owned) delete p;
  }
  HTREEITEM Add(HTREEITEM parent, const CShellPidl& pidl) {
    CShellPidl* p = new CShellPidl(pidl);
    owned.push_back(p);
    HTREEITEM h = InsertItem(pidl.GetDisplayName(), parent, TVI_LAST);
    SetItemData(h, (DWORD_PTR)p);
    TVITEM it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = h;
    // Claiming one child gives a folder its plus sign before anything is read, so it can be
    // expanded and filled then. Files get 0 and no plus.
    it.cChildren = pidl.IsFile() ? 0 : 1;
    SetItem(&it);
    return h;
  }
  // Runs when the tree needs an item's children. It binds the item's full id list from the
  // desktop, adds an item per entry, and returns answer, which matters to the tests when nothing
  // was added.
  BOOL PopulateItem(HTREEITEM item) override {
    ++populated;
    HTREEITEM first = GetChildItem(item);
    firstChildWhileFilling.push_back(first ? GetItemText(first) : CString());
    CShellPidl* p = (CShellPidl*)GetItemData(item);
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    IShellFolder* folder = nullptr;
    if (p && SUCCEEDED(desktop->BindToObject(*p, nullptr, IID_IShellFolder, (void**)&folder))) {
      IEnumIDList* e = nullptr;
      folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e);
      LPITEMIDLIST id = nullptr;
      ULONG got = 0;
      while (e && e->Next(1, &id, &got) == S_OK) {
        // The enumerated id is relative to this folder, so it is joined to the folder's own list;
        // the new item then holds a full list and can be bound from the desktop in its turn. Add
        // copies it, so id can be freed next.
        Add(item, CShellPidl(*p, id));
        ILFree(id);
      }
      if (e) e->Release();
      folder->Release();
    }
    desktop->Release();
    return answer;
  }
};

TEST_F(Shell, WaitingTreeFillsOnExpandAndRefreshes) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
  CFileTree tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                          CRect(0, 0, 280, 280), &host, 50035));
  HTREEITEM sub = tree.Add(TVI_ROOT, CShellPidl(W(desk + "/sub").c_str()));
  HTREEITEM alpha = tree.Add(TVI_ROOT, CShellPidl(W(desk + "/alpha").c_str()));

  ASSERT_TRUE(tree.Expand(sub, TVE_EXPAND));
  EXPECT_EQ(tree.populated, 1);
  EXPECT_EQ(tree.firstChildWhileFilling[0], L"请稍候...");  // the waiting item stood there
  std::vector<CString> kids;
  for (HTREEITEM c = tree.GetChildItem(sub); c; c = tree.GetNextSiblingItem(c)) kids.push_back(tree.GetItemText(c));
  // The waiting item is gone once filling ends; only the real entries remain, in the order in
  // which they were enumerated.
  EXPECT_EQ(kids, (std::vector<CString>{L"inner", L"one.dwg", L"two.txt"}));
  EXPECT_TRUE(tree.GetItemState(sub, TVIS_EXPANDED) & TVIS_EXPANDED);
  tree.Expand(sub, TVE_COLLAPSE);
  tree.Expand(sub, TVE_EXPAND);
  EXPECT_EQ(tree.populated, 1);  // filled once

  // an empty folder: the answer decides the plus sign
  struct {
    BOOL answer;
    BOOL plus;
  } cases[] = {{FALSE, TRUE}, {TRUE, FALSE}};
  // FALSE comes first because it leaves the plus sign, so the second expand starts from an item
  // that still claims to have children. In both cases the item must not end up marked as expanded.
  for (auto& c : cases) {
    tree.answer = c.answer;
    int before = tree.populated;
    tree.Expand(alpha, TVE_EXPAND);
    EXPECT_EQ(tree.populated, before + 1) << c.answer;
    EXPECT_EQ(tree.GetChildItem(alpha), nullptr) << c.answer;
    EXPECT_EQ(tree.ItemHasChildren(alpha), c.plus) << c.answer;
    EXPECT_FALSE(tree.GetItemState(alpha, TVIS_EXPANDED) & TVIS_EXPANDED) << c.answer;
  }
  tree.answer = TRUE;

  // a file added shows after a refresh of its folder
  kits_test::WriteFile(desk + "/sub/new.txt", "x");
  // The folder is read again while expanded: "new.txt" lands between "inner" and "one.dwg" instead
  // of being appended, and the item stays open.
  tree.RefreshSubItems(sub);
  kids.clear();
  for (HTREEITEM c = tree.GetChildItem(sub); c; c = tree.GetNextSiblingItem(c)) kids.push_back(tree.GetItemText(c));
  EXPECT_EQ(kids, (std::vector<CString>{L"inner", L"new.txt", L"one.dwg", L"two.txt"}));
  EXPECT_TRUE(tree.GetItemState(sub, TVIS_EXPANDED) & TVIS_EXPANDED);
  // children deleted: the plus stays and the next expand fills again
  tree.DeleteChildren(sub);
  EXPECT_EQ(tree.GetChildItem(sub), nullptr);
  EXPECT_TRUE(tree.ItemHasChildren(sub));
  int before = tree.populated;
  tree.Expand(sub, TVE_EXPAND);
  EXPECT_EQ(tree.populated, before + 1);
  EXPECT_NE(tree.GetChildItem(sub), nullptr);
  host.DestroyWindow();
}

TEST_F(Shell, ShortcutsResolveThroughSymbolicLinks) {
  std::string target = desk + "/A.dwg";
  ASSERT_EQ(symlink(target.c_str(), (desk + "/drawing.LNK").c_str()), 0);
  ASSERT_EQ(symlink((desk + "/gone.dwg").c_str(), (desk + "/dangling.lnk").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), (desk + "/notashortcut.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (desk + "/folder.lnk").c_str()), 0);  // relative
  kits_test::WriteFile(desk + "/plain.lnk", "not a link");
  // A shortcut is a symbolic link whose name ends in .lnk in either case and whose target exists.
  // Everything else expands to an empty string: a dangling link, a link with another extension, a
  // regular file named .lnk, a missing name. The relative target "sub" is resolved against the
  // folder of the link, giving the full path of Desktop/sub.
  struct {
    std::string name;
    std::wstring expanded;
  } cases[] = {
      {"drawing.LNK", W(target)},  {"dangling.lnk", L""}, {"notashortcut.txt", L""},
      {"folder.lnk", W(desk + "/sub")}, {"plain.lnk", L""},  {"missing.lnk", L""},
  };
  for (auto& c : cases) {
    CString name(W(desk + "/" + c.name).c_str());
    EXPECT_EQ(std::wstring((LPCTSTR)CFileDropListCtrl::ExpandShortcut(name)), c.expanded) << c.name;
  }
}

TEST_F(Shell, ContextMenuCommandsReachTheOpener) {
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder prev = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  CShellPidl item(W(desk + "/sub/two.txt").c_str());
  // The menu works on a parent folder and an id relative to it, so the full list is split into
  // BindParent and GetLastChild. The folder reference is released after the last use of the menu.
  IShellFolder* parent = item.BindParent();
  ASSERT_NE(parent, nullptr);
  CShellContextMenu menu;
  ASSERT_TRUE(menu.Create(parent, item.GetLastChild()));
  EXPECT_FALSE(CShellContextMenu().Create(parent, nullptr));

  Prompts prompts;
  // The rows share one file, so their order counts: the confirmed delete comes last, after the
  // refused delete and the dismissed menu have shown that the file survives. An empty verbFile
  // means that no shell call may be made.
  struct {
    UINT cmd;
    int messageAnswer;  // 0: no message box expected
    std::wstring verbFile;
    bool exists;
  } cases[] = {
      {CShellContextMenu::ID_OPEN, 0, W(desk + "/sub/two.txt"), true},
      {CShellContextMenu::ID_OPENFOLDER, 0, W(desk + "/sub"), true},
      {CShellContextMenu::ID_PROPERTIES, IDOK, L"", true},
      {CShellContextMenu::ID_DELETE, IDNO, L"", true},
      {0, 0, L"", true},  // the menu dismissed
      {CShellContextMenu::ID_DELETE, IDYES, L"", false},
  };
  for (auto& c : cases) {
    calls.clear();
    prompts.seen.clear();
    // Answers are queued in the order of the prompts: the menu first, then the message box for the
    // commands that show one.
    prompts.Answer(c.cmd);  // the menu
    if (c.messageAnswer) prompts.Answer(c.messageAnswer);
    EXPECT_EQ(menu.ShowContextMenu(&host, CPoint(10, 10)), c.cmd);
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen[0].kind, ZkPromptKind::Menu);
    EXPECT_EQ(prompts.Count(ZkPromptKind::MessageBox), c.messageAnswer ? 1u : 0u) << c.cmd;
    if (c.verbFile.empty()) {
      EXPECT_TRUE(calls.empty()) << c.cmd;
    } else {
      // Both opening commands use the verb "open"; they differ in the file, which is the item
      // itself or the folder that holds it.
      ASSERT_EQ(calls.size(), 1u) << c.cmd;
      EXPECT_EQ(calls[0].verb, L"open");
      EXPECT_EQ(calls[0].file, c.verbFile);
      EXPECT_EQ(calls[0].parameters, L"");
    }
    if (c.cmd == CShellContextMenu::ID_PROPERTIES) {
      // Entry 0 is the menu, so entry 1 is the message box, which has to name the file.
      EXPECT_NE(prompts.seen[1].text.find(L"two.txt"), std::wstring::npos);
    }
    EXPECT_EQ(access((desk + "/sub/two.txt").c_str(), F_OK) == 0, c.exists) << c.cmd;
  }
  parent->Release();
  host.DestroyWindow();
  // The recorder refers to the local vector calls, so it has to be replaced before that goes out
  // of scope.
  ZkSetShellCallRecorder(prev);
}

// At twice the usual resolution the system's small pictures (the file
// manager's trees and lists) are twice as large, drawn from the same
// pictures: a suite of its own, as the list is made once per process.
TEST(ShellPicturesAtTwiceTheResolution, AreTwiceAsLargeAndTheSamePictures) {
  // The resolution counts only when the list is made, so it is raised just for the first
  // GetImageList and then put back. At 192 instead of 96 the 16 pixel pictures become 16 * 192 /
  // 96 = 32 pixels.
  ZkSetScreenDpi(192);
  HIMAGELIST list = CShellPidl::GetImageList();
  ZkSetScreenDpi(96);
  ASSERT_NE(list, nullptr);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(32, cx);
  EXPECT_EQ(32, cy);
  EXPECT_EQ(ImageList_GetImageCount(list), ZK_ICON_PROGRAM + 1);
  // the folder's picture: gold, over its whole width as at the usual size
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP shown = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old = SelectObject(mem, shown);
  RECT all{0, 0, 32, 32};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // A white ground keeps undrawn pixels out of the count: white has a blue value of 255, and gold
  // is taken to be below 120.
  FillRect(mem, &all, white);
  DeleteObject(white);
  ASSERT_TRUE(ImageList_Draw(list, ZK_ICON_FOLDER, mem, 0, 0, ILD_NORMAL));
  int gold = 0, goldRight = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      const bool isGold = GetRValue(c) > 180 && GetGValue(c) > 140 && GetBValue(c) < 120;
      gold += isGold;
      // Columns 24 to 31 are the right quarter of the cell. A 16 pixel picture placed unscaled at
      // the left would end at column 15 and leave this count at 0.
      goldRight += isGold && x >= 24;
    }
  // Doubling both width and height gives four times the area, so the bound of 100 pixels for the
  // usual size becomes 400 of the 1024 here.
  EXPECT_GT(gold, 4 * 100) << "four times the gold of the usual picture";
  EXPECT_GT(goldRight, 0) << "the picture reaches the right part of the larger cell";
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(shown);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

}  // namespace
