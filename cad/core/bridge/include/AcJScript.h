#pragma once
// AcJScript: the CAD side of the script language. A running script reaches
// the drawing only through the named functions registered here: each handler
// reads its parameters from the named-function table and answers through its
// results ("1" and the values, or "0"; handlers that only change something
// answer nothing and leave the previous results in place).
#include <afx.h>
#include <afxcoll.h>

#include "PravikExport.h"
#include "acarray.h"
#include "dbmain.h"

class CIntArray;
struct resbuf;

class PRAVIK_API AcJScript {
public:
  AcJScript() {}
  virtual ~AcJScript() {}

  // One built-in: the registered name and its handler.
  struct Builtin {
    const wchar_t* name;
    void (*handler)();
  };
  // The built-ins in the order they are registered.
  static const Builtin* Builtins(int& count);

  // Registers every built-in, replacing what others registered under the
  // same names.
  static void init();
  // Takes this module's entries out of the table as it unloads: a name it
  // had replaced answers with the entry beneath again.
  static void uninit();

  // Appends the drawing's plot, drawing and unit scales, the decimal places
  // and the line width as code lines.
  static void AddOnlyACADScript(CStringArray& lines);
  // A script run that failed, told on the command line: the message, then
  // the run's errors ("Error: ... LINE:n"); the command that ran the script
  // fails with those errors (or, without any, the message) as its reason.
  static void ReportFailedRun(const CString& message, const CString& errors);

  // ---- handlers that do nothing
  static void BulidScriptStart();
  static void BulidScriptEnd();
  static void ScriptReadVar();

  // ---- entity hooks
  static void EntityCreate();
  static void EntityOperation();
  // A DXF group's value as text by value kind (0 real, 1 point, 2 short,
  // 3 text, 5 long; an id of kind 7 as its handle text); empty for the
  // other kinds.
  static CString DxfValueToText(const resbuf& value, int kind);
  // Stores the text into the group's value by value kind, in the group's
  // own storage; kinds -1, 6 and 7 are not set from text (false).
  static bool TextToDxfValue(resbuf& value, int kind, const CString& text);

  // ---- points, selections and frames
  static void GetPoint();
  static void EntitySelectSingle();
  static void ScriptSelect();
  static void EntitySelect2Point();
  static void FrameShow();
  static void FrameHide();

  // ---- system variables, command line and views
  static void GetVar();
  static void SetVar();
  static void Printf();
  static void Command();
  static void SetView();
  static void SetViewRect();
  // Not registered: draws the run's output and exports it as a metafile.
  static void SaveWmfImage();
  // A system variable's value as text by value kind (0 real, 1 point,
  // 2 short, 3 text, 4 entity name, 5 long, 6 chunk, 7 handle). The value
  // is read by its own type; 0 when it cannot be given in that kind.
  static int VarToText(const resbuf& value, int kind, CString& text);

  // ---- entity edits
  static void GetTextWidth();
  static void EntityRotate();
  static void EntityBoolOper();
  static void EntityBoolSlice();
  static void RadiEnt();
  static void UpdateEnt();
  static void EntityGetXData();
  static void EntitySetXData();
  static void EntitySaveAs();

  // ---- blocks and drawing files
  static void BlockMake();
  static void BlockInsert();
  static void BlockExplode();
  static void BlockSetAtt();
  static void BlockGetAtt();
  static void FileNew();
  static void FileOpen();
  static void FileSave();
  static void FileSaveAs();
  static void FileClose();

  // ---- curve queries
  static void CurveInterect();
  static void CurveDistAtPoint();
  static void CurvePointAtDist();
  static void CurveClosestPoint();
  static void CurveEndDist();
  static void CurveBreak();
  static void CurveMerge();

  // ---- script tags on drawn graphics
  // Kind of the first entity found to be script graphics (0 none, 1 tagged
  // itself, 2 tagged by its group, 3 a script entity); key receives it,
  // untouched when there is none.
  static int GetScriptXData(const AcArray<AcDbObjectId>& ids, AcDbObjectId& key);
  // Appends every entity of the list that is script graphics (an entity
  // both tagged and a script entity twice); the kind of the last hit. With
  // firstHit it stops after the first entry that gave a hit.
  static int GetScriptXDataIdArray(const AcArray<AcDbObjectId>& ids, AcArray<AcDbObjectId>& found, int firstHit);
};

// Writes a list of integers as range text: runs of consecutive values as
// "first-last", the pieces joined by ":" ("3-5:9:11-12").
PRAVIK_API void IntArrayToRangeText(CString& text, const CIntArray& values);
