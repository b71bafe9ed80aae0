// Which indexes are open on which table of an engine instance, so that
// d4tag can look through all of them. It lives in the instance's
// production-index slot while any index is open, and also opens a table's
// production index when the instance opens indexes by itself.
#pragma once

#include <vector>

#include "xbase/engine.h"

namespace tabmend::xbase {

class Index;
class Table;

class IndexRegistry final : public ProductionIndexSupport {
 public:
  // The registry of `engine`, installed on first use.
  static IndexRegistry& Of(Engine& engine);
  // Removes an entry; the registry goes when its last entry does.
  static void Remove(Engine& engine, Table* table, Index* index);
  static std::vector<Index*> IndexesOf(Engine& engine, Table* table);

  void Add(Table* table, Index* index);
  int OpenProduction(Table& table) override;

 private:
  struct Entry {
    Table* table;
    Index* index;
  };
  std::vector<Entry> entries_;
};

}  // namespace tabmend::xbase
