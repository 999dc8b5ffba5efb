// Command aliases from the "acad.pgp" on the support path, and "RE-INIT" 16
// reading them again.
#include "test_support.h"
#include "edimpl.h"

namespace ed_aliases_test {

// Both counters run on through the whole alias test and are zeroed just once, so a later check
// includes earlier runs: the copy count of 2 is one run by name and one through the reloaded
// alias.
int g_lineRuns = 0;
int g_copyRuns = 0;
void lineCommand() { ++g_lineRuns; }
void copyCommand() { ++g_copyRuns; }

// Packs the value as RTSHORT for acedSetVar; the cast narrows, so the argument has to fit a short.
resbuf reinit(int v) {
    resbuf r{};
    r.restype = RTSHORT;
    r.resval.rint = (short)v;
    return r;
}

TEST(EdAliases, LinesOfThePgpFile) {
    struct Case {
        const wchar_t* line;
        bool alias;
        const wchar_t* name;
        const wchar_t* command;
    } cases[] = {
        {L"L,*LINE", true, L"L", L"LINE"},
        {L"CO,\t*COPY", true, L"CO", L"COPY"},
        {L"  3A, *3DARRAY ", true, L"3A", L"3DARRAY"},
        {L"; L,*LINE", false, L"", L""},
        {L",*LINE", false, L"", L""},
        {L"L,*LINE,X", false, L"", L""},
        {L"L,LINE", false, L"", L""},
        {L"EXPLORER,  START EXPLORER, 1,,", false, L"", L""},
        {L"", false, L"", L""},
    };
    // The two output strings are compared just for accepted lines; what a refused line leaves in
    // them is not laid down here.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        std::wstring a, cmd;
        EXPECT_EQ(zkEdParseAliasLine(c.line, a, cmd), c.alias);
        if (c.alias) {
            EXPECT_EQ(a, c.name);
            EXPECT_EQ(cmd, c.command);
        }
    }
}

TEST(EdAliases, ATypedAliasRunsItsCommandAfterReInit) {
    TempDir reg, support;
    setenv("ZK_REGISTRY_DIR", reg.path.c_str(), 1);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_ALIASTEST", L"ZKLINE", L"ZKLINE", ACRX_CMD_MODAL, lineCommand), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_ALIASTEST", L"ZKCOPY", L"ZKCOPY", ACRX_CMD_MODAL, copyCommand), Acad::eOk);
    // One file sets up both precedence checks: ZL is defined twice in different case, and ZKCOPY
    // is an alias as well as a registered command.
    writeText(support.file("acad.pgp"), "; aliases\r\nZL,\t*ZKLINE\r\nzl,*ZKCOPY\r\nZKCOPY,*ZKLINE\r\n");
    ASSERT_EQ(acedSetEnv(L"ACAD", support.wfile("").c_str()), RTNORM);
    resbuf sixteen = reinit(16);
    ASSERT_EQ(acedSetVar(L"RE-INIT", &sixteen), RTNORM);

    g_lineRuns = g_copyRuns = 0;
    EXPECT_EQ(acedRunCommandLine(L"zl"), RTNORM);      // the first definition holds, any case
    EXPECT_EQ(g_lineRuns, 1);
    EXPECT_EQ(acedRunCommandLine(L"ZKCOPY"), RTNORM);  // a command's own name wins over an alias
    EXPECT_EQ(g_copyRuns, 1);
    EXPECT_EQ(acedRunCommandLine(L"ZQ"), RTERROR);

    // The file changes: nothing changes until "RE-INIT" asks with 16.
    writeText(support.file("acad.pgp"), "ZQ,*ZKCOPY\r\n");
    EXPECT_EQ(acedRunCommandLine(L"ZQ"), RTERROR);
    // A value of 1 is accepted with RTNORM yet must leave the loaded aliases as they are.
    resbuf other = reinit(1);
    ASSERT_EQ(acedSetVar(L"RE-INIT", &other), RTNORM);
    EXPECT_EQ(acedRunCommandLine(L"ZQ"), RTERROR);
    ASSERT_EQ(acedSetVar(L"RE-INIT", &sixteen), RTNORM);
    EXPECT_EQ(acedRunCommandLine(L"ZQ"), RTNORM);
    EXPECT_EQ(g_copyRuns, 2);
    // Reading again replaces the table rather than adding to it: ZL stood in the old file alone.
    EXPECT_EQ(acedRunCommandLine(L"ZL"), RTERROR);

    // No file on the path: no aliases.
    ASSERT_EQ(acedSetEnv(L"ACAD", L"/no/such/folder"), RTNORM);
    // The request succeeds even with no file to read, and still drops ZQ.
    ASSERT_EQ(acedSetVar(L"RE-INIT", &sixteen), RTNORM);
    EXPECT_EQ(acedRunCommandLine(L"ZQ"), RTERROR);
    // The command table outlives the test, so the group is taken out by name.
    acedRegCmds->removeGroup(L"ZK_ALIASTEST");
}

}  // namespace ed_aliases_test
