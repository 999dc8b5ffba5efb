// cadhost [--drawing FILE | FILE] [--script FILE] [--save FILE]... [--listen] [--script-timeout SECONDS] [/p PROFILE]
//
// Opens the drawing (or starts a new one; a --drawing that does not exist yet
// is created under that name; a bare FILE is the same as --drawing FILE), loads the applications the registry store
// lists for start-up, then runs typed input from the script file or standard
// input: each line is a command name or a prompt answer, and a blank acts as
// Enter, as in an AutoCAD script. "ARXLOAD <path>" loads a plug-in,
// "ARXUNLOAD <name>" unloads it. Dialogs and message boxes take their answers
// from the same input. At the end the active drawing is saved to each --save
// given, in the order given: as DXF, or as a rendering of model space when the
// name ends in .svg or .png. --picture-size WxH sets the picture's size in
// pixels, --picture-dpi the resolution its lineweights are drawn at.
//
// --listen: other processes of the same user may drive the host through the
// automation socket (acautomation.h). A host started so on the desktop (no
// --script, no --save, standard input no pipe or file) with a drawing while
// another host of the user listens hands the drawing over: it opens there, in
// a tab of its own (one that does not exist yet is made there), that host
// comes to the front, and this one ends (0); hosts started at the same
// moment take turns, so their drawings all open in the first one, as tabs.
// A host that does not answer within seconds (stopped, stuck in a command)
// keeps its socket, and the drawing opens in this host, which then does not
// listen. What makes such a
// start fail is also shown on the desktop in a message box. Text they send is queued and run at the
// host's idle point: before the next line of its own input is read, never
// inside a running command. When its own input has ended the host keeps
// serving until a client asks it to quit. "-Embedding" (or "/Automation"),
// which the component layer adds when it starts the host as the local server
// of "AutoCAD.Application", means the same. Started under the name
// "acad.exe" (the set-up starts AutoCAD so, and the build puts that name
// beside the host), the host serves as AutoCAD always does.
//
// A running script is cancelled ("Error: cancelled") by a line ESC typed
// while it runs (input from a terminal or a pipe), by SIGINT/SIGTERM (the
// host then ends as below) and after --script-timeout seconds ("Error: time
// limit of N s"): its command fails like any other, the host stays whole.
//
// /p PROFILE: as AutoCAD's switch, makes that profile of the product key the
// current one (the default value of its "Profiles" key) before anything
// loads; an empty name changes nothing, an unknown one is reported and the
// current profile stays.
//
// A line of input longer than 1 MB is refused with its number and ends the
// input there.
//
// Exit codes: 0 done; 1 a command failed, the input ended inside a prompt or
// held a line longer than 1 MB;
// 2 bad arguments, a drawing that cannot be read, no automation socket or a
// failed save.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <strings.h>
#include <cerrno>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <afxwin.h>
#include <wndzk.h>
#include <zkcancel.h>
#include <zkprogress.h>
#include "acautomation.h"
#include "acaxapp.h"
#include "aced.h"
#include "arxHeaders.h"
#include "render.h"

