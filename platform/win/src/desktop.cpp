// Desktop entries and file types under the user's XDG folders.
#include "zkdesktop.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "internal.h"
#include "winbase.h"
#include "winproc.h"

namespace {

std::string xdg(const char* var, const char* fallback) {
  const char* v = getenv(var);
  if (v && *v == '/') return v;
  const char* h = getenv("HOME");
  return std::string(h && *h ? h : "/") + "/" + fallback;
}
std::string dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }
std::string configHome() { return xdg("XDG_CONFIG_HOME", ".config"); }

// Names become file names: nothing that could leave the folder.
bool safeName(const std::string& s) {
  if (s.empty() || s.size() > 200 || s[0] == '.') return false;
  for (char c : s)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '+')) return false;
  return true;
}
bool safeMime(const std::string& m) {
  const size_t slash = m.find('/');
  return slash != std::string::npos && safeName(m.substr(0, slash)) && safeName(m.substr(slash + 1));
}
std::string mimeFileName(std::string m) {
  for (char& c : m)
    if (c == '/') c = '-';
  return m;
}

bool makeTree(const std::string& path) {
  std::string cur;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      cur = path.substr(0, i);
      if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}
std::string folderOf(const std::string& p) { return p.substr(0, p.rfind('/')); }

bool writeFile(const std::string& path, const std::string& data, mode_t mode = 0644) {
  return makeTree(folderOf(path)) && zkw::atomicWrite(path, data, mode);
}
bool readFile(const std::string& path, std::string& out) {
  return ZkReadNativeFile(path, out) != FALSE;
}
bool copyFile(const std::string& from, const std::string& to) {
  std::string data;
  return readFile(from, data) && writeFile(to, data);
}
bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool folderHolds(const std::string& folder, const char* suffix) {
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  bool found = false;
  const size_t n = strlen(suffix);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.size() >= n && name.compare(name.size() - n, n, suffix) == 0) { found = true; break; }
  }
  closedir(d);
  return found;
}
void removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}
// Empty folders left behind, from `folder` up to (not including) `top`.
void pruneEmpty(std::string folder, const std::string& top) {
  while (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0) {
    if (rmdir(folder.c_str()) != 0) return;
    folder = folderOf(folder);
  }
}

// The desktop's own tools: their exit code, or -1 when the tool is not
// there or did not end.
int runTool(const std::vector<std::string>& argv) {
  if (zkw::findProgram(argv[0]).empty()) return -1;
  HANDLE h = ZkSpawn(argv);
  if (!h) return -1;
  DWORD code = (DWORD)-1;
  if (WaitForSingleObject(h, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(h, &code)) code = (DWORD)-1;
  CloseHandle(h);
  return (int)code;
}

// What desktop-file-validate says of an entry (true when it is not there):
// the text is checked as <id>.desktop in a private temporary folder first.
bool entryValid(const std::string& id, const std::string& text) {
  if (zkw::findProgram("desktop-file-validate").empty()) return true;
  wchar_t temp[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, temp)) return true;
  std::string dir = ZkNativePath(temp) + "/zk-entry-XXXXXX";
  if (!mkdtemp(&dir[0])) return true;
  const std::string file = dir + "/" + id + ".desktop";
  const int code = zkw::atomicWrite(file, text, 0600) ? runTool({"desktop-file-validate", "--no-hints", file}) : -1;
  removeTree(dir);
  return code != 1;
}
// Whether the tool ran (its database then holds the types it accepted).
bool refreshMime() {
  const std::string mime = dataHome() + "/mime";
  // Nothing of the user's own defined: the database is all derived; take it away.
  if (!folderHolds(mime + "/packages", ".xml")) {
    removeTree(mime);
    return false;
  }
  return runTool({"update-mime-database", mime}) >= 0;
}
// The types the MIME database was built with, one a line.
bool mimeKnows(const std::string& type) {
  std::string types;
  if (!readFile(dataHome() + "/mime/types", types)) return false;
  std::istringstream in(types);
  for (std::string line; std::getline(in, line);)
    if (line == type) return true;
  return false;
}
void refreshEntries() {
  const std::string apps = dataHome() + "/applications";
  if (!folderHolds(apps, ".desktop")) {
    removeFile(apps + "/mimeinfo.cache");
    pruneEmpty(apps, dataHome());
    return;
  }
  // the desktop's caches are derived from the files; a missing tool leaves
  // them to be rebuilt by the desktop itself
  runTool({"update-desktop-database", apps});
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}
// Text a desktop file may hold: UTF-8, and no control character but those
// `allowed` names (which the writer escapes).
bool plainText(const std::string& s, const char* allowed = "") {
  if (ZkToUtf8(ZkFromUtf8(s)) != s) return false;  // bytes that are not UTF-8 come back replaced
  for (unsigned char c : s)
    if ((c < 0x20 && (!c || !strchr(allowed, c))) || c == 0x7F) return false;
  return true;
}
bool plainText(const std::wstring& s, const char* allowed = "") {
  for (wchar_t c : s)
    if (c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  return plainText(ZkToUtf8(s), allowed);
}
// A list of categories: names of letters, digits, '-' and '_', each ended
// by ';' (the last one's is added when it has none).
bool categoryList(const std::string& s) {
  if (s.empty()) return true;
  if (s.front() == ';' || s.find(";;") != std::string::npos) return false;
  for (char c : s)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ';')) return false;
  return true;
}

