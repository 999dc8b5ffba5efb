// Script runs end to end: the rectangle example through CRunJScript, warm
// (the prelude reused) and cold (the interpreter rebuilt and the prelude
// parsed), and what the prelude itself costs to parse and to reuse.
#include <G__ci.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <FrameGlobeInfo.h>
#include <STDGlobeInfo.h>
#include <zkwin.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "SampleScripts.h"
#include "../support/bench_files.h"

namespace {

std::string g_root;
std::string g_prelude;
JScript g_rectangle;
int g_counter = 0;

std::string PreludePath() { return g_root + "/Support/Script/script.cxx"; }

// A staged tree in a temporary folder holding the prelude; the rectangle
// built from its source text.
// Children measuring a first run are given the parent's (ZK_BENCH_ROOT): an
// install's paths stay from one process to the next.
bool Setup() {
  if (!g_root.empty()) return true;
  char pattern[] = "/tmp/zk_bench_script_XXXXXX";
  const char* given = getenv("ZK_BENCH_ROOT");
  if (!given && !mkdtemp(pattern)) return false;
  if (!G__getcintready() && G__init_cint("cint") != G__INIT_CINT_SUCCESS) return false;
  g_root = given ? given : pattern;
  // Made here, not by a shell: a first run's figure holds no child process.
  std::error_code ec;
  for (const char* sub : {"/Support/Script", "/Support/Location"})
    if (!std::filesystem::create_directories(g_root + sub, ec) && ec) return false;
  STDGlobeInfo()->SetRootPath(CString(g_root.c_str()) + L"/");
  CFrameGlobeInfo fresh;
  *FrameGlobeInfo() = fresh;
  // ZK_BENCH_PRELUDE names another prelude to compare with.
  const char* other = getenv("ZK_BENCH_PRELUDE");
  g_prelude = ReadAll(other ? std::string(other) : std::string(ZK_SOURCE_DIR) + "/framework/script/prelude/script.cxx");
  WriteAll(PreludePath(), g_prelude);
  CString error;
  const std::string source = ReadAll(std::string(ZK_SOURCE_DIR) + "/framework/script/samples/rectangle.txt");
  return !g_prelude.empty() && BuildSampleScript(CString(ZkFromUtf8(source).c_str()), g_rectangle, error);
}

void Cleanup() {
  if (!g_root.empty() && !getenv("ZK_BENCH_ROOT") && system(("rm -rf '" + g_root + "'").c_str()) != 0) g_root.clear();
}

bool RunRectangle(int entityDraw = 0, int width = 0, bool note = false) {
  JScript script = g_rectangle;
  script.m_aAction[script.m_nCurAct].m_bEntityDraw = entityDraw;
  if (width) script.m_aVariable[0].SetValue(CString(std::to_string(width).c_str()));
  if (note) {
    JVariable text;
    text.m_sName = L"sNote";
    text.m_nType = 1;
    text.m_nStat = 0;
    text.m_sValue = L"矩形";
    script.m_aVariable.Add(text);
  }
  CRunJScriptOut out;
  out.m_sScriptPath = CString((g_root + "/rectangle.qnf").c_str());
  return CRunJScript::ExecuteScript(script, out) == 1 && out.m_cDatabase.m_aImage.GetSize() == 6;
}

// A prelude text the interpreter has not seen: it rebuilds and parses.
std::string FreshPrelude(const std::string& base) { return base + "\n// " + std::to_string(++g_counter) + "\n"; }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The rectangle run as the parameter frame runs it again and again. arg 1:
// everything, the prelude included, compiled without optimisation; arg 2:
// its action drawing an entity (the start point read back too); arg 3: its
// width another in every run; arg 4: a text variable too, a global that
// lives until the interpreter goes (the kept code is linked anew each run).
void BM_RectangleWarm(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  if (state.range(0) == 1) G__cint_setoptimize(0);
  const int entityDraw = state.range(0) == 2;
  const bool widths = state.range(0) == 3, note = state.range(0) == 4;
  int width = 1000;
  WriteAll(PreludePath(), FreshPrelude(g_prelude));
  if (!RunRectangle(entityDraw, 0, note)) state.SkipWithError("run failed");
  const long here = G__cint_pathcount(G__CINT_COMPILED_HERE), handed = G__cint_pathcount(G__CINT_HANDED_OVER);
  const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
  for (auto _ : state)
    if (!RunRectangle(entityDraw, widths ? ++width : 0, note)) {
      state.SkipWithError("run failed");
      break;
    }
  G__cint_setoptimize(-1);
  WriteAll(PreludePath(), g_prelude);
  // Compiler work done on this thread and handed to another, per run.
  state.counters["compiled_here"] = benchmark::Counter(
      double(G__cint_pathcount(G__CINT_COMPILED_HERE) - here), benchmark::Counter::kAvgIterations);
  state.counters["handed_over"] = benchmark::Counter(
      double(G__cint_pathcount(G__CINT_HANDED_OVER) - handed), benchmark::Counter::kAvgIterations);
  // Runs whose text ran the code compiled for an earlier one.
  state.counters["text_reused"] = benchmark::Counter(
      double(G__cint_pathcount(G__CINT_TEXT_REUSED) - reused), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RectangleWarm)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// A loop-free script of 200 lines (comments naming loops among them) run
// again and again: its compile cost at the level chosen from the code.
void BM_LoopFreeWarm(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  JScript base;
  JAction act;
  for (int i = 0; i < 200; ++i) {
    std::string l;
    if (i % 10 == 0) l = "// for each part, while the width allows";
    else if (i % 10 == 5) l = "line(point(" + std::to_string(i) + ", 0), point(" + std::to_string(i) + ", v" + std::to_string(i - 1) + "));";
    else l = "double v" + std::to_string(i) + " = " + std::to_string(i) + " * 0.5 + 1;";
    act.m_aCode.Add(CString(l.c_str()));
  }
  base.m_aAction.Add(act);
  base.m_nCurAct = 0;
  for (auto _ : state) {
    JScript script = base;
    CRunJScriptOut out;
    if (CRunJScript::ExecuteScript(script, out) != 1 || out.m_cDatabase.m_aImage.GetSize() != 20) {
      state.SkipWithError("run failed");
      break;
    }
  }
  state.counters["opt_level"] = G__cint_lastoptlevel();
}
BENCHMARK(BM_LoopFreeWarm)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// The first rectangle run of a fresh process by stage, measured in child
// processes from their main: the engine loaded, the interpreter created,
// the prelude loaded, the run; and the whole process from its start to its
// result. Alternately with no compiled code kept and with the code an
// earlier process kept (the first child fills a private folder).
void BM_RectangleFirstOfAProcess(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  char keep[] = "/tmp/zk_bench_keptXXXXXX";
  if (!mkdtemp(keep)) state.SkipWithError("no folder");
  constexpr int kStages = 5;  // load, create, prelude, run, process
  constexpr int kPaths = 3;   // code found kept, code compiled, headers precompiled (1) or parsed (2)
  double paths[2][kPaths] = {};
  // The child is started straight, as a program starts it: no shell or
  // env before it.
  std::vector<std::string> baseEnv;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ZK_BENCH_ROOT=", 14) != 0 && std::strncmp(*e, "ZK_CINT_CACHE=", 14) != 0)
      baseEnv.push_back(*e);
  auto child = [&](const std::string& cache, std::vector<double> (&into)[kStages], double* path = nullptr) {
    std::vector<std::string> env = baseEnv;
    env.push_back("ZK_BENCH_ROOT=" + g_root);
    env.push_back("ZK_CINT_CACHE=" + cache);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ZkSpawnOptions options;
    options.environment = &env;
    const bool piped = CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    options.output = writeEnd;
    const auto t0 = std::chrono::steady_clock::now();
    HANDLE proc = piped ? ZkSpawn({self, "--first-run"}, options) : nullptr;
    if (writeEnd) CloseHandle(writeEnd);
    std::string said;
    char buf[256];
    DWORD got = 0;
    while (proc && ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got) said.append(buf, got);
    if (readEnd) CloseHandle(readEnd);
    DWORD code = 1;
    bool ok = proc && WaitForSingleObject(proc, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(proc, &code) && code == 0;
    if (proc) CloseHandle(proc);
    double v[kStages - 1] = {-1, -1, -1, -1}, w[kPaths] = {};
    ok = ok &&
         std::sscanf(said.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &w[0], &w[1], &w[2]) == 7 &&
         v[3] >= 0;
    if (path) std::copy(w, w + kPaths, path);
    if (!ok) state.SkipWithError("child failed");
    for (int k = 0; k < kStages - 1; ++k) into[k].push_back(v[k]);
    into[kStages - 1].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  std::vector<double> warmup[kStages];
  child(keep, warmup);
  const char* names[kStages] = {"load_ms", "create_ms", "prelude_ms", "run_ms", "process_ms"};
  for (auto _ : state) {
    std::vector<double> figures[2][kStages];
    for (int i = 0; i < 7; ++i)
      for (int k = 0; k < 2; ++k) child(k ? keep : "", figures[k], paths[k]);
    for (int k = 0; k < 2; ++k) {
      for (int s = 0; s < kStages; ++s) {
        std::sort(figures[k][s].begin(), figures[k][s].end());
        state.counters[(k ? "kept_" : "") + std::string(names[s])] = figures[k][s][figures[k][s].size() / 2];
      }
      state.counters[k ? "kept_process_min_ms" : "process_min_ms"] = figures[k][kStages - 1].front();
      state.counters[k ? "kept_process_max_ms" : "process_max_ms"] = figures[k][kStages - 1].back();
      // Of the last child: which way its start went.
      state.counters[k ? "kept_found" : "found"] = paths[k][0];
      state.counters[k ? "kept_compiled" : "compiled"] = paths[k][1];
    }
    state.counters["headers_precompiled"] = paths[1][2] == 1;
    // The goal of a first run with the code kept, and the machine's load
    // while this ran (a loaded machine's figures are not a quiet one's).
    state.counters["kept_goal_ms"] = 120;
    state.counters["kept_met"] = figures[1][kStages - 1][figures[1][kStages - 1].size() / 2] <= 120;
    double load[1] = {-1};
    state.counters["load_1min"] = getloadavg(load, 1) == 1 ? load[0] : -1;
  }
  system(("rm -rf '" + std::string(keep) + "'").c_str());
}
BENCHMARK(BM_RectangleFirstOfAProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first rectangle run of an interpreter: rebuilt, prelude parsed, run.
void BM_RectangleCold(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  for (auto _ : state) {
    state.PauseTiming();
    WriteAll(PreludePath(), FreshPrelude(g_prelude));
    state.ResumeTiming();
    if (!RunRectangle()) {
      state.SkipWithError("run failed");
      break;
    }
  }
  WriteAll(PreludePath(), g_prelude);
}
BENCHMARK(BM_RectangleCold)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// What one drawing call costs: a run drawing arg lines in a loop.
void BM_DrawCalls(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  JScript base;
  JAction act;
  act.m_aCode.Add(CString(L"for (int i = 0; i < ") + CString(std::to_string(state.range(0)).c_str()) +
                  L"; i++) line(point(i, 0), point(i, 1));");
  base.m_aAction.Add(act);
  base.m_nCurAct = 0;
  for (auto _ : state) {
    JScript script = base;
    CRunJScriptOut out;
    if (CRunJScript::ExecuteScript(script, out) != 1 || out.m_cDatabase.m_aImage.GetSize() != state.range(0)) {
      state.SkipWithError("run failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawCalls)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// Loading a first file of a run directly. arg 0: a one-line file (the
// interpreter's rebuild alone); 1: the prelude, new text (rebuild and parse);
// 2: the prelude again (its globals reset); 3: as 1 compiled without
// optimisation.
void BM_PreludeLoad(benchmark::State& state) {
  if (!Setup()) state.SkipWithError("no staged tree");
  const int mode = (int)state.range(0);
  const std::string path = g_root + "/first.cxx";
  if (mode == 3) G__cint_setoptimize(0);
  if (mode == 2) {
    WriteAll(path, g_prelude);
    G__scratch_all();
    if (G__loadfile(path.c_str()) != 0) state.SkipWithError("prelude did not load");
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (mode == 0) WriteAll(path, "int zk_bench_first = " + std::to_string(++g_counter) + ";\n");
    if (mode == 1 || mode == 3) WriteAll(path, FreshPrelude(g_prelude));
    state.ResumeTiming();
    G__scratch_all();
    if (G__loadfile(path.c_str()) != 0) {
      state.SkipWithError("did not load");
      break;
    }
  }
  G__cint_setoptimize(-1);
}
BENCHMARK(BM_PreludeLoad)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(5)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreludeLoad)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(10)
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// Figures of an engine older than its sources are of another engine: says
// so, naming the newest source, so that a stale build is not taken for this one.
std::string EngineAge() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&G__init_cint), &info) || !info.dli_fname) return "not found";
  const std::string engine = std::filesystem::path(info.dli_fname).parent_path() / "libcint_engine.so";
  struct stat lib;
  if (stat(engine.c_str(), &lib) != 0) return engine + " not found";
  std::string newest;
  time_t newestTime = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::string(ZK_SOURCE_DIR) + "/platform/cint/src", ec)) {
    struct stat st;
    if (stat(e.path().c_str(), &st) == 0 && st.st_mtime > newestTime) {
      newestTime = st.st_mtime;
      newest = e.path().string();
    }
  }
  if (newestTime > lib.st_mtime) return "STALE: " + newest + " is newer than " + engine + "; rebuild before measuring";
  return engine + " (built after its sources)";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--first-run") {
    // Each stage from main: the engine loaded (setting the message callback
    // loads it and does nothing more), the interpreter created, the prelude
    // loaded, the rectangle run.
    auto ms = [t0 = std::chrono::steady_clock::now()] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    G__set_errmsgcallback(static_cast<G__ErrMsgCallback>(nullptr));
    const double load = ms();
    bool ok = Setup();
    const double create = ms();
    G__scratch_all();
    ok = ok && G__loadfile(PreludePath().c_str()) == 0;
    const double prelude = ms();
    ok = ok && RunRectangle();
    const double run = ok ? ms() : -1.0;
    std::printf("%f %f %f %f %ld %ld %ld\n", load, create, prelude, run, G__cint_pathcount(G__CINT_KEPT_FOUND),
                G__cint_pathcount(G__CINT_KEPT_MADE) + G__cint_pathcount(G__CINT_KEPT_NOWHERE),
                G__cint_pathcount(G__CINT_HEADERS_PRECOMPILED));
    Cleanup();
    return ok ? 0 : 1;
  }
  benchmark::AddCustomContext("build", ZK_BUILD_TYPE);
  benchmark::AddCustomContext("engine", EngineAge());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Cleanup();
  return 0;
}
