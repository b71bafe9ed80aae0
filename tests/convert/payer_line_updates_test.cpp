// Update0167 to Update0169 run through the catalogue over the data
// directory and a claim archive folder: the claim details written by the
// first decide what the payer conversion writes, the payer conversion reads
// the claim table that the first one's backup left, and a failure in the
// last update puts every folder back as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "context/engine_instance.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "replace/engine_table_ops.h"
#include "replace/history_fixture.h"
#include "replace/tables.h"
#include "tools/installation_writer.h"

namespace tabmend {
namespace {

using testing::Record;
using RowList = std::vector<std::string>;

constexpr const char* kArchive = "arch1500\\2001\\";

struct PayerLineUpdates : testing::HistoryFixture {
  void SetUp() override {
    HistoryFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tools::WriteCloneFolders(engine, history, in.state.dirs.ServerDir, &error)) << error;
    in.root.MakeDir("data/arch1500");
    in.root.MakeDir("data/arch1500/2001");
  }

  // The claim tables of `folder` (below the data directory) as they stood
  // before Update0167, with `lines` as the service line details.
  void Folder(const std::string& folder, const std::vector<Record>& lines) {
    const std::map<std::string, std::vector<Record>> records = {
        {"bsclaim",
         {{{{"CLAIM", "1"}, {"C_CPPROV", "PROV1"}, {"C_PAYER_S", "01"}}},
          {{{"CLAIM", "2"}, {"C_REFLNAME", "REFDOC"}, {"C_REFFNAME", "ANN"}}}}},
        {"bscpayer",
         {{{{"CP_CLAIM", "1"}, {"CP_PAYSEQ", "01"}, {"CP_PAYLOB", "COM"}, {"CP_PRIAUT", "AUTH1"},
            {"CP_ALLOW", "50"}}},
          {{{"CP_CLAIM", "2"}, {"CP_PAYSEQ", "01"}, {"CP_PAYLOB", "COM"}, {"CP_MSPTYP", "12"},
            {"CP_PRIAUT", "AUTH2"}}},
          {{{"CP_CLAIM", "2"}, {"CP_PAYSEQ", "02"}, {"CP_PAYLOB", "MCB"}}}}},
        {"bslinesa", lines},
        {"bsrecnm", {}},
        {"bsrecrn", {}},
        {"bsrecid", {}},
        {"bscob", {}},
    };
    for (const auto& [table, rows] : records) {
      const tools::TableShape shape = history.Before(table, 167);
      ASSERT_TRUE(testing::MakeTable(engine, in.state.dirs.DataDir + folder + table, shape.fields,
                                     shape.tags, rows))
          << folder << table;
    }
  }

  bool Run() {
    std::vector<engine::UpdateEntry> entries;
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      if (row.number >= 167 && row.number <= 169) entries.push_back(engine::UpdateFor(row, context));
    }
    flags.ClearAll();
    return engine::RunUpdates(0, entries, flags, in.state.ErrorText);
  }

  RowList Rows(const std::string& folder, const std::string& table, const std::vector<std::string>& fields) {
    RowList rows;
    for (const auto& record : testing::ReadTable(engine, in.state.dirs.DataDir + folder + table)) {
      std::string row;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto it = record.find(fields[i]);
        row += (i > 0 ? "|" : "") + (it == record.end() ? std::string("?") : it->second);
      }
      rows.push_back(row);
    }
    return rows;
  }

  replace::UpdateContext context{in.call, in.prepared, replace::EngineTableOps(in.call)};
  engine::AppliedFlags flags;
};

const std::vector<Record> kLines = {
    {{{"CLAIM", "2"}, {"LINE", "1"}, {"LA_ORDRLN", "ORD"}, {"LA_NRTV", "n1\r\nn2"}, {"LA_REFNO1", "R1"},
      {"LA_COINS", "3"}}}};

TEST_F(PayerLineUpdates, ClaimDetailsPayersAndLinesInEveryFolder) {
  for (const char* folder : {"", kArchive}) Folder(folder, kLines);
  ASSERT_TRUE(Run()) << in.state.ErrorText;

  for (const char* folder : {"", kArchive}) {
    SCOPED_TRACE(folder);
    // Claim 1's payer identifier from the claim stops its authorisation;
    // claim 2's authorisation takes its type from the referring name that
    // the claim table held before Update0167.
    EXPECT_EQ(Rows(folder, "bsrecid", {"ID_CLAIM", "ID_TYPE", "ID_SEQB", "ID_SEQC", "ID_ID", "ID_IDTP"}),
              (RowList{"1|MSCP|1|1|PROV1|1J", "2|MSCP|1|1|AUTH2|9F", "2|MSCL|1|1|R1|"}));
    EXPECT_EQ(Rows(folder, "bscpayer", {"CP_CLAIM", "CP_PAYSEQ", "CP_INSTYP"}),
              (RowList{"1|01|", "2|01|", "2|02|12"}));
    EXPECT_EQ(Rows(folder, "bscob", {"CO_CLAIM", "CO_TYPE", "CO_LNSEQA", "CO_LNSEQC", "CO_AMTCD", "CO_GRPCD",
                                     "CO_RSNCD", "CO_AMOUNT"}),
              (RowList{"1|MP|0|1|B6|||50.00", "2|CL|1|1||PR|2|3.00"}));
    EXPECT_EQ(Rows(folder, "bsrecnm", {"NM_CLAIM", "NM_TYPE", "NM_SEQB", "NM_QUAL", "NM_ENTCD", "NM_LNAME", "NM_FNAME"}),
              (RowList{"2|REFC|0|DN|1|REFDOC|ANN", "2|ORDL|1|DK|2|ORD|"}));
    EXPECT_EQ(Rows(folder, "bsrecrn", {"RE_CLAIM", "RE_TYPE", "RE_SEQB", "RE_SEQC", "RE_SEGID", "RE_NRTVA"}),
              (RowList{"2|NKL|1|1|NTE|n1", "2|NKL|1|2|NTE|n2"}));
  }

  const testing::FileSnapshot after = in.Snapshot("data");
  ASSERT_TRUE(Run()) << in.state.ErrorText;
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), after), std::vector<std::string>{})
      << "a second run finds nothing to do";
}

TEST_F(PayerLineUpdates, AFailedLineConversionPutsEveryFolderBack) {
  Folder("", kLines);
  // The archive's line cannot be converted: its claim number is blank.
  Folder(kArchive, {{{{"LINE", "1"}, {"LA_ORDRLN", "ORD"}}}});
  const testing::FileSnapshot before = in.Snapshot("data");
  EXPECT_FALSE(Run());
  EXPECT_EQ(in.state.ErrorText, "Update0169- Unable to translate special field values.");
  EXPECT_TRUE(flags.IsSet(167));
  EXPECT_EQ(testing::Differences(in.Snapshot("data"), before), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabmend
