// The live office layer: the user's pipe and who listens on it, the
// connection setting in the user's LibreOffice profile, starting an office.
// UNO itself is the module beside the library (officeuno.h), loaded on the
// first attach.
#include "officelive.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include <zkoptional.h>
#include <zkwin.h>

#include "officeuno.h"
#include "xmltext.h"

#include <libxml/parser.h>

namespace zklive {

namespace {

struct State {
  std::mutex lock;
  std::wstring why;
  std::set<std::wstring> said;
  UnoDriver* driver = nullptr;
  bool loadTried = false;
  std::string loadFailure;
  int connectMs = 20000, answerMs = 60000;
  // One attach at a time: two would each drop the other's connection.
  std::mutex attaching;
  pid_t started = -1;  // the office this process started and spoke to
  // hand-overs on threads of their own, and the program's end waiting for them
  int presenting = 0;
  bool ending = false;
  std::condition_variable presented;
};

State& S() {
  static State* s = new State;  // outlives static destructors that may still call in
  return *s;
}

// Each reason is said once per process (the callers try again often).
void SayOnce(const std::wstring& why) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.why = why;
  if (!s.said.insert(why).second) return;
  fprintf(stderr, "office: %s\n", ZkToUtf8(why).c_str());
}

std::wstring Wide(const std::string& s) { return ZkFromUtf8(s); }

bool IsExecutable(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// A folder only this user may enter: names kept in it are the user's.
bool IsPrivateFolder(const std::string& dir) {
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string RuntimeDir() {
  const char* d = getenv("XDG_RUNTIME_DIR");
  // made when missing: a folder made later (by the office, say) would
  // change the name under a process that already used one
  const std::string dir = d && *d == '/' ? d : "/tmp/zk-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

// The program folder of the LibreOffice that soffice belongs to.
std::string ProgramDir(const std::string& soffice) {
  char real[PATH_MAX];
  if (!realpath(soffice.c_str(), real)) return std::string();
  std::string p(real);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool Headless() {
  const char* h = getenv("ZK_HEADLESS");
  if (h && *h && strcmp(h, "0") != 0) return true;
  const char* d = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  return !(d && *d) && !(w && *w);
}

// --- the pipe's name ------------------------------------------------------------------

const char kPrefix[] = "zk-office-";

bool ValidName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  for (char c : n)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

std::string RandomName() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  if (got < sizeof bytes) {
    // no getrandom: the kernel's device
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      while (got < sizeof bytes) {
        const ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += size_t(n);
      }
      close(fd);
    }
  }
  std::string name = kPrefix;
  char hex[3];
  for (unsigned char b : bytes) {
    snprintf(hex, sizeof hex, "%02x", b);
    name += hex;
  }
  return name;
}

// A small file of the user's own (not a link, not another user's), read
// whole up to max bytes; false when it is none of that.
bool ReadOwnFile(const std::string& path, size_t max, std::string* out) {
  // not blocking: a FIFO put there opens at once, and is then refused
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && size_t(st.st_size) <= max;
  out->clear();
  char buf[65536];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buf, size_t(n));
    ok = out->size() <= max;
  }
  close(fd);
  return ok;
}

// Writes a file through a new file beside it (mode as given), moved over
// the old one: a reader sees the old or the new, never half.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode) {
  const std::string part = path + ".zk-" + std::to_string(getpid());
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  fchmod(fd, mode);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool ok = done == text.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(part.c_str(), path.c_str()) != 0) {
    unlink(part.c_str());
    return false;
  }
  return true;
}

std::string RuntimeNameFile() { return RuntimeDir() + "/zk-office-pipe"; }

// The name kept in the runtime folder: made once (the first writer wins),
// read after. A folder others may enter keeps no secret: each process then
// has a name of its own.
std::string RuntimePipeName() {
  const std::string dir = RuntimeDir(), file = RuntimeNameFile();
  if (!IsPrivateFolder(dir)) {
    static const std::string own = RandomName();
    SayOnce(L"运行目录 " + Wide(dir) + L" 不是本用户私有的：LibreOffice 的管道名不保存");
    return own;
  }
  for (int round = 0; round < 2; round++) {
    std::string kept;
    if (ReadOwnFile(file, 256, &kept)) {
      while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
      if (ValidName(kept)) return kept;
      unlink(file.c_str());  // not a name we write
    }
    const std::string name = RandomName(), part = file + "." + std::to_string(getpid());
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) break;
    const std::string line = name + "\n";
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    close(fd);
    // link: a name another process kept meanwhile stays
    const bool kept_ours = written && link(part.c_str(), file.c_str()) == 0;
    unlink(part.c_str());
    if (kept_ours) return name;
  }
  static const std::string fallback = RandomName();
  return fallback;
}

