#pragma once
// CFrameScript: the script editor. One tab per action holds its code in a
// script text view; panes show the variables, layers and fonts, the output
// and watch lists and the run's result (drawing, text or table). The CAD
// module derives its own editor and replaces the hooks declared last.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <ExtStatusControlBar.h>
#include <MainToolBar.h>
#include <MenuBar.h>
#include <TabSDIFrameWnd.h>
#include <ViewBar.h>

#include "CorvasetExport.h"
#include "JScript.h"

class CRunJScriptOut;
class CTabView;
class CViewDrawBase;
class CViewFont;
class CViewLayer;
class CViewOutput;
class CViewScript;
class CViewTable;
class CViewVariable;
class CViewWatch;
class CViewWord;

class CORVASET_API CFrameScript : public CTabSDIFrameWnd {
  DECLARE_DYNCREATE(CFrameScript)
 public:
  CFrameScript();
  ~CFrameScript() override;

  enum {
    IDR_FRAME = 129,
    IDR_TOOLBAR = 128,
    IDR_CADBAR = 1068,
    IDC_TABCTRL = 30033,
    IDC_PROGRESS = 30386,
    IDW_MENUBAR = 59398,
    IDW_TOOLBAR = 59399,
    IDW_CADBAR = 59400,
    IDW_STATUSBAR = 59393,
    IDW_DEBUGBAR = 59681,
    IDW_PREVIEWBAR = 59682,
    IDW_QUICKBAR = 59684,
    IDW_TABPREVIEW = 59659,
    IDW_TABDEBUG = 59649,
    IDW_TABQUICK = 59650,
    IDW_VARIABLE = 59651,
    IDW_DRAW = 59652,
    IDW_OUTPUT = 59653,
    IDW_WATCH = 59654,
    IDW_FONT = 59655,
    IDW_LAYER = 59656,
    IDW_TABLE = 59660,
    IDW_WORD = 59661,
  };
  enum {
    ID_SCRIPT_NEW = 32909,
    ID_SCRIPT_OPEN = 32911,
    ID_SCRIPT_SAVE = 33006,
    ID_SCRIPT_SAVEAS = 32913,
    ID_SCRIPT_COMPILE = 43036,
    ID_SCRIPT_EXIT = 32968,
    ID_SCRIPT_UNDO = 32924,
    ID_SCRIPT_REDO = 32926,
    ID_SCRIPT_CUT = 32916,
    ID_SCRIPT_COPY = 32918,
    ID_SCRIPT_PASTE = 32920,
    ID_SCRIPT_CLEAR = 32922,
    ID_SCRIPT_SELECTALL = 32969,
    ID_SCRIPT_FIND = 32970,
    ID_SCRIPT_REPLACE = 32971,
    ID_SCRIPT_ACTIONNEW = 32998,
    ID_SCRIPT_ACTIONEDIT = 32999,
    ID_SCRIPT_ACTIONDEL = 32997,
    ID_SCRIPT_EXECUTE = 32832,
    ID_SCRIPT_REBUILD = 33010,
    ID_SCRIPT_RUNDIALOG = 43056,
    ID_SCRIPT_DEFVALUE = 33011,
    ID_SCRIPT_WATCH = 32840,
    ID_SCRIPT_FINDCALL = 33012,
    ID_SCRIPT_VIEWWATCH = 32845,
    ID_SCRIPT_VIEWVAR = 33007,
    ID_SCRIPT_VIEWOUTPUT = 32842,
    ID_EDIT_TOGGLEBOOKMARK = 33000,
    ID_EDIT_NEXTBOOKMARK = 33001,
    ID_EDIT_PREVBOOKMARK = 33002,
    ID_EDIT_CLEARBOOKMARKS = 33003,
    ID_SCRIPT_DRAWIMAGE = 32852,
    ID_SCRIPT_EDITIMAGE = 32855,
    ID_SCRIPT_CODEIMAGE = 43038,
    ID_SCRIPT_HELP = 32930,
    ID_SCRIPT_WEB = 43039,
    ID_SCRIPT_EXPLORER = 43041,
    ID_SCRIPT_INCLUDE = 33013,
    ID_SCRIPT_PRINT = 32928,
    ID_SCRIPT_RECENT0 = 43043,
    ID_SCRIPT_RECENT5 = 43048,
  };

  // Members, in this order.
  CMenuBar m_wndMenuBar;
  CMainToolBar m_wndToolBar;
  CMainToolBar m_wndCadBar;
  CExtStatusControlBar m_wndStatusBar;
  CProgressCtrl m_wndProgress;
  CViewBar m_barDebug;
  CViewBar m_barPreview;
  CViewBar m_barQuick;
  CTabView* m_pTabPreview;
  CTabView* m_pTabDebug;
  CTabView* m_pTabQuick;
  CViewDrawBase* m_pViewDraw;
  CViewTable* m_pViewTable;
  CViewWord* m_pViewWord;
  CViewOutput* m_pViewOutput;
  CViewWatch* m_pViewWatch;
  CViewVariable* m_pViewVariable;
  CViewFont* m_pViewFont;
  CViewLayer* m_pViewLayer;
  JScript m_script;
  CString m_sFilePath;
  CString m_sInitDir;
  int m_bModified;

  // 1 while a preview run of any editor frame is under way.
  static int s_bPreviewRunning;

