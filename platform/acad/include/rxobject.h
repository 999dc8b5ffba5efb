/*
 * Gives the program its own runtime type information: a class is described by an AcRxClass object,
 * filed by name in a class dictionary, and casts and type tests ask that descriptor. A class puts
 * ACRX_DECLARE_MEMBERS in its body and one of the define macros in a single source file. The
 * rxInit() these produce registers the class through newAcRxClass and keeps the descriptor in
 * gpDesc, which desc(), isA() and cast() then use. Call rxInit() before relying on them, since
 * desc() is null while the name is not in the dictionary.
 */
#pragma once
// AcRx: runtime classes, the system registry and its dictionaries.
#include "adesk.h"
#include "acadstrc.h"

class AcRxClass;
class AcRxObject;
class AcRxDictionary;
class AcRxDictionaryIterator;
typedef AcRxObject* (*AcRxPseudoConstructor)();
typedef void (*AppNameChangeFuncPtr)(const AcRxClass* classObj, ACHAR*& newAppName, int saveVer);

class ACAD_API AcRxObject {
public:
    virtual ~AcRxObject() {}
    static AcRxClass* desc();
    // Needs no type test, as everything here is an AcRxObject; null passes through. Like the other
    // casts it drops const, so the caller must still honour it.
    static AcRxObject* cast(const AcRxObject* o) { return const_cast<AcRxObject*>(o); }
    // The object's actual class, while the static desc() gives the class named in the source. A
    // subclass that does not override this reports its parent's class.
    virtual AcRxClass* isA() const;
    bool isKindOf(const AcRxClass* c) const;
    // Null unless a class overrides it, so callers must be ready for no copy.
    virtual AcRxObject* clone() const { return nullptr; }
    virtual Acad::ErrorStatus copyFrom(const AcRxObject*) { return Acad::eNotApplicable; }
    // The protocol extension of this object's class (or its nearest parent's) for protocolClass.
    AcRxObject* queryX(const AcRxClass* protocolClass) const;
    AcRxObject* x(const AcRxClass* protocolClass) const { return queryX(protocolClass); }
};

// A descriptor is itself an AcRxObject, which lets it be stored as a dictionary value; the define
// macros cast what at() returns back to AcRxClass.
class ACAD_API AcRxClass : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcRxClass* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (AcRxClass*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
    const ACHAR* name() const;
    const ACHAR* appName() const;
    const ACHAR* dxfName() const;
    AcRxClass* myParent() const;
    AcRxObject* create() const;
    bool isDerivedFrom(const AcRxClass* other) const;
    int proxyFlags() const;
    AcRxPseudoConstructor constructor() const;
    // Protocol extensions: one object per protocol class; addX gives back the one it replaced.
    AcRxObject* addX(AcRxClass* protocolClass, AcRxObject* obj);
    AcRxObject* getX(const AcRxClass* protocolClass) const;
    AcRxObject* delX(AcRxClass* protocolClass);
    AcRxObject* queryX(const AcRxClass* protocolClass) const;
    ~AcRxClass() override;
    // Only declared here, so the descriptor's data can change without changing the size of the
    // exported class.
    struct Impl;
    Impl* impl() const { return m_impl; }
    explicit AcRxClass(Impl* i) : m_impl(i) {}
private:
    Impl* m_impl;
};

class ACAD_API AcRxDictionary : public AcRxObject {
public:
    AcRxDictionary();
    ~AcRxDictionary() override;
    static AcRxClass* desc();
    static AcRxDictionary* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (AcRxDictionary*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
    AcRxObject* at(const ACHAR* key) const;
    // Stores the object under the key and gives back the one it replaced (or null).
    AcRxObject* atPut(const ACHAR* key, AcRxObject* obj);
    AcRxObject* remove(const ACHAR* key);
    bool has(const ACHAR* key) const;
    Adesk::UInt32 numEntries() const;
    AcRxDictionaryIterator* newIterator() const;
    struct Impl;
    Impl* impl() const { return m_impl; }
private:
    Impl* m_impl;
};

// Not an AcRxObject: it has no descriptor, isA() or cast().
class ACAD_API AcRxDictionaryIterator {
public:
    AcRxDictionaryIterator(const AcRxDictionary* d);
    ~AcRxDictionaryIterator();
    bool done() const;
    bool next();
    const ACHAR* key() const;
    AcRxObject* object() const;
private:
    struct Impl;
    Impl* m_impl;
};

// A named service object, as the service dictionary holds.
class ACAD_API AcRxService : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcRxService* cast(const AcRxObject* o) { return o && o->isKindOf(desc()) ? (AcRxService*)o : nullptr; }
    AcRxClass* isA() const override { return desc(); }
};

#define ACRX_CLASS_DICTIONARY L"ClassDictionary"
#define ACRX_SERVICE_DICTIONARY L"ServiceDictionary"

ACAD_API AcRxDictionary* acrxSysRegistry();
ACAD_API AcRxDictionary* acrxClassDictionaryPtr();
ACAD_API AcRxDictionary* acrxServiceDictionaryPtr();
// Reads like a global variable, but each use calls the accessor function.
#define acrxClassDictionary acrxClassDictionaryPtr()
#define acrxServiceDictionary acrxServiceDictionaryPtr()

