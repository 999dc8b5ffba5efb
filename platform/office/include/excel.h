/*
 * Typed C++ calls over late-bound automation objects, each turned into one InvokeHelper call with
 * a dispatch identifier and a string of argument types. A caller walks down an object tree: the
 * application gives the workbook collection, that gives a workbook, then its sheets, a sheet and a
 * range, and the range leads on to fonts and runs of characters. An object step returns a raw
 * reference, which the next class takes in its constructor. The classes add no data to the base
 * driver, so a copy is a second reference to the same object. The helper macros end with this
 * header.
 */
#pragma once
// Excel's client classes: dispatch drivers over the automation objects of
// "Excel.Application" (xlauto.h), with the members the suite calls. Object
// results come back as LPDISPATCH references for the caller's driver to
// take over; optional arguments left out are passed as VT_ERROR with
// DISP_E_PARAMNOTFOUND. Failures throw COleDispatchException.
#include <afxdisp.h>

#include "officedrv.h"
#include "xlauto.h"
#include "xldispid.h"

// Reads a property without arguments. vt has to match the stored type, because InvokeHelper writes
// through an untyped pointer: VT_I4 writes 32 bits, VT_BSTR assigns a CString, VT_BOOL fills a
// BOOL. A reply of -1 read as long goes into a LONG and widens to -1; written into a zeroed 64-bit
// long it would read as 4294967295. The braces give result a defined value before the call.
#define ZK_XL_GET(type, vt, name, id)                                 \
  type name() {                                                       \
    typename ZkDispResult<type>::stored result{};                     \
    InvokeHelper(id, DISPATCH_PROPERTYGET, vt, (void*)&result, NULL); \
    return type(result);                                              \
  }
// Reads a property whose type the object chooses, so callers look at vt before using the value.
// The result is a plain structure without a destructor: the caller owns what it holds and ends it
// with VariantClear, or a BSTR, array or object inside it leaks.
#define ZK_XL_GETVAR(name, id)                                                   \
  VARIANT name() {                                                               \
    VARIANT result;                                                              \
    VariantInit(&result);                                                        \
    InvokeHelper(id, DISPATCH_PROPERTYGET, VT_VARIANT, (void*)&result, NULL);    \
    return result;                                                               \
  }
// VTS_VARIANT stands for a pointer in the variable argument list, hence the address of newValue;
// the structure itself would make InvokeHelper read the wrong bytes. A getter and a setter of one
// property share the id, and only the flag tells them apart.
#define ZK_XL_SETVAR(name, id)                                                       \
  void name(const VARIANT& newValue) {                                               \
    static BYTE parms[] = VTS_VARIANT;                                               \
    InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, &newValue);        \
  }
// VT_EMPTY with a NULL result pointer tells InvokeHelper to drop whatever the method answers.
#define ZK_XL_DO(name, id) \
  void name() { InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, NULL, NULL); }

// Start of the walk: GetWorkbooks feeds Workbooks, GetActiveWorkbook feeds _Workbook and
// GetActiveWindow feeds Window. In Excel the active objects are NULL while no workbook is open, so
// test them before calling through a driver.
class _Application : public COleDispatchDriver {
 public:
  _Application() {}
  // Takes the reference over without adding one and releases it on destruction, so a pointer
  // borrowed from elsewhere needs an AddRef first. Not being explicit, it lets a returned
  // LPDISPATCH convert straight into a driver. The other classes here follow the same rule.
  _Application(LPDISPATCH p) : COleDispatchDriver(p) {}
  _Application(const _Application& o) : COleDispatchDriver(o) {}
  // The base class releases the object held so far and adds a reference to the new one; this
  // operator only gives the result the derived type.
  _Application& operator=(const _Application& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetWorkbooks, XLID_APP_WORKBOOKS)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetActiveWorkbook, XLID_APP_ACTIVEWORKBOOK)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetActiveSheet, XLID_APP_ACTIVESHEET)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetActiveWindow, XLID_APP_ACTIVEWINDOW)
  ZK_XL_GET(long, VT_I4, GetHwnd, XLID_APP_HWND)
  ZK_XL_GET(BOOL, VT_BOOL, GetVisible, XLID_APP_VISIBLE)
  ZK_XL_GET(BOOL, VT_BOOL, GetUserControl, XLID_APP_USERCONTROL)
  void SetVisible(BOOL b) {
    // InvokeHelper turns the BOOL into a VARIANT_BOOL, where true is -1: SetVisible(TRUE) goes in
    // as 1 and reaches the object as -1.
    static BYTE parms[] = VTS_BOOL;
    InvokeHelper(XLID_APP_VISIBLE, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, b);
  }
  void SetUserControl(BOOL b) {
    static BYTE parms[] = VTS_BOOL;
    InvokeHelper(XLID_APP_USERCONTROL, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, b);
  }
  ZK_XL_DO(Quit, XLID_APP_QUIT)
};

