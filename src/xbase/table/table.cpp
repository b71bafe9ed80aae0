/*
 * Opens, creates, walks, edits, locks and packs a table file around one current record held in
 * record_. Edits change that buffer and set changed_; WriteCurrent later tells the attached hooks
 * and writes the bytes, and the moves, Flush, Pack and Close call it before going on. With
 * access_mode 0 other openers may write too, so nothing is cached, the count is read again and
 * appends run under byte locks. Failures go through Fail, which sets the engine's error and
 * returns its code.
 */
#include "xbase/table/table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/ascii.h"
#include "platform/bytes.h"
#include "xbase/table/dbf_locks.h"
#include "xbase/errors.h"
#include "xbase/values/number_text.h"
#include "xbase/table/open_to_read.h"
#include "xbase/table/short_copy.h"

namespace tabmend::xbase {

namespace {

// Only `b`, the name asked for, is stripped of blanks; `a` is compared as it stands.
bool SameName(std::string_view a, std::string_view b) {
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  while (!b.empty() && b.front() == ' ') b.remove_prefix(1);
  return platform::EqualNoCase(a, b);
}

// "x.dbf" -> "x.dbt", keeping the case of the extension.
std::string MemoPathFor(const std::string& dbf) {
  std::size_t dot = dbf.find_last_of('.');
  std::size_t sep = dbf.find_last_of("\\/");
  // A dot before the last separator belongs to a folder name, so the extension is added instead of
  // replaced.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return dbf + ".dbt";
  std::string ext = dbf.substr(dot + 1);
  // The first letter alone decides: both "T.DBF" and "T.Dbf" lead to "T.DBT".
  bool upper = !ext.empty() && ext[0] >= 'A' && ext[0] <= 'Z';
  return dbf.substr(0, dot) + (upper ? ".DBT" : ".dbt");
}

// Cuts at the first dot, where MemoPathFor uses the last: "a.b.dbf" becomes "a" here.
std::string BaseName(const std::string& path) {
  std::size_t sep = path.find_last_of("\\/");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

platform::Share ShareFor(int access_mode) {
  switch (access_mode) {
    case 0: return platform::Share::kAll;
    case 1: return platform::Share::kReadOnly;
    default: return platform::Share::kExclusive;
  }
}

struct TypeRule {
  char type;
  int min_length;
  int max_length;  // equal to min_length: the width is fixed
  bool has_decimals;
};

// Field types and widths a dBASE IV table may declare.
constexpr std::array kTypeRules{
    TypeRule{'C', 1, 254, false}, TypeRule{'N', 1, 20, true}, TypeRule{'F', 1, 20, true},
    TypeRule{'D', 8, 8, false},   TypeRule{'L', 1, 1, false}, TypeRule{'M', 10, 10, false},
};

// Null for a type outside the table, which makes both LoadHeader and Create refuse the field.
const TypeRule* RuleFor(char type) {
  for (const TypeRule& r : kTypeRules) {
    if (r.type == type) return &r;
  }
  return nullptr;
}

void TodayInto(DbfHeader* h, platform::Os& os) {
  const platform::CalendarDate today = os.Today();
  // One byte holds the years since 1900.
  h->year = static_cast<std::uint8_t>(today.year - 1900);
  h->month = static_cast<std::uint8_t>(today.month);
  h->day = static_cast<std::uint8_t>(today.day);
}

std::string LastError(const std::string& path, const std::string& why) {
  return path + (why.empty() ? std::string() : ": " + why);
}

}  // namespace

Table::Table(Engine& engine, std::string path) : engine_(engine), path_(std::move(path)) {}

Table::~Table() { Close(); }

// Returns the code it was given, so that a caller can report and leave in one statement.
int Table::Fail(int code, std::string detail) const {
  engine_.SetError(code, std::move(detail));
  return code;
}

// When loading fails, the destructor closes whatever had been opened by then.
std::unique_ptr<Table> Table::Open(Engine& engine, const std::string& dbf_path) {
  std::unique_ptr<Table> t(new Table(engine, dbf_path));
  if (!t->LoadHeader()) return nullptr;
  return t;
}

bool Table::LoadHeader() {
  platform::Os& os = engine_.os();
  const platform::Share share = ShareFor(engine_.access_mode);
  std::string why;
  std::unique_ptr<platform::File> file = os.OpenFile(path_, platform::OpenMode::kReadWrite, share, &why);
  if (file == nullptr) {
    // A read-only file can still be read.
    std::string why_ro;
    file = OpenToRead(os, path_, share, &why_ro);
    if (file == nullptr) {
      // Reports why the first, writable open failed, not why the read-only attempt did.
      Fail(e4open, LastError(path_, why));
      return false;
    }
    // The text doubles as the flag: an empty read_only_ means writable, so some words must always
    // go in here.
    read_only_ = why.empty() ? "not writable" : why;
  }
  // Shared access: others may write, so nothing is cached.
  const bool cached = engine_.access_mode != 0;
  const bool write_back = engine_.optimize_write != 0 && cached;
  dbf_ = std::make_unique<CachedFile>(std::move(file), write_back, cached);
  // Charged before the first check that can fail, so that Close gives back the same amount on
  // every path.
  ChargeCache(cached);
  if (!dbf_->ok()) {
    Fail(e4read, path_ + ": cannot read the file's size");
    return false;
  }
  char fixed[kFileHeaderSize];
  std::size_t got = 0;
  if (!dbf_->Read(0, fixed, sizeof fixed, &got)) {
    Fail(e4read, path_);
    return false;
  }
  std::string bytes(fixed, got);
  if (got == kFileHeaderSize) {
    // The first read brings just the fixed part, whose bytes 8 and 9 give the full header length;
    // the second fetches all of it. The larger of the two lengths is used, so a damaged small
    // value cannot shrink the buffer below the fixed part.
    std::size_t length = platform::Get16(fixed + 8);
    bytes.resize(std::max(length, kFileHeaderSize));
    if (!dbf_->Read(0, bytes.data(), bytes.size(), &got)) {
      Fail(e4read, path_);
      return false;
    }
    // Trimmed to what the file really had, so the parser can tell a header that is cut short.
    bytes.resize(got);
  }
  std::string reason;
  if (!ParseDbfHeader(bytes, &header_, &reason)) {
    Fail(e4data, path_ + ": " + reason);
    return false;
  }
  VersionAccepted(header_.version, &memo_layout_);
  bool has_memo = false;
  for (const FieldDesc& f : header_.fields) {
    if (RuleFor(f.type) == nullptr) {
      Fail(e4fieldType, path_ + ": field " + f.name + " has type " + std::string(1, f.type) +
                            ", which this engine does not handle");
      return false;
    }
    if (f.type == 'M') has_memo = true;
  }
  // Record count against the file's size (see the class comment).
  const std::uint64_t size = dbf_->size();
  // With a 97-byte header and records of 50, a file of 248 bytes has room for (248 - 97) / 50 = 3;
  // the division drops the end byte.
  const std::uint64_t room = size > header_.header_length
                                 ? (size - header_.header_length) / header_.record_length
                                 : 0;
  // The smaller figure wins: records the file has no room for are not offered, nor are bytes
  // beyond the header's count.
  count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(header_.record_count, room));
  // Marks the count for correction, but Flush writes a dirty header only once modified_ is set, so
  // opening and closing a table changes nothing.
  if (count_ != header_.record_count) header_dirty_ = true;

