#pragma once
// CAcComOpr: the suite's uses of the host's automation objects from inside
// the host: the "Acad" menu group, the suite's tool bars as host tool bars,
// and the host's support path. Int results: 1 done, 0 not.
#include <afx.h>
#include <afxcoll.h>
#include <oleauto.h>

#include "PravikExport.h"

class JButtonArray;
class CJToolBarParam;

class PRAVIK_API CAcComOpr {
public:
  CAcComOpr() {}
  virtual ~CAcComOpr();

  static void initialize();
  // Deletes the suite's host tool bars; a failure there is printed, not raised.
  static void uninitialize();
  static bool isInitialized();

  // The host's Application object, with a reference for the caller.
  static bool getApplication(IDispatch** out);
  // The menu group named "Acad" (any case), with a reference for the caller.
  static bool getAcadMenuGroup(IDispatch** out);
  // The tool bars of the "Acad" menu group in collection order: names and
  // whether each is shown. 0 without that group.
  static int GetAcadToolbars(CStringArray& names, CDWordArray& visible);
  // Shows exactly the tool bars of that group named in the list (exact
  // names); 0 without the group.
  static int ShowAcadToolbars(const CStringArray& shown);

  static int ADDToolbarButton(CJToolBarParam& all);
  // Makes the host tool bar named after the group's name hold its buttons:
  // stale items go, known ones are updated, new ones go in front.
  static int ADDToolbarButton(JButtonArray& bar);
  // Hides (hideOnly not 0) or deletes the host tool bars the suite defines.
  static void CleanUpToolbars(int hideOnly);
  static void UpdateUserInterfaceForZKMA();
  static void CleanUpUserInterfaceForZKMA();

  // The support path's folders appended to folders.
  static int GetSupportPath(CStringArray& folders);
  // Appends every folder, duplicates included.
  static int AddSupportPath(CStringArray& folders);
  // Appends the folders the path lacks (any case); those appended go to added.
  static int AddSupportPath(CStringArray& folders, CStringArray& added);
  // Replaces the support path by the folders.
  static int SetSupportPath(CStringArray& folders);
};
