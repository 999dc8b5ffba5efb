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
  // desktop's clipboard since, the suite's formats its contents can be read
  // as, answered true; false when nothing changed. Nothing is read yet.
  bool (*fetch)(std::vector<UINT>* formats);
  // One of those formats read now, when a paste first asks for it (the
  // clipboard open); false when the desktop no longer gives it or it is refused.
  bool (*read)(UINT format, std::vector<unsigned char>* bytes);
};

// NULL: the process clipboard alone (headless).
WIN_API void ZkSetDesktopClipboard(const ZkDesktopClipboard* desktop);
