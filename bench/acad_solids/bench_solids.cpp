// The steps of a holed, sliced block: a 40 x 30 x 20 box minus a cylinder of
// radius 5 through it, sliced through its centre by a horizontal plane, its
// geometric extents, and its edges drawn. Goals: the boolean within 50 ms,
// the extents within 1 ms. Then the solids made from regions and sections:
// extrusions (straight, tapered, along an arc), a revolution, a loft, a
// thickened lofted surface, and the triangles drawn for shading.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "arxHeaders.h"

namespace {
// Centred on the origin, so the box spans -20..20, -15..15 and -10..10.
std::unique_ptr<AcDb3dSolid> block() {
    auto s = std::make_unique<AcDb3dSolid>();
    s->createBox(40, 30, 20);
    return s;
}
// The cylinder is 30 high and centred like the box, so it runs from z -15 to 15 and stands 5 clear
// of both faces: the hole goes right through, with no faces that coincide.
std::unique_ptr<AcDb3dSolid> holed() {
    auto s = block();
    AcDb3dSolid c;
    c.createFrustum(30, 5, 5, 5);
    s->booleanOper(AcDb::kBoolSubtract, &c);
    return s;
}

// The boolean changes the block in place, so every pass needs a new pair, built while the clock is
// stopped. Both are destroyed at the end of the pass with the clock running, so that cost is
// counted.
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
        // The plane z = 0 halves the block: s keeps the part above (z 0..10), and the true asks
        // for the part below as a new solid in neg, which the caller must delete. If the slice
        // fails, neg is still null and the delete does nothing.
        if (s->getSlice(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1)), true, neg) != Acad::eOk) st.SkipWithError("slice failed");
        delete neg;
    }
}
BENCHMARK(Slice)->Unit(benchmark::kMillisecond);

void Extents(benchmark::State& st) {
    // Asking for the extents leaves the solid as it is, so one solid serves all passes.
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

// A 40 x 30 rectangle of lines as a region.
std::unique_ptr<AcDbRegion> rectangle() {
    // Each line starts where the one before ends and d returns to the origin: a region needs a
    // closed loop.
    AcDbLine a(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0)), b(AcGePoint3d(40, 0, 0), AcGePoint3d(40, 30, 0)),
        c(AcGePoint3d(40, 30, 0), AcGePoint3d(0, 30, 0)), d(AcGePoint3d(0, 30, 0), AcGePoint3d(0, 0, 0));
    AcDbVoidPtrArray in, out;
    for (AcDbLine* l : {&a, &b, &c, &d}) in.append(l);
    AcDbRegion::createFromCurves(in, out);
    // The regions made belong to the caller; the one loop gives one region, handed on in the
    // unique_ptr. The result is null when no region came out.
    return std::unique_ptr<AcDbRegion>(out.isEmpty() ? nullptr : static_cast<AcDbRegion*>(out[0]));
}

// Times make on an empty solid, new in each pass, so the solid's construction and destruction are
// counted too. The callers build their profiles beforehand, outside the timing, and the lambdas
// only borrow them.
template <class F>
void made(benchmark::State& st, F make) {
    for (auto _ : st) {
        AcDb3dSolid s;
        if (make(s) != Acad::eOk) st.SkipWithError("not made");
    }
}

void ExtrudeRectangle(benchmark::State& st) {
    auto r = rectangle();
    made(st, [&](AcDb3dSolid& s) { return s.extrude(r.get(), 20); });
}
BENCHMARK(ExtrudeRectangle)->Unit(benchmark::kMillisecond);

void ExtrudeTapered(benchmark::State& st) {
    auto r = rectangle();
    // The taper is in radians: over a height of 20 each side leans in by 20 * tan(0.2), about
    // 4.05, so the far end is about 31.9 x 21.9.
    made(st, [&](AcDb3dSolid& s) { return s.extrude(r.get(), 20, 0.2); });
}
BENCHMARK(ExtrudeTapered)->Unit(benchmark::kMillisecond);

void ExtrudeAlongArc(benchmark::State& st) {
    auto r = rectangle();
    // With the normal along -Y the arc's own axes are world X and Z. It starts at angle pi, at
    // (100 - 80, 15, 0) = (20, 15, 0), the middle of the rectangle, leaves it at a right angle
    // towards -Z, and ends a quarter turn later at (100, 15, -80).
    AcDbArc path(AcGePoint3d(100, 15, 0), AcGeVector3d(0, -1, 0), 80, M_PI, 1.5 * M_PI);
    made(st, [&](AcDb3dSolid& s) { return s.extrudeAlongPath(r.get(), &path); });
}
BENCHMARK(ExtrudeAlongArc)->Unit(benchmark::kMillisecond);

void RevolveFull(benchmark::State& st) {
    auto r = rectangle();
    // The axis x = -10 lies outside the profile, which must not cross it: x from 0 to 40 becomes
    // radii 10 to 50, a ring 30 high.
    made(st, [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(-10, 0, 0), AcGeVector3d(0, 1, 0), 2 * M_PI); });
}
BENCHMARK(RevolveFull)->Unit(benchmark::kMillisecond);

void LoftTwoCircles(benchmark::State& st) {
    AcDbCircle a(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 20), b(AcGePoint3d(0, 0, 30), AcGeVector3d::kZAxis, 10);
    // The arrays hold plain pointers to the circles above, which must outlive the timed loop. With
    // no guides and a null path, the sections and options alone give the shape.
    AcArray<AcDbEntity*> sections, guides;
    sections.append(&a);
    sections.append(&b);
    AcDbLoftOptions opts;
    made(st, [&](AcDb3dSolid& s) { return s.createLoftedSolid(sections, guides, nullptr, opts); });
}
BENCHMARK(LoftTwoCircles)->Unit(benchmark::kMillisecond);

void ThickenLoftedSurface(benchmark::State& st) {
    AcDbCircle a(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 20), b(AcGePoint3d(0, 0, 30), AcGeVector3d::kZAxis, 10);
    AcArray<AcDbEntity*> sections, guides;
    sections.append(&a);
    sections.append(&b);
    AcDbLoftedSurface surf;
    // An error raised before the loop keeps its body from being entered, so thicken is not run on
    // a surface that was not made.
    if (surf.createLoftedSurface(sections, guides, nullptr, AcDbLoftOptions()) != Acad::eOk) st.SkipWithError("no surface");
    for (auto _ : st) {
        AcDb3dSolid* s = nullptr;
        // The surface is reused from pass to pass; each call hands back a new solid that the
        // caller deletes, within the timing.
        if (surf.thicken(2, true, s) != Acad::eOk) st.SkipWithError("not thickened");
        delete s;
    }
}
BENCHMARK(ThickenLoftedSurface)->Unit(benchmark::kMillisecond);

// The first shading of a holed block: its faces are triangulated then.
void TrianglesDrawn(benchmark::State& st) {
    for (auto _ : st) {
        // A solid kept from an earlier pass would no longer be at its first shading, so each pass
        // gets a new one, built off the clock.
        st.PauseTiming();
        auto s = holed();
        st.ResumeTiming();
        // The render mode is what asks for shaded faces; EdgesDrawn leaves the recorder at its
        // default.
        AcGiRecordingDraw wd(kAcGiRenderCommand);
        wd.drawEntity(s.get());
        benchmark::DoNotOptimize(wd.primitives().size());
    }
}
BENCHMARK(TrianglesDrawn)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
