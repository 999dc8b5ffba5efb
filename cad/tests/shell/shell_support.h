#pragma once
// The core module started and unloaded in the test's own process, with a
// drawing, an install root, a registry store and framework settings of the
// test's own.
#include <gtest/gtest.h>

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
  void Stop() {
    EXPECT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr));
    started = false;
  }
  PrivateRegistry registry;
  bool started = false;
};
