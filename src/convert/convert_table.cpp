#include "convert/convert_table.h"

#include <algorithm>

#include "context/trim.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

bool Moved(int answer, bool* error) {
  *error = answer != xbase::r4success && answer != xbase::r4eof;
  return answer == xbase::r4success;
}

constexpr std::size_t kInIndex = static_cast<std::size_t>(-1);
// More appended keys than this waiting for the seeks to move past them
// (one claim with a great many records, or seeks that stand still): the
// index is made whole instead, so that memory stays bounded.
constexpr std::size_t kMostAppendedKeys = 4096;

}  // namespace

ConvertTable::ConvertTable(context::Call& call)
    : call_(call), files_(call.state.EngineHandle) {}

bool ConvertTable::Open(const std::string& folder, std::string_view base, std::string_view tag) {
  const std::string path = folder + std::string(base);
  mdx_ = path + ".mdx";
  if (!files_.Open(path + ".dbf", mdx_)) return false;
  if (tag.empty()) return true;
  xbase::Tag* selected = xbase::i4tag(files_.index(), std::string(tag));
  if (selected == nullptr || xbase::d4tagSelectP(files_.table(), selected) != 0) return false;
  tag_ = selected;
  return true;
}

bool ConvertTable::Close() {
  // An index is never left behind without the records it let pass.
  const bool whole = !deferring_ || CatchUp();
  return files_.Close() && whole;
}

bool ConvertTable::CloseIndex() { return (!deferring_ || CatchUp()) && files_.CloseIndex(); }

bool ConvertTable::DeferIndexUpkeep(std::size_t ordered_width) {
  if (deferring_) return true;
  // Other kinds of keys seek by more than their bytes, and a unique key's
  // fate depends on those already there: those indexes stay up to date.
  if (tag_ == nullptr || files_.index() == nullptr || ordered_width == 0 ||
      tag_->type() != xbase::KeyType::kChar || tag_->descending() ||
      xbase::i4file(files_.index())->HasUniqueTag()) {
    return true;
  }
  if (xbase::i4follow(files_.index(), 0) != 0) return false;
  deferring_ = true;
  indexed_records_ = table()->RecordCount();
  ordered_width_ = ordered_width;
  return true;
}

bool ConvertTable::Reindex() {
  if (deferring_) {
    changed_index_ = false;  // the rebuild below takes everything in
    if (!CatchUp()) return false;
  }
  return xbase::d4reindex(table()) == 0;
}

bool ConvertTable::CatchUp() {
  deferring_ = false;
  appended_.clear();
  appended_.shrink_to_fit();
  seek_at_ = kInIndex;
  unwritten_ = false;
  let_go_ = false;
  const bool changed = changed_index_;
  changed_index_ = false;
  // The pending record is written first, past the index; the rebuild then
  // takes it in with the rest.
  return (changed ? xbase::i4catchUp(files_.index()) : xbase::i4follow(files_.index(), 1)) == 0;
}

bool ConvertTable::BeforeDeferredSeek(std::string_view prefix) {
  if (unwritten_ && !Write()) return false;
  if (!deferring_) return true;  // the write made the index whole
  std::string sought;
  xbase::SeekKey(tag_->type(), prefix, tag_->key_length(), &sought);
  // A key the list let go of can begin with the text only when the seek
  // goes back behind the furthest one asked for (or asks for less than its
  // ordered head); only then must the index hold every record.
  if (sought.size() < ordered_width_) return !let_go_ || CatchUp();
  const std::string_view head = std::string_view(sought).substr(0, ordered_width_);
  if (head < horizon_) return !let_go_ || CatchUp();
  if (head > horizon_) {
    horizon_.assign(head);
    const std::size_t before = appended_.size();
    std::erase_if(appended_, [&](const AppendedKey& a) {
      return std::string_view(a.key).substr(0, ordered_width_) < horizon_;
    });
    if (appended_.size() != before) let_go_ = true;
  }
  return true;
}

SeekAnswer ConvertTable::SeekAppended(std::size_t from, const std::string& prefix, bool live_only) {
  std::string sought;
  xbase::SeekKey(tag_->type(), prefix, tag_->key_length(), &sought);
  bool moved = false;
  for (std::size_t i = from; i < appended_.size(); ++i) {
    if (std::string_view(appended_[i].key).substr(0, sought.size()) != sought) continue;
    if (xbase::d4go(table(), static_cast<long>(appended_[i].recno)) != 0) return SeekAnswer::kError;
    moved = true;
    if (live_only && xbase::d4deleted(table()) != 0) continue;
    seek_at_ = i;
    return SeekAnswer::kFound;
  }
  seek_at_ = kInIndex;
  // At end of file, as after a seek that finds nothing.
  if (moved && table()->Go(table()->RecordCount() + 1) != xbase::r4eof) return SeekAnswer::kError;
  return SeekAnswer::kNone;
}

bool ConvertTable::OpenIndex() { return files_.index() == nullptr && files_.OpenIndex(mdx_); }

xbase::Field* ConvertTable::Lookup(std::string_view name) {
  if (table() == nullptr) return nullptr;
  xbase::Field* field = xbase::d4field(table(), std::string(name));
  // A missing field is an answer, not an error that lingers.
  if (field == nullptr) xbase::code4errorCode(call_.state.EngineHandle, 0);
  return field;
}

xbase::Field* ConvertTable::Required(std::string_view name) {
  xbase::Field* field = Lookup(name);
  if (field == nullptr) ok_ = false;
  return field;
}

