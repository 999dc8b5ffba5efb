// Command groups and the "Command:" prompt of the host.
#include <cstring>
#include <cwctype>
#include <dlfcn.h>
#include <exception>
#include <vector>
#include "dbimpl.h"
#include "edimpl.h"
#include "edreact.h"

namespace {
struct Group {
    std::wstring name;
    std::vector<AcEdCommand*> cmds;
};
std::vector<Group>& groups() {
    static std::vector<Group>* g = new std::vector<Group>;   // lives for the whole process
    return *g;
}
std::wstring upper(const ACHAR* s) {
    std::wstring r = s ? s : L"";
    for (auto& c : r) c = (wchar_t)towupper(c);
    return r;
}
Group* findGroup(const std::wstring& name) {
    for (auto& g : groups())
        if (g.name == name) return &g;
    return nullptr;
}
std::wstring g_lastCommand;
std::wstring g_error;
const void* g_currentApp = nullptr;
}  // namespace

void zkEdRegisterUndoCommands();   // ed_undo.cpp

const void*& zkEdCurrentApp() { return g_currentApp; }

std::vector<std::wstring>& zkEdActiveCommands() {
    static std::vector<std::wstring> active;
    return active;
}

const void* zkEdModuleBaseOf(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info)) return nullptr;
    return info.dli_fbase;
}

AcRxClass* AcEdCommandStack::desc() {
    static AcRxClass* c = newAcRxClass(L"AcEdCommandStack", L"AcRxObject");
    return c;
}
namespace {
AcEdCommandStack* stackObject() {
    static AcEdCommandStack* s = new AcEdCommandStack;   // lives for the whole process
    return s;
}
// Plug-ins may look the stack up in the system registry before anything has
// asked for it, so it is there from load.
struct StackInRegistry {
    StackInRegistry() { acrxSysRegistry()->atPut(ACRX_COMMAND_DOCK, stackObject()); }
} g_stackInRegistry;
}  // namespace

AcEdCommandStack* acedRegCmdsPtr() {
    AcEdCommandStack* s = stackObject();
    static bool ready = false;
    if (!ready) {
        ready = true;
        acrxSysRegistry()->atPut(ACRX_COMMAND_DOCK, s);
        zkEdEnsureEditorObjects();
        const void* app = g_currentApp;   // the first call may come from a module's init
        g_currentApp = nullptr;
        zkEdRegisterHostCommands();
        zkEdRegisterEditorCommands();
        zkEdRegisterFileCommands();
        zkEdRegisterUndoCommands();
        g_currentApp = app;
    }
    return s;
}

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* global, const ACHAR* local, Adesk::Int32 flags,
                                               AcRxFunctionPtr func, AcEdUIContext*, int, HINSTANCE_ACED, AcEdCommand** ret) {
    if (!group || !*group || !global || !*global || !func) return Acad::eInvalidInput;
    std::wstring gname = upper(group), uglobal = upper(global), ulocal = upper(local && *local ? local : global);
    for (const wchar_t* p = uglobal.c_str(); *p; ++p)
        if (iswspace(*p)) return Acad::eInvalidInput;
    Group* g = findGroup(gname);
    if (!g) {
        groups().push_back(Group{gname, {}});
        g = &groups().back();
    }
    for (auto* c : g->cmds)
        if (upper(c->globalName()) == uglobal || upper(c->localName()) == ulocal) return Acad::eDuplicateKey;
    AcEdCommand* c = new AcEdCommand;
    c->m_group = gname;
    c->m_global = global;
    c->m_local = local && *local ? local : global;
    c->m_flags = flags;
    c->m_func = func;
    // The module whose code runs now (its init message, its command) owns
    // the command, else the module the function lives in.
    c->m_owner = g_currentApp ? g_currentApp : zkEdModuleBaseOf((const void*)func);
    g->cmds.push_back(c);
    if (ret) *ret = c;
    return Acad::eOk;
}

