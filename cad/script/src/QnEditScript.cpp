// Editing drawn scripts: the double click on a script entity, picking a
// script graphic, its temporary copy, and the commands that open a script
// file in the module's frames.
#include "QnEdit.h"

#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "AcEntOpr.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcOpr.h"
#include "DlgScriptParam.h"
#include "FrmACAD.h"
#include "PravikGlobeInfo.h"
#include "QnAsk.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "acedads.h"

namespace qn_edit_script {

const wchar_t kScriptKey[] = L"QuennitXDict";
const wchar_t kRunPathKey[] = L"QuennitXDictRunPath";
const wchar_t kPlaceApp[] = L"QuennitXData";
const wchar_t kCopySuffix[] = L".~~tmp";
const wchar_t kNotScript[] = L"\n不是Quennit脚本图形，请重试！";

// PICKSTYLE 1 (groups are selected whole) while the user selects; the old
// value comes back however the selection ends, Esc and exceptions included.
class PickGroupsWhole {
 public:
  PickGroupsWhole() {
    resbuf rb;
    if (acedGetVar(L"PICKSTYLE", &rb) == RTNORM && rb.restype == RTSHORT) {
      saved_ = rb.resval.rint;
      have_ = true;
    }
    resbuf one;
    one.restype = RTSHORT;
    one.resval.rint = 1;
    one.rbnext = nullptr;
    acedSetVar(L"PICKSTYLE", &one);
  }
  ~PickGroupsWhole() {
    if (!have_) return;
    resbuf rb;
    rb.restype = RTSHORT;
    rb.resval.rint = saved_;
    rb.rbnext = nullptr;
    acedSetVar(L"PICKSTYLE", &rb);
  }
  PickGroupsWhole(const PickGroupsWhole&) = delete;
  PickGroupsWhole& operator=(const PickGroupsWhole&) = delete;

 private:
  short saved_ = 0;
  bool have_ = false;
};

CFrmParam2ACAD* LiveParamFrame() {
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  return frame && frame->GetSafeHwnd() ? frame : NULL;
}

bool IsFolder(const CString& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString WithSeparator(const CString& folder) {
  if (folder.IsEmpty()) return folder;
  const wchar_t last = folder[folder.GetLength() - 1];
  return last == L'\\' || last == L'/' ? folder : folder + L"\\";
}

// The file name a tag's run path ends in, whatever separators it uses.
CString FileNameOf(const CString& runPath) {
  const int cut = runPath.FindOneOf(L"\\/") < 0 ? -1
                                                : (runPath.ReverseFind(L'\\') > runPath.ReverseFind(L'/')
                                                       ? runPath.ReverseFind(L'\\')
                                                       : runPath.ReverseFind(L'/'));
  CString name = runPath.Mid(cut + 1);
  // A drive letter alone ("D:a.qnf") names no folder either.
  const int colon = name.ReverseFind(L':');
  if (colon >= 0) name = name.Mid(colon + 1);
  if (name.IsEmpty() || name == L"." || name == L"..") name = L"Quennit.qnf";
  return name;
}

// "a.qnf", then "a(1).qnf", "a(2).qnf" …
CString Numbered(const CString& name, int n) {
  if (n == 0) return name;
  CString number;
  number.Format(L"(%d)", n);
  const int dot = name.ReverseFind(L'.');
  if (dot <= 0) return name + number;
  return name.Left(dot) + number + name.Mid(dot);
}

// The script of a script entity, at its centre.
int ScriptOfEntity(AcDbObjectId key, JScript& script) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, key, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbJScript3D* scripted = AcDbJScript3D::cast(entity);
  if (!scripted) {
    entity->close();
    return 0;
  }
  script = scripted->GetScript();
  const AcGePoint3d centre = scripted->GetCenter();
  script.m_ptInsert = JPoint3d(centre.x, centre.y, centre.z);
  entity->close();
  return 1;
}

// Puts a drawn graphic's script into the parameter frame in edit mode.
void EditInParamFrame(JScript& script, const CString& path, const AcArray<AcDbObjectId>& ids) {
  ShowParamFrame(acedGetAcadFrame());
  CFrmParam2ACAD* frame = LiveParamFrame();
  if (!frame) return;
  // A second graphic edited under the same path (two script entities, say)
  // must still bring its own script into the dialog.
  CDlgScriptParam* dlg = frame->GetDialog();
  if (dlg && dlg->m_bEditGraphic && dlg->m_sFilePath == path) dlg->m_bEditGraphic = 0;
  frame->SetEditScript(script, path, 1);
  frame->m_ptEditInsert = script.m_ptInsert;
  frame->m_aEditIds = ids;
  frame->m_nEditAct = script.m_nCurAct;
}

}  // namespace qn_edit_script

