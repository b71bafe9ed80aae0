#include "replace/table_introduction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "support/crash_os.h"
#include "support/installation.h"

namespace tabmend::replace {
namespace {

using testing::Installation;
using testing::Op;
using Files = testing::FileSnapshot;
namespace fs = std::filesystem;

const engine::CatalogueRow& Row(int number) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number == number) return row;
  }
  throw std::logic_error("no such update");
}

// Claim folders that get bcrecid and bcrecnm from updt0040 in Update0106,
// with folders beside them that must stay out of it.
const char* const kClaimFolders[] = {"data/", "data/archub92/2001/", "data/arch1500/old one/"};

struct Fixture {
  Installation in;
  engine::AppliedFlags flags;
  UpdateContext context{in.call, in.prepared, {}};

  Fixture() {
    for (const char* table : {"bcrecid", "bcrecnm"}) {
      for (const char* ext : {".dbf", ".mdx"}) {
        in.Write(std::string("server/update/clone/updt0040/") + table + ext,
                 std::string("clone ") + table + ext);
      }
    }
    // The data directory lacks the marker: it is a claim folder all the same.
    in.Write("data/submit.dbf", "live submit");
    in.Write("data/archub92/2001/bcclaim.dbf", "claims 2001");
    in.Write("data/arch1500/old one/bcclaim.dbf", "claims old");
    in.Write("data/archub92/2002/bsclaim.dbf", "no marker");
    in.Write("data/archub92/.hidden/bcclaim.dbf", "hidden claims");
    in.Write("data/archub92/2001/deeper/bcclaim.dbf", "two levels down");
  }

  // Update0106 through the sequencer, as the catalogue wires it; `after` is
  // run behind it when given.
  bool Run(context::Call& call, const std::function<bool(bool&)>& after = {}) {
    UpdateContext on{call, in.prepared, {}};
    std::vector<engine::UpdateEntry> entries{engine::UpdateFor(Row(106), on)};
    if (after) entries.push_back({107, after, [] {}});
    return engine::RunUpdates(0, entries, flags, in.state.ErrorText);
  }
  bool Run() { return Run(in.call); }

  // What every claim folder holds after a clean run: the clone's files.
  Files Introduced() const {
    Files out = in.Snapshot("data");
    for (std::string folder : kClaimFolders) {
      folder = folder.substr(5);
      for (const char* name : {"bcrecid.dbf", "bcrecid.mdx", "bcrecnm.dbf", "bcrecnm.mdx"}) {
        out[folder + name] = std::string("clone ") + name;
      }
    }
    return out;
  }
};

// Names every table of a claim folder that is not either absent or whole
// with its index, and every staged file left anywhere in the data directory.
std::vector<std::string> Broken(const Installation& in) {
  std::vector<std::string> out;
  const Files data = in.Snapshot("data");
  for (const auto& [name, bytes] : data) {
    if (name.find('~') != std::string::npos) out.push_back("staged " + name);
  }
  for (std::string folder : kClaimFolders) {
    folder = folder.substr(5);
    for (const std::string table : {"bcrecid", "bcrecnm"}) {
      const auto dbf = data.find(folder + table + ".dbf");
      const auto mdx = data.find(folder + table + ".mdx");
      if (dbf == data.end()) continue;
      if (dbf->second != "clone " + table + ".dbf") out.push_back("cut " + dbf->first);
      if (mdx == data.end() || mdx->second != "clone " + table + ".mdx") {
        out.push_back("no whole index beside " + dbf->first);
      }
    }
  }
  return out;
}

TEST(TableIntroduction, BringsTheTablesIntoEveryClaimFolderOnce) {
  Fixture f;
  const Files expected = f.Introduced();
  ASSERT_TRUE(f.Run()) << f.in.state.ErrorText;
  EXPECT_EQ(f.in.state.ErrorText, "");
  EXPECT_FALSE(f.flags.IsSet(106));
  EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), expected), std::vector<std::string>{})
      << "no marker, hidden and deeper folders are left out";
  EXPECT_FALSE(fs::exists(f.in.At("install/update/backup/bcrecid.dbf"))) << "nothing is backed up";

  const Files root = f.in.Snapshot("");
  ASSERT_TRUE(f.Run());
  EXPECT_EQ(testing::Differences(f.in.Snapshot(""), root), std::vector<std::string>{});
}

