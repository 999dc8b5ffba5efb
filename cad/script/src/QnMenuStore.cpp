// The picture menu, index and store commands, and QNF: a script file chosen
// in a file dialog opened in the parameter frame.
#include <afxdlgs.h>
#include <afxwin.h>

#include <DlgImgMenu.h>
#include <ImgMenu.h>
#include <QnsArray.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "FrameParam.h"
#include "QnAsk.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "aced.h"

namespace qn_menu_store {

const wchar_t kRule[] = L"--------------------------------------------------------------";

void OpenStore() { STDGlobeInfo()->RunFunction(L"QN_OpenQnStore", L"", L"", L"", L"", L"", L""); }

// One answer of the command line; false for anything but an answer.
bool Answer(const CString& prompt, CString& answer) {
  ACHAR text[4096] = {0};
  if (acedGetString(0, prompt, text, sizeof text / sizeof text[0]) != RTNORM) return false;
  answer = text;
  return true;
}

// The store's list on the command line, a pause after every 20 items; false
// when the user ended it at a pause.
bool ListStore() {
  QnsArray list;
  CString why;
  QnsArray::GetWebQnsList(list, why);
  const int count = static_cast<int>(list.GetSize());
  acutPrintf(L"%ls", kRule);
  acutPrintf(L"\n搜索Quennit商店，共计 %d 个开始列出：", count);
  // a store that cannot be reached says why, not only that it lists nothing
  if (!why.IsEmpty()) acutPrintf(L"\n%ls", static_cast<LPCWSTR>(why));
  acutPrintf(L"\n\tID | 名称 | 更新日期");
  for (int i = 0; i < count; i++) {
    acutPrintf(L"\n\t%ls", static_cast<LPCWSTR>(list[i].GetString()));
    CString ignored;
    if (i > 0 && i % 20 == 0 && i + 1 < count && !Answer(L"\n按 ENTER 键继续:", ignored)) return false;
  }
  acutPrintf(L"\n列表结束。");
  acutPrintf(L"\n%ls", kRule);
  return true;
}

// The item an answer names: an exact ID, then any name holding the answer;
// the later match wins. Empty when none.
CString ChosenId(const QnsArray& list, const CString& answer) {
  CString chosen;
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (list[i].m_sID == answer) chosen = list[i].m_sID;
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (list[i].m_sName.Find(answer) >= 0) chosen = list[i].m_sID;
  return chosen;
}

}  // namespace qn_menu_store

using namespace qn_menu_store;

void QnMenuCommand() {
  const CString root = STDGlobeInfo()->m_sRootPath;
  acutPrintf(L"\n请输入脚本菜单路径，可为相对路径[当前运行路径为]%ls:", static_cast<LPCWSTR>(root));
  CString path = QnGlobeInfo()->GetSetting(L"QN_MENU", L"MENUFILE");
  qn_ask::AskValue(L"\nQuennitMNI菜单文件路径<\"%s\">:", path);
  QnGlobeInfo()->SetSetting(L"QN_MENU", L"MENUFILE", path);
  const CString resolved = qn_ask::Resolve(path, root);
  if (!qn_ask::IsFile(resolved)) {
    acutPrintf(L"找不到文件%ls!", static_cast<LPCWSTR>(resolved));
    return;
  }
  JImgMenuArray menu;
  if (!menu.LoadToolbarFile(resolved)) {
    acutPrintf(L"无法打开文件%ls!", static_cast<LPCWSTR>(resolved));
    return;
  }
  const int pages = static_cast<int>(menu.GetSize());
  if (pages > 0) {
    CString prompt, answer;
    prompt.Format(L"\n请选择分页，共%d页<第%d页>:", pages, menu.m_nCurGroup + 1);
    if (Answer(prompt, answer)) {
      answer = CStringOpr::TrimSpace(answer);
      // A page the menu cannot show is not stored: the answer is ignored.
      const int page = answer.IsEmpty() ? 0 : _wtoi(answer);
      if (page >= 1 && page <= pages) {
        menu.m_nCurGroup = page - 1;
        menu.SaveToolbarPostion(resolved);
      }
    }
  }
  CDlgImgMenu::OpenDlgDoNoModal(acedGetAcadFrame(), resolved);
  qn_ask::ActivateMainFrame();
}

void QnIndexCommand() { CFrameParam::BulidMniMenu(); }

void QnStoreCommand() { OpenStore(); }

void QnsCommand() {
  for (;;) {
    CString answer;
    if (!Answer(L"\n访问Quennit商店或[输ID运行(ID)/输名称运行(名称)/列出全部(?)]:", answer)) return;
    if (answer.IsEmpty()) {
      OpenStore();
      return;
    }
    if (answer == L"?" || answer == L"？") {
      if (!ListStore()) return;
      continue;
    }
    QnsArray list;
    QnsArray::GetWebQnsList(list);
    const CString chosen = ChosenId(list, answer);
    if (chosen.IsEmpty()) {
      OpenStore();
      return;
    }
    CString result;
    QnsArray::DownQnStore(chosen, CString(), result, L"open");
    return;
  }
}

void QnfCommand() {
  const CString root = STDGlobeInfo()->m_sRootPath;
  CString folder;
  const CString remembered = QnGlobeInfo()->GetSetting(L"QN_OPEN", L"sQnfFile");
  if (!remembered.IsEmpty()) CStringOpr::getPath(qn_ask::Resolve(remembered, root), folder);
  CFileDialog dialog(TRUE, L"qnf", L"*.qnf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Quennit Ostrevin 文件(*.qnf)|*.qnf||",
                     NULL, 0, TRUE);
  dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? NULL : static_cast<LPCWSTR>(folder);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  QnGlobeInfo()->SetSetting(L"QN_OPEN", L"sQnfFile", path);
  if (!qn_ask::IsFile(path)) {
    acutPrintf(L"找不到文件%ls!", static_cast<LPCWSTR>(path));
    return;
  }
  LoadIntoParamFrame(path);
}
