// Class menu entries: script and picture-menu files as buttons of the class
// tool bar's menu file.
#include <afxwin.h>

#include <JButtonParam.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include "JScript.h"

namespace jscript_class_menu {

const wchar_t* const kMenuFile = L"Quennit菜单.mns";
const wchar_t* const kBarName = L"自定义";
const wchar_t* const kFirstGroup = L"用户自定义";

// The path goes between double quotes into a command line and into one
// "|"-separated line of the menu file: a quote would end it and let the rest
// run as further commands, a "|" or a line break would cut the button's line.
bool BreaksButtonText(const CString& path) {
  for (int i = 0; i < path.GetLength(); i++) {
    const wchar_t c = path[i];
    if (c == L'"' || c == L'|' || c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void AddLine(CString& message, const CString& line) {
  if (!message.IsEmpty()) message += L"\n";
  message += line;
}

}  // namespace jscript_class_menu

void JScript::AddQnfMni2ZarnekClassMenu(const CStringArray& paths) {
  using namespace jscript_class_menu;
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString menuFile = base->GetMenuPath() + kMenuFile;
  CJToolBarParam set;
  if (CStringOpr::FindFile(menuFile)) set.LoadToolbarFile(menuFile);

  CString group = kFirstGroup;
  CString message;
  bool handled = false;
  for (INT_PTR i = 0; i < paths.GetSize(); i++) {
    const CString& path = paths[i];
    CPath file(path);
    CString ext = file.GetExtName();
    ext.MakeLower();
    if (ext != L"mni" && ext != L"qnf") {
      CString line;
      line.Format(L"未知文件类型：%s, %s", (LPCWSTR)ext, (LPCWSTR)path);
      AddLine(message, line);
      continue;
    }
    if (BreaksButtonText(path)) {
      AddLine(message, L"路径含有引号、\"|\"或控制字符，已跳过：" + path);
      continue;
    }
    CJButtonParam button;
    button.m_sName = file.GetFileTitle().Left(5);
    button.m_sTip = button.m_sName;
    CString where = file.GetRelativePath(base->m_sRootPath);
    if (where.IsEmpty()) where = path;
    if (ext == L"mni") {
      button.m_sCommand.Format(L"QN_MENU \"%s\" \" \"", (LPCWSTR)where);
      button.m_sOption = button.m_sBitmap = L"PX_MAIN.bmp";
    } else {
      // An unreadable script has shown the reader's message and counts as
      // one without variables.
      JScript script;
      script.ReadFile(path);
      button.m_sCommand.Format(script.m_aVariable.GetSize() == 0 ? L"QN_RUN \"%s\" \" \"" : L"QN_OPEN \"%s\" \" \"",
                               (LPCWSTR)where);
      button.m_sOption = button.m_sBitmap = L"QN_SCRIPT.bmp";
    }
    const int levels = file.GetDirCount();
    if (levels > 1) group = CStringOpr::GetStringByLength(file.GetDir(levels - 1), 8);

    JButtonArray buttons;
    const int at = set.GetToolBarByName(kBarName, group, buttons);
    if (!buttons.SetValueByName(button.m_sName, button)) buttons.Add(button);
    handled = true;
    if (at >= 0) {
      set[at] = buttons;
    } else {
      buttons.m_sGroupName = group;
      buttons.m_sBarName = kBarName;
      buttons.m_sModule = L"Quennit.arx";
      buttons.m_sTip.Format(L"%s - %s", kBarName, (LPCWSTR)group);
      buttons.m_sBitmap = L"QN_MAIN.bmp";
      buttons.m_sShortcut = L"0";
      set.Add(buttons);
    }
  }
  if (!message.IsEmpty()) AfxMessageBox(message, MB_OK);
  if (!handled) return;

  set.SaveToolbarFile(menuFile);
  CJToolBarParam all, bars;
  CJToolBarParam::LoadToolbar(all);
  const int last = all.GetToolBarByName(kBarName, bars, 1);
  base->RunFunction(L"ZKSTD_PLATFORM_REFLASH_ZARNMENU", CStringOpr::TrimZero(last, -1, 1), CString(), CString(),
                    CString(), CString(), CString());
  base->SetResult(CString());
}

void JScript::AddQnfMni2ZarnekClassMenu(CString path) {
  CStringArray paths;
  paths.Add(path);
  AddQnfMni2ZarnekClassMenu(paths);
}
