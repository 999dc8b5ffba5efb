// The shell folder tree over a temporary folder: lazy filling, the
// extension filter, names, order and hidden items, finding a typed path,
// check marks, paths of items, and the plus sign of removable folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellTreeCtrl.h"
#include "ctrl_test_util.h"
#include "kits_render.h"

namespace shell_tree_test {

using namespace kits_test;

const UINT ID_TREE = 7330;

class CTreeFrame : public CFrameWnd {
 public:
  CShellTreeCtrl m_tree;
};

// Creates the missing parent folders too, so "sub/deep/f.dwg" alone is enough to make sub and
// deep.
void Touch(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  ctrl_test::WriteFile(p.string(), "x");
}

// Each test gets a real tree control in a frame, over a small folder whose names mix upper and
// lower case, hidden entries and wanted and unwanted extensions. The tree starts empty; a test
// sets its filter first and then fills it.
class ShellTreeTest : public ::testing::Test {
 protected:
  ctrl_test::TempDir tmp;
  std::filesystem::path root;
  CFrameWnd* watched = nullptr;
  CTreeFrame* f = nullptr;
  CShellTreeCtrl* t = nullptr;
  void SetUp() override {
    // A folder of known name inside the temporary one, because the last test expects the tree to
    // show "proj" as its top item.
    root = tmp.path / "proj";
    for (const char* name : {"a.dwg", "b.DWG", "c.txt", ".hidden.dwg", "sub/x.dwg", "sub/y.txt",
                             "sub/deep/f.dwg", "Zeta/z.dwg"})
      Touch(root / name);
    // Sub2 stays empty on purpose: it is the folder that loses its plus sign. The names with a
    // leading dot are the hidden ones.
    std::filesystem::create_directories(root / "Sub2");
    std::filesystem::create_directories(root / ".hdir");
    f = OpenFrame<CTreeFrame>(watched, L"Tree", CRect(0, 0, 500, 700));
    // When this fails t stays null. GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                     TVS_CHECKBOXES | TVS_SHOWSELALWAYS,
                                 CRect(0, 0, 480, 660), f, ID_TREE));
    t = &f->m_tree;
    ZkPumpMessages();  // the posted image list
  }
  void TearDown() override { CloseFrame(watched); }
  CString Native(const std::filesystem::path& p) { return CString(p.wstring().c_str()); }
  // Puts the entries of root themselves at the top level, with no item for root. That is why the
  // tests look for "sub" under NULL.
  void FillRoot(UINT flags = ZK_SHELLTREE_FILES) {
    CShellPidl folder(Native(root));
    ASSERT_FALSE(folder.IsEmpty());
    t->AddRootFolderContent(folder, flags);
  }
  // Reads only what is already in the tree and expands nothing, so a folder that has not been
  // filled gives an empty list. NULL stands for the top level.
  std::vector<std::wstring> Texts(HTREEITEM parent) {
    std::vector<std::wstring> v;
    for (HTREEITEM h = parent ? t->GetChildItem(parent) : t->GetRootItem(); h; h = t->GetNextSiblingItem(h))
      v.push_back((LPCTSTR)t->GetItemText(h));
    return v;
  }
  // Compares with the text as shown, case included. With m_bFullName at 0 a file would have to be
  // looked up without its extension.
  HTREEITEM Child(HTREEITEM parent, const wchar_t* text) {
    for (HTREEITEM h = parent ? t->GetChildItem(parent) : t->GetRootItem(); h; h = t->GetNextSiblingItem(h))
      if (t->GetItemText(h) == text) return h;
    return NULL;
  }
  CString PathOf(HTREEITEM h) { return t->GetItemIDList(h).GetPath(); }
};

