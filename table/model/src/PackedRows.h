#pragma once
// The packed rows of a table read from delimited text: every line's text in
// one block, each line its length (7 bits a byte, low bits first, the high
// bit set on all but the last byte) and then its characters. Characters are
// UTF-8, in the longer forms of its first definition beyond U+10FFFF (five
// and six bytes) and a seven-byte form (0xFE and six continuation bytes) for
// values of 2^31 and above, so every wchar_t comes back. A line's cells are
// found again by splitting it at the separator, kept in the same encoding:
// the splitting finds exactly what it found on the characters, because no
// character's encoding begins inside another's.
#include <afx.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

class RowCell;
class sCellText;

namespace gorsel {

// Bytes grown with realloc: a large block moves its pages instead of being
// copied, and room reserved but not yet written costs no memory.
class PackBuffer {
 public:
  PackBuffer() = default;
  PackBuffer(const PackBuffer&) = delete;
  PackBuffer& operator=(const PackBuffer&) = delete;
  ~PackBuffer() { std::free(m_p); }

  const char* data() const { return m_p; }
  size_t size() const { return m_size; }
  // Room for n bytes in all; false (nothing changed) when there is none.
  bool Reserve(size_t n);
  // Throws std::bad_alloc when the bytes cannot be held.
  void Append(const char* p, size_t n);
  void AppendLength(size_t n);
  // Gives back the room not used.
  void Fit();

 private:
  char* m_p = nullptr;
  size_t m_size = 0;
  size_t m_room = 0;
};

struct PackedRows {
  INT_PTR rows = 0;
  std::string separator;  // encoded as the texts
  PackBuffer lines;
  // What every cell is but for its text; null: default cells.
  std::shared_ptr<const sCellText> pattern;
};

// Appends the encoding of n characters.
void EncodeText(const wchar_t* p, size_t n, std::string& out);
// The characters of an encoded text.
CString DecodeText(std::string_view bytes);

// The cells a line of encoded text splits into: one more than the
// separators it holds (all of it when the separator is empty); none for an
// empty line.
INT_PTR CountPieces(std::string_view line, std::string_view sep);

// Calls row(text) for each packed line in order, text being its encoded
// characters.
template <class F>
void ForEachPackedRow(const PackedRows& packed, F row) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(packed.lines.data());
  for (INT_PTR r = 0; r < packed.rows; r++) {
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char b = *p++;
      n |= (size_t)(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    row(std::string_view(reinterpret_cast<const char*>(p), n));
    p += n;
  }
}

// Fills row with the cells of an encoded line: copies of pattern (default
// cells when it is null) with the line's texts.
void MakeRow(std::string_view line, std::string_view sep, RowCell& row, const sCellText* pattern = nullptr);

// Calls piece(text) for each cell of an encoded line, as CountPieces counts
// them.
template <class F>
void ForEachPiece(std::string_view line, std::string_view sep, F piece) {
  if (line.empty()) return;
  if (sep.empty()) {
    piece(line);
    return;
  }
  size_t start = 0;
  for (size_t at = line.find(sep); at != std::string_view::npos; at = line.find(sep, start)) {
    piece(line.substr(start, at - start));
    start = at + sep.size();
  }
  piece(line.substr(start));
}

}  // namespace gorsel
