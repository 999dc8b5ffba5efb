// Queued LISP expressions: evaluated in queue order when the command line is
// idle; loads recorded, not run. VBA projects through the Application object.
#include "rxmfcapi.h"   // the window layer first
#include "test_support.h"
#include <afxdisp.h>
#include "acaxapp.h"

namespace {
// Takes the journal and empties it in one step, so an expectation sees just the records made since
// the last clear and leaves nothing for the test that follows.
std::vector<std::wstring> journalNow() {
    std::vector<std::wstring> j = acedHostJournal();
    acedHostClearJournal();
    return j;
}

// One string in queued becomes one ads_queueexpr call, though it may hold several forms. The
// records are the complete journal expected afterwards, in order, so a surplus record fails the
// case as a missing one does.
struct LispCase {
    const char* name;
    std::vector<std::wstring> queued;   // "@" stands for the test's folder
    std::vector<std::wstring> records;
};

std::wstring subst(std::wstring s, const std::wstring& dir) {
    // The search resumes behind the inserted folder, so an "@" within the folder's own name is not
    // replaced again: with "/t" for dir, "@/a" becomes "/t/a" and the search goes on at index 2.
    for (size_t p = s.find(L'@'); p != std::wstring::npos; p = s.find(L'@', p + dir.size())) s.replace(p, 1, dir);
    return s;
}

// The folder as LISP text: every backslash doubled.
std::wstring doubled(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        out += c;
        if (c == L'\\') out += c;
    }
    return out;
}

class QueuedExpressions : public ::testing::TestWithParam<LispCase> {};

TEST_P(QueuedExpressions, EvaluatedAtTheIdlePoint) {
    const LispCase& c = GetParam();
    TempDir t;
    // The Load case needs a file that exists, because a missing one gives an error record. The
    // empty b.dll is enough for NETLOAD, which is recorded and not run.
    writeText(t.file("a.lsp"), "(princ)");
    writeText(t.file("b.dll"), "");
    const std::wstring dir = std::wstring(t.path.begin(), t.path.end());
    // Runs whatever an earlier test left queued, and the clear after it drops those records. In
    // the other order they would show up in this case's journal.
    acedHostIdle();
    acedHostClearJournal();
    resbuf one{};
    one.restype = RTSHORT;
    one.resval.rint = 1;
    // A NETLOAD record carries the value of FILEDIA at that moment, so it must start known:
    // QueueOrder expects FILEDIA=1, while NetloadWithFiledia first sets it to 0 itself.
    acedSetVar(L"FILEDIA", &one);
    // The folder lands inside a LISP string literal, hence the doubled backslashes; the expected
    // records below use the plain folder. Malformed expressions are queued with RTNORM too, as
    // their errors appear at the idle point.
    for (const auto& q : c.queued) ASSERT_EQ(ads_queueexpr(subst(q, doubled(dir)).c_str()), RTNORM);
    // The count is of queued strings, not of forms: QueueOrder queues two strings with three forms
    // and counts 2.
    EXPECT_EQ(acedHostQueuedExpressions(), (int)c.queued.size());
    EXPECT_TRUE(acedHostJournal().empty());   // nothing before the idle point
    acedHostIdle();
    EXPECT_EQ(acedHostQueuedExpressions(), 0);
    std::vector<std::wstring> expected;
    for (const auto& r : c.records) expected.push_back(subst(r, dir));
    EXPECT_EQ(journalNow(), expected);
    acedSetVar(L"FILEDIA", &one);
}

// The lambda at the end turns the name field into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, QueuedExpressions,
    ::testing::Values(
        LispCase{"Load", {L"(load \"@/a.lsp\")\n"}, {L"LOAD @/a.lsp"}},
        LispCase{"LoadOfAMissingFile", {L"(load \"@/none.lsp\")\n"}, {L"LISP error: LOAD failed: \"@/none.lsp\""}},
        LispCase{"LoadOfAFolder", {L"(load \"@/\")\n"}, {L"LISP error: LOAD failed: \"@/\""}},
        LispCase{"NetloadWithFiledia",
             {L"(setvar \"FILEDIA\" 0)", L"(command \"netload\" \"@/b.dll\")\n", L"(setvar \"FILEDIA\" 1)\n"},
             {L"SETVAR FILEDIA 0", L"NETLOAD @/b.dll FILEDIA=0", L"SETVAR FILEDIA 1"}},
        LispCase{"QueueOrder", {L"(load \"@/a.lsp\")(command \"_NETLOAD\" \"@/b.dll\")", L"(load \"@/a.lsp\")"},
             {L"LOAD @/a.lsp", L"NETLOAD @/b.dll FILEDIA=1", L"LOAD @/a.lsp"}},
        LispCase{"UnknownFunction", {L"(alert \"x\")"}, {L"LISP error: no function definition: ALERT"}},
        LispCase{"UnclosedString", {L"(load \"@/a.lsp)"}, {L"LISP error: malformed string on input"}},
        LispCase{"UnclosedList", {L"(load \"@/a.lsp\""}, {L"LISP error: malformed list on input"}},
        LispCase{"NestedForm", {L"(load (strcat \"a\" \"b\"))"}, {L"LISP error: nested forms are not evaluated here"}},
        LispCase{"OtherCommand", {L"(command \"erase\" \"all\")"}, {L"LISP error: the host runs no command from LISP: erase"}},
        LispCase{"BadSetvar", {L"(setvar \"NOSUCHVAR\" 1)"}, {L"LISP error: bad argument value: NOSUCHVAR"}}),
    [](const ::testing::TestParamInfo<LispCase>& i) { return std::string(i.param.name); });

