// Test plug-in: ZKLINE draws a line from two prompted points; ZKRECOLOR
// selects what lies inside a prompted window and gives it a prompted colour;
// ZKPOST types a command into the main window; ZKASK asks a message box;
// ZKCHDIR changes the current folder. Its commands are left for the host to remove on unload.
#include <string>
#include <windows.h>
#include "aced.h"
#include "arxHeaders.h"

namespace {
void drawLine() {
    ads_point from, to;
    if (acedGetPoint(nullptr, L"\nFrom point: ", from) != RTNORM) return;
    if (acedGetPoint(from, L"\nTo point: ", to) != RTNORM) return;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* bt = nullptr;
    if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecord* ms = nullptr;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
    bt->close();
    if (es != Acad::eOk) return;
    AcDbLine* line = new AcDbLine(AcGePoint3d(from[0], from[1], from[2]), AcGePoint3d(to[0], to[1], to[2]));
    if (ms->appendAcDbEntity(line) == Acad::eOk) {
        acutPrintf(L"\nLine %s drawn by %s.", line->handle().toString().c_str(), acedGetAppName());
        line->close();
    } else {
        delete line;
    }
    ms->close();
}
void recolor() {
    ads_point a, b;
    if (acedGetPoint(nullptr, L"\nFirst corner: ", a) != RTNORM) return;
    if (acedGetCorner(a, L"\nOther corner: ", b) != RTNORM) return;
    int color = 0;
    acedInitGet(RSG_NONULL | RSG_NONEG | RSG_NOZERO, nullptr);
    if (acedGetInt(L"\nColour number: ", &color) != RTNORM) return;
    if (color > 256) {
        acutPrintf(L"\nNo colour %d.", color);
        return;
    }
    ads_name ss;
    if (acedSSGet(L"W", a, b, nullptr, ss) != RTNORM) {
        acutPrintf(L"\nNothing in the window.");
        return;
    }
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    int done = 0;
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name en;
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        if (acedSSName(ss, i, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk) continue;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (ent->setColorIndex((Adesk::UInt16)color) == Acad::eOk) ++done;
        ent->close();
    }
    acedSSFree(ss);
    acutPrintf(L"\n%d of %d recoloured.", done, (int)n);
}
// Types a command into the main window, as a modeless window does, then asks for a point.
void post() {
    acedHostPostTyped(L"ZKLINE 5,5 6,6\r");
    ads_point p;
    if (acedGetPoint(nullptr, L"\nPoint: ", p) == RTNORM) acutPrintf(L"\nPoint %g,%g.", p[0], p[1]);
}
// Makes the prompted folder the current one, as some plug-ins do for themselves.
void changeFolder() {
    ACHAR folder[1024] = {0};
    if (acedGetString(1, L"\nFolder: ", folder, 1024) != RTNORM) return;
    acutPrintf(SetCurrentDirectoryW(folder) ? L"\nNow in %ls." : L"\nCannot go to %ls.", folder);
}
#ifndef ZK_KEEP_LOCKED
// Says something without a line break before it, as many plug-ins do.
void say() { acutPrintf(L"Said."); }
#endif
void ask() {
    int id = MessageBoxW(nullptr, L"Keep going?", L"Line plug-in", MB_YESNO);
    acutPrintf(L"\nAnswer: %s", id == IDYES ? L"yes" : L"no");
}
}  // namespace

#ifdef ZK_KEEP_LOCKED
// The locked variant stays loaded until the session ends; it notes its messages.
extern "C" {
__attribute__((visibility("default"))) const wchar_t* zkInitAppName = L"";
}
static std::wstring g_initName;
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
    if (msg == AcRx::kInitAppMsg) {
        g_initName = acedGetAppName();
        zkInitAppName = g_initName.c_str();
        acedRegCmds->addCommand(L"ZK_LOCKED_PLUGIN", L"ZKLOCKEDLINE", L"ZKLOCKEDLINE", ACRX_CMD_MODAL, drawLine);
        acedRegCmds->addCommand(L"ZK_LOCKED_PLUGIN", L"ZKLOCKEDASK", L"ZKLOCKEDASK", ACRX_CMD_MODAL, ask);
        acedRegCmds->addCommand(L"ZK_LOCKED_PLUGIN", L"ZKLOCKEDRECOLOR", L"ZKLOCKEDRECOLOR", ACRX_CMD_MODAL, recolor);
        acedRegCmds->addCommand(L"ZK_LOCKED_PLUGIN", L"ZKLOCKEDPOST", L"ZKLOCKEDPOST", ACRX_CMD_MODAL, post);
    }
    return AcRx::kRetOK;
}
#else
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    if (msg == AcRx::kInitAppMsg) {
        acrxDynamicLinker->unlockApplication(appId);
        acrxDynamicLinker->registerAppMDIAware(appId);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKLINE", L"ZKLINE", ACRX_CMD_MODAL, drawLine);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKASK", L"ZKASK", ACRX_CMD_MODAL, ask);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKRECOLOR", L"ZKRECOLOR", ACRX_CMD_MODAL, recolor);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKPOST", L"ZKPOST", ACRX_CMD_MODAL, post);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKCHDIR", L"ZKCHDIR", ACRX_CMD_MODAL, changeFolder);
        acedRegCmds->addCommand(L"ZK_LINE_PLUGIN", L"ZKSAY", L"ZKSAY", ACRX_CMD_MODAL, say);
    }
    return AcRx::kRetOK;
}
#endif
