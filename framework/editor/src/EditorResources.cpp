// Templates 245 (parameter dialog) and 246 (variable value dialog) and the
// parameter dialog's context menu, registered under the framework library.
#include "EditorResources.h"

#include <commctrl.h>
#include <wndzk.h>

#include "DlgScriptArVar.h"

// Finds the module from the address of this very function, so the answer is the library that holds
// this code even when another program loads it.
HINSTANCE EditorInstance() { return ZkModuleOf(reinterpret_cast<const void*>(&EditorInstance)); }

// Remembers the current resource handle and switches to this library's for as long as the object
// lives. Scopes may be nested, because each restores the handle it found.
CEditorResourceScope::CEditorResourceScope() : m_saved(AfxGetResourceHandle()) {
  AfxSetResourceHandle(EditorInstance());
}
CEditorResourceScope::~CEditorResourceScope() { AfxSetResourceHandle(m_saved); }

namespace EditorResources {

const DWORD kSizingPopup = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// Describes the parameter dialog in dialog units and registers it. Several controls share the same
// place, so which of them are visible at the start matters as much as where they lie.
void RegisterScriptParam(HINSTANCE module) {
  // The option row lies under its box's caption, the grid and the tab strip
  // below the box.
  ZkDlgTemplate t(IDD_SCRIPT_PARAM, L"输入", 0, 0, 324, 177, kSizingPopup, L"Tahoma", 8);
  t.GroupBox(L"选项", 2037, 2, 0, 320, 24);
  t.PushButton(L"删", 2042, 6, 9, 14, 12);
  // The height of 120 covers the dropped list too; the closed box is only as tall as its text.
  t.ComboBox(2047, 22, 9, 126, 120, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP);
  t.PushButton(L"存", 2040, 150, 9, 14, 12);
  // This link and the check box beside it lie inside the tab strip's area, at 166 in a strip that
  // runs from 162 to 176. They start hidden so that they do not cover it.
  t.Control(L"下载AutoCAD插件", 7008, L"Static", SS_NOTIFY | WS_VISIBLE, 4, 166, 60, 8);
  t.AutoCheckBox(L"替换编辑图形", 2048, 68, 166, 60, 10);
  t.ComboBox(2034, 168, 9, 24, 120, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP);
  t.LText(L"列", 2035, 194, 11, 8, 8);
  t.AutoCheckBox(L"自动", 2038, 204, 10, 28, 10);
  t.PushButton(L"预览(F5) ", 2039, 234, 9, 40, 12);
  t.DefPushButton(L"Quennit", 2036, 276, 9, 44, 12);
  // OK takes exactly the place of the preview button, and Cancel that of the button next to it.
  // Only one pair may be visible at a time.
  t.PushButton(L"确定", IDOK, 234, 9, 40, 12);
  t.PushButton(L"取消", IDCANCEL, 276, 9, 44, 12);
  t.Control(L"", 210, L"Static", SS_BLACKFRAME | WS_VISIBLE, 2, 26, 320, 134);
  t.Control(L"", 2041, L"SysTabControl32", TCS_BUTTONS | TCS_FIXEDWIDTH | TCS_TOOLTIPS | TCS_FOCUSNEVER | WS_VISIBLE, 2, 162, 320,
            14);
  // Hidden at first: the link, the edit-graphic box, the column-pair combo
  // and its label, OK and Cancel, the grid's place.
  for (ZkDlgItem& item : t.items)
    if (item.nID == 7008 || item.nID == 2048 || item.nID == 2034 || item.nID == 2035 || item.nID == IDOK ||
        item.nID == IDCANCEL || item.nID == 210)
      item.dwStyle &= ~WS_VISIBLE;
  AfxRegisterDialog(module, t);
}

void RegisterScriptDefVar(HINSTANCE module) {
  ZkDlgTemplate t(IDD_SCRIPT_DEFVAR, L"输入", 0, 0, 378, 213, kSizingPopup | WS_MAXIMIZEBOX, L"Tahoma", 8);
  t.PushButton(L"从文件导入", 2070, 4, 4, 50, 14);
  t.Control(L"", 2086, L"Button", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 58, 4, 218, 14);
  t.PushButton(L"保存文件", 2071, 280, 4, 44, 14);
  t.AutoCheckBox(L"绑定文件", 2069, 328, 6, 46, 10);
  t.Control(L"", 239, L"Static", SS_BLACKFRAME | WS_VISIBLE, 4, 22, 370, 168);
  t.LText(L"插入行", 2044, 4, 197, 24, 8);
  t.EditText(503, 30, 195, 22, 12, ES_AUTOHSCROLL | ES_NUMBER);
  // UDS_AUTOBUDDY binds an up-down to the control just before it in the dialog. Each one must
  // therefore directly follow its edit field, and inserting a control between them would bind the
  // wrong one.
  const DWORD updown = WS_VISIBLE | UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT;
  t.Control(L"", 505, UPDOWN_CLASSW, updown, 52, 195, 10, 12);
  t.PushButton(L"插入(&I)", 233, 66, 194, 38, 14);
  t.LText(L"行", 2046, 110, 197, 10, 8);
  t.EditText(507, 120, 195, 22, 12, ES_AUTOHSCROLL);
  t.Control(L"", 508, UPDOWN_CLASSW, updown, 142, 195, 10, 12);
  t.LText(L"列", 2045, 156, 197, 10, 8);
  t.EditText(504, 166, 195, 22, 12, ES_AUTOHSCROLL);
  t.Control(L"", 506, UPDOWN_CLASSW, updown, 188, 195, 10, 12);
  t.PushButton(L"设定(&S)", 234, 202, 194, 38, 14);
  t.AutoCheckBox(L"自动预览", 2038, 246, 196, 46, 10);
  t.DefPushButton(L"确定(&O)", IDOK, 296, 194, 38, 14);
  t.PushButton(L"取消(&C)", IDCANCEL, 338, 194, 36, 14);
  // The frame only marks an area of 370 by 168 units and is never meant to be seen itself, so its
  // visible flag is taken off before the template is registered.
  for (ZkDlgItem& item : t.items)
    if (item.nID == 239) item.dwStyle &= ~WS_VISIBLE;
  AfxRegisterDialog(module, t);
}

// A popup menu with the choices 1 to 9 for the number of columns.
void RegisterParamMenu(HINSTANCE module) {
  ZkMenuTemplate menu;
  menu.nID = IDR_MENU_SCRIPTPARAM;
  ZkMenuItem popup;
  popup.strText = L"显示列";
  popup.nID = 0;
  popup.nFlags = MF_POPUP;
  for (int i = 1; i <= 9; i++) {
    ZkMenuItem item;
    item.strText.Format(L"&%d 列", i);
    // The ids run on from the first, so 1 gives ID_SCRIPTPARAM_COL1 and 9 gives that plus 8. These
    // nine ids must stay free and in a row.
    item.nID = static_cast<UINT>(ID_SCRIPTPARAM_COL1 + i - 1);
    item.nFlags = MF_STRING;
    popup.sub.push_back(item);
  }
  // The popup is copied into the menu here, so its nine items have to be in it already.
  menu.items.push_back(popup);
  AfxRegisterMenu(module, menu);
}

}  // namespace EditorResources

// Registers all of the editor's templates under one module, the same one that CEditorResourceScope
// selects. It has to run before any of these dialogs or the menu is loaded.
void EditorRegisterResources() {
  const HINSTANCE module = EditorInstance();
  EditorResources::RegisterScriptParam(module);
  EditorResources::RegisterScriptDefVar(module);
  EditorResources::RegisterParamMenu(module);
  DlgScriptRegisterDialogs(module);
}
