// Loading plug-in modules: dlopen with RTLD_LOCAL and the entry point's messages.
#include <dlfcn.h>
#include <unistd.h>
#include <cstring>
#include <cwctype>
#include <map>
#include <vector>
#include <winerror.h>
#include <winreg.h>
#include <zkwin.h>
#include <zkmodname.h>
#include <zkprogramend.h>
#include "dbimpl.h"
#include "edimpl.h"
#include "adscodes.h"

namespace {
// One loaded library. The address of this object is the application id: loadModule sends it with
// kInitAppMsg and byAppId compares against it, so the object must not move while the module is
// loaded. It starts locked, and unloadModule refuses it until unlockApplication is called with
// that id.
struct Module {
    std::wstring path;      // as given
    std::string native;     // the file opened
    void* handle = nullptr;
    const void* base = nullptr;
    AcRxEntryPointFn entry = nullptr;
    bool unlocked = false;
    bool mdiAware = false;
};
// Holds pointers in load order, so growth of the vector leaves the Module addresses unchanged.
// Whoever removes an entry must also close its handle and delete the object.
std::vector<Module*>& modules() {
    static std::vector<Module*>* m = new std::vector<Module*>;   // lives for the whole process
    return *m;
}
std::wstring baseName(const std::wstring& p) {
    size_t s = p.find_last_of(L"/\\");
    return s == std::wstring::npos ? p : p.substr(s + 1);
}
std::string nativeModulePath(const ACHAR* fileName);
// A module is named by its path (Windows or native: the same file), or by its
// file name, without case and mapped as GetModuleHandleW maps it ("Pravik",
// "Pravik.arx" and "libPravik.so" are one module).
Module* findModule(const ACHAR* name) {
    if (!name || !*name) return nullptr;
    std::wstring n = name;
    // A file name alone can match a module from any folder. A name with a folder cannot: it has to
    // equal the path given at load or resolve to the same native file, so two folders may each
    // hold a module of the same file name.
    bool bare = n.find_first_of(L"/\\") == std::wstring::npos;
    for (auto* m : modules())
        if (zkEqualNoCase(m->path, n) || (bare && ZkSameModuleName(baseName(m->path), n))) return m;
    if (bare) return nullptr;
    std::string native = nativeModulePath(name);
    for (auto* m : modules())
        if (m->native == native) return m;
    return nullptr;
}
// The id is compared as an address and not dereferenced, so an unknown or outdated one gives null.
Module* byAppId(void* appId) {
    for (auto* m : modules())
        if (m == appId) return m;
    return nullptr;
}
// Windows paths ("C:\\Zarnek\\Sys17x64\\X.arx") go through the drive map and
// find names that differ in case. A module missing under its Windows name is
// looked for as X.so and libX.so beside it, as LoadLibrary does here.
std::string nativeModulePath(const ACHAR* fileName) {
    std::string path = ZkNativePath(std::wstring(fileName));
    // A name without a slash is passed on unchanged, which leaves dlopen to search its usual
    // library directories.
    if (path.find('/') == std::string::npos || access(path.c_str(), F_OK) == 0) return path;
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash + 1), file = path.substr(slash + 1);
    std::vector<std::wstring> names = ZkModuleFileNames(ZkFromNative(file));
    for (size_t i = 1; i < names.size(); ++i) {
        std::string alt = dir + ZkToUtf8(names[i]);
        if (access(alt.c_str(), F_OK) == 0) return alt;
    }
    // With no candidate found the first path is returned, so that dlopen fails on it and supplies
    // the message.
    return path;
}
// Calls the module's entry point with the module set as the current application. The previous
// value is put back afterwards, so calls may nest: if A's entry point loads B, the current
// application goes A, B, then A again.
AcRx::AppRetCode send(Module* m, AcRx::AppMsgCode msg, void* pkt) {
    // A reference to the shared slot itself, so the assignments below change what other code sees
    // as the current application.
    const void*& cur = zkEdCurrentApp();
    const void* prev = cur;
    cur = m->base;
    AcRx::AppRetCode rc = m->entry(msg, pkt);
    cur = prev;
    return rc;
}
}  // namespace

