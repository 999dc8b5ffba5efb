// The CAD host run as a program, and the plug-in loaded in this process.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <zkwin.h>
#include <cairo.h>
#include <afxdisp.h>
#include <zksocket.h>
#include "acautomation.h"
#include "acaxapp.h"
#include "aced.h"
#include "arxHeaders.h"
#include "dbspfilt.h"
#include "test_children.h"

namespace {
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/zk-cadhost-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
    std::string file(const std::string& n) const { return path + "/" + n; }
    std::string path;
};
std::string readText(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void writeText(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Runs a shell command; gives its exit code and what it printed (both streams).
int run(const std::string& cmd, std::string& out) {
    TempDir t;
    std::string log = t.file("out.txt");
    int st = system((cmd + " >'" + log + "' 2>&1").c_str());
    out = readText(log);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
int cadhost(const std::string& args, std::string& out) { return run(std::string("'") + ZK_CADHOST_EXE + "' " + args, out); }

// The host reads the registry store and the runtime folder: every test gets
// empty ones of its own, never the user's.
struct PrivateEnvironment : ::testing::Environment {
    void SetUp() override {
        setenv("ZK_REGISTRY_DIR", registry.path.c_str(), 1);
        chmod(runtime.path.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    }
    TempDir registry, runtime;
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new PrivateEnvironment);

// Checks a DXF with ezdxf: audit errors, then one line per LINE: "line x,y,z x,y,z colour".
std::string ezdxfLines(const std::string& dxf) {
    TempDir t;
    writeText(t.file("check.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.readfile(sys.argv[1])\n"
              "a = doc.audit()\n"
              "print('errors', len(a.errors))\n"
              "for e in doc.modelspace().query('LINE'):\n"
              "    print('line %g,%g,%g %g,%g,%g %d' % (tuple(e.dxf.start) + tuple(e.dxf.end) + (e.dxf.color,)))\n");
    std::string out;
    run("/usr/bin/python3 '" + t.file("check.py") + "' '" + dxf + "'", out);
    return out;
}
std::string narrow(const std::wstring& w) { return ZkToUtf8(w); }
std::wstring wide(const std::string& s) { return ZkFromUtf8(s); }
void setRegString(HKEY key, const wchar_t* name, const std::wstring& v) {
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)v.c_str(), (DWORD)((v.size() + 1) * sizeof(wchar_t)));
}
void setRegDword(HKEY key, const wchar_t* name, DWORD v) { RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&v, sizeof v); }
// An application key under the product key, as the set-up program writes it.
void registerApp(HKEY root, const std::wstring& app, DWORD loadCtrls, const std::wstring& loader) {
    HKEY k = nullptr;
    std::wstring path = std::wstring(acrxProductKey()) + L"\\Applications\\" + app;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    setRegDword(k, L"LOADCTRLS", loadCtrls);
    setRegString(k, L"LOADER", loader);
    HKEY sub = nullptr;
    RegCreateKeyExW(k, L"Commands", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
    setRegString(sub, app.c_str(), app);
    RegCloseKey(sub);
    RegCloseKey(k);
}
// A native path as the suite writes it: a drive and backslashes.
std::wstring windowsPath(const std::string& native) {
    std::wstring w = L"C:" + wide(native);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}
}  // namespace

TEST(Cadhost, PluginDrawsAndRecoloursByWindowAndTheDxfAuditsClean) {
    TempDir t;
    std::string dxf = t.file("out.dxf");
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                                 "ZKLINE 1,1 4,4\n"
                                 "ZKLINE 2,8 9,2\n"
                                 "ZKLINE 5,5 30,5\n"       // leaves the window: stays as it was
                                 "ZKRECOLOR 0,0 10,10 1\n"
                                 "ZKRECOLOR\n"
                                 "20,0\n"
                                 "40,10\n"
                                 "3\n"
                                 "ZKRECOLOR 100,100 200,200 5\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + dxf + "'", out), 0) << out;
    EXPECT_NE(out.find("2 of 2 recoloured."), std::string::npos) << out;
    EXPECT_NE(out.find("Nothing in the window."), std::string::npos) << out;
    std::string check = ezdxfLines(dxf);
    EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
    EXPECT_NE(check.find("line 1,1,0 4,4,0 1"), std::string::npos) << check;
    EXPECT_NE(check.find("line 2,8,0 9,2,0 1"), std::string::npos) << check;
    EXPECT_NE(check.find("line 5,5,0 30,5,0 256"), std::string::npos) << check;
}

// Many answers on one line: each prompt echoes only the answer it took, so
// the output grows with the input, not with its square.
TEST(Cadhost, ALineOfManyAnswersEchoesEachAnswerOnce) {
    TempDir t;
    const int commands = 3000;
    std::string line;
    for (int i = 0; i < commands; ++i) line += "ZKLINE " + std::to_string(i) + ",0 " + std::to_string(i) + ",1 ";
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n" + line + "\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("out.dxf") + "'", out), 0)
        << out.substr(0, 2000);
    size_t echoed = 0;
    for (size_t at = out.find("Command: ZKLINE"); at != std::string::npos; at = out.find("Command: ZKLINE", at + 1)) {
        ++echoed;
        // The command name alone: its answers are echoed at their own prompts.
        EXPECT_EQ(out.compare(at, 16, "Command: ZKLINE\n"), 0) << out.substr(at, 80);
    }
    EXPECT_EQ(echoed, (size_t)commands);
    EXPECT_NE(out.find("To point: 2999,1"), std::string::npos);
    EXPECT_LT(out.size(), (size_t)commands * 200) << "output of " << out.size() << " bytes";
}

// A line of input longer than 1 MB is refused with its number, at the
// "Command:" prompt as inside a prompt, before it is kept or echoed; the
// run fails there and nothing is saved.
TEST(Cadhost, ALineLongerThanOneMegabyteIsRefusedWithItsNumber) {
    std::string huge = "ZKLINE";
    while (huge.size() <= (1u << 20)) huge += " 0,0 1,1 ZKLINE";
    struct Case {
        const char* what;
        std::string input;
        const char* refused;
    } cases[] = {
        {"at the command prompt", "ZKLINE 0,0 1,1\n" + huge + "\nZKLINE 5,5 6,6\n", "line 3 "},
        {"inside a prompt", "ZKLINE\n" + huge + "\n", "line 3 "},
        {"the last line without a line break", "ZKLINE 0,0 1,1\nZKLINE 2,2 3,3\n" + huge, "line 4 "},
    };
    for (const Case& c : cases) {
        TempDir t;
        writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n" + c.input);
        std::string out;
        EXPECT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("out.dxf") + "'", out), 1) << c.what;
        EXPECT_NE(out.find(std::string("cadhost: ") + c.refused + "of the input is longer than 1 MB"), std::string::npos)
            << c.what << ": " << out.substr(0, 2000);
        EXPECT_LT(out.size(), 64u * 1024) << c.what;
        EXPECT_NE(access(t.file("out.dxf").c_str(), F_OK), 0) << c.what;
    }
}

TEST(Cadhost, APrintRunTakesThePrintDialogsAnswerFromTheHostsInput) {
    TempDir t;
    std::string pdf = t.file("pages.pdf"), never = t.file("never.pdf");
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_PRINT_PLUGIN + "\n"
                                 "ZKPRINT\n" + pdf + "\n"
                                 "ZKPRINT\ncancel\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "'", out), 0) << out;
    EXPECT_NE(out.find("[print] Print"), std::string::npos) << out;
    size_t printed = out.find("Printed."), nothing = out.find("Nothing printed.");
    EXPECT_NE(printed, std::string::npos) << out;
    EXPECT_NE(nothing, std::string::npos) << out;
    EXPECT_LT(printed, nothing);
    std::string info, text;
    run("pdfinfo '" + pdf + "'", info);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    run("pdftotext '" + pdf + "' -", text);
    size_t a = text.find("Plug-in page 1"), b = text.find("Plug-in page 2");
    EXPECT_NE(a, std::string::npos) << text;
    EXPECT_NE(b, std::string::npos) << text;
    EXPECT_LT(a, b);
    // the cancelled run wrote nothing: only the one file is there
    int files = 0;
    std::string ls;
    run("ls -A '" + t.path + "'", ls);
    for (char c : ls) files += c == '\n';
    EXPECT_EQ(2, files) << ls;  // run.scr and pages.pdf
}

TEST(Cadhost, ScriptLoadsPluginDrawsALineAndSavesAValidDxf) {
    TempDir t;
    std::string script = t.file("run.scr"), dxf = t.file("out.dxf");
    writeText(script, std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                      "zkline\n"
                      "0,0\n"
                      "@10,5\n"
                      "\n"            // repeats ZKLINE
                      "1,1,1 2,2,2\n"
                      "ZKASK\n"
                      "yes\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + script + "' --save '" + dxf + "'", out), 0) << out;
    EXPECT_NE(out.find("Answer: yes"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("drawn by ") + ZK_LINE_PLUGIN), std::string::npos) << out;
    std::string py =
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "a = doc.audit()\n"
        "print('errors', len(a.errors))\n"
        "for e in doc.modelspace().query('LINE'):\n"
        "    print('line %g,%g,%g %g,%g,%g' % (tuple(e.dxf.start) + tuple(e.dxf.end)))\n";
    writeText(t.file("check.py"), py);
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("check.py") + "' '" + dxf + "'", out), 0) << out;
    EXPECT_NE(out.find("errors 0"), std::string::npos) << out;
    EXPECT_NE(out.find("line 0,0,0 10,5,0"), std::string::npos) << out;
    EXPECT_NE(out.find("line 1,1,1 2,2,2"), std::string::npos) << out;
}

// A quoted blank left over at the "Command:" prompt (the script workbench
// ends what it hands over with one) is an Enter that runs nothing: no error,
// no repeated command; a quoted command name runs as the name.
TEST(Cadhost, AQuotedBlankAtTheCommandPromptRunsNothing) {
    TempDir t;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                                 "ZKLINE 0,0 10,5 \" \"\n"
                                 "\"  \"\n"
                                 "\"zkline\" 1,1 2,2 \" \" \"\"\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("out.dxf") + "'", out), 0) << out;
    EXPECT_EQ(out.find("Unknown command"), std::string::npos) << out;
    size_t drawn = 0;
    for (size_t at = out.find("From point: "); at != std::string::npos; at = out.find("From point: ", at + 1)) ++drawn;
    EXPECT_EQ(drawn, 2u) << out;
    EXPECT_NE(out.find("To point: 2,2"), std::string::npos) << out;
}