  if (has_memo) {
    memo_path_ = MemoPathFor(path_);
    // The memo file falls back to reading separately from the table, so one may be writable while
    // the other is not.
    std::unique_ptr<platform::File> mf = os.OpenFile(memo_path_, platform::OpenMode::kReadWrite, share, &why);
    if (mf == nullptr) {
      memo_read_only_ = why.empty() ? "not writable" : why;
      mf = OpenToRead(os, memo_path_, share, &why);
    }
    if (mf == nullptr) {
      Fail(e4memo, LastError(memo_path_, why));
      return false;
    }
    MemoLayout layout = memo_layout_;
    if (layout == MemoLayout::kNone) {
      // A memo field without the memo bit: tell the layout from the .dbt.
      char b16 = 0;
      std::size_t n = 0;
      // Read through the plain file, before MemoFile takes it over; a 3 at offset 16 means dBASE
      // III.
      mf->ReadAt(16, &b16, 1, &n);
      layout = (n == 1 && b16 == 3) ? MemoLayout::kDbase3 : MemoLayout::kDbase4;
    }
    memo_ = MemoFile::Open(std::move(mf), layout, write_back, cached, &reason);
    if (memo_ != nullptr) ChargeCache(cached);
    if (memo_ == nullptr) {
      Fail(e4memo, memo_path_ + ": " + reason);
      return false;
    }
  }
  fields_.reserve(header_.fields.size());
  // Each Field is handed an address inside header_.fields, so that vector has to keep its size
  // from here on.
  for (std::size_t i = 0; i < header_.fields.size(); ++i) fields_.emplace_back(this, i, &header_.fields[i]);
  // No record is current after an open until a move or AppendBlank makes one.
  recno_ = 0;
  on_record_ = false;
  BlankRecord();
  return true;
}

// Checks all the field specs before it creates a file, so a bad declaration leaves nothing on
// disk. The finished files are then opened like existing ones.
std::unique_ptr<Table> Table::Create(Engine& engine, const std::string& dbf_path,
                                     const std::vector<FieldSpec>& specs) {
  auto fail = [&](int code, std::string detail) {
    engine.SetError(code, dbf_path + ": " + std::move(detail));
    return nullptr;
  };
  if (specs.empty() || specs.size() > kMaxFields) return fail(e4fieldType, "a table needs 1 to 255 fields");
  DbfHeader h;
  // Byte 0 of a record is the deletion flag. Fields C 10 and D 8 thus get offsets 1 and 11, and
  // the final offset, 19, is the record length.
  std::uint32_t offset = 1;
  bool has_memo = false;
  for (const FieldSpec& s : specs) {
    std::string name;
    for (char c : s.name) name.push_back(platform::AsciiUpper(c));
    bool name_ok = !name.empty() && name.size() <= 10 && name[0] >= 'A' && name[0] <= 'Z';
    for (char c : name) {
      name_ok = name_ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    }
    if (!name_ok) return fail(e4fieldName, "\"" + s.name + "\" is not a valid field name");
    for (const FieldDesc& f : h.fields) {
      if (f.name == name) return fail(e4fieldName, "field " + name + " is declared twice");
    }
    const char type = platform::AsciiUpper(s.type);
    const TypeRule* rule = RuleFor(type);
    if (rule == nullptr) return fail(e4fieldType, "field " + name + ": type " + std::string(1, s.type) + " is not supported");
    // A fixed width overrides the one asked for: a D field is 8 wide whatever the spec says.
    // Decimals are likewise dropped for types without them.
    int length = rule->min_length == rule->max_length ? rule->min_length : s.length;
    int decimals = rule->has_decimals ? s.decimals : 0;
    if (length < rule->min_length || length > rule->max_length) {
      return fail(e4fieldType, "field " + name + ": width " + IntegerText(length) + " is out of range");
    }
    // Two places are kept beside the decimals, so a width of 10 takes at most 8 of them.
    if (decimals < 0 || decimals > 18 || (decimals > 0 && decimals > length - 2)) {
      return fail(e4fieldType, "field " + name + ": " + IntegerText(decimals) + " decimals do not fit width " +
                                   IntegerText(length));
    }
    FieldDesc f;
    f.name = name;
    f.type = type;
    f.length = static_cast<std::uint8_t>(length);
    f.decimals = static_cast<std::uint8_t>(decimals);
    f.offset = offset;
    offset += static_cast<std::uint32_t>(length);
    has_memo = has_memo || type == 'M';
    h.fields.push_back(std::move(f));
    // Kept in step with `fields`, since WriteHeader uses the same position in both.
    h.field_tagged.push_back(false);
  }
  if (offset > kMaxRecordLength) return fail(e4recordLen, "records would be " + IntegerText(offset) + " bytes long");
  h.version = has_memo ? 0x8B : 0x03;
  TodayInto(&h, engine.os());
  h.header_length = HeaderLengthFor(h.fields.size());
  h.record_length = static_cast<std::uint16_t>(offset);
  h.language_driver = kDefaultLanguageDriver;

  platform::Os& os = engine.os();
  std::string why;
  {
    // The block closes this file before Open below opens it again, which a sharing mode that
    // denies other openers would otherwise prevent.
    std::unique_ptr<platform::File> f = os.OpenFile(dbf_path, platform::OpenMode::kCreate,
                                                    ShareFor(engine.access_mode), &why);
    if (f == nullptr) return fail(e4create, why);
    std::string bytes = FormatDbfHeader(h);
    // An empty table is its header and the end byte, so the first record will start where this
    // byte is.
    bytes.push_back(kEndOfFile);
    if (!f->WriteAt(0, bytes.data(), bytes.size()) || (engine.durable_flush && !f->Flush())) {
      return fail(e4write, "writing the header failed");
    }
  }
  if (has_memo) {
    const std::string memo_path = MemoPathFor(dbf_path);
    std::unique_ptr<platform::File> f = os.OpenFile(memo_path, platform::OpenMode::kCreate,
                                                    ShareFor(engine.access_mode), &why);
    if (f == nullptr) return fail(e4create, memo_path + ": " + why);
    std::string upper;
    for (char c : BaseName(dbf_path)) upper.push_back(platform::AsciiUpper(c));
    std::string bytes = MemoFile::NewDbase4Header(upper);
    if (!f->WriteAt(0, bytes.data(), bytes.size()) || (engine.durable_flush && !f->Flush())) {
      return fail(e4write, "writing the memo header failed");
    }
  }
  // The production index, when the table has tags, is made by the index
  // engine on the open table this answers (it sets the header's flag).
  return Open(engine, dbf_path);
}

// The pointer leads into fields_ and lasts no longer than the table; null when no name matches.
Field* Table::FindField(std::string_view name) {
  for (Field& f : fields_) {
    if (SameName(f.desc().name, name)) return &f;
  }
  return nullptr;
}

void Table::SetProductionIndexFlag(bool on) {
  if (header_.production_index == on) return;
  header_.production_index = on;
  flags_dirty_ = true;
  MarkModified();
}

// `field` counts from 0; a position out of range is ignored, and an unchanged flag does not mark
// the table.
void Table::SetFieldIndexFlag(std::size_t field, bool on) {
  if (field >= header_.field_tagged.size() || header_.field_tagged[field] == on) return;
  header_.field_tagged[field] = on;
  flags_dirty_ = true;
  MarkModified();
}

// Also drops the saved bytes of the previous record, so they cannot be taken for the old state of
// this one.
void Table::BlankRecord() {
  record_.assign(header_.record_length, ' ');
  disk_record_.clear();
}

// Leaves the current record alone, which lets Pack use it with its own buffer. An edit still
// waiting in record_ is not seen here.
bool Table::ReadRecord(std::uint32_t recno, std::string* out) {
  if (recno < 1 || recno > count_) {
    Fail(e4entry, path_ + ": record " + IntegerText(recno) + " does not exist");
    return false;
  }
  out->resize(header_.record_length);
  // Records count from 1: with a 97-byte header and a length of 50, record 3 starts at 97 + 2 * 50
  // = 197.
  const std::uint64_t at = header_.header_length + static_cast<std::uint64_t>(recno - 1) * header_.record_length;
  if (!dbf_->ReadExact(at, out->data(), out->size())) {
    Fail(e4read, path_ + ": reading record " + IntegerText(recno) + " failed");
    return false;
  }
  return true;
}

// Throws away an unwritten edit, so the moves call WriteCurrent first. When the read fails, the
// table ends up past its last record with a blank buffer.
int Table::Load(std::uint32_t recno) {
  appended_ = false;
  changed_ = false;
  if (!ReadRecord(recno, &record_)) {
    int code = engine_.error_code;
    recno_ = count_ + 1;
    on_record_ = false;
    BlankRecord();
    return code;
  }
  recno_ = recno;
  on_record_ = true;
  return r4success;
}

int Table::Top() {
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  if (order_ != nullptr) {
    std::uint32_t recno = 0;
    switch (order_->First(&recno)) {
      // Go calls WriteCurrent again, which finds nothing left to write.
      case OrderStep::kRecord: return Go(recno);
      case OrderStep::kEnd: break;
      case OrderStep::kError:
        // An error the order has already set is kept; a general one is made only when there is
        // none.
        return engine_.error_code < 0 ? engine_.error_code : Fail(e4order, path_ + ": the order cannot be read");
    }
  } else if (count_ > 0) {
    return Load(1);
  }
  recno_ = count_ + 1;
  on_record_ = false;
  appended_ = changed_ = false;
  BlankRecord();
  return r4eof;
}

int Table::Skip(long n) {
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  if (order_ != nullptr) {
    if (n < 0) return Fail(e4order, path_ + ": an index order is walked forward only");
    // Goes one record at a time through Go, since only the order knows what follows. Once past the
    // end, the walk stops with r4eof.
    for (long i = 0; i < n; ++i) {
      if (!on_record_) return r4eof;
      std::uint32_t next = 0;
      switch (order_->Next(recno_, &next)) {
        case OrderStep::kRecord:
          if (int rc = Go(next); rc != r4success) return rc;
          break;
        case OrderStep::kEnd:
          recno_ = count_ + 1;
          on_record_ = false;
          BlankRecord();
          return r4eof;
        case OrderStep::kError:
          return engine_.error_code < 0 ? engine_.error_code : Fail(e4order, path_ + ": the order cannot be read");
      }
    }
    return on_record_ ? r4success : r4eof;
  }
  // Being on no record counts as standing just after the last one, so Skip(-1) from there reaches
  // the last record. The sum is made in signed 64 bits to allow results below 1.
  const long long from = on_record_ ? recno_ : static_cast<long long>(count_) + 1;
  const long long target = from + n;
  // Another opener may have appended since, so the count is refreshed before the end is declared.
  if (target > static_cast<long long>(count_)) RefreshCount();
  if (target > static_cast<long long>(count_)) {
    recno_ = count_ + 1;
    on_record_ = false;
    BlankRecord();
    return r4eof;
  }
  if (target < 1) {
    if (count_ == 0) return Top();
    int rc = Load(1);
    // Going back too far still loads record 1: from record 3, Skip(-5) aims at -2 and answers
    // r4bof with record 1 current.
    return rc == r4success ? r4bof : rc;
  }
  return Load(static_cast<std::uint32_t>(target));
}

// Works only in shared mode; elsewhere nobody else can append. A failed read leaves the old count
// standing.
void Table::RefreshCount() {
  if (engine_.access_mode != 0) return;
  char count[4];
  if (!dbf_->ReadExact(kCountOffset, count, sizeof count)) return;
  const std::uint32_t disk = platform::Get32(count);
  const std::uint64_t size = dbf_->size();
  const std::uint64_t room = size > header_.header_length ? (size - header_.header_length) / header_.record_length : 0;
  const std::uint32_t now = static_cast<std::uint32_t>(std::min<std::uint64_t>(disk, room));
  // The count only grows here, so a record already within reach does not disappear during a walk.
  if (now > count_) count_ = now;
}

int Table::Go(std::uint32_t recno) {
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  if (recno > count_) RefreshCount();
  if (recno < 1 || recno > count_) {
    return Fail(e4entry, path_ + ": record " + IntegerText(recno) + " does not exist");
  }
  // The buffer is kept without reading again, even in shared mode; LockRecord is what fetches
  // fresh bytes.
  if (on_record_ && recno == recno_) return r4success;
  return Load(recno);
}

// Nothing reaches the file yet: count_ stays as it is until WriteCurrent has stored the record, so
// the new number lies one past it. The limit is there because each appended record needs a lock
// byte of its own.
int Table::AppendBlank() {
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  if (count_ >= kMaxLockableRecord) return Fail(e4write, path_ + ": the table is full");
  BlankRecord();
  recno_ = count_ + 1;
  on_record_ = true;
  appended_ = true;
  changed_ = true;
  return r4success;
}

// Only the first change does the work, stamping today's date and marking the header for writing.
void Table::MarkModified() {
  if (modified_) return;
  modified_ = true;
  TodayInto(&header_, engine_.os());
  header_dirty_ = true;
}

int Table::WriteHeader() {
  // count_ is the working figure; the header's copy is brought up to date just before it is
  // formatted.
  header_.record_count = count_;
  char prefix[kHeaderPrefixSize];
  FormatHeaderPrefix(header_, prefix);
  if (!dbf_->Write(0, prefix, sizeof prefix)) return Fail(e4write, path_ + ": writing the header failed");
  // The index flags lie outside the prefix, one in the file header and one in each field
  // descriptor, so they are written separately and only after a change.
  if (flags_dirty_) {
    char flag = header_.production_index ? 1 : 0;
    if (!dbf_->Write(kProductionIndexOffset, &flag, 1)) return Fail(e4write, path_ + ": writing the header failed");
    for (std::size_t i = 0; i < header_.field_tagged.size(); ++i) {
      char b = header_.field_tagged[i] ? 1 : 0;
      if (!dbf_->Write(kFileHeaderSize + i * kDescriptorSize + kDescriptorIndexFlagOffset, &b, 1)) {
        return Fail(e4write, path_ + ": writing the header failed");
      }
    }
    flags_dirty_ = false;
  }
  // Reached only when all writes succeeded, so a dirty header stays dirty after a failure.
  header_dirty_ = false;
  return r4success;
}

// Takes the header, append and record bytes in that order, and on failure releases those it got,
// so the caller holds all or none.
bool Table::LockAppend(std::uint32_t recno) {
  platform::File& f = dbf_->file();
  if (!f.LockRange(kHeaderLock, 1)) return false;
  if (!f.LockRange(kAppendLock, 1)) {
    f.UnlockRange(kHeaderLock, 1);
    return false;
  }
  // A record already locked through LockRecord is not locked a second time.
  const bool held = std::find(locked_.begin(), locked_.end(), recno) != locked_.end();
  if (!held && !f.LockRange(RecordLockOffset(recno), 1)) {
    f.UnlockRange(kAppendLock, 1);
    f.UnlockRange(kHeaderLock, 1);
    return false;
  }
  return true;
}

// Must get the number LockAppend got. A record lock listed in locked_ stays, because it belongs to
// LockRecord.
void Table::UnlockAppend(std::uint32_t recno) {
  platform::File& f = dbf_->file();
  if (std::find(locked_.begin(), locked_.end(), recno) == locked_.end()) {
    f.UnlockRange(RecordLockOffset(recno), 1);
  }
  f.UnlockRange(kAppendLock, 1);
  f.UnlockRange(kHeaderLock, 1);
}

// Writes the pending edit, if there is one. On an early failure changed_ stays set, so the edit is
// still there for another try.
int Table::WriteCurrent() {
  if (!on_record_ || !changed_) return r4success;
  if (!read_only_.empty()) {
    return Fail(e4write, path_ + ": the table is open only for reading (" + read_only_ + ")");
  }
  const std::uint64_t R = header_.record_length;
  if (appended_) {
    // Shared access: others may append too, so the count is read again
    // under the append locks and the record goes after theirs.
    const bool shared = engine_.access_mode == 0;
    if (shared) {
      if (!LockAppend(recno_)) return r4locked;
      const std::uint32_t before = count_;
      RefreshCount();
      // The lock byte depends on the record number, so a new number needs new locks. If this table
      // saw 5 records and holds number 6, and the file now has 7, the record moves to number 8.
      if (count_ != before) {
        UnlockAppend(recno_);
        recno_ = count_ + 1;
        if (!LockAppend(recno_)) return r4locked;
      }
    }
    // Hooks are told before the write, so a refusal leaves the table file untouched.
    for (RecordHook* hook : hooks_) {
      if (!hook->Appended(recno_, record_)) {
        if (shared) UnlockAppend(recno_);
        return Fail(e4index, path_ + ": an index refused appended record " + IntegerText(recno_));
      }
    }
    MarkModified();
    const std::uint64_t at = header_.header_length + (recno_ - 1) * R;
    const char eof = kEndOfFile;
    // The record overwrites the old end byte, and a new one follows it.
    bool ok = dbf_->Write(at, record_.data(), record_.size()) && dbf_->Write(at + R, &eof, 1);
    if (ok) {
      // Raised only after both writes, so a failed append is never counted.
      count_ = recno_;
      appended_ = false;
      changed_ = false;
    }
    int rc = r4success;
    if (!ok) {
      rc = Fail(e4write, path_ + ": writing record " + IntegerText(recno_) + " failed");
    } else if (dbf_->write_back()) {
      // Buffered, the header reaches the file only at the next flush
      // however often it is written now (its page, written at every append,
      // is never the one evicted): the count goes into it once, then.
      header_dirty_ = true;
    } else {
      // Written while the append locks are held, so the next appender's RefreshCount finds the new
      // count.
      rc = WriteHeader();
    }
    if (shared) UnlockAppend(recno_);
    return rc;
  }
  for (RecordHook* hook : hooks_) {
    // disk_record_ holds the bytes from before the first edit, which an index needs to find the
    // old key.
    if (!hook->Changed(recno_, disk_record_, record_)) {
      return Fail(e4index, path_ + ": an index refused the change of record " + IntegerText(recno_));
    }
  }
  MarkModified();
  const std::uint64_t at = header_.header_length + (recno_ - 1) * R;
  if (!dbf_->Write(at, record_.data(), record_.size())) {
    return Fail(e4write, path_ + ": writing record " + IntegerText(recno_) + " failed");
  }
  changed_ = false;
  // An in-place change leaves the count alone, so this mostly writes the date set by the first
  // change.
  if (header_dirty_) return WriteHeader();
  return r4success;
}

int Table::SetDeleted(bool deleted) {
  if (!on_record_) return Fail(e4entry, path_ + ": no current record");
  char flag = deleted ? kDeleted : kActive;
  if (record_[0] != flag) {
    // Has to run while record_ still holds the old bytes, which the hooks are given later.
    BeforeChange();
    record_[0] = flag;
    changed_ = true;
  }
  return r4success;
}

int Table::AssignBytes(const Field& f, std::string_view bytes) {
  if (!on_record_) return Fail(e4entry, path_ + ": no current record");
  const FieldDesc& d = f.desc();
  char* dst = record_.data() + d.offset;
  // Text longer than the field is cut; shorter text is filled up with blanks.
  const std::size_t n = std::min<std::size_t>(bytes.size(), d.length);
  // On the first change the new value is compared with the old, and an equal one leaves the record
  // unmarked, sparing the write and the index work. The `n == 0` test keeps memcmp from getting a
  // null pointer for empty input.
  if (!changed_) {
    if ((n == 0 || std::memcmp(dst, bytes.data(), n) == 0) &&
        std::all_of(dst + n, dst + d.length, [](char c) { return c == ' '; })) {
      return r4success;
    }
    // Saved at the first change only, so later assignments do not replace the old state with a
    // half-edited one.
    disk_record_ = record_;
  }
  CopyPadded(dst, d.length, bytes.data(), n);
  changed_ = true;
  return r4success;
}

namespace {

// A memo field's block number, read as numbers are (NUL padding included);
// blanks, zero, a negative number, one beyond 32 bits and non-digits mean
// no memo.
std::uint32_t MemoBlock(std::string_view bytes) {
  // The forms dBASE writes, blanks or digits after blanks, without the
  // number reader: most records of a table with memos have none.
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  if (i == bytes.size()) return 0;
  // Nine digits at most reach 999999999, which fits 32 bits, so no overflow check is needed; a
  // ten-digit number takes the longer way.
  if (bytes.size() - i <= 9) {
    std::uint32_t v = 0;
    std::size_t j = i;
    for (; j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9'; ++j) v = v * 10 + static_cast<unsigned>(bytes[j] - '0');
    // Any other character after the digits leaves the decision to the number reader.
    if (j == bytes.size()) return v;
  }
  const NumberScan number = ScanNumber(bytes);
  // Ten digits at most keep the 64-bit sum below from overflowing; 4294967296 passes here but is
  // turned into 0 at the end.
  if (number.kind != NumberParse::kNumber || number.negative || number.integer.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char c : number.integer) v = v * 10 + static_cast<unsigned>(c - '0');
  return v > 0xFFFFFFFFULL ? 0 : static_cast<std::uint32_t>(v);
}

}  // namespace

int Table::ReadMemo(const Field& f, std::string* text) {
  text->clear();
  if (!on_record_) return r4success;
  std::uint32_t block = MemoBlock(FieldBytes(f));
  if (block == 0) return r4success;
  if (memo_ == nullptr) return Fail(e4memo, path_ + ": the table has no memo file");
  std::string reason;
  if (!memo_->Read(block, text, &reason)) {
    // A failed read may have left part of the memo behind.
    text->clear();
    return Fail(e4memo, memo_path_ + ": " + reason);
  }
  return r4success;
}

// Stores the memo first and the block number second, so when the memo cannot be written the record
// still points to the old one. The field change stays in the buffer until WriteCurrent.
int Table::WriteMemo(const Field& f, const std::string& text) {
  if (!on_record_) return Fail(e4entry, path_ + ": no current record");
  if (memo_ == nullptr) return Fail(e4memo, path_ + ": the table has no memo file");
  if (!memo_read_only_.empty()) {
    return Fail(e4write, memo_path_ + ": the memo file is open only for reading (" + memo_read_only_ + ")");
  }
  const FieldDesc& d = f.desc();
  std::uint32_t old_block = MemoBlock(FieldBytes(f));
  std::uint32_t block = 0;
  std::string reason;
  // Shared access: another opener may append memos too. The .dbf header lock
  // serialises allocations, and the memo file's end is read afresh under it.
  const bool shared = engine_.access_mode == 0;
  if (shared) {
    if (!dbf_->file().LockRange(kHeaderLock, 1)) return r4locked;
    if (!memo_->file().Discard()) {
      dbf_->file().UnlockRange(kHeaderLock, 1);
      return Fail(e4memo, memo_path_ + ": cannot read the memo file's size");
    }
  }
  const bool written = memo_->Write(old_block, text, &block, &reason);
  // Released before the result is looked at, so a failed write does not leave the lock behind.
  if (shared) dbf_->file().UnlockRange(kHeaderLock, 1);
  if (!written) return Fail(e4memo, memo_path_ + ": " + reason);
  // A memo rewritten in place keeps its block number, so AssignBytes sees no change; the table is
  // marked here for that case.
  MarkModified();
  // The block number right-aligned in blanks (none for no memo).
  char digits[16];
  const std::size_t n =
      block == 0 ? 0 : static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, block).ptr - digits);
  if (n > d.length) return Fail(e4memo, memo_path_ + ": block number does not fit the field");
  char field[256];
  // Block 42 in a field of width 10 becomes eight blanks and then the two digits; with no memo the
  // whole field is blank.
  CopyPadded(field, d.length - n, digits, 0);
  CopyPadded(field + d.length - n, n, digits, n);
  return AssignBytes(f, std::string_view(field, d.length));
}

