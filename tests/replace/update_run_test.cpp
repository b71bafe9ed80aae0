#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "conversion_effects.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "host/entry_rules.h"
#include "host/frame.h"
#include "host_block.h"
#include "support/fault_sweep.h"
#include "support/file_snapshot.h"
#include "platform/posix_paths.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "tables.h"
#include "history_site.h"
#include "tools/installation_writer.h"
#include "tools/version_exe.h"
#include "xbase/table_calls.h"

namespace tabmend {
namespace {

using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

using testing::HostBlock;

Files Snapshot(const std::string& root) { return testing::SnapshotFiles(root); }

using testing::Differences;

// A sample installation written by the generator, and calls of the entry
// over it.
struct UpdateRun : testing::HistorySite {


  void Install(int before, bool exact = false) {
    xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
    std::string error;
    ASSERT_TRUE(tools::WriteCloneFolders(engine, history, Win("server\\"), &error)) << error;
    ASSERT_TRUE(tools::WriteDataTables(engine, history, Win("data\\"), before, 3, &error, exact))
        << error;
    xbase::code4initUndo(engine);
  }

  int Update(HostBlock& block) {
    context::Call call{os, state};
    return host::RunEntry(call, &block.params, host::UpdateDatabaseStructuresRules(&block.params));
  }

  // The last update from `start` on whose conversion this build lacks and
  // which replaces `table`: the sample installation has the table as after
  // it. 0 for none.
  static int Advanced(const std::string& table, int start) {
    int last = 0;
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      if (row.number >= start && row.tables[0] == table && !engine::IsBuilt(row) &&
          row.conversion != engine::Conversion::kNone) {
        last = row.number;
      }
    }
    return last;
  }

  // The structure each table must have after a successful run from `start`:
  // that of the clone of the last update this build ran on it.
  // The last update from `start` on that this build runs on `table`; 0 for none.
  static int LastBuilt(const std::string& table, int start) {
    int last = 0;
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      bool replaces = false;
      for (std::size_t i = 0; i < row.TableCount(); ++i) replaces = replaces || row.tables[i] == table;
      if (row.number >= start && row.number > Advanced(table, start) && replaces &&
          engine::IsBuilt(row) && row.kind != engine::Template::kIntroduction) {
        last = row.number;
      }
    }
    return last;
  }

  std::vector<std::string> Expected(const std::string& table, int start) {
    const int last = LastBuilt(table, start);
    const int advanced = Advanced(table, start);
    tools::TableShape shape = last       ? history.After(table, last)
                              : advanced ? history.After(table, advanced)
                                         : history.Before(table, start);
    std::vector<std::string> out;
    for (const xbase::FieldSpec& f : shape.fields) {
      int len = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : f.length;
      out.push_back(f.name + ":" + std::string(1, f.type) + ":" + std::to_string(len) + ":" +
                    std::to_string(f.decimals));
    }
    return out;
  }
};