TEST(QueuedExpressions, NotInsideARunningCommand) {
    // A lambda passed as a plain function pointer cannot capture, so the results go through
    // statics. They start at -1, which neither check accepts, so a command that did not run fails
    // the test.
    static int queuedDuring = -1, seenDuring = -1;
    acedRegCmds->addCommand(L"ZK_LISP", L"ZKQUEUEINSIDE", L"ZKQUEUEINSIDE", ACRX_CMD_MODAL, [] {
        ads_queueexpr(L"(alert \"later\")");
        acedHostIdle();   // a prompt's pump inside the command
        queuedDuring = acedHostQueuedExpressions();
        seenDuring = (int)acedHostJournal().size();
    });
    acedHostIdle();
    acedHostClearJournal();
    TypedInput in({L"ZKQUEUEINSIDE"});
    // No idle call follows: the expression is evaluated in the course of this run, once the
    // command has ended, and its error record is then in the journal.
    acedRunInput();
    EXPECT_EQ(queuedDuring, 1);
    EXPECT_EQ(seenDuring, 0);
    EXPECT_EQ(journalNow(), std::vector<std::wstring>{L"LISP error: no function definition: ALERT"});
    acedRegCmds->removeGroup(L"ZK_LISP");
}

TEST(QueuedExpressions, NullIsRefused) { EXPECT_EQ(ads_queueexpr(nullptr), RTERROR); }

TEST(ApplicationObject, VbaProjectsThroughTheReleasesInterfaceAreRecorded) {
    TempDir t;
    writeText(t.file("p.dvb"), "");
    const std::wstring dvb = t.wfile("p.dvb");
    acedHostClearJournal();
    // FALSE asks for the pointer without an added reference, so disp is not released here.
    IDispatch* disp = acedGetAcadWinApp()->GetIDispatch(FALSE);
    ASSERT_NE(disp, nullptr);
    IDispatch* app = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IAcadApplicationR171, (void**)&app), S_OK);
    // QueryInterface added a reference to app; TRUE hands it to the driver, which releases it when
    // it is destroyed.
    COleDispatchDriver driver(app, TRUE);
    static const BYTE params[] = VTS_BSTR;
    driver.InvokeHelper(kAcAxAppLoadDVB, DISPATCH_METHOD, VT_EMPTY, nullptr, params, dvb.c_str());
    driver.InvokeHelper(kAcAxAppUnloadDVB, DISPATCH_METHOD, VT_EMPTY, nullptr, params, dvb.c_str());
    bool threw = false;
    try {
        driver.InvokeHelper(kAcAxAppLoadDVB, DISPATCH_METHOD, VT_EMPTY, nullptr, params, t.wfile("none.dvb").c_str());
    } catch (COleDispatchException* e) {
        threw = true;
        // MFC throws its exceptions by pointer, and the catcher frees them with Delete.
        e->Delete();
    }
    EXPECT_TRUE(threw);
    // The failed load of none.dvb left no record, so just the two successful calls are in the
    // journal.
    EXPECT_EQ(journalNow(), (std::vector<std::wstring>{L"LoadDVB " + dvb, L"UnloadDVB " + dvb}));
}

TEST(Release, ProductKeyAndAcadverAreOneRelease) {
    EXPECT_STREQ(acrxProductKey(), L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804");
    resbuf r{};
    ASSERT_EQ(acedGetVar(L"ACADVER", &r), RTNORM);
    // Compares the first five characters, so the text behind "17.1s" may vary while the number
    // agrees with R17.1 in the product key.
    EXPECT_EQ(std::wstring(r.resval.rstring).substr(0, 5), L"17.1s");
    acad_free(r.resval.rstring);
    // The variable is looked up at the time of the call, so the next acedGetVar already returns
    // this text. It is unset below to give later tests the default again.
    setenv("ZK_ACADVER", "16.0s (LMS Tech)", 1);
    ASSERT_EQ(acedGetVar(L"ACADVER", &r), RTNORM);
    EXPECT_STREQ(r.resval.rstring, L"16.0s (LMS Tech)");
    acad_free(r.resval.rstring);
    unsetenv("ZK_ACADVER");
}
}  // namespace
