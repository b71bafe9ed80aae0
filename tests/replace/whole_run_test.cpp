// Whole runs of the update entry over generated installations with claim
// archive folders, from every release the release table knows, checked by a
// reader that shares no code with our engine (Perl's XBase): no table or
// record is lost, every value of every field the old and the new structure
// share comes across, a table every update of which this build runs ends in
// its newest structure, and a second run changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "context/archive_folders.h"
#include "context/update_message.h"
#include "conversion_effects.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/release_table.h"
#include "host/entry_rules.h"
#include "host/frame.h"
#include "host_block.h"
#include "support/file_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "history_site.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"

namespace tabmend {
namespace {

namespace fs = std::filesystem;
using testing::Differences;
using testing::HostBlock;

// ---- what the independent reader sees ----

struct Field {
  std::string name;
  std::string type;
  std::string layout;  // "type:length:decimals"
};

struct ReadTable {
  std::vector<Field> fields;
  std::vector<std::vector<std::string>> live;  // records not marked deleted, in order
  int deleted = 0;
};

using Tables = std::map<std::string, ReadTable>;  // by path below the folder

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) out.push_back(cell);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

// Every table below `native` as read_tables.pl prints it; false with the
// reader's output when it failed.
bool ReadWithPerl(const std::string& native, Tables* out, std::string* problem) {
  const std::string command = "perl '" + std::string(TABMEND_SOURCE_DIR) +
                              "/tests/replace/read_tables.pl' '" + native + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return false;
  std::string text;
  std::array<char, 65536> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) text.append(buffer.data(), n);
  if (pclose(pipe.release()) != 0) {
    *problem = text.substr(0, 2000);
    return false;
  }
  out->clear();
  ReadTable* table = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells = SplitTabs(line);
    if (cells.empty()) continue;
    if (cells[0] == "T") {
      table = &(*out)[cells.at(1)];
    } else if (cells[0] == "F" && table) {
      table->fields.push_back({cells.at(1), cells.at(2), cells.at(2) + ":" + cells.at(3) + ":" + cells.at(4)});
    } else if (cells[0] == "R" && table) {
      if (cells.at(1) == "1") {
        ++table->deleted;
      } else {
        table->live.emplace_back(cells.begin() + 2, cells.end());
      }
    }
  }
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Values as the reader prints them are equal: numbers by value (a wider
// field or more decimals print alike), everything else after trimming, an
// empty value alike however the reader shows it.
bool SameValue(const std::string& type, std::string a, std::string b) {
  if (a == "\\N") a.clear();
  if (b == "\\N") b.clear();
  a = Trim(a);
  b = Trim(b);
  if (a == b) return true;
  if (type == "N" || type == "F") {
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double x = std::strtod(a.c_str(), &end_a);
    const double y = std::strtod(b.c_str(), &end_b);
    return *end_a == '\0' && *end_b == '\0' && std::fabs(x - y) <= 1e-9 * (1 + std::fabs(x));
  }
  return false;
}

std::string TableOf(const std::string& path);

// Every lost table, lost or extra record and changed value of a field both
// structures share (by name and type), per folder and table, after a run
// from `start`. A related table that a conversion appends to keeps its
// records in front and may have more after them; a field a conversion sets
// whatever it held is not compared.
std::vector<std::string> LostValues(const Tables& before, const Tables& after, int start) {
  std::vector<std::string> out;
  for (const auto& [path, old] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      out.push_back(path + ": gone");
      continue;
    }
    const ReadTable& now = found->second;
    const bool more_allowed =
        testing::ConversionAppendsTo(TableOf(path)) && now.live.size() > old.live.size();
    if (now.live.size() != old.live.size() && !more_allowed) {
      out.push_back(path + ": " + std::to_string(old.live.size()) + " records became " +
                    std::to_string(now.live.size()));
      continue;
    }
    if (now.deleted != 0 && now.deleted != old.deleted) out.push_back(path + ": deleted records changed");
    for (std::size_t i = 0; i < old.fields.size(); ++i) {
      for (std::size_t j = 0; j < now.fields.size(); ++j) {
        if (now.fields[j].name != old.fields[i].name || now.fields[j].type != old.fields[i].type) continue;
        if (testing::ConversionOverwrites(TableOf(path), old.fields[i].name, start)) continue;
        for (std::size_t r = 0; r < old.live.size(); ++r) {
          if (!SameValue(old.fields[i].type, old.live[r].at(i), now.live[r].at(j))) {
            out.push_back(path + " record " + std::to_string(r + 1) + " " + old.fields[i].name + ": '" +
                          old.live[r].at(i) + "' became '" + now.live[r].at(j) + "'");
          }
        }
      }
    }
  }
  return out;
}

