// Interpreter costs: a small warm run, the first run of a process, script
// arithmetic against native code, and memory over many runs.
#include "CintCtrl.h"
#include "G__ci.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

int g_outputs = 0;

int HostNull(G__value* r, const char*, G__param*, int) {
  G__setnull(r);
  return 1;
}

int HostOutput(G__value* r, const char*, G__param* p, int) {
  g_outputs += (int)std::strlen(reinterpret_cast<const char*>(G__int(p->para[0]))) > 0;
  G__setnull(r);
  return 1;
}

void Quiet(const char* m) {
  if (std::getenv("CINT_BENCH_VERBOSE")) std::fputs(m, stderr);
}

struct Builtin {
  const char* name;
  int count;
  const char* desc;
};

const Builtin kBuiltins[] = {
    {"jmessage", 2, "C - - 0 - - i - - 0 - -"},
    {"joutputscript", 1, "C - - 0 - -"},
    {"joutputreturn", 1, "C - - 0 - -"},
    {"JCalculate", 1, "C - - 0 - -"},
    {"jcall", 3, "C - - 0 - - i - - 10 - - C - - 0 - -"},
    {"JGetTextStyle", 2, "C - - 0 - - C - - 0 - - "},
    {"JSetTextStyle", 3, "C - - 0 - - C - - 0 - - C - - 0 - -"},
    {"JAddWatch", 2, "C - - 0 - - C - - 0 - - "},
    {"JCallFunction", 3, "C - - 0 - - C - - 0 - - C - - 0 - -"},
    {"JVarResult", 1, "C - - 0 - -"},
    {"JSetVar", 2, "C - - 0 - - C - - 0 - - "},
};

void RegisterAll() {
  for (const Builtin& b : kBuiltins) {
    G__linked_taginfo tag = {b.name, 'c', -1};
    G__tag_memfunc_setup(G__get_linked_tagnum(&tag));
    int hash = 0;
    for (const char* c = b.name; *c; ++c) hash += *c;
    G__memfunc_setup(b.name, hash, std::strcmp(b.name, "joutputscript") ? HostNull : HostOutput,
                     'i', -1, -1, 0, b.count, 1, 1, 0, b.desc, nullptr, nullptr, 0);
    G__tag_memfunc_reset();
  }
}

