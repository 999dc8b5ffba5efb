// Reactors of the editor, the documents, the profiles and the databases fire
// in order on the host's events; double-click edits from typed input.
#include <dlfcn.h>
#include <stdexcept>
#include "aced.h"
#include "test_support.h"

namespace {
// The one log that the recording reactors in these tests write to, so callbacks from the editor,
// the documents and the databases land in one list and their relative order can be checked. Tests
// clear it right before the step under test, which keeps setup noise out of the exact comparisons.
std::vector<std::wstring> g_events;
void note(const std::wstring& e) { g_events.push_back(e); }
// A null object, or one without a class, yields "?" instead of a crash inside a callback.
std::wstring nameOf(const AcDbObject* o) { return o && o->isA() ? o->isA()->name() : L"?"; }
std::wstring titleOf(AcApDocument* d) { return d ? std::wstring(d->docTitle()) : L"null"; }

// Turns callbacks into text made of the callback name plus, where it helps, its argument. File
// names are left out of the open and save entries, so expectations do not depend on the temporary
// folder. endDwgOpen has two spellings to tell a null database from a real one.
struct EditorLog : AcEditorReactor {
    void commandWillStart(const ACHAR* c) override { note(L"commandWillStart " + std::wstring(c)); }
    void commandEnded(const ACHAR* c) override { note(L"commandEnded " + std::wstring(c)); }
    void commandCancelled(const ACHAR* c) override { note(L"commandCancelled " + std::wstring(c)); }
    void commandFailed(const ACHAR* c) override { note(L"commandFailed " + std::wstring(c)); }
    void unknownCommand(const ACHAR* c, AcDbVoidPtrArray*) override { note(L"unknownCommand " + std::wstring(c)); }
    void beginDwgOpen(ACHAR*) override { note(L"beginDwgOpen"); }
    void endDwgOpen(const ACHAR*, AcDbDatabase* db) override { note(db ? L"endDwgOpen" : L"endDwgOpen null"); }
    void beginSave(AcDbDatabase*, const ACHAR*) override { note(L"beginSave"); }
    void saveComplete(AcDbDatabase*, const ACHAR*) override { note(L"saveComplete"); }
    void abortSave(AcDbDatabase*) override { note(L"abortSave"); }
    void beginClose(AcDbDatabase*) override { note(L"beginClose"); }
    void sysVarWillChange(const ACHAR* n) override { note(L"sysVarWillChange " + std::wstring(n)); }
    void sysVarChanged(const ACHAR* n, Adesk::Boolean ok) override {
        note(L"sysVarChanged " + std::wstring(n) + (ok ? L" ok" : L" failed"));
    }
    void beginDoubleClick(const AcGePoint3d&) override { note(L"beginDoubleClick"); }
};
// Documents are recorded by title, since pointers would differ from run to run. documentDestroyed
// receives a string and no document, so it logs that string as it comes.
struct DocLog : AcApDocManagerReactor {
    void documentCreateStarted(AcApDocument* d) override { note(L"documentCreateStarted " + titleOf(d)); }
    void documentCreated(AcApDocument* d) override { note(L"documentCreated " + titleOf(d)); }
    void documentToBeDestroyed(AcApDocument* d) override { note(L"documentToBeDestroyed " + titleOf(d)); }
    void documentDestroyed(const ACHAR* f) override { note(L"documentDestroyed " + std::wstring(f)); }
    void documentBecameCurrent(AcApDocument* d) override { note(L"documentBecameCurrent " + titleOf(d)); }
    void documentToBeActivated(AcApDocument* d) override { note(L"documentToBeActivated " + titleOf(d)); }
    void documentToBeDeactivated(AcApDocument* d) override { note(L"documentToBeDeactivated " + titleOf(d)); }
    void documentActivated(AcApDocument* d) override { note(L"documentActivated " + titleOf(d)); }
    void documentLockModeWillChange(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode, AcAp::DocLockMode,
                                    const ACHAR* c) override {
        note(L"lockWillChange " + std::wstring(c));
    }
    // Of the lock modes passed in, just the second one goes into the log, as a trailing " write"
    // when it is kWrite. An entry without the suffix therefore means some other mode, for instance
    // after the last unlock.
    void documentLockModeChanged(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode now, AcAp::DocLockMode,
                                 const ACHAR* c) override {
        note(L"lockChanged " + std::wstring(c) + (now == AcAp::kWrite ? L" write" : L""));
    }
};
// Records class names and not ids, so two objects of one class look alike in the log. The tests
// use a different class for each step to keep the entries distinct.
struct DbLog : AcDbDatabaseReactor {
    void objectAppended(const AcDbDatabase*, const AcDbObject* o) override { note(L"objectAppended " + nameOf(o)); }
    void objectModified(const AcDbDatabase*, const AcDbObject* o) override { note(L"objectModified " + nameOf(o)); }
    void objectErased(const AcDbDatabase*, const AcDbObject* o, bool e) override {
        note((e ? L"objectErased " : L"objectUnErased ") + nameOf(o));
    }
    void goodbye(const AcDbDatabase*) override { note(L"goodbye"); }
};

using Input = TypedInput;

// Command functions take no arguments, so the test hands over the circle to modify and the point
// to erase through these. They must be set before AMEND runs.
AcDbObjectId g_target, g_victim;
// The order of the steps here is the order of events that the test expects: append a line, change
// a circle, erase a point. Moving a step means changing the expected list too.
void appendModifyErase() {
    AcDbDatabase* db = curDoc()->database();
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("no model space");
    AcDbLine* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    ms->appendAcDbEntity(l);
    // The line is closed before the block table record, and the expected log lists their
    // objectModified entries in that same order.
    l->close();
    ms->close();
    AcDbCircle* c = nullptr;
    acdbOpenObject(c, g_target, AcDb::kForWrite);
    c->setRadius(7);
    c->close();
    AcDbEntity* v = nullptr;
    acdbOpenAcDbEntity(v, g_victim, AcDb::kForWrite);
    v->erase();
    v->close();
    AcDbEntity* r = nullptr;   // reading tells nobody
    acdbOpenAcDbEntity(r, g_target, AcDb::kForRead);
    r->close();
}
void askThenStop() {
    ads_point p;
    // The result is dropped on purpose for the test: after ESC the function simply returns, and
    // the expected commandCancelled has to come from the host noticing the cancelled prompt.
    acedGetPoint(nullptr, L"\nPoint: ", p);
}
// An exception that leaves a command must be caught by the host, which then returns RTERROR and
// reports commandFailed.
void throwing() { throw std::runtime_error("boom"); }
}  // namespace

