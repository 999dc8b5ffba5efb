// Typed input, prompts and commands of the command line.
#include <cmath>
#include <functional>
#include "aced.h"
#include "test_support.h"

namespace {
// With withBase the test passes its base point to the prompt, otherwise null. The coordinates are
// compared only when the prompt returns RTNORM, so the zeros in the other rows are fillers.
struct PointCase {
    const char* name;
    std::vector<std::wstring> input;
    bool withBase;
    int rc;
    double x, y, z;
};
}  // namespace

// Runs one point prompt per row. "@5,-2" after "10,10" gives 15,8,0, and a missing Z counts as 0.
// In "bad then good" both "abc" and the four numbers are refused and 7,8 is taken; in "bad then
// end" the repeated prompt finds no more input and gives RTCAN.
TEST(EdPrompt, PointsAnswersAndStatus) {
    const PointCase cases[] = {
        {"xy", {L"1,2"}, false, RTNORM, 1, 2, 0},
        {"xyz", {L"1.5,-2,3"}, false, RTNORM, 1.5, -2, 3},
        {"relative to last point", {L"10,10", L"@5,-2"}, false, RTNORM, 15, 8, 0},
        {"relative with base given", {L"10,10", L"@1,1,1"}, true, RTNORM, 11, 11, 1},
        {"empty answer", {L""}, false, RTNONE, 0, 0, 0},
        {"escape", {L"ESC"}, false, RTCAN, 0, 0, 0},
        {"escape any case", {L"esc"}, false, RTCAN, 0, 0, 0},
        {"end of input", {}, false, RTCAN, 0, 0, 0},
        {"bad then good", {L"abc", L"1,2,3,4", L"7,8"}, false, RTNORM, 7, 8, 0},
        {"bad then end", {L"1;2"}, false, RTCAN, 0, 0, 0},
        {"blank ends the answer", {L"3,4 5,6"}, false, RTNORM, 3, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        ads_point p = {0, 0, 0}, base = {0, 0, 0};
        int rc = RTNORM;
        // Relative cases first answer a point that becomes the last point.
        if (c.input.size() == 2 && c.input[1][0] == L'@') {
            // Uses up the first line. Its point is stored in base as well, so the row with a base
            // measures "@1,1,1" from 10,10 and gets 11,11,1.
            ASSERT_EQ(acedGetPoint(nullptr, L"\nFrom: ", base), RTNORM);
        }
        rc = acedGetPoint(c.withBase ? base : nullptr, L"\nPoint: ", p);
        EXPECT_EQ(rc, c.rc);
        if (rc == RTNORM) {
            EXPECT_DOUBLE_EQ(p[0], c.x);
            EXPECT_DOUBLE_EQ(p[1], c.y);
            EXPECT_DOUBLE_EQ(p[2], c.z);
        }
    }
}

TEST(EdPrompt, InvalidPointIsAskedAgainWithAMessage) {
    Typed t({L"nonsense", L"1,1"});
    ads_point p;
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    EXPECT_NE(g_log.find(L"Invalid point."), std::wstring::npos);
    // Compares the whole log: the prompt, the typed answer, the message on a line of its own, then
    // the same prompt again. An extra line break or a second message would fail here.
    EXPECT_EQ(g_log, L"\nPoint: nonsense\nInvalid point.\nPoint: 1,1");
}

// A number is taken as it stands, while a point is measured from the base. Without a base the
// first point becomes the base and a second one is read: 1,1 to 4,5 is 3 across and 4 up, so 5.
// Angles are typed in degrees and returned in radians from 0 up: -90 comes back as 270 degrees,
// and 1,1 to 0,0 points to 225 degrees, which is 1.25 pi.
TEST(EdPrompt, DistancesAndAngles) {
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        bool angle, withBase;
        int rc;
        double value;
    } cases[] = {
        {"number", {L"12.5"}, false, false, RTNORM, 12.5},
        {"point from base", {L"3,4"}, false, true, RTNORM, 5},
        {"two points without base", {L"1,1", L"4,5"}, false, false, RTNORM, 5},
        {"second point relative", {L"1,1", L"@0,2"}, false, false, RTNORM, 2},
        {"angle in degrees", {L"90"}, true, false, RTNORM, kPi / 2},
        {"negative angle wraps", {L"-90"}, true, false, RTNORM, 1.5 * kPi},
        {"angle from base", {L"0,5"}, true, true, RTNORM, kPi / 2},
        {"angle by two points", {L"1,1", L"0,0"}, true, false, RTNORM, 1.25 * kPi},
        {"empty", {L""}, false, false, RTNONE, 0},
        {"second point cancelled", {L"1,1", L"ESC"}, false, false, RTCAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        ads_point base = {0, 0, 0};
        // No row expects -1, so a prompt that returns RTNORM without storing a value fails the
        // comparison.
        double v = -1;
        int rc = c.angle ? acedGetAngle(c.withBase ? base : nullptr, L"\nAngle: ", &v)
                         : acedGetDist(c.withBase ? base : nullptr, L"\nDistance: ", &v);
        EXPECT_EQ(rc, c.rc);
        if (rc == RTNORM) {
            EXPECT_NEAR(v, c.value, 1e-12);
        }
    }
}

// A refused answer prints its message and the prompt reads the next line, so rows with two inputs
// expect the value of the second. Integers are limited to 16 bits: 40000 gets the same message as
// 4.5, and -7 is then accepted. An empty answer gives RTNONE unless RSG_NONULL is set.
TEST(EdPrompt, NumbersWithLimits) {
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        int flags;
        bool real;
        int rc;
        double value;
        const wchar_t* message;
    } cases[] = {
        {"int", {L"42"}, 0, false, RTNORM, 42, nullptr},
        {"int rejects real", {L"4.5", L"4"}, 0, false, RTNORM, 4, L"Requires an integer value."},
        {"int out of range", {L"40000", L"-7"}, 0, false, RTNORM, -7, L"Requires an integer value."},
        {"nozero", {L"0", L"3"}, RSG_NOZERO, false, RTNORM, 3, L"Value must be nonzero."},
        {"noneg", {L"-1", L"2"}, RSG_NONEG, false, RTNORM, 2, L"Value must be positive."},
        {"nonull asks again", {L"", L"5"}, RSG_NONULL, false, RTNORM, 5, L"A value is required."},
        {"empty int", {L""}, 0, false, RTNONE, 0, nullptr},
        {"real", {L"-2.25e1"}, 0, true, RTNORM, -22.5, nullptr},
        {"real rejects text", {L"x", L"1"}, 0, true, RTNORM, 1, L"Requires numeric value."},
        {"real nan", {L"nan", L"1"}, 0, true, RTNORM, 1, L"Requires numeric value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        // Must come directly before the prompt, because the flags hold for one prompt. Rows with
        // flags 0 set them as well, so nothing carries over from the row before.
        acedInitGet(c.flags, nullptr);
        int iv = -99;
        double rv = -99;
        int rc = c.real ? acedGetReal(L"\nValue: ", &rv) : acedGetInt(L"\nValue: ", &iv);
        EXPECT_EQ(rc, c.rc);
        if (rc == RTNORM) {
            // The conditional turns the integer into a double, so one comparison serves both kinds
            // of prompt.
            EXPECT_DOUBLE_EQ(c.real ? rv : iv, c.value);
        }
        if (c.message) {
            EXPECT_NE(g_log.find(c.message), std::wstring::npos);
        }
    }
}

// With cronly 0 a blank ends the answer unless it is quoted, and a doubled quote inside quotes
// stands for one. With cronly 1 the line is taken whole, inner blanks included, but without the
// blank at its end. An empty line is a valid empty string here and gives RTNORM, not RTNONE.
TEST(EdPrompt, Strings) {
    struct Case {
        const char* name;
        std::wstring line;
        int cronly;
        std::wstring value;
        std::wstring next;   // what the following answer reads
    } cases[] = {
        {"blank ends", L"two words", 0, L"two", L"words"},
        {"quoted keeps blanks", L"\"two  words\" rest", 0, L"two  words", L"rest"},
        {"quoted with doubled quote", L"\"say \"\"hi\"\"\"", 0, L"say \"hi\"", L"<end>"},
        {"whole line", L"two  words ", 1, L"two  words", L"<end>"},
        {"empty", L"", 0, L"", L"<end>"},
        {"percent stays", L"50%", 0, L"50%", L"<end>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t({c.line});
        ACHAR buf[133];
        ASSERT_EQ(acedGetString(c.cronly, L"\nText: ", buf), RTNORM);
        EXPECT_EQ(std::wstring(buf), c.value);
        std::wstring next;
        // Reads the input directly to see what the prompt left behind: after "two words" the next
        // answer would be "words". The text "<end>" stands for a reader that has nothing more,
        // which differs from an empty line.
        EXPECT_EQ(acedReadInputLine(next) ? next : std::wstring(L"<end>"), c.next);
    }
    {
        // Keywords do not apply to a string prompt: the answer stays as typed.
        Typed t({L"y"});
        acedInitGet(0, L"Yes No");
        ACHAR buf[133];
        ASSERT_EQ(acedGetString(0, L"\nText: ", buf), RTNORM);
        EXPECT_EQ(std::wstring(buf), L"y");
    }
    Typed t({L"ESC"});
    ACHAR buf[8];
    EXPECT_EQ(acedGetString(1, L"\nText: ", buf, 8), RTCAN);
    Typed t2({L"abcdefghijk"});
    // The size counts the terminating null, so a buffer of 8 keeps seven characters, "abcdefg".
    // The return code tells the caller that the rest was cut off.
    EXPECT_EQ(acedGetString(1, L"\nText: ", buf, 8), RTINPUTTRUNCATED);
    EXPECT_EQ(std::wstring(buf), L"abcdefg");
}

// The capitals of a keyword are the shortest abbreviation accepted. For "LIst LAyer" a single "l"
// is too short and the prompt asks again, "li" gives LIst, and "lay" gives LAyer since it covers
// the capitals and goes on matching. In "Undo_U" the part before the underscore is what comes
// back. Typed case does not matter, and the result has the spelling of the keyword list.
TEST(EdPrompt, Keywords) {
    struct Case {
        const char* name;
        const wchar_t* keywords;
        std::vector<std::wstring> input;
        int rc;
        std::wstring keyword;
    } cases[] = {
        {"whole keyword", L"Yes No", {L"no"}, RTKWORD, L"No"},
        {"abbreviation by capitals", L"Yes No", {L"y"}, RTKWORD, L"Yes"},
        {"longer abbreviation", L"LIst LAyer", {L"lay"}, RTKWORD, L"LAyer"},
        {"too short asks again", L"LIst LAyer", {L"l", L"li"}, RTKWORD, L"LIst"},
        {"local of local_global", L"Undo_U", {L"u"}, RTKWORD, L"Undo"},
        {"point still works", L"Close", {L"1,2"}, RTNORM, L""},
        {"cancel", L"Close", {L"ESC"}, RTCAN, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        acedInitGet(0, c.keywords);
        ads_point p;
        int rc = acedGetPoint(nullptr, L"\nPoint or [keywords]: ", p);
        EXPECT_EQ(rc, c.rc);
        if (rc == RTKWORD) {
            ACHAR kw[133];
            // RTKWORD says just that a keyword was typed; its text has to be fetched with a
            // separate call.
            ASSERT_EQ(acedGetInput(kw), RTNORM);
            EXPECT_EQ(std::wstring(kw), c.keyword);
        }
    }
    {
        // acedGetKword takes only keywords; keywords hold for one prompt.
        Typed t({L"maybe", L"N", L"yes"});
        acedInitGet(RSG_NONULL, L"Yes No");
        ACHAR kw[133];
        EXPECT_EQ(acedGetKword(L"\n[Yes/No]: ", kw), RTNORM);
        EXPECT_EQ(std::wstring(kw), L"No");
        EXPECT_NE(g_log.find(L"Invalid option keyword."), std::wstring::npos);
        ads_point p;
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTCAN);   // "yes" is no point; then the input ends
    }
    {
        // RSG_OTHER gives any answer back as input.
        Typed t({L"whatever"});
        acedInitGet(RSG_OTHER, L"Close");
        ads_point p;
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTKWORD);
        ACHAR kw[133];
        acedGetInput(kw);
        // The text comes back as typed although it matches neither the keyword nor a point, so a
        // caller using RSG_OTHER must check it itself.
        EXPECT_EQ(std::wstring(kw), L"whatever");
    }
}

// Puts one line from 0,0 to 1,1 into model space and selects it twice: by typing its handle, then
// by typing a point that lies on it.
TEST(EdPrompt, EntSelByHandle) {
    AcDbDatabase* db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"sel.dwg");
    AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    // The test writes to the database outside a command, so it takes the document lock itself and
    // gives it back once everything is closed.
    acDocManager->lockDocument(curDoc());
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite), Acad::eOk);
    // The table was needed just to reach model space, which stays open on its own.
    bt->close();
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    // After the append the database owns the line, so it is closed and not deleted. The append
    // does not close it, and a line left open for write could not be opened by the selection code.
    line->close();
    ms->close();
    acDocManager->unlockDocument(curDoc());
    std::wstring h = id.handle().toString().c_str();
    // The first call uses two lines, since handle FFFFF is refused with a message and the prompt
    // asks again. The empty third line is for the second call, which returns RTNONE.
    Typed t({L"FFFFF", h, L""});
    ads_name ent;
    ads_point pt;
    ASSERT_EQ(acedEntSel(L"\nSelect a line: ", ent, pt), RTNORM);
    AcDbObjectId got;
    // A selection gives an ads_name, which has to be turned into an object id before it can be
    // compared.
    ASSERT_EQ(acdbGetObjectId(got, ent), Acad::eOk);
    EXPECT_EQ(got, id);
    EXPECT_NE(g_log.find(L"No object with handle FFFFF."), std::wstring::npos);
    EXPECT_EQ(acedEntSel(L"\nSelect: ", ent, pt), RTNONE);
    {
        // A point answer picks what lies there and gives the point back.
        Typed p({L"50,50", L"0.5,0.5"});
        ASSERT_EQ(acedEntSel(L"\nSelect: ", ent, pt), RTNORM);
        ASSERT_EQ(acdbGetObjectId(got, ent), Acad::eOk);
        EXPECT_EQ(got, id);
        EXPECT_DOUBLE_EQ(pt[0], 0.5);
        EXPECT_NE(g_log.find(L"Nothing found there."), std::wstring::npos);
    }
    // Leaves no open document behind, as later tests read the current document.
    acDocManager->closeAll();
}