// A script that faults fails its command like any failed command: the host
// prints the run's error with the script's line and ends normally with code 1;
// a good script in the same session draws.
TEST(Cadhost, AFaultingScriptFailsItsCommandNotTheHost) {
    TempDir t;
    std::string cmd = "mkdir -p '" + t.file("root/Support/Script") + "' && cp '" ZK_SCRIPT_PRELUDE "' '" +
                      t.file("root/Support/Script/script.cxx") + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    setenv("ZK_SCRIPT_ROOT", t.file("root").c_str(), 1);
    writeText(t.file("good.txt"), "line(point(0, 0), point(3, 4));\n");
    writeText(t.file("bad.txt"), "line(point(0, 0), point(9, 9));\nint* p = 0;\n*p = 1;\n");
    std::string head = std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nARXLOAD " + ZK_SCRIPT_PLUGIN + "\nZKLINE 0,0 1,0\n";

    std::string out;
    writeText(t.file("good.scr"), head + "ZKSCRIPT " + t.file("good.txt") + "\n");
    ASSERT_EQ(cadhost("--script '" + t.file("good.scr") + "' --save '" + t.file("good.dxf") + "'", out), 0) << out;
    EXPECT_NE(out.find("The script ran."), std::string::npos) << out;
    std::string check = ezdxfLines(t.file("good.dxf"));
    EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
    EXPECT_NE(check.find("line 0,0,0 3,4,0"), std::string::npos) << check;

    writeText(t.file("bad.scr"), head + "ZKSCRIPT " + t.file("bad.txt") + "\nZKLINE 5,5 6,6\n");
    int status = system(("'" ZK_CADHOST_EXE "' --script '" + t.file("bad.scr") + "' --save '" + t.file("bad.dxf") + "' >'" +
                         t.file("bad.log") + "' 2>&1").c_str());
    out = readText(t.file("bad.log"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("Command ZKSCRIPT failed: Error: segmentation violation FILE:(text) LINE:3"), std::string::npos) << out;
    // The line drawn before the script is still there; the script's own is not.
    EXPECT_NE(out.find("The drawing keeps its 1 entities."), std::string::npos) << out;
    EXPECT_NE(access(t.file("bad.dxf").c_str(), F_OK), 0);
    unsetenv("ZK_SCRIPT_ROOT");
}

// Relative names given to the host mean the folder it was started in, even
// when a plug-in has made another folder the current one before the end.
TEST(Cadhost, RelativePathsMeanTheStartingFolderWhateverAPlugInDoes) {
    TempDir t, elsewhere;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKCHDIR " + elsewhere.path +
                                     "\nZKLINE 0,0 10,5\n");
    int status = system(("cd '" + t.path + "' && '" ZK_CADHOST_EXE "' --script run.scr --save rel.dxf --save rel.svg >'" +
                         t.file("run.log") + "' 2>&1").c_str());
    std::string out = readText(t.file("run.log"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Now in " + elsewhere.path), std::string::npos) << out;
    EXPECT_EQ(access(t.file("rel.dxf").c_str(), F_OK), 0) << out;
    EXPECT_EQ(access(t.file("rel.svg").c_str(), F_OK), 0) << out;
    EXPECT_NE(access(elsewhere.file("rel.dxf").c_str(), F_OK), 0);
    // Opened from the starting folder, a drawing is not taken for a new one.
    writeText(t.file("more.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKCHDIR " + elsewhere.path +
                                      "\nZKLINE 1,1 2,2\n");
    status = system(("cd '" + t.path + "' && '" ZK_CADHOST_EXE "' --drawing rel.dxf --script more.scr --save rel.dxf >'" +
                     t.file("more.log") + "' 2>&1").c_str());
    out = readText(t.file("more.log"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.find("new drawing"), std::string::npos) << out;
    const std::string check = ezdxfLines(t.file("rel.dxf"));
    EXPECT_NE(check.find("line 0,0,0 10,5,0"), std::string::npos) << check;
    EXPECT_NE(check.find("line 1,1,0 2,2,0"), std::string::npos) << check;
    EXPECT_NE(access(elsewhere.file("rel.dxf").c_str(), F_OK), 0);
}

TEST(Cadhost, OpensADrawingAndAddsToIt) {
    TempDir t;
    std::string first = t.file("a.dxf"), second = t.file("b.dxf");
    std::string out;
    writeText(t.file("1.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 1,0\n");
    ASSERT_EQ(cadhost("--script '" + t.file("1.scr") + "' --save '" + first + "'", out), 0) << out;
    writeText(t.file("2.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 0,1\n");
    ASSERT_EQ(cadhost("--drawing '" + first + "' --save '" + second + "' < '" + t.file("2.scr") + "'", out), 0) << out;
    std::string dxf = readText(second);
    size_t n = 0;
    for (size_t p = dxf.find("\nLINE"); p != std::string::npos; p = dxf.find("\nLINE", p + 1)) ++n;
    EXPECT_EQ(n, 2u);
}

// CLOSE and CLOSEALL ask whether to save only a drawing changed since it was
// read, made or saved; an unchanged one closes without the question.
TEST(Cadhost, ClosingAsksToSaveOnlyDrawingsChangedSinceTheirLastSave) {
    // the drawing's question, in the language of its buttons
    const std::string kQuestion = "是否将改动保存到 ";
    struct Case {
        const char* input;
        size_t questions;
    } cases[] = {
        {"ZKLINE 0,0 10,5\nQSAVE\nCLOSEALL\n", 0},
        {"ZKLINE 0,0 10,5\nQSAVE\nCLOSE\n", 0},
        {"ZKLINE 0,0 10,5\nQSAVE\nZKLINE 1,1 2,2\nCLOSEALL\nno\n", 1},
        {"CLOSEALL\n", 0},
        // two drawings, the new one changed: one question, for it
        {"QSAVE\nNEW\nZKLINE 1,1 2,2\nCLOSEALL\nno\n", 1},
    };
    for (const Case& c : cases) {
        TempDir t;
        writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n" + c.input);
        std::string out;
        EXPECT_EQ(cadhost("--drawing '" + t.file("d.dxf") + "' --script '" + t.file("run.scr") + "'", out), 0)
            << c.input << out;
        size_t n = 0;
        for (size_t p = out.find(kQuestion); p != std::string::npos; p = out.find(kQuestion, p + 1)) ++n;
        EXPECT_EQ(n, c.questions) << c.input << out;
    }
    // what was saved stays
    TempDir t;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 10,5\nQSAVE\nCLOSEALL\n");
    std::string out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("d.dxf") + "' --script '" + t.file("run.scr") + "'", out), 0) << out;
    EXPECT_NE(ezdxfLines(t.file("d.dxf")).find("line 0,0,0 10,5,0"), std::string::npos);
}

// As the desktop's file types start it: the drawing given alone, after the profile switch.
TEST(Cadhost, ADrawingGivenAloneIsOpenedAsWithDrawing) {
    TempDir t;
    std::string out;
    writeText(t.file("1.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 1,0\n");
    ASSERT_EQ(cadhost("--script '" + t.file("1.scr") + "' --save '" + t.file("plan 1.dwg.dxf") + "'", out), 0) << out;
    ASSERT_EQ(rename(t.file("plan 1.dwg.dxf").c_str(), t.file("plan 1.dwg").c_str()), 0);
    ASSERT_EQ(cadhost("/p '' '" + t.file("plan 1.dwg") + "' --save '" + t.file("again.dxf") + "' < /dev/null", out), 0) << out;
    EXPECT_NE(readText(t.file("again.dxf")).find("\nLINE"), std::string::npos);
    struct Case {
        const char* args;
        const char* message;
    } refused[] = {{"/nologo", "unknown argument /nologo"},
                   {"'/tmp/a b.dwg' '/tmp/c.dwg'", "a second drawing /tmp/c.dwg"},
                   {"a.dwg --drawing b.dwg", "--drawing is given twice"}};
    for (const Case& c : refused) {
        EXPECT_EQ(cadhost(std::string(c.args) + " < /dev/null", out), 2) << c.args;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(Cadhost, OpensADrawingOfAnotherProgramAndSaysWhatItRepaired) {
    TempDir t;
    // An early ENDSEC in the header, a text style named where its handle belongs, no BLOCKS section.
    writeText(t.file("other.dxf"),
              "999\nanother program\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
              "  9\n$INSUNITS\n 70\n4\n  0\nENDSEC\n"
              "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nSTYLE\n  0\nSTYLE\n  5\n11\n  2\nStandard\n 70\n0\n  0\nENDTAB\n"
              "  0\nTABLE\n  2\nDIMSTYLE\n  0\nDIMSTYLE\n105\n30\n  2\nStandard\n 70\n0\n340\nStandard\n  0\nENDTAB\n  0\nENDSEC\n"
              "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n");
    std::string out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("other.dxf") + "' --save '" + t.file("saved.dxf") + "' < /dev/null", out), 0) << out;
    EXPECT_NE(out.find("other.dxf: read with 3 repairs: "), std::string::npos) << out;
    EXPECT_NE(out.find("1 header continued after its ENDSEC"), std::string::npos) << out;
    EXPECT_NE(out.find("1 text style name in DIMSTYLE"), std::string::npos) << out;
    EXPECT_NE(out.find("1 missing BLOCKS section"), std::string::npos) << out;
    std::string check = ezdxfLines(t.file("saved.dxf"));
    EXPECT_NE(check.find("errors 0\nline 0,0,0 1,1,0"), std::string::npos) << check;
    // The saved drawing needs no repairs.
    ASSERT_EQ(cadhost("--drawing '" + t.file("saved.dxf") + "' < /dev/null", out), 0) << out;
    EXPECT_EQ(out.find("repair"), std::string::npos) << out;
}

TEST(Cadhost, DimensionTextsStayWhereTheyWereWhenADrawingIsSavedWithoutEdits) {
    TempDir t;
    // Radius and diameter texts outside their circles (placed by the user and by ezdxf's own rule),
    // attachment points other than the middle, and the other kinds beside them.
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010', setup=True)\n"
              "msp = doc.modelspace()\n"
              "msp.add_circle((0, 0), 5)\n"
              "msp.add_radius_dim(center=(0, 0), radius=5, angle=30, location=(9, 6), dimstyle='EZ_RADIUS').render()\n"
              "msp.add_radius_dim(center=(0, 0), radius=5, angle=150, dimstyle='EZ_RADIUS').render()\n"
              "d = msp.add_diameter_dim(center=(20, 0), radius=4, angle=60, location=(28, 9), dimstyle='EZ_RADIUS')\n"
              "d.render()\n"
              "d.dimension.dxf.attachment_point = 7\n"
              "msp.add_diameter_dim(center=(20, 0), radius=4, angle=-20, dimstyle='EZ_RADIUS').render()\n"
              "d = msp.add_linear_dim(base=(0, -8), p1=(0, -5), p2=(10, -5), location=(14.25, -10.125))\n"
              "d.render()\n"
              "d.dimension.dxf.attachment_point = 3\n"
              "msp.add_aligned_dim(p1=(0, -20), p2=(7, -17), distance=2).render()\n"
              "msp.add_angular_dim_3p(base=(30, 30), center=(25, 25), p1=(30, 25), p2=(25, 30)).render()\n"
              "doc.saveas(sys.argv[1])\n");
    writeText(t.file("compare.py"),
              "import sys, ezdxf\n"
              "def dims(path):\n"
              "    doc = ezdxf.readfile(path)\n"
              "    return doc, {d.dxf.handle: d for d in doc.modelspace().query('DIMENSION')}\n"
              "_, a = dims(sys.argv[1])\n"
              "doc, b = dims(sys.argv[2])\n"
              "print('errors', len(doc.audit().errors))\n"
              "print('dims', len(a), len(b))\n"
              "for h, d in a.items():\n"
              "    e = b.get(h)\n"
              "    if e is None:\n"
              "        print('missing', h)\n"
              "        continue\n"
              "    if d.dxf.text_midpoint.distance(e.dxf.text_midpoint) > 1e-9:\n"
              "        print('moved', h, d.dxf.text_midpoint, e.dxf.text_midpoint)\n"
              "    if d.dxf.get('attachment_point') != e.dxf.get('attachment_point'):\n"
              "        print('attachment', h, d.dxf.get('attachment_point'), e.dxf.get('attachment_point'))\n"
              "    if d.dxf.dimtype != e.dxf.dimtype or d.dxf.geometry != e.dxf.geometry:\n"
              "        print('kind', h, d.dxf.dimtype, e.dxf.dimtype, d.dxf.geometry, e.dxf.geometry)\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    writeText(t.file("line.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 40,0 50,0\n");
    // Saved as opened, and after a command that leaves the dimensions alone; then saved once more.
    for (const char* input : {"/dev/null", "line.scr"}) {
        std::string in = std::string(input)[0] == '/' ? input : t.file(input);
        ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.dxf") + "' < '" + in + "'", out), 0) << out;
        ASSERT_EQ(cadhost("--drawing '" + t.file("out.dxf") + "' --save '" + t.file("again.dxf") + "' < /dev/null", out), 0) << out;
        for (const char* saved : {"out.dxf", "again.dxf"}) {
            ASSERT_EQ(run("/usr/bin/python3 '" + t.file("compare.py") + "' '" + t.file("in.dxf") + "' '" + t.file(saved) + "'", out), 0)
                << out;
            EXPECT_EQ(out, "errors 0\ndims 7 7\n") << input << " " << saved;
        }
    }
}

TEST(Cadhost, AMessageBoxRefusesAnswersThatAreNoneOfItsButtonsAndAsksAgain) {
    TempDir t;
    writeText(t.file("ask.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKASK\nok\nperhaps\nno\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("ask.scr") + "'", out), 0) << out;
    EXPECT_NE(out.find("Keep going? [yes or no]"), std::string::npos) << out;
    EXPECT_NE(out.find("not an answer: ok; answer yes or no"), std::string::npos) << out;
    EXPECT_NE(out.find("not an answer: perhaps; answer yes or no"), std::string::npos) << out;
    EXPECT_NE(out.find("Answer: no"), std::string::npos) << out;
}

TEST(Cadhost, SaveTargetsThatAreNoRegularFileAreRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;   // makes "out.dxf" (and neighbours)
        int code;
        const char* words;
        bool changed;   // whether out.dxf is the new drawing afterwards
    } cases[] = {
        {"a folder", [](const TempDir& t) { mkdir(t.file("out.dxf").c_str(), 0755); }, 2, "cannot save", false},
        {"a FIFO", [](const TempDir& t) { mkfifo(t.file("out.dxf").c_str(), 0644); }, 2, "not a regular file", false},
        {"a link to a folder", [](const TempDir& t) {
             mkdir(t.file("dir").c_str(), 0755);
             (void)!symlink("dir", t.file("out.dxf").c_str());
         }, 2, "not a regular file", false},
        {"a file of mode 0600", [](const TempDir& t) {
             writeText(t.file("out.dxf"), "old");
             chmod(t.file("out.dxf").c_str(), 0600);
         }, 0, "", true},
        {"an executable file", [](const TempDir& t) {
             writeText(t.file("out.dxf"), "old");
             chmod(t.file("out.dxf").c_str(), 0755);
         }, 0, "", true},
        {"an existing .bak", [](const TempDir& t) {
             writeText(t.file("out.dxf"), "old");
             writeText(t.file("out.bak"), "older");
         }, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        c.make(t);
        struct stat before;
        bool existed = lstat(t.file("out.dxf").c_str(), &before) == 0;
        std::string oldText = existed && S_ISREG(before.st_mode) ? readText(t.file("out.dxf")) : "";
        std::string out;
        EXPECT_EQ(c.code, cadhost("--save '" + t.file("out.dxf") + "' < /dev/null", out)) << out;
        if (*c.words) EXPECT_NE(out.find(std::string("cannot save ") + t.file("out.dxf") + ": "), std::string::npos) << out;
        if (*c.words) EXPECT_NE(out.find(c.words), std::string::npos) << out;
        struct stat after;
        ASSERT_EQ(0, lstat(t.file("out.dxf").c_str(), &after));
        EXPECT_EQ(before.st_mode & S_IFMT, after.st_mode & S_IFMT);
        if (!c.changed) {
            EXPECT_NE(0, access(t.file("out.bak").c_str(), F_OK));
            continue;
        }
        EXPECT_NE(readText(t.file("out.dxf")).find("EOF"), std::string::npos);
        // The mode stays, without the executable bits; the old drawing is the .bak.
        EXPECT_EQ(before.st_mode & 0666, after.st_mode & 07777);
        EXPECT_EQ(oldText, readText(t.file("out.bak")));
    }
}

TEST(Cadhost, BadInputsExitTwoNamingTheFileAndTheReason) {
    TempDir t;
    writeText(t.file("good.scr"), "\n");
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("good.scr") + "' --save '" + t.file("good.dxf") + "'", out), 0) << out;
    std::string good = readText(t.file("good.dxf"));
    writeText(t.file("truncated.dxf"), good.substr(0, good.size() / 2));
    writeText(t.file("binary.dxf"), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(64, '\0'));
    writeText(t.file("picture.dxf"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    writeText(t.file("empty.dxf"), "");
    mkdir(t.file("folder.dxf").c_str(), 0755);
    struct Case {
        const char* file;
        const char* option;
        const char* reason;
    } cases[] = {
        {"truncated.dxf", "--drawing", "truncated"},   {"binary.dxf", "--drawing", "binary DXF is not supported"},
        {"picture.dxf", "--drawing", "not a DXF file"}, {"empty.dxf", "--drawing", "empty"},
        {"folder.dxf", "--drawing", "Is a directory"}, {"missing.scr", "--script", "No such file or directory"},
        {"folder.dxf", "--script", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(2, cadhost(std::string(c.option) + " '" + t.file(c.file) + "' < /dev/null", out)) << out;
        EXPECT_NE(out.find(t.file(c.file) + ": "), std::string::npos) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    }
}

TEST(Cadhost, OptionsHelpVersionTwiceAndFormats) {
    std::string out;
    EXPECT_EQ(0, run(std::string("'") + ZK_CADHOST_EXE + "' --help 2>/dev/null", out));
    EXPECT_NE(out.find("usage: cadhost"), std::string::npos) << out;
    EXPECT_NE(out.find("exit codes"), std::string::npos) << out;
    EXPECT_EQ(0, cadhost("--version", out));
    EXPECT_NE(out.find("Zarnek"), std::string::npos) << out;
    EXPECT_EQ(2, cadhost("--script a.scr --script b.scr", out));
    EXPECT_NE(out.find("--script is given twice"), std::string::npos) << out;
    TempDir t;
    writeText(t.file("s.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 1,0\n");
    // An unsupported format is refused before anything runs: nothing is written.
    EXPECT_EQ(2, cadhost("--script '" + t.file("s.scr") + "' --save '" + t.file("o.pdf") + "'", out));
    EXPECT_NE(out.find("unsupported format: .pdf; use .dxf, .svg or .png"), std::string::npos) << out;
    EXPECT_EQ(out.find("Command:"), std::string::npos) << out;
    EXPECT_NE(0, access(t.file("o.pdf").c_str(), F_OK));
    // A new drawing is named; a changed drawing without --save is reported.
    EXPECT_EQ(0, cadhost("--drawing '" + t.file("new.dxf") + "' --script '" + t.file("s.scr") + "'", out)) << out;
    EXPECT_NE(out.find("new drawing: " + t.file("new.dxf")), std::string::npos) << out;
    EXPECT_NE(out.find("drawing not saved: give --save"), std::string::npos) << out;
    EXPECT_NE(0, access(t.file("new.dxf").c_str(), F_OK));
}

TEST(Cadhost, FailuresExitNonZeroWithAMessageAndSaveNothing) {
    struct Case {
        const char* name;
        std::string script;
        int code;
        const char* message;
    } cases[] = {
        {"unknown command", "NOSUCHCMD\n", 1, "Unknown command \"NOSUCHCMD\"."},
        {"input ends in a prompt", std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE\n0,0\n", 1,
         "Input ended inside a prompt of command ZKLINE."},
        {"input ends in a message box", std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKASK\n", 1,
         "input ended inside a dialog or message box"},
        {"plug-in missing", "ARXLOAD /nonexistent/none.so\n", 1, "Unable to load /nonexistent/none.so."},
        {"command of an unloaded plug-in", std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nARXUNLOAD " + ZK_LINE_PLUGIN + "\nZKLINE\n", 1,
         "Unknown command \"ZKLINE\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        writeText(t.file("s.scr"), c.script);
        std::string out;
        EXPECT_EQ(cadhost("--script '" + t.file("s.scr") + "' --save '" + t.file("o.dxf") + "'", out), c.code) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(access(t.file("o.dxf").c_str(), F_OK), 0);
    }
    std::string out;
    // A runaway line is echoed cut short, on one line.
    {
        TempDir t;
        writeText(t.file("long.scr"), std::string(5000, 'X') + "\n");
        EXPECT_EQ(run(std::string("{ '") + ZK_CADHOST_EXE + "' --script '" + t.file("long.scr") + "' >/dev/null; }", out), 1);
        EXPECT_NE(out.find("Unknown command \"" + std::string(200, 'X') + "\u2026\"."), std::string::npos) << out.size();
        EXPECT_EQ(out.find(std::string(201, 'X')), std::string::npos);
    }
    EXPECT_EQ(cadhost("--bogus", out), 2);
    EXPECT_NE(out.find("unknown argument --bogus"), std::string::npos);
    EXPECT_EQ(cadhost("--script /nonexistent/x.scr", out), 2);
    EXPECT_EQ(cadhost("--drawing /nonexistent/dir/x.dxf --save /nonexistent/dir/y.dxf < /dev/null", out), 2);
    EXPECT_NE(out.find("cannot save"), std::string::npos) << out;
}

namespace {
std::wstring g_log;
void sink(const ACHAR* s) { g_log += s; }
}  // namespace

TEST(PluginModules, LoadRunUnloadRemovesItsCommands) {
    std::string so = ZK_LINE_PLUGIN;
    std::wstring path(so.begin(), so.end());
    std::wstring name = path.substr(path.find_last_of(L'/') + 1);
    AcutPrintSink prev = acutSetPrintSink(sink);
    acDocManager->appContextNewDocument(nullptr);
    ASSERT_TRUE(acrxLoadModule(path.c_str(), false));
    EXPECT_TRUE(acrxDynamicLinker->isModuleLoaded(name.c_str()));
    EXPECT_TRUE(acrxLoadModule(path.c_str(), false));   // not loaded twice
    // The same file by its Windows path is the same module.
    EXPECT_TRUE(acrxDynamicLinker->isModuleLoaded(windowsPath(so).c_str()));
    EXPECT_TRUE(acrxLoadModule(windowsPath(so).c_str(), false));
    // The loaded modules by file name, once each.
    int listed = 0;
    resbuf* apps = acedArxLoaded();
    for (resbuf* rb = apps; rb; rb = rb->rbnext)
        if (rb->restype == RTSTR && name == rb->resval.rstring) ++listed;
    acutRelRb(apps);
    EXPECT_EQ(listed, 1);
    ASSERT_NE(acedRegCmds->lookupCmd(L"zkline"), nullptr);

    std::deque<std::wstring> q = {L"ZKLINE", L"3,4", L"@1,1"};
    acedSetInputReader([&q](std::wstring& l) {
        if (q.empty()) return false;
        l = q.front();
        q.pop_front();
        return true;
    });
    EXPECT_EQ(acedRunInput(), 1);
    EXPECT_NE(g_log.find(L"drawn by " + path), std::wstring::npos);
    EXPECT_STREQ(acedGetAppName(), L"");   // outside the command again

    EXPECT_TRUE(acrxUnloadModule(name.c_str()));
    EXPECT_FALSE(acrxDynamicLinker->isModuleLoaded(path.c_str()));
    EXPECT_EQ(acedRegCmds->lookupCmd(L"ZKLINE"), nullptr);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"ZKASK"), nullptr);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"ZKRECOLOR"), nullptr);
    // Typing the command now is an unknown command, not a call into closed code.
    q = {L"ZKLINE"};
    EXPECT_EQ(acedRunInput(), 0);
    acedSetInputReader(nullptr);
    acutSetPrintSink(prev);
    acDocManager->closeAll();
}

TEST(PluginModules, TheCommandStackIsFoundInTheSystemRegistry) {
    // As a plug-in finds it at unload to remove its group.
    AcEdCommandStack* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK));
    ASSERT_EQ(stack, acedRegCmds);
    ASSERT_EQ(stack->addCommand(L"ZK_REGISTRY_TEST", L"ZKREGTEST", L"ZKREGTEST", ACRX_CMD_MODAL, [] {}), Acad::eOk);
    EXPECT_NE(acedRegCmds->lookupCmd(L"ZKREGTEST"), nullptr);
    EXPECT_EQ(AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK))->removeGroup(L"ZK_REGISTRY_TEST"), Acad::eOk);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"ZKREGTEST"), nullptr);
    EXPECT_EQ(AcEdCommandStack::cast(acrxSysRegistry()), nullptr);   // not every object is the stack
}