TEST_F(UpdateRun, ReleaseTextsAndTheExecutable) {
  Install(10000);
  const Files data = Snapshot(tmp.at("data"));
  const std::string no_release = "Unable to determine (or invalid) QUILLON.EXE version number.";
#ifdef TABMEND_VERSION_EXES
  std::filesystem::copy_file(std::string(TABMEND_VERSION_EXES) + "/v3500.exe",
                             tmp.at("server/QUILLON.EXE"));
  const bool have_exe = true;
#else
  const bool have_exe = false;
#endif
  const struct {
    const char* version;
    int result;
    const char* error;
  } cases[] = {
      {nullptr, have_exe ? 0 : -1, have_exe ? "" : no_release.c_str()},
      {"", have_exe ? 0 : -1, have_exe ? "" : no_release.c_str()},
      {" \t ", have_exe ? 0 : -1, have_exe ? "" : no_release.c_str()},
      {"3.5.0.0", 0, ""},
      {" 3.4.0.0 ", 0, ""},
      {"3.5.0.1", -1, "Invalid QUILLON.EXE version number [3.5.0.1]."},
      {"2.59.0.100", -1, "Invalid QUILLON.EXE version number [2.59.0.100]."},
      {"abc", -1, no_release.c_str()},
      {"2.45.0", -1, no_release.c_str()},
      {"2.45.0.70000", -1, no_release.c_str()},
  };
  for (const auto& c : cases) {
    HostBlock block(c.version);
    EXPECT_EQ(Update(block), c.result) << (c.version ? c.version : "null");
    EXPECT_EQ(block.Error(), c.error) << (c.version ? c.version : "null");
    if (c.result == 0) {
      EXPECT_EQ(block.params.VariableCount, 0);
    }
    EXPECT_EQ(Differences(Snapshot(tmp.at("data")), data), std::vector<std::string>{})
        << "no table touched";
  }
  std::filesystem::remove(tmp.at("server/QUILLON.EXE"));
  HostBlock block(nullptr);
  EXPECT_EQ(Update(block), -1);
  EXPECT_EQ(block.Error(), no_release);
}

// With no release text, the file version of QUILLON.EXE decides.
TEST_F(UpdateRun, ReleaseFromTheExecutable) {
  Install(139);
  tmp.WriteFile("server/QUILLON.EXE", tools::VersionOnlyExe({3, 5, 0, 1}));
  HostBlock unlisted(nullptr);
  EXPECT_EQ(Update(unlisted), -1);
  EXPECT_EQ(unlisted.Error(), "Invalid QUILLON.EXE version number [3.5.0.1].");

  tmp.WriteFile("server/QUILLON.EXE", tools::VersionOnlyExe({1, 83, 0, 200}));
  HostBlock block("  ");
  ASSERT_EQ(Update(block), 0) << block.Error();
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  EXPECT_EQ(testing::Structure(engine, Win("data\\bcprov")), Expected("bcprov", 139));
  xbase::code4initUndo(engine);
}

// From each of these releases every built single-table update from its
// start number on replaces its table, keeping the records; a second run
// finds every table current and changes nothing.
TEST_F(UpdateRun, AppliesEveryUpdateFromTheRelease) {
  const struct {
    const char* release;
    int start;
  } releases[] = {{"1.65.0.100", 91}, {"1.83.0.200", 139}, {"2.45.0.300", 201}, {"3.1.0.0", 203}};
  for (const auto& r : releases) {
    std::filesystem::remove_all(tmp.at("data"));
    std::filesystem::remove_all(tmp.at("install"));
    std::filesystem::remove_all(tmp.at("server"));
    for (const char* dir : {"server", "install", "data"}) std::filesystem::create_directories(tmp.at(dir));
    Install(r.start);
    xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
    auto patients = testing::ReadTable(engine, Win("data\\patient"));
    std::erase_if(patients, [](const auto& rec) { return rec.count("*") != 0; });
    HostBlock block(r.release);
    ASSERT_EQ(Update(block), 0) << r.release << ": " << block.Error();

    for (const std::string& table : history.Tables()) {
      // Tables an update brings in are not there before it.
      if (!history.Exists(table, r.start)) continue;
      EXPECT_EQ(testing::Structure(engine, Win("data\\" + table)), Expected(table, r.start))
          << r.release << " " << table;
      // A replaced table has left its deleted record behind; a related
      // table that a conversion appends to gains records besides.
      const auto records = testing::ReadTable(engine, Win("data\\" + table));
      if (testing::ConversionAppendsTo(table) && LastBuilt(table, r.start)) {
        EXPECT_GE(records.size(), 3u) << r.release << " " << table;
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const auto& rec) { return rec.count("*") != 0; }),
                  0)
            << r.release << " " << table;
      } else {
        EXPECT_EQ(records.size(), LastBuilt(table, r.start) ? 3u : 4u)
            << r.release << " " << table;
      }
    }
    // However wide PT_L_NAME became, every value came along.
    auto updated = testing::ReadTable(engine, Win("data\\patient"));
    std::erase_if(updated, [](const auto& rec) { return rec.count("*") != 0; });
    ASSERT_EQ(updated.size(), patients.size());
    for (std::size_t i = 0; i < updated.size(); ++i) {
      for (const char* field : {"PT_L_NAME", "PT_NOTES", "PT_BALANCE", "PT_BIRTH"}) {
        EXPECT_EQ(updated[i].at(field), patients[i].at(field)) << r.release << " " << field;
      }
    }
    xbase::code4initUndo(engine);

    const Files after = Snapshot(tmp.at("data"));
    HostBlock again(r.release);
    ASSERT_EQ(Update(again), 0) << again.Error();
    EXPECT_EQ(Differences(Snapshot(tmp.at("data")), after), std::vector<std::string>{})
        << r.release;
  }
}