namespace {
// When each phase of a run ended, for the benchmarks: ZK_HOST_PHASES names a
// file that gets a line for each, its name and the wall clock's seconds.
void notePhase(const std::string& what) {
    static FILE* f = [] {
        const char* path = getenv("ZK_HOST_PHASES");
        return path && *path ? fopen(path, "ae") : nullptr;
    }();
    if (!f) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(f, "%s %lld.%06ld\n", what.c_str(), (long long)now.tv_sec, now.tv_nsec / 1000);
    fflush(f);
}
// SIGTERM and SIGINT end the run at the next line: nothing is saved half-way.
// A script running then is cancelled at its next safe point first.
volatile sig_atomic_t g_stopSignal = 0;
void onStopSignal(int sig) {
    g_stopSignal = sig;
    ZkRequestCancel(kZkCancelled);
}
// ESC typed while a script runs: a line "ESC" (or the escape character).
bool isEscapeLine(const std::string& raw) {
    size_t b = 0, e = raw.size();
    while (b < e && (raw[b] == ' ' || raw[b] == '\t')) ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\t' || raw[e - 1] == '\r')) --e;
    std::string t = raw.substr(b, e - b);
    return t == "\x1b" || strcasecmp(t.c_str(), "ESC") == 0;
}
std::string toUtf8(const std::wstring& w) { return ZkToUtf8(w); }
// Script files are UTF-8; a byte that is no valid sequence stands for itself.
std::wstring fromUtf8(const std::string& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        unsigned u = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : n == 3 ? (c & 0x07) : c;
        bool ok = n >= 0 && i + n < s.size() + (n == 0 ? 1 : 0);
        for (int k = 1; ok && k <= n; ++k) {
            if (i + k >= s.size() || ((unsigned char)s[i + k] >> 6) != 2) ok = false;
            else u = (u << 6) | ((unsigned char)s[i + k] & 0x3F);
        }
        if (!ok) { out += (wchar_t)c; ++i; continue; }
        out += (wchar_t)u;
        i += n + 1;
    }
    return out;
}
bool g_window = false;   // the host on screen: its frame takes the typing
void printSink(const ACHAR* s) {
    fputs(toUtf8(s).c_str(), stdout);
    fflush(stdout);
    if (g_window) acedHostCommandLineOut(s);
}

// The host's own input, read from a descriptor so that automation requests
// can be served while it waits.
class LineSource {
public:
    explicit LineSource(int fd) : m_fd(fd) {
        // A file holds no keys typed while a script runs: its ESC lines are answers.
        struct stat st;
        m_live = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    }
    // 1: a line; 0: the input has ended; 2 (only when stopOnAutomation): the
    // automation side served something while no line was there yet.
    int next(std::wstring& line, bool stopOnAutomation) {
        for (;;) {
            if (g_stopSignal || m_refused) return 0;
            // Only bytes not looked at before are searched: a long line costs one pass.
            size_t nl = m_buf.find('\n', m_scanned);
            m_scanned = nl == std::string::npos ? m_buf.size() : nl;
            if (m_scanned > kMaxLineBytes) {
                // Refused before it is kept or decoded; the rest of it is never read.
                m_refused = m_lineNo + 1;
                m_buf.clear();
                fprintf(stderr, "\ncadhost: line %zu of the input is longer than 1 MB; refused, the input ends there\n", m_refused);
                return 0;
            }
            if (nl != std::string::npos || (m_eof && !m_buf.empty())) {
                std::string raw = m_buf.substr(0, nl);
                m_buf.erase(0, nl == std::string::npos ? m_buf.size() : nl + 1);
                m_scanned = 0;
                ++m_lineNo;
                if (m_first && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
                m_first = false;
                line = fromUtf8(raw);
                return 1;
            }
            if (m_eof) return 0;
            if (acAxListening()) {
                int r = acAxServe(-1, m_fd);
                if (r != 2) {
                    if (stopOnAutomation) return 2;
                    if (acAxQuitRequested()) return 0;
                    continue;
                }
            }
            char tmp[4096];
            if (g_stopSignal) return 0;
            ssize_t n = read(m_fd, tmp, sizeof(tmp));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) m_eof = true;
            else m_buf.append(tmp, (size_t)n);
        }
    }

