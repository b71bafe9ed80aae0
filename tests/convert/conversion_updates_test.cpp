// The conversions inside the updates that call them: the live tables end
// with the converted values, a second run finds nothing to do, and a fault
// at any file operation from the conversion on leaves the data as it was.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "context/update_message.h"
#include "convert/claim_day_counts.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "folder_tables.h"
#include "replace/engine_table_ops.h"
#include "replace/replacement.h"
#include "support/fault_sweep.h"

namespace tabmend::convert {
namespace {

using testing::Op;
using testing::Record;

const engine::CatalogueRow& Row(int number) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number == number) return row;
  }
  throw std::logic_error("no such update");
}

struct ConversionUpdates : testing::FolderTables {
  replace::UpdateContext context{in.call, in.prepared, replace::EngineTableOps(in.call)};
  engine::AppliedFlags flags;
  const std::vector<std::string> kCodeFields = {"CD_CLAIM", "CD_TYPE", "CD_SEQ", "CD_CODE",
                                                "CD_AMOUNT"};

  // The clone folder of `number` with `table` as the update leaves it.
  void Clone(int number, const std::string& table) {
    const std::string name = "updt" + Four(Row(number).clone);
    in.root.MakeDir("server/update/clone/" + name);
    Write(in.state.dirs.ServerDir + "update\\clone\\" + name + "\\", table, number + 1, {});
  }
  static std::string Four(int n) {
    std::string s = std::to_string(n);
    return std::string(4 - s.size(), '0') + s;
  }

  bool Run(const std::vector<engine::UpdateEntry>& entries) {
    return engine::RunUpdates(0, entries, flags, in.state.ErrorText);
  }
  bool RunCatalogue(int number) { return Run({engine::UpdateFor(Row(number), context)}); }
};

// Each single-table update with a conversion, over the live table as it
// stood before it: the live table ends converted, and a second run leaves
// every file of the data directory alone.
TEST_F(ConversionUpdates, SingleTableUpdatesCarryTheirValues) {
  Record gone{{{"PT_ID", "D1"}, {"PT_PCN", "P1"}, {"PT_MSA", "9999"}}, true};
  const struct {
    int number;
    const char* table;
    std::vector<Record> live;
    std::vector<std::string> fields;
    std::vector<std::string> want;
  } cases[] = {
      // The live table is the old one: its deleted patient, which the new
      // table no longer holds, does not hand on its code.
      {121,
       "patient",
       {gone,
        {{{"PT_ID", "A1"}, {"PT_PCN", "P1"}, {"PT_MSA", "1234"}}},
        {{{"PT_ID", "A2"}, {"PT_PCN", "P2"}, {"PT_MSA", ""}}}},
       {"PT_ID", "PT_CBSA"},
       {"A1|1234", "A2|"}},
      {147,
       "bcprov",
       {{{{"P_ID", "AB0123"}, {"P_ID_LOB", "MCA"}}}, {{{"P_ID", "AB1234"}, {"P_ID_LOB", "MCA"}}}},
       {"P_ID", "P_POAREQD"},
       {"AB0123|Y", "AB1234|"}},
      {163,
       "submit",
       {{{{"S_ID", "S1"}, {"S_TYPE", "1"}}}, {{{"S_ID", "S2"}, {"S_TYPE", "2"}}}},
       {"S_ID", "S_ANSIVER", "S_ANSIVDN", "S_OUTPUT"},
       {"S1|004010A1|004010A1|A", "S2|004010A1||A"}},
  };
  for (const auto& c : cases) {
    const std::string data = in.state.dirs.DataDir;
    Write(data, c.table, c.number, c.live);
    Clone(c.number, c.table);
    ASSERT_TRUE(RunCatalogue(c.number)) << c.number << ": " << in.state.ErrorText;
    EXPECT_EQ(Lines(data, c.table, c.fields), c.want) << c.number;

    const testing::FileSnapshot after = in.Snapshot("data");
    ASSERT_TRUE(RunCatalogue(c.number)) << c.number << ": " << in.state.ErrorText;
    EXPECT_EQ(testing::Differences(in.Snapshot("data"), after), std::vector<std::string>{})
        << c.number;
  }
}

