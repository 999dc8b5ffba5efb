// System variables through result buffers, the profile's environment and the file search.
#include <cmath>
#include "test_support.h"
#include "edvars.h"

namespace {
resbuf shortRb(int v) {
    // Value-initialising also nulls rbnext, so each buffer built here is a single one and not the
    // head of a chain.
    resbuf r{};
    r.restype = RTSHORT;
    r.resval.rint = (short)v;
    return r;
}
resbuf realRb(double v) {
    resbuf r{};
    r.restype = RTREAL;
    r.resval.rreal = v;
    return r;
}
// With RTPOINT as the type the buffer still carries a z, which lets a test check that a 2D point's
// z is not taken over.
resbuf pointRb(double x, double y, double z, short type = RT3DPOINT) {
    resbuf r{};
    r.restype = type;
    r.resval.rpoint[0] = x, r.resval.rpoint[1] = y, r.resval.rpoint[2] = z;
    return r;
}
// A text result buffer (the text stays the caller's).
resbuf textRb(const wchar_t* s) {
    resbuf r{};
    r.restype = RTSTR;
    // The cast only satisfies the field's type. The buffer points at the caller's literal, so it
    // must not be given to acad_free or released as a list.
    r.resval.rstring = const_cast<ACHAR*>(s);
    return r;
}
std::wstring getText(const wchar_t* name) {
    resbuf r{};
    if (acedGetVar(name, &r) != RTNORM || r.restype != RTSTR) return L"<none>";
    std::wstring s = r.resval.rstring;
    // The text that acedGetVar returns belongs to the caller, and it has to be copied before it is
    // freed.
    acad_free(r.resval.rstring);
    return s;
}

class SysVars : public ::testing::Test {
protected:
    void SetUp() override {
        db = new AcDbDatabase(true, true);
        acDocManager->addDocument(db, L"vars.dwg");
        // The document stays locked for the whole test, since the tests write to the drawing
        // directly and not from inside a command.
        acDocManager->lockDocument(curDoc());
        // The tests depend on this layer: CLAYER is set to it, and adding it is what makes DBMOD
        // start at 1.
        addLayer(db, L"WALLS");
    }
    void TearDown() override {
        // Unlocking comes first because curDoc() has no document to give once closeAll has run.
        acDocManager->unlockDocument(curDoc());
        acDocManager->closeAll();
    }
    AcDbDatabase* db = nullptr;
};
}  // namespace

