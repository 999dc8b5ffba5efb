// The host's Application object and the objects it hands out (see acaxapp.h).
// One object answers in process and, through the socket, other processes.
#include "acaxapp.h"
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include <afxdisp.h>
#include <afxwin.h>
#include <zkwin.h>
#include <zkwire.h>
#include "acdocman.h"
#include "aced.h"
#include "acedads.h"
#include "ax_host.h"
#include "dbmain.h"
#include "rxmfcapi.h"

// Serves the host's automation objects: a client starts at the one application object and is
// handed documents, selection sets, entities and tool bars by further calls. Member names become
// ids through each class's table. The shared Invoke then passes the id to that class's call(),
// which fills the result or throws an error that Invoke turns into exception info. The wrapper
// objects are thin and can outlive what they stand for, so they recheck the document and the
// deleted flags when called. Lasting state sits in three process-wide stores, for host flags, for
// selection sets by document, and for tool bars. The setters that fill results expect an empty
// VARIANT, which Invoke prepares before the call.
const IID IID_IAcadApplication = {0x2959C1CC, 0x8577, 0x4EDB, {0xAD, 0xDC, 0x6E, 0xBB, 0xAB, 0x14, 0x79, 0x26}};
const IID IID_IAcadApplicationR171 = {0x0E0ECCE4, 0xE3A8, 0x432B, {0x88, 0x32, 0x0F, 0x67, 0xB3, 0x21, 0xAC, 0xFB}};

