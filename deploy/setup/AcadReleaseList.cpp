// The AutoCAD release list of the start-options dialog.
#include "AcadReleaseList.h"

#include <CShellPidl.h>
#include <zkimagelist.h>

namespace {
// Shows the AutoCAD releases as a tree with check boxes, each release with its profiles below it,
// and writes the choices back to the shared release set. FillReleaseList adds nodes in record
// order and ReadReleaseList pairs them again by position, so the records must keep their order in
// between. The start choice is held as the text of column 1: on a profile it starts that profile,
// on a release no profile is named. OnCreate prepares the image list to which FillReleaseList adds
// the program icons.
const wchar_t kDefaultStart[] = L"默认启动";
const int kNoIconImage = 5;

std::vector<CString> DropDownOptions() { return {CString(kDefaultStart)}; }

// The strip of bitmap 131: open and closed node, leaf, two spares and the
// release whose program icon is unavailable; cyan is the mask.
struct ReleaseImages {
  ReleaseImages() {
    const int cx = 16, count = 6;
    // All pixels start cyan, the mask colour given to the image list in OnCreate, so whatever is
    // not painted stays transparent, including the whole of images 3 and 4.
    std::vector<DWORD> px(cx * count * 16, 0x0000FFFF);
    // The six images lie side by side in rows of 96 pixels: image 1 at x 2, y 3 is pixel 3 * 96 +
    // 16 + 2 = 306. The right and bottom edges are not painted.
    auto fill = [&](int image, int l, int t, int r, int b, DWORD c) {
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) px[y * cx * count + image * cx + x] = c;
    };
    const DWORD ink = 0x00404040, gold = 0x00E6BE3C, light = 0x00F5DC8C, paper = 0x00FFFFFF, red = 0x00C03030;
    fill(0, 1, 3, 7, 5, gold);  // open folder
    fill(0, 1, 5, 15, 14, gold);
    fill(0, 3, 8, 15, 14, light);
    fill(1, 1, 3, 7, 5, gold);  // closed folder
    fill(1, 1, 5, 15, 14, gold);
    fill(2, 3, 1, 13, 15, ink);  // a profile
    fill(2, 4, 2, 12, 14, paper);
    fill(5, 1, 1, 15, 15, red);  // a release without its program's icon
    fill(5, 3, 3, 13, 13, paper);
    fill(5, 5, 5, 11, 11, red);
    AfxRegisterBitmap(NULL, IDB_RELEASE_IMAGES, cx * count, 16, px.data());
  }
};
// Built during static initialization, so the bitmap is registered before a list window is created
// and loads it.
const ReleaseImages g_releaseImages;
}  // namespace

bool SameRelease(const AcadReleaseRecord& a, const AcadReleaseRecord& b) {
  // The registry view takes part because the same keys can exist in both the 32-bit and the 64-bit
  // view.
  return a.releaseKey == b.releaseKey && a.productKey == b.productKey && a.view == b.view;
}

BEGIN_MESSAGE_MAP(CAcadReleaseList, CTreeListCtrl)
  ON_WM_CREATE()
END_MESSAGE_MAP()

int CAcadReleaseList::OnCreate(LPCREATESTRUCT cs) {
  if (CTreeListCtrl::OnCreate(cs) == -1) return -1;
  // the pictures at the screen's size, as the rows' text
  if (ZkImageListOnScreen(m_images, IDB_RELEASE_IMAGES, 16, RGB(0, 255, 255))) SetImageList(&m_images, LVSIL_SMALL);
  ReadImageSize();
  return 0;
}

void CAcadReleaseList::FillReleaseList() {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES);
  InsertColumn(0, L"AutoCAD类型", LVCFMT_LEFT, 260);
  InsertColumn(1, L"默认启动项", LVCFMT_LEFT, 100);
  const AcadReleaseSet& set = SetupGlobeInfo()->m_releases;
  for (const AcadReleaseRecord& record : set.m_records) {
    const bool isDefault = SameRelease(record, set.m_defaultStart);
    auto* item = new CTreeListItem;
    item->m_name = record.GetDisplayName();
    item->SetDropDownCell(1, DropDownOptions());
    // Stands until the program's own icon has been added to the image list; a missing program or a
    // failed add leaves it.
    item->m_image = kNoIconImage;
    // The release carries the start text only when no profile is named; otherwise the matching
    // child gets it below.
    if (isDefault && set.m_defaultStart.profileToStart.IsEmpty()) item->SetColumnText(1, kDefaultStart);
    // A release shows as checked as soon as one of its profiles is on.
    item->m_check = 0;
    for (const AcadProfileSwitch& p : record.profiles)
      if (p.on) item->m_check = 1;
    SHFILEINFO sfi{};
    const CString program = record.acadFolder + L"\\acad.exe";
    if (SHGetFileInfo(program, 0, &sfi, sizeof sfi, SHGFI_ICON | SHGFI_SMALLICON) && sfi.hIcon) {
      const int at = m_images.GetSafeHandle() ? m_images.Add(sfi.hIcon) : -1;
      // The image list keeps its own copy of the picture, so the icon from the shell must be
      // destroyed here whether or not it was added.
      DestroyIcon(sfi.hIcon);
      if (at >= 0) item->m_image = at;
    }
    CTreeListNode* top = AddTopNode(item);
    for (const AcadProfileSwitch& p : record.profiles) {
      auto* child = new CTreeListItem;
      child->m_name = p.name;
      child->m_check = p.on ? 1 : 0;
      child->SetDropDownCell(1, DropDownOptions());
      if (isDefault && set.m_defaultStart.profileToStart == p.name) child->SetColumnText(1, kDefaultStart);
      AddChildNode(top, child, 0);
    }
    // The row's check box is separate from m_check and is set only when the node has a row.
    if (item->m_check && top->GetRow() >= 0) SetCheck(top->GetRow(), TRUE);
  }
}

