// Goals: Init of a font combo of 300 entries with their measuring and the
// first open list painted <= 150 ms; a hover repaint of the colour picker's
// main pane <= 5 ms; UpdateCtrl of a text-style list of 200 rows <= 20 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include "FontCtrl.h"
#include "FontPreviewCombo.h"
#include "SetColorDlg.h"

namespace {

int CALLBACK CountTrueType(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM param) {
  // The counter travels through the LPARAM of EnumFontFamiliesExW; only TrueType faces are
  // counted.
  if (type & TRUETYPE_FONTTYPE) ++*reinterpret_cast<int*>(param);
  // A nonzero result keeps the enumeration going; 0 would end it at the first face.
  return 1;
}

int InstalledFaces() {
  int n = 0;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &lf, &CountTrueType, reinterpret_cast<LPARAM>(&n), 0);
  DeleteDC(dc);
  return n;
}

void BM_FontComboInitMeasureAndOpen(benchmark::State& state) {
  CWnd host;
  host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr);
  CFontPreviewCombo combo;
  // SHX names fill the list up to 300 entries with the installed faces.
  for (int i = InstalledFaces(); i < 300; ++i) {
    // Numbering starts at the installed count: with 120 faces the names run from font120.shx to
    // font299.shx, 180 in all, and with 300 or more none is added.
    CString name;
    name.Format(L"font%03d.shx", i);
    combo.m_shxFonts.Add(name);
  }
  combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_SORT | CBS_HASSTRINGS,
               CRect(10, 10, 250, 300), &host, 3001);
  for (auto _ : state) {
    combo.Init();
    combo.ShowDropDown(TRUE);
    // The drop-down list of a combo box is not a child of the combo but a window of class
    // ComboLBox under the desktop, hence the search by class while the list is open. If none is
    // found, bmp stays null and nothing is rendered.
    HWND list = ::FindWindowW(L"ComboLBox", nullptr);
    HBITMAP bmp = list ? ZkRenderWindow(list) : nullptr;
    // The rendered bitmap belongs to this loop and is deleted on every pass; afterwards only the
    // handle's value is used.
    if (bmp) DeleteObject(bmp);
    combo.ShowDropDown(FALSE);
    benchmark::DoNotOptimize(bmp);
  }
  state.counters["entries"] = combo.GetCount();
  host.DestroyWindow();
}
BENCHMARK(BM_FontComboInitMeasureAndOpen)->Unit(benchmark::kMillisecond);

void BM_ColorPaneHoverRepaint(benchmark::State& state) {
  CSetColorDlg dlg;
  // Created modeless, so the call returns and the benchmark pumps the messages itself.
  dlg.Create(CSetColorDlg::IDD, nullptr);
  dlg.ShowWindow(SW_SHOW);
  ZkPumpMessages();
  CColorPane& pane = dlg.m_wndColorPane;
  int i = 0;
  for (auto _ : state) {
    // The index wraps at the cell count, so successive passes aim at the centre of the next cell
    // and the hover moves on instead of resting in one place.
    const ColorCell& c = pane.GetCell(i++ % pane.GetCellCount());
    ZkMouseMoveTo(pane.m_hWnd, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    ZkPumpMessages();
  }
  dlg.DestroyWindow();
  // Handles what the destruction left in the queue while dlg still exists.
  ZkPumpMessages();
}
BENCHMARK(BM_ColorPaneHoverRepaint)->Unit(benchmark::kMillisecond);

void BM_FontListUpdateCtrl(benchmark::State& state) {
  CWnd host;
  host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr);
  CFontCtrl list;
  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 880, 580), &host, 4002);
  for (int i = 0; i < 200; ++i) {
    CString name;
    name.Format(L"Style%03d", i);
    // Rows alternate between SimSun and txt.shx, the latter with a big font, while the two numbers
    // cycle through 2.5 to 8.5 and 0.7 to 0.9. Row 5, for example, gets txt.shx, 7.5 and 0.9.
    JFont f(name, name, i % 2 ? L"txt.shx" : L"SimSun", 2.5 + i % 7, 0.7 + (i % 3) * 0.1);
    f.m_sBigFont = i % 2 ? L"hztxt.shx" : L"";
    list.m_fonts.Add(f);
  }
  // Comes after the 200 fonts are in m_fonts and before the timed updates, so setting up the list
  // is not measured.
  list.OninitList();
  for (auto _ : state) list.UpdateCtrl();
  state.counters["rows"] = list.GetItemCount();
  host.DestroyWindow();
}
BENCHMARK(BM_FontListUpdateCtrl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
