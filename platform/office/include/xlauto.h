#pragma once
// The Excel automation objects of the office layer: "Excel.Application" is
// an in-process class whose objects drive workbooks of the model (xlbook.h).
//
// - Setting the environment variable ZK_OFFICE_OFF (to anything but "0")
//   turns the layer off: creating "Excel.Application" fails as it does on a
//   machine without Excel.
// - A running Excel: ZkXlMakeRunning registers an application as the active
//   object of its class, which GetActiveObject then finds; its Quit (or
//   ZkXlStopRunning) revokes it.
// - Handing over: an application released for the last time while Visible
//   and UserControl are set saves each unsaved workbook as an .xlsx under a
//   readable name in the private temporary folder and hands it to the
//   shell's opener; a workbook unchanged since it was opened or saved is
//   handed over as its own file.
// - Range values: a text put into a cell whose whole text is a decimal
//   number becomes that number, and one starting with '=' a formula, as
//   typing it in Excel would; everything else stays text.
#include <oleauto.h>

#include <string>

#include "office_export.h"

namespace zkxl {
class XlWorkbook;
class XlSheet;
struct XlCell;
}  // namespace zkxl

OFFICE_API extern const CLSID CLSID_ZkExcelApplication;

// Makes sure the class is registered (the library is loaded); FALSE when
// the layer is off.
OFFICE_API BOOL ZkXlAvailable();
OFFICE_API BOOL ZkXlMakeRunning(IDispatch* app);
// The workbook the user has open in a running LibreOffice (officelive.h), as
// a running Excel holding a copy of it with its active sheet and selection;
// a selection made through it moves the user's selection too. Null when no
// LibreOffice listens or it has no workbook open.
OFFICE_API IDispatch* ZkXlAttachLive();
OFFICE_API void ZkXlStopRunning(IDispatch* app);
// The private clipboard format of copied ranges.
OFFICE_API UINT ZkXlClipboardFormat();
// Tests: after skip more calls of member id (get or put, on any Excel
// object), the next count calls raise an Excel error, as a busy or
// protected Excel would. count 0 clears it.
OFFICE_API void ZkXlFailCalls(DISPID id, int skip, int count);

// Direct access for callers that read or write whole ranges: the workbook
// model behind a worksheet object of this layer (null for any other
// dispatch). With forWriting the workbook counts as changed.
OFFICE_API zkxl::XlSheet* ZkXlSheetOf(IDispatch* sheet, zkxl::XlWorkbook** book, bool forWriting);
// A text put into a cell as Range.Value puts it (numbers, formulas, a text
// of several lines wrapping in a row tall enough).
OFFICE_API void ZkXlPutText(zkxl::XlWorkbook& book, zkxl::XlSheet& sheet, int row, int col, const std::wstring& text);
// The text a cell shows, as Range.Text gives it.
OFFICE_API std::wstring ZkXlShownText(const zkxl::XlWorkbook& book, const zkxl::XlCell* cell);
// The look of character index (from 0) of a cell's text, as its
// Characters' Font gives it; false past the text's end.
OFFICE_API bool ZkXlLookAt(const zkxl::XlWorkbook& book, const zkxl::XlCell& cell, size_t index, double* size,
                           bool* superscript);