// A new name in the runtime folder, for one another user took.
void RenewRuntimePipeName() {
  if (IsPrivateFolder(RuntimeDir())) ReplaceFile(RuntimeNameFile(), RandomName() + "\n", 0600);
}

// --- the user's LibreOffice profile ------------------------------------------------------

const char kConnectionPath[] = "oor:path=\"/org.openoffice.Setup/Office\"";
const char kConnectionProp[] = "oor:name=\"ooSetupConnectionURL\"";
const size_t kProfileMax = size_t(64) << 20;

// One connection item of a registrymodifications.xcu: where it lies in the
// text (from "<item" to the end of "</item>"), where its connection property
// lies (from "<prop" to the end of its "</prop>" or "/>"), whether the item
// holds properties beside it (a profile merged by hand) and its accept
// string.
struct ConnectionItem {
  size_t begin = 0, end = 0;
  size_t propBegin = 0, propEnd = 0;
  bool others = false;
  std::string accept;
};

// Why a profile's text was not taken.
enum class XcuRead { Ok, Malformed, TooDeep };

// A registrymodifications.xcu read as the XML it is: the connection items,
// where the root's end tag starts (npos: no root of LibreOffice's settings
// to add to) and the file's own line ends.
struct Xcu {
  bool registry = false;
  std::vector<ConnectionItem> items;
  size_t rootEnd = std::string::npos;
  const char* eol = "\n";
};

// Whether libxml2 takes the text as well-formed XML: parsed with no
// handler, so nothing of the document is kept and memory stays bounded
// whatever its shape, in time linear in its length. The file is the user's
// own and bounded as a whole (kProfileMax), and the forward pass refused any
// document type before this: a value may be as long as the file, past the
// parser's default cap on one text.
bool WellFormed(const std::string& text) {
  if (text.size() > size_t(INT_MAX)) return false;
  xmlSAXHandler none;
  memset(&none, 0, sizeof none);
  none.initialized = XML_SAX2_MAGIC;
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&none, nullptr, nullptr, 0, nullptr);
  if (!ctxt) return false;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  const bool parsed = xmlParseChunk(ctxt, text.data(), int(text.size()), 1) == 0;
  const bool wellFormed = parsed && ctxt->wellFormed;
  xmlFreeParserCtxt(ctxt);
  return wellFormed;
}

