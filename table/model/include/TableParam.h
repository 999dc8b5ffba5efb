#pragma once
// The table model: rows of cells with row heights, column widths, merged
// runs and per-cell parameters. Every class is a value type (deep copies)
// and has an archive form; tables sit inside script, variable and table
// files, so the archive layouts below must not change.
//
// Archive readers refuse unknown versions, counts that the remaining bytes
// cannot hold and truncated data with 0; no exception leaves ESerialize.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <functional>
#include <memory>
#include <DoubleArray.h>
#include <JDatabase.h>
#include <JGeometry.h>
#include <JStyle.h>
#include "BillRecord.h"
#include "CellID.h"
#include "GorselExport.h"

class _Application;
class _WordApplication;
class CLinkExcelInfo;
class CWnd;
struct IDispatch;
namespace gorsel {
struct PackedRows;
}
class CTableRowPacker;

// One line record of a cell: int a (1), int b (0), double c (0.0), int d (0).
// The d of the seventh record of cell (0, 0) holds the header-row count.
class GORSEL_API CTableLine {
 public:
  int nA;
  int nB;
  double dC;
  int nD;

  CTableLine() { Reset(); }
  CTableLine(const CTableLine& o) : nA(o.nA), nB(o.nB), dC(o.dC), nD(o.nD) {}
  CTableLine& operator=(const CTableLine& o);
  void Reset();
  int ESerialize(CArchive& ar);  // int 0; a; b; c; d
};

class GORSEL_API CellIDArray : public CArray<CCellID, const CCellID&> {
 public:
  CellIDArray() {}
  CellIDArray(const CellIDArray& o);
  CellIDArray& operator=(const CellIDArray& o);
  void Reset() { RemoveAll(); }
  int HasID(const CCellID& id) const;
  void AddID(const CCellID& id);     // unless present
  void DelID(const CCellID& id);     // the first equal id
  void AppendID(const CellIDArray& other);
  int ESerialize(CArchive& ar);      // int 0; int count; each id
};

// Per-cell parameters. The first id list (the one HasID/AddID/DelID act on)
// holds the cells the formula refers to; the second the cells referring to
// this one. Both lists are stored in that order.
class GORSEL_API CellParam {
 public:
  enum { LINE_COUNT = 7 };

  CString sFormula;
  int nIndex1;
  int nIndex2;
  CellIDArray arRefCell;    // cells the formula refers to
  CellIDArray arRefByCell;  // cells whose formulas refer to this one
  JFont font;
  CTableLine arLine[LINE_COUNT];
  BillRecord billRecord;

  CellParam();
  CellParam(CString formula);
  CellParam(const CellParam& o);
  CellParam& operator=(const CellParam& o);
  CellParam& operator=(CString formula);  // the formula only
  virtual ~CellParam() {}

  void Reset();
  // Whether it reads as a record made new.
  int IsEmpty() const;
  int HasID(const CCellID& id) const { return arRefCell.HasID(id); }
  void AddID(const CCellID& id) { arRefCell.AddID(id); }
  void DelID(const CCellID& id) { arRefCell.DelID(id); }
  // int 1; formula; index 1; index 2; the two id lists; from version 1 the
  // font, the seven line records and the bill record.
  int ESerialize(CArchive& ar);
};

class GORSEL_API CellParamArray : public CArray<CellParam, const CellParam&> {
 public:
  CellParamArray() {}
  CellParamArray(const CellParamArray& o);
  CellParamArray& operator=(const CellParamArray& o);
  void Reset();
  int ESerialize(CArchive& ar);  // int 0; int count; each record
};

// One cell: its picture and placement (the ImageSetup base), its text and
// parameters.
class GORSEL_API sCellText : public ImageSetup {
 public:
  CString sText;
  double dTextHeight;     // 3.0
  int nKind;              // 0 text, 1 picture, 6 formula, 7 rich text ...
  CStringArray saText;    // extra texts
  CellParam cParam;

  sCellText();
  sCellText(CString text);
  sCellText(const sCellText& o);
  sCellText& operator=(const sCellText& o);
  virtual ~sCellText();

  void Reset();
  // Answers 1 when the cells agree (alignments, text, kind, picture name,
  // text height and scale within 0.0001, string list), 0 when they differ.
  int operator!=(const sCellText& o) const;
  // int 1; text; text height; kind; picture scale; cell parameters; string
  // list; image settings. Reads version 0 as well.
  int ESerialize(CArchive& ar);
};