using namespace qn_edit_script;

CString MakeEditCopy(JScript& script, const CString& runPath) {
  const CString name = FileNameOf(runPath);
  CStringArray folders;
  // A script that calls scripts relative to its own folder is edited there,
  // when that folder is there: a folder named by a drawing is never made.
  if (script.IsNeedFilePath()) {
    CString folder;
    CStringOpr::getPath(runPath, folder);
    if (IsFolder(folder)) folders.Add(WithSeparator(folder));
  }
  const CString library = WithSeparator(STDGlobeInfo()->GetLScripPath());
  if (!library.IsEmpty()) {
    if (!IsFolder(library)) CPath(library, 1).CreateDirectorys();
    folders.Add(library);
  }
  for (INT_PTR f = 0; f < folders.GetSize(); f++) {
    for (int n = 0; n < 1000; n++) {
      const CString copy = folders[f] + Numbered(name, n) + kCopySuffix;
      // Made new, never over a file that is there (a link included).
      HANDLE h = ::CreateFileW(copy, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
      if (h == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) continue;
        break;
      }
      ::CloseHandle(h);
      // The script itself is saved: its save counter then matches the file's,
      // so the frame does not take the copy for one changed elsewhere.
      if (!script.SaveFile(copy, 0)) {
        ::DeleteFileW(copy);
        break;
      }
      CFrameParam::RecordEditCopy(copy, runPath);
      return copy;
    }
  }
  return CString();
}

int PickScriptGraphic(JScript& script, CString& path, AcArray<AcDbObjectId>& ids) {
  for (;;) {
    acutPrintf(L"\n请在图中选择：");
    AcArray<AcDbObjectId> picked;
    {
      PickGroupsWhole whole;
      CAcEntOpr::GetSelIdArray(picked, CString());
    }
    if (picked.isEmpty()) return 0;
    AcDbObjectId key;
    const int kind = AcJScript::GetScriptXData(picked, key);
    if (kind == 3) {
      JScript found;
      if (!ScriptOfEntity(key, found)) {
        acutPrintf(L"%ls", kNotScript);
        continue;
      }
      script = found;
      path.Empty();
      PravikGlobeInfo()->InitDwgSetting();
      ids.setLogicalLength(0);
      ids.append(key);
      return 1;
    }
    if (kind != 1 && kind != 2) return 0;
    // Kind 2: the tags are the group's, not the key entity's.
    AcDbObjectId tagged = key;
    AcDbObjectId group;
    if (kind == 2 && CAcEntOpr::GetGroup(group, key, nullptr, CString()) && !group.isNull()) tagged = group;
    CString text, runPath;
    CAcOpr::GetXDict(tagged, kScriptKey, text);
    CAcOpr::GetXDict(tagged, kRunPathKey, runPath);
    CStringArray placed;
    CAcOpr::GetXdata(tagged, kPlaceApp, placed);
    JScript found;
    if (text.IsEmpty() || !found.ReadString(text, 0)) {
      acutPrintf(L"%ls", kNotScript);
      continue;
    }
    // Where the graphic was placed, after the read: the stored script does
    // not know it.
    if (placed.GetSize() > 0) found.m_ptInsert.SetDataByString(placed[0]);
    const CString copy = MakeEditCopy(found, runPath);
    if (copy.IsEmpty()) {
      acutPrintf(L"\n无法写入临时文件%ls!", static_cast<LPCWSTR>(STDGlobeInfo()->GetLScripPath()));
      return 0;
    }
    found.m_sFilePath = copy;
    ids.setLogicalLength(0);
    if (kind == 2 && tagged != key)
      CAcEntOpr::GetGroupIdArray(ids, tagged);
    else
      ids = picked;
    script = found;
    path = copy;
    PravikGlobeInfo()->InitDwgSetting();
    return 1;
  }
}