// Reads the text's tags in one forward pass, keeping the byte offsets an
// edit needs; Malformed when it is not well-formed XML (or declares a
// document type: the settings never do, and entities could change what is
// read), TooDeep when its elements nest deeper than any settings file.
XcuRead ReadXcu(const std::string& x, Xcu* out) {
  const XcuRead bad = XcuRead::Malformed;
  // the settings nest a few levels; a deeper file is no profile
  const size_t kMaxDepth = 64;
  const size_t npos = std::string::npos, n = x.size();
  *out = Xcu();
  // read as bytes of UTF-8: a file in UTF-16 (NULs between its ASCII
  // characters) would be spoilt by a line of UTF-8 put in
  if (x.find('\0') != npos) return bad;
  const size_t lf = x.find('\n');
  if (lf != npos && lf > 0 && x[lf - 1] == '\r') out->eol = "\r\n";
  std::vector<std::string> open;  // the open elements' names
  bool rootDone = false;
  // the item being read: its start, node path, connection prop and value
  size_t itemBegin = 0, propBegin = 0, propEnd = 0;
  std::string itemPath, value;
  std::vector<std::string> nodes;
  bool connection = false, inProp = false, inValue = false, valued = false;
  int props = 0;  // the item's properties
  std::string accept;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto joined = [&]() {
    std::string path = itemPath;
    for (const std::string& node : nodes) path += "/" + node;
    return path;
  };
  // An element ends (depth: its own, the root's 0) at [at, after).
  auto close = [&](const std::string& name, size_t depth, size_t at, size_t after) {
    if (depth == 0) {
      out->rootEnd = at;
      rootDone = true;
    } else if (depth == 1 && name == "item") {
      if (connection) out->items.push_back(ConnectionItem{itemBegin, after, propBegin, propEnd, props > 1, accept});
      connection = false;
    } else if (name == "value" && inValue) {
      inValue = false;
      if (!valued) accept = value;
      valued = true;
    } else if (name == "prop") {
      if (inProp && propEnd == 0) propEnd = after;
      inProp = false;
    } else if (name == "node" && !nodes.empty()) {
      nodes.pop_back();
    }
  };
  size_t i = x.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < n) {
    size_t lt = x.find('<', i);
    if (lt == npos) lt = n;
    if (inValue) value += zkoffice::XmlUnescape(x.substr(i, lt - i));
    if (lt == n) break;
    if (x.compare(lt, 4, "<!--") == 0) {
      const size_t e = x.find("-->", lt + 4);
      if (e == npos) return bad;
      i = e + 3;
      continue;
    }
    if (x.compare(lt, 9, "<![CDATA[") == 0) {
      const size_t e = x.find("]]>", lt + 9);
      if (e == npos) return bad;
      if (inValue) value.append(x, lt + 9, e - lt - 9);
      i = e + 3;
      continue;
    }
    if (x.compare(lt, 2, "<?") == 0) {
      const size_t e = x.find("?>", lt + 2);
      if (e == npos) return bad;
      i = e + 2;
      continue;
    }
    if (x.compare(lt, 2, "<!") == 0) return bad;
    if (x.compare(lt, 2, "</") == 0) {
      const size_t gt = x.find('>', lt);
      if (gt == npos) return bad;
      size_t e = gt;
      while (e > lt + 2 && isSpace(x[e - 1])) e--;
      if (open.empty() || x.compare(lt + 2, e - lt - 2, open.back()) != 0 || open.back().size() != e - lt - 2)
        return bad;
      const std::string name = open.back();
      open.pop_back();
      close(name, open.size(), lt, gt + 1);
      i = gt + 1;
      continue;
    }
    // a start tag: its name, then attributes in either quote
    size_t j = lt + 1;
    while (j < n && !isSpace(x[j]) && x[j] != '/' && x[j] != '>') j++;
    const std::string name = x.substr(lt + 1, j - lt - 1);
    if (name.empty() || j >= n) return bad;
    std::string path, attrName;
    bool empty = false;
    for (;;) {
      while (j < n && isSpace(x[j])) j++;
      if (j >= n) return bad;
      if (x[j] == '>') {
        j++;
        break;
      }
      if (x.compare(j, 2, "/>") == 0) {
        j += 2;
        empty = true;
        break;
      }
      const size_t a = j;
      while (j < n && !isSpace(x[j]) && x[j] != '=' && x[j] != '>' && x[j] != '/') j++;
      if (j == a) return bad;
      const std::string attr = x.substr(a, j - a);
      while (j < n && isSpace(x[j])) j++;
      if (j >= n || x[j] != '=') return bad;
      j++;
      while (j < n && isSpace(x[j])) j++;
      if (j >= n || (x[j] != '"' && x[j] != '\'')) return bad;
      const size_t e = x.find(x[j], j + 1);
      if (e == npos) return bad;
      const std::string v = x.substr(j + 1, e - j - 1);
      if (v.find('<') != npos) return bad;
      if (attr == "oor:path") path = zkoffice::XmlUnescape(v);
      if (attr == "oor:name") attrName = zkoffice::XmlUnescape(v);
      j = e + 1;
    }
    const size_t depth = open.size();
    if (depth >= kMaxDepth) return XcuRead::TooDeep;
    if (depth == 0) {
      if (rootDone) return bad;  // a second root
      out->registry = name == "oor:items";
    } else if (depth == 1 && name == "item") {
      itemBegin = lt;
      itemPath = path;
      nodes.clear();
      connection = inProp = inValue = valued = false;
      accept.clear();
      props = 0;
      propBegin = propEnd = 0;
    } else if (depth >= 2 && name == "node" && open[1] == "item") {
      nodes.push_back(attrName);
    } else if (depth >= 2 && name == "prop" && open[1] == "item") {
      inProp = joined() == "/org.openoffice.Setup/Office" && attrName == "ooSetupConnectionURL";
      props++;
      if (inProp && !connection) propBegin = lt;
      connection = connection || inProp;
    } else if (name == "value" && inProp) {
      inValue = true;
      value.clear();
    }
    if (empty)
      close(name, depth, empty && depth == 0 ? npos : lt, j);
    else
      open.push_back(name);
    i = j;
  }
  if (!rootDone || !open.empty()) return bad;
  if (!out->registry) out->items.clear();
  return WellFormed(x) ? XcuRead::Ok : bad;
}

// The pipe an accept string names ("pipe,name=X;urp;..."); empty for a
// socket or anything else.
std::string PipeOf(const std::string& accept) {
  const size_t semi = accept.find(';');
  const std::string conn = accept.substr(0, semi);
  const size_t comma = conn.find(',');
  std::string kind = conn.substr(0, comma);
  for (char& c : kind) c = char(tolower(static_cast<unsigned char>(c)));
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  if (kind != "pipe" || comma == std::string::npos) return std::string();
  size_t start = comma + 1;
  while (start <= conn.size()) {
    size_t next = conn.find(',', start);
    if (next == std::string::npos) next = conn.size();
    const std::string param = conn.substr(start, next - start);
    if (param.compare(0, 5, "name=") == 0) {
      const std::string name = param.substr(5);
      return ValidName(name) ? name : std::string();
    }
    start = next + 1;
  }
  return std::string();
}