namespace {
// Visibility and window state are recorded on every set but read back only when there is no main
// frame. The quit flag is only a request, read and cleared through the functions at the end.
struct HostState {
    bool visible = false;
    // 1 is normal, 2 minimized and 3 maximized, the same numbers that frameWindowState derives
    // from a real frame.
    int windowState = 1;
    bool quit = false;
};
// Created on the first call, so it can be used at any point of static initialization.
HostState& state() {
    static HostState* s = new HostState;   // lives for the whole process
    return *s;
}

// Names are compared without regard to case by folding both sides with this. It works character by
// character, so the length never changes.
std::wstring lower(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towlower(c);
    return s;
}

// --- calls ----------------------------------------------------------------------------------

// An automation error: the description goes to the caller in the exception.
struct AxError {
    std::wstring text;
    // Reported in the exception info's scode; Invoke itself returns DISP_E_EXCEPTION whatever the
    // value here.
    SCODE code;
};
// Never returns, so callers test a value, call this and go on to use the value without an else.
[[noreturn]] void fail(const std::wstring& text, SCODE code = E_FAIL) { throw AxError{text, code}; }

// The arguments of one call, first argument first.
class Args {
public:
    // Keeps only the pointer, so an Args object must not outlive the call whose parameters it
    // reads.
    explicit Args(DISPPARAMS* p) : m_p(p) {}
    // A call without a parameter block counts as one with no arguments.
    UINT count() const { return m_p ? m_p->cArgs : 0; }
    // The i-th argument (references followed); null when omitted.
    const VARIANT* at(UINT i) const {
        // Must come before the index is worked out: the subtraction below is unsigned and would
        // wrap for an argument that was not passed.
        if (i >= count()) return nullptr;
        // Automation stores arguments last first. With three arguments, i = 0 reads rgvarg[2] and
        // i = 2 reads rgvarg[0].
        const VARIANT* v = &m_p->rgvarg[count() - 1 - i];
        while (v && v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
        // A client that skips an optional argument sends this error value in its place, so it has
        // to count as absent just like one beyond the end.
        if (!v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND)) return nullptr;
        return v;
    }
    // The returned reference points into the caller's own arguments, not to a copy, and is good
    // only while the call runs.
    const VARIANT& need(UINT i, const wchar_t* what) const {
        const VARIANT* v = at(i);
        if (!v) fail(std::wstring(what) + L" is missing.", DISP_E_PARAMNOTOPTIONAL);
        return *v;
    }
    // Converts into a fresh VARIANT, so the caller's argument is left as it was and a number such
    // as 5 is accepted as the text "5".
    std::wstring text(UINT i, const wchar_t* what) const {
        VARIANT t;
        VariantInit(&t);
        if (FAILED(VariantChangeType(&t, &need(i, what), 0, VT_BSTR))) fail(std::wstring(what) + L" is not a text.", DISP_E_TYPEMISMATCH);
        // The length comes from the BSTR and not from a terminator, so embedded NULs survive;
        // path() relies on this to find them. A null BSTR gives an empty text.
        std::wstring s(t.bstrVal ? t.bstrVal : L"", SysStringLen(t.bstrVal));
        // The conversion allocated its own BSTR, which is freed here once the text has been
        // copied.
        VariantClear(&t);
        return s;
    }
    // A path: one holding a NUL would name a file other than the one asked for.
    std::wstring path(UINT i, const wchar_t* what) const {
        std::wstring s = text(i, what);
        if (s.find(L'\0') != std::wstring::npos) fail(std::wstring(what) + L" holds a NUL character.", E_INVALIDARG);
        return s;
    }
    // Accepts whatever converts to a 32-bit integer, so the text "12" works as 12. The converted
    // value owns no memory and needs no clearing.
    long number(UINT i, const wchar_t* what) const {
        VARIANT t;
        VariantInit(&t);
        if (FAILED(VariantChangeType(&t, &need(i, what), 0, VT_I4))) fail(std::wstring(what) + L" is not a number.", DISP_E_TYPEMISMATCH);
        return t.lVal;
    }
    bool flag(UINT i, const wchar_t* what) const {
        VARIANT t;
        VariantInit(&t);
        if (FAILED(VariantChangeType(&t, &need(i, what), 0, VT_BOOL))) fail(std::wstring(what) + L" is not TRUE or FALSE.", DISP_E_TYPEMISMATCH);
        // Compared with VARIANT_FALSE because automation's TRUE is -1, not 1.
        return t.boolVal != VARIANT_FALSE;
    }

private:
    DISPPARAMS* m_p;
};

void setLong(VARIANT* r, long v) {
    // A caller that wants no result passes null, so each of these setters has to allow for it.
    // They also overwrite without clearing, so a result must be set only once per call.
    if (!r) return;
    r->vt = VT_I4;
    r->lVal = (LONG)v;
}
void setBool(VARIANT* r, bool v) {
    if (!r) return;
    r->vt = VT_BOOL;
    r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
// Visible and WindowState act on the host's main frame and are read back
// from it; only a host without a frame keeps them as numbers.
bool frameVisible() {
    // The real frame wins over the stored value, so a change made by the user is seen by
    // automation clients too.
    if (CMDIFrameWnd* f = acedGetAcadFrame()) return f->IsWindowVisible() != FALSE;
    return state().visible;
}
int frameWindowState() {
    // A frame that is neither maximized nor minimized reports 1, whether it is shown or hidden.
    if (CMDIFrameWnd* f = acedGetAcadFrame()) return f->IsZoomed() ? 3 : f->IsIconic() ? 2 : 1;
    return state().windowState;
}
void setFrameVisible(bool visible) {
    // Stored even when a frame exists, so that the last value set is the answer if there is none
    // later.
    state().visible = visible;
    // Shown again in the state it had.
    if (CMDIFrameWnd* f = acedGetAcadFrame()) f->ShowWindow(visible ? SW_SHOWNA : SW_HIDE);
}
void setFrameWindowState(int windowState) {
    state().windowState = windowState;
    CMDIFrameWnd* f = acedGetAcadFrame();
    if (!f) return;
    // Read before the state changes, since each of the show commands below makes the window
    // visible.
    const bool shown = f->IsWindowVisible() != FALSE;
    f->ShowWindow(windowState == 3 ? SW_SHOWMAXIMIZED : windowState == 2 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    if (!shown) f->ShowWindow(SW_HIDE);   // the state changes, the visibility stays
}
// The show state the frame's proxies take.
int showState() {
    const int ws = frameWindowState();
    // Hidden wins over the size: a maximized but hidden frame gives SW_HIDE, not SW_SHOWMAXIMIZED.
    return !frameVisible() ? SW_HIDE : ws == 2 ? SW_SHOWMINIMIZED : ws == 3 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}
// A window for a caller in another process: its description, of which the
// caller's window layer makes a proxy (zkwire.h).
void setWindow(VARIANT* r, HWND window) {
    // The window may be null: the property puts of the application pass none and send just the
    // frame's new show state.
    if (!r) return;
    std::wstring text = acAxWindowText(window, showState());
    r->vt = VT_ZK_WINDOW;
    // The description sits in bstrVal, but the type tag is VT_ZK_WINDOW and not VT_BSTR, which
    // keeps it distinct from an ordinary text result.
    r->bstrVal = SysAllocStringLen(text.data(), (UINT)text.size());
}
void setText(VARIANT* r, const std::wstring& s) {
    if (!r) return;
    r->vt = VT_BSTR;
    // Allocated by length, so a text holding a NUL comes back whole.
    r->bstrVal = SysAllocStringLen(s.data(), (UINT)s.size());
}
// Hands the new object (one reference) to the result, or lets it go.
void setObject(VARIANT* r, IDispatch* d) {
    // Without a result nobody else would ever release the new object, so its only reference is
    // dropped here.
    if (!r) {
        d->Release();
        return;
    }
    r->vt = VT_DISPATCH;
    // No AddRef: the reference the object was made with moves into the VARIANT, and clearing that
    // VARIANT releases it.
    r->pdispVal = d;
}

// One row of a class's name table. Each table must end with a null name, which is where the lookup
// stops.
struct Member {
    const wchar_t* name;
    DISPID id;
};

// The common part: members by name, calls turned into the result or an exception.
class AxObject : public ZkDispatchObject {
public:
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        HRESULT hr = S_OK;
        // Only the first name can be a member; any further ones would be argument names, which are
        // not supported. Asking for "Add" and "Name" together fills ids[0], leaves ids[1] unknown
        // and returns DISP_E_UNKNOWNNAME.
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i == 0 && names[0]) {
                // The client's spelling is folded once, then compared with each folded table
                // entry, so "activedocument" finds ActiveDocument.
                std::wstring n = lower(names[0]);
                for (const Member* m = members(); m && m->name; ++m)
                    if (lower(m->name) == n) ids[0] = m->id;
            }
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT*) override {
        // Done before anything can fail, because the setters write over the result without
        // clearing it and the error path below clears it.
        if (result) VariantInit(result);
        try {
            Args args(params);
            return call(id, flags, args, result);
        } catch (const AxError& e) {
            // A call may have stored a text or an object before it threw; clearing frees that, so
            // a failed call hands back an empty result.
            if (result) VariantClear(result);
            if (info) {
                *info = EXCEPINFO{};
                // The error is given in scode, with wCode left at zero; a client expects just one
                // of the two to be filled.
                info->scode = e.code;
                info->bstrSource = SysAllocString(L"AutoCAD");
                // Both strings are allocated for the caller, who frees them.
                info->bstrDescription = SysAllocString(e.text.c_str());
            }
            return DISP_E_EXCEPTION;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

protected:
    // Gives the class's name table, ended by a null name. It is static in each class, so the
    // pointer stays valid.
    virtual const Member* members() const = 0;
    // S_OK with the result, DISP_E_MEMBERNOTFOUND, or throws AxError.
    virtual HRESULT call(DISPID id, WORD flags, const Args& args, VARIANT* result) = 0;
    // A method call counts as a read because many script clients cannot tell a property without
    // arguments from a method and set either flag or both.
    static bool isGet(WORD f) { return (f & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0; }
    // Assignment by reference is treated like plain assignment.
    static bool isPut(WORD f) { return (f & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
};

// --- documents and their selection sets -----------------------------------------------------

bool alive(AcApDocument* d) {
    if (!d) return false;
    // The pointer is only compared with the open documents and never followed, so one left over
    // from a closed document can be tested. The iterator belongs to this function and is freed on
    // the early return as well.
    std::unique_ptr<AcApDocumentIterator> it(acDocManager->newAcApDocumentIterator());
    for (; it && !it->done(); it->step())
        if (it->document() == d) return true;
    return false;
}

// Shared by the store and by every wrapper handed out for the set, so a change made through one
// wrapper shows in the others.
struct SetData {
    std::wstring name;
    std::vector<AcDbObjectId> ids;
    // Set when the set leaves the store or is deleted by a client. Wrappers may still hold the
    // data then, and this is how they learn to refuse further use.
    bool deleted = false;
    // the window that picked it (two WCS corners), for the active set made by one
    bool byWindow = false;
    // Meaningful only while byWindow is true.
    AcGePoint3d window[2];
};
// The pointer is the set's identity: deletion looks for this very object, not for an equal name.
typedef std::shared_ptr<SetData> SetPtr;

// The named sets of each open document; a document's sets go with it.
class SetStore : public AcApDocManagerReactor {
public:
    // Keyed by the document's address. An entry appears the first time a document's sets are asked
    // for and must go when the document does.
    std::map<AcApDocument*, std::vector<SetPtr>> sets;
    void documentToBeDestroyed(AcApDocument* doc) override {
        auto it = sets.find(doc);
        if (it == sets.end()) return;
        // Marked before the list is erased, so wrappers that keep their data alive report a
        // deleted set.
        for (auto& s : it->second) s->deleted = true;
        sets.erase(it);
    }
};
SetStore& store() {
    static SetStore* s = [] {
        auto* p = new SetStore;
        // Registered together with the creation of the store, so no set can be stored before
        // closing documents are being watched. Neither is ever taken down again.
        acDocManager->addReactor(p);
        return p;
    }();
    return *s;
}

// Returns its argument so that a check and a use fit in one expression. Wrappers hold plain
// document pointers, so this has to come before any of them is followed.
AcApDocument* needDoc(AcApDocument* d) {
    if (!alive(d)) fail(L"The document has been closed.", RPC_E_DISCONNECTED);
    return d;
}

// The classes below hand out one another's objects, so creation goes through these functions,
// defined once all the classes are complete.
IDispatch* newDocument(AcApDocument* d);
IDispatch* newObject(AcApDocument* d, AcDbObjectId id);
IDispatch* newSet(AcApDocument* d, SetPtr s);
IDispatch* newSets(AcApDocument* d);

// Stands for one database object by id, without holding it open. An object erased after the
// wrapper was made is therefore noticed at the next call.
class AxEntity : public AxObject {
public:
    AxEntity(AcApDocument* d, AcDbObjectId id) : m_doc(d), m_id(id) {}
    AcApDocument* doc() const { return m_doc; }
    AcDbObjectId id() const { return m_id; }

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Handle", kAcAxObjHandle}, {L"ObjectName", kAcAxObjObjectName}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args&, VARIANT* r) override {
        // The member is checked before the document, so an unknown member or an attempt to assign
        // is answered as such even when the drawing has been closed.
        if (!isGet(flags) || (id != kAcAxObjHandle && id != kAcAxObjObjectName)) return DISP_E_MEMBERNOTFOUND;
        needDoc(m_doc);
        if (m_id.isErased() || !m_id.isValid()) fail(L"The object has been erased.");
        if (id == kAcAxObjHandle) {
            setText(r, m_id.handle().toString());
        } else {
            AcRxClass* c = m_id.objectClass();
            // An id without a class gives an empty name, not an error.
            setText(r, c ? c->name() : L"");
        }
        return S_OK;
    }

private:
    AcApDocument* m_doc;
    AcDbObjectId m_id;
};

// The objects AddItems is given: one object, or an array of them.
void collectObjects(const VARIANT& v, AcApDocument* doc, std::vector<AcDbObjectId>& out) {
    auto one = [&](IDispatch* d) {
        // Recognizes only wrappers made in this process by this code; an object of another kind
        // casts to null and is refused.
        AxEntity* e = dynamic_cast<AxEntity*>(d);
        if (!e) fail(L"AddItems takes objects of this drawing.", E_INVALIDARG);
        // Ids belong to one drawing's database, so a set must not mix objects from several.
        if (e->doc() != doc) fail(L"The object belongs to another drawing.", E_INVALIDARG);
        out.push_back(e->id());
    };
    if (v.vt == VT_DISPATCH) {
        if (!v.pdispVal) fail(L"AddItems was given no object.", E_INVALIDARG);
        one(v.pdispVal);
        return;
    }
    if (!(v.vt & VT_ARRAY) || !v.parray) fail(L"AddItems takes an array of objects.", DISP_E_TYPEMISMATCH);
    VARTYPE et = 0;
    SafeArrayGetVartype(v.parray, &et);
    // These bounds describe an empty array, so the loop does nothing if they cannot be read. Both
    // ends are inclusive: bounds 1 and 3 give three elements.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        if (et == VT_DISPATCH) {
            IDispatch* d = nullptr;
            if (FAILED(SafeArrayGetElement(v.parray, &i, &d)) || !d) fail(L"AddItems was given no object.", E_INVALIDARG);
            // Fetching an element adds a reference to it. The holder drops that reference even
            // when the check that follows throws.
            std::unique_ptr<IDispatch, void (*)(IDispatch*)> hold(d, [](IDispatch* p) { p->Release(); });
            one(d);
        } else if (et == VT_VARIANT) {
            VARIANT e;
            VariantInit(&e);
            if (FAILED(SafeArrayGetElement(v.parray, &i, &e))) fail(L"AddItems was given no object.", E_INVALIDARG);
            if (e.vt != VT_DISPATCH || !e.pdispVal) {
                VariantClear(&e);
                fail(L"AddItems takes an array of objects.", DISP_E_TYPEMISMATCH);
            }
            // A VARIANT has no destructor, so the fetched copy has to be cleared by hand on the
            // failing path as well as on the normal one.
            try {
                one(e.pdispVal);
            } catch (...) {
                VariantClear(&e);
                throw;
            }
            VariantClear(&e);
        } else {
            fail(L"AddItems takes an array of objects.", DISP_E_TYPEMISMATCH);
        }
    }
}

// A view of a shared SetData. The data may be in the document's list or, for the active selection
// set, belong to the wrapper alone.
class AxSet : public AxObject {
public:
    AxSet(AcApDocument* d, SetPtr s) : m_doc(d), m_set(std::move(s)) {}
    AcApDocument* doc() const { return m_doc; }
    const SetPtr& data() const { return m_set; }

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Count", kAcAxSetCount}, {L"Name", kAcAxSetName},       {L"Item", kAcAxSetItem},
                                   {L"AddItems", kAcAxSetAddItems}, {L"Clear", kAcAxSetClear}, {L"Delete", kAcAxSetDelete},
                                   {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args& a, VARIANT* r) override {
        // Sorts out unknown members first, so that these get DISP_E_MEMBERNOTFOUND and not a
        // complaint about a closed drawing or a deleted set.
        switch (id) {
        case kAcAxSetCount:
        case kAcAxSetName:
        case kAcAxSetItem:
        case kAcAxSetAddItems:
        case kAcAxSetClear:
        case kAcAxSetDelete:
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        needDoc(m_doc);
        if (m_set->deleted) fail(L"The selection set has been deleted.");
        std::vector<AcDbObjectId>& ids = m_set->ids;
        // Erased objects are dropped before every operation, so Count and Item agree within the
        // current list. With A, B, C and B erased, Count is 2 and Item(1) is C.
        ids.erase(std::remove_if(ids.begin(), ids.end(), [](AcDbObjectId i) { return i.isErased(); }), ids.end());
        switch (id) {
        case kAcAxSetCount: setLong(r, (long)ids.size()); break;
        case kAcAxSetName: setText(r, m_set->name); break;
        case kAcAxSetItem: {
            long i = a.number(0, L"The index");
            // The negative test must come first, since the cast would turn -1 into a huge index.
            if (i < 0 || (size_t)i >= ids.size()) fail(L"The index is out of range.", DISP_E_BADINDEX);
            setObject(r, newObject(m_doc, ids[(size_t)i]));
            break;
        }
        case kAcAxSetAddItems: {
            // Gathered in a separate list first: if one element is refused, the exception leaves
            // the set unchanged.
            std::vector<AcDbObjectId> add;
            collectObjects(a.need(0, L"The objects"), m_doc, add);
            // Objects already present are skipped, including repeats within the argument. Adding
            // A, B, B to a set holding A gives A, B, in order of first arrival.
            for (AcDbObjectId o : add)
                if (std::find(ids.begin(), ids.end(), o) == ids.end()) ids.push_back(o);
            break;
        }
        // Empties the set but keeps it listed under its name, unlike Delete.
        case kAcAxSetClear: ids.clear(); break;
        case kAcAxSetDelete: {
            auto& list = store().sets[m_doc];
            // Matches by pointer. The active selection set is never listed, so for it nothing is
            // removed here and only the flag below takes effect.
            list.erase(std::remove(list.begin(), list.end(), m_set), list.end());
            m_set->deleted = true;
            break;
        }
        }
        return S_OK;
    }

private:
    AcApDocument* m_doc;
    SetPtr m_set;
};

// The collection of one document's named sets. It holds no list of its own but looks it up in the
// store on each call.
class AxSets : public AxObject {
public:
    explicit AxSets(AcApDocument* d) : m_doc(d) {}

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Count", kAcAxSetsCount}, {L"Item", kAcAxSetsItem}, {L"Add", kAcAxSetsAdd}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        if (id != kAcAxSetsCount && id != kAcAxSetsItem && id != kAcAxSetsAdd) return DISP_E_MEMBERNOTFOUND;
        needDoc(m_doc);
        // Creates an empty list for a document that has none yet. This is safe to do only after
        // needDoc, as the entry is removed by the closing of that document.
        std::vector<SetPtr>& list = store().sets[m_doc];
        // Returns null when nothing matches; "walls" finds a set named "Walls".
        auto byName = [&](const std::wstring& name) -> SetPtr {
            for (auto& s : list)
                if (lower(s->name) == lower(name)) return s;
            return nullptr;
        };
        if (id == kAcAxSetsCount) {
            setLong(r, (long)list.size());
        } else if (id == kAcAxSetsItem) {
            const VARIANT& v = a.need(0, L"The index");
            SetPtr s;
            // A text is always taken as a name, even one made of digits: Item("0") looks for a set
            // called 0, while Item(0) gives the first one.
            if (v.vt == VT_BSTR) {
                s = byName(a.text(0, L"The name"));
                if (!s) fail(L"No selection set of that name.", DISP_E_BADINDEX);
            } else {
                long i = a.number(0, L"The index");
                if (i < 0 || (size_t)i >= list.size()) fail(L"The index is out of range.", DISP_E_BADINDEX);
                s = list[(size_t)i];
            }
            setObject(r, newSet(m_doc, s));
        } else {
            std::wstring name = a.text(0, L"The name");
            if (name.empty()) fail(L"A selection set needs a name.", E_INVALIDARG);
            // The comparison ignores case, which keeps lookup by name unambiguous.
            if (byName(name)) fail(L"Duplicate record name", E_INVALIDARG);
            auto s = std::make_shared<SetData>();
            s->name = name;
            // The store and the wrapper share the same data, so the set stays after the client
            // lets go of the wrapper.
            list.push_back(s);
            setObject(r, newSet(m_doc, s));
        }
        return S_OK;
    }

private:
    AcApDocument* m_doc;
};

// Wraps a plain document pointer that may go stale, so each member passes it through needDoc
// before using it.
class AxDocument : public AxObject {
public:
    explicit AxDocument(AcApDocument* d) : m_doc(d) {}

protected:
    const Member* members() const override {
        static const Member m[] = {{L"SendCommand", kAcAxDocSendCommand},
                                   {L"HWND", kAcAxDocHwnd},
                                   {L"Name", kAcAxDocName},
                                   {L"SelectionSets", kAcAxDocSelectionSets},
                                   {L"ActiveSelectionSet", kAcAxDocActiveSelectionSet},
                                   {L"HandleToObject", kAcAxDocHandleToObject},
                                   {L"Export", kAcAxDocExport},
                                   {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        switch (id) {
        case kAcAxDocSendCommand: {
            std::wstring text = a.text(0, L"The command text");
            // needDoc runs first, so a closed drawing is reported as closed and not as inactive.
            if (needDoc(m_doc) != curDoc()) fail(L"Only the active document takes commands.");
            acAxPostTyped(text);
            return S_OK;
        }
        case kAcAxDocHwnd: {
            needDoc(m_doc);
            // Another process gets a proxy of the window, made on its side.
            if (ZkInRemoteCall()) setWindow(r, acAxDocumentWindow());
            else setLong(r, (long)(intptr_t)acAxDocumentWindow());
            return S_OK;
        }
        case kAcAxDocName: {
            const ACHAR* t = needDoc(m_doc)->docTitle();
            // A document without a title gives an empty name.
            setText(r, t ? t : L"");
            return S_OK;
        }
        case kAcAxDocSelectionSets:
            needDoc(m_doc);
            setObject(r, newSets(m_doc));
            return S_OK;
        case kAcAxDocActiveSelectionSet: {
            needDoc(m_doc);
            // Built anew on each request and never put in the store. Two requests give independent
            // sets, and neither is counted or found in SelectionSets.
            auto s = std::make_shared<SetData>();
            s->name = L"PICKFIRST";
            // Also fills in the pick window and its flag, which Export hands on later.
            s->ids = acAxLastSelection(m_doc->database(), s->window, &s->byWindow);
            setObject(r, newSet(m_doc, s));
            return S_OK;
        }
        case kAcAxDocHandleToObject: {
            std::wstring h = a.text(0, L"The handle");
            AcDbDatabase* db = needDoc(m_doc)->database();
            AcDbObjectId oid;
            // A handle is at most 64 bits, which is 16 hexadecimal digits. "1F" passes; an empty
            // text, "1G" or 17 digits are refused before a handle is built from them.
            bool hex = !h.empty() && h.size() <= 16 && std::all_of(h.begin(), h.end(), [](wchar_t c) { return iswxdigit(c) != 0; });
            // The false asks the database not to create an id for a handle it does not know.
            // Malformed, unknown and erased handles all end in the same error.
            if (!hex || !db || db->getAcDbObjectId(oid, false, AcDbHandle(h.c_str())) != Acad::eOk || oid.isNull() ||
                oid.isErased())
                fail(L"Unknown handle: " + h, E_INVALIDARG);
            setObject(r, newObject(m_doc, oid));
            return S_OK;
        }
        case kAcAxDocExport: {
            std::wstring file = a.path(0, L"The file name"), ext = a.text(1, L"The format");
            const VARIANT& sv = a.need(2, L"The selection set");
            // The set must be one of this process's own wrappers, because its data is read
            // directly and not through automation calls.
            AxSet* set = sv.vt == VT_DISPATCH ? dynamic_cast<AxSet*>(sv.pdispVal) : nullptr;
            if (!set) fail(L"Export takes a selection set.", DISP_E_TYPEMISMATCH);
            // The drawing and the set are both checked before the set's ids are read. This call
            // does not go through AxSet's own checks, so they are repeated here.
            needDoc(m_doc);
            if (set->doc() != m_doc) fail(L"The selection set belongs to another drawing.", E_INVALIDARG);
            if (set->data()->deleted) fail(L"The selection set has been deleted.");
            if (lower(ext) != L"wmf") fail(L"Export format not supported: " + ext, E_INVALIDARG);
            if (file.empty()) fail(L"Export needs a file name.", E_INVALIDARG);
            // Erased objects are left out of a copy; the client's set itself is not changed by
            // exporting.
            std::vector<AcDbObjectId> ids;
            for (AcDbObjectId i : set->data()->ids)
                if (!i.isErased()) ids.push_back(i);
            // The name is not looked at first: "plan" becomes "plan.WMF" and "plan.wmf" becomes
            // "plan.wmf.WMF".
            std::wstring path = file + L".WMF";   // AutoCAD always appends the extension
            std::wstring why;
            // The pick window is passed only for a set that was made by one, otherwise null. On
            // failure the exporter's explanation becomes the error text.
            if (!acAxExportWmf(ids, path, why, set->data()->byWindow ? set->data()->window : nullptr)) fail(why);
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    AcApDocument* m_doc;
};

class AxDocuments : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"Count", kAcAxDocsCount}, {L"Add", kAcAxDocsAdd}, {L"Item", kAcAxDocsItem},
                                   {L"Open", kAcAxDocsOpen},   {L"ZkOpenOrNew", kAcAxDocsOpenOrNew}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        switch (id) {
        case kAcAxDocsCount: setLong(r, acDocManager->documentCount()); return S_OK;
        case kAcAxDocsItem: {
            long i = a.number(0, L"The index");
            std::unique_ptr<AcApDocumentIterator> it(acDocManager->newAcApDocumentIterator());
            // The index is the position in the iterator's order. A negative or too large index
            // matches no step and ends at the error below, which never returns, so control cannot
            // run on into Add.
            for (long n = 0; it && !it->done(); it->step(), ++n)
                if (n == i) {
                    setObject(r, newDocument(it->document()));
                    return S_OK;
                }
            fail(L"The index is out of range.", DISP_E_BADINDEX);
        }
        case kAcAxDocsAdd: {
            // The template is optional; one that is omitted is passed on as an empty name.
            std::wstring name = a.at(0) ? a.path(0, L"The template") : std::wstring();
            std::wstring why;
            AcApDocument* d = acAxNewDocument(name, why);
            if (!d) fail(why);
            setObject(r, newDocument(d));
            return S_OK;
        }
        case kAcAxDocsOpen:
        case kAcAxDocsOpenOrNew: {
            std::wstring why;
            // The two members differ only in the last argument, true for ZkOpenOrNew and false for
            // Open.
            AcApDocument* d = acAxOpenDocument(a.path(0, L"The file name"), why, id == kAcAxDocsOpenOrNew);
            if (!d) fail(why);
            // Reached only after the document was opened, so a failed call leaves the frame where
            // it was.
            acAxFrameToFront();
            setObject(r, newDocument(d));
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// --- menu groups, tool bars and the support path --------------------------------------------

// The host's one menu group, "ACAD", and its tool bars. They are kept in the
// file "acad.toolbars" beside the registry store and written when the group
// is saved, so they last from one run to the next.
struct ItemData {
    // The last two are the texts given to SetBitmaps; they are kept and saved as given, without
    // being looked at.
    std::wstring name, help, macro, small, large;
    // Lets item wrappers still held by a client notice that the button is gone.
    bool deleted = false;
};
typedef std::shared_ptr<ItemData> ItemPtr;
struct BarData {
    std::wstring name;
    bool visible = true;
    // The side as Dock takes it: 0 top, 1 bottom, 2 left, 3 right.
    long dock = 0;
    std::vector<ItemPtr> items;
    bool deleted = false;
};
typedef std::shared_ptr<BarData> BarPtr;

std::string menuFile() { return ZkRegistryDir() + "/acad.toolbars"; }

// Fields are tab separated; tabs, line ends and backslashes are escaped.
std::string escapeField(const std::wstring& w) {
    // Escaping bytes is sound in UTF-8, because tab, line ends and backslash are single bytes that
    // never occur inside a longer character.
    std::string s = ZkToUtf8(w), out;
    for (char c : s) {
        // The backslash itself must be escaped too, or a path such as C:\tools would be read back
        // with a tab in it.
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}
std::vector<std::wstring> splitFields(const std::string& line) {
    std::vector<std::wstring> fields;
    std::string cur;
    // Runs one step past the end so that the last field is stored as well. An empty line gives one
    // empty field, and a trailing tab gives an empty last field.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(ZkFromUtf8(cur));
            cur.clear();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            // An escaped character other than t, n or r stands for itself, which also turns a
            // doubled backslash back into one. A single backslash at the very end of a line is
            // kept as it is.
            cur += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            cur += line[i];
        }
    }
    return fields;
}

// Holds the tool bars in memory and reads them when first needed. Changes reach the file only
// through save().
class MenuStore {
public:
    std::vector<BarPtr>& bars() {
        std::string file = menuFile();
        // The path is worked out afresh on each access and compared with the one last loaded. When
        // it changes, the old bars are let go along with any changes not saved.
        if (file != m_file) load(file);   // another store folder: another host's bars
        return m_bars;
    }
    bool save() {
        std::ostringstream out;
        // load() accepts a file only if its first line is exactly this, so the two must be changed
        // together.
        out << "ZKTOOLBARS 1\n";
        // Each bar line is followed by its items, and that order alone ties an item to its bar.
        // Deleted bars and items have already left these lists, so no flag is checked.
        for (auto& b : bars()) {
            out << "bar\t" << escapeField(b->name) << '\t' << (b->visible ? 1 : 0) << '\t' << b->dock << '\n';
            for (auto& i : b->items)
                out << "item\t" << escapeField(i->name) << '\t' << escapeField(i->help) << '\t' << escapeField(i->macro) << '\t'
                    << escapeField(i->small) << '\t' << escapeField(i->large) << '\n';
        }
        const std::string text = out.str();
        return ZkSaveNativeFile(menuFile(), [&](HANDLE h) {
            // A write that stores fewer bytes than asked counts as a failure, so the save is
            // reported as failed and not as done.
            DWORD written = 0;
            return WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
        }) != FALSE;
    }

private:
    // A file that is not ours, or lines that make no sense, give no bars.
    void load(const std::string& file) {
        // Clients may still hold wrappers of the old bars. The mark makes those refuse calls
        // instead of changing data that is no longer saved.
        for (auto& b : m_bars) b->deleted = true;
        m_bars.clear();
        // Remembered before the file is read, so a missing or foreign file gives an empty list
        // once and is not read again on every access.
        m_file = file;
        std::string bytes, line;
        if (!ZkReadNativeFile(file, bytes, (size_t)1 << 24)) return;
        std::istringstream in(bytes);
        if (!std::getline(in, line) || line != "ZKTOOLBARS 1") return;
        while (std::getline(in, line)) {
            std::vector<std::wstring> f = splitFields(line);
            // A bar line has its tag and three fields, an item line its tag and five. Lines with
            // another count are skipped, and so is an item that comes before any bar.
            if (f.size() == 4 && f[0] == L"bar") {
                auto b = std::make_shared<BarData>();
                b->name = f[1];
                // Anything but "0" counts as visible.
                b->visible = f[2] != L"0";
                b->dock = wcstol(f[3].c_str(), nullptr, 10);
                m_bars.push_back(b);
            } else if (f.size() == 6 && f[0] == L"item" && !m_bars.empty()) {
                auto i = std::make_shared<ItemData>();
                i->name = f[1];
                i->help = f[2];
                i->macro = f[3];
                i->small = f[4];
                i->large = f[5];
                // Joined to the bar read last, which matches the order save() writes.
                m_bars.back()->items.push_back(i);
            }
        }
    }
    // The path the current bars were loaded from.
    std::string m_file;
    std::vector<BarPtr> m_bars;
};
MenuStore& menus() {
    static MenuStore* s = new MenuStore;   // lives for the whole process
    return *s;
}
const wchar_t* const kMenuGroupName = L"ACAD";

// Keeps the bar as well as the item: Delete has to take the item out of the bar's list, and
// deleting the bar makes its items unusable too.
class AxToolbarItem : public AxObject {
public:
    AxToolbarItem(BarPtr bar, ItemPtr item) : m_bar(std::move(bar)), m_item(std::move(item)) {}

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Name", kAcAxItemName},         {L"HelpString", kAcAxItemHelpString},
                                   {L"Macro", kAcAxItemMacro},       {L"SetBitmaps", kAcAxItemSetBitmaps},
                                   {L"GetBitmaps", kAcAxItemGetBitmaps}, {L"Delete", kAcAxItemDelete},
                                   {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args& a, VARIANT* r) override {
        // A range test, so it depends on the item ids being consecutive, with Delete between these
        // two. An id in the range that is not handled by name below reaches the last branch and
        // deletes the item.
        if (id < kAcAxItemName || id > kAcAxItemGetBitmaps) return DISP_E_MEMBERNOTFOUND;
        if (m_item->deleted || m_bar->deleted) fail(L"The tool bar item has been deleted.");
        // Name, help text and macro behave alike, so one pointer selects the text to read or
        // assign. It is null for the methods.
        std::wstring* field = id == kAcAxItemName ? &m_item->name : id == kAcAxItemHelpString ? &m_item->help
                            : id == kAcAxItemMacro ? &m_item->macro : nullptr;
        if (field) {
            if (isPut(flags)) *field = a.text(0, L"The text");
            else setText(r, *field);
            return S_OK;
        }
        if (id == kAcAxItemSetBitmaps) {
            m_item->small = a.text(0, L"The small bitmap");
            m_item->large = a.text(1, L"The large bitmap");
        } else if (id == kAcAxItemGetBitmaps) {
            // Both names come back in one text, as "small;large".
            setText(r, m_item->small + L";" + m_item->large);
        } else {
            auto& items = m_bar->items;
            // Found by pointer, so another button with the same name is left alone.
            items.erase(std::remove(items.begin(), items.end(), m_item), items.end());
            m_item->deleted = true;
        }
        return S_OK;
    }

private:
    BarPtr m_bar;
    ItemPtr m_item;
};

// A view of one shared bar. Wrappers of the same bar see each other's changes, and all of them
// stop working once it is deleted.
class AxToolbar : public AxObject {
public:
    explicit AxToolbar(BarPtr bar) : m_bar(std::move(bar)) {}

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Name", kAcAxBarName},   {L"Visible", kAcAxBarVisible}, {L"Delete", kAcAxBarDelete},
                                   {L"Dock", kAcAxBarDock},   {L"Count", kAcAxBarCount},     {L"Item", kAcAxBarItem},
                                   {L"AddToolbarButton", kAcAxBarAddToolbarButton}, {L"DockStatus", kAcAxBarDockStatus},
                                   {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args& a, VARIANT* r) override {
        // Relies on the bar ids being consecutive from Name to DockStatus, as the switch below has
        // no default.
        if (id < kAcAxBarName || id > kAcAxBarDockStatus) return DISP_E_MEMBERNOTFOUND;
        if (m_bar->deleted) fail(L"The tool bar has been deleted.");
        auto& items = m_bar->items;
        switch (id) {
        case kAcAxBarName:
            if (isPut(flags)) m_bar->name = a.text(0, L"The name");
            else setText(r, m_bar->name);
            break;
        case kAcAxBarVisible:
            if (isPut(flags)) m_bar->visible = a.flag(0, L"Visible");
            else setBool(r, m_bar->visible);
            break;
        case kAcAxBarDock: {
            long side = a.number(0, L"The side");
            if (side < 0 || side > 3) fail(L"Dock takes 0 (top), 1 (bottom), 2 (left) or 3 (right).", E_INVALIDARG);
            m_bar->dock = side;
            break;
        }
        case kAcAxBarDockStatus: setLong(r, m_bar->dock); break;
        case kAcAxBarCount: setLong(r, (long)items.size()); break;
        case kAcAxBarItem: {
            long i = a.number(0, L"The index");
            if (i < 0 || (size_t)i >= items.size()) fail(L"The index is out of range.", DISP_E_BADINDEX);
            // The item wrapper is given the bar too, so it can check and change the bar later.
            setObject(r, new AxToolbarItem(m_bar, items[(size_t)i]));
            break;
        }
        case kAcAxBarAddToolbarButton: {
            long at = a.number(0, L"The index");
            // An index equal to the count is allowed and appends. With three buttons, 0 to 3 are
            // valid and 3 puts the new one last.
            if (at < 0 || (size_t)at > items.size()) fail(L"The index is out of range.", DISP_E_BADINDEX);
            // The fifth argument is optional; omitted or FALSE means an ordinary button.
            if (a.at(4) && a.flag(4, L"FlyoutButton")) fail(L"Flyout buttons are not supported.", E_NOTIMPL);
            // All the texts are read before the item is inserted, so a missing argument leaves the
            // bar unchanged.
            auto item = std::make_shared<ItemData>();
            item->name = a.text(1, L"The name");
            item->help = a.text(2, L"The help string");
            item->macro = a.text(3, L"The macro");
            items.insert(items.begin() + at, item);
            setObject(r, new AxToolbarItem(m_bar, item));
            break;
        }
        case kAcAxBarDelete: {
            auto& bars = menus().bars();
            bars.erase(std::remove(bars.begin(), bars.end(), m_bar), bars.end());
            // The bar's items need no marks of their own, since their wrappers check this flag
            // too.
            m_bar->deleted = true;
            break;
        }
        }
        return S_OK;
    }

private:
    BarPtr m_bar;
};

class AxToolbars : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"Count", kAcAxBarsCount}, {L"Item", kAcAxBarsItem}, {L"Add", kAcAxBarsAdd}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        auto& bars = menus().bars();
        switch (id) {
        case kAcAxBarsCount: setLong(r, (long)bars.size()); return S_OK;
        case kAcAxBarsItem: {
            const VARIANT& v = a.need(0, L"The index");
            // As with selection sets, a text is looked up as a name, ignoring case, and anything
            // else is converted to a zero-based index.
            if (v.vt == VT_BSTR) {
                std::wstring name = lower(a.text(0, L"The name"));
                for (auto& b : bars)
                    if (lower(b->name) == name) {
                        setObject(r, new AxToolbar(b));
                        return S_OK;
                    }
                fail(L"No tool bar of that name.", DISP_E_BADINDEX);
            }
            long i = a.number(0, L"The index");
            if (i < 0 || (size_t)i >= bars.size()) fail(L"The index is out of range.", DISP_E_BADINDEX);
            setObject(r, new AxToolbar(bars[(size_t)i]));
            return S_OK;
        }
        case kAcAxBarsAdd: {
            std::wstring name = a.text(0, L"The name");
            if (name.empty()) fail(L"A tool bar needs a name.", E_INVALIDARG);
            // Checked without regard to case, because lookup by name ignores it too and gives the
            // first match.
            for (auto& b : bars)
                if (lower(b->name) == lower(name)) fail(L"A tool bar of that name exists.", E_INVALIDARG);
            auto b = std::make_shared<BarData>();
            b->name = name;
            // The new bar is visible, at the top and empty. It lives only in memory until the
            // group is saved.
            bars.push_back(b);
            setObject(r, new AxToolbar(b));
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

class AxMenuGroup : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"Name", kAcAxGroupName}, {L"Toolbars", kAcAxGroupToolbars}, {L"Save", kAcAxGroupSave}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        switch (id) {
        case kAcAxGroupName: setText(r, kMenuGroupName); return S_OK;
        case kAcAxGroupToolbars: setObject(r, new AxToolbars); return S_OK;
        case kAcAxGroupSave: {
            // The type is required and checked, but both values write the same file.
            long type = a.number(0, L"The menu file type");
            if (type != 0 && type != 1) fail(L"Save takes 0 (compiled) or 1 (source).", E_INVALIDARG);
            if (!menus().save()) fail(L"The menu group could not be saved.");
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

class AxMenuGroups : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"Count", kAcAxGroupsCount}, {L"Item", kAcAxGroupsItem}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args& a, VARIANT* r) override {
        if (id == kAcAxGroupsCount) {
            // There is always exactly one group, so no list is kept.
            setLong(r, 1);
            return S_OK;
        }
        if (id != kAcAxGroupsItem) return DISP_E_MEMBERNOTFOUND;
        const VARIANT& v = a.need(0, L"The index");
        // The name in any case or the index 0 finds the group; "acad" and 0 both work, while 1
        // fails.
        bool found = v.vt == VT_BSTR ? lower(a.text(0, L"The name")) == lower(kMenuGroupName) : a.number(0, L"The index") == 0;
        if (!found) fail(L"No menu group of that name or index.", DISP_E_BADINDEX);
        setObject(r, new AxMenuGroup);
        return S_OK;
    }
};

// The support path is the profile's "ACAD" value, the one acedFindFile searches.
class AxFiles : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"SupportPath", kAcAxFilesSupportPath}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args& a, VARIANT* r) override {
        if (id != kAcAxFilesSupportPath) return DISP_E_MEMBERNOTFOUND;
        if (isPut(flags)) {
            // Goes through the environment functions, so the new path takes effect where the
            // "ACAD" value is read and no copy is kept here.
            if (acedSetEnv(L"ACAD", a.text(0, L"SupportPath").c_str()) != RTNORM) fail(L"The support path could not be stored.");
            return S_OK;
        }
        std::vector<ACHAR> buf(32768);
        // A value that cannot be read gives an empty text, not an error.
        setText(r, acedGetEnv(L"ACAD", buf.data(), buf.size()) == RTNORM ? std::wstring(buf.data()) : std::wstring());
        return S_OK;
    }
};

class AxPreferences : public AxObject {
protected:
    const Member* members() const override {
        static const Member m[] = {{L"Files", kAcAxPrefFiles}, {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD, const Args&, VARIANT* r) override {
        if (id != kAcAxPrefFiles) return DISP_E_MEMBERNOTFOUND;
        setObject(r, new AxFiles);
        return S_OK;
    }
};

// The root of the object tree. There is a single instance, which in-process and remote callers
// share, so it keeps no state of its own per client.
class AxApplication : public AxObject {
public:
    // Both application interface ids are answered by this same object; any other id is left to the
    // base class.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAcadApplication) return Answer(IID_IAcadApplication, IID_IAcadApplication, ppv);
        if (riid == IID_IAcadApplicationR171) return Answer(IID_IAcadApplicationR171, IID_IAcadApplicationR171, ppv);
        return AxObject::QueryInterface(riid, ppv);
    }

protected:
    const Member* members() const override {
        static const Member m[] = {{L"Visible", kAcAxAppVisible},         {L"ActiveDocument", kAcAxAppActiveDocument},
                                   {L"Quit", kAcAxAppQuit},               {L"Documents", kAcAxAppDocuments},
                                   {L"WindowState", kAcAxAppWindowState}, {L"Name", kAcAxAppName},
                                   {L"MenuGroups", kAcAxAppMenuGroups},   {L"Preferences", kAcAxAppPreferences},
                                   {L"LoadDVB", kAcAxAppLoadDVB},         {L"UnloadDVB", kAcAxAppUnloadDVB},
                                   {nullptr, 0}};
        return m;
    }
    HRESULT call(DISPID id, WORD flags, const Args& a, VARIANT* r) override {
        HostState& s = state();
        switch (id) {
        case kAcAxAppVisible:
            if (isPut(flags)) {
                setFrameVisible(a.flag(0, L"Visible"));
                // Sent after the change, so the show state in the description is already the new
                // one.
                if (ZkInRemoteCall()) setWindow(r, nullptr);   // the caller's frame proxy follows
            } else {
                setBool(r, frameVisible());
            }
            return S_OK;
        case kAcAxAppWindowState:
            if (isPut(flags)) {
                long v = a.number(0, L"WindowState");
                // Tested before the value is narrowed to int and before it reaches the frame.
                if (v < 1 || v > 3) fail(L"WindowState takes 1, 2 or 3.", E_INVALIDARG);
                setFrameWindowState((int)v);
                if (ZkInRemoteCall()) setWindow(r, nullptr);   // the caller's frame proxy follows
            } else {
                setLong(r, frameWindowState());
            }
            return S_OK;
        case kAcAxAppActiveDocument:
            // Tested first, so that a document wrapper is never made around a null pointer.
            if (!curDoc()) fail(L"No document is open.");
            setObject(r, newDocument(curDoc()));
            return S_OK;
        case kAcAxAppDocuments: setObject(r, new AxDocuments); return S_OK;
        // Only raises the flag; nothing is closed here, and the call returns normally to the
        // client.
        case kAcAxAppQuit: s.quit = true; return S_OK;
        case kAcAxAppName: setText(r, L"AutoCAD"); return S_OK;
        case kAcAxAppMenuGroups: setObject(r, new AxMenuGroups); return S_OK;
        case kAcAxAppPreferences: setObject(r, new AxPreferences); return S_OK;
        case kAcAxAppLoadDVB:
        case kAcAxAppUnloadDVB: {
            // No VBA here: the project is recorded, as a test can see it.
            std::wstring file = a.path(0, L"FileName");
            // A missing file is reported to the client and nothing is recorded for it.
            if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) fail(L"Cannot find " + file + L".");
            acedHostRecord((id == kAcAxAppLoadDVB ? L"LoadDVB " : L"UnloadDVB ") + file);
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// Defined here because each needs its class to be complete. The new object's single reference goes
// to the caller, normally by way of setObject.
IDispatch* newDocument(AcApDocument* d) { return new AxDocument(d); }
IDispatch* newObject(AcApDocument* d, AcDbObjectId id) { return new AxEntity(d, id); }
IDispatch* newSet(AcApDocument* d, SetPtr s) { return new AxSet(d, std::move(s)); }
IDispatch* newSets(AcApDocument* d) { return new AxSets(d); }

AxApplication* theApplication() {
    static AxApplication* app = new AxApplication;   // one per process, never released
    return app;
}
}  // namespace

IDispatch* acAxApplicationObject() {
    IDispatch* d = theApplication();
    // Gives the caller a reference of its own, so releasing it leaves the one that keeps the
    // object alive for the whole process.
    d->AddRef();
    return d;
}

CWinApp* acedGetAcadWinApp() {
    static CWinApp* made = nullptr;
    // An application object that already exists is preferred; one is made here only when there is
    // none.
    CWinApp* app = AfxGetApp();
    if (!app && !made) {
        // Made once (the host makes it at its start); its profile is the
        // registry under the host's key, where plug-ins keep their settings.
        made = new CWinApp(L"AutoCAD");
        made->SetRegistryKey(L"Autodesk");
    }
    if (!app) app = made;
    // Attached only when the application has no automation object yet, so repeated calls do not
    // replace it. With FALSE the query adds no reference, so there is nothing to release.
    if (!app->GetIDispatch(FALSE)) ZkSetAutomationObject(app, theApplication());
    return app;
}

bool acAxQuitRequested() { return state().quit; }
// Passing false withdraws an earlier request, including one a client made through Quit.
void acAxSetQuitRequested(bool quit) { state().quit = quit; }
