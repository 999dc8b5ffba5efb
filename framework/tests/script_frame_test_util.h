#pragma once
// A staged install tree for the framework's settings tests: the base
// library's global object points at a fresh root for one test, and the
// framework's settings object is put back as it was afterwards.
#include <gtest/gtest.h>

#include <afx.h>
#include <afxwin.h>
#include <iconv.h>
#include <stdlib.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BillRecord.h"
#include "FrameGlobeInfo.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "scoped_env.h"
#include "source_dir.h"

namespace frametest {

// UTF-8 source text as GBK bytes (glibc's converter, not ours).
inline std::string GbkBytes(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = &out[0];
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1)) << utf8;
  out.resize(out.size() - outLeft);
  return out;
}

// UTF-8 source text as a CString.
inline CString WideText(const std::string& utf8) { return CString(ZkFromUtf8(utf8).c_str()); }

// How many of every other pixel of r (in a rendered window) differ from the
// background.
inline int Inked(HBITMAP bmp, const CRect& r, COLORREF background) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  int n = 0;
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.left; x < r.right; x += 2) n += GetPixel(dc, x, y) != background;
  SelectObject(dc, old);
  DeleteDC(dc);
  return n;
}

// A child's rectangle in its top-level window's picture.
inline CRect InTop(CWnd* top, CWnd* w) {
  CRect r, t;
  w->GetWindowRect(&r);
  top->GetWindowRect(&t);
  r.OffsetRect(-t.left, -t.top);
  return r;
}

class StagedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zk_frame_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    savedRoot_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root_.c_str()) + L"/");
    saved_ = *FrameGlobeInfo();
    CFrameGlobeInfo fresh;
    *FrameGlobeInfo() = fresh;
  }
  void TearDown() override {
    *FrameGlobeInfo() = saved_;
    STDGlobeInfo()->SetRootPath(savedRoot_);
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root_;
  }
  // A native path under the root; folders are created on the way.
  std::string Native(const std::string& rel) {
    std::string cmd = "mkdir -p \"$(dirname '" + root_ + "/" + rel + "')\"";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    return root_ + "/" + rel;
  }
  void WriteFile(const std::string& rel, const std::string& bytes) {
    std::ofstream out(Native(rel), std::ios::binary);
    out << bytes;
  }
  bool Exists(const std::string& rel) const {
    std::ifstream in(root_ + "/" + rel);
    return in.good();
  }
  std::string root_;
  CString savedRoot_;
  CFrameGlobeInfo saved_;
};

// The staged tree with the interpreter's prelude in place, as script runs
// need it.
class PreludeTree : public StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    const std::string src = zkTestSourceDir();
    ASSERT_FALSE(src.empty()) << "ZK_TEST_SOURCE_DIR is not set";
    std::ifstream in(src + "/framework/script/prelude/script.cxx", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    WriteFile("Support/Script/script.cxx", bytes.str());
  }
  void TearDown() override {
    env.clear();
    StagedTree::TearDown();
  }
  // The user's registry store, runtime and temporary folders inside the tree,
  // for tests whose frames keep settings and name a socket.
  void UsePrivateUserFolders() {
    for (const char* d : {"reg", "run", "tmp"}) Native(std::string(d) + "/x");
    env.emplace_back(new ZkScopedEnv("ZK_REGISTRY_DIR", root_ + "/reg"));
    env.emplace_back(new ZkScopedEnv("XDG_RUNTIME_DIR", root_ + "/run"));
    env.emplace_back(new ZkScopedEnv("TMPDIR", root_ + "/tmp"));
  }
  std::vector<std::unique_ptr<ZkScopedEnv>> env;

  static JVariable Number(const wchar_t* name, double value, int cust = 0, int stat = 0) {
    JVariable v;
    v.m_sName = name;
    v.m_nType = 0;
    v.m_nStat = stat;
    v.m_dValue = value;
    v.m_nCust = cust;
    return v;
  }
  static JVariable Text(const wchar_t* name, const wchar_t* value, int cust = 0) {
    JVariable v;
    v.m_sName = name;
    v.m_nType = 1;
    v.m_nStat = 0;
    v.m_sValue = value;
    v.m_nCust = cust;
    return v;
  }
  static JAction Action(std::initializer_list<const wchar_t*> code) {
    JAction act;
    for (const wchar_t* line : code) act.m_aCode.Add(line);
    return act;
  }
  // One empty watch per name.
  static BillRecord Watches(std::initializer_list<const wchar_t*> names) {
    CStringArray list;
    for (const wchar_t* name : names) list.Add(name);
    return BillRecord(list);
  }
  // A script of one action, the current one.
  static JScript WithCode(std::initializer_list<const wchar_t*> code) {
    JScript s;
    s.m_aAction.Add(Action(code));
    s.m_nCurAct = 0;
    return s;
  }
};

}  // namespace frametest
