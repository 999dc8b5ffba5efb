// The script editor's files: making and placing the frame, the start-up
// and crash-recovery file, open, new, save, save as, the packed copy, the
// recent files, the folder view and the text-form round trip.
#include <afxdlgs.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <DataFile.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <WndOpr.h>

#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameScript.h"
#include "HeldFrame.h"

namespace frame_script_files {

// The section of the settings file that holds the window place, the recent files and m_sFilePath.
// ExecuteScript writes m_sFilePath under its own constant of the same text, so the two must change
// together.
const wchar_t kSection[] = L"FrameScript";
const wchar_t kCaption[] = L"Quennit编辑器 - Quennit Ostrevin —— [Zarnek软件]";
const wchar_t kFilter[] = L"Quennit Ostrevin 文件(*.qnf)|*.qnf||";
const wchar_t kNone[] = L"无";
// SetRecentFile numbers the entries from ID_SCRIPT_RECENT0 to ID_SCRIPT_RECENT0 + 5, and there are
// six OnScriptRecent handlers to match; a larger value needs more commands and handlers.
const int kRecentMax = 6;

CString SettFile() { return FrameGlobeInfo()->GetSettFile(); }
// ExecuteScript writes this same path before a preview and deletes it afterwards. A file found at
// start-up therefore comes from a run that never reached its end, or was kept when the user
// declined to delete it.
CString CrashFile() { return STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf"; }

const wchar_t kNewName[] = L"新脚本.qnf";

// The chosen path of a script file dialog, empty on Cancel. A save proposes
// the file's own name, or a new script's name: the desktop's chooser shows
// the proposed name as typed, so "*.qnf" would be taken as the name.
CString AskPath(BOOL bOpen, const CString& dir, CWnd* parent, const CString& current = CString()) {
  CString name = L"*.qnf";
  if (!bOpen) name = current.IsEmpty() ? CString(kNewName) : CPath(current).GetFileName();
  CFileDialog dlg(bOpen, L"qnf", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, parent);
  // The dialog keeps only a pointer to the text, so dir must stay alive and unchanged until
  // DoModal returns.
  if (!dir.IsEmpty()) dlg.m_ofn.lpstrInitialDir = dir;
  if (dlg.DoModal() != IDOK) return CString();
  return dlg.GetPathName();
}

}  // namespace frame_script_files

using namespace frame_script_files;

CString CFrameScript::GetCaption() { return CString(kCaption) + FrameTitleTail(); }

void CFrameScript::CreateFrame(CFrameScript*& rpFrame, CWnd* pParent) {
  if (HeldFrameCreate(rpFrame)) LoadInitFrame(rpFrame, pParent);
  // Read again after loading, because LoadInitFrame sets rpFrame to NULL when the frame fails to
  // load.
  CFrameScript* frame = rpFrame;
  if (!frame || !frame->GetSafeHwnd()) return;
  frame->GetLastActivePopup()->BringWindowToTop();
  if (frame->m_ctrlTab.GetSafeHwnd()) frame->m_ctrlTab.ModifyStyle(0x20 | 0x200, 0);
  // Outside the CAD program a drawing cannot be turned into code.
  if (CMenu* menu = frame->m_wndMenuBar.GetMenu()) {
    if (CMenu* cad = menu->GetSubMenu(4)) {
      cad->RemoveMenu(ID_SCRIPT_CODEIMAGE, MF_BYCOMMAND);
      // A separator reports command ID 0. The loop stops after removing one, so the later
      // separators stay.
      for (int i = 0; i < (int)cad->GetMenuItemCount(); i++)
        if (cad->GetMenuItemID(i) == 0) {
          cad->RemoveMenu(i, MF_BYPOSITION);
          break;
        }
    }
  }
}

CFrameScript* CFrameScript::OpenNewFrame(CWnd* pParent) {
  CFrameScript* frame = NULL;
  CreateFrame(frame, pParent);
  // Nobody holds the frame: the watch on the local pointer goes.
  if (frame) frame->SetDestroyHook(nullptr);
  return frame;
}

void CFrameScript::LoadInitFrame(CFrameScript*& rpFrame, CWnd* pParent) {
  CFrameScript* frame = HeldFrameWatch(rpFrame);
  if (!frame) return;
  frame->m_strCaption = GetCaption();
  BOOL loaded;
  {
    // The resource scope covers LoadFrame alone and ends with this block, before the window is
    // shown.
    CEditorResourceScope use;
    loaded = frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, pParent, NULL);
  }
  // A frame that fails to load is gone already.
  if (!loaded) {
    rpFrame = NULL;
    return;
  }
  // Loading put the resource's (empty) title back: the caption is the title.
  frame->m_strTitle = GetCaption();
  frame->SetWindowText(frame->m_strCaption);
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  CWndOpr::LoadWindowPlace(frame, kSection, SettFile());
}

// --- start-up, open, new ----------------------------------------------------------------------

