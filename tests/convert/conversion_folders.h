// An old folder and a new folder of one update's tables, built from the
// schema history, for tests of the conversions: old tables as they stood
// before the update, new tables in the update's structure holding what the
// common-field copy would have given them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "context/engine_instance.h"
#include "support/installation.h"
#include "tables.h"
#include "tools/schema_history.h"

namespace tabmend::testing {

inline const tools::SchemaHistory& History() {
  static const tools::SchemaHistory history = [] {
    tools::SchemaHistory h;
    std::string error;
    if (!h.Load(TABMEND_SCHEMA_HISTORY, &error)) ADD_FAILURE() << error;
    return h;
  }();
  return history;
}

// A change to a table's structure before it is written (a field left out,
// a field of another type).
using ShapeChange = std::function<void(tools::TableShape&)>;

inline void DropField(tools::TableShape& shape, const std::string& name) {
  std::erase_if(shape.fields, [&](const xbase::FieldSpec& f) { return f.name == name; });
}

class ConversionFolders {
 public:
  ConversionFolders() {
    EXPECT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    old_folder = in.state.dirs.BackupDir;
    new_folder = in.state.dirs.UpdateDir;
  }
  ~ConversionFolders() { xbase::code4initUndo(engine); }
  ConversionFolders(const ConversionFolders&) = delete;
  ConversionFolders& operator=(const ConversionFolders&) = delete;

  // `table` as it stood before update `update`, into the old folder.
  bool Old(const std::string& table, int update, const std::vector<Record>& records,
           const ShapeChange& change = {}) {
    return Write(old_folder, History().Before(table, update), records, change);
  }
  // `table` as update `update` leaves it, into the new folder; values of
  // fields it lacks are left out, as the common-field copy leaves them.
  bool New(const std::string& table, int update, const std::vector<Record>& records,
           const ShapeChange& change = {}) {
    return Write(new_folder, History().After(table, update), records, change);
  }

  std::vector<std::map<std::string, std::string>> Read(const std::string& table) {
    return ReadTable(engine, new_folder + table);
  }

  Installation in;
  xbase::Engine* engine = nullptr;
  std::string old_folder, new_folder;

 private:
  bool Write(const std::string& folder, tools::TableShape shape, const std::vector<Record>& records,
             const ShapeChange& change) {
    if (change) change(shape);
    std::vector<Record> kept;
    for (const Record& r : records) {
      Record k{{}, r.deleted};
      for (const auto& [name, value] : r.values) {
        for (const xbase::FieldSpec& f : shape.fields) {
          if (f.name == name) k.values[name] = value;
        }
      }
      kept.push_back(k);
    }
    return MakeTable(engine, folder + shape.name, shape.fields, shape.tags, kept);
  }
};

}  // namespace tabmend::testing
