// Build tool: draws the suite's tool-bar button pictures from a free icon
// theme. Reads the mapping table (toolbar-icons.txt), renders each icon it
// names with rsvg-convert and writes
//   - the pictures of the frames' tool bars as C++ source, compiled into the
//     control library (ToolBarArt.cpp takes them into the tool-bar templates);
//   - the pictures the class tool bar's definition files name, as 16 x 16
//     bitmap files of the menu image folder, each with its twin drawn at
//     32 x 32 ("<name>@2x.bmp") for a screen of twice the resolution.
//   toolbar_art TABLE THEME_FOLDER OUT_CPP IMAGES_FOLDER
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kBarCx = 16, kBarCy = 15;    // the frames' bars: 16 x 15 (the templates' default)
const int kMenuSize = 16;              // the class tool bar's pictures
const unsigned kBarKey = 0xC0C0C0;     // shows the button face, as tool-bar bitmaps do
const unsigned kBarFace = 0xF0F0F0;    // what a half-covered pixel is blended with
const unsigned kMenuKey = 0xE1E1E1;    // the command buttons' transparent colour

struct Row {
  std::string where, command, icon, tip;
  int line = 0;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "toolbar_art: %s\n", why.c_str());
  std::exit(1);
}

bool IsFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindIcon(const std::string& theme, const std::string& icon) {
  static const char* const kContexts[] = {"actions", "places", "mimetypes", "devices", "status", "categories",
                                          "apps", "legacy", "emblems", "ui"};
  for (const char* suffix : {"-symbolic.svg", ".svg"})
    for (const char* c : kContexts) {
      const std::string p = theme + "/scalable/" + c + "/" + icon + suffix;
      if (IsFile(p)) return p;
    }
  return std::string();
}

struct Reader {
  const std::string* bytes;
  size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  Reader* r = static_cast<Reader*>(closure);
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy(r->bytes->begin() + r->at, r->bytes->begin() + r->at + length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The icon at w x h, placed at the top left of a cx x cy picture; each pixel
// blended with the face, or the key where the icon leaves it mostly bare.
std::vector<unsigned> Render(const std::string& svg, int w, int h, int cx, int cy, unsigned key, unsigned face) {
  const std::string cmd = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " '" + svg + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) Fail("cannot start rsvg-convert");
  std::string png;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) png.append(buf, n);
  if (pclose(p) != 0 || png.empty()) Fail("rsvg-convert failed on " + svg);
  Reader r{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) Fail("unreadable picture of " + svg);
  cairo_surface_flush(s);
  const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<unsigned> out(static_cast<size_t>(cx) * cy, key);
  for (int y = 0; y < cy && y < sh; y++)
    for (int x = 0; x < cx && x < sw; x++) {
      const unsigned px = *reinterpret_cast<const unsigned*>(data + y * stride + x * 4);  // premultiplied ARGB
      const unsigned a = px >> 24;
      if (a < 64) continue;
      unsigned rgb = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned c = (px >> shift) & 0xFF, f = (face >> shift) & 0xFF;
        rgb |= ((c + f * (255 - a) / 255) & 0xFF) << shift;
      }
      if (rgb == key) rgb ^= 1;  // never the transparent colour by chance
      out[static_cast<size_t>(y) * cx + x] = rgb;
    }
  cairo_surface_destroy(s);
  return out;
}

// Leaves a file that already holds these bytes as it is, so that nothing
// built from it is built again.
void WriteIfChanged(const std::string& path, const std::string& bytes) {
  std::ifstream old(path, std::ios::binary);
  if (old) {
    std::ostringstream have;
    have << old.rdbuf();
    if (have.str() == bytes) return;
  }
  const std::string tmp = path + ".new";
  std::ofstream(tmp, std::ios::binary) << bytes;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) Fail("cannot write " + path);
}

void Put32(std::string& b, unsigned v) {
  for (int i = 0; i < 4; i++) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit bitmap file, bottom-up rows.
void WriteBmp(const std::string& path, const std::vector<unsigned>& px, int cx, int cy) {
  const int stride = (cx * 3 + 3) / 4 * 4;
  std::string b = "BM";
  Put32(b, 54 + stride * cy);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, cx);
  Put32(b, cy);
  b += '\x01';
  b += '\x00';
  b += '\x18';
  b += '\x00';
  for (int i = 0; i < 6; i++) Put32(b, 0);
  for (int y = cy - 1; y >= 0; y--) {
    for (int x = 0; x < cx; x++) {
      const unsigned v = px[static_cast<size_t>(y) * cx + x];
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
      b += static_cast<char>((v >> 16) & 0xFF);
    }
    b.append(static_cast<size_t>(stride - cx * 3), '\0');
  }
  WriteIfChanged(path, b);
}

