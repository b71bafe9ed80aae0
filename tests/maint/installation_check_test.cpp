/*
 * Writes small installations of real tables into a temporary tree, runs the installation check on
 * them and compares the reported tables, notes and problems with what was planted. The fixture
 * lays down two listed tables, an unlisted one and an archived one; a test then edits bytes,
 * removes files or changes the registered folders before it runs the check. Runs through Check()
 * and the damage cases also snapshot the tree before and after, so a check that writes to it fails
 * the test. Reports are compared by position where the order is fixed and as a multiset where the
 * file system decides it.
 */
#include "host/check_installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/installation.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::maint {
namespace {

using testing::Installation;

struct Row {
  const char* name;
  const char* city;
  double amount;
  const char* notes;
};

// Record numbers count from 1 in this order, so BRAVO is record 2 in the messages. Two rows share
// ROME, which leaves three keys in the unique CITY tag. Only 150 and 250 pass AMOUNT > 100, so
// RICH holds BRAVO and CHARLIE.
constexpr Row kRows[] = {
    {"ALPHA", "ROME", 50, "first"},
    {"BRAVO", "OSLO", 150, ""},
    {"CHARLIE", "ROME", 250, "a longer note for the third record"},
    {"DELTA", "LIMA", 10, "deleted"},
};

// A table with a memo field and four tags of different kinds: plain, unique
// (two records share a city, so it holds fewer entries than records),
// descending on a number, and one with a FOR condition. Its last record is
// deleted and still indexed.
void WritePeople(platform::Os& os, const std::string& win_path) {
  xbase::Engine* engine = xbase::code4initP(os);
  xbase::Table* t = xbase::d4create(engine, win_path,
                                    {{"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0},
                                     {"AMOUNT", 'N', 8, 2}, {"NOTES", 'M', 10, 0}});
  // ASSERT macros return from this helper alone, which must therefore be void; the calling test
  // goes on without the table unless it checks for failure itself.
  ASSERT_NE(t, nullptr) << xbase::error4text(engine, engine->error_code);
  for (const Row& r : kRows) {
    ASSERT_EQ(xbase::d4appendBlank(t), 0);
    xbase::f4assign(xbase::d4field(t, "NAME"), r.name);
    xbase::f4assign(xbase::d4field(t, "CITY"), r.city);
    xbase::f4assignDouble(xbase::d4field(t, "AMOUNT"), r.amount);
    xbase::f4memoAssign(xbase::d4field(t, "NOTES"), r.notes);
  }
  // The last append left DELTA current, so the mark falls on record 4. The index is created
  // afterwards, from records that are already complete.
  xbase::d4delete(t);
  xbase::Index* index = xbase::i4create(t, "",
                                        {{"NAME", "NAME", "", false, false},
                                         {"CITY", "CITY", "", true, false},
                                         {"AMOUNT", "AMOUNT", "", false, true},
                                         {"RICH", "NAME", "AMOUNT > 100", false, false}});
  ASSERT_NE(index, nullptr) << xbase::error4text(engine, engine->error_code);
  // Index, table and engine are closed here because the tests go on to copy and edit these files
  // as raw bytes.
  xbase::i4close(index);
  xbase::d4close(t);
  xbase::code4initUndo(engine);
}

// A table of character fields alone, with an index on the first.
void WriteFields(platform::Os& os, const std::string& win_path, const std::vector<std::string>& names) {
  xbase::Engine* engine = xbase::code4initP(os);
  std::vector<xbase::FieldSpec> fields;
  // Every field is ten characters wide. The list must not be empty: its first name receives the
  // record's value and also serves as tag name and key expression.
  for (const std::string& n : names) fields.push_back({n, 'C', 10, 0});
  xbase::Table* t = xbase::d4create(engine, win_path, fields);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(xbase::d4appendBlank(t), 0);
  xbase::f4assign(xbase::d4field(t, names[0]), "ONE");
  xbase::Index* index = xbase::i4create(t, "", {{names[0], names[0], "", false, false}});
  ASSERT_NE(index, nullptr);
  xbase::i4close(index);
  xbase::d4close(t);
  xbase::code4initUndo(engine);
}

// Binary mode keeps line ends and the end-of-file byte as they are on disk. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the next reader sees
// the whole file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Rewrites the whole file, so the change may also shorten or lengthen it, as the cut memo and the
// stray tail do.
void Edit(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = ReadBytes(path);
  change(bytes);
  WriteBytes(path, bytes);
}

// Swaps two texts of equal length wherever the first of each occurs.
void Swap(std::string& bytes, const std::string& a, const std::string& b) {
  // Both places are found before either is overwritten; a later search for b could hit the copy
  // just written at at_a. Equal lengths keep at_b valid after the first replacement: ALPHA with
  // five blanks and CHARLIE with three are both ten bytes, the width of NAME.
  const std::size_t at_a = bytes.find(a), at_b = bytes.find(b);
  ASSERT_NE(at_a, std::string::npos);
  ASSERT_NE(at_b, std::string::npos);
  bytes.replace(at_a, a.size(), b);
  bytes.replace(at_b, b.size(), a);
}

// Stores the low byte first, as table headers do: 6 becomes 06 00 00 00. The four bytes must
// already exist, since the string is not grown.
void Put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// An installation with two listed tables, one table QUILLON.INI does not
// list, and one claim archive folder.
class InstallationCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folders the entries make: the check must not make them.
    std::filesystem::remove_all(inst.install() + "/update");
    std::filesystem::remove_all(inst.install() + "/private");
    // The keys differ from the files in case: PEOPLE.DBF stands for people.dbf on disk. Reports
    // keep the key's base name and put .DBF after it, so places.dbf comes back as places.DBF.
    inst.root.WriteFile("install/QUILLON.INI",
                        "[Database Tables]\r\nPEOPLE.DBF=\r\nplaces.dbf=\r\n");
    WritePeople(inst.os, inst.win(inst.data()) + "people.dbf");
    WriteFields(inst.os, inst.win(inst.data()) + "places.dbf", {"PLACE"});
    WritePeople(inst.os, inst.win(inst.data()) + "extra.dbf");
    inst.root.MakeDir("server/data/archub92/2004");
    // win() ends the folder with a backslash, so the file name can be appended directly.
    WritePeople(inst.os, inst.win(inst.data() + "/archub92/2004") + "people.dbf");
  }