AcEdCommandIterator* AcEdCommandStack::iterator() {
    AcEdCommandIterator* it = new AcEdCommandIterator;
    const auto& gs = groups();
    for (size_t i = gs.size(); i-- > 0;)
        for (auto* c : gs[i].cmds) it->m_cmds.push_back(c);
    return it;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* global) {
    Group* g = findGroup(upper(group));
    if (!g) return Acad::eKeyNotFound;
    std::wstring u = upper(global);
    for (size_t i = 0; i < g->cmds.size(); ++i)
        if (upper(g->cmds[i]->globalName()) == u) {
            delete g->cmds[i];
            g->cmds.erase(g->cmds.begin() + i);
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
    auto& gs = groups();
    std::wstring u = upper(group);
    for (size_t i = 0; i < gs.size(); ++i)
        if (gs[i].name == u) {
            for (auto* c : gs[i].cmds) delete c;
            gs.erase(gs.begin() + i);
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}

AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name, bool globalFlag, bool, bool) const {
    std::wstring u = upper(name);
    if (!u.empty() && u[0] == L'_') u.erase(0, 1);   // "_LINE": the global name
    const auto& gs = groups();
    for (size_t i = gs.size(); i-- > 0;)
        for (auto* c : gs[i].cmds)
            if (upper(globalFlag ? c->globalName() : c->localName()) == u) return c;
    // A typed name may be either.
    for (size_t i = gs.size(); i-- > 0;)
        for (auto* c : gs[i].cmds)
            if (upper(c->globalName()) == u || upper(c->localName()) == u) return c;
    return nullptr;
}

int AcEdCommandStack::removeModuleCommands(const void* base) {
    if (!base) return 0;
    int n = 0;
    auto& gs = groups();
    for (auto& g : gs)
        for (size_t i = g.cmds.size(); i-- > 0;)
            if (g.cmds[i]->m_owner == base) {
                delete g.cmds[i];
                g.cmds.erase(g.cmds.begin() + i);
                ++n;
            }
    for (size_t i = gs.size(); i-- > 0;)
        if (gs[i].cmds.empty()) gs.erase(gs.begin() + i);
    // The module is going: its reactors and protocol extensions go with its commands.
    zkEdRemoveModuleReactors(base);
    return n;
}

const ACHAR* acedGetAppName() {
    const ACHAR* n = zkEdModuleNameOf(g_currentApp);
    return n ? n : L"";
}

void zkEdFail(const std::wstring& message) {
    if (g_error.empty()) g_error = message;
}
const ACHAR* acedHostLastError() { return g_error.c_str(); }
void acedHostFailCommand(const ACHAR* reason) {
    if (zkEdActiveCommands().empty()) return;
    zkEdFail(reason && *reason ? reason : L"Command " + zkEdActiveCommands().back() + L" failed.");
}
void acedHostClearError() {
    g_error.clear();
    zkEdInputEnded() = false;
}

// The document is still open (a command may close it).
static bool liveDocument(AcApDocument* d) {
    if (!d) return false;
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    bool found = false;
    for (; !it->done() && !found; it->step()) found = it->document() == d;
    delete it;
    return found;
}

int acedRunCommandLine(const std::wstring& typed) {
    g_error.clear();
    std::wstring line = typed;
    bool quoted = false;
    if (!line.empty() && line[0] == L'"') {
        // A quoted name: what follows the closing quote answers its prompts.
        std::wstring name;
        size_t end = zkEdReadQuoted(line, 0, name);
        if (end < line.size()) zkEdPushFront(line.substr(line[end] == L' ' ? end + 1 : end), zkEdAnswerQuiet());
        // A quoted blank (the workbench ends what it hands over with one) is
        // an Enter that repeats nothing: the command it follows has ended.
        const size_t first = name.find_first_not_of(L" \t");
        if (first == std::wstring::npos) return RTNONE;
        line = name.substr(first, name.find_last_not_of(L" \t") - first + 1);
        quoted = true;
    }
    size_t sp = quoted ? std::wstring::npos : line.find(L' ');
    if (upper(line.substr(0, sp).c_str()) == L"DBLCLICK")   // the host's own input, not a command
        return zkEdDoubleClick(sp == std::wstring::npos ? std::wstring() : line.substr(sp + 1));
    if (upper(line.substr(0, sp).c_str()) == L"HOVER")
        return zkEdHover(sp == std::wstring::npos ? std::wstring() : line.substr(sp + 1));
    if (upper(line.substr(0, sp).c_str()) == L"KEY")
        return zkEdKey(sp == std::wstring::npos ? std::wstring() : line.substr(sp + 1));
    if (sp != std::wstring::npos) {
        // A blank acts as Enter: the rest answers the command's prompts.
        zkEdPushFront(line.substr(sp + 1), zkEdAnswerQuiet());
        line.erase(sp);
    }
    if (upper(line.c_str()) == L"ESC") return RTCAN;
    std::wstring name = line.empty() ? g_lastCommand : line;
    // "'NAME" (transparent), ".NAME" (not redefined) and "_NAME" (the English name) run NAME here as well.
    size_t skip = 0;
    while (skip + 1 < name.size() && (name[skip] == L'\'' || name[skip] == L'.' || name[skip] == L'_')) ++skip;
    name.erase(0, skip);
    if (name.empty()) return RTNONE;
    AcEdCommand* cmd = acedRegCmds->lookupCmd(name.c_str());
    if (!cmd) {
        // A command's own name wins over an alias of the same spelling.
        const std::wstring aliased = zkEdAliasCommand(name);
        if (!aliased.empty()) cmd = acedRegCmds->lookupCmd(aliased.c_str());
    }
    if (!cmd) {
        zkFireEditor([&](AcEditorReactor* r) { r->unknownCommand(name.c_str(), nullptr); });
        std::wstring msg = L"Unknown command \"" + zkEdEcho(upper(name.c_str())) + L"\".";
        acutPrintf(L"\n%ls", msg.c_str());
        zkEdFail(msg);
        return RTERROR;
    }
    g_lastCommand = cmd->localName();
    // A session command runs in the application's context: it locks the
    // document itself when it writes.
    AcApDocument* doc = (cmd->commandFlags() & ACRX_CMD_SESSION) ? nullptr : curDoc();
    std::wstring cmdName = upper(cmd->globalName());
    // The document is locked for the command, then the command starts.
    AcAp::DocLockMode before = doc ? doc->myLockMode() : AcAp::kNone;
    if (doc) {
        zkFireDocManager([&](AcApDocManagerReactor* r) {
            r->documentLockModeWillChange(doc, before, AcAp::kWrite, before, cmdName.c_str());
        });
    }
    acDocManager->beginCommand(doc);
    if (doc) {
        zkFireDocManager([&](AcApDocManagerReactor* r) {
            r->documentLockModeChanged(doc, before, AcAp::kWrite, AcAp::kWrite, cmdName.c_str());
        });
    }
    zkFireEditor([&](AcEditorReactor* r) { r->commandWillStart(cmdName.c_str()); });
    const void* prevApp = g_currentApp;
    g_currentApp = cmd->m_owner;
    zkEdInputEnded() = false;
    bool outerCancel = zkEdCancelSeen();
    zkEdCancelSeen() = false;
    zkEdActiveCommands().push_back(cmdName);
    bool threw = false;
    try {
        cmd->functionAddr()();
    } catch (const std::exception& e) {
        threw = true;
        zkEdFail(L"Command " + cmdName + L" failed: " + zkFromUtf8(e.what(), strlen(e.what())));
    } catch (...) {
        threw = true;
        zkEdFail(L"Command " + cmdName + L" failed.");
    }
    zkEdActiveCommands().pop_back();
    g_currentApp = prevApp;
    if (doc && !liveDocument(doc)) doc = nullptr;
    bool cancelled = zkEdCancelSeen() || zkEdInputEnded();
    zkEdCancelSeen() = outerCancel;
    bool failed = threw || (!g_error.empty() && !zkEdInputEnded());
    if (failed) zkFireEditor([&](AcEditorReactor* r) { r->commandFailed(cmdName.c_str()); });
    else if (cancelled) zkFireEditor([&](AcEditorReactor* r) { r->commandCancelled(cmdName.c_str()); });
    else zkFireEditor([&](AcEditorReactor* r) { r->commandEnded(cmdName.c_str()); });
    std::wstring unlockName = L"#" + cmdName;
    if (doc) {
        zkFireDocManager([&](AcApDocManagerReactor* r) {
            r->documentLockModeWillChange(doc, AcAp::kWrite, before, AcAp::kWrite, unlockName.c_str());
        });
    }
    acDocManager->endCommand(doc);
    if (doc) {
        zkFireDocManager([&](AcApDocManagerReactor* r) {
            r->documentLockModeChanged(doc, AcAp::kWrite, before, before, unlockName.c_str());
        });
    }
    if (threw) {
        acutPrintf(L"\n%ls", g_error.c_str());
        return RTERROR;
    }
    if (zkEdInputEnded()) {
        zkEdFail(L"Input ended inside a prompt of command " + cmdName + L".");
        return RTERROR;
    }
    if (!g_error.empty()) return RTERROR;   // the command reported a failure
    return RTNORM;
}

int acedRunInput() {
    acedHostClearError();
    std::wstring line;
    for (;;) {
        acedHostIdle();   // input the main window queued runs now
        acutPrintf(L"\nCommand: ");
        if (!acedReadCommandInput(line)) {
            acutPrintf(L"\n");
            return 1;
        }
        acedHostEcho(line.c_str());
        int rc = acedRunCommandLine(line);
        if (rc == RTERROR) return 0;
    }
}
