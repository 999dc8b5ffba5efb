// AcRx: runtime classes and the system registry.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include "dbimpl.h"

// Keeps the runtime classes by name and answers type questions from them: which class an object
// has, what it derives from and how to make one. Classes, services and the system registry are
// each an AcRxDictionary, held in one Registry that raw builds on first use. lookupClass and the
// registry accessors go through ensureBuiltins, which registers the built-in classes once.
// newAcRxClass files a class with its parent only as a name, and myParent turns that name into a
// cached pointer later, so a child may be registered before its parent. deleteAcRxClass takes a
// class out and clears those cached pointers.
struct AcRxClass::Impl {
    std::wstring name, parentName, dxfName, appName;
    // Found on first use; saves look classes up from several threads.
    std::atomic<AcRxClass*> parent{nullptr};
    AcRxPseudoConstructor cons = nullptr;
    int proxyFlags = 0;
};

struct AcRxDictionary::Impl {
    // The pointers are borrowed: the destructor, remove and atPut leave the objects alone. Being a
    // std::map, it is walked in key order.
    std::map<std::wstring, AcRxObject*> m;
};

struct AcRxDictionaryIterator::Impl {
    std::vector<std::pair<std::wstring, AcRxObject*>> items;
    size_t i = 0;
};

namespace {
struct Registry {
    AcRxDictionary* sys = nullptr;
    AcRxDictionary* classes = nullptr;
    AcRxDictionary* services = nullptr;
};
// Builds the dictionaries without registering a class, so newAcRxClass can call it while
// ensureBuiltins is still running. Registry holds plain pointers, so the dictionaries outlive the
// static itself and late callers still find them.
Registry& raw() {
    static Registry r = [] {
        Registry x;
        x.sys = new AcRxDictionary();
        x.classes = new AcRxDictionary();
        x.services = new AcRxDictionary();
        x.sys->atPut(ACRX_CLASS_DICTIONARY, x.classes);
        x.sys->atPut(ACRX_SERVICE_DICTIONARY, x.services);
        return x;
    }();
    return r;
}
void ensureBuiltins() {
    static bool done = false;
    if (done) return;
    // Set before the registration, not after it, so a lookup made while the built-ins register
    // returns above instead of starting over.
    done = true;
    raw();
    // The empty parent name marks the root: myParent does not look up an empty name, so the chain
    // ends here.
    newAcRxClass(L"AcRxObject", L"");
    newAcRxClass(L"AcRxClass", L"AcRxObject");
    newAcRxClass(L"AcRxDictionary", L"AcRxObject");
    newAcRxClass(L"AcRxService", L"AcRxObject");
    zkRegisterBuiltinClasses();
}
AcRxClass* lookupClass(const wchar_t* name) {
    ensureBuiltins();
    return static_cast<AcRxClass*>(raw().classes->at(name));
}
AcRxAbortHandler g_abort = nullptr;
}  // namespace

AcRxDictionary* acrxSysRegistry() { ensureBuiltins(); return raw().sys; }
AcRxDictionary* acrxClassDictionaryPtr() { ensureBuiltins(); return raw().classes; }
AcRxDictionary* acrxServiceDictionaryPtr() { ensureBuiltins(); return raw().services; }

AcRxClass* AcRxObject::desc() { return lookupClass(L"AcRxObject"); }
AcRxClass* AcRxObject::isA() const { return desc(); }
bool AcRxObject::isKindOf(const AcRxClass* c) const {
    AcRxClass* k = isA();
    return k && c && k->isDerivedFrom(c);
}

AcRxClass* AcRxClass::desc() { return lookupClass(L"AcRxClass"); }
AcRxClass::~AcRxClass() { delete m_impl; }
const ACHAR* AcRxClass::name() const { return m_impl->name.c_str(); }
const ACHAR* AcRxClass::appName() const { return m_impl->appName.c_str(); }
const ACHAR* AcRxClass::dxfName() const { return m_impl->dxfName.c_str(); }
int AcRxClass::proxyFlags() const { return m_impl->proxyFlags; }
AcRxPseudoConstructor AcRxClass::constructor() const { return m_impl->cons; }
// Looks the parent up by name on first use. A miss is not cached, so a later call succeeds once
// the parent is registered. The release store pairs with the acquire load, and two threads that
// both do the lookup store the same pointer.
AcRxClass* AcRxClass::myParent() const {
    AcRxClass* p = m_impl->parent.load(std::memory_order_acquire);
    if (!p && !m_impl->parentName.empty()) {
        p = lookupClass(m_impl->parentName.c_str());
        if (p) m_impl->parent.store(p, std::memory_order_release);
    }
    return p;
}
AcRxObject* AcRxClass::create() const { return m_impl->cons ? m_impl->cons() : nullptr; }
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
    // Bounds the walk to 256 classes, so a parent chain that loops back on itself ends with false.
    // The first comparison is with this, so a class counts as derived from itself.
    int guard = 0;
    for (const AcRxClass* c = this; c && guard < 256; c = c->myParent(), ++guard)
        if (c == other) return true;
    return false;
}

