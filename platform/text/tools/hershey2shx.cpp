// hershey2shx OUT.shx FONT.jhf [NAME]
//
// Writes a stroke font in the SHX shapes form the text layer reads, from a
// Hershey font in its ".jhf" text form (the glyphs of codes 32..127 in order,
// each "nnnnnCCC" then coordinate pairs as letters offset from 'R', " R"
// lifting the pen; the first pair is the glyph's left and right side).
// Hershey's y grows downwards with the baseline at 9 and capitals 21 high,
// so one shape unit is one Hershey unit and the font's height is 21.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace {
const int kBaseline = 9, kAbove = 21, kBelow = 7;

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::pair<int, int>>> strokes;   // shape units, y up
};

bool ReadJhf(const std::string& path, std::vector<Glyph>& glyphs, std::string& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = "cannot read " + path;
    return false;
  }
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t p = 0;
  while (p < all.size()) {
    while (p < all.size() && (all[p] == '\n' || all[p] == '\r')) ++p;
    if (p + 8 > all.size()) break;
    int count = std::atoi(all.substr(p + 5, 3).c_str());
    p += 8;
    std::vector<std::pair<int, int>> pairs;
    // A glyph's pairs may run over several lines of the file.
    while ((int)pairs.size() < count && p + 1 < all.size()) {
      if (all[p] == '\n' || all[p] == '\r') {
        ++p;
        continue;
      }
      pairs.push_back({all[p] - 'R', all[p + 1] - 'R'});
      p += 2;
    }
    if ((int)pairs.size() < count || count < 1) {
      err = "glyph " + std::to_string(glyphs.size()) + " is cut short in " + path;
      return false;
    }
    Glyph g;
    g.left = pairs[0].first;
    g.right = pairs[0].second;
    g.strokes.emplace_back();
    for (size_t i = 1; i < pairs.size(); ++i) {
      if (pairs[i].first == -50 && pairs[i].second == 0) {   // " R": pen up
        g.strokes.emplace_back();
        continue;
      }
      g.strokes.back().push_back({pairs[i].first - g.left, kBaseline - pairs[i].second});
    }
    glyphs.push_back(std::move(g));
    while (p < all.size() && all[p] != '\n') ++p;
  }
  if (glyphs.empty()) {
    err = "no glyphs in " + path;
    return false;
  }
  return true;
}

// One move of the pen as code 9 pairs; longer ones are split.
void Move(std::vector<unsigned char>& b, int dx, int dy) {
  while (dx || dy) {
    int sx = dx > 127 ? 127 : dx < -127 ? -127 : dx, sy = dy > 127 ? 127 : dy < -127 ? -127 : dy;
    b.push_back((unsigned char)(signed char)sx);
    b.push_back((unsigned char)(signed char)sy);
    dx -= sx;
    dy -= sy;
  }
}

std::vector<unsigned char> ShapeBytes(const Glyph& g) {
  std::vector<unsigned char> b;
  int x = 0, y = 0;
  for (const auto& s : g.strokes) {
    if (s.empty()) continue;
    b.push_back(2);   // pen up to the stroke's start
    b.push_back(9);
    Move(b, s[0].first - x, s[0].second - y);
    b.push_back(0), b.push_back(0);
    x = s[0].first, y = s[0].second;
    b.push_back(1);
    b.push_back(9);
    bool moved = false;
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i].first == x && s[i].second == y) continue;
      Move(b, s[i].first - x, s[i].second - y);
      x = s[i].first, y = s[i].second;
      moved = true;
    }
    if (!moved) b.push_back(1), b.push_back(0), ++x;   // a dot: a short dash
    b.push_back(0), b.push_back(0);
  }
  b.push_back(2);   // the advance
  b.push_back(9);
  Move(b, g.right - g.left - x, -y);
  b.push_back(0), b.push_back(0);
  b.push_back(0);
  return b;
}

void U16(std::string& out, unsigned v) {
  out += (char)(v & 0xFF);
  out += (char)(v >> 8);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: hershey2shx OUT.shx FONT.jhf [NAME]\n");
    return 2;
  }
  std::vector<Glyph> glyphs;
  std::string err;
  if (!ReadJhf(argv[2], glyphs, err)) {
    fprintf(stderr, "hershey2shx: %s\n", err.c_str());
    return 1;
  }
  std::string name = argc > 3 ? argv[3] : "Stroke font";
  // Shape 0 names the font and gives its height above and below the baseline.
  std::vector<std::pair<unsigned, std::string>> defs;
  std::string info = name + '\0';
  info += (char)kAbove;
  info += (char)kBelow;
  info += '\0';   // horizontal only
  info += '\0';
  defs.push_back({0, info});
  for (size_t i = 0; i < glyphs.size() && 32 + i < 256; ++i) {
    std::vector<unsigned char> b = ShapeBytes(glyphs[i]);
    char label[16];
    snprintf(label, sizeof label, "C%03u", (unsigned)(32 + i));
    std::string d = std::string(label) + '\0';
    d.append((const char*)b.data(), b.size());
    if (d.size() > 2000) {
      fprintf(stderr, "hershey2shx: glyph %u is too long for a shape\n", (unsigned)(32 + i));
      return 1;
    }
    defs.push_back({(unsigned)(32 + i), d});
  }
  std::string out = "AutoCAD-86 shapes 1.0\r\n\x1a";
  U16(out, 0);
  U16(out, defs.back().first);
  U16(out, (unsigned)defs.size());
  for (auto& d : defs) U16(out, d.first), U16(out, (unsigned)d.second.size());
  for (auto& d : defs) out += d.second;
  out += "EOF";
  std::string tmp = std::string(argv[1]) + ".tmp";
  std::ofstream o(tmp, std::ios::binary);
  o.write(out.data(), (std::streamsize)out.size());
  o.close();
  if (!o || std::rename(tmp.c_str(), argv[1]) != 0) {
    fprintf(stderr, "hershey2shx: cannot write %s\n", argv[1]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
