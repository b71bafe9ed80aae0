#include "tools/installation_writer.h"

#include <map>
#include <utility>

#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "context/directories.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::tools {

namespace {

std::string CloneName(int clone) {
  std::string name = "updt0000";
  for (std::size_t i = 7; i >= 4 && clone > 0; --i, clone /= 10) {
    name[i] = static_cast<char>('0' + clone % 10);
  }
  return name;
}

// A value of record `i` for the field, in the field's own form.
std::string SampleValue(const xbase::FieldSpec& f, const std::string& table, int i) {
  const std::string n = std::to_string(i);
  switch (f.type) {
    case 'N':
    case 'F': return f.decimals > 0 ? n + "." + std::string(static_cast<std::size_t>(f.decimals), '5') : n;
    case 'D': return "2020010" + std::to_string(i % 10);
    case 'L': return i % 2 ? "T" : "F";
    case 'M': return "Memo " + n + " of " + table + "\r\nsecond line";
    default: return f.name.substr(0, 2) + "-" + table + "-" + n;
  }
}

}  // namespace

bool WriteTable(xbase::Engine* engine, const TableShape& shape, const std::string& path,
                int records, std::string* error) {
  xbase::Table* t = xbase::d4create(engine, path + ".dbf", shape.fields);
  if (t == nullptr) {
    *error = "cannot create " + path + ".dbf: " + engine->error_detail;
    xbase::code4errorCode(engine, 0);
    return false;
  }
  bool ok = true;
  {
    xbase::Index* index = xbase::i4create(t, path + ".mdx", shape.tags);
    ok = index != nullptr;
    const int total = records > 0 ? records + 1 : 0;
    for (int i = 1; ok && i <= total; ++i) {
      ok = xbase::d4appendBlank(t) == 0;
      for (const xbase::FieldSpec& spec : shape.fields) {
        xbase::Field* f = xbase::d4field(t, spec.name);
        const std::string value = SampleValue(spec, shape.name, i);
        ok = ok && (spec.type == 'M' ? xbase::f4memoAssign(f, value) : xbase::f4assign(f, value)) == 0;
      }
      // The last record is deleted: an update must leave it behind.
      if (i == total) ok = ok && xbase::d4delete(t) == 0;
      ok = ok && xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
    }
    if (index != nullptr) ok = xbase::i4close(index) == 0 && ok;
  }
  ok = xbase::d4close(t) == 0 && ok;
  if (!ok) *error = "cannot fill " + path + ".dbf: " + engine->error_detail;
  xbase::code4errorCode(engine, 0);
  return ok;
}

bool WriteCloneFolders(xbase::Engine* engine, const SchemaHistory& history,
                       const std::string& server, std::string* error) {
  // (clone, table) -> the newest update that takes the table from that folder.
  std::map<std::pair<int, std::string>, int> newest;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      const std::string table(row.tables[i]);
      if (!history.Knows(table)) continue;
      int& n = newest[{row.clone, table}];
      if (row.number > n) n = row.number;
    }
  }
  for (const auto& [key, number] : newest) {
    const std::string folder = server + "update\\clone\\" + CloneName(key.first) + "\\";
    if (!context::MakeDirectoryPath(engine->os(), folder)) {
      *error = "cannot create " + folder;
      return false;
    }
    if (!WriteTable(engine, history.After(key.second, number), folder + key.second, 0, error)) {
      return false;
    }
  }
  return true;
}

bool WriteDataTables(xbase::Engine* engine, const SchemaHistory& history,
                     const std::string& data, int start, int records, std::string* error,
                     bool exact) {
  for (const std::string& table : history.Tables()) {
    TableShape shape = history.Before(table, start);
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      const bool single = row.kind == engine::Template::kSingleTable ||
                          row.kind == engine::Template::kSingleTableVariant;
      if (!exact && single && row.number >= start && row.conversion != engine::Conversion::kNone &&
          !engine::IsBuilt(row) && row.tables[0] == table) {
        shape = history.After(table, row.number);
      }
    }
    if (!WriteTable(engine, shape, data + table, records, error)) return false;
  }
  return true;
}

}  // namespace tabmend::tools