// The pipe the user's profile makes LibreOffice listen on; empty when none.
std::string ProfilePipeName() {
  std::string text;
  Xcu xcu;
  if (!ReadOwnFile(ProfileRegistry(), kProfileMax, &text) || ReadXcu(text, &xcu) != XcuRead::Ok) return std::string();
  for (const ConnectionItem& item : xcu.items) {
    const std::string name = PipeOf(item.accept);
    if (!name.empty()) return name;
  }
  return std::string();
}

bool IsSuitePipe(const std::string& name) { return name.compare(0, sizeof kPrefix - 1, kPrefix) == 0; }

// --- the pipe's socket ------------------------------------------------------------------

enum class Listener { Own, Nobody, Other, Broken };

// Connects to the socket of the pipe, when it is this user's: the file's
// owner is checked before connecting and the listener's (SO_PEERCRED)
// after, so a socket another user bound there first gets nothing of ours.
// A connect that the listener does not take within the deadline fails.
int ConnectPipe(const std::string& name, int timeoutMs, Listener* kind, std::wstring* why) {
  const std::string path = PipeSocket(name);
  const std::wstring wpath = Wide(path);
  struct stat st;
  *kind = Listener::Broken;
  if (lstat(path.c_str(), &st) != 0) {
    *kind = Listener::Nobody;
    *why = L"没有运行中的 LibreOffice";
    return -1;
  }
  if (st.st_uid != getuid()) {
    *kind = Listener::Other;
    *why = L"管道 " + wpath + L" 属于另一用户 (uid " + std::to_wstring(st.st_uid) + L")，拒绝连接";
    return -1;
  }
  if (!S_ISSOCK(st.st_mode)) {
    *why = L"管道 " + wpath + L" 不是套接字，拒绝连接";
    return -1;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    *why = L"管道路径过长: " + wpath;
    return -1;
  }
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = L"无法建立套接字";
    return -1;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    const int e = errno;
    if (e == EINTR) continue;
    // a full backlog: the listener takes nothing; try again until the deadline
    if ((e == EAGAIN || e == EINPROGRESS) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    close(fd);
    if (e == ECONNREFUSED || e == ENOENT) {
      *kind = Listener::Nobody;  // a socket left behind by an office that ended
      *why = L"没有运行中的 LibreOffice";
    } else {
      *why = L"管道 " + wpath + L" 无应答: " + Wide(strerror(e));
    }
    return -1;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    close(fd);
    *kind = Listener::Other;
    *why = L"管道 " + wpath + L" 的监听者属于另一用户 (uid " + std::to_wstring(cred.uid) + L")，拒绝连接";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *kind = Listener::Own;
  return fd;
}

// --- the UNO module ---------------------------------------------------------------------

UnoDriver* Driver() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.loadTried) return s.driver;
  s.loadTried = true;
  // Never unloaded: UNO's threads and types live in it.
  static const ZkOptionalLibrary kModule{"liboffice_uno.so", "LibreOffice's UNO", "Excel and Word use the files",
                                         reinterpret_cast<const void*>(&Driver)};
  ZkOfficeUnoEntry entry = nullptr;
  const ZkOptionalName names[] = {{ZK_OFFICE_UNO_ENTRY, ZkSlot(entry)}};
  if (!ZkOpenOptional(kModule, names, &s.loadFailure)) return nullptr;
  s.driver = entry();
  if (!s.driver) s.loadFailure = std::string(kModule.file) + ": " ZK_OFFICE_UNO_ENTRY " gave no driver";
  else s.driver->SetDeadlines(s.connectMs, s.answerMs);
  return s.driver;
}

UnoDriver* Loaded() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().driver;
}

int ConnectMs() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().connectMs;
}

// --- starting an office -----------------------------------------------------------------