// Optional tables that an installation does not have are left out, not
// reported: the run succeeds and they stay absent.
TEST_F(UpdateRun, MissingOptionalTablesAreSkipped) {
  Install(139);
  for (const char* table : {"bcelgrq", "bselgrq", "careason", "remitrem"}) {
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
      std::filesystem::remove(tmp.at(std::string("data/") + table + ext));
    }
  }
  HostBlock block("1.83.0.200");
  ASSERT_EQ(Update(block), 0) << block.Error();
  EXPECT_FALSE(std::filesystem::exists(tmp.at("data/bcelgrq.dbf")));
  EXPECT_FALSE(std::filesystem::exists(tmp.at("data/remitrem.dbf")));
  EXPECT_TRUE(std::filesystem::exists(tmp.at("data/taxonomy.dbf")));
}

// The updates whose conversion this build has run on their tables as the
// release left them: 0147 and 0163 carry their values across instead of
// stopping the run.
TEST_F(UpdateRun, UpdatesWithConversionsRunOnTheReleaseTables) {
  Install(139);
  HostBlock block("1.83.0.200");
  ASSERT_EQ(Update(block), 0) << block.Error();
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  EXPECT_EQ(testing::Structure(engine, Win("data\\bcprov")), Expected("bcprov", 139));
  const auto submitters = testing::ReadTable(engine, Win("data\\submit"));
  ASSERT_FALSE(submitters.empty());
  for (const auto& rec : submitters) {
    EXPECT_EQ(rec.at("S_ANSIVER"), "004010A1");
    EXPECT_EQ(rec.at("S_ANSIVDN"), rec.at("S_TYPE") == "1" ? "004010A1" : "");
    EXPECT_EQ(rec.at("S_OUTPUT"), "A");
  }
  xbase::code4initUndo(engine);
}

// A whole run from a release before the patient, provider and submitter
// conversions: each live patient ends with the code of the first live old
// patient of its control number, and keeps it through the later updates of
// its table; every submitter has the versions.
TEST_F(UpdateRun, ConvertedValuesSurviveTheWholeRun) {
  Install(91);
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  const auto old_patients = testing::ReadTable(engine, Win("data\\patient"));
  std::map<std::string, std::string> code_of;  // first live record of each number
  for (const auto& rec : old_patients) {
    if (rec.count("*") == 0) code_of.emplace(rec.at("PT_PCN"), rec.at("PT_MSA"));
  }
  ASSERT_FALSE(code_of.empty());
  HostBlock block("1.65.0.100");
  ASSERT_EQ(Update(block), 0) << block.Error();

  const auto patients = testing::ReadTable(engine, Win("data\\patient"));
  ASSERT_EQ(patients.size(), code_of.size());
  bool any_code = false;
  for (const auto& rec : patients) {
    EXPECT_EQ(rec.count("PT_MSA"), 0u);
    EXPECT_EQ(rec.at("PT_CBSA"), code_of.at(rec.at("PT_PCN"))) << rec.at("PT_PCN");
    any_code = any_code || !rec.at("PT_CBSA").empty();
  }
  EXPECT_TRUE(any_code);
  for (const auto& rec : testing::ReadTable(engine, Win("data\\submit"))) {
    EXPECT_EQ(rec.at("S_ANSIV276"), "004010A1");
  }
  xbase::code4initUndo(engine);
}

