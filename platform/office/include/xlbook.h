#pragma once
// The workbook model behind the Excel automation objects: sheets of cells
// with their styles, merges, sizes, names, views and pictures, read from and
// written to .xlsx files. Rows and columns count from 1, as Excel's do.
//
// Sizes: row heights in points; column widths in Excel's character units
// (the <col width> of the file is the same number). Points and character
// units convert through ZkXlCharsToPoints/ZkXlPointsToChars with the one
// factor 0.16335 characters per point, so width -> points -> width returns
// the width it started from.
//
// Parts of a file the model does not understand are kept: unknown zip
// members and relationships are written back unchanged, unknown sheet
// elements are kept as XML fragments after the element they followed.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "office_export.h"

namespace zkoffice {
class ZipArchive;
}

namespace zkxl {

// Excel's alignment constants.
enum : int {
  kAlignGeneral = 1,
  kAlignLeft = -4131,
  kAlignCenter = -4108,
  kAlignRight = -4152,
  kAlignTop = -4160,
  kAlignBottom = -4107,
};

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
constexpr double kCharsPerPoint = 0.16335;

OFFICE_API double ZkXlCharsToPoints(double chars);
OFFICE_API double ZkXlPointsToChars(double points);

// A failure reading or writing a workbook.
class OFFICE_API XlError : public std::runtime_error {
 public:
  explicit XlError(const std::string& what) : std::runtime_error(what) {}
};

struct OFFICE_API XlStyle {
  std::wstring fontName = L"Calibri";
  double fontSize = 11;
  bool bold = false;
  bool superscript = false;
  std::wstring numFmt = L"General";
  int hAlign = kAlignGeneral;
  int vAlign = kAlignBottom;
  bool wrap = false;
  bool operator==(const XlStyle& o) const;
};

// A run of rich text; size 0 and no flag mean "as the cell's font".
struct OFFICE_API XlRun {
  std::wstring text;
  double fontSize = 0;
  bool superscript = false;
  bool bold = false;
  std::wstring fontName;
  bool operator==(const XlRun& o) const;
};

enum class XlType { Empty, Number, Text, Bool, Error };

struct OFFICE_API XlCell {
  XlType type = XlType::Empty;
  double number = 0;        // numbers and booleans (0/1)
  std::wstring text;        // texts (runs joined) and error codes ("#DIV/0!")
  std::vector<XlRun> runs;  // rich text; empty for plain text
  std::wstring formula;     // without the leading '='; the value is its last result
  int style = 0;            // index into XlWorkbook::styles
  bool IsBlank() const { return type == XlType::Empty && formula.empty(); }
};

struct OFFICE_API XlRect {
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
  bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
  bool Intersects(const XlRect& o) const {
    return !(o.row2 < row1 || o.row1 > row2 || o.col2 < col1 || o.col1 > col2);
  }
  bool operator==(const XlRect& o) const {
    return row1 == o.row1 && col1 == o.col1 && row2 == o.row2 && col2 == o.col2;
  }
};

struct OFFICE_API XlPicture {
  std::string data;         // the image file's bytes
  std::string contentType;  // "image/png", "image/x-wmf" …
  std::string extension;    // "png", "wmf" …
  int row = 1, col = 1;     // anchor cell
  double offsetX = 0, offsetY = 0;  // points from the anchor cell's corner
  double width = 0, height = 0;     // points
  std::wstring name;
};

// A relationship kept from a file (mode "External" or empty). Kept
// relationships to parts of the package hold the part's full name with a
// leading '/', so they stay right wherever the part that refers to them is
// written; the writer makes them relative again.
struct XlRel {
  std::string id, type, target, mode;
};

class OFFICE_API XlSheet {
 public:
  std::wstring name;
  std::map<uint64_t, XlCell> cells;  // key: row << 32 | col
  std::vector<XlRect> merges;
  std::map<int, double> rowHeights;  // points
  std::map<int, double> colWidths;   // character units
  double defaultRowHeight = 15;
  double defaultColWidth = 8.43;
  int activeRow = 1, activeCol = 1;
  XlRect selection;
  std::vector<XlPicture> pictures;
  // Unknown top-level elements: (name of the known element they followed,
  // their XML).
  std::vector<std::pair<std::string, std::string>> opaque;
  // The namespace declarations and attributes of the file's <worksheet>
  // beyond the standard ones, so the kept fragments still resolve.
  std::string rootExtra;
  std::vector<XlRel> keptRels;  // the sheet's relationships other than its drawing
  // The drawing's anchors that are not pictures the model reads (charts,
  // shapes, groups, connectors …), kept as XML fragments in their order, with
  // the declarations of the drawing's root and the relationships they use.
  std::vector<std::string> keptAnchors;
  std::string drawingRootExtra;
  std::vector<XlRel> drawingRels;

