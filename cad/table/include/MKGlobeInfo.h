#pragma once
// CMKGlobeInfo: the table plug-in's one global object. It holds the module's
// folder and language texts, the tables the editor hands back, the editor
// and image-table frame windows (null while they do not exist), and the
// table picker whose results the redraw commands use. The table editor
// arrives later; until then it is reached through one factory the editor's
// item fills (`SetEditors`), and without one the commands that open it do
// nothing.
#include <afxwin.h>

#include "Language.h"
#include "LinkExcelInfo.h"
#include "MorlackeExport.h"
#include "PickCADTable.h"
#include "TableParam.h"

class CTableDlg;
class CFrmTable2ACAD;

// What the commands ask of the table editor. Each call runs with the
// module's resources current; the caller makes AutoCAD's frame active after.
class MORLACKE_API CMKEditors {
 public:
  virtual ~CMKEditors() {}
  // Whether the editor exists with a window.
  virtual int HasEditor() = 0;
  // Before a command puts another table into the editor: an unsaved table
  // there is asked about as at the editor's close; 0 keeps it (Cancel, or a
  // save that did not happen) and the command stops.
  virtual int MayReplaceTable() = 0;
  // MK_OPEN: restores the editor, or creates it with a new 6 x 6 table.
  virtual void OpenEditor() = 0;
  // MK_TABLE: the new-table set-up dialog; on OK its table into the editor.
  virtual void NewTable() = 0;
  // MK_EDIT: the picked table, its link and completeness into the editor.
  virtual void ShowPicked(CTableParam& table, CLinkExcelInfo& link, int complete) = 0;
  // MK_EDIT's first step: the editor minimised while the user picks.
  virtual void MinimiseEditor() = 0;
  // MK_EXCEL and MK_EXCEL_IMPORT: the import dialog; on OK into the editor.
  virtual void ImportExcel() = 0;
  // The editor's grid as a table (0 without an editor).
  virtual int EditorTable(CTableParam& table) = 0;
  // The editor's Excel link (0, link reset, without an editor).
  virtual int EditorLink(CLinkExcelInfo& link) = 0;
  // The editor's complete-table flag (1: the whole table is edited).
  virtual int EditorComplete() = 0;
  // The minimised editor brought back.
  virtual void RestoreEditor() = 0;
  // MK_IMAGE_SELECT: every selected cell becomes an image cell holding a
  // copy of image (CTableDlg::UpdateCellPreviewImage).
  virtual void SetCellImage(const ImageSetup& image) = 0;
  // MK_IMAGE_DRAW: the cells of the grid's selected range, row by row and
  // column by column (0, none, without a selection).
  virtual int SelectedCells(CArray<sCellText, const sCellText&>& cells) = 0;
  // A registered editor window for another module.
  virtual void OpenRegistered(CTableParam& table, CString closeCommand, CString title) = 0;
  // Unload: the editor and frame windows go.
  virtual void Close() = 0;
};

class MORLACKE_API CMKGlobeInfo {
 public:
  CMKGlobeInfo();
  virtual ~CMKGlobeInfo();

  // At the module's start: folders, language texts, the layers and text
  // style of drawn tables among the framework's defaults.
  void Init();
  // At its unload: the editor's and the frame's windows go.
  void Close();
  // The base library's settings folder followed by "Morlacke.ini".
  CString GetSettFile();
  // Opens table in an editor window registered as "TableDialog" under
  // title, for another module to collect (returned table and flag).
  void OpenOKTABLEDlg(CTableParam table, CString closeCommand, CString title);
  // A message text of the module's language file.
  CString Text(const wchar_t* key);

  // The editor's item sets its factory; the object owns it from then on.
  void SetEditors(CMKEditors* editors);
  CMKEditors* Editors() { return m_pEditors; }
  // Puts editors in place and hands the previous factory back to the caller.
  CMKEditors* SwapEditors(CMKEditors* editors) {
    CMKEditors* old = m_pEditors;
    m_pEditors = editors;
    return old;
  }

  CString m_sModulePath;        // the module file's folder, with its separator
  CLanguage m_Language;         // texts from <language folder>\Morlacke\ .
  CTableParam m_cTable;         // the table of the last editor confirmed with OK
  CTableParam m_cRetTable;      // the table of a registered editor confirmed with OK
  int m_bRetTable;              // 1 once such a window was confirmed
  CTableDlg* m_pTableDlg;       // the one modeless editor
  CPickCADTable m_cPickTable;   // the picker and its last results
  CFrmTable2ACAD* m_pFrmTable;  // the image-table frame

 private:
  CMKEditors* m_pEditors;
};

MORLACKE_API CMKGlobeInfo* MKGlobeInfo();

// The documents the module keeps records for (none are stored yet); the
// reactor erases a document's record when it is about to be destroyed.
MORLACKE_API int MKDocRecordCount();
// Whether the module's document reactor is attached to the document manager.
MORLACKE_API int MKDocReactorAttached();
