#pragma once
// Getting a drawn script back for editing: the script of a script entity, or
// of plain entities that carry it in their tags, with the point where it was
// placed and the entities to replace; tagged scripts are edited in a
// temporary copy of their own.
#include <afxwin.h>  // the window layer before the ADS names

#include "JScript.h"
#include "QuennitExport.h"
#include "acarray.h"
#include "dbid.h"

// Lets the user select (groups whole) until a script graphic is found: 1
// with its script (insertion point where it was placed), the temporary copy
// for tagged entities (empty for a script entity) and the entities to
// replace; 0 when nothing or nothing tagged was selected, or the copy could
// not be written.
QUENNIT_API int PickScriptGraphic(JScript& script, CString& path, AcArray<AcDbObjectId>& ids);

// Writes the temporary copy of a tagged script whose tag names runPath:
// "<name>.~~tmp" in the library script folder, or beside runPath when the
// script calls scripts relative to its own folder and that folder exists.
// No folder named by a drawing is created; the copy is a new file (a
// numbered name when the name is taken) and is recorded for the parameter
// frame, which deletes it when it closes. The copy's path, empty when none
// could be written (the script's save counter advances with the save).
QUENNIT_API CString MakeEditCopy(JScript& script, const CString& runPath);
