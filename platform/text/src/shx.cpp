// Reader of SHX shape fonts: shapes 1.0/1.1, unifont 1.0 and bigfont 1.0.
#include "zktext.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "textutf8.h"

namespace zktext {

namespace {
// Turns SHX font files into a table from character code to drawing bytecode, and runs that
// bytecode with a pen to get polylines. Parse picks one of three layouts by the header text, fills
// the table and empties shapes that cost too much to draw. ShxTextStrokes fetches fonts through
// GetShxFont, which keeps them by path, then takes the strokes of one character after another and
// scales and places them. Pen, Runner and CostTable hold the state of a single call, while the
// font cache and the folder lists are shared under g_cacheMutex. ListShxFaces stands apart and
// reads just the headers of files in the known folders.
const size_t kMaxFile = 64u << 20;   // no font is this big
// The outermost shape runs at depth 0 and depth 8 is still allowed, so nine levels can be open at
// once; a deeper call fails the whole chain.
const int kMaxSubshapeDepth = 8;
// Reaching this count ends a shape as if its end code had come: its last line is kept and Run
// returns true.
const int kMaxCommands = 20000;      // per shape, against loops of junk
// Work (commands, sub-shape calls and points drawn) one character may cost,
// sub-shapes included, and one drawn text in all. Shapes that call each
// other multiply; the depth bound alone does not bound the total.
const long kMaxShapeWork = 100000;
const long kMaxTextWork = 2000000;
const double kMaxScale = 1e9;        // vector lengths multiply by the scale
const double kPi = 3.14159265358979323846;

// Steps counter-clockwise from +x. Diagonals are not normalised: length 3 in direction 2 moves (3,
// 3), not a distance of 3.
const double kDir[16][2] = {{1, 0},  {1, 0.5},   {1, 1},   {0.5, 1},  {0, 1},  {-0.5, 1},
                            {-1, 1}, {-1, 0.5},  {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1},
                            {0, -1}, {0.5, -1},  {1, -1},  {1, -0.5}};

// The kind chooses the file layout in Parse and how many bytes a sub-shape number takes in
// Runner::Run.
enum Kind { kShapes, kUnifont, kBigfont };
}  // namespace

struct ShxFont::Impl {
  Kind kind = kShapes;
  // Heights from the font's own description. Parse replaces a missing or zero above with 8,
  // because ShxTextStrokes divides by it.
  double above = 0, below = 0;
  // An empty program is a known shape that draws nothing, which differs from a code that is
  // absent. When a file repeats a code, the later definition wins.
  std::map<unsigned, std::vector<unsigned char>> shapes;  // spec bytes (name removed)
  std::vector<std::pair<unsigned, unsigned>> escapes;     // bigfont lead-byte ranges
};

namespace {

unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before the shift, since shifting a value of 128 or more by 24
// would overflow int.
unsigned U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24); }

// Removes the shape's name (up to its zero) from a definition.
bool StripName(const unsigned char* p, size_t n, std::vector<unsigned char>& out) {
  size_t i = 0;
  while (i < n && p[i] != 0) ++i;
  // A definition with no zero byte is refused, and that includes one of length 0.
  if (i >= n) return false;
  out.assign(p + i + 1, p + n);
  return true;
}

// Position and line state of a drawing. One Pen goes by reference through a shape and its
// sub-shapes, so position, pen state and saved positions carry over from one to the next.
struct Pen {
  double x = 0, y = 0;
  bool down = true;
  double scale = 1.0;
  long points = 0;  // points drawn, counted even when nothing is kept
  std::vector<std::pair<double, double>> stack;
  // Borrowed list that receives finished lines; when null, points are counted and positions move,
  // but nothing is stored.
  std::vector<Stroke>* out = nullptr;
  Stroke cur;

