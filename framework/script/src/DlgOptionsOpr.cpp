// The options frame's command bar and its template among the framework's
// resources.
#include "DlgOptionsOpr.h"

#include <afxdlgs.h>

#include "../../views/src/ViewsResources.h"
#include "CmdTreeCtrl.h"
#include "FrameGlobeInfo.h"
#include "FrameOptions.h"
#include "STDGlobeInfo.h"
#include "ViewOptions.h"

namespace dlg_options_opr {

const wchar_t kFilter[] = L"配置文件 (*.ini)|*.ini||";
const wchar_t kDefExt[] = L"*.ini";

// The template is built in code and registered under IDD while the library's globals are
// constructed, so it is there before a bar can be created from it.
struct BarTemplate {
  BarTemplate() {
    ZkDlgTemplate t(CDlgOptionsOpr::IDD, L"", 0, 0, 478, 20, DS_SETFONT | DS_CONTROL | WS_CHILD, L"宋体", 9);
    t.AutoCheckBox(L"绑定文件", CDlgOptionsOpr::IDC_BINDING, 3, 3, 44, 14, BS_PUSHLIKE | WS_TABSTOP);
    t.PushButton(L"选择文件", CDlgOptionsOpr::IDC_BROWSE, 50, 3, 150, 14);
    t.PushButton(L"保存", CDlgOptionsOpr::IDC_SAVE, 203, 3, 30, 14);
    t.PushButton(L"读取", CDlgOptionsOpr::IDC_LOAD, 235, 3, 30, 14);
    t.PushButton(L"恢复当前页默认值", CDlgOptionsOpr::IDC_RESET, 267, 3, 72, 14);
    t.PushButton(L"应用", CDlgOptionsOpr::IDC_APPLY, 343, 3, 32, 14);
    t.PushButton(L"确定", CDlgOptionsOpr::IDC_OK, 377, 3, 32, 14);
    t.PushButton(L"取消", CDlgOptionsOpr::IDC_CANCEL, 411, 3, 32, 14);
    t.PushButton(L"帮助", CDlgOptionsOpr::IDC_HELP_BTN, 445, 3, 30, 14);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
const BarTemplate g_barTemplate;

}  // namespace dlg_options_opr

IMPLEMENT_DYNAMIC(CDlgOptionsOpr, CResizingDialog)

BEGIN_MESSAGE_MAP(CDlgOptionsOpr, CResizingDialog)
  ON_MESSAGE(CDlgOptionsOpr::WM_FILE_CHOSEN, &CDlgOptionsOpr::OnFileChosen)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_BINDING, &CDlgOptionsOpr::OnBinding)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_APPLY, &CDlgOptionsOpr::OnApply)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_OK, &CDlgOptionsOpr::OnOkClose)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_CANCEL, &CDlgOptionsOpr::OnCancelClose)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_RESET, &CDlgOptionsOpr::OnReset)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_SAVE, &CDlgOptionsOpr::OnSave)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_LOAD, &CDlgOptionsOpr::OnLoad)
  ON_BN_CLICKED(CDlgOptionsOpr::IDC_HELP_BTN, &CDlgOptionsOpr::OnHelpNothing)
END_MESSAGE_MAP()

CDlgOptionsOpr::CDlgOptionsOpr(CWnd* pParent) : CResizingDialog(IDD, pParent), m_pFrame(NULL), m_bBindingFile(0) {
  m_bShowGrip = 0;
}

CDlgOptionsOpr::~CDlgOptionsOpr() {}

// Only m_bBindingFile carries a value; the other lines attach the button members to their
// controls, which OnInitDialog needs before it styles them.
void CDlgOptionsOpr::DoDataExchange(CDataExchange* pDX) {
  CResizingDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BINDING, m_btnBinding);
  DDX_Control(pDX, IDC_BROWSE, m_wndBrowse);
  DDX_Control(pDX, IDC_SAVE, m_btnSave);
  DDX_Control(pDX, IDC_LOAD, m_btnLoad);
  DDX_Control(pDX, IDC_RESET, m_btnReset);
  DDX_Control(pDX, IDC_APPLY, m_btnApply);
  DDX_Control(pDX, IDC_OK, m_btnOK);
  DDX_Control(pDX, IDC_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_HELP_BTN, m_btnHelp);
  DDX_Check(pDX, IDC_BINDING, m_bBindingFile);
}