TEST(EdReactors, DocumentsCreatedActivatedAndDestroyed) {
    EditorLog ed;
    DocLog docs;
    acedEditor->addReactor(&ed);
    acDocManager->addReactor(&docs);
    acDocManager->addReactor(&docs);   // once only
    g_events.clear();
    ASSERT_EQ(acDocManager->appContextNewDocument(nullptr), Acad::eOk);
    AcApDocument* first = curDoc();
    ASSERT_EQ(acDocManager->appContextNewDocument(nullptr), Acad::eOk);
    AcApDocument* second = curDoc();
    // The second document brings a documentToBeDeactivated for Drawing1, because that one is
    // active by then; the first creation has no such entry. Although docs was added twice, its
    // events appear once.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{
                            L"documentCreateStarted Drawing1.dwg", L"documentBecameCurrent Drawing1.dwg",
                            L"documentCreated Drawing1.dwg", L"documentToBeActivated Drawing1.dwg",
                            L"documentActivated Drawing1.dwg",
                            L"documentCreateStarted Drawing2.dwg", L"documentToBeDeactivated Drawing1.dwg",
                            L"documentBecameCurrent Drawing2.dwg", L"documentCreated Drawing2.dwg",
                            L"documentToBeActivated Drawing2.dwg", L"documentActivated Drawing2.dwg"}));
    g_events.clear();
    acDocManager->activateDocument(first);
    acDocManager->activateDocument(first);   // already active: nothing
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"documentToBeDeactivated Drawing2.dwg", L"documentBecameCurrent Drawing1.dwg",
                                                   L"documentToBeActivated Drawing1.dwg", L"documentActivated Drawing1.dwg"}));
    g_events.clear();
    acDocManager->closeDocument(first);
    // beginClose comes from the editor reactor and sits between two document events, which the
    // shared log makes visible. Closing the active document makes the remaining one current with
    // no documentToBeDeactivated for the one that goes.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"documentToBeDestroyed Drawing1.dwg", L"beginClose",
                                                   L"documentDestroyed Drawing1.dwg", L"documentBecameCurrent Drawing2.dwg",
                                                   L"documentToBeActivated Drawing2.dwg", L"documentActivated Drawing2.dwg"}));
    EXPECT_EQ(curDoc(), second);
    g_events.clear();
    // With docs removed, closing the last document leaves just the editor's beginClose in the log.
    acDocManager->removeReactor(&docs);
    acDocManager->closeAll();
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"beginClose"}));
    // The reactors are locals and are registered by address, so they have to be removed before the
    // function returns.
    acedEditor->removeReactor(&ed);
}