  void Flush() {
    if (cur.size() > 1 && out) out->push_back(cur);
    cur.clear();
  }
  void MoveTo(double nx, double ny) {
    if (down) {
      ++points;
      if (out) {
        // The start point is added only when a line really begins, so a run of moves with the pen
        // up leaves no points behind.
        if (cur.empty()) cur.push_back({x, y});
        cur.push_back({nx, ny});
      }
    }
    x = nx;
    y = ny;
  }
  void PenUp() { Flush(); down = false; }
  // Does nothing when the pen is already down, so a repeated pen-down code does not break the line
  // in progress.
  void PenDown() { if (!down) { down = true; cur.clear(); } }
  void Arc(double cx, double cy, double r, double a0, double sweep) {
    // One segment per 11.25 degrees or less whatever the radius, and at least two: a quarter
    // circle gets 8, a full circle 32.
    int n = std::max(2, (int)std::ceil(std::fabs(sweep) / (kPi / 16)));
    // Starts at 1 because the pen already stands on the arc's first point.
    for (int i = 1; i <= n; ++i) {
      double a = a0 + sweep * i / n;
      MoveTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  void Bulge(double dx, double dy, double bulge) {
    if (std::fabs(bulge) < 1e-9) { MoveTo(x + dx, y + dy); return; }
    double ex = x + dx, ey = y + dy;
    double chord = std::hypot(dx, dy);
    // Start and end coincide, so there is no direction to bend from; going on would divide by zero
    // at the normal.
    if (chord < 1e-12) return;
    // The bulge is the tangent of a quarter of the arc's angle: bulge 1 gives a half circle, and
    // over a chord of 2 the radius below comes out as 1.
    double theta = 4 * std::atan(bulge);  // signed sweep
    double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    double mx = (x + ex) / 2, my = (y + ey) / 2;
    double d = r * std::cos(std::fabs(theta) / 2);  // centre from the chord's middle
    double nx = -dy / chord, ny = dx / chord;       // left normal
    double sgn = (theta > 0) == (std::fabs(theta) < kPi) ? 1.0 : -1.0;
    double cx = mx + nx * d * sgn, cy = my + ny * d * sgn;
    double a0 = std::atan2(y - cy, x - cx);
    Arc(cx, cy, r, a0, theta);
    // The exact end replaces the one computed by sine and cosine, so rounding does not build up
    // over a chain of arcs.
    x = ex;
    y = ey;
  }
};

// Runs shape programs. Drawing: sub-shapes run in turn and all the work
// counts against one limit. Scanning (calls != null): sub-shapes are only
// listed, for the cost of a shape to be known before anything is drawn.
class Runner {
public:
  // The font and the calls list are borrowed and must outlive the runner. Commands add up over its
  // whole life, so each shape to be measured needs a new Runner and a new Pen.
  Runner(const ShxFont::Impl& f, long limit, std::vector<unsigned>* calls = nullptr)
      : m_f(f), m_limit(limit), m_calls(calls) {}
  long Work(const Pen& pen) const { return m_commands + pen.points; }
  bool Over(const Pen& pen) const { return Work(pen) > m_limit; }
  // Interprets one shape. A byte with a high nibble is a vector (length, direction); otherwise the
  // low nibble is a command with its operands after it. False means an unknown code, cut-off
  // operands, a saved-position error or a limit passed, and a failing sub-shape stops its callers
  // too. Lines finished before a failure stay in pen.out.
  bool Run(unsigned code, Pen& pen, int depth) {
    auto it = m_f.shapes.find(code);
    if (it == m_f.shapes.end() || depth > kMaxSubshapeDepth) return false;
    const std::vector<unsigned char>& b = it->second;
    size_t i = 0;
    int count = 0;
    // Set by command 14 for the one command that follows. A skipped command still has its operands
    // read, or the next byte would be taken for a command.
    bool skip = false;
    while (i < b.size() && count++ < kMaxCommands) {
      // Tested before every command, sub-shapes included. One arc can still add points past the
      // limit afterwards, which is why callers ask Over at the end.
      if (++m_commands + pen.points > m_limit) return false;
      // Written as a negated range so that a NaN scale fails too.
      if (!(pen.scale <= kMaxScale && pen.scale >= 1 / kMaxScale)) return false;
      unsigned c = b[i++];
      bool doIt = !skip;
      skip = false;
      unsigned len = c >> 4, dir = c & 15;
      if (len) {
        // Byte 0x32 is length 3, direction 2: at scale 0.5 the pen moves (1.5, 1.5).
        if (doIt) pen.MoveTo(pen.x + kDir[dir][0] * len * pen.scale, pen.y + kDir[dir][1] * len * pen.scale);
        continue;
      }
      switch (dir) {
        case 0:
          pen.Flush();
          return true;
        case 1: if (doIt) pen.PenDown(); break;
        case 2: if (doIt) pen.PenUp(); break;
        case 3:
          if (i >= b.size()) return false;
          // A zero operand leaves the scale as it is, which avoids dividing by zero.
          if (doIt && b[i]) pen.scale /= b[i];
          ++i;
          break;
        case 4:
          if (i >= b.size()) return false;
          if (doIt && b[i]) pen.scale *= b[i];
          ++i;
          break;
        case 5:
          if (doIt) {
            // Sub-shapes share this stack with their callers, so the bound of 16 covers the whole
            // call chain.
            if (pen.stack.size() >= 16) return false;
            pen.stack.push_back({pen.x, pen.y});
          }
          break;
        case 6:
          if (doIt) {
            if (pen.stack.empty()) return false;
            bool wasDown = pen.down;
            // Lifting the pen ends the current line, so the jump back is not drawn; the pen state
            // from before the jump is then restored.
            pen.PenUp();
            pen.x = pen.stack.back().first;
            pen.y = pen.stack.back().second;
            pen.stack.pop_back();
            if (wasDown) pen.PenDown();
          }
          break;
        case 7: {
          unsigned sub;
          if (m_f.kind == kShapes) {
            if (i >= b.size()) return false;
            sub = b[i++];
          } else {
            if (i + 1 >= b.size()) return false;
            // Two-byte numbers have the high byte first, unlike the lengths in the file's tables:
            // 0x01 0x41 is shape 0x141.
            sub = (b[i] << 8) | b[i + 1];
            i += 2;
            if (m_f.kind == kBigfont && sub == 0) {  // extended form: x, y, width, height
              if (i + 5 >= b.size()) return false;
              sub = (b[i] << 8) | b[i + 1];
              i += 6;
            }
          }
          // When scanning, the sub-shape is noted and not run, so the work counted is this shape's
          // own.
          if (doIt && m_calls) {
            m_calls->push_back(sub);
          } else if (doIt) {
            pen.Flush();
            std::vector<Stroke>* keep = pen.out;
            double s = pen.scale;
            if (!Run(sub, pen, depth + 1)) return false;
            pen.out = keep;
            // Scale changes made inside the sub-shape end with it, while its final position and
            // pen state carry on into this shape.
            pen.scale = s;
          }
          break;
        }
        case 8:
          if (i + 1 >= b.size()) return false;
          // Offsets are signed bytes: 0xFD 0x05 moves 3 left and 5 up at scale 1.
          if (doIt) pen.MoveTo(pen.x + (signed char)b[i] * pen.scale, pen.y + (signed char)b[i + 1] * pen.scale);
          i += 2;
          break;
        case 9:
          for (;;) {
            if (i + 1 >= b.size()) return false;
            int dx = (signed char)b[i], dy = (signed char)b[i + 1];
            i += 2;
            // A (0, 0) pair ends the list; running out of bytes before it fails the shape.
            if (dx == 0 && dy == 0) break;
            if (doIt) pen.MoveTo(pen.x + dx * pen.scale, pen.y + dy * pen.scale);
          }
          break;
        case 10: {
          if (i + 1 >= b.size()) return false;
          double r = b[i] * pen.scale;
          unsigned o = b[i + 1];
          i += 2;
          if (doIt) OctantArc(pen, r, o, 0, 0);
          break;
        }
        case 11: {
          if (i + 4 >= b.size()) return false;
          unsigned so = b[i], eo = b[i + 1];
          // The radius here has two bytes, high one first, after the start and end offsets.
          double r = ((b[i + 2] << 8) | b[i + 3]) * pen.scale;
          unsigned o = b[i + 4];
          i += 5;
          if (doIt) OctantArc(pen, r, o, so, eo);
          break;
        }
        case 12:
          if (i + 2 >= b.size()) return false;
          if (doIt) Bulge(pen, b[i], b[i + 1], b[i + 2]);
          i += 3;
          break;
        case 13:
          for (;;) {
            if (i + 1 >= b.size()) return false;
            // The end mark is two bytes with no bulge after it, so it is tested before a third
            // byte is required.
            if (b[i] == 0 && b[i + 1] == 0) { i += 2; break; }
            if (i + 2 >= b.size()) return false;
            if (doIt) Bulge(pen, b[i], b[i + 1], b[i + 2]);
            i += 3;
          }
          break;
        case 14:
          skip = true;  // horizontal text: the next command is for vertical text only
          break;
        default:
          break;
      }
    }
    pen.Flush();
    return true;
  }

private:
  static void Bulge(Pen& pen, unsigned char dx, unsigned char dy, unsigned char b) {
    int bulge = (signed char)b;
    // Only the displacement is scaled. The bulge is a ratio, and 127 stands for 1.0, a half
    // circle.
    pen.Bulge((signed char)dx * pen.scale, (signed char)dy * pen.scale, bulge / 127.0);
  }
  // Octant arc: bit 7 clockwise, bits 4-6 start octant, bits 0-2 octants
  // (0: all eight); fractional offsets in 1/256 of an octant.
  static void OctantArc(Pen& pen, double r, unsigned o, unsigned so, unsigned eo) {
    bool cw = (o & 0x80) != 0;
    // For 0x12 the arc starts at octant 1 (45 degrees) and spans 2 octants, so it sweeps 90
    // degrees counter-clockwise.
    int s = (o >> 4) & 7, n = o & 7;
    if (n == 0) n = 8;
    double oct = kPi / 4;
    double a0 = s * oct + (cw ? -1 : 1) * so * oct / 256.0;
    double sweep = n * oct;
    // The last octant counts only up to eo, and so is taken off the front. With n = 2, so = 64 and
    // eo = 128: 45 + 22.5 - 11.25 = 56.25 degrees.
    if (so || eo) sweep = (n - 1) * oct + (eo ? eo * oct / 256.0 : oct) - so * oct / 256.0;
    // Offsets that cancel the arc, such as n = 1, so = 128, eo = 64, fall back to whole octants.
    if (sweep <= 0) sweep = n * oct;
    if (cw) sweep = -sweep;
    // The centre is placed so that the pen already lies on the circle at a0; the arc then begins
    // without a jump.
    double cx = pen.x - r * std::cos(a0), cy = pen.y - r * std::sin(a0);
    pen.Arc(cx, cy, r, a0, sweep);
  }
  const ShxFont::Impl& m_f;
  long m_limit;
  std::vector<unsigned>* m_calls;
  long m_commands = 0;
};

// What drawing a shape costs with its sub-shapes, saturating above limit.
// Each shape is scanned once and each (shape, depth) summed once, so calls
// that multiply cost nothing to weigh.
struct CostTable {
  const ShxFont::Impl& f;
  long limit;
  std::map<unsigned, std::pair<long, std::vector<unsigned>>> own;  // work and calls of the shape itself
  // Depth is part of the key because calls past kMaxSubshapeDepth are cut off, so the same shape
  // costs less when reached deeper.
  std::map<std::pair<unsigned, int>, long> total;

  long Expanded(unsigned code, int depth) {
    // A call that would fail at once weighs 1. The depth test also ends the recursion for shapes
    // that call each other in a ring.
    if (depth > kMaxSubshapeDepth || !f.shapes.count(code)) return 1;
    auto key = std::make_pair(code, depth);
    auto it = total.find(key);
    if (it != total.end()) return it->second;
    auto o = own.find(code);
    if (o == own.end()) {
      std::vector<unsigned> calls;
      Runner scan(f, limit, &calls);
      Pen pen;
      // The result is ignored on purpose of weight: a shape that breaks off still cost the work
      // done up to there.
      scan.Run(code, pen, 0);
      o = own.emplace(code, std::make_pair(scan.Work(pen), std::move(calls))).first;
    }
    long cost = o->second.first;
    // The recursion adds entries to own while this loop runs; std::map keeps o valid through
    // insertions, which a vector or hash table iterator would not promise.
    for (unsigned sub : o->second.second) {
      if (cost > limit) break;
      cost += Expanded(sub, depth + 1);
    }
    // Capped at one above the limit, so sums stay small and the comparison with the limit still
    // tells.
    if (cost > limit) cost = limit + 1;
    total[key] = cost;
    return cost;
  }
};

// Shapes that would cost more than a character may are emptied when the
// font is read: they draw nothing, as a malformed shape does.
void DropCostlyShapes(ShxFont::Impl& f) {
  CostTable costs{f, kMaxShapeWork, {}, {}};
  std::vector<unsigned> costly;
  for (auto& s : f.shapes)
    if (costs.Expanded(s.first, 0) > kMaxShapeWork) costly.push_back(s.first);
  // The code stays in the table, so ShapeStrokes finds it and reports a blank of no width, not an
  // unknown character.
  for (unsigned code : costly) f.shapes[code].clear();
}

// Checks that each block fits the file before reading it. A failure can leave f partly filled, so
// callers pass one they can throw away.
bool Parse(const std::vector<unsigned char>& d, ShxFont::Impl& f) {
  const char* sig[3] = {"AutoCAD-86 shapes 1.", "AutoCAD-86 unifont 1.0", "AutoCAD-86 bigfont 1.0"};
  size_t hdr = 0;
  while (hdr < d.size() && hdr < 40 && d[hdr] != 0x1A) ++hdr;
  if (hdr >= d.size() || d[hdr] != 0x1A) return false;
  std::string head((const char*)d.data(), hdr);
  size_t p = hdr + 1;
  size_t n = d.size();
  if (head.compare(0, strlen(sig[0]), sig[0]) == 0) {
    f.kind = kShapes;
    if (p + 6 > n) return false;
    unsigned count = U16(&d[p + 4]);
    p += 6;
    if (p + (size_t)count * 4 > n) return false;
    // Definitions lie back to back after the (code, length) table in the same order, so the
    // running sum of lengths locates them.
    size_t data = p + (size_t)count * 4;
    for (unsigned k = 0; k < count; ++k) {
      unsigned code = U16(&d[p + k * 4]), len = U16(&d[p + k * 4 + 2]);
      if (data + len > n) return false;
      std::vector<unsigned char> spec;
      if (!StripName(&d[data], len, spec)) return false;
      // Code 0 is the font's description, not a character: its first two bytes after the name are
      // the heights.
      if (code == 0) {
        if (spec.size() >= 2) { f.above = spec[0]; f.below = spec[1]; }
      } else {
        f.shapes[code] = spec;
      }
      data += len;
    }
  } else if (head.compare(0, strlen(sig[1]), sig[1]) == 0) {
    f.kind = kUnifont;
    if (p + 6 > n) return false;
    unsigned count = U32(&d[p]);
    unsigned len = U16(&d[p + 4]);
    p += 6;
    if (p + len > n) return false;
    std::vector<unsigned char> info;
    if (!StripName(&d[p], len, info)) return false;
    if (info.size() >= 2) { f.above = info[0]; f.below = info[1]; }
    p += len;
    // Starts at 1 because the description block read above counts as the first entry. A count
    // larger than the file holds just ends the loop.
    for (unsigned k = 1; k < count && p + 4 <= n; ++k) {
      unsigned code = U16(&d[p]);
      unsigned l = U16(&d[p + 2]);
      p += 4;
      if (p + l > n) return false;
      std::vector<unsigned char> spec;
      if (!StripName(&d[p], l, spec)) return false;
      f.shapes[code] = spec;
      p += l;
    }
  } else if (head.compare(0, strlen(sig[2]), sig[2]) == 0) {
    f.kind = kBigfont;
    if (p + 6 > n) return false;
    unsigned count = U16(&d[p + 2]);
    unsigned ranges = U16(&d[p + 4]);
    p += 6;
    if (p + (size_t)ranges * 4 > n) return false;
    for (unsigned k = 0; k < ranges; ++k) f.escapes.push_back({U16(&d[p + k * 4]), U16(&d[p + k * 4 + 2])});
    p += (size_t)ranges * 4;
    if (p + (size_t)count * 8 > n) return false;
    for (unsigned k = 0; k < count; ++k) {
      const unsigned char* e = &d[p + k * 8];
      // With the lead byte high, bytes B0 A1 give 0xB0A1, the same number ShxTextStrokes builds
      // from a GBK pair.
      unsigned code = (e[0] << 8) | e[1], len = U16(e + 2);  // lead byte first
      size_t off = U32(e + 4);
      // Unused index slots are passed over; StripName would refuse their zero length and the whole
      // font with it.
      if (code == 0 && len == 0) continue;
      if (off > n || off + len > n) return false;
      std::vector<unsigned char> spec;
      if (!StripName(&d[off], len, spec)) return false;
      if (code == 0) {
        if (spec.size() >= 2) { f.above = spec[0]; f.below = spec[1]; }
      } else {
        f.shapes[code] = spec;
      }
    }
  } else {
    return false;
  }
  if (f.above <= 0) f.above = 8;
  DropCostlyShapes(f);
  return true;
}

// Gives the character's GBK bytes, or an empty string when there is no converter or no such
// character. ASCII comes back as one byte, which the caller does not look up.
std::string ToGbk(wchar_t c) {
  iconv_t cd = iconv_open("GBK", "WCHAR_T");
  if (cd == (iconv_t)-1) return std::string();
  char in[sizeof(wchar_t)];
  memcpy(in, &c, sizeof c);
  char out[8];
  char* pi = in;
  char* po = out;
  size_t ni = sizeof in, no = sizeof out;
  size_t r = iconv(cd, &pi, &ni, &po, &no);
  iconv_close(cd);
  if (r == (size_t)-1) return std::string();
  return std::string(out, po - out);
}

std::mutex g_cacheMutex;
// A null entry records a failed load, so that path is not tried again. Entries are not removed,
// which keeps pointers from GetShxFont valid.
std::map<std::string, std::unique_ptr<ShxFont>> g_cache;
// Folders told of, then folders of loaded fonts (under g_cacheMutex).
std::vector<std::string> g_toldFolders, g_loadedFolders;

void Remember(std::vector<std::string>& list, const std::string& folder) {
  if (!folder.empty() && std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

// A font file of a folder others fill: a FIFO or device there neither blocks
// nor is read. The descriptor of a regular file, or -1.
int OpenRegular(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO return at once. The type is then asked of the descriptor,
  // not the path, so the file checked is the file read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// Loops over short reads and interrupted calls; a result below n means the file ended or a read
// failed.
size_t ReadUpTo(int fd, char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, buf + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += (size_t)r;
  }
  return done;
}

// The kind an SHX file's header names: 0 none, 1 a shape or unicode font, 2 a big font.
int HeaderKind(const std::string& path) {
  const int fd = OpenRegular(path);
  if (fd < 0) return 0;
  char head[41];
  const size_t n = ReadUpTo(fd, head, 40);
  ::close(fd);
  const char* end = (const char*)memchr(head, 0x1A, n);
  if (!end) return 0;
  const std::string h(head, end - head);
  if (h.compare(0, 20, "AutoCAD-86 shapes 1.") == 0 || h.compare(0, 22, "AutoCAD-86 unifont 1.0") == 0) return 1;
  return h.compare(0, 22, "AutoCAD-86 bigfont 1.0") == 0 ? 2 : 0;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = (wchar_t)std::towlower(c);
  return s;
}

}  // namespace

ShxFont::ShxFont() : m_p(new Impl) {}
ShxFont::~ShxFont() { delete m_p; }

bool ShxFont::Load(const std::string& path) {
  const int fd = OpenRegular(path);
  if (fd < 0) return false;
  struct stat st;
  // Empty and oversized files are turned down before the buffer is allocated.
  const bool sized = fstat(fd, &st) == 0 && st.st_size > 0 && (size_t)st.st_size <= kMaxFile;
  std::vector<unsigned char> bytes(sized ? (size_t)st.st_size : 0);
  const bool read = sized && ReadUpTo(fd, (char*)bytes.data(), bytes.size()) == bytes.size();
  ::close(fd);
  return read && LoadBytes(bytes);
}

bool ShxFont::LoadBytes(const std::vector<unsigned char>& bytes) {
  // Parsed into a local first, so a failed load leaves the font's earlier contents as they were.
  Impl f;
  if (!Parse(bytes, f)) return false;
  *m_p = std::move(f);
  return true;
}

bool ShxFont::IsBigFont() const { return m_p->kind == kBigfont; }
double ShxFont::Above() const { return m_p->above; }

// Appends to strokes in font units; advance is where the pen ends. False means only that the code
// is absent: a shape that breaks off midway still returns true with the lines finished so far.
bool ShxFont::ShapeStrokes(unsigned code, std::vector<Stroke>& strokes, Point& advance) const {
  if (!m_p->shapes.count(code)) return false;
  // A shape beyond its allowance draws nothing (costly ones were already
  // emptied on reading; this holds for any font).
  const size_t had = strokes.size();
  Pen pen;
  pen.out = &strokes;
  Runner run(*m_p, kMaxShapeWork);
  run.Run(code, pen, 0);
  if (run.Over(pen)) {
    strokes.resize(had);
    pen.x = pen.y = 0;
  }
  advance = {pen.x, pen.y};
  return true;
}

const ShxFont* GetShxFont(const std::string& path) {
  // Held through the load as well, so two threads asking for one path do not both read it.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = g_cache.find(path);
  if (it != g_cache.end()) return it->second.get();
  std::unique_ptr<ShxFont> f(new ShxFont);
  if (!f->Load(path)) f.reset();
  const ShxFont* r = f.get();
  if (r) {
    const size_t cut = path.rfind('/');
    // The folder of "/f/a.shx" is "/f", of "/a.shx" is "/", and of "a.shx" is ".".
    Remember(g_loadedFolders, cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut));
  }
  g_cache[path] = std::move(f);
  return r;
}

// Lays the text out along x from a baseline at 0. Returns false only when neither font loads;
// unknown characters become blanks and a text over its work limit is cut short, both with true.
bool ShxTextStrokes(const std::string& shxPath, const std::string& bigFontPath,
                    const std::wstring& rawText, double height, double widthFactor,
                    std::vector<Stroke>& strokes, double& advance) {
  advance = 0;
  const ShxFont* main = shxPath.empty() ? nullptr : GetShxFont(shxPath);
  const ShxFont* big = bigFontPath.empty() ? nullptr : GetShxFont(bigFontPath);
  if (!main && !big) return false;
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) widthFactor = 1.0;
  std::wstring text = ExpandControlCodes(rawText, true);
  double x = 0;
  long work = 0;  // characters and points drawn so far, against kMaxTextWork
  for (wchar_t c : text) {
    if (++work > kMaxTextWork) break;
    const ShxFont* font = nullptr;
    unsigned code = 0;
    std::vector<Stroke> s;
    Point adv{0, 0};
    bool ok = false;
    if (main && !main->IsBigFont()) ok = main->ShapeStrokes((unsigned)c, s, adv), font = main;
    if (!ok) {
      // A big font given as the main font serves here when no separate one was loaded.
      const ShxFont* bf = big ? big : (main && main->IsBigFont() ? main : nullptr);
      if (bf) {
        std::string g = ToGbk(c);
        if (g.size() == 2) {
          code = ((unsigned char)g[0] << 8) | (unsigned char)g[1];
          s.clear();
          ok = bf->ShapeStrokes(code, s, adv);
          font = bf;
        }
      }
    }
    if (!ok || !font) {  // unknown character: a blank of half the height
      x += height * 0.5 * widthFactor;
      continue;
    }
    // Scales the font's above height to the wanted height: height 3 over above 6 gives k = 0.5, so
    // a point (4, 6) lands at (x + 2, 3) at width factor 1.
    double k = height / font->Above();
    // Counted before copying, so a character that passes the limit is neither placed nor added to
    // the advance.
    for (auto& st : s) work += (long)st.size();
    if (work > kMaxTextWork) break;  // the rest of a text this costly is not drawn
    for (auto& st : s) {
      Stroke t;
      for (auto& p : st) t.push_back({x + p.x * k * widthFactor, p.y * k});
      strokes.push_back(t);
    }
    x += adv.x * k * widthFactor;
  }
  advance = x;
  return true;
}

void AddShxFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  Remember(g_toldFolders, f);
}