class GORSEL_API RowCell : public CArray<sCellText, const sCellText&> {
 public:
  RowCell() {}
  RowCell(const RowCell& o);
  RowCell& operator=(const RowCell& o);
  // Moves hand the cells over, so growing a table never copies its rows.
  RowCell(RowCell&& o) noexcept;
  RowCell& operator=(RowCell&& o) noexcept;
  virtual ~RowCell();
  void Swap(RowCell& o) noexcept;

  void Reset();
  // The cell at column c, appending default cells to reach it.
  sCellText* GetItemPtr(int c);
  sCellText GetItem(int c);
  int ESerialize(CArchive& ar);  // int 0; int count; each cell
};

// A merge run: horizontal runs have place = row and start/end = first and
// last column; vertical runs place = column and start/end = rows.
class GORSEL_API sUnion {
 public:
  int nPlace;
  int nStart;
  int nEnd;

  sUnion() : nPlace(0), nStart(0), nEnd(0) {}
  sUnion(int place, int start, int end) : nPlace(place), nStart(start), nEnd(end) {}
  sUnion(const sUnion& o) : nPlace(o.nPlace), nStart(o.nStart), nEnd(o.nEnd) {}
  sUnion& operator=(const sUnion& o);
  virtual ~sUnion() {}

  // Answers 1 when place, start and end are all equal (it tests equality).
  int operator!=(const sUnion& o) const;
  void ReviseParam();  // negative values become 0
  // Int keys prefix+"nPlace", "nStart", "nEnd" of the INI file at path.
  int SaveAllData(CString section, CString prefix, CString path);
  int LoadAllData(CString section, CString prefix, CString path);
  // The same keys in an XML settings file (taken by value; see BillRecord.h).
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nPlace"), nPlace);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nStart"), nStart);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nEnd"), nEnd);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    nPlace = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nPlace"), nPlace);
    nStart = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nStart"), nStart);
    nEnd = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"nEnd"), nEnd);
    return 1;
  }
  int ESerialize(CArchive& ar);  // int 0; place; start; end
};

class GORSEL_API UnionArray : public CArray<sUnion, const sUnion&> {
 public:
  UnionArray() {}
  UnionArray(const UnionArray& o);
  UnionArray& operator=(const UnionArray& o);
  void Reset() { RemoveAll(); }
  // Follow the deletion of row or column n: runs placed on n go, runs
  // placed after it move back (DelPlace); starts and ends after it move
  // back and runs left covering one cell go (DelSt2Ed).
  void DelPlace(int n);
  void DelSt2Ed(int n);
  // Follow rows or columns moved by n: every place (AddPlace), every start
  // and end (AddSt2Ed). Nothing is checked.
  void AddPlace(int n);
  void AddSt2Ed(int n);
  // The runs placed on p1..p2, their starts and ends taken relative to s1
  // and clipped to s1..s2; runs left covering one cell are dropped.
  UnionArray Sub(int p1, int p2, int s1, int s2) const;
  int ESerialize(CArchive& ar);  // int 0; int count; each run
};

// A table read from delimited text keeps its rows packed (the texts of its
// cells, all default cells, in one block of about the file's size) until a
// row is reached: every way to the rows below builds them first, so callers
// see plain rows, and copying or saving the texts needs no cells at all.
class GORSEL_API CTableParam : public CArray<RowCell, const RowCell&> {
  typedef CArray<RowCell, const RowCell&> RowArray;

 public:
  int nRow;                 // row count
  int nCol;                 // column count
  CDoubleArray arRowHeight; // one per row, top first
  CDoubleArray arColWidth;  // one per column, left first
  UnionArray arHorUnion;    // merges within a row
  UnionArray arVerUnion;    // merges within a column
  CString sName;
  CByteArray arByte;
  int nReserve;             // archived, not used
  JPoint3d ptBase;          // archived and copied, not used here
  JRect rcRect;             // archived and copied, cleared by reset

  CTableParam();
  CTableParam(const CTableParam& o);
  CTableParam& operator=(const CTableParam& o);
  virtual ~CTableParam();

  // Same content: counts, heights, widths, runs and cells; the name, bytes,
  // reserved int, point and rectangle take no part.
  int operator==(const CTableParam& o) const;
  int operator!=(const CTableParam& o) const { return !(*this == o); }

  int ResetParam(int flag);

