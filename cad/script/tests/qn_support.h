#pragma once
// A drawing with a settings tree and the script prelude of its own, the
// script entity's classes registered, and scripts built from sample text.
#include <STDGlobeInfo.h>
#include <zkwin.h>

#include "AcJScript3D.h"
#include "SampleScripts.h"
#include "custom_support.h"
#include "settings_support.h"
#include "source_dir.h"

class QnDrawing : public SettingsDrawing {
protected:
  void SetUp() override {
    SettingsDrawing::SetUp();
    registerPlanClasses();
    AcDbJScript3D::rxInit();
    registerService(ACDBJSCRIPT3D_DBXSERVICE);
    acrxBuildClassHierarchy();
    ASSERT_EQ(0, system(("mkdir -p '" + root.file("Support/Script") + "'").c_str()));
    const std::string prelude = readText(zkTestSourceDir() + "/framework/script/prelude/script.cxx");
    ASSERT_FALSE(prelude.empty());
    writeText(root.file("Support/Script/script.cxx"), prelude);
  }
  // A script from sample text (see SampleScripts.h).
  static JScript scriptFrom(const std::string& utf8) {
    JScript s;
    CString error;
    EXPECT_EQ(1, BuildSampleScript(CString(ZkFromUtf8(utf8).c_str()), s, error)) << ZkToUtf8((LPCWSTR)error);
    return s;
  }
  static JScript sample(const char* name) {
    return scriptFrom(readText(zkTestSourceDir() + "/framework/script/samples/" + name));
  }
  static std::string u8(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }
  // The entities of model space that still open (not erased).
  std::vector<AcDbObjectId> live() {
    std::vector<AcDbObjectId> r;
    for (AcDbObjectId id : modelIds(db)) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) {
        r.push_back(id);
        e->close();
      }
    }
    return r;
  }
  // The host's command line given the typed lines; what it said.
  static std::wstring run(std::vector<std::wstring> typed) {
    std::wstring log;
    TypedInput in(typed, &log);
    acedRunInput();
    return log;
  }
};
