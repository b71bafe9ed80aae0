/*
 * Keeps a table's multi-tag index file in step with its records. Open loads an existing file,
 * while Create checks the tag definitions, makes a new file and fills it through Rebuild; both
 * return null with a code and a text on failure. Record edits then go through Appended and
 * Changed, which work on the tag trees over one shared block cache, and Flush writes the tag
 * headers, the cache and lastly the file header. Rebuild takes another path: it sorts the keys of
 * all records and writes the whole file anew, after which the cache, headers and trees have to be
 * reset to match it.
 */
#include "xbase/index/mdx_index.h"

#include "platform/ascii.h"
#include "xbase/index/key_sorter.h"
#include "xbase/index/mdx_writer.h"
#include "xbase/table/open_to_read.h"

namespace tabmend::xbase {

namespace {

// Logical values fall into the default and come out as kChar, so a caller that must refuse them
// has to test for kLogical itself.
KeyType KeyTypeOf(ValueType t) {
  switch (t) {
    case ValueType::kNumber: return KeyType::kNumber;
    case ValueType::kDate: return KeyType::kDate;
    default: return KeyType::kChar;
  }
}

// Compiles a tag's key and FOR texts and checks that they fit the tag.
bool CompileTag(const MdxTagHeader& tag, const std::vector<FieldDesc>& fields,
                std::unique_ptr<KeyExpression>* key, std::unique_ptr<KeyExpression>* filter,
                std::string* error) {
  std::string detail;
  *key = KeyExpression::Compile(tag.expression, fields, &detail);
  if (*key == nullptr) {
    *error = "tag " + tag.name + ": " + detail;
    return false;
  }
  // The logical test comes first because KeyTypeOf maps a logical key to kChar, which would
  // otherwise pass as a match on a character tag.
  if ((*key)->type() == ValueType::kLogical || KeyTypeOf((*key)->type()) != tag.type) {
    *error = "tag " + tag.name + ": the key expression '" + tag.expression +
             "' does not give keys of the tag's type " + std::string(1, static_cast<char>(tag.type));
    return false;
  }
  // With no FOR text `*filter` is left as the caller passed it, null in both uses here, and that
  // is no error.
  if (!tag.filter.empty()) {
    *filter = KeyExpression::Compile(tag.filter, fields, &detail);
    if (*filter == nullptr) {
      *error = "tag " + tag.name + ": " + detail;
      return false;
    }
    if ((*filter)->type() != ValueType::kLogical) {
      *error = "tag " + tag.name + ": the FOR condition '" + tag.filter + "' is not logical";
      return false;
    }
  }
  return true;
}

}  // namespace

// Flush does nothing without a cache or when read-only, so an index dropped early in Create can be
// destroyed too. Its result cannot be returned from here; a failure shows only in what SetError
// records.
MdxIndex::~MdxIndex() { Flush(); }

// Returns false in every case, so that a caller can record the error and fail in one statement.
// The code and text are also kept in the index, where Create picks them up after a failed Rebuild,
// when there may be no engine to tell.
bool MdxIndex::SetError(int code, std::string text) {
  error_code_ = code;
  error_text_ = std::move(text);
  if (engine_ != nullptr) engine_->SetError(code, error_text_);
  return false;
}

std::uint64_t MdxIndex::block_reads() const { return cache_ ? cache_->reads() : 0; }

IndexTag* MdxIndex::FindTag(std::string_view name) {
  // Only the name asked for is upper-cased; tag names are compared as stored, and Create stores
  // them in upper case.
  std::string upper = platform::AsciiUpper(name);
  for (auto& t : tags_) {
    if (t->name() == upper) return t.get();
  }
  return nullptr;
}

// Starts with the general index code, so each early return reports e4index except a tag that does
// not compile, which changes it to e4expression. On failure the tags loaded so far stay in
// `tags_`, and Open clears them.
bool MdxIndex::Load(std::string* error, int* code) {
  *code = e4index;
  std::uint64_t size = 0;
  if (!file_->Size(&size)) {
    *error = "cannot read the size of the index file";
    return false;
  }
  head_bytes_.assign(kMdxHeaderBytes, '\0');
  std::size_t got = 0;
  // The size is tested before reading, and the count read is tested apart from the call's own
  // result, so a short read is refused as well.
  if (size < kMdxHeaderBytes || !file_->ReadAt(0, head_bytes_.data(), kMdxHeaderBytes, &got) ||
      got != kMdxHeaderBytes) {
    *error = "the index file is shorter than its header";
    return false;
  }
  std::vector<MdxTagHeader> headers;
  if (!ParseMdxHeader(head_bytes_, size, &header_, &headers, error)) return false;
  cache_ = std::make_unique<BlockCache>(file_.get(), header_.block_bytes, size);
  // The file header gives each tag's header page; the tag's own block then completes `h`, which
  // must happen before its expressions can be compiled.
  for (MdxTagHeader& h : headers) {
    std::string* block = cache_->Get(h.header_page, error);
    if (block == nullptr || !ParseTagHeader(*block, header_, size, &h, error)) return false;
    std::unique_ptr<KeyExpression> key, filter;
    if (!CompileTag(h, fields_, &key, &filter, error)) {
      *code = e4expression;
      return false;
    }
    // The tag keeps pointers to this index and its cache, so the index must stay at one address;
    // Open and Create hold it by unique_ptr from the start.
    tags_.push_back(std::make_unique<IndexTag>(this, std::make_unique<MdxTagHeader>(h),
                                               std::move(key), std::move(filter), cache_.get(),
                                               header_.block_bytes));
  }
  return true;
}

std::unique_ptr<MdxIndex> MdxIndex::Open(platform::Os& os, const std::string& path,
                                         const std::vector<FieldDesc>& fields,
                                         RecordSource* source, bool read_only, int* code,
                                         std::string* error, platform::Share share) {
  auto index = std::unique_ptr<MdxIndex>(new MdxIndex());
  index->os_ = &os;
  index->path_ = path;
  index->fields_ = fields;
  index->source_ = source;
  index->read_only_ = read_only;
  std::string why;
  if (!read_only) index->file_ = os.OpenFile(path, platform::OpenMode::kReadWrite, share, &why);
  // Reached with no file either because read-only was asked for or because the read-write open
  // failed. The second case is no error: the index becomes read-only, and Appended, Changed and
  // Rebuild refuse later.
  if (index->file_ == nullptr) {
    index->read_only_ = true;
    index->file_ = OpenToRead(os, path, share, &why);
  }
  if (index->file_ == nullptr) {
    *code = e4index;
    *error = "cannot open the index file " + path + (why.empty() ? "" : ": " + why);
    return nullptr;
  }
  std::string detail;
  // The half-loaded index is destroyed on return and its destructor calls Flush. Since the cache
  // may already exist by then, read_only_ is what keeps that Flush from writing.
  if (!index->Load(&detail, code)) {
    *error = path + ": " + detail;
    index->tags_.clear();
    index->read_only_ = true;  // nothing to write back
    return nullptr;
  }
  return index;
}

// Every definition is checked and compiled before the file is opened for creation, so a bad tag
// fails without touching the path. The source must not be null, because Rebuild, which writes the
// first contents, refuses to run without one.
std::unique_ptr<MdxIndex> MdxIndex::Create(platform::Os& os, const std::string& path,
                                           const std::string& table_name,
                                           std::uint8_t language_driver,
                                           const std::vector<FieldDesc>& fields,
                                           const std::vector<TagDefinition>& definitions,
                                           RecordSource* source, int* code, std::string* error,
                                           platform::Share share, bool durable) {
  *code = e4index;
  if (definitions.empty() || definitions.size() > static_cast<std::size_t>(kMdxMaxTags)) {
    *error = "an index needs 1 to 47 tags";
    return nullptr;
  }
  auto index = std::unique_ptr<MdxIndex>(new MdxIndex());
  index->os_ = &os;
  index->path_ = path;
  index->fields_ = fields;
  index->source_ = source;
  index->durable_ = durable;
  index->header_.table_name = platform::AsciiUpper(table_name.substr(0, 16));
  index->header_.language_driver = language_driver;
  for (const TagDefinition& def : definitions) {
    auto h = std::make_unique<MdxTagHeader>();
    h->name = platform::AsciiUpper(def.name);
    h->expression = def.expression;
    h->filter = def.filter;
    h->unique = def.unique;
    h->descending = def.descending;
    if (h->name.empty() || h->name.size() > 10 ||
        h->name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos) {
      *error = "'" + def.name + "' cannot be a tag name";
      return nullptr;
    }
    if (def.expression.size() > static_cast<std::size_t>(kMdxMaxExpression) ||
        def.filter.size() > static_cast<std::size_t>(kMdxMaxExpression)) {
      *error = "tag " + h->name + ": expression longer than 220 characters";
      return nullptr;
    }
    std::string detail;
    auto key = KeyExpression::Compile(def.expression, fields, &detail);
    if (key == nullptr) {
      *code = e4expression;
      *error = "tag " + h->name + ": " + detail;
      return nullptr;
    }
    switch (key->type()) {
      case ValueType::kChar:
        h->type = KeyType::kChar;
        // The cast narrows the width before the range test, but the test reads the full width and
        // returns, so a cut-off length never reaches a tag.
        h->key_length = static_cast<std::uint16_t>(key->width());
        if (key->width() < 1 || key->width() > kMdxMaxCharKey) {
          *error = "tag " + h->name + ": a character key must have 1 to 100 characters";
          return nullptr;
        }
        break;
      case ValueType::kNumber:
        h->type = KeyType::kNumber;
        h->key_length = kNumberKeyLength;
        break;
      case ValueType::kDate:
        h->type = KeyType::kDate;
        h->key_length = kDateKeyLength;
        break;
      case ValueType::kLogical:
        *code = e4expression;
        *error = "tag " + h->name + ": a logical expression cannot be a key";
        return nullptr;
    }
    // The order matters: the item length derives from the key length set in the switch, and the
    // number of keys per block from the item length.
    h->item_length = ItemLength(h->key_length);
    h->max_keys = MaxKeys(index->header_.block_bytes, h->item_length);
    std::unique_ptr<KeyExpression> k, filter;
    // The key compiles a second time here, for the tag to own, and the FOR condition is checked
    // for the first time. The detail is used as it stands because CompileTag already puts the
    // tag's name in it.
    if (!CompileTag(*h, fields, &k, &filter, &detail)) {
      *code = e4expression;
      *error = detail;
      return nullptr;
    }
    // The cache is passed as null because the file does not exist yet; each tree is attached once
    // the file and cache are made.
    index->tags_.push_back(std::make_unique<IndexTag>(index.get(), std::move(h), std::move(k),
                                                      std::move(filter), nullptr,
                                                      index->header_.block_bytes));
  }
  std::string why;
  index->file_ = os.OpenFile(path, platform::OpenMode::kCreate, share, &why);
  if (index->file_ == nullptr) {
    *error = "cannot create the index file " + path + (why.empty() ? "" : ": " + why);
    return nullptr;
  }
  index->cache_ = std::make_unique<BlockCache>(index->file_.get(), index->header_.block_bytes, 0);
  for (auto& t : index->tags_) t->tree().Attach(index->cache_.get());
  if (!index->Rebuild()) {
    *code = index->error_code_;
    *error = index->error_text_;
    return nullptr;
  }
  return index;
}

// Changed tag headers are put into their cache blocks first, then the cache is flushed, and the
// file header goes last, so its page count is taken after the flush. With no tag header changed,
// the cache is still flushed but the file header is left alone.
bool MdxIndex::WriteHeaders(std::string* error) {
  bool any = false;
  for (auto& t : tags_) {
    if (!t->tree().header_dirty()) continue;
    std::string* block = cache_->Get(t->header().header_page, error);
    if (block == nullptr) return false;
    *block = BuildTagHeader(t->header(), header_.block_bytes, header_.language_driver, *block,
                            os_->Today());
    cache_->MarkDirty(t->header().header_page);
    t->tree().clear_header_dirty();
    any = true;
  }
  if (!cache_->Flush(error)) return false;
  if (!any) return true;
  header_.pages_in_file = cache_->pages_in_file();
  Put32(&head_bytes_, 32, header_.pages_in_file);
  auto today = MdxDate(os_->Today());
  // Patches bytes 44, 45 and 46 in place. The rest of head_bytes_ goes back to the file as it was
  // loaded or last built, apart from the page count at 32.
  for (int i = 0; i < 3; ++i) head_bytes_[44 + static_cast<std::size_t>(i)] = static_cast<char>(today[static_cast<std::size_t>(i)]);
  if (!file_->WriteAt(0, head_bytes_.data(), head_bytes_.size())) {
    *error = "cannot write the index file header";
    return false;
  }
  return true;
}

bool MdxIndex::Flush() {
  if (read_only_ || cache_ == nullptr) return true;
  std::string error;
  if (!WriteHeaders(&error)) return SetError(e4index, path_ + ": " + error);
  return true;
}

bool MdxIndex::Appended(std::uint32_t recno, std::string_view record) {
  if (read_only_) return SetError(e4index, path_ + ": the index is open read-only");
  std::string key, error;
  for (auto& t : tags_) {
    // A false answer means the tag holds no entry for this record, as when its FOR condition
    // excludes it; the other tags still get theirs.
    if (!t->KeyOf(record, recno, &key)) continue;
    if (t->unique()) {
      bool found = false;
      if (!t->tree().Contains(key, &found, &error)) return SetError(e4index, path_ + ": " + error);
      if (found) continue;  // the entry already there wins
    }
    if (!t->tree().Insert(key, recno, &error)) return SetError(e4index, path_ + ": " + error);
  }
  return true;
}

// Compares the keys from both record images, tag by tag. A key going from A to B is removed and
// inserted; a record that starts to meet the FOR condition is only inserted, one that stops
// meeting it only removed, and an equal key leaves the tree untouched.
bool MdxIndex::Changed(std::uint32_t recno, std::string_view before, std::string_view after) {
  if (read_only_) return SetError(e4index, path_ + ": the index is open read-only");
  std::string old_key, new_key, error;
  for (auto& t : tags_) {
    bool had = t->KeyOf(before, recno, &old_key);
    bool has = t->KeyOf(after, recno, &new_key);
    if (had && has && old_key == new_key) continue;
    if (had) {
      bool removed = false;
      // `removed` is not consulted: in a unique tag the old key may stand under another record's
      // number, so finding no entry for this one is not an error.
      if (!t->tree().Remove(old_key, recno, &removed, &error)) {
        return SetError(e4index, path_ + ": " + error);
      }
    }
    if (!has) continue;
    if (t->unique()) {
      bool found = false;
      if (!t->tree().Contains(new_key, &found, &error)) return SetError(e4index, path_ + ": " + error);
      if (found) continue;
    }
    if (!t->tree().Insert(new_key, recno, &error)) return SetError(e4index, path_ + ": " + error);
  }
  return true;
}

bool MdxIndex::HasUniqueTag() const {
  for (const auto& t : tags_) {
    if (t->unique()) return true;
  }
  return false;
}

namespace {

// What MdxTree::Insert and a removal that finds its entry do to the header.
void CountChange(IndexTag& tag) {
  MdxTagHeader& header = tag.header();
  ++header.change_counter;
  header.has_keys = true;
}

}  // namespace

void MdxIndex::CountAppended(std::uint32_t recno, std::string_view record) {
  std::string key;
  for (auto& t : tags_) {
    // Without a FOR condition every record has a key (the expression's type
    // was checked against the tag's at the open): no need to build it.
    if (t->filter().empty() || t->KeyOf(record, recno, &key)) CountChange(*t);
  }
}

// Moves only the header counters and leaves the trees alone. A key that changes counts twice, once
// for the removal and once for the insertion; a key only gained or only lost counts once, and an
// unchanged key not at all.
void MdxIndex::CountChanged(std::uint32_t recno, std::string_view before, std::string_view after) {
  std::string old_key, new_key;
  for (auto& t : tags_) {
    const bool had = t->KeyOf(before, recno, &old_key);
    const bool has = t->KeyOf(after, recno, &new_key);
    if (had && has && old_key == new_key) continue;
    if (had) CountChange(*t);
    if (has) CountChange(*t);
  }
}

// Works in two phases: all keys go into the sorter first, then the sorted tags are written out as
// a whole new file. An error while reading records or sorting returns before the index file is
// written.
bool MdxIndex::Rebuild() {
  if (read_only_) return SetError(e4index, path_ + ": the index is open read-only");
  if (source_ == nullptr) return SetError(e4index, path_ + ": no table to rebuild from");
  std::string error;
  std::uint32_t count = source_->RecordCount();
  std::vector<SortTag> shapes;
  // The shapes follow the order of `tags_`, so one number `i` means the same tag in the sorter,
  // the readers, the headers and the old blocks below.
  for (auto& t : tags_) shapes.push_back({t->type(), t->descending(), t->unique(), t->key_length()});
  KeySorter sorter(*os_, path_ + ".sort", sort_budget_, shapes, count);
  std::string record, key;
  // Records are read in ascending number, as the sorter requires; for a unique tag this decides
  // that the lowest record of each key is kept.
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (!source_->ReadRecord(r, &record, &error)) return SetError(e4index, path_ + ": " + error);
    for (std::size_t i = 0; i < tags_.size(); ++i) {
      if (tags_[i]->KeyOf(record, r, &key) && !sorter.Add(i, key, r, &error)) {
        return SetError(e4index, path_ + ": " + error);
      }
    }
  }
  if (!sorter.Finish(&error)) return SetError(e4index, path_ + ": " + error);
  // `readers` owns what `entries` only points to, and the readers in turn use the sorter's runs
  // and file, so both must live until WriteMdxFile returns.
  std::vector<std::unique_ptr<KeySorter::Reader>> readers;
  std::vector<KeySorter::Reader*> entries;
  std::vector<MdxTagHeader> headers;
  std::vector<std::string> previous;
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    readers.push_back(sorter.Read(i));
    entries.push_back(readers.back().get());
    // The writer works on copies of the headers; the tags take them over only after the write has
    // succeeded.
    headers.push_back(tags_[i]->header());
    // Keep what dBASE stored in the old header block that we do not read.
    std::string* block = headers.back().header_page != 0 && cache_->file_bytes() > 0
                             ? cache_->Get(headers.back().header_page, &error)
                             : nullptr;
    // The bytes are copied out because the cache is reset before the write. A block that is absent
    // or cannot be read becomes an empty string and does not stop the rebuild.
    previous.push_back(block != nullptr ? *block : std::string());
  }
  cache_->Reset(0);
  const platform::CalendarDate today = os_->Today();
  // The engine's setting wins whenever there is an engine; the value given to Create counts only
  // without one.
  const bool durable = engine_ != nullptr ? engine_->durable_flush : durable_;
  if (!WriteMdxFile(file_.get(), &header_, &headers, entries, previous, today, durable, &error)) {
    return SetError(e4index, path_ + ": " + error);
  }
  std::uint64_t size = 0;
  if (!file_->Size(&size)) return SetError(e4index, path_ + ": cannot read the index file size");
  // The cache was set to an empty file before the write, so it has to learn the new size before
  // any tree reads pages again.
  cache_->Reset(size);
  // Must be rebuilt from the header passed to WriteMdxFile: WriteHeaders later patches a few of
  // these bytes and writes all of them, and stale ones would overwrite the new file header.
  head_bytes_ = BuildMdxHeader(header_, headers, today);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    tags_[i]->header() = headers[i];
    tags_[i]->tree().Reset();
  }
  return true;
}

// Writes pending changes while the index is still in use, then drops the table, so that a later
// Rebuild reports an error and does not read from a source that is gone.
void MdxIndex::TableClosing() {
  Flush();
  source_ = nullptr;
}

}  // namespace tabmend::xbase
