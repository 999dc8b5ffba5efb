// The parameter frame's picture tools: the preview kept as the script's
// picture, clearing it, the current file the class-menu tools take, and the
// index picture menu of a folder.
#include <afxdlgs.h>

#include <CFECFileDialog.h>
#include <CPathDialog.h>
#include <JButtonParam.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <TabView.h>

#include "DlgImgMenu.h"
#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "ImgMenu.h"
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
  picture.m_aImage.Reset();  // the list owns the earlier preview's images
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

// The index picture menu of a folder: every script under it, one group per
// folder (folders whose names agree in their first six characters share one).
void CFrameParam::BulidMniMenu() {
  CWnd* main = AfxGetMainWnd();
  CPathDialog dlg(L"选择目录制作索引图像菜单", STDGlobeInfo()->GetDownload(), main);
  if (dlg.DoModal() != IDOK) return;
  CString folder = dlg.GetPathName();
  if (folder.IsEmpty()) return;
  const wchar_t last = folder[folder.GetLength() - 1];
  if (last != L'\\' && last != L'/') folder += L"\\";
  CString menuFile;
  menuFile.Format(L"%s索引菜单.mni", (LPCWSTR)folder);
  if (CStringOpr::FindFile(menuFile)) {
    CString ask;
    ask.Format(L"%s\n索引菜单文件已经存在，是否覆盖？", (LPCWSTR)menuFile);
    if (AfxMessageBox(ask, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }

  JImgMenuArray menu;
  menu.m_sMenuName = L"索引图像菜单";
  CPath menuPath(menuFile);
  if (menuPath.GetDirCount() > 1) menu.m_sMenuName = menuPath.GetDir(menuPath.GetDirCount() - 1);

  CStringArray files;
  CStringOpr::getFilesInFolder(folder, files, 1, CString(L"*.qnf"));
  JImgMenuItem group;
  group.m_nRow = 4;
  group.m_nCol = 3;
  group.m_dRowWidth = 100;
  group.m_dColHeight = 100;
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    const CString& file = files[i];
    CPath path(file);
    CString name = L"索引";
    if (path.GetDirCount() > 1) name = CStringOpr::GetStringByLength(path.GetDir(path.GetDirCount() - 1), 12);
    if (name != group.m_sName && !group.m_sName.IsEmpty()) {
      menu.Add(group);
      group.m_aButtons.RemoveAll();
      group.m_aPreview.RemoveAll();
    }
    group.m_sName = name;
    group.m_sTip = name;

    CJButtonParam button;
    // Relative paths are written in the menu format's own form, with
    // backslashes, whatever form the folder was given in.
    button.m_sName = path.GetRelativePath(folder);
    button.m_sName.Replace(L'/', L'\\');
    if (button.m_sName.IsEmpty()) button.m_sName = file;
    CStringOpr::getNameWithoutPath(file, button.m_sTip);
    JScript script;
    script.ReadFile(file);
    // Scripts that ask nothing run at once; the others show their parameters.
    button.m_sOption = script.m_aVariable.GetSize() == 0 ? L"1" : L"0";
    button.m_sBitmap = L"0";
    group.m_aButtons.Add(button);
  }
  if (group.m_aButtons.GetSize() > 0) menu.Add(group);
  menu.SaveToolbarFile(menuFile);
  CDlgImgMenu::OpenDlgDoNoModal(NULL, menuFile);
}

void CFrameParam::OnScriptparamMnimenu() { BulidMniMenu(); }
void CFrameParam::OnUpdateScriptparamMnimenu(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
