// Writing and reading a drawing of 100,000 lines and 10,000 texts, beside
// ezdxf doing the same in the same run (the ezdxf figures come from
// /usr/bin/python3, timed inside Python, interpreter start excluded).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include "arxHeaders.h"

namespace {
const int kLines = 100000;
const int kTexts = 10000;

std::string tempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/zk-acad-bench-XXXXXX";
        return std::string(mkdtemp(t));
    }();
    return dir;
}
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::unique_ptr<AcDbDatabase> buildDrawing() {
    auto db = std::make_unique<AcDbDatabase>(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < kLines; ++i) {
        auto* l = new AcDbLine(AcGePoint3d(i * 0.5, i % 100, 0), AcGePoint3d(i * 0.5 + 3, i % 100 + 4, 0));
        ms->appendAcDbEntity(l);
        l->close();
    }
    for (int i = 0; i < kTexts; ++i) {
        auto* t = new AcDbText(AcGePoint3d(i, i * 2.0, 0), L"Text label 123", db->textstyle(), 2.5, 0);
        ms->appendAcDbEntity(t);
        t->close();
    }
    ms->close();
    return db;
}

AcDbDatabase* drawing() {
    static std::unique_ptr<AcDbDatabase> db = buildDrawing();
    return db.get();
}

void BM_WriteDxf(benchmark::State& state) {
    AcDbDatabase* db = drawing();
    std::wstring path = wide(tempDir() + "/ours.dxf");
    for (auto _ : state)
        if (db->saveAs(path.c_str(), false, AcDb::kDHL_1027) != Acad::eOk) state.SkipWithError("save failed");
}
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadDxf(benchmark::State& state) {
    std::wstring path = wide(tempDir() + "/ours.dxf");
    drawing()->saveAs(path.c_str(), false, AcDb::kDHL_1027);
    for (auto _ : state) {
        AcDbDatabase db(false, true);
        if (db.readDwgFile(path.c_str()) != Acad::eOk) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs ezdxf once; gives its write and read seconds.
bool ezdxfTimes(double& write, double& read) {
    std::string script = tempDir() + "/ez.py";
    FILE* f = fopen(script.c_str(), "w");
    if (!f) return false;
    fprintf(f,
            "import time, ezdxf\n"
            "t0 = time.perf_counter()\n"
            "doc = ezdxf.new('R2013')\n"
            "msp = doc.modelspace()\n"
            "for i in range(%d):\n"
            "    msp.add_line((i * 0.5, i %% 100, 0), (i * 0.5 + 3, i %% 100 + 4, 0))\n"
            "for i in range(%d):\n"
            "    msp.add_text('Text label 123', dxfattribs={'insert': (i, i * 2.0), 'height': 2.5})\n"
            "doc.saveas('%s/ez.dxf')\n"
            "t1 = time.perf_counter()\n"
            "ezdxf.readfile('%s/ez.dxf')\n"
            "t2 = time.perf_counter()\n"
            "print(t1 - t0, t2 - t1)\n",
            kLines, kTexts, tempDir().c_str(), tempDir().c_str());
    fclose(f);
    std::string cmd = "/usr/bin/python3 " + script;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    int n = fscanf(p, "%lf %lf", &write, &read);
    pclose(p);
    return n == 2;
}

void BM_EzdxfWriteThenRead(benchmark::State& state) {
    double w = 0, r = 0;
    for (auto _ : state) {
        if (!ezdxfTimes(w, r)) { state.SkipWithError("ezdxf not available"); break; }
        state.SetIterationTime(w + r);
    }
    state.counters["ezdxf_write_s"] = w;
    state.counters["ezdxf_read_s"] = r;
    // Ours, timed the same way in the same run.
    std::wstring path = wide(tempDir() + "/ours2.dxf");
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<AcDbDatabase> db = buildDrawing();
    db->saveAs(path.c_str(), false, AcDb::kDHL_1027);
    auto t1 = std::chrono::steady_clock::now();
    AcDbDatabase back(false, true);
    back.readDwgFile(path.c_str());
    auto t2 = std::chrono::steady_clock::now();
    double ow = std::chrono::duration<double>(t1 - t0).count(), orr = std::chrono::duration<double>(t2 - t1).count();
    state.counters["ours_write_s"] = ow;
    state.counters["ours_read_s"] = orr;
    state.counters["write_speedup"] = ow > 0 ? w / ow : 0;
    state.counters["read_speedup"] = orr > 0 ? r / orr : 0;
}
BENCHMARK(BM_EzdxfWriteThenRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