// Registers a class; an existing class of the same name and parent is given
// back, one with another parent ends the program with "Class mismatch".
ACAD_API AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags = 0,
                                 AcRxPseudoConstructor pseudoConstructor = nullptr, const ACHAR* dxfName = nullptr,
                                 const ACHAR* appName = nullptr);
// The argument count picks the overload: two to six arguments reach the one above, eight or nine
// this one.
ACAD_API AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVer, int maintVer,
                                 int proxyFlags, AcRxPseudoConstructor pseudoConstructor, const ACHAR* dxfName,
                                 const ACHAR* appName, AppNameChangeFuncPtr func = nullptr);
ACAD_API void deleteAcRxClass(AcRxClass* c);
ACAD_API void acrxBuildClassHierarchy();
ACAD_API AcRxObject* acrxCreateObject(const ACHAR* className);
// The class registered under a DXF name (used by the drawing reader).
ACAD_API AcRxClass* acrxFindClassByDxfName(const ACHAR* dxfName);

typedef void (*AcRxAbortHandler)(const ACHAR* message);
// acrx_abort prints the message and ends the program unless a handler is set (tests set one that throws).
ACAD_API void acrx_abort(const ACHAR* format, ...);
ACAD_API AcRxAbortHandler acrxSetAbortHandler(AcRxAbortHandler h);

// Must stand in a public section of a class derived from AcRxObject, since isA() is an override.
// The last declaration has no semicolon; the one written after the macro completes it.
#define ACRX_DECLARE_MEMBERS(CLASS_NAME) \
    static AcRxClass* desc(); \
    static CLASS_NAME* cast(const AcRxObject* inPtr) { \
        return ((inPtr == nullptr) || !inPtr->isKindOf(CLASS_NAME::desc())) ? nullptr : (CLASS_NAME*)inPtr; \
    } \
    AcRxClass* isA() const override; \
    static AcRxClass* gpDesc; \
    static void rxInit(); \
    static void rxInit(AppNameChangeFuncPtr)

// desc() looks the class up by its spelled name and caches the result. A failed lookup leaves
// gpDesc null, so a later call searches again and finds a class registered meanwhile.
#define ACRX_DEFINE_MEMBERS_IMPL(CLASS_NAME) \
    AcRxClass* CLASS_NAME::gpDesc = nullptr; \
    AcRxClass* CLASS_NAME::desc() { \
        if (gpDesc) return gpDesc; \
        return gpDesc = (AcRxClass*)acrxClassDictionaryPtr()->at(ACRX_T(#CLASS_NAME)); \
    } \
    AcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); } \
    void CLASS_NAME::rxInit() { rxInit(nullptr); }

// Calling rxInit again is harmless while gpDesc is the registered class; a different class under
// that name aborts. If gpDesc is set but the name has left the dictionary, the class is registered
// afresh. DXF_NAME and APP are turned into strings here, so pass them without quotes.
#define ACRX_DXF_DEFINE_MEMBERS_EX(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS, DXF_NAME, APP, CONS) \
    ACRX_DEFINE_MEMBERS_IMPL(CLASS_NAME) \
    void CLASS_NAME::rxInit(AppNameChangeFuncPtr f) { \
        AcRxClass* existing = (AcRxClass*)acrxClassDictionaryPtr()->at(ACRX_T(#CLASS_NAME)); \
        if (gpDesc && existing) { \
            if (existing != gpDesc) acrx_abort(ACRX_T("Class mismatch")); \
            return; \
        } \
        gpDesc = newAcRxClass(ACRX_T(#CLASS_NAME), ACRX_T(#PARENT_CLASS), DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS, \
                              CONS, ACRX_T(#DXF_NAME), ACRX_T(#APP), f); \
    }

// Captures nothing, so it converts to AcRxPseudoConstructor. It must contain no bare comma,
// because it travels as the single macro argument CONS. The class needs a default constructor and
// cannot be abstract.
#define ACRX_CONSTRUCTOR_FN(CLASS_NAME) [] () -> AcRxObject* { return new CLASS_NAME(); }

#define ACRX_DXF_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS, DXF_NAME, APP) \
    ACRX_DXF_DEFINE_MEMBERS_EX(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS, DXF_NAME, APP, \
                               ACRX_CONSTRUCTOR_FN(CLASS_NAME))
#define ACRX_DEFINE_MEMBERS(CLASS_NAME) ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, AcRxObject)
// Registers no constructor function, so it also suits abstract classes. Only gpDesc is checked, so
// a second call does nothing.
#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS) \
    ACRX_DEFINE_MEMBERS_IMPL(CLASS_NAME) \
    void CLASS_NAME::rxInit(AppNameChangeFuncPtr) { \
        if (!gpDesc) gpDesc = newAcRxClass(ACRX_T(#CLASS_NAME), ACRX_T(#PARENT_CLASS)); \
    }
// Passes 0 as proxy flags and the constructor function fourth: four arguments, hence the shorter
// newAcRxClass, with null DXF and application names.
#define ACRX_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, VERNO) \
    ACRX_DEFINE_MEMBERS_IMPL(CLASS_NAME) \
    void CLASS_NAME::rxInit(AppNameChangeFuncPtr) { \
        if (!gpDesc) gpDesc = newAcRxClass(ACRX_T(#CLASS_NAME), ACRX_T(#PARENT_CLASS), 0, ACRX_CONSTRUCTOR_FN(CLASS_NAME)); \
    }
