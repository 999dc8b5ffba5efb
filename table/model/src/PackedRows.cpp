// The packed rows of a table read from delimited text, and building plain
// rows from them.
#include "PackedRows.h"

#include <cstring>
#include <new>

#include "TableParam.h"

namespace gorsel {

// The buffer only grows here. When realloc fails the old block is still valid, so the contents and
// the room stay as they were.
bool PackBuffer::Reserve(size_t n) {
  if (n <= m_room) return true;
  char* p = static_cast<char*>(std::realloc(m_p, n));
  if (p == nullptr) return false;
  m_p = p;
  m_room = n;
  return true;
}

void PackBuffer::Append(const char* p, size_t n) {
  // Comparing with the free room cannot overflow, while m_size + n could; the sum is checked for
  // wrapping before it is used.
  if (n > m_room - m_size) {
    const size_t need = m_size + n;
    if (need < m_size) throw std::bad_alloc();
    size_t room = m_room < 4096 ? 4096 : m_room + m_room / 2;
    if (room < need) room = need;
    // Growing by half keeps the number of moves low: a full 4096-byte buffer goes to 6144. If that
    // much is not to be had, the exact need is tried before giving up.
    if (!Reserve(room) && !Reserve(need)) throw std::bad_alloc();
  }
  std::memcpy(m_p + m_size, p, n);
  m_size += n;
}

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02. Zero still takes one byte, and ten bytes are enough for 64 bits.
void PackBuffer::AppendLength(size_t n) {
  char bytes[10];
  int k = 0;
  do {
    bytes[k] = (char)(n & 0x7F);
    n >>= 7;
    if (n) bytes[k] = (char)(bytes[k] | 0x80);
    k++;
  } while (n);
  Append(bytes, (size_t)k);
}

void PackBuffer::Fit() {
  // An empty buffer is left alone because realloc to size 0 may free the block. If shrinking
  // fails, the larger block simply stays.
  if (m_size == m_room || m_size == 0) return;
  if (char* p = static_cast<char*>(std::realloc(m_p, m_size))) {
    m_p = p;
    m_room = m_size;
  }
}

// UTF-8 carried on to seven bytes, so that every 32-bit value survives the way back, even one that
// is no valid character; U+00E9 becomes C3 A9. Bytes of longer forms are all 0x80 or above, so a
// search for a tab cannot hit the middle of a character.
void EncodeText(const wchar_t* p, size_t n, std::string& out) {
  for (size_t i = 0; i < n; i++) {
    const uint32_t c = (uint32_t)p[i];
    if (c < 0x80) {
      out += (char)c;
      continue;
    }
    // The continuation bytes a character needs, and its lead byte's marks.
    int more;
    unsigned lead;
    if (c < 0x800) {
      more = 1, lead = 0xC0;
    } else if (c < 0x10000) {
      more = 2, lead = 0xE0;
    } else if (c < 0x200000) {
      more = 3, lead = 0xF0;
    } else if (c < 0x4000000) {
      more = 4, lead = 0xF8;
    } else if (c < 0x80000000u) {
      more = 5, lead = 0xFC;
    } else {
      more = 6, lead = 0xFE;
    }
    out += (char)(lead | (more == 6 ? 0 : (unsigned)((uint64_t)c >> (6 * more))));
    for (int k = more - 1; k >= 0; k--) out += (char)(0x80 | ((c >> (6 * k)) & 0x3F));
  }
}

CString DecodeText(std::string_view bytes) {
  CString text;
  if (bytes.empty()) return text;
  // A byte gives at most one character.
  wchar_t* out = text.GetBuffer((int)bytes.size());
  int n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    const unsigned b = *p++;
    if (b < 0x80) {
      out[n++] = (wchar_t)b;
      continue;
    }
    // The lead byte gives the number of continuation bytes, and the mask keeps its value bits: C3
    // has one to follow and the bits 3, and with A9 this makes 3 * 64 + 41 = 233, which is E9.
    int more = b >= 0xFE ? 6 : b >= 0xFC ? 5 : b >= 0xF8 ? 4 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    uint32_t c = more == 6 ? 0 : (b & (0x3Fu >> more));
    // The encoder wrote every continuation byte; a short tail stops here.
    for (; more > 0 && p < end; more--) c = (c << 6) | (*p++ & 0x3Fu);
    out[n++] = (wchar_t)c;
  }
  // The length is passed explicitly, so a zero character inside the text does not cut it short.
  text.ReleaseBuffer(n);
  return text;
}