// Moves the kept records down over the deleted ones, shortens the file and then has the indexes
// rebuilt. Record locks held before are gone afterwards, and no record is current.
int Table::Pack() {
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  platform::File& file = dbf_->file();
  // Our own record locks would stand in the way of the file lock.
  for (std::uint32_t recno : locked_) file.UnlockRange(RecordLockOffset(recno), 1);
  locked_.clear();
  if (!file.LockRange(kHeaderLock, kFileLockLength)) return r4locked;
  // Probes for record locks of other openers and lets go at once. Holding the header range is
  // enough from then on, because a first LockRecord must take the header byte.
  if (!file.LockRange(kRecordLockArea, kMaxLockableRecord)) {
    file.UnlockRange(kHeaderLock, kFileLockLength);
    return r4locked;
  }
  file.UnlockRange(kRecordLockArea, kMaxLockableRecord);
  const bool was_write_back = dbf_->write_back();
  // Lets the moved records gather in the cache; they are flushed below before the old mode
  // returns.
  dbf_->SetWriteBack(true);
  int rc = r4success;
  std::uint32_t kept = 0;
  std::string rec;
  const std::uint64_t H = header_.header_length, R = header_.record_length;
  for (std::uint32_t i = 1; i <= count_ && rc == r4success; ++i) {
    if (!ReadRecord(i, &rec)) {
      rc = engine_.error_code;
      break;
    }
    if (rec[0] == kDeleted) continue;
    ++kept;
    // `kept` never exceeds `i`, so a write cannot hit a record still to be read. With record 2 of
    // 4 deleted, 3 moves to 2 and 4 to 3; records before the first gap are not rewritten.
    if (kept != i && !dbf_->Write(H + (kept - 1) * R, rec.data(), rec.size())) {
      rc = Fail(e4write, path_ + ": writing record " + IntegerText(kept) + " failed");
    }
  }
  if (rc == r4success) {
    MarkModified();
    const char eof = kEndOfFile;
    // Set before WriteHeader, which takes the header's count from it.
    count_ = kept;
    if (!dbf_->Write(H + kept * R, &eof, 1) || !dbf_->Truncate(H + kept * R + 1)) {
      rc = Fail(e4write, path_ + ": shortening the file failed");
    }
  }
  if (rc == r4success) rc = WriteHeader();
  if (rc == r4success && !dbf_->Flush(engine_.durable_flush)) rc = Fail(e4write, path_ + ": writing the table failed");
  dbf_->SetWriteBack(was_write_back);
  file.UnlockRange(kHeaderLock, kFileLockLength);
  // The numbers have shifted, so the old position would now name another record.
  recno_ = count_ + 1;
  on_record_ = false;
  BlankRecord();
  if (rc != r4success) return rc;
  // Comes after the flush, as the hooks read the records afresh under their new numbers.
  for (RecordHook* hook : hooks_) {
    if (!hook->Rebuild()) return Fail(e4index, path_ + ": an index could not be rebuilt after the pack");
  }
  return r4success;
}

