#pragma once
// The table's Excel writer and sheet reader for callers that own their
// progress window or open the workbook themselves (the table plug-in).
#include "TableParam.h"

class _Application;
class _Worksheet;

// CTableParam::WriteExcelFile with the progress window owned by owner (null:
// the calling thread's main window); quiet: a failing call ends with 0 and no
// message; scaleRule: in fixed-size mode a first row under one unit high
// gives the columns the scale's widths instead of leaving them.
GORSEL_API int ZkWriteExcelTable(CTableParam& table, CWnd* owner, int quiet, int scaleRule);
// The rows x cols cells of a worksheet from (firstRow, firstCol), counted from
// 1, appended to table as CTableParam::ReadExcelFile reads them, with a
// progress window owned by owner. 1 read, 0 cancelled (the rows read so far
// kept), -1 when a call failed. scaleRule: a fixed-size width beside a row
// without height follows the scale instead of the previous width.
// A new Excel instance into app, the automation layer started first; a
// failing start is told to the user and answers 0.
GORSEL_API int ZkStartExcel(_Application& app);
// The worksheet's used range: its first row and column (counted from 1) and
// its row and column counts.
GORSEL_API void ZkUsedRange(_Worksheet& sheet, long& firstRow, long& firstCol, long& rows, long& cols);
GORSEL_API int ZkReadExcelSheet(IDispatch* sheet, long firstRow, long firstCol, long rows, long cols,
                                CTableParam& table, CWnd* owner, int scaleRule);
