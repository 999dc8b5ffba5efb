#pragma once
// The main of a benchmark program whose loaded module must stop before the
// program's own static objects go.
#include <benchmark/benchmark.h>

template <class Stop>
int RunBenchmarksThenStop(int argc, char** argv, Stop stop) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  stop();
  benchmark::Shutdown();
  return 0;
}