int Table::LockRecord(std::uint32_t recno) {
  if (recno < 1 || recno > kMaxLockableRecord) return Fail(e4param, path_ + ": record " + IntegerText(recno) + " cannot be locked");
  // Asking again for a lock already held succeeds without touching the file.
  if (std::find(locked_.begin(), locked_.end(), recno) != locked_.end()) return r4success;
  platform::File& f = dbf_->file();
  bool got = false;
  if (locked_.empty()) {
    // The header byte first: it is held by whoever locks the whole file.
    if (!f.LockRange(kHeaderLock, 1)) return r4locked;
    got = f.LockRange(RecordLockOffset(recno), 1);
    f.UnlockRange(kHeaderLock, 1);
  } else {
    // A record byte already held keeps every whole-file lock out (its
    // probe of the record area fails), so there is none to look for.
    got = f.LockRange(RecordLockOffset(recno), 1);
  }
  if (!got) return r4locked;
  locked_.push_back(recno);
  // Another opener may have changed the record before we held it.
  if (engine_.access_mode == 0 && on_record_ && recno == recno_ && !changed_ && dbf_->Discard()) {
    return Load(recno);
  }
  return r4success;
}

// Goes on after a failure so that as much as possible is written, and answers the first error.
int Table::Flush(bool durable) {
  int rc = WriteCurrent();
  if (header_dirty_ && modified_) {
    int h = WriteHeader();
    if (rc == r4success) rc = h;
  }
  if (!dbf_->Flush(durable) && rc == r4success) rc = Fail(e4write, path_ + ": writing the table failed");
  if (memo_ != nullptr && !memo_->Flush(durable) && rc == r4success) rc = Fail(e4write, memo_path_ + ": writing the memo file failed");
  return rc;
}

