/*
 * Builds the tables, folders and list file of a sample installation by asking a SchemaHistory for
 * the shape of a table at a given update and handing that shape to WriteTable. WriteTable is the
 * common end of the clone, data and archive writers. It creates one table, fills it through
 * SampleColumn values, indexes it and closes it. The writers share the caller's engine, and they
 * stop at the first failure with a message in *error, leaving on disk what was already written.
 * Folder arguments must end in a separator, because names are simply appended to them.
 */
#include "tools/installation_writer.h"

#include <map>
#include <utility>

#include "context/archive_folders.h"
#include "context/directories.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "platform/ascii.h"
#include "tools/sample_values.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::tools {

namespace {

// Fills the four digits from the right and leaves unused places at '0', so 57 gives "updt0057" and
// 0 gives "updt0000". The loop ends at index 4, which protects the "updt" prefix. A number above
// 9999 keeps only its last four digits.
std::string CloneName(int clone) {
  std::string name = "updt0000";
  for (std::size_t i = 7; i >= 4 && clone > 0; --i, clone /= 10) {
    name[i] = static_cast<char>('0' + clone % 10);
  }
  return name;
}

// Which claims family each archive root keeps.
struct ArchiveFamily {
  std::string_view root;
  std::string_view family;
};
// The roots are taken from kArchiveParents by position, so reordering that array would swap the
// families of the two archives.
constexpr ArchiveFamily kArchiveFamilies[] = {{context::kArchiveParents[0], "bc"},
                                             {context::kArchiveParents[1], "bs"}};

// A claim table holds one record a claim; the tables hanging off it (lines,
// payers, related records) hold two. Other tables have one record per key.
int RecordsPerClaim(const TableShape& shape) {
  // A field called plain "CLAIM" does not count, since a claim table has its own key. Something
  // must stand before "_CLAIM": "CP_CLAIM" makes the result 2.
  bool related = false;
  for (const xbase::FieldSpec& f : shape.fields) {
    related = related || f.name == "LINE" ||
              (f.name.size() > 6 && f.name.compare(f.name.size() - 6, 6, "_CLAIM") == 0);
  }
  return related ? 2 : 1;
}

// Sets the engine up as the sole writer that buffers its writes, and puts
// it back as it was.
class SoleWriter {
 public:
  // Each setter hands back the setting it replaces, and the destructor gives that value back. The
  // object must therefore exist before the table is created and outlive its closing.
  explicit SoleWriter(xbase::Engine* engine)
      : engine_(engine),
        access_(xbase::code4accessMode(engine, 1)),
        optimize_(xbase::code4optimizeWrite(engine, 1)) {}
  ~SoleWriter() {
    xbase::code4accessMode(engine_, access_);
    xbase::code4optimizeWrite(engine_, optimize_);
  }
  // A copy would restore the settings a second time, possibly while the first holder still needs
  // them.
  SoleWriter(const SoleWriter&) = delete;
  SoleWriter& operator=(const SoleWriter&) = delete;

 private:
  xbase::Engine* engine_;
  int access_;
  int optimize_;
};

}  // namespace

bool WriteTable(xbase::Engine* engine, const TableShape& shape, const std::string& path,
                long records, std::string* error) {
  SoleWriter sole(engine);
  xbase::Table* t = xbase::d4create(engine, path + ".dbf", shape.fields);
  if (t == nullptr) {
    *error = "cannot create " + path + ".dbf: " + engine->error_detail;
    // The detail text is read before the code is reset to 0, so that this failure does not carry
    // over into later calls on the same engine.
    xbase::code4errorCode(engine, 0);
    return false;
  }
  // fields, columns and shape.fields run in parallel: index j means the same field in all three.
  std::vector<xbase::Field*> fields;
  std::vector<SampleColumn> columns;
  for (const xbase::FieldSpec& spec : shape.fields) {
    fields.push_back(xbase::d4field(t, spec.name));
    columns.emplace_back(spec);
  }
  const int per_claim = RecordsPerClaim(shape);
  // With 3 records the total is 4 and the fourth becomes the deleted one. With 0 or fewer the
  // table stays empty, without a deleted record, which is what the clone folders ask for.
  const long total = records > 0 ? records + 1 : 0;
  bool ok = true;
  for (long i = 1; ok && i <= total; ++i) {
    ok = xbase::d4appendBlank(t) == 0;
    // Sample records are numbered from 1, as PlaceOf expects.
    const SamplePlace place = PlaceOf(i, per_claim);
    for (std::size_t j = 0; ok && j < fields.size(); ++j) {
      const std::string value = columns[j].Value(place);
      if (value.empty()) continue;  // a blank record is blank already
      ok = (shape.fields[j].type == 'M' ? xbase::f4memoAssign(fields[j], value)
                                        : xbase::f4assign(fields[j], value)) == 0;
    }
    // The last record is deleted: an update must leave it behind.
    if (i == total) ok = ok && xbase::d4delete(t) == 0;
    // The record is written out before the next one is appended. After a failure, ok skips this
    // step and ends the loop.
    ok = ok && xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
  }
  // Built from the records in one go rather than key by key.
  xbase::Index* index = ok ? xbase::i4create(t, path + ".mdx", shape.tags) : nullptr;
  // An index exists only if the records went in, so a null index stands for either failure.
  ok = index != nullptr && xbase::i4close(index) == 0 && ok;
  // The close comes before ok in the condition so that the table is closed even when filling it
  // failed.
  ok = xbase::d4close(t) == 0 && ok;
  if (!ok) *error = "cannot fill " + path + ".dbf: " + engine->error_detail;
  xbase::code4errorCode(engine, 0);
  return ok;
}

