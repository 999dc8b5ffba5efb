#pragma once
// The core module's commands that act on the drawing: the picture on the
// clipboard, showing and hiding layers by picked entities, model space as
// SVG, picked entities as a new drawing and the project's drawing inserted.
#include <afxwin.h>

#include "DlgLayerLock.h"
#include "DlgWmfout.h"
#include "PravikExport.h"

void PravikCopyWmfCommand();
void PravikLayerShowCommand();
void PravikLayerHideCommand();
void PravikSaveSvgCommand();
void PravikSaveDwgCommand();
void PravikDwgInsCommand();

// A drawing name typed or read from a text may only name a file inside the
// project folder: no separator, no "..", no drive, nothing a file name
// cannot hold.
PRAVIK_API bool PravikDrawingNameOk(const CString& name);

// The two windows' answer to the host's keep-focus poll: the flag as it
// was; opaque while the cursor is over the client area, else translucent
// with the flag cleared.
LRESULT PravikTranslucentPoll(CWnd* wnd, int& mouseIn);