// A table whose .dbf is there is never looked at further, even without its
// index; an index without its table is replaced with the table.
TEST(TableIntroduction, LeavesATableThatIsThere) {
  Fixture f;
  f.in.Write("data/archub92/2001/bcrecid.dbf", "own bcrecid");
  f.in.Write("data/bcrecnm.dbf", "own bcrecnm");
  f.in.Write("data/bcrecnm.mdx", "own bcrecnm index");
  f.in.Write("data/arch1500/old one/bcrecnm.mdx", "index left alone");
  Files expected = f.Introduced();
  expected["archub92/2001/bcrecid.dbf"] = "own bcrecid";
  expected.erase("archub92/2001/bcrecid.mdx");
  expected["bcrecnm.dbf"] = "own bcrecnm";
  expected["bcrecnm.mdx"] = "own bcrecnm index";
  ASSERT_TRUE(f.Run()) << f.in.state.ErrorText;
  EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), expected), std::vector<std::string>{});
}

TEST(TableIntroduction, FailuresLeaveNoTableWithoutItsIndex) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> arrange;
    std::vector<std::string> present;  // tables of the data directory afterwards
  };
  const Case cases[] = {
      {"clone folder missing",
       [](Fixture& f) { fs::remove_all(f.in.At("server/update/clone/updt0040")); }, {}},
      {"clone bcrecid without its index",
       [](Fixture& f) { fs::remove(f.in.At("server/update/clone/updt0040/bcrecid.mdx")); }, {}},
      {"clone bcrecnm without its table",
       [](Fixture& f) { fs::remove(f.in.At("server/update/clone/updt0040/bcrecnm.dbf")); },
       {"bcrecid"}},
      {"index copy fails",
       [](Fixture& f) {
         f.in.os.FailNth(Op::kCopy, 1, [](const std::string& p) { return p.find(".~dx") != p.npos; });
       },
       {}},
      {"rename of the table fails",
       [](Fixture& f) {
         f.in.os.FailNth(Op::kRename, 1, [](const std::string& p) { return p.ends_with(".dbf"); });
       },
       {}},
      {"folder sync fails after both renames",
       [](Fixture& f) { f.in.os.FailNth(Op::kSyncDir, 1); }, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const Files clone = f.in.Snapshot("server");
    c.arrange(f);
    EXPECT_FALSE(f.Run()) << c.what;
    EXPECT_EQ(f.in.state.ErrorText, "Update0106- Unable to copy updated files to data directory.")
        << c.what;
    EXPECT_FALSE(f.flags.IsSet(106)) << c.what;
    EXPECT_EQ(Broken(f.in), std::vector<std::string>{}) << c.what;
    std::vector<std::string> present;
    for (const char* table : {"bcrecid", "bcrecnm"}) {
      if (f.in.Has(std::string("data/") + table + ".dbf")) present.push_back(table);
    }
    EXPECT_EQ(present, c.present) << c.what;
    EXPECT_FALSE(f.in.Has("data/archub92/2001/bcrecid.dbf")) << c.what << ": the run stopped";

    // Mended, the next run brings in every table.
    f.in.os.FailNth(Op::kCopy, 0);
    f.in.os.FailNth(Op::kRename, 0);
    f.in.os.FailNth(Op::kSyncDir, 0);
    fs::remove_all(f.in.At("server"));
    for (const auto& [name, bytes] : clone) f.in.Write("server/" + name, bytes);
    ASSERT_TRUE(f.Run()) << c.what << ": " << f.in.state.ErrorText;
    EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), f.Introduced()),
              std::vector<std::string>{})
        << c.what;
  }
}

TEST(TableIntroduction, AFaultIsAnUnexpectedException) {
  Fixture f;
  struct Throwing : platform::OsWrapper {
    using OsWrapper::OsWrapper;
    bool Copy(const std::string&, const std::string&, std::string*) override {
      throw std::runtime_error("seam fault");
    }
  } os(&f.in.os);
  context::Call call{os, f.in.state};
  EXPECT_FALSE(f.Run(call));
  EXPECT_EQ(f.in.state.ErrorText, "Update0106- Unexpected exception.");
  EXPECT_FALSE(f.flags.IsSet(106));
}

