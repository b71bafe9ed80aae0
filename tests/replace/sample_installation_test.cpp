// The sample installation writer: claim archive folders of the right family
// in the data tables' structure, and records that belong together by claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "host/entry_rules.h"
#include "context/archive_folders.h"
#include "history_fixture.h"
#include "tables.h"
#include "tools/installation_writer.h"
#include "tools/sample_values.h"

namespace tabmend {
namespace {

struct SampleInstallation : testing::HistoryFixture {
  std::set<std::string> Files(const std::string& relative) const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(in.At(relative))) {
      out.insert(e.path().filename().string());
    }
    return out;
  }
};

// Before 0113 the professional claims have no identifier and name tables
// yet; the institutional ones have theirs since 0106.
TEST_F(SampleInstallation, ArchiveFoldersHoldTheirFamilysClaimTables) {
  const std::string& data = in.state.dirs.DataDir;
  std::string error;
  ASSERT_TRUE(tools::WriteDataTables(engine, history, data, 110, 4, &error)) << error;
  ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, data, 110, 2, 3, &error)) << error;

  std::vector<std::string> folders = context::ArchiveFolders(in.os, data);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{data + "arch1500\\2001\\", data + "arch1500\\2002\\",
                                               data + "archub92\\2001\\", data + "archub92\\2002\\"}));
  const struct {
    const char* folder;
    std::set<std::string> tables;
  } expected[] = {
      {"archub92/2001", {"bcccodes", "bcclaim", "bccpayer", "bclines", "bclinesc", "bcrecid",
                         "bcrecnm", "bcrspns"}},
      {"arch1500/2002", {"bsattach", "bsattchd", "bsclaim", "bscob", "bscpayer", "bscpymnt",
                         "bslines", "bslinesa", "bslinesc", "bsrecrn", "bsrspns"}},
  };
  for (const auto& e : expected) {
    std::set<std::string> tables;
    for (const std::string& file : Files("data/" + std::string(e.folder))) {
      if (file.ends_with(".dbf")) tables.insert(file.substr(0, file.size() - 4));
      if (!file.ends_with(".dbt")) continue;
      EXPECT_TRUE(history.Before(file.substr(0, file.size() - 4), 110).HasMemo()) << file;
    }
    EXPECT_EQ(tables, e.tables) << e.folder;
    for (const std::string& table : e.tables) {
      const std::string archived = in.win(in.At("data/" + std::string(e.folder))) + table;
      EXPECT_EQ(testing::Structure(engine, archived), testing::Structure(engine, data + table))
          << e.folder << " " << table;
      EXPECT_EQ(testing::ReadTable(engine, archived).size(), 4u) << e.folder << " " << table;
      EXPECT_TRUE(in.Has("data/" + std::string(e.folder) + "/" + table + ".mdx"));
    }
  }
}

// A claim's related records carry its number: a seek with the claim's key
// finds its two lines, and claim numbers take their ten places or fewer.
TEST_F(SampleInstallation, RelatedRecordsFoundByTheirClaimsKey) {
  const std::string& data = in.state.dirs.DataDir;
  std::string error;
  ASSERT_TRUE(tools::WriteDataTables(engine, history, data, 200, 6, &error)) << error;

  const auto claims = testing::ReadTable(engine, data + "bsclaim");
  ASSERT_EQ(claims.size(), 7u);
  std::set<std::size_t> lengths;
  for (const auto& c : claims) lengths.insert(c.at("CLAIM").size());
  EXPECT_TRUE(lengths.count(10) && lengths.size() > 1) << "long and short claim numbers";

  xbase::Table* lines = xbase::d4open(engine, data + "bslines.dbf");
  xbase::Index* index = xbase::i4open(lines, data + "bslines.mdx");
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(xbase::d4tagSelectP(lines, xbase::i4tag(index, "L_CLAIM")), 0);
  // Seven line records: two for each of the first three claims, the
  // deleted seventh for the fourth.
  for (std::size_t k = 0; k < claims.size(); ++k) {
    const std::string key = std::string(10 - claims[k].at("CLAIM").size(), ' ') + claims[k].at("CLAIM");
    int found = 0;
    for (int r = xbase::d4seek(lines, key); r == 0; r = xbase::d4seekNext(lines, key)) ++found;
    EXPECT_EQ(found, k < 3 ? 2 : k == 3 ? 1 : 0) << key;
  }
  xbase::i4close(index);
  xbase::d4close(lines);
  xbase::code4errorCode(engine, 0);
}

// A whole sample installation, archives included, goes through the reindex
// entry, which finds the archive folders by the shared search; a missing
// archive index is reported with the folder's name.
TEST_F(SampleInstallation, ReindexEntryRunsOverItsArchives) {
  const context::DirectorySet dirs = in.state.dirs;
  std::string error;
  ASSERT_TRUE(tools::WriteDataTables(engine, history, dirs.DataDir, 139, 5, &error)) << error;
  ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, dirs.DataDir, 139, 2, 5, &error)) << error;
  ASSERT_TRUE(tools::WriteConfigFile(in.os, history, dirs.InstallDir, 139, &error)) << error;
  xbase::code4initUndo(engine);
  engine = in.state.EngineHandle = nullptr;

  EXPECT_EQ(in.Run(host::ReindexAllDatabaseFilesRules()), 0) << in.state.ErrorText;
  std::filesystem::remove(in.At("data/arch1500/2002/bsclaim.mdx"));
  EXPECT_EQ(in.Run(host::ReindexAllDatabaseFilesRules()), -1);
  EXPECT_EQ(in.state.ErrorText.rfind("Unable to locate claim archive index file: " + dirs.DataDir +
                                         "arch1500\\2002\\bsclaim.MDX",
                                     0),
            0u)
      << in.state.ErrorText;
}

}  // namespace
}  // namespace tabmend