BOOL CDlgOptionsOpr::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  SetControlInfo(IDC_BINDING, 0);
  SetControlInfo(IDC_BROWSE, 4);
  // The file box widens with the bar: the buttons after it move along, not
  // under it.
  SetControlInfo(IDC_SAVE, 1);
  SetControlInfo(IDC_LOAD, 1);
  SetControlInfo(IDC_RESET, 1);
  SetControlInfo(IDC_APPLY, 1);
  SetControlInfo(IDC_OK, 1);
  SetControlInfo(IDC_CANCEL, 1);
  SetControlInfo(IDC_HELP_BTN, 1);
  CShadeButtonST* shaded[] = {&m_btnBinding, &m_btnSave,  &m_btnLoad,   &m_btnReset,
                              &m_btnApply,   &m_btnOK,    &m_btnCancel, &m_btnHelp};
  for (CShadeButtonST* button : shaded) button->SetShade(6, 8, 10);
  m_wndBrowse.SetButtonStyle(98);
  m_wndBrowse.SetButtonText(L"");
  m_wndBrowse.SetDialogTitle(L"请您选择院内的标准配置文件");
  m_wndBrowse.SetDialogBanner(L"请您选择院内的标准配置文件");
  m_wndBrowse.SetFilter(L"院内标准配置文件 (*.ini)|*.ini||");
  m_wndBrowse.SetTooltipText(L"点击选择文件!");
  // A choice in the file box comes back as this message and is handled by OnFileChosen.
  m_wndBrowse.SetNotifyMessageID(WM_FILE_CHOSEN);
  return TRUE;
}

// Neither Esc nor Enter closes the bar or presses one of its buttons.
BOOL CDlgOptionsOpr::PreTranslateMessage(MSG* pMsg) {
  // Returning TRUE marks the key as handled, so the dialog's own key translation does not turn it
  // into a cancel command or a press of the default button.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
  return CResizingDialog::PreTranslateMessage(pMsg);
}

// The base versions would end the dialog. Closing goes through OnOkClose and OnCancelClose, which
// close the whole frame instead.
void CDlgOptionsOpr::OnOK() {}
void CDlgOptionsOpr::OnCancel() {}

// Brings the page tree and the file box in line with m_bBindingFile. Switched on, the tree gets
// check boxes and they are filled from the frame's binding data; switched off, the boxes are read
// back into that data before they vanish.
void CDlgOptionsOpr::EnableBinding() {
  CCmdTreeCtrl* tree = m_pFrame ? m_pFrame->GetTree() : NULL;
  if (m_bBindingFile) {
    if (tree) {
      tree->ModifyStyle(0, TVS_CHECKBOXES);
      tree->RedrawWindow();
    }
    if (m_wndBrowse.GetSafeHwnd()) m_wndBrowse.EnableWindow(TRUE);
    if (m_pFrame) m_pFrame->UpdateViewFromData(m_pFrame->m_OptionBinding, 1);
    return;
  }
  // The tree came from m_pFrame, so past this line the frame pointer is known to be set.
  if (!tree) return;
  // Only boxes the user could see hold choices worth keeping: a tree that
  // shows none would store every page as unbound.
  if (tree->GetStyle() & TVS_CHECKBOXES) m_pFrame->UpdateDataFromView(m_pFrame->m_OptionBinding, 1);
  // The style goes only after the boxes have been read, since the test above relies on it.
  tree->ModifyStyle(TVS_CHECKBOXES, 0);
  // A local struct gives the walk a name it can call itself by. It follows the siblings in a loop
  // and goes one level deeper for the children of each item.
  struct Clear {
    static void Below(CCmdTreeCtrl* t, HTREEITEM first) {
      for (HTREEITEM item = first; item; item = t->GetNextSiblingItem(item)) {
        // State image 0 means no image; without this the items would keep their check box state
        // after the style is gone.
        t->SetItemState(item, 0, TVIS_STATEIMAGEMASK);
        Below(t, t->GetChildItem(item));
      }
    }
  };
  Clear::Below(tree, tree->GetRootItem());
  tree->RedrawWindow();
  if (tree->GetCount() > 0 && m_wndBrowse.GetSafeHwnd()) m_wndBrowse.EnableWindow(FALSE);
}

// UpdateData has to come first: it moves the button's state into m_bBindingFile, which
// EnableBinding reads.
void CDlgOptionsOpr::OnBinding() {
  UpdateData(TRUE);
  EnableBinding();
}

// Only a changed path counts. It is stored in the binding before the pages are refreshed, so that
// they can find the new file there.
LRESULT CDlgOptionsOpr::OnFileChosen(WPARAM wParam, LPARAM) {
  if (wParam != BC_NOTIFY_CHANGED || !m_pFrame) return 0;
  m_pFrame->m_OptionBinding.m_sBindingFile = m_wndBrowse.GetPathName();
  RefreshPages();
  return 0;
}

