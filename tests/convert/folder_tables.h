// Tables of any structure of the schema history written into the folders a
// conversion works on, and read back as lines of the fields a case looks at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "replace/history_fixture.h"
#include "replace/tables.h"

namespace tabmend::testing {

struct FolderTables : HistoryFixture {
  // The folders a multi-folder update hands its conversion.
  std::string OldFolder() const { return in.state.dirs.BackupDir; }
  std::string NewFolder() const { return in.state.dirs.UpdateDir; }

  // `table` as it stands once every update below `before` has run, at
  // `folder` + its name, holding `records`.
  void Write(const std::string& folder, const std::string& table, int before,
             const std::vector<Record>& records) {
    const tools::TableShape shape = history.Before(table, before);
    WriteShape(folder, shape, records);
  }
  // Values of fields the shape lacks are left out, so that one list of
  // records serves several structures.
  void WriteShape(const std::string& folder, const tools::TableShape& shape,
                  std::vector<Record> records) {
    for (Record& r : records) {
      std::erase_if(r.values, [&](const auto& value) {
        return std::none_of(shape.fields.begin(), shape.fields.end(),
                            [&](const xbase::FieldSpec& f) { return f.name == value.first; });
      });
    }
    ASSERT_TRUE(MakeTable(engine, folder + shape.name, shape.fields, shape.tags, records))
        << folder << shape.name;
  }

  // The shape with `field` taken out (a table some installation may hold).
  tools::TableShape Without(tools::TableShape shape, const std::string& field) const {
    std::erase_if(shape.fields, [&](const xbase::FieldSpec& f) { return f.name == field; });
    return shape;
  }

  // Each record of the table in record order as "V1|V2|..." of `fields`
  // (trimmed), with "|*" after a record marked deleted.
  std::vector<std::string> Lines(const std::string& folder, const std::string& table,
                                 const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    for (const auto& rec : ReadTable(engine, folder + table)) {
      std::string line;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '|';
        const auto it = rec.find(fields[i]);
        line += it == rec.end() ? "<none>" : it->second;
      }
      if (rec.count("*")) line += "|*";
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace tabmend::testing
