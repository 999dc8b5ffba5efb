// Goals: a picture of 20,000 lines and 2,000 texts set into the modeless
// preview, fitted and painted <= 60 ms; a quarter turn with refit and
// repaint <= 40 ms.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include "../support/bench_temp_folder.h"
#include "DlgImage.h"
#include "JImage.h"
#include "STDGlobeInfo.h"

namespace {

ImageSetup BigPicture() {
  ImageSetup setup;
  for (int i = 0; i < 20000; i++) {
    const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
    setup.m_aImage.Add(new JLine(JPoint3d(x, y), JPoint3d(x + 8, y + (i % 7))));
  }
  for (int i = 0; i < 2000; i++)
    setup.m_aImage.Add(new JText(JPoint3d((i % 50) * 40.0, (i / 50) * 25.0), L"标注 A1", 0, 3, L"", 2.5, 1.0));
  return setup;
}

// The settings folder of the dialog's placement goes to a folder of our own.
class Stage {
 public:
  Stage() : m_folder("zk-preview-bench"), m_saved(STDGlobeInfo()->m_sRootPath) {
    STDGlobeInfo()->SetRootPath(CString(m_folder.path.c_str()) + L"/");
  }
  ~Stage() {
    CDlgImage::DestroyNoModal();
    STDGlobeInfo()->SetRootPath(m_saved);
  }

 private:
  BenchTempFolder m_folder;
  CString m_saved;
};

void BM_SetFitAndPaint(benchmark::State& state) {
  Stage stage;
  const ImageSetup picture = BigPicture();
  CDlgImage* dlg = CDlgImage::OpenDlgDoNoModal(nullptr);
  if (!dlg) {
    state.SkipWithError("no dialog");
    return;
  }
  for (auto _ : state) {
    dlg->SetImageSetup(picture);  // copied, fitted and painted at once
    dlg->m_ViewCtrl.UpdateWindow();
  }
}
BENCHMARK(BM_SetFitAndPaint)->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State& state) {
  Stage stage;
  CDlgImage* dlg = CDlgImage::OpenDlgDoNoModal(nullptr);
  if (!dlg) {
    state.SkipWithError("no dialog");
    return;
  }
  dlg->SetImageSetup(BigPicture());
  for (auto _ : state) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(249, BN_CLICKED), (LPARAM)dlg->GetDlgItem(249)->m_hWnd);
    dlg->m_ViewCtrl.UpdateWindow();
  }
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
