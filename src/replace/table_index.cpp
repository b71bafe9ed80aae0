/*
 * Ties an .mdx index to an open table by attaching it as a hook, through which record writes reach
 * the tags. Open and Create build the object first, because the index reads records through its
 * records_ member. For a bulk load the order is Suspend, appends, Reindex. The table is held by
 * plain pointer, so it must outlive this object, whose closing still detaches from it.
 */
#include "replace/table_index.h"

#include "xbase/mdx_index.h"

namespace tabmend::replace {

bool TableIndex::Records::ReadRecord(std::uint32_t recno, std::string* record,
                                     std::string* error) {
  if (table_->ReadRecord(recno, record)) return true;
  *error = table_->engine().error_detail;
  return false;
}

TableIndex::TableIndex(xbase::Table* table) : table_(table), records_(table) {}

std::unique_ptr<TableIndex> TableIndex::Open(xbase::Table* table, const std::string& mdx_path) {
  if (table == nullptr) return nullptr;
  std::unique_ptr<TableIndex> index(new TableIndex(table));
  int code = 0;
  std::string error;
  index->mdx_ = xbase::MdxIndex::Open(table->engine().os(), mdx_path, table->Fields(),
                                      &index->records_, false, &code, &error);
  if (!index->mdx_) {
    // A failure that brings no code of its own is reported as e4index, so a null result here never
    // leaves a zero code.
    table->engine().SetError(code != 0 ? code : xbase::e4index, error);
    return nullptr;
  }
  table->AttachHook(index->mdx_.get());
  return index;
}

std::unique_ptr<TableIndex> TableIndex::Create(xbase::Table* table, const std::string& mdx_path,
                                               const std::vector<TagDef>& tags) {
  if (table == nullptr) return nullptr;
  std::unique_ptr<TableIndex> index(new TableIndex(table));
  int code = 0;
  std::string error;
  std::string name = table->path();
  std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // The folder part is gone by now, so a dot in a folder name does no harm: "c:\a.b\claim.dbf"
  // gives "claim", then "CLAIM".
  cut = name.find('.');
  if (cut != std::string::npos) name = name.substr(0, cut);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<xbase::TagSpec> specs;
  for (const TagDef& tag : tags) specs.push_back({tag.name, tag.expression});
  index->mdx_ = xbase::MdxIndex::Create(table->engine().os(), mdx_path, name,
                                        table->LanguageDriver(), table->Fields(), specs,
                                        &index->records_, &code, &error);
  if (!index->mdx_) {
    table->engine().SetError(code != 0 ? code : xbase::e4index, error);
    return nullptr;
  }
  table->SetProductionIndexFlag(true);
  table->AttachHook(index->mdx_.get());
  return index;
}

TableIndex::~TableIndex() { Close(); }

bool TableIndex::HasTag(const std::string& name) {
  return mdx_ && mdx_->FindTag(name) != nullptr;
}

bool TableIndex::TagEntries(const std::string& name,
                            std::vector<std::pair<std::string, std::uint32_t>>* entries) {
  xbase::IndexTag* tag = mdx_ ? mdx_->FindTag(name) : nullptr;
  std::string error;
  return tag != nullptr && tag->Walk(entries, &error);
}

void TableIndex::Suspend() {
  if (!mdx_ || suspended_) return;
  table_->DetachHook(mdx_.get());
  suspended_ = true;
}

int TableIndex::Reindex() {
  if (!mdx_) return xbase::e4index;
  if (suspended_) {
    // Records appended meanwhile must be on disk before the rebuild reads them.
    const int written = table_->WriteCurrent();
    // The hook goes back before the rebuild, and even when the write failed, so later writes are
    // followed again; the tags then still lack the suspended appends.
    table_->AttachHook(mdx_.get());
    suspended_ = false;
    if (written != 0) return written;
  }
  return table_->RebuildHooks();
}

int TableIndex::Close() {
  if (!mdx_) return 0;
  if (!suspended_) table_->DetachHook(mdx_.get());
  suspended_ = false;
  // The index is dropped even when the flush fails, so only this call can report it: a second
  // Close returns 0, and the destructor ignores the result.
  const bool flushed = mdx_->Flush();
  mdx_.reset();
  return flushed ? 0 : xbase::e4index;
}

}  // namespace tabmend::replace
