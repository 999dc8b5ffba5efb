#pragma once
// CFrameTable: the table editor window. One table design view per tab, a
// menu bar, the file, edit, rich-text and function bars, a text-size box on
// the edit bar and a zoom box on the file bar. Placement and bar layout are
// kept in "Frame.ini". Plug-ins derive their editor frames from it and load
// them through LoadInitFrame.
#include <afxext.h>
#include <afxwin.h>

#include "CorvasetExport.h"
#include "MainToolBar.h"
#include "MenuBar.h"
#include "TabSDIFrameWnd.h"

class CViewTable;

class CORVASET_API CFrameTable : public CTabSDIFrameWnd {
  DECLARE_DYNCREATE(CFrameTable)
 public:
  CFrameTable();
  ~CFrameTable() override;

  enum {
    IDR_FRAME = 235,
    IDR_FILEBAR = 268, IDR_EDITBAR = 267, IDR_RICHBAR = 1073, IDR_FUNCBAR = 266,
    IDW_MENUBAR = 59398, IDW_FILEBAR = 59399, IDW_EDITBAR = 59400, IDW_FUNCBAR = 59401, IDW_RICHBAR = 59402,
    IDC_TABCTRL = 30033,
    ID_SIZEBOX = 32940, ID_ZOOMBOX = 32958,
    ID_TABLE_NEW = 32932, ID_TABLE_OPEN = 32935, ID_TABLE_SAVEAS = 32973, ID_TABLE_SAVEALL = 33023,
  };
  // The window title; the views look for "Table" in it.
  static CString FrameTitle();

  // Restores the frame rpFrame holds, or makes a CFrameTable there and loads it.
  static void CreateFrame(CFrameTable*& rpFrame, CWnd* pParent);
  // Makes the window of the windowless frame rpFrame holds (a derived
  // frame's object too) with its first tab "1" of 3 x 3. rpFrame is watched
  // and cleared when the window goes, so it must be the owner's own pointer
  // (not a copy that dies first); it is null after a failed load, the frame
  // then being deleted.
  static void LoadInitFrame(CFrameTable*& rpFrame, CWnd* pParent);

  // A new table view as the active tab; null when its window cannot be made.
  CViewTable* AddNewView(CString strTitle, CString strTip);
  // The active tab's table view, null when there is none.
  CViewTable* GetActiveTableView();

  // Before a tab closes: asks about a table changed since it was filled.
  // 0 keeps the tab.
  BOOL OnDeleteActiveView() override;

  // For derived frames; nothing here. OnCloseFrame is the last step of the
  // window's destruction.
  virtual void OnDrawimage();
  virtual void OnEditimage();
  virtual void OnCloseFrame();

  CMenuBar m_wndMenuBar;
  CMainToolBar m_wndToolBarFile;
  CMainToolBar m_wndToolBarEdit;
  CMainToolBar m_wndToolBarRich;
  CMainToolBar m_wndToolBarFunc;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  BOOL CreateBar(CMainToolBar& bar, UINT nBarID, UINT nResource);
  // A box over the button nBoxID of bar: the button made a 60-pixel gap,
  // the box's rectangle that gap moved by the offsets given.
  BOOL CreateBox(CMainToolBar& bar, UINT nBoxID, DWORD dwStyle, int dTop, int dLeft,
                 const wchar_t* const* items, int nItems, const wchar_t* text);

 public:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  // The program is ending (the CAD host closing): every tab whose table
  // changed asks as its own close would; FALSE when one was cancelled.
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnTableNew();
  afx_msg void OnTableOpen();
  afx_msg void OnTableSaveas();
  afx_msg void OnTableSaveall();
  afx_msg void OnViewStyle(UINT nID);
  afx_msg void OnUpdateViewStyles(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