// A clone table without its index makes 0195 fail after many updates have
// replaced their tables: the run puts every one of them back.
TEST_F(UpdateRun, LaterFailureRollsBackTheWholeRun) {
  Install(139);
  std::filesystem::remove(tmp.at("server/update/clone/updt0068/bcelgrq.mdx"));
  const Files before = Snapshot(tmp.at("data"));
  HostBlock block("1.83.0.200");
  EXPECT_EQ(Update(block), -1);
  EXPECT_EQ(block.Error(), "Update0195- Unable to copy clone table files.");
  EXPECT_EQ(Differences(Snapshot(tmp.at("data")), before), std::vector<std::string>{});

  // Mended, the next run goes through; the first run's "original\" copies
  // do not come back.
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  std::string error;
  ASSERT_TRUE(tools::WriteTable(engine, history.After("bcelgrq", 195),
                                Win("server\\update\\clone\\updt0068\\bcelgrq"), 0, &error));
  HostBlock second("1.83.0.200");
  ASSERT_EQ(Update(second), 0) << second.Error();
  EXPECT_EQ(testing::Structure(engine, Win("data\\bcelgrq")), Expected("bcelgrq", 139));
  xbase::code4initUndo(engine);
}

// A run cut off after Update0203 removed the live bcpoc and before it put
// the new one in: the backup is the only copy left, and the next run must
// keep it where the README's recovery steps expect it.
TEST_F(UpdateRun, InterruptedRunKeepsTheBackup) {
  Install(203);
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::filesystem::create_directories(tmp.at("install/update/backup"));
    std::filesystem::rename(tmp.at(std::string("data/bcpoc") + ext),
                            tmp.at(std::string("install/update/backup/bcpoc") + ext));
  }
  const Files backup = Snapshot(tmp.at("install/update/backup"));
  HostBlock block("3.1.0.0");
  EXPECT_EQ(Update(block), -1);
  EXPECT_EQ(block.Error(), "Update0203- Unable to backup table files prior to update.");
  EXPECT_EQ(Differences(Snapshot(tmp.at("install/update/backup")), backup),
            std::vector<std::string>{});

  // Put back by hand as the README says, the next run goes through.
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::filesystem::copy_file(tmp.at(std::string("install/update/backup/bcpoc") + ext),
                               tmp.at(std::string("data/bcpoc") + ext));
  }
  HostBlock again("3.1.0.0");
  EXPECT_EQ(Update(again), 0) << again.Error();
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  EXPECT_EQ(testing::Structure(engine, Win("data\\bcpoc")), Expected("bcpoc", 203));
  EXPECT_EQ(testing::ReadTable(engine, Win("data\\bcpoc")).size(), 3u);
  xbase::code4initUndo(engine);
}

// An installation whose every table, in the data directory and in its
// archive folders, already has the newest structure: a run from the first
// update asks all 88 and changes nothing.
TEST_F(UpdateRun, NewestStructuresPassEveryUpdate) {
  Install(10000);
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  std::string error;
  ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, Win("data\\"), 10000, 2, 2, &error))
      << error;
  xbase::code4initUndo(engine);
  const Files before = Snapshot(tmp.at("data"));
  const Files install = Snapshot(tmp.at("install"));
  HostBlock block("1.65.0.100");
  ASSERT_EQ(Update(block), 0) << block.Error();
  EXPECT_EQ(Differences(Snapshot(tmp.at("data")), before), std::vector<std::string>{});
  EXPECT_EQ(Differences(Snapshot(tmp.at("install")), install), std::vector<std::string>{});
}