TEST(PluginModules, ALockedModuleStaysAndKnowsItsNameWhileInitialising) {
    std::string so = ZK_LOCKED_PLUGIN;
    std::wstring path(so.begin(), so.end());
    ASSERT_TRUE(acrxLoadModule(path.c_str(), false));
    void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD);   // the same module, to read its note
    ASSERT_NE(h, nullptr);
    const wchar_t** initName = (const wchar_t**)dlsym(h, "zkInitAppName");
    ASSERT_NE(initName, nullptr);
    EXPECT_EQ(std::wstring(*initName), path);
    dlclose(h);
    EXPECT_TRUE(acrxDynamicLinker->isApplicationLocked(path.c_str()));
    EXPECT_FALSE(acrxUnloadModule(path.c_str()));
    EXPECT_NE(acedRegCmds->lookupCmd(L"ZKLOCKEDLINE"), nullptr);
    // The end of the session takes locked modules too.
    acrxDynamicLinker->unloadAll();
    EXPECT_FALSE(acrxDynamicLinker->isModuleLoaded(path.c_str()));
    EXPECT_EQ(acedRegCmds->lookupCmd(L"ZKLOCKEDLINE"), nullptr);
    EXPECT_NE(acedRegCmds->lookupCmd(L"ARXLOAD"), nullptr);   // the host's own commands stay
}

TEST(Cadhost, InputTypedIntoTheMainWindowRunsAtTheNextIdlePoint) {
    TempDir t;
    std::string dxf = t.file("out.dxf"), out;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                                 "ZKPOST\n"
                                 "9,9\n"              // the command's own prompt: not the queued line
                                 "ZKLINE 0,0 1,1\n");
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + dxf + "'", out), 0) << out;
    EXPECT_NE(out.find("Point 9,9."), std::string::npos) << out;
    std::string check = ezdxfLines(dxf);
    size_t queued = check.find("line 5,5,0 6,6,0"), own = check.find("line 0,0,0 1,1,0");
    ASSERT_NE(queued, std::string::npos) << check;
    ASSERT_NE(own, std::string::npos) << check;
    EXPECT_LT(queued, own) << check;   // before the host's next own line
}

TEST(Cadhost, LoadsTheApplicationsRegisteredToLoadAtStart) {
    std::string so = ZK_LINE_PLUGIN;
    std::string dir = so.substr(0, so.rfind('/'));
    // A Windows path to "zk_line_plugin.arx": the module is found as libzk_line_plugin.so beside it.
    registerApp(HKEY_LOCAL_MACHINE, L"ZarnekCAD", 2, windowsPath(dir) + L"\\zk_line_plugin.arx");
    registerApp(HKEY_LOCAL_MACHINE, L"OnCommandOnly", 4, wide(ZK_LOCKED_PLUGIN));
    registerApp(HKEY_CURRENT_USER, L"Missing", 2, L"C:\\nowhere\\none.arx");
    // The user's key of the same name wins over the machine's: not at start.
    registerApp(HKEY_LOCAL_MACHINE, L"Shadowed", 2, L"C:\\nowhere\\shadowed.arx");
    registerApp(HKEY_CURRENT_USER, L"shadowed", 0, L"C:\\nowhere\\shadowed.arx");
    // A LOADER that is no text is no path.
    {
        HKEY k = nullptr;
        std::wstring path = std::wstring(acrxProductKey()) + L"\\Applications\\Odd";
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
        setRegDword(k, L"LOADCTRLS", 2);
        setRegDword(k, L"LOADER", 7);
        RegCloseKey(k);
    }
    TempDir t;
    std::string dxf = t.file("out.dxf"), out;
    writeText(t.file("a.scr"), "ZKLINE 0,0 3,4\n");
    ASSERT_EQ(cadhost("--script '" + t.file("a.scr") + "' --save '" + dxf + "'", out), 0) << out;
    EXPECT_NE(out.find("Unable to load application Missing from C:\\nowhere\\none.arx."), std::string::npos) << out;
    EXPECT_EQ(out.find("shadowed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Odd"), std::string::npos) << out;
    EXPECT_NE(ezdxfLines(dxf).find("line 0,0,0 3,4,0 256"), std::string::npos);
    // Not marked to load at start: its commands are unknown.
    writeText(t.file("b.scr"), "ZKLOCKEDLINE\n");
    EXPECT_EQ(cadhost("--script '" + t.file("b.scr") + "'", out), 1) << out;
    EXPECT_NE(out.find("Unknown command \"ZKLOCKEDLINE\"."), std::string::npos) << out;
    HKEY k = nullptr;
    std::wstring apps = std::wstring(acrxProductKey()) + L"\\Applications";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        RegDeleteTreeW(k, L"Autodesk");
        RegCloseKey(k);
    }
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        RegDeleteTreeW(k, L"Autodesk");
        RegCloseKey(k);
    }
    writeText(t.file("c.scr"), "ZKLINE\n");
    EXPECT_EQ(cadhost("--script '" + t.file("c.scr") + "'", out), 1) << out;
}

TEST(Cadhost, RendersModelSpaceToSvgAndPng) {
    TempDir t;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\n"
                                 "ZKLINE 0,0 100,50\n"
                                 "ZKLINE 0,50 100,0\n"
                                 "ZKLINE 10,10 20,10\n"
                                 "ZKRECOLOR 5,5 25,15 1\n");   // the third line only
    std::string out;
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("m.SVG") + "'", out), 0) << out;
    std::string svg = readText(t.file("m.SVG"));
    EXPECT_EQ(svg.compare(0, 5, "<?xml"), 0);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    size_t paths = 0;
    for (size_t p = svg.find("<path"); p != std::string::npos; p = svg.find("<path", p + 1)) ++paths;
    EXPECT_EQ(paths, 3u) << svg;
    EXPECT_NE(svg.find("stroke:rgb(100%,0%,0%)"), std::string::npos) << svg;   // colour 1
    EXPECT_NE(svg.find("stroke:rgb(0%,0%,0%)"), std::string::npos) << svg;     // colour 7 on white
    ASSERT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("m.png") + "'", out), 0) << out;
    std::string png = readText(t.file("m.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    auto be32 = [&](size_t at) {
        return ((unsigned)(unsigned char)png[at] << 24) | ((unsigned)(unsigned char)png[at + 1] << 16) |
               ((unsigned)(unsigned char)png[at + 2] << 8) | (unsigned)(unsigned char)png[at + 3];
    };
    // Fitted: the longer side is 1024 plus the margins, the drawing's proportions kept.
    EXPECT_EQ(be32(16), 1056u);
    EXPECT_EQ(be32(20), 544u);
    // A picture that cannot be written fails like a drawing that cannot be saved.
    EXPECT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save /nonexistent/dir/m.png", out), 2);
    EXPECT_NE(out.find("cannot save /nonexistent/dir/m.png"), std::string::npos) << out;
}

// Several --save options: each target is written in the form its extension names.
TEST(Cadhost, SeveralSaveTargetsAreEachWrittenInTheirOwnForm) {
    struct Case {
        const char* name;
        std::vector<std::string> files;   // "-" stands for a target that cannot be written
        int code;
    } cases[] = {
        {"drawing and picture", {"a.dxf", "a.svg"}, 0},
        {"three forms", {"b.png", "b.dxf", "b.svg"}, 0},
        {"two drawings", {"c.dxf", "d.DXF"}, 0},
        {"one of three fails", {"e.svg", "-", "e.png"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 100,50\nZKLINE 0,50 100,0\n");
        std::string args = "--script '" + t.file("run.scr") + "'";
        for (const auto& f : c.files) args += " --save '" + (f == "-" ? std::string("/nonexistent/dir/x.dxf") : t.file(f)) + "'";
        std::string out;
        ASSERT_EQ(cadhost(args, out), c.code) << out;
        if (c.code) EXPECT_NE(out.find("cannot save /nonexistent/dir/x.dxf"), std::string::npos) << out;
        for (const auto& f : c.files) {
            if (f == "-") continue;
            std::string text = readText(t.file(f)), ext = f.substr(f.size() - 4);
            for (auto& ch : ext) ch = (char)tolower((unsigned char)ch);
            if (ext == ".dxf") {
                std::string check = ezdxfLines(t.file(f));
                EXPECT_NE(check.find("errors 0\n"), std::string::npos) << f << check;
                EXPECT_NE(check.find("line 0,0,0 100,50,0"), std::string::npos) << f << check;
                EXPECT_NE(check.find("line 0,50,0 100,0,0"), std::string::npos) << f << check;
            } else if (ext == ".svg") {
                EXPECT_EQ(text.compare(0, 5, "<?xml"), 0) << f;
                size_t paths = 0;
                for (size_t p = text.find("<path"); p != std::string::npos; p = text.find("<path", p + 1)) ++paths;
                EXPECT_EQ(paths, 2u) << f;
            } else {
                EXPECT_EQ(text.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << f;
            }
        }
    }
}

TEST(Cadhost, RendersCurvesFillsAndTextsOfAnOpenedDrawing) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "msp = doc.modelspace()\n"
              "msp.add_circle((0, 0), 10, dxfattribs={'color': 1})\n"
              "msp.add_text('\u7ed8\u56fe', dxfattribs={'height': 4, 'insert': (-10, 20), 'color': 5})\n"
              "h = msp.add_hatch(color=3)\n"
              "h.paths.add_polyline_path([(0, -30), (20, -30), (20, -20)], is_closed=True)\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' < /dev/null", out), 0) << out;
    std::string svg = readText(t.file("out.svg"));
    EXPECT_NE(svg.find("stroke:rgb(100%,0%,0%)"), std::string::npos);   // the circle
    EXPECT_NE(svg.find("fill:rgb(0%,100%,0%)"), std::string::npos);     // the solid hatch
    // The circle is SVG's own, of radius 10 in drawing units.
    EXPECT_NE(svg.find("<circle "), std::string::npos) << svg;
    // The text, as the outlines of its glyphs filled in colour 5: the group
    // of that style's class places them, each a closed path written before.
    size_t style = svg.find("fill:rgb(0%,0%,100%)");
    ASSERT_NE(style, std::string::npos) << svg;
    size_t name = svg.rfind(".s", style);
    ASSERT_NE(name, std::string::npos) << svg;
    const std::string cls = svg.substr(name + 1, svg.find('{', name) - name - 1);
    size_t text = svg.find("<g class=\"" + cls + "\">");
    ASSERT_NE(text, std::string::npos) << cls << svg;
    int glyphs = 0;
    for (size_t use = svg.find("<use xlink:href=\"#", text); use < svg.find("</g>", text); use = svg.find("<use xlink:href=\"#", use + 1)) {
        ++glyphs;
        const size_t id = use + strlen("<use xlink:href=\"#");
        const size_t outline = svg.find("<path id=\"" + svg.substr(id, svg.find('"', id) - id) + "\" d=\"M");
        ASSERT_LT(outline, text) << svg;
        EXPECT_LT(svg.find("Z", outline), svg.find("/>", outline)) << svg;
    }
    EXPECT_EQ(2, glyphs) << svg;
}

namespace {
// Whether the picture has a drawn (non-white) pixel within `r` pixels of (x, y).
bool inked(cairo_surface_t* png, double x, double y, int r) {
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png), stride = cairo_image_surface_get_stride(png);
    const unsigned char* d = cairo_image_surface_get_data(png);
    for (int j = (int)y - r; j <= (int)y + r; ++j)
        for (int i = (int)x - r; i <= (int)x + r; ++i) {
            if (i < 0 || j < 0 || i >= w || j >= h) continue;
            uint32_t px = *(const uint32_t*)(d + j * stride + i * 4);
            if ((px & 0xFFFFFF) != 0xFFFFFF) return true;
        }
    return false;
}
}  // namespace

TEST(Cadhost, PicturesDrawFacesLeadersMultilinesMeshesAndConstructionLines) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "from ezdxf.math import Vec2\n"
              "from ezdxf.render import mleader\n"
              "doc = ezdxf.new('R2010')\n"
              "msp = doc.modelspace()\n"
              "msp.add_point((0, 0)); msp.add_point((100, 100))\n"
              "msp.add_3dface([(10, 10), (30, 10), (30, 30), (10, 30)], dxfattribs={'color': 1})\n"
              "msp.add_leader([(40, 10), (60, 20)], dxfattribs={'color': 2})\n"
              "ml = msp.add_multileader_mtext('Standard', dxfattribs={'color': 3})\n"
              "ml.set_content('Note')\n"
              "ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(70, 10)])\n"
              "ml.build(insert=Vec2(85, 25))\n"
              "msp.add_mline([(10, 50), (30, 50), (30, 70)], dxfattribs={'color': 4})\n"
              "mesh = msp.add_mesh(dxfattribs={'color': 5})\n"
              "with mesh.edit_data() as md:\n"
              "    md.vertices = [(60, 60, 0), (70, 60, 0), (70, 70, 0), (60, 70, 0)]\n"
              "    md.faces = [(0, 1, 2, 3)]\n"
              "msp.add_xline((50, 40), (1, 0), dxfattribs={'color': 6})\n"
              "msp.add_ray((50, 90), (1, 0), dxfattribs={'color': 8})\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    // Two entities no class here draws, added by hand.
    std::string dxf = readText(t.file("in.dxf"));
    std::string proxy = "  0\nACAD_PROXY_ENTITY\n  5\nFFF1\n100\nAcDbEntity\n  8\n0\n100\nAcDbProxyEntity\n 90\n498\n";
    size_t at = dxf.find("  0\nENDSEC", dxf.find("ENTITIES"));
    dxf.insert(at, proxy + std::string(proxy).replace(proxy.find("FFF1"), 4, "FFF2"));
    writeText(t.file("in.dxf"), dxf);
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.png") + "' < /dev/null", out), 0) << out;
    EXPECT_NE(out.find("not drawn: 2 PROXY entities"), std::string::npos) << out;
    cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("out.png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png));
    ASSERT_EQ(CAIRO_FORMAT_RGB24, cairo_image_surface_get_format(png));
    cairo_surface_flush(png);
    // The drawing spans 0..100 both ways: 1024 pixels and a margin of 16.
    auto px = [](double x) { return 16 + x * 10.24; };
    auto py = [](double y) { return 16 + (100 - y) * 10.24; };
    struct Probe {
        const char* what;
        double x, y;
        bool ink;
    } probes[] = {
        {"3DFACE edge", 20, 10, true},        {"3DFACE inside (not filled)", 20, 20, false},
        {"LEADER line", 50, 15, true},        {"MULTILEADER arrow tip", 70, 10, true},
        {"MLINE element", 20, 50, true},      {"MLINE second leg", 30, 60, true},
        {"MESH edge", 65, 60, true},          {"MESH inside", 65, 65, false},
        {"XLINE left end", 1, 40, true},      {"XLINE right end", 99, 40, true},
        {"RAY beyond its base", 95, 90, true}, {"RAY behind its base", 10, 90, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(p.ink, inked(png, px(p.x), py(p.y), 6)) << p.what;
    cairo_surface_destroy(png);

    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' < /dev/null", out), 0) << out;
    std::string svg = readText(t.file("out.svg"));
    for (const char* colour : {"rgb(100%,0%,0%)", "rgb(100%,100%,0%)", "rgb(0%,100%,0%)", "rgb(0%,100%,100%)", "rgb(0%,0%,100%)",
                               "rgb(100%,0%,100%)", "rgb(50%,50%,50%)"})
        EXPECT_NE(svg.find(std::string("stroke:") + colour), std::string::npos) << colour;
    EXPECT_NE(svg.find("fill:rgb(100%,100%,0%)"), std::string::npos);   // the leader's arrowhead
}

namespace {
// Pixels of the picture mostly of one colour: 0 red, 1 green.
int tinted(cairo_surface_t* png, int which) {
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png), stride = cairo_image_surface_get_stride(png);
    const unsigned char* d = cairo_image_surface_get_data(png);
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint32_t px = *(const uint32_t*)(d + j * stride + i * 4);
            int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
            if (which == 0 ? (r > 150 && g < 100 && b < 100) : (g > 150 && r < 100 && b < 100)) ++n;
        }
    return n;
}
}  // namespace

