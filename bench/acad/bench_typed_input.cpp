// Typed input over growing sizes: one line holding n commands, each with a
// point answer. Each answer is taken in place and echoed once, so time and
// output grow in proportion to the line.
#include <benchmark/benchmark.h>

#include <string>

#include "aced.h"
#include "adsdef.h"
#include "arxHeaders.h"

namespace {

size_t g_printed = 0;
void CountPrinted(const ACHAR* s) { g_printed += wcslen(s); }

void AskPoint() {
    ads_point p;
    acedGetPoint(nullptr, L"\nPoint: ", p);
}

void BM_LineOfManyCommands(benchmark::State& state) {
    static bool ready = false;
    if (!ready) {
        acDocManager->appContextNewDocument(nullptr);
        acedRegCmds->addCommand(L"ZK_BENCH", L"ZKPT", L"ZKPT", ACRX_CMD_MODAL, AskPoint);
        ready = true;
    }
    const long long n = state.range(0);
    std::wstring line;
    for (long long i = 0; i < n; i++) line += L"ZKPT " + std::to_wstring(i) + L",1 ";
    AcutPrintSink before = acutSetPrintSink(CountPrinted);
    for (auto _ : state) {
        bool given = false;
        acedSetInputReader([&](std::wstring& l) {
            if (given) return false;
            given = true;
            l = line;
            return true;
        });
        g_printed = 0;
        if (acedRunInput() != 1) state.SkipWithError("run failed");
    }
    acedSetInputReader(nullptr);
    acutSetPrintSink(before);
    state.SetComplexityN(n);
    state.counters["printed"] = (double)g_printed;
}
BENCHMARK(BM_LineOfManyCommands)->RangeMultiplier(4)->Range(1024, 262144)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
