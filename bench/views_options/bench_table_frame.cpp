// Goal: opening the table editor frame with its first tab (a 3 x 3 table)
// <= 150 ms, on a private install root; closing it is not timed.
#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <wndzk.h>

#include "FrameGlobeInfo.h"
#include "FrameTable.h"
#include "STDGlobeInfo.h"
#include "ViewTable.h"
#include "bench_temp_folder.h"

namespace bench_table_frame {

void BM_OpenTableFrameWithItsFirstTab(benchmark::State& state) {
  BenchTempFolder root("zk-table-frame");
  CSTDGlobeInfo* base = STDGlobeInfo();
  const CString savedRoot = base->m_sRootPath;
  base->SetRootPath(CString(root.path.c_str()) + L"/");
  const CFrameGlobeInfo saved = *FrameGlobeInfo();
  CFrameTable* frame = nullptr;
  for (auto _ : state) {
    CFrameTable::CreateFrame(frame, nullptr);
    ZkPumpMessages();
    if (!frame || !frame->GetActiveTableView()) {
      state.SkipWithError("the frame did not open");
      break;
    }
    state.PauseTiming();
    frame->DestroyWindow();
    ZkPumpMessages();
    state.ResumeTiming();
  }
  if (frame) frame->DestroyWindow();
  *FrameGlobeInfo() = saved;
  base->SetRootPath(savedRoot);
}
BENCHMARK(BM_OpenTableFrameWithItsFirstTab)->Unit(benchmark::kMillisecond);

}  // namespace bench_table_frame
