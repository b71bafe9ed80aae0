// The attachment narrative and claim detail conversions inside their
// updates, on the real table operations: over the data directory and a
// claim archive folder, rolled back when a folder fails, and with every file
// operation of the claim detail conversion failing in turn.
#include <gtest/gtest.h>

#include "context/directories.h"
#include "context/update_message.h"
#include "convert/claim_details.h"
#include "conversion_fixture.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "fake_tables.h"
#include "replace/engine_table_ops.h"
#include "replace/multi_folder_update.h"

namespace tabmend::convert {
namespace {

using testing::Op;
using testing::Record;
using testing::Values;

constexpr const char* kArchive = "arch1500\\2001\\";
const char* const kClaimTables[] = {"bsclaim", "bsrecnm", "bsrecrn", "bsrecid"};

Record Attach(const char* claim, const char* line, const char* trip) {
  return {{{"CLAIM", claim}, {"LINE", line}, {"A_TRIPNAR", trip}}};
}

Record Claim(const char* claim, const char* last, const char* doc_type, const char* provider,
             const char* payer) {
  return {{{"CLAIM", claim},
           {"C_REFLNAME", last},
           {"C_DOCTYPE", doc_type},
           {"C_CPPROV", provider},
           {"C_PAYER_S", payer}}};
}

Values Name(const char* claim, const char* last) {
  return {{"NM_CLAIM", claim}, {"NM_TYPE", "REFC"}, {"NM_QUAL", "DN"}, {"NM_ENTCD", "2"}, {"NM_LNAME", last}};
}

class ClaimUpdates : public testing::ConversionFolders {
 public:
  replace::UpdateContext context{in.call, in.prepared, replace::EngineTableOps(in.call)};
  engine::AppliedFlags flags;

  ClaimUpdates() {
    in.os.SetToday({2026, 12, 23});
    // The clone folder both updates copy their new tables from.
    const std::string clone = replace::CloneFolder(in.state.dirs, testing::Row(167).clone);
    EXPECT_EQ(clone, replace::CloneFolder(in.state.dirs, testing::Row(165).clone));
    context::MakeDirectoryPath(in.os, clone);
    Make(clone, history.After("bsattach", 165), {});
    for (const char* t : kClaimTables) Make(clone, history.After(t, 167), {});
  }

  std::string Data(const std::string& relative = "") const { return in.state.dirs.DataDir + relative; }

  // The tables of a claim folder as they stood before both updates.
  void Folder(const std::string& relative, const std::vector<Record>& attach,
              const std::vector<Record>& claims, const std::vector<Record>& names = {}) {
    const std::string folder = Data(relative);
    context::MakeDirectoryPath(in.os, folder);
    Make(folder, history.Before("bsattach", 165), attach);
    Make(folder, history.Before("bsclaim", 167), claims);
    Make(folder, history.Before("bsrecnm", 167), names);
    Make(folder, history.Before("bsrecrn", 167), {});
    Make(folder, history.Before("bsrecid", 167), {});
  }

  // The two updates, as the catalogue makes them.
  std::vector<engine::UpdateEntry> Updates() {
    return {engine::UpdateFor(testing::Row(165), context), engine::UpdateFor(testing::Row(167), context)};
  }
  bool RunAll(const std::vector<engine::UpdateEntry>& entries) {
    return engine::RunUpdates(0, entries, flags, in.state.ErrorText);
  }

  void TwoFolders() {
    Folder("", {Attach("1", "1", "data\r\nnarrative")},
           {Claim("1", "Data", "A", "P-1", "01"), Claim("2", "Kept", "", "", "")}, {{Name("2", "Earlier")}});
    Folder(kArchive, {Attach("5", "1", "archived"), Attach("5", "2", "")},
           {Claim("5", "Archived", "L", "P-5", "03")});
  }
};

struct ClaimUpdatesTest : ::testing::Test, ClaimUpdates {};

TEST_F(ClaimUpdatesTest, EveryFolderGetsItsOwnDetails) {
  TwoFolders();
  ASSERT_TRUE(RunAll(Updates())) << in.state.ErrorText;

  const std::vector<Values> data_attach{{{"CLAIM", "1"}, {"LINE", "1"}, {"A_TRIPDSC", "data narrative"}}};
  EXPECT_EQ(Read(Data(), "bsattach", data_attach), data_attach);
  const std::vector<Values> archive_attach{{{"CLAIM", "5"}, {"LINE", "1"}, {"A_TRIPDSC", "archived"}},
                                           {{"CLAIM", "5"}, {"LINE", "2"}, {"A_TRIPDSC", ""}}};
  EXPECT_EQ(Read(Data(kArchive), "bsattach", archive_attach), archive_attach);

  const std::vector<Values> data_names{Name("2", "Earlier"), Name("1", "Data")};
  EXPECT_EQ(Read(Data(), "bsrecnm", data_names), data_names);
  const std::vector<Values> archive_names{Name("5", "Archived")};
  EXPECT_EQ(Read(Data(kArchive), "bsrecnm", archive_names), archive_names);
  const std::vector<Values> data_remarks{{{"RE_CLAIM", "1"}, {"RE_PWRTC", "B2"}, {"RE_PWATC", "AA"}}};
  EXPECT_EQ(Read(Data(), "bsrecrn", data_remarks), data_remarks);
  const std::vector<Values> archive_ids{{{"ID_CLAIM", "5"}, {"ID_TYPE", "MSCP"}, {"ID_SEQB", "3"}, {"ID_ID", "P-5"}}};
  EXPECT_EQ(Read(Data(kArchive), "bsrecid", archive_ids), archive_ids);

  // The old fields are gone from the live tables, and a second run finds
  // nothing to do.
  for (const char* folder : {"", kArchive}) {
    EXPECT_EQ(testing::Structure(engine, Data(folder) + "bsclaim").size(),
              history.After("bsclaim", 167).fields.size());
  }
  const auto before = in.Snapshot("data");
  ASSERT_TRUE(RunAll(Updates())) << in.state.ErrorText;
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), before), std::vector<std::string>{});
}

