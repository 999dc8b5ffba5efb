#pragma once
// Helpers of the parameter grid and dialog tests: variables made in one
// line, a host window, and the grid notifications a user's edit sends.
#include <afxwin.h>

#include <GridBtnCell.h>
#include <GridCtrl.h>
#include <zkwin.h>

#include <ostream>

#include "JVariable.h"
#include "script_frame_test_util.h"

#ifndef ZK_CSTRING_PRINT_TO
#define ZK_CSTRING_PRINT_TO
// Failures show the text, not the pointer.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << ZkToUtf8(s.GetString()) << '"'; }
#endif

namespace editor_params_util {

inline JVariable Var(int type, int stat, int cust, const wchar_t* caption = L"", const wchar_t* value = L"") {
  JVariable v;
  v.m_nType = type;
  v.m_nStat = stat;
  v.m_nCust = cust;
  v.m_sCaption = caption;
  v.m_sName = caption;
  if (type == 0) v.m_dValue = _wtof(value);
  else v.m_sValue = value;
  return v;
}

inline JVariable Num(const wchar_t* caption, double value, int stat = -1, int cust = 0) {
  JVariable v = Var(0, stat, cust, caption);
  v.m_dValue = value;
  return v;
}

// A value list (or group members) of plain values.
inline JVariableArray ValueList(std::initializer_list<const wchar_t*> values, int type = 1) {
  JVariableArray list;
  for (const wchar_t* s : values) list.Add(Var(type, 0, 0, L"", s));
  return list;
}

inline void AddSet(JVariableArray& list, std::initializer_list<const wchar_t*> cells) {
  RowCell row;
  for (const wchar_t* s : cells) {
    sCellText c;
    c.sText = s;
    row.Add(c);
  }
  list.m_cDefault.Add(row);
  list.m_cDefault.nRow = static_cast<int>(list.m_cDefault.GetSize());
  if (list.m_cDefault.nCol < row.GetSize()) list.m_cDefault.nCol = static_cast<int>(row.GetSize());
}

inline CString SetCell(const JVariableArray& list, int r, int c) {
  if (r >= list.m_cDefault.GetSize()) return L"<none>";
  const RowCell& row = list.m_cDefault.GetAt(r);
  return c < row.GetSize() ? row.GetAt(c).sText : CString(L"<none>");
}

// Cell k of the value set of that name.
inline CString SetValueOf(const JVariableArray& list, const wchar_t* name, int k) {
  for (INT_PTR r = 0; r < list.m_cDefault.GetSize(); r++) {
    const RowCell& row = list.m_cDefault.GetAt(r);
    if (row.GetSize() > 0 && row.GetAt(0).sText == name) return k < row.GetSize() ? row.GetAt(k).sText : CString();
  }
  return L"<none>";
}

// The button a click left as a button cell's last clicked one.
// Reached through a member pointer: the cell is not a LastClicked, so no downcast.
struct LastClicked : CGridBtnCellCombo {
  static short CGridBtnCellCombo::*Member() { return &LastClicked::m_sLastCtlClicked; }
};
inline bool SetLastClicked(CGridCtrl* grid, int r, int c, int i) {
  CGridBtnCellCombo* cell = DYNAMIC_DOWNCAST(CGridBtnCellCombo, grid->GetCell(r, c));
  if (!cell) return false;
  cell->*LastClicked::Member() = static_cast<short>(i);
  return true;
}

// An edit ended in a grid cell, as the grid tells its parent.
inline void EndEdit(CWnd* parent, CGridCtrl* grid, int row, int col, const wchar_t* text) {
  grid->SetItemText(row, col, text);
  NM_GRIDVIEW nm{};
  nm.hdr.hwndFrom = grid->GetSafeHwnd();
  nm.hdr.idFrom = static_cast<UINT_PTR>(grid->GetDlgCtrlID());
  nm.hdr.code = static_cast<UINT>(GVN_ENDLABELEDIT);
  nm.iRow = row;
  nm.iColumn = col;
  parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

inline void Click(CWnd* parent, CGridCtrl* grid, int row, int col) {
  NM_GRIDVIEW nm{};
  nm.hdr.hwndFrom = grid->GetSafeHwnd();
  nm.hdr.idFrom = static_cast<UINT_PTR>(grid->GetDlgCtrlID());
  nm.hdr.code = static_cast<UINT>(NM_CLICK);
  nm.iRow = row;
  nm.iColumn = col;
  parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

}  // namespace editor_params_util
