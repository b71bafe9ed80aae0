// A folder pair for one conversion: the old tables (the backup copy) and the
// new tables (the working copy the common-field copy filled), each written
// in the structure the schema history gives it around an update, and read
// back as records of chosen fields.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "history_fixture.h"
#include "support/file_snapshot.h"
#include "tables.h"

namespace tabmend::testing {

// Field name -> text; only the fields a case names are compared.
using Values = std::map<std::string, std::string>;

struct ConversionFixture : HistoryFixture {
  std::string old_folder, new_folder;

  void SetUp() override {
    HistoryFixture::SetUp();
    in.root.MakeDir("old");
    in.root.MakeDir("new");
    old_folder = in.win(in.At("old"));
    new_folder = in.win(in.At("new"));
  }

  // `shape` without the fields named in `drop`.
  static tools::TableShape Without(tools::TableShape shape, const std::vector<std::string>& drop) {
    auto& f = shape.fields;
    f.erase(std::remove_if(f.begin(), f.end(),
                           [&](const xbase::FieldSpec& s) {
                             return std::find(drop.begin(), drop.end(), s.name) != drop.end();
                           }),
            f.end());
    return shape;
  }

  void Make(const std::string& folder, const tools::TableShape& shape,
            const std::vector<Record>& records) {
    ASSERT_TRUE(MakeTable(engine, folder + shape.name, shape.fields, shape.tags, records)) << shape.name;
  }

  // The records of `folder` + `table` in record order, each cut down to the
  // fields named in `like` (and "*" for a deleted record).
  std::vector<Values> Read(const std::string& folder, const std::string& table,
                           const std::vector<Values>& like) {
    std::vector<std::string> names{"*"};
    for (const Values& v : like) {
      for (const auto& [name, value] : v) names.push_back(name);
    }
    std::vector<Values> out;
    for (const auto& record : ReadTable(engine, folder + table)) {
      Values cut;
      for (const std::string& name : names) {
        auto it = record.find(name);
        if (it != record.end()) cut[name] = it->second;
      }
      out.push_back(cut);
    }
    return out;
  }

  // Every file of the new folder, for "left exactly as it was".
  FileSnapshot NewFiles() const { return in.Snapshot("new"); }
  FileSnapshot OldFiles() const { return in.Snapshot("old"); }
};

}  // namespace tabmend::testing