TEST(Cadhost, OrdinateAndArcLengthDimensionsAreDrawnInBothPictures) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "msp = doc.modelspace()\n"
              "msp.add_point((0, 0)); msp.add_point((100, 100))\n"
              "d = msp.add_ordinate_x_dim(feature_location=(30, 20), offset=(0, 40), origin=(0, 0), dxfattribs={'color': 1})\n"
              "d.render()\n"
              "a = msp.add_arc_dim_3p(base=(70 + 25 * 0.7071067811865476, 30 + 25 * 0.7071067811865476), p1=(90, 30),\n"
              "                       p2=(70, 50), center=(70, 30), dxfattribs={'color': 3})\n"
              "a.render()\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.png") + "' --save '" + t.file("out.svg") +
                          "' < /dev/null",
                      out),
              0)
        << out;
    EXPECT_EQ(out.find("not drawn"), std::string::npos) << out;
    cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("out.png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png));
    cairo_surface_flush(png);
    // The drawing spans 0..100 both ways: 1024 pixels and a margin of 16.
    auto px = [](double x) { return 16 + x * 10.24; };
    auto py = [](double y) { return 16 + (100 - y) * 10.24; };
    struct Probe {
        const char* what;
        double x, y;
        bool ink;
    } probes[] = {
        {"ordinate leader", 30, 40, true},
        {"between the feature and the axis", 30, 10, false},
        {"dimension arc at its middle", 70 + 25 * 0.7071067811865476, 30 + 25 * 0.7071067811865476, true},
        {"extension line of the arc's first end", 92, 30, true},
        {"inside the measured arc", 78, 38, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(p.ink, inked(png, px(p.x), py(p.y), 5)) << p.what;
    EXPECT_GT(tinted(png, 0), 50);
    EXPECT_GT(tinted(png, 1), 50);
    cairo_surface_destroy(png);
    // the SVG as another program draws it shows both in their colours
    ASSERT_EQ(run("rsvg-convert -w 800 -h 800 -b white -o '" + t.file("svg.png") + "' '" + t.file("out.svg") + "'", out), 0) << out;
    cairo_surface_t* drawn = cairo_image_surface_create_from_png(t.file("svg.png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(drawn));
    cairo_surface_flush(drawn);
    EXPECT_GT(tinted(drawn, 0), 20);
    EXPECT_GT(tinted(drawn, 1), 20);
    cairo_surface_destroy(drawn);
}

namespace {
std::string err(const AcAxApplication& app) { return narrow(app.lastError()); }
// A host a test started ends with the test, even when the test stops early.
struct HostGuard {
    explicit HostGuard(const AcAxApplication& a) : app(a) {}
    ~HostGuard() {
        pid_t pid = app.startedPid();
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    const AcAxApplication& app;
};
}  // namespace

TEST(CadhostAutomation, AnotherProcessDrivesTheHostUntilItQuits) {
    TempDir t;
    std::string dxf = t.file("auto.dxf");
    AcAxApplication app;
    HostGuard guard(app);
    ASSERT_EQ(app.attach(), 0);   // nobody listens yet
    ASSERT_EQ(app.start(ZK_CADHOST_EXE, {"--save", dxf}), 1) << err(app);
    pid_t pid = app.startedPid();
    ASSERT_GT(pid, 0);
    bool visible = true;
    ASSERT_EQ(app.getVisible(visible), 1) << err(app);
    EXPECT_FALSE(visible);
    EXPECT_EQ(app.setVisible(true), 1);
    long count = 0;
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(count, 1);
    std::wstring name;
    EXPECT_EQ(app.activeDocument(name), 1);
    EXPECT_EQ(name, L"Drawing1.dwg");
    EXPECT_EQ(app.setWindowState(3), 1);
    int state = 0;
    EXPECT_EQ(app.getWindowState(state), 1);
    EXPECT_EQ(state, 3);

    // A second host for the same user is refused while this one runs.
    std::string out;
    EXPECT_EQ(cadhost("--listen < /dev/null", out), 2);
    EXPECT_NE(out.find("Another CAD host is listening"), std::string::npos) << out;
    // Another client finds the running host instead of starting one.
    AcAxApplication other;
    ASSERT_EQ(other.findOrStart(ZK_CADHOST_EXE), 1) << err(other);
    EXPECT_EQ(other.startedPid(), 0);

    EXPECT_EQ(app.sendCommand(L"ARXLOAD " + wide(ZK_LINE_PLUGIN) + L"\n"), 1);
    // The second point comes with a later call while the command waits in its prompt.
    EXPECT_EQ(other.sendCommand(L"ZKLINE 0,0 "), 1);
    EXPECT_EQ(app.getVisible(visible), 1);   // served while the command waits
    EXPECT_EQ(other.sendCommand(L"7,3 "), 1);
    EXPECT_EQ(app.sendCommand(L"ZKRECOLOR -1,-1 8,8 2\n"), 1);
    EXPECT_EQ(app.quit(), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string check = ezdxfLines(dxf);
    EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
    EXPECT_NE(check.find("line 0,0,0 7,3,0 2"), std::string::npos) << check;
    // The socket went with the host.
    EXPECT_NE(access(acAxSocketPath().c_str(), F_OK), 0);
    EXPECT_EQ(other.getVisible(visible), 0);
}

// Another user made the host's private folder in advance, open to everyone,
// and the user has neither a runtime folder nor a home cache: each host says
// so and works in a folder of its own process (no other name in the shared
// folder is tried: anyone may have made it first), and a lock in the user's
// home still refuses the second host; nothing of theirs stays in the shared
// folder.
TEST(CadhostAutomation, ASquattedPrivateFolderKeepsOneHostPerUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir t;
    chmod(t.path.c_str(), 01777);
    const std::string name = "zk-" + std::to_string(getuid());
    struct passwd* pw = getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    const uid_t nobody = pw->pw_uid;
    const gid_t nobodyGroup = pw->pw_gid;
    pid_t squatter = fork();
    if (squatter == 0) {
        if (setgid(nobodyGroup) != 0 || setuid(nobody) != 0) _exit(2);
        const std::string d = t.file(name);
        _exit(mkdir(d.c_str(), 0777) == 0 && chmod(d.c_str(), 0777) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(squatter, &status, 0), squatter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A home of the user's own whose cache folder is not the user's.
    const std::string home = t.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/.cache").c_str(), 0700), 0);
    ASSERT_EQ(chown((home + "/.cache").c_str(), nobody, nobodyGroup), 0);

    const std::string env = "env -u XDG_RUNTIME_DIR TMPDIR='" + t.path + "' HOME='" + home + "' ";
    const std::string firstLog = t.file("first.txt");
    const pid_t parent = getpid();
    pid_t first = fork();
    if (first == 0) {
        ZkEndWithParent(parent);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", t.path.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        int in = open("/dev/null", O_RDONLY), out = open(firstLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl(ZK_CADHOST_EXE, ZK_CADHOST_EXE, "--listen", (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(first, 0);
    // The first host's socket, in the folder of its process that it names
    // (a loaded machine may take a while to start the host; the second must
    // come after it). Seen on a heavily loaded machine only: the first host
    // found the lock taken by another host of the same folders and stopped;
    // nothing is then left to refuse the second (the lock itself is pinned
    // by TempPath.OneListenerPerUserEvenInFoldersOfOneProcess).
    std::string socket;
    bool refused = false;
    for (int i = 0; i < 2400 && socket.empty() && !refused; ++i) {
        const std::string log = readText(firstLog);
        refused = log.find("Another CAD host") != std::string::npos;
        const size_t at = log.find("using " + t.file(name + "-"));
        if (at != std::string::npos) {
            const std::string dir = log.substr(at + 6, log.find(' ', at + 6) - at - 6);
            if (access((dir + "/zarnek-cadhost.sock").c_str(), F_OK) == 0) socket = dir + "/zarnek-cadhost.sock";
        }
        if (socket.empty() && !refused) usleep(50 * 1000);
    }
    if (refused) {
        waitpid(first, &status, 0);
        GTEST_SKIP() << "the first host found another one listening: " << readText(firstLog);
    }
    if (socket.empty()) {
        kill(first, SIGTERM);
        waitpid(first, &status, 0);
        FAIL() << "the first host never listened: " << readText(firstLog);
    }

    std::string out;
    EXPECT_EQ(run(env + "timeout 150 '" + ZK_CADHOST_EXE + "' --listen < /dev/null", out), 2) << readText(firstLog);
    EXPECT_NE(out.find("Another CAD host of this user is listening"), std::string::npos) << out;
    EXPECT_NE(out.find(t.file(name) + " belongs to user " + std::to_string(nobody)), std::string::npos) << out;

    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_NE(readText(firstLog).find("for this process only"), std::string::npos) << readText(firstLog);
    // The squatted folder got nothing; no folder of one process stayed.
    std::string listing;
    run("ls -A '" + t.path + "' '" + t.file(name) + "'", listing);
    EXPECT_EQ(listing.find(name + "-"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("zarnek"), std::string::npos) << listing;
}

TEST(CadhostAutomation, AFailedCommandLeavesTheHostServingButFailsTheRun) {
    TempDir t;
    std::string dxf = t.file("auto.dxf");
    AcAxApplication app;
    HostGuard guard(app);
    // No program named: the cadhost staged beside the library.
    ASSERT_EQ(app.start(std::string(), {"--save", dxf}), 1) << err(app);
    EXPECT_EQ(app.sendCommand(L"NOSUCHCMD\n"), 1);
    long count = 0;
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(app.documentsAdd(L"/nonexistent/x.dwt"), 0);
    EXPECT_EQ(app.lastError(), L"Template not found: /nonexistent/x.dwt");
    std::wstring name;
    EXPECT_EQ(app.documentsAdd(L"acadiso.dwt", &name), 1);
    EXPECT_EQ(name, L"Drawing2.dwg");
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(app.quit(), 1);
    int status = 0;
    ASSERT_EQ(waitpid(app.startedPid(), &status, 0), app.startedPid());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(access(dxf.c_str(), F_OK), 0);   // a failed run saves nothing
}

TEST(CadhostAutomation, StartFailsCleanlyWhenTheHostCannotRun) {
    AcAxApplication app;
    EXPECT_EQ(app.start("/nonexistent/cadhost", {}, 2000), 0);
    EXPECT_FALSE(app.isAttached());
    EXPECT_FALSE(app.lastError().empty());
    // A host that ends at once (bad arguments) is noticed without waiting the whole time.
    EXPECT_EQ(app.start(ZK_CADHOST_EXE, {"--bogus"}, 10000), 0);
    EXPECT_NE(err(app).find("ended before it answered"), std::string::npos) << err(app);
    // One that never answers is ended when the time is up.
    TempDir t;
    writeText(t.file("mute"), "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30\n");
    chmod(t.file("mute").c_str(), 0700);
    EXPECT_EQ(app.start(t.file("mute"), {}, 500), 0);
    EXPECT_NE(err(app).find("did not answer in time"), std::string::npos) << err(app);
    EXPECT_EQ(app.startedPid(), 0);
    pid_t mute = (pid_t)atoi(readText(t.file("pid")).c_str());
    ASSERT_GT(mute, 0);
    EXPECT_NE(kill(mute, 0), 0);   // gone and reaped
}

namespace {
// A host the test started ends with the test, even when the test stops early.
struct Reap {
    pid_t pid;
    ~Reap() {
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
size_t countOf(const std::string& s, const std::string& text) {
    size_t n = 0;
    for (size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
    return n;
}
// Reads fd until text appears times times in what was read (or 10 s pass).
bool readUntil(int fd, std::string& got, const std::string& text, size_t times = 1) {
    for (int i = 0; i < 1000 && countOf(got, text) < times; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    return countOf(got, text) >= times;
}
}  // namespace

TEST(CadhostAutomation, SentTextWaitsWhileACommandOfTheHostsOwnInputPrompts) {
    TempDir t;
    std::string dxf = t.file("out.dxf");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string exe = ZK_CADHOST_EXE;
    char* argv[] = {(char*)exe.c_str(), (char*)"--listen", (char*)"--save", (char*)dxf.c_str(), nullptr};
    pid_t pid = 0;
    extern char** environ;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    Reap reap{pid};

    std::string log;
    std::string first = std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0\n";
    ASSERT_EQ(write(in[1], first.data(), first.size()), (ssize_t)first.size());
    ASSERT_TRUE(readUntil(out[0], log, "To point: ")) << log;
    AcAxApplication app;
    for (int i = 0; i < 200 && !app.attach(); ++i) usleep(20000);
    ASSERT_TRUE(app.isAttached()) << err(app);
    EXPECT_EQ(app.sendCommand(L"ZKLINE 5,5 6,6\n"), 1);
    bool visible = true;
    EXPECT_EQ(app.getVisible(visible), 1);   // served while the prompt waits; the text stays queued
    ASSERT_EQ(write(in[1], "1,1\n", 4), 4);
    ASSERT_TRUE(readUntil(out[0], log, " drawn by ", 2)) << log;   // the queued command ran at the idle point
    close(in[1]);
    EXPECT_EQ(app.quit(), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    close(out[0]);
    std::string check = ezdxfLines(dxf);
    size_t own = check.find("line 0,0,0 1,1,0"), queued = check.find("line 5,5,0 6,6,0");
    ASSERT_NE(own, std::string::npos) << check << log;
    ASSERT_NE(queued, std::string::npos) << check << log;
    EXPECT_LT(own, queued) << check;
}

// Starts the host with these arguments, its input the pipe whose writing end
// comes back in input, its errors into errFile (its output into outFile):
// its process id, or 0.
pid_t startHostOnPipe(std::vector<std::string> args, const std::string& errFile, int& input,
                      const std::string& outFile = "/dev/null") {
    int in[2];
    if (pipe(in) != 0) return 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), ZK_CADHOST_EXE);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    extern char** environ;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    input = in[1];
    return pid;
}

// A program hands a command over with blanks after its last answer (the
// last blank is the Enter): the blanks left at the end of the line answer
// nothing, so the command does not run again and take the next text sent.
TEST(CadhostAutomation, BlanksAtTheEndOfSentTextRunNoCommandAgain) {
    TempDir t;
    const std::string dxf = t.file("out.dxf");
    int input = -1;
    const pid_t pid = startHostOnPipe({"--listen", "--save", dxf}, t.file("err.txt"), input, t.file("out.txt"));
    ASSERT_GT(pid, 0);
    Reap reap{pid};
    close(input);   // its own input ends: the host waits for text sent to it
    AcAxApplication app;
    for (int i = 0; i < 250 && !app.attach(); ++i) usleep(20000);
    ASSERT_TRUE(app.isAttached()) << err(app);
    EXPECT_EQ(app.sendCommand(L"ARXLOAD " + wide(ZK_LINE_PLUGIN) + L"\n"), 1);
    EXPECT_EQ(app.sendCommand(L"ZKLINE 0,0 7,3  "), 1);
    EXPECT_EQ(app.sendCommand(L"ZKLINE 1,1 2,2   "), 1);
    EXPECT_EQ(app.quit(), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string out = readText(t.file("out.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << readText(t.file("err.txt"));
    EXPECT_EQ(2u, countOf(out, "From point: ")) << out;
    EXPECT_EQ(std::string::npos, out.find("Invalid point")) << out;
    const std::string check = ezdxfLines(dxf);
    EXPECT_NE(check.find("line 0,0,0 7,3,0 "), std::string::npos) << check;
    EXPECT_NE(check.find("line 1,1,0 2,2,0 "), std::string::npos) << check;
}

TEST(Cadhost, SigtermEndsAListeningHostWithoutSavingAndRemovesItsSocket) {
    TempDir t;
    std::string dxf = t.file("out.dxf");
    std::string sock = std::string(getenv("XDG_RUNTIME_DIR")) + "/zarnek-cadhost.sock";
    int in[2] = {-1, -1};
    const pid_t pid = startHostOnPipe({"--listen", "--save", dxf}, t.file("err.txt"), in[1]);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 250 && access(sock.c_str(), F_OK) != 0; ++i) usleep(20000);
    ASSERT_EQ(0, access(sock.c_str(), F_OK));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the host did not end on SIGTERM";
    }
    close(in[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_NE(readText(t.file("err.txt")).find("stopped by SIGTERM"), std::string::npos) << readText(t.file("err.txt"));
    EXPECT_NE(0, access(sock.c_str(), F_OK));
    EXPECT_NE(0, access(dxf.c_str(), F_OK));
}

// Drawings opened from the desktop (a listening start, input not a file,
// nothing to save) while a host runs: a FIFO named as a drawing is refused
// at once and the host goes on answering; a name that does not exist yet is
// made in that host; a host that does not answer (stopped) keeps the start
// waiting only seconds, and the drawing opens in the new host instead, not
// also in the stopped one once it runs again.
TEST(CadhostAutomation, ADrawingOpenedFromTheDesktopGoesToTheHostOrOpensHereWhenItIsSilent) {
    TempDir t;
    const std::string sock = acAxSocketPath();
    const std::string exe = ZK_CADHOST_EXE;
    int in[2] = {-1, -1};
    const pid_t pid = startHostOnPipe({"--listen"}, t.file("host.txt"), in[1]);
    ASSERT_GT(pid, 0);
    struct End {
        pid_t pid;
        int in;
        ~End() {
            kill(pid, SIGCONT);
            kill(pid, SIGTERM);
            close(in);
            waitpid(pid, nullptr, 0);
        }
    } end{pid, in[1]};
    for (int i = 0; i < 500 && access(sock.c_str(), F_OK) != 0; ++i) usleep(20000);
    ASSERT_EQ(0, access(sock.c_str(), F_OK));
    auto count = [&] {
        AcAxApplication app;
        long n = -1;
        return app.attach(std::string(), 1000) && app.documentsCount(n) ? n : -1;
    };
    ASSERT_EQ(count(), 1);
    auto fromDesktop = [&](const std::string& name, std::string& out, double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        const int code = run("cd '" + t.path + "' && timeout 60 '" + exe + "' --listen '" + name + "' </dev/null", out);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return code;
    };
    std::string out;
    double seconds = 0;
    ASSERT_EQ(0, mkfifo(t.file("fifo.dxf").c_str(), 0600));
    EXPECT_EQ(2, fromDesktop("fifo.dxf", out, seconds)) << out;
    EXPECT_NE(out.find("cannot open fifo.dxf: "), std::string::npos) << out;
    EXPECT_NE(out.find("not a regular file"), std::string::npos) << out;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(count(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));

    EXPECT_EQ(0, fromDesktop("new.dxf", out, seconds)) << out;
    EXPECT_EQ("", out);
    EXPECT_EQ(count(), 2);

    ASSERT_EQ(0, kill(pid, SIGSTOP));
    EXPECT_EQ(0, fromDesktop("other.dxf", out, seconds)) << out;
    EXPECT_LT(seconds, 20.0) << out;
    EXPECT_NE(out.find("the running CAD host does not answer; other.dxf opens in this one"), std::string::npos) << out;
    EXPECT_NE(out.find("new drawing: other.dxf"), std::string::npos) << out;
    ASSERT_EQ(0, kill(pid, SIGCONT));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(readText(t.file("host.txt")).find("cadhost:"), std::string::npos) << readText(t.file("host.txt"));
}

namespace {
// The process serving the host's socket (by its peer credentials), or 0.
pid_t hostPid() {
    std::wstring why;
    int fd = ZkConnectPrivate(acAxSocketPath(), why);
    if (fd < 0) return 0;
    ucred cred{};
    socklen_t len = sizeof cred;
    pid_t pid = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
    close(fd);
    return pid;
}
// Running (a process that ended but is not reaped yet counts as gone).
bool running(pid_t pid) {
    if (kill(pid, 0) != 0) return false;
    std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}
std::string environOf(pid_t pid) {
    std::string env = readText("/proc/" + std::to_string(pid) + "/environ");
    for (char& c : env)
        if (!c) c = '\n';
    return "\n" + env;
}

}  // namespace

// The component layer finds "AutoCAD.Application" in the registry store,
// starts the staged host once as its local server, and every other client of
// the same user reaches that one host.
TEST(CadhostAutomation, TheComponentLayerStartsTheHostOnceAndOthersFindIt) {
    TempDir t, tmp;
    chmod(tmp.path.c_str(), 0700);
    std::string dxf = t.file("com.dxf");
    const char* oldTmp = getenv("TMPDIR");
    std::string keepTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    const std::wstring clsidText = L"{6B1E0A52-3C4D-4E5F-8A9B-0C1D2E3F4A5B}";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    setRegString(k, nullptr, clsidText);
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsidText + L"\\LocalServer32").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    setRegString(k, nullptr, ZkJoinCommandLine({wide(ZK_CADHOST_EXE), L"--save", wide(dxf)}));
    RegCloseKey(k);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"AutoCAD.Application", &clsid), S_OK);
    IUnknown* none = nullptr;
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &none), MK_E_UNAVAILABLE);   // nothing runs yet
    IDispatch* first = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&first), S_OK);
    pid_t pid = hostPid();
    ASSERT_GT(pid, 0);
    struct Reap {
        pid_t pid;
        ~Reap() {
            if (running(pid)) kill(pid, SIGTERM);
        }
    } reap{pid};
    // It shares the caller's temporary folder, runtime folder and registry store.
    std::string env = environOf(pid);
    EXPECT_NE(env.find("\nTMPDIR=" + tmp.path + "\n"), std::string::npos);
    EXPECT_NE(env.find(std::string("\nXDG_RUNTIME_DIR=") + getenv("XDG_RUNTIME_DIR") + "\n"), std::string::npos);
    EXPECT_NE(env.find(std::string("\nZK_REGISTRY_DIR=") + getenv("ZK_REGISTRY_DIR") + "\n"), std::string::npos);
    // A second creation reaches the same host rather than starting another.
    IDispatch* second = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&second), S_OK);
    EXPECT_EQ(hostPid(), pid);
    second->Release();

    // A third process finds it running and loads the test plug-in.
    std::string out;
    EXPECT_EQ(run(std::string("'") + ZK_AXCLIENT_EXE + "' active AutoCAD.Application 'ARXLOAD " + ZK_LINE_PLUGIN + "\n'", out), 0)
        << out;
    EXPECT_EQ(out, "count 1\nsent\n");

    COleDispatchDriver app(first);   // the driver owns the reference now
    COleDispatchDriver docs;
    LPDISPATCH d = nullptr;
    app.GetProperty(32, VT_DISPATCH, &d);
    docs.AttachDispatch(d);
    LONG count = 0;
    docs.GetProperty(0x60020002, VT_I4, &count);
    EXPECT_EQ(count, 1);
    COleVariant templ(L"acadiso.dwt");
    LPDISPATCH added = nullptr;
    docs.InvokeHelper(0x60020004, DISPATCH_METHOD, VT_DISPATCH, &added, (const BYTE*)VTS_VARIANT, &templ);
    ASSERT_NE(added, nullptr);
    COleDispatchDriver doc(added);
    docs.GetProperty(0x60020002, VT_I4, &count);
    EXPECT_EQ(count, 2);
    doc.InvokeHelper(63, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_BSTR, L"ZKLINE 0,0 7,3 ");
    app.InvokeHelper(25, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
    doc.ReleaseDispatch();
    docs.ReleaseDispatch();
    app.ReleaseDispatch();
    for (int i = 0; i < 500 && running(pid); ++i) usleep(20000);
    EXPECT_FALSE(running(pid)) << "the host did not quit";
    CoUninitialize();
    if (oldTmp) setenv("TMPDIR", keepTmp.c_str(), 1);
    else unsetenv("TMPDIR");

    std::string check = ezdxfLines(dxf);
    EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
    EXPECT_NE(check.find("line 0,0,0 7,3,0"), std::string::npos) << check;
}

namespace {
// A drawing of that many lines, as another program writes it.
void writeLinesDxf(const std::string& path, int lines) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n11\n" + std::to_string(i + 10) + "\n21\n5\n31\n0\n";
    writeText(path, dxf + "0\nENDSEC\n0\nEOF\n");
}
// A start as the desktop makes it for a drawing (the entry's --listen, input
// not a file), both its streams into log: its process id, or 0.
pid_t startFromDesktop(const std::string& drawing, const std::string& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string exe = ZK_CADHOST_EXE, listen = "--listen", file = drawing;
    char* argv[] = {&exe[0], &listen[0], &file[0], nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, ::environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}
// Processes a test started end with it.
struct EndAll {
    std::vector<pid_t> pids;
    ~EndAll() {
        for (pid_t p : pids)
            if (p > 0 && waitpid(p, nullptr, WNOHANG) == 0) {
                kill(p, SIGCONT);
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
    }
};
// A host listening at the test's socket, its input a pipe kept open and its
// errors in log, ended with the test.
struct ListeningHost {
    explicit ListeningHost(const std::string& log) {
        pid = startHostOnPipe({"--listen"}, log, input);
        for (int i = 0; pid > 0 && i < 500 && !listening(); ++i) usleep(20000);
    }
    ~ListeningHost() {
        close(input);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool listening() const { return pid > 0 && access(acAxSocketPath().c_str(), F_OK) == 0; }
    pid_t pid = 0;
    int input = -1;
};
// One property or method of a dispatch object, with at most one argument.
HRESULT invokeOn(IDispatch* on, DISPID id, WORD flags, VARIANT* arg, VARIANT& out) {
    DISPPARAMS dp{arg, nullptr, arg ? 1u : 0u, 0};
    VariantInit(&out);
    return on->Invoke(id, IID_NULL, 0, flags, &dp, &out, nullptr, nullptr);
}
// The names of the documents open in the listening host, in its order.
std::vector<std::string> openDocumentNames() {
    AcAxApplication app;
    if (!app.attach(std::string(), 20000)) return {"no host: " + err(app)};
    VARIANT docs, count;
    if (FAILED(invokeOn(app.application(), kAcAxAppDocuments, DISPATCH_PROPERTYGET, nullptr, docs)) || docs.vt != VT_DISPATCH)
        return {"no documents"};
    std::vector<std::string> names;
    if (SUCCEEDED(invokeOn(docs.pdispVal, kAcAxDocsCount, DISPATCH_PROPERTYGET, nullptr, count)))
        for (long i = 0; i < count.lVal; ++i) {
            VARIANT index, doc, name;
            index.vt = VT_I4;
            index.lVal = i;
            if (FAILED(invokeOn(docs.pdispVal, kAcAxDocsItem, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &index, doc)) ||
                doc.vt != VT_DISPATCH) {
                names.push_back("?");
                continue;
            }
            invokeOn(doc.pdispVal, kAcAxDocName, DISPATCH_PROPERTYGET, nullptr, name);
            names.push_back(name.vt == VT_BSTR ? narrow(name.bstrVal) : "?");
            VariantClear(&name);
            VariantClear(&doc);
        }
    VariantClear(&docs);
    return names;
}
// Waits (up to ms) until the process ends: its wait status, or -1.
int waitEnd(pid_t pid, int ms) {
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 20) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(20000);
    }
    return -1;
}
}  // namespace

// The desktop starts the host once for each of several drawings selected
// together: whatever order the starts look for a running host in, one host
// listens and every drawing opens in it, as a tab of its own; the other
// starts end (0) without a word.
TEST(CadhostAutomation, DrawingsOpenedTogetherFromTheDesktopAllOpenInOneHost) {
    TempDir t;
    for (const int apartMs : {0, 120}) {
        SCOPED_TRACE(apartMs ? "started 120 ms apart" : "started at the same moment");
        EndAll end;
        std::vector<std::string> names;
        for (const char* n : {"a", "b", "c", "d"}) {
            names.push_back(std::string(n) + std::to_string(apartMs) + ".dxf");
            // Each takes its host a moment to read, as a drawing of some size does.
            writeLinesDxf(t.file(names.back()), 60000);
        }
        for (const std::string& n : names) {
            end.pids.push_back(startFromDesktop(t.file(n), t.file(n + ".log")));
            ASSERT_GT(end.pids.back(), 0);
            if (apartMs) usleep(apartMs * 1000);
        }
        // All but the one that listens end, having handed their drawings over.
        pid_t host = 0;
        size_t ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<bool> gone(names.size(), false);
        while (ended + 1 < names.size() && std::chrono::steady_clock::now() < deadline) {
            for (size_t i = 0; i < names.size(); ++i) {
                int status = 0;
                if (gone[i] || waitpid(end.pids[i], &status, WNOHANG) != end.pids[i]) continue;
                gone[i] = true;
                ++ended;
                const std::string said = readText(t.file(names[i] + ".log"));
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << names[i] << ": " << said;
                EXPECT_EQ("", said) << names[i];
            }
            usleep(20000);
        }
        ASSERT_EQ(ended + 1, names.size()) << "starts still running after 120 s";
        for (size_t i = 0; i < names.size(); ++i)
            if (!gone[i]) host = end.pids[i];
        EXPECT_EQ(hostPid(), host);
        std::vector<std::string> open = openDocumentNames();
        std::sort(open.begin(), open.end());
        EXPECT_EQ(open, names);
        AcAxApplication app;
        ASSERT_EQ(app.attach(std::string(), 20000), 1) << err(app);
        EXPECT_EQ(app.quit(), 1) << err(app);
        const int status = waitEnd(host, 30000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Clients of the user that hold objects of the host, 64 and more, never keep
// a newcomer out: the next client is answered, and a drawing opened from the
// desktop is handed over within the seconds a desktop start gives a host.
TEST(CadhostAutomation, ClientsHoldingObjectsLeaveRoomForANewcomerAndTheDesktop) {
    TempDir t;
    const std::string sock = acAxSocketPath();
    ListeningHost host(t.file("host.txt"));
    ASSERT_TRUE(host.listening());
    // Seventy clients, each holding the documents collection.
    std::vector<IDispatch*> held;
    struct Release {
        std::vector<IDispatch*>& objects;
        ~Release() {
            for (IDispatch* p : objects) p->Release();
        }
    } release{held};
    for (int i = 0; i < 70; ++i) {
        IDispatch* root = nullptr;
        std::wstring why;
        ASSERT_EQ(S_OK, ZkConnectPrivateDispatch(sock, &root, &why, 20000)) << i << ": " << narrow(why);
        held.push_back(root);
        VARIANT docs;
        ASSERT_EQ(S_OK, invokeOn(root, kAcAxAppDocuments, DISPATCH_PROPERTYGET, nullptr, docs)) << "client " << i + 1;
        ASSERT_EQ(VT_DISPATCH, docs.vt);
        held.push_back(docs.pdispVal);
    }
    // The seventy-first is answered.
    AcAxApplication next;
    ASSERT_EQ(next.attach(std::string(), 20000), 1) << err(next);
    bool visible = true;
    EXPECT_EQ(next.getVisible(visible), 1) << err(next);
    next.detach();
    // A drawing from the desktop goes to the host (a silent host would have it open in the start's own).
    writeLinesDxf(t.file("late.dxf"), 1);
    std::string out;
    EXPECT_EQ(0, run("timeout 60 '" + std::string(ZK_CADHOST_EXE) + "' --listen '" + t.file("late.dxf") + "' </dev/null", out)) << out;
    EXPECT_EQ("", out);
    std::vector<std::string> open = openDocumentNames();
    EXPECT_EQ(open, (std::vector<std::string>{"Drawing1.dwg", "late.dxf"}));
    EXPECT_EQ(readText(t.file("host.txt")).find("cadhost:"), std::string::npos) << readText(t.file("host.txt"));
}

namespace {
// What one client of a burst got for its call: "answer", "refusal" (an error
// reply with its reason) or what went wrong.
std::string burstClient(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    if (connect(fd, (sockaddr*)&a, sizeof(a)) != 0) {
        const std::string why = std::string("connect: ") + strerror(errno);
        close(fd);
        return why;
    }
    // Visible, read: 'C', reference 1, dispatch id 1, DISPATCH_PROPERTYGET, no arguments.
    const std::string call("C\x01\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 13);
    const std::string frame = std::to_string(call.size()) + "\n" + call;
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t)frame.size()) {
        const std::string why = std::string("send: ") + strerror(errno);
        close(fd);
        return why;
    }
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) {
            close(fd);
            return "no reply in 60 s";
        }
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            const std::string why = n == 0 ? "closed after " + std::to_string(got.size()) + " bytes" : std::string("recv: ") + strerror(errno);
            close(fd);
            return why;
        }
        got.append(buf, (size_t)n);
        const size_t nl = got.find('\n');
        if (nl != std::string::npos && got.size() - nl - 1 >= (size_t)atoi(got.c_str())) break;
    }
    close(fd);
    const std::string payload = got.substr(got.find('\n') + 1);
    if (payload == std::string("V\x0b\x00\x00\x00", 5) || payload == std::string("V\x0b\x00\xff\xff", 5)) return "answer";
    // 'E', SCODE, wCode, the source, then a description that says why.
    auto u32At = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= (uint32_t)(uint8_t)payload[at + i] << (8 * i);
        return v;
    };
    if (payload.size() >= 15 && payload[0] == 'E') {
        const size_t source = u32At(7);
        if (payload.size() >= 15 + source) {
            const size_t said = u32At(11 + source);
            if (said > 0 && payload.size() == 15 + source + said) return "refusal";
        }
    }
    return "reply " + payload;
}
}  // namespace

// A thousand clients of the user at once, each sending one call as soon as
// it is connected: each gets its answer, or a refusal that says why; none
// finds its connection closed under it.
TEST(CadhostAutomation, ABurstOfClientsIsAllAnsweredOrRefusedWithAReason) {
    TempDir t;
    const std::string sock = acAxSocketPath();
    ListeningHost host(t.file("host.txt"));
    ASSERT_TRUE(host.listening());
    const int kClients = 1000;
    std::vector<std::string> got(kClients);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    struct Client {
        std::vector<std::string>* got;
        std::atomic<int>* ready;
        std::atomic<bool>* go;
        const std::string* sock;
        int index;
    };
    std::vector<Client> clients(kClients);
    std::vector<pthread_t> threads;
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    for (int i = 0; i < kClients; ++i) {
        clients[i] = Client{&got, &ready, &go, &sock, i};
        pthread_t th;
        auto body = [](void* p) -> void* {
            Client& c = *static_cast<Client*>(p);
            ++*c.ready;
            while (!*c.go) usleep(1000);
            (*c.got)[c.index] = burstClient(*c.sock);
            return nullptr;
        };
        ASSERT_EQ(0, pthread_create(&th, &small, body, &clients[i]));
        threads.push_back(th);
    }
    pthread_attr_destroy(&small);
    while (ready < kClients) usleep(1000);
    go = true;
    for (pthread_t th : threads) pthread_join(th, nullptr);
    std::map<std::string, int> kinds;
    for (const std::string& g : got) ++kinds[g];
    std::string seen;
    for (const auto& k : kinds) seen += k.first + ": " + std::to_string(k.second) + "\n";
    EXPECT_EQ(kinds["answer"] + kinds["refusal"], kClients) << seen;
    // The host goes on answering.
    EXPECT_EQ("answer", burstClient(sock));
}

TEST(Cadhost, DrawsSolidsByTheirEdges) {
    TempDir t;
    {
        AcDbDatabase db(true, true);
        auto* s = new AcDb3dSolid;
        ASSERT_EQ(s->createBox(40, 30, 20), Acad::eOk);
        AcDb3dSolid hole;
        ASSERT_EQ(hole.createFrustum(30, 5, 5, 5), Acad::eOk);
        ASSERT_EQ(s->booleanOper(AcDb::kBoolSubtract, &hole), Acad::eOk);
        s->setDatabaseDefaults(&db);
        s->setColorIndex(1);
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        ASSERT_EQ(ms->appendAcDbEntity(s), Acad::eOk);
        s->close();
        ms->close();
        ASSERT_EQ(db.saveAs(std::wstring(t.path.begin(), t.path.end()).append(L"/in.dxf").c_str(), false), Acad::eOk);
    }
    std::string out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' < /dev/null", out), 0) << out;
    std::string svg = readText(t.file("out.svg"));
    size_t paths = 0;
    for (size_t p = svg.find("<path"); p != std::string::npos; p = svg.find("<path", p + 1)) ++paths;
    EXPECT_EQ(paths, 12u + 3u) << svg;   // the box's edges, two circles and the hole's seam
    EXPECT_NE(svg.find("stroke:rgb(100%,0%,0%)"), std::string::npos);
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.png") + "' < /dev/null", out), 0) << out;
    cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("out.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png), stride = cairo_image_surface_get_stride(png);
    const unsigned char* px = cairo_image_surface_get_data(png);
    // red along the middle row where the hole's circle crosses it, white at the centre of the hole
    int red = 0;
    for (int x = 0; x < w; ++x) {
        const unsigned char* p = px + (h / 2) * stride + 4 * x;   // BGRA
        if (p[2] > 150 && p[1] < 100 && p[0] < 100) ++red;
    }
    const unsigned char* c = px + (h / 2) * stride + 4 * (w / 2);
    EXPECT_GE(red, 2);
    EXPECT_GT(c[1], 200);
    cairo_surface_destroy(png);
}

namespace {
std::wstring currentProfile() {
    HKEY k = nullptr;
    std::wstring path = std::wstring(acrxProductKey()) + L"\\Profiles";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"(none)";
    wchar_t buf[256] = {0};
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueExW(k, nullptr, nullptr, &type, (LPBYTE)buf, &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? buf : L"(none)";
}
}  // namespace

TEST(Cadhost, ProfileSwitchMakesAKnownProfileCurrent) {
    const std::wstring profiles = std::wstring(acrxProductKey()) + L"\\Profiles";
    for (const wchar_t* p : {L"Drafting", L"Zarnek Work"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (profiles + L"\\" + p).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, profiles.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    setRegString(k, nullptr, L"Drafting");
    RegCloseKey(k);
    struct Case {
        const char* args;
        std::wstring current;
        const char* message;
    } cases[] = {
        {"/p 'Zarnek Work'", L"Zarnek Work", nullptr},
        {"/p Nobody", L"Zarnek Work", "cadhost: profile Nobody not found; the current profile stays"},
        {"/p ''", L"Zarnek Work", nullptr},
        {"-p drafting", L"drafting", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(cadhost(std::string(c.args) + " </dev/null", out), 0) << out;
        EXPECT_EQ(currentProfile(), c.current);
        if (c.message) EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else EXPECT_EQ(out.find("not found"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(cadhost("/p", out), 2) << out;
    EXPECT_NE(out.find("/p needs a profile"), std::string::npos) << out;
}

// ---- Scripts that are stopped, or refused, while the host goes on ----

extern char** environ;

namespace {
// The prelude where the script plug-in looks for it; the plug-ins and a line
// drawn before any script runs.
std::string scriptSession(const TempDir& t) {
    std::string cmd = "mkdir -p '" + t.file("root/Support/Script") + "' && cp '" ZK_SCRIPT_PRELUDE "' '" +
                      t.file("root/Support/Script/script.cxx") + "'";
    if (system(cmd.c_str()) != 0) return std::string();
    setenv("ZK_SCRIPT_ROOT", t.file("root").c_str(), 1);
    return std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nARXLOAD " + ZK_SCRIPT_PLUGIN + "\nZKLINE 0,0 1,0\n";
}
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
// A host on pipes: input written by the test, both output streams read back.
struct PipedHost {
    explicit PipedHost(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string exe = ZK_CADHOST_EXE;
        std::vector<char*> argv{(char*)exe.c_str()};
        for (std::string& a : args) argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), ::environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        toHost = in[1];
        fromHost = out[0];
    }
    ~PipedHost() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (toHost >= 0) close(toHost);
        if (fromHost >= 0) close(fromHost);
    }
    bool send(const std::string& s) { return write(toHost, s.data(), s.size()) == (ssize_t)s.size(); }
    // Waits up to a minute for the host to end, reading what it prints; -1
    // when it is still running or ended by a signal.
    int exitCode() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            pollfd p{fromHost, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buf[4096];
                ssize_t n = read(fromHost, buf, sizeof buf);
                if (n > 0) log.append(buf, (size_t)n);
                else usleep(10000);  // its output ended before it did: wait for it, not spin through the tries
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                readUntil(fromHost, log, "\x01");  // the rest of its output
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
    pid_t pid = -1;
    int toHost = -1, fromHost = -1;
    std::string log;
};
}  // namespace

// Scripts that never end are stopped by the time limit, and texts nested too
// deeply for the compiler are refused before it runs: each fails its command
// with its error and line, and the host ends normally, the drawing as it was.
TEST(CadhostScripts, EndlessAndTooDeepScriptsFailCleanly) {
    TempDir t;
    std::string head = scriptSession(t);
    ASSERT_FALSE(head.empty());
    // The depth refusals get a limit a loaded machine cannot reach first.
    struct Case {
        std::string what, code, error, timeout;
    } cases[] = {
        {"a loop without calls", "int n = 0;\nfor (;;) { n = n + 1; }\n", "Error: time limit of 1 s", "1"},
        {"a loop inside a function", "void Spin() {\n  unsigned i = 0;\n  while (i != 1) i += 2;\n}\nSpin();\n",
         "Error: time limit of 1 s", "1"},
        {"an expression of 100,000 terms", "int a = 1;\nint b = 1" + repeated(" + a", 100000) + ";\n", "too deep to compile",
         "120"},
        {"50,000 nested ifs", "int x = 1;\n" + repeated("if (x) ", 50000) + "x = 2;\n", "too deep to compile", "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(t.file("s.txt"), c.code);
        writeText(t.file("s.scr"), head + "ZKSCRIPT " + t.file("s.txt") + "\nZKLINE 5,5 6,6\n");
        std::string out;
        EXPECT_EQ(cadhost("--script-timeout " + c.timeout + " --script '" + t.file("s.scr") + "'", out), 1) << out;
        EXPECT_NE(out.find("Command ZKSCRIPT failed: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
        EXPECT_NE(out.find("LINE:"), std::string::npos) << out;
        EXPECT_NE(out.find("The drawing keeps its 1 entities."), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(cadhost("--script-timeout 0", out), 2) << out;
    EXPECT_NE(out.find("--script-timeout needs a number of seconds"), std::string::npos) << out;
    unsetenv("ZK_SCRIPT_ROOT");
}

// A script looping without calls is cancelled by ESC typed while it runs and
// by SIGTERM; with SIGTERM the host then ends as it always does, saving nothing.
TEST(CadhostScripts, EscAndSigtermCancelARunningScript) {
    TempDir t;
    std::string head = scriptSession(t);
    ASSERT_FALSE(head.empty());
    writeText(t.file("loop.txt"), "int n = 0;\nwhile (n >= 0) n = (n + 1) % 7;\n");
    for (const char* how : {"ESC", "SIGTERM"}) {
        SCOPED_TRACE(how);
        PipedHost host({"--save", t.file("out.dxf")});
        ASSERT_GT(host.pid, 0);
        ASSERT_TRUE(host.send(head + "ZKSCRIPT\n" + t.file("loop.txt") + "\n"));
        ASSERT_TRUE(readUntil(host.fromHost, host.log, "Script file: ")) << host.log;
        // it runs: compiling the loop takes a while on a loaded machine, and a
        // cancel that comes first ends the run before it has a line to name
        usleep(2500000);
        if (std::string(how) == "ESC") ASSERT_TRUE(host.send("ESC\n"));
        else kill(host.pid, SIGTERM);
        EXPECT_EQ(host.exitCode(), 1) << host.log;
        EXPECT_NE(host.log.find("Command ZKSCRIPT failed: Error: cancelled"), std::string::npos) << host.log;
        EXPECT_NE(host.log.find("LINE:"), std::string::npos) << host.log;
        EXPECT_NE(host.log.find("The drawing keeps its 1 entities."), std::string::npos) << host.log;
        if (std::string(how) == "SIGTERM") EXPECT_NE(host.log.find("stopped by SIGTERM; nothing saved"), std::string::npos) << host.log;
        EXPECT_NE(access(t.file("out.dxf").c_str(), F_OK), 0);
    }
    unsetenv("ZK_SCRIPT_ROOT");
}

namespace {
// A drawing 0..100 both ways with horizontal lines of several lineweights:
// y 0 at 0.70 mm, 20 at 0.13 mm, 40 ByLayer (a 0.70 mm layer), 60 ByBlock
// in a block inserted at 0.70 mm, 80 at the default (0.25 mm), 100 at 2.11 mm.
void writeLineweightDrawing(const TempDir& t, const std::string& dxf, int lwdisplay) {
    writeText(t.file("lw.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.header['$LWDISPLAY'] = int(sys.argv[2])\n"
              "doc.layers.add('THICK', lineweight=70)\n"
              "msp = doc.modelspace()\n"
              "msp.add_line((0, 0), (100, 0), dxfattribs={'lineweight': 70})\n"
              "msp.add_line((0, 20), (100, 20), dxfattribs={'lineweight': 13})\n"
              "msp.add_line((0, 40), (100, 40), dxfattribs={'layer': 'THICK'})\n"
              "b = doc.blocks.new('B')\n"
              "b.add_line((0, 0), (100, 0), dxfattribs={'lineweight': -2})\n"
              "msp.add_blockref('B', (0, 60), dxfattribs={'lineweight': 70})\n"
              "msp.add_line((0, 80), (100, 80), dxfattribs={'lineweight': -3})\n"
              "msp.add_line((0, 100), (100, 100), dxfattribs={'lineweight': 211})\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("lw.py") + "' '" + dxf + "' " + std::to_string(lwdisplay), out), 0) << out;
}
// The ink across a column near a row, in pixels of full darkness: what a
// line of that width covers, anti-aliasing included.
double inkAcross(cairo_surface_t* png, int x, double y, int reach) {
    int h = cairo_image_surface_get_height(png), stride = cairo_image_surface_get_stride(png);
    const unsigned char* d = cairo_image_surface_get_data(png);
    double sum = 0;
    for (int j = (int)std::lround(y) - reach; j <= (int)std::lround(y) + reach; ++j) {
        if (j < 0 || j >= h) continue;
        uint32_t px = *(const uint32_t*)(d + j * stride + x * 4);
        int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        sum += (255 - (r + g + b) / 3.0) / 255.0;
    }
    return sum;
}
}  // namespace

TEST(CadhostPictures, LinesTakeTheirLineweights) {
    TempDir t;
    struct Case {
        const char* what;
        int lwdisplay;
        const char* dpi;   // nullptr: the default
        double widths[6];  // expected pixels at y 0, 20, 40, 60, 80, 100
    } cases[] = {
        {"at 96 dpi", 1, nullptr, {2.65, 1, 2.65, 2.65, 1, 7.97}},
        {"at 200 dpi", 1, "200", {5.51, 1.02, 5.51, 5.51, 1.97, 16.61}},
        {"lineweights not displayed", 0, "200", {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::string dxf = t.file("lw" + std::to_string(c.lwdisplay) + ".dxf");
        writeLineweightDrawing(t, dxf, c.lwdisplay);
        std::string args = "--drawing '" + dxf + "' --save '" + t.file("lw.png") + "' --save '" + t.file("lw.svg") + "'";
        if (c.dpi) args += std::string(" --picture-dpi ") + c.dpi;
        std::string out;
        ASSERT_EQ(cadhost(args + " < /dev/null", out), 0) << c.what << out;
        cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("lw.png").c_str());
        ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png)) << c.what;
        cairo_surface_flush(png);
        // 1024 pixels for 100 units and a margin of 16.
        for (int k = 0; k < 6; ++k) {
            double y = 16 + (100 - 20 * k) * 10.24;
            EXPECT_NEAR(c.widths[k], inkAcross(png, 16 + 512, y, 12), 0.3) << c.what << ", the line at y " << 20 * k;
        }
        cairo_surface_destroy(png);
        // The SVG strokes the same widths.
        const std::string svg = readText(t.file("lw.svg"));
        for (double w : c.widths) {
            char style[64];
            snprintf(style, sizeof style, "stroke-width:%g;", std::round(w * 100) / 100);
            EXPECT_NE(svg.find(style), std::string::npos) << c.what << " " << style;
        }
    }
}

TEST(CadhostPictures, PictureSizeAndResolutionOptions) {
    TempDir t;
    writeText(t.file("run.scr"), std::string("ARXLOAD ") + ZK_LINE_PLUGIN + "\nZKLINE 0,0 100,50\n");
    struct Case {
        const char* args;
        int code;
        unsigned w, h;   // of the PNG when written
        const char* said;
    } cases[] = {
        {"--picture-size 300x200", 0, 300, 200, nullptr},
        {"--picture-size 64x640", 0, 64, 640, nullptr},
        {"--picture-size 300x200 --picture-dpi 300", 0, 300, 200, nullptr},
        {"--picture-size 0x200", 2, 0, 0, "bad value for --picture-size: 0x200"},
        {"--picture-size 300", 2, 0, 0, "bad value for --picture-size: 300"},
        {"--picture-size 30x20x", 2, 0, 0, "bad value for --picture-size: 30x20x"},
        {"--picture-size 99999x10", 2, 0, 0, "bad value for --picture-size"},
        {"--picture-dpi 0", 2, 0, 0, "bad value for --picture-dpi: 0"},
        {"--picture-dpi abc", 2, 0, 0, "bad value for --picture-dpi: abc"},
        {"--picture-dpi", 2, 0, 0, "--picture-dpi needs a value"},
    };
    for (const Case& c : cases) {
        std::remove(t.file("p.png").c_str());
        std::string out;
        EXPECT_EQ(cadhost("--script '" + t.file("run.scr") + "' --save '" + t.file("p.png") + "' " + c.args, out), c.code) << c.args << out;
        if (c.said) EXPECT_NE(out.find(c.said), std::string::npos) << c.args << out;
        if (c.code != 0) {
            EXPECT_NE(0, access(t.file("p.png").c_str(), F_OK)) << c.args;
            continue;
        }
        cairo_surface_t* png = cairo_image_surface_create_from_png(t.file("p.png").c_str());
        ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(png)) << c.args;
        EXPECT_EQ((int)c.w, cairo_image_surface_get_width(png)) << c.args;
        EXPECT_EQ((int)c.h, cairo_image_surface_get_height(png)) << c.args;
        // The drawing is centred with its margins: the line's ends touch them.
        cairo_surface_flush(png);
        double scale = std::min((c.w - 32) / 100.0, (c.h - 32) / 50.0);
        double left = (c.w - 100 * scale) / 2, top = (c.h - 50 * scale) / 2;
        EXPECT_TRUE(inked(png, left, top + 50 * scale, 1)) << c.args;
        EXPECT_TRUE(inked(png, left + 100 * scale, top, 1)) << c.args;
        EXPECT_FALSE(inked(png, left + 100 * scale, top + 50 * scale, 1)) << c.args;
        cairo_surface_destroy(png);
    }
}

// LibreCAD prints the same drawing (dxf2pdf, rendered by pdftoppm): laid
// over each other at the scale of their ink, the lines fall on each other.
TEST(CadhostPictures, LinesLieWhereLibreCadPrintsThem) {
    TempDir t, home;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.header['$INSUNITS'] = 4\n"   // millimetres, as LibreCAD lays them on its page
              "doc.header['$MEASUREMENT'] = 1\n"
              "msp = doc.modelspace()\n"
              "for a, b in [((0, 0), (300, 0)), ((300, 0), (300, 170)), ((0, 0), (120, 170)), ((40, 20), (260, 150)),\n"
              "             ((150, 10), (150, 90)), ((200, 60), (280, 60))]:\n"
              "    msp.add_line(a, b)\n"
              "msp.add_circle((70, 110), 30)\n"
              "msp.add_arc((220, 120), 40, 200, 340)\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("d.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("d.dxf") + "' --save '" + t.file("ours.png") + "' < /dev/null", out), 0) << out;
    ASSERT_EQ(run("cd '" + t.path + "' && HOME='" + home.path + "' XDG_CONFIG_HOME='" + home.path + "' XDG_RUNTIME_DIR='" + home.path +
                      "' QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a -m -t '" + t.path + "' '" + t.file("d.dxf") + "'",
                  out),
              0)
        << out;
    ASSERT_EQ(run("pdftoppm -r 120 -png -singlefile '" + t.file("d.pdf") + "' '" + t.file("lc") + "'", out), 0) << out;
    writeText(t.file("compare.py"),
              "import sys\n"
              "from PIL import Image\n"
              "def ink(path):\n"
              "    im = Image.open(path).convert('L')\n"
              "    w, h = im.size\n"
              "    px = im.load()\n"
              "    pts = [(x, y) for y in range(h) for x in range(w) if px[x, y] < 160]\n"
              "    xs = [p[0] for p in pts]; ys = [p[1] for p in pts]\n"
              "    return set(pts), (min(xs), min(ys), max(xs), max(ys))\n"
              "a, ba = ink(sys.argv[1])\n"
              "b, bb = ink(sys.argv[2])\n"
              "sx = (bb[2] - bb[0]) / (ba[2] - ba[0]); sy = (bb[3] - bb[1]) / (ba[3] - ba[1])\n"
              "assert abs(sx / sy - 1) < 0.02, ('proportions', sx, sy)\n"
              "def near(s, x, y, r):\n"
              "    return any((x + i, y + j) in s for i in range(-r, r + 1) for j in range(-r, r + 1))\n"
              "def missing(src, bs, dst, bd, k):\n"
              "    pts = sorted(src)[::7]\n"
              "    bad = [p for p in pts if not near(dst, round(bd[0] + (p[0] - bs[0]) * k), round(bd[1] + (p[1] - bs[1]) * k), 3)]\n"
              "    return len(bad) / len(pts), bad[:5]\n"
              "m1 = missing(a, ba, b, bb, sx)\n"
              "m2 = missing(b, bb, a, ba, 1 / sx)\n"
              "assert m1[0] < 0.01 and m2[0] < 0.01, (m1, m2)\n"
              "print('ok', len(a), len(b))\n");
    EXPECT_EQ(run("/usr/bin/python3 '" + t.file("compare.py") + "' '" + t.file("ours.png") + "' '" + t.file("lc.png") + "'", out), 0) << out;
}

namespace {
// An R12 drawing of n lines, written directly (quicker than any library).
void writeManyLines(const std::string& path, int n) {
    std::string d = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[160];
    for (int i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 10\n%d\n 20\n%d\n 30\n0\n 11\n%d\n 21\n%d\n 31\n0\n", i, i % 100, i + 3, i % 100 + 4);
        d += buf;
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    writeText(path, d);
}
// Runs cadhost with standard error on a pseudo-terminal or a pipe; what
// each of standard output and standard error got.
int cadhostWithStderr(bool terminal, const std::vector<std::string>& args, std::string& out, std::string& err) {
    int master = -1, errWrite = -1;
    int pipeFds[2] = {-1, -1};
    if (terminal) {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
        errWrite = slave;
    } else {
        if (pipe(pipeFds) != 0) return -1;
        master = pipeFds[0], errWrite = pipeFds[1];
    }
    TempDir t;
    const std::string outFile = t.file("stdout.txt");
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        ZkEndWithParent(parent);
        int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), in = open("/dev/null", O_RDONLY);
        dup2(in, 0), dup2(o, 1), dup2(errWrite, 2);
        close(master);
        std::vector<char*> argv{const_cast<char*>(ZK_CADHOST_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZK_CADHOST_EXE, argv.data());
        _exit(127);
    }
    close(errWrite);
    err.clear();
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) err.append(buf, (size_t)n);
        else if (n < 0 && errno == EINTR) continue;
        else break;   // the end (a terminal answers EIO once the child is gone)
    }
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    out = readText(outFile);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

// Work past the wait shows its progress: a bar redrawn in place on a
// terminal, a line at each tenth otherwise; never on standard output.
TEST(CadhostProgress, LongWorkShowsABarOnATerminalAndLogLinesElsewhere) {
    TempDir t;
    writeManyLines(t.file("many.dxf"), 60000);
    setenv("ZK_PROGRESS_DELAY", "0", 1);
    struct Case {
        bool terminal;
        const char* target;
    } cases[] = {{true, "out.dxf"}, {false, "out.dxf"}, {true, "out.png"}, {false, "out.svg"}};
    for (const Case& c : cases) {
        std::string out, err;
        const std::string target = t.file(c.target);
        ASSERT_EQ(0, cadhostWithStderr(c.terminal, {"--drawing", t.file("many.dxf"), "--save", target}, out, err)) << err;
        const std::string saving = "saving " + target;
        EXPECT_EQ(out.find('%'), std::string::npos) << out;
        if (c.terminal) {
            // One line, redrawn: carriage returns, the bar, and its end at 100 %.
            EXPECT_NE(err.find("\r" + saving + " ["), std::string::npos) << err;
            EXPECT_NE(err.find("] 100% "), std::string::npos) << err;
            EXPECT_NE(err.find("#####"), std::string::npos) << err;
            EXPECT_EQ(err.find(saving + ": "), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find('\r'), std::string::npos) << err;
            EXPECT_EQ(err.find(" ["), std::string::npos) << err;
            EXPECT_NE(err.find(saving + ": 100% ("), std::string::npos) << err;
            // A line at each tenth, in order, each at most once.
            size_t at = 0;
            int lines = 0;
            for (int p = 10; p <= 100; p += 10) {
                size_t f = err.find(saving + ": " + std::to_string(p) + "% (", at);
                if (f == std::string::npos) continue;
                EXPECT_EQ(err.find(saving + ": " + std::to_string(p) + "% (", f + 1), std::string::npos) << p << err;
                at = f;
                ++lines;
            }
            EXPECT_GE(lines, 2) << err;
            EXPECT_NE(err.find("opening " + t.file("many.dxf") + ": "), std::string::npos) << err;
        }
    }
    // Quick work within the wait says nothing.
    unsetenv("ZK_PROGRESS_DELAY");
    writeManyLines(t.file("few.dxf"), 10);
    std::string out, err;
    ASSERT_EQ(0, cadhostWithStderr(false, {"--drawing", t.file("few.dxf"), "--save", t.file("quick.dxf")}, out, err)) << err;
    EXPECT_EQ(err.find('%'), std::string::npos) << err;
}

// A script run shows its progress as opening and saving do, from the
// running-script state's steps (one a built-in call).
TEST(CadhostProgress, ALongScriptRunShowsItsProgressTheSameWay) {
    TempDir t;
    const std::string head = scriptSession(t);
    ASSERT_FALSE(head.empty());
    writeText(t.file("many.txt"), "for (int i = 0; i < 60; i++) line(point(i, 0), point(i, 1));\n");
    writeText(t.file("run.scr"), head + "ZKSCRIPT " + t.file("many.txt") + "\n");
    setenv("ZK_PROGRESS_DELAY", "0", 1);
    for (bool terminal : {true, false}) {
        std::string out, err;
        ASSERT_EQ(0, cadhostWithStderr(terminal, {"--script", t.file("run.scr")}, out, err)) << err;
        EXPECT_NE(out.find("The script ran."), std::string::npos) << out;
        EXPECT_EQ(out.find("running "), std::string::npos) << out;
        if (terminal) {
            EXPECT_NE(err.find("\rrunning "), std::string::npos) << err;
            EXPECT_NE(err.find("] 100% "), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find('\r'), std::string::npos) << err;
            const size_t at = err.find("running ");
            ASSERT_NE(at, std::string::npos) << err;
            const std::string what = err.substr(at, err.find(": ", at) - at);
            for (int p : {10, 50, 100}) EXPECT_NE(err.find(what + ": " + std::to_string(p) + "% ("), std::string::npos) << p << err;
        }
    }
    unsetenv("ZK_PROGRESS_DELAY");
    unsetenv("ZK_SCRIPT_ROOT");
}

namespace {
// Darkness of each pixel of a PNG (0 white .. 255 black), laid over white.
struct Gray {
    int w = 0, h = 0;
    std::vector<int> v;
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[y * w + x]; }
};
// The pixels of a PNG laid over white, 0xRRGGBB each, row by row (none when
// it cannot be read).
std::vector<uint32_t> overWhite(const std::string& png, int& w, int& h) {
    std::vector<uint32_t> v;
    w = h = 0;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(rgb);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(rgb);
        const int stride = cairo_image_surface_get_stride(rgb);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v.push_back(((const uint32_t*)(cairo_image_surface_get_data(rgb) + y * stride))[x] & 0xFFFFFF);
        cairo_surface_destroy(rgb);
    }
    cairo_surface_destroy(s);
    return v;
}
Gray grayOf(const std::string& png) {
    Gray g;
    for (uint32_t p : overWhite(png, g.w, g.h)) g.v.push_back(255 - std::min({(int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF}));
    return g;
}
// Clearly inked pixels of a with nothing shaded within reach in b.
int unmatchedInk(const Gray& a, const Gray& b, int reach) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (a.at(x, y) < 100) continue;
            bool found = false;
            for (int j = -reach; j <= reach && !found; ++j)
                for (int i = -reach; i <= reach && !found; ++i) found = b.at(x + i, y + j) > 20;
            if (!found) ++n;
        }
    return n;
}
// The host saves the drawing as out.png and out.svg in t; xmllint finds the
// SVG valid and rsvg-convert draws it at the PNG's size. False, with what
// failed, when a step did.
bool bothPictures(const TempDir& t, const std::string& dxf, Gray& png, Gray& svg, std::string& why) {
    if (cadhost("--drawing '" + dxf + "' --save '" + t.file("out.png") + "' --save '" + t.file("out.svg") + "' < /dev/null", why) != 0) return false;
    png = grayOf(t.file("out.png"));
    if (png.w <= 0) return (why = "no PNG"), false;
    if (run("rsvg-convert -w " + std::to_string(png.w) + " -h " + std::to_string(png.h) + " -o '" + t.file("svg.png") + "' '" + t.file("out.svg") + "'",
            why) != 0)
        return false;
    svg = grayOf(t.file("svg.png"));
    if (svg.w != png.w || svg.h != png.h) return (why = "the SVG is drawn at another size"), false;
    return run("xmllint --noout '" + t.file("out.svg") + "'", why) == 0;
}
// The PNG inks at least `least` pixels, and the SVG as drawn inks the same
// places within a pixel (a thousandth of them excepted), both ways.
void expectSameInk(const Gray& png, const Gray& svg, int least) {
    int inked = 0;
    for (int d : png.v) inked += d >= 100;
    EXPECT_GT(inked, least);
    EXPECT_LE(unmatchedInk(png, svg, 1), inked / 1000) << inked;
    EXPECT_LE(unmatchedInk(svg, png, 1), inked / 1000) << inked;
}
}  // namespace

// The SVG is valid XML that another renderer draws as the PNG is drawn, for
// a drawing of many kinds (curves, fills, texts of both font kinds, blocks,
// dimensions, meshes, construction lines), lineweights shown.
TEST(CadhostPictures, SvgIsValidAndDrawsWhatThePngDraws) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "from ezdxf.math import Vec2\n"
              "doc = ezdxf.new('R2010', setup=True)\n"
              "doc.header['$LWDISPLAY'] = 1\n"
              "doc.styles.add('SHX', font='txt.shx')\n"
              "msp = doc.modelspace()\n"
              "msp.add_line((0, 0), (100, 0), dxfattribs={'lineweight': 50})\n"
              "msp.add_circle((20, 20), 10, dxfattribs={'color': 1})\n"
              "msp.add_arc((50, 20), 10, 0, 120, dxfattribs={'color': 2})\n"
              "msp.add_ellipse((80, 20), major_axis=(12, 0), ratio=0.5, dxfattribs={'color': 3})\n"
              "msp.add_lwpolyline([(0, 40, 0, 0, 0.5), (20, 40), (20, 50)], format='xyseb', dxfattribs={'color': 4})\n"
              "msp.add_polyline2d([(30, 40), (40, 50), (50, 40)], dxfattribs={'color': 5})\n"
              "msp.add_spline([(60, 40), (70, 50), (80, 40), (90, 50)], dxfattribs={'color': 6})\n"
              "msp.add_text('Txt 123', dxfattribs={'height': 4, 'insert': (0, 60), 'style': 'SHX'})\n"
              "msp.add_text('TrueType', dxfattribs={'height': 4, 'insert': (40, 60), 'style': 'OpenSans'})\n"
              "msp.add_mtext('Multi line', dxfattribs={'char_height': 3, 'insert': (70, 65)})\n"
              "msp.add_solid([(0, 70), (10, 70), (0, 80), (10, 80)], dxfattribs={'color': 1})\n"
              "h = msp.add_hatch(color=3)\n"
              "h.paths.add_polyline_path([(20, 70), (30, 70), (30, 80)], is_closed=True)\n"
              "msp.add_point((40, 75))\n"
              "msp.add_3dface([(45, 70), (55, 70), (55, 80), (45, 80)])\n"
              "b = doc.blocks.new('B')\n"
              "b.add_circle((0, 0), 3)\n"
              "b.add_line((-3, 0), (3, 0), dxfattribs={'lineweight': -2})\n"
              "msp.add_blockref('B', (65, 75), dxfattribs={'lineweight': 70})\n"
              "msp.add_blockref('B', (75, 75), dxfattribs={'xscale': 2, 'rotation': 30})\n"
              "msp.add_linear_dim(base=(0, -10), p1=(0, 0), p2=(100, 0)).render()\n"
              "msp.add_leader([(85, 90), (95, 95)])\n"
              "msp.add_mline([(0, 90), (20, 90), (20, 100)])\n"
              "mesh = msp.add_mesh()\n"
              "with mesh.edit_data() as md:\n"
              "    md.vertices = [(30, 90, 0), (40, 90, 0), (40, 100, 0), (30, 100, 0)]\n"
              "    md.faces = [(0, 1, 2, 3)]\n"
              "msp.add_xline((50, 95), (1, 1))\n"
              "msp.add_ray((60, 90), (1, 0))\n"
              "msp.add_trace([(70, 90), (75, 90), (70, 92), (75, 92)])\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    Gray png, svg;
    ASSERT_TRUE(bothPictures(t, t.file("in.dxf"), png, svg, out)) << out;
    expectSameInk(png, svg, 5000);
}

// Circles, arcs and ellipses in every turn and plane become SVG's own
// circles, ellipses and arcs, and another renderer draws them where the PNG
// does: arcs both ways round (a plane seen from below), longer than half a
// turn, tilted planes (seen as ellipses), partial and turned ellipses, one
// far below a pixel; colours alternate, so styles interleave.
TEST(CadhostPictures, CurvesAreSvgsOwnAndDrawWhereThePngDraws) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, math, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "msp = doc.modelspace()\n"
              "msp.add_point((0, 0)); msp.add_point((100, 100))\n"
              "c = lambda i: {'color': 1 + i % 6}\n"
              "msp.add_circle((15, 15), 10, dxfattribs=c(0))\n"
              "msp.add_arc((45, 15), 10, 30, 300, dxfattribs=c(1))\n"
              "msp.add_arc((75, 15), 10, 200, 20, dxfattribs=c(2))\n"
              "below = {'extrusion': (0, 0, -1)}\n"
              "msp.add_arc((-15, 45), 10, 0, 100, dxfattribs={**c(3), **below})\n"
              "msp.add_circle((-45, 45), 8, dxfattribs={**c(4), **below})\n"
              "n = (1, 0, 1)\n"
              "o = ezdxf.math.OCS(n)\n"
              "msp.add_circle(o.from_wcs((75, 45, 0)), 10, dxfattribs={**c(5), 'extrusion': n})\n"
              "msp.add_arc(o.from_wcs((90, 80, 0)), 8, 10, 250, dxfattribs={**c(0), 'extrusion': n})\n"
              "msp.add_ellipse((15, 80), major_axis=(10, 6), ratio=0.4, dxfattribs=c(1))\n"
              "msp.add_ellipse((45, 80), major_axis=(-4, 10), ratio=0.6, start_param=0.5, end_param=4.5, dxfattribs=c(2))\n"
              "msp.add_ellipse((65, 80), major_axis=(8, 0), ratio=0.5, start_param=5, end_param=1, dxfattribs=c(3))\n"
              "msp.add_ellipse((50, 50), major_axis=(10, 0), ratio=0.3, start_param=0, end_param=math.pi,\n"
              "                dxfattribs={**c(4), 'extrusion': (0, 0, -1)})\n"
              "msp.add_circle((30, 50), 0.01, dxfattribs=c(5))\n"
              "for i in range(40):\n"
              "    msp.add_circle((5 + i * 2, 95), 0.8, dxfattribs=c(i))\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    Gray png, svg;
    ASSERT_TRUE(bothPictures(t, t.file("in.dxf"), png, svg, out)) << out;
    const std::string text = readText(t.file("out.svg"));
    for (const char* own : {"<circle ", "<ellipse ", " A"}) EXPECT_NE(text.find(own), std::string::npos) << own;
    expectSameInk(png, svg, 3000);
}

// A reference cut by a clip boundary (as the sheets a drawing is cut into)
// shows in both pictures only what lies inside the boundary; the picture's
// extents take the boundary, not the whole block.
TEST(CadhostPictures, AClipBoundaryCutsItsReferenceInBothPictures) {
    TempDir t;
    {
        AcDbDatabase db(true, true);
        AcDbBlockTable* bt = nullptr;
        ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(L"SHEET");
        AcDbObjectId block;
        ASSERT_EQ(bt->add(block, rec), Acad::eOk);
        bt->close();
        for (AcDbEntity* e : std::initializer_list<AcDbEntity*>{new AcDbLine(AcGePoint3d(-90, 0, 0), AcGePoint3d(90, 0, 0)),
                                                                 new AcDbLine(AcGePoint3d(0, -90, 0), AcGePoint3d(0, 90, 0)),
                                                                 new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 60)}) {
            rec->appendAcDbEntity(e);
            e->close();
        }
        rec->close();
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        for (double c : {-100.0, 100.0}) {
            auto* corner = new AcDbPoint(AcGePoint3d(c, c, 0));
            ms->appendAcDbEntity(corner);
            corner->close();
        }
        auto* ref = new AcDbBlockReference(AcGePoint3d(10, 0, 0), block);
        ASSERT_EQ(ms->appendAcDbEntity(ref), Acad::eOk);
        ms->close();
        AcGePoint2dArray box;
        box.append(AcGePoint2d(-30, -30));
        box.append(AcGePoint2d(30, 30));
        auto* filter = new AcDbSpatialFilter;
        ASSERT_EQ(filter->setDefinition(box, AcGeVector3d::kZAxis, 0, ACDB_INFINITE_XCLIP_DEPTH, -ACDB_INFINITE_XCLIP_DEPTH,
                                        Adesk::kTrue),
                  Acad::eOk);
        ASSERT_EQ(AcDbIndexFilterManager::addFilter(ref, filter), Acad::eOk);
        filter->close();
        ref->close();
        ASSERT_EQ(db.saveAs(std::wstring(t.path.begin(), t.path.end()).append(L"/in.dxf").c_str(), false), Acad::eOk);
    }
    std::string out;
    Gray png, svg;
    ASSERT_TRUE(bothPictures(t, t.file("in.dxf"), png, svg, out)) << out;
    EXPECT_NE(readText(t.file("out.svg")).find("<clipPath"), std::string::npos);
    // The points fix the extents at -100..100: 1024 pixels and a margin of 16.
    ASSERT_EQ(png.w, 1056);
    auto px = [](double x) { return (int)std::lround(16 + (x + 100) * 5.12); };
    auto py = [](double y) { return (int)std::lround(16 + (100 - y) * 5.12); };
    struct Probe {
        const char* what;
        double x, y;
        bool ink;
    } probes[] = {
        {"the line inside", 30, 0, true},      {"the other line inside", 10, 20, true},
        {"the line beyond the right edge", 50, 0, false}, {"the line beyond the left edge", -40, 0, false},
        {"the other line above", 10, 60, false},         {"the circle", 70, 0, false},
        {"the circle above", 10, 60, false},             {"the circle left", -50, 0, false},
    };
    auto near = [](const Gray& g, int x, int y) {
        for (int j = -3; j <= 3; ++j)
            for (int i = -3; i <= 3; ++i)
                if (g.at(x + i, y + j) > 60) return true;
        return false;
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(p.ink, near(png, px(p.x), py(p.y))) << "PNG: " << p.what;
        EXPECT_EQ(p.ink, near(svg, px(p.x), py(p.y))) << "SVG: " << p.what;
    }
    // Nothing anywhere outside the boundary but the two corner points.
    int outside = 0;
    for (int y = 0; y < png.h; ++y)
        for (int x = 0; x < png.w; ++x) {
            const double wx = (x - 16) / 5.12 - 100, wy = 100 - (y - 16) / 5.12;
            const bool corner = std::fabs(std::fabs(wx) - 100) < 2 && std::fabs(std::fabs(wy) - 100) < 2;
            if (!corner && (wx < -21 || wx > 41 || wy < -31 || wy > 31) && (png.at(x, y) > 60 || svg.at(x, y) > 60)) ++outside;
        }
    EXPECT_EQ(0, outside);
}

// Lines shorter than a pixel, many drawn over one another (in runs of one
// colour and of several): the PNG inks every place the SVG inks, and no other.
TEST(CadhostPictures, LinesShorterThanAPixelAreAllDrawn) {
    TempDir t;
    std::string d = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[200];
    for (int i = 0; i < 30000; ++i) {
        // 2500 places a row, 1.6 units (under half a pixel) apart, each line
        // drawn 3 times slightly moved; every 7th place red.
        const int at = i / 3, row = at / 2500, col = at % 2500;
        const double x = col * 1.6 + (i % 3) * 0.01, y = row * 100.0 + (i % 3) * 0.02;
        snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 62\n%d\n 10\n%g\n 20\n%g\n 30\n0\n 11\n%g\n 21\n%g\n 31\n0\n", at % 7 ? 7 : 1, x, y,
                 x + 0.5, y + 0.3);
        d += buf;
    }
    // Single lines between the rows, places a pixel and more apart.
    for (int k = 0; k < 300; ++k) {
        snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 10\n%g\n 20\n50\n 30\n0\n 11\n%g\n 21\n50.5\n 31\n0\n", k * 13.0, k * 13.0 + 0.4);
        d += buf;
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    writeText(t.file("short.dxf"), d);
    std::string out;
    Gray png, svg;
    ASSERT_TRUE(bothPictures(t, t.file("short.dxf"), png, svg, out)) << out;
    int inked = 0, svgInked = 0;
    for (int v : png.v) inked += v >= 100;
    for (int v : svg.v) svgInked += v >= 100;
    EXPECT_GT(inked, 2000);
    EXPECT_LE(unmatchedInk(png, svg, 1), inked / 1000) << inked;
    EXPECT_LE(unmatchedInk(svg, png, 1), svgInked / 1000) << svgInked;
}

namespace {
// How many pixels of two PNGs of one size differ by more than `tolerance` in
// a colour channel, laid over white; -1 when either cannot be read or the
// sizes differ. inked: the pixels of a that are not white.
long differingPixels(const std::string& a, const std::string& b, int tolerance, long& inked) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<uint32_t> pa = overWhite(a, wa, ha), pb = overWhite(b, wb, hb);
    inked = 0;
    if (pa.empty() || wa != wb || ha != hb) return -1;
    long n = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        inked += pa[i] != 0xFFFFFF;
        for (int shift : {0, 8, 16})
            if (std::abs((int)((pa[i] >> shift) & 0xFF) - (int)((pb[i] >> shift) & 0xFF)) > tolerance) {
                ++n;
                break;
            }
    }
    return n;
}
}  // namespace

// Texts of both font kinds, CJK and Latin, turned, widened and narrowed,
// mirrored (pictures draw a mirrored text as it reads unmirrored), with
// control codes, a multiline text and one far below a pixel, between lines of
// other colours: another renderer draws the SVG as it drew the one written
// when each text was its own outline (kept beside the tests, made from this
// very drawing), colour for colour, but for the edges hinting had moved.
TEST(CadhostPictures, TextsDrawAsTheyDidWhenEachWasWrittenAsItsOwnOutline) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.header['$LWDISPLAY'] = 1\n"
              "doc.styles.add('HZ', font='simsun.ttf')\n"
              "doc.styles.add('AR', font='arial.ttf')\n"
              "doc.styles.add('SHX', font='txt.shx')\n"
              "doc.styles.add('DEF', font='NoSuchFace')\n"
              "msp = doc.modelspace()\n"
              "def text(s, at, h, style, **kw):\n"
              "    a = {'height': h, 'insert': at, 'style': style}\n"
              "    a.update(kw)\n"
              "    msp.add_text(s, dxfattribs=a)\n"
              "msp.add_line((-5, 4), (120, 4), dxfattribs={'color': 1, 'lineweight': 100})\n"
              "text('房间12 中文', (0, 0), 6, 'HZ', color=3)\n"
              "msp.add_line((-5, 1), (120, 1), dxfattribs={'color': 5, 'lineweight': 100})\n"
              "text('Latin Text 0.5 g', (60, 0), 5, 'AR', color=7)\n"
              "text('旋转 Rotated', (0, 15), 5, 'HZ', rotation=30, color=6)\n"
              "text('Wide 宽', (60, 15), 5, 'AR', width=1.8, color=4)\n"
              "text('窄字 Narrow', (0, 40), 5, 'HZ', width=0.6, rotation=-15, color=2)\n"
              "text('Backward 镜像', (60, 40), 5, 'HZ', text_generation_flag=2, color=1)\n"
              "text('Upside 倒', (60, 50), 5, 'AR', text_generation_flag=4, color=5)\n"
              "text('SHX 123 txt', (0, 60), 5, 'SHX', rotation=45, width=0.7, color=3)\n"
              "text('SHX 房间', (40, 60), 5, 'SHX', color=6)\n"
              "text('Mirror SHX', (80, 60), 5, 'SHX', text_generation_flag=2, color=1)\n"
              "text('Default %%c50 %%d', (0, 75), 5, 'DEF', rotation=180, color=4)\n"
              "text('%%p0.5 AaBb', (60, 75), 4, 'AR', rotation=90, width=0.8, color=2)\n"
              "msp.add_mtext('多行 MText\\\\P第二行', dxfattribs={'char_height': 4, 'insert': (80, 95), 'style': 'HZ', 'color': 3})\n"
              "text('tiny 小', (100, 20), 0.4, 'HZ')\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    // The stroke font beside the drawing, where the host finds it.
    const std::string exe = ZK_CADHOST_EXE;
    ASSERT_EQ(run("cp '" + exe.substr(0, exe.rfind('/')) + "/../stage/Support/ShxFonts/txt.shx' '" + t.path + "/'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' --save '" + t.file("out.png") + "' < /dev/null", out), 0)
        << out;
    const char* src = getenv("ZK_TEST_SOURCE_DIR");
    ASSERT_TRUE(src);
    const std::string reference = std::string(src) + "/apps/cadhost/tests/data/texts_reference.svg";
    for (const std::string& f : {reference, t.file("out.svg")}) {
        const std::string png = f == reference ? t.file("before.png") : t.file("after.png");
        ASSERT_EQ(run("rsvg-convert -w 1408 -h 890 -b white -o '" + png + "' '" + f + "'", out), 0) << out;
    }
    ASSERT_EQ(run("xmllint --noout '" + t.file("out.svg") + "'", out), 0) << out;
    // The reference's outlines were fitted to their size's pixels where the
    // face hints (the unturned Latin text); the shared outlines are the
    // face's own at every size: those edges move by up to a pixel, and
    // nothing else changes.
    long inked = 0;
    EXPECT_LE(differingPixels(t.file("before.png"), t.file("after.png"), 40, inked), 2000);
    EXPECT_GT(inked, 40000);
    expectSameInk(grayOf(t.file("before.png")), grayOf(t.file("after.png")), 20000);
    // The PNG, its texts drawn from glyphs kept per face and size, inks where
    // the reference inks.
    const Gray png = grayOf(t.file("out.png"));
    ASSERT_EQ(run("rsvg-convert -w " + std::to_string(png.w) + " -h " + std::to_string(png.h) + " -b white -o '" + t.file("ref.png") + "' '" +
                      reference + "'",
                  out),
              0)
        << out;
    expectSameInk(png, grayOf(t.file("ref.png")), 20000);
}

// A plan of rooms, each with its walls on a layer of their own, a name, a
// table and a circle or two, over a mesh of hundreds of crossing lines of
// one colour and circles of changing colours: its PNG is the one the host
// made before strokes were split into parts (kept beside the tests, made
// from this very drawing). Where the page shows, it shows as before (but for
// a level of ink's trace); ink differs only where the antialiased edges of
// lines that cross meet, and there by at most a quarter of the range.
TEST(CadhostPictures, APlanOfRoomsDrawsAsBefore) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.layers.add('墙', color=8)\n"
              "doc.styles.add('HZ', font='simsun.ttf')\n"
              "msp = doc.modelspace()\n"
              "for k in range(150):\n"
              "    msp.add_line((k * 0.8, -40), (k * 0.8 + 20, -5), dxfattribs={'color': 4})\n"
              "    msp.add_line((k * 0.8 + 20, -40), (k * 0.8, -5), dxfattribs={'color': 4})\n"
              "for k in range(60):\n"
              "    msp.add_circle((k * 2, -45), 3, dxfattribs={'color': 1 + k % 6})\n"
              "for i in range(60):\n"
              "    x, y = (i % 10) * 12.0, (i // 10) * 8.0\n"
              "    p = [(x, y), (x + 12, y), (x + 12, y + 8), (x, y + 8)]\n"
              "    for k in range(4):\n"
              "        msp.add_line(p[k], p[(k + 1) % 4], dxfattribs={'layer': '墙'})\n"
              "    msp.add_line((x + 4, y), (x + 4, y + 2), dxfattribs={'layer': '墙'})\n"
              "    for k in range(2 if i % 4 == 0 else 1):\n"
              "        msp.add_circle((x + 9 + k, y + 6), 0.6, dxfattribs={'color': 1})\n"
              "    msp.add_text('房间%d' % i, dxfattribs={'insert': (x + 1, y + 3), 'height': 1.5, 'style': 'HZ', 'color': 3})\n"
              "    if i % 2 == 0:\n"
              "        msp.add_lwpolyline([(x + 7, y + 1), (x + 11, y + 1), (x + 11, y + 2.5), (x + 7, y + 2.5)], close=True,\n"
              "                           dxfattribs={'color': 5})\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.png") + "' < /dev/null", out), 0) << out;
    const char* src = getenv("ZK_TEST_SOURCE_DIR");
    ASSERT_TRUE(src);
    int w = 0, h = 0, rw = 0, rh = 0;
    const std::vector<uint32_t> now = overWhite(t.file("out.png"), w, h);
    const std::vector<uint32_t> before = overWhite(std::string(src) + "/apps/cadhost/tests/data/rooms_reference.png", rw, rh);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    long inked = 0, page = 0, differing = 0, far = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16}) most = std::max(most, std::abs((int)((now[i] >> shift) & 0xFF) - (int)((before[i] >> shift) & 0xFF)));
        // (A trace of ink a pixel's union of lines rounds away.)
        if (before[i] == 0xFFFFFF) {
            page += most > 2;
            continue;
        }
        ++inked;
        differing += most > 0;
        far += most > 64;
    }
    EXPECT_GT(inked, 100000);
    EXPECT_EQ(0, page);
    EXPECT_EQ(0, far);
    EXPECT_LT(differing, inked / 5);
}

