#pragma once
// Kept folder listings for readers of many file paths (our own extension).
#include "win_export.h"

// While one lives, file look-ups on its thread list each folder at most once
// and answer from that listing (names without case, missing files, missing
// folders): for readers that look up many files in few folders. Names made
// meanwhile may go unseen, so callers forget the listings after anything
// that can create or remove files. Only absolute paths are answered so.
class WIN_API ZkFolderListings {
 public:
  ZkFolderListings();
  ~ZkFolderListings();
  ZkFolderListings(const ZkFolderListings&) = delete;
  ZkFolderListings& operator=(const ZkFolderListings&) = delete;
  // Drops what the calling thread's listings hold (no-op without one).
  static void Forget();

 private:
  bool m_owner;
};
