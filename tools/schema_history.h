// The schema history of the installation's tables (tests/fixtures/
// schema_history.txt): each table's fields and tags before the earliest
// update and what every update changes, so that the structure of any table
// before or after any update can be produced.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index_calls.h"
#include "xbase/table/table.h"

namespace tabmend::tools {

struct TableShape {
  std::string name;
  std::vector<xbase::FieldSpec> fields;
  std::vector<xbase::TagDefinition> tags;

  bool HasMemo() const;
};

class SchemaHistory {
 public:
  // False with a message naming the line for text that does not follow the
  // format.
  bool Parse(std::string_view text, std::string* error);
  bool Load(const std::string& native_path, std::string* error);

  // Table names in the order of the file.
  std::vector<std::string> Tables() const;
  bool Knows(const std::string& table) const { return tables_.count(table) != 0; }
  // Whether an installation has the table once every update numbered below
  // `before` has run: always, unless an update of that number or later
  // brings it in.
  bool Exists(const std::string& table, int before) const;
  // Below: a table that does not exist yet has the structure it comes with.
  // The table after every change of an update numbered below `before`
  // (0 or less: as it stood before the earliest update).
  TableShape Before(const std::string& table, int before) const;
  // The table once update `number` has run.
  TableShape After(const std::string& table, int number) const { return Before(table, number + 1); }

 private:
  struct Change {
    int update = 0;  // 0: the table's first structure
    enum Kind { kField, kDrop, kTag, kDropTag } kind = kField;
    xbase::FieldSpec field;
    xbase::TagDefinition tag;
  };
  std::map<std::string, std::vector<Change>> tables_;
  std::map<std::string, int> since_;  // the update that brings the table in; 0: none
  std::vector<std::string> order_;
};

}  // namespace tabmend::tools
