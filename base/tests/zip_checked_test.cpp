// Members unpacked into files as they inflate, checked against their headers:
// a member that disagrees with its stated size or CRC, or that cannot be
// inflated, leaves no file behind.
#include <gtest/gtest.h>

#include <ZipUtil.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_folder.h"
#include "zip_forge.h"

namespace {

// Forged archives are unpacked one member at a time and the resulting file is compared with the
// forged data. The first test tables headers that agree or disagree with the contents, paired with
// the result code expected, and checks that a failure leaves no output. The second keeps one
// handle open and jumps between members by index.
TEST(ZipUnpackChecked, MembersMustMatchTheirHeadersOrLeaveNothing) {
  const ZkTestFolder folder("zk-zip-checked-");
  ASSERT_FALSE(folder.path().empty());
  const std::string big(300000, 'z');
  const struct {
    const char* what;
    // Filled by position, with -1 holding a place where a later field is the one forged; 300 << 20
    // states 314,572,800 bytes for a member holding four.
    ZkForgedMember member;
    ZRESULT result;
  } cases[] = {
      {"stored, as stated", {"a", "plain text"}, ZR_OK},
      {"deflated, as stated", {"a", big, true}, ZR_OK},
      {"empty", {"a", ""}, ZR_OK},
      {"stating more than it holds", {"a", "tiny", false, 300 << 20}, ZR_CORRUPT},
      {"inflating past its stated size", {"a", big, true, 1000}, ZR_CORRUPT},
      {"ending short of its stated size", {"a", "abc", true, 100}, ZR_CORRUPT},
      {"another CRC, deflated", {"a", big, true, -1, 1}, ZR_CORRUPT},
      {"another CRC, stored", {"a", "text", false, -1, 1}, ZR_CORRUPT},
      {"encrypted", {"a", "text", false, -1, 0, -1, 1}, ZR_ZMODE},
      {"another method", {"a", "text", false, -1, 0, 12}, ZR_ZMODE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = ZkForgeZip({c.member});
    const std::string file = folder.path() + "/pkg.zip";
    // The temporary stream closes at the end of this statement, so the archive is fully written
    // before it is opened.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << zip;
    HZIP hz = OpenZip(CString(file.c_str()), nullptr);
    ASSERT_NE(hz, nullptr);
    const std::string out = folder.path() + "/out";
    EXPECT_EQ(c.result, ZipUnpackChecked(hz, 0, CString(out.c_str())));
    CloseZip(hz);
    if (c.result == ZR_OK) {
      std::ifstream in(out, std::ios::binary);
      std::stringstream got;
      got << in.rdbuf();
      EXPECT_EQ(c.member.data, got.str());
    } else {
      EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Every case shares this path, so output left by a success would make the next failing case
    // find a file.
    std::filesystem::remove(out);
  }
}

// Members visited out of order are still the ones asked for.
TEST(ZipUnpackChecked, MembersComeInAnyOrder) {
  const ZkTestFolder folder("zk-zip-checked-");
  std::vector<ZkForgedMember> members;
  for (int i = 0; i < 5; i++) members.push_back({"m" + std::to_string(i), std::string(i + 1, char('a' + i)), i % 2 == 1});
  const std::string zip = ZkForgeZip(members);
  HZIP hz = OpenZip((void*)zip.data(), (unsigned)zip.size(), nullptr);
  ASSERT_NE(hz, nullptr);
  // Steps backwards (3 to 1, 4 to 0) and repeats 2.
  for (int i : {3, 1, 4, 0, 2, 2}) {
    // One path is reused: after member 4 writes "eeeee", member 0 must leave just "a", with no old
    // tail.
    const std::string out = folder.path() + "/m";
    ASSERT_EQ(ZR_OK, ZipUnpackChecked(hz, i, CString(out.c_str())));
    std::ifstream in(out, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(members[i].data, got.str()) << i;
    ZIPENTRY e;
    ASSERT_EQ(ZR_OK, GetZipItem(hz, i, &e));
    EXPECT_EQ(CString(members[i].name.c_str()), e.name);
  }
  CloseZip(hz);
}

}  // namespace
