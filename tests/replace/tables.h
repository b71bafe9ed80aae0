// Writing and reading small tables with the engine, for the replacement
// tests: a table is its fields, its tags and its records as texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::testing {

struct Record {
  std::map<std::string, std::string> values;  // by field name; memo fields take their text
  bool deleted = false;
};

// Creates `path` + ".dbf" (and ".dbt" with a memo field) and `path` +
// ".mdx" with `tags`, holding `records`. False on any engine failure.
inline bool MakeTable(xbase::Engine* engine, const std::string& path,
                      const std::vector<xbase::FieldSpec>& fields,
                      const std::vector<xbase::TagDefinition>& tags,
                      const std::vector<Record>& records) {
  xbase::Table* t = xbase::d4create(engine, path + ".dbf", fields);
  if (t == nullptr) return false;
  bool ok = true;
  {
    xbase::Index* index = xbase::i4create(t, path + ".mdx", tags);
    ok = index != nullptr;
    for (const Record& r : records) {
      if (!ok) break;
      ok = xbase::d4appendBlank(t) == 0;
      for (const auto& [name, value] : r.values) {
        xbase::Field* f = xbase::d4field(t, name);
        ok = ok && f != nullptr &&
             (xbase::f4type(f) == 'M' ? xbase::f4memoAssign(f, value) : xbase::f4assign(f, value)) == 0;
      }
      if (r.deleted) ok = ok && xbase::d4delete(t) == 0;
      ok = ok && xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
    }
    if (index != nullptr) ok = xbase::i4close(index) == 0 && ok;
  }
  ok = xbase::d4close(t) == 0 && ok;
  xbase::code4errorCode(engine, 0);
  return ok;
}

// Every record of `path` + ".dbf" in record order: field name -> text
// (blanks trimmed on both sides; memo fields give their text as stored), plus "*" -> "deleted"
// for records marked deleted. Empty when the table does not open.
inline std::vector<std::map<std::string, std::string>> ReadTable(xbase::Engine* engine,
                                                                   const std::string& path) {
  std::vector<std::map<std::string, std::string>> out;
  xbase::Table* t = xbase::d4open(engine, path + ".dbf");
  if (t == nullptr) {
    xbase::code4errorCode(engine, 0);
    return out;
  }
  for (int r = xbase::d4top(t); r == 0; r = xbase::d4skip(t, 1)) {
    std::map<std::string, std::string> rec;
    for (int j = 1; j <= xbase::d4numFields(t); ++j) {
      xbase::Field* f = xbase::d4fieldJ(t, j);
      std::string v = xbase::f4type(f) == 'M' ? xbase::f4memoStr(f) : xbase::f4str(f);
      if (xbase::f4type(f) != 'M') {
        while (!v.empty() && v.back() == ' ') v.pop_back();
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      }
      rec[xbase::f4name(f)] = v;
    }
    if (xbase::d4deleted(t)) rec["*"] = "deleted";
    out.push_back(rec);
  }
  xbase::d4close(t);
  xbase::code4errorCode(engine, 0);
  return out;
}

// The values of `field` in the order of `tag` (opened from `path` + ".mdx").
inline std::vector<std::string> InTagOrder(xbase::Engine* engine, const std::string& path,
                                           const std::string& tag, const std::string& field) {
  std::vector<std::string> out;
  xbase::Table* t = xbase::d4open(engine, path + ".dbf");
  xbase::Index* index = xbase::i4open(t, path + ".mdx");
  if (index != nullptr && xbase::d4tagSelectP(t, xbase::i4tag(index, tag)) == 0) {
    for (int r = xbase::d4top(t); r == 0; r = xbase::d4skip(t, 1)) {
      std::string v = xbase::f4str(xbase::d4field(t, field));
      while (!v.empty() && v.back() == ' ') v.pop_back();
      out.push_back(v);
    }
  }
  if (index != nullptr) xbase::i4close(index);
  if (t != nullptr) xbase::d4close(t);
  xbase::code4errorCode(engine, 0);
  return out;
}

// "NAME:C:10:0" for each field, in order.
inline std::vector<std::string> Structure(xbase::Engine* engine, const std::string& path) {
  std::vector<std::string> out;
  xbase::Table* t = xbase::d4open(engine, path + ".dbf");
  if (t == nullptr) return out;
  for (int j = 1; j <= xbase::d4numFields(t); ++j) {
    xbase::Field* f = xbase::d4fieldJ(t, j);
    out.push_back(xbase::f4name(f) + ":" + std::string(1, xbase::f4type(f)) + ":" +
                  std::to_string(xbase::f4len(f)) + ":" + std::to_string(xbase::f4decimals(f)));
  }
  xbase::d4close(t);
  xbase::code4errorCode(engine, 0);
  return out;
}

}  // namespace tabmend::testing
