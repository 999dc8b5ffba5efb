// SHX fonts: loading, every shape drawn and a text drawn. There is no
// writer; drawing twice must give the same strokes.
#include <zktext.h>

#include "harness.h"

using zktext::Point;
using zktext::ShxFont;
using zktext::Stroke;

namespace {

// Compares exactly, with no tolerance, because both sides come from the same calculation on the
// same shape.
bool Same(const std::vector<Stroke>& a, const std::vector<Stroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); k++)
      if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
  }
  return true;
}

struct Shape {
  unsigned code;
  std::string name;
  std::vector<unsigned char> spec;
};

// Lays out a font in memory: signature, three 16-bit numbers, a code and length for each shape,
// then all the bodies in that same order. Numbers go low byte first, so 255 is written as FF 00.
std::string ShapesFont(const std::vector<Shape>& shapes) {
  std::string d = "AutoCAD-86 shapes 1.0\r\n\x1a";
  auto u16 = [&](unsigned v) {
    d.push_back((char)(v & 0xFF));
    d.push_back((char)((v >> 8) & 0xFF));
  };
  u16(0);
  u16(255);
  u16((unsigned)shapes.size());
  for (auto& s : shapes) {
    u16(s.code);
    // The length covers the name, its closing zero and the spec: shape L has 1 + 1 + 8 = 10 bytes.
    // It must match what the second loop appends, or the bodies after it shift.
    u16((unsigned)(s.name.size() + 1 + s.spec.size()));
  }
  for (auto& s : shapes) {
    d += s.name;
    d.push_back(0);
    d.append(s.spec.begin(), s.spec.end());
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShxFont font;
  if (!font.LoadBytes(std::vector<unsigned char>(data, data + size))) return 0;
  // The codes a text would ask for: ASCII and a few double-byte ones.
  std::vector<unsigned> codes;
  for (unsigned c = 1; c < 128; c++) codes.push_back(c);
  for (unsigned c : {0xB1EAu, 0xB8DFu, 0xA1A1u}) codes.push_back(c);
  for (unsigned code : codes) {
    std::vector<Stroke> a, b;
    Point pa{0, 0}, pb{0, 0};
    const bool ha = font.ShapeStrokes(code, a, pa);
    // Drawn from the same font object with fresh strokes and a fresh origin, so anything the first
    // drawing left behind in the font shows as a difference.
    const bool hb = font.ShapeStrokes(code, b, pb);
    ZK_FUZZ_EXPECT(ha == hb);
    ZK_FUZZ_EXPECT(Same(a, b));
  }
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(ShapesFont({
      {0, "SEED", {8, 2, 0, 0}},
      {'L', "L", {2, 0x84, 1, 0x8C, 0x60, 2, 0x20, 0}},
      {'O', "O", {2, 0x80, 1, 0x0A, 4, 0x00, 2, 0x20, 0}},
      {'D', "D", {7, 'L', 7, 'L', 0}},
      {'B', "B", {1, 0x0C, 10, 0, 60, 0x0D, 5, 5, 127, 0, 0, 0}},
      {'V', "V", {0x09, 3, 4, 5, 6, 0, 0, 0x08, 0xFE, 0xFE, 0x05, 0x06, 0}},
  }));
  // shapes that call each other many times
  std::vector<Shape> calls = {{0, "CALLS", {8, 2, 0, 0}}};
  for (unsigned l = 0; l < 9; l++) {
    Shape s{'A' + l, std::string(1, (char)('A' + l)), {}};
    for (int k = 0; k < 30; k++) {
      s.spec.push_back(l < 8 ? 7 : 0x0A);
      s.spec.push_back(l < 8 ? (unsigned char)('A' + l + 1) : 4);
      if (l == 8) s.spec.push_back(0);
    }
    s.spec.push_back(0);
    calls.push_back(s);
  }
  seeds.push_back(ShapesFont(calls));
}