void CFrameScript::StartUpFile() {
  if (!m_sFilePath.IsEmpty()) {
    // SetFilePath returns at once when the path equals m_sFilePath, so the preset path is copied
    // and the member emptied first; otherwise the file would never be read.
    const CString path = m_sFilePath;
    m_sFilePath.Empty();
    SetFilePath(path);
    return;
  }
  const CString crash = CrashFile();
  if (!CStringOpr::FindFile(crash)) {
    OnScriptNew();
    return;
  }
  if (MessageBox(L"系统发现异常退出保存的文件，是否打开？", NULL, MB_YESNO) == IDYES) {
    if (m_script.ReadFile(crash)) {
      UpdateViewFromData(m_script, 1);
      // The recovered script came from the crash file, so the name of the file it belongs to is
      // taken from the settings, where the preview run stored it.
      m_sFilePath = CDataFile(SettFile()).GetData(kSection, L"m_sFilePath", m_sFilePath);
      // The recovered content has been read from the crash file and not saved to its own file, so
      // it counts as modified.
      m_bModified = 1;
    } else {
      OnScriptNew();
    }
  } else {
    OnScriptNew();
  }
  // Asked whichever way the first question went. After No the file stays, and the next start
  // without a preset path offers it again unless a preview has deleted it.
  if (MessageBox(L"是否删除异常退出保存的文件？", NULL, MB_YESNO) == IDYES) DeleteFileW(crash);
}

void CFrameScript::SetFilePath(CString path) {
  if (!CStringOpr::FindFile(path) || path == m_sFilePath) return;
  // Brings the edits in the views into m_script first, so that a save chosen in SaveNoSaveCancel
  // writes what the user sees. The other commands that replace the script keep the same order.
  UpdateDataFromView(m_script, 1);
  if (!SaveNoSaveCancel()) return;
  if (m_script.ReadFile(path)) {
    AddRecentMenu(path);
    m_sFilePath = path;
    // Must come before UpdateViewFromData, which fills the views from m_script.
    m_script.m_aVariable.SetDefaultValueByName(L"");
    UpdateViewFromData(m_script, 1);
    UpdateTitle();
  } else {
    OnScriptNew();
  }
  SetModified(0);
}

// Takes a script already in memory: path is only recorded as its file name and is not read. An
// empty path keeps the present name.
void CFrameScript::SetEditScript(JScript script, CString path) {
  UpdateDataFromView(m_script, 1);
  if (!SaveNoSaveCancel()) return;
  if (!path.IsEmpty()) {
    m_sFilePath = path;
    UpdateTitle();
  }
  m_script = script;
  UpdateViewFromData(m_script, 1);
  SetModified(0);
}

void CFrameScript::OnScriptOpen() {
  UpdateDataFromView(m_script, 1);
  if (!SaveNoSaveCancel()) return;
  const CString path = AskPath(TRUE, m_sInitDir, this);
  if (path.IsEmpty()) return;
  SetFilePath(path);
  SetModified(0);
}

void CFrameScript::OnScriptNew() {
  UpdateDataFromView(m_script, 1);
  if (!SaveNoSaveCancel()) return;
  m_sFilePath.Empty();
  m_script.Reset();
  // Gives the reset script an action, so that m_nCurAct = 0 points at an existing entry.
  m_script.m_aAction.Add(JAction());
  m_script.m_nCurAct = 0;
  UpdateViewFromData(m_script, 1);
  UpdateTitle();
  SetModified(0);
}

// --- saving -----------------------------------------------------------------------------------

int CFrameScript::SaveTo(const CString& path) {
  if (m_script.SaveFile(path, 0)) return 1;
  MessageBox(L"无法保存文件：\n" + path, L"Zarnek软件", MB_OK | MB_ICONWARNING);
  // A failed write leaves the script marked as modified, and the 0 returned makes the callers stop
  // before they clear that mark.
  m_bModified = 1;
  return 0;
}

// Returns 1 only once the file is written; 0 covers both a cancelled dialog and a failed write.
// OnScriptRundialog relies on this before it hands the file on.
int CFrameScript::ScriptSave() {
  UpdateDataFromView(m_script, 1);
  if (m_sFilePath.IsEmpty()) return ScriptSaveAs();
  if (!SaveTo(m_sFilePath)) return 0;
  AddRecentMenu(m_sFilePath);
  SetModified(0);
  return 1;
}

int CFrameScript::ScriptSaveAs() {
  const CString path = AskPath(FALSE, m_sInitDir, NULL, m_sFilePath);
  if (path.IsEmpty()) return 0;
  UpdateDataFromView(m_script, 1);
  if (!SaveTo(path)) return 0;
  // The name changes only after the write succeeded, so a cancel or a failure leaves the script
  // tied to its former file.
  m_sFilePath = path;
  UpdateTitle();
  AddRecentMenu(path);
  SetModified(0);
  return 1;
}

void CFrameScript::OnScriptSave() { ScriptSave(); }
void CFrameScript::OnScriptSaveAs() { ScriptSaveAs(); }

