// The module's dialog templates, registered among its resources.
#include <afxwin.h>
#include <commctrl.h>
#include <wndzk.h>

#include "DlgBatchPlot.h"
#include "DlgBatchRange.h"
#include "DlgQuickLook.h"
#include "DlgTrimDwg.h"

namespace {

// Builds the module's dialog templates and the library's pop-up menu in code and registers them
// under the module's own handle. Each builder returns a finished template, and the constructor of
// VlTemplates gathers them, hides the placeholder frames and registers the results. That
// constructor runs through the static object at the end, during static initialisation. The address
// of this empty function is what tells ZkModuleOf which module to register for.
void Anchor() {}

ZkDlgTemplate TrimDwgTemplate() {
  typedef CDlgTrimDwg D;
  // Sizes are in dialog units, so they scale with the font named here. The rows are packed
  // tightly: the grid's frame starts at 145 and is 119 high, ending at 264, and the next row
  // starts at 265 and ends at 277 of 278.
  ZkDlgTemplate t(D::IDD, L"裁减图纸", 0, 0, 102, 278,
                  DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, L"Tahoma", 8);
  t.PushButton(L"删", D::IDC_DELETE, 1, 2, 11, 11);
  t.ComboBox(D::IDC_TYPE, 13, 1, 75, 247, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL);
  t.PushButton(L"存", D::IDC_SAVE, 89, 2, 11, 11);
  t.GroupBox(L"定义图纸内边框", 392, 0, 14, 101, 88);
  t.Control(L"", D::IDC_PREVIEW, L"Static", SS_BLACKFRAME | WS_VISIBLE, 2, 24, 97, 61);
  t.PushButton(L"矩形", D::IDC_RECT, 4, 87, 45, 12);
  t.PushButton(L"多边形", D::IDC_POLYGON, 53, 87, 45, 12);
  t.LText(L"比例", 384, 0, 105, 16, 8);
  t.EditText(D::IDC_SCALE, 18, 104, 31, 12);
  t.LText(L"角度", 232, 52, 105, 16, 8);
  t.EditText(D::IDC_ANGLE, 70, 104, 31, 12);
  t.LText(L"水平", 385, 0, 119, 16, 8);
  t.EditText(D::IDC_HOR, 18, 117, 31, 12);
  t.LText(L"垂直", 387, 52, 118, 16, 8);
  t.EditText(D::IDC_VER, 70, 117, 31, 12);
  // BS_PUSHLIKE draws the check box as a button that stays pressed while checked, so its state can
  // be read like that of any check box.
  t.Control(L">>", D::IDC_MORE, L"Button", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP | WS_VISIBLE, 1, 131, 32, 12);
  t.PushButton(L"更新", D::IDC_UPDATE, 35, 131, 32, 12);
  t.PushButton(L"裁图", D::IDC_CUT, 69, 131, 32, 12);
  t.Control(L"", D::IDC_GRID_PLACE, L"Static", SS_BLACKFRAME, 1, 145, 99, 119);
  // The controls of this bottom row start disabled, so code has to enable them before they can be
  // used.
  t.PushButton(L"清", D::IDC_CLEAR, 2, 265, 13, 12, WS_DISABLED);
  t.PushButton(L"删", 265, 16, 265, 13, 12, WS_DISABLED);
  t.PushButton(L"上", 267, 30, 265, 13, 12, WS_DISABLED);
  t.PushButton(L"下", 271, 44, 265, 13, 12, WS_DISABLED);
  t.EditText(D::IDC_COUNT, 58, 265, 27, 12, ES_AUTOHSCROLL | WS_DISABLED);
  // Without UDS_SETBUDDYINT the arrows do not write a number into an edit box by themselves.
  t.Control(L"Spin1", 369, UPDOWN_CLASSW, UDS_ARROWKEYS | WS_DISABLED | WS_VISIBLE, 73, 260, 11, 10);
  t.PushButton(L"新", 264, 86, 265, 13, 12, WS_DISABLED);
  return t;
}

ZkDlgTemplate BatchPlotTemplate() {
  typedef CDlgBatchPlot D;
  // The contents keep a margin of 7 on the right: the options group ends at 133 + 321 = 454, as do
  // the grid's frame at 7 + 447 and the last button at 404 + 50, in a width of 461.
  ZkDlgTemplate t(D::IDD, L"批量打印", 0, 0, 461, 312,
                  DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, L"宋体", 9);
  t.GroupBox(L"输出到", D::IDC_OUTPUT_GROUP, 7, 4, 120, 52);
  // WS_GROUP on the first radio button, and not on the next two, makes the three one choice. Keep
  // them adjacent and in this order.
  t.AutoRadioButton(L"打印机(&P)", D::IDC_TO_PLOTTER, 14, 15, 90, 10, WS_GROUP);
  t.AutoRadioButton(L"布局(&L)", D::IDC_TO_LAYOUT, 14, 28, 90, 10);
  t.AutoRadioButton(L"D&WG文件", D::IDC_TO_DWG, 14, 41, 90, 10);
  t.GroupBox(L"输出选项", D::IDC_OPTIONS_GROUP, 133, 4, 321, 84);
  t.LText(L"打印机名称(&M)", D::IDC_DEVICE_LABEL, 140, 17, 60, 8);
  // The height of 120 covers the dropped list, not just the closed box.
  t.ComboBox(D::IDC_DEVICES, 202, 15, 150, 120);
  t.PushButton(L"特性(&R)", D::IDC_PROPERTIES, 392, 14, 55, 14);
  t.LText(L"打印样式表(&G)", D::IDC_STYLE_LABEL, 140, 35, 60, 8);
  t.ComboBox(D::IDC_STYLES, 202, 33, 150, 120);
  t.LText(L"打印份数(&B)", D::IDC_COPIES_LABEL, 358, 35, 45, 8);
  t.EditText(D::IDC_COPIES, 405, 33, 42, 12);
  t.LText(L"文件位置(&O)", D::IDC_FOLDER_LABEL, 140, 53, 60, 8);
  t.PushButton(L"", D::IDC_FOLDER, 202, 51, 150, 14);
  t.LText(L"文件名(&L)", D::IDC_NAME_LABEL, 358, 53, 45, 8);
  t.EditText(D::IDC_FILE_NAME, 405, 51, 42, 12);
  t.AutoCheckBox(L"打印到文件(&F)", D::IDC_PLOT_TO_FILE, 358, 71, 80, 10);
  t.AutoCheckBox(L"出一张图纸(&E)", D::IDC_ONE_SHEET, 270, 71, 80, 10);
  t.Control(L"", D::IDC_GRID_PLACE, L"Static", SS_BLACKFRAME, 7, 94, 447, 190);
  t.PushButton(L"选择(&S)", D::IDC_SELECT, 7, 291, 50, 14);
  t.PushButton(L"文件(&A)", D::IDC_FILES, 62, 291, 50, 14);
  t.PushButton(L"保存(&A)", D::IDC_SAVE, 117, 291, 50, 14);
  t.PushButton(L"读取(&D)", D::IDC_LOAD, 172, 291, 50, 14);
  t.DefPushButton(L"输出(&K)", IDOK, 294, 291, 50, 14);
  t.PushButton(L"关闭(&C)", IDCANCEL, 349, 291, 50, 14);
  t.PushButton(L"帮助(&H)", D::IDC_HELPBTN, 404, 291, 50, 14);
  return t;
}

ZkDlgTemplate BatchRangeTemplate() {
  typedef CDlgBatchRange D;
  ZkDlgTemplate t(D::IDD, L"表格分析过程", 0, 0, 438, 245,
                  DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, L"宋体", 9);
  // This frame marks where the grid goes, ending at 7 + 424 = 431, in line with the right edge of
  // the cancel button at 381 + 50.
  t.Control(L"", D::IDC_GRID_PLACE, L"Static", SS_BLACKFRAME, 7, 7, 424, 208);
  t.ComboBox(D::IDC_ZOOM, 7, 224, 60, 120, CBS_DROPDOWN | WS_VSCROLL);
  t.DefPushButton(L"确 定", IDOK, 326, 224, 50, 14);
  t.PushButton(L"取 消", IDCANCEL, 381, 224, 50, 14);
  return t;
}

ZkDlgTemplate QuickLookTemplate() {
  typedef CDlgQuickLook D;
  ZkDlgTemplate t(D::IDD, L"快速查看图纸", 0, 0, 450, 275,
                  DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, L"Tahoma", 9);
  t.Control(L"", D::IDC_TREE_PLACE, L"Static", SS_BLACKFRAME | WS_BORDER, 1, 12, 146, 245);
  // Unlike the tree's frame beside it, this one stays visible. It ends at 449 by 274 in a dialog
  // of 450 by 275.
  t.Control(L"", D::IDC_PREVIEW, L"Static", SS_BLACKFRAME | WS_BORDER | WS_VISIBLE, 149, 1, 300, 273);
  return t;
}

// Menu 471: the folder tree's pop-up "目录" and the file list's "文件".
ZkMenuTemplate LibraryMenu() {
  auto item = [](const wchar_t* text, UINT id) { return ZkMenuItem{text, id, 0, {}}; };
  const ZkMenuItem separator{L"", 0, MF_SEPARATOR, {}};
  ZkMenuItem folders{L"目录", 0, MF_POPUP, {}};
  // The ids are plain numbers and must match the command ids the views handle.
  folders.sub = {item(L"打开(&O)", 32768),     separator,
                 item(L"新建目录(&N)", 32815), item(L"删除(&D)", 32845),
                 item(L"重命名(&R)", 32821),   separator,
                 item(L"新建标签(&T)", 32777), item(L"删除标签(&M)", 32778),
                 item(L"设置标签(&S)", 32779), separator,
                 item(L"文件入库(&A)", 32819), item(L"图形入库(&N)", 32820)};
  ZkMenuItem files{L"文件", 0, MF_POPUP, {}};
  // 32768 and 32821 also appear in the folder pop-up, so the window that tracks the menu decides
  // what the command acts on.
  files.sub = {item(L"打开(&O)", 32768),   item(L"插入(&E)", 32822), item(L"删除(D)", 32816),
               item(L"替换(&R)", 32823),   item(L"重命名(&M)", 32821), separator,
               item(L"剪切(&I)", 32824),   item(L"复制(&C)", 32825), item(L"粘贴(&P)", 32826)};
  // The order matters: CViewLeft takes its pop-up with GetSubMenu(0), so folders must stay first.
  return ZkMenuTemplate{CDlgQuickLook::IDR_MENU, {folders, files}};
}

struct VlTemplates {
  VlTemplates() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    // Each template is copied, because the elements of an initializer list are const and the
    // styles are changed below.
    for (ZkDlgTemplate t : {TrimDwgTemplate(), BatchPlotTemplate(), BatchRangeTemplate(), QuickLookTemplate()}) {
      // the grids' and the tree's places are frames nobody sees
      for (auto& item : t.items)
        if (item.nID == 391 || item.nID == 217 || (t.nID == CDlgQuickLook::IDD && item.nID == CDlgQuickLook::IDC_TREE_PLACE))
          item.dwStyle &= ~(DWORD)WS_VISIBLE;
      // Registered only after the styles are changed, so the hidden frames are part of what is
      // registered.
      AfxRegisterDialog(self, t);
    }
    AfxRegisterMenu(self, LibraryMenu());
  }
};
// Constructing this object is what performs the registration, so it must stay although nothing
// here reads it.
const VlTemplates g_templates;

}  // namespace
