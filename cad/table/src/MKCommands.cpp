// The commands of "ZK_MORLACKE". The table editor is reached through the
// global object's factory; without it the commands that open it do nothing
// and those that need it say that it is closed.
#include "MKCommands.h"

#include <afxwin.h>

#include "AcOpr.h"
#include "MKGlobeInfo.h"
#include "MorlackeEntry.h"
#include "aced.h"

namespace {

CMKEditors* Editors() { return MKGlobeInfo()->Editors(); }

bool EditorOpen() { return Editors() && Editors()->HasEditor(); }

// The editor's table is about to be replaced: a changed one is asked about
// first; false when the user keeps it and the command does nothing more.
bool MayReplaceTable() {
  if (!EditorOpen()) return true;
  CMKResource resource;
  return Editors()->MayReplaceTable() != 0;
}

}  // namespace

int MKNeedEditor() {
  if (EditorOpen()) return 1;
  acutPrintf(L"%ls", (LPCWSTR)MKGlobeInfo()->Text(L"IDS_DIALOG_IS_CLOSE"));
  return 0;
}

void MKOpenCommand() {
  if (!Editors()) return;
  {
    CMKResource resource;
    Editors()->OpenEditor();
  }
  MKActivateAcad();
}

void MKTableCommand() {
  if (!Editors() || !MayReplaceTable()) return;
  {
    CMKResource resource;
    Editors()->NewTable();
  }
  MKActivateAcad();
}

void MKEditCommand() {
  if (!MayReplaceTable()) return;
  if (EditorOpen()) Editors()->MinimiseEditor();
  CTableParam table;
  CPickCADTable& picker = MKGlobeInfo()->m_cPickTable;
  if (!picker.PickTable(table)) return;
  if (Editors()) {
    CMKResource resource;
    Editors()->ShowPicked(table, picker.m_cPickLink, picker.m_bCompleteTable);
  }
  MKActivateAcad();
}

void MKExcelImportCommand() {
  if (!Editors() || !MayReplaceTable()) return;
  {
    CMKResource resource;
    Editors()->ImportExcel();
  }
  MKActivateAcad();
  CAcOpr::EnableCAD();
}

void MKExcelExportCommand() {
  if (!MKNeedEditor()) return;
  CTableParam table;
  if (Editors()->EditorTable(table)) {
    table.ReviseParam();
    CPickCADTable::WriteExcelFile(table);
  }
  MKActivateAcad();
}