int Table::Unlock() {
  // Written before the locks go, so the next holder reads the finished record. The locks are
  // released even when the flush fails.
  int rc = Flush();
  platform::File& f = dbf_->file();
  for (std::uint32_t recno : locked_) f.UnlockRange(RecordLockOffset(recno), 1);
  locked_.clear();
  return rc;
}

int Table::Close() {
  if (closed_) return r4success;
  // Set first, so the destructor's call after an explicit Close does nothing.
  closed_ = true;
  if (dbf_ == nullptr) return r4success;  // the open failed
  int rc = Unlock();
  // Unlock flushed without asking for durability; this flush passes the engine's own setting.
  if (int f = Flush(engine_.durable_flush); rc == r4success) rc = f;
  // Walks a copy, so a hook may call DetachHook from inside this call without upsetting the loop.
  // The files are still open at this point.
  for (RecordHook* hook : std::vector<RecordHook*>(hooks_)) hook->TableClosing();
  hooks_.clear();
  order_ = nullptr;
  memo_.reset();
  dbf_.reset();
  engine_.cache_budget.Give(cache_charged_);
  cache_charged_ = 0;
  return rc;
}

void Table::ChargeCache(bool cached) {
  if (!cached) return;
  constexpr std::size_t kBytes = CachedFile::kMemoryBytes;
  engine_.cache_budget.Charge(kBytes);
  // Summed over the table and memo files, so Close gives back exactly what was charged.
  cache_charged_ += kBytes;
}

// Null and a hook already attached are ignored, so no hook hears of a change twice. The table does
// not own its hooks.
void Table::AttachHook(RecordHook* hook) {
  if (hook != nullptr && std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) hooks_.push_back(hook);
}

void Table::DetachHook(RecordHook* hook) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

int Table::RebuildHooks() {
  // The hooks rebuild from the file, so the pending edit has to be there first.
  if (int rc = WriteCurrent(); rc != r4success) return rc;
  for (RecordHook* hook : hooks_) {
    if (!hook->Rebuild()) return Fail(e4index, path_ + ": an index could not be rebuilt");
  }
  return r4success;
}

}  // namespace tabmend::xbase
