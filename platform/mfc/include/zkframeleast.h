#pragma once
// The least size a frame's layout allows (an extension of our own to the
// window layer), for a frame's WM_GETMINMAXINFO.
#include <afxwin.h>

// Raises mmi's least track size to where the frame, made smaller, would cut
// a bar or pane below the least size it names (its own WM_GETMINMAXINFO):
// what shrinks with the frame (the pane the bars leave over, down to `pane`;
// the bars along its top and bottom across; the side bars down) may lose
// only its room beyond that. Bars that name no least size take any room.
// Never beyond the desktop's work area: there the panes that scroll give way.
// A frame that does not answer WM_GETMINMAXINFO itself answers with this,
// its pane keeping a little room (a floating bar's frame excepted).
MFC_API void ZkFrameLeastSize(CFrameWnd* frame, CSize pane, MINMAXINFO* mmi);

// What a window says it needs at least (its WM_GETMINMAXINFO least track
// size); 0 across or down where it says nothing.
MFC_API CSize ZkLeastSizeOf(HWND hWnd);
// Raises mmi's least track size to what `inner` needs at least with the room
// `outer`, which holds it, keeps around it now; nothing across or down where
// inner names nothing.
MFC_API void ZkLeastAround(HWND outer, HWND inner, MINMAXINFO* mmi);
