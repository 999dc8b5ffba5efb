// The Application object's menu group, tool bars and support path.
#include <afxdisp.h>
#include <fstream>
#include <string>
#include <vector>
#include "acaxapp.h"
#include "acedads.h"
#include "adscodes.h"
#include <zkwin.h>
#include "test_support.h"

namespace {
// A private registry store (and so a private tool-bar file) while alive.
struct PrivateStore {
    // dir is a member, so its folder exists before this body runs.
    PrivateStore() { setenv("ZK_REGISTRY_DIR", dir.path.c_str(), 1); }
    // Unsets the variable and does not restore an earlier value: when one store is nested in
    // another, the outer one has to be set again by hand.
    ~PrivateStore() { unsetenv("ZK_REGISTRY_DIR"); }
    TempDir dir;
};

// Late-bound calls by name, as a script or a plug-in without the type library makes them.
DISPID idOf(IDispatch* d, const wchar_t* name) {
    // A failed lookup is recorded by the EXPECT but does not stop the caller, which goes on with
    // the id as it stands.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << ZkToUtf8(name);
    return id;
}
// The reference that comes back in out passes to the new driver, which releases it when it is
// destroyed.
COleDispatchDriver get(COleDispatchDriver& d, const wchar_t* name) {
    LPDISPATCH out = nullptr;
    d.InvokeHelper(idOf(d, name), DISPATCH_PROPERTYGET, VT_DISPATCH, &out, (const BYTE*)VTS_NONE);
    return COleDispatchDriver(out);
}
CString text(COleDispatchDriver& d, const wchar_t* name) {
    CString s;
    d.InvokeHelper(idOf(d, name), DISPATCH_PROPERTYGET, VT_BSTR, &s, (const BYTE*)VTS_NONE);
    return s;
}
long number(COleDispatchDriver& d, const wchar_t* name) {
    // Starts at -1, so a call that leaves it untouched cannot pass for a count of zero.
    LONG n = -1;
    d.InvokeHelper(idOf(d, name), DISPATCH_PROPERTYGET, VT_I4, &n, (const BYTE*)VTS_NONE);
    return n;
}
// The index is a VARIANT, so the same call takes a position or a name. A refused index arrives as
// a thrown COleDispatchException.
COleDispatchDriver item(COleDispatchDriver& d, const VARIANT& index) {
    LPDISPATCH out = nullptr;
    d.InvokeHelper(idOf(d, L"Item"), DISPATCH_METHOD, VT_DISPATCH, &out, (const BYTE*)VTS_VARIANT, &index);
    return COleDispatchDriver(out);
}
// Walks from the application to the group afresh on each call, so it sees the store that is set at
// that moment.
COleDispatchDriver acadGroup() {
    COleDispatchDriver app(acAxApplicationObject());
    COleDispatchDriver groups = get(app, L"MenuGroups");
    return item(groups, COleVariant(L"acad"));
}
std::vector<std::wstring> itemNames(COleDispatchDriver& bar) {
    std::vector<std::wstring> names;
    // Count is read once, before the loop, and positions run from 0; the names come out in bar
    // order.
    for (long i = 0, n = number(bar, L"Count"); i < n; ++i) {
        COleDispatchDriver it = item(bar, COleVariant(i));
        names.push_back((LPCWSTR)text(it, L"Name"));
    }
    return names;
}
// at is the zero-based place the new button takes, and later buttons move up. A value equal to
// Count appends.
COleDispatchDriver addButton(COleDispatchDriver& bar, long at, const wchar_t* name, const wchar_t* help, const wchar_t* macro) {
    LPDISPATCH out = nullptr;
    bar.InvokeHelper(idOf(bar, L"AddToolbarButton"), DISPATCH_METHOD, VT_DISPATCH, &out,
                     (const BYTE*)(VTS_I4 VTS_BSTR VTS_BSTR VTS_BSTR), at, name, help, macro);
    return COleDispatchDriver(out);
}
}  // namespace

TEST(AxMenuGroups, OneAcadGroupFoundWithoutCaseAndOthersRefused) {
    PrivateStore store;
    COleDispatchDriver app(acAxApplicationObject());
    COleDispatchDriver groups = get(app, L"MenuGroups");
    EXPECT_EQ(number(groups, L"Count"), 1);
    struct Case {
        COleVariant index;
        // With one group, 0 is the sole valid position: 1 is just past the end and -1 just before
        // the start. Names match in any case, and the answer is the group's own spelling, ACAD.
        bool found;
    } cases[] = {{COleVariant(L"ACAD"), true}, {COleVariant(L"Acad"), true}, {COleVariant(0L), true},
                 {COleVariant(L"Express"), false}, {COleVariant(1L), false}, {COleVariant(-1L), false}};
    for (auto& c : cases) {
        if (c.found) {
            COleDispatchDriver g = item(groups, c.index);
            EXPECT_EQ(CString(text(g, L"Name")), CString(L"ACAD"));
        } else {
            // MFC throws its exceptions by pointer, hence the pointer type here.
            EXPECT_THROW(item(groups, c.index), COleDispatchException*);
        }
    }
}