    // While a script runs: takes what has arrived on the input without
    // waiting; true when a line of it was ESC (that line is taken out, the
    // others stay for the prompts and commands after the run). Lines that
    // were there before the run started are answers, not a cancel.
    bool escapeArrived() {
        if (m_eof || !m_live) return false;
        struct pollfd p = {m_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return false;
        char tmp[4096];
        ssize_t n = read(m_fd, tmp, sizeof(tmp));
        if (n <= 0) {
            if (n == 0) m_eof = true;
            return false;
        }
        size_t from = m_buf.rfind('\n');
        from = from == std::string::npos ? 0 : from + 1;
        m_buf.append(tmp, (size_t)n);
        for (size_t b = from; b < m_buf.size();) {
            size_t nl = m_buf.find('\n', b);
            if (nl == std::string::npos) break;
            if (isEscapeLine(m_buf.substr(b, nl - b))) {
                m_buf.erase(b, nl + 1 - b);
                if (m_scanned > b) m_scanned = b;   // what follows moved up
                return true;
            }
            b = nl + 1;
        }
        return false;
    }

    // The number of a line refused for its length (0: none); the input ends there.
    size_t refusedLine() const { return m_refused; }

    // Longer lines of typed input are refused: no command or answer is that long.
    static const size_t kMaxLineBytes = 1 << 20;

private:
    int m_fd;
    std::string m_buf;
    size_t m_scanned = 0;    // bytes of m_buf known to hold no line break
    size_t m_lineNo = 0;     // lines read so far
    size_t m_refused = 0;
    bool m_eof = false;
    bool m_first = true;
    bool m_live = true;
};

LineSource* g_source = nullptr;

// Run at a running script's safe points: a stop signal or ESC in the input
// cancels it.
void pollScriptCancel() {
    if (g_stopSignal || (g_source && g_source->escapeArrived())) ZkRequestCancel(kZkCancelled);
}
bool g_atIdle = false;      // the "Command:" prompt is reading
bool g_fromQueue = false;   // the lines read now are queued typed input
bool g_dialogStarved = false;

// Queued input (typed lines, the view's points) put in front of the input,
// where the prompts take it as it came; no line of the reader's own.
bool takeQueued(std::wstring&) {
    if (acedHostQueuedInput() == 0 || acedHostIdle() == 0) return false;
    g_fromQueue = true;
    return true;
}

// Prompts, dialogs and the "Command:" prompt read here once the lines split
// before are used up. The "Command:" prompt and the prompts of a command typed
// through the queue take queued input or the host's own, whichever comes
// first (once its own input has ended, a listening host waits for queued
// input); the prompts of a command from the host's own input read only that,
// so queued input waits for the idle point. Automation requests are served
// while the host waits.
bool readLine(std::wstring& line) {
    bool queueOk = g_atIdle || g_fromQueue;
    for (;;) {
        if (queueOk && takeQueued(line)) return true;
        if (acAxQuitRequested()) return false;
        int r = g_source->next(line, queueOk);
        if (r == 1) {
            if (g_atIdle) g_fromQueue = false;
            return true;
        }
        if (r == 0) {
            if (!queueOk || !acAxListening() || g_stopSignal) return false;
            acAxServe(-1);
        }
    }
}

// On screen the lines come from the frame's command line and the view's
// clicks (queued typed input); the window layer's messages are served while
// the host waits, and so are automation requests of a listening host (the
// desktop's wait does not watch the automation socket: a timer wakes it to
// look). Closing the frame ends the input.
bool readWindowLine(std::wstring& line) {
    acedHostRedrawView();
    const UINT_PTR serving = acAxListening() ? SetTimer(nullptr, 0, 25, nullptr) : 0;
    struct Stop {
        UINT_PTR timer;
        ~Stop() {
            if (timer) KillTimer(nullptr, timer);
        }
    } stop{serving};
    for (;;) {
        ZkPumpMessages();
        if (acAxListening()) {
            acAxServe(0);
            if (acAxQuitRequested()) return false;
        }
        if (takeQueued(line)) return true;
        HWND frame = adsw_acadMainWnd();
        if (g_stopSignal || !frame || !::IsWindowVisible(frame)) return false;
        WaitMessage();
    }
}

// Typed input from a file or a pipe is the host's own input, as always; the
// frame shows on screen for a person at a terminal (or started from a menu).
bool inputIsPipeOrFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode));
}