  // --- the rows (as the base array's, building packed rows first) --------------
  INT_PTR GetSize() const { return m_pPacked ? PackedRowCount() : RowArray::GetSize(); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return GetSize() == 0; }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nNewSize == 0) m_pPacked.reset();
    Unpack();
    RowArray::SetSize(nNewSize, nGrowBy);
  }
  void FreeExtra() { Unpack(); RowArray::FreeExtra(); }
  void RemoveAll() { m_pPacked.reset(); RowArray::RemoveAll(); }
  const RowCell& GetAt(INT_PTR i) const { Unpack(); return RowArray::GetAt(i); }
  RowCell& GetAt(INT_PTR i) { Unpack(); return RowArray::GetAt(i); }
  void SetAt(INT_PTR i, const RowCell& row) { Unpack(); RowArray::SetAt(i, row); }
  const RowCell& ElementAt(INT_PTR i) const { Unpack(); return RowArray::ElementAt(i); }
  RowCell& ElementAt(INT_PTR i) { Unpack(); return RowArray::ElementAt(i); }
  const RowCell* GetData() const { Unpack(); return RowArray::GetData(); }
  RowCell* GetData() { Unpack(); return RowArray::GetData(); }
  void SetAtGrow(INT_PTR i, const RowCell& row) { Unpack(); RowArray::SetAtGrow(i, row); }
  INT_PTR Add(const RowCell& row) { Unpack(); return RowArray::Add(row); }
  INT_PTR Append(const RowArray& src);
  void Copy(const RowArray& src);
  const RowCell& operator[](INT_PTR i) const { return GetAt(i); }
  RowCell& operator[](INT_PTR i) { return ElementAt(i); }
  void InsertAt(INT_PTR i, const RowCell& row, INT_PTR nCount = 1) { Unpack(); RowArray::InsertAt(i, row, nCount); }
  void InsertAt(INT_PTR i, RowArray* pNewArray);
  void RemoveAt(INT_PTR i, INT_PTR nCount = 1) { Unpack(); RowArray::RemoveAt(i, nCount); }
  void Serialize(CArchive& ar) override;
  // Whether the rows are still packed (nothing has reached them since the
  // text was read).
  int IsPacked() const { return m_pPacked ? 1 : 0; }
  // Calls visit(r, row) for each row in order; packed rows are built one at
  // a time and stay packed.
  void VisitRows(const std::function<void(INT_PTR, const RowCell&)>& visit) const;

  // int 1; rows; row count; column count; name; reserved int, point and
  // rectangle; heights; widths; the two run lists; the bytes. Reads
  // version 0 too; a table read is normalised (its rectangle kept).
  int ESerialize(CArchive& ar);

  // --- editing -------------------------------------------------------------
  void ReviseParam();  // normalise to the row and column counts
  sCellText* GetItemPtr(int r, int c);  // grows the table to reach (r, c)
  int GetItem(int r, int c, sCellText& out) const;
  sCellText GetItem(int r, int c) const;
  int SetItem(int r, int c, const sCellText& cell);
  int InsertItem(int r, int c, const sCellText& cell);
  int DelRow(int r);
  int DelCol(int c);
  void TurnHorData();  // mirror left to right
  void TurnVerData();  // mirror top to bottom
  void TurnXxxData();  // transpose
  int FindItemPos(int& r, int& c, CString text, int flag) const;
  void SetTitleCount(int n);
  int GetTitleCount() const;
  double GetTotalHeight() const;
  double GetTotalWidth() const;
  int GetMaxCol() const;
  // Pastes the clipboard's text at (r, c); 0 when there is none.
  int Paste(int r, int c);
  // The text part of Paste: lines at line feeds (CR LF is one break), cells
  // at tabs; the table grows as needed and is normalised.
  int PasteText(int r, int c, const CString& text);

  // A cell as normalising creates it: text height 2.5, centred.
  static sCellText FillerCell();
  // Whether the table is normalised already (rows, cells, sizes and runs
  // agree with the counts), so that ReviseParam would change nothing but
  // the rectangle.
  int IsNormalised() const;

  // --- files -----------------------------------------------------------------
  // The ".mkf" table file. LoadFile answers 1 after reading a whole table;
  // 0 (table unchanged) for another kind of file, an old version, a
  // damaged body or a file error (reported to the user).
  int LoadFile(const wchar_t* path);
  // 1 saved; 0 failed, the old file left as it was.
  int SaveFile(const wchar_t* path);
  // Delimited text: one line per row, the cell texts joined by separator,
  // no quoting (a text holding the separator splits when read back).
  // LoadTxtFile replaces the table (1), its rows packed; a file that cannot
  // be opened or read empties it (1); one that holds more lines or cells
  // than a table read from outside may hold (2^20) answers 0 and leaves the
  // table as it was.
  // SaveTxtFile answers 1 written, 0 failed.
  int LoadTxtFile(const wchar_t* path, const wchar_t* separator);
  int SaveTxtFile(const wchar_t* path, const wchar_t* separator);

  // --- cutting and joining -----------------------------------------------------
  // The block first..last of source into target (1); 0 and target
  // unchanged when the block is not inside source. Works on a normalised
  // copy of source.
  static int GeSubTable(CTableParam& target, const CTableParam& source, CCellID first, CCellID last);
  // Joins second below first (mode 0) or to its right (mode 1); any other
  // mode does nothing. Always 1. Shifts second's runs in place.
  static int AddTable(CTableParam& first, CTableParam& second, int mode);
  // One piece of source starting at row (byColumns 0) or column (1) start:
  // the header rows or columns first, then what fits into length (at least
  // one). Answers where the next piece starts, 0 when this one reaches the
  // end or byColumns is neither 0 nor 1 (target then reset).
  static int SpliteTable(CTableParam& target, const CTableParam& source, double length, int byColumns, int start);

  // --- Excel and Word (callers include excel.h, word.h) ----------------------------
  // A running application registered under progId (five tries, 10 ms apart),
  // or null; the caller releases it.
  static IDispatch* FindApplication(const wchar_t* progId);
  static IDispatch* FindExcelApp();
  static IDispatch* FindWordApp();
  // The main window of a running Excel when it is visible, else null.
  static CWnd* GetExcelWnd();
  // Shows and raises Excel (0 when app is not attached).
  static int ShowExcelApp(_Application app, int show, int byAutomation);
  // Attaches app to a running Excel or starts one with a new workbook.
  static int OpenExcelApp(_Application& app, int* pCreated);
  // Attaches or starts Excel, opens or finds the link's workbook and
  // activates it and the link's sheet.
  static int OpenExcelApp(_Application& app, CLinkExcelInfo& link, int* pCreated, int* pOpened);
  // The active workbook, sheet and selection into link; 0 when Excel has
  // none of them.
  static int GetExcelSelect(_Application app, CLinkExcelInfo& link, int wholeSheet);
  // Attaches or starts Word and opens or finds the document path (0 when
  // app is already attached).
  static int OpenWordApp(_WordApplication& app, CString path, int* pCreated, int* pOpened);
  // The active sheet of app (its used range, cut to the link's range when
  // the link has one) appended to table: texts with superscript runs as
  // "{{up|" … "}}", sizes, text heights, alignments and merge runs. 1 read
  // (and when there is no active sheet, table untouched); 0 on failure,
  // cancel, a range missing the used range (counts 0) or more than 100000
  // cells.
  static int ReadExcelFile(_Application app, CLinkExcelInfo& link, CTableParam& table);
  // The table into a new workbook of a new Excel, which is then handed to
  // the user. 1 written; 0 on failure (reported) or cancel, Excel quit.
  static int WriteExcelFile(CTableParam& table);

 protected:
  // Normalises a table just read; 0 when its counts are not a sane table.
  int NormaliseRead();
  // Takes over o's content without copying the cells (o gets this one's).
  void SwapContent(CTableParam& o);

 private:
  // Builds the rows of a packed table (a table is packed or has rows, never
  // both); const readers build them too, as reaching a row always did.
  void Unpack() const {
    if (m_pPacked) const_cast<CTableParam*>(this)->UnpackRows();
  }
  void UnpackRows();
  INT_PTR PackedRowCount() const;
  // Whether every packed row has n cells.
  bool PackedRowsOfWidth(int n) const;
  friend class CTableRowPacker;
  // The rows' part of the archive (their count, then each row) from the
  // packed texts.
  bool StorePackedRows(CArchive& ar) const;
  // Shared between copies: a packed block never changes.
  std::shared_ptr<const gorsel::PackedRows> m_pPacked;
};

// Fills a table's rows one at a time (the table's counts set and its rows
// empty first), keeping them packed while every cell is a copy of the first
// cell given but for its text (no parameters, no extra texts, no tab in the
// text) and every row holds the table's column count: a large block of
// plain cells costs about its texts. The first other row builds the rows
// given so far. The rows are the table's once Finish has run (or the packer
// is gone).
class GORSEL_API CTableRowPacker {
 public:
  explicit CTableRowPacker(CTableParam& table);
  ~CTableRowPacker();
  CTableRowPacker(const CTableRowPacker&) = delete;
  CTableRowPacker& operator=(const CTableRowPacker&) = delete;
  void Add(const RowCell& row);
  void Finish();

 private:
  bool Packs(const RowCell& row);
  CTableParam& m_table;
  std::shared_ptr<gorsel::PackedRows> m_pPacked;  // null once rows are built
  std::shared_ptr<sCellText> m_pPattern;
  std::string m_line;
};
