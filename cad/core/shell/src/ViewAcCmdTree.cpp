// The command tree of one tool-bar group name.
#include "ViewAcCmdTree.h"

#include <zkimagelist.h>

#include "PravikEntry.h"
#include "STDGlobeInfo.h"

namespace {

// Fills a tree with one root per button group and one child per button, each child carrying the
// command text it stands for. The built-in pictures are drawn in memory and registered when the
// module loads, which must come before OnCreate builds the image list from them. OnInitialUpdate
// then empties and refills the tree from m_tbParam, and PictureIndex adds the buttons' own picture
// files to the same list.
const int kImages = 80;

// The module's bitmap of the trees' built-in pictures: 16 x 16 cells.
struct TreeImages {
  TreeImages() {
    const int cx = 16 * kImages, cy = 16;
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy, 0);
    for (int i = 0; i < kImages; i++) {
      // Cells other than the two named ones get a colour stepped by their index: cell 2 would be
      // 0x465A6E. From cell 64 up the sum passes 24 bits, and the mask drops the carry.
      const DWORD colour = i == CViewAcCmdTree::kGroupImage    ? 0x2060C0
                           : i == CViewAcCmdTree::kButtonImage ? 0x20A040
                                                               : (0x405060u + 0x030507u * i) & 0xFFFFFF;
      // A 12 x 12 square in each cell. The two-pixel border stays 0, the same black that OnCreate
      // passes with the bitmap.
      for (int y = 2; y < 14; y++)
        for (int x = 2; x < 14; x++) px[static_cast<size_t>(y) * cx + i * 16 + x] = colour;
    }
    AfxRegisterBitmap(PravikInstance(), CViewAcCmdTree::IDB_IMAGES, cx, cy, px.data());
  }
};
const TreeImages g_treeImages;

}  // namespace

IMPLEMENT_DYNCREATE(CViewAcCmdTree, CView)

BEGIN_MESSAGE_MAP(CViewAcCmdTree, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CViewAcCmdTree::CViewAcCmdTree() : m_nPicturesLoaded(0) {}

CViewAcCmdTree::~CViewAcCmdTree() {}

int CViewAcCmdTree::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  const HINSTANCE old = AfxGetResourceHandle();
  AfxSetResourceHandle(PravikInstance());
  // the pictures at the screen's size, as the rows' text
  const BOOL images = ZkImageListOnScreen(m_imgList, IDB_IMAGES, 16, RGB(0, 0, 0));
  // Put back before the result is tested, so the failing path restores the handle too.
  AfxSetResourceHandle(old);
  if (!images) return -1;
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 0, 0), this,
                     IDC_TREE))
    return -1;
  m_tree.SetImageList(&m_imgList, TVSIL_NORMAL);
  return 0;
}

void CViewAcCmdTree::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before the tree exists, hence the test. A 200 x 100 view gives a tree
  // covering columns -1 to 198 and rows -1 to 98.
  if (m_tree.GetSafeHwnd()) m_tree.SetWindowPos(NULL, -1, -1, cx, cy, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CViewAcCmdTree::OnDraw(CDC*) {}

// The tree stands a pixel up and left of the view, so the view's last row
// and column are its own: they show the tree's face, never what was drawn
// there before (a section that slid away).
BOOL CViewAcCmdTree::OnEraseBkgnd(CDC* pDC) {
  CRect all;
  GetClientRect(&all);
  // A tree control answers -1 while it uses the system colour, so that value is replaced before
  // filling.
  COLORREF face = m_tree.GetSafeHwnd() ? m_tree.GetBkColor() : static_cast<COLORREF>(-1);
  if (face == static_cast<COLORREF>(-1)) face = GetSysColor(COLOR_WINDOW);
  pDC->FillSolidRect(&all, face);
  return TRUE;
}

// Gives the image list index for a picture name, or dflt for an empty name. Each name is tried
// once per fill: a file that can't be loaded is remembered as -1 and not tried again, though it
// still counts in m_nPicturesLoaded.
int CViewAcCmdTree::PictureIndex(const CString& name, int dflt) {
  if (name.IsEmpty()) return dflt;
  auto found = m_pictures.find(name);
  if (found != m_pictures.end()) return found->second;
  int index = -1;
  m_nPicturesLoaded++;
  const CString file = STDGlobeInfo()->GetMenuICONPath() + name;
  if (HBITMAP handle = PravikScreenPicture(file, 16, RGB(0xE1, 0xE1, 0xE1))) {
    CBitmap bitmap;
    // The CBitmap now owns the handle and deletes it at the end of the block; the image list keeps
    // its own copy of the pixels.
    bitmap.Attach(handle);
    index = m_imgList.Add(&bitmap, static_cast<CBitmap*>(NULL));
  }
  m_pictures[name] = index;
  return index;
}

void CViewAcCmdTree::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (!m_tree.GetSafeHwnd()) return;
  m_tree.CleanItemData();
  m_tree.DeleteAllItems();
  m_pictures.clear();
  m_nPicturesLoaded = 0;
  for (INT_PTR g = 0; g < m_tbParam.GetSize(); g++) {
    const JButtonArray& group = m_tbParam[g];
    const int groupImage = PictureIndex(group.m_sBitmap, kGroupImage);
    HTREEITEM root = m_tree.InsertItem(group.m_sGroupName, groupImage, groupImage, TVI_ROOT, TVI_LAST);
    for (INT_PTR b = 0; b < group.GetSize(); b++) {
      const CJButtonParam& button = group[b];
      const int image = PictureIndex(button.m_sBitmap, kButtonImage);
      HTREEITEM item = m_tree.InsertItem(button.m_sName, image, image, root, TVI_LAST);
      CString text;
      // A button with command LINE gets "FRAME_PROJECT_ACCMD,LINE".
      text.Format(L"%s,%s", L"FRAME_PROJECT_ACCMD", (LPCWSTR)button.m_sCommand);
      m_tree.GetCmdItemData(item)->m_sFunction = text;
    }
    // Done after the children are in, since an item without children has nothing to expand.
    m_tree.Expand(root, TVE_EXPAND);
  }
}
