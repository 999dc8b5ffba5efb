// SVG and PNG of the 53 MB drawing (1 M lines, as the DXF benchmark makes
// it), and of a mixed drawing of about the same size (400,000 entities:
// lines, circles, arcs and ellipses, whole and partial, in colours changing
// from one entity to the next), read from its file first; the time is the
// picture's alone (the open is not counted). Goals of the cadhost runs: the
// picture within twice the same open saved as DXF (ratio_to_dxf_run), the
// SVG within 150 MB. Goals: SVG within 0.6 s and the process's peak resident
// memory within 250 MB; PNG within 0.5 s. Counters: MB of the file written,
// peak_MB of the process (the drawing included) and picture_MB, what the
// picture added to the peak; cpu_s, the picture's processor time; cadhost_s
// and cadhost_peak_MB, the whole of a
// cadhost run that opens the file and writes the picture, in a process of
// its own.
//
// The drawing of texts: 260,000 lines on a layer named 墙, 65,000 circles,
// 52,000 TrueType texts "房间N" 1.5 high and 26,000 closed polylines, room by
// room, as a user's plan holds them. Its cases run cadhost three times each
// way (the picture, then the same open saved as DXF) and give the medians:
// goals, the SVG within twice the DXF run (svg_ratio) and 40 MB, the PNG
// within twice (png_ratio). load_1m is the machine's load when they ran.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "arxHeaders.h"
#include "render.h"

namespace {
const int kBigLines = 1000000;
const int kMixedEntities = 400000;
const int kRooms = 52000;

struct TempFolder {
    std::string path;
    TempFolder() {
        char tmpl[] = "/tmp/zk-bench-picture-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempFolder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
};

double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, strlen(key), key) == 0) return atof(line.c_str() + strlen(key)) / 1024;
    return 0;
}
double processCpu() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}
// Starts the peak over from what is resident now.
void resetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// One entity of the mixed drawing: six lines in ten, then a circle, an arc,
// an ellipse (whole or partial) and a clockwise arc; each in the next colour.
AcDbEntity* mixedEntity(int i) {
    const double x = (i / 100) * 1.25, y = i % 100;
    AcDbEntity* e = nullptr;
    switch (i % 10) {
    case 6: e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 1 + i % 5); break;
    case 7: e = new AcDbArc(AcGePoint3d(x, y, 0), 2 + i % 3, (i % 360) * M_PI / 180, (i % 360 + 200) * M_PI / 180); break;
    case 8:
        e = new AcDbEllipse(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 1, 0), 0.5, 0, i % 20 == 8 ? 2 * M_PI : 4);
        break;
    case 9: e = new AcDbArc(AcGePoint3d(x, y, 0), -AcGeVector3d::kZAxis, 1.5, 0.5, 2.5); break;
    default: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 3, y + 4, 0));
    }
    e->setColorIndex(1 + i % 7);
    return e;
}

enum Kind { Lines, Mixed, Texts };

