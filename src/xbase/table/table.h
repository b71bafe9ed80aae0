// An open dBASE table: its .dbf data file, its .dbt memo file when it has
// memo fields, the current record and the indexes attached to it. The engine
// calls (table_calls.h) are thin wrappers over this class; the index engine
// uses the accessors below.
//
// The current record is held in memory. Assignments change only that copy;
// the copy is written when the table moves to another record, is unlocked or
// closed, or on d4writeLow. Every write goes through WriteCurrent(), which
// tells the attached hooks before the bytes reach the file. A record made by
// AppendBlank() exists only in memory until that first write: the hooks see
// it once, through Appended(), with its final bytes.
//
// Header record count against file size: when the file is too short for the
// count in its header, the table holds the whole records that are there
// (floor((size - header length) / record length)) and the header is
// corrected at the next write; when the file is longer, the header count
// wins, the extra bytes are ignored and appending writes over them, as dBASE
// does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/io/cached_file.h"
#include "xbase/table/dbf_header.h"
#include "xbase/engine.h"
#include "xbase/table/field_desc.h"
#include "xbase/table/memo_file.h"
#include "xbase/table/record_hook.h"
#include "xbase/table/record_order.h"

namespace tabmend::xbase {

class Table;

// A field of an open table, as handed out by d4field and d4fieldJ. Lives as
// long as its table.
class Field {
 public:
  Field(Table* table, std::size_t index, const FieldDesc* desc) : table_(table), index_(index), desc_(desc) {}
  Table& table() const { return *table_; }
  std::size_t index() const { return index_; }
  const FieldDesc& desc() const { return *desc_; }
  // Where f4str leaves the value it answers, so that reading a field costs
  // no allocation once the buffer has grown to the field's size.
  std::string& value_buffer() { return value_; }

 private:
  Table* table_;
  std::size_t index_;
  const FieldDesc* desc_;
  std::string value_;
};

// Language driver of the tables this engine creates: dBASE's US code page 437
// driver, whose collation is plain byte order.
inline constexpr std::uint8_t kDefaultLanguageDriver = 0x1B;

// A field of a table to be created.
struct FieldSpec {
  std::string name;  // 1 to 10 letters, digits or "_", starting with a letter
  char type = 'C';   // C (1-254), N and F (1-20, decimals 0-18 and at most width - 2), D, L, M
  int length = 0;    // ignored for D (8), L (1) and M (10)
  int decimals = 0;
};

class Table {
 public:
  // Opens `dbf_path` (and its .dbt). Null with the engine's error set.
  static std::unique_ptr<Table> Open(Engine& engine, const std::string& dbf_path);
  // Writes a new, empty dBASE IV table (replacing any files of that name)
  // and opens it. Null with the engine's error set.
  static std::unique_ptr<Table> Create(Engine& engine, const std::string& dbf_path,
                                       const std::vector<FieldSpec>& fields);
  ~Table();  // closes without reporting; use Close() to see errors
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& path() const { return path_; }
  const std::string& memo_path() const { return memo_path_; }

  // --- Structure -------------------------------------------------------
  const std::vector<FieldDesc>& Fields() const { return header_.fields; }
  std::size_t FieldCount() const { return fields_.size(); }
  Field* FieldAt(std::size_t index) { return index < fields_.size() ? &fields_[index] : nullptr; }
  // Case-insensitive; null when missing.
  Field* FindField(std::string_view name);
  std::uint16_t RecordLength() const { return header_.record_length; }
  std::uint8_t LanguageDriver() const { return header_.language_driver; }
  bool ProductionIndexFlag() const { return header_.production_index; }
  // Header byte 28 and descriptor byte 31, kept true to the .mdx by the index
  // engine; written with the header at the next flush.
  void SetProductionIndexFlag(bool on);
  void SetFieldIndexFlag(std::size_t field, bool on);

  // --- Records ---------------------------------------------------------
  // Records written to the file (an appended record not yet written is not
  // counted; see WriteCurrent()).
  std::uint32_t RecordCount() const { return count_; }
  // The bytes of record `recno` as written (deletion flag first). False, with
  // the engine's error set, when there is no such record or reading fails.
  bool ReadRecord(std::uint32_t recno, std::string* out);

  // The current record: its number (RecordCount() + 1 at end of file or for
  // an appended record not yet written) and its bytes in memory.
  std::uint32_t RecNo() const { return recno_; }
  bool AtEof() const { return !on_record_; }
  const std::string& Record() const { return record_; }
  bool Changed() const { return changed_; }

