#pragma once
// The button pictures of the suite's frame tool bars, drawn at build time
// from a free icon theme (art/toolbar-icons.txt names the icon of each
// command of each bar), with a tip for the commands whose module has none.
#include <afxwin.h>
#include <wndzk.h>

#include "DunmorrowExport.h"

// Gives the template of the bar named `bar` its picture strip, one picture
// per button in order (a command the table does not name shows the bare
// button face), and registers the table's tip for each of its commands that
// has no string in `module` yet.
DUNMORROW_API void ZkToolBarArt(HINSTANCE module, ZkToolBarTemplate& tmpl, const char* bar);
// The number of pictures the table holds for the bar (for tests).
DUNMORROW_API int ZkToolBarArtCount(const char* bar);
