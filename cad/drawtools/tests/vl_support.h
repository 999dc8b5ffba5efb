#pragma once
// Helpers of the drawing-tools tests: a current drawing with a settings tree
// of its own and the module started in process, split types built from
// numbers, and the drawing's block references read back.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "DlgTrimDwg.h"
#include "TrimDwgCut.h"
#include "TrimDwgParam.h"
#include "VellitorEntry.h"
#include "ViewLeft.h"
#include "XMLFile.h"
#include "acdocman.h"
#include "settings_support.h"
#include "test_support.h"

namespace vl {

inline CTrimDwgParam Type(const wchar_t* name, std::vector<std::pair<double, double>> outline, double scale = 1,
                          double angle = 0, double hor = 0, double ver = 0) {
  CTrimDwgParam t;
  t.m_sName = name;
  t.m_dScale = scale;
  t.m_dAngle = angle;
  t.m_dHor = hor;
  t.m_dVer = ver;
  for (auto& p : outline) t.m_arrPoint.Add(JPoint3d(p.first, p.second, 0));
  return t;
}

inline CTrimDwgParam Rect(double w, double h, double scale = 1, double angle = 0, double hor = 0, double ver = 0) {
  return Type(L"R", {{0, 0}, {w, 0}, {w, h}, {0, h}}, scale, angle, hor, ver);
}

inline std::string Narrow(const CString& s) { return std::string(CStringA(s)); }
inline std::wstring W(const std::string& s) { return std::wstring(CString(s.c_str())); }
inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
// A delete answered Yes that the file system refused: the question, then
// the standard file-error message naming the file, which stays.
template <class UiScript>
void ExpectDeleteRefused(const UiScript& ui, const std::string& path) {
  EXPECT_TRUE(Exists(path));
  ASSERT_EQ(2u, ui.m_log.size());
  EXPECT_NE(-1, ui.m_log[1].Find((L"Access to " + W(path) + L" was denied.").c_str())) << Narrow(ui.m_log[1]);
}
// A folder tree's item of that text under parent (expanded first), or at the root.
inline HTREEITEM FindItem(CViewLeft* view, HTREEITEM parent, const wchar_t* text) {
  if (parent) view->m_cTree.Expand(parent, TVE_EXPAND);
  for (HTREEITEM i = parent ? view->m_cTree.GetChildItem(parent) : view->m_cTree.GetRootItem(); i;
       i = view->m_cTree.GetNextSiblingItem(i))
    if (view->m_cTree.GetItemText(i) == text) return i;
  return nullptr;
}
// A suite path (backslashes included) as the file system takes it.
inline std::string Path(const CString& s) {
  std::string p = Narrow(s);
  for (auto& c : p)
    if (c == '\\') c = '/';
  return p;
}

// A drawing and settings tree of its own; the module started, and stopped
// (windows destroyed, commands removed) afterwards.
class Module : public SettingsDrawing {
 protected:
  void SetUp() override {
    SettingsDrawing::SetUp();
    ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
  }
  void TearDown() override {
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    SettingsDrawing::TearDown();
  }
  // Runs a command line with typed answers; the command line's text in log.
  int Run(const std::wstring& line, std::vector<std::wstring> answers = {}) {
    TypedInput in(answers, &log);
    return acedRunCommandLine(line);
  }
  CDlgTrimDwg* OpenSplit() {
    Run(L"RD_SPLITE");
    return VlOpenTrimDwg();
  }
  std::wstring log;
};

}  // namespace vl
