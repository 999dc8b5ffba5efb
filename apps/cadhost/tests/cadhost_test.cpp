// The CAD host run as a program, and the plug-in loaded in this process.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "aced.h"
#include "arxHeaders.h"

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
}  // namespace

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
    // Typing the command now is an unknown command, not a call into closed code.
    q = {L"ZKLINE"};
    EXPECT_EQ(acedRunInput(), 0);
    acedSetInputReader(nullptr);
    acutSetPrintSink(prev);
    acDocManager->closeAll();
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
