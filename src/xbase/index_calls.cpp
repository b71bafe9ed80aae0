#include "xbase/index_calls.h"

#include <algorithm>

#include "platform/ascii.h"
#include "xbase/index/index_registry.h"
#include "xbase/index/mdx_salvage.h"
#include "xbase/table/open_to_read.h"

namespace tabmend::xbase {

namespace {

// What other openers may do with an index while the engine has it open,
// following the engine's access mode as the table does.
platform::Share ShareFor(const Engine& engine) {
  switch (engine.access_mode) {
    case 0: return platform::Share::kAll;
    case 1: return platform::Share::kReadOnly;
    default: return platform::Share::kExclusive;
  }
}


std::string ProductionPath(const Table& table) {
  std::string path = table.path();
  std::size_t slash = path.find_last_of("\\/");
  std::size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".mdx";
}

}  // namespace

// One open .mdx of a table: the hook the table calls, the record source the
// index reads, and the entry in the engine's list of open indexes.
class Index final : public RecordHook, public RecordSource {
 public:
  Index(Table* table, bool production) : table_(table), production_(production) {}

  Table* table() const { return table_; }
  bool production() const { return production_; }
  MdxIndex* mdx() const { return mdx_.get(); }
  void set_mdx(std::unique_ptr<MdxIndex> mdx) {
    mdx_ = std::move(mdx);
    Engine& engine = table_->engine();
    mdx_->set_engine(&engine);
    // A sole writer that may buffer keeps whole trees in memory as far as
    // the instance's cache budget goes: random keys then cost no file
    // access per change.
    mdx_->SetCacheBudget(&engine.cache_budget);
    if (engine.optimize_write != 0 && engine.access_mode != 0) {
      mdx_->SetCacheBlocks(engine.cache_budget.limit() / kMdxPageBytes);
    }
  }

  void Attach() {
    table_->AttachHook(this);
    IndexRegistry::Of(table_->engine()).Add(table_, this);
  }

  // Detaches from the table and the registry; the caller deletes.
  int Close() {
    int rc = r4success;
    if (mdx_ != nullptr && !mdx_->Flush()) rc = mdx_->error_code();
    if (table_ != nullptr) {
      table_->DetachHook(this);
      if (auto* tag = dynamic_cast<Tag*>(table_->SelectedOrder()); tag != nullptr && tag->index() == mdx_.get()) {
        table_->SelectOrder(nullptr);
      }
      IndexRegistry::Remove(table_->engine(), table_, this);
      table_ = nullptr;
    }
    return rc;
  }

  bool Appended(std::uint32_t recno, std::string_view record) override {
    if (follows_) return mdx_->Appended(recno, record);
    mdx_->CountAppended(recno, record);
    return true;
  }
  bool Changed(std::uint32_t recno, std::string_view before, std::string_view after) override {
    if (follows_) return mdx_->Changed(recno, before, after);
    mdx_->CountChanged(recno, before, after);
    return true;
  }
  void set_follows(bool follows) { follows_ = follows; }
  // Following again, the trees rebuilt as if they had followed all along:
  // the changes let pass were counted, the rebuild that stands for them is not.
  bool CatchUp() {
    follows_ = true;
    std::vector<std::uint8_t> counts;
    for (std::size_t i = 0; i < mdx_->tag_count(); ++i) counts.push_back(mdx_->tag(i)->header().change_counter);
    if (!Rebuild()) return false;
    for (std::size_t i = 0; i < counts.size(); ++i) mdx_->tag(i)->header().change_counter = counts[i];
    return true;
  }
  bool Rebuild() override {
    if (!mdx_->Rebuild()) return false;
    if (production_) table_->SetProductionIndexFlag(true);
    return true;
  }
  void TableClosing() override {
    // The table takes its indexes with it.
    mdx_->Flush();
    mdx_->Detach();
    Close();
    delete this;
  }

  std::uint32_t RecordCount() override { return table_ == nullptr ? 0 : table_->RecordCount(); }
  bool ReadRecord(std::uint32_t recno, std::string* record, std::string* error) override {
    if (table_ == nullptr) {
      *error = "the table is closed";
      return false;
    }
    if (table_->ReadRecord(recno, record)) return true;
    *error = table_->engine().error_detail;
    return false;
  }

