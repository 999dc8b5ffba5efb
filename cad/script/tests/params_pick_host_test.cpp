// The parameter grid's pick button in the host with the script plug-in's
// CAD-input functions: the point typed at the prompt lands in the variable,
// Escape leaves it as it was.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>

#include "host_install.h"

namespace params_pick_host_test {

std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

TEST(ParamsPickInTheHost, ThePointTypedAtThePromptLandsInTheVariable) {
  PrivateInstall install(ZK_QUENNIT_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string pravik = install.program(BaseName(ZK_PRAVIK_MODULE));
  const std::string quennit = install.program(BaseName(ZK_QUENNIT_MODULE));
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + pravik + "\n" + "ARXLOAD " + quennit + "\n" + "ARXLOAD " +
                                              ZK_PARAMS_PLUGIN + "\n" + "ZKPARAMPICK\n1.5,2,3\n" + "ZKPARAMPICK\nESC\n",
                                          {install.work.file("out.dxf")}, status);
  EXPECT_NE(std::string::npos, out.find("请输入插入点:")) << out;
  EXPECT_NE(std::string::npos, out.find("[point 1 1.5,2,3]")) << out;
  EXPECT_NE(std::string::npos, out.find("[point 0 0,0,0]")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unknown command")) << out;
}

}  // namespace params_pick_host_test