  std::string Data(const std::string& name) const { return inst.data() + "/" + name; }

  // Runs the check between two snapshots of the whole tree. The folders are tested separately, so
  // that an empty one made by the check is caught by name. It uses EXPECT because a fatal
  // assertion cannot stand in a function that returns a value.
  host::CheckReport Check(const std::string& version = "3.2.0.0") {
    const testing::FileSnapshot before = testing::SnapshotFiles(inst.root.path());
    host::CheckReport report = host::CheckInstallation(inst.recording, version);
    EXPECT_EQ(testing::SnapshotFiles(inst.root.path()), before) << "the check changed a file";
    EXPECT_FALSE(std::filesystem::exists(inst.install() + "/update")) << "the check made a folder";
    EXPECT_FALSE(std::filesystem::exists(inst.install() + "/private")) << "the check made a folder";
    return report;
  }

  // Gives one line for each problem, as the text shown when an expectation fails.
  static std::string Describe(const host::CheckReport& report) {
    std::string text;
    for (const Problem& p : report.check.problems) {
      text += p.folder + p.table + " [" + KindName(p.kind) + "] " + p.detail + " -- " + p.action + "\n";
    }
    return text;
  }

  Installation inst{testing::kDataBelowServer};
};

TEST_F(InstallationCheckTest, SoundTablesOfEveryKindPass) {
  const host::CheckReport report = Check();
  EXPECT_TRUE(report.check.sound()) << Describe(report);
  // The listed tables come first in the order of QUILLON.INI, at 0 and 1; the unlisted extra.dbf
  // follows at 2 and the archive's table at 3.
  ASSERT_EQ(report.check.tables.size(), 4u);
  EXPECT_EQ(report.release, "3.2.0.0");
  for (const CheckedTable& t : report.check.tables) {
    EXPECT_TRUE(t.opened) << t.table;
    EXPECT_TRUE(t.notes.empty()) << t.table;
  }
  const CheckedTable& people = report.check.tables[0];
  EXPECT_EQ(people.table, "PEOPLE.DBF");
  // The count takes in the deleted DELTA record.
  EXPECT_EQ(people.records, 4u);
  EXPECT_EQ(people.memo_fields, 1);
  EXPECT_EQ(people.tags, (std::vector<std::string>{"NAME", "CITY", "AMOUNT", "RICH"}));
  EXPECT_EQ(report.check.tables[2].source, TableSource::kDataFolder);
  EXPECT_EQ(report.check.tables[3].source, TableSource::kArchive);
}