namespace {
int g_runs = 0;
void countCommand() { ++g_runs; }
// Stops at the first prompt that gives no point, so ESC there ends the command without using up a
// line for the second prompt.
void askTwice() {
    ads_point a, b;
    if (acedGetPoint(nullptr, L"\nFirst: ", a) != RTNORM) return;
    acedGetPoint(a, L"\nSecond: ", b);
}
// The percent sign is in the argument, not in the format, and must come out unchanged: the log
// gets "100% done|7".
void printPercent() { acutPrintf(L"\n%s|%d", L"100% done", 7); }
}  // namespace

// Registers three commands in two groups, runs them through typed input and then removes the
// groups. The blocks share the registrations, so the removals have to stay at the end.
TEST(EdCommands, GroupsLookupRepeatAndRemoval) {
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TEST", L"COUNTIT", L"countit", ACRX_CMD_MODAL, countCommand), Acad::eOk);
    // Group and command names are compared without case, so this is the same global name in the
    // same group and is refused, although the local name differs.
    EXPECT_EQ(acedRegCmds->addCommand(L"zk_test", L"countIt", L"x", ACRX_CMD_MODAL, countCommand), Acad::eDuplicateKey);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TEST", L"ASK2", L"ASK2", ACRX_CMD_MODAL, askTwice), Acad::eOk);
    // In a group of its own, to show below that removing ZK_TEST leaves other groups alone.
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TEST2", L"PCT", L"PCT", ACRX_CMD_MODAL, printPercent), Acad::eOk);
    EXPECT_NE(acedRegCmds->lookupCmd(L"CountIt"), nullptr);
    EXPECT_NE(acedRegCmds->lookupCmd(L"_COUNTIT"), nullptr);

    g_runs = 0;
    {
        // Names without case; an empty answer repeats the last command.
        Typed t({L"countit", L"", L"COUNTIT", L"ask2 1,1", L"2,2", L"pct"});
        EXPECT_EQ(acedRunInput(), 1) << std::string(g_log.begin(), g_log.end());
        EXPECT_EQ(g_runs, 3);
        EXPECT_NE(g_log.find(L"\n100% done|7"), std::wstring::npos);
    }
    {
        // At the "Command:" prompt the transparent and not-redefined prefixes run the command itself.
        Typed t({L"'countit", L"._countit", L".COUNTIT"});
        g_runs = 0;
        EXPECT_EQ(acedRunInput(), 1) << std::string(g_log.begin(), g_log.end());
        EXPECT_EQ(g_runs, 3);
    }
    {
        // One unknown name makes the whole run return 0, even with good commands around it. The
        // error shows the name in capitals, however it was typed.
        Typed t({L"countit", L"nosuch", L"countit"});
        EXPECT_EQ(acedRunInput(), 0);
        EXPECT_EQ(std::wstring(acedHostLastError()), L"Unknown command \"NOSUCH\".");
    }
    {
        // The input ends inside a prompt: a failure of the run.
        Typed t({L"ASK2", L"1,1"});
        EXPECT_EQ(acedRunInput(), 0);
        EXPECT_NE(std::wstring(acedHostLastError()).find(L"Input ended inside a prompt of command ASK2"), std::wstring::npos);
    }
    {
        // ESC cancels the command, which is no failure.
        Typed t({L"ASK2", L"ESC", L"countit"});
        g_runs = 0;
        EXPECT_EQ(acedRunInput(), 1);
        EXPECT_EQ(g_runs, 1);
    }
    EXPECT_EQ(acedRegCmds->removeGroup(L"zk_test"), Acad::eOk);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"COUNTIT"), nullptr);
    EXPECT_NE(acedRegCmds->lookupCmd(L"PCT"), nullptr);
    EXPECT_EQ(acedRegCmds->removeCmd(L"ZK_TEST2", L"pct"), Acad::eOk);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"PCT"), nullptr);
    // The group went away with the earlier removal, so a second attempt finds no such key.
    EXPECT_EQ(acedRegCmds->removeGroup(L"ZK_TEST"), Acad::eKeyNotFound);
}

