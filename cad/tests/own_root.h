#pragma once
// For a test program on the staged libraries: the base library's install
// root (the build's staged tree, which every test program shares) is copied
// into the program's own temporary folder and made the root for the whole
// run, so that the settings the suite writes and the folders it makes stay
// there. Defining one object of OwnInstallRoot in the program does it.
#include <afx.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../script/tests/host_install.h"
#include "STDGlobeInfo.h"

// The base library's install root as a path of this system, with its
// separator.
inline std::string InstallRootPath() {
  const CString saved = STDGlobeInfo()->m_sRootPath;
  std::string root;
  for (int i = 0; i < saved.GetLength(); i++) root += saved[i] == L'\\' ? '/' : static_cast<char>(saved[i]);
  return root;
}

class OwnInstallRoot : public ::testing::Environment {
 public:
  OwnInstallRoot() { ::testing::AddGlobalTestEnvironment(this); }
  void SetUp() override {
    saved = STDGlobeInfo()->m_sRootPath;
    // PrivateInstall copies the tree holding the module's folder.
    install.reset(new PrivateInstall(InstallRootPath() + "Sys17x64/libBasalune.so"));
    ASSERT_TRUE(install->ok);
    STDGlobeInfo()->SetRootPath(CString(install->root().c_str()));
  }
  void TearDown() override {
    STDGlobeInfo()->SetRootPath(saved);
    install.reset();
  }

 private:
  std::unique_ptr<PrivateInstall> install;
  CString saved;
};