// The returned text belongs to the Module and is valid until that module is unloaded.
const ACHAR* zkEdModuleNameOf(const void* base) {
    if (!base) return nullptr;
    for (auto* m : modules())
        if (m->base == base) return m->path.c_str();
    return nullptr;
}

AcRxClass* AcRxDynamicLinker::desc() {
    static AcRxClass* c = newAcRxClass(L"AcRxDynamicLinker", L"AcRxObject");
    return c;
}
AcRxDynamicLinker* acrxDynamicLinkerPtr() {
    static AcRxDynamicLinker* l = new AcRxDynamicLinker;   // lives for the whole process
    return l;
}

// Loading a module that is already present succeeds without sending it a second kInitAppMsg.
// Otherwise the order is open, find the entry point, list, initialise, then announce the current
// drawing. Load failures are printed even when printit is false.
bool AcRxDynamicLinker::loadModule(const ACHAR* fileName, bool printit, bool) {
    if (!fileName || !*fileName) return false;
    if (findModule(fileName)) {
        if (printit) acutPrintf(L"\n%ls is already loaded.", fileName);
        return true;
    }
    std::string path = nativeModulePath(fileName);
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call;
    // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded
    // afterwards.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        acutPrintf(L"\nUnable to load %ls: %ls", fileName, zkFromUtf8(e ? e : "", e ? strlen(e) : 0).c_str());
        return false;
    }
    AcRxEntryPointFn entry = (AcRxEntryPointFn)dlsym(h, "acrxEntryPoint");
    if (!entry) {
        acutPrintf(L"\n%ls is not an application (no acrxEntryPoint).", fileName);
        dlclose(h);
        return false;
    }
    Module* m = new Module;
    m->path = fileName;
    m->native = path;
    m->handle = h;
    m->entry = entry;
    m->base = zkEdModuleBaseOf((const void*)entry);
    // The module is listed before kInitAppMsg because its handler may call unlockApplication or
    // registerAppMDIAware with its id, and those look it up in this list.
    modules().push_back(m);
    if (send(m, AcRx::kInitAppMsg, m) != AcRx::kRetOK) {
        acutPrintf(L"\n%ls failed to initialise.", fileName);
        // The module may have added commands before it failed. They have to go before dlclose, or
        // they would point into unmapped code.
        acedRegCmds->removeModuleCommands(m->base);
        modules().pop_back();
        dlclose(h);
        delete m;
        return false;
    }
    // Its classes are all registered now: objects kept while they were away come back.
    zkRestoreKeptObjects();
    // Sent after a successful initialisation, and just when a document is open.
    if (curDoc()) send(m, AcRx::kLoadDwgMsg, curDoc());
    if (printit) acutPrintf(L"\n%ls loaded.", fileName);
    return true;
}

// The module is told first and may still refuse: on any false return it stays listed and open,
// which unloadAll depends on. Once it agrees, its commands and list entry go before the library is
// closed, and the Module is deleted last.
bool AcRxDynamicLinker::unloadModule(const ACHAR* fileName, bool printit, bool) {
    Module* m = findModule(fileName);
    if (!m) {
        if (printit) acutPrintf(L"\n%ls is not loaded.", fileName ? fileName : L"");
        return false;
    }
    if (!m->unlocked) {
        if (printit) acutPrintf(L"\n%ls cannot be unloaded: it is locked.", fileName);
        return false;
    }
    // The messages mirror loading in reverse: the drawing is taken away before the application
    // itself is told to end.
    if (curDoc()) send(m, AcRx::kUnloadDwgMsg, curDoc());
    if (send(m, AcRx::kUnloadAppMsg, m) != AcRx::kRetOK) {
        if (printit) acutPrintf(L"\n%ls refused to unload.", fileName);
        return false;
    }
    // Nothing of an unloaded module stays callable.
    acedRegCmds->removeModuleCommands(m->base);
    auto& ms = modules();
    for (size_t i = 0; i < ms.size(); ++i)
        if (ms[i] == m) ms.erase(ms.begin() + i);
    // send restores the earlier current application, which can be this very module if its own code
    // asked for the unload; that base address means nothing after dlclose.
    if (zkEdCurrentApp() == m->base) zkEdCurrentApp() = nullptr;
    dlclose(m->handle);
    // Prints the path given at load, which may differ from fileName when the module was found by
    // its short name. It must come before the delete that frees it.
    if (printit) acutPrintf(L"\n%ls unloaded.", m->path.c_str());
    delete m;
    return true;
}

