#include "xbase/index/key_sorter.h"

#include <algorithm>

namespace tabmend::xbase {

namespace {

// A run is read back in pieces of at least kMinReadBytes (a shorter run at
// once) and at most kMaxReadBytes; between them, the runs share half the budget.
constexpr std::size_t kMinReadBytes = 4096;
constexpr std::size_t kMaxReadBytes = 256u << 10;

}  // namespace

class KeySorter::MemoryReader final : public KeySorter::Reader {
 public:
  MemoryReader(const KeyRun& run, const SortTag& tag) : run_(run), tag_(tag) {}
  bool Next(bool* more, std::string_view* key, std::uint32_t* recno, std::string*) override {
    while (next_ < run_.size()) {
      const std::size_t i = next_++;
      if (tag_.unique && i > 0 && CompareKeys(tag_.type, run_.key(i - 1), run_.key(i)) == 0) continue;
      *more = true;
      *key = run_.key(i);
      *recno = run_.recno(i);
      return true;
    }
    *more = false;
    return true;
  }

 private:
  const KeyRun& run_;
  SortTag tag_;
  std::size_t next_ = 0;
};

// A k-way merge of one tag's sorted runs, each read through its own buffer.
class KeySorter::MergeReader final : public KeySorter::Reader {
 public:
  MergeReader(platform::File* file, const KeyRun& shape, const SortTag& tag,
              const std::vector<Segment>& segments, std::size_t budget)
      : file_(file), shape_(shape), tag_(tag), stride_(shape.stride()) {
    std::size_t per = budget / 2 / std::max<std::size_t>(1, segments.size());
    per = std::clamp(per, std::max(kMinReadBytes, stride_), kMaxReadBytes);
    per_read_ = std::max<std::size_t>(1, per / stride_);
    cursors_.resize(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      cursors_[i].offset = segments[i].offset;
      cursors_[i].left = segments[i].count;
    }
  }

  bool Next(bool* more, std::string_view* key, std::uint32_t* recno, std::string* error) override {
    if (!started_) {
      started_ = true;
      for (Cursor& c : cursors_) {
        if (!Fill(&c, error)) return false;
        if (c.have > 0) heap_.push_back(&c);
      }
      std::make_heap(heap_.begin(), heap_.end(), Later{&shape_});
    }
    while (true) {
      // The entry answered last came from the cursor on top: it moves on
      // and sinks to its place, or leaves the heap once its run is done.
      if (advance_) {
        advance_ = false;
        Cursor* c = heap_.front();
        if (++c->pos == c->have && !Fill(c, error)) return false;
        if (c->pos < c->have) {
          SinkTop();
        } else {
          std::pop_heap(heap_.begin(), heap_.end(), Later{&shape_});
          heap_.pop_back();
        }
      }
      if (heap_.empty()) {
        *more = false;
        return true;
      }
      advance_ = true;
      const char* entry = heap_.front()->entry(stride_);
      std::string_view k(entry, stride_ - 4);
      if (tag_.unique) {
        if (have_last_ && CompareKeys(tag_.type, last_, k) == 0) continue;
        last_.assign(k);
        have_last_ = true;
      }
      *more = true;
      *key = k;
      *recno = KeyRun::RecnoOf(entry + stride_ - 4);
      return true;
    }
  }

 private:
  struct Cursor {
    std::uint64_t offset = 0;  // next byte of the run not yet read
    std::size_t left = 0;      // entries of the run not yet read
    std::vector<char> buffer;
    std::size_t pos = 0, have = 0;
    const char* entry(std::size_t stride) const { return buffer.data() + pos * stride; }
  };
  struct Later {
    const KeyRun* shape;
    bool operator()(const Cursor* a, const Cursor* b) const {
      return shape->Less(b->entry(shape->stride()), a->entry(shape->stride()));
    }
  };

  // The top cursor moved down to its place in the heap: one walk down
  // instead of taking it out and putting it back. No two entries of a
  // tag are equal (the record numbers differ), so the order is the same.
  void SinkTop() {
    const Later later{&shape_};
    const std::size_t n = heap_.size();
    Cursor* c = heap_[0];
    std::size_t i = 0;
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && later(heap_[child], heap_[child + 1])) ++child;
      if (!later(c, heap_[child])) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = c;
  }