// A prelude of about 200 lines in the manner of the suite's script.cxx.
std::string Prelude() {
  std::string s =
      "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n"
      "int jmessage(const char* text, int flags);\n"
      "int joutputscript(const char* text);\n"
      "int joutputreturn(const char* text);\n"
      "int JCalculate(const char* expr);\n"
      "int jcall(const char* path, int action, const char* args);\n"
      "int JAddWatch(const char* name, const char* value);\n"
      "int JVarResult(const char* value);\n"
      "int JSetVar(const char* name, const char* value);\n"
      "class CString {\n"
      " public:\n"
      "  CString() { m_p = (char*)std::malloc(1); m_p[0] = 0; }\n"
      "  CString(const char* s) { Set(s); }\n"
      "  CString(const CString& o) { Set(o.m_p); }\n"
      "  ~CString() { std::free(m_p); }\n"
      "  CString& operator=(const CString& o) { if (this != &o) { std::free(m_p); Set(o.m_p); } return *this; }\n"
      "  CString& operator=(const char* s) { char* old = m_p; Set(s); std::free(old); return *this; }\n"
      "  CString operator+(const CString& o) const { CString r; std::free(r.m_p);\n"
      "    size_t a = std::strlen(m_p), b = std::strlen(o.m_p); r.m_p = (char*)std::malloc(a + b + 1);\n"
      "    std::memcpy(r.m_p, m_p, a); std::memcpy(r.m_p + a, o.m_p, b + 1); return r; }\n"
      "  char* GetBuffer() { return m_p; }\n"
      "  int GetLength() const { return (int)std::strlen(m_p); }\n"
      "  bool operator==(const char* s) const { return std::strcmp(m_p, s) == 0; }\n"
      " private:\n"
      "  void Set(const char* s) { size_t n = std::strlen(s); m_p = (char*)std::malloc(n + 1); std::memcpy(m_p, s, n + 1); }\n"
      "  char* m_p;\n"
      "};\n"
      "struct point {\n"
      "  double x, y, z;\n"
      "  point() : x(0), y(0), z(0) {}\n"
      "  point(double a, double b, double c) : x(a), y(b), z(c) {}\n"
      "  point operator+(const point& o) const { return point(x + o.x, y + o.y, z + o.z); }\n"
      "  point operator-(const point& o) const { return point(x - o.x, y - o.y, z - o.z); }\n"
      "  point operator*(double f) const { return point(x * f, y * f, z * f); }\n"
      "  double Length() const { return sqrt(x * x + y * y + z * z); }\n"
      "};\n"
      "CString X2S(int v) { char b[32]; std::snprintf(b, sizeof b, \"%d\", v); return CString(b); }\n"
      "CString X2S(double v) { char b[64]; std::snprintf(b, sizeof b, \"%g\", v); return CString(b); }\n"
      "CString X2S(const CString& v) { return v; }\n"
      "CString X2S(const char* v) { return CString(v); }\n"
      "CString X2S(const point& p) { char b[128]; std::snprintf(b, sizeof b, \"%g,%g,%g\", p.x, p.y, p.z); return CString(b); }\n"
      "int nPreview = 0;\nint nDragPos = 0;\nint nCustom3D = 0;\nint nCustomDrag = 0;\n"
      "double dPlotScale = 1.0;\ndouble dDrawScale = 1.0;\ndouble dUnitScale = 1.0;\n"
      "int nDecPlaces = -1;\ndouble dLineWidth = 10.0;\n"
      "int g_nLastId = 0;\nint g_nCurId = 0;\n"
      "double g_dStartX = 0, g_dStartY = 0, g_dStartZ = 0;\n";
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    s += "int g_nJResult" + n + " = 0;\ndouble g_dJResult" + n + " = 0;\nCString g_sJResult" + n + ";\n";
  }
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    s += "double Helper" + n + "(double a, double b) {\n  double r = a * " + n + " + b;\n  return r / (1 + " + n + ");\n}\n";
  }
  s += "void Line(const point& a, const point& b) {\n"
       "  char t[256]; std::snprintf(t, sizeof t, \"LINE %g,%g,%g %g,%g,%g\", a.x, a.y, a.z, b.x, b.y, b.z);\n"
       "  joutputscript(t);\n}\n"
       "void Text(const point& a, const char* s) {\n"
       "  char t[256]; std::snprintf(t, sizeof t, \"TEXT %g,%g,%g %s\", a.x, a.y, a.z, s);\n"
       "  joutputscript(t);\n}\n";
  return s;
}


std::string RunText() {
  std::string s;
  s += "double dLen = 100;\nint nCount = 4;\nCString sName = \"\xB2\xE2\xCA\xD4\";\n"
       "point ptBase = point(0,0,0);\ndouble dAngle = 30;\nint nFlag = 1;\n"
       "double dWidth = 2.5;\nCString sLayer = \"0\";\npoint ptEnd = point(10,20,0);\n"
       "double dScale = 1;\n";
  s += "#line 0\n";
  s += "point p1 = ptBase;\n"
       "point p2 = ptEnd * dScale;\n"
       "Line(p1, p2);\n"
       "Line(p2, p1 + point(dLen, 0, 0));\n"
       "Text(p1, sName.GetBuffer());\n"
       "joutputscript(X2S(dLen).GetBuffer());\n"
       "g_dJResult0 = Helper3(dWidth, dAngle);\n"
       "if (nFlag) joutputscript(sLayer.GetBuffer());\n"
       "joutputscript(X2S(p2).GetBuffer());\n"
       "g_nJResult1 = 1;\n";
  return s;
}