// ---- the catalogue as this build runs it ----

std::string TableOf(const std::string& path) {
  const std::string file = fs::path(path).filename().string();
  return file.substr(0, file.size() - 4);
}

bool Lists(const engine::CatalogueRow& row, const std::string& table) {
  for (std::size_t i = 0; i < row.TableCount(); ++i) {
    if (row.tables[i] == table) return true;
  }
  return false;
}

// A row this build runs once its conversion is there.
bool TemplateBuilt(const engine::CatalogueRow& row) {
  engine::CatalogueRow plain = row;
  plain.conversion = engine::Conversion::kNone;
  return engine::IsBuilt(plain);
}

// A row this build carries out the conversion of; a row without one counts.
bool ConversionBuilt(const engine::CatalogueRow& row) {
  return row.conversion == engine::Conversion::kNone || engine::IsBuilt(row);
}

// The first row from `start` on that stops a run on an installation whose
// tables all stand as before `start`: its template runs but its conversion
// is missing. 0 when none does.
int ExpectedStop(int start) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number >= start && TemplateBuilt(row) && !ConversionBuilt(row)) return row.number;
  }
  return 0;
}

// The structure a generated table is written in. With `past_missing`, a
// table that a row without its conversion would change is written as that
// row leaves it (no such row then stops the run, and the rest is shown).
tools::TableShape ShapeFor(const tools::SchemaHistory& history, const std::string& table, int start,
                           bool past_missing) {
  tools::TableShape shape = history.Before(table, start);
  if (!past_missing) return shape;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number >= start && !ConversionBuilt(row) && Lists(row, table)) {
      shape = history.After(table, row.number);
    }
  }
  return shape;
}

// Whether this build runs every update from `start` on that changes `table`
// (a row without its conversion counts when the table was written past it).
bool EveryUpdateRuns(const std::string& table, int start) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number >= start && Lists(row, table) && ConversionBuilt(row) && !engine::IsBuilt(row)) {
      return false;
    }
  }
  return true;
}

std::string Layout(const xbase::FieldSpec& f) {
  const int length = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : f.length;
  return std::string(1, f.type) + ":" + std::to_string(length) + ":" + std::to_string(f.decimals);
}

// One release text for each start number of the release table, and one of a
// release that needs nothing (start 0).
std::vector<std::pair<std::string, int>> ReleasesByStart() {
  std::map<int, std::string> first;
  for (int major = 0; major < 10; ++major) {
    for (int minor = 0; minor < 100; ++minor) {
      for (int build = 0; build < 1000; ++build) {
        const engine::ReleaseNumber number{static_cast<std::uint16_t>(major),
                                           static_cast<std::uint16_t>(minor), 0,
                                           static_cast<std::uint16_t>(build)};
        const engine::FirstUpdate found = engine::FirstUpdateFor(number);
        if (found.kind == engine::FirstUpdate::kUnlisted) continue;
        const int start = found.kind == engine::FirstUpdate::kStart ? found.start : 0;
        first.emplace(start, engine::ReleaseToText(number));
      }
    }
  }
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [start, text] : first) out.push_back({text, start});
  return out;
}

constexpr int kArchives = 2;  // below each root
constexpr long kRecords = 3;
// A hidden archive folder with claims of its own, which no update may touch.
constexpr const char* kHidden = "archub92/.old";