TEST(AxToolbars, AddFindUpdateDeleteAndKeepAcrossRuns) {
    PrivateStore store;
    COleDispatchDriver group = acadGroup();
    COleDispatchDriver bars = get(group, L"Toolbars");
    // The new store has no tool-bar file, so the positions used below start from nothing.
    ASSERT_EQ(number(bars, L"Count"), 0);
    LPDISPATCH made = nullptr;
    bars.InvokeHelper(idOf(bars, L"Add"), DISPATCH_METHOD, VT_DISPATCH, &made, (const BYTE*)VTS_BSTR, L"Zarnek Tools");
    COleDispatchDriver bar(made);
    // Starts FALSE, so the TRUE has to come from the call.
    BOOL visible = FALSE;
    bar.InvokeHelper(idOf(bar, L"Visible"), DISPATCH_PROPERTYGET, VT_BOOL, &visible, (const BYTE*)VTS_NONE);
    EXPECT_TRUE(visible);
    // A second bar of the same name, in any case, is refused.
    LPDISPATCH twice = nullptr;
    EXPECT_THROW(bars.InvokeHelper(idOf(bars, L"Add"), DISPATCH_METHOD, VT_DISPATCH, &twice, (const BYTE*)VTS_BSTR,
                                   L"zarnek tools"),
                 COleDispatchException*);

    addButton(bar, 0, L"A", L"help A", L"^C^CZK_A ");
    // B goes in at 0 and pushes A to 1. C then goes in at 2, which equals the count, so the order
    // is B, A, C. Position 9 of a bar of three is refused.
    COleDispatchDriver b = addButton(bar, 0, L"B", L"help B", L"^C^CZK_B ");
    addButton(bar, 2, L"C", L"help C", L"^C^CZK_C ");
    EXPECT_EQ(itemNames(bar), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    EXPECT_THROW(addButton(bar, 9, L"D", L"", L""), COleDispatchException*);
    b.InvokeHelper(idOf(b, L"SetBitmaps"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)(VTS_BSTR VTS_BSTR), L"/icons/b16.bmp",
                   L"/icons/b32.bmp");
    // The tab is deliberate: the saved file separates its fields with tabs, so this text survives
    // only if it is escaped on writing and restored on reading.
    b.SetProperty(idOf(b, L"HelpString"), VT_BSTR, L"new help\tand tab");
    bar.InvokeHelper(idOf(bar, L"Dock"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_I4, 3);
    // 7 is refused and must leave the earlier value in place; DockStatus is still 3 after the
    // reload.
    EXPECT_THROW(bar.InvokeHelper(idOf(bar, L"Dock"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_I4, 7),
                 COleDispatchException*);
    {
        // Position 2 is C. The driver outlives the button, which shows what a stale reference
        // does.
        COleDispatchDriver c = item(bar, COleVariant(2L));
        c.InvokeHelper(idOf(c, L"Delete"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
        EXPECT_THROW(text(c, L"Name"), COleDispatchException*);   // a deleted item answers no more
    }
    EXPECT_EQ(itemNames(bar), (std::vector<std::wstring>{L"B", L"A"}));
    // Writes the bars to the store's file, from which the checks after the switch back are read.
    group.InvokeHelper(idOf(group, L"Save"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_I4, 0);

    // Another run reads what was saved: the store's file is read again when the store changes.
    {
        PrivateStore other;
        COleDispatchDriver g2 = acadGroup();
        COleDispatchDriver none = get(g2, L"Toolbars");
        EXPECT_EQ(number(none, L"Count"), 0);
    }
    // The inner store's destructor removed the variable, so the outer folder is set again by hand.
    // Without this the lookups below would not go to the saved file.
    setenv("ZK_REGISTRY_DIR", store.dir.path.c_str(), 1);
    // group was obtained before both switches and still answers with the bars of the store now
    // set.
    COleDispatchDriver again = get(group, L"Toolbars");
    ASSERT_EQ(number(again, L"Count"), 1);
    COleDispatchDriver kept = item(again, COleVariant(L"ZARNEK TOOLS"));
    EXPECT_EQ(itemNames(kept), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(number(kept, L"DockStatus"), 3);
    // Position 0 is B, the button whose help and bitmaps were changed before saving.
    COleDispatchDriver kb = item(kept, COleVariant(0L));
    EXPECT_EQ(CString(text(kb, L"HelpString")), CString(L"new help\tand tab"));
    EXPECT_EQ(CString(text(kb, L"Macro")), CString(L"^C^CZK_B "));
    CString bitmaps;
    kb.InvokeHelper(idOf(kb, L"GetBitmaps"), DISPATCH_METHOD, VT_BSTR, &bitmaps, (const BYTE*)VTS_NONE);
    // Both paths come back as one string, the first given to SetBitmaps before the semicolon and
    // the second after it.
    EXPECT_EQ(bitmaps, CString(L"/icons/b16.bmp;/icons/b32.bmp"));

    // Deleted through kept but counted through again: the collection reads the live list, so its
    // count falls from 1 to 0.
    kept.InvokeHelper(idOf(kept, L"Delete"), DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
    EXPECT_EQ(number(again, L"Count"), 0);
    EXPECT_THROW(item(again, COleVariant(L"Zarnek Tools")), COleDispatchException*);
}

TEST(AxToolbars, DamagedFilesGiveNoBars) {
    PrivateStore store;
    // Each case is the whole file and the number of bars that must survive it. In the short-lines
    // case bar X lacks its last two fields and item A lacks its texts, so both are dropped, while
    // Y and B are complete. In the last case the name field ends in a lone backslash, and that bar
    // is dropped too.
    struct Case {
        const char* name;
        std::string bytes;
        long bars;
    } cases[] = {
        {"not ours", "hello\nbar\tX\t1\t0\n", 0},
        {"empty", "", 0},
        {"item before any bar", "ZKTOOLBARS 1\nitem\tA\t\t\t\t\n", 0},
        {"short lines skipped", "ZKTOOLBARS 1\nbar\tX\nbar\tY\t1\t3\nitem\tA\nitem\tB\th\tm\ts\tl\n", 1},
        {"truncated escape", "ZKTOOLBARS 1\nbar\tX\\\t1\t0\n", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateStore fresh;   // a new folder: the file is read again
        // Binary mode keeps the bytes as listed. The temporary stream closes at the end of the
        // statement, so the file is complete before the first lookup reads it.
        std::ofstream(fresh.dir.file("acad.toolbars"), std::ios::binary) << c.bytes;
        COleDispatchDriver group = acadGroup();
        COleDispatchDriver bars = get(group, L"Toolbars");
        EXPECT_EQ(number(bars, L"Count"), c.bars);
        // Only the short-lines case gets here, and the one button left must be the complete one.
        if (c.bars == 1) {
            COleDispatchDriver y = item(bars, COleVariant(0L));
            EXPECT_EQ(itemNames(y), (std::vector<std::wstring>{L"B"}));
        }
    }
}

TEST(AxPreferences, SupportPathIsTheProfileValueTheFileSearchUses) {
    PrivateStore store;
    TempDir folder;
    std::ofstream(folder.file("zk.pat")) << "*X\n";
    COleDispatchDriver app(acAxApplicationObject());
    COleDispatchDriver prefs = get(app, L"Preferences");
    COleDispatchDriver files = get(prefs, L"Files");
    EXPECT_EQ(CString(text(files, L"SupportPath")), CString(L""));
    ACHAR found[1024];
    // Searched first with an empty path: the later success then has to come from the property.
    EXPECT_EQ(acedFindFile(L"zk.pat", found), RTERROR);
    // The missing folder comes first, so the search must go on past an entry that does not exist.
    std::wstring path = L"/no/such;" + folder.wfile("");
    files.SetProperty(idOf(files, L"SupportPath"), VT_BSTR, path.c_str());
    EXPECT_EQ(std::wstring((LPCWSTR)text(files, L"SupportPath")), path);
    ACHAR env[1024];
    // The property and the ACAD environment value are two views of one setting, so what was put
    // through automation is read here unchanged.
    ASSERT_EQ(acedGetEnv(L"ACAD", env), RTNORM);
    EXPECT_EQ(std::wstring(env), path);
    ASSERT_EQ(acedFindFile(L"zk.pat", found), RTNORM);
    EXPECT_EQ(std::wstring(found), folder.wfile("zk.pat"));
    // Emptying the path must make the file unfindable again, so an earlier hit may not be
    // remembered.
    files.SetProperty(idOf(files, L"SupportPath"), VT_BSTR, L"");
    EXPECT_EQ(CString(text(files, L"SupportPath")), CString(L""));
    EXPECT_EQ(acedFindFile(L"zk.pat", found), RTERROR);
}
