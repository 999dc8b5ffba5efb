#pragma once
// CAcSysFileOpr: readers and writers of AutoCAD's support files. SHX fonts
// listed and sorted into normal and big fonts, ".lin" linetype files read
// into name and description pairs, ".pgp" command-alias files loaded and
// saved so that every line that is not an alias survives unchanged.
#include <afx.h>
#include <afxcoll.h>

#include "DunmorrowExport.h"
#include "JButtonParam.h"
#include "JStyle.h"

class DUNMORROW_API CAcSysFileOpr {
 public:
  CAcSysFileOpr() = default;
  CAcSysFileOpr(const CAcSysFileOpr&) = default;
  virtual ~CAcSysFileOpr() = default;

  // An empty folder means the suite's SHX folder; the folder ends with a
  // backslash. Always 1 (a missing folder leaves both lists empty).
  static int EnumerateShxFonts(CStringArray& normal, CStringArray& big, CString folder);
  // Appends "Continuous" and then the file's linetypes; 0 when the file
  // cannot be opened.
  static int ReadLineTypeFile(JLayerArray& layers, CString path);
  static int IsValidSimCmdString(CString line);
  static int IsValidSimCmdString(CJButtonParam& button);
  static int GetCmdAndSimCmd(CString line, CString& command, CString& alias);
  static int LoadPgpFile(JButtonArray& buttons, CString path);
  static int SavePgpFile(JButtonArray& buttons, CString path);
};