TEST_F(ShellTreeTest, FoldersFillWhenExpandedAndTheFilterKeepsTheExtensions) {
  // The filter is given in upper case and still lets a.dwg through, so extensions are compared
  // without case.
  t->m_arrFileExt.Add(L".DWG");
  FillRoot();
  // folders first, names without case; the filter lists a.dwg and b.DWG, not c.txt
  EXPECT_EQ(Texts(NULL), (std::vector<std::wstring>{L"sub", L"Sub2", L"Zeta", L"a.dwg", L"b.DWG"}));
  HTREEITEM sub = Child(NULL, L"sub");
  ASSERT_TRUE(sub);
  EXPECT_EQ(t->GetChildItem(sub), nullptr);  // not filled yet
  // The plus sign has to be there before any child is, otherwise the user could not ask for the
  // folder to be filled.
  EXPECT_TRUE(t->ItemHasChildren(sub));
  EXPECT_FALSE(t->ItemHasChildren(Child(NULL, L"a.dwg")));
  t->Expand(sub, TVE_EXPAND);
  // The filter holds below the top level too: y.txt is missing, while the folder deep is listed
  // whatever its name.
  EXPECT_EQ(Texts(sub), (std::vector<std::wstring>{L"deep", L"x.dwg"}));
  EXPECT_EQ(PathOf(Child(sub, L"x.dwg")), Native(root / "sub" / "x.dwg"));
  // an empty folder on a fixed drive loses its plus sign once expanded
  HTREEITEM empty = Child(NULL, L"Sub2");
  // Only the expansion shows that there is nothing to list, and the sign goes with it.
  t->Expand(empty, TVE_EXPAND);
  EXPECT_EQ(t->GetChildItem(empty), nullptr);
  EXPECT_FALSE(t->ItemHasChildren(empty));
  // the system's small pictures
  int image = -1, selected = -1;
  t->GetItemImage(sub, image, selected);
  EXPECT_EQ(image, ZK_ICON_FOLDER);
  EXPECT_EQ(selected, ZK_ICON_FOLDER_OPEN);
  EXPECT_TRUE(t->GetImageList(TVSIL_NORMAL));
}