AcRxDictionary::AcRxDictionary() : m_impl(new Impl) {}
AcRxDictionary::~AcRxDictionary() { delete m_impl; }
AcRxClass* AcRxDictionary::desc() { return lookupClass(L"AcRxDictionary"); }
AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
    if (!key) return nullptr;
    auto it = m_impl->m.find(key);
    return it == m_impl->m.end() ? nullptr : it->second;
}
// Returns the object that was replaced, or null for a new key, because operator[] starts a new
// slot as null. The caller decides what becomes of the old object.
AcRxObject* AcRxDictionary::atPut(const ACHAR* key, AcRxObject* obj) {
    if (!key) return nullptr;
    AcRxObject*& slot = m_impl->m[key];
    AcRxObject* old = slot;
    slot = obj;
    return old;
}
AcRxObject* AcRxDictionary::remove(const ACHAR* key) {
    if (!key) return nullptr;
    auto it = m_impl->m.find(key);
    if (it == m_impl->m.end()) return nullptr;
    AcRxObject* o = it->second;
    m_impl->m.erase(it);
    return o;
}
bool AcRxDictionary::has(const ACHAR* key) const { return key && m_impl->m.count(key) > 0; }
Adesk::UInt32 AcRxDictionary::numEntries() const { return (Adesk::UInt32)m_impl->m.size(); }
AcRxDictionaryIterator* AcRxDictionary::newIterator() const { return new AcRxDictionaryIterator(this); }

AcRxDictionaryIterator::AcRxDictionaryIterator(const AcRxDictionary* d) : m_impl(new Impl) {
    // A snapshot, so entries may be removed while iterating.
    if (d)
        for (auto& kv : d->impl()->m) m_impl->items.push_back(kv);
}
AcRxDictionaryIterator::~AcRxDictionaryIterator() { delete m_impl; }
bool AcRxDictionaryIterator::done() const { return m_impl->i >= m_impl->items.size(); }
bool AcRxDictionaryIterator::next() { ++m_impl->i; return !done(); }
// The text belongs to the iterator's snapshot, so it outlives removal of the entry from the
// dictionary but not the iterator itself.
const ACHAR* AcRxDictionaryIterator::key() const { return done() ? nullptr : m_impl->items[m_impl->i].first.c_str(); }
AcRxObject* AcRxDictionaryIterator::object() const { return done() ? nullptr : m_impl->items[m_impl->i].second; }

AcRxClass* AcRxService::desc() { return lookupClass(L"AcRxService"); }

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags,
                        AcRxPseudoConstructor cons, const ACHAR* dxfName, const ACHAR* appName) {
    return newAcRxClass(className, parentClassName, 0, 0, proxyFlags, cons, dxfName, appName, nullptr);
}
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int, int, int proxyFlags,
                        AcRxPseudoConstructor cons, const ACHAR* dxfName, const ACHAR* appName, AppNameChangeFuncPtr) {
    if (!className || !*className) return nullptr;
    raw();
    std::wstring parent = parentClassName ? parentClassName : L"";
    AcRxClass* existing = static_cast<AcRxClass*>(raw().classes->at(className));
    if (existing) {
        // With an abort handler set, acrx_abort returns and the existing class is still handed
        // back; without one the process ends here.
        if (existing->impl()->parentName != parent) acrx_abort(L"Class mismatch");
        return existing;
    }
    auto* im = new AcRxClass::Impl;
    im->name = className;
    im->parentName = parent;
    im->dxfName = dxfName ? dxfName : L"";
    im->appName = appName ? appName : L"";
    im->cons = cons;
    im->proxyFlags = proxyFlags;
    AcRxClass* c = new AcRxClass(im);
    raw().classes->atPut(className, c);
    return c;
}

void deleteAcRxClass(AcRxClass* c) {
    if (!c) return;
    // Nothing in a drawing may call into the module that goes with the class.
    zkKeepObjectsOf(c);
    AcRxDictionary* d = raw().classes;
    if (d->at(c->name()) == c) d->remove(c->name());
    // Children keep no pointer to a removed parent.
    AcRxDictionaryIterator it(d);
    for (; !it.done(); it.next()) {
        AcRxClass* k = static_cast<AcRxClass*>(it.object());
        // The parent name stays, so myParent can link the child again if a class is later
        // registered under it.
        if (k->impl()->parent.load(std::memory_order_relaxed) == c) k->impl()->parent.store(nullptr, std::memory_order_relaxed);
    }
    delete c;
}

// Calling myParent fills the parent caches in advance; a class whose parent is not registered
// stays unlinked and is tried again on the next call. Kept objects are restored after the linking.
void acrxBuildClassHierarchy() {
    AcRxDictionaryIterator it(acrxClassDictionaryPtr());
    for (; !it.done(); it.next()) static_cast<AcRxClass*>(it.object())->myParent();
    zkRestoreKeptObjects();
}

AcRxObject* acrxCreateObject(const ACHAR* className) {
    AcRxClass* c = lookupClass(className);
    return c ? c->create() : nullptr;
}

// Compares exactly, case included, and returns the first match in class name order when several
// classes share a DXF name.
AcRxClass* acrxFindClassByDxfName(const ACHAR* dxfName) {
    if (!dxfName || !*dxfName) return nullptr;
    AcRxDictionaryIterator it(acrxClassDictionaryPtr());
    for (; !it.done(); it.next()) {
        AcRxClass* k = static_cast<AcRxClass*>(it.object());
        if (k->impl()->dxfName == dxfName) return k;
    }
    return nullptr;
}

AcRxAbortHandler acrxSetAbortHandler(AcRxAbortHandler h) {
    AcRxAbortHandler old = g_abort;
    g_abort = h;
    return old;
}

// Returns only when a handler is set and itself returns, so callers must be ready to carry on.
void acrx_abort(const ACHAR* format, ...) {
    wchar_t buf[1024];
    va_list ap;
    va_start(ap, format);
    vswprintf(buf, 1024, format, ap);
    va_end(ap);
    if (g_abort) {
        g_abort(buf);
        return;
    }
    fprintf(stderr, "%ls\n", buf);
    std::abort();
}