// Many programs write no end-of-file byte; reindex would add it, but the
// table is sound as it is.
TEST_F(InstallationCheckTest, AMissingEndByteIsANoteOnly) {
  // Drops just the end-of-file byte behind the last record; the record itself stays whole.
  Edit(Data("places.dbf"), [](std::string& b) { b.pop_back(); });
  const host::CheckReport report = Check();
  EXPECT_TRUE(report.check.sound()) << Describe(report);
  EXPECT_EQ(report.check.tables[1].table, "places.DBF");
  EXPECT_EQ(report.check.tables[1].notes.size(), 1u);
}

// One way to damage one file, which may be a table, an index or a memo file, and the problem it
// must produce. Kind, detail and action have to match within a single reported problem.
struct DamageCase {
  const char* name;
  const char* table;  // below the data folder
  std::function<void(std::string&)> damage;
  ProblemKind kind;
  const char* detail;  // part of the detail text
  const char* action;  // part of the action
};

TEST_F(InstallationCheckTest, EveryKindOfDamageIsFoundAndNamed) {
  // Offset 4 of a table holds its record count, so 6 or 3 is written over the true 4. NAME is the
  // first field, hence the byte before BRAVO is the deletion flag of record 2, and changing the
  // byte at +4 makes the name BRAVX while the index still holds BRAVO.
  const std::vector<DamageCase> cases = {
      {"header counts records the file lacks", "people.dbf",
       [](std::string& b) { Put32(b, 4, 6); }, ProblemKind::kHeader,
       "the header counts 6 records, the file holds 4", "tabmend reindex"},
      {"records appended past the count", "people.dbf",
       [](std::string& b) { Put32(b, 4, 3); }, ProblemKind::kHeader,
       "the header counts 3 records, the file holds 4", "tabmend reindex"},
      {"a short stray tail", "people.dbf", [](std::string& b) { b += "xyz"; },
       ProblemKind::kHeader, "3 stray bytes follow the last record", "tabmend reindex"},
      {"a size nothing explains", "people.dbf",
       [](std::string& b) {
         // A record takes 37 bytes: the flag and fields of 10, 8, 8 and 10. The four records alone
         // make 148 bytes, so a third of the file is more than one whole record, unlike the three
         // stray bytes above.
         b.back() = 'x';  // no end byte before the tail: only a short one is cut
         b += std::string(b.size() / 3 + 1, 'x');
       },
       ProblemKind::kHeaderBeyondRepair, "its header gives", "backup"},
      {"a damaged deletion flag", "people.dbf",
       [](std::string& b) { b[b.find("BRAVO") - 1] = 'X'; }, ProblemKind::kRecord,
       "record 2 has a damaged deletion flag", "backup"},
      {"a key changed behind the index", "people.dbf",
       [](std::string& b) { b[b.find("BRAVO") + 4] = 'X'; }, ProblemKind::kIndex,
       "tag NAME lacks the key of record 2", "tabmend reindex"},
      {"a tag out of order", "people.mdx",
       [](std::string& b) { Swap(b, "ALPHA     ", "CHARLIE   "); }, ProblemKind::kIndex,
       "tag NAME is out of order", "tabmend reindex"},
      {"an index that does not open", "people.mdx",
       [](std::string& b) { b.assign(b.size(), '\0'); }, ProblemKind::kIndex,
       "does not open", "tabmend reindex"},
      {"a cut memo file", "people.dbt", [](std::string& b) { b.resize(512); },
       ProblemKind::kMemo, "the memo of record 1, field NOTES, cannot be read", "backup"},
      {"the unlisted table's tag", "extra.mdx",
       [](std::string& b) { Swap(b, "ALPHA     ", "CHARLIE   "); }, ProblemKind::kIndex,
       "tag NAME is out of order", "`tabmend reindex` reaches only"},
      {"the archive table's count", "archub92/2004/people.dbf",
       [](std::string& b) { Put32(b, 4, 9); }, ProblemKind::kHeader, "counts 9 records",
       "tabmend reindex"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so damage does not pile up and inst stays intact as the
    // master for the next case.
    Installation fresh{testing::kDataBelowServer};
    std::filesystem::copy(inst.root.path(), fresh.root.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    Edit(fresh.data() + "/" + c.table, c.damage);
    const testing::FileSnapshot before = testing::SnapshotFiles(fresh.root.path());
    const host::CheckReport report = host::CheckInstallation(fresh.recording, "3.2.0.0");
    EXPECT_EQ(testing::SnapshotFiles(fresh.root.path()), before);
    EXPECT_FALSE(report.check.sound());
    bool found = false;
    for (const Problem& p : report.check.problems) {
      // One kind of damage may raise further problems, so a single match is enough here; the
      // folder test below still holds for every one of them.
      found = found || (p.kind == c.kind && p.detail.find(c.detail) != std::string::npos &&
                        p.action.find(c.action) != std::string::npos);
    }
    EXPECT_TRUE(found) << Describe(report);
    std::string folder = fresh.win(fresh.data());
    const std::string table = c.table;
    // Only the archive case has a slash in its path. The other files lie directly in the data
    // folder.
    if (table.find('/') != std::string::npos) folder += "archub92\\2004\\";
    for (const Problem& p : report.check.problems) {
      EXPECT_EQ(p.folder, folder) << p.detail;
    }
  }
}

TEST_F(InstallationCheckTest, MissingFilesAndConfiguration) {
  std::filesystem::remove(Data("places.mdx"));
  std::filesystem::remove(Data("archub92/2004/people.mdx"));
  inst.root.WriteFile("install/QUILLON.INI",
                      "[Database Tables]\r\nPEOPLE.DBF=\r\nplaces.dbf=\r\ngone.dbf=\r\n");
  // Sound itself, but reindex would look it up as "old.DBF" and stop.
  WriteFields(inst.os, inst.win(inst.data() + "/archub92/2004") + "old.2003.dbf", {"X"});
  host::CheckReport report = Check();
  // The archive folder's tables come in the file system's order.
  std::multiset<std::string> got;
  // Each problem becomes one line of text, with a different label for archive folders, so the
  // expected set also shows that only the archive problems are to be mended by hand. A multiset
  // ignores the order but still notices a problem reported twice.
  for (const Problem& p : report.check.problems) {
    const bool archive = p.folder.find("archub92") != std::string::npos;
    got.insert(p.table + " " + KindName(p.kind) + (archive ? " by hand? " : " ") +
               (p.action.find("by hand") != std::string::npos ? "yes" : "no"));
  }
  EXPECT_EQ(got, (std::multiset<std::string>{"places.DBF missing-index no",
                                             "gone.DBF missing-table no",
                                             "people.dbf missing-index by hand? yes",
                                             "old.DBF missing-table by hand? yes"}))
      << Describe(report);

  // Without the list, five tables remain to be found by looking through the folders: people,
  // places and extra in the data folder, people and old.2003 in the archive. The table gone.dbf
  // was known from the list alone and drops out.
  std::filesystem::remove(inst.install() + "/QUILLON.INI");
  report = Check();
  ASSERT_FALSE(report.check.problems.empty());
  EXPECT_EQ(report.check.problems[0].kind, ProblemKind::kConfiguration);
  // The data folder's tables are still looked at.
  EXPECT_EQ(report.check.tables.size(), 5u);
}

TEST_F(InstallationCheckTest, FoldersThatAreNotThere) {
  // Only the install folder is wrong, yet no table is looked at although the data folder exists.
  // The missing folder must not be created either.
  inst.os.SetDirectories(inst.win(inst.server()), inst.win(inst.root.at("nowhere")),
                              inst.win(inst.data()));
  host::CheckReport report = Check();
  ASSERT_EQ(report.check.problems.size(), 1u) << Describe(report);
  EXPECT_EQ(report.check.problems[0].kind, ProblemKind::kDirectories);
  EXPECT_TRUE(report.check.tables.empty());
  EXPECT_FALSE(std::filesystem::exists(inst.root.at("nowhere")));

  // This registry has its header line and no entries, so no folder is recorded at all.
  inst.os.SetRegistry("REGEDIT4\r\n");
  report = Check();
  ASSERT_EQ(report.check.problems.size(), 1u);
  EXPECT_EQ(report.check.problems[0].kind, ProblemKind::kDirectories);
}

// Release 2.46 runs the updates from 0201 on: 0201 replaces bsclaim in every
// claim folder that lacks C_ACCDATE, 0202 isec without SEC_EMAIL, 0203 bcpoc
// without T_PDIAGVS.
TEST_F(InstallationCheckTest, TablesOlderThanTheInstalledRelease) {
  // The bsclaim in the data folder has C_ACCDATE and passes; the archive's copy and isec each lack
  // the field their update looks for. No bcpoc is written, so it must be reported as missing and
  // not as old.
  WriteFields(inst.os, inst.win(inst.data()) + "bsclaim.dbf", {"C_CLAIM", "C_ACCDATE"});
  WriteFields(inst.os, inst.win(inst.data() + "/archub92/2004") + "bsclaim.dbf", {"C_CLAIM"});
  WriteFields(inst.os, inst.win(inst.data()) + "isec.dbf", {"SEC_ID"});
  const host::CheckReport report = Check("2.46.0.100");
  EXPECT_EQ(report.first_update, 201);
  std::vector<std::string> got;
  for (const Problem& p : report.check.problems) {
    std::string folder = p.folder.substr(inst.win(inst.data()).size());
    got.push_back(folder + p.table + " " + KindName(p.kind) + " " + p.action);
  }
  // The order counts here. It follows the update numbers, which puts the archive's bsclaim (0201)
  // before isec (0202) and bcpoc (0203).
  EXPECT_EQ(got, (std::vector<std::string>{
                     "archub92\\2004\\bsclaim.dbf old-structure run `tabmend update`",
                     "isec.dbf old-structure run `tabmend update`",
                     "bcpoc.dbf missing-table restore it from a backup"}))
      << Describe(report);
  EXPECT_NE(report.check.problems[1].detail.find("update 0202"), std::string::npos);

  for (const char* release : {"3.2.0.0", ""}) {
    // Current, and (without QUILLON.EXE) unknown.
    const host::CheckReport r = Check(release);
    EXPECT_EQ(r.check.sound(), *release != '\0') << Describe(r);
  }
  // A release that is not known gives one problem about the release itself and none about the
  // structure of tables.
  const host::CheckReport unlisted = Check("9.9.9.9");
  ASSERT_EQ(unlisted.check.problems.size(), 1u);
  EXPECT_EQ(unlisted.check.problems[0].kind, ProblemKind::kRelease);
}

// Tables that other programs wrote pass; a missing end-of-file byte is a
// note, not a problem.
TEST_F(InstallationCheckTest, OtherProgramsTablesPass) {
  // The macro must expand to a string literal, because it is joined to the path at compile time.
  const std::string shared = TABMEND_SOURCE_DIR "/tests/fixtures/interop/";
  Installation other{testing::kDataBelowServer};
  other.root.WriteFile("install/QUILLON.INI", "[Database Tables]\r\nTEST.DBF=\r\n");
  for (const char* name : {"dbase-samples/dBaseIII.dbf", "dbase-samples/dBaseIII.dbt",
                           "dbase-samples/dBaseIII_nomemo.dbf", "dbase-samples/dBaseIV.dbf",
                           "dbase-samples/dBaseIV.dbt", "mdx-samples/TDBF_DEMO.DBF",
                           "mdx-samples/TDBF_DEMO.dbt", "mdx-samples/tdbf_demo.mdx",
                           "mdx-samples/TEST.DBF", "mdx-samples/TEST.MDX"}) {
    const std::string from = shared + name;
    ASSERT_TRUE(std::filesystem::exists(from)) << from;
    // Keeping just the file name puts both sample folders into one data folder, so no two samples
    // may share a name.
    std::filesystem::copy_file(from, other.data() + "/" + std::filesystem::path(name).filename().string());
  }
  const host::CheckReport report = host::CheckInstallation(other.recording, "3.2.0.0");
  EXPECT_TRUE(report.check.sound()) << Describe(report);
  // The ten files hold five tables. TEST.DBF is the listed one; the other four are found by
  // looking through the data folder, and three of those have no .mdx beside them.
  EXPECT_EQ(report.check.tables.size(), 5u);
  for (const CheckedTable& t : report.check.tables) {
    EXPECT_TRUE(t.opened) << t.table;
    EXPECT_EQ(t.notes.size(), t.table == "TEST.DBF" ? 1u : 0u) << t.table;
  }
}

}  // namespace
}  // namespace tabmend::maint
