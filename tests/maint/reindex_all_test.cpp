/*
 * Runs the reindexing of all tables through the entry frame on temporary installations, with a
 * fake in place of the engine, and compares the result, the error text and the sequence of tables
 * handed to the fake. Listed tables are worked through first, in the order of QUILLON.INI, and the
 * archive folders follow only if all of them succeeded; the first failure ends the run. Most
 * tables are blank records behind a minimal header, enough for the header to be examined and
 * mended. Archive tests add symbolic links that play the part of short folder names.
 */
#include "maint/reindex_all.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "support/installation.h"

namespace tabmend::maint {
namespace {

using testing::Installation;

const char* const kMissingIndexTail =
    "\r\nPerform a reindex of all database files in the File Maintenance module before "
    "attempting this update again.";
// Follows the messages about a missing archive table or index, but not those about a failed
// reindex.
const char* const kCorruptArchiveTail =
    "\r\nThe claim archive is corrupt and will require manual repair or removal.";

// A table file whose header counts 10 records of 50 bytes after a 97-byte
// header; `size` 598 is intact, 748 has three records the count misses.
std::string TableFile(std::size_t size = 598) {
  // The sizes come from header, records and end byte: 97 + 10 * 50 + 1 = 598, and 97 + 13 * 50 + 1
  // = 748. Filling with blanks gives each record a flag that says not deleted.
  std::string b(size, ' ');
  // Clears the upper bytes of the count at 4 and of the two lengths at 8 and 10; left as blanks
  // they would turn 10 records into a huge number.
  for (int i = 0; i < 12; ++i) b[i] = 0;
  b[0] = 0x03;
  b[4] = 10;
  b[8] = 97;
  b[10] = 50;
  b[size - 1] = 0x1A;
  return b;
}

std::uint32_t CountOf(const std::string& bytes) {
  return platform::Get32(bytes, 4);
}

// Stands in for the engine: records which tables it was asked to reindex
// and fails those named in `failures` with the given detail.
struct FakeReindex {
  // Must be set before the function from Fn() is called; RunReindex does so.
  Installation* inst;
  std::vector<std::string> calls;  // folder + base, data directory prefix removed
  std::vector<std::string> folders;
  // Keyed by base name as it is passed in, without folder or extension and with its case. An empty
  // text means failure without a detail.
  std::map<std::string, std::string> failures;

