// The module's Excel writer and reader.
#include "PickCADTable.h"

int CPickCADTable::WriteExcelFile(CTableParam&) { return 0; }

int CPickCADTable::ReadExcelFile(CTableParam&, CString, int) { return 0; }
