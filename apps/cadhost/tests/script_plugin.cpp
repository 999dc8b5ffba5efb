// Test plug-in: ZKSCRIPT runs the code lines of a prompted file as a script
// of the framework and draws the lines it output into model space; a failed
// run prints the run's error and fails the command. The install root comes
// from ZK_SCRIPT_ROOT (its Support/Script holds the prelude).
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <windows.h>
#include <zkwin.h>
// The framework first: the AutoCAD headers define X, Y and Z.
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "STDGlobeInfo.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {
AcGePoint3d pointAfter(const std::wstring& line, const std::wstring& code) {
    size_t at = line.find(L"=|=" + code + L"=|=");
    double x = 0, y = 0, z = 0;
    if (at != std::wstring::npos) swscanf(line.c_str() + at + code.size() + 6, L"%lf,%lf,%lf", &x, &y, &z);
    return AcGePoint3d(x, y, z);
}

int modelSpaceCount() {
    AcDbBlockTable* bt = nullptr;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return -1;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
    bt->close();
    if (es != Acad::eOk) return -1;
    int n = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) ++n;
        delete it;
    }
    ms->close();
    return n;
}

void runScript() {
    ACHAR path[512] = {0};
    if (acedGetString(0, L"\nScript file: ", path) != RTNORM) return;
    if (const char* root = std::getenv("ZK_SCRIPT_ROOT")) STDGlobeInfo()->SetRootPath(CString(ZkFromUtf8(root).c_str()) + L"/");
    JScript script;
    JAction act;
    std::ifstream in(ZkToUtf8(path));
    for (std::string l; std::getline(in, l);) act.m_aCode.Add(CString(ZkFromUtf8(l).c_str()));
    script.m_aAction.Add(act);
    script.m_nCurAct = 0;
    CRunJScriptOut out(script);
    if (!CRunJScript::ExecuteScript(script, out)) {
        acutPrintf(L"\nThe drawing keeps its %d entities.", modelSpaceCount());
        throw std::runtime_error(ZkToUtf8((LPCWSTR)out.m_sError));
    }
    AcDbBlockTable* bt = nullptr;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
    bt->close();
    if (es != Acad::eOk) return;
    for (INT_PTR i = 0; i < out.m_aOutLines.GetSize(); ++i) {
        std::wstring l = (LPCWSTR)out.m_aOutLines[i];
        if (l.rfind(L"LINE=|=", 0) != 0) continue;
        AcDbLine* line = new AcDbLine(pointAfter(l, L"10"), pointAfter(l, L"11"));
        if (ms->appendAcDbEntity(line) == Acad::eOk) line->close();
        else delete line;
    }
    ms->close();
    acutPrintf(L"\nThe script ran.");
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    if (msg == AcRx::kInitAppMsg) {
        acrxDynamicLinker->unlockApplication(appId);
        acedRegCmds->addCommand(L"ZK_SCRIPT_PLUGIN", L"ZKSCRIPT", L"ZKSCRIPT", ACRX_CMD_MODAL, runScript);
    }
    return AcRx::kRetOK;
}