  // Restores the frame rpFrame holds, or makes and loads a new one there,
  // then brings it to the top. The pointer is cleared when the window goes,
  // and is null when the window could not be made.
  static void CreateFrame(CFrameScript*& rpFrame, CWnd* pParent);
  // Loads, shows and places the frame object rpFrame holds (a derived
  // frame, say); rpFrame is watched the same way.
  static void LoadInitFrame(CFrameScript*& rpFrame, CWnd* pParent);
  // CreateFrame for a caller that keeps no pointer: a new frame each call
  // (null when it cannot be made).
  static CFrameScript* OpenNewFrame(CWnd* pParent);
  // The caption the title is built on.
  static CString GetCaption();

  void SetFilePath(CString path);
  void SetEditScript(JScript script, CString path);
  // 1 when saved; 0 when cancelled or the file could not be written
  // (reported; the script stays modified).
  int ScriptSaveAs();
  void AddRecentMenu(CString path);
  CMenu* GetRecentMenu();
  void GetRecentFile(CStringArray& list);
  void SetRecentFile(CStringArray& list);
  void SaveRecentFile();
  void LoadRecentFile();
  void OnScriptRecent(int nIndex);

  CViewScript* AddNewView(CString name, CString tip);
  void UpdateViewFromData(JScript& script, int bWithText);
  void UpdateDataFromView(JScript& script, int bWithText);
  void SetModified(int bModified);
  // Asks to save a modified script; 0 when the caller must not go on
  // (cancelled, or the save did not happen).
  int SaveNoSaveCancel();
  void SetPaneText(CString text);
  // 1 when saved; 0 when cancelled or the file could not be written.
  int ScriptSave();
  // The caption with the file path, on every tab.
  void UpdateTitle();

  // The preview run inside the editor; fit 1 fits the drawing to the
  // result, 0 keeps the view where it is.
  void ExecuteScript(int bFit);
  // The drawing run: a drawing action's result goes to the hook OnDrawimage.
  void RunScript();
  // The file named by the first quoted text of the caret's line, resolved
  // against the script's path; empty when the line names none.
  CString GetCallFileAtCaret();
  // The maker's product page ("Frame.ini" [FRAME] "ProductPage", else the
  // maker's address with "/product.php").
  static CString GetProductPage();

  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // Hooks, in this order.
  virtual int OnDrawimage(CRunJScriptOut& out);
  virtual void OnEditimage();
  // The last step of OnDestroy: an owner keeping a pointer to the frame
  // forgets it here. It never deletes the frame.
  virtual void OnCloseFrame();
  virtual void OnCodeImage();
  virtual void AdditionalScript();
  virtual CViewScript* GetViewScript();
  virtual CViewDrawBase* GetNewViewDrawBase();

  afx_msg void OnScriptNew();
  afx_msg void OnScriptOpen();
  afx_msg void OnScriptSave();
  afx_msg void OnScriptSaveAs();
  afx_msg void OnScriptCompile();
  afx_msg void OnScriptRecent0();
  afx_msg void OnScriptRecent1();
  afx_msg void OnScriptRecent2();
  afx_msg void OnScriptRecent3();
  afx_msg void OnScriptRecent4();
  afx_msg void OnScriptRecent5();
  afx_msg void OnScriptExplorer();
  afx_msg void OnUpdateScriptExplorer(CCmdUI* pCmdUI);
  afx_msg void OnScriptPrint();
  afx_msg void OnScriptExit();
  afx_msg void OnScriptUndo();
  afx_msg void OnScriptRedo();
  afx_msg void OnScriptCut();
  afx_msg void OnScriptCopy();
  afx_msg void OnScriptPaste();
  afx_msg void OnScriptClear();
  afx_msg void OnScriptSelectAll();
  afx_msg void OnScriptFind();
  afx_msg void OnScriptReplace();
  afx_msg void OnScriptActionNew();
  afx_msg void OnScriptActionEdit();
  afx_msg void OnScriptActionDel();
  afx_msg void OnScriptViewwatch();
  afx_msg void OnScriptViewVar();
  afx_msg void OnScriptViewoutput();
  afx_msg void OnUpdateScriptViewwatch(CCmdUI* pCmdUI);
  afx_msg void OnUpdateScriptViewVar(CCmdUI* pCmdUI);
  afx_msg void OnUpdateScriptViewoutput(CCmdUI* pCmdUI);
  afx_msg void OnUpdateScriptExecute(CCmdUI* pCmdUI);
  afx_msg void OnUpdateScriptWatch(CCmdUI* pCmdUI);
  afx_msg void OnEditToggleBookmark();
  afx_msg void OnEditGotoNextBookmark();
  afx_msg void OnEditGotoPrevBookmark();
  afx_msg void OnEditClearAllBookmarks();
  afx_msg void OnScriptEditimage();
  afx_msg void OnScriptCodeimage();
  afx_msg void OnScriptExecute();
  afx_msg void OnScriptRebuild();
  afx_msg void OnScriptDrawimage();
  afx_msg void OnScriptWatch();
  afx_msg void OnScriptFindcall();
  afx_msg void OnUpdateScriptFindcall(CCmdUI* pCmdUI);
  afx_msg void OnScriptDefvalue();
  afx_msg void OnScriptInclude();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnScriptHelp();
  afx_msg void OnScriptRundialog();
  afx_msg void OnScriptWeb();

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnClose();
  // The program is to end (its host closes): asked as the frame's own close
  // asks; the window stays for the program to take with it.
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  // Whether the frame may go: a run of its own refuses, a changed script asks.
  int MayClose();
  CViewScript* TabScript(int nIndex) const;
  void ToggleBar(CControlBar* pBar);
  void StartUpFile();
  // Saves to path; on failure says so and keeps the modified state.
  int SaveTo(const CString& path);
  // The script product's help file at a word of its index (empty: its
  // default topic).
  void ShowHelp(const CString& word);
};
