// Old and new tables of one conversion in the shapes the schema history
// gives them: the old ones in the backup folder, the new ones in the
// working folder filled by the common-field copy as an update fills them,
// and the records of a new table read back as compact rows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "replace/common_field_copy.h"
#include "replace/history_fixture.h"
#include "replace/tables.h"
#include "support/fault_sweep.h"

namespace tabmend::testing {

struct ConversionFixture : HistoryFixture {
  std::string old_dir, new_dir;

  void SetUp() override {
    HistoryFixture::SetUp();
    old_dir = in.state.dirs.BackupDir;
    new_dir = in.state.dirs.UpdateDir;
  }

  // `table` into the backup folder as it stood before update `number`.
  void Old(const std::string& table, int number, const std::vector<Record>& records) {
    const tools::TableShape shape = history.Before(table, number);
    ASSERT_TRUE(MakeTable(engine, old_dir + table, shape.fields, shape.tags, records)) << table;
  }
  // `table` into the working folder as update `number` leaves it, holding
  // what the common-field copy carries from the old table of that name.
  void New(const std::string& table, int number) {
    const tools::TableShape shape = history.After(table, number);
    ASSERT_TRUE(MakeTable(engine, new_dir + table, shape.fields, shape.tags, {})) << table;
    ASSERT_EQ(replace::CopyCommonFields(engine, old_dir, new_dir, table), replace::CopyAnswer::kCopied)
        << table;
  }

  // Appends `records` to the new `table`, as an earlier run or another
  // conversion left them.
  void Add(const std::string& table, const std::vector<Record>& records) {
    xbase::Table* t = xbase::d4open(engine, new_dir + table + ".dbf");
    ASSERT_NE(t, nullptr) << table;
    xbase::Index* index = xbase::i4open(t, new_dir + table + ".mdx");
    bool ok = index != nullptr;
    for (const Record& r : records) {
      ok = ok && xbase::d4appendBlank(t) == 0;
      for (const auto& [name, value] : r.values) {
        ok = ok && xbase::f4assign(xbase::d4field(t, name), value) == 0;
      }
      ok = ok && xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
    }
    if (index != nullptr) ok = xbase::i4close(index) == 0 && ok;
    ok = xbase::d4close(t) == 0 && ok;
    xbase::code4errorCode(engine, 0);
    ASSERT_TRUE(ok) << table;
  }

  // Each record of the new `table` in record order as its `fields` joined
  // by "|" (blanks trimmed), "*" in front of a record marked deleted.
  std::vector<std::string> Rows(const std::string& table, const std::vector<std::string>& fields) {
    std::vector<std::string> rows;
    for (const auto& record : ReadTable(engine, new_dir + table)) {
      std::string row = record.count("*") != 0 ? "*" : "";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto it = record.find(fields[i]);
        row += (i > 0 ? "|" : "") + (it == record.end() ? std::string("?") : it->second);
      }
      rows.push_back(row);
    }
    return rows;
  }

  void ExpectClosed() {
    EXPECT_TRUE(engine->open_tables.empty());
    EXPECT_EQ(engine->error_code, 0);
  }
};

// Every call of `ops` during one conversion failing in turn, each on a
// fresh `Fixture` that `prepare` fills: a run that answers true must have
// written exactly what the clean run wrote, and no run leaves a table
// open. Answers how many runs failed.
template <class Fixture>
int SweepConversion(const std::vector<Op>& ops, const std::function<void(Fixture&)>& prepare,
                    const std::function<bool(Fixture&)>& convert) {
  return SweepFaults(ops, [&](FaultRun& run) {
    struct Fresh : Fixture {
      void TestBody() override {}
    } f;
    f.SetUp();
    prepare(f);
    const FileSnapshot before = f.in.Snapshot("install/update");
    run.Arm(f.in.os, before);
    const bool ok = convert(f);
    EXPECT_TRUE(f.engine->open_tables.empty()) << run.where();
    run.Finish(ok, "", ok ? f.in.Snapshot("install/update") : before);
    f.TearDown();
  });
}

}  // namespace tabmend::testing