// Each glyph's outline is written once however many texts show it: a text
// costs its glyphs' places, not their outlines (four characters of CJK text
// a few hundred bytes), and the outlines are written where no group is open.
TEST(CadhostPictures, AGlyphsOutlineIsWrittenOnceForAllTextsShowingIt) {
    TempDir t;
    std::string sizes;
    for (int rooms : {500, 1000}) {
        writeText(t.file("make.py"),
                  "import sys, ezdxf\n"
                  "doc = ezdxf.new('R2010')\n"
                  "doc.styles.add('HZ', font='simsun.ttf')\n"
                  "msp = doc.modelspace()\n"
                  "msp.add_line((0, 0), (400, 300))\n"
                  "for i in range(" + std::to_string(rooms) + "):\n"
                  "    msp.add_text('房间%d' % (i % 10), dxfattribs={'height': 1.5, 'insert': ((i % 40) * 10, (i // 40) * 5),\n"
                  "                 'style': 'HZ', 'rotation': i % 3 * 10})\n"
                  "    msp.add_line(((i % 40) * 10, (i // 40) * 5), ((i % 40) * 10 + 8, (i // 40) * 5 - 1), dxfattribs={'color': 1 + i % 2})\n"
                  "doc.saveas(sys.argv[1])\n");
        std::string out;
        ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
        ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' < /dev/null", out), 0) << out;
        ASSERT_EQ(run("xmllint --noout '" + t.file("out.svg") + "'", out), 0) << out;
        const std::string svg = readText(t.file("out.svg"));
        sizes += std::to_string(svg.size()) + " ";
        // 房, 间 and ten digits, in three turns; none inside a group.
        int outlines = 0, depth = 0, nested = 0;
        for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
            if (svg.compare(at, 3, "<g ") == 0) ++depth;
            else if (svg.compare(at, 4, "</g>") == 0) --depth;
            else if (svg.compare(at, 6, "<defs>") == 0) ++outlines, nested += depth != 0;
        }
        EXPECT_GE(outlines, 12) << rooms;
        EXPECT_LE(outlines, 36) << rooms;
        EXPECT_EQ(0, nested) << rooms;
        EXPECT_EQ(0, depth) << rooms;
    }
    const long small = atol(sizes.c_str()), large = atol(sizes.c_str() + sizes.find(' ') + 1);
    EXPECT_LT((large - small) / 500, 400) << sizes;   // a text and a line
}

