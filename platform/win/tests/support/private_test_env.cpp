// A test program started by hand, without the CTest wrapper
// (cmake/test-env.sh), would meet the user's own registry store, named
// mutexes and sockets. It gets a registry store and runtime folder of its
// own instead, made before any library of the program starts (the base
// library names its mutex while it loads) and removed when the program ends.
// Linked into every test program (zk_tests).
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char g_folder[4096];
pid_t g_owner;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveFolder() {
  // Child processes the tests start end with their own exit: only the program that made it removes it.
  if (g_folder[0] && getpid() == g_owner) nftw(g_folder, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void UsePrivateEnvironment(int argc, char** argv, char**) {
  const char* store = getenv("ZK_REGISTRY_DIR");
  if (store && *store) return;  // the wrapper, or the caller, chose them
  const char* tmp = getenv("TMPDIR");
  if (snprintf(g_folder, sizeof g_folder, "%s/zk-test.XXXXXX", tmp && *tmp == '/' ? tmp : "/tmp") >=
          static_cast<int>(sizeof g_folder) ||
      !mkdtemp(g_folder)) {
    fprintf(stderr,
            "This test program needs a registry store and runtime folder of its own and could not make one: "
            "run it through ctest, or set ZK_REGISTRY_DIR and XDG_RUNTIME_DIR to private folders.\n");
    _exit(2);
  }
  chmod(g_folder, 0700);
  char store_path[sizeof g_folder + 16];
  snprintf(store_path, sizeof store_path, "%s/registry", g_folder);
  setenv("XDG_RUNTIME_DIR", g_folder, 1);
  setenv("ZK_REGISTRY_DIR", store_path, 1);
  g_owner = getpid();
  atexit(RemoveFolder);
  // Listing the tests (as CTest does to find them) needs no word about it.
  for (int i = 1; i < argc; i++)
    if (argv[i] && strcmp(argv[i], "--gtest_list_tests") == 0) return;
  fprintf(stderr, "Started without ctest: registry store and runtime folder in %s (removed at the end).\n", g_folder);
}

}  // namespace

// Runs before the initialisers of the program's libraries.
__attribute__((section(".preinit_array"), used)) static void (*const zk_private_test_env)(int, char**, char**) =
    UsePrivateEnvironment;
