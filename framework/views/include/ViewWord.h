#pragma once
// CViewWord: the rich-text document view of the word frame. One rich edit
// control; the frame's commands become character and paragraph formats,
// RTF files loaded and saved, and the output-replacement dictionary. The
// frame's buttons, text-size box, ruler and status panes follow the
// selection. Short fields between red parentheses (the circle command) may
// not grow past three characters: a change that does so is taken back.
#include <afxdlgs.h>
#include <afxext.h>
#include <richmodel.h>

#include "CRulerRichEdit.h"
#include "CorvasetExport.h"
#include "RulerBar.h"

class CMainToolBar;

class CORVASET_API CViewWord : public CView, public CRulerClient {
  DECLARE_DYNCREATE(CViewWord)
 public:
  enum { IDC_RICHEDIT = 50869 };
  // the word frame's bars, by child id
  enum { IDW_TOOLBAR_FILE = 59399, IDW_TOOLBAR_EDIT = 59400, IDW_RULER = 59401, IDW_STATUS = 59393 };
  // commands
  enum {
    ID_WORD_NEW = 32807, ID_WORD_OPEN = 32810, ID_WORD_SAVE = 32813, ID_WORD_UNDO = 32820, ID_WORD_REDO = 32823,
    ID_WORD_CUT = 32847, ID_WORD_COPY = 32849, ID_WORD_PASTE = 32851, ID_WORD_SIZEBOX = 32833,
    ID_WORD_BOLD = 32837, ID_WORD_ITALIC = 32843, ID_WORD_UNDERLINE = 32801, ID_WORD_STRIKEOUT = 32808,
    ID_WORD_SUPERSCRIPT = 32795, ID_WORD_SUBSCRIPT = 32797, ID_WORD_LEFT = 32831, ID_WORD_CENTER = 32839,
    ID_WORD_RIGHT = 32846, ID_WORD_INDENT = 32856, ID_WORD_OUTDENT = 32853, ID_WORD_BULLET = 32834,
    ID_WORD_NUMBER = 32863, ID_WORD_CIRCLE = 32850, ID_WORD_SILVER = 32814, ID_WORD_BLUE = 32811,
    ID_WORD_OUTPUT_REPLACE = 32841, ID_WORD_FACTOR = 32861,
  };
  static constexpr COLORREF kRed = RGB(255, 0, 0);
  static constexpr COLORREF kBlue = RGB(0, 0, 255);
  static constexpr COLORREF kSilver = RGB(192, 192, 192);
  static constexpr COLORREF kAutoColor = 0xFF000000;  // SetCurrentFontColor: the automatic colour

  CViewWord();
  ~CViewWord() override;

  // Slots of the frame's formatting commands.
  virtual void DoFont();
  virtual void DoColor();
  virtual void DoBold();
  virtual void DoItalic();
  virtual void DoUnderline();
  virtual void DoLeftAlign();
  virtual void DoCenterAlign();
  virtual void DoRightAlign();
  virtual void DoIndent();
  virtual void DoOutdent();
  virtual void DoBullet();
  virtual void DoNumberList();
  virtual void DoStrikethrough();
  virtual void DoSuperscript();
  virtual void DoSubscript();
  virtual void WrapChanged() {}

  // 250 twips of black "宋体".
  static CHARFORMAT2 GetDefaultFormat();

  CRulerRichEdit& GetRichEditCtrl() override { return m_wndRichEdit; }
  CMainToolBar* GetToolBarFile() const;
  CMainToolBar* GetToolBarEdit() const;
  CRulerBar* GetRulerBar() const;
  CStatusBar* GetStatusBar() const;
  CHARFORMAT2& GetCharFormatSelection();
  PARAFORMAT2& GetParaFormatSelection() override;
  void SetCharFormat(CHARFORMAT2 cf);
  BOOL SetParaFormat(PARAFORMAT2& pf) override;
  int HasWordWrap() const { return m_bWordWrap; }
  void SetWordWrap(int bWordWrap);
  void SetCurrentFontName(CString strName);
  void SetCurrentFontSize(int nTwips);
  void SetCurrentFontColor(COLORREF color, int bForeground);
  LRESULT OnSetCurrentFontName(WPARAM wParam, LPARAM lParam);   // lParam: LPCTSTR
  LRESULT OnSetCurrentFontSize(WPARAM wParam, LPARAM lParam);   // lParam: points
  LRESULT OnSetCurrentFontColor(WPARAM wParam, LPARAM lParam);  // wParam: foreground flag, lParam: colour
  // Inserts text in a colour (kind 1 red, 5 blue, others black) and face;
  // typing goes on in black "宋体".
  void Replace(CString strText, int nKind, CString strFace);
  void FlashStateBarPane();
  void UpdateToolbarButtons();
  void UpdateEditRect();
  int FixupTabStops(PARAFORMAT& pf);

  CSize GetPaperSize() const override { return m_sizePaper; }
  CRect GetMargins() const override { return m_rectMargin; }
  CWnd* GetRulerClientWnd() override { return this; }

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CRulerRichEdit m_wndRichEdit;
  int m_bInChange = 0;
  CRect m_rectMargin{0, 0, 0, 0};  // twips
  CSize m_sizePaper{12240, 15840};  // twips
  PARAFORMAT2 m_paraformat;
  CHARFORMAT2 m_charformat;
  int m_nLogPixelsX = 96;
  int m_bWordWrap = 1;
  std::shared_ptr<const ZkRichSnapshot> m_lastAccepted;  // the content after the last accepted change
  int m_bWordFrame = 0;  // set by CFrameWord::AddNewView
  double m_dZoom = 1.0;

 protected:
  void ToggleEffect(UINT nButton, DWORD dwMask, DWORD dwEffect, BOOL bUpdateButtons);
  void ToggleColor(UINT nButton, COLORREF color);
  void SetAlignment(UINT nButton, WORD wAlignment);
  void ToggleNumbering(UINT nButton, WORD wNumbering);
  void SizeBoxChanged();
  void KeepAcceptedState();
  BOOL ChangeLeavesLongField(long s, long e, const CString& text);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnEnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnChangeRichedit();
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnFileSave();
  afx_msg void OnEditUndo();
  afx_msg void OnEditRedo();
  afx_msg void OnEditCut();
  afx_msg void OnEditCopy();
  afx_msg void OnEditPaste();
  afx_msg void OnSizeBoxSelChange();
  afx_msg void OnSizeBoxEditChange();
  afx_msg void OnSizeBoxKillFocus();
  afx_msg void OnCircle();
  afx_msg void OnSilver();
  afx_msg void OnBlue();
  afx_msg void OnOutputReplace();
  afx_msg void OnNothing();
  DECLARE_MESSAGE_MAP()
};
