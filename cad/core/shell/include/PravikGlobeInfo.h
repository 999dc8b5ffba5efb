#pragma once
// CPravikGlobeInfo: the core module's global object. It owns the module's
// docked and floating windows, its language object, the full-screen state,
// the three hot keys and the host watch hook that serves them, and the saved
// rectangles that keep the class tool bar where the user left it against the
// host's frame. It opens files by extension for the suite and shows help and
// the about box. Windows of later parts of the shell come through the hooks
// object (CPravikWindowHooks); without one, the shell's own windows serve.
#include <afxwin.h>

#include "Language.h"
#include "PravikExport.h"

// What the global object asks of the shell's windows. Every default of this
// base does nothing and creates nothing.
class PRAVIK_API CPravikWindowHooks {
public:
  virtual ~CPravikWindowHooks();
  // The class tool bar, created (not shown) with frame as parent.
  virtual CWnd* CreateClassBar(CWnd* frame);
  // After creation: its buttons drawn, its saved position, page (-1 none).
  virtual void PrepareClassBar(CWnd* bar, int page);
  // Moves the bar to its saved position.
  virtual void LoadClassBarPosition(CWnd* bar);
  // Activates a page of the bar.
  virtual void ActivateClassBar(CWnd* bar, int page);
  // The tab panel, created with frame as parent.
  virtual CWnd* CreateTabPanel(CWnd* frame);
  // The panel's group toggle set to on, redrawn, its tips updated.
  virtual void SetTabPanelGroup(CWnd* panel, int on);
  // Full screen: the host's tool bars remembered before it, and leaving it.
  virtual void RestoreAcadToolBars();
  virtual void ExitFullScreen();
  // The project dock bar: created with frame as parent, shown or hidden,
  // and the project frame it holds (null when none).
  virtual CWnd* CreateProjDockBar(CWnd* frame);
  virtual void ShowProjDockBar(CWnd* bar, int show);
  virtual CWnd* GetProjFrame(CWnd* bar);
  // The project frame's command tree built again.
  virtual void RefreshProjCommands(CWnd* projFrame);
  // The options frame, created with frame as parent.
  virtual CWnd* CreateOptionsFrame(CWnd* frame);
  // The interface configuration dialog, run modally.
  virtual void RunConfigDialog(CWnd* frame);
  // The modeless drawing preview dialog showing the drawing's images.
  virtual CWnd* OpenDwgPreview(CString path);
};

// The class tool bar's window as the global object holds it. Without a
// screen the shell's own bar is made when something first reads it here
// (nobody sees it before), so a run that never shows it never builds it.
class PRAVIK_API CPravikClassBarSlot {
public:
  CPravikClassBarSlot() : m_pWnd(NULL) {}
  // The bar, made first when it is still owed.
  operator CWnd*() const;
  CWnd* operator->() const { return *this; }
  CPravikClassBarSlot& operator=(CWnd* wnd) {
    m_pWnd = wnd;
    return *this;
  }
  // The bar as made so far; nothing is made.
  CWnd* Made() const { return m_pWnd; }
  CWnd*& MadeRef() { return m_pWnd; }

private:
  CPravikClassBarSlot(const CPravikClassBarSlot&) = delete;
  CPravikClassBarSlot& operator=(const CPravikClassBarSlot&) = delete;
  CWnd* m_pWnd;
};

class PRAVIK_API CPravikGlobeInfo {
public:
  CPravikGlobeInfo();
  virtual ~CPravikGlobeInfo();

  void Init();
  void Close();
  // The one-time drawing set-up: fonts of the support path, "acadiso.lin",
  // the framework's own set-up. Later calls return at once.
  void InitDwgSetting();

  CString GetSettFile();
  CString GetHelpFile();

  void OpenClassBar(int page);
  void CloseClassBar();
  void ResetToolbar();
  void OpenPrjPanel();
  void ClosePrjPanel();
  int CreateProjDockBar(int show);
  int DestoryProjDockBar();
  CWnd* GetProjFrame();

  void OnMenuitemContent();
  void OnMenuitemWincfg();
  void OnMenuitemAbout();

  // Opens a file by its extension; 1 done, 0 refused.
  static int OpenXFile(CString path, int flag);

  // The watch hook: re-anchoring of the class tool bar and the hot keys.
  static void ClassBarWatchHook(const MSG* msg);
  // A bar over the frame moved down off the part above the frame's client
  // area (its caption and menu bar), which the desktop draws.
  static CRect BelowCaption(CRect bar, const CRect& frame, int clientTop);
  // The bar's screen rectangle as kept (as at 96 dots an inch) beside the
  // frame's: its distances to the frame's edges it sticks to come back whole.
  static CRect KeptClassBar(const CRect& bar, const CRect& frame);
  // The class tool bar moved or sized other than by the re-anchoring: its
  // place against the frame as it is now.
  void ClassBarMoved();
  // The class tool bar at bar as it closes: kept against the frame's
  // rectangle as it is then (the frame may go right after it).
  void KeepClassBarPlace(const CRect& bar);

  // Attribute tips and the attribute-dialog flag of the current drawing.
  void SetAttViewTip(int on);
  int GetAttViewTip();
  void SetAttViewDlg(int on);
  int GetAttViewDlg();
  // The current drawing's cursor monitor made or removed.
  void ToolTipViewON();
  void ToolTipViewOFF();
  // The tab panel's scale boxes show the current drawing's scales.
  void RefleshScaleDlg();

  // The hooks for the shell's windows (null: the defaults); not owned.
  void SetWindowHooks(CPravikWindowHooks* hooks);
  CPravikWindowHooks* WindowHooks();

  HINSTANCE m_hOldResource;
  CLanguage m_Language;
  CWnd* m_pTabPanel;
  CWnd* m_pReBar;
  CPravikClassBarSlot m_pClassBar;
  int m_bFullScreen;
  CWnd* m_pAcadParent;
  int m_nBarVirKey, m_nBarModKey;
  int m_nFullVirKey, m_nFullModKey;
  int m_nProFrmVirKey, m_nProFrmModKey;
  int m_bDwgSettingDone;
  int m_bWatchHook;
  CRect m_rcAcadFrame;
  CRect m_rcClassBar;
  int m_bMoveClassBar;
  int m_bLockPending;

  // The class bar Init would have made, made now and placed as it would
  // have been then; nothing when none is owed.
  void MakeOwedClassBar();

private:
  CPravikGlobeInfo(const CPravikGlobeInfo&) = delete;
  CPravikGlobeInfo& operator=(const CPravikGlobeInfo&) = delete;
  void WatchMessage(const MSG* msg);
  bool FrameLeftClassBar(CWnd* frame);
  void RecordClassBar();
  bool MakesClassBarWhenAsked();
  void MakeClassBar(int page);
  void PlaceClassBarAsSaved();
  CPravikWindowHooks* m_pHooks;
  int m_bAnchoring;  // the re-anchoring moves the bar
  int m_bClassBarOwed, m_bClassBarPlaceOwed;  // made when first asked for; then placed as saved
};

PRAVIK_API CPravikGlobeInfo* PravikGlobeInfo();
