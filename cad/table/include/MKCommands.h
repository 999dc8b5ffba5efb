#pragma once
// The handlers of the commands of "ZK_MORLACKE".
#include "MorlackeExport.h"

MORLACKE_API void MKOpenCommand();
MORLACKE_API void MKTableCommand();
MORLACKE_API void MKEditCommand();
MORLACKE_API void MKTableDrawCommand();
MORLACKE_API void MKTableEditCommand();
MORLACKE_API void MKExcelExportCommand();
// MK_EXCEL and MK_EXCEL_IMPORT.
MORLACKE_API void MKExcelImportCommand();
MORLACKE_API void MKImageSelectCommand();
MORLACKE_API void MKImageDrawCommand();
MORLACKE_API void MKLinkCommand();

// Prints that the editor is closed when it is; 1 when it is open.
MORLACKE_API int MKNeedEditor();
