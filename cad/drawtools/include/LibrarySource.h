#pragma once
// What the library drawing commands (RD_LIB_INS, RD_LIB_DEF, RD_LIB_REP)
// read of the drawing library frame. The frame in the module's library
// field implements it; the commands find it there.
#include <afxwin.h>  // the window layer before the ADS names

#include <afxcoll.h>

#include "VellitorExport.h"

class VELLITOR_API CVlLibrarySource {
 public:
  virtual ~CVlLibrarySource();
  // The full paths of the drawings selected in the file list, in list
  // order (the current folder, a backslash, the item's text); FALSE when
  // none is selected.
  virtual BOOL GetChosenDrawings(CStringArray& paths) = 0;
  // The path last selected in the active folder tree (a folder or a file).
  virtual CString GetCurFile() = 0;
  // The active folder tree's current folder.
  virtual CString GetCurFolder() = 0;
  // Re-reads the active folder tree around its selection and the file list.
  virtual void RefreshCurView() = 0;
};

// The library frame when it is open (the field holds it and it has a
// window), else null.
VELLITOR_API CWnd* VlOpenLibFrame();

// The candidates of RD_LIB_INS and RD_LIB_REP: the chosen drawings, else
// the current file; those that do not exist as files are dropped.
VELLITOR_API void VlLibCandidates(CVlLibrarySource* source, CStringArray& paths);
// A name the user gave for a library drawing: FALSE for an empty one, one
// with a separator, ".." or a character a file name cannot hold.
VELLITOR_API BOOL VlIsLibraryName(const CString& name);

// The commands.
void RdLibInsCommand();
void RdLibDefCommand();
void RdLibRepCommand();