  TableReindexer Fn() {
    // The function keeps a pointer to this object, which must outlive it and stay where it is.
    return [this](context::Call&, const std::string& folder, const std::string& base,
                  std::string* detail) {
      folders.push_back(folder);
      std::string where = folder + base;
      const std::string data = inst->win(inst->data());
      // A table below the data folder is recorded as "a" or "archub92\old\z". One reached through
      // a short folder lies elsewhere and keeps its full path.
      if (where.compare(0, data.size(), data) == 0) where = where.substr(data.size());
      calls.push_back(where);
      auto it = failures.find(base);
      if (it == failures.end()) return true;
      // Without a text the caller's detail is left untouched, and the message then has no part in
      // brackets.
      if (!it->second.empty()) *detail = it->second;
      return false;
    };
  }
};

struct Outcome {
  std::int32_t result;
  std::string error;
};

// Besides running the entry, this checks on each call that the two ways of reporting agree: the
// error variable repeats the state's text after a failure and is absent after success.
Outcome RunReindex(Installation& inst, FakeReindex& fake) {
  fake.inst = &inst;
  host::EntryRules rules{[&](context::Call& call) { return ReindexAllDatabaseFiles(call, fake.Fn()); },
                         host::Outcome::kErrorTextSet, ""};
  // Braces evaluate from left to right, so the entry has run before its error text is copied. With
  // the two swapped, the text from before the run would be taken.
  Outcome r{inst.Run(rules), inst.state.ErrorText};
  const char* var = inst.ErrorVariable();
  if (r.result != 0) {
    EXPECT_NE(var, nullptr);
    // EXPECT does not stop the function, so the null case has to be kept away from the comparison.
    if (var != nullptr) {
      EXPECT_EQ(r.error, var);
    }
  } else {
    EXPECT_EQ(var, nullptr);
  }
  return r;
}

// The sections around the list would show a reader that runs past its bounds, since x or y would
// then be taken for tables. The body must be empty or end in a line break, or [Other] would stick
// to its last key.
void WriteConfig(Installation& inst, const std::string& folder, const std::string& body) {
  inst.root.WriteFile(folder + "/QUILLON.INI",
                      "[Options]\r\nx=1\r\n[Database Tables]\r\n" + body + "[Other]\r\ny=1\r\n");
}

// The reindexed list is in order and includes the table whose reindex failed, because the fake
// records a call before it answers. Tables refused earlier, for a missing file, do not appear.
struct ListCase {
  const char* name;
  const char* section;             // lines of "Database Tables"
  std::vector<const char*> files;  // in the data directory, as stored on disk
  std::map<std::string, std::string> failures;
  std::string message;  // empty: success
  std::vector<std::string> reindexed;
};

// Written as the fake records it. No short name is set for this folder, so the path stays below
// the data folder and loses that prefix.
const char* const kArchiveTable = "archub92\\old\\z";

// Every run has an intact archive table, so that each case also shows
// whether the archive pass ran.
const std::vector<ListCase> kListCases = {
    {"AllListed",
     "a.dbf=1\r\nb.dbf=\r\n",
     {"a.dbf", "a.mdx", "b.dbf", "b.mdx"},
     {},
     "",
     {"a", "b", kArchiveTable}},
    {"UpperCaseFilesOnDisk", "a.dbf=1\r\n", {"A.DBF", "A.MDX"}, {}, "", {"a", kArchiveTable}},
    {"KeySpellingKept",
     "BcClaim.Dbf=1\r\n",
     {},
     {},
     "Unable to locate database file: BcClaim.DBF",
     {}},
    {"KeyWithoutDot",
     "a.dbf=1\r\nnodot=1\r\nb.dbf=1\r\n",
     {"a.dbf", "a.mdx", "b.dbf", "b.mdx"},
     {},
     "Unable to locate database file: .DBF",
     {"a"}},
    {"MissingTable",
     "a.dbf=1\r\nb.dbf=1\r\nc.dbf=1\r\n",
     {"a.dbf", "a.mdx", "c.dbf", "c.mdx"},
     {},
     "Unable to locate database file: b.DBF",
     {"a"}},
    {"MissingIndex",
     "a.dbf=1\r\nb.dbf=1\r\nc.dbf=1\r\n",
     {"a.dbf", "a.mdx", "b.dbf", "c.dbf", "c.mdx"},
     {},
     std::string("Unable to locate index file: b.MDX") + kMissingIndexTail,
     {"a"}},
    {"UtilmastWithoutIndex",
     "utilmast.dbf=1\r\nb.dbf=1\r\n",
     {"utilmast.dbf", "b.dbf", "b.mdx"},
     {},
     "",
     {"b", kArchiveTable}},
    {"UtilmastWithIndex",
     "UtilMast.dbf=1\r\n",
     {"utilmast.dbf", "utilmast.mdx"},
     {},
     "",
     {"UtilMast", kArchiveTable}},
    {"UtilmastWithoutTable",
     "UTILMAST.DBF=1\r\n",
     {},
     {},
     "Unable to locate database file: UTILMAST.DBF",
     {}},
    {"EmptySection", "", {"a.dbf", "a.mdx"}, {}, "Database files list is empty.", {}},
    {"OnlyCommentsAndBareNames",
     "; a.dbf=1\r\nb.dbf\r\n",
     {"a.dbf", "a.mdx"},
     {},
     "Database files list is empty.",
     {}},
    {"ReindexFailsWithDetail",
     "a.dbf=1\r\nb.dbf=1\r\n",
     {"a.dbf", "a.mdx", "b.dbf", "b.mdx"},
     {{"a", "Unable to open index file."}},
     "Unable to reindex database file: a.DBF [Unable to open index file.]",
     {"a"}},
    {"ReindexFailsWithoutDetail",
     "a.dbf=1\r\nb.dbf=1\r\n",
     {"a.dbf", "a.mdx", "b.dbf", "b.mdx"},
     {{"b", ""}},
     "Unable to reindex database file: b.DBF",
     {"a", "b"}},
};

class ListedTables : public ::testing::TestWithParam<ListCase> {};

// GoogleTest finds this by the type's namespace and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

// A key without a dot gives an empty base name, so nodot is reported as ".DBF". The table utilmast
// may lack its index and is then passed over without a reindex, but its table file must exist.
TEST_P(ListedTables, StopAtFirstFailureAndArchivesOnlyAfterSuccess) {
  const ListCase& c = GetParam();
  Installation inst{testing::kDataBelowServer};
  WriteConfig(inst, "install", c.section);
  // Index files get the same content as tables; with the fake in place it matters only that they
  // exist.
  for (const char* f : c.files) inst.root.WriteFile(std::string("server/data/") + f, TableFile());
  inst.root.WriteFile("server/data/archub92/old/z.dbf", TableFile());
  inst.root.WriteFile("server/data/archub92/old/z.mdx", "index");
  FakeReindex fake;
  fake.failures = c.failures;

  const Outcome r = RunReindex(inst, fake);
  EXPECT_EQ(r.result, c.message.empty() ? 0 : -1);
  EXPECT_EQ(r.error, c.message);
  EXPECT_EQ(fake.calls, c.reindexed);
  // The engine handle must be gone after failed runs as well as successful ones.
  EXPECT_EQ(inst.state.EngineHandle, nullptr);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ListedTables, ::testing::ValuesIn(kListCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReindexAll, ConfigurationFileFromInstallThenServer) {
  {
    Installation inst{testing::kDataBelowServer};
    FakeReindex fake;
    inst.root.WriteFile("server/data/a.dbf", TableFile());
    inst.root.WriteFile("server/data/a.mdx", "i");
    // The table and its index are there, so nothing but the missing configuration can stop the
    // run.
    const Outcome r = RunReindex(inst, fake);
    EXPECT_EQ(r.error, "Unable to locate system configuration file (QUILLON.INI).");
    EXPECT_TRUE(fake.calls.empty());
  }
  for (bool both : {false, true}) {
    Installation inst{testing::kDataBelowServer};
    FakeReindex fake;
    for (const char* t : {"a", "b"}) {
      inst.root.WriteFile(std::string("server/data/") + t + ".dbf", TableFile());
      inst.root.WriteFile(std::string("server/data/") + t + ".mdx", "i");
    }
    WriteConfig(inst, "server", "b.dbf=1\r\n");
    if (both) WriteConfig(inst, "install", "a.dbf=1\r\n");
    // With both files present only "a" is reindexed: the install folder's list replaces the
    // server's and is not merged with it.
    EXPECT_EQ(RunReindex(inst, fake).result, 0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{both ? "a" : "b"});
  }
}

TEST(ReindexAll, MendsHeaderBeforeReindexing) {
  Installation inst{testing::kDataBelowServer};
  WriteConfig(inst, "install", "bcclaim.dbf=1\r\n");
  inst.root.WriteFile("server/data/bcclaim.dbf", TableFile(748));
  inst.root.WriteFile("server/data/bcclaim.mdx", "i");
  FakeReindex fake;
  // Stays 0 if the callback is not reached, which also fails the test.
  std::uint32_t count_seen = 0;
  host::EntryRules rules{
      [&](context::Call& call) {
        return ReindexAllDatabaseFiles(
            call, [&](context::Call&, const std::string&, const std::string&, std::string*) {
              // The count is read inside the callback because a look after the run could not tell
              // whether the header was mended before or after the reindex.
              count_seen = CountOf(inst.root.ReadFile("server/data/bcclaim.dbf"));
              return true;
            });
      },
      host::Outcome::kErrorTextSet, ""};
  EXPECT_EQ(inst.Run(rules), 0);
  // The file holds (748 - 97 - 1) / 50 = 13 records, while its header began with 10.
  EXPECT_EQ(count_seen, 13u);
}

// The base name ends at the key's first ".", so no key can name a table
// outside the data directory: ".." never survives, and whatever else the
// key holds is joined below the data directory.
TEST(ReindexAll, KeysStayInsideTheDataDirectory) {
  struct Case {
    const char* key;
    std::string message;
    std::vector<std::string> reindexed;
  };
  // Cutting at the first dot leaves nothing of "..\x.dbf" and leaves "sub\" of "sub\..\..\x.dbf",
  // which gives the names ".DBF" and "sub\.DBF". A leading backslash stays in the name and still
  // ends up below the data folder.
  const Case cases[] = {
      {"..\\x.dbf", "Unable to locate database file: .DBF", {}},
      {"..\\..\\x.dbf", "Unable to locate database file: .DBF", {}},
      {"\\x.dbf", "Unable to locate database file: \\x.DBF", {}},
      {"sub\\..\\..\\x.dbf", "Unable to locate database file: sub\\.DBF", {}},
      {"sub\\x.dbf", "", {"sub\\x"}},
  };
  for (const Case& c : cases) {
    Installation inst{testing::kDataBelowServer};
    WriteConfig(inst, "install", std::string(c.key) + "=1\r\n");
    // Tables an escaping path would find: in the server folder (the data
    // directory's parent), in the temporary root, and one inside.
    for (const char* where : {"server/", "", "server/data/sub/"}) {
      inst.root.WriteFile(std::string(where) + "x.dbf", TableFile());
      inst.root.WriteFile(std::string(where) + "x.mdx", "i");
    }
    FakeReindex fake;
    const Outcome r = RunReindex(inst, fake);
    EXPECT_EQ(r.error, c.message) << c.key;
    EXPECT_EQ(fake.calls, c.reindexed) << c.key;
    const std::string data = inst.win(inst.data());
    for (const std::string& p : inst.recording.touched()) {
      const std::string ext = p.size() >= 4 ? p.substr(p.size() - 4) : "";
      // Other paths, such as that of QUILLON.INI, may lie outside the data folder. The size test
      // above keeps substr from starting before the beginning of a short path.
      if (ext != ".DBF" && ext != ".MDX") continue;
      EXPECT_EQ(p.compare(0, data.size(), data), 0) << c.key << ": " << p;
      EXPECT_EQ(p.find("..\\"), std::string::npos) << c.key << ": " << p;
    }
  }
}

// Archive folders with long names: the tables are opened through the short
// form of their folder, the messages name the long one.
struct ArchiveInstall {
  // The listed table "a" is intact, so every run gets as far as the archives and the recorded
  // calls begin with "a".
  ArchiveInstall() {
    WriteConfig(inst, "install", "a.dbf=1\r\n");
    inst.root.WriteFile("server/data/a.dbf", TableFile());
    inst.root.WriteFile("server/data/a.mdx", "i");
    inst.root.MakeDir("server/data/archub92");
    inst.root.MakeDir("server/data/arch1500");
    inst.root.MakeDir("short");
  }

  // An archive folder `name` below `parent` whose short form is `alias`;
  // answers the long folder in Windows form.
  std::string Folder(const std::string& parent, const std::string& name, const std::string& alias) {
    const std::string rel = "server/data/" + parent + "/" + name;
    inst.root.MakeDir(rel);
    // The link makes the short path lead to the real files, so a table opened or mended through
    // the alias is the one in the long folder.
    std::filesystem::create_directory_symlink(inst.root.at(rel), inst.root.at("short/" + alias));
    const std::string long_win = inst.win(inst.root.at(rel));
    // Both folders end in a backslash, as the alias lookup needs: it replaces the front of a path
    // and keeps the rest.
    inst.recording.Alias(long_win, ShortWin(alias));
    return long_win;
  }
  std::string ShortWin(const std::string& alias) {
    return inst.win(inst.root.at("short/" + alias));
  }

  Installation inst{testing::kDataBelowServer};
  FakeReindex fake;
};

TEST(ArchivePass, ReindexesThroughShortFolder) {
  ArchiveInstall a;
  Installation& inst = a.inst;
  a.Folder("archub92", "Claims Archive 2019", "CLAIMS~1");
  const std::string rel = "server/data/archub92/Claims Archive 2019/";
  inst.root.WriteFile(rel + "bsclaim.dbf", TableFile(748));
  inst.root.WriteFile(rel + "bsclaim.mdx", "i");
  // Neither tables nor folders to walk.
  inst.root.WriteFile(rel + "notes.dbfx", "");
  inst.root.WriteFile(rel + ".DBF", "");
  inst.root.WriteFile(rel + "readme.txt", "");
  inst.root.WriteFile(rel + "deeper/c.dbf", TableFile());
  // This table lies beside the archive folders and not in one, so it is passed over, like the one
  // a level too deep.
  inst.root.WriteFile("server/data/archub92/loose.dbf", TableFile());

  const Outcome r = RunReindex(inst, a.fake);
  EXPECT_EQ(r.result, 0) << r.error;
  EXPECT_EQ(a.fake.calls, (std::vector<std::string>{"a", a.ShortWin("CLAIMS~1") + "bsclaim"}));
  // Read through the long path, the count shows that mending by way of the short folder reached
  // the same file.
  EXPECT_EQ(CountOf(inst.root.ReadFile(rel + "bsclaim.dbf")), 13u);
  for (const std::string& p : inst.recording.touched()) {
    // The folder's long name may be used by itself, to list it for instance; what must not occur
    // is a table path built on it.
    EXPECT_EQ(p.find("Claims Archive 2019\\bsclaim"), std::string::npos) << p;
  }
}

TEST(ArchivePass, MessagesNameTheLongFolder) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    std::map<std::string, std::string> failures;
    std::string message;  // after the long folder
  };
  const Case cases[] = {
      {"TwoDots", {"X.OLD.DBF", "X.OLD.MDX"}, {}, std::string("X.DBF") + kCorruptArchiveTail},
      {"NoIndex", {"x.dbf"}, {}, std::string("x.MDX") + kCorruptArchiveTail},
      {"ReindexFails", {"x.dbf", "x.mdx"}, {{"x", "e4 text"}}, "x.DBF [e4 text]"},
      {"ReindexFailsQuietly", {"x.dbf", "x.mdx"}, {{"x", ""}}, "x.DBF"},
  };
  // Matched to the cases by position, so a case added, moved or removed needs the same change
  // here.
  const char* const prefixes[] = {"Unable to locate claim archive database file: ",
                                  "Unable to locate claim archive index file: ",
                                  "Unable to reindex claim archive database file: ",
                                  "Unable to reindex claim archive database file: "};
  int i = 0;
  for (const Case& c : cases) {
    ArchiveInstall a;
    const std::string long_win = a.Folder("arch1500", "Long Archive Name", "LONGAR~1");
    for (const char* f : c.files) {
      a.inst.root.WriteFile(std::string("server/data/arch1500/Long Archive Name/") + f,
                            TableFile());
    }
    a.fake.failures = c.failures;
    const Outcome r = RunReindex(a.inst, a.fake);
    EXPECT_EQ(r.error, prefixes[i++] + long_win + c.message) << c.name;
  }
}

TEST(ArchivePass, StopsAtFirstFailingArchive) {
  ArchiveInstall a;
  Installation& inst = a.inst;
  a.Folder("archub92", "first", "FIRST~1");
  a.Folder("arch1500", "second", "SECOND~1");
  inst.root.WriteFile("server/data/archub92/first/f.dbf", TableFile());
  inst.root.WriteFile("server/data/archub92/first/f.mdx", "i");
  inst.root.WriteFile("server/data/arch1500/second/s.dbf", TableFile());
  inst.root.WriteFile("server/data/arch1500/second/s.mdx", "i");
  // The folder below archub92 is taken before the one below arch1500, so the failure of f must
  // keep s from being reached.
  a.fake.failures = {{"f", ""}};
  EXPECT_EQ(RunReindex(inst, a.fake).result, -1);
  EXPECT_EQ(a.fake.calls, (std::vector<std::string>{"a", a.ShortWin("FIRST~1") + "f"}));
}

TEST(ArchivePass, NoShortFormCountsAsMissing) {
  ArchiveInstall a;
  Installation& inst = a.inst;
  const std::string long_win = a.Folder("archub92", "x", "X~1");
  inst.root.WriteFile("server/data/archub92/x/t.dbf", TableFile());
  inst.root.WriteFile("server/data/archub92/x/t.mdx", "i");
  // The first request for a short path fails, and the empty answer is passed on without trying the
  // alias. Table and index both exist, yet the table is reported as missing, under its long
  // folder.
  inst.os.FailNth(testing::Op::kShortPath, 1);
  EXPECT_EQ(RunReindex(inst, a.fake).error, "Unable to locate claim archive database file: " +
                                                long_win + "t.DBF" + kCorruptArchiveTail);
}

}  // namespace
}  // namespace tabmend::maint
