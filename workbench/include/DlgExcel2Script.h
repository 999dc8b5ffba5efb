#pragma once
// CDlgExcel2Script: a small strip without caption that turns cells of the
// workbook open in Excel into script lines: a comment with the cell's notes
// and a declaration of its value, a new script variable, report lines that
// fill the placeholders of a Word template, or the placeholders themselves
// written into the cells. It works on the program's main window as the
// script editor frame; it stays pinned near the top of the screen.
#include <afxwin.h>

class CDlgExcel2Script : public CDialog {
 public:
  enum { IDD = 241 };
  enum {
    IDC_NOTE1 = 1005,
    IDC_NOTE2 = 1006,
    IDC_EXPRESSION = 1007,
    IDC_PICK1 = 1008,
    IDC_PICK2 = 1009,
    IDC_READ = 1010,
    IDC_UP = 1011,
    IDC_LEFT = 1012,
    IDC_RIGHT = 1013,
    IDC_DOWN = 1014,
    IDC_OFFSET1 = 1015,
    IDC_OFFSET2 = 1016,
    IDC_EXTRACT = 3,
    IDC_COMMIT_CODE = 4,
    IDC_COMMIT_VARIABLE = 5,
    IDC_WORD = 6,
    IDC_SET_NAME = 7,
  };
  // The message of every Excel failure.
  static const wchar_t* const kExcelMessage;
  // What the strip says when no workbook is open to read from.
  static const wchar_t* const kNoWorkbookMessage;
  // The strip's distance from the top of the screen.
  enum { kPinnedTop = 30 };

  explicit CDlgExcel2Script(CWnd* pParent = NULL);
  ~CDlgExcel2Script() override;

  // The strip as a modeless window (the usual way to show it).
  BOOL Create(CWnd* pParent = NULL);

  CString m_sNote1;
  CString m_sNote2;
  CString m_sExpression;
  CComboBox m_cbOffset1;
  CComboBox m_cbOffset2;
  // 1 note 1, 2 note 2, 3 expression: where "(&A)" puts the current cell.
  int m_nFocusField;
  // A modeless strip made with new deletes itself when its window goes.
  BOOL m_bAutoDelete;

  // One cell relative to the selection's first cell: mode 0 the expression
  // ("label=value" or "label=formula"), 1 and 2 the cell's formula text.
  CString ExtractCellText(int nMode, int nRowOffset, int nColOffset);
  // Selects the cell this far from the selection's top-left cell (rows and
  // columns below 1 become 1).
  void SelectExcelCell(int nRowStep, int nColStep);
  // "r,0" or "0, c" of the selection times nSign; selects its bottom-right
  // cell (nSign -1) or its top-left cell (+1).
  CString GetSelectionOffset(int nSign);

  // Where the strip may stand: the rectangle proposed moved so that its top
  // is 30 pixels down (kept above the task bar's top, at least 0) and its
  // right edge stays within the task bar's right edge.
  static CPoint PinnedPosition(const CRect& proposed, const CRect& taskBar);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  afx_msg void OnExtract();
  afx_msg void OnCommitCode();
  afx_msg void OnCommitVariable();
  afx_msg void OnWordLines();
  afx_msg void OnSetExcelName();
  afx_msg void OnPick1();
  afx_msg void OnPick2();
  afx_msg void OnReadCell();
  afx_msg void OnMoveLeft();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnMoveRight();
  afx_msg void OnFocusNote1();
  afx_msg void OnFocusNote2();
  afx_msg void OnFocusExpression();
  afx_msg void OnWindowPosChanging(WINDOWPOS* pPos);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void MoveAndExtract(int nRowStep, int nColStep);
  // Inserts line after the caret's line of the main frame's script view and
  // puts the caret at its start; false when there is no such view.
  bool InsertScriptLine(const CString& line);
  void ShowScriptCaret(bool bInserted);
};
