#pragma once
#include <sys/types.h>
#include <string>
#include "windows.h"

namespace zkw {
bool isReadOnlyMode(mode_t m);
// True when a handle of this process holds the file without FILE_SHARE_DELETE.
bool openForDeleteConflicts(const std::string& nativePath);
int fdOf(HANDLE h);  // descriptor of a file handle, -1 otherwise
// A file handle over a duplicate of `fd` (no share-mode entry).
HANDLE handleOfFd(int fd, const std::string& nativePath);
}
