#pragma once
// A cell holding a time, shown as a date or a time and edited in a
// date-time picker.
#include <afxcmn.h>

#include "GridCell.h"

class GORSEL_API CGridCellDateTime : public CGridCell {
  DECLARE_DYNCREATE(CGridCellDateTime)

 public:
  CGridCellDateTime();
  explicit CGridCellDateTime(DWORD dwStyle);
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  // Stores the style, the current time and a centred single-line format.
  void Init(DWORD dwStyle);
  // Style 9 writes the time "%H:%M:%S", style 0 the date "%d/%m/%Y"; other
  // styles leave the text.
  void SetTime(CTime time);
  CTime* GetTime() { return &m_Time; }

  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  CWnd* GetEditWnd() const override { return m_pEditWnd; }

 protected:
  CTime m_Time;
  DWORD m_dwDateStyle;
};

// A cell whose text may hold addresses ("www.", "http:" …): drawn in the
// link colour, the hand cursor over an address, a click opens it.
class GORSEL_API CGridURLCell : public CGridCell {
  DECLARE_DYNCREATE(CGridURLCell)

 public:
  CGridURLCell();
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  void SetAutoLaunchUrl(int bLaunch = TRUE) { m_bAutoLaunch = bLaunch; }
  int GetAutoLaunchUrl() { return m_bAutoLaunch; }

  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  void OnClick(CPoint PointCellRelative) override;
  BOOL OnSetCursor() override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  using CGridCell::GetTipText;
  virtual LPCTSTR GetTipText() { return NULL; }

  // The word under a point relative to the cell, and whether it is an address.
  BOOL OverURL(CPoint& pt, CString& strURL);
  static BOOL HasUrl(CString str);

  struct URLStruct {
    LPCTSTR Prefix;
    unsigned long long Length;
  };
  static HCURSOR g_hLinkCursor;
  static URLStruct g_szURIprefixes[11];

 protected:
  HCURSOR GetHandCursor();

  COLORREF m_LinkColor;
  BOOL m_bAutoLaunch;
  CRect m_DrawnRect;
};
