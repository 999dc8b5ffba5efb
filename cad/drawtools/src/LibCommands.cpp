// The library drawing commands: library drawings inserted into the current
// drawing one drag each (RD_LIB_INS), and selected entities stored as a new
// library drawing (RD_LIB_DEF) or over a chosen one (RD_LIB_REP).
#include "LibrarySource.h"

#include <sys/stat.h>

#include "AcBlockOpr.h"
#include "AcDragOpr.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "GlobeInfo.h"
#include "LibFiles.h"
#include "VellitorEntry.h"
#include "WndOpr.h"
#include "acdocman.h"
#include "axlock.h"
#include "dbtrans.h"
#include "dbents.h"

namespace {

const wchar_t kFrameClosed[] = L"命令窗口已经关闭！";
const wchar_t kCaption[] = L"图库";
const wchar_t kNoFolder[] = L"请先在图库目录树中选择保存图形的文件夹！";

bool FileExists(const CString& path) {
  const DWORD attr = GetFileAttributesW(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

CVlLibrarySource* SourceOf(CWnd* frame) { return dynamic_cast<CVlLibrarySource*>(frame); }

// The library-open check: the frame, or null after the message.
CWnd* CheckLibFrame() {
  CWnd* frame = VlOpenLibFrame();
  if (!frame || !SourceOf(frame)) {
    AfxMessageBox(kFrameClosed, MB_OK);
    return nullptr;
  }
  return frame;
}

void ShowAgain(CWnd* frame) {
  CWndOpr::ShowDialog(frame);
  if (frame->IsIconic())
    frame->ShowWindow(SW_RESTORE);
  else if (!frame->IsWindowVisible())
    frame->ShowWindow(SW_SHOW);
}

bool HasDocument() { return acDocManager && acDocManager->curDocument(); }

// The file's title: its name without folder and extension.
CString TitleOf(const CString& path) {
  const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  CString name = path.Mid(slash + 1);
  const int dot = name.ReverseFind(L'.');
  return dot > 0 ? name.Left(dot) : name;
}

// One library drawing into the working database, dragged into place; a
// cancelled drag undoes its insertion.
void InsertOne(const CString& file) {
  AcTransactionManager* tm = acdbTransactionManager;
  tm->startTransaction();
  AcAxDocLock lock;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectIdArray added = PravikInsertDwgPieces(file, db);
  CAcOpr::EnableCAD();
  AcGePoint3d base = AcGePoint3d::kOrigin;
  const int result = CAcDragOpr::Draggen(L"\n请选择位置：", added, base);
  if (result == RTNORM)
    tm->endTransaction();
  else
    tm->abortTransaction();
}

// Asks a name until it is one a library drawing can carry; false when the
// user gives none.
bool AskName(const wchar_t* prompt, CString& name) {
  for (;;) {
    wchar_t answer[512] = {0};
    if (acedGetString(0, prompt, answer, 512) != RTNORM) return false;
    name = answer;
    if (VlIsLibraryName(name)) return true;
    acutPrintf(L"\n名称无效：不能为空，不能含有 \\ / : * ? \" < > | 或 ..，请重新输入。");
  }
}

void DefineOrReplace(int mode) {
  if (!HasDocument()) return;
  CWnd* frame = CheckLibFrame();
  if (!frame) return;
  CString target;
  CString name;
  if (mode == 1) {
    CStringArray candidates;
    VlLibCandidates(SourceOf(frame), candidates);
    if (candidates.GetSize() == 0) {
      frame->MessageBox(L"请选择需要替换的图形", kCaption, MB_OK);
      return;
    }
    // the first candidate is overwritten; the block takes its title
    target = candidates[0];
    name = TitleOf(target);
  } else if (SourceOf(frame)->GetCurFolder().IsEmpty()) {
    // without a folder the drawing would land at the root of the file system
    frame->MessageBox(kNoFolder, kCaption, MB_OK);
    return;
  }
  frame->ShowWindow(SW_HIDE);
  bool written = true;
  AcDbObjectIdArray ids;
  CAcEntOpr::GetSelIdArray(ids, L"");
  if (ids.length() == 0) written = false;
  if (written && mode == 0 && !AskName(L"\n请输入名称:", name)) written = false;
  if (written) {
    frame = VlOpenLibFrame();
    if (!frame || !SourceOf(frame)) {
      AfxMessageBox(kFrameClosed, MB_OK);
      return;
    }
    if (mode == 0) {
      const CString folder = SourceOf(frame)->GetCurFolder();
      if (folder.IsEmpty()) {  // the tree lost its selection meanwhile
        AfxMessageBox(kNoFolder, MB_OK);
        written = false;
      }
      target.Format(L"%s\\%s.dwg", (LPCWSTR)folder, (LPCWSTR)name);
      while (written && FileExists(target)) {
        const int answer = AfxMessageBox(L"已有同名文件存在,是否覆盖?", MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDYES) break;
        if (answer == IDNO && AskName(L"\n请输入块名:", name))
          target.Format(L"%s\\%s.dwg", (LPCWSTR)folder, (LPCWSTR)name);
        else
          written = false;
      }
    }
  }
  ads_point picked;
  if (written && acedGetPoint(NULL, L"\n请输入插入点:", picked) != RTNORM) written = false;
  if (written) {
    AcDbDatabase* current = acdbHostApplicationServices()->workingDatabase();
    AcDbDatabase* made = nullptr;
    if (current->wblock(made, ids, AcGePoint3d(picked[0], picked[1], picked[2])) == Acad::eOk && made) {
      AcDbObjectId block;
      if (current->insert(block, name, made, true) != Acad::eOk) {
        AfxMessageBox(L"做块不成功，请查看所选择的实体！", MB_OK);
        written = false;
      }
      CAcOpr::MakeThumbnail(made);
      CAcOpr::SaveDatabase(made, target, 0);
      delete made;
    }
  }
  frame = CheckLibFrame();
  if (!frame) return;
  ShowAgain(frame);
  if (written && !name.IsEmpty()) SourceOf(frame)->RefreshCurView();
}

}  // namespace

CVlLibrarySource::~CVlLibrarySource() {}

CWnd* VlOpenLibFrame() {
  CWnd* frame = VlWindow(kVlLibFrame);
  return frame && frame->GetSafeHwnd() ? frame : nullptr;
}

void VlLibCandidates(CVlLibrarySource* source, CStringArray& paths) {
  paths.RemoveAll();
  if (!source) return;
  if (!source->GetChosenDrawings(paths) || paths.GetSize() == 0) {
    paths.RemoveAll();
    paths.Add(source->GetCurFile());
  }
  for (INT_PTR i = paths.GetSize() - 1; i >= 0; i--)
    if (!FileExists(paths[i])) paths.RemoveAt(i);
}

BOOL VlIsLibraryName(const CString& name) { return CLibFiles::IsPlainName(name); }

void RdLibInsCommand() {
  if (!HasDocument()) return;
  CWnd* frame = CheckLibFrame();
  if (!frame) return;
  CStringArray candidates;
  VlLibCandidates(SourceOf(frame), candidates);
  if (candidates.GetSize() == 0) {
    frame->MessageBox(L"请选择图形文件再插入！", kCaption, MB_OK);
    return;
  }
  frame->ShowWindow(SW_MINIMIZE);
  for (INT_PTR i = 0; i < candidates.GetSize(); i++) InsertOne(candidates[i]);
  if ((frame = CheckLibFrame())) ShowAgain(frame);
}

void RdLibDefCommand() { DefineOrReplace(0); }

void RdLibRepCommand() { DefineOrReplace(1); }