// Excel numbers the items from 1, so a loop over GetItem runs from 1 to GetCount() inclusive.
// Close takes no arguments and applies to the whole collection; _Workbook::Close ends a single
// book.
class Workbooks : public COleDispatchDriver {
 public:
  Workbooks() {}
  Workbooks(LPDISPATCH p) : COleDispatchDriver(p) {}
  Workbooks(const Workbooks& o) : COleDispatchDriver(o) {}
  Workbooks& operator=(const Workbooks& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetCount, XLID_BOOKS_COUNT)
  LPDISPATCH GetItem(const VARIANT& Index) {
    // NULL stands until the call writes a reference, so no stray pointer can be returned.
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT;
    // A property read that takes an argument: the flag stays DISPATCH_PROPERTYGET and parms
    // describes Index, which holds a position or a workbook name.
    InvokeHelper(XLID_BOOKS_ITEM, DISPATCH_PROPERTYGET, VT_DISPATCH, (void*)&result, parms, &Index);
    return result;
  }
  // A method call, unlike GetItem, since it changes the collection. The caller owns the returned
  // reference even when it has no use for the new workbook.
  LPDISPATCH Add(const VARIANT& Template) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT;
    InvokeHelper(XLID_BOOKS_ADD, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, &Template);
    return result;
  }
  // The call is positional: each of the twelve options after the file name has to be given, even
  // when it is left out by value.
  LPDISPATCH Open(LPCTSTR Filename, const VARIANT& UpdateLinks, const VARIANT& ReadOnly, const VARIANT& Format,
                  const VARIANT& Password, const VARIANT& WriteResPassword, const VARIANT& IgnoreReadOnlyRecommended,
                  const VARIANT& Origin, const VARIANT& Delimiter, const VARIANT& Editable, const VARIANT& Notify,
                  const VARIANT& Converter, const VARIANT& AddToMru) {
    LPDISPATCH result = NULL;
    // Adjacent literals join into one string with a code per argument: one for the file name and
    // twelve for the options, thirteen in all. InvokeHelper walks this string to decide what to
    // take from the variable arguments, so its count and order must follow the list below; the
    // compiler does not check it.
    static BYTE parms[] = VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT
        VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    // Filename goes in as a character pointer; for VTS_BSTR InvokeHelper builds a BSTR and frees
    // it after the call.
    InvokeHelper(XLID_BOOKS_OPEN, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Filename, &UpdateLinks,
                 &ReadOnly, &Format, &Password, &WriteResPassword, &IgnoreReadOnlyRecommended, &Origin, &Delimiter,
                 &Editable, &Notify, &Converter, &AddToMru);
    return result;
  }
  ZK_XL_DO(Close, XLID_BOOKS_CLOSE)
};