TEST(EdReactors, OpeningAndSavingADrawing) {
    TempDir t;
    EditorLog ed;
    DocLog docs;
    {
        AcDbDatabase db;
        // The file to open is written before any reactor is attached, so this save leaves no
        // entries.
        ASSERT_EQ(db.saveAs(t.wfile("a.dxf").c_str()), Acad::eOk);
    }
    acedEditor->addReactor(&ed);
    acDocManager->addReactor(&docs);
    g_events.clear();
    ASSERT_EQ(acDocManager->appContextOpenDocument(t.wfile("a.dxf").c_str()), Acad::eOk);
    // Stops the test before the indexed checks below could read past the end. Further document
    // events follow the first three and are not compared here.
    ASSERT_GE(g_events.size(), 3u);
    EXPECT_EQ(g_events[0], L"beginDwgOpen");
    EXPECT_EQ(g_events[1], L"endDwgOpen");
    // The document is created after the file has been read, so endDwgOpen comes before the first
    // document event.
    EXPECT_EQ(g_events[2], L"documentCreateStarted a.dxf");
    g_events.clear();
    EXPECT_EQ(curDoc()->database()->saveAs(t.wfile("b.dxf").c_str()), Acad::eOk);
    EXPECT_NE(curDoc()->database()->saveAs(t.wfile("no/such/folder/c.dxf").c_str()), Acad::eOk);
    // Both saves announce beginSave. The one that succeeds closes with saveComplete, the one into
    // a folder that does not exist with abortSave, so a listener can pair start and end.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"beginSave", L"saveComplete", L"beginSave", L"abortSave"}));
    g_events.clear();
    EXPECT_NE(acDocManager->appContextOpenDocument(t.wfile("missing.dxf").c_str()), Acad::eOk);
    // A file that cannot be found gives beginDwgOpen with no endDwgOpen, not even one with a null
    // database, and no document events. A listener cannot count on the pair.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"beginDwgOpen"}));
    acDocManager->removeReactor(&docs);
    acedEditor->removeReactor(&ed);
    acDocManager->closeAll();
}

