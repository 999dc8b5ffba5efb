#pragma once
// A list that takes files dropped on it, and the resolution of shortcuts.
#include <afxcmn.h>
#include "kits_export.h"

class KITS_API CFileDropListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CFileDropListCtrl)
 public:
  CFileDropListCtrl() = default;
  ~CFileDropListCtrl() override = default;

  // The target of a shortcut: a name ending in ".lnk" (any case) that is a
  // symbolic link gives the path it leads to; empty when it is no shortcut
  // or leads nowhere.
  static CString ExpandShortcut(CString& strFileName);
};
