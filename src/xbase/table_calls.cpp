/*
 * Plain functions over raw Table and Field pointers: they test their arguments for null, then hand
 * the work to the table or to the field conversion helpers. Opening or creating a table moves it
 * out of its unique_ptr into the engine's open_tables list, and d4close takes it off that list and
 * deletes it, so a table lives between those two calls. A field reaches its data through its
 * table's current record, so what the f4 calls read depends on the last positioning call.
 */
#include "xbase/table_calls.h"

#include <algorithm>
#include <limits>

#include "xbase/table/field_convert.h"
#include "xbase/table/field_values.h"
#include "xbase/table/short_copy.h"
#include "xbase/values/number_text.h"

namespace tabmend::xbase {

namespace {

// Also the answer for a null field or result pointer. The engine's error stays unset, since
// without a table there is no engine to reach.
int NullTable() { return e4param; }

// Takes ownership from the unique_ptr; from here on only d4close frees the table. It is listed
// before its production index is opened because the failure path goes through d4close, which
// expects to remove and delete it.
Table* Register(Engine* engine, std::unique_ptr<Table> t) {
  if (t == nullptr) return nullptr;
  Table* raw = t.release();
  engine->open_tables.push_back(raw);
  if (engine->auto_open && raw->ProductionIndexFlag() && engine->production_index != nullptr) {
    if (engine->production_index->OpenProduction(*raw) != r4success) {
      d4close(raw);
      return nullptr;
    }
  }
  return raw;
}

}  // namespace

Table* d4open(Engine* engine, const std::string& dbf_path) {
  if (engine == nullptr) return nullptr;
  return Register(engine, Table::Open(*engine, dbf_path));
}

// Unlike d4open, this skips Register's production index step.
Table* d4create(Engine* engine, const std::string& dbf_path, const std::vector<FieldSpec>& fields) {
  if (engine == nullptr) return nullptr;
  std::unique_ptr<Table> t = Table::Create(*engine, dbf_path, fields);
  if (t == nullptr) return nullptr;
  Table* raw = t.release();
  engine->open_tables.push_back(raw);
  return raw;
}

int d4unlock(Table* table) { return table == nullptr ? NullTable() : table->Unlock(); }

// The table is unlisted and deleted even when Close() reports an error, so the pointer and every
// Field of the table are dead afterwards whatever the result. The engine reference is taken first
// because it is needed to reach the list.
int d4close(Table* table) {
  if (table == nullptr) return NullTable();
  Engine& engine = table->engine();
  int rc = table->Close();
  auto& open = engine.open_tables;
  open.erase(std::remove(open.begin(), open.end(), table), open.end());
  delete table;
  return rc;
}

Field* NoFieldJ(Table* table, int from1) {
  if (table == nullptr) return nullptr;
  table->engine().SetError(e4param, table->path() + ": there is no field " + IntegerText(from1));
  return nullptr;
}

Field* d4field(Table* table, const std::string& name) {
  if (table == nullptr) return nullptr;
  Field* f = table->FindField(name);
  if (f == nullptr) table->engine().SetError(e4fieldName, table->path() + ": no field " + name);
  return f;
}

int d4top(Table* table) { return table == nullptr ? NullTable() : table->Top(); }
int d4skip(Table* table, long n) { return table == nullptr ? NullTable() : table->Skip(n); }

int d4go(Table* table, long recno) {
  if (table == nullptr) return NullTable();
  // Tested before the cast to unsigned, where -1 would turn into record 4294967295.
  if (recno < 1) {
    table->engine().SetError(e4entry, table->path() + ": record " + IntegerText(recno) + " does not exist");
    return e4entry;
  }
  return table->Go(static_cast<std::uint32_t>(recno));
}

long d4recNoLow(Table* table) { return table == nullptr ? NullTable() : static_cast<long>(table->RecNo()); }
long d4recCount(Table* table) { return table == nullptr ? NullTable() : static_cast<long>(table->RecordCount()); }
int d4deleted(Table* table) { return table != nullptr && table->Deleted() ? 1 : 0; }
int d4delete(Table* table) { return table == nullptr ? NullTable() : table->SetDeleted(true); }
int d4recall(Table* table) { return table == nullptr ? NullTable() : table->SetDeleted(false); }

int d4appendBlank(Table* table) { return table == nullptr ? NullTable() : table->AppendBlank(); }

int d4writeLow(Table* table, long recno, int /*unlock*/, int /*do_lock*/) {
  if (table == nullptr) return NullTable();
  // The end-of-file test is needed besides the number: with 10 records, RecNo() is 11 at end of
  // file and would match a recno of 11. A new appended record is also number 11 but is not at end
  // of file, so it passes and gets written.
  if (table->AtEof() || recno != static_cast<long>(table->RecNo())) {
    table->engine().SetError(e4entry, table->path() + ": record " + IntegerText(recno) + " is not the current record");
    return e4entry;
  }
  return table->WriteCurrent();
}

int d4lockInternal(Table* table, long recno, int /*do_lock*/, int /*lock_type*/) {
  if (table == nullptr) return NullTable();
  if (recno < 1) {
    table->engine().SetError(e4param, table->path() + ": record " + IntegerText(recno) + " cannot be locked");
    return e4param;
  }
  return table->LockRecord(static_cast<std::uint32_t>(recno));
}

int d4pack(Table* table) { return table == nullptr ? NullTable() : table->Pack(); }

std::string f4name(Field* field) { return field == nullptr ? std::string() : field->desc().name; }
int f4len(Field* field) { return field == nullptr ? 0 : field->desc().length; }
int f4decimals(Field* field) { return field == nullptr ? 0 : field->desc().decimals; }

// The reference is to the field's own buffer, so the next f4str on the same field overwrites it
// and closing the table destroys it. Copy the value to keep it. A null field answers a shared
// empty string.
const std::string& f4str(Field* field) {
  static const std::string kNone;
  if (field == nullptr) return kNone;
  std::string& value = field->value_buffer();
  if (KindOf(field->desc()) == ValueKind::kMemo) {
    field->table().ReadMemo(*field, &value);
  } else {
    const std::string_view bytes = field->table().FieldBytes(*field);
    if (value.size() != bytes.size()) value.resize(bytes.size());
    CopyPadded(value.data(), bytes.size(), bytes.data(), bytes.size());
  }
  return value;
}

// No copy is made: the view shares f4str's buffer and its lifetime.
std::string_view MemoView(Field* field) { return f4str(field); }

std::string_view f4viewTrim(Field* field) { return TrimBlanks(f4view(field)); }

long f4int(Field* field) {
  if (field == nullptr) return 0;
  long long v = FieldLong(*field);
  // Matters where long has 32 bits: a field holding 3000000000 answers 2147483647 instead of
  // wrapping to a negative number.
  return static_cast<long>(std::clamp<long long>(v, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}

double f4double2(Field* field) { return field == nullptr ? 0.0 : FieldDouble(*field); }

// Lets a caller tell a null field from a stored zero, which the one-argument form answers alike.
// On failure *result is left untouched.
int f4double2(Field* field, double* result) {
  if (field == nullptr || result == nullptr) return NullTable();
  *result = FieldDouble(*field);
  return r4success;
}

const std::string& f4memoStr(Field* field) { return f4str(field); }

int f4assign(Field* field, std::string_view text) {
  return field == nullptr ? NullTable() : AssignText(*field, text);
}

int f4assignInt(Field* field, long value) {
  return field == nullptr ? NullTable() : AssignLong(*field, value);
}

int f4assignDouble(Field* field, double value) {
  return field == nullptr ? NullTable() : AssignDouble(*field, value);
}

int f4memoAssign(Field* field, std::string_view text) { return f4assign(field, text); }

int f4assignField(Field* target, Field* source) {
  if (target == nullptr || source == nullptr) return NullTable();
  return AssignField(*target, *source);
}

}  // namespace tabmend::xbase