// The rooms of the drawing of texts, 260 a row, 12 by 8 units: five wall
// lines each on the layer 墙, five circles in four rooms, the room's name in
// a TrueType style, a closed polyline (a table) in every other room.
void addRooms(AcDbDatabase& db, AcDbBlockTableRecord* ms) {
    AcDbLayerTable* lt = nullptr;
    AcDbObjectId wall;
    if (db.getLayerTable(lt, AcDb::kForWrite) == Acad::eOk) {
        auto* l = new AcDbLayerTableRecord;
        l->setName(L"墙");
        AcCmColor c;
        c.setColorIndex(8);
        l->setColor(c);
        lt->add(wall, l);
        l->close();
        lt->close();
    }
    AcDbTextStyleTable* st = nullptr;
    AcDbObjectId style;
    if (db.getTextStyleTable(st, AcDb::kForWrite) == Acad::eOk) {
        auto* r = new AcDbTextStyleTableRecord;
        r->setName(L"HZ");
        r->setFileName(L"simsun.ttf");
        st->add(style, r);
        r->close();
        st->close();
    }
    auto add = [&](AcDbEntity* e) {
        ms->appendAcDbEntity(e);
        e->close();
    };
    for (int i = 0; i < kRooms; ++i) {
        const double x = (i % 260) * 12.0, y = (i / 260) * 8.0;
        const AcGePoint3d p[4] = {{x, y, 0}, {x + 12, y, 0}, {x + 12, y + 8, 0}, {x, y + 8, 0}};
        for (int k = 0; k < 5; ++k) {
            auto* l = k < 4 ? new AcDbLine(p[k], p[(k + 1) % 4]) : new AcDbLine(AcGePoint3d(x + 4, y, 0), AcGePoint3d(x + 4, y + 2, 0));
            l->setLayer(wall);
            add(l);
        }
        for (int k = 0; k < (i % 4 == 0 ? 2 : 1); ++k) {
            auto* c = new AcDbCircle(AcGePoint3d(x + 9 + k, y + 6, 0), AcGeVector3d::kZAxis, 0.6);
            c->setColorIndex(1);
            add(c);
        }
        auto* t = new AcDbText(AcGePoint3d(x + 1, y + 3, 0), (L"房间" + std::to_wstring(i)).c_str(), style, 1.5);
        t->setColorIndex(3);
        add(t);
        if (i % 2 == 0) {
            auto* pl = new AcDbPolyline;
            pl->addVertexAt(0, AcGePoint2d(x + 7, y + 1));
            pl->addVertexAt(1, AcGePoint2d(x + 11, y + 1));
            pl->addVertexAt(2, AcGePoint2d(x + 11, y + 2.5));
            pl->addVertexAt(3, AcGePoint2d(x + 7, y + 2.5));
            pl->setClosed(true);
            pl->setColorIndex(5);
            add(pl);
        }
    }
}

// The drawing, saved once and read back as cadhost opens it.
struct BigDrawing {
    TempFolder dir;
    std::unique_ptr<AcDbDatabase> db;
    std::string error;
    explicit BigDrawing(Kind kind) {
        std::string file = dir.path + "/big.dxf";
        {
            auto made = std::make_unique<AcDbDatabase>(true, true);
            AcDbBlockTableRecord* ms = nullptr;
            acdbOpenObject(ms, made->modelSpaceId(), AcDb::kForWrite);
            if (kind == Texts) addRooms(*made, ms);
            for (int i = 0; kind != Texts && i < (kind == Mixed ? kMixedEntities : kBigLines); ++i) {
                AcDbEntity* l = kind == Mixed ? mixedEntity(i) : new AcDbLine(AcGePoint3d(i * 0.5, i % 100, 0), AcGePoint3d(i * 0.5 + 3, i % 100 + 4, 0));
                ms->appendAcDbEntity(l);
                l->close();
            }
            ms->close();
            std::wstring w(file.begin(), file.end());
            if (made->saveAs(w.c_str()) != Acad::eOk) error = "cannot save the drawing";
        }
        db = std::make_unique<AcDbDatabase>(false, true);
        std::wstring w(file.begin(), file.end());
        if (error.empty() && db->readDwgFile(w.c_str()) != Acad::eOk) error = "cannot read the drawing";
    }
};
// One drawing at a time: each holds hundreds of megabytes.
BigDrawing& big(Kind kind) {
    static std::unique_ptr<BigDrawing> d;
    static Kind made = Lines;
    if (!d || made != kind) {
        d.reset();
        d = std::make_unique<BigDrawing>(kind);
        made = kind;
    }
    return *d;
}

// cadhost opening the drawing and saving the picture: seconds and peak MB.
bool cadhostRun(const std::string& dxf, const std::string& out, double& secs, double& peakMB) {
    auto a = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1);
        execl(ZK_CADHOST_EXE, "cadhost", "--drawing", dxf.c_str(), "--save", out.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    peakMB = ru.ru_maxrss / 1024.0;
    return true;
}