TEST_F(ShellTreeTest, NamesHiddenItemsAndOnDemandParts) {
  // One way of filling the tree and the top-level texts it must give. A fullName of 0 drops the
  // extension from the shown name, and flags of 0 list folders only.
  struct Case {
    int fullName;
    UINT flags;
    UINT mask;
    std::vector<std::wstring> texts;
  };
  const std::vector<Case> cases = {
      {1, ZK_SHELLTREE_FILES, 0, {L"sub", L"Sub2", L"Zeta", L"a.dwg", L"b.DWG", L"c.txt"}},
      {0, ZK_SHELLTREE_FILES, 0, {L"sub", L"Sub2", L"Zeta", L"a", L"b", L"c"}},
      {1, 0, 0, {L"sub", L"Sub2", L"Zeta"}},
      {1, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN, 0,
       {L".hdir", L"sub", L"Sub2", L"Zeta", L".hidden.dwg", L"a.dwg", L"b.DWG", L"c.txt"}},
      {0, ZK_SHELLTREE_FILES, 0xFF, {L"sub", L"Sub2", L"Zeta", L"a", L"b", L"c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "full " << k.fullName << ", flags " << k.flags << ", mask " << k.mask);
    // All rows share one tree, so the items of the row before must go first or they would mix with
    // the new ones. Name style and mask are set before the fill.
    t->DeleteAllItems();
    t->m_bFullName = k.fullName;
    t->SetCallbackMask(k.mask);
    FillRoot(k.flags);
    EXPECT_EQ(Texts(NULL), k.texts);
    HTREEITEM sub = Child(NULL, L"sub");
    // True in every row, even with folders only, because sub contains the folder deep.
    EXPECT_EQ(t->ItemHasChildren(sub) != FALSE, true);
  }
  // The last row asked for 0xFF and 0x63 is what the tree kept, so a mask is not taken over bit
  // for bit.
  EXPECT_EQ(t->GetCallbackMask(), (UINT)0x63);
  // hidden items are drawn cut
  t->DeleteAllItems();
  t->SetCallbackMask(0);
  t->m_bFullName = 1;
  FillRoot(ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
  EXPECT_TRUE(t->GetItemState(Child(NULL, L".hdir"), TVIS_CUT) & TVIS_CUT);
  EXPECT_FALSE(t->GetItemState(Child(NULL, L"sub"), TVIS_CUT) & TVIS_CUT);
}

TEST_F(ShellTreeTest, PopulateTreeFindsTheItemOfAPath) {
  t->m_arrFileExt.Add(L".dwg");
  FillRoot();
  std::wstring base = root.wstring();
  // The same folder spelled with a drive letter and backslashes. PopulateTree has to accept it,
  // while the items found still report their paths in the native form.
  std::wstring drive = L"C:" + base;
  for (auto& c : drive)
    if (c == L'/') c = L'\\';
  struct Case {
    std::wstring path;
    std::wstring selected;  // the path of the item found; empty: none
  };
  const std::vector<Case> cases = {
      {base + L"/sub/deep/f.dwg", base + L"/sub/deep/f.dwg"},
      {drive + L"\\sub\\deep\\f.dwg", base + L"/sub/deep/f.dwg"},
      {base + L"/SUB/x.dwg", base + L"/sub/x.dwg"},       // without case
      {base + L"/sub/y.txt", base + L"/sub"},             // filtered out: its folder
      {base + L"/Zeta/nothing/there.dwg", base + L"/Zeta"},  // the deepest reached
      {base + L"\\sub/deep", base + L"/sub/deep"},        // both separators
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << CString(k.path.c_str()));
    // Nothing was expanded beforehand, so the call must fill each folder on its way down. The tree
    // is not reset between rows; later ones meet folders that are already filled.
    HTREEITEM found = t->PopulateTree(k.path.c_str());
    ASSERT_TRUE(found);
    EXPECT_EQ(PathOf(found), CString(k.selected.c_str()));
    EXPECT_EQ(t->GetSelectedItem(), found);
  }
  // nothing matches: null, the selection stays
  HTREEITEM before = t->GetSelectedItem();
  EXPECT_EQ(t->PopulateTree(L""), nullptr);
  EXPECT_EQ(t->PopulateTree(L"nowhere\\x.dwg"), nullptr);
  EXPECT_EQ(t->GetSelectedItem(), before);
}

TEST_F(ShellTreeTest, PopulateTreeCutsTheRootPathOnlyAsAPrefix) {
  // a folder inside the root repeats the root parent's whole path
  std::filesystem::path parent = root.parent_path();
  // With a parent of /tmp/x the file is /tmp/x/proj/top/tmp/x/deep.dwg. Removing each occurrence
  // of the parent's path would spoil the second one. relative_path() drops the leading separator,
  // since appending an absolute path would replace everything before it.
  std::filesystem::path twin = root / "top" / parent.relative_path() / "deep.dwg";
  Touch(twin);
  FillRoot();
  HTREEITEM found = t->PopulateTree(twin.wstring().c_str());
  ASSERT_TRUE(found);
  EXPECT_EQ(PathOf(found), Native(twin));
}

TEST_F(ShellTreeTest, PopulateTreeWalksThroughTheDesktopAndMyComputer) {
  t->m_arrFileExt.Add(L".dwg");
  // A null folder adds the desktop as the single top item, unlike FillRoot, which adds a folder's
  // entries. It has no children until something is searched or expanded.
  t->AddRootFolderContent(NULL, ZK_SHELLTREE_FILES);
  HTREEITEM desk = t->GetRootItem();
  ASSERT_TRUE(desk);
  EXPECT_TRUE(t->GetItemIDList(desk).IsRoot());
  EXPECT_EQ(t->GetChildItem(desk), nullptr);
  std::wstring native = (root / "sub" / "x.dwg").wstring();
  std::wstring drive = L"C:" + native;
  for (auto& c : drive)
    if (c == L'/') c = L'\\';
  for (const std::wstring& path : {native, drive}) {
    SCOPED_TRACE(testing::Message() << CString(path.c_str()));
    HTREEITEM found = t->PopulateTree(path.c_str());
    ASSERT_TRUE(found);
    EXPECT_EQ(PathOf(found), CString(native.c_str()));
    // its ancestors: the desktop, my computer, a drive …
    HTREEITEM up = found;
    while (t->GetParentItem(up)) up = t->GetParentItem(up);
    // The item hangs below the desktop item that was there before, so the search did not add a
    // second root.
    EXPECT_EQ(up, desk);
  }
}

TEST_F(ShellTreeTest, ChecksByFolderNameAndExtension) {
  FillRoot();
  HTREEITEM sub = Child(NULL, L"sub");
  // Marks reach only items that are in the tree. The folders deep and Zeta are not expanded here,
  // so f.dwg and z.dwg turn up in none of the lists below.
  t->Expand(sub, TVE_EXPAND);
  // Collects the items whose mark equals the one asked for, turns them into paths and makes these
  // relative to root, so the expected lists stay short. The order is that of the tree, a folder
  // before its children.
  auto checkedPaths = [&](HTREEITEM parent, BOOL recurse, BOOL checked) {
    CArray<HTREEITEM, HTREEITEM> items;
    t->GetChecks(items, parent, recurse, checked);
    CStringArray paths;
    t->GetTreeFilePath(paths, items);
    std::vector<std::wstring> v;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
      v.push_back(std::filesystem::path((LPCTSTR)paths[i]).lexically_relative(root).wstring());
    return v;
  };
  // folders only: no file changes
  t->SetChecks(NULL, TRUE, TRUE, 1);
  EXPECT_EQ(checkedPaths(NULL, FALSE, TRUE), (std::vector<std::wstring>{L"sub", L"Sub2", L"Zeta"}));
  EXPECT_EQ(checkedPaths(NULL, TRUE, TRUE), (std::vector<std::wstring>{L"sub", L"sub/deep", L"Sub2", L"Zeta"}));
  // Asked for unmarked items, sub gives just its two files; its folder deep was marked by the
  // recursive call.
  EXPECT_EQ(checkedPaths(sub, FALSE, FALSE), (std::vector<std::wstring>{L"sub/x.dwg", L"sub/y.txt"}));
  // everything off, then by name and extension: a.dwg excluded, only .dwg files
  t->SetChecks(NULL, FALSE, TRUE, 0);
  EXPECT_TRUE(checkedPaths(NULL, TRUE, TRUE).empty());
  CStringArray exclude, include;
  // Both lists are written in another case than the files have, and still apply. At the top level
  // a.dwg falls to the exclusion and c.txt to the missing extension, while the folders are marked
  // regardless.
  exclude.Add(L"A.DWG");
  include.Add(L".Dwg");
  t->SetChecks(NULL, TRUE, TRUE, 0, &exclude, &include);
  // the lists apply at the level given; below it every item follows
  EXPECT_EQ(checkedPaths(NULL, TRUE, TRUE),
            (std::vector<std::wstring>{L"sub", L"sub/deep", L"sub/x.dwg", L"sub/y.txt", L"Sub2", L"Zeta", L"b.DWG"}));
  // from one item on: it and its following siblings
  t->SetChecks(NULL, FALSE, TRUE, 0);
  // Given an item, the marking starts there and runs to the end of its level, so sub and Sub2,
  // which come before Zeta, stay unmarked.
  t->SetChecks(Child(NULL, L"Zeta"), TRUE, FALSE, 0);
  EXPECT_EQ(checkedPaths(NULL, FALSE, TRUE), (std::vector<std::wstring>{L"Zeta", L"a.dwg", L"b.DWG", L"c.txt"}));
}

TEST_F(ShellTreeTest, ItemsWithoutARecordHaveNoPathOrMenu) {
  FillRoot();
  // Inserted directly into the control, so no shell folder or file stands behind the item.
  HTREEITEM plain = t->InsertItem(L"plain");
  CArray<HTREEITEM, HTREEITEM> items;
  items.Add(plain);
  items.Add(Child(NULL, L"c.txt"));
  CStringArray paths;
  t->GetTreeFilePath(paths, items);
  ASSERT_EQ(paths.GetSize(), 2);
  // The item without a path still takes its place as an empty string, so the paths match the items
  // index by index.
  EXPECT_EQ(paths[0], CString());
  EXPECT_EQ(paths[1], Native(root / "c.txt"));
  EXPECT_TRUE(t->GetItemIDList(plain).IsEmpty());
  CShellContextMenu menu;
  EXPECT_FALSE(t->GetItemContextMenu(plain, menu));
  EXPECT_TRUE(t->GetItemContextMenu(Child(NULL, L"c.txt"), menu));
  EXPECT_EQ(menu.GetPath(), Native(root / "c.txt"));
}

TEST_F(ShellTreeTest, AnEmptyRemovableFolderKeepsItsPlusSign) {
  std::filesystem::create_directories(root / "usb");
  // Makes this one folder count as removable for GetDriveType while its neighbours stay on a fixed
  // drive. The mark lies outside the tree, so the test takes it back at the end.
  ZkSetRemovableMount(Native(root / "usb"), TRUE);
  EXPECT_EQ(::GetDriveType(Native(root / "usb")), (UINT)DRIVE_REMOVABLE);
  EXPECT_EQ(::GetDriveType(Native(root / "Sub2")), (UINT)DRIVE_FIXED);
  FillRoot(0);  // folders only: a removable one shows a plus sign all the same
  HTREEITEM usb = Child(NULL, L"usb");
  HTREEITEM fixed = Child(NULL, L"Sub2");
  ASSERT_TRUE(usb && fixed);
  EXPECT_TRUE(t->ItemHasChildren(usb));
  EXPECT_FALSE(t->ItemHasChildren(fixed));  // no subfolders, files not listed
  t->Expand(usb, TVE_EXPAND);
  EXPECT_EQ(t->GetChildItem(usb), nullptr);
  // Keeping the sign is what allows another expand later; without it a folder once found empty
  // could not be opened again.
  EXPECT_TRUE(t->ItemHasChildren(usb));
  // a medium put in later shows on the next expand
  Touch(root / "usb" / "disk" / "new.dwg");
  // The first expand found nothing, and that result must not be kept: this one has to read the
  // folder again.
  t->Expand(usb, TVE_EXPAND);
  EXPECT_EQ(Texts(usb), (std::vector<std::wstring>{L"disk"}));
  ZkSetRemovableMount(Native(root / "usb"), FALSE);
  EXPECT_EQ(::GetDriveType(Native(root / "usb")), (UINT)DRIVE_FIXED);
}

TEST_F(ShellTreeTest, TwoTreesShareOneDesktopFolder) {
  {
    CShellTreeCtrl other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), f, ID_TREE + 1));
    // Adds the folder itself as one top item, which has to be expanded before its entries show.
    other.AddRootItem(CShellPidl(Native(root)), ZK_SHELLTREE_FILES);
    HTREEITEM top = other.GetRootItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(other.GetItemText(top), CString(L"proj"));
    EXPECT_EQ(other.GetItemIDList(top).GetPath(), Native(root));
    other.Expand(top, TVE_EXPAND);
    EXPECT_TRUE(other.GetChildItem(top));
  }
  // The other tree is destroyed by now. The fill would fail if its end had released the desktop
  // folder both trees use.
  FillRoot();
  EXPECT_TRUE(Child(NULL, L"sub"));  // this tree's folder still works
}

}  // namespace shell_tree_test
