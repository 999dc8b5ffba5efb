#pragma once
// The desktop's clipboard behind the process clipboard, while the windows are
// on screen (the window layer's display driver sets it; headless there is none).
#include <utility>
#include <vector>

#include "wintypes.h"
#include "win_export.h"

struct ZkDesktopClipboard {
  // The suite's clipboard was filled (closed after an EmptyClipboard): the
  // desktop's clipboard now offers its formats, read back on request.
  void (*offer)();
  // Before the clipboard is opened: when another program filled the
  // desktop's clipboard since, its contents as (format, bytes) in the suite's
  // formats, answered true; false when nothing changed.
  bool (*fetch)(std::vector<std::pair<UINT, std::vector<unsigned char>>>* contents);
};

// NULL: the process clipboard alone (headless).
WIN_API void ZkSetDesktopClipboard(const ZkDesktopClipboard* desktop);
