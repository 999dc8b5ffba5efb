#pragma once
// Tool-bar definitions: a button (CJButtonParam), a group of buttons with
// its header (JButtonArray) and a set of groups (CJToolBarParam), read from
// and written to the "*.mns" files of the menu folder.
//
// A file: a header line "***group|bar|module|tip|bitmap|shortcut" starts a
// group (later headers of the same bar may stop early and inherit the rest),
// button lines "name|command|tip|bitmap|option|shortcut" follow, and lines
// "**bar" file the group under other bars instead of its own.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "BasaluneExport.h"

class BASALUNE_API CJButtonParam {
 public:
  CJButtonParam();
  CJButtonParam(CString name, CString tip, CString command, CString option, CString bitmap, CString shortcut,
                int index);
  CJButtonParam(const CJButtonParam& other);
  CJButtonParam& operator=(const CJButtonParam& other);
  virtual ~CJButtonParam();
  // Name, tip, command, option and bitmap; the shortcut is not compared.
  bool operator==(const CJButtonParam& other) const;
  bool operator!=(const CJButtonParam& other) const { return !(*this == other); }

  CString GetString() const;  // name|command|tip|bitmap|option|shortcut
  void SetString(CString text);

  CString m_sName;
  CString m_sTip;
  CString m_sCommand;
  CString m_sOption;
  CString m_sBitmap;
  CString m_sShortcut;
  int m_nIndex;
  int m_bFlag;
  CString m_sSourceFile;
};

class BASALUNE_API JButtonArray : public CArray<CJButtonParam, CJButtonParam&> {
 public:
  JButtonArray();
  JButtonArray(const JButtonArray& other);
  JButtonArray& operator=(const JButtonArray& other);
  ~JButtonArray() override;
  // The buttons only; headers are not compared.
  bool operator==(const JButtonArray& other) const;
  bool operator!=(const JButtonArray& other) const { return !(*this == other); }

  void Reset();
  CString GetString() const;  // the header form "***..."
  // The first six fields (trimmed) become the header; answers the number of
  // fields.
  int GetNameByCString(CString text);
  CJButtonParam GetValueByName(CString name);
  int SetValueByName(CString name, CJButtonParam& button);

  CString m_sGroupName;
  CString m_sBarName;
  CString m_sModule;
  CString m_sTip;
  CString m_sBitmap;
  CString m_sShortcut;
};

class BASALUNE_API CJToolBarParam : public CArray<JButtonArray, JButtonArray&> {
 public:
  CJToolBarParam();
  CJToolBarParam(const CJToolBarParam& other);
  CJToolBarParam& operator=(const CJToolBarParam& other);
  ~CJToolBarParam() override;
  bool operator==(const CJToolBarParam& other) const;
  bool operator!=(const CJToolBarParam& other) const { return !(*this == other); }

  void Reset();
  // Index of the group of that bar and name (copied to group); -1 if none.
  int GetToolBarByName(CString barName, CString groupName, JButtonArray& group);
  // The groups of a bar (first: only the first group of every bar is
  // considered); answers the index of the last one matched, -1 if none.
  int GetToolBarByName(CString barName, CJToolBarParam& set, int first);
  void GetAllGrpName(CJToolBarParam& set);
  void LoadToolbarFile(CString path);
  void SaveToolbarFile(CString path);
  static int LoadToolbar(CJToolBarParam& set);
  // Drops the groups whose module is not in the plug-in list.
  static int GetToolbarByLoadMoudle(CJToolBarParam& set);

  CString m_sText;
};
