// The steps of a holed, sliced block: a 40 x 30 x 20 box minus a cylinder of
// radius 5 through it, sliced through its centre by a horizontal plane, its
// geometric extents, and its edges drawn. Goals: the boolean within 50 ms,
// the extents within 1 ms.
#include <benchmark/benchmark.h>
#include <memory>
#include "arxHeaders.h"

namespace {
std::unique_ptr<AcDb3dSolid> block() {
    auto s = std::make_unique<AcDb3dSolid>();
    s->createBox(40, 30, 20);
    return s;
}
std::unique_ptr<AcDb3dSolid> holed() {
    auto s = block();
    AcDb3dSolid c;
    c.createFrustum(30, 5, 5, 5);
    s->booleanOper(AcDb::kBoolSubtract, &c);
    return s;
}

void BoxMinusCylinder(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto s = block();
        AcDb3dSolid c;
        c.createFrustum(30, 5, 5, 5);
        st.ResumeTiming();
        if (s->booleanOper(AcDb::kBoolSubtract, &c) != Acad::eOk) st.SkipWithError("boolean failed");
    }
}
BENCHMARK(BoxMinusCylinder)->Unit(benchmark::kMillisecond);

void Slice(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto s = holed();
        st.ResumeTiming();
        AcDb3dSolid* neg = nullptr;
        if (s->getSlice(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1)), true, neg) != Acad::eOk) st.SkipWithError("slice failed");
        delete neg;
    }
}
BENCHMARK(Slice)->Unit(benchmark::kMillisecond);

void Extents(benchmark::State& st) {
    auto s = holed();
    for (auto _ : st) {
        AcDbExtents ext;
        s->getGeomExtents(ext);
        benchmark::DoNotOptimize(ext);
    }
}
BENCHMARK(Extents)->Unit(benchmark::kMicrosecond);

void EdgesDrawn(benchmark::State& st) {
    auto s = holed();
    for (auto _ : st) {
        AcGiRecordingDraw wd;
        wd.drawEntity(s.get());
        benchmark::DoNotOptimize(wd.primitives().size());
    }
}
BENCHMARK(EdgesDrawn)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