const char kUsage[] =
    "usage: cadhost [--drawing FILE | FILE] [--script FILE] [--save FILE]... [--listen] [--script-timeout SECONDS]\n"
    "  --drawing FILE  open the drawing (a name that does not exist starts a new drawing under it);\n"
    "                  a FILE given alone is the drawing too\n"
    "  --script FILE   read commands and prompt answers from FILE instead of standard input\n"
    "  --save FILE     at the end save the drawing: FILE.dxf as a drawing, FILE.svg or FILE.png as a picture;\n"
    "                  may be given several times, each file saved in its own form\n"
    "  --picture-size WxH  pictures of W by H pixels (default: 1024 on the longer side, plus a margin)\n"
    "  --picture-dpi N     draw the pictures' lineweights at N dots per inch (default 96)\n"
    "  --listen        let other processes of the same user drive the host; on the desktop, a drawing\n"
    "                  given while another host listens opens in that host instead\n"
    "  --script-timeout SECONDS  a script run taking longer is cancelled (\"Error: time limit of SECONDS s\")\n"
    "  /p PROFILE      make that profile of the registry store the current one\n"
    "  --headless      keep the windows in memory (as ZK_HEADLESS=1); on a display without\n"
    "                  --script, and with standard input no pipe or file, the host shows its window\n"
    "  --help          show this text;  --version  show the suite's version\n"
    "exit codes: 0 done; 1 a command failed, the input ended inside a prompt or dialog\n"
    "            or held a line longer than 1 MB;\n"
    "            2 bad arguments, an unreadable drawing or script, no automation socket, a failed save\n";
int usage(const char* msg) {
    if (msg) fprintf(stderr, "cadhost: %s\n", msg);
    fputs(kUsage, stderr);
    return 2;
}
// The extension of a file name, lower case ("" when none).
std::string extensionOf(const std::string& path) {
    size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot);
    for (auto& c : e) c = (char)tolower((unsigned char)c);
    return e;
}


// A relative path as seen from the starting folder.
std::string absoluteFromStart(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return path;
    std::string full = cwd;
    free(cwd);
    return (full == "/" ? full : full + "/") + path;
}

CadhostPictureOptions g_picture;

// "WxH" with both sides from 1 to 32768; a resolution from 1 to 10000.
bool parsePictureSize(const std::string& v, CadhostPictureOptions& o) {
    int w = 0, h = 0;
    char tail = 0;
    if (sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 32768 || h > 32768) return false;
    o.width = w, o.height = h;
    return true;
}
bool parsePictureDpi(const std::string& v, CadhostPictureOptions& o) {
    char* end = nullptr;
    double d = strtod(v.c_str(), &end);
    if (v.empty() || *end || !(d >= 1 && d <= 10000)) return false;
    o.dpi = d;
    return true;
}

// Saves the active drawing to one target in the form its extension names.
bool saveTo(const std::string& target, const std::string& shown) {
    std::string ext = extensionOf(target);
    if (ext == ".svg" || ext == ".png") {
        std::string err;
        ZkProgress progress(L"saving " + fromUtf8(shown), 0);
        CadhostPictureOptions options = g_picture;
        options.progress = [&](double share) { progress.Update(share); };
        if (cadhostRenderModelSpace(curDoc()->database(), target, err, options)) return true;
        fprintf(stderr, "cadhost: cannot save %s: %s\n", shown.c_str(), err.c_str());
        return false;
    }
    // Saves go through a temporary file, so a failed save keeps the old drawing.
    Acad::ErrorStatus es = curDoc()->database()->saveAs(fromUtf8(target).c_str());
    if (es == Acad::eOk) return true;
    std::wstring why = curDoc()->database()->lastError();
    if (why.empty()) why = acadErrorStatusText(es);
    fprintf(stderr, "cadhost: cannot save %s: %s\n", shown.c_str(), toUtf8(why).c_str());
    return false;
}

