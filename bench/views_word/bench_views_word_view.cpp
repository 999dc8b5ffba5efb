// Goals: one character typed into a 200 KB document (insertion, the
// protected-field check, the buttons and the ruler) <= 10 ms; one ruler
// repaint while a tab stop is dragged <= 2 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include "MainToolBar.h"
#include "RulerBar.h"
#include "TabSDIFrameWnd.h"
#include "ViewWord.h"

namespace bench_views_word_view {

class WordHost : public CTabSDIFrameWnd {
 public:
  CMainToolBar file, edit;
  CRulerBar ruler{TRUE};
  CStatusBar status;
};

const UINT kFile[] = {32807, 32810, 32813, 32833, 32831, 32839, 32846};
const UINT kEdit[] = {32837, 32843, 32801, 32808, 32795, 32797, 32811, 32814, 32863, 32834, 32853, 32856};

// A word frame with its bars and one view holding about 200 KB of text:
// paragraphs of mixed formats with a protected field in each.
struct Word {
  WordHost* frame = new WordHost();
  CViewWord* view = nullptr;
  Word() {
    frame->Create(nullptr, L"word", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 700));
    DWORD bar = WS_CHILD | WS_VISIBLE | CBRS_TOP;
    frame->file.CreateEx(frame, TBSTYLE_FLAT, bar, CRect(0, 0, 0, 0), CViewWord::IDW_TOOLBAR_FILE);
    frame->file.SetButtons(kFile, (int)(sizeof kFile / sizeof *kFile));
    frame->file.m_wndComboBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(300, 0, 360, 300), &frame->file,
                                     CViewWord::ID_WORD_SIZEBOX);
    frame->edit.CreateEx(frame, TBSTYLE_FLAT, bar, CRect(0, 0, 0, 0), CViewWord::IDW_TOOLBAR_EDIT);
    frame->edit.SetButtons(kEdit, (int)(sizeof kEdit / sizeof *kEdit));
    frame->ruler.Create(frame, bar, CViewWord::IDW_RULER);
    frame->status.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, CViewWord::IDW_STATUS);
    const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    frame->status.SetIndicators(panes, 3);
    // as the word frame adds a view (the frame itself would keep its settings)
    view = new CViewWord();
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST);
    view->m_bWordFrame = 1;
    frame->AddView(L"1", view, L"1");
    view->SendMessage(WM_INITIALUPDATE);
    frame->RecalcLayout();
    CString text;
    CString para = L"计算书 paragraph with some words and numbers 12345 (abc) more text to fill the line.\r\n";
    while (text.GetLength() < 200 * 1024 / 2) text += para;  // wide characters: about 200 KB
    CRulerRichEdit& re = view->GetRichEditCtrl();
    re.SetWindowText(text);
    CHARFORMAT2 red{};
    red.cbSize = sizeof red;
    red.dwMask = CFM_COLOR;
    red.crTextColor = RGB(255, 0, 0);
    int at = 0;
    for (int k = 0; k < 50 && (at = text.Find(L'(', at)) >= 0; ++k, ++at) {
      re.SetSel(at, at + 1);
      re.SetSelectionCharFormat(red);
      re.SetSel(at + 4, at + 5);
      re.SetSelectionCharFormat(red);
    }
    re.SetSel(text.GetLength() / 2, text.GetLength() / 2);
  }
  ~Word() {
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
  }
};

void BM_TypeOneCharacter(benchmark::State& state) {
  Word w;
  CRulerRichEdit& re = w.view->GetRichEditCtrl();
  long before = re.GetTextLength();
  for (auto _ : state) {
    re.SendMessage(WM_CHAR, L'x', 0);
    w.frame->ruler.OnUpdateCmdUI(w.frame, FALSE);
  }
  if (re.GetTextLength() != before + (long)state.iterations()) state.SkipWithError("the characters were not typed");
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RulerRepaintWhileDragging(benchmark::State& state) {
  Word w;
  CRulerBar& ruler = w.frame->ruler;
  CPoint o = ruler.GetOrigin();
  CPoint at(o.x + ruler.XTwipsToRuler(1420), o.y + 10);
  ruler.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
  int step = 0;
  for (auto _ : state) {
    int x = at.x + (step++ % 40) * 3;
    ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, at.y));
    ruler.Invalidate();
    ruler.UpdateWindow();
  }
  ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}
BENCHMARK(BM_RulerRepaintWhileDragging)->Unit(benchmark::kMillisecond);

}  // namespace bench_views_word_view