  static uint64_t Key(int row, int col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
  static int KeyRow(uint64_t k) { return int(k >> 32); }
  static int KeyCol(uint64_t k) { return int(k & 0xFFFFFFFFu); }

  const XlCell* Find(int row, int col) const;
  XlCell& At(int row, int col);  // made when missing
  void Erase(int row, int col);
  // The smallest rectangle holding every non-blank or styled cell and merge;
  // A1 alone for an empty sheet.
  XlRect UsedRange() const;
  double RowHeight(int row) const;
  double ColWidth(int col) const;
  // The merged area holding the cell, else the cell itself.
  XlRect MergeAreaOf(int row, int col) const;
  // Adds a merge over rect, folding in merges it touches; the values of
  // cells other than the top-left one are cleared, as Excel does.
  void Merge(const XlRect& rect);
  void Unmerge(const XlRect& rect);
};

struct OFFICE_API XlDefinedName {
  std::wstring name;
  std::wstring ref;  // e.g. "Sheet1!$B$3:$D$7"
  int localSheet = -1;
};

class OFFICE_API XlWorkbook {
 public:
  XlWorkbook();
  std::vector<std::unique_ptr<XlSheet>> sheets;
  std::vector<XlStyle> styles;  // styles[0] is the default
  std::vector<XlDefinedName> names;
  int activeTab = 0;  // index into sheets

  XlSheet& AddSheet(const std::wstring& name = std::wstring());
  int StyleIndex(const XlStyle& style);  // finds or adds
  // A sheet name not yet used: "Sheet<n>".
  std::wstring FreeSheetName() const;

  // The file's bytes; throws XlError.
  std::string SaveToBytes() const;
  void LoadFromBytes(const std::string& bytes);
  // Native paths; Save goes through the atomic save.
  void Load(const std::string& path);
  void Save(const std::string& path) const;

  // Zip members kept unchanged (name -> the file they are copied from as
  // stored, never inflated) and the relationships and content types they
  // need.
  std::map<std::string, std::shared_ptr<const zkoffice::ZipArchive>> keptParts;
  std::vector<XlRel> keptWorkbookRels;
  std::map<std::string, std::string> keptOverrides;  // part name -> content type
  std::map<std::string, std::string> keptDefaults;   // extension -> content type
  std::vector<XlRel> keptRootRels;                      // beside the workbook's own
  // Sheets other than worksheets (chart sheets …), written after the
  // worksheets with their kept parts.
  struct KeptSheet {
    std::wstring name;
    std::string relId, state;
  };
  std::vector<KeptSheet> keptSheets;
};

// Cell references: "B3" <-> (3, 2); "$B$3" accepted.
OFFICE_API std::wstring ZkXlColumnName(int col);
OFFICE_API std::wstring ZkXlCellName(int row, int col);
OFFICE_API bool ZkXlParseCell(const std::wstring& ref, int* row, int* col);
OFFICE_API bool ZkXlParseRange(const std::wstring& ref, XlRect* rect);

// The displayed text of a value under a number format. Understood: General,
// fixed decimals ("0", "0.00"), thousands separators ("#,##0.00"), percent
// ("0%", "0.0%"), dates and times (y, m, d, h, m, s, AM/PM) and "@" (text).
// A number format with several sections uses the first for positives and
// zero, the second for negatives.
OFFICE_API std::wstring ZkXlFormatNumber(double value, const std::wstring& format);
// The shortest text that reads back as the same double ("0.000123456789").
OFFICE_API std::string ZkXlShortestNumber(double value);
// A sheet as delimited text (UTF-8 with its byte-order mark, CRLF lines),
// from A1 to the used range's last cell: values as displayed, numbers of the
// General format in full; fields holding the separator, a quote or a line
// break are quoted with quotes doubled, as spreadsheet programs write them.
OFFICE_API std::string ZkXlDelimitedText(const XlWorkbook& book, const XlSheet& sheet, wchar_t separator);
// A built-in number format id's text ("" when unknown).
OFFICE_API std::wstring ZkXlBuiltinFormat(int id);

}  // namespace zkxl