// A start from the desktop has no terminal: what it has to say also goes to
// the desktop, as a message box. Only a start that ends says something so:
// the next start does not wait for the box, and a stop signal ends the box
// with the start.
void tell(bool fromDesktop, const std::string& text) {
    fprintf(stderr, "cadhost: %s\n", text.c_str());
    acAxEndStart();
    if (!fromDesktop || !ZkOnScreen()) return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (g_stopSignal) return;
    MessageBoxW(nullptr, fromUtf8(text).c_str(), L"AutoCAD", MB_OK | MB_ICONERROR);
}

// As AutoCAD records the current profile: the default value of the product's "Profiles" key.
void makeProfileCurrent(const std::wstring& profile) {
    if (profile.empty()) return;
    const std::wstring profiles = std::wstring(acrxProductKey()) + L"\\Profiles";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (profiles + L"\\" + profile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        fprintf(stderr, "cadhost: profile %s not found; the current profile stays\n", toUtf8(profile).c_str());
        return;
    }
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, profiles.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)profile.c_str(), (DWORD)((profile.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

// What the command line asks for.
struct HostOptions {
    std::string drawing, script, profile;
    std::vector<std::string> saves;   // in the order given
    bool listen = false;
};

// A step that may end the host gives its exit code, else this.
constexpr int kGoOn = -1;
// How long a listening start waits while another start of the user is under
// way (reading its drawing, loading its plug-ins).
constexpr int kStartTurnWaitMs = 30000;

int parseArguments(int argc, char** argv, HostOptions& o) {
    std::string save;
    bool givenProfile = false;
    const char* slash = strrchr(argv[0], '/');
    if (strcasecmp(slash ? slash + 1 : argv[0], "acad.exe") == 0) o.listen = true;
    bool given[5] = {false, false, false, false, false};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            printf("cadhost (Zarnek suite) %s\n", ZK_SUITE_VERSION);
            return 0;
        }
        // How the component layer starts a local server: serve automation.
        if (a == "-Embedding" || a == "/Embedding" || a == "-Automation" || a == "/Automation") {
            o.listen = true;
            continue;
        }
        if (a == "--script-timeout") {
            if (i + 1 >= argc) return usage("--script-timeout needs a number of seconds");
            char* end = nullptr;
            double secs = strtod(argv[++i], &end);
            if (!end || *end || !(secs > 0) || secs > 1e9) return usage("--script-timeout needs a number of seconds above 0");
            ZkSetScriptTimeLimit(secs);
            continue;
        }
        if (a == "/p" || a == "-p") {
            if (givenProfile) return usage((a + " is given twice").c_str());
            if (i + 1 >= argc) return usage((a + " needs a profile").c_str());
            givenProfile = true;
            o.profile = argv[++i];
            continue;
        }
        if (a == "--picture-size" || a == "--picture-dpi") {
            if (i + 1 >= argc) return usage((a + " needs a value").c_str());
            std::string v = argv[++i];
            if (a == "--picture-size" ? !parsePictureSize(v, g_picture) : !parsePictureDpi(v, g_picture))
                return usage(("bad value for " + a + ": " + v).c_str());
            continue;
        }
        if (a == "--headless") continue;   // the window layer reads it
        int which = a == "--drawing" ? 0 : a == "--script" ? 1 : a == "--save" ? 2 : a == "--listen" ? 3 : -1;
        // A bare file name is the drawing to open, as AutoCAD takes one (the
        // desktop's file types start the host so); "/x" stays a switch.
        const bool looksLikeSwitch = a.empty() || a[0] == '-' ||
                                     (a[0] == '/' && a.find('/', 1) == std::string::npos && a.find('.') == std::string::npos);
        if (which < 0 && !looksLikeSwitch) {
            if (given[0]) return usage(("a second drawing " + a).c_str());
            given[0] = true;
            o.drawing = a;
            continue;
        }
        if (which < 0) return usage(("unknown argument " + a).c_str());
        if (given[which] && which != 2) return usage((a + " is given twice").c_str());
        given[which] = true;
        if (which == 3) {
            o.listen = true;
            continue;
        }
        std::string* target = which == 0 ? &o.drawing : which == 1 ? &o.script : &save;
        if (i + 1 >= argc || !*argv[i + 1]) return usage((a + " needs a file").c_str());
        *target = argv[++i];
        if (which == 2) o.saves.push_back(save);
    }
    return kGoOn;
}

