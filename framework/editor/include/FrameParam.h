#pragma once
// CFrameParam: the parameter and run frame. Labelled folder trees on the
// left, the parameter dialog in a view on the right, the result tabs in the
// middle, two tool bars and a status bar with a progress bar. The dialog
// runs the scripts; a run meant for drawing ends in the hook OnRunScript,
// which here hands the script to the CAD program from outside it.
// The CAD module derives its own run frame and replaces the eight hooks
// (declared last, in this order).
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <ExtStatusControlBar.h>
#include <MainToolBar.h>
#include <ViewBar.h>

#include "CorvasetExport.h"

class CDlgScriptParam;
class CRunJScriptOut;
class CTabView;
class CViewDirTree;
class CViewDrawBase;
class CWndSliderView;
class JScript;

// The view that embeds the parameter dialog, told by the folder trees when
// their selection changes or an item is opened.
class CORVASET_API CViewParams : public CView {
  DECLARE_DYNCREATE(CViewParams)
 public:
  CViewParams();
  ~CViewParams() override;

  // Destroys and deletes the dialog held so far, then keeps pDlg.
  void SetDialog(CDlgScriptParam* pDlg);
  CDlgScriptParam* GetDialog() const { return m_pDlg; }
  // The dialog over the whole client area.
  void SizeView();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // A folder tree's notification (see the frame).
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