struct WholeRun : testing::HistorySite {
  void SetUp() override {
    if (std::system("perl -MXBase -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "Perl XBase missing";
    SetUpSite();
  }


  // The clone folders, the data tables and `kArchives` archive folders below
  // each root, as they stood before `start`, and the hidden folder.
  void Install(int start, bool past_missing) {
    xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
    std::string error;
    ASSERT_TRUE(tools::WriteCloneFolders(engine, history, Win("server\\"), &error)) << error;
    auto write = [&](const std::string& folder, const std::vector<std::string>& tables) {
      for (const std::string& table : tables) {
        if (!history.Exists(table, start)) continue;
        ASSERT_TRUE(tools::WriteTable(engine, ShapeFor(history, table, start, past_missing),
                                      folder + table, kRecords, &error))
            << error;
      }
    };
    write(Win("data\\"), history.Tables());
    const std::pair<const char*, const char*> roots[] = {{context::kArchiveParents[0], "bc"},
                                                         {context::kArchiveParents[1], "bs"}};
    for (const auto& [root, family] : roots) {
      for (int k = 1; k <= kArchives; ++k) {
        const std::string folder = std::string(root) + "\\" + std::to_string(2000 + k) + "\\";
        fs::create_directories(tmp.at("data/" + std::string(root) + "/" + std::to_string(2000 + k)));
        write(Win("data\\" + folder), tools::ClaimTables(history, family));
      }
    }
    xbase::code4initUndo(engine);
    fs::copy(tmp.at("data/archub92/2001"), tmp.at(std::string("data/") + kHidden));
  }

  int Update(const std::string& release) {
    HostBlock block(release.c_str());
    context::Call call{os, state};
    const int result =
        host::RunEntry(call, &block.params, host::UpdateDatabaseStructuresRules(&block.params));
    failure = block.Error();
    return result;
  }

  Tables Read() {
    Tables out;
    std::string problem;
    EXPECT_TRUE(ReadWithPerl(tmp.at("data"), &out, &problem)) << problem;
    std::erase_if(out, [](const auto& t) { return t.first.rfind(kHidden, 0) == 0; });
    return out;
  }

  std::string failure;  // the last run's TABMEND_ERR
};

struct FromRelease : WholeRun, ::testing::WithParamInterface<std::pair<std::string, int>> {};

TEST_P(FromRelease, EveryValueComesAcrossAndASecondRunChangesNothing) {
  const auto& [release, first] = GetParam();
  // A release that needs nothing has every table in its newest structure.
  const int start = first ? first : 10000;
  Install(start, /*past_missing=*/true);
  const Tables before = Read();
  const testing::FileSnapshot hidden = testing::SnapshotFiles(tmp.at(std::string("data/") + kHidden));
  ASSERT_FALSE(before.empty());

  ASSERT_EQ(Update(release), 0) << release << ": " << failure;
  const Tables after = Read();
  EXPECT_EQ(LostValues(before, after, start), std::vector<std::string>{}) << release;
  for (const auto& [path, table] : after) {
    const std::string name = TableOf(path);
    if (!history.Knows(name) || !EveryUpdateRuns(name, start)) continue;
    std::vector<std::string> expected, actual;
    for (const xbase::FieldSpec& f : history.Before(name, 10000).fields) expected.push_back(f.name + ":" + Layout(f));
    for (const Field& f : table.fields) actual.push_back(f.name + ":" + f.layout);
    EXPECT_EQ(actual, expected) << release << " " << path;
  }
  EXPECT_EQ(Differences(testing::SnapshotFiles(tmp.at(std::string("data/") + kHidden)), hidden), std::vector<std::string>{})
      << "hidden folder";
  // Every introduction from the start on has brought its tables into the
  // data directory and every archive folder that held its marker.
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.kind != engine::Template::kIntroduction || row.number < start) continue;
    std::set<std::string> folders{""};
    for (const auto& [path, table] : before) {
      const std::string parent = fs::path(path).parent_path().string();
      if (fs::path(path).filename() == std::string(row.marker) && !parent.empty()) folders.insert(parent + "/");
    }
    for (const std::string& folder : folders) {
      for (std::size_t i = 0; i < row.TableCount(); ++i) {
        EXPECT_TRUE(after.count(folder + std::string(row.tables[i]) + ".dbf"))
            << release << " " << folder << row.tables[i];
      }
    }
  }