TEST_F(SysVars, TypesOfValues) {
    struct Case {
        const wchar_t* name;
        short type;
    } cases[] = {
        {L"LTSCALE", RTREAL},    {L"INSBASE", RT3DPOINT},  {L"CLAYER", RTSTR},      {L"OSMODE", RTSHORT},
        {L"PICKSTYLE", RTSHORT}, {L"LASTPOINT", RT3DPOINT}, {L"EXTMIN", RT3DPOINT}, {L"EXTMAX", RT3DPOINT},
        {L"CMDACTIVE", RTSHORT}, {L"CMDNAMES", RTSTR},     {L"ACADVER", RTSTR},     {L"TILEMODE", RTSHORT},
        {L"DWGNAME", RTSTR},     {L"SAVENAME", RTSTR},     {L"VIEWCTR", RT3DPOINT}, {L"VIEWSIZE", RTREAL},
        {L"SCREENSIZE", RTPOINT}, {L"DIMSCALE", RTREAL},   {L"TEXTSIZE", RTREAL},   {L"TEXTSTYLE", RTSTR},
        {L"CECOLOR", RTSTR},     {L"ORTHOMODE", RTSHORT},  {L"UCSORG", RT3DPOINT},  {L"UCSXDIR", RT3DPOINT},
        {L"UCSYDIR", RT3DPOINT}, {L"VSMIN", RT3DPOINT},    {L"VSMAX", RT3DPOINT},   {L"VIEWDIR", RT3DPOINT},
        {L"VIEWTWIST", RTREAL},  {L"WORLDUCS", RTSHORT},   {L"VIEWMODE", RTSHORT},  {L"TARGET", RT3DPOINT},
        {L"CVPORT", RTSHORT},    {L"CMDECHO", RTSHORT},    {L"FILEDIA", RTSHORT},   {L"WMFBKGND", RTSHORT},
        {L"LENSLENGTH", RTREAL}, {L"FRONTZ", RTREAL},     {L"BACKZ", RTREAL},      {L"DWGPREFIX", RTSTR},
        {L"ELEVATION", RTREAL},  {L"DWGTITLED", RTSHORT},  {L"PICKBOX", RTSHORT},   {L"CELTYPE", RTSTR},
        {L"lastpoint", RT3DPOINT}, {L"Ltscale", RTREAL},
    };
    for (const auto& c : cases) {
        // Narrowing character by character is enough here, as the names in the table are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        resbuf r{};
        ASSERT_EQ(acedGetVar(c.name, &r), RTNORM);
        EXPECT_EQ(r.restype, c.type);
        // Text values are freed on each pass; the other types hold nothing allocated.
        if (r.restype == RTSTR) acad_free(r.resval.rstring);
    }
    resbuf r{};
    EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &r), RTERROR);
    EXPECT_EQ(acedGetVar(nullptr, &r), RTERROR);
    EXPECT_EQ(acedGetVar(L"LTSCALE", nullptr), RTERROR);
    // Values of a new drawing.
    EXPECT_EQ(getText(L"CLAYER"), L"0");
    EXPECT_EQ(getText(L"DWGNAME"), L"vars.dwg");
    EXPECT_EQ(getText(L"CMDNAMES"), L"");
    EXPECT_EQ(getText(L"CECOLOR"), L"BYLAYER");
    // Only the first five characters are compared, so the rest of the version text may change
    // freely.
    EXPECT_EQ(getText(L"ACADVER").substr(0, 5), L"17.1s");
    ASSERT_EQ(acedGetVar(L"TILEMODE", &r), RTNORM);
    EXPECT_EQ(r.resval.rint, 1);
    ASSERT_EQ(acedGetVar(L"CMDACTIVE", &r), RTNORM);
    EXPECT_EQ(r.resval.rint, 0);
}

