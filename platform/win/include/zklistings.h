#pragma once
// Kept folder listings for readers of many file paths (our own extension).
#include <cstddef>

#include "win_export.h"

// While one lives, file look-ups on its thread list each folder at most once
// and answer from that listing (names without case, missing files, missing
// folders): for readers that look up many files in few folders, and for
// writers of many files in few folders. Names the thread makes or removes
// through the file layer (files, folders, copies, moves, deletions) are
// kept in step; names made meanwhile by other means may go unseen, so
// callers forget the listings after anything that can create or remove
// files otherwise (a script's run, another process). Only absolute paths
// are answered so.
class WIN_API ZkFolderListings {
 public:
  ZkFolderListings();
  ~ZkFolderListings();
  ZkFolderListings(const ZkFolderListings&) = delete;
  ZkFolderListings& operator=(const ZkFolderListings&) = delete;
  // Drops what the calling thread's listings hold (no-op without one).
  static void Forget();
  // How many whole folders the process has read for look-ups without case,
  // kept or not (for tests and benchmarks of look-ups in large folders).
  static size_t FoldersRead();

 private:
  bool m_owner;
};
