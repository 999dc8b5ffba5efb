// cadhost [--drawing FILE] [--script FILE] [--save FILE]
//
// Opens the drawing (or starts a new one; a --drawing that does not exist yet
// is created under that name), then runs typed input from the script file or
// standard input: each line is a command name or a prompt answer, and a blank
// acts as Enter, as in an AutoCAD script. "ARXLOAD <path>" loads a plug-in,
// "ARXUNLOAD <name>" unloads it. Dialogs and message boxes take their answers
// from the same input. At the end the drawing is saved as DXF to --save.
// Exit codes: 0 done; 1 a command failed or the input ended inside a prompt;
// 2 bad arguments, a drawing that cannot be read or a failed save.
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <afxwin.h>
#include <wndzk.h>
#include "aced.h"
#include "arxHeaders.h"

namespace {
std::string toUtf8(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        unsigned u = (unsigned)c;
        if (u < 0x80) out += (char)u;
        else if (u < 0x800) out += (char)(0xC0 | (u >> 6)), out += (char)(0x80 | (u & 0x3F));
        else if (u < 0x10000) out += (char)(0xE0 | (u >> 12)), out += (char)(0x80 | ((u >> 6) & 0x3F)), out += (char)(0x80 | (u & 0x3F));
        else out += (char)(0xF0 | (u >> 18)), out += (char)(0x80 | ((u >> 12) & 0x3F)), out += (char)(0x80 | ((u >> 6) & 0x3F)), out += (char)(0x80 | (u & 0x3F));
    }
    return out;
}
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
void printSink(const ACHAR* s) {
    fputs(toUtf8(s).c_str(), stdout);
    fflush(stdout);
}
FILE* g_in = nullptr;
bool g_first = true;
bool readLine(std::wstring& line) {
    std::string raw;
    int c;
    bool any = false;
    while ((c = fgetc(g_in)) != EOF) {
        any = true;
        if (c == '\n') break;
        raw += (char)c;
    }
    if (!any) return false;
    if (g_first && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    g_first = false;
    line = fromUtf8(raw);
    return true;
}
bool g_dialogStarved = false;
int usage(const char* msg) {
    if (msg) fprintf(stderr, "cadhost: %s\n", msg);
    fprintf(stderr, "usage: cadhost [--drawing FILE] [--script FILE] [--save FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string drawing, script, save;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(nullptr);
            return 0;
        }
        std::string* target = a == "--drawing" ? &drawing : a == "--script" ? &script : a == "--save" ? &save : nullptr;
        if (!target) return usage(("unknown argument " + a).c_str());
        if (i + 1 >= argc || !*argv[i + 1]) return usage((a + " needs a file").c_str());
        *target = argv[++i];
    }
    acutSetPrintSink(printSink);

    if (!drawing.empty() && access(drawing.c_str(), F_OK) == 0) {
        Acad::ErrorStatus es = acDocManager->appContextOpenDocument(fromUtf8(drawing).c_str());
        if (es != Acad::eOk) {
            fprintf(stderr, "cadhost: cannot read drawing %s: %s\n", drawing.c_str(), toUtf8(acadErrorStatusText(es)).c_str());
            return 2;
        }
    } else {
        acDocManager->appContextNewDocument(nullptr);
        if (!drawing.empty()) curDoc()->setFileName(fromUtf8(drawing));
    }

    g_in = stdin;
    if (!script.empty()) {
        g_in = fopen(script.c_str(), "rb");
        if (!g_in) {
            fprintf(stderr, "cadhost: cannot open script %s: %s\n", script.c_str(), strerror(errno));
            return 2;
        }
    }
    acedSetInputReader(readLine);
    ZkSetAnswerer(ZkMakeConsoleAnswerer(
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

    int code = 0;
    if (!acedRunInput()) {
        fprintf(stderr, "\ncadhost: %s\n", toUtf8(acedHostLastError()).c_str());
        code = 1;
    } else if (g_dialogStarved) {
        fprintf(stderr, "\ncadhost: input ended inside a dialog or message box.\n");
        code = 1;
    }
    if (code == 0 && !save.empty()) {
        // Saves go through a temporary file, so a failed save keeps the old drawing.
        Acad::ErrorStatus es = curDoc()->database()->saveAs(fromUtf8(save).c_str());
        if (es != Acad::eOk) {
            fprintf(stderr, "cadhost: cannot save %s: %s\n", save.c_str(), toUtf8(acadErrorStatusText(es)).c_str());
            code = 2;
        }
    }
    if (g_in && g_in != stdin) fclose(g_in);
    ZkSetAnswerer(nullptr);
    acDocManager->closeAll();   // objects of plug-in classes go before their code does
    acrxDynamicLinker->unloadAll();
    return code;
}
