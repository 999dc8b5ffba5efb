#pragma once
// What the Application object asks of the host (ax_host.cpp, ax_export.cpp).
#include <string>
#include <vector>
#include <windows.h>
#include "dbmain.h"

class AcApDocument;

// Types text at the active document's command line (see acautomation.h).
void acAxPostTyped(const std::wstring& text);
// A new document from a template ("" or a missing acad*.dwt: the default
// drawing); null with why set when it cannot be made.
AcApDocument* acAxNewDocument(const std::wstring& templateName, std::wstring& why);
// The drawing in file made the current one, opened when it is not open yet
// (a drawing opened from the desktop while the host runs); null with why set.
// With orNew, an absolute name that does not exist yet gives a new drawing
// under that name, as the host's own start does.
AcApDocument* acAxOpenDocument(const std::wstring& file, std::wstring& why, bool orNew = false);
// The main frame shown, restored when minimised, and made the active window.
void acAxFrameToFront();
// The window of the documents (the drawing view, inside the document's frame), or null.
HWND acAxDocumentWindow();
// How a window of the host travels to another process (zkwire.h,
// VT_ZK_WINDOW): the window (null: the frame alone), the main frame's
// rectangle, the show state given, the frame's tool-bar area.
std::wstring acAxWindowText(HWND window, int show);
// The entities of the last selection made that live in db; window, when
// given, gets the two WCS corners of the window that made it (false: none).
std::vector<AcDbObjectId> acAxLastSelection(AcDbDatabase* db, AcGePoint3d* window = nullptr, bool* byWindow = nullptr);
// Draws the entities and writes them as a placeable metafile at path. On
// screen the picture is the drawing view as it shows; else the window of
// the WCS given (its two corners), or the entities' extents.
bool acAxExportWmf(const std::vector<AcDbObjectId>& ids, const std::wstring& path, std::wstring& why,
                   const AcGePoint3d* window = nullptr);
void acAxSetQuitRequested(bool quit);
