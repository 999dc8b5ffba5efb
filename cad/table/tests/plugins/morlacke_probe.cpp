// Test plug-in beside the table plug-in in the host (it links the module
// and so shares its one global object). ZKMKPROBE prints the commands of
// "ZK_MORLACKE" with their flags and whether the document reactor is there;
// ZKMKDRAW asks for a table file and a base point and draws the table as the
// jig's last step does; ZKMKPICK picks a table as MK_EDIT does and prints
// what the picker found. ZKMKSHOW puts a table file into the editor,
// ZKMKSELECT selects its first cell and ZKMKCELL prints that cell's kind and
// image; ZKMKCIRCLE adds a circle. ZKMKTYPE clicks the editor's first cell
// and types the text it asks for, then clicks the cell below, as a user
// would; ZKMKTEXT prints that
// cell's text ("editor: none" without an editor).
#include <afxwin.h>  // the window layer first: the ADS headers define X, Y and Z
#include <wndzk.h>

#include <string>

#include "DrawCADTable.h"
#include "MKGlobeInfo.h"
#include "TableDlg.h"
#include "GridCtrl.h"
#include "AcEntAdd.h"
#include "dbents.h"
#include "aced.h"
#include "acedads.h"
#include "arxHeaders.h"

namespace {

void Probe() {
  std::wstring names;
  AcEdCommandIterator* it = acedRegCmds->iterator();
  for (; !it->done(); it->next())
    if (std::wstring(it->commandGroup()) == L"ZK_MORLACKE")
      names += (names.empty() ? L"" : L",") + std::wstring(it->command()->globalName()) + L"/" +
               std::to_wstring(it->command()->commandFlags());
  delete it;
  acutPrintf(L"\nmorlacke commands: %ls", names.c_str());
  acutPrintf(L"\nmorlacke reactor: %d records: %d", MKDocReactorAttached(), MKDocRecordCount());
}

void Draw() {
  wchar_t path[1024] = {0};
  if (acedGetString(1, L"\nTable file: ", path, 1024) != RTNORM) return;
  ads_point base;
  if (acedGetPoint(NULL, L"\nBase point: ", base) != RTNORM) return;
  CTableParam table;
  if (!table.LoadFile(path)) {
    acutPrintf(L"\ntable not read");
    return;
  }
  CDrawCADTable drawer;
  drawer.InitLayerAndScale(nullptr);
  const AcDbObjectIdArray ids = drawer.DrawTable(AcGePoint3d(base[0], base[1], base[2]), table, nullptr, 0, 0);
  acutPrintf(L"\ndrawn: %d", ids.length());
}

void Pick() {
  CTableParam table;
  CPickCADTable& picker = MKGlobeInfo()->m_cPickTable;
  if (!picker.PickTable(table)) {
    acutPrintf(L"\npicked: none");
    return;
  }
  acutPrintf(L"\npicked: %d x %d complete %d corner %g,%g", table.nRow, table.nCol, picker.m_bCompleteTable,
             picker.m_ptTopLeft.x, picker.m_ptTopLeft.y);
  for (INT_PTR i = 0; i < table.arRowHeight.GetSize(); i++) acutPrintf(L"\nheight %g", table.arRowHeight[i]);
  for (INT_PTR i = 0; i < table.arColWidth.GetSize(); i++) acutPrintf(L"\nwidth %g", table.arColWidth[i]);
  for (INT_PTR i = 0; i < table.arHorUnion.GetSize(); i++)
    acutPrintf(L"\nhor %d %d %d", table.arHorUnion[i].nPlace, table.arHorUnion[i].nStart, table.arHorUnion[i].nEnd);
  for (INT_PTR i = 0; i < table.arVerUnion.GetSize(); i++)
    acutPrintf(L"\nver %d %d %d", table.arVerUnion[i].nPlace, table.arVerUnion[i].nStart, table.arVerUnion[i].nEnd);
  for (INT_PTR r = 0; r < table.GetSize(); r++)
    for (INT_PTR c = 0; c < table[r].GetSize(); c++) {
      const sCellText& cell = table[r][c];
      CString text = cell.sText;
      text.Replace(L"\r\n", L"|");
      acutPrintf(L"\ncell %d %d kind %d [%ls] h %g align %d %d", (int)r, (int)c, cell.nKind, (LPCWSTR)text,
                 cell.dTextHeight, cell.m_nHAlign, cell.m_nVAlign);
    }
  acutPrintf(L"\nlink: [%ls]", (LPCWSTR)picker.m_cPickLink.SaveString());
}

void Show() {
  wchar_t path[1024] = {0};
  if (acedGetString(1, L"\nTable file: ", path, 1024) != RTNORM) return;
  CTableParam table;
  if (!table.LoadFile(path)) return;
  MKEditorShow(table, nullptr, CTableDlg::SOURCE_FILE, 1);
}

void Select() {
  CTableDlg* dlg = MKEditor();
  if (!dlg || !dlg->m_pGridCtrl) return;
  CGridCtrl* grid = dlg->m_pGridCtrl;
  const int r = grid->GetFixedRowCount(), c = grid->GetFixedColumnCount();
  grid->SetSelectedRange(r, c, r, c, TRUE, TRUE);
}

void Cell() {
  CTableDlg* dlg = MKEditor();
  if (!dlg) return;
  CTableParam selected;
  dlg->UpdateDataFromSelectView(selected);
  if (selected.GetSize() < 1 || selected[0].GetSize() < 1) return;
  const sCellText& cell = selected[0][0];
  acutPrintf(L"\ncell kind %d image %ls bytes %d", cell.nKind, (LPCWSTR)cell.m_sName,
             cell.m_aBytes.GetSize() > 0 ? 1 : 0);
}

void Type() {
  wchar_t text[256] = {0};
  if (acedGetString(1, L"\nText: ", text, 256) != RTNORM) return;
  CTableDlg* dlg = MKEditor();
  if (!dlg || !dlg->m_pGridCtrl) return;
  CGridCtrl* grid = dlg->m_pGridCtrl;
  CRect rc;
  if (!grid->GetCellRect(grid->GetFixedRowCount(), grid->GetFixedColumnCount(), &rc)) return;
  ZkClick(grid->GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
  ZkTypeText(text);
  ZkPumpMessages();
  // a click on the cell below ends the typing there
  if (grid->GetCellRect(grid->GetFixedRowCount() + 1, grid->GetFixedColumnCount(), &rc))
    ZkClick(grid->GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
  ZkPumpMessages();
}

void Text() {
  CTableDlg* dlg = MKEditor();
  if (!dlg || !dlg->m_pGridCtrl) {
    acutPrintf(L"\neditor: none");
    return;
  }
  CGridCtrl* grid = dlg->m_pGridCtrl;
  acutPrintf(L"\neditor: [%ls]",
             (LPCWSTR)grid->GetItemText(grid->GetFixedRowCount(), grid->GetFixedColumnCount()));
}

void Circle() {
  ads_point centre;
  double radius = 0;
  if (acedGetPoint(NULL, L"\nCentre: ", centre) != RTNORM) return;
  if (acedGetReal(L"\nRadius: ", &radius) != RTNORM) return;
  CAcEntAdd::AddEntity(new AcDbCircle(AcGePoint3d(centre[0], centre[1], centre[2]), AcGeVector3d::kZAxis, radius),
                       nullptr, 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKPROBE", L"ZKMKPROBE", ACRX_CMD_MODAL, Probe);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKDRAW", L"ZKMKDRAW", ACRX_CMD_MODAL, Draw);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKPICK", L"ZKMKPICK", ACRX_CMD_MODAL, Pick);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKSHOW", L"ZKMKSHOW", ACRX_CMD_MODAL, Show);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKSELECT", L"ZKMKSELECT", ACRX_CMD_MODAL, Select);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKCELL", L"ZKMKCELL", ACRX_CMD_MODAL, Cell);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKCIRCLE", L"ZKMKCIRCLE", ACRX_CMD_MODAL, Circle);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKTYPE", L"ZKMKTYPE", ACRX_CMD_MODAL, Type);
      acedRegCmds->addCommand(L"ZK_MORLACKE_PROBE", L"ZKMKTEXT", L"ZKMKTEXT", ACRX_CMD_MODAL, Text);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(L"ZK_MORLACKE_PROBE");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
