// The parameter frame's picture tools: the preview kept as the script's
// picture, clearing it, and the current file the class-menu tools take.
#include <afxdlgs.h>

#include <CFECFileDialog.h>
#include <CPathDialog.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <TabView.h>

#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "ViewDirTree.h"
#include "ViewDraw.h"

void CFrameParam::OnScriptparamWizard() {
  CDlgScriptParam* dlg = GetDialog();
  if (dlg && dlg->GetSafeHwnd()) {
    dlg->UpdateDataFromView();
    if (dlg->m_script.havePreview() &&
        MessageBox(L"示意图已存在，是否替换？", L"Quennit", MB_YESNO | MB_ICONQUESTION) == IDNO)
      return;
  }
  OnWizardPreview();
}

void CFrameParam::OnWizardPreview() {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg || !dlg->GetSafeHwnd() || !m_pTabView || !m_pTabView->GetSafeHwnd()) return;
  CViewDraw* view = DYNAMIC_DOWNCAST(CViewDraw, m_pTabView->GetActiveView());
  if (!view) return;
  JDatabase db;
  view->GetImages(db);
  if (db.m_aImage.GetSize() == 0) return;
  ImageSetup& picture = dlg->m_script.m_cPreview;
  picture.m_aImage.RemoveAll();
  db.explode(picture.m_aImage);
  picture.m_rect = view->m_rectView;
  dlg->m_script.SaveFile(dlg->m_sFilePath, 0);
  dlg->UpdateViewFromData(0);
  m_pTabView->SetCurView(0);
}

void CFrameParam::OnScriptparamImgnull() {
  CDlgScriptParam* dlg = GetDialog();
  if (!dlg || !dlg->GetSafeHwnd()) return;
  dlg->UpdateDataFromView();
  dlg->m_script.m_cPreview.Reset();
  dlg->m_script.SaveFile(dlg->m_sFilePath, 0);
  dlg->UpdateViewFromData(0);
}

CString CFrameParam::GetCurSelectFilePath() {
  CViewDirTree* tree = GetViewLeft();
  if (!tree) return CString();
  const CString path = tree->m_sCurFile;
  CString ext = CStringOpr::getExt(path);
  ext.MakeLower();
  if (ext == L".qnf" || ext == L".mni") return path;
  CDlgScriptParam* dlg = GetDialog();
  if (dlg && !dlg->m_sFilePath.IsEmpty() && CStringOpr::FindFile(dlg->m_sFilePath)) return dlg->m_sFilePath;
  return path;
}

void CFrameParam::OnScriptparamAddmenu() { JScript::AddQnfMni2ZarnekClassMenu(GetCurSelectFilePath()); }

void CFrameParam::OnScriptparamBatchaddmenu() {
  CFECFileDialog dlg(TRUE, L"qnf", NULL, OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NODEREFERENCELINKS,
                     L"Quennit和图像菜单文件(*.qnf,*.mni)|*.qnf;*.mni||", NULL);
  dlg.m_ofn.lpstrTitle = L"选择文件添加到Zarnek经典菜单";
  CStringArray paths;
  if (dlg.DoModal() == IDOK)
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.Add(dlg.GetNextPathName(pos));
  if (paths.GetSize() > 0) JScript::AddQnfMni2ZarnekClassMenu(paths);
}

void CFrameParam::OnScriptparamDiraddmenu() {
  CPathDialog dlg(L"选择目录，将目录内全部(*.qnf)、(*.mni)文件添加到Zarnek经典菜单", STDGlobeInfo()->GetDownload(), this);
  if (dlg.DoModal() != IDOK) return;
  const CString folder = dlg.GetPathName();
  // Picture menus first, then the scripts, each with the subfolders'.
  CStringArray paths, scripts;
  CStringOpr::getFilesInFolder(folder, paths, 1, CString(L"*.mni"));
  CStringOpr::getFilesInFolder(folder, scripts, 1, CString(L"*.qnf"));
  paths.Append(scripts);
  JScript::AddQnfMni2ZarnekClassMenu(paths);
}

// Picture menus are a later part of the suite: the index menu is written
// through them.
void CFrameParam::BulidMniMenu() {}
void CFrameParam::OnScriptparamMnimenu() { BulidMniMenu(); }
void CFrameParam::OnUpdateScriptparamMnimenu(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
