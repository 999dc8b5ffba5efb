// The parameter frame's labels: folder trees in the slider container, each
// under a title button, kept in "Frame.ini" with first-time defaults from
// "FrameDefault.ini" and three built-in labels as the last fallback.
#include <zkwin.h>

#include <DataFile.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "DlgScriptParam.h"
#include "FrameGlobeInfo.h"
#include "FrameParam.h"
#include "RunJImage.h"
#include "ViewDirTree.h"
#include "WndSliderView.h"

namespace frame_param_labels {

// Reads the label list from settings, builds one folder tree per label through SetLeftView, and
// writes the list back. RestoreLabels loads the saved labels with AddLabelsFrom and then calls
// InitLabel, which steps in just when the slider is still empty. The three commands add, remove or
// re-root a label and then call SaveSliderState, so the file follows each change. Loading and
// saving share the Key names and the 0-based label number, and both must keep to them. An empty
// start path stands for the desktop tree throughout.
const wchar_t kSection[] = L"FrameParam";
const wchar_t kCaption[] = L"Zarnek软件";
const wchar_t kWebText[] = L"访问 QNSTORE Quennit商店";
const wchar_t* const kExts[] = {L".qnf", L".doc", L".docx", L".txt", L".xlsx", L".xls", L".mni"};
const int kMaxLabels = 64;
const UINT kTreeFlags = 3;  // files, hidden ones too

void OpenStore(CViewDirTree*) { CRunJImage::OpenQnStore(); }

// AddLabelsFrom and SaveSliderState both build their key names here, so a change of the format
// makes labels saved before unreadable. For example, Key(0, L"sTitle") gives
// "LEFTVIEWSTATE_0_sTitle".
CString Key(int i, const wchar_t* name) {
  CString key;
  key.Format(L"LEFTVIEWSTATE_%d_%s", i, name);
  return key;
}

CString Absolute(const CString& path) {
  // Empty must stay empty: resolved against the root path it could turn into a real folder, and
  // SetLeftView would no longer choose the desktop tree.
  if (path.IsEmpty()) return path;
  return CStringOpr::GetAbsolutePath(path, STDGlobeInfo()->m_sRootPath);
}

// A folder is a folder whatever its other attributes; a missing path keeps
// its item as well.
int KeepsItem(const CString& path) {
  const DWORD attr = GetFileAttributesW(path);
  return attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The active tree's item to take: the selected one, or its parent when the
// tree's current path is a file.
HTREEITEM PickedItem(CViewDirTree* tree) {
  if (!tree) return NULL;
  HTREEITEM item = tree->m_wndTree.GetSelectedItem();
  // The file test looks at the tree's current path, not at the item itself. A top-level item has
  // no parent, so the result can be NULL here too, and the callers then take their desktop branch.
  if (item && !KeepsItem(tree->m_sCurFile)) item = tree->m_wndTree.GetParentItem(item);
  return item;
}

// The title of a label for a folder: its last component, the path itself
// for a drive root, "新建图库" for nothing at all.
CString TitleOf(const CString& path) {
  CString title = CPath(path).GetFileName();
  if (title.IsEmpty()) title = path;
  if (title.IsEmpty()) title = L"新建图库";
  return title;
}

}  // namespace frame_param_labels

using namespace frame_param_labels;

// Builds a new label when bNewLabel is set, otherwise refills the active one under a new title.
// Both ways end in the same filling code and return the label's index, or -1 when the slider has
// no window, no label is active, or the view is not a CViewDirTree. A new label also becomes the
// active one.
int CFrameParam::SetLeftView(CString title, CString root, int bNewLabel) {
  if (!m_pSliderView || !m_pSliderView->GetSafeHwnd()) return -1;
  int index;
  CViewDirTree* tree;
  if (bNewLabel) {
    index = m_pSliderView->CreateView(title, RUNTIME_CLASS(CViewDirTree));
    if (index < 0) return -1;
    tree = DYNAMIC_DOWNCAST(CViewDirTree, m_pSliderView->GetView(index));
    if (!tree) return -1;
    m_pSliderView->SetActiveView(index, TRUE);
    if (m_pViewParams) tree->m_arrViews.Add(m_pViewParams);
    // File types, owner and view links are set once, when the tree is made. Re-rooting an existing
    // label keeps them and changes just the title, the content and the start path.
    CStringArray exts;
    for (const wchar_t* e : kExts) exts.Add(e);
    tree->SetFileExt(exts);
    tree->m_wndTree.m_bFullName = 0;
    tree->m_pOwnerFrame = this;
    tree->m_wndTree.ModifyStyle(0, WS_TABSTOP);
  } else {
    index = m_pSliderView->GetActiveView();
    if (index < 0 || index >= m_pSliderView->GetViewCount()) return -1;
    tree = DYNAMIC_DOWNCAST(CViewDirTree, m_pSliderView->GetView(index));
    if (!tree) return -1;
    m_pSliderView->GetButton(index)->SetButtonTitle(title);
  }
  // Drawing of the frame is held back while the old items are deleted, so that the tree is not
  // seen emptying item by item.
  SetRedraw(FALSE);
  tree->m_wndTree.DeleteAllItems();
  SetRedraw(TRUE);
  CShellPidl pidl;
  if (!root.IsEmpty()) pidl = CShellPidl(root);
  // A root that yields no item list is treated like an empty one: the tree is filled from the top
  // and opened at the desktop, so the label is still usable.
  if (!root.IsEmpty() && !pidl.IsEmpty()) {
    tree->m_wndTree.AddRootFolderContent(pidl, kTreeFlags);
  } else {
    tree->m_wndTree.AddRootFolderContent(NULL, kTreeFlags);
    tree->m_wndTree.PopulateTree(L"桌面\\");
  }
  // The root is stored as it was passed, even when the desktop was shown in its place.
  // SaveSliderState writes this value, so a folder that cannot be reached now is tried again at
  // the next start.
  tree->m_sStartPath = root;
  tree->m_wndTree.Invalidate();
  m_pSliderView->InvalidateButton(index);
  tree->m_pfnLinkHandler = OpenStore;
  tree->SetVisitWebText(kWebText);
  return index;
}

// Labels of a settings file's [FrameParam]; the number added.
int CFrameParam::AddLabelsFrom(const CString& file, int bReselect) {
  CDataFile sett(file);
  int count = 0;
  sett.GetData(kSection, L"LEFTVIEW_COUNT", 0, count);
  // The count comes from a file that may hold any number. 100 is cut to 64, and with 0 or a
  // negative count the loop does not run.
  if (count > kMaxLabels) count = kMaxLabels;
  CDlgScriptParam* dlg = GetDialog();
  int added = 0;
  for (int i = 0; i < count; i++) {
    const CString root = sett.GetData(kSection, Key(i, L"sStartPath"), CString());
    const CString cur = sett.GetData(kSection, Key(i, L"sCurFile"), CString());
    const CString title = sett.GetData(kSection, Key(i, L"sTitle"), CString());
    const int index = SetLeftView(title, Absolute(root), 1);
    // A label that cannot be made is left out of the returned number and the loop goes on. The
    // labels after it then get lower slider indexes than their numbers in the file, which is why
    // the returned index is used below and not i.
    if (index < 0) continue;
    added++;
    if (cur.IsEmpty() || !bReselect) continue;
    CViewDirTree* tree = DYNAMIC_DOWNCAST(CViewDirTree, m_pSliderView->GetView(index));
    if (!tree) continue;
    if (dlg) dlg->m_bUpdating = 0;
    tree->m_wndTree.PopulateTree(Absolute(cur));
    if (dlg) dlg->m_bUpdating = 1;
  }
  return added;
}

void CFrameParam::RestoreLabels() {
  if (!m_pSliderView) return;
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  // Unsaved, the last label added stays active ("例子" of the defaults).
  int current = -1;
  sett.GetData(kSection, L"LEFTVIEW_CurView", -1, current);
  AddLabelsFrom(FrameGlobeInfo()->GetSettFile(), 1);
  InitLabel();
  // Fewer labels may exist now than when the index was saved, so it is checked against the present
  // count. With 3 labels, a saved 5 or the default -1 changes nothing.
  if (current >= 0 && current < m_pSliderView->GetViewCount()) {
    m_pSliderView->SetActiveView(current, TRUE);
    m_pSliderView->RecalcLayout();
  }
}

void CFrameParam::InitLabel() {
  if (!m_pSliderView || !m_pSliderView->GetSafeHwnd()) return;
  // The built-in labels below are reached only if this file added nothing, because the count is
  // tested again after it. OnDelLabel comes here too, so removing the last label brings the
  // defaults back.
  if (m_pSliderView->GetViewCount() == 0)
    AddLabelsFrom(STDGlobeInfo()->GetLocaPath() + L"FrameDefault.ini", GetDialog() != NULL);
  if (m_pSliderView->GetViewCount() == 0) {
    CSTDGlobeInfo* base = STDGlobeInfo();
    SetLeftView(L"网络", base->GetDownload(), 1);
    SetLeftView(L"用户", base->GetLScripPath(), 1);
    SetLeftView(L"例子", base->GetSampPath(), 1);
  }
  m_pSliderView->RecalcLayout();
}

void CFrameParam::SaveSliderState() {
  if (!m_pSliderView) return;
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  const int count = m_pSliderView->GetSafeHwnd() ? m_pSliderView->GetViewCount() : 0;
  sett.SetData(kSection, L"LEFTVIEW_COUNT", count);
  sett.SetData(kSection, L"LEFTVIEW_CurView", m_pSliderView->GetSafeHwnd() ? m_pSliderView->GetActiveView() : 0);
  CDlgScriptParam* dlg = GetDialog();
  if (m_pViewParams && m_pViewParams->GetSafeHwnd() && dlg && !dlg->m_bEditGraphic)
    sett.SetData(kSection, L"Last_FilePath", dlg->m_sFilePath);
  // Writes numbers 0 to count - 1 only. Keys with higher numbers from a longer list are not
  // touched here, but AddLabelsFrom stops at LEFTVIEW_COUNT and does not read them.
  for (int i = 0; i < count; i++) {
    CViewDirTree* tree = DYNAMIC_DOWNCAST(CViewDirTree, m_pSliderView->GetView(i));
    if (!tree || !tree->GetSafeHwnd()) continue;
    sett.SetData(kSection, Key(i, L"sStartPath"), tree->m_sStartPath);
    sett.SetData(kSection, Key(i, L"sCurFile"), tree->m_sCurFile);
    sett.SetData(kSection, Key(i, L"sTitle"), m_pSliderView->GetButton(i)->GetButtonTitle());
  }
}

void CFrameParam::OnNewLabel() {
  CViewDirTree* tree = GetViewLeft();
  HTREEITEM item = PickedItem(tree);
  if (item) {
    const CString path = tree->m_wndTree.GetItemIDList(item).GetPath();
    SetLeftView(TitleOf(path), path, 1);
  } else {
    SetLeftView(L"桌面", CString(), 1);
  }
  if (m_pSliderView) m_pSliderView->RecalcLayout();
  SaveSliderState();
}

void CFrameParam::OnDelLabel() {
  if (!m_pSliderView || !m_pSliderView->GetSafeHwnd()) return;
  const int active = m_pSliderView->GetActiveView();
  // With no label active there is no button to take the title from, so this test must come before
  // the question is put together.
  if (active < 0 || active >= m_pSliderView->GetViewCount()) return;
  CString ask;
  ask.Format(L"确定移除 [%s] 标签吗？", m_pSliderView->GetButton(active)->GetButtonTitle().GetString());
  if (MessageBox(ask, kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  m_pSliderView->RemoveView(active);
  m_pSliderView->RecalcLayout();
  InitLabel();
  SaveSliderState();
}

void CFrameParam::OnSetLabel() {
  CViewDirTree* tree = GetViewLeft();
  HTREEITEM item = PickedItem(tree);
  if (item) {
    // The path is copied out before SetLeftView runs, because that deletes all items of this same
    // tree and the item handle is dead afterwards.
    const CString path = tree->m_wndTree.GetItemIDList(item).GetPath();
    if (MessageBox(L"确定只显示本文件夹吗？", kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
    SetLeftView(TitleOf(path), path, 0);
  } else {
    if (MessageBox(L"确定重置显示[桌面]吗？", kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
    SetLeftView(L"桌面", CString(), 0);
  }
  SaveSliderState();
}