// In Excel GetName is the file name alone and GetFullName has the folder in front. GetSaved is
// false while there are unsaved changes, which is worth reading before Close.
class _Workbook : public COleDispatchDriver {
 public:
  _Workbook() {}
  _Workbook(LPDISPATCH p) : COleDispatchDriver(p) {}
  _Workbook(const _Workbook& o) : COleDispatchDriver(o) {}
  _Workbook& operator=(const _Workbook& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(CString, VT_BSTR, GetFullName, XLID_BOOK_FULLNAME)
  ZK_XL_GET(CString, VT_BSTR, GetName, XLID_BOOK_NAME)
  ZK_XL_GET(BOOL, VT_BOOL, GetSaved, XLID_BOOK_SAVED)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetWorksheets, XLID_BOOK_WORKSHEETS)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetActiveSheet, XLID_BOOK_ACTIVESHEET)
  ZK_XL_DO(Activate, XLID_BOOK_ACTIVATE)
  ZK_XL_DO(Save, XLID_BOOK_SAVE)
  void Close(const VARIANT& SaveChanges, const VARIANT& Filename, const VARIANT& RouteWorkbook) {
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    InvokeHelper(XLID_BOOK_CLOSE, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &SaveChanges, &Filename, &RouteWorkbook);
  }
  // AccessMode is a plain long among VARIANTs, so it cannot be marked as left out: the caller has
  // to pass a real value.
  void SaveAs(const VARIANT& Filename, const VARIANT& FileFormat, const VARIANT& Password,
              const VARIANT& WriteResPassword, const VARIANT& ReadOnlyRecommended, const VARIANT& CreateBackup,
              long AccessMode, const VARIANT& ConflictResolution, const VARIANT& AddToMru,
              const VARIANT& TextCodepage, const VARIANT& TextVisualLayout) {
    // Eleven codes, with VTS_I4 in seventh place for AccessMode. Shifted by one place,
    // InvokeHelper would take the number for a VARIANT pointer.
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_I4 VTS_VARIANT
        VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    // The cast keeps the argument at the 32 bits VTS_I4 stands for, as a long may be 64 bits wide
    // here.
    InvokeHelper(XLID_BOOK_SAVEAS, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &Filename, &FileFormat, &Password,
                 &WriteResPassword, &ReadOnlyRecommended, &CreateBackup, (int)AccessMode, &ConflictResolution,
                 &AddToMru, &TextCodepage, &TextVisualLayout);
  }
};

// Reached through _Workbook::GetWorksheets; an item becomes a _Worksheet.
class Worksheets : public COleDispatchDriver {
 public:
  Worksheets() {}
  Worksheets(LPDISPATCH p) : COleDispatchDriver(p) {}
  Worksheets(const Worksheets& o) : COleDispatchDriver(o) {}
  Worksheets& operator=(const Worksheets& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetCount, XLID_SHEETS_COUNT)
  LPDISPATCH GetItem(const VARIANT& Index) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT;
    InvokeHelper(XLID_SHEETS_ITEM, DISPATCH_PROPERTYGET, VT_DISPATCH, (void*)&result, parms, &Index);
    return result;
  }
};

// GetCells covers the whole sheet, so indexes on it are sheet coordinates. GetUsedRange may begin
// further in, and indexes on it count from its own corner: if it starts at B3, item (1, 1) is B3.
class _Worksheet : public COleDispatchDriver {
 public:
  _Worksheet() {}
  _Worksheet(LPDISPATCH p) : COleDispatchDriver(p) {}
  _Worksheet(const _Worksheet& o) : COleDispatchDriver(o) {}
  _Worksheet& operator=(const _Worksheet& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetIndex, XLID_SHEET_INDEX)
  ZK_XL_GET(CString, VT_BSTR, GetName, XLID_SHEET_NAME)
  void SetName(LPCTSTR name) {
    static BYTE parms[] = VTS_BSTR;
    InvokeHelper(XLID_SHEET_NAME, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, name);
  }
  ZK_XL_DO(Activate, XLID_SHEET_ACTIVATE)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetUsedRange, XLID_SHEET_USEDRANGE)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetCells, XLID_SHEET_CELLS)
  LPDISPATCH GetRange(const VARIANT& Cell1, const VARIANT& Cell2) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT;
    // Cell1 alone can name an area such as A1:C2, with Cell2 left out; given both, they are
    // opposite corners of the area.
    InvokeHelper(XLID_SHEET_RANGE, DISPATCH_PROPERTYGET, VT_DISPATCH, (void*)&result, parms, &Cell1, &Cell2);
    return result;
  }
  // Works from the clipboard, so a Range::Copy without a destination, or another copy, has to come
  // first.
  void Paste(const VARIANT& Destination, const VARIANT& Link) {
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT;
    InvokeHelper(XLID_SHEET_PASTE, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &Destination, &Link);
  }
  // In Excel a left-out Index gives the collection, to be held by the class Pictures, and an index
  // gives one picture, to be held by CPicture. The return type is the same for both, so the caller
  // must choose the matching driver.
  LPDISPATCH Pictures(const VARIANT& Index) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT;
    InvokeHelper(XLID_SHEET_PICTURES, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, &Index);
    return result;
  }
};