xbase::Field* ConvertTable::Optional(std::string_view name) { return Lookup(name); }

// A walk in tag order needs every record in the index.
bool ConvertTable::Top(bool* error) {
  if (deferring_ && table()->SelectedOrder() != nullptr && !CatchUp()) {
    *error = true;
    return false;
  }
  return Moved(xbase::d4top(table()), error);
}

bool ConvertTable::Skip(bool* error) {
  if (deferring_ && table()->SelectedOrder() != nullptr && !CatchUp()) {
    *error = true;
    return false;
  }
  return Moved(xbase::d4skip(table(), 1), error);
}

SeekAnswer ConvertTable::Seek(const std::string& prefix, bool live_only) {
  if (deferring_ && !BeforeDeferredSeek(prefix)) return SeekAnswer::kError;
  seek_at_ = kInIndex;
  appended_since_seek_ = false;
  const int answer = xbase::d4seek(table(), prefix);
  if (answer == xbase::r4after || answer == xbase::r4eof) {
    return deferring_ ? SeekAppended(0, prefix, live_only) : SeekAnswer::kNone;
  }
  if (answer != xbase::r4success) return SeekAnswer::kError;
  if (live_only && xbase::d4deleted(table()) != 0) return SeekNext(prefix, true);
  return SeekAnswer::kFound;
}

SeekAnswer ConvertTable::SeekNext(const std::string& prefix, bool live_only) {
  // A record appended since the seek stands where the index would have put
  // it only in a whole index.
  if (deferring_ && appended_since_seek_ && !CatchUp()) return SeekAnswer::kError;
  if (deferring_ && seek_at_ != kInIndex) return SeekAppended(seek_at_ + 1, prefix, live_only);
  for (;;) {
    const int answer = xbase::d4seekNext(table(), prefix);
    if (answer == xbase::r4after || answer == xbase::r4eof) {
      return deferring_ ? SeekAppended(0, prefix, live_only) : SeekAnswer::kNone;
    }
    if (answer != xbase::r4success) return SeekAnswer::kError;
    if (!live_only || xbase::d4deleted(table()) == 0) return SeekAnswer::kFound;
  }
}

bool ConvertTable::NextSequence(const std::string& prefix, xbase::Field* sequence, long* next) {
  bool already_there = false;
  return NextSequenceUnless(prefix, sequence, [] { return Seen::kCounts; }, &already_there, next);
}

bool ConvertTable::NextSequenceUnless(const std::string& prefix, xbase::Field* sequence,
                                      const std::function<Seen()>& judge, bool* already_there,
                                      long* next) {
  if (sequence == nullptr) return false;
  *already_there = false;
  long largest = 0;
  for (SeekAnswer at = Seek(prefix, false); at != SeekAnswer::kNone; at = SeekNext(prefix, false)) {
    if (at == SeekAnswer::kError) return false;
    switch (judge()) {
      case Seen::kCounts: break;
      case Seen::kPassedOver: continue;
      case Seen::kAlreadyThere: *already_there = true; return true;
    }
    const long value = Number(sequence);
    if (value > largest) largest = value;
  }
  *next = largest + 1;
  return true;
}

bool ConvertTable::Append() {
  // The engine would write a pending append itself, out of sight of the list.
  if (unwritten_ && !Write()) return false;
  if (xbase::d4appendBlank(table()) != 0) return false;
  if (deferring_) {
    unwritten_ = true;
    changed_index_ = true;
    appended_since_seek_ = true;
  }
  return true;
}

bool ConvertTable::KeepsItsPlace() {
  const auto recno = static_cast<std::uint32_t>(xbase::d4recNoLow(table()));
  std::string after;
  const bool has = tag_->KeyOf(table()->Record(), recno, &after);
  if (recno > indexed_records_) {
    // Appended since the deferral: its entry in the list follows the change.
    for (AppendedKey& a : appended_) {
      if (a.recno != recno) continue;
      if (!has) return false;
      a.key = std::move(after);
      return true;
    }
    return false;  // let go of, or left out by the tag's condition
  }
  // One the index holds stays where the seeks find it while its key does.
  std::string before_record, before;
  if (!table()->ReadRecord(recno, &before_record)) return false;
  const bool had = tag_->KeyOf(before_record, recno, &before);
  return had == has && before == after;
}

bool ConvertTable::Write() {
  const bool appended = unwritten_;
  if (deferring_ && !appended && !KeepsItsPlace() && !CatchUp()) return false;
  if (xbase::d4writeLow(table(), xbase::d4recNoLow(table()), 0, 0) != 0) return false;
  if (!appended) return true;
  unwritten_ = false;
  const auto recno = static_cast<std::uint32_t>(xbase::d4recNoLow(table()));
  std::string key;
  if (tag_->KeyOf(table()->Record(), recno, &key)) appended_.push_back({std::move(key), recno});
  return appended_.size() <= kMostAppendedKeys || CatchUp();
}

std::string Text(xbase::Field* field) {
  if (field == nullptr) return {};
  return std::string(context::Trim(xbase::f4str(field)));
}

long Number(xbase::Field* field) { return field == nullptr ? 0 : xbase::f4int(field); }

bool SetText(xbase::Field* field, std::string_view text) {
  return field != nullptr && xbase::f4assign(field, text) == 0;
}

bool SetNumber(xbase::Field* field, long value) {
  return field != nullptr && xbase::f4assignInt(field, value) == 0;
}

}  // namespace tabmend::convert
