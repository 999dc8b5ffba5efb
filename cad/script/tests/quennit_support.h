#pragma once
// Helpers of the script plug-in's tests: the module started and unloaded
// in-process through its entry, under a settings tree of its own.
#include <afxwin.h>  // the window layer before the ADS names
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcJScript3D.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"
#include "custom_support.h"
#include "named_function_support.h"

inline std::vector<std::wstring> Answers() { return NamedAnswers(); }
inline bool Call(const wchar_t* name, std::vector<const wchar_t*> params = {}) { return CallNamed(name, params); }

// The script entity's class as Pravik registers it.
inline void registerScriptEntity() {
  registerPlanClasses();
  AcDbJScript3D::rxInit();
  registerService(ACDBJSCRIPT3D_DBXSERVICE);
  acrxBuildClassHierarchy();
}

// A current drawing, a settings root of its own and the module started.
class QuennitStarted : public CurrentDrawing {
 protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    savedRoot = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root.path.c_str()) + L"/");
    registerScriptEntity();
    acrxEntryPoint(AcRx::kInitAppMsg, this);
  }
  void TearDown() override {
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    STDGlobeInfo()->SetRootPath(savedRoot);
    CurrentDrawing::TearDown();
  }
  TempDir root;
  CString savedRoot;
};