TEST(EdReactors, CommandThatAppendsModifiesAndErases) {
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    // Outside a command the document must be locked before its database is written to. Commands
    // below need no such call, as the log shows the host locking for AMEND itself.
    acDocManager->lockDocument(curDoc());
    g_target = addToModel(db, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
    g_victim = addToModel(db, new AcDbPoint(AcGePoint3d(3, 3, 0)));
    acDocManager->unlockDocument(curDoc());
    // The three commands share one group, so a single removeGroup at the end takes them away
    // again.
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_REACT", L"AMEND", L"AMEND", ACRX_CMD_MODAL, appendModifyErase), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_REACT", L"ASKSTOP", L"ASKSTOP", ACRX_CMD_MODAL, askThenStop), Acad::eOk);
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_REACT", L"THROWS", L"THROWS", ACRX_CMD_MODAL, throwing), Acad::eOk);
    EditorLog ed;
    DocLog docs;
    DbLog dbr;
    acedEditor->addReactor(&ed);
    acDocManager->addReactor(&docs);
    db->addReactor(&dbr);
    g_events.clear();
    {
        Input in({});
        // The name is typed in lower case, yet the log shows AMEND: lookup ignores case and
        // reactors are given the registered name.
        EXPECT_EQ(acedRunCommandLine(L"amend"), RTNORM);
    }
    // The write lock is taken before commandWillStart and released after commandEnded, so both
    // callbacks run under it. The release carries the command name with a leading "#". Erasing the
    // point gives objectErased and then objectModified, while the read of the circle at the end
    // adds nothing.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{
                            L"lockWillChange AMEND", L"lockChanged AMEND write", L"commandWillStart AMEND",
                            L"objectAppended AcDbLine",
                            L"objectModified AcDbLine", L"objectModified AcDbBlockTableRecord",
                            L"objectModified AcDbCircle", L"objectErased AcDbPoint", L"objectModified AcDbPoint",
                            L"commandEnded AMEND", L"lockWillChange #AMEND", L"lockChanged #AMEND"}));
    g_events.clear();
    {
        // A cancelled command still returns RTNORM, the same as the run below that gets the point
        // 1,1. The return code cannot tell the two apart; commandCancelled against commandEnded
        // can.
        Input in({L"ESC"});
        EXPECT_EQ(acedRunCommandLine(L"ASKSTOP"), RTNORM);
    }
    {
        Input in({L"1,1"});
        EXPECT_EQ(acedRunCommandLine(L"ASKSTOP"), RTNORM);
    }
    {
        Input in({});
        EXPECT_EQ(acedRunCommandLine(L"THROWS"), RTERROR);
        // An unknown name also returns RTERROR, but it gives unknownCommand alone, with no
        // commandWillStart before it.
        EXPECT_EQ(acedRunCommandLine(L"NOSUCH"), RTERROR);
    }
    // Keeps the entries that begin with "command" or "unknown"; rfind with position 0 is a prefix
    // test. So "lockWillChange ASKSTOP" is dropped and "commandEnded ASKSTOP" stays.
    std::vector<std::wstring> ends;
    for (const auto& e : g_events)
        if (e.rfind(L"command", 0) == 0 || e.rfind(L"unknown", 0) == 0) ends.push_back(e);
    EXPECT_EQ(ends, (std::vector<std::wstring>{L"commandWillStart ASKSTOP", L"commandCancelled ASKSTOP", L"commandWillStart ASKSTOP",
                                               L"commandEnded ASKSTOP", L"commandWillStart THROWS", L"commandFailed THROWS",
                                               L"unknownCommand NOSUCH"}));
    // A removed reactor hears nothing more; the database says goodbye when it goes.
    db->removeReactor(&dbr);
    // Added again after the removal, so the single goodbye expected below also shows that no
    // second registration was left behind. It is not removed later, because closeAll destroys the
    // database that it is attached to.
    db->addReactor(&dbr);
    g_events.clear();
    // These two go before closeAll; otherwise beginClose and the document events would join the
    // goodbye in the log.
    acDocManager->removeReactor(&docs);
    acedEditor->removeReactor(&ed);
    acDocManager->closeAll();
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"goodbye"}));
    acedRegCmds->removeGroup(L"ZK_REACT");
}

namespace {
// Removes the other reactor while it is told; that one then hears nothing.
struct Remover : AcEditorReactor {
    AcEditorReactor* other = nullptr;
    void commandWillStart(const ACHAR*) override {
        note(L"remover");
        // Both removals happen while the editor is still telling its reactors, so the host must
        // cope with its list shrinking under it and skip the one not yet told.
        acedEditor->removeReactor(other);
        acedEditor->removeReactor(this);
    }
};
// Its entry would appear in the log if the editor still told it after the removal.
struct Listener : AcEditorReactor {
    void commandWillStart(const ACHAR*) override { note(L"listener"); }
};
void nothing() {}
}  // namespace