TEST_F(SysVars, SetsAndRefusals) {
    struct Case {
        const char* name;
        const wchar_t* var;
        resbuf value;
        int rc;
    };
    // The rows run in order on one drawing, and the checks after the loop read what is left. A
    // refused row must leave the earlier value: LTSCALE stays 2.5 after the 0, and OSMODE stays 14
    // after the text "1".
    const Case cases[] = {
        {"real", L"LTSCALE", realRb(2.5), RTNORM},
        {"integer into a real", L"DIMSCALE", shortRb(3), RTNORM},
        {"zero scale refused", L"LTSCALE", realRb(0), RTERROR},
        {"short", L"OSMODE", shortRb(0), RTNORM},
        {"short in any case", L"osmode", shortRb(14), RTNORM},
        {"short out of range", L"PICKSTYLE", shortRb(4), RTERROR},
        {"short from a fraction", L"ORTHOMODE", realRb(0.5), RTERROR},
        {"text for a short", L"OSMODE", textRb(L"1"), RTERROR},
        {"point", L"INSBASE", pointRb(1, 2, 3), RTNORM},
        {"2D point for a 3D one", L"LASTPOINT", pointRb(4, 5, 9, RTPOINT), RTNORM},
        {"layer", L"CLAYER", textRb(L"walls"), RTNORM},
        {"missing layer", L"CLAYER", textRb(L"NOSUCH"), RTERROR},
        {"colour", L"CECOLOR", textRb(L"3"), RTNORM},
        {"colour out of range", L"CECOLOR", textRb(L"256"), RTERROR},
        {"text style", L"TEXTSTYLE", textRb(L"Standard"), RTNORM},
        {"missing text style", L"TEXTSTYLE", textRb(L"NOSUCH"), RTERROR},
        {"tile mode", L"TILEMODE", shortRb(2), RTERROR},
        {"read-only version", L"ACADVER", textRb(L"99"), RTERROR},
        {"read-only command names", L"CMDNAMES", textRb(L"X"), RTERROR},
        {"read-only extents", L"EXTMIN", pointRb(0, 0, 0), RTERROR},
        {"read-only view", L"VIEWSIZE", realRb(10), RTERROR},
        {"read-only drawing name", L"DWGNAME", textRb(L"x.dwg"), RTERROR},
        {"unknown", L"NOSUCHVAR", shortRb(1), RTERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acedSetVar(c.var, &c.value), c.rc);
    }
    resbuf r{};
    ASSERT_EQ(acedGetVar(L"LTSCALE", &r), RTNORM);
    // Read both through the variable and from the database, which shows that the two are one value
    // and not separate copies.
    EXPECT_DOUBLE_EQ(r.resval.rreal, 2.5);
    EXPECT_DOUBLE_EQ(db->ltscale(), 2.5);
    ASSERT_EQ(acedGetVar(L"DIMSCALE", &r), RTNORM);
    // The short 3 was converted on the way in: the variable keeps its own type and comes back as
    // the real 3.0.
    EXPECT_EQ(r.restype, RTREAL);
    EXPECT_DOUBLE_EQ(r.resval.rreal, 3);
    ASSERT_EQ(acedGetVar(L"OSMODE", &r), RTNORM);
    EXPECT_EQ(r.resval.rint, 14);
    ASSERT_EQ(acedGetVar(L"PICKSTYLE", &r), RTNORM);
    // 1 is the value from before the loop, since the only row for PICKSTYLE was the refused 4.
    EXPECT_EQ(r.resval.rint, 1);
    EXPECT_TRUE(db->insbase().isEqualTo(AcGePoint3d(1, 2, 3)));
    ASSERT_EQ(acedGetVar(L"LASTPOINT", &r), RTNORM);
    EXPECT_DOUBLE_EQ(r.resval.rpoint[0], 4);
    // The row passed z = 9 in an RTPOINT buffer; a 2D point has no z, so 0 is stored.
    EXPECT_DOUBLE_EQ(r.resval.rpoint[2], 0);
    // Set as "walls", read back as "WALLS": the name is matched without case and the layer's own
    // spelling is returned.
    EXPECT_EQ(getText(L"CLAYER"), L"WALLS");
    EXPECT_EQ(getText(L"CECOLOR"), L"3");
    EXPECT_EQ(getText(L"ACADVER").substr(0, 5), L"17.1s");
    // LASTPOINT is where a relative answer starts.
    Typed t({L"@1,1"});
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    // LASTPOINT is (4, 5), so the typed "@1,1" gives (4 + 1, 5 + 1) = (5, 6).
    EXPECT_DOUBLE_EQ(p[0], 5);
    EXPECT_DOUBLE_EQ(p[1], 6);
    // The rows left OSMODE at 14; it is put back so that a later test in the same process doesn't
    // start with that value.
    resbuf os = shortRb(4133);
    acedSetVar(L"OSMODE", &os);
}

TEST_F(SysVars, ExtentsFollowTheDrawing) {
    // The ends are chosen so that the box has a negative corner: x runs from -3 to 7 and y from 1
    // to 9.
    addToModel(db, new AcDbLine(AcGePoint3d(-3, 1, 0), AcGePoint3d(7, 9, 2)));
    resbuf mn{}, mx{};
    ASSERT_EQ(acedGetVar(L"EXTMIN", &mn), RTNORM);
    ASSERT_EQ(acedGetVar(L"EXTMAX", &mx), RTNORM);
    EXPECT_DOUBLE_EQ(mn.resval.rpoint[0], -3);
    EXPECT_DOUBLE_EQ(mn.resval.rpoint[1], 1);
    EXPECT_DOUBLE_EQ(mx.resval.rpoint[0], 7);
    EXPECT_DOUBLE_EQ(mx.resval.rpoint[1], 9);
    // No regen or save comes between this line and the next read, so EXTMAX has to take in the new
    // end by itself: x goes from 7 to 20.
    addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0)));
    ASSERT_EQ(acedGetVar(L"EXTMAX", &mx), RTNORM);
    EXPECT_DOUBLE_EQ(mx.resval.rpoint[0], 20);
}

