#pragma once
// Helpers of the Word tests: pictures (a Windows metafile of a filled
// rectangle, a 1x1 PNG) and python-docx's reading of a document.
#include <cstdint>
#include <string>

#include "office_support.h"

namespace wordtest {

inline void Put16(std::string& s, int v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, int(v & 0xFFFF));
  Put16(s, int(v >> 16));
}

// A placeable metafile w x h units at 96 units per inch: one black
// rectangle filling it.
inline std::string Wmf(int w, int h) {
  std::string head;
  Put32(head, 0x9AC6CDD7u);
  Put16(head, 0);
  Put16(head, 0), Put16(head, 0), Put16(head, w), Put16(head, h);
  Put16(head, 96);
  Put32(head, 0);
  int sum = 0;
  for (size_t i = 0; i < head.size(); i += 2) sum ^= uint8_t(head[i]) | uint8_t(head[i + 1]) << 8;
  Put16(head, sum);
  std::string recs;
  auto rec = [&](int fn, std::initializer_list<int> words) {
    Put32(recs, uint32_t(3 + words.size()));
    Put16(recs, fn);
    for (int v : words) Put16(recs, v);
  };
  rec(0x020B, {0, 0});                 // window origin
  rec(0x020C, {h, w});                 // window extent
  rec(0x02FC, {0, 0x0000, 0x0000, 0});  // solid black brush
  rec(0x012D, {0});                    // select it
  rec(0x041B, {h, w, 0, 0});           // the rectangle
  rec(0x0000, {});
  std::string meta;
  Put16(meta, 1), Put16(meta, 9), Put16(meta, 0x300);
  Put32(meta, uint32_t((18 + recs.size()) / 2));
  Put16(meta, 1);
  Put32(meta, 7);
  Put16(meta, 0);
  return head + meta + recs;
}

inline std::string Png() {
  static const unsigned char k[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(k), sizeof k);
}

// What python-docx reads of a document: "P" paragraphs with their text,
// "R" runs with repr(text), size, bold, italic, underline, strike, double
// strike, subscript, superscript and colour, "S" inline shapes' sizes.
inline std::string Dump(const officetest::TempDir& dir, const std::string& file) {
  return officetest::Python(dir, R"(
import docx
d = docx.Document(')" + file + R"(')
for p in d.paragraphs:
    print('P', p.text)
    for r in p.runs:
        f = r.font
        print('R', repr(r.text), f.size.pt if f.size else None, f.bold, f.italic, f.underline, f.strike,
              f.double_strike, f.subscript, f.superscript, f.color.rgb if f.color and f.color.type else None)
for s in d.inline_shapes:
    print('S', s.width.pt, s.height.pt)
)");
}

}  // namespace wordtest