TEST(EdReactors, ReactorsRemovedWhileTold) {
    Remover rm;
    Listener li;
    rm.other = &li;
    // The remover goes in first so that its turn comes before the listener's. The other way round
    // the listener would be told before it could be removed.
    acedEditor->addReactor(&rm);
    acedEditor->addReactor(&li);
    // A session command runs in the application context, which suits this test: it opens no
    // document of its own.
    ASSERT_EQ(acedRegCmds->addCommand(L"ZK_REACT2", L"NOTHING", L"NOTHING", ACRX_CMD_SESSION, nothing), Acad::eOk);
    g_events.clear();
    Input in({});
    EXPECT_EQ(acedRunCommandLine(L"NOTHING"), RTNORM);
    EXPECT_EQ(acedRunCommandLine(L"NOTHING"), RTNORM);
    // One entry covers both runs. The first logs "remover" and takes both reactors off; the second
    // finds neither. Had the remover stayed registered, there would be two.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"remover"}));
    // The editor is in the system registry under its name, as plug-ins look it up.
    EXPECT_EQ(AcEditor::cast(acrxSysRegistry()->at(L"AcEditor")), acedEditor);
    acedRegCmds->removeGroup(L"ZK_REACT2");
}

TEST(EdReactors, SystemVariableChangesAndProfiles) {
    EditorLog ed;
    acDocManager->appContextNewDocument(nullptr);
    acedEditor->addReactor(&ed);
    g_events.clear();
    resbuf rb;
    rb.restype = RTSHORT;
    rb.resval.rint = 1;
    EXPECT_EQ(acedSetVar(L"PICKSTYLE", &rb), RTNORM);
    // Exactly two entries are required, which also guards the indexed reads that follow.
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], L"sysVarWillChange PICKSTYLE");
    EXPECT_EQ(g_events[1], L"sysVarChanged PICKSTYLE ok");
    acedEditor->removeReactor(&ed);
    acDocManager->closeAll();

    struct ProfileLog : AcApProfileManagerReactor {
        void currentProfileWillChange(const ACHAR* p) override { note(L"willChange " + std::wstring(p)); }
        void currentProfileChanged(const ACHAR* p) override { note(L"changed " + std::wstring(p)); }
    } pr;
    acProfileManager->addReactor(&pr);
    g_events.clear();
    // Both callbacks are given the name of the profile being switched to, not of the one being
    // left.
    acProfileManager->setCurrentProfile(L"Zarnek");
    EXPECT_STREQ(acProfileManager->currentProfileName(), L"Zarnek");
    // Removed before the switch back to the default profile, so that this second change stays out
    // of the log and later tests do not start in Zarnek.
    acProfileManager->removeReactor(&pr);
    acProfileManager->setCurrentProfile(L"<<Unnamed Profile>>");
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"willChange Zarnek", L"changed Zarnek"}));
}

// ---- double-click
namespace {
// Logs the class of the entity and whether it is readable when the edit starts, which shows that
// the host opens it before the call. picked keeps the last point received.
struct ClickEdit : AcDbDoubleClickEdit {
    void startEdit(AcDbEntity* e, AcGePoint3d pt) override {
        note(L"startEdit " + nameOf(e) + (e && e->isReadEnabled() ? L" open" : L" closed"));
        picked = pt;
    }
    void finishEdit() override { note(L"finishEdit"); }
    AcGePoint3d picked;
};
}  // namespace

