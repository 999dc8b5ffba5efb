#pragma once
// An action of a script: its kind, switches, output file and code lines.
#include "JArray.h"

class CORVASET_API JAction {
 public:
  CString m_sName;       // "绘制" after reset
  int m_nKind;           // 0 drawing, 1 report, 2 table, 3 computation, 4 public function, 5 dialog
  int m_bDragEnd;        // 1 after reset
  int m_bDragDraw;
  int m_bEntityDraw;
  int m_b3DView;
  int m_bSpecFile;
  int m_bTimeStamp;
  CString m_sFilePath;
  CString m_sText2;
  int m_bMessage;
  CString m_sMessage;
  CStringArray m_aCode;

  JAction();
  JAction(const JAction& other);
  ~JAction();
  JAction& operator=(const JAction& other);
  // Actions are not compared by content.
  int operator==(const JAction&) const { return 1; }
  int operator!=(const JAction&) const { return 0; }

  void Reset();
  // Version 0; any version >= 0 reads the version-0 layout.
  int ESerialize(CArchive& ar);
};

class CORVASET_API JActionArray : public JArray<JAction> {
 public:
  JActionArray();
  JActionArray(const JActionArray& other);
  virtual ~JActionArray();
  JActionArray& operator=(const JActionArray& other);

  // Views: kinds 0 to 2 have one; buttons: kinds 0 to 3.
  int GetActByView(int view, int extra) const;
  int GetViewByAct(int index, int extra) const;
  int GetActByButton(int button) const;
  int GetButtonByAct(int index) const;
};