// The count must agree with ForEachPiece, since MakeRow sizes the row by it. An empty line has no
// pieces, but a line holding just one separator has two empty ones.
INT_PTR CountPieces(std::string_view line, std::string_view sep) {
  if (line.empty()) return 0;
  if (sep.empty()) return 1;
  INT_PTR pieces = 1;
  if (sep.size() == 1) {
    const char* p = line.data();
    const char* end = p + line.size();
    while ((p = static_cast<const char*>(std::memchr(p, sep[0], (size_t)(end - p)))) != nullptr) {
      pieces++;
      p++;
    }
    return pieces;
  }
  for (size_t at = line.find(sep); at != std::string_view::npos; at = line.find(sep, at + sep.size())) pieces++;
  return pieces;
}

void MakeRow(std::string_view line, std::string_view sep, RowCell& row, const sCellText* pattern) {
  row.SetSize(CountPieces(line, sep));
  INT_PTR c = 0;
  ForEachPiece(line, sep, [&](std::string_view piece) {
    sCellText& cell = row.ElementAt(c++);
    // The pattern brings the shared settings and also overwrites the text, so the cell's own text
    // must be set after it.
    if (pattern) cell = *pattern;
    cell.sText = DecodeText(piece);
  });
}

}  // namespace gorsel

// --- the table's side ------------------------------------------------------------------------

INT_PTR CTableParam::PackedRowCount() const { return m_pPacked->rows; }

void CTableParam::UnpackRows() {
  // The rows are built aside: a table that runs out of memory on the way
  // stays packed.
  CTableParam built;
  const gorsel::PackedRows& packed = *m_pPacked;
  built.RowArray::SetSize(packed.rows);
  INT_PTR r = 0;
  gorsel::ForEachPackedRow(packed, [&](std::string_view line) {
    gorsel::MakeRow(line, packed.separator, built.RowArray::ElementAt(r++), packed.pattern.get());
  });
  // Swapping the array's own fields hands the rows over without copying a cell, and the old
  // storage goes away with built. The packed form is released last because the loop above reads
  // from it.
  std::swap(m_pData, built.m_pData);
  std::swap(m_nSize, built.m_nSize);
  std::swap(m_nMaxSize, built.m_nMaxSize);
  std::swap(m_nGrowBy, built.m_nGrowBy);
  m_pPacked.reset();
}

INT_PTR CTableParam::Append(const RowArray& src) {
  Unpack();
  // The base class reads the source's plain rows directly, so a packed source has to be unpacked
  // first, as InsertAt does too.
  if (const CTableParam* t = dynamic_cast<const CTableParam*>(&src)) t->Unpack();
  return RowArray::Append(src);
}

void CTableParam::Copy(const RowArray& src) {
  if (const CTableParam* t = dynamic_cast<const CTableParam*>(&src)) {
    if (t == this) return;
    t->Unpack();
  }
  // The old packed rows are dropped without being built, since the copy replaces them anyway.
  m_pPacked.reset();
  RowArray::Copy(src);
}

void CTableParam::InsertAt(INT_PTR i, RowArray* pNewArray) {
  Unpack();
  if (const CTableParam* t = dynamic_cast<const CTableParam*>(pNewArray)) t->Unpack();
  RowArray::InsertAt(i, pNewArray);
}

bool CTableParam::StorePackedRows(CArchive& ar) const {
  // Row by row, as the rows would store: no more than one row is made.
  const gorsel::PackedRows& packed = *m_pPacked;
  ar << (int)packed.rows;
  bool ok = true;
  gorsel::ForEachPackedRow(packed, [&](std::string_view line) {
    // The walk over the lines goes on after a failure, so the remaining rows are passed over here
    // and nothing more is written.
    if (!ok) return;
    RowCell row;
    gorsel::MakeRow(line, packed.separator, row, packed.pattern.get());
    ok = row.ESerialize(ar) != 0;
  });
  return ok;
}

void CTableParam::Serialize(CArchive& ar) {
  Unpack();
  RowArray::Serialize(ar);
}

