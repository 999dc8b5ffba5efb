#pragma once
// Date texts as OLE Automation reads and writes them (VarDateFromStr and
// VarFormat), for the subset the suite uses. Private to the base library.
#include <afx.h>

class COleDateTime;

namespace zkbase {

enum DateParse { kDateOk = 0, kDateNoDate = 1, kDateOverflow = 2 };

// Reads "H:M[:S]", "Y-M-D" (or with '/') and "Y-M-D H:M[:S]" texts, blanks
// around allowed. On kDateOk the date is set and valid.
DateParse ParseDateText(const CString& text, COleDateTime& date);

// VarFormat's date tokens, without regard to case: yyyy, yy, y (day of the
// year), m/mm (month, or minutes after an hour or before a second token),
// mmm/mmmm (month names), d/dd, ddd/dddd (day names), h/hh, n/nn, s/ss;
// "\x" and "..." are literal; other characters pass through.
CString FormatDateText(const COleDateTime& date, const CString& format);

}  // namespace zkbase