TEST_F(SysVars, DrawingModifiedSinceReadMadeOrSaved) {
    auto dbmod = [] {
        resbuf r{};
        // EXPECT and not ASSERT, because ASSERT returns without a value and wouldn't compile in a
        // lambda that returns int.
        EXPECT_EQ(RTNORM, acedGetVar(L"DBMOD", &r));
        return (int)r.resval.rint;
    };
    // SetUp added a layer to the new drawing.
    EXPECT_EQ(1, dbmod());
    TempDir t;
    // Saving is what brings DBMOD back to 0; the line added afterwards sets it to 1 again.
    ASSERT_EQ(Acad::eOk, db->saveAs(t.wfile("a.dwg").c_str(), false, AcDb::kDHL_CURRENT, nullptr));
    EXPECT_EQ(0, dbmod());
    addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    EXPECT_EQ(1, dbmod());
    // Read back, the drawing is as its file.
    ASSERT_EQ(Acad::eOk, db->readDwgFile(t.wfile("a.dwg").c_str()));
    EXPECT_EQ(0, dbmod());
    // Refused: the host computes it.
    resbuf one = shortRb(0);
    // The drawing is changed first so that DBMOD is 1. Had it been 0 already, writing 0 would look
    // the same whether it was refused or accepted.
    addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    EXPECT_NE(RTNORM, acedSetVar(L"DBMOD", &one));
    EXPECT_EQ(1, dbmod());
}

namespace {
// A global, because commands are registered as plain functions and can't capture a local vector.
std::vector<std::wstring> g_seen;
// Stores one entry in the form "CMDACTIVE:CMDNAMES", for example "1:ZKOUTER".
void recordVars() {
    resbuf r{};
    acedGetVar(L"CMDACTIVE", &r);
    g_seen.push_back(std::to_wstring(r.resval.rint) + L":" + getText(L"CMDNAMES"));
}
// Records before and after a prompt. The transparent command runs while acedGetPoint waits, so its
// entry lands between these two.
void outerCommand() {
    recordVars();
    ads_point p;
    acedGetPoint(nullptr, L"\nPoint: ", p);
    recordVars();
}
}  // namespace

TEST_F(SysVars, CommandsRunningNow) {
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_VARTEST", L"ZKOUTER", L"ZKOUTER", ACRX_CMD_MODAL, outerCommand), Acad::eOk);
    // The transparent flag is what allows this command to run inside ZKOUTER's prompt when it is
    // typed with a leading apostrophe.
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_VARTEST", L"ZKINNER", L"ZKINNER", ACRX_CMD_TRANSPARENT, recordVars), Acad::eOk);
    g_seen.clear();
    {
        Typed t({L"zkouter", L"'zkinner", L"1,1"});
        // The result is 1 although two command names are typed, as ZKINNER is started from within
        // ZKOUTER's prompt.
        EXPECT_EQ(acedRunInput(), 1);
    }
    // Called directly with no command running, which gives the last entry, "0:".
    recordVars();
    // CMDACTIVE is a sum of bits, 1 for an ordinary command and 2 for a transparent one, so
    // ZKINNER inside ZKOUTER reads 1 + 2 = 3. The second 1 shows that the bit is cleared when
    // ZKINNER ends.
    std::vector<std::wstring> want = {L"1:ZKOUTER", L"3:ZKOUTER'ZKINNER", L"1:ZKOUTER", L"0:"};
    EXPECT_EQ(g_seen, want);
    acedRegCmds->removeGroup(L"ZK_VARTEST");
}

