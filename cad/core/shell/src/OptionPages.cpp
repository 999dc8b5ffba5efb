// The core module's part of the options frame: the frame class used in the
// host, its opener, the page factories and their icons.
#include "FrameAcOption.h"

#include <afxcmn.h>

#include "CmdTreeCtrl.h"
#include "DlgOpDimStyle.h"
#include "DlgOpSimCMD.h"
#include "DlgOptionBase.h"
#include "FrameGlobeInfo.h"
#include "OptionPages.h"
#include "PravikEntry.h"
#include "ViewCmdTree.h"
#include "ViewOptions.h"

namespace option_pages {

const UINT kAcadKeepFocus = 0x7101;

// The tree's 16-pixel page icons: a framed square of one colour each.
struct PageIcons {
  PageIcons() {
    const struct {
      UINT id;
      DWORD colour;
    } icons[] = {{263, 0x2060C0}, {264, 0x808080}, {265, 0x808080}, {266, 0xC04020},
                 {267, 0x20A040}, {268, 0x2080C0}, {269, 0x606060}, {270, 0xA040A0}};
    for (const auto& icon : icons) {
      DWORD pixels[16 * 16];
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const bool edge = x == 1 || y == 1 || x == 14 || y == 14;
          const bool inside = x > 1 && y > 1 && x < 14 && y < 14;
          pixels[y * 16 + x] = edge ? 0x202020 : inside ? icon.colour : 0x000000;
        }
      AfxRegisterBitmap(PravikInstance(), icon.id, 16, 16, pixels);
    }
  }
};
const PageIcons g_pageIcons;

CFrameOptions* HeldFrame() { return DYNAMIC_DOWNCAST(CFrameOptions, FrameGlobeInfo()->m_pOptionFrame); }

int AddIcon(CFrameOptions* frame, int id) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(id)) return -1;
  return frame->AddImage(&bitmap);
}

void ExpandItem(CFrameOptions* frame, HTREEITEM item) {
  if (CCmdTreeCtrl* tree = frame->GetTree())
    if (item) tree->Expand(item, TVE_EXPAND);
}

// A dialog page: made modeless from its template, then hosted; nothing
// when the frame is not there. The template is a child window, so the frame
// holds it until its page view takes it.
template <class Dialog>
void AddDialogPage(int icon, const wchar_t* pageName, const wchar_t* caption) {
  CFrameOptions* frame = HeldFrame();
  if (!frame || !frame->GetSafeHwnd()) return;
  CPravikModelessResource use;
  Dialog* dialog = new Dialog(NULL);
  if (!dialog->Create(Dialog::IDD, frame)) {
    if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
    delete dialog;
    return;
  }
  AddOptionDialogPage(icon, pageName, caption, caption, dialog);
}

void AddBasePage() { AddDialogPage<CDlgOptionBase>(263, L"FKEY_BASE_CFG", L"基础设置"); }
void AddDimStylePage() { AddDialogPage<CDlgOpDimStyle>(266, L"FKEY_DIMSTYLE_SYSTEM", L"标注样式"); }
void AddSimCmdPage() { AddDialogPage<CDlgOpSimCMD>(270, L"FKEY_SIMCMD_SYSTEM", L"简化命令"); }

}  // namespace option_pages

IMPLEMENT_DYNCREATE(CFrameAcOption, CFrameOptions)

BEGIN_MESSAGE_MAP(CFrameAcOption, CFrameOptions)
  ON_MESSAGE(option_pages::kAcadKeepFocus, &CFrameAcOption::OnAcadKeepFocus)
END_MESSAGE_MAP()

CFrameAcOption::CFrameAcOption() {}

CFrameAcOption::~CFrameAcOption() {}

BOOL CFrameAcOption::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

LRESULT CFrameAcOption::OnAcadKeepFocus(WPARAM, LPARAM) { return TRUE; }

void OpenAcOptionFrame(CWnd*& rpFrame, CWnd* pParent) {
  if (rpFrame) return;
  CPravikModelessResource use;
  // The frame made here is the one loaded and shown.
  rpFrame = new CFrameAcOption;
  CFrameOptions::LoadInitFrame(rpFrame, pParent);
}

void AddOptionDialogPage(int nIcon, CString strPageName, CString strTitle, CString strBinding, CDlgOptions* pDlg) {
  CFrameOptions* frame = option_pages::HeldFrame();
  if (!frame || !pDlg) return;
  const int image = option_pages::AddIcon(frame, nIcon);
  CViewOptions* view = new CViewOptions;
  view->m_sPageName = strPageName;
  HTREEITEM item = frame->AddView(NULL, strTitle, strBinding, image, view);
  if (!item || !view->GetSafeHwnd()) {
    // A view that could not be made is gone; the dialog has no page to live in.
    if (pDlg->GetSafeHwnd()) pDlg->DestroyWindow();
    delete pDlg;
    return;
  }
  view->SetDialog(pDlg);
  pDlg->SetParent(view);
  pDlg->ShowWindow(SW_SHOW);
  view->SizeView();
  view->Invalidate();
  option_pages::ExpandItem(frame, item);
}

OptionFunction PravikOptionFunction(const wchar_t* name) {
  const struct {
    const wchar_t* name;
    OptionFunction function;
  } table[] = {
      {L"OPTION_FRAME_ADD_BASE", option_pages::AddBasePage},
      {L"OPTION_FRAME_ADD_DIMSTYLE", option_pages::AddDimStylePage},
      {L"OPTION_FRAME_ADD_SIMCMD", option_pages::AddSimCmdPage},
  };
  for (const auto& row : table)
    if (wcscmp(row.name, name) == 0) return row.function;
  return PravikOptionMenuFunction(name);
}