bool AcRxDynamicLinker::unlockApplication(void* appId) {
    Module* m = byAppId(appId);
    if (!m) return false;
    m->unlocked = true;
    return true;
}
bool AcRxDynamicLinker::lockApplication(void* appId) {
    Module* m = byAppId(appId);
    if (!m) return false;
    m->unlocked = false;
    return true;
}
// False has two meanings here: the module is unlocked, or no such module is loaded.
bool AcRxDynamicLinker::isApplicationLocked(const ACHAR* name) const {
    Module* m = findModule(name);
    return m && !m->unlocked;
}
bool AcRxDynamicLinker::registerAppMDIAware(void* appId) {
    Module* m = byAppId(appId);
    if (!m) return false;
    m->mdiAware = true;
    return true;
}
bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) {
    Module* m = byAppId(appId);
    if (!m) return false;
    m->mdiAware = false;
    return true;
}
bool AcRxDynamicLinker::isModuleLoaded(const ACHAR* fileName) const { return findModule(fileName) != nullptr; }
// Returns the path as given at load, owned by the Module, or null for an unknown id.
const ACHAR* AcRxDynamicLinker::getModuleName(void* appId) const {
    Module* m = byAppId(appId);
    return m ? m->path.c_str() : nullptr;
}
void AcRxDynamicLinker::unloadAll() {
    // Last loaded goes first, so a module that relies on an earlier one is ended before it.
    while (!modules().empty()) {
        Module* m = modules().back();
        m->unlocked = true;   // the session ends: locked modules go too
        // A copy, because a successful unloadModule deletes the Module together with its path.
        std::wstring p = m->path;
        if (!unloadModule(p.c_str(), false)) {
            // The module refused: close it anyway, its commands first.
            acedRegCmds->removeModuleCommands(m->base);
            modules().pop_back();
            dlclose(m->handle);
            delete m;
        }
    }
}

namespace {
// Asks for the size first, then for the data; out is changed only on success. Empty values, other
// types and sizes above 1 MiB are refused.
bool readRegString(HKEY key, const wchar_t* name, std::wstring& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > (1u << 20)) return false;
    // The size is in bytes. The extra zeroed element ends the text even if the stored value has no
    // terminator: five characters get six elements.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)buf.data(), &size) != ERROR_SUCCESS) return false;
    out = buf.data();
    return true;
}
// On failure out keeps its value, so an application without a valid LOADCTRLS stays at the default
// 0 and isn't loaded at startup.
bool readRegDword(HKEY key, const wchar_t* name, DWORD& out) {
    DWORD type = 0, size = sizeof(DWORD), v = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)&v, &size) != ERROR_SUCCESS || type != REG_DWORD) return false;
    out = v;
    return true;
}
struct StartupApp {
    std::wstring name, loader;
    DWORD loadCtrls = 0;
};
// The application keys of one root, by name without case.
void readApplications(HKEY root, std::map<std::wstring, StartupApp>& apps) {
    std::wstring path = std::wstring(acrxProductKey()) + L"\\Applications";
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumKeyExW overwrites len with the length of the name it returns, so the full
        // capacity has to be set again on each turn.
        DWORD len = 256;
        if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY app = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &app) != ERROR_SUCCESS) continue;
        StartupApp a;
        a.name = name;
        readRegDword(app, L"LOADCTRLS", a.loadCtrls);
        readRegString(app, L"LOADER", a.loader);
        RegCloseKey(app);
        // The folded name serves as the map key; the name as written is kept in the record for
        // messages.
        std::wstring folded = a.name;
        for (auto& c : folded) c = (wchar_t)towupper(c);
        apps[folded] = a;   // the user's key replaces the machine's of the same name
    }
    RegCloseKey(key);
}
}  // namespace