// A run over the data directory and claim archive folders of both roots
// replaces every claim table wherever it is, keeping its records; a second
// run changes nothing. A failure in the last claim update puts every folder
// back as it was.
TEST_F(UpdateRun, ClaimUpdatesOverArchiveFolders) {
  constexpr int kStart = 177;
  const char* release = "2.16.0.100";
  Install(kStart);
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  std::string error;
  ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, Win("data\\"), kStart, 2, 3, &error))
      << error;
  const Files before = Snapshot(tmp.at("data"));

  fs::rename(tmp.at("server/update/clone/updt0071/bsclaim.mdx"), tmp.at("bsclaim.mdx"));
  HostBlock failing(release);
  EXPECT_EQ(Update(failing), -1);
  EXPECT_EQ(failing.Error(), "Update0201- Unable to copy clone table files.");
  EXPECT_EQ(Differences(Snapshot(tmp.at("data")), before), std::vector<std::string>{});
  fs::rename(tmp.at("bsclaim.mdx"), tmp.at("server/update/clone/updt0071/bsclaim.mdx"));

  HostBlock block(release);
  ASSERT_EQ(Update(block), 0) << block.Error();
  int replaced = 0;
  for (const char* folder : {"", "archub92\\2001\\", "archub92\\2002\\", "arch1500\\2001\\",
                             "arch1500\\2002\\"}) {
    const std::string family = std::string(folder).rfind("archub92", 0) == 0   ? "bc"
                               : std::string(folder).rfind("arch1500", 0) == 0 ? "bs"
                                                                               : "";
    for (const std::string& table : history.Tables()) {
      if (!history.Exists(table, kStart) || table.rfind(family, 0) != 0) continue;
      const std::string path = Win("data\\") + folder + table;
      if (!fs::exists(platform::NativePath(path + ".dbf"))) continue;
      EXPECT_EQ(testing::Structure(engine, path), Expected(table, kStart)) << folder << table;
      const bool built = LastBuilt(table, kStart) != 0;
      replaced += built && *folder != '\0';
      EXPECT_EQ(testing::ReadTable(engine, path).size(), built ? 3u : 4u) << folder << table;
    }
  }
  EXPECT_GT(replaced, 4) << "archive tables replaced";
  xbase::code4initUndo(engine);

  const Files after = Snapshot(tmp.at("data"));
  HostBlock again(release);
  ASSERT_EQ(Update(again), 0) << again.Error();
  EXPECT_EQ(Differences(Snapshot(tmp.at("data")), after), std::vector<std::string>{});
}

// Every file operation of Update0203 made to fail in turn, one per run.
TEST_F(UpdateRun, EachFileOperationOfOneUpdateFailingInTurn) {
  using testing::Op;
  Install(203);
  const Files before = Snapshot(tmp.at("data"));
  const Files install = Snapshot(tmp.at("install"));
  const int failed = testing::SweepFaults(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kTruncate, Op::kCopy, Op::kRemoveFile, Op::kRename,
       Op::kCreateDir, Op::kGetAttributes},
      [&](testing::FaultRun& run) {
        // Back to the installation as it was before the update.
        std::filesystem::remove_all(tmp.at("data"));
        std::filesystem::remove_all(tmp.at("install"));
        for (const auto& [name, bytes] : before) tmp.WriteFile("data/" + name, bytes);
        std::filesystem::create_directories(tmp.at("install"));
        for (const auto& [name, bytes] : install) tmp.WriteFile("install/" + name, bytes);
        run.Arm(os, Snapshot(tmp.at("data")));
        HostBlock block("3.1.0.0");
        const int result = Update(block);
        run.Finish(result == 0, block.Error(), Snapshot(tmp.at("data")));
        if (run.clean()) {
          EXPECT_NE(Snapshot(tmp.at("data")), before);
        } else if (result != 0) {
          EXPECT_EQ(block.Error().rfind("Update0203- ", 0) == 0 ||
                        block.Error() == "Unable to locate (or create) critical directories.",
                    true)
              << run.where();
        }
      });
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace tabmend