// GetRangeSelection gives the selected cells even while a drawing object is selected, so the
// result can go into a Range.
class Window : public COleDispatchDriver {
 public:
  Window() {}
  Window(LPDISPATCH p) : COleDispatchDriver(p) {}
  Window(const Window& o) : COleDispatchDriver(o) {}
  Window& operator=(const Window& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetRangeSelection, XLID_WINDOW_RANGESELECTION)
};

// Most values travel as VARIANT because their type depends on the cells: in Excel the value of
// several cells is an array, and a format that differs between them comes back as VT_NULL. Select
// and Activate are built from the getter macro, so they go out as property reads and return a
// VARIANT to clear. An object inside a VARIANT still belongs to it: add a reference before handing
// it to a driver and clearing the VARIANT.
class Range : public COleDispatchDriver {
 public:
  Range() {}
  Range(LPDISPATCH p) : COleDispatchDriver(p) {}
  Range(const Range& o) : COleDispatchDriver(o) {}
  Range& operator=(const Range& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetRow, XLID_RANGE_ROW)
  ZK_XL_GET(long, VT_I4, GetColumn, XLID_RANGE_COLUMN)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetRows, XLID_RANGE_ROWS)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetColumns, XLID_RANGE_COLUMNS)
  ZK_XL_GET(long, VT_I4, GetCount, XLID_RANGE_COUNT)
  VARIANT GetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex) {
    VARIANT result;
    VariantInit(&result);
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT;
    // Indexes count from 1 at the range's own top left cell: (2, 3) on a range starting at B5 is
    // D6.
    InvokeHelper(XLID_RANGE_ITEM, DISPATCH_PROPERTYGET, VT_VARIANT, (void*)&result, parms, &RowIndex, &ColumnIndex);
    return result;
  }
  void SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue) {
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    // A property put treats the last argument as the new value, so newValue has to follow both
    // indexes.
    InvokeHelper(XLID_RANGE_ITEM, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, &RowIndex, &ColumnIndex, &newValue);
  }
  ZK_XL_GETVAR(GetValue, XLID_RANGE_VALUE)
  ZK_XL_SETVAR(SetValue, XLID_RANGE_VALUE)
  ZK_XL_GETVAR(GetText, XLID_RANGE_TEXT)
  ZK_XL_GETVAR(GetFormula, XLID_RANGE_FORMULA)
  ZK_XL_SETVAR(SetFormula, XLID_RANGE_FORMULA)
  ZK_XL_GETVAR(GetNumberFormat, XLID_RANGE_NUMBERFORMAT)
  ZK_XL_SETVAR(SetNumberFormat, XLID_RANGE_NUMBERFORMAT)
  LPDISPATCH GetResize(const VARIANT& RowSize, const VARIANT& ColumnSize) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT;
    // Keeps the top left cell and changes the extent: 3 rows and 2 columns from B2 give B2:C4. A
    // size left out stays as it was.
    InvokeHelper(XLID_RANGE_RESIZE, DISPATCH_PROPERTYGET, VT_DISPATCH, (void*)&result, parms, &RowSize, &ColumnSize);
    return result;
  }
  // With Across true Excel merges each row of the range by itself; otherwise the range becomes one
  // merged cell.
  void Merge(const VARIANT& Across) {
    static BYTE parms[] = VTS_VARIANT;
    InvokeHelper(XLID_RANGE_MERGE, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &Across);
  }
  ZK_XL_GETVAR(GetMergeCells, XLID_RANGE_MERGECELLS)
  ZK_XL_SETVAR(SetMergeCells, XLID_RANGE_MERGECELLS)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetMergeArea, XLID_RANGE_MERGEAREA)
  ZK_XL_GETVAR(GetRowHeight, XLID_RANGE_ROWHEIGHT)
  ZK_XL_SETVAR(SetRowHeight, XLID_RANGE_ROWHEIGHT)
  ZK_XL_GETVAR(GetColumnWidth, XLID_RANGE_COLUMNWIDTH)
  ZK_XL_SETVAR(SetColumnWidth, XLID_RANGE_COLUMNWIDTH)
  ZK_XL_GETVAR(GetHeight, XLID_RANGE_HEIGHT)
  ZK_XL_GETVAR(GetWidth, XLID_RANGE_WIDTH)
  ZK_XL_GETVAR(GetLeft, XLID_RANGE_LEFT)
  ZK_XL_GETVAR(GetTop, XLID_RANGE_TOP)
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetFont, XLID_RANGE_FONT)
  LPDISPATCH GetCharacters(const VARIANT& Start, const VARIANT& Length) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT;
    // Start counts from 1: for the text x2, Start 2 and Length 1 pick the 2. Characters::GetFont
    // and Font::SetSuperscript can then raise that digit alone.
    InvokeHelper(XLID_RANGE_CHARACTERS, DISPATCH_PROPERTYGET, VT_DISPATCH, (void*)&result, parms, &Start, &Length);
    return result;
  }
  ZK_XL_GETVAR(GetHorizontalAlignment, XLID_RANGE_HALIGN)
  ZK_XL_SETVAR(SetHorizontalAlignment, XLID_RANGE_HALIGN)
  ZK_XL_GETVAR(GetVerticalAlignment, XLID_RANGE_VALIGN)
  ZK_XL_SETVAR(SetVerticalAlignment, XLID_RANGE_VALIGN)
  ZK_XL_GETVAR(GetName, XLID_RANGE_NAME)
  ZK_XL_GETVAR(Select, XLID_RANGE_SELECT)
  ZK_XL_GETVAR(Activate, XLID_RANGE_ACTIVATE)
  VARIANT Copy(const VARIANT& Destination) {
    // Written out because the getter macro takes no argument and reads a property, while this is a
    // method. With a destination Excel copies straight there; without one the cells go to the
    // clipboard for _Worksheet::Paste.
    VARIANT result;
    VariantInit(&result);
    static BYTE parms[] = VTS_VARIANT;
    InvokeHelper(XLID_RANGE_COPY, DISPATCH_METHOD, VT_VARIANT, (void*)&result, parms, &Destination);
    return result;
  }
  // Excel answers a search without a match with no object, so the result can be NULL and has to be
  // tested before use. SearchDirection must be given, being a plain long.
  LPDISPATCH Find(const VARIANT& What, const VARIANT& After, const VARIANT& LookIn, const VARIANT& LookAt,
                  const VARIANT& SearchOrder, long SearchDirection, const VARIANT& MatchCase) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_I4 VTS_VARIANT;
    InvokeHelper(XLID_RANGE_FIND, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, &What, &After, &LookIn,
                 &LookAt, &SearchOrder, (int)SearchDirection, &MatchCase);
    return result;
  }
};

