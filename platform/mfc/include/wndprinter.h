#pragma once
// Headless printer settings for tests: the colours the printer reports and a
// page that fails. Kept out of afxwin.h so that few files depend on it.
#include <afxwin.h>

// What GetDeviceCaps(NUMCOLORS) answers on printer DCs (-1, as a printer
// with more than 256 colours, unless set; 2 for a black-and-white printer).
MFC_API void ZkSetPrinterColors(int nColors);
// The next EndPage on a printer DC fails (SP_ERROR), as a spooler error does.
MFC_API void ZkFailNextEndPage();