// Counts the pieces without decoding any text. A table with no packed rows passes for every width.
bool CTableParam::PackedRowsOfWidth(int n) const {
  bool all = true;
  gorsel::ForEachPackedRow(*m_pPacked, [&](std::string_view line) {
    if (all && gorsel::CountPieces(line, m_pPacked->separator) != n) all = false;
  });
  return all;
}

void CTableParam::VisitRows(const std::function<void(INT_PTR, const RowCell&)>& visit) const {
  if (!m_pPacked) {
    for (INT_PTR r = 0; r < RowArray::GetSize(); r++) visit(r, RowArray::GetAt(r));
    return;
  }
  // Held here: a visit may reach the rows, which unpacks the table.
  const std::shared_ptr<const gorsel::PackedRows> packed = m_pPacked;
  INT_PTR r = 0;
  // One row object serves all packed lines, so a visitor must copy what it wants to keep after its
  // call ends.
  RowCell row;
  gorsel::ForEachPackedRow(*packed, [&](std::string_view line) {
    gorsel::MakeRow(line, packed->separator, row, packed->pattern.get());
    visit(r++, row);
  });
}

// --- filling a table row by row, packed while it can be ------------------------------------

CTableRowPacker::CTableRowPacker(CTableParam& table)
    : m_table(table), m_pPacked(std::make_shared<gorsel::PackedRows>()) {
  m_pPacked->separator = "\t";
}

CTableRowPacker::~CTableRowPacker() { Finish(); }

// A row can be packed when its cells differ from the pattern in nothing but their text. The first
// cell tested becomes the pattern, with its text removed.
bool CTableRowPacker::Packs(const RowCell& row) {
  const int nCol = m_table.nCol;
  if (nCol <= 0 || row.GetSize() != nCol) return false;
  for (INT_PTR c = 0; c < nCol; c++) {
    const sCellText& cell = row.GetData()[c];
    // One cell with an empty text is an empty line, which holds no cell.
    if (nCol == 1 && cell.sText.IsEmpty()) return false;
    // The tab separates the cells of a packed line, so a text containing one would come back as
    // two cells.
    if (cell.sText.Find(L'\t') >= 0 || cell.saText.GetSize() || !cell.cParam.IsEmpty()) return false;
    if (!m_pPattern) {
      m_pPattern = std::make_shared<sCellText>(cell);
      m_pPattern->sText.Empty();
    }
    if (cell.nKind != m_pPattern->nKind || cell.dTextHeight != m_pPattern->dTextHeight ||
        static_cast<const ImageSetup&>(cell) != static_cast<const ImageSetup&>(*m_pPattern))
      return false;
  }
  return true;
}

// Rows are packed until the first one that does not fit. From then on the earlier rows are plain
// ones in the table and each further row is added directly, which keeps the order.
void CTableRowPacker::Add(const RowCell& row) {
  if (m_pPacked && Packs(row)) {
    m_line.clear();
    for (INT_PTR c = 0; c < row.GetSize(); c++) {
      if (c) m_line += '\t';
      const CString& text = row.GetData()[c].sText;
      gorsel::EncodeText(text.GetString(), (size_t)text.GetLength(), m_line);
    }
    // The length goes before the bytes, which is why the line is first put together in m_line.
    m_pPacked->lines.AppendLength(m_line.size());
    m_pPacked->lines.Append(m_line.data(), m_line.size());
    m_pPacked->rows++;
    return;
  }
  if (m_pPacked) {
    // The rows so far become rows: the table holds them packed for a moment.
    if (m_pPacked->rows > 0) {
      m_pPacked->pattern = m_pPattern;
      m_table.m_pPacked = m_pPacked;
      // UnpackRows replaces the rows the table holds, so the packer must be started on a table
      // without rows.
      m_table.UnpackRows();
    }
    m_pPacked.reset();
  }
  m_table.Add(row);
}

// Hands the packed rows to the table. A second call, such as the destructor's, does nothing, and
// rows added after it go straight to the table.
void CTableRowPacker::Finish() {
  if (!m_pPacked) return;
  if (m_pPacked->rows > 0) {
    m_pPacked->lines.Fit();
    m_pPacked->pattern = m_pPattern;
    m_table.m_pPacked = m_pPacked;
  }
  m_pPacked.reset();
}