TEST_F(SysVars, ListenersHearSets) {
    std::vector<std::wstring> heard;
    // Called once before a set and once after it; ok is looked at only in the call after. The
    // lambda holds a reference to heard, so it has to be removed before that vector goes away.
    int cookie = zkEdAddSysVarListener([&](const std::wstring& n, bool after, bool ok) {
        heard.push_back(n + (after ? (ok ? L" done" : L" failed") : L" will change"));
    });
    resbuf v = shortRb(0), bad = shortRb(9);
    acedSetVar(L"pickstyle", &v);
    // An out-of-range value is still announced: "will change" comes first and "failed" follows. A
    // listener can't take the first call as proof that the value will change.
    acedSetVar(L"PICKSTYLE", &bad);
    acedSetVar(L"NOSUCHVAR", &v);   // unknown names are not announced
    resbuf ver{};
    ver.restype = RTSTR;
    ver.resval.rstring = const_cast<ACHAR*>(L"1");
    acedSetVar(L"ACADVER", &ver);   // nor read-only ones
    zkEdRemoveSysVarListener(cookie);
    // Made after the removal, this set must add nothing, so the list stays at four entries.
    acedSetVar(L"PICKSTYLE", &v);
    std::vector<std::wstring> want = {L"PICKSTYLE will change", L"PICKSTYLE done", L"PICKSTYLE will change", L"PICKSTYLE failed"};
    EXPECT_EQ(heard, want);
    // Puts back the 1 that PICKSTYLE has in a new session, after the test left it at 0.
    v = shortRb(1);
    acedSetVar(L"PICKSTYLE", &v);
}