// Starts soffice apart from us (it outlives the suite, as a program the
// user started would, in a process group of its own), its output into the
// log; answers its pid, -1 when it could not be started.
pid_t Spawn(const std::string& soffice, const std::string& accept, const std::string& log) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(channel[0]);
    close(channel[1]);
    return -1;
  }
  if (pid == 0) {
    close(channel[0]);
    const pid_t office = fork();
    if (office != 0) {
      (void)!write(channel[1], &office, sizeof office);
      _exit(0);
    }
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (accept.empty())
      execl(soffice.c_str(), soffice.c_str(), "--norestore", "--nologo", "--nodefault", static_cast<char*>(nullptr));
    const std::string arg = "--accept=" + accept;
    execl(soffice.c_str(), soffice.c_str(), "--norestore", "--nologo", "--nodefault", arg.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  pid_t office = -1;
  if (read(channel[0], &office, sizeof office) != ssize_t(sizeof office)) office = -1;
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return office;
}

// The end of what the office printed.
std::wstring Printed(const std::string& log) {
  std::string text;
  ReadOwnFile(log, kProfileMax, &text);
  if (text.size() > 2000) text = text.substr(text.size() - 2000);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? L"（无输出）" : Wide(text);
}

bool Bridge(UnoDriver* driver, int fd, const std::string& name, const std::string& soffice) {
  std::wstring why;
  if (driver->Connect(fd, "pipe,name=" + name, ProgramDir(soffice), &why)) {
    std::lock_guard<std::mutex> g(S().lock);
    S().why.clear();
    return true;
  }
  SayOnce(why + L"，Excel 与 Word 使用文件");
  return false;
}

const int kNameTries = 3;

}  // namespace

std::string PipeSocket(const std::string& name) {
  // LibreOffice's pipes: the shared temporary folder, else the other one.
  const char* dir = access("/tmp", W_OK) == 0 || access("/var/tmp", W_OK) != 0 ? "/tmp" : "/var/tmp";
  return std::string(dir) + "/OSL_PIPE_" + std::to_string(getuid()) + "_" + name;
}

std::string PipeName() {
  const std::string profile = ProfilePipeName();
  return profile.empty() ? RuntimePipeName() : profile;
}

std::string AcceptString() { return "pipe,name=" + PipeName() + ";urp;"; }

std::string Program() {
  const char* path = getenv("PATH");
  if (!path) return std::string();
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/soffice";
      if (IsExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

std::string ProfileRegistry() {
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "") + "/.config";
  }
  return base + "/libreoffice/4/user/registrymodifications.xcu";
}

namespace {

// The user's profile file as read; a missing one is empty.
struct Profile {
  std::string path = ProfileRegistry(), text;
  Xcu xcu;
  bool exists = false, writable = true;
  mode_t mode = 0600;
};

std::wstring Said(const Profile& p, const wchar_t* what) {
  return L"LibreOffice 的用户配置 " + Wide(p.path) + what;
}

// Reads the profile when it is a file of the user's own that parses as
// XML; anything else is refused, with why, before it is opened (a FIFO
// would block the reader) or changed.
bool ReadProfile(Profile* p, std::wstring* why) {
  struct stat st;
  if (lstat(p->path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *why = Said(*p, L" 无法读取");
    return false;
  }
  p->exists = true;
  if (S_ISLNK(st.st_mode)) {
    *why = Said(*p, L" 是符号链接，未更改");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = Said(*p, L" 不是普通文件，未更改");
    return false;
  }
  if (st.st_uid != getuid()) {
    *why = Said(*p, L" 不属于当前用户，未更改");
    return false;
  }
  if (size_t(st.st_size) > kProfileMax) {
    *why = Said(*p, L" 过大，未更改");
    return false;
  }
  p->mode = st.st_mode & 07777;
  p->writable = (st.st_mode & S_IWUSR) != 0;
  if (!ReadOwnFile(p->path, kProfileMax, &p->text)) {
    *why = Said(*p, L" 无法读取");
    return false;
  }
  switch (ReadXcu(p->text, &p->xcu)) {
    case XcuRead::Ok: break;
    case XcuRead::TooDeep: *why = Said(*p, L" 的元素嵌套过深，未更改"); return false;
    case XcuRead::Malformed: *why = Said(*p, L" 不是格式正确的 XML，未更改"); return false;
  }
  return true;
}

// Writes the profile back with its own mode; a read-only one is the user's
// word that it stays as it is.
bool WriteProfile(const Profile& p, std::wstring* why) {
  if (!p.writable) {
    *why = Said(p, L" 是只读的，未更改");
    return false;
  }
  if (ReplaceFile(p.path, p.text, p.mode)) return true;
  *why = Said(p, L" 无法写入");
  return false;
}

// The profile the set-up makes when LibreOffice has made none: the
// setting alone. The runtime folder notes that it was made here, so taking
// the setting out removes it again while nothing else came in.
std::string NewProfile(const std::string& item) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
         item + "</oor:items>\n";
}
std::string MadeNote() { return RuntimeDir() + "/zk-office-profile-made"; }

}  // namespace

