/*
 * Checks how UpdateNeeded decides whether a table still has to be updated, using a one-record
 * table written through the engine. The fixture gives each test its own installation and an open
 * engine; the test then puts the table where its case wants it, or leaves it out, and asks through
 * Needed. Needed also checks that every question leaves no table open and no engine error set, so
 * many cases can share one engine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "context/engine_instance.h"

#include "host/frame.h"
#include "support/installation.h"
#include "replace/update_needed.h"
#include "tables.h"

namespace tabmend::replace {
namespace {

using testing::Installation;

struct NeededFixture : ::testing::Test {
  Installation in;
  xbase::Engine* engine = nullptr;
  void SetUp() override {
    ASSERT_TRUE(context::OpenEngine(in.call));
    // OpenEngine leaves its handle in the installation's state, so this is read only once that
    // call has succeeded.
    engine = in.state.EngineHandle;
  }
  void TearDown() override { xbase::code4initUndo(engine); }

  // "t" in the data directory: NAME C 29, AMOUNT N 8.2, COUNT N 6.0, tag BY_NAME.
  void Table(const std::string& folder) {
    // Folder and name are joined as they stand, so `folder` must end with a separator. A failed
    // assertion here leaves only this helper, not the calling test.
    ASSERT_TRUE(testing::MakeTable(engine, folder + "t",
                                   {{"NAME", 'C', 29}, {"AMOUNT", 'N', 8, 2}, {"COUNT", 'N', 6}},
                                   {{"BY_NAME", "NAME"}}, {{{{"NAME", "x"}}}}));
  }
  // Takes `test` by value: filling in the table name leaves the caller's NeedTest as it was.
  bool Needed(NeedTest test, const std::string& folder) {
    test.table = "t";
    bool answer = UpdateNeeded(in.call, test, folder);
    EXPECT_TRUE(engine->open_tables.empty());
    EXPECT_EQ(engine->error_code, 0);
    return answer;
  }
};

TEST_F(NeededFixture, EveryKindAtBelowAndAboveItsThreshold) {
  Table(in.state.dirs.DataDir);
  using K = NeedKind;
  // Thresholds are strict: NAME is 29 wide, so 28 and 29 need nothing and 30 does. An absent field
  // counts as below any width or decimals, even 0 decimals, yet not as having zero decimals. Field
  // names match in either case.
  const struct {
    NeedTest test;
    bool needed;
  } cases[] = {
      {{K::kFieldAbsent, {}, "NAME"}, false},
      {{K::kFieldAbsent, {}, "name"}, false},
      {{K::kFieldAbsent, {}, "NEWFIELD"}, true},
      {{K::kFieldPresent, {}, "NAME"}, true},
      {{K::kFieldPresent, {}, "NEWFIELD"}, false},
      {{K::kWidthBelow, {}, "NAME", 28}, false},
      {{K::kWidthBelow, {}, "NAME", 29}, false},
      {{K::kWidthBelow, {}, "NAME", 30}, true},
      {{K::kWidthBelow, {}, "NEWFIELD", 1}, true},
      {{K::kDecimalsBelow, {}, "AMOUNT", 1}, false},
      {{K::kDecimalsBelow, {}, "AMOUNT", 2}, false},
      {{K::kDecimalsBelow, {}, "AMOUNT", 3}, true},
      {{K::kDecimalsBelow, {}, "NEWFIELD", 0}, true},
      {{K::kDecimalsZero, {}, "COUNT"}, true},
      {{K::kDecimalsZero, {}, "AMOUNT"}, false},
      {{K::kDecimalsZero, {}, "NEWFIELD"}, false},
      {{K::kTagAbsent, {}, "BY_NAME"}, false},
      {{K::kTagAbsent, {}, "BYNPI"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Needed(c.test, in.state.dirs.DataDir), c.needed)
        << static_cast<int>(c.test.kind) << " " << c.test.name << " " << c.test.threshold;
  }
}

// A table that is missing or does not open needs the update, for every
// kind, unless the table is optional and missing from the data directory.
TEST_F(NeededFixture, MissingOrUnreadableTables) {
  const NeedKind kinds[] = {NeedKind::kFieldAbsent, NeedKind::kFieldPresent,
                            NeedKind::kWidthBelow, NeedKind::kDecimalsBelow,
                            NeedKind::kDecimalsZero, NeedKind::kTagAbsent};
  // Nothing has been written yet, so t.dbf is missing here; the second loop has it present but
  // unreadable.
  for (NeedKind kind : kinds) {
    EXPECT_TRUE(Needed({kind, {}, "NAME", 10}, in.state.dirs.DataDir));
    EXPECT_FALSE(Needed({kind, {}, "NAME", 10, true}, in.state.dirs.DataDir));
  }
  in.Write("data/t.dbf", "not a table at all");
  for (NeedKind kind : kinds) {
    EXPECT_TRUE(Needed({kind, {}, "NAME", 10}, in.state.dirs.DataDir));
    EXPECT_TRUE(Needed({kind, {}, "NAME", 10, true}, in.state.dirs.DataDir))
        << "present but unreadable is not optional";
  }
}

TEST_F(NeededFixture, TagTestNeedsTheIndex) {
  Table(in.state.dirs.DataDir);
  // The table still opens, but without its index BY_NAME counts as absent.
  std::filesystem::remove(in.At("data/t.mdx"));
  EXPECT_TRUE(Needed({NeedKind::kTagAbsent, {}, "BY_NAME"}, in.state.dirs.DataDir));
}

// The folder's table, or the data directory's whatever the folder; the
// optional flag always looks in the data directory.
TEST_F(NeededFixture, WhereTheTestLooks) {
  const std::string archive = in.state.dirs.DataDir + "archub92\\2004";
  std::filesystem::create_directories(in.At("data/archub92/2004"));
  // Table needs the closing separator; UpdateNeeded is given the folder without one.
  Table(archive + "\\");
  const NeedTest absent{NeedKind::kFieldAbsent, {}, "NAME"};
  EXPECT_FALSE(Needed(absent, archive));
  NeedTest at_data = absent;
  at_data.where = NeedWhere::kDataDir;
  // True because the data directory has no such table, although the archive's copy has NAME.
  EXPECT_TRUE(Needed(at_data, archive));
  NeedTest optional = absent;
  optional.optional_table = true;
  EXPECT_FALSE(Needed(optional, archive)) << "missing from the data directory";
}

}  // namespace
}  // namespace tabmend::replace