// Texts of as many sizes and turns as there are texts share their glyphs'
// outlines (each placed scaled and turned by its text's matrix): 20,000
// texts of 20,000 sizes and turns cost their places, not outlines of their
// own; and another renderer draws texts of many sizes, turns and widths from
// the shared outlines where the PNG draws them.
TEST(CadhostPictures, TextsOfEverySizeAndTurnShareTheirGlyphsOutlines) {
    TempDir t;
    writeText(t.file("many.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.styles.add('AR', font='arial.ttf')\n"
              "msp = doc.modelspace()\n"
              "for i in range(20000):\n"
              "    msp.add_text('Ab%d' % (i % 10), dxfattribs={'height': 1 + i * 0.0001, 'rotation': 1 + i * 0.97,\n"
              "                 'insert': ((i % 100) * 10, (i // 100) * 5), 'style': 'AR'})\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("many.py") + "' '" + t.file("many.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("many.dxf") + "' --save '" + t.file("many.svg") + "' < /dev/null", out), 0) << out;
    const std::string svg = readText(t.file("many.svg"));
    int outlines = 0;
    for (size_t at = svg.find("<defs>"); at != std::string::npos; at = svg.find("<defs>", at + 1)) ++outlines;
    EXPECT_LE(outlines, 12) << "A, b and ten digits";
    EXPECT_LT(svg.size() / 20000, 400u) << svg.size();
    ASSERT_EQ(run("xmllint --noout --huge '" + t.file("many.svg") + "'", out), 0) << out;

    writeText(t.file("few.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.styles.add('AR', font='arial.ttf')\n"
              "doc.styles.add('HZ', font='simsun.ttf')\n"
              "msp = doc.modelspace()\n"
              "for i in range(24):\n"
              "    msp.add_text('Wg 房%d' % i, dxfattribs={'height': 1.5 + i * 0.37, 'rotation': i * 15, 'width': 0.6 + (i % 4) * 0.3,\n"
              "                 'insert': ((i % 6) * 40, (i // 6) * 40), 'style': 'HZ' if i % 2 else 'AR'})\n"
              "doc.saveas(sys.argv[1])\n");
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("few.py") + "' '" + t.file("few.dxf") + "'", out), 0) << out;
    Gray png, drawn;
    ASSERT_TRUE(bothPictures(t, t.file("few.dxf"), png, drawn, out)) << out;
    expectSameInk(png, drawn, 5000);
}

