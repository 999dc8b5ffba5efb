// The shell's own windows behind the global object's hooks: the class tool
// bar, the interface settings dialog and the drawing preview.
#include <rxmfcapi.h>
#include <axlock.h>

#include "AcJImage.h"
#include "DlgImage.h"

#include "DlgCfgWindows.h"
#include "DlgMainToolBar.h"
#include "DlgTabPanel.h"
#include "FrameAcOption.h"
#include "FrameGlobeInfo.h"
#include "GlobeInfo.h"
#include "PravikGlobeInfo.h"

namespace {

// Each hook hands out or takes back a shell window as a plain CWnd pointer, so callers need no
// knowledge of the dialog classes. Hooks given a tool bar or tab panel cast it back with
// dynamic_cast and do nothing when the pointer is null or of another class. The create hooks for
// those two return NULL on failure, after disposing of the half-made object. One static object
// serves the whole module and is reached through PravikShellWindowHooks.
CDlgMainToolBar* AsBar(CWnd* bar) { return bar ? dynamic_cast<CDlgMainToolBar*>(bar) : NULL; }

class CPravikShellHooks : public CPravikWindowHooks {
 public:
  CWnd* CreateClassBar(CWnd* frame) override {
    CDlgMainToolBar* bar = new CDlgMainToolBar(frame);
    if (!bar->Create(CDlgMainToolBar::IDD, frame)) {
      // A window made before the failure deletes its object when it goes.
      if (bar->GetSafeHwnd())
        bar->DestroyWindow();
      else
        delete bar;
      return NULL;
    }
    return bar;
  }
  void PrepareClassBar(CWnd* wnd, int page) override {
    if (CDlgMainToolBar* bar = AsBar(wnd)) {
      bar->RedrawButton();
      bar->LoadPosition();
      bar->ActiveToolbar(page);
    }
  }
  void LoadClassBarPosition(CWnd* wnd) override {
    if (CDlgMainToolBar* bar = AsBar(wnd)) bar->LoadPosition();
  }
  void ActivateClassBar(CWnd* wnd, int page) override {
    if (CDlgMainToolBar* bar = AsBar(wnd)) bar->ActiveToolbar(page);
  }
  CWnd* CreateProjDockBar(CWnd* frame) override { return PravikCreateProjDockBar(frame); }
  void ShowProjDockBar(CWnd* bar, int show) override { PravikShowProjDockBar(bar, show); }
  CWnd* GetProjFrame(CWnd* bar) override { return PravikProjFrameOf(bar); }
  void RefreshProjCommands(CWnd* projFrame) override { PravikRefreshProjCommands(projFrame); }
  CWnd* CreateTabPanel(CWnd* frame) override {
    CDlgTabPanel* panel = new CDlgTabPanel(frame);
    if (!panel->Create(CDlgTabPanel::IDD, frame)) {
      if (panel->GetSafeHwnd())
        panel->DestroyWindow();
      else
        delete panel;
      return NULL;
    }
    return panel;
  }
  void SetTabPanelGroup(CWnd* wnd, int on) override {
    CDlgTabPanel* panel = wnd ? dynamic_cast<CDlgTabPanel*>(wnd) : NULL;
    if (!panel) return;
    panel->m_btnGroup.SetCheck(on, TRUE);
    panel->UpdateButtonTips();
  }
  void RestoreAcadToolBars() override { CDlgTabPanel::RestoreAcadToolBars(); }
  void ExitFullScreen() override { CDlgTabPanel::ExitFullScreen(); }
  // Made into the framework's holder, which the frame clears when it goes.
  CWnd* CreateOptionsFrame(CWnd* frame) override {
    // A reference to the holder, so the return below reads the pointer as it stands after
    // OpenAcOptionFrame has run.
    CWnd*& held = FrameGlobeInfo()->m_pOptionFrame;
    OpenAcOptionFrame(held, frame);
    return held;
  }
  void RunConfigDialog(CWnd* frame) override {
    // Modal, so the hook returns only when the dialog has closed, and the object can live on the
    // stack.
    CDlgCfgWindows dialog(frame);
    dialog.DoModal();
  }
  CWnd* OpenDwgPreview(CString path) override {
    CDlgImage* dlg = CDlgImage::OpenDlgDoNoModal(NULL);
    if (!dlg) return NULL;
    ImageSetupArray setups;
    {
      // The lock lasts for this block only: the drawing is read under it, and the viewer is filled
      // after its release.
      AcAxDocLock lock;
      // Model space is asked for too: it is the drawing the user opened.
      CAcJImage::LoadDwgFileImage(setups, path, 1, 1, 0);
    }
    // Refers to the dialog's own setup, so the assignments below change what the viewer holds. The
    // setups array dies with this call.
    ImageSetup& shown = dlg->m_ViewCtrl.m_ImageSetup;
    shown.Reset();
    for (INT_PTR i = 0; i < setups.GetSize(); i++)
      if (setups[i].m_sName.CompareNoCase(L"*Model_Space") == 0) {
        shown = setups[i];
        break;
      }
    // The name is still empty here only if no model space was matched with a name. With Layout1
    // and Layout2 read, Layout1 is shown; with nothing read, the setup stays as Reset left it.
    if (shown.m_sName.IsEmpty() && setups.GetSize() > 0) shown = setups[0];
    dlg->m_ViewCtrl.Init();
    return dlg;
  }
};

CPravikShellHooks g_shellHooks;

}  // namespace

CPravikWindowHooks* PravikShellWindowHooks() { return &g_shellHooks; }