std::string g_preludePath;

bool OneRun() {
  G__scratch_all();
  if (G__loadfile(g_preludePath.c_str()) != 0) return false;
  RegisterAll();
  G__value v = G__exec_text(RunText().c_str());
  G__value w = G__exec_text("JVarResult(X2S(dLen).GetBuffer())");
  return G__int(v) != 0 && G__int(w) != 0;
}

// The prelude lives at one path, as the suite's does: children measuring a
// first run are given the parent's.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (const char* given = std::getenv("CINT_BENCH_PRELUDE")) {
    g_preludePath = given;
  } else {
    char tmpl[] = "/tmp/cint_benchXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_preludePath = std::string(tmpl) + "/script.cxx";
    std::ofstream(g_preludePath) << Prelude();
  }
  G__init_cint("cint");
  G__set_errmsgcallback(Quiet);
}

void RemovePrelude() {
  if (g_preludePath.empty() || std::getenv("CINT_BENCH_PRELUDE")) return;
  std::remove(g_preludePath.c_str());
  rmdir(g_preludePath.substr(0, g_preludePath.rfind('/')).c_str());
}

long RssKB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One line of /proc/self/status in KB ("RssAnon", "RssShmem" …).
long StatusKB(const char* key) {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
  }
  return kb;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The first run of a process: the interpreter, the prelude, one run.