bool ConnectUsersOffice(std::wstring* why) {
  std::wstring dummy;
  if (!why) why = &dummy;
  Profile p;
  if (!ReadProfile(&p, why)) return false;
  for (const ConnectionItem& item : p.xcu.items) {
    // Set before (its name stays), or the user's own pipe: the layer finds
    // LibreOffice there.
    if (!PipeOf(item.accept).empty()) return true;
    *why = L"LibreOffice 的用户配置已有连接设置 \"" + Wide(item.accept) + L"\"（不是管道），未更改";
    return false;
  }
  const std::string item = std::string("<item ") + kConnectionPath + "><prop " + kConnectionProp +
                           " oor:op=\"fuse\"><value>pipe,name=" + RandomName() + ";urp;</value></prop></item>";
  if (!p.exists) {
    // a profile LibreOffice has not made yet: it starts from this one, and
    // the pipe's name is the user's alone
    const size_t slash = p.path.rfind('/');
    for (size_t at = 1; at != std::string::npos && at <= slash; at = p.path.find('/', at + 1))
      mkdir(p.path.substr(0, at).c_str(), 0700);
    p.text = NewProfile(item + "\n");
    if (!WriteProfile(p, why)) return false;
    if (IsPrivateFolder(RuntimeDir())) ReplaceFile(MadeNote(), p.path + "\n", 0600);
    return true;
  }
  if (!p.xcu.registry || p.xcu.rootEnd == std::string::npos) {
    *why = Said(p, L" 不是其设置文件，未更改");
    return false;
  }
  // on a line of its own before the root's end, in the file's line ends:
  // taking it out gives back every byte
  p.text.insert(p.xcu.rootEnd, item + p.xcu.eol);
  return WriteProfile(p, why);
}

bool DisconnectUsersOffice(std::wstring* why) {
  std::wstring dummy;
  if (!why) why = &dummy;
  Profile p;
  if (!ReadProfile(&p, why)) {
    // a file that is no settings document holds nothing the set-up wrote,
    // unless it names one of its pipes: that one cannot be cut out safely
    if (!p.text.empty() && p.text.find(kPrefix) == std::string::npos) {
      why->clear();
      return true;
    }
    return false;
  }
  if (!p.exists) return true;
  bool changed = false;
  const std::vector<ConnectionItem>& items = p.xcu.items;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!IsSuitePipe(PipeOf(it->accept))) continue;
    // An item that holds the user's own properties beside the setting (a
    // profile merged by hand) loses the setting alone; a setting on a line
    // of its own goes with its line.
    size_t begin = it->others ? it->propBegin : it->begin;
    size_t end = it->others ? it->propEnd : it->end;
    size_t lineStart = begin;
    while (lineStart > 0 && (p.text[lineStart - 1] == ' ' || p.text[lineStart - 1] == '\t')) lineStart--;
    size_t after = end;
    while (after < p.text.size() && (p.text[after] == ' ' || p.text[after] == '\t')) after++;
    const bool ownLine = (lineStart == 0 || p.text[lineStart - 1] == '\n') &&
                         (after == p.text.size() || p.text[after] == '\n' || p.text.compare(after, 2, "\r\n") == 0);
    if (it->others && ownLine) {
      begin = lineStart;
      end = after;
    }
    if (!it->others || ownLine) {
      if (p.text.compare(end, 2, "\r\n") == 0)
        end += 2;
      else if (end < p.text.size() && p.text[end] == '\n')
        end++;
    }
    p.text.erase(begin, end - begin);
    changed = true;
  }
  if (!changed) return true;
  std::string made;
  if (p.text == NewProfile("") && ReadOwnFile(MadeNote(), 4096, &made) && made == p.path + "\n") {
    // nothing but what the set-up wrote into a profile it made: gone with
    // the folders it made, as LibreOffice never ran there
    unlink(MadeNote().c_str());
    if (unlink(p.path.c_str()) != 0) {
      *why = Said(p, L" 无法删除");
      return false;
    }
    std::string dir = p.path;
    for (int up = 0; up < 3; up++) {
      dir = dir.substr(0, dir.rfind('/'));
      if (rmdir(dir.c_str()) != 0) break;
    }
    return true;
  }
  return WriteProfile(p, why);
}

void SetDeadlines(int connectMs, int answerMs) {
  UnoDriver* d;
  {
    std::lock_guard<std::mutex> g(S().lock);
    S().connectMs = connectMs;
    S().answerMs = answerMs;
    d = S().driver;
  }
  if (d) d->SetDeadlines(connectMs, answerMs);
}

bool Attached() {
  UnoDriver* d = Loaded();
  return d && d->Alive();
}

