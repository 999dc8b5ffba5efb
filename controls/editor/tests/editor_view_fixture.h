#pragma once
// A frame with one text view over a buffer of the test's own, with or without
// a status bar, driven through the window layer's input.
#include <afxext.h>
#include <afxstatbar.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"
#include "ScriptKeyWord.h"
#include <CPPToolTip.h>

namespace editor_test {

// "line 0", "line 1" … separated by CR.
inline std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\r" : "") + std::string("line ") + std::to_string(i);
  return s;
}

// A registry store of the test's own while it lives (the application
// profile's home); the store before it comes back afterwards.
class PrivateRegistry {
 public:
  PrivateRegistry() {
    char tmpl[] = "/tmp/zkeditregXXXXXX";
    if (mkdtemp(tmpl)) m_dir = tmpl;
    const char* reg = getenv("ZK_REGISTRY_DIR");
    m_had = reg != nullptr;
    if (reg) m_saved = reg;
    setenv("ZK_REGISTRY_DIR", (m_dir + "/reg").c_str(), 1);
  }
  ~PrivateRegistry() {
    if (m_had)
      setenv("ZK_REGISTRY_DIR", m_saved.c_str(), 1);
    else
      unsetenv("ZK_REGISTRY_DIR");
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

 private:
  std::string m_dir, m_saved;
  bool m_had = false;
};

struct Buffer : CCrystalTextBuffer {
  ~Buffer() override { FreeAll(); }
};

inline CCrystalTextBuffer*& TheBuffer() {
  static CCrystalTextBuffer* buffer = nullptr;
  return buffer;
}

// Exposes what the tests set and read.
class CProbeView : public CCrystalTextView {
  DECLARE_DYNCREATE(CProbeView)
 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return TheBuffer(); }
  void SetPrintHeader(BOOL b) { m_bPrintHeader = b; }
  void SetPrintFooter(BOOL b) { m_bPrintFooter = b; }
  int PrintPages() const { return m_nPrintPages; }
  BOOL DragSelecting() const { return m_bDragSelection; }
  BOOL PreparingToDrag() const { return m_bPreparingToDrag; }
  CPoint DraggedBegin() const { return m_ptDraggedTextBegin; }
  CPoint DraggedEnd() const { return m_ptDraggedTextEnd; }
  int MarginWidth() { return GetMarginWidth(); }
  int lastPrintPages = 0;
  std::vector<int> pageStarts;
  void OnEndPrinting(CDC* pdc, CPrintInfo* pInfo) override {
    lastPrintPages = m_nPrintPages;
    pageStarts.assign(m_pnPages ? m_pnPages : nullptr, m_pnPages ? m_pnPages + m_nPrintPages : nullptr);
    CCrystalTextView::OnEndPrinting(pdc, pInfo);
  }
};

// The edit view with what its tests read.
class CEditProbeView : public CCrystalEditView {
  DECLARE_DYNCREATE(CEditProbeView)
 public:
  CCrystalTextBuffer* LocateTextBuffer() override { return TheBuffer(); }
  BOOL SelectionPushed() const { return m_bSelectionPushed; }
  BOOL PreparingToDrag() const { return m_bPreparingToDrag; }
  BOOL ShowsInactiveSelection() const { return m_bShowInactiveSelection; }
  void SetOffsetChar(int n) { m_nOffsetChar = n; }
  int MarginWidth() { return GetMarginWidth(); }
};

// A frame with a status bar of five panes (pane 3 takes the position).
class CStatusFrame : public CFrameWnd {
 public:
  CStatusBar m_bar;
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT ids[] = {ID_SEPARATOR, ID_EDIT_INDICATOR_CRLF, ID_EDIT_INDICATOR_POSITION, ID_SEPARATOR,
                               ID_SEPARATOR};
    if (!m_bar.Create(this) || !m_bar.SetIndicators(ids, 5)) return -1;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// A frame with one view of class View (the text view's or the edit view's probe).
template <class View>
class ViewFixture : public ::testing::Test {
 protected:
  Buffer buf;
  CFrameWnd* frame = nullptr;
  CFrameWnd* watched = nullptr;
  View* view = nullptr;

  void SetUp() override {
    TheBuffer() = &buf;
    buf.InitNew();
  }
  void TearDown() override {
    if (watched) watched->DestroyWindow();
    if (other.m_hWnd) other.DestroyWindow();
    ZkResetInput();
    TheBuffer() = nullptr;
  }
  void SetText(const std::string& text) {
    int el, ec;
    buf.InternalInsertText(nullptr, 0, 0, text.c_str(), el, ec);
  }
  void Open(bool statusBar = true, int cx = 480, int cy = 320, bool stagedHelp = false) {
    frame = statusBar ? new CStatusFrame : new CFrameWnd;
    ZkWatchFrame(frame, &watched);
    CCreateContext ctx;
    ctx.m_pNewViewClass = View::GetThisClass();
    ASSERT_TRUE(frame->Create(NULL, L"Script", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy), NULL, NULL, 0, &ctx));
    view = static_cast<View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->InitialUpdateFrame(NULL, TRUE);
    // The staged help pages would put their balloon over the text below the
    // caret, where the tests click; tests of the help load pages of their own.
    if (!stagedHelp) {
      view->GetKeyArray()->RemoveAll();
      view->GetToolTip()->HideTooltip();
    }
    frame->SetActiveView(view);
    view->SetFocus();
    ZkPumpMessages();
  }
  // The focus goes to a window of its own, away from the frame.
  void FocusElsewhere() {
    if (!other.m_hWnd)
      other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, CRect(900, 0, 950, 50), NULL, 0);
    other.SetFocus();
  }
  CWnd other;
  CString Pane3() {
    CStatusBar* bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetDlgItem(AFX_IDW_STATUS_BAR));
    return bar ? bar->GetPaneText(3) : CString(L"<no bar>");
  }
  CPoint Sel0() {
    CPoint a, b;
    view->GetSelection(a, b);
    return a;
  }
  CPoint Sel1() {
    CPoint a, b;
    view->GetSelection(a, b);
    return b;
  }
  // The lines joined by '|'.
  std::string Text() {
    std::string s;
    for (int i = 0; i < buf.GetLineCount(); ++i) {
      if (i) s += '|';
      s.append(buf.GetLineChars(i) ? buf.GetLineChars(i) : "", buf.GetLineLength(i));
    }
    return s;
  }
  void Reset(const std::string& text) {
    buf.FreeAll();
    buf.InitNew();
    SetText(text);
    if (!view) Open();
    view->SetFocus();
  }
  void Place(CPoint anchor, CPoint cursor) {
    view->SetCursorPos(cursor);
    view->SetAnchor(anchor);
    view->SetSelection(anchor, cursor);
  }
  // Client point of a text position (its left edge, mid-line).
  CPoint At(int x, int y) {
    CPoint pt = view->TextToClient(CPoint(x, y));
    return CPoint(pt.x, pt.y + view->GetLineHeight() / 2);
  }
};

using EditorViewTest = ViewFixture<CProbeView>;
using EditViewTest = ViewFixture<CEditProbeView>;

}  // namespace editor_test
