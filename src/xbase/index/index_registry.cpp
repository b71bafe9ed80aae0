/*
 * Keeps the open table and index pairs of an engine in a registry held by the engine's
 * production_index slot. Of() creates it when the slot has none, and the Remove() that leaves no
 * pair deletes it, so a reference from Of() must not be kept past that call. The static methods
 * look the registry up in the slot anew each time.
 */
#include "xbase/index/index_registry.h"

#include <algorithm>

#include "xbase/index_calls.h"

namespace tabmend::xbase {

IndexRegistry& IndexRegistry::Of(Engine& engine) {
  auto* mine = dynamic_cast<IndexRegistry*>(engine.production_index);
  if (mine == nullptr) {
    mine = new IndexRegistry();
    engine.production_index = mine;
  }
  return *mine;
}

void IndexRegistry::Remove(Engine& engine, Table* table, Index* index) {
  auto* mine = dynamic_cast<IndexRegistry*>(engine.production_index);
  if (mine == nullptr) return;
  auto& e = mine->entries_;
  e.erase(std::remove_if(e.begin(), e.end(),
                         [&](const Entry& x) { return x.table == table && x.index == index; }),
          e.end());
  if (e.empty()) {
    // Cleared before the delete, so the engine is not left pointing at freed memory.
    engine.production_index = nullptr;
    delete mine;
  }
}

std::vector<Index*> IndexRegistry::IndexesOf(Engine& engine, Table* table) {
  std::vector<Index*> out;
  auto* mine = dynamic_cast<IndexRegistry*>(engine.production_index);
  if (mine == nullptr) return out;
  for (const Entry& x : mine->entries_) {
    if (x.table == table) out.push_back(x.index);
  }
  return out;
}

void IndexRegistry::Add(Table* table, Index* index) { entries_.push_back({table, index}); }

int IndexRegistry::OpenProduction(Table& table) {
  std::string path = table.path();
  std::size_t slash = path.find_last_of("\\/");
  std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/items" becomes "a.b/items.mdx", and
  // "a/items.dbf" becomes "a/items.mdx".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  Index* index = i4open(&table, path + ".mdx");
  return index != nullptr ? r4success : table.engine().error_code;
}

}  // namespace tabmend::xbase
