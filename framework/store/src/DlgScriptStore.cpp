// The store dialog, its template among the framework's resources, and the
// store browser's routing of the page's links.
#include "DlgScriptStore.h"

#include <BillRecord.h>
#include <CPathDialog.h>

#include "../../views/src/ViewsResources.h"

#include "FrameGlobeInfo.h"
#include "QnsArray.h"
#include "STDGlobeInfo.h"
#include "WndOpr.h"
#include <zkwin.h>

namespace dlg_script_store {

const int kIdBrowser = 1002;
const UINT kAcadKeepFocus = 0x7101;
const UINT_PTR kTimerStart = 200;
const UINT_PTR kStartNow = 201;
const wchar_t kRegistryKey[] = L"DlgScriptStore";
const wchar_t kRegistryKey2[] = L"CAD";

struct StoreDlgTemplate {
  StoreDlgTemplate() {
    ZkDlgTemplate t(CDlgScriptStore::IDD, L"Quennit商店 QNSTORE", 0, 0, 333, 333,
                    DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                        WS_MAXIMIZEBOX,
                    L"宋体", 9);
    t.Control(L"", kIdBrowser, L"Edit", ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 0, 0, 333, 333);
    AfxRegisterDialog(ViewsInstance(), t);
  }
};
const StoreDlgTemplate g_storeDlgTemplate;

// Scheme, host and port of an address, lower-cased; empty when it has none.
CString Origin(const CString& url) {
  const int scheme = url.Find(L"://");
  if (scheme <= 0) return CString();
  int end = scheme + 3;
  while (end < url.GetLength() && url[end] != L'/' && url[end] != L'?' && url[end] != L'#' && url[end] != L'\\')
    end++;
  CString origin = url.Left(end);
  origin.MakeLower();
  return origin;
}

}  // namespace dlg_script_store

// --- the browser ---------------------------------------------------------------

CQnBrowser::CQnBrowser() {}
CQnBrowser::~CQnBrowser() {}

bool CQnBrowser::IsStoreUrl(const CString& url) {
  const CString base = dlg_script_store::Origin(QnsArray::GetStoreBase());
  return !base.IsEmpty() && dlg_script_store::Origin(url) == base;
}

bool CQnBrowser::OnBeforeNavigate2(CString URL, CString frame, void* post_data, int post_data_size,
                                   CString headers) {
  // Only the store server's own addresses are acted on.
  if (URL.IsEmpty() || !IsStoreUrl(URL))
    return SimpleBrowser::OnBeforeNavigate2(URL, frame, post_data, post_data_size, headers);
  if (URL.Find(L"qndown.php") >= 0) {
    if (URL.Find(L"&file=") >= 0) {
      BillRecord record;
      QnsArray::GetUrlParam(URL, record);
      CString next;
      QnsArray::DownQnStore(record.GetValueByName(L"key"), record.GetValueByName(L"file"), next,
                            record.GetValueByName(L"mode"));
      if (!next.IsEmpty()) {
        Navigate(next);
        // The page tells the user the install is done: it stays in front of
        // the menu or script the install opened (which activates its host).
        if (CWnd* store = GetTopLevelParent()) store->SetForegroundWindow();
      }
    }
    return true;
  }
  if (URL.Find(L"#myqn") >= 0) {
    QnsArray remote, local;
    QnsArray::GetWebQnsList(remote);
    QnsArray::GetLocalQnsList(local);
    CString upToDate, needUpdate;
    for (INT_PTR i = local.GetSize() - 1; i >= 0; i--) {
      const int at = remote.Find(local[i].m_sID);
      if (at < 0) continue;
      // An id is a value of the request: it cannot add keys or cut the page.
      const CString id = QnsArray::EncodeQueryValue(local[i].m_sID) + L"_";
      if (QnsArray::NeedUpdate(remote[at].m_sVersion, local[i].m_sVersion))
        needUpdate += id;
      else
        upToDate += id;
    }
    upToDate.TrimRight(L"_");
    needUpdate.TrimRight(L"_");
    // The anchor is never part of the page request; a page that has a query
    // already gets the lists joined to it.
    CString page = URL.Left(URL.Find(L'#'));
    const wchar_t* join = L"?";
    if (page.Find(L'?') >= 0) join = page.Right(1) == L"?" || page.Right(1) == L"&" ? L"" : L"&";
    CString next;
    next.Format(L"%s%sviewmode=1&myqns=%s&needupdate=%s", (LPCWSTR)page, join, (LPCWSTR)upToDate,
                (LPCWSTR)needUpdate);
    Navigate(next);
    return true;
  }
  if (URL.Find(L"#mycfg") >= 0) {
    CPathDialog dlg(L"选择默认下载目录", STDGlobeInfo()->GetDownload(), this);
    if (dlg.DoModal() == IDOK) STDGlobeInfo()->SetDownload(dlg.GetPathName());
    return true;
  }
  return SimpleBrowser::OnBeforeNavigate2(URL, frame, post_data, post_data_size, headers);
}