TEST(EdReactors, DoubleClickThroughTypedInput) {
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    acDocManager->lockDocument(curDoc());
    AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 2, 0)));
    AcDbObjectId circle = addToModel(db, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
    acDocManager->unlockDocument(curDoc());
    // A handle is 64 bits, at most 16 hexadecimal digits, plus one place for the terminator.
    ACHAR hl[17], hc[17];
    line.handle().getIntoAsciiBuffer(hl, 17);
    circle.handle().getIntoAsciiBuffer(hc, 17);

    // The protocol class is found by name, as plug-ins look it up.
    AcRxClass* proto = AcRxClass::cast(acrxClassDictionary->at(L"AcDbDoubleClickEdit"));
    ASSERT_EQ(proto, AcDbDoubleClickEdit::desc());
    // Two editors at different depths of the class tree. AcDbLine has its own, which wins over the
    // one on AcDbCurve; AcDbCircle has none and inherits the curve's.
    ClickEdit onLine, onCurves;
    // addX returns the extension that was there before, so null shows that nothing is being
    // replaced.
    EXPECT_EQ(AcDbLine::desc()->addX(proto, &onLine), nullptr);
    EXPECT_EQ(AcDbCurve::desc()->addX(proto, &onCurves), nullptr);
    EditorLog ed;
    acedEditor->addReactor(&ed);
    g_events.clear();
    {
        Input in({L"DBLCLICK " + std::wstring(hl), std::wstring(L"dblclick ") + hc + L" 1,2,3"});
        // Two lines were typed and the result is 1, so it is a success flag and not a count of
        // lines.
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"beginDoubleClick", L"startEdit AcDbLine open", L"finishEdit",
                                                   L"beginDoubleClick", L"startEdit AcDbCircle open", L"finishEdit"}));
    EXPECT_TRUE(onLine.picked.isEqualTo(AcGePoint3d(2, 1, 0)));   // the middle of the line by default
    EXPECT_TRUE(onCurves.picked.isEqualTo(AcGePoint3d(1, 2, 3)));
    // The entity is closed again afterwards.
    AcDbEntity* e = nullptr;
    acDocManager->lockDocument(curDoc());
    // Opening for write would fail if the double-click had left the entity open for read.
    ASSERT_EQ(acdbOpenAcDbEntity(e, line, AcDb::kForWrite), Acad::eOk);
    e->close();
    acDocManager->unlockDocument(curDoc());

    // delX hands back the extension it removed. Both are locals, so they must be off the classes
    // before the test ends.
    EXPECT_EQ(AcDbLine::desc()->delX(proto), &onLine);
    EXPECT_EQ(AcDbCurve::desc()->delX(proto), &onCurves);
    g_events.clear();
    {
        Input in({L"DBLCLICK " + std::wstring(hl)});
        EXPECT_EQ(acedRunInput(), 1);
        // Without an extension the double-click is still announced and still counts as success;
        // there is just no edit.
        EXPECT_EQ(g_events, (std::vector<std::wstring>{L"beginDoubleClick"}));
    }
    {
        Input in({L"DBLCLICK FFFFF"});
        EXPECT_EQ(acedRunInput(), 0);
        // A handle that leads to no entity makes the input fail, and the error text has to name
        // that handle.
        EXPECT_NE(std::wstring(acedHostLastError()).find(L"FFFFF"), std::wstring::npos);
    }
    {
        // A semicolon in place of the comma does not make a point, so the line is refused instead
        // of falling back to the default point.
        Input in({L"DBLCLICK " + std::wstring(hl) + L" 1;2"});
        EXPECT_EQ(acedRunInput(), 0);
    }
    acedEditor->removeReactor(&ed);
    acDocManager->closeAll();
}

TEST(EdReactors, UnloadingAModuleDropsItsReactorsAndProtocolExtensions) {
    // The reactors here live in the test program: dropping its module's
    // registrations stands for a plug-in that unloads without removing them.
    Dl_info info;
    // dladdr finds the loaded module that contains the given address and returns zero on failure.
    // The base address it fills in is what identifies the module to removeModuleCommands.
    ASSERT_NE(dladdr((const void*)&note, &info), 0);
    EditorLog ed;
    DocLog docs;
    DbLog dbr;
    ClickEdit edit;
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    acedEditor->addReactor(&ed);
    acDocManager->addReactor(&docs);
    db->addReactor(&dbr);
    AcDbLine::desc()->addX(AcDbDoubleClickEdit::desc(), &edit);
    // Despite its name the call must also drop the editor, document and database reactors and the
    // protocol extensions that live in the module, not just its commands.
    acedRegCmds->removeModuleCommands(info.dli_fbase);
    EXPECT_EQ(AcDbLine::desc()->queryX(AcDbDoubleClickEdit::desc()), nullptr);
    g_events.clear();
    // Creating and closing documents would make ed and docs write entries, and destroying db would
    // make dbr write goodbye. The empty log thus covers the three of them at once.
    acDocManager->appContextNewDocument(nullptr);
    acDocManager->closeAll();
    EXPECT_TRUE(g_events.empty());
}