 private:
  Table* table_;
  bool production_;
  bool follows_ = true;  // writes reach the trees
  std::unique_ptr<MdxIndex> mdx_;
};

Index* i4open(Table* table, const std::string& mdx_path) {
  if (table == nullptr) return nullptr;
  Engine& engine = table->engine();
  auto index = std::make_unique<Index>(table, platform::AsciiUpper(mdx_path) == platform::AsciiUpper(ProductionPath(*table)));
  int code = 0;
  std::string error;
  auto mdx = MdxIndex::Open(engine.os(), mdx_path, table->Fields(), index.get(), false, &code,
                            &error, ShareFor(engine));
  if (mdx == nullptr) {
    engine.SetError(code, error);
    return nullptr;
  }
  index->set_mdx(std::move(mdx));
  index->Attach();
  return index.release();
}

Index* i4recreate(Table* table, const std::string& mdx_path) {
  if (table == nullptr) return nullptr;
  Engine& engine = table->engine();
  std::vector<TagDefinition> tags;
  std::string error;
  {
    std::unique_ptr<platform::File> file =
        OpenToRead(engine.os(), mdx_path, platform::Share::kReadOnly, &error);
    if (file == nullptr) {
      engine.SetError(e4index, "cannot open the index file " + mdx_path + ": " + error);
      return nullptr;
    }
    if (!SalvageTagDefinitions(*file, &tags, &error)) {
      engine.SetError(e4index, mdx_path + ": " + error);
      return nullptr;
    }
  }
  return i4create(table, mdx_path, tags);
}

Index* i4create(Table* table, const std::string& mdx_path, const std::vector<TagDefinition>& tags) {
  if (table == nullptr) return nullptr;
  Engine& engine = table->engine();
  if (int rc = table->WriteCurrent(); rc != r4success) return nullptr;
  std::string path = mdx_path.empty() ? ProductionPath(*table) : mdx_path;
  bool production = platform::AsciiUpper(path) == platform::AsciiUpper(ProductionPath(*table));
  auto index = std::make_unique<Index>(table, production);
  std::string base = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
  base = base.substr(0, base.find('.'));
  int code = 0;
  std::string error;
  auto mdx = MdxIndex::Create(engine.os(), path, base, table->LanguageDriver(), table->Fields(),
                              tags, index.get(), &code, &error, ShareFor(engine), engine.durable_flush);
  if (mdx == nullptr) {
    engine.SetError(code, error);
    return nullptr;
  }
  index->set_mdx(std::move(mdx));
  index->Attach();
  if (production) {
    table->SetProductionIndexFlag(true);
    const auto& fields = table->Fields();
    for (std::size_t f = 0; f < fields.size(); ++f) {
      bool own = std::any_of(tags.begin(), tags.end(), [&](const TagDefinition& t) {
        return t.filter.empty() && platform::AsciiUpper(t.expression) == platform::AsciiUpper(fields[f].name);
      });
      table->SetFieldIndexFlag(f, own);
    }
  }
  return index.release();
}

int i4close(Index* index) {
  if (index == nullptr) return e4param;
  // A changed record still pending would reach the table at its close, but
  // never this index: write it while the index still follows the table.
  int written = index->table() != nullptr ? index->table()->WriteCurrent() : r4success;
  int rc = index->Close();
  delete index;
  return written != r4success ? written : rc;
}

int i4follow(Index* index, int follow) {
  if (index == nullptr || index->table() == nullptr) return e4param;
  if (follow == 0 && index->mdx()->HasUniqueTag()) {
    index->table()->engine().SetError(e4index, "an index with a unique tag always follows its table");
    return e4index;
  }
  // The record pending now belongs to the side of the switch it was made on.
  if (int rc = index->table()->WriteCurrent(); rc != r4success) return rc;
  index->set_follows(follow != 0);
  return r4success;
}

int i4catchUp(Index* index) {
  if (index == nullptr || index->table() == nullptr) return e4param;
  if (int rc = index->table()->WriteCurrent(); rc != r4success) return rc;
  if (!index->CatchUp()) {
    Engine& engine = index->table()->engine();
    return engine.error_code < 0 ? engine.error_code : e4index;
  }
  return r4success;
}

MdxIndex* i4file(Index* index) { return index == nullptr ? nullptr : index->mdx(); }

Tag* i4tag(Index* index, const std::string& name) {
  if (index == nullptr || index->table() == nullptr) return nullptr;
  Tag* tag = index->mdx()->FindTag(name);
  if (tag == nullptr) index->table()->engine().SetError(e4tagName, "no tag " + platform::AsciiUpper(name) + " in the index");
  return tag;
}

Tag* d4tag(Table* table, const std::string& name) {
  if (table == nullptr) return nullptr;
  for (Index* index : IndexRegistry::IndexesOf(table->engine(), table)) {
    if (Tag* tag = index->mdx()->FindTag(name); tag != nullptr) return tag;
  }
  table->engine().SetError(e4tagName, table->path() + ": no open index has a tag " + platform::AsciiUpper(name));
  return nullptr;
}

int d4tagSelectP(Table* table, Tag* tag) {
  if (table == nullptr) return e4param;
  table->SelectOrder(tag);
  return r4success;
}

namespace {

Tag* SelectedTag(Table* table) {
  Tag* tag = dynamic_cast<Tag*>(table->SelectedOrder());
  if (tag == nullptr) table->engine().SetError(e4order, table->path() + ": no tag is selected for a seek");
  return tag;
}

int Land(Table* table, OrderStep step, std::uint32_t recno) {
  switch (step) {
    case OrderStep::kRecord:
      return table->Go(recno);
    case OrderStep::kEnd: {
      // Going past the last record is how a table reaches end of file; that
      // is no error here, so the engine keeps the error state it had.
      Engine& engine = table->engine();
      int code = engine.error_code;
      std::string detail = engine.error_detail;
      table->Go(table->RecordCount() + 1);
      engine.error_code = code;
      engine.error_detail = detail;
      return r4after;
    }
    case OrderStep::kError:
      break;
  }
  return table->engine().error_code < 0 ? table->engine().error_code : e4index;
}

}  // namespace

int d4seek(Table* table, const std::string& key) {
  if (table == nullptr) return e4param;
  Tag* tag = SelectedTag(table);
  if (tag == nullptr) return e4order;
  if (int rc = table->WriteCurrent(); rc != r4success) return rc;
  std::uint32_t recno = 0;
  OrderStep step = tag->Seek(key, &recno);
  return Land(table, step, recno);
}

int d4seekNext(Table* table, const std::string& key) {
  if (table == nullptr) return e4param;
  Tag* tag = SelectedTag(table);
  if (tag == nullptr) return e4order;
  if (int rc = table->WriteCurrent(); rc != r4success) return rc;
  if (table->AtEof()) return r4after;
  std::uint32_t recno = 0;
  OrderStep step = tag->SeekNext(key, table->RecNo(), &recno);
  return Land(table, step, recno);
}

int d4reindex(Table* table) {
  if (table == nullptr) return e4param;
  return table->RebuildHooks();
}

}  // namespace tabmend::xbase