int acrxLoadStartupApps() {
    std::map<std::wstring, StartupApp> apps;
    readApplications(HKEY_LOCAL_MACHINE, apps);
    // This root must be read second to take precedence. A record is replaced whole and not merged,
    // so a user key without LOADER hides the machine's loader too.
    readApplications(HKEY_CURRENT_USER, apps);
    int loaded = 0;
    // The map is ordered by folded name, so applications load in that order, not in registry
    // order.
    for (auto& e : apps) {
        const StartupApp& a = e.second;
        // The bit with value 2 decides: a LOADCTRLS of 3 or 2 passes, 4 or 0 doesn't.
        if (!(a.loadCtrls & 2) || a.loader.empty()) continue;
        // An application that is already loaded counts as well, since loadModule returns true for
        // it.
        if (acrxDynamicLinker->loadModule(a.loader.c_str(), false)) ++loaded;
        else acutPrintf(L"\nUnable to load application %ls from %ls.", a.name.c_str(), a.loader.c_str());
    }
    return loaded;
}

resbuf* acedArxLoaded() {
    resbuf* head = nullptr;
    // tail points at the link to fill next, at first head itself, so the first node needs no
    // special case. With no modules the result is null; if a node can't be allocated, the list
    // built so far is returned. The caller releases it.
    resbuf** tail = &head;
    for (auto* m : modules()) {
        resbuf* rb = acutNewRb(RTSTR);
        if (!rb) break;
        acutNewString(baseName(m->path).c_str(), rb->resval.rstring);
        *tail = rb;
        tail = &rb->rbnext;
    }
    return head;
}

// Of these four wrappers this one passes printit through; the others ask for quiet operation.
bool acrxLoadModule(const ACHAR* n, bool printit, bool asCmd) { return acrxDynamicLinker->loadModule(n, printit, asCmd); }
bool acrxUnloadModule(const ACHAR* n, bool asCmd) { return acrxDynamicLinker->unloadModule(n, false, asCmd); }
bool acrxLoadApp(const ACHAR* n, bool asCmd) { return acrxDynamicLinker->loadModule(n, false, asCmd); }
bool acrxUnloadApp(const ACHAR* n, bool asCmd) { return acrxDynamicLinker->unloadModule(n, false, asCmd); }

// ARXLOAD and ARXUNLOAD: the path is the rest of the line (blanks kept).
namespace {
void arxLoadCommand() {
    ACHAR path[4096];
    // A cancelled prompt or an empty answer ends the command without an error.
    if (acedGetString(1, L"\nApplication to load: ", path, 4096) != RTNORM || !*path) return;
    if (!acrxDynamicLinker->loadModule(path, true)) zkEdFail(std::wstring(L"Unable to load ") + path + L".");
}
void arxUnloadCommand() {
    ACHAR path[4096];
    if (acedGetString(1, L"\nApplication to unload: ", path, 4096) != RTNORM || !*path) return;
    // Its windows go with it: those holding unsaved work ask first, as at
    // the host's end, and a Cancel keeps the module loaded and the work.
    Module* m = findModule(path);
    // A locked module skips the question, since unloadModule is going to refuse it anyway and no
    // window would need to close.
    if (m && m->unlocked && !ZkOtherWindowsLetTheProgramEnd(adsw_acadMainWnd())) return;
    if (!acrxDynamicLinker->unloadModule(path, true)) zkEdFail(std::wstring(L"Unable to unload ") + path + L".");
}
}  // namespace
// Global and local names are the same, so both commands answer to one spelling.
void zkEdRegisterHostCommands() {
    acedRegCmds->addCommand(L"ACAD_HOST", L"ARXLOAD", L"ARXLOAD", ACRX_CMD_MODAL, arxLoadCommand);
    acedRegCmds->addCommand(L"ACAD_HOST", L"ARXUNLOAD", L"ARXUNLOAD", ACRX_CMD_MODAL, arxUnloadCommand);
}
