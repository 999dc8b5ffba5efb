// scripts/demo and scripts/run timed whole, from the shell's start to its
// end, on this build:
//   cold: an empty user cache (a new user's first run: the private install
//         and registry store made, no compiled code kept);
//   warm: the install and the compiled code kept by an earlier run;
//   new text (run only): the install kept, a script text never run before.
// Each figure is the median of its repetitions (min and max beside it),
// shown against its goal, with the machine's 1-minute load average while it
// ran: figures of a loaded machine are not those of a quiet one; the
// processor time of the command and all it started (processor_s) is less
// bent by the load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <glob.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/bench_temp_folder.h"

namespace {

double LoadNow() {
  double load[1] = {-1};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct Figures {
  std::vector<double> seconds;
  std::vector<double> processor;  // of the command and all it started
  double load = 0;
};

double ChildrenProcessorSeconds() {
  struct rusage r {};
  getrusage(RUSAGE_CHILDREN, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// One command, its wall time; false when it failed.
bool TimeOne(const std::string& cmd, Figures& f) {
  const double load = LoadNow();
  const double cpu0 = ChildrenProcessorSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const int status = system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status != 0) return false;
  f.seconds.push_back(s);
  f.processor.push_back(ChildrenProcessorSeconds() - cpu0);
  f.load += load;
  return true;
}

void Report(benchmark::State& state, Figures& f, double goal) {
  if (f.seconds.empty()) return;
  std::sort(f.seconds.begin(), f.seconds.end());
  const double median = f.seconds[f.seconds.size() / 2];
  state.counters["median_s"] = median;
  state.counters["min_s"] = f.seconds.front();
  state.counters["max_s"] = f.seconds.back();
  std::sort(f.processor.begin(), f.processor.end());
  state.counters["processor_s"] = f.processor[f.processor.size() / 2];
  state.counters["goal_s"] = goal;
  state.counters["met"] = median <= goal;
  state.counters["load_1min"] = f.load / f.seconds.size();
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The command line: this build, the user's cache folder given, output to a
// folder of its own, quiet.
std::string Command(const std::string& script, const std::string& args, const std::string& cache,
                    const std::string& out) {
  return "ZK_BUILD_DIR=" + Quoted(ZK_BINARY_DIR) + " XDG_CACHE_HOME=" + Quoted(cache) + " " +
         Quoted(std::string(ZK_SOURCE_DIR) + "/scripts/" + script) + " " + args + (args.empty() ? "" : " ") +
         Quoted(out) + " > /dev/null 2>&1";
}

const char* kRectangle = ZK_BINARY_DIR "/stage/Support/Sample/rectangle.qnf";

// arg 0: cold, 1: warm.
void Measure(benchmark::State& state, const std::string& script, const std::string& args, double coldGoal,
             double warmGoal) {
  const bool warm = state.range(0) == 1;
  BenchTempFolder tmp("zk_bench_run_command");
  const std::string kept = (tmp.path / "kept").string(), out = (tmp.path / "out").string();
  Figures f;
  // A warm cache is filled once, untimed.
  if (warm && system(Command(script, args, kept, out).c_str()) != 0) {
    state.SkipWithError("the command failed");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const std::string cache = warm ? kept : (tmp.path / ("cold" + std::to_string(n++))).string();
    if (!TimeOne(Command(script, args, cache, out), f)) {
      state.SkipWithError("the command failed");
      return;
    }
  }
  Report(state, f, warm ? warmGoal : coldGoal);
}

void BM_Demo(benchmark::State& state) { Measure(state, "demo", "", 0.8, 0.4); }
BENCHMARK(BM_Demo)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunRectangle(benchmark::State& state) { Measure(state, "run", Quoted(kRectangle) + " --set W=1500", 0.8, 0.5); }
BENCHMARK(BM_RunRectangle)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The install kept, each iteration a text never run before (plain code
// drawing a line of a length of its own).
void BM_RunNewText(benchmark::State& state) {
  BenchTempFolder tmp("zk_bench_run_command");
  const std::string kept = (tmp.path / "kept").string(), out = (tmp.path / "out").string();
  const std::string text = (tmp.path / "line.cpp").string();
  Figures f;
  int n = 0;
  auto write = [&] {
    std::ofstream(text) << "double r = " << 1000 + n++ << ";\nline(point(0, 0), point(r, 0), \"0\", 256);\n";
  };
  write();
  if (system(Command("run", Quoted(text), kept, out).c_str()) != 0) {
    state.SkipWithError("the command failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    write();
    state.ResumeTiming();
    if (!TimeOne(Command("run", Quoted(text), kept, out), f)) {
      state.SkipWithError("the command failed");
      return;
    }
  }
  Report(state, f, 0.8);
}
BENCHMARK(BM_RunNewText)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until the slots of a user's cache are put back by the runs that used
// them (each does it beside whatever comes next, holding the slot's lock).
void WaitForSlots(const std::string& cache) {
  glob_t g{};
  if (glob((cache + "/zarnek/run/*/*/lock").c_str(), 0, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      const int fd = open(g.gl_pathv[i], O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0) continue;
      flock(fd, LOCK_EX);
      close(fd);
    }
  }
  globfree(&g);
}

// Where a warm run's time goes, from the command's start to its end: the
// shells' starts until scripts/run's first line (start_ms), scripts/run's
// own work from there until it starts the host (shell_ms, its goal beside
// it: shell_goal_ms, shell_met), the host's start until its main (load_ms), the plug-ins loaded (plugins_ms), the script run
// (commands_ms), each picture saved (dxf_ms, svg_ms, png_ms) and the end
// (end_ms, the host's and the shell's), medians of the repetitions; the
// host and scripts/run note the phases in the file ZK_HOST_PHASES names.
// Each run starts once the last one's slot is put back, as runs a while
// apart do (one right after another waits for that in its shell_ms).
void Phases(benchmark::State& state, const std::string& script, const std::string& args, double goal) {
  BenchTempFolder tmp("zk_bench_run_command");
  const std::string kept = (tmp.path / "kept").string(), out = (tmp.path / "out").string();
  const std::string noted = (tmp.path / "phases").string();
  if (system(Command(script, args, kept, out).c_str()) != 0) {
    state.SkipWithError("the command failed");
    return;
  }
  static const char* kPhases[] = {"run", "host", "main", "plug-ins", "commands", "saved.dxf", "saved.svg", "saved.png", "end"};
  static const char* kNames[] = {"start_ms", "shell_ms", "load_ms", "plugins_ms", "commands_ms",
                                 "dxf_ms",   "svg_ms",   "png_ms",  "end_ms"};
  const size_t n = sizeof kPhases / sizeof *kPhases;
  std::vector<std::vector<double>> spans(n + 1);
  Figures f;
  for (auto _ : state) {
    WaitForSlots(kept);
    std::remove(noted.c_str());
    const double started = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!TimeOne("ZK_HOST_PHASES=" + Quoted(noted) + " " + Command(script, args, kept, out), f)) {
      state.SkipWithError("the command failed");
      return;
    }
    const double ended = started + f.seconds.back();
    std::vector<double> at(n, -1);
    std::ifstream in(noted);
    std::string name;
    double when = 0;
    while (in >> name >> when)
      for (size_t k = 0; k < n; ++k)
        if (name == kPhases[k]) at[k] = when;
    double last = started;
    for (size_t k = 0; k < n; ++k) {
      if (at[k] < 0) {
        state.SkipWithError("a phase was not noted");
        return;
      }
      spans[k].push_back((at[k] - last) * 1000);
      last = at[k];
    }
    spans[n].push_back((ended - last) * 1000);
  }
  for (size_t k = 0; k <= n; ++k) {
    std::sort(spans[k].begin(), spans[k].end());
    state.counters[k < n ? kNames[k] : "exit_ms"] = spans[k][spans[k].size() / 2];
  }
  const double shellGoalMs = 30;
  state.counters["shell_goal_ms"] = shellGoalMs;
  state.counters["shell_met"] = state.counters["shell_ms"] <= shellGoalMs;
  Report(state, f, goal);
}
void BM_DemoPhases(benchmark::State& state) { Phases(state, "demo", "", 0.4); }
BENCHMARK(BM_DemoPhases)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_RunRectanglePhases(benchmark::State& state) {
  Phases(state, "run", Quoted(kRectangle) + " --set W=1500", 0.5);
}
BENCHMARK(BM_RunRectanglePhases)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("load_1min_at_start", std::to_string(LoadNow()));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
