// A folder pair for one conversion, in a throw-away installation with its
// engine instance open: the old tables (the backup copy) and the new tables
// (the working copy the common-field copy filled), each written in the
// structure the schema history gives it around an update, and read back as
// records of chosen fields. A plain object, so that a fault sweep can make a
// fresh one for every run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "context/engine_instance.h"
#include "support/file_snapshot.h"
#include "support/installation.h"
#include "tables.h"
#include "tools/schema_history.h"

namespace tabmend::testing {

// Field name -> text; only the fields a case names are compared.
using Values = std::map<std::string, std::string>;

class ConversionFolders {
 public:
  ConversionFolders() {
    std::string error;
    EXPECT_TRUE(history.Load(TABMEND_SCHEMA_HISTORY, &error)) << error;
    EXPECT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    in.root.MakeDir("old");
    in.root.MakeDir("new");
    old_folder = in.win(in.At("old"));
    new_folder = in.win(in.At("new"));
  }
  ~ConversionFolders() { xbase::code4initUndo(engine); }
  ConversionFolders(const ConversionFolders&) = delete;
  ConversionFolders& operator=(const ConversionFolders&) = delete;

  Installation in;
  xbase::Engine* engine = nullptr;
  tools::SchemaHistory history;
  std::string old_folder, new_folder;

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
    EXPECT_TRUE(MakeTable(engine, folder + shape.name, shape.fields, shape.tags, records)) << shape.name;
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

  FileSnapshot NewFiles() const { return in.Snapshot("new"); }
  FileSnapshot OldFiles() const { return in.Snapshot("old"); }

  struct Ordered {
    const char* table;
    const char* tag;
    const char* field;  // read in the tag's order
  };
  // What a fault sweep compares: the old folder byte for byte (a conversion
  // never writes it) and, after a success, the records of the new tables
  // and the order of their tags, which must then be the clean run's.
  FileSnapshot SweptState(bool converted, const std::vector<Ordered>& tables) {
    FileSnapshot s = OldFiles();
    if (!converted) return s;
    for (const Ordered& t : tables) {
      const std::string path = new_folder + t.table;
      s[std::string("records of ") + t.table] =
          ::testing::PrintToString(ReadTable(engine, path)) +
          ::testing::PrintToString(InTagOrder(engine, path, t.tag, t.field));
    }
    return s;
  }
};

}  // namespace tabmend::testing