// --- the dialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgScriptStore, CResizingDialog)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_MESSAGE(dlg_script_store::kAcadKeepFocus, &CDlgScriptStore::OnAcadKeepFocus)
END_MESSAGE_MAP()

CDlgScriptStore::CDlgScriptStore(CWnd* pParent) : CResizingDialog(IDD, pParent), m_bModeless(0) {
  SetControlInfo(dlg_script_store::kIdBrowser, 12);
  m_strPlaceFile = FrameGlobeInfo()->GetSettFile();
}

CDlgScriptStore::~CDlgScriptStore() {
  if (m_browser.GetSafeHwnd()) m_browser.DestroyWindow();
}

CDlgScriptStore* CDlgScriptStore::GetOpen() {
  CWnd* wnd = STDGlobeInfo()->WndLookUp(dlg_script_store::kRegistryKey, dlg_script_store::kRegistryKey2);
  return wnd && wnd->GetSafeHwnd() ? static_cast<CDlgScriptStore*>(wnd) : NULL;
}

int CDlgScriptStore::OpenDlgNoModal(CWnd* pParent) {
  if (CDlgScriptStore* shown = GetOpen()) {
    CWndOpr::ShowDialog(shown);
  } else {
    CDlgScriptStore* dlg = new CDlgScriptStore(NULL);
    if (CreateViewsModeless(dlg, IDD, pParent)) {
      dlg->m_bModeless = 1;
      dlg->ShowWindow(SW_SHOW);
      STDGlobeInfo()->WndSetAt(dlg_script_store::kRegistryKey, dlg_script_store::kRegistryKey2, dlg);
    }
  }
  // Opening the store from a frame leaves the frame active.
  if (pParent && pParent->GetSafeHwnd()) pParent->SetActiveWindow();
  return 1;
}

int CDlgScriptStore::OpenDlgDoModal() {
  CDlgScriptStore dlg(NULL);
  ViewsResourceScope use;
  return static_cast<int>(dlg.DoModal());
}

BOOL CDlgScriptStore::OnInitDialog() {
  CResizingDialog::OnInitDialog();
  if (GetOSVerIs64Bit())
    SetTimer(dlg_script_store::kTimerStart, 0, NULL);
  else
    OnTimer(dlg_script_store::kStartNow);
  return TRUE;
}

void CDlgScriptStore::OnTimer(UINT_PTR nIDEvent) {
  if ((nIDEvent == dlg_script_store::kTimerStart || nIDEvent == dlg_script_store::kStartNow) &&
      !m_browser.GetSafeHwnd()) {
    if (nIDEvent == dlg_script_store::kTimerStart) KillTimer(nIDEvent);
    m_browser.CreateFromControl(this, dlg_script_store::kIdBrowser);
    const CString base = QnsArray::GetStoreBase();
    if (base.IsEmpty()) {
      // Without a store address there is nothing to show: say so, and how to
      // set one, in the file's name as the user's file manager shows it.
      SetWindowText(L"Quennit商店 QNSTORE - 未设置商店地址");
      CString text;
      text.Format(L"未设置商店地址。\n\n请在设置文件 %s 的 [SETTING] 一节中写入\n"
                  L"QNSTOREURL=商店地址\n\n"
                  L"商店地址可以是网站（如 http://store.example.com），也可以是商店文件夹"
                  L"（如 file:///home/user/qnstore-site），然后重新打开商店。",
                  ZkFromNative(ZkNativePath((LPCWSTR)STDGlobeInfo()->GetSettFile())).c_str());
      m_browser.ShowText(text);
      return;
    }
    m_browser.Navigate(QnsArray::GetStorePage(base));
    return;
  }
  CResizingDialog::OnTimer(nIDEvent);
}

void CDlgScriptStore::OnSize(UINT nType, int cx, int cy) {
  CResizingDialog::OnSize(nType, cx, cy);
  if (m_browser.GetSafeHwnd()) m_browser.SetFocus();
  CWndOpr::AcMinimizedDialog(this, nType);
}

BOOL CDlgScriptStore::PreTranslateMessage(MSG* pMsg) {
  if (m_browser.GetSafeHwnd() && m_browser.PreTranslateMessage(pMsg)) return TRUE;
  return CResizingDialog::PreTranslateMessage(pMsg);
}

void CDlgScriptStore::OnClose() {
  CResizingDialog::OnClose();
  if (GetSafeHwnd()) DestroyWindow();
}

void CDlgScriptStore::OnDestroy() {
  CResizingDialog::OnDestroy();
  if (m_bModeless &&
      STDGlobeInfo()->WndLookUp(dlg_script_store::kRegistryKey, dlg_script_store::kRegistryKey2) == this)
    STDGlobeInfo()->WndRemoveKey(dlg_script_store::kRegistryKey, dlg_script_store::kRegistryKey2);
}

void CDlgScriptStore::PostNcDestroy() {
  CResizingDialog::PostNcDestroy();
  if (m_bModeless) delete this;
}

LRESULT CDlgScriptStore::OnAcadKeepFocus(WPARAM, LPARAM) { return 1; }