// The packed copy; the compile path is kept in the script's first reserved text.
void CFrameScript::OnScriptCompile() {
  const CString path = AskPath(FALSE, m_script.m_sReserve1, NULL, m_script.m_sReserve1.IsEmpty() ? m_sFilePath : m_script.m_sReserve1);
  if (path.IsEmpty()) return;
  m_script.m_sReserve1 = path;
  UpdateDataFromView(m_script, 1);
  // The packed copy does not become the open file: m_sFilePath, the recent list and the modified
  // mark are left as they are.
  if (!m_script.SaveEncryptFile(path)) MessageBox(L"无法保存文件：\n" + path, L"Zarnek软件", MB_OK | MB_ICONWARNING);
}

// --- recent files -----------------------------------------------------------------------------

CMenu* CFrameScript::GetRecentMenu() {
  // The submenu is found by position, third entry of the first menu, so rearranging the menu
  // resource breaks it. The result is NULL when the bar or a submenu is absent, and callers then
  // do nothing.
  CMenu* menu = m_wndMenuBar.GetSafeHwnd() ? m_wndMenuBar.GetMenu() : NULL;
  CMenu* file = menu ? menu->GetSubMenu(0) : NULL;
  return file ? file->GetSubMenu(2) : NULL;
}

void CFrameScript::GetRecentFile(CStringArray& list) {
  CMenu* recent = GetRecentMenu();
  if (!recent) return;
  for (int i = 0; i < (int)recent->GetMenuItemCount(); i++) {
    CString text;
    recent->GetMenuString(i, text, MF_BYPOSITION);
    // Adds to what the caller already put in the list. Files that no longer exist and repeats are
    // dropped, as is the placeholder entry, which names no file.
    if (CStringOpr::FindFile(text) && CStringOpr::FindArs(list, text, 1) < 0) list.Add(text);
    // Stops at six entries. With a new path already in the list and six other files in the menu,
    // five are taken and the last one falls out.
    if (list.GetSize() > kRecentMax - 1) break;
  }
}

void CFrameScript::SetRecentFile(CStringArray& list) {
  CMenu* recent = GetRecentMenu();
  if (!recent) return;
  // The placeholder goes into the caller's own list, so the list is no longer empty on return.
  if (list.GetSize() == 0) list.Add(kNone);
  while (recent->GetMenuItemCount() > 0) recent->DeleteMenu(0, MF_BYPOSITION);
  for (int k = 0; k < list.GetSize() && k < kRecentMax; k++)
    recent->AppendMenu(MF_STRING, ID_SCRIPT_RECENT0 + k, list[k]);
}

void CFrameScript::AddRecentMenu(CString path) {
  if (!m_wndMenuBar.GetSafeHwnd()) return;
  CStringArray list;
  // The new path goes in first and GetRecentFile skips its older entry, so reopening the third
  // file moves it to the top.
  list.Add(path);
  GetRecentFile(list);
  SetRecentFile(list);
}

void CFrameScript::SaveRecentFile() {
  CStringArray list;
  GetRecentFile(list);
  CDataFile(SettFile()).SetData(kSection, L"RecentFile", list);
}

void CFrameScript::LoadRecentFile() {
  CStringArray list;
  CDataFile(SettFile()).GetData(kSection, L"RecentFile", list);
  // Stored paths are shown unchecked; missing files drop out when GetRecentFile next collects the
  // menu.
  SetRecentFile(list);
}

void CFrameScript::OnScriptRecent(int nIndex) {
  CMenu* recent = GetRecentMenu();
  if (!recent) return;
  CString path;
  recent->GetMenuString(nIndex, path, MF_BYPOSITION);
  if (!CStringOpr::FindFile(path)) {
    recent->DeleteMenu(nIndex, MF_BYPOSITION);
    return;
  }
  UpdateDataFromView(m_script, 1);
  if (!SaveNoSaveCancel()) return;
  SetFilePath(path);
  SetModified(0);
}

void CFrameScript::OnScriptRecent0() { OnScriptRecent(0); }
void CFrameScript::OnScriptRecent1() { OnScriptRecent(1); }
void CFrameScript::OnScriptRecent2() { OnScriptRecent(2); }
void CFrameScript::OnScriptRecent3() { OnScriptRecent(3); }
void CFrameScript::OnScriptRecent4() { OnScriptRecent(4); }
void CFrameScript::OnScriptRecent5() { OnScriptRecent(5); }

// --- folder view, text form -------------------------------------------------------------------

void CFrameScript::OnScriptExplorer() {
  if (CStringOpr::FindFile(m_sFilePath)) CStringOpr::OpenDirSelectFile(m_sFilePath, 1);
}

void CFrameScript::OnUpdateScriptExplorer(CCmdUI* pCmdUI) {
  CString dir;
  CStringOpr::getPath(m_sFilePath, dir);
  while (!dir.IsEmpty() && (dir.Right(1) == L"\\" || dir.Right(1) == L"/")) dir.Truncate(dir.GetLength() - 1);
  pCmdUI->Enable(!dir.IsEmpty() && CStringOpr::FindFile(dir));
}

// Writes the script to text, resets it and reads it back, all in memory, so the views then show
// what the text form carries.
void CFrameScript::OnScriptPrint() {
  UpdateDataFromView(m_script, 1);
  CString text;
  m_script.SaveString(text);
  m_script.Reset();
  m_script.ReadString(text);
  UpdateViewFromData(m_script, 1);
}
