// Every dialog template of the suite's libraries and plug-ins on a private X
// server with a window manager: each visible control shows its own ink (its
// text, glyph, box or edge) inside its rectangle on the server's picture,
// those inside group boxes included. What a control must show comes from
// its kind and contents, never from the window layer's rendering.
#include <afxwin.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zklayout.h>
#include <zkwin.h>

#include <sstream>
#include <string>
#include <vector>

#include "control_ink.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

const bool kWithWindowManager = (WantWindowManager() = true);

std::string TemplateName(const ZkDlgTemplate& t) {
  std::string n = t.strName.IsEmpty() ? "#" + std::to_string(t.nID) : zkink::Utf8((LPCTSTR)t.strName);
  if (!t.strCaption.IsEmpty()) n += " \"" + zkink::Utf8((LPCTSTR)t.strCaption) + "\"";
  return n;
}

// The controls of a shown window whose ink is missing once the desktop has
// settled (or those missing at the deadline); checked: what was looked at.
std::vector<std::string> MissingOnServer(HWND h, std::vector<std::string>* checked, int ms = 8000) {
  std::vector<std::string> faults{"no picture of the server"};
  PumpUntil(
      [&] {
        cairo_surface_t* shot = Server()->Screenshot();
        if (!shot) return false;
        checked->clear();
        faults = zkink::MissingInk(shot, h, false, checked);
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      ms);
  return faults;
}

class SuiteTemplates : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    if (IsSkipped()) return;
    // the plug-ins register their templates as they load
    std::stringstream plugins(ZK_LAYOUT_PLUGINS);
    std::string path;
    while (std::getline(plugins, path, '|'))
      ASSERT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << path << ": " << dlerror();
  }
};

TEST_F(SuiteTemplates, EveryControlOfEveryTemplateShowsItsOwnInkOnTheServer) {
  std::vector<std::string> faults;
  int count = 0, controls = 0;
  // as the layout check of the templates leaves them: their code places their controls
  const std::pair<UINT, const wchar_t*> byCode[] = {{233, L""}, {278, L""}, {203, L""}};
  for (const auto& mt : ZkDialogTemplates()) {
    ZkDlgTemplate t = *mt.second;
    const std::string name = TemplateName(t);
    bool laidOutByCode = false;
    for (const auto& b : byCode) laidOutByCode = laidOutByCode || (b.first == t.nID && t.strCaption == b.second);
    if (laidOutByCode) {
      std::printf("template %s: laid out by its code, looked at as it shows by its own tests\n", name.c_str());
      continue;
    }
    t.nMenuID = 0;
    t.dwStyle &= ~DS_CENTER;
    // a pane's template shows in a frame of its own; a dialog's as a window of its own
    CWnd host;
    CDialog dlg;
    const std::wstring title = L"template " + std::to_wstring(++count);
    if (t.dwStyle & WS_CHILD) {
      ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_BTNFACE + 1)), title.c_str(),
                                WS_OVERLAPPEDWINDOW, CRect(20, 20, 1260, 1000), nullptr, 0));
      t.dwStyle |= WS_VISIBLE;
      if (!dlg.CreateIndirect(&t, &host)) {
        faults.push_back(name + ": cannot be opened");
        host.DestroyWindow();
        continue;
      }
      host.ShowWindow(SW_SHOW);
    } else {
      t.dwStyle = (t.dwStyle & ~WS_VISIBLE) | WS_CAPTION;
      t.strCaption = title.c_str();
      if (!dlg.CreateIndirect(&t, nullptr)) {
        faults.push_back(name + ": cannot be opened");
        continue;
      }
      dlg.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      dlg.ShowWindow(SW_SHOW);
    }
    if (WaitXWindow(zkink::Utf8(title)).empty()) faults.push_back(name + ": never showed");
    std::vector<std::string> checked;
    for (const std::string& f : MissingOnServer(dlg.m_hWnd, &checked)) faults.push_back(name + ": " + f);
    std::printf("template %s: %zu parts of controls looked at\n", name.c_str(), checked.size());
    for (const std::string& c : checked) std::printf("  %s\n", c.c_str());
    controls += (int)checked.size();
    dlg.DestroyWindow();
    if (host.m_hWnd) host.DestroyWindow();
    PumpFor(50);
  }
  std::printf("%d templates, %d parts of controls looked at\n", count, controls);
  EXPECT_GE(count, 36);
  EXPECT_TRUE(faults.empty()) << zkink::Joined(faults);
}

}  // namespace