  bool Fill(Cursor* c, std::string* error) {
    c->pos = 0;
    c->have = std::min(c->left, per_read_);
    if (c->have == 0) {
      std::vector<char>().swap(c->buffer);
      return true;
    }
    const std::size_t bytes = c->have * stride_;
    c->buffer.resize(bytes);
    std::size_t got = 0;
    if (!file_->ReadAt(c->offset, c->buffer.data(), bytes, &got) || got != bytes) {
      *error = "cannot read back the sort run file";
      return false;
    }
    c->offset += bytes;
    c->left -= c->have;
    return true;
  }

  platform::File* file_;
  const KeyRun& shape_;
  SortTag tag_;
  std::size_t stride_;
  std::size_t per_read_ = 1;
  std::vector<Cursor> cursors_;
  std::vector<Cursor*> heap_;
  bool advance_ = false;  // the top cursor's entry was answered
  bool started_ = false;
  bool have_last_ = false;
  std::string last_;
};

KeySorter::KeySorter(platform::Os& os, std::string run_path, std::size_t budget_bytes,
                     const std::vector<SortTag>& tags, std::uint32_t records)
    : os_(os), run_path_(std::move(run_path)), budget_(budget_bytes) {
  std::size_t strides = 0;
  for (const SortTag& t : tags) strides += static_cast<std::size_t>(t.key_length) + 4;
  // Half the budget holds the entries, the other half is the sort's own
  // buffer (one tag sorts at a time, and no run is larger than half).
  chunk_entries_ = std::max<std::size_t>(1, budget_ / 2 / std::max<std::size_t>(1, strides));
  tags_.reserve(tags.size());
  for (const SortTag& t : tags) {
    tags_.push_back(TagRuns{t, KeyRun(t.type, t.descending, t.key_length), {}});
    tags_.back().run.Reserve(std::min<std::size_t>(chunk_entries_, records));
  }
}

KeySorter::~KeySorter() { RemoveRunFile(); }

void KeySorter::RemoveRunFile() {
  if (file_ == nullptr) return;
  file_.reset();
  os_.RemoveFile(run_path_);
}

bool KeySorter::Fail(std::string* error, const std::string& text) {
  *error = text;
  RemoveRunFile();
  return false;
}

bool KeySorter::Spill(TagRuns* t, std::string* error) {
  if (file_ == nullptr) {
    std::string why;
    file_ = os_.OpenFile(run_path_, platform::OpenMode::kCreate, platform::Share::kExclusive, &why);
    if (file_ == nullptr) {
      *error = "cannot create the sort run file " + run_path_ + (why.empty() ? "" : ": " + why);
      return false;
    }
  }
  t->run.Sort();
  if (!file_->WriteAt(file_end_, t->run.data(), t->run.bytes())) {
    return Fail(error, "cannot write the sort run file " + run_path_);
  }
  t->segments.push_back({file_end_, t->run.size()});
  file_end_ += t->run.bytes();
  t->run.Clear();
  return true;
}

bool KeySorter::Add(std::size_t tag, std::string_view key, std::uint32_t recno, std::string* error) {
  TagRuns& t = tags_[tag];
  if (t.run.size() >= chunk_entries_ && !Spill(&t, error)) return false;
  t.run.Add(key, recno);
  return true;
}

bool KeySorter::Finish(std::string* error) {
  for (TagRuns& t : tags_) {
    if (t.segments.empty()) {
      t.run.Sort();
      continue;
    }
    if (t.run.size() > 0 && !Spill(&t, error)) return false;
    t.run = KeyRun(t.shape.type, t.shape.descending, t.shape.key_length);  // gives the memory back
  }
  return true;
}

std::unique_ptr<KeySorter::Reader> KeySorter::Read(std::size_t tag) {
  TagRuns& t = tags_[tag];
  if (t.segments.empty()) return std::make_unique<MemoryReader>(t.run, t.shape);
  return std::make_unique<MergeReader>(file_.get(), t.run, t.shape, t.segments, budget_);
}

}  // namespace tabmend::xbase
