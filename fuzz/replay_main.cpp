// Replays a fuzz target without libFuzzer: the writers' seeds, then every
// file named or found in the folders named. "--write-seeds DIR" writes the
// seeds into DIR instead (the start of a fuzzing corpus).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Walks a path depth first. A path that stat cannot read adds nothing, and anything that is not a
// directory is taken as an input whatever its name.
void Collect(const std::string& path, std::vector<std::string>& files) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    files.push_back(path);
    return;
  }
  DIR* d = opendir(path.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    // Skips "." and "..", which would make the recursion go round without end, and hidden files
    // with them.
    if (e->d_name[0] == '.') continue;
    Collect(path + "/" + e->d_name, files);
  }
  closedir(d);
}

void Run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  ZkFuzzSeeds(seeds);
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) {
    // The result is not looked at, so a folder that already exists is used as it is; mkdir makes
    // only the last level of the path.
    mkdir(argv[2], 0700);
    for (size_t i = 0; i < seeds.size(); i++) {
      std::ofstream out(std::string(argv[2]) + "/seed-" + std::to_string(i), std::ios::binary);
      out.write(seeds[i].data(), (std::streamsize)seeds[i].size());
    }
    std::printf("%zu seeds written\n", seeds.size());
    return 0;
  }
  for (const std::string& s : seeds) Run(s);
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) Collect(argv[i], files);
  // readdir gives no fixed order, so sorting makes two replays run the same files in the same
  // order.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    // Named before the run and on stderr, so when an input ends the process the last line tells
    // which one.
    std::fprintf(stderr, "replay %s\n", f.c_str());
    Run(ReadAll(f));
  }
  std::printf("%zu seeds and %zu inputs replayed\n", seeds.size(), files.size());
  return 0;
}