// A value of a desktop entry: one line, with the escapes the format defines.
std::string entryValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}
// One argument of an Exec line: quoted when it needs it, field codes kept
// literal ("%" doubled); the entry's own escaping comes on top (entryValue).
std::string execArgument(const std::string& arg) {
  std::string body;
  bool quote = arg.empty();
  for (char c : arg) {
    if (c == '%') { body += "%%"; continue; }
    if (c == '"' || c == '`' || c == '$' || c == '\\') { body += '\\'; quote = true; }
    if (strchr(" \t\n'><~|&;*?#()", c)) quote = true;
    body += c;
  }
  return quote ? "\"" + body + "\"" : body;
}

// A setting of the environment: NAME=value, the name a shell's variable name
// (letters, digits and '_', not a digit first), the value one line of text.
bool environmentSetting(const std::string& s) {
  const size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0 || isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 0; i < eq; ++i)
    if (!(isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) return false;
  return plainText(s);
}

// mimeapps.list: sets or removes "key=value" lines of one group, keeping the rest.
struct Lines {
  std::vector<std::string> lines;
  static Lines read(const std::string& path) {
    Lines l;
    std::string data;
    if (!readFile(path, data)) return l;
    std::istringstream in(data);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      l.lines.push_back(line);
    }
    return l;
  }
  static bool isGroup(const std::string& line) { return !line.empty() && line[0] == '['; }
  static std::string keyOf(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::string();
    std::string k = line.substr(0, eq);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
  }
  void set(const std::string& group, const std::string& key, const std::string& value) {
    size_t g = lines.size(), i = 0;
    for (; i < lines.size(); ++i)
      if (lines[i] == "[" + group + "]") { g = i; break; }
    if (g == lines.size()) {
      if (!lines.empty() && !lines.back().empty()) lines.push_back(std::string());
      lines.push_back("[" + group + "]");
      lines.push_back(key + "=" + value);
      return;
    }
    size_t end = g + 1;
    for (; end < lines.size() && !isGroup(lines[end]); ++end) {
      if (keyOf(lines[end]) == key) {
        lines[end] = key + "=" + value;
        return;
      }
    }
    while (end > g + 1 && lines[end - 1].empty()) --end;
    lines.insert(lines.begin() + static_cast<long>(end), key + "=" + value);
  }
  // Removes the lines of `key` (any key when empty) whose value names `item`
  // (or any value when empty); a group left empty goes too.
  void remove(const std::string& key, const std::string& item) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      const std::string k = keyOf(line);
      if (!isGroup(line) && !k.empty() && (key.empty() || k == key)) {
        if (item.empty()) continue;
        std::string values = line.substr(line.find('=') + 1), kept;
        std::istringstream in(values);
        std::string v;
        while (std::getline(in, v, ';'))
          if (!v.empty() && v != item) kept += v + ";";
        if (kept.empty()) continue;
        if (values.back() != ';') kept.pop_back();
        out.push_back(k + "=" + kept);
        continue;
      }
      out.push_back(line);
    }
    lines.clear();
    for (size_t i = 0; i < out.size(); ++i) {
      if (isGroup(out[i])) {
        size_t j = i + 1;
        while (j < out.size() && out[j].empty()) ++j;
        if (j == out.size() || isGroup(out[j])) {
          i = j - 1;
          continue;
        }
      }
      lines.push_back(out[i]);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  bool write(const std::string& path) const {
    if (lines.empty()) return removeFile(path);
    std::string data;
    for (const std::string& l : lines) data += l + "\n";
    return writeFile(path, data);
  }
};
std::string mimeAppsPath() { return configHome() + "/mimeapps.list"; }
std::string entryPath(const std::string& id) { return dataHome() + "/applications/" + id + ".desktop"; }
std::string iconPath(const char* context, const std::string& name) {
  return dataHome() + "/icons/hicolor/48x48/" + context + "/" + name + ".png";
}
void removeIcon(const char* context, const std::string& name) {
  const std::string p = iconPath(context, name);
  removeFile(p);
  pruneEmpty(folderOf(p), dataHome());
}

}  // namespace