  const testing::FileSnapshot done = testing::SnapshotFiles(tmp.at("data"));
  ASSERT_EQ(Update(release), 0) << release << ": " << failure;
  EXPECT_EQ(Differences(testing::SnapshotFiles(tmp.at("data")), done), std::vector<std::string>{})
      << release << ": second run";
}

INSTANTIATE_TEST_SUITE_P(Releases, FromRelease, ::testing::ValuesIn(ReleasesByStart()),
                         [](const ::testing::TestParamInfo<std::pair<std::string, int>>& p) {
                           return p.param.second ? "Start" + std::to_string(p.param.second)
                                                 : std::string("Current");
                         });

// What the introductions from `start` up to `stop` may add to the data
// folder whose snapshot is `before`: their tables in every folder that holds
// their marker, as Differences names them.
std::set<std::string> Introduced(const testing::FileSnapshot& before, int start, int stop) {
  std::set<std::string> introduced;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.kind != engine::Template::kIntroduction || row.number < start || row.number >= stop) continue;
    std::vector<std::string> folders{""};
    for (const auto& [path, bytes] : before) {
      if (fs::path(path).filename() == std::string(row.marker)) {
        folders.push_back(fs::path(path).parent_path().string());
      }
    }
    for (std::string folder : folders) {
      if (!folder.empty()) folder += "/";
      for (std::size_t i = 0; i < row.TableCount(); ++i) {
        for (const char* ext : {".dbf", ".mdx"}) introduced.insert("+" + folder + std::string(row.tables[i]) + ext);
      }
    }
  }
  return introduced;
}

// Every table as it stood in the oldest release, none written past an update
// whose conversion this build lacks: the first such update stops the run and
// every folder is put back byte for byte, except for the tables that the
// introductions before it brought in, which are never taken away.
TEST_F(WholeRun, AnUpdateWithoutItsConversionStopsTheRunAndEveryFolderIsPutBack) {
  const int start = 91;
  const int stop = ExpectedStop(start);
  if (stop == 0) GTEST_SKIP() << "every conversion is built";
  Install(start, /*past_missing=*/false);
  const testing::FileSnapshot before = testing::SnapshotFiles(tmp.at("data"));
  EXPECT_EQ(Update("1.65.0.100"), -1);
  EXPECT_EQ(failure, context::UpdateMessage(stop, context::kCannotConvert));

  for (const std::string& d : Differences(testing::SnapshotFiles(tmp.at("data")), before)) {
    EXPECT_TRUE(Introduced(before, start, stop).count(d) != 0) << d;
  }
}

// The whole run from the oldest release, every conversion in it, failing in
// the last update: every folder is put back byte for byte, but for what the
// introductions brought in.
TEST_F(WholeRun, AFailureInTheLastUpdateRollsTheWholeRunBack) {
  const int start = 91;
  Install(start, /*past_missing=*/true);
  fs::remove(tmp.at("server/update/clone/updt0073/bcpoc.mdx"));
  const testing::FileSnapshot before = testing::SnapshotFiles(tmp.at("data"));
  EXPECT_EQ(Update("1.65.0.100"), -1);
  EXPECT_EQ(failure, context::UpdateMessage(203, context::kCannotCopyClone));
  const std::set<std::string> introduced = Introduced(before, start, 203);
  for (const std::string& d : Differences(testing::SnapshotFiles(tmp.at("data")), before)) {
    EXPECT_TRUE(introduced.count(d) != 0) << d;
  }
}

}  // namespace
}  // namespace tabmend
