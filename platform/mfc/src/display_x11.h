#pragma once
// What the X11 desktop tells of other programs, read apart from the driver's
// GTK code (Xlib's names clash with the window layer's). Nothing off X11.

// The program holding the desktop's keyboard: its process id, which on Linux
// is the id of its first thread, the one that owns its windows; 0 when the
// desktop does not say which window has the keyboard, when that window names
// no process, or when the process runs on another machine.
unsigned long ZkX11KeyboardProgram();

// Calls changed() each time the window manager names another active window.
void ZkX11WatchActiveWindow(void (*changed)());
