// ReadFile of a replacement dictionary of 20,000 entries (six texts each).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "TurnText.h"

namespace bench_views_word {

std::string MakeDictionary(int entries) {
  // The process id in the name keeps benches running at the same time from overwriting each
  // other's dictionary.
  const std::string path = "/tmp/zk_views_word_dict_" + std::to_string(getpid()) + ".dat";
  CTurnTextArray dict;
  for (int i = 0; i < entries; i++) {
    CTurnText t;
    t.sText.Format(L"界面文字 %d", i);
    // Format halves each doubled percent sign, so i = 7 stores %%c7.
    t.sTurn.Format(L"%%%%c%d", i);
    t.sFont = L"宋体";
    t.sShxFont = L"txt.shx";
    t.sBigFont = L"hztxt.shx";
    t.sTip.Format(L"第 %d 条替换的提示信息", i);
    dict.Add(t);
  }
  dict.SaveFile(CString(path.c_str()), CTurnTextArray::TYPE_REPLACE);
  return path;
}

// Made once, removed when the program ends.
struct DictionaryFile {
  std::string path = MakeDictionary(20000);
  ~DictionaryFile() { std::remove(path.c_str()); }
};

void BM_ReadReplacementDictionary(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; being
  // static, the file is written on the first call only, outside the timed loop.
  static const DictionaryFile dictionary;
  const CString file(dictionary.path.c_str());
  for (auto _ : state) {
    // A new array for each pass lets the size check below count one read alone.
    CTurnTextArray dict;
    int type = -1;
    benchmark::DoNotOptimize(dict.ReadFile(file, type));
    if (dict.GetSize() != 20000) state.SkipWithError("short read");
  }
}
BENCHMARK(BM_ReadReplacementDictionary)->Unit(benchmark::kMillisecond);

}  // namespace bench_views_word

BENCHMARK_MAIN();
