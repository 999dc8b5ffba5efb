#pragma once
// The document model behind the Word automation objects: one story of
// characters, read from and written to .docx files (and RTF through the rich
// edit model, plain text on open).
//
// The story is a list of atoms, one per character position as Word counts
// them: a character, a paragraph mark (carrying its paragraph's properties),
// an inline picture, or a body element the model does not edit (a table, a
// content control ...) kept whole as XML. Zero-width atoms keep paragraph
// content the model does not understand (bookmarks, field characters,
// hyperlinks ...) in place. Field codes and field results are characters
// with a role: whether codes or results count as positions depends on the
// "show field codes" switch, as the text Word shows does.
//
// Files are untrusted: zip members are bounded, XML is read without DTDs or
// network, nesting and counts are bounded; anything wrong ends in WdError.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "office_export.h"

namespace zkoffice {
class ZipArchive;
}

namespace zkwd {

class OFFICE_API WdError : public std::runtime_error {
 public:
  explicit WdError(const std::string& what) : std::runtime_error(what) {}
};

// Character format of a run. -1 (or an empty text) means "as the style".
struct OFFICE_API WdFormat {
  double size = 0;          // points; 0 as the style
  std::string color;        // "FF0000", "auto" or empty
  int bold = -1, italic = -1;
  int vertAlign = -1;       // 0 baseline, 1 superscript, 2 subscript
  int underline = -1;       // Word's underline kinds (0 none, 1 single, 3 double ...)
  int strike = -1, dstrike = -1;
  // rPr children the model does not edit, in file order: element name and XML
  std::vector<std::pair<std::string, std::string>> other;
  bool operator==(const WdFormat& o) const;
};
typedef std::shared_ptr<const WdFormat> WdFormatPtr;

// Word's colour-index palette (index 1..16) and back; 0 is automatic,
// 9999999 a colour outside the palette.
OFFICE_API std::string ZkWdColorOfIndex(int index);
OFFICE_API int ZkWdIndexOfColor(const std::string& color);

struct OFFICE_API WdPicture {
  std::string data;     // the file's bytes
  std::string ext;      // "png", "wmf", "emf", "jpeg", "gif", "bmp"
  int64_t cx = 0, cy = 0;  // extent in EMU (12700 per point)
  std::string name;     // the picture's name in the file
};
typedef std::shared_ptr<WdPicture> WdPicturePtr;

// The picture's kind and natural size in points from its bytes; false when
// the bytes are no picture the model knows.
OFFICE_API bool ZkWdPictureInfo(const std::string& data, std::string* ext, double* wPt, double* hPt);

// A match of a wildcard search: its positions and its groups' texts.
struct WdMatch {
  long start = -1, end = -1;
  std::vector<std::wstring> groups;
};

enum class WdKind : uint8_t { Char, Para, Picture, Block, Inline };
enum class WdRole : uint8_t { Text, Code, Result };

struct WdAtom {
  WdKind kind = WdKind::Char;
  WdRole role = WdRole::Text;
  wchar_t ch = 0;        // Char: the character ('\t' tab, '\v' line break)
  WdFormatPtr fmt;       // Char, Picture (and Inline runs): the run format
  WdPicturePtr pic;      // Picture
  std::shared_ptr<const std::string> xml;  // Para: pPr XML; Block, Inline: the element
};

typedef std::vector<std::pair<std::string, std::string>> WdNamespaces;

// A relationship the kept XML of a piece refers to, with its part's bytes.
struct WdPieceRel {
  std::string id, type, target, data;
  bool external = false;
};

// A piece of story with the namespaces and relationships its kept XML uses.
struct WdPiece {
  std::vector<WdAtom> atoms;
  WdNamespaces ns;
  std::vector<WdPieceRel> rels;
};

// Read-only parts of a package the model keeps: every zip member but the
// main document's XML and relationships.
struct WdPackage {
  std::map<std::string, std::string> parts;
  // Members the model does not read (headers, embedded objects ...): the
  // file they are copied from as stored, never inflated.
  std::map<std::string, std::shared_ptr<const zkoffice::ZipArchive>> kept;
  std::string docPart = "word/document.xml";
  // relationships of the main part: id -> (type, target, external)
  struct Rel {
    std::string type, target;
    bool external = false;
  };
  std::map<std::string, Rel> rels;
  // the document element's namespaces (prefix, URI) and other attributes
  WdNamespaces ns;
  std::string rootAttrs;
  std::string beforeBody; // elements of w:document before w:body (background ...)
  std::string sectPr;     // the body's last section properties
};

class OFFICE_API WdDocument {
 public:
  WdDocument();  // an empty document: one paragraph mark