// A conversion that fails stops the run with the update's message, and the
// live table is put back as it was.
TEST_F(ConversionUpdates, FailedConversionRollsBack) {
  Write(in.state.dirs.DataDir, "submit", 163, {{{{"S_ID", "S1"}}}});
  // A clone without S_OUTPUT passes the update's test but cannot be converted.
  in.root.MakeDir("server/update/clone/updt0060");
  WriteShape(in.state.dirs.ServerDir + "update\\clone\\updt0060\\",
             Without(history.After("submit", 163), "S_OUTPUT"), {});
  const testing::FileSnapshot before = in.Snapshot("data");
  EXPECT_FALSE(RunCatalogue(163));
  EXPECT_EQ(in.state.ErrorText, "Update0163- Unable to translate special field values.");
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), before), std::vector<std::string>{});
}

// Update0153 over the data directory and the archive folders that still
// hold the day counts; an archive folder already in the new structure is
// left alone. A second run changes nothing.
TEST_F(ConversionUpdates, ClaimDayCountsInEveryFolder) {
  const std::string data = in.state.dirs.DataDir;
  const struct {
    const char* folder;
    int before;  // the structure the folder holds
    std::vector<Record> claims;
    std::vector<std::string> want;  // its code records once the run is done
  } folders[] = {
      {"", 153, {{{{"CLAIM", "4711"}, {"C_COVDAYS", "5"}}}}, {"4711|V|01|80|5.00"}},
      {"archub92\\2001\\",
       153,
       {{{{"CLAIM", "9999999999"}, {"C_NCOVDAY", "2"}, {"C_LTRDAYS", "1"}}}},
       {"9999999999|V|01|81|2.00", "9999999999|V|02|83|1.00"}},
      {"archub92\\2002\\", 154, {{{{"CLAIM", "4712"}}}}, {"4712|V|01|80|7.00"}},
  };
  in.root.MakeDir("data/archub92/2001");
  in.root.MakeDir("data/archub92/2002");
  for (const auto& f : folders) {
    Write(data + f.folder, "bcclaim", f.before, f.claims);
    Write(data + f.folder, "bcccodes", f.before,
          f.before == 154 ? std::vector<Record>{{{{"CD_CLAIM", "4712"}, {"CD_TYPE", "V"},
                                                  {"CD_SEQ", "01"}, {"CD_CODE", "80"},
                                                  {"CD_AMOUNT", "7"}}}}
                          : std::vector<Record>{});
  }
  Clone(153, "bcclaim");
  Clone(153, "bcccodes");
  const testing::FileSnapshot untouched = in.Snapshot("data/archub92/2002");

  ASSERT_TRUE(RunCatalogue(153)) << in.state.ErrorText;
  for (const auto& f : folders) {
    EXPECT_EQ(Lines(data + f.folder, "bcccodes", kCodeFields), f.want) << f.folder;
    EXPECT_EQ(Lines(data + f.folder, "bcclaim", {"CLAIM", "C_COVDAYS"}).size(), 1u) << f.folder;
  }
  EXPECT_EQ(Lines(data, "bcclaim", {"C_COVDAYS"}), std::vector<std::string>{"<none>"});
  EXPECT_EQ(testing::Differences(in.Snapshot("data/archub92/2002"), untouched),
            std::vector<std::string>{});

  const testing::FileSnapshot after = in.Snapshot("data");
  ASSERT_TRUE(RunCatalogue(153)) << in.state.ErrorText;
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), after), std::vector<std::string>{});
}

