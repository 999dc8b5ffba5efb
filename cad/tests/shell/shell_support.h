#pragma once
// The core module started and unloaded in the test's own process, with a
// drawing, an install root, a registry store and framework settings of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PravikEntry.h"
#include "opr_support.h"
#include "settings_support.h"

class ShellStarted : public SettingsDrawing {
protected:
  void TearDown() override {
    if (started) Stop();
    SettingsDrawing::TearDown();
  }
  void Start() {
    ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, nullptr));
    started = true;
  }
  // The suite's own tool-bar definitions and pictures, as the build stages
  // them, in the test's install root.
  void UseStagedMenus() {
    const std::string module = ZK_PRAVIK_MODULE;
    const std::string stage = module.substr(0, module.rfind('/', module.rfind('/') - 1));
    ASSERT_EQ(0, system(("mkdir -p '" + root.path + "/Support/Menu' && cp -r '" + stage + "/Support/Menu/.' '" +
                         root.path + "/Support/Menu/' && cp '" + stage + "/Acad.rx' '" + root.path + "/'")
                            .c_str()));
  }
  void Stop() {
    EXPECT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr));
    started = false;
  }
  PrivateRegistry registry;
  bool started = false;
};