bool WriteCloneFolders(xbase::Engine* engine, const SchemaHistory& history,
                       const std::string& server, std::string* error) {
  // (clone, table) -> the newest update that takes the table from that folder.
  std::map<std::pair<int, std::string>, int> newest;
  // Several updates may take the same table from one folder, but the folder can hold only one file
  // for it. If updates 12 and 15 share a folder and a table, 15 is kept. A new map entry starts at
  // 0, so the first positive number replaces it.
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      const std::string table(row.tables[i]);
      if (!history.Knows(table)) continue;
      int& n = newest[{row.clone, table}];
      if (row.number > n) n = row.number;
    }
  }
  // The map is ordered by folder and then by table, so the same folder path is requested again for
  // each of its tables.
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

namespace {

// The shape a sample table is written in: as before `start`, or, unless
// `exact`, as after the last update from `start` on whose conversion this
// build does not have yet and which replaces it.
TableShape SampleShape(const SchemaHistory& history, const std::string& table, int start,
                       bool exact) {
  TableShape shape = history.Before(table, start);
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    const bool replaces = row.kind != engine::Template::kIntroduction;
    // Only the first table of a row is compared, so a row naming the table in a later place leaves
    // the shape alone.
    if (!exact && replaces && row.number >= start && row.conversion != engine::Conversion::kNone &&
        !engine::IsBuilt(row) && row.tables[0] == table) {
      // Each later match overwrites the earlier one, so the last matching row in catalogue order
      // decides the shape.
      shape = history.After(table, row.number);
    }
  }
  return shape;
}

}  // namespace

bool WriteDataTables(xbase::Engine* engine, const SchemaHistory& history,
                     const std::string& data, int start, long records, std::string* error,
                     bool exact) {
  for (const std::string& table : history.Tables()) {
    if (!history.Exists(table, start)) continue;
    if (!WriteTable(engine, SampleShape(history, table, start, exact), data + table, records,
                    error)) {
      return false;
    }
  }
  return true;
}

// A table qualifies when its name starts with the family and some catalogue row with a non-empty
// marker lists it. A name shorter than the family never matches.
std::vector<std::string> ClaimTables(const SchemaHistory& history, const std::string& family) {
  std::vector<std::string> out;
  for (const std::string& table : history.Tables()) {
    if (table.compare(0, family.size(), family) != 0) continue;
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      bool listed = false;
      for (std::size_t i = 0; i < row.TableCount(); ++i) listed = listed || row.tables[i] == table;
      if (!row.marker.empty() && listed) {
        out.push_back(table);
        // One such row is enough. Going on would add the table again for each further row.
        break;
      }
    }
  }
  return out;
}

bool WriteConfigFile(platform::Os& os, const SchemaHistory& history, const std::string& install,
                     int start, std::string* error) {
  std::string text = "[Database Tables]\r\n";
  for (const std::string& table : history.Tables()) {
    // This is the same test as in WriteDataTables, so the list names exactly the tables written
    // there for the same `start`.
    if (!history.Exists(table, start)) continue;
    text += platform::AsciiUpper(table) + ".DBF=1\r\n";
  }
  if (os.WriteTextFile(install + "QUILLON.INI", text)) return true;
  *error = "cannot write " + install + "QUILLON.INI";
  return false;
}

bool WriteArchiveFolders(xbase::Engine* engine, const SchemaHistory& history,
                         const std::string& data, int start, int folders, long records,
                         std::string* error) {
  for (const ArchiveFamily& archive : kArchiveFamilies) {
    // The list depends only on the family, so it is built once for all the folders of a root.
    const std::vector<std::string> tables = ClaimTables(history, std::string(archive.family));
    for (int k = 1; k <= folders; ++k) {
      // Named by year, as sites usually name them.
      const std::string folder =
          data + std::string(archive.root) + "\\" + std::to_string(2000 + k) + "\\";
      if (!context::MakeDirectoryPath(engine->os(), folder)) {
        *error = "cannot create " + folder;
        return false;
      }
      for (const std::string& table : tables) {
        // The claim list covers the whole history, so tables that an installation before `start`
        // lacks are dropped here.
        if (!history.Exists(table, start)) continue;
        if (!WriteTable(engine, SampleShape(history, table, start, false), folder + table, records,
                        error)) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace tabmend::tools