void CAcadReleaseList::ReadReleaseList() {
  AcadReleaseSet& set = SetupGlobeInfo()->m_releases;
  for (size_t i = 0; i < set.m_records.size(); i++) {
    CTreeListNode* node = TopNodeAt(static_cast<int>(i));
    if (!node) break;
    AcadReleaseRecord& record = set.m_records[i];
    // Each start text found overwrites the choice before it, so the last one in tree order wins;
    // when none is found the former choice stays.
    if (node->GetItem()->GetColumnText(1) == kDefaultStart) {
      set.m_defaultStart = record;
      // The record is copied whole, so the profile name is emptied to mean the release itself.
      set.m_defaultStart.profileToStart.Empty();
    }
    // Both bounds are needed, as children and profiles are paired by index and neither list may be
    // overrun.
    for (size_t k = 0; k < node->m_children.size() && k < record.profiles.size(); k++) {
      CTreeListItem* child = node->m_children[k]->GetItem();
      if (child->GetColumnText(1) == kDefaultStart) {
        set.m_defaultStart = record;
        set.m_defaultStart.profileToStart = record.profiles[k].name;
      }
      record.profiles[k].on = child->m_check ? 1 : 0;
    }
  }
}

void CAcadReleaseList::SetAllReleases(int value) {
  const int rows = GetItemCount();
  for (int row = 0; row < rows; row++) SetItemText(row, 1, L"");
  for (int i = 0; i < GetTopNodeCount(); i++) {
    CTreeListNode* node = TopNodeAt(i);
    // The items are set as well as the rows' boxes, because ReadReleaseList takes the values from
    // m_check and not from the screen.
    node->GetItem()->m_check = value;
    // The first release becomes the start choice whether everything is switched on or off, and all
    // other start texts are cleared.
    SetNodeText(node, 1, i == 0 ? CString(kDefaultStart) : CString());
    for (CTreeListNode* child : node->m_children) {
      child->GetItem()->m_check = value;
      SetNodeText(child, 1, CString());
    }
  }
  for (int row = 0; row < rows; row++) SetCheck(row, value ? TRUE : FALSE);
}

CTreeListItem* CAcadReleaseList::CopyItem(const CTreeListItem* item) {
  // The copy is a new object that passes to the caller; a null item gives null.
  return item ? new CTreeListItem(*item) : nullptr;
}

int CAcadReleaseList::GetItemImage(CTreeListNode* node) {
  if (!node) return 2;
  // An item's own picture comes first; without one the strip's leaf (2), closed (1) or open (0)
  // image is chosen from the node's state.
  if (node->GetItem()->m_image >= 0) return node->GetItem()->m_image;
  if (!node->HasChildren()) return 2;
  return node->IsCollapsed() ? 1 : 0;
}

void CAcadReleaseList::OnCellClicked(UINT, CPoint, const LVHITTESTINFO& hit) {
  CTreeListNode* node = GetNodeOfRow(hit.iItem);
  // Column 0 holds the tree itself and never opens a list; the other columns do so only where the
  // item has a drop-down cell.
  if (!node || hit.iSubItem <= 0 || !node->GetItem()->IsDropDownCell(hit.iSubItem)) return;
  if (const std::vector<CString>* options = node->GetItem()->GetOptions(hit.iSubItem))
    OpenCellCombo(hit.iItem, hit.iSubItem, *options);
}

int CAcadReleaseList::OnReturnKey() {
  const int row = GetNextItem(-1, LVNI_SELECTED);
  CTreeListNode* node = GetNodeOfRow(row);
  const int column = GetFocusColumn();
  if (!node || column <= 0 || !node->GetItem()->IsDropDownCell(column)) return 0;
  if (const std::vector<CString>* options = node->GetItem()->GetOptions(column)) OpenCellCombo(row, column, *options);
  // 1 tells that the key was used up by a drop-down cell, even if it had no options to show; 0
  // above means it was not used.
  return 1;
}