namespace {

// At the program's end: an office this process started goes when none of
// its documents has a window (the user's work keeps it running).
void EndStartedOffice() {
  State& s = S();
  pid_t office;
  {
    std::unique_lock<std::mutex> g(s.lock);
    s.ending = true;
    s.presented.wait_for(g, std::chrono::seconds(10), [&] { return s.presenting == 0; });
    if (s.presenting) return;  // still starting it: nothing of it to end safely
    office = s.started;
  }
  if (office <= 0 || kill(office, 0) != 0) return;
  UnoDriver* d = Loaded();
  if (d && d->Alive()) d->EndIfUnused();
}

}  // namespace

bool Attach(bool start) {
  if (Attached()) return true;
  // Starting an office takes a while: a look for a running one does not
  // wait for it (the office is not there yet).
  std::unique_lock<std::mutex> one(S().attaching, std::defer_lock);
  if (start) one.lock();
  else if (!one.try_lock()) return false;
  if (Attached()) return true;
  const std::string soffice = Program();
  if (soffice.empty()) {
    SayOnce(L"LibreOffice 未安装，Excel 与 Word 使用文件");
    return false;
  }
  UnoDriver* driver = Driver();
  if (!driver) {
    std::string failure;
    {
      std::lock_guard<std::mutex> g(S().lock);
      failure = S().loadFailure;
    }
    SayOnce(L"LibreOffice 的 UNO 库无法加载 (" + Wide(failure) + L")，Excel 与 Word 使用文件");
    return false;
  }
  const bool fromProfile = !ProfilePipeName().empty();
  std::wstring why;
  Listener kind = Listener::Nobody;
  for (int tries = 0;; tries++) {
    const std::string name = PipeName();
    const int fd = ConnectPipe(name, ConnectMs(), &kind, &why);
    if (fd >= 0) return Bridge(driver, fd, name, soffice);
    if (kind != Listener::Other) break;
    // Another user holds the name: ours is renewed, a few times at most;
    // the profile's is the user's to change (the set-up again).
    if (fromProfile || !start || tries + 1 >= kNameTries) {
      SayOnce(why + (tries + 1 >= kNameTries ? L"；已换名 " + std::to_wstring(kNameTries) + L" 次，放弃" : L"") +
              L"，Excel 与 Word 使用文件");
      return false;
    }
    RenewRuntimePipeName();
  }
  if (kind == Listener::Broken) {
    SayOnce(why + L"，Excel 与 Word 使用文件");
    return false;
  }
  if (!start) {
    SayOnce(L"没有运行中的 LibreOffice，Excel 与 Word 使用文件");
    return false;
  }
  if (Headless()) {
    SayOnce(L"无显示 (headless)，Excel 与 Word 使用文件");
    return false;
  }
  const std::string log = RuntimeDir() + "/zk-office.log";
  for (int tries = 0; tries < kNameTries; tries++) {
    const std::string name = PipeName();
    // The profile makes LibreOffice listen: a second accept string of the
    // same name would find it taken and try again without end.
    const pid_t office = Spawn(soffice, fromProfile ? std::string() : "pipe,name=" + name + ";urp;", log);
    if (office < 0) {
      SayOnce(L"LibreOffice 无法启动，Excel 与 Word 使用文件");
      return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
      const int fd = ConnectPipe(name, ConnectMs(), &kind, &why);
      if (fd >= 0) {
        if (!Bridge(driver, fd, name, soffice)) return false;
        // this process's to end with it; registered once the office's
        // libraries are loaded here, so it runs before they are torn down
        std::lock_guard<std::mutex> g(S().lock);
        if (S().started <= 0) atexit(EndStartedOffice);
        S().started = office;
        return true;
      }
      if (kind == Listener::Other || kind == Listener::Broken) break;
      if (ended) break;  // one more look after it ended
      ended = kill(office, 0) != 0 && errno == ESRCH;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (kind == Listener::Other && !fromProfile) {
      // taken while it started: it would try for ever
      kill(-office, SIGTERM);
      RenewRuntimePipeName();
      continue;
    }
    if (kind == Listener::Other || kind == Listener::Broken) {
      kill(-office, SIGTERM);
      SayOnce(why + L"，Excel 与 Word 使用文件");
      return false;
    }
    if (ended) {
      SayOnce((fromProfile ? L"LibreOffice 已结束或已在运行但未监听本用户的管道（设置程序之后请重新启动 LibreOffice）；输出: "
                           : L"LibreOffice 启动后结束；输出: ") +
              Printed(log) + L"，Excel 与 Word 使用文件");
      return false;
    }
    kill(-office, SIGTERM);
    SayOnce(L"LibreOffice 启动超时；输出: " + Printed(log) + L"，Excel 与 Word 使用文件");
    return false;
  }
  SayOnce(why + L"；已换名 " + std::to_wstring(kNameTries) + L" 次，放弃，Excel 与 Word 使用文件");
  return false;
}

void Detach() {
  if (UnoDriver* d = Loaded()) d->Drop();
}

std::wstring WhyNot() {
  if (Attached()) return std::wstring();
  std::lock_guard<std::mutex> g(S().lock);
  return S().why;
}

// --- documents --------------------------------------------------------------------------

bool Doc::operator==(const Doc& o) const {
  if (!p_ || !o.p_) return p_ == o.p_;
  return p_ == o.p_ || p_->Same(*o.p_);
}
bool Doc::IsWorkbook() const { return p_ && p_->IsWorkbook(); }
bool Doc::IsText() const { return p_ && p_->IsText(); }
std::wstring Doc::Path() const { return p_ ? p_->Path() : std::wstring(); }
bool Doc::Show() const { return p_ && p_->Show(); }
bool Doc::Close() const { return p_ && p_->Close(); }
bool Doc::Store(const std::wstring& path) const { return p_ && p_->Store(path); }
long Doc::SheetCount() const { return p_ ? p_->SheetCount() : 0; }
long Doc::ActiveSheet() const { return p_ ? p_->ActiveSheet() : 0; }
bool Doc::ActivateSheet(long sheet) const { return p_ && p_->ActivateSheet(sheet); }
std::wstring Doc::SheetName(long sheet) const { return p_ ? p_->SheetName(sheet) : std::wstring(); }
bool Doc::Selection(long* sheet, Area* area) const { return p_ && p_->Selection(sheet, area); }
bool Doc::Select(long sheet, const Area& area) const { return p_ && p_->Select(sheet, area); }
bool Doc::UsedArea(long sheet, Area* area) const { return p_ && p_->UsedArea(sheet, area); }
bool Doc::Read(long sheet, const Area& area, Block* out, bool formulas) const {
  return p_ && out && p_->Read(sheet, area, out, formulas);
}
bool Doc::Write(long sheet, long row, long col, const Block& in) const {
  return p_ && in.rows >= 1 && in.cols >= 1 && p_->Write(sheet, row, col, in);
}
std::wstring Doc::ShownText(long sheet, long row, long col) const {
  return p_ ? p_->ShownText(sheet, row, col) : std::wstring();
}
std::wstring Doc::NameOf(long sheet, long row, long col) const {
  return p_ ? p_->NameOf(sheet, row, col) : std::wstring();
}
std::wstring Doc::Text() const { return p_ ? p_->Text() : std::wstring(); }
bool Doc::AppendText(const std::wstring& text) const { return p_ && p_->AppendText(text); }

// --- the desktop ----------------------------------------------------------------------

std::vector<Doc> Documents() {
  UnoDriver* d = Loaded();
  return d ? d->Documents() : std::vector<Doc>();
}

Doc Current() {
  UnoDriver* d = Loaded();
  return d ? d->Current() : Doc();
}

namespace {

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

Doc Open(const std::wstring& path, bool hidden) {
  for (const Doc& doc : Documents())
    if (SameNoCase(doc.Path(), path)) return doc;
  UnoDriver* d = Loaded();
  return d ? d->LoadFile(path, hidden) : Doc();
}

bool Present(const std::wstring& path, bool onScreen) {
  if (!Attach(onScreen)) return false;
  Doc doc = Open(path, !onScreen);
  if (!doc) return false;
  if (onScreen) doc.Show();
  return true;
}

bool PresentCopy(const std::wstring& path) {
  if (!Attach(true)) return false;
  UnoDriver* d = Loaded();
  Doc doc = d ? d->LoadCopy(path, false) : Doc();
  if (!doc) return false;
  doc.Show();
  return true;
}

void PresentLater(const std::wstring& path, bool copy, std::function<void(bool)> done) {
  State& s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.ending) {
      if (done) done(false);
      return;
    }
    s.presenting++;
  }
  std::thread([path, copy, done] {
    const bool shown = copy ? PresentCopy(path) : Present(path, true);
    if (done) done(shown);
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.presenting--;
    s.presented.notify_all();
  }).detach();
}

Doc NewWorkbook(bool hidden) {
  UnoDriver* d = Loaded();
  return d ? d->LoadNew(true, hidden) : Doc();
}

Doc NewText(bool hidden) {
  UnoDriver* d = Loaded();
  return d ? d->LoadNew(false, hidden) : Doc();
}

}  // namespace zklive