std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Fail("usage: toolbar_art TABLE THEME_FOLDER OUT_CPP IMAGES_FOLDER");
  const std::string theme = argv[2], images = argv[4];
  std::ifstream in(argv[1]);
  if (!in) Fail(std::string("cannot read ") + argv[1]);
  std::vector<Row> rows;
  std::string line;
  for (int no = 1; std::getline(in, line); no++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    Row r;
    r.line = no;
    if (!(words >> r.where) || r.where[0] == '#') continue;
    if (!(words >> r.command >> r.icon)) Fail("line " + std::to_string(no) + ": where, command and icon needed");
    std::getline(words >> std::ws, r.tip);
    rows.push_back(r);
  }
  std::map<std::string, std::string> svgs;
  for (const Row& r : rows) {
    if (svgs.count(r.icon)) continue;
    const std::string svg = FindIcon(theme, r.icon);
    if (svg.empty()) Fail("line " + std::to_string(r.line) + ": no icon \"" + r.icon + "\" in " + theme);
    svgs[r.icon] = svg;
  }
  mkdir(images.c_str(), 0777);
  std::map<std::string, int> barImage;
  std::ostringstream images_src, images2x_src, entries;
  for (const Row& r : rows) {
    if (r.where == "menu") {
      WriteBmp(images + "/" + r.command + ".bmp",
               Render(svgs[r.icon], kMenuSize, kMenuSize, kMenuSize, kMenuSize, kMenuKey, kMenuKey), kMenuSize,
               kMenuSize);
      // the same picture drawn at twice the size, for a screen of twice the resolution
      WriteBmp(images + "/" + r.command + "@2x.bmp",
               Render(svgs[r.icon], 2 * kMenuSize, 2 * kMenuSize, 2 * kMenuSize, 2 * kMenuSize, kMenuKey, kMenuKey),
               2 * kMenuSize, 2 * kMenuSize);
      continue;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(r.command.c_str(), &end, 10);
    if (!end || *end || id == 0 || id > 0xFFFF) Fail("line " + std::to_string(r.line) + ": a command id is a number");
    if (!barImage.count(r.icon)) {
      const int index = static_cast<int>(barImage.size());
      barImage[r.icon] = index;
      const std::vector<unsigned> px = Render(svgs[r.icon], kBarCy, kBarCy, kBarCx, kBarCy, kBarKey, kBarFace);
      images_src << "    {";
      for (size_t i = 0; i < px.size(); i++) images_src << (i ? "," : "") << "0x" << std::hex << px[i] << std::dec;
      images_src << "},  // " << r.icon << "\n";
      // the same picture drawn at twice the size, for a screen of twice the resolution
      const std::vector<unsigned> big = Render(svgs[r.icon], 2 * kBarCy, 2 * kBarCy, 2 * kBarCx, 2 * kBarCy, kBarKey, kBarFace);
      images2x_src << "    {";
      for (size_t i = 0; i < big.size(); i++) images2x_src << (i ? "," : "") << "0x" << std::hex << big[i] << std::dec;
      images2x_src << "},  // " << r.icon << "\n";
    }
    entries << "    {" << Quoted(r.where) << ", " << id << ", " << barImage[r.icon] << ", L" << Quoted(r.tip) << "},\n";
  }
  std::ostringstream src;
  src << "// Made by toolbar_art from toolbar-icons.txt; not to be edited.\n"
      << "#include \"ToolBarArtData.h\"\n\nnamespace zkart {\n\n"
      << "const DWORD kImages[][" << kBarCx * kBarCy << "] = {\n"
      << images_src.str() << "};\n\n"
      << "const DWORD kImages2x[][" << 4 * kBarCx * kBarCy << "] = {\n"
      << images2x_src.str() << "};\n\n"
      << "const Entry kEntries[] = {\n"
      << entries.str() << "};\n\n"
      << "const int kEntryCount = " << rows.size() - std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.where == "menu"; }) << ";\n"
      << "const int kImageCx = " << kBarCx << ", kImageCy = " << kBarCy << ";\n\n}  // namespace zkart\n";
  WriteIfChanged(argv[3], src.str());
  return 0;
}