// Folders told of come before those of loaded fonts, so their files win when names clash.
std::vector<ShxFace> ListShxFaces() {
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    // The lists are copied so that the slow folder reading below runs without the lock.
    folders = g_toldFolders;
    for (const std::string& f : g_loadedFolders) Remember(folders, f);
  }
  std::vector<ShxFace> out;
  std::set<std::wstring> seen;
  for (const std::string& folder : folders) {
    DIR* d = opendir(folder.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && Lower(FromUtf8((const unsigned char*)n.c_str() + n.size() - 4)) == L".shx") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());  // the same pick whatever order the folder lists in
    for (const std::string& n : names) {
      ShxFace face;
      face.name = FromUtf8((const unsigned char*)n.c_str());
      face.path = folder + "/" + n;
      struct stat st;
      if (stat(face.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || seen.count(Lower(face.name))) continue;
      const int kind = HeaderKind(face.path);
      if (!kind) continue;
      face.bigFont = kind == 2;
      // Noted only after the header proved to be a font's, so a bad file does not hide a good one
      // of the same name in a later folder.
      seen.insert(Lower(face.name));
      out.push_back(face);
    }
  }
  std::sort(out.begin(), out.end(), [](const ShxFace& a, const ShxFace& b) { return Lower(a.name) < Lower(b.name); });
  return out;
}

}  // namespace zktext