// Loading reports its failure both as false and as a message with the path. Unloading a module
// that was not loaded returns false as well, and the application name stays empty.
TEST(EdCommands, LoadingAModuleThatIsNone) {
    Typed t({});
    EXPECT_FALSE(acrxLoadModule(L"/nonexistent/zk-none.so", false));
    EXPECT_NE(g_log.find(L"Unable to load /nonexistent/zk-none.so"), std::wstring::npos);
    EXPECT_FALSE(acrxUnloadModule(L"zk-none.so"));
    EXPECT_STREQ(acedGetAppName(), L"");
}

namespace {
int g_depth = -1;
// Stores -1 when there is no current document, which keeps that apart from a depth of 0.
void noteDepth() { g_depth = curDoc() ? curDoc()->commandDepth() : -1; }
}  // namespace

// Both commands use the same handler, so the flag alone makes the difference: the modal one sees a
// command depth of 1 in the document, the session one sees 0. The depth is back at 0 after both.
TEST(EdCommands, ModalCommandsRunInTheDocumentSessionCommandsDoNot) {
    // noteDepth reads the current document, so one must exist before the commands run.
    acDocManager->appContextNewDocument(nullptr);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_DEPTH", L"MODALDEPTH", L"MODALDEPTH", ACRX_CMD_MODAL, noteDepth), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_DEPTH", L"SESSIONDEPTH", L"SESSIONDEPTH", ACRX_CMD_SESSION, noteDepth), Acad::eOk);
    Typed t({});
    EXPECT_EQ(acedRunCommandLine(L"modaldepth"), RTNORM);
    EXPECT_EQ(g_depth, 1);
    EXPECT_EQ(acedRunCommandLine(L"sessiondepth"), RTNORM);
    EXPECT_EQ(g_depth, 0);
    EXPECT_EQ(curDoc()->commandDepth(), 0);
    acedRegCmds->removeGroup(L"ZK_DEPTH");
    acDocManager->closeAll();
}