namespace {
// A global because the print sink is a lambda without captures and has nowhere else to put its
// text.
std::wstring g_printed;
struct TipMonitor : AcEdInputPointMonitor {
    Acad::ErrorStatus monitorInputPoint(bool& append, ACHAR*& extra, AcApDocument* doc, bool computed, const AcGePoint3d&,
                                        const AcGePoint3d&, const AcDbObjectIdArray& aperture, const ACHAR*) override {
        // The tag is "[tip]" when the host passes a computed point and the current document;
        // anything else shows up as "[?]" and fails the searches.
        text = computed && doc == curDoc() ? L"[tip]" : L"[?]";
        for (const auto& id : aperture) {
            AcDbEntity* e = nullptr;
            // An entity that cannot be opened is left out of the tip instead of ending it.
            if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
            text += L" " + nameOf(e);
            e->close();
        }
        append = true;
        // The host reads this pointer after the method has returned, so the text lives in a
        // member; a local string would be gone by then. It is not empty, as the tag comes first.
        extra = &text[0];
        return Acad::eOk;
    }
    std::wstring text;
};
}  // namespace

// A new current drawing: a line from 0,0 to 200,100 and a circle of radius
// 10 round 500,500.
static void NewDrawingWithALineAndACircle() {
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    acDocManager->lockDocument(curDoc());
    addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(200, 100, 0)));
    addToModel(db, new AcDbCircle(AcGePoint3d(500, 500, 0), AcGeVector3d::kZAxis, 10));
    acDocManager->unlockDocument(curDoc());
}

TEST(EdReactors, InputPointMonitorsHearTheHostsHover) {
    NewDrawingWithALineAndACircle();
    TipMonitor mon;
    AcEdInputPointManager* ipm = curDoc()->inputPointManager();
    EXPECT_EQ(ipm->addPointMonitor(&mon), Acad::eOk);
    // A second registration of the same monitor is refused with an error, so one removal is enough
    // and the next one below reports eKeyNotFound.
    EXPECT_EQ(ipm->addPointMonitor(&mon), Acad::eDuplicateKey);
    {
        // The first two points miss slightly, so the host has to search round the cursor. The line
        // passes through 100,50, half a unit below the first point; the circle ends at 510,500,
        // one unit left of the second.
        Input in({L"HOVER 100,50.5", L"HOVER 511,500", L"hover 300,300"});
        AcutPrintSink keep = acutSetPrintSink([](const ACHAR* s) { g_printed += s; });
        g_printed.clear();
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
        // The sink is shared by the whole program, so the previous one is put back.
        acutSetPrintSink(keep);
    }
    EXPECT_NE(g_printed.find(L"\n[tip] AcDbLine\n"), std::wstring::npos) << std::string(g_printed.begin(), g_printed.end());
    EXPECT_NE(g_printed.find(L"\n[tip] AcDbCircle\n"), std::wstring::npos);
    // The line break right after the tag matters: it keeps this search from matching the two tips
    // that carry a class name.
    EXPECT_NE(g_printed.find(L"\n[tip]\n"), std::wstring::npos);   // nothing under the cursor
    EXPECT_EQ(ipm->removePointMonitor(&mon), Acad::eOk);
    EXPECT_EQ(ipm->removePointMonitor(&mon), Acad::eKeyNotFound);
    {
        Input in({L"HOVER 1;1"});
        EXPECT_EQ(acedRunInput(), 0);
    }
    acDocManager->closeAll();
}

namespace {
struct HostTipMonitor : AcEdInputPointMonitor {
    Acad::ErrorStatus monitorInputPoint(bool& append, ACHAR*&, AcApDocument*, bool, const AcGePoint3d&, const AcGePoint3d&,
                                        const AcDbObjectIdArray&, const ACHAR* hostTip) override {
        // Null and an empty tip are kept apart, as the cases without a snap expect an empty string
        // and not null.
        seen.push_back(hostTip ? hostTip : L"(null)");
        // Adds no text of its own, so what tell returns is the host's tip alone.
        append = false;
        return Acad::eOk;
    }
    std::vector<std::wstring> seen;
};
}  // namespace