// Serves both Range::GetFont and Characters::GetFont; which text a setter changes depends on where
// the driver came from.
class Font : public COleDispatchDriver {
 public:
  Font() {}
  Font(LPDISPATCH p) : COleDispatchDriver(p) {}
  Font(const Font& o) : COleDispatchDriver(o) {}
  Font& operator=(const Font& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GETVAR(GetSize, XLID_FONT_SIZE)
  ZK_XL_SETVAR(SetSize, XLID_FONT_SIZE)
  ZK_XL_GETVAR(GetSuperscript, XLID_FONT_SUPERSCRIPT)
  ZK_XL_SETVAR(SetSuperscript, XLID_FONT_SUPERSCRIPT)
};

// A run of characters within a cell. GetFont formats just this run, and SetText replaces it.
class Characters : public COleDispatchDriver {
 public:
  Characters() {}
  Characters(LPDISPATCH p) : COleDispatchDriver(p) {}
  Characters(const Characters& o) : COleDispatchDriver(o) {}
  Characters& operator=(const Characters& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetCount, XLID_CHARS_COUNT)
  ZK_XL_GET(CString, VT_BSTR, GetText, XLID_CHARS_TEXT)
  void SetText(LPCTSTR text) {
    static BYTE parms[] = VTS_BSTR;
    InvokeHelper(XLID_CHARS_TEXT, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, text);
  }
  ZK_XL_GET(LPDISPATCH, VT_DISPATCH, GetFont, XLID_CHARS_FONT)
};

// Holds the object that Range::GetName delivers inside a VARIANT, not as an LPDISPATCH.
class Name : public COleDispatchDriver {
 public:
  Name() {}
  Name(LPDISPATCH p) : COleDispatchDriver(p) {}
  Name(const Name& o) : COleDispatchDriver(o) {}
  Name& operator=(const Name& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(CString, VT_BSTR, GetName, XLID_NAME_NAME)
};

class Pictures : public COleDispatchDriver {
 public:
  Pictures() {}
  Pictures(LPDISPATCH p) : COleDispatchDriver(p) {}
  Pictures(const Pictures& o) : COleDispatchDriver(o) {}
  Pictures& operator=(const Pictures& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  ZK_XL_GET(long, VT_I4, GetCount, XLID_PICTURES_COUNT)
  LPDISPATCH Insert(LPCTSTR Filename, const VARIANT& Converter) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_BSTR VTS_VARIANT;
    // One string and one VARIANT pointer, in the order of parms. The reference returned is for the
    // inserted picture and fits CPicture.
    InvokeHelper(XLID_PICTURES_INSERT, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Filename, &Converter);
    return result;
  }
};

// Positions and sizes are doubles in points, as are a range's GetLeft and GetTop, so a picture is
// aligned with a cell by passing on the numbers found in those VARIANTs.
class CPicture : public COleDispatchDriver {
 public:
  CPicture() {}
  CPicture(LPDISPATCH p) : COleDispatchDriver(p) {}
  CPicture(const CPicture& o) : COleDispatchDriver(o) {}
  CPicture& operator=(const CPicture& o) {
    COleDispatchDriver::operator=(o);
    return *this;
  }
  // Spelled out since ZK_XL_DO would drop the reply; the caller clears the returned VARIANT.
  VARIANT BringToFront() {
    VARIANT result;
    VariantInit(&result);
    InvokeHelper(XLID_PICTURE_BRINGTOFRONT, DISPATCH_METHOD, VT_VARIANT, (void*)&result, NULL);
    return result;
  }
  ZK_XL_GET(double, VT_R8, GetLeft, XLID_PICTURE_LEFT)
  ZK_XL_GET(double, VT_R8, GetTop, XLID_PICTURE_TOP)
  ZK_XL_GET(double, VT_R8, GetWidth, XLID_PICTURE_WIDTH)
  ZK_XL_GET(double, VT_R8, GetHeight, XLID_PICTURE_HEIGHT)
  void SetLeft(double v) {
    static BYTE parms[] = VTS_R8;
    InvokeHelper(XLID_PICTURE_LEFT, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, v);
  }
  void SetTop(double v) {
    static BYTE parms[] = VTS_R8;
    InvokeHelper(XLID_PICTURE_TOP, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, v);
  }
  void SetWidth(double v) {
    static BYTE parms[] = VTS_R8;
    InvokeHelper(XLID_PICTURE_WIDTH, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, v);
  }
  void SetHeight(double v) {
    static BYTE parms[] = VTS_R8;
    InvokeHelper(XLID_PICTURE_HEIGHT, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, v);
  }
};

#undef ZK_XL_GET
#undef ZK_XL_GETVAR
#undef ZK_XL_SETVAR
#undef ZK_XL_DO
