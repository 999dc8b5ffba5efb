// SHX text as line images.
#include <cmath>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "JPicture.h"
#include "tempfile.h"
#include "zktext.h"

#include <zkwin.h>

namespace glimmer {
namespace {
// Guards g_fontPath; hold it for each read or write of that string.
std::mutex g_pathMutex;
CString g_fontPath;

bool IsFile(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

// Looks for the file in a fixed order: a name with a path as given, then each font folder in list
// order, then the name as given once more. Returns an empty string when none is a regular file.
std::string FindShxFile(const CString& name) {
  if (name.IsEmpty()) return std::string();
  CString n(name);
  CString lower(n);
  lower.MakeLower();
  // The test ignores case but the name keeps its own: "TXT.SHX" stays, "txt" becomes "txt.shx".
  if (lower.Right(4) != L".shx") n += L".shx";
  std::string direct = Native(n);
  if ((n.Find(L'/') >= 0 || n.Find(L'\\') >= 0) && IsFile(direct)) return direct;
  CString folders;
  {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    // Copied under the lock so that the disk lookups below run without holding it.
    folders = g_fontPath;
  }
  int start = 0;
  while (start <= folders.GetLength()) {
    int semi = folders.Find(L';', start);
    CString dir = semi < 0 ? folders.Mid(start) : folders.Mid(start, semi - start);
    dir.Trim();
    if (!dir.IsEmpty()) {
      // only the file name part of n is looked for in the folders
      CString base = n;
      int cut = std::max(base.ReverseFind(L'/'), base.ReverseFind(L'\\'));
      // Cuts a leading path, so "old/txt.shx" is still found as "txt.shx" in a font folder.
      if (cut >= 0) base = base.Mid(cut + 1);
      std::string p = Native(dir + L"/" + base);
      if (IsFile(p)) return p;
    }
    if (semi < 0) break;
    start = semi + 1;
  }
  // For a bare name this is the first try outside the folders, so a font folder wins over the
  // working directory.
  return IsFile(direct) ? direct : std::string();
}

}  // namespace glimmer

void IShxDraw::SetFontPath(const CString& folders) {
  {
    std::lock_guard<std::mutex> lock(glimmer::g_pathMutex);
    glimmer::g_fontPath = folders;
  }
  // the text layer lists the fonts of these folders too (the font dialog shows them)
  int start = 0;
  // Using <= lets a trailing semicolon end cleanly: the last part is empty, gets skipped, and the
  // missing separator breaks the loop.
  while (start <= folders.GetLength()) {
    int semi = folders.Find(L';', start);
    CString dir = semi < 0 ? folders.Mid(start) : folders.Mid(start, semi - start);
    dir.Trim();
    if (!dir.IsEmpty()) zktext::AddShxFolder(glimmer::Native(dir));
    if (semi < 0) break;
    start = semi + 1;
  }
}

CString IShxDraw::GetFontPath() {
  std::lock_guard<std::mutex> lock(glimmer::g_pathMutex);
  return glimmer::g_fontPath;
}

// Lays the text out as strokes from the origin, shifts them for alignment, turns them by rotation
// in radians and moves them to pos. Returns the number of lines added to out, 0 if no font is
// found or the layout fails.
int IShxDraw::DrawShxText(JImageArray& out, const CString& text, const JPoint3d& pos, double height,
                          double widthFactor, double rotation, const CString& shxFile,
                          const CString& bigFontFile, int hAlign, int vAlign) {
  std::string main = glimmer::FindShxFile(shxFile);
  std::string big = bigFontFile.IsEmpty() ? std::string() : glimmer::FindShxFile(bigFontFile);
  std::vector<zktext::Stroke> strokes;
  double adv = 0;
  // One font found is enough to go on; the missing one is passed as an empty path.
  if (main.empty() && big.empty()) return 0;
  if (!zktext::ShxTextStrokes(main, big, std::wstring((LPCWSTR)text), height, widthFactor, strokes, adv))
    return 0;
  double dx = 0, dy = 0;
  // Value 4 centres both ways and overrides vAlign: with adv = 40 and height = 10 the shift is
  // -20, -5. Other vAlign values than 0 and 1 leave the height unshifted.
  if (hAlign == 1 || hAlign == 4) dx = -adv / 2;
  else if (hAlign == 2) dx = -adv;
  if (hAlign == 4 || vAlign == 1) dy = -height / 2;
  else if (vAlign == 0) dy = -height;
  double cs = std::cos(rotation), sn = std::sin(rotation);
  int n = 0;
  for (const auto& s : strokes) {
    // A stroke of four points gives three lines. Writing i + 1 < size keeps an empty stroke from
    // wrapping the unsigned size below zero.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      auto map = [&](const zktext::Point& p) {
        double x = p.x + dx, y = p.y + dy;
        // The shift comes before the turn, so the text rotates about pos whatever its alignment.
        // At a quarter turn, point (10, 0) lands 10 above pos.
        return JPoint3d(pos.x + x * cs - y * sn, pos.y + x * sn + y * cs, pos.z);
      };
      out.Add(new JLine(map(s[i]), map(s[i + 1])));
      ++n;
    }
  }
  return n;
}

// Runs the same layout as DrawShxText and returns the advance used there for alignment, so both
// agree. A missing font or failed layout gives 0.
double IShxDraw::GetShxTextWidth(const CString& text, double height, double widthFactor,
                                 const CString& shxFile, const CString& bigFontFile) {
  std::string main = glimmer::FindShxFile(shxFile);
  std::string big = bigFontFile.IsEmpty() ? std::string() : glimmer::FindShxFile(bigFontFile);
  std::vector<zktext::Stroke> strokes;
  double adv = 0;
  if (main.empty() && big.empty()) return 0;
  if (!zktext::ShxTextStrokes(main, big, std::wstring((LPCWSTR)text), height, widthFactor, strokes, adv))
    return 0;
  return adv;
}