  // Positioning answers r4success, r4eof, r4bof or a negative error. Each
  // first writes the current record when it changed.
  int Top();
  int Skip(long n);
  int Go(std::uint32_t recno);
  int AppendBlank();

  // Writes the current record when it changed or was appended; r4success or
  // an error. The one place through which records reach the file.
  int WriteCurrent();

  bool Deleted() const { return on_record_ && record_[0] == kDeleted; }
  int SetDeleted(bool deleted);

  // Field bytes of the current record, and assigning them (padded or cut to
  // the field's width; marks the record changed). Assigning at end of file
  // answers an error.
  std::string_view FieldBytes(const Field& f) const { return f.desc().Bytes(record_); }
  int AssignBytes(const Field& f, std::string_view bytes);
  // The bytes of a record just made by AppendBlank, to be filled in place
  // before its first write (nothing has seen it yet); null when the current
  // record is not one.
  char* AppendedBytes() { return on_record_ && appended_ ? record_.data() : nullptr; }

  // Memo text of the current record's memo field; writing stores the text in
  // the .dbt at once and the block number in the record.
  int ReadMemo(const Field& f, std::string* text);
  int WriteMemo(const Field& f, const std::string& text);

  // Removes deleted records, shortens the files and tells the hooks to
  // rebuild. The table is left at end of file; go to the top afterwards.
  int Pack();

  // --- Locks and flushing ------------------------------------------------
  // Locks record `recno` for this opener (byte-range lock at the dBASE IV
  // offsets); r4success, r4locked when another holds it, or an error.
  int LockRecord(std::uint32_t recno);
  // Writes the current record, then releases every lock and writes buffered
  // data and the header back.
  int Unlock();
  // Writes the current record and every buffered byte to the files;
  // `durable` also has the system put them on disk.
  int Flush(bool durable = false);
  // Flush, tell the hooks, release locks and close the files.
  int Close();

  // --- Indexes -------------------------------------------------------------
  void AttachHook(RecordHook* hook);
  void DetachHook(RecordHook* hook);
  // The order Top and Skip follow; null for record-number order.
  void SelectOrder(RecordOrder* order) { order_ = order; }
  RecordOrder* SelectedOrder() const { return order_; }
  // Writes the current record, then asks every hook to rebuild; r4success or
  // e4index.
  int RebuildHooks();

 private:
  Table(Engine& engine, std::string path);

  bool LoadHeader();
  int Fail(int code, std::string detail) const;
  int Load(std::uint32_t recno);
  // Counts a cached file's pages against the engine's cache budget.
  void ChargeCache(bool cached);
  void BlankRecord();
  // Keeps the record as the file holds it before its first change.
  void BeforeChange() {
    if (!changed_) disk_record_ = record_;
  }
  int WriteHeader();
  void MarkModified();
  // Shared access: takes in records that others appended since we looked.
  void RefreshCount();
  bool LockAppend(std::uint32_t recno);
  void UnlockAppend(std::uint32_t recno);

  Engine& engine_;
  std::string path_;
  std::string memo_path_;
  std::unique_ptr<CachedFile> dbf_;
  std::unique_ptr<MemoFile> memo_;
  // What the page caches of dbf_ and memo_ count against the engine's budget.
  std::size_t cache_charged_ = 0;
  DbfHeader header_;
  MemoLayout memo_layout_ = MemoLayout::kNone;
  std::vector<Field> fields_;
  std::uint32_t count_ = 0;

  std::uint32_t recno_ = 0;
  bool on_record_ = false;  // false: end of file (or not yet positioned)
  bool appended_ = false;   // current record is a new one not yet written
  bool changed_ = false;
  std::string record_;
  std::string disk_record_;  // the current record as the file holds it, once changed_

  // Why the .dbf (or .dbt) opened only to be read; empty while writable.
  // Writes are refused at once rather than failing later at a flush.
  std::string read_only_;
  std::string memo_read_only_;
  bool modified_ = false;       // something was written since open
  bool header_dirty_ = false;   // count, date or flags differ from the file
  bool flags_dirty_ = false;    // production-index flags differ from the file
  bool closed_ = false;
  std::vector<std::uint32_t> locked_;

  std::vector<RecordHook*> hooks_;
  RecordOrder* order_ = nullptr;
};

}  // namespace tabmend::xbase