// The rollback of a later failure leaves the new tables where they are.
TEST(TableIntroduction, IsNotUndoneByARollback) {
  Fixture f;
  EXPECT_FALSE(f.Run(f.in.call, [&f](bool& applied) {
    applied = true;
    f.in.state.ErrorText = "Update0107- Unable to copy clone table files.";
    return false;
  }));
  EXPECT_EQ(f.in.state.ErrorText, "Update0107- Unable to copy clone table files.");
  EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), f.Introduced()), std::vector<std::string>{});
}

// Each file operation of one introduction into three folders failing in
// turn: the update reports the failure, every table of every folder is
// absent or whole with its index, and a run without the fault ends exactly
// as a clean run.
TEST(TableIntroduction, EachFileOperationFailingInTurn) {
  const Op ops[] = {Op::kOpenFile, Op::kCopy, Op::kRename, Op::kRemoveFile, Op::kFlush,
                    Op::kSyncDir, Op::kCreateDir, Op::kGetAttributes, Op::kListDirectory};
  std::map<Op, int> counts;
  Files expected;
  {
    Fixture clean;
    for (Op op : ops) counts[op] = clean.in.os.Calls(op);
    ASSERT_TRUE(clean.Run());
    for (Op op : ops) counts[op] = clean.in.os.Calls(op) - counts[op];
    expected = clean.in.Snapshot("data");
    ASSERT_GT(counts[Op::kCopy], 0);
  }
  int failed = 0;
  for (Op op : ops) {
    for (int n = 1; n <= counts[op]; ++n) {
      Fixture f;
      f.in.os.FailNth(op, n);
      const bool ok = f.Run();
      f.in.os.FailNth(op, 0);
      const std::string where = "op " + std::to_string(static_cast<int>(op)) + " call " +
                                std::to_string(n) + ": " + f.in.state.ErrorText;
      if (!ok) {
        ++failed;
        EXPECT_TRUE(f.in.state.ErrorText ==
                        "Update0106- Unable to copy updated files to data directory." ||
                    f.in.state.ErrorText == "Update0106- Unexpected exception.")
            << where;
      }
      EXPECT_FALSE(f.flags.IsSet(106)) << where;
      EXPECT_EQ(Broken(f.in), std::vector<std::string>{}) << where;
      EXPECT_TRUE(f.Run()) << where;
      EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), expected), std::vector<std::string>{})
          << where;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(failed, 0);
}

// The power lost after each operation of one introduction, under both
// models of the disk: what is left never holds a table without its whole
// index, and the next run ends as a clean one.
TEST(TableIntroduction, PowerLossAnywhereLeavesNoTableWithoutItsIndex) {
  using Folders = testing::CrashOs::Folders;
  Files expected;
  int points = 0;
  {
    Fixture clean;
    testing::CrashOs seam(clean.in.os, 0);
    context::Call call{seam, clean.in.state};
    ASSERT_TRUE(clean.Run(call));
    points = seam.operations();
    expected = clean.in.Snapshot("data");
  }
  ASSERT_GT(points, 0);
  for (Folders model : {Folders::kOrdered, Folders::kSyncedOnly}) {
    for (int n = 1; n <= points; ++n) {
      const std::string where = std::string(model == Folders::kOrdered ? "ordered" : "synced only") +
                                " point " + std::to_string(n);
      Fixture f;
      {
        testing::CrashOs cut(f.in.os, n, model);
        context::Call call{cut, f.in.state};
        f.Run(call);
        ASSERT_TRUE(cut.crashed()) << where;
      }
      std::vector<std::string> broken = Broken(f.in);
      std::erase_if(broken, [](const std::string& s) { return s.rfind("staged ", 0) == 0; });
      EXPECT_EQ(broken, std::vector<std::string>{}) << where;
      ASSERT_TRUE(f.Run()) << where << ": " << f.in.state.ErrorText;
      EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), expected), std::vector<std::string>{})
          << where;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tabmend::replace