// Shapes of one style share a group across the texts and fills between
// them, and one that overlaps something drawn after its style's group began
// goes on top all the same: a wide blue line drawn after a green solid crosses
// it over the solid, though a blue line before the solid lies under it, and
// a red line like the first ones, drawn after a text, crosses it over the text.
TEST(CadhostPictures, GroupsOfAStyleKeepWhatLiesOverWhat) {
    TempDir t;
    writeText(t.file("make.py"),
              "import sys, ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.header['$LWDISPLAY'] = 1\n"
              "doc.styles.add('AR', font='arial.ttf')\n"
              "msp = doc.modelspace()\n"
              "msp.add_point((0, 0)); msp.add_point((100, 100))\n"
              "for i in range(60):\n"
              "    msp.add_line((2, 40 + i), (10, 40 + i), dxfattribs={'color': 1, 'lineweight': 100})\n"
              "    msp.add_text('HH', dxfattribs={'height': 0.6, 'insert': (20, 40 + i), 'style': 'AR', 'color': 3})\n"
              "wide = {'color': 5, 'lineweight': 100}\n"
              "msp.add_line((40, 20), (90, 20), dxfattribs=wide)\n"
              "msp.add_solid([(50, 10), (80, 10), (50, 30), (80, 30)], dxfattribs={'color': 3})\n"
              "msp.add_line((70, 5), (70, 35), dxfattribs=wide)\n"
              "msp.add_text('MMMM', dxfattribs={'height': 8, 'insert': (40, 70), 'style': 'AR', 'color': 3})\n"
              "msp.add_line((40, 73), (90, 73), dxfattribs={'color': 1, 'lineweight': 100})\n"
              "doc.saveas(sys.argv[1])\n");
    std::string out;
    ASSERT_EQ(run("/usr/bin/python3 '" + t.file("make.py") + "' '" + t.file("in.dxf") + "'", out), 0) << out;
    ASSERT_EQ(cadhost("--drawing '" + t.file("in.dxf") + "' --save '" + t.file("out.svg") + "' < /dev/null", out), 0) << out;
    ASSERT_EQ(run("rsvg-convert -w 1056 -h 1056 -b white -o '" + t.file("svg.png") + "' '" + t.file("out.svg") + "'", out), 0) << out;
    int w = 0, h = 0;
    const std::vector<uint32_t> px = overWhite(t.file("svg.png"), w, h);
    ASSERT_EQ(1056, w);
    // The points fix the extents at 0..100: 1024 pixels and a margin of 16.
    auto at = [&](double x, double y) { return px[(size_t)std::lround(16 + (100 - y) * 10.24) * w + std::lround(16 + x * 10.24)]; };
    struct Probe {
        const char* what;
        double x, y;
        uint32_t colour;
    } probes[] = {
        {"the blue line before the solid, under it", 60, 20, 0x00FF00},
        {"the blue line before the solid, beside it", 45, 20, 0x0000FF},
        {"the blue line after the solid, over it", 70, 15, 0x0000FF},
        {"the solid", 55, 25, 0x00FF00},
    };
    for (const Probe& p : probes) EXPECT_EQ(p.colour, at(p.x, p.y)) << p.what << std::hex << " " << at(p.x, p.y);
    // The red line, of the style of the first lines, over every letter.
    for (double x = 41; x < 68; x += 0.25) EXPECT_EQ(0xFF0000u, at(x, 73)) << x << std::hex << " " << at(x, 73);
    // The sixty lines and sixty texts, apart, take a group each way.
    const std::string svg = readText(t.file("out.svg"));
    int groups = 0;
    for (size_t g = svg.find("<g class="); g != std::string::npos; g = svg.find("<g class=", g + 1)) ++groups;
    EXPECT_LT(groups, 12) << svg.substr(0, 4000);
}