// In these wide formats %s and %c take wide arguments and %S and %C narrow ones; an h or l prefix
// fixes the width regardless. "[%4s|%.2s]" pads "ab" to four places and cuts "xyz" to two. The
// long number does not fit into 32 bits, so it shows that %I64d reads all 64.
TEST(EdPrint, WideFormatsFollowMfc) {
    struct Case {
        const char* name;
        std::wstring expected;
        // The argument lists differ in number and type, so a row stores the complete call rather
        // than a format and its values.
        std::function<void()> print;
    } cases[] = {
        {"wide %s keeps a percent", L"\n50% of 10%", [] { acutPrintf(L"\n%s of %s", L"50%", L"10%"); }},
        {"width and precision", L"[  ab|xy]", [] { acutPrintf(L"[%4s|%.2s]", L"ab", L"xyz"); }},
        {"narrow forms", L"a|b|c|d", [] { acutPrintf(L"%hs|%S|%hc|%C", "a", "b", 'c', 'd'); }},
        {"explicit wide", L"w|x", [] { acutPrintf(L"%ls|%lc", L"w", L'x'); }},
        {"numbers and %%", L"7 2.50 100% 123456789012", [] { acutPrintf(L"%d %.2f 100%% %I64d", 7, 2.5, 123456789012LL); }},
        {"wide char", L"<\u4e2d>", [] { acutPrintf(L"<%c>", L'\u4e2d'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t({});
        c.print();
        // Compares the complete log, so characters added before or after the formatted text would
        // fail the row.
        EXPECT_EQ(g_log, c.expected);
    }
}

// "5<90" is a distance and an angle in degrees from the origin: 5 up the Y axis, so 0,5. With "@"
// the same form starts at the last point and keeps its Z: from 1,1,4 "@2<0" gives 3,1,4. "@" alone
// is the last point itself.
TEST(EdPrompt, PolarAnswers) {
    struct Case {
        const char* name;
        std::vector<std::wstring> input;   // the last answer is the one checked
        int rc;
        double x, y, z;
    } cases[] = {
        {"distance and angle from the origin", {L"5<90"}, RTNORM, 0, 5, 0},
        {"negative angle", {L"2<-90"}, RTNORM, 0, -2, 0},
        {"relative polar", {L"1,1,4", L"@2<0"}, RTNORM, 3, 1, 4},
        {"relative polar backwards", {L"1,1", L"@2<180"}, RTNORM, -1, 1, 0},
        {"relative to the last point alone", {L"7,8", L"@"}, RTNORM, 7, 8, 0},
        {"bad angle asks again", {L"3<abc", L"3<0"}, RTNORM, 3, 0, 0},
        {"two angles are no answer", {L"3<0<0", L"1,2"}, RTNORM, 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        ads_point p = {0, 0, 0};
        // Tells relative rows from retry rows. In {"3<abc", "3<0"} the second line has no "@", so
        // both lines go to the one prompt below: the first is refused, the second taken.
        if (c.input.size() == 2 && c.input[1][0] == L'@') {
            ASSERT_EQ(acedGetPoint(nullptr, L"\nFrom: ", p), RTNORM);
        }
        // The base argument is null, so a relative answer can start only from the last point that
        // the previous prompt recorded.
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), c.rc);
        // Polar answers go through sine and cosine, where 5 times the cosine of 90 degrees is a
        // tiny number and not exactly 0, hence the tolerance.
        EXPECT_NEAR(p[0], c.x, 1e-12);
        EXPECT_NEAR(p[1], c.y, 1e-12);
        EXPECT_NEAR(p[2], c.z, 1e-12);
    }
}

namespace {
int g_transparentRuns = 0;
void transparentCount() { ++g_transparentRuns; }
void transparentAsks() {
    ads_point p;
    // Counts only after its own prompt got a point, so a run cancelled inside, or one whose input
    // ended there, leaves the counter at 0.
    if (acedGetPoint(nullptr, L"\nInner point: ", p) == RTNORM) ++g_transparentRuns;
}
void outerPoint() {
    ads_point p;
    acedGetPoint(nullptr, L"\nOuter point: ", p);
}
}  // namespace

// A command name typed with a leading apostrophe at a prompt runs at once if it is registered as
// transparent, and the prompt is then shown again. Refused and unknown names print a message and
// also lead back to the prompt.
TEST(EdPrompt, TransparentCommandsAtPrompts) {
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TRANSP", L"ZKT", L"ZKT", ACRX_CMD_TRANSPARENT, transparentCount), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TRANSP", L"ZKTASK", L"ZKTASK", ACRX_CMD_TRANSPARENT, transparentAsks), Acad::eOk);
    // Uses the same counting handler as ZKT, so a count of 0 in the refused row shows that the
    // command was not run at all.
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TRANSP", L"ZKMODAL", L"ZKMODAL", ACRX_CMD_MODAL, transparentCount), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_TRANSP", L"ZKOUTERPT", L"ZKOUTERPT", ACRX_CMD_MODAL, outerPoint), Acad::eOk);
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        const wchar_t* keywords;
        int rc;
        double x;
        int runs;
        const wchar_t* message;
    } cases[] = {
        {"runs and asks again", {L"'zkt", L"1,2"}, nullptr, RTNORM, 1, 1, L"\nPoint: 'zkt\nPoint: 1,2"},
        {"with prompts of its own", {L"'ZKTASK 9,9", L"4,0"}, nullptr, RTNORM, 4, 1, L"\nInner point: 9,9"},
        {"keywords still hold afterwards", {L"'zkt", L"c"}, L"Close", RTKWORD, 0, 1, nullptr},
        {"modal command refused", {L"'zkmodal", L"5,5"}, nullptr, RTNORM, 5, 0, L"may not be invoked transparently"},
        {"unknown command", {L"'nosuch", L"6,6"}, nullptr, RTNORM, 6, 0, L"Unknown command \"NOSUCH\"."},
        {"cancelled inside", {L"'zktask", L"ESC", L"2,2"}, nullptr, RTNORM, 2, 0, nullptr},
        {"input ends inside", {L"'zktask"}, nullptr, RTCAN, 0, 0, nullptr},
    };
    // In "'ZKTASK 9,9" the rest of the line answers the inner prompt, and "4,0" goes to the outer
    // one. ESC inside a transparent command ends just that command, so "2,2" still answers the
    // outer prompt; when the input ends inside, the outer prompt gives RTCAN too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t(c.input);
        g_transparentRuns = 0;
        // Set once, before the first prompt. The row that types "'zkt" and then "c" shows that the
        // keyword list survives the command run in between.
        if (c.keywords) acedInitGet(0, c.keywords);
        ads_point p = {0, 0, 0};
        EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), c.rc);
        // p starts at zero, and the rows ending in RTKWORD or RTCAN expect 0, so this also checks
        // that no point was stored for them.
        EXPECT_EQ(p[0], c.x);
        EXPECT_EQ(g_transparentRuns, c.runs);
        if (c.message) {
            EXPECT_NE(g_log.find(c.message), std::wstring::npos) << std::string(g_log.begin(), g_log.end());
        }
    }
    {
        // A text prompt takes the answer as text.
        Typed t({L"'zkt"});
        g_transparentRuns = 0;
        ACHAR buf[133];
        ASSERT_EQ(acedGetString(0, L"\nText: ", buf), RTNORM);
        EXPECT_EQ(std::wstring(buf), L"'zkt");
        EXPECT_EQ(g_transparentRuns, 0);
    }
    {
        // Inside a command: the command goes on, and the run does not fail.
        Typed t({L"zkouterpt", L"'zkt", L"1,1"});
        g_transparentRuns = 0;
        // The transparent command interrupts ZKOUTERPT at its prompt. The log then names the
        // resumed command before the prompt is repeated, and "1,1" answers it.
        EXPECT_EQ(acedRunInput(), 1) << std::string(acedHostLastError(), acedHostLastError() + wcslen(acedHostLastError()));
        EXPECT_EQ(g_transparentRuns, 1);
        EXPECT_NE(g_log.find(L"\nResuming ZKOUTERPT command.\nOuter point: 1,1"), std::wstring::npos);
    }
    // The registry is shared by the whole program, so the commands are taken out for the tests
    // that follow.
    acedRegCmds->removeGroup(L"ZK_TRANSP");
}

