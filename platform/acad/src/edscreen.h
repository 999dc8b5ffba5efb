#pragma once
#include <afxwin.h>
#include <string>

// The frame on screen (ed_screen.cpp): the drawing view's painting and
// mouse, the command line pane's painting, the view's commands (ZOOM, PAN,
// ERASE and the grips' move) registered when the frame shows.
void zkEdPaintView(CView* view, CDC* dc);
bool zkEdViewMessage(CView* view, unsigned msg, WPARAM wp, LPARAM lp, LRESULT& result);
void zkEdPaintCommandLine(CWnd* wnd, CDC* dc);
void zkEdRegisterViewCommands();
void zkEdZoomExtents();
// The command line's keyboard buffer; the pane paints again after a change.
const std::wstring& zkEdTypingBuffer();
void zkEdCommandLineChanged();
// Closes the open drawings for the frame's close: a modified one after the
// save question; false when the user keeps one open (or a command runs: it
// is cancelled and the frame stays).
bool zkEdCloseDrawingsOnScreen();
// On screen: the drawings' windows and tabs follow the open drawings and the
// current one (ed_frame.cpp).
void zkEdSyncDrawingTabs();