  // Files. Load picks the reader by content (docx zip, RTF, legacy binary
  // rejected, anything else plain text).
  void Load(const std::string& nativePath);
  void LoadBytes(const std::string& bytes);
  void LoadDocx(const std::string& bytes);
  void LoadText(const std::string& bytes);
  void LoadRtf(const std::string& bytes);
  std::string SaveDocx() const;
  std::string SaveRtf() const;
  std::string SaveText() const;  // UTF-8, paragraphs as CRLF

  // Positions count visible atoms; showCodes decides whether field codes
  // (true) or results (false) are visible.
  bool showCodes = false;
  long Length() const;                 // the story's length, final mark included
  std::wstring Text(long start, long end) const;  // '\r' for marks, '/' for pictures and blocks
  std::wstring VisibleText() const { return Text(0, Length()); }

  // Editing. Positions are clamped; an insertion never goes after the final
  // paragraph mark. Answers the end of what was inserted.
  long SetText(long start, long end, const std::wstring& text);
  long Insert(long pos, const WdPiece& piece);
  void Erase(long start, long end);
  WdPiece Copy(long start, long end) const;
  // Applies f to the format of every character and picture in [start, end).
  void Format(long start, long end, const std::function<void(WdFormat&)>& f);
  // The format at pos (of the first character at or after it).
  WdFormat FormatAt(long pos) const;
  // Adds a picture at pos; answers its position.
  long AddPicture(long pos, const WdPicture& pic);
  std::vector<long> PicturePositions() const;
  WdPicture* PictureAt(long pos);

  // Searching: the first occurrence of what at or after from, or (with
  // wrap) from the start; -1 when none.
  long Find(const std::wstring& what, long from, bool wrap, bool matchCase) const;
  // Word's wildcard syntax (? * @ [ ] [! ] {n,m} < > ( ) \ ^n), always
  // matching case; backwards, the last match ending at or before from.
  // Throws WdError for a pattern that is no valid expression.
  WdMatch FindWildcards(const std::wstring& pattern, long from, bool wrap, bool forward) const;

  // The clipboard form of a piece of story: our own bytes.
  static std::string Serialize(const WdPiece& piece);
  static WdPiece Deserialize(const std::string& bytes);
  // Plain text of a piece (paragraphs as CRLF).
  std::wstring PlainText(const WdPiece& piece) const;

  const std::vector<WdAtom>& Atoms() const { return atoms_; }
  std::vector<WdAtom>& MutableAtoms() { return atoms_; }
  WdPackage& Package() { return pkg_; }
  const WdPackage& Package() const { return pkg_; }

  bool Visible(const WdAtom& a) const;
  // Index of the atom at a position (atoms_.size() at the end); with a
  // position inside zero-width atoms, the first of them.
  size_t IndexOf(long pos) const;

 private:
  // The relationships kept XML of a piece refers to; taken into this
  // package when the piece comes from another (pictures and external
  // targets move with it; XML whose other parts cannot follow is left out).
  void CollectRels(WdPiece& piece) const;
  void AdoptRels(WdPiece& piece);

  std::vector<WdAtom> atoms_;
  WdPackage pkg_;
};

// The regular expression (PCRE2 syntax) a wildcard pattern stands for;
// throws WdError for a pattern Word would refuse.
OFFICE_API std::wstring ZkWdWildcardRegex(const std::wstring& pattern);
// A wildcard replacement text with \1..\9 (the groups) and ^& (the whole
// text found) filled in.
OFFICE_API std::wstring ZkWdWildcardReplacement(const std::wstring& with, const WdMatch& m, const std::wstring& found);

// Helpers shared by the readers: the document of plain paragraphs.
OFFICE_API WdFormatPtr ZkWdPlainFormat();
OFFICE_API std::shared_ptr<const std::string> ZkWdPlainPara();

}  // namespace zkwd