// A reader that puts the main window's queued lines in front gives no line
// of its own, even when something it served while waiting took one of them:
// the prompt gets the next queued line, trimmed as typed lines are, and no
// empty answer.
TEST(EdPrompt, QueuedLinesFedWhileWaitingComeAsQueued) {
    // Declared before t, which holds a pointer to it, so it is destroyed after t.
    std::wstring log;
    TypedInput t({}, &log);
    int waits = 0;
    std::wstring served;
    acedSetInputReader([&](std::wstring&) {
        // The first wait supplies the lines; a second one reports the end of input, so a prompt
        // that asks again ends with RTCAN and does not loop.
        if (waits++) return false;
        // A carriage return ends a line, so two lines are posted, the second with two trailing
        // blanks that must not reach the point.
        acedHostPostTyped(L"9,9\r3,4  \r");
        acedHostIdle();
        // Takes "9,9" out of the queue and returns true without touching the reader's own line.
        // The prompt must therefore go on to the queued "3,4" and not treat the untouched line as
        // an empty answer, which would give RTNONE.
        return acedReadInputLine(served);   // a request served meanwhile took the first
    });
    ads_point p = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    EXPECT_EQ(served, L"9,9");
    EXPECT_DOUBLE_EQ(p[0], 3);
    EXPECT_DOUBLE_EQ(p[1], 4);
    std::wstring rest;
    // Both posted lines are used up by now, and the reader's true result must not have left an
    // empty line in the input.
    EXPECT_FALSE(acedReadInputLine(rest)) << "left over: \"" << std::string(rest.begin(), rest.end()) << "\"";
}
