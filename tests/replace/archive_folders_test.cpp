#include "replace/archive_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context/archive_folders.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::replace {
namespace {

std::vector<std::string> Names(const FolderList& list) {
  std::vector<std::string> out;
  for (const FolderEntry& e : list) {
    EXPECT_FALSE(e.needs_update) << e.name;
    out.push_back(e.name);
  }
  return out;
}

// Every archive folder of the installation, relative to the data directory.
std::vector<std::string> Relative(const std::vector<std::string>& folders, const std::string& data) {
  std::vector<std::string> out;
  for (const std::string& f : folders) {
    EXPECT_EQ(f.rfind(data, 0), 0u) << f;
    out.push_back(f.substr(data.size()));
  }
  return out;
}

// Every "archub92" folder must come before every "arch1500" one; within a
// root the order is the listing's, so each root's folders are sorted.
std::vector<std::string> ByRoot(std::vector<std::string> names) {
  auto ub92 = [](const std::string& n) { return n.rfind("archub92\\", 0) == 0; };
  EXPECT_TRUE(std::is_partitioned(names.begin(), names.end(), ub92));
  auto arch1500 = std::partition_point(names.begin(), names.end(), ub92);
  std::sort(names.begin(), arch1500);
  std::sort(arch1500, names.end());
  return names;
}

struct ArchiveFolders : ::testing::Test {
  testing::TempDir tmp;
  testing::TestOs os;
  std::string data = tmp.win();

  void Claims(const std::string& folder) const { tmp.WriteFile(folder + "/bcclaim.dbf", "table"); }
};

TEST_F(ArchiveFolders, NoArchiveRoots) {
  tmp.WriteFile("bcclaim.dbf", "table");
  FolderList list = {{"stale\\", true}};
  FindArchiveFolders(os, data, "bcclaim.dbf", &list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Names(ClaimFolderList(os, data, "bcclaim.dbf")), std::vector<std::string>{""});
  EXPECT_TRUE(Relative(context::ArchiveFolders(os, data), data).empty());
}

// Only direct sub-folders that hold the marker table are archive folders of
// an update; the listing of every archive folder leaves out only what is no
// folder, deeper levels and hidden entries.
TEST_F(ArchiveFolders, OnlyDirectSubFoldersWithTheMarker) {
  Claims("archub92/2004");
  Claims("archub92/Claims Archive 1999 with a rather long folder name beyond eight dot three");
  tmp.MakeDir("archub92/empty");                  // no marker
  tmp.WriteFile("archub92/lines/bclines.dbf", "table");  // another table only
  Claims("archub92/.hidden");                     // never listed
  tmp.WriteFile("archub92/bcclaim.dbf", "a plain file in the root");
  Claims("archub92/outer/inner");                 // two levels down
  Claims("arch1500/2005 Q1");
  tmp.WriteFile("arch1500/notes.txt", "x");

  FolderList list;
  FindArchiveFolders(os, data, "bcclaim.dbf", &list);
  EXPECT_EQ(ByRoot(Names(list)),
            (std::vector<std::string>{
                "archub92\\2004\\",
                "archub92\\Claims Archive 1999 with a rather long folder name beyond eight dot three\\",
                "arch1500\\2005 Q1\\"}));

  EXPECT_EQ(ByRoot(Relative(context::ArchiveFolders(os, data), data)),
            (std::vector<std::string>{
                "archub92\\2004\\",
                "archub92\\Claims Archive 1999 with a rather long folder name beyond eight dot three\\",
                "archub92\\empty\\", "archub92\\lines\\", "archub92\\outer\\",
                "arch1500\\2005 Q1\\"}));

  const FolderList update = ClaimFolderList(os, data, "bcclaim.dbf");
  ASSERT_EQ(update.size(), 4u);
  EXPECT_EQ(update[0].name, "");
  EXPECT_EQ(update[3].name, "arch1500\\2005 Q1\\");
}

// The marker decides per update: a folder that lacks it for one table may
// hold it for another, and its name matches without regard to case.
TEST_F(ArchiveFolders, MarkerChosenByTheUpdate) {
  Claims("archub92/a");
  tmp.WriteFile("archub92/b/BCLINES.DBF", "table");
  Claims("archub92/c");
  tmp.WriteFile("archub92/c/bclines.dbf", "table");
  FolderList list;
  FindArchiveFolders(os, data, "bclines.dbf", &list);
  std::vector<std::string> names = Names(list);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"archub92\\b\\", "archub92\\c\\"}));
}

// A root that cannot be listed adds nothing; the other root still counts.
TEST_F(ArchiveFolders, UnreadableRootIsSkipped) {
  Claims("archub92/2004");
  Claims("arch1500/2005");
  os.FailNth(testing::Op::kListDirectory, 1);
  FolderList list;
  FindArchiveFolders(os, data, "bcclaim.dbf", &list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"arch1500\\2005\\"});
}

}  // namespace
}  // namespace tabmend::replace
