// The parameter frame's picture tools: the preview kept as the script's
// picture, clearing it, and the current file the class-menu tools take.
#include <afxdlgs.h>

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

void CFrameParam::OnScriptparamAddmenu() {}
void CFrameParam::OnScriptparamBatchaddmenu() {}
void CFrameParam::OnScriptparamDiraddmenu() {}

// Picture menus are a later part of the suite: the index menu is written
// through them.
void CFrameParam::BulidMniMenu() {}
void CFrameParam::OnScriptparamMnimenu() { BulidMniMenu(); }
void CFrameParam::OnUpdateScriptparamMnimenu(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