// Measured in fresh child processes of this program, alternately with no
// compiled code kept and with the code kept by an earlier process (the
// first child fills a private folder of its own).
void BM_FirstRunOfAProcess(benchmark::State& state) {
  Setup();
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    state.SkipWithError("no program path");
    return;
  }
  self[n] = 0;
  char keep[] = "/tmp/cint_bench_keptXXXXXX";
  if (!mkdtemp(keep)) {
    state.SkipWithError("no folder");
    return;
  }
  // In the child, from main: loading the engine, creating the interpreter
  // (loading included) and the whole first run; here: from starting the
  // child to its result.
  auto child = [&](const std::string& cache, double& load, double& create, double& first, double& whole) {
    const std::string cmd = "exec env CINT_BENCH_PRELUDE='" + g_preludePath + "' ZK_CINT_CACHE='" + cache +
                            "' '" + std::string(self) + "' --first-run";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    bool ok = p && std::fscanf(p, "%lf %lf %lf", &load, &create, &first) == 3 && first >= 0;
    whole = Ms(t0, std::chrono::steady_clock::now());
    if (p) pclose(p);
    return ok;
  };
  double a = 0, b = 0, c = 0, d = 0;
  if (!child(keep, a, b, c, d)) state.SkipWithError("child failed");
  for (auto _ : state) {
    // [kept][load, create, first, whole]
    std::vector<double> figures[2][4];
    for (int i = 0; i < 7; ++i) {
      for (int k = 0; k < 2; ++k) {
        if (!child(k ? keep : "", a, b, c, d)) state.SkipWithError("child failed");
        figures[k][0].push_back(a);
        figures[k][1].push_back(b);
        figures[k][2].push_back(c);
        figures[k][3].push_back(d);
      }
    }
    for (int k = 0; k < 2; ++k) {
      const std::string pre = k ? "kept_" : "";
      for (auto& v : figures[k]) std::sort(v.begin(), v.end());
      state.counters[pre + "load_ms"] = figures[k][0][3];
      state.counters[pre + "create_ms"] = figures[k][1][3];
      state.counters[pre + "first_run_ms"] = figures[k][2][3];
      state.counters[pre + "process_ms"] = figures[k][3][3];
      state.counters[pre + "process_min_ms"] = figures[k][3].front();
      state.counters[pre + "process_max_ms"] = figures[k][3].back();
    }
  }
  std::system(("rm -rf '" + std::string(keep) + "'").c_str());
}
BENCHMARK(BM_FirstRunOfAProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// A small warm run end to end; arg: optimisation mode.
void BM_SmallRun(benchmark::State& state) {
  Setup();
  G__cint_setoptimize((int)state.range(0));
  OneRun();
  for (auto _ : state)
    if (!OneRun()) state.SkipWithError("run failed");
  G__cint_setoptimize(-1);
}
BENCHMARK(BM_SmallRun)->Arg(-1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

const char* kLoop =
    "double s = 0; for (long i = 0; i < 100000000; ++i) { s += i * 0.5; s *= 0.9999999; } s";

// 10^8 iterations of double arithmetic in script code (compile included);
// arg: optimisation mode (-1: chosen from the code, which has a loop).
void BM_LoopScript(benchmark::State& state) {
  Setup();
  G__cint_setoptimize((int)state.range(0));
  double r = 0;
  for (auto _ : state) {
    G__scratch_all();
    r = G__double(G__exec_text(kLoop));
  }
  benchmark::DoNotOptimize(r);
  G__cint_setoptimize(-1);
}
BENCHMARK(BM_LoopScript)->Arg(-1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A statement whose loop works on locals only (the interpreter test
// dialog's loop; a block computing before it calls a built-in is the same):
// compile and run of one text, loop trip count as the argument.
void BM_LoopOverLocals(benchmark::State& state) {
  Setup();
  const std::string text =
      "for(int i = 0; i < " + std::to_string(state.range(0)) + "; i++) int n = i + 1;";
  for (auto _ : state) {
    G__scratch_all();
    G__exec_text(text.c_str());
  }
}
BENCHMARK(BM_LoopOverLocals)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The interpreter control: a statement queued and answered by its warm
// worker process (round trip), and the stop of an endless statement until
// the control is idle again.
void BM_ControlRoundTrip(benchmark::State& state) {
  CCintCtrl c;
  c.Eval("1");
  c.Wait(600000);
  for (auto _ : state) {
    c.Eval("1+2");
    if (!c.Wait(600000) || c.Result() != "3") state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_ControlRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ControlTerminate(benchmark::State& state) {
  CCintCtrl c;
  for (auto _ : state) {
    state.PauseTiming();
    c.Eval("1");
    c.Wait(600000);
    c.Eval("volatile long spin = 0; while (spin >= 0) spin = spin + 1;");
    struct timespec pause = {0, 100000000};
    nanosleep(&pause, nullptr);
    state.ResumeTiming();
    c.Terminate();
    if (!c.IsIdle()) state.SkipWithError("still busy");
  }
}
BENCHMARK(BM_ControlTerminate)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);

double NativeLoop(long n) {
  double s = 0;
  for (long i = 0; i < n; ++i) {
    s += i * 0.5;
    s *= 0.9999999;
  }
  return s;
}

void BM_LoopNative(benchmark::State& state) {
  volatile long n = 100000000;
  for (auto _ : state) benchmark::DoNotOptimize(NativeLoop(n));
}
BENCHMARK(BM_LoopNative)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Warm runs one after another at the library's own rebuild bound: resident
// memory after 1, 100, 1,000 and 10,000 runs (against the first run's), and
// the longest single run (where a rebuild happens) with the median and the
// 99th percentile. arg: number of runs.
void BM_ManyRuns(benchmark::State& state) {
  Setup();
  const int runs = (int)state.range(0);
  for (auto _ : state) {
    std::vector<double> ms;
    ms.reserve(runs);
    long fresh = 0;
    int interpreters = G__cint_interpretercount();
    int serial = G__cint_interpreterserial();
    // The run thread's own processor time: on a loaded machine the wall
    // time of a run holds whatever waited for a processor.
    double longestCpu = 0;
    for (int i = 1; i <= runs; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      // The runtime clears the interpreter at the end of every run too.
      bool ok = OneRun();
      G__scratch_all();
      ms.push_back(Ms(t0, std::chrono::steady_clock::now()));
      const double cpu = ThreadCpuMs() - c0;
      if (i > 1) longestCpu = std::max(longestCpu, cpu);
      if (!ok) state.SkipWithError("run failed");
      if (std::getenv("CINT_BENCH_VERBOSE")) {
        if (ms.back() > 50 || cpu > 25)
          std::fprintf(stderr, "run %d: %.1f ms (processor %.1f ms), interpreter %d\n", i, ms.back(), cpu,
                       G__cint_interpreterserial());
        if (G__cint_interpreterserial() != serial) {
          serial = G__cint_interpreterserial();
          std::fprintf(stderr, "run %d: interpreter %d, resident %ld KB (anonymous %ld, shared %ld)\n", i, serial,
                       RssKB(), StatusKB("RssAnon"), StatusKB("RssShmem"));
          const struct mallinfo2 heap = mallinfo2();
          std::fprintf(stderr, "  heap used %zu KB, free %zu KB\n", heap.uordblks / 1024, heap.fordblks / 1024);
        }
      }
      if (i == 1) fresh = RssKB();
      if (i == 1 || i == 100 || i == 1000 || i == 10000)
        state.counters["rss_" + std::to_string(i) + "_MB"] = RssKB() / 1024.0;
    }
    state.counters["rss_growth_MB"] = (RssKB() - fresh) / 1024.0;
    // Where the resident memory is at the end: heap and other private
    // pages, and the compiled code's shared memory file.
    state.counters["anon_MB"] = StatusKB("RssAnon") / 1024.0;
    state.counters["shmem_MB"] = StatusKB("RssShmem") / 1024.0;
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_used_MB"] = heap.uordblks / 1048576.0;
    state.counters["heap_free_MB"] = heap.fordblks / 1048576.0;
    state.counters["rebuilds"] = G__cint_interpretercount() - interpreters;
    std::vector<double> sorted(ms.begin() + 1, ms.end());
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["longest_ms"] = sorted.back();
    state.counters["longest_cpu_ms"] = longestCpu;
  }
}
BENCHMARK(BM_ManyRuns)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

const long kDefaultBoundKB = 16 * 1024;  // G__ci.h

// Resident memory over 1,000 runs in a row; args: optimisation mode, and
// the rebuild bound in MB (0: the library's default).
void BM_ThousandRuns(benchmark::State& state) {
  Setup();
  G__cint_setoptimize((int)state.range(0));
  if (state.range(1) > 0) G__cint_setrebuildbound(state.range(1) * 1024);
  for (auto _ : state) {
    long before = RssKB();
    int interpreters = G__cint_interpretercount();
    long after10 = 0;
    for (int i = 1; i <= 1000; ++i) {
      OneRun();
      if (i == 10) after10 = RssKB();
    }
    long after1000 = RssKB();
    state.counters["rss_start_MB"] = before / 1024.0;
    state.counters["rss_10_MB"] = after10 / 1024.0;
    state.counters["rss_1000_MB"] = after1000 / 1024.0;
    state.counters["KB_per_run"] = (after1000 - after10) / 990.0;
    state.counters["rebuilds"] = G__cint_interpretercount() - interpreters;
  }
  G__cint_setoptimize(-1);
  // Back to the library's default for the cases after this one.
  G__cint_setrebuildbound(kDefaultBoundKB);
}
BENCHMARK(BM_ThousandRuns)
    ->Args({-1, 0})
    ->Args({2, 0})
    ->Args({-1, 32})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--first-run") == 0) {
    auto t0 = std::chrono::steady_clock::now();
    G__set_errmsgcallback(Quiet);  // loads the engine, nothing more
    auto t1 = std::chrono::steady_clock::now();
    Setup();
    auto t2 = std::chrono::steady_clock::now();
    bool ok = OneRun();
    auto t3 = std::chrono::steady_clock::now();
    std::printf("%f %f %f\n", Ms(t0, t1), Ms(t0, t2), ok ? Ms(t0, t3) : -1.0);
    RemovePrelude();
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemovePrelude();
  return 0;
}