// The output format follows the extension; anything else is refused before anything runs.
bool savesHaveKnownFormats(const std::vector<std::string>& saves) {
    for (const std::string& target : saves) {
        std::string ext = extensionOf(target);
        if (ext != ".dxf" && ext != ".svg" && ext != ".png") {
            fprintf(stderr, "cadhost: unsupported format: %s; use .dxf, .svg or .png\n", ext.empty() ? "no extension" : ext.c_str());
            return false;
        }
    }
    return true;
}

// A drawing opened from the desktop while a host of this user listens
// (the desktop entry starts every host listening) opens in that host, in
// a tab of its own (one that does not exist yet is made there), and that
// host comes to the front. A host that does not answer within seconds
// (stopped, stuck) keeps the socket but not the drawing: it opens here,
// and silentHost says so.
int handOverToRunningHost(const HostOptions& o, const std::string& drawingPath, bool& silentHost) {
    AcAxApplication running;
    const int handed = running.handOver(fromUtf8(drawingPath));
    if (handed > 0) return 0;
    if (handed == 0) {
        tell(true, "the running CAD host cannot open " + o.drawing + ": " + toUtf8(running.lastError()));
        return 2;
    }
    silentHost = access(acAxSocketPath().c_str(), F_OK) == 0;
    return kGoOn;
}

