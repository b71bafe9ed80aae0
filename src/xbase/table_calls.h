// The engine calls on tables and fields, under the names the rest of the
// system uses. Handles are pointers, null on failure; every call accepts a
// null handle and answers an error (or an empty value) for it. Answers:
// r4success (0) on a record or done, r4eof (3) at end of file, r4bof (2)
// when a backward skip stopped at record 1, r4locked (50) when another
// opener holds a lock, negative errors (errors.h) otherwise. An error also
// stays in the engine's error code, with a detail for error4text, until
// code4errorCode(engine, 0) clears it; calls keep working while it is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/engine.h"
#include "xbase/errors.h"
#include "xbase/table/table.h"

namespace tabmend::xbase {

// --- Tables ------------------------------------------------------------------
// Opens a dBASE III or IV table (version bytes 0x03, 0x83, 0x8B and the
// other dBASE IV variants of that layout; field types C N F D L M; any other
// type or version fails with a clear error) and its memo file. When the
// file does not open for writing it is opened to be read, and writes fail.
// With code4accessMode 1 the files are opened denying other writers
// (Windows share modes; POSIX has no such mode), with 2 denying everyone;
// the engine then caches reads, and code4optimizeWrite non-zero buffers
// writes too, which reach the files at d4unlock, d4close and d4pack. With
// access mode 0 others may write at any time: nothing is cached, appends
// and memo allocations happen under the dBASE lock bytes, and records that
// others appended are seen.
// With code4autoOpen on and the header's production-index flag set, the
// production index is opened through Engine::production_index when the
// index engine has installed it; the table opens without it otherwise.
Table* d4open(Engine* engine, const std::string& dbf_path);
// Creates an empty dBASE IV table (version 0x8B with a .dbt when a field is
// a memo, 0x03 otherwise), replacing files of the same names, and opens it.
// The production index and its tags are added by the index engine.
Table* d4create(Engine* engine, const std::string& dbf_path, const std::vector<FieldSpec>& fields);
// Writes the changed record and buffered data, releases the locks. 0 or an error.
int d4unlock(Table* table);
// As d4unlock, then closes the files; the handle is gone even on an error.
int d4close(Table* table);

// These two, f4type and f4view are defined below, so that a loop over
// every field of every record pays no call for them.
int d4numFields(Table* table);
// Field `from1` (1 to d4numFields); null when out of range.
Field* d4fieldJ(Table* table, int from1);
// The field of that name, any case; null (and e4fieldName) when missing.
Field* d4field(Table* table, const std::string& name);

// --- Moving ------------------------------------------------------------------
// Each first writes the current record when it changed.
// The first record (in the selected order, if any); r4eof when there is none.
int d4top(Table* table);
// `n` records on (back when negative; an index order only goes forward).
int d4skip(Table* table, long n);
// Record `recno` in record-number order; e4entry when it does not exist.
int d4go(Table* table, long recno);
// The current record's number; RecordCount + 1 at end of file and for a
// blank record appended but not yet written.
long d4recNoLow(Table* table);
long d4recCount(Table* table);
// Non-zero when the current record is marked deleted.
int d4deleted(Table* table);
int d4delete(Table* table);
int d4recall(Table* table);

// --- Writing -----------------------------------------------------------------
// A blank record (every byte a space) becomes current, numbered
// RecordCount + 1; it is written at the next move, unlock, close or write.
int d4appendBlank(Table* table);
// Writes the current record now; `recno` must be d4recNoLow. The two flags
// of the original call (unlock, lock) have no effect here.
int d4writeLow(Table* table, long recno, int unlock, int do_lock);
// Locks record `recno` (1, 1: lock without waiting) at the dBASE IV lock
// offsets until d4unlock or d4close. 0, r4locked, or an error.
int d4lockInternal(Table* table, long recno, int do_lock, int lock_type);
// Removes the records marked deleted, shortens the file, rewrites the
// header and has the attached indexes rebuilt; the table is then at end of
// file. Memo blocks of removed records are left unused in the .dbt.
int d4pack(Table* table);

// --- Fields ------------------------------------------------------------------
std::string f4name(Field* field);
char f4type(Field* field);  // C N F D L M
int f4len(Field* field);
int f4decimals(Field* field);

// The field's bytes, blank-padded to its width; a memo field gives its text.
// The answer lives in the field and holds until the next f4str or
// f4memoStr on the same field (copy it to keep it longer).
const std::string& f4str(Field* field);
// The same value without a copy: a view into the table's current record
// (a memo field's text lives in the field, as f4str's answer does). It
// holds while the table stays on that record: top, skip, go, append, a
// write, pack, unlock or close ends it, and an assignment to the field
// changes what it shows. Copy it to keep it longer.
std::string_view f4view(Field* field);
// f4view without the characters of code 32 or less at either end.
std::string_view f4viewTrim(Field* field);
// The field read as a number (leading blanks, sign, decimals; blank or
// unreadable is 0; a date reads as YYYYMMDD), truncated toward zero and
// clamped to the range of long.
long f4int(Field* field);
// The same number as a double: f4double2(field). The second form answers 0
// and stores the value, or e4param on a null handle.
double f4double2(Field* field);
int f4double2(Field* field, double* result);
// The memo text; a non-memo field gives f4str. A damaged memo gives "" and
// sets e4memo. Lives in the field like the answer of f4str.
const std::string& f4memoStr(Field* field);

// Assigning changes the current record in memory (see field_values.h for
// what each type stores); it is written when the table moves, is unlocked
// or closed, or by d4writeLow. Each answers 0 or an error (e4entry at end
// of file).
int f4assign(Field* field, std::string_view text);
int f4assignInt(Field* field, long value);
int f4assignDouble(Field* field, double value);
// Stores the memo text in the .dbt now and its block in the record; a
// non-memo field is assigned as by f4assign.
int f4memoAssign(Field* field, std::string_view text);
// The source value converted into the target's type and width (the table of
// conversions is in field_convert.h).
int f4assignField(Field* target, Field* source);

// --- Inline definitions ---------------------------------------------------
// d4fieldJ's answer when there is no such field: null, with the error set.
Field* NoFieldJ(Table* table, int from1);

inline int d4numFields(Table* table) { return table == nullptr ? 0 : static_cast<int>(table->FieldCount()); }

inline Field* d4fieldJ(Table* table, int from1) {
  if (table == nullptr || from1 < 1 || static_cast<std::size_t>(from1) > table->FieldCount()) {
    return NoFieldJ(table, from1);
  }
  return table->FieldAt(static_cast<std::size_t>(from1 - 1));
}

inline char f4type(Field* field) { return field == nullptr ? '\0' : field->desc().type; }

// f4view of a memo field.
std::string_view MemoView(Field* field);

inline std::string_view f4view(Field* field) {
  if (field == nullptr) return {};
  if (field->desc().type == 'M') return MemoView(field);
  return field->table().FieldBytes(*field);
}

}  // namespace tabmend::xbase