// The archive folder's claim cannot be converted: the update fails with its
// message once the data directory is converted, and the rollback puts every
// folder back as it was, the narratives of the update before included.
TEST_F(ClaimUpdatesTest, AFolderThatFailsRollsBackTheWholeRun) {
  TwoFolders();
  Make(Data(kArchive), history.Before("bsclaim", 167), {Claim("", "Nobody", "A", "", "")});
  const auto before = in.Snapshot("data");
  EXPECT_FALSE(RunAll(Updates()));
  EXPECT_EQ(in.state.ErrorText, context::UpdateMessage(167, context::kCannotConvert));
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), before), std::vector<std::string>{});
}

// Update0167 with a conversion that fails the `nth` call of `op` made inside
// it, counted over its folders (none for 0), and counts the calls it made.
struct FaultedUpdate {
  Op op{};
  int nth = 0;
  int calls = 0;
  bool converted = true;

  engine::UpdateEntry Entry(ClaimUpdates& f) {
    const engine::CatalogueRow& row = testing::Row(167);
    replace::MultiFolderUpdate update;
    update.replacement.number = row.number;
    for (const char* t : kClaimTables) update.replacement.tables.emplace_back(t);
    update.replacement.memo = row.memo;
    update.replacement.test = row.test;
    update.replacement.clone = row.clone;
    update.replacement.locate = row.locate;
    update.marker = std::string(row.marker);
    update.replacement.conversion = [this, &f](replace::UpdateContext& context, const std::string& old_folder,
                                               const std::string& new_folder) {
      f.in.os.FailNth(op, nth);  // counting from here
      const bool ok = ConvertClaimDetails(context.call, old_folder, new_folder);
      const int made = f.in.os.Calls(op);
      f.in.os.FailNth(op, 0);
      calls += made;
      // The calls still to go before the fault, in the next folder.
      nth = nth > made ? nth - made : 0;
      converted = converted && ok;
      return ok;
    };
    return {row.number, [&f, update](bool& applied) { return replace::RunMultiFolderUpdate(f.context, update, applied); },
            [&f, update] { replace::RestoreMultiFolderUpdate(f.context, update); }};
  }
};

// One file operation at a time, so that the sweeps run side by side.
struct ClaimUpdateFaults : ::testing::TestWithParam<Op> {};

TEST_P(ClaimUpdateFaults, AFailedFileOperationOfTheConversionRollsTheRunBack) {
  auto run = [](FaultedUpdate& faulted, testing::FileSnapshot* before, testing::FileSnapshot* after) {
    ClaimUpdates f;
    f.Folder("", {}, {Claim("1", "Data", "A", "P-1", "01"), Claim("2", "Kept", "", "F-2", "02")},
             {{Name("2", "Earlier")}});
    *before = f.in.Snapshot("data");
    const bool ok = f.RunAll({faulted.Entry(f)});
    *after = f.in.Snapshot("data");
    if (!ok) {
      EXPECT_EQ(f.in.state.ErrorText, context::UpdateMessage(167, context::kCannotConvert));
    }
    return ok;
  };
  FaultedUpdate clean{GetParam()};
  testing::FileSnapshot before, converted;
  ASSERT_TRUE(run(clean, &before, &converted));
  int failed = 0;
  for (int n = 1; n <= clean.calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    FaultedUpdate faulted{GetParam(), n};
    testing::FileSnapshot at_start, after;
    const bool ok = run(faulted, &at_start, &after);
    EXPECT_EQ(ok, faulted.converted);
    EXPECT_EQ(testing::Differences(after, ok ? converted : at_start), std::vector<std::string>{});
    failed += ok ? 0 : 1;
  }
  // The conversion opens its tables, so that sweep cannot come up empty.
  if (GetParam() == Op::kOpenFile) {
    EXPECT_GT(failed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FileOperations, ClaimUpdateFaults,
                         ::testing::Values(Op::kOpenFile, Op::kRead, Op::kWrite, Op::kTruncate, Op::kFlush,
                                           Op::kSize, Op::kLockRange, Op::kUnlockRange));

}  // namespace
}  // namespace tabmend::convert
