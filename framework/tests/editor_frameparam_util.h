#pragma once
// The parameter frame tests' fixture: a staged install tree with the
// interpreter's prelude, private registry store, runtime and temporary
// folders, a frame kept in a watched pointer, scripts written in one line,
// and a fake CAD program registered as running that records the commands
// it is sent.
#include <gtest/gtest.h>

#include <afxdisp.h>
#include <afxwin.h>
#include <oleauto.h>
#include <stdlib.h>
#include <wndzk.h>
#include <zkwin.h>

#include <memory>
#include <string>
#include <vector>

#include "DataFile.h"
#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "JScript.h"
#include "editor_params_util.h"
#include "scoped_env.h"
#include "script_frame_test_util.h"

namespace editor_frameparam_util {

const wchar_t kAcadClsid[] = L"{7A31C2D4-5B6E-4F80-9A1B-2C3D4E5F6071}";

// The commands a fake CAD program was sent.
struct AcadLog {
  std::vector<CString> commands;
};

// Application, documents and document of the fake: only what sending a
// command asks (one drawing open, no document window).
class FakeAcadObject : public ZkDispatchObject {
 public:
  enum Kind { kApp, kDocs, kDoc };
  FakeAcadObject(AcadLog* log, Kind kind) : m_log(log), m_kind(kind) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result) VariantInit(result);
    const VARIANT* arg = params && params->cArgs ? &params->rgvarg[params->cArgs - 1] : nullptr;
    switch (m_kind * 1000 + (id & 0xFFF)) {
      case kApp * 1000 + 5:
        return Object(result, kDoc);
      case kApp * 1000 + 32:
        return Object(result, kDocs);
      case kDocs * 1000 + 2:
        if (result) {
          result->vt = VT_I4;
          result->lVal = 1;
        }
        return S_OK;
      case kDoc * 1000 + 63:
        if (arg && arg->vt == VT_BSTR) m_log->commands.push_back(CString(arg->bstrVal));
        return S_OK;
      case kDoc * 1000 + 64:
        if (result) {
          result->vt = VT_I4;
          result->lVal = 0;
        }
        return S_OK;
    }
    return S_OK;
  }

 private:
  HRESULT Object(VARIANT* result, Kind kind) {
    if (!result) return S_OK;
    result->vt = VT_DISPATCH;
    result->pdispVal = new FakeAcadObject(m_log, kind);
    return S_OK;
  }
  AcadLog* m_log;
  Kind m_kind;
};

class FrameParamTest : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    PreludeTree::SetUp();
    UsePrivateUserFolders();
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    ZkPumpMessages();
    if (cookie) {
      RevokeActiveObject(cookie, nullptr);
      CoUninitialize();
    }
    PreludeTree::TearDown();
  }
  // A fake CAD program that is running already.
  void RunAcad() {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kAcadClsid), sizeof kAcadClsid);
    RegCloseKey(k);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CLSID id;
    CLSIDFromString(kAcadClsid, &id);
    IDispatch* app = new FakeAcadObject(&acad, FakeAcadObject::kApp);
    ASSERT_EQ(S_OK, RegisterActiveObject(app, id, ACTIVEOBJECT_STRONG, &cookie));
    app->Release();
  }
  CString W(const std::string& rel) { return CString(Native(rel).c_str()); }
  // Saves the script at rel; its path.
  CString Save(JScript script, const std::string& rel) {
    const CString path = W(rel);
    EXPECT_EQ(1, script.SaveFile(path, 0));
    return path;
  }
  CString Title() {
    CString t;
    frame->GetWindowText(t);
    return t;
  }
  CDlgScriptParam* Dlg() { return frame ? frame->GetDialog() : nullptr; }
  void Key(UINT vk) {
    MSG msg{};
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    frame->PreTranslateMessage(&msg);
  }
  CDataFile Sett() { return CDataFile(FrameGlobeInfo()->GetSettFile()); }
  CString SettText(const wchar_t* key) { return Sett().GetData(L"FrameParam", key, CString(L"<none>")); }

  static JAction Act(const wchar_t* name, int kind, std::initializer_list<const wchar_t*> code = {}) {
    JAction a = Action(code);
    a.m_sName = name;
    a.m_nKind = kind;
    return a;
  }
  // A drawing script: one line of length n.
  static JScript Lines() {
    JScript s;
    s.m_aVariable.Add(Number(L"n", 10));
    s.m_aAction.Add(Act(L"绘制", 0, {L"line(point(0, 0), point(n, 0));"}));
    s.m_nCurAct = 0;
    return s;
  }

  CFrameParam* frame = nullptr;
  AcadLog acad;
  DWORD cookie = 0;
};

}  // namespace editor_frameparam_util