BOOL ZkDesktopAddEntry(const ZkDesktopEntry& e) {
  if (!safeName(e.id) || e.program.empty()) return zkw::fail(ERROR_INVALID_PARAMETER);
  for (const std::string& m : e.mimeTypes)
    if (!safeMime(m)) return zkw::fail(ERROR_INVALID_PARAMETER);
  // The name and comment may hold line breaks and tabs, which are escaped;
  // no other control character, and none in any other field, has a form there.
  bool plain = plainText(e.name, "\t\n\r") && plainText(e.comment, "\t\n\r") && plainText(e.program) &&
               plainText(e.iconName) && categoryList(e.categories);
  for (const std::string& a : e.arguments) plain = plain && plainText(a);
  // env reads a program name holding '=' as one more setting.
  if (!e.environment.empty() && e.program.find('=') != std::string::npos) plain = false;
  for (const std::string& v : e.environment) plain = plain && environmentSetting(v);
  if (!plain) return zkw::fail(ERROR_INVALID_PARAMETER);
  const bool ownIcon = !e.iconFile.empty() && access(e.iconFile.c_str(), R_OK) == 0;
  const std::string icon = ownIcon ? e.id : e.iconName;
  // The settings go through env: the desktop starts the program itself,
  // without a shell to read them.
  std::string exec;
  if (!e.environment.empty()) {
    exec = "env ";
    for (const std::string& v : e.environment) exec += execArgument(v) + " ";
  }
  exec += execArgument(e.program);
  for (const std::string& a : e.arguments) exec += " " + execArgument(a);
  if (!e.mimeTypes.empty()) exec += " %f";
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + entryValue(ZkToUtf8(e.name)) + "\n";
  if (!e.comment.empty()) text += "Comment=" + entryValue(ZkToUtf8(e.comment)) + "\n";
  text += "Exec=" + entryValue(exec) + "\n";
  text += "TryExec=" + entryValue(e.program) + "\n";
  if (!icon.empty()) text += "Icon=" + entryValue(icon) + "\n";
  text += "Terminal=false\n";
  if (e.hidden) text += "NoDisplay=true\n";
  if (!e.categories.empty()) text += "Categories=" + e.categories + (e.categories.back() == ';' ? "\n" : ";\n");
  if (!e.mimeTypes.empty()) {
    text += "MimeType=";
    for (const std::string& m : e.mimeTypes) text += m + ";";
    text += "\n";
  }
  if (!entryValid(e.id, text)) return zkw::fail(ERROR_INVALID_DATA);
  if (ownIcon && !copyFile(e.iconFile, iconPath("apps", e.id))) return zkw::fail(ERROR_WRITE_FAULT);
  if (!writeFile(entryPath(e.id), text)) return zkw::fail(ERROR_WRITE_FAULT);
  refreshEntries();
  return TRUE;
}

