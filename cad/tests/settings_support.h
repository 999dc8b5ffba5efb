#pragma once
// A current drawing together with a settings tree of its own: the suite's
// configuration file lives in a temporary root, and the framework's drawing
// settings start empty and are put back afterwards.
#include <afx.h>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "JDwgSet.h"
#include "STDGlobeInfo.h"
#include "ent_support.h"

class SettingsDrawing : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    savedRoot = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath((root.path + "/").c_str());
    savedFrame = *FrameGlobeInfo();
    CFrameGlobeInfo fresh;
    *FrameGlobeInfo() = fresh;
  }
  void TearDown() override {
    *FrameGlobeInfo() = savedFrame;
    STDGlobeInfo()->SetRootPath(savedRoot);
    CurrentDrawing::TearDown();
  }
  // A value of section "FKEY_BASE_CFG" of the configuration file; an empty
  // one removes the key.
  void config(const wchar_t* key, const wchar_t* value) {
    CDataFile file(CJDwgSet::GetSettingFile());
    if (*value)
      file.SetData(L"FKEY_BASE_CFG", key, value);
    else
      file.delKeyParam(L"FKEY_BASE_CFG", key);
  }
  TempDir root;
  CString savedRoot;
  CFrameGlobeInfo savedFrame;
};
