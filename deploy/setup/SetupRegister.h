#pragma once
// Registering the loader in every AutoCAD the set-up found, the suite's own
// registry key, trusted paths, fonts and file associations, and taking them out.
#include "SetupGlobeInfo.h"

void RegisterLoaderInAllAcad(AcadReleaseSet& releases);
void RegisterLoaderInAcad(const AcadReleaseRecord& record);
void UnregisterLoaderFromAllAcad();
void WriteFileAssociations(int noScriptAssociation, int openMode, int noMenuAssociation, int exeSwitch);
// The script program's entry in the desktop's menus (written only where the
// program is), or every entry the set-up wrote taken out again.
void WriteDesktopEntries(bool remove);
// The user's LibreOffice pointed at the suite (its profile's connection
// setting: each LibreOffice the user starts listens on a pipe of the
// user's own, where the suite's Excel finds the open workbooks), or that
// setting taken out again. Nothing where LibreOffice is not installed.
void WriteOfficeConnection(bool remove);
void CopyShxFonts(const AcadReleaseRecord& record);
// The script program with one parameter text (a file as written); an empty
// text opens the sample script. Nothing without the script program.
void StartScriptProgram(const CString& parameter);
// AutoCAD of the default start record with its profile.
bool StartDefaultAcad();