BOOL ZkDesktopRemoveEntry(const std::string& id) {
  if (!safeName(id)) return zkw::fail(ERROR_INVALID_PARAMETER);
  const std::string path = entryPath(id);
  if (!removeFile(path)) return zkw::fail(ERROR_ACCESS_DENIED);
  removeIcon("apps", id);
  Lines apps = Lines::read(mimeAppsPath());
  apps.remove(std::string(), id + ".desktop");
  if (!apps.write(mimeAppsPath())) return zkw::fail(ERROR_WRITE_FAULT);
  refreshEntries();
  return TRUE;
}

BOOL ZkDesktopAddFileType(const ZkDesktopFileType& t, const std::string& openWithId) {
  if (!safeMime(t.mimeType) || (!openWithId.empty() && !safeName(openWithId))) return zkw::fail(ERROR_INVALID_PARAMETER);
  // XML holds no control character but tabs and line breaks
  bool plain = plainText(t.comment, "\t\n\r");
  for (const std::string& p : t.patterns) plain = plain && !p.empty() && plainText(p);
  if (!plain) return zkw::fail(ERROR_INVALID_PARAMETER);
  const std::string iconName = mimeFileName(t.mimeType);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + t.mimeType + "\">\n";
  if (!t.comment.empty()) xml += "    <comment>" + xmlEscape(ZkToUtf8(t.comment)) + "</comment>\n";
  xml += "    <sub-class-of type=\"text/plain\"/>\n";
  for (const std::string& p : t.patterns) xml += "    <glob pattern=\"" + xmlEscape(p) + "\"/>\n";
  xml += "  </mime-type>\n</mime-info>\n";
  const std::string package = dataHome() + "/mime/packages/" + iconName + ".xml";
  if (!writeFile(package, xml)) return zkw::fail(ERROR_WRITE_FAULT);
  // a package the MIME database's tool refuses defines nothing: it goes again
  if (refreshMime() && !mimeKnows(t.mimeType)) {
    removeFile(package);
    refreshMime();
    return zkw::fail(ERROR_INVALID_DATA);
  }
  if (!t.iconFile.empty() && access(t.iconFile.c_str(), R_OK) == 0 && !copyFile(t.iconFile, iconPath("mimetypes", iconName)))
    return zkw::fail(ERROR_WRITE_FAULT);
  return openWithId.empty() ? TRUE : ZkDesktopSetDefaultOpener(t.mimeType, openWithId);
}

BOOL ZkDesktopSetDefaultOpener(const std::string& mimeType, const std::string& id) {
  if (!safeMime(mimeType) || !safeName(id)) return zkw::fail(ERROR_INVALID_PARAMETER);
  Lines apps = Lines::read(mimeAppsPath());
  apps.set("Default Applications", mimeType, id + ".desktop");
  if (!apps.write(mimeAppsPath())) return zkw::fail(ERROR_WRITE_FAULT);
  return TRUE;
}

BOOL ZkDesktopRemoveFileType(const std::string& mimeType) {
  if (!safeMime(mimeType)) return zkw::fail(ERROR_INVALID_PARAMETER);
  const std::string name = mimeFileName(mimeType);
  if (!removeFile(dataHome() + "/mime/packages/" + name + ".xml")) return zkw::fail(ERROR_ACCESS_DENIED);
  removeIcon("mimetypes", name);
  refreshMime();
  Lines apps = Lines::read(mimeAppsPath());
  apps.remove(mimeType, std::string());
  if (!apps.write(mimeAppsPath())) return zkw::fail(ERROR_WRITE_FAULT);
  return TRUE;
}