TEST(EdEnvironment, ProfileValuesAndFileSearch) {
    TempDir reg, files, dwgDir;
    // Has to come before the first profile call, so that the values below are stored in the
    // temporary folder and not in the user's own store.
    setenv("ZK_REGISTRY_DIR", reg.path.c_str(), 1);
    ACHAR buf[260];
    EXPECT_EQ(acedGetEnv(L"ZkNoSuchValue", buf), RTERROR);
    ASSERT_EQ(acedSetEnv(L"DefaultFormatForSave", L"36"), RTNORM);
    ASSERT_EQ(acedGetEnv(L"defaultformatforsave", buf), RTNORM);   // names without case, as the registry
    EXPECT_EQ(std::wstring(buf), L"36");
    // Room for two characters and the terminator: "36" just fits, while "abcdef" is cut to "ab"
    // and reported as truncated.
    ACHAR small[3];
    EXPECT_EQ(acedGetEnv(L"DefaultFormatForSave", small, 3), RTNORM);
    ASSERT_EQ(acedSetEnv(L"Long", L"abcdef"), RTNORM);
    EXPECT_EQ(acedGetEnv(L"Long", small, 3), RTINPUTTRUNCATED);
    EXPECT_EQ(std::wstring(small), L"ab");
    // The value lives in the registry store, not in this process.
    EXPECT_EQ(system(("test -n \"$(ls -A '" + reg.path + "')\"").c_str()), 0);

    writeText(files.file("zk.lin"), "*X\n");
    writeText(dwgDir.file("beside.lin"), "*Y\n");
    // The support path is a list separated by semicolons. The folder that doesn't exist must not
    // make a search fail that goes on past it, as for beside.lin.
    std::wstring support = files.wfile("") + L";" + L"/no/such/folder";
    ASSERT_EQ(acedSetEnv(L"ACAD", support.c_str()), RTNORM);
    AcDbDatabase* db = new AcDbDatabase(true, true);
    // The drawing is given a full path because its folder is one of the places searched.
    acDocManager->addDocument(db, dwgDir.wfile("plan.dwg").c_str());
    // The same file written the Windows way, with a drive and backslashes. The search must find it
    // and give the path back in that spelling.
    std::wstring drive = L"C:" + files.wfile("zk.lin");
    for (auto& c : drive)
        if (c == L'/') c = L'\\';
    struct Case {
        const char* name;
        std::wstring file;
        int rc;
        std::wstring found;
    } cases[] = {
        {"on the support path", L"zk.lin", RTNORM, files.wfile("zk.lin")},
        {"any case", L"ZK.LIN", RTNORM, L""},
        {"beside the drawing", L"beside.lin", RTNORM, dwgDir.wfile("beside.lin")},
        {"absolute", files.wfile("zk.lin"), RTNORM, files.wfile("zk.lin")},
        {"Windows path", drive, RTNORM, drive},
        {"missing", L"nothing.lin", RTERROR, L""},
        {"empty", L"", RTERROR, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ACHAR out[1024] = L"?";
        EXPECT_EQ(acedFindFile(c.file.c_str(), out), c.rc);
        // An empty found means that the path isn't checked: the "any case" row only asks for
        // success, and the failing rows have no path to compare.
        if (c.rc == RTNORM && !c.found.empty()) {
            EXPECT_EQ(std::wstring(out), c.found);
        }
    }
    ACHAR tiny[4];
    // Unlike acedGetEnv, which truncates, this refuses: even the bare name needs seven characters
    // with its terminator, and tiny has four.
    EXPECT_EQ(acedFindFile(L"zk.lin", tiny), RTERROR);   // the answer would not fit
    acDocManager->closeAll();
    // Later tests must not go on using this test's folder as their store.
    unsetenv("ZK_REGISTRY_DIR");
}

TEST_F(SysVars, CurrentViewAndItsVariables) {
    AcDbViewTableRecord rec;
    rec.setCenterPoint(AcGePoint2d(5, 2.5));
    // A 12 by 7 window with a margin of five per cent, that is 12.6 by 7.35, which is wider than
    // the screen's shape.
    rec.setHeight(7 * 1.05);
    rec.setWidth(12 * 1.05);
    rec.setViewDirection(AcGeVector3d::kZAxis);
    ASSERT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eOk);
    resbuf ctr{}, size{}, mn{}, mx{}, sc{};
    ASSERT_EQ(acedGetVar(L"VIEWCTR", &ctr), RTNORM);
    ASSERT_EQ(acedGetVar(L"VIEWSIZE", &size), RTNORM);
    EXPECT_NEAR(ctr.resval.rpoint[0], 5, 1e-12);
    EXPECT_NEAR(ctr.resval.rpoint[1], 2.5, 1e-12);
    // The width 12.6 needs 9.45 of height on the 1024 x 768 screen.
    EXPECT_NEAR(size.resval.rreal, 12 * 1.05 * 768 / 1024, 1e-12);
    // The virtual screen has the screen's shape around the view.
    ASSERT_EQ(acedGetVar(L"VSMIN", &mn), RTNORM);
    ASSERT_EQ(acedGetVar(L"VSMAX", &mx), RTNORM);
    ASSERT_EQ(acedGetVar(L"SCREENSIZE", &sc), RTNORM);
    // The corners are in drawing units and SCREENSIZE is in pixels, so only the ratios can be
    // compared.
    EXPECT_NEAR((mx.resval.rpoint[0] - mn.resval.rpoint[0]) / (mx.resval.rpoint[1] - mn.resval.rpoint[1]),
                sc.resval.rpoint[0] / sc.resval.rpoint[1], 1e-12);
    EXPECT_NEAR((mx.resval.rpoint[0] + mn.resval.rpoint[0]) / 2, 5, 1e-9);
    // A twisted view: display coordinates turn against the world.
    rec.setViewTwist(3.14159265358979323846 / 2);
    rec.setCenterPoint(AcGePoint2d(0, 0));
    ASSERT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eOk);
    resbuf wcs{}, dcs{};
    wcs.restype = dcs.restype = RTSHORT;
    // For acedTrans, 0 stands for the world system and 2 for the display.
    wcs.resval.rint = 0;
    dcs.resval.rint = 2;
    ads_point p = {1, 0, 0}, d;
    ASSERT_EQ(acedTrans(p, &wcs, &dcs, 0, d), RTNORM);
    // With a twist of a quarter turn, the world's (1, 0, 0) is seen at (0, 1, 0).
    EXPECT_NEAR(d[0], 0, 1e-12);
    EXPECT_NEAR(d[1], 1, 1e-12);
    ASSERT_EQ(acedGetVar(L"VIEWTWIST", &size), RTNORM);
    EXPECT_NEAR(size.resval.rreal, 3.14159265358979323846 / 2, 1e-12);
    // With both sizes at 0 there is nothing to fit the view to. A single 0 is accepted, as the
    // next test shows, but a negative size is refused even beside a usable width.
    rec.setHeight(0);
    rec.setWidth(0);
    EXPECT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eInvalidInput);
    rec.setHeight(-1);
    rec.setWidth(8);
    EXPECT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eInvalidInput);
    EXPECT_EQ(acedSetCurrentView(nullptr, nullptr), Acad::eInvalidInput);
}

