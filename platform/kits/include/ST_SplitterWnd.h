#pragma once
// A static splitter of two panes, side by side or one above the other,
// whose sides the user may hide and show again, one side of which may be
// divided again by a nested splitter, with ideal pane sizes that respect
// minimum sizes. Its pane sizes and hidden side are kept in the suite's
// settings file under its section ("Panes_<number>").
#include <afxext.h>

#include <map>

#include "kits_export.h"

class KITS_API ST_SplitterWnd : public CSplitterWnd {
  DECLARE_DYNAMIC(ST_SplitterWnd)

 public:
  // nLevel: the splitter's number (its key in the settings file); a nested
  // splitter gets its parent's number plus one.
  explicit ST_SplitterWnd(int nLevel = 0);
  ~ST_SplitterWnd() override;

  // Two panes side by side (bVertical) or one above the other, with views of
  // the two classes, or empty when both are null (SetView or AddSubDivision
  // fill them later).
  BOOL Create(CWnd* pParentWnd, CRuntimeClass* pView1, CRuntimeClass* pView2, CCreateContext* pContext,
              bool bVertical, UINT nID = AFX_IDW_PANE_FIRST);
  // Divides side nSide (0 or 1), an empty pane, by a nested splitter with its
  // own two panes; null when the side is taken or already divided.
  ST_SplitterWnd* AddSubDivision(int nSide, CRuntimeClass* pView1, CRuntimeClass* pView2, CCreateContext* pContext,
                                 bool bVertical);
  // Puts a window into a pane; a window there before is hidden and gets its
  // own id back.
  BOOL SetView(int nRow, int nCol, CWnd* pWnd);
  // Hides a side, or shows it again at the size it had; one side stays shown.
  void ToggleSide(int nSide);
  bool IsSideHidden(int nSide) const;
  // Records the present pane sizes in m_nSize1 and m_nSize2 (while both show).
  void RememberSize();
  // The settings section, given as 8-bit text.
  void SetRegistryKey(const char* lpszKey);
  // The pane sizes and hidden side in the settings file.
  void SetInitialStatus();
  void SaveToRegistry();

  ST_SplitterWnd* GetSubDivision(int nSide) const { return nSide == 0 || nSide == 1 ? m_pSub[nSide] : NULL; }
  bool IsVertical() const { return m_bVertical; }

  CString m_strFile;     // settings file (empty: nothing is kept)
  CString m_strSection;  // settings section, "SplitterWnd" by default
  int m_nLevel;
  int m_nSize1, m_nSize2;        // ideal sizes of the two panes
  int m_nMinSize1, m_nMinSize2;  // below these a pane collapses

 private:
  bool m_bVertical;
  ST_SplitterWnd* m_pSub[2];
  std::map<HWND, UINT> m_idsBefore;  // windows set into panes and their own ids
  void ApplySizes();
  UINT PaneId(int nRow, int nCol) const;
};
