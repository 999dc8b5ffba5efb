#pragma once
// The Word automation objects of the office layer: "Word.Application" is an
// in-process class whose objects drive documents of the model (worddoc.h).
//
// - The off switch of the layer (ZK_OFFICE_OFF, see xlauto.h) turns Word off
//   too: creating "Word.Application" then fails as on a machine without Word.
// - A running Word: ZkWdMakeRunning registers an application as the active
//   object of its class, which GetActiveObject then finds; its Quit (or
//   ZkWdStopRunning) revokes it.
// - Handing over: an application released for the last time while Visible
//   (and not quit) gives each document to the shell's opener: a document
//   unchanged since it was opened or saved as its own file, any other saved
//   first as a .docx under its name in the private temporary folder.
// - Relative file names resolve against the file-open folder
//   (ChangeFileOpenDirectory), else the current folder.
// - Copy puts the private format ZkWdClipboardFormat() (runs, pictures and
//   kept elements) and CF_UNICODETEXT on the clipboard; Paste takes the
//   private format, else the text.
#include <oleauto.h>

#include "office_export.h"

OFFICE_API extern const CLSID CLSID_ZkWordApplication;

// Makes sure the class is registered (the library is loaded); FALSE when
// the layer is off.
OFFICE_API BOOL ZkWdAvailable();
OFFICE_API BOOL ZkWdMakeRunning(IDispatch* app);
OFFICE_API void ZkWdStopRunning(IDispatch* app);
OFFICE_API UINT ZkWdClipboardFormat();