TEST_F(SysVars, CurrentViewShowsWidthAndHeightAndIsKept) {
    // VIEWSIZE is the height; the width shows at the screen's aspect 4:3.
    struct Case {
        // viewSize is the larger of height and width * 3 / 4. For 12.6 by 7.35 that is 9.45
        // against 7.35, for 4 by 6 it is 3 against 6, and for 8 by 0 it is 6 against 0.
        double width, height, viewSize;
    } cases[] = {
        {12.6, 7.35, 9.45},   // wide: the width decides
        {4, 6, 6},            // tall: the height decides
        {8, 6, 6},            // exactly the screen's shape
        {0, 5, 5},            // no width: the height alone
        {8, 0, 6},            // a flat window: the width alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AcDbViewTableRecord rec;
        rec.setCenterPoint(AcGePoint2d(1, 2));
        rec.setWidth(c.width);
        rec.setHeight(c.height);
        ASSERT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eOk);
        resbuf size{};
        ASSERT_EQ(acedGetVar(L"VIEWSIZE", &size), RTNORM);
        EXPECT_NEAR(size.resval.rreal, c.viewSize, 1e-12);
        const AcDbViewTableRecord* last = acedHostLastView();
        ASSERT_NE(last, nullptr);
        // Compared exactly: the kept record has the caller's sizes, not the height that was fitted
        // to the screen for VIEWSIZE.
        EXPECT_EQ(last->width(), c.width);    // the record as it was given
        EXPECT_EQ(last->height(), c.height);
        EXPECT_EQ(last->centerPoint(), AcGePoint2d(1, 2));
    }

    // Perspective and clipping reach VIEWMODE, FRONTZ and BACKZ.
    AcDbViewTableRecord rec;
    rec.setHeight(10);
    rec.setPerspectiveEnabled(true);
    rec.setBackClipEnabled(true);
    rec.setFrontClipEnabled(true);
    // The front plane is placed by its distance instead of at the eye, which sets the bit 16 in
    // VIEWMODE.
    rec.setFrontClipAtEye(false);
    rec.setFrontClipDistance(3);
    rec.setBackClipDistance(-2);
    ASSERT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eOk);
    resbuf mode{}, front{}, back{};
    ASSERT_EQ(acedGetVar(L"VIEWMODE", &mode), RTNORM);
    ASSERT_EQ(acedGetVar(L"FRONTZ", &front), RTNORM);
    ASSERT_EQ(acedGetVar(L"BACKZ", &back), RTNORM);
    // The bits are 1 for perspective, 2 for front clipping, 4 for back clipping and 16 for a front
    // plane not at the eye, 23 together.
    EXPECT_EQ(mode.resval.rint, 1 | 2 | 4 | 16);
    EXPECT_EQ(front.resval.rreal, 3);
    EXPECT_EQ(back.resval.rreal, -2);
    EXPECT_TRUE(acedHostLastView()->frontClipEnabled());
    EXPECT_FALSE(acedHostLastView()->frontClipAtEye());

    // A refused record leaves the kept one; clearing forgets it.
    const AcDbViewTableRecord* kept = acedHostLastView();
    // NaN compares false with everything, so a check such as width < 0 alone would let it through.
    rec.setWidth(std::nan(""));
    EXPECT_EQ(acedSetCurrentView(&rec, nullptr), Acad::eInvalidInput);
    EXPECT_EQ(acedHostLastView(), kept);
    acedHostClearLastView();
    EXPECT_EQ(acedHostLastView(), nullptr);
}