void picture(benchmark::State& state, const char* ext, Kind kind) {
    BigDrawing& d = big(kind);
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    const std::string out = d.dir.path + "/big" + ext;
    double before = statusMB("VmRSS:"), peak = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
        resetPeak();
        before = statusMB("VmRSS:");
        const double c0 = processCpu();
        auto a = std::chrono::steady_clock::now();
        std::string err;
        if (!cadhostRenderModelSpace(d.db.get(), out, err)) state.SkipWithError(err.c_str());
        auto b = std::chrono::steady_clock::now();
        cpu.push_back(processCpu() - c0);
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
        peak = std::max(peak, statusMB("VmHWM:"));
    }
    // Processor time, which a loaded machine changes least (the median).
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_s"] = cpu.empty() ? 0 : cpu[cpu.size() / 2];
    struct stat st;
    state.counters["MB"] = stat(out.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
    state.counters["peak_MB"] = peak;
    state.counters["picture_MB"] = peak - before;
    double secs = 0, cadhostPeak = 0, openSecs = 0, openPeak = 0;
    const std::string dxf = d.dir.path + "/big.dxf";
    if (cadhostRun(dxf, out, secs, cadhostPeak) && cadhostRun(dxf, d.dir.path + "/again.dxf", openSecs, openPeak)) {
        state.counters["cadhost_s"] = secs;
        state.counters["cadhost_peak_MB"] = cadhostPeak;
        // The same open saved as DXF instead, for what the open costs.
        state.counters["cadhost_dxf_s"] = openSecs;
        state.counters["cadhost_dxf_peak_MB"] = openPeak;
        state.counters["ratio_to_dxf_run"] = openSecs > 0 ? secs / openSecs : 0;
    }
    state.counters["drawing_MB"] = stat(dxf.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
}
void BM_Svg53MB(benchmark::State& state) { picture(state, ".svg", Lines); }
BENCHMARK(BM_Svg53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Png53MB(benchmark::State& state) { picture(state, ".png", Lines); }
BENCHMARK(BM_Png53MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_SvgMixed(benchmark::State& state) { picture(state, ".svg", Mixed); }
BENCHMARK(BM_SvgMixed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_PngMixed(benchmark::State& state) { picture(state, ".png", Mixed); }
BENCHMARK(BM_PngMixed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// cadhost's picture of the drawing of texts against the same open saved as
// DXF: three pairs, the medians; the picture's own time in-process besides.
void textPicture(benchmark::State& state, const char* ext) {
    picture(state, ext, Texts);
    BigDrawing& d = big(Texts);
    if (!d.error.empty()) return;
    const std::string dxf = d.dir.path + "/big.dxf", out = d.dir.path + "/big" + ext;
    std::vector<double> pic, dxfRun;
    for (int k = 0; k < 3; ++k) {
        double a = 0, b = 0, peak = 0;
        if (!cadhostRun(dxf, out, a, peak) || !cadhostRun(dxf, d.dir.path + "/again.dxf", b, peak)) {
            state.SkipWithError("cadhost failed");
            return;
        }
        pic.push_back(a), dxfRun.push_back(b);
    }
    std::sort(pic.begin(), pic.end());
    std::sort(dxfRun.begin(), dxfRun.end());
    const double ratio = pic[1] / dxfRun[1];
    double load[1] = {0};
    getloadavg(load, 1);
    struct stat st;
    const double mb = stat(out.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
    state.counters["cadhost_s"] = pic[1];
    state.counters["cadhost_dxf_s"] = dxfRun[1];
    state.counters[std::string(ext + 1) + "_ratio"] = ratio;
    state.counters["load_1m"] = load[0];
    const bool svg = std::string(ext) == ".svg";
    fprintf(stderr, "%s of the drawing of texts: %.2f s against %.2f s open + DXF save, %.2fx (goal <= 2x)", ext + 1, pic[1], dxfRun[1],
            ratio);
    if (svg) fprintf(stderr, ", %.1f MB (goal <= 40 MB)", mb);
    fprintf(stderr, "; load %.2f\n", load[0]);
}
void BM_SvgTexts(benchmark::State& state) { textPicture(state, ".svg"); }
BENCHMARK(BM_SvgTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_PngTexts(benchmark::State& state) { textPicture(state, ".png"); }
BENCHMARK(BM_PngTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