 protected:
  CDlgScriptParam* m_pDlg;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class CORVASET_API CFrameParam : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameParam)
 public:
  CFrameParam();
  ~CFrameParam() override;

  enum {
    IDR_FRAME = 129,
    IDR_TOOLBAR = 201,
    IDR_PICTUREBAR = 1076,
    IDW_TOOLBAR = 59399,
    IDW_PICTUREBAR = 59400,
    IDW_LEFTBAR = 59681,
    IDW_RIGHTBAR = 59682,
    IDC_PROGRESS = 30386,
    IDW_SLIDER = 59659,
    IDW_TABVIEW = 59660,
    IDW_PARAMVIEW = 59661,
    IDW_FIRSTVIEW = 59668,  // the preview and the result views from here up
  };
  enum {
    ID_SCRIPTPARAM_EXPLORER = 43015,
    ID_SCRIPTPARAM_REFLASH = 43016,
    ID_SCRIPTPARAM_OPEN = 43017,
    ID_SCRIPTPARAM_PROP = 43018,
    ID_SCRIPTPARAM_TREE = 43019,
    ID_SCRIPTPARAM_PREVIEW = 43021,
    ID_SCRIPTPARAM_HELP = 43022,
    ID_SCRIPTPARAM_NEWLABEL = 43027,
    ID_SCRIPTPARAM_DELLABEL = 43028,
    ID_SCRIPTPARAM_SETLABEL = 43029,
    ID_SCRIPTPARAM_WIZARD = 43031,
    ID_SCRIPTPARAM_IMGIM = 43033,
    ID_SCRIPTPARAM_IMGEX = 43034,
    ID_SCRIPTPARAM_IMGNULL = 43035,
    ID_SCRIPT_WEB = 43039,
    ID_SCRIPTPARAM_ADDMENU = 43049,
    ID_SCRIPTPARAM_BATCHADDMENU = 43053,
    ID_SCRIPTPARAM_MNIMENU = 43054,
    ID_SCRIPTPARAM_DIRADDMENU = 43055,
  };

  // Members, in this order.
  CWndSliderView* m_pSliderView;
  CExtStatusControlBar m_wndStatusBar;
  CProgressCtrl m_wndProgress;
  CViewParams* m_pViewParams;
  CViewBar m_wndLeftBar;
  CViewBar m_wndRightBar;
  CTabView* m_pTabView;
  CMainToolBar m_wndPictureBar;
  CMainToolBar m_wndToolBar;

  // Restores the frame rpFrame holds, or makes and loads a new one there.
  // The pointer is cleared when the window goes, and is null when the
  // window could not be made.
  static void CreateFrame(CFrameParam*& rpFrame, CWnd* pParent);
  // Loads the frame object rpFrame holds (a derived frame of the CAD
  // module, say); rpFrame is watched the same way.
  static void LoadInitFrame(CFrameParam*& rpFrame, CWnd* pParent);
  // A new frame nobody keeps a pointer to (null when it cannot be made).
  static CFrameParam* OpenNewFrame(CWnd* pParent);

  // The caption for a script path; the path also becomes the active tree's
  // current path.
  void SetTitle(CString path);
  void SetEditScript(JScript& script, CString path, int bEditGraphic);
  void LoadFile(CString path);
  // A script handed over by an opener: read into the dialog at the action of
  // the button number, shown, and the folder trees put away.
  void ShowGivenScript(CString path, int nButton);
  // Runs the dialog's script for drawing.
  void RunScript();
  // Hands a drawing run to the CAD program from outside it: 1 when it went.
  static int RunScriptOutExeMethods(CRunJScriptOut& out);
  CViewDirTree* GetViewLeft() const;
  CDlgScriptParam* GetDialog() const;
  void OpenScriptStore();
  // The product title the caption starts with.
  static CString GetProductTitle();

  // Labels of folder trees.
  int SetLeftView(CString title, CString root, int bNewLabel);
  void InitLabel();
  void SaveSliderState();

  // The current file of the picture tools: the tree's script or menu file,
  // else the dialog's file when it exists, else the tree's path.
  CString GetCurSelectFilePath();
  // Temporary copies of drawn scripts made for editing: each one made is
  // recorded with the run path its graphic names, and the frame deletes
  // (when it is destroyed) only a recorded copy.
  static void RecordEditCopy(CString copy, CString runPath);
  // 1 and the run path when copy is a recorded copy, else 0.
  static int GetEditCopyRunPath(CString copy, CString& runPath);
  // Builds and opens the index picture menu of a folder (needs no frame).
  static void BulidMniMenu();

  CDocument* GetActiveDocument() override;
  CFrameWnd* GetActiveFrame() override;
  void ActivateFrame(int nCmdShow = -1) override;
  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Hooks, in this order.
  virtual int OnRunScript(CRunJScriptOut& out);
  virtual void EditScriptByFrameScript();
  // The last step of OnDestroy: an owner keeping a pointer to the frame
  // forgets it here. It never deletes the frame.
  virtual void OnCloseFrame();
  virtual CViewDrawBase* GetNewViewDrawBase();
  virtual void AdditionalScript();
  virtual void OnImportPreview();
  virtual int EnableImportPreview();
  virtual void OnWizardPreview();

  afx_msg void OnScriptparamOpen();
  afx_msg void OnScriptparamExplorer();
  afx_msg void OnScriptparamReflash();
  afx_msg void OnNewLabel();
  afx_msg void OnDelLabel();
  afx_msg void OnSetLabel();
  afx_msg void OnScriptparamProp();
  afx_msg void OnScriptparamTree();
  afx_msg void OnUpdateScriptparamTree(CCmdUI* pCmdUI);
  afx_msg void OnScriptparamPreview();
  afx_msg void OnUpdateScriptparamPreview(CCmdUI* pCmdUI);
  afx_msg void OnScriptWeb();
  afx_msg void OnUpdateScriptWeb(CCmdUI* pCmdUI);
  afx_msg void OnScriptparamHelp();
  afx_msg void OnScriptparamImgim();
  afx_msg void OnUpdateScriptparamImgim(CCmdUI* pCmdUI);
  afx_msg void OnScriptparamImgex();
  afx_msg void OnScriptparamImgnull();
  afx_msg void OnScriptparamWizard();
  afx_msg void OnScriptparamAddmenu();
  afx_msg void OnScriptparamBatchaddmenu();
  afx_msg void OnScriptparamDiraddmenu();
  afx_msg void OnScriptparamMnimenu();
  afx_msg void OnUpdateScriptparamMnimenu(CCmdUI* pCmdUI);

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg LRESULT OnAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  static int LoadInit(CFrameParam* pFrame, CWnd* pParent);
  void RestoreLabels();
  int AddLabelsFrom(const CString& file, int bReselect);
  void ToggleBar(CControlBar* pBar);
};
