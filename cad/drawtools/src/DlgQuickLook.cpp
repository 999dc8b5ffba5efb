// The quick look: a shell tree of drawings beside a model-space preview.
#include "DlgQuickLook.h"

#include "AcJImage.h"
#include "CShellPidl.h"
#include "DataFile.h"
#include "VellitorEntry.h"
#include "acdocman.h"
#include "axlock.h"

namespace {
const wchar_t kSection[] = L"QuickLookDlg";
const UINT kAcadKeepFocus = 0x7101;
}  // namespace

// The images pass through a local array so that they have left the source before the assignment.
// They are added to the target last, since assigning afterwards would replace them. The source
// ends up without images.
void VlTakePicture(ImageSetup& target, ImageSetup& source) {
  JImageArray images;
  images.AppendOwn(source.m_aImage);
  target = source;  // the settings; no image is left to copy
  target.m_aImage.AppendOwn(images);
}

// The picture is reset first, so a FALSE result leaves it empty rather than holding the previous
// drawing. The first setup named *Model_Space wins, whatever its case, and its images are moved
// out of the local array.
BOOL VlLoadModelSpace(const CString& path, ImageSetup& picture) {
  picture.Reset();
  ImageSetupArray setups;
  CAcJImage::LoadDwgFileImage(setups, path, 1, 1, 1);
  for (INT_PTR i = 0; i < setups.GetSize(); ++i) {
    if (setups[i].m_sName.CompareNoCase(L"*Model_Space") != 0) continue;
    VlTakePicture(picture, setups[i]);
    return TRUE;
  }
  return FALSE;
}

BEGIN_MESSAGE_MAP(CDlgQuickLook, CResizingDialog)
  ON_WM_CONTEXTMENU()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(kAcadKeepFocus, &CDlgQuickLook::OnKeepFocus)
END_MESSAGE_MAP()

CDlgQuickLook::CDlgQuickLook(CWnd* parent) : CResizingDialog(IDD, parent), m_bColor(1), m_nWOrB(1) {
  m_strPlaceFile = VlSettFile();
}

CDlgQuickLook::~CDlgQuickLook() {}

// Both flags set give 0, only bColor 1, only nWOrB 2, and neither 3. The constructor's values 1
// and 1 therefore start in mode 0.
int CDlgQuickLook::DisplayMode(int bColor, int nWOrB) {
  if (bColor && nWOrB) return 0;
  if (bColor) return 1;
  if (nWOrB) return 2;
  return 3;
}

void CDlgQuickLook::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PREVIEW, m_cPreview);
}

BOOL CDlgQuickLook::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  CRect place;
  if (CWnd* holder = GetDlgItem(IDC_TREE_PLACE)) {
    holder->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  if (!m_cTree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, place, this,
                      IDC_TREE))
    return FALSE;
  // These are the resizing bits of the base class: 0x08 heightens, and 0x0C widens and heightens.
  // The tree keeps its width and the preview takes the rest.
  SetControlInfo(IDC_TREE, 0x08);
  SetControlInfo(IDC_PREVIEW, 0x0C);
  m_cTree.ModifyStyleEx(0, WS_EX_STATICEDGE);
  m_cTree.ModifyStyle(0, TVS_SHOWSELALWAYS);
  CDataFile settings(VlSettFile());
  settings.GetData(kSection, L"bColor", m_bColor, m_bColor);
  settings.GetData(kSection, L"nWOrB", m_nWOrB, m_nWOrB);
  settings.GetData(kSection, L"sStartPath", m_sStartPath, m_sStartPath);
  // The extension is registered before the root is filled below, so that it is known when the
  // first items are added.
  m_cTree.m_arrFileExt.Add(L".dwg");
  CShellPidl root;
  if (!m_sStartPath.IsEmpty()) root = CShellPidl(m_sStartPath);
  m_cTree.AddRootFolderContent(root.IsEmpty() ? NULL : (LPCITEMIDLIST)root, 3);
  m_cTree.Invalidate();
  RefreshPreview(TRUE);
  return TRUE;
}

// With loading FALSE only the colour mode is applied and the picture already held is drawn again.
// With TRUE the drawing named by m_sCurDwg is read anew.
void CDlgQuickLook::RefreshPreview(BOOL loading) {
  CWaitCursor wait;
  if (!UpdateData(TRUE)) return;
  m_cPreview.m_nColourMode = DisplayMode(m_bColor, m_nWOrB);
  if (loading) {
    // the drawing is read through AutoCAD: the current document stays still meanwhile
    AcAxDocLock lock;
    ImageSetup picture;
    // The result needs no check: on failure the picture is empty, and moving it over clears the
    // preview of the last drawing.
    VlLoadModelSpace(m_sCurDwg, picture);
    VlTakePicture(m_cPreview.m_ImageSetup, picture);
    m_cPreview.Init();
    SetActiveWindow();
  }
  if (m_cPreview.GetSafeHwnd()) m_cPreview.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CDlgQuickLook::PreTranslateMessage(MSG* pMsg) {
  // Esc and Enter would end the dialog
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
  return CResizingDialog::PreTranslateMessage(pMsg);
}

void CDlgQuickLook::ShowMenu(CPoint screen) {
  // The menu lives in this module's resources, so its handle goes on top while LoadMenu searches.
  // The pop comes before the early return, which keeps the pair balanced on failure too.
  acDocManager->pushResourceHandle(VellitorInstance());
  CMenu menu;
  const BOOL loaded = menu.LoadMenu(IDR_MENU);
  acDocManager->popResourceHandle();
  if (!loaded) return;
  // none of its commands is handled here
  if (CMenu* popup = menu.GetSubMenu(0))
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CDlgQuickLook::OnContextMenu(CWnd*, CPoint point) {
  // from the keyboard: at the cursor
  if (point.x == -1 && point.y == -1) GetCursorPos(&point);
  ShowMenu(point);
}

// Only the size handed to the base is raised to the minimum, not the window itself. A minimised
// window, which reports 0 by 0, is therefore laid out at the minimum size.
void CDlgQuickLook::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, std::max(cx, kMinWidth), std::max(cy, kMinHeight));
}

void CDlgQuickLook::OnClose() { DestroyWindow(); }

// The settings are saved before the base handler, while the controls can still be read. If the
// exchange fails, the stored values stay untouched.
void CDlgQuickLook::OnDestroy() {
  if (UpdateData(TRUE)) {
    CDataFile settings(VlSettFile());
    settings.SetData(kSection, L"bColor", m_bColor);
    settings.SetData(kSection, L"nWOrB", m_nWOrB);
    settings.SetData(kSection, L"sStartPath", (LPCWSTR)m_sStartPath);
  }
  CResizingDialog::OnDestroy();
}

// The registered pointer is given up before the object deletes itself, so the window has to be
// allocated with new.
void CDlgQuickLook::PostNcDestroy() {
  VlForgetWindow(this);
  delete this;
}

LRESULT CDlgQuickLook::OnKeepFocus(WPARAM, LPARAM) { return 1; }
