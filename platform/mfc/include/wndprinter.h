#pragma once
// The system's printers, and headless printer settings for tests: the colours
// the printer reports and a page that fails. Kept out of afxwin.h so that few
// files depend on it.
#include <afxwin.h>

#include <vector>

// The printers of the system (CUPS: its queues and what it finds on the
// network), the default one marked. Empty where CUPS is not installed or not
// running (ZkLastPrintError says why): the layer's PDF printer still prints
// to files.
struct ZkSystemPrinter {
  CString name;
  CString info;  // the description the queue was given
  BOOL isDefault;
};
MFC_API std::vector<ZkSystemPrinter> ZkSystemPrinters();
// Hands a PDF document to a system printer as one job of `copies` copies.
// FALSE (with the reason for ZkLastPrintError) when CUPS refused it or is not there.
MFC_API BOOL ZkPrintOnSystemPrinter(LPCTSTR lpszPrinter, const std::vector<unsigned char>& pdf, LPCTSTR lpszTitle,
                                    int copies);
// Why the last listing or job failed: which server, and what went wrong.
MFC_API CString ZkLastPrintError();
// How long CUPS may take to accept a connection and, once connected, to
// answer each step (defaults 5 s and 10 s; 0 restores a default). For tests.
MFC_API void ZkSetPrintTimeouts(int connectMs, int answerMs);

// What GetDeviceCaps(NUMCOLORS) answers on printer DCs (-1, as a printer
// with more than 256 colours, unless set; 2 for a black-and-white printer).
MFC_API void ZkSetPrinterColors(int nColors);
// The next EndPage on a printer DC fails (SP_ERROR), as a spooler error does.
MFC_API void ZkFailNextEndPage();