// WM_INITIALUPDATE is the message by which MFC runs a view's OnInitialUpdate. It is sent, not
// posted, so the pages are done when this returns; pages without a window are passed over.
void CDlgOptionsOpr::RefreshPages() {
  if (!m_pFrame) return;
  CArray<CView*, CView*> pages;
  m_pFrame->GetPageViews(pages);
  for (INT_PTR i = 0; i < pages.GetSize(); i++)
    if (pages[i]->GetSafeHwnd()) pages[i]->SendMessage(WM_INITIALUPDATE);
}

// The binding flags are refreshed first because the loop decides by m_bBinding which pages to
// write. A bound page, or one without a name, still gets OnOK but is not saved to the
// configuration file. The update message goes to every page with a window, also to views that are
// not CViewOptions.
void CDlgOptionsOpr::ApplyPages() {
  if (!m_pFrame) return;
  m_pFrame->RefreshBindingFlags();
  const CString cfgs = STDGlobeInfo()->GetCfgsFile();
  CArray<CView*, CView*> pages;
  m_pFrame->GetPageViews(pages);
  for (INT_PTR i = 0; i < pages.GetSize(); i++) {
    if (auto* page = DYNAMIC_DOWNCAST(CViewOptions, pages[i])) {
      page->OnOK();
      if (!page->m_sPageName.IsEmpty() && !page->m_bBinding) page->SaveFile(CString(), cfgs);
    }
    if (pages[i]->GetSafeHwnd()) pages[i]->SendMessage(WM_INITIALUPDATE);
  }
}

void CDlgOptionsOpr::OnApply() { ApplyPages(); }

// The bar is part of the frame: the frame goes once this handler is over.
void CDlgOptionsOpr::OnOkClose() {
  ApplyPages();
  if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->PostMessage(WM_CLOSE);
}

// Each options page gets OnCancel and nothing is saved here. The close is posted, so the frame is
// still there while this handler of its child bar runs.
void CDlgOptionsOpr::OnCancelClose() {
  if (!m_pFrame) return;
  CArray<CView*, CView*> pages;
  m_pFrame->GetPageViews(pages);
  for (INT_PTR i = 0; i < pages.GetSize(); i++)
    if (auto* page = DYNAMIC_DOWNCAST(CViewOptions, pages[i])) page->OnCancel();
  if (m_pFrame->GetSafeHwnd()) m_pFrame->PostMessage(WM_CLOSE);
}

void CDlgOptionsOpr::OnReset() {
  if (!m_pFrame) return;
  if (MessageBox(L"确定要恢复系统默认值吗？", L"恢复系统默认值", MB_ICONWARNING | MB_YESNO) != IDYES) return;
  // Only the selected page is reset; with no page selected, or one of another class, nothing
  // happens after the question.
  auto* page = DYNAMIC_DOWNCAST(CViewOptions, m_pFrame->GetSelectedPage());
  if (!page) return;
  const CString defaults = m_pFrame->m_OptionBinding.m_sDefaultFile;
  if (defaults.IsEmpty() || GetFileAttributesW(defaults) == INVALID_FILE_ATTRIBUTES) {
    AfxMessageBox(L"找不到默认值文件, 请重新安装!");
    return;
  }
  page->LoadFile(CString(), FrameGlobeInfo()->m_OptionBinding.m_sDefaultFile);
  page->OnReset();
}

// Shared by OnSave and OnLoad, which differ only in bSave. The callers check m_pFrame, as it is
// used here without a test. OnOK runs on each options page before the save and before the load
// alike; unnamed and bound pages are then left out.
void CDlgOptionsOpr::PagesToFile(const CString& file, BOOL bSave) {
  m_pFrame->RefreshBindingFlags();
  CArray<CView*, CView*> pages;
  m_pFrame->GetPageViews(pages);
  for (INT_PTR i = 0; i < pages.GetSize(); i++) {
    auto* page = DYNAMIC_DOWNCAST(CViewOptions, pages[i]);
    if (!page) continue;
    page->OnOK();
    if (page->m_sPageName.IsEmpty() || page->m_bBinding) continue;
    if (bSave) page->SaveFile(CString(), file);
    else page->LoadFile(CString(), file);
  }
}

void CDlgOptionsOpr::OnSave() {
  if (!m_pFrame) return;
  CFileDialog dlg(FALSE, dlg_options_opr::kDefExt, NULL, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                  dlg_options_opr::kFilter, this);
  // Leaving the file dialog without OK returns before any page is touched.
  if (dlg.DoModal() != IDOK) return;
  PagesToFile(dlg.GetPathName(), TRUE);
}

void CDlgOptionsOpr::OnLoad() {
  if (!m_pFrame) return;
  CFileDialog dlg(TRUE, dlg_options_opr::kDefExt, NULL, OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                  dlg_options_opr::kFilter, this);
  if (dlg.DoModal() != IDOK) return;
  PagesToFile(dlg.GetPathName(), FALSE);
}

void CDlgOptionsOpr::OnHelpNothing() {}