// The script file as the host's input, or standard input when none is given.
int openScript(const HostOptions& o, const std::string& scriptPath, int& inFd) {
    inFd = 0;
    if (o.script.empty()) return kGoOn;
    inFd = open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    int why = inFd < 0 ? errno : fstat(inFd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (why) {
        fprintf(stderr, "cadhost: cannot open script %s: %s\n", o.script.c_str(), strerror(why));
        if (inFd >= 0) close(inFd);
        return 2;
    }
    return kGoOn;
}

void catchStopSignals() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Opens the drawing, or starts a new one (under the drawing's name when one
// that does not exist yet is given); false when it cannot be read.
bool openDrawing(const HostOptions& o, const std::string& drawingPath, bool fromDesktop) {
    const bool drawingExists = !o.drawing.empty() && access(drawingPath.c_str(), F_OK) == 0;
    // A host that may show its window starts the desktop's toolkit while the
    // drawing is read (each takes a good part of the first view's wait).
    if (drawingExists && o.script.empty() && !inputIsPipeOrFile(0)) {
        acDocManager->readAhead(fromUtf8(drawingPath).c_str());
        ZkOnScreen();
    }
    if (drawingExists) {
        Acad::ErrorStatus es = acDocManager->appContextOpenDocument(fromUtf8(drawingPath).c_str());
        if (es != Acad::eOk) {
            std::wstring why = acDocManager->lastOpenError();
            if (why.empty()) why = acadErrorStatusText(es);
            tell(fromDesktop, "cannot read drawing " + o.drawing + ": " + toUtf8(why));
            return false;
        }
        // What the reader repaired instead of refusing the drawing, in one line.
        const AcDbReadRepairs& repairs = curDoc()->database()->lastReadRepairs();
        if (repairs.count() > 0)
            fprintf(stderr, "cadhost: %s: read with %d repair%s: %s\n", o.drawing.c_str(), repairs.count(), repairs.count() == 1 ? "" : "s",
                    toUtf8(repairs.summary()).c_str());
    } else {
        acDocManager->appContextNewDocument(nullptr);
        if (!o.drawing.empty()) {
            curDoc()->setFileName(fromUtf8(drawingPath));
            fprintf(stderr, "cadhost: new drawing: %s\n", o.drawing.c_str());
        }
    }
    return true;
}

// 0 (handed over) or 2: the host was to listen and cannot (and no silent host
// explains it), else kGoOn.
int startListening(const HostOptions& o, const std::string& drawingPath, bool silentHost, bool fromDesktop) {
    if (!o.listen || acAxListen()) return kGoOn;
    // A host that began listening after this start looked (one whose start
    // outlasted the wait for the turn) takes the drawing all the same.
    if (fromDesktop && !o.drawing.empty() && !silentHost) {
        const int rc = handOverToRunningHost(o, drawingPath, silentHost);
        if (rc != kGoOn) return rc;
    }
    if (silentHost) {
        // The drawing is what the user asked for; drawings opened later go to the silent host's socket.
        fprintf(stderr, "cadhost: the running CAD host does not answer; %s opens in this one, which does not listen: %s\n",
                o.drawing.c_str(), toUtf8(acAxHostError()).c_str());
        return kGoOn;
    }
    tell(fromDesktop, toUtf8(acAxHostError()));
    return 2;
}

// Where typed input comes from: the frame on screen, else the source; dialogs
// and message boxes without a window take their answers from the same input.
void setUpInput(const HostOptions& o, LineSource& source) {
    // On the desktop the host's windows show the picture of its menu entry.
    if (o.script.empty() && !inputIsPipeOrFile(0) && ZkOnScreen()) ZkSetProgramIcon(nullptr, "applications-engineering");
    g_window = o.script.empty() && !inputIsPipeOrFile(0) && ZkOnScreen() && acedHostShowFrame();
    g_source = g_window ? nullptr : &source;
    ZkAddCancelPoll(pollScriptCancel);
    acedSetInputReader(g_window ? readWindowLine : readLine);
    if (!g_window) ZkSetAnswerer(ZkMakeConsoleAnswerer(
        [](CString& out) -> BOOL {
            std::wstring l;
            if (!acedReadInputLine(l)) {
                g_dialogStarved = true;
                return FALSE;
            }
            out = l.c_str();
            return TRUE;
        },
        [](const CString& text) { printSink((L"\n" + std::wstring((LPCTSTR)text)).c_str()); }));
}

// Runs command lines until the input ends, a client asks the host to quit, a
// stop signal comes or a command of the host's own input fails: 0, or 1
// when a command failed.
int runCommands() {
    int code = 0;
    for (;;) {
        // The idle point: requests waiting are served and queued typed input
        // goes in front of the host's own.
        if (acAxListening()) acAxServe(0);
        if (acAxQuitRequested() || g_stopSignal) break;
        // Lines queued once stay the queue's until the host's own input is read again.
        if (acedHostIdle() > 0) g_fromQueue = true;
        acutPrintf(L"\nCommand: ");
        std::wstring line;
        g_atIdle = true;
        bool got = acedReadCommandInput(line);
        g_atIdle = false;
        if (!got) {
            acutPrintf(L"\n");
            break;
        }
        acedHostEcho(line.c_str());
        bool queued = g_fromQueue;
        // On screen each command is one step of U, as a person expects.
        std::wstring word = line.substr(0, line.find(L' '));
        for (auto& c : word) c = (wchar_t)towupper(c);
        const bool group = g_window && !word.empty() && word != L"U" && word != L"UNDO" && word != L"REDO";
        if (group) acedHostCommandUndoGroup(true);
        int rc = acedRunCommandLine(line);
        if (group) acedHostCommandUndoGroup(false);
        if (rc == RTERROR) {
            fprintf(stderr, "\ncadhost: %s\n", toUtf8(acedHostLastError()).c_str());
            code = 1;
            // A failed command typed through automation leaves the host serving; the run has failed all the same.
            if (!queued) break;
        }
    }
    return code;
}

// After the input: the drawing goes to each --save given, or the user is
// told that a changed drawing was not saved.
int saveAtEnd(int code, const std::vector<std::string>& saves, const std::vector<std::string>& savePaths, AcDbHandle seedAtStart) {
    if (code == 0 && !saves.empty() && !curDoc()) {
        fprintf(stderr, "cadhost: cannot save %s: no drawing is open\n", saves.front().c_str());
        code = 2;
    } else if (code == 0 && !saves.empty()) {
        // Every target is tried; one that fails does not keep the others from being written.
        for (size_t i = 0; i < saves.size(); ++i) {
            if (!saveTo(savePaths[i], saves[i])) code = 2;
            notePhase("saved" + extensionOf(saves[i]));
        }
    } else if (saves.empty() && curDoc() && curDoc()->database()->handseed().value() != seedAtStart.value()) {
        fprintf(stderr, "cadhost: drawing not saved: give --save\n");
    }
    return code;
}

void shutDown(int inFd) {
    if (inFd > 0) close(inFd);
    ZkSetAnswerer(nullptr);
    acedSetInputReader(nullptr);
    acDocManager->closeAll();   // objects of plug-in classes go before their code does
    acrxDynamicLinker->unloadAll();
}
}  // namespace

int main(int argc, char** argv) {
    notePhase("main");
    HostOptions o;
    if (int rc = parseArguments(argc, argv, o); rc != kGoOn) return rc;
    // Relative names mean the folder the host was started in, whatever a
    // plug-in later makes the current folder.
    const std::string drawingPath = absoluteFromStart(o.drawing), scriptPath = absoluteFromStart(o.script);
    std::vector<std::string> savePaths;
    for (const std::string& target : o.saves) savePaths.push_back(absoluteFromStart(target));
    if (!savesHaveKnownFormats(o.saves)) return 2;
    const bool fromDesktop = o.listen && o.script.empty() && o.saves.empty() && !inputIsPipeOrFile(0);
    // Hosts started together (the desktop opening several drawings at once)
    // take turns: the first listens, each later one finds it answering and
    // hands its drawing over. A start that keeps the turn too long is passed.
    if (o.listen) acAxBeginStart(kStartTurnWaitMs);
    bool silentHost = false;
    if (fromDesktop && !o.drawing.empty())
        if (int rc = handOverToRunningHost(o, drawingPath, silentHost); rc != kGoOn) return rc;
    acutSetPrintSink(printSink);
    // How the host was started, for tests of the programs that start it.
    std::wstring started = L"START";
    for (int i = 1; i < argc; ++i) started += L" " + ZkQuoteArgument(fromUtf8(argv[i]));
    acedHostRecord(started);
    makeProfileCurrent(fromUtf8(o.profile));

    int inFd = 0;
    if (int rc = openScript(o, scriptPath, inFd); rc != kGoOn) return rc;
    catchStopSignals();
    if (!openDrawing(o, drawingPath, fromDesktop)) return 2;
    AcDbHandle seedAtStart = curDoc()->database()->handseed();
    if (int rc = startListening(o, drawingPath, silentHost, fromDesktop); rc != kGoOn) {
        acDocManager->closeAll();
        return rc;
    }

    LineSource source(inFd);
    setUpInput(o, source);

    // The host's application object, with its profile in the registry, exists
    // before any plug-in asks for it or reads its settings.
    acedGetAcadWinApp();

    // As AutoCAD does at start: the applications registered to load with it.
    acrxLoadStartupApps();
    notePhase("plug-ins");

    // Serving from here on: the next start finds this host answering.
    acAxEndStart();
    int code = runCommands();
    notePhase("commands");
    acAxStopListening();
    if (g_stopSignal) {
        fprintf(stderr, "\ncadhost: stopped by %s; nothing saved\n", g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
        shutDown(inFd);
        return 1;
    }
    if (source.refusedLine()) code = 1;
    if (code == 0 && g_dialogStarved) {
        fprintf(stderr, "\ncadhost: input ended inside a dialog or message box.\n");
        code = 1;
    }
    code = saveAtEnd(code, o.saves, savePaths, seedAtStart);
    shutDown(inFd);
    notePhase("end");
    return code;
}
