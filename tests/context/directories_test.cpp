/*
 * Tests how stored server, install and data directories become a full set of folder paths, and how
 * missing folders are made. The set is tested through the fixture: a test plants the values in
 * `os`, calls Run, then reads `dirs` or looks at the disk under `tmp`. Plain tests cover the two
 * path helpers on their own.
 */
#include "context/directories.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::context {
namespace {

using testing::Op;
using testing::TempDir;
using testing::TestOs;

TEST(AddTrailingBackslash, Cases) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C:\\Q"), "C:\\Q\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\Q\\"), "C:\\Q\\");
  EXPECT_EQ(AddTrailingBackslash(" C:\\Q "), " C:\\Q \\");  // no trimming
}

class EstablishDirectoriesTest : public ::testing::Test {
 protected:
  // The data directory and its parent must exist beforehand, since a missing data or server
  // directory is a failure. A missing install folder would not be: the run creates it.
  void SetUp() override {
    tmp.MakeDir("srv/data");
    tmp.MakeDir("inst");
  }
  std::string W(const std::string& rel) const { return tmp.win() + rel; }
  bool Run() { return EstablishDirectories(os, dirs); }

  TempDir tmp;
  TestOs os;
  DirectorySet dirs;
};

TEST_F(EstablishDirectoriesTest, ServerDerivedFromDataWithOrWithoutBackslash) {
  for (const std::string& data : {W("srv\\data"), W("srv\\data\\")}) {
    // With an empty server value, the parent of the data directory becomes the server. Both
    // `srv\data` and `srv\data\` must give `srv\`, so the trailing backslash may not count as a
    // level of its own.
    os.SetDirectories("", W("inst"), data);
    ASSERT_TRUE(Run()) << data;
    EXPECT_EQ(dirs.DataDir, W("srv\\data\\"));
    EXPECT_EQ(dirs.ServerDir, W("srv\\"));
    EXPECT_EQ(dirs.InstallDir, W("inst\\"));
    EXPECT_EQ(dirs.PrivateDir, W("inst\\private\\"));
    EXPECT_EQ(dirs.UpdateDir, W("inst\\update\\"));
    EXPECT_EQ(dirs.BackupDir, W("inst\\update\\backup\\"));
  }
}

TEST_F(EstablishDirectoriesTest, ServerUsedAsStoredEvenWhenNotTheParent) {
  tmp.MakeDir("elsewhere");
  os.SetDirectories(W("elsewhere"), W("inst"), W("srv\\data"));
  ASSERT_TRUE(Run());
  EXPECT_EQ(dirs.ServerDir, W("elsewhere\\"));
}

TEST_F(EstablishDirectoriesTest, CreatesTheWorkingFoldersAndAMissingInstallFolder) {
  os.SetDirectories("", W("new\\inst"), W("srv\\data"));
  ASSERT_TRUE(Run());
  EXPECT_TRUE(std::filesystem::is_directory(tmp.at("new/inst/private")));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.at("new/inst/update/backup")));
  EXPECT_FALSE(std::filesystem::exists(tmp.at("srv/data/private")));  // nothing else is created
}

TEST_F(EstablishDirectoriesTest, Failures) {
  struct Case {
    const char* what;
    std::string server, install, data;
  };
  const Case cases[] = {
      {"no values", "", "", ""},
      {"no install directory", "", "", W("srv\\data")},
      {"no data directory", "", W("inst"), ""},
      {"data without a backslash", "", W("inst"), "DATA"},
      {"data directory missing", "", W("inst"), W("srv\\nodata")},
      {"server directory missing", W("noserver"), W("inst"), W("srv\\data")},
      {"install folder cannot be made", "", W("inst\\file.txt\\x"), W("srv\\data")},
  };
  // The last row needs this plain file: `x` cannot be made below something that is not a folder,
  // although `inst` itself exists.
  tmp.WriteFile("inst/file.txt", "not a folder");
  for (const Case& c : cases) {
    os.SetDirectories(c.server, c.install, c.data);
    EXPECT_FALSE(Run()) << c.what;
  }
}

TEST_F(EstablishDirectoriesTest, ValuesOfOtherTypesAndRegistryFaultsAreFailures) {
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n";
  const std::string inst = "\"InstallDirectory\"=\"" + tmp.path() + "/inst\"\n";
  // The install value is good in both registry texts, so the type of the data value alone decides:
  // a number is refused even though the value is there.
  os.SetRegistry("REGEDIT4\n" + key + inst + "\"DataDirectory\"=dword:00000001\n");
  EXPECT_FALSE(Run());
  // An expandable string is text, taken as stored.
  os.SetRegistry("REGEDIT4\n" + key + inst + "\"DataDirectory\"=hex(2):" +
                 [&] {
                   std::string hex;
                   const std::string data = tmp.path() + "/srv/data";
                   for (unsigned char c : data) {
                     char b[4];
                     std::snprintf(b, sizeof b, "%02x,", c);
                     hex += b;
                   }
                   // Ends the list with the string's NUL byte; the comma before it comes from the
                   // loop's last byte.
                   return hex + "00";
                 }() + "\n");
  EXPECT_TRUE(Run());
  os.FailNth(Op::kRegistryReadText, 2);
  EXPECT_FALSE(Run());
  os.FailNth(Op::kRegistryCreateKey, 1);
  EXPECT_FALSE(Run());
}

TEST(MakeDirectoryPath, CreatesMissingParentsInOrderAndStopsAtTheFirstFailure) {
  TempDir tmp;
  TestOs os;
  EXPECT_TRUE(MakeDirectoryPath(os, tmp.win() + "a\\b\\c\\"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.at("a/b/c")));
  // One call each for `a`, `b` and `c`; the trailing backslash adds no fourth.
  EXPECT_EQ(os.Calls(Op::kCreateDir), 3);

  // Arming a fault also restarts the count: the 3 above is followed by 1 below.
  os.FailNth(Op::kCreateDir, 1);
  EXPECT_FALSE(MakeDirectoryPath(os, tmp.win() + "x\\y"));
  EXPECT_EQ(os.Calls(Op::kCreateDir), 1);  // the child is not attempted
  EXPECT_FALSE(std::filesystem::exists(tmp.at("x")));

  EXPECT_TRUE(MakeDirectoryPath(os, "C:"));  // too short to create: true
  EXPECT_TRUE(MakeDirectoryPath(os, ""));
}

}  // namespace
}  // namespace tabmend::context