void CAcDClickScriptEnt::startEdit(AcDbEntity* pEnt, AcGePoint3d) {
  AcDbJScript3D* scripted = AcDbJScript3D::cast(pEnt);
  if (!scripted) return;
  JScript script = scripted->GetScript();
  const AcGePoint3d centre = scripted->GetCenter();
  script.m_ptInsert = JPoint3d(centre.x, centre.y, centre.z);
  PravikGlobeInfo()->InitDwgSetting();
  AcArray<AcDbObjectId> ids;
  ids.append(scripted->objectId());
  EditInParamFrame(script, CString(), ids);
  qn_ask::ActivateMainFrame();
  if (CFrmParam2ACAD* frame = LiveParamFrame()) frame->ShowWindow(SW_SHOW);
}

void CAcDClickScriptEnt::finishEdit() {}

void QnEditCommand() {
  if (CFrmParam2ACAD* frame = LiveParamFrame()) frame->ShowWindow(SW_HIDE);
  JScript script;
  CString path;
  AcArray<AcDbObjectId> ids;
  if (PickScriptGraphic(script, path, ids)) {
    EditInParamFrame(script, path, ids);
    qn_ask::ActivateMainFrame();
  }
  if (CFrmParam2ACAD* frame = LiveParamFrame()) frame->ShowWindow(SW_SHOW);
}

namespace qn_edit_script {
// The folder trees are not needed for a script opened by name.
void PutTreesAway(CFrameParam* frame) {
  if (frame->m_wndLeftBar.GetSafeHwnd()) {
    if (frame->m_wndLeftBar.IsFloating())
      frame->m_wndLeftBar.DestroyWindow();
    else
      frame->ShowControlBar(&frame->m_wndLeftBar, FALSE, FALSE);
  }
  frame->RecalcLayout();
}
}  // namespace qn_edit_script

void LoadIntoParamFrame(const CString& path) {
  PravikGlobeInfo()->InitDwgSetting();
  ShowParamFrame(acedGetAcadFrame());
  if (CFrmParam2ACAD* frame = LiveParamFrame()) {
    frame->LoadFile(path);
    PutTreesAway(frame);
  }
  qn_ask::ActivateMainFrame();
}

// Asks for a script path remembered under section as QN_OPEN and QN_MODIFY
// do; the resolved path of an existing file, else empty (said so).
CString AskScriptFileFor(const wchar_t* section) {
  const CString root = STDGlobeInfo()->m_sRootPath;
  acutPrintf(L"\n请输入脚本文件路径，可为相对路径[当前运行路径为]%ls:", static_cast<LPCWSTR>(root));
  CString path = QnGlobeInfo()->GetSetting(section, L"sQnfFile");
  qn_ask::AskValue(L"\nQuennitQNF文件路径<\"%s\">:", path);
  QnGlobeInfo()->SetSetting(section, L"sQnfFile", path);
  const CString resolved = qn_ask::Resolve(path, root);
  if (!qn_ask::IsFile(resolved)) {
    acutPrintf(L"找不到文件%ls!", static_cast<LPCWSTR>(resolved));
    return CString();
  }
  return resolved;
}

void QnOpenCommand() {
  const CString path = AskScriptFileFor(L"QN_OPEN");
  if (!path.IsEmpty()) LoadIntoParamFrame(path);
}