TEST(EdReactors, MonitorsAreHandedTheHostsObjectSnapTip) {
    NewDrawingWithALineAndACircle();
    HostTipMonitor mon;
    AcEdInputPointManager* ipm = curDoc()->inputPointManager();
    ASSERT_EQ(ipm->addPointMonitor(&mon), Acad::eOk);
    // The line runs from 0,0 to 200,100, so 200,100 is an end and 100,50 its middle. 4135 is 4133
    // with bit 2 added, and that bit turns the empty tip at 100,50 into Midpoint. Adding 16384
    // silences the tip at 0,0 although an end lies there, as does a mode of 0.
    struct Case {
        int osmode;
        AcGePoint3d at;
        const wchar_t* tip;
    } cases[] = {
        {4133, {200, 100, 0}, L"Endpoint"}, {4133, {100, 50, 0}, L""},          {4135, {100, 50, 0}, L"Midpoint"},
        {4133, {510, 500, 0}, L""},         {4133 | 16384, {0, 0, 0}, L""},    {0, {0, 0, 0}, L""},
    };
    for (const Case& c : cases) {
        resbuf rb;
        rb.restype = RTSHORT;
        // The largest value, 4133 | 16384 = 20517, still fits a short.
        rb.resval.rint = (short)c.osmode;
        rb.rbnext = nullptr;
        ASSERT_EQ(acedSetVar(L"OSMODE", &rb), RTNORM);
        // Cleared for each case, so the size check proves one call per tell.
        mon.seen.clear();
        EXPECT_EQ(std::wstring(c.tip), ipm->tell(curDoc(), c.at)) << c.osmode;
        ASSERT_EQ(mon.seen.size(), 1u);
        EXPECT_EQ(std::wstring(c.tip), mon.seen[0]) << c.osmode;
    }
    ipm->removePointMonitor(&mon);
    resbuf rb;
    rb.restype = RTSHORT;
    // Leaves the variable at 4133 instead of the 0 of the last case, which would switch snaps off
    // for whatever runs next.
    rb.resval.rint = 4133;
    rb.rbnext = nullptr;
    acedSetVar(L"OSMODE", &rb);
    acDocManager->closeAll();
}

TEST(EdReactors, ExplicitLocksAreAnnounced) {
    acDocManager->appContextNewDocument(nullptr);
    DocLog docs;
    acDocManager->addReactor(&docs);
    g_events.clear();
    acDocManager->lockDocument(curDoc(), AcAp::kWrite, L"ZK_EDIT");
    EXPECT_EQ(curDoc()->myLockMode(), AcAp::kWrite);
    // A read lock inside the write lock does not weaken it: the change is announced, but the mode
    // stays write. No name is given, hence the entry that ends in a space.
    acDocManager->lockDocument(curDoc(), AcAp::kRead);
    acDocManager->unlockDocument(curDoc());
    acDocManager->unlockDocument(curDoc());
    // One unlock more than there were locks is refused and announces nothing, so the log holds
    // eight entries for the four calls that took effect.
    EXPECT_EQ(acDocManager->unlockDocument(curDoc()), Acad::eNotApplicable);
    EXPECT_EQ(curDoc()->myLockMode(), AcAp::kNotLocked);
    // Unlocks run from the inside out. The first undoes the unnamed read lock, giving "#" with
    // write still in force; the second undoes ZK_EDIT and the write suffix disappears.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"lockWillChange ZK_EDIT", L"lockChanged ZK_EDIT write", L"lockWillChange ",
                                                   L"lockChanged  write", L"lockWillChange #", L"lockChanged # write",
                                                   L"lockWillChange #ZK_EDIT", L"lockChanged #ZK_EDIT"}));
    acDocManager->removeReactor(&docs);
    acDocManager->closeAll();
}