// A claim number in an archive folder that cannot be read stops the run
// after the data directory was converted: every folder is as before.
TEST_F(ConversionUpdates, ClaimDayCountsFailingInAnArchiveFolderRollsBack) {
  const std::string data = in.state.dirs.DataDir;
  in.root.MakeDir("data/archub92/2001");
  Write(data, "bcclaim", 153, {{{{"CLAIM", "4711"}, {"C_COVDAYS", "5"}}}});
  Write(data + "archub92\\2001\\", "bcclaim", 153, {{{{"CLAIM", ""}, {"C_COVDAYS", "5"}}}});
  for (const char* folder : {"", "archub92\\2001\\"}) {
    Write(data + folder, "bcccodes", 153, {});
  }
  Clone(153, "bcclaim");
  Clone(153, "bcccodes");
  const testing::FileSnapshot before = in.Snapshot("data");
  EXPECT_FALSE(RunCatalogue(153));
  EXPECT_EQ(in.state.ErrorText, "Update0153- Unable to translate special field values.");
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), before), std::vector<std::string>{});
}

// The claim day counts of the data directory and of an archive folder,
// with every file operation from the start of the conversion on failing in
// turn: the run either ends as the clean run did, or fails with one of the
// update's messages and leaves the data directory byte for byte as before.
TEST(ConversionUpdatesFaults, ClaimDayCountsEachFileOperationFailingInTurn) {
  const std::set<std::string> messages = {
      "Update0153- Unable to translate special field values.",
      "Update0153- Unable to delete original table files.",
      "Update0153- Unable to copy updated files to data directory."};
  std::set<std::string> seen;
  const int failures = testing::SweepFaults(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kTruncate, Op::kFlush, Op::kSize, Op::kCopy,
       Op::kRename, Op::kRemoveFile},
      [&](testing::FaultRun& run) {
        struct Fixture : ConversionUpdates {
          void TestBody() override {}
        } f;
        f.SetUp();
        const std::vector<std::string> folders = {"", "archub92\\2001\\"};
        f.in.root.MakeDir("data/archub92/2001");
        for (const std::string& folder : folders) {
          f.Write(f.in.state.dirs.DataDir + folder, "bcclaim", 153,
                  {{{{"CLAIM", "4711"}, {"C_COVDAYS", "5"}, {"C_NCOVDAY", "2"}}},
                   {{{"CLAIM", "9999999999"}, {"C_LTRDAYS", "3"}}}});
          f.Write(f.in.state.dirs.DataDir + folder, "bcccodes", 153,
                  {{{{"CD_CLAIM", "4711"}, {"CD_TYPE", "V"}, {"CD_SEQ", "01"}, {"CD_CODE", "80"}}}});
        }
        f.Clone(153, "bcclaim");
        f.Clone(153, "bcccodes");

        const engine::CatalogueRow& row = Row(153);
        replace::Replacement update;
        update.number = row.number;
        update.tables = {"bcclaim", "bcccodes"};
        update.memo = row.memo;
        update.test = row.test;
        update.clone = row.clone;
        update.locate = row.locate;
        bool armed = false;
        update.conversion = [&](replace::UpdateContext& context, const std::string& old_folder,
                                const std::string& new_folder) {
          if (!armed) run.Arm(f.in.os, f.in.Snapshot("data"));
          armed = true;
          return ConvertClaimDayCounts(context.call, old_folder, new_folder);
        };
        const std::vector<engine::UpdateEntry> entries = {
            {153,
             [&](bool& applied) { return replace::RunReplacement(f.context, update, folders, applied); },
             [&] { replace::RestoreReplacement(f.context, update, folders); }}};
        const bool ok = f.Run(entries);
        ASSERT_TRUE(armed) << f.in.state.ErrorText;
        run.Finish(ok, f.in.state.ErrorText, f.in.Snapshot("data"));
        if (run.clean()) {
          for (const std::string& folder : folders) {
            EXPECT_EQ(f.Lines(f.in.state.dirs.DataDir + folder, "bcccodes",
                              {"CD_CLAIM", "CD_SEQ", "CD_CODE", "CD_AMOUNT"}),
                      (std::vector<std::string>{"4711|01|80|5.00", "4711|02|81|2.00",
                                                "9999999999|01|83|3.00"}))
                << folder;
          }
        }
        if (!ok) {
          EXPECT_TRUE(messages.count(f.in.state.ErrorText)) << run.where();
          seen.insert(f.in.state.ErrorText);
        }
        f.TearDown();
      });
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(seen.count("Update0153- Unable to translate special field values."));
}

}  // namespace
}  // namespace tabmend::convert
