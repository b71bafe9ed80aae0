// Tags kept up to date record by record, checked against the order the
// records themselves give, across splits, reopening and rebuilding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "xbase/index/dbf_fixture.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/index/mdx_index.h"

namespace tabmend::xbase {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

// What a tag must hold: every record its FOR admits, in tag order, equal
// keys by record number; unique tags keep the lowest record of a key.
Entries Expected(IndexTag* tag, testing::DbfFixture& table) {
  Entries out;
  std::string key;
  for (std::uint32_t r = 1; r <= table.records.size(); ++r) {
    // KeyOf answers false for a record the tag's FOR leaves out. Record numbers start at 1 while
    // the vector starts at 0.
    if (tag->KeyOf(table.records[r - 1], r, &key)) out.emplace_back(key, r);
  }
  // Only keys are compared. The entries were added by rising record number and the sort is stable,
  // so equal keys stay in record order, in descending tags too.
  std::stable_sort(out.begin(), out.end(), [tag](const auto& a, const auto& b) {
    return tag->tree().Compare(a.first, b.first) < 0;
  });
  // After the sort the first entry of each group of equal keys has the lowest record number, so
  // keeping it and dropping the rest gives what a unique tag must hold.
  if (tag->unique()) {
    Entries kept;
    for (auto& e : out) {
      if (kept.empty() || tag->tree().Compare(kept.back().first, e.first) != 0) kept.push_back(e);
    }
    out = kept;
  }
  return out;
}

// A failed walk is reported without stopping the test, so the entries returned may then be
// incomplete.
Entries Walk(IndexTag* tag) {
  Entries e;
  std::string error;
  EXPECT_TRUE(tag->Walk(&e, &error)) << error;
  return e;
}

// table_ is the truth and the index has to follow it. A test that adds or alters a record must
// store it in table_ and report the same bytes through Appended or Changed, since Expected
// computes the wanted entries from table_ alone.
class IndexMaintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Define({{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                   {"CODE", 'C', 3, 0}});
  }

  // Builds t.mdx over the records table_ holds at that moment, usually none. A null result has
  // already failed an expectation, but the caller still has to stop before using it.
  std::unique_ptr<MdxIndex> Create(const std::vector<TagDefinition>& tags) {
    int code = 0;
    std::string error;
    auto index = MdxIndex::Create(os_, dir_.at("t.mdx"), "T", 0x1B, table_.fields, tags, &table_,
                                  &code, &error);
    EXPECT_NE(index, nullptr) << error;
    return index;
  }

  // Reads the file Create wrote, so the earlier index has to be flushed and released first.
  std::unique_ptr<MdxIndex> Reopen() {
    int code = 0;
    std::string error;
    auto index = MdxIndex::Open(os_, dir_.at("t.mdx"), table_.fields, &table_, false, &code, &error);
    EXPECT_NE(index, nullptr) << error;
    return index;
  }

  // The values are drawn from small sets so that keys collide often: at most 320 different names
  // and three codes. Names in both cases make UPPER(NAME) merge keys that NAME keeps apart.
  std::string RandomRecord(std::mt19937& rng) {
    static const char* kNames[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "adams", "Zed", ""};
    std::string name = std::string(kNames[rng() % 8]) + std::to_string(rng() % 40);
    std::string amount = std::to_string(static_cast<int>(rng() % 20000) - 10000);
    // Puts the point before the last two characters when there are more than two: 1234 becomes
    // 12.34 and -10000 becomes -100.00, while 57 stays a whole number.
    amount.insert(amount.size() - (amount.size() > 2 ? 2 : 0), amount.size() > 2 ? "." : "");
    // Years run from 1900 to 2019, months from 1 to 12 and days from 1 to 28, so every sum is a
    // real date. About one record in ten has a blank date instead.
    std::string born = rng() % 10 == 0 ? "        " : std::to_string(19000101 + (rng() % 120) * 10000 + (rng() % 12) * 100 + rng() % 28);
    // About one record in seven starts out deleted, which the LIVE tag has to leave out.
    return table_.Make({name, amount, born, std::string(1, static_cast<char>('A' + rng() % 3))},
                       rng() % 7 == 0);
  }

  void ExpectConsistent(MdxIndex* index, const char* when) {
    for (std::size_t t = 0; t < index->tag_count(); ++t) {
      IndexTag* tag = index->tag(t);
      Entries got = Walk(tag), want = Expected(tag, table_);
      // i ends at the first difference or at the end of the shorter list. The lists agree only if
      // it reached the end of both, so a missing or surplus entry at the tail fails as well.
      std::size_t i = 0;
      while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
      EXPECT_TRUE(i == got.size() && i == want.size())
          << when << ", tag " << tag->name() << ": " << got.size() << " entries, " << want.size()
          << " expected, first difference at " << i << ": "
          << (i < got.size() ? got[i].first + "/" + std::to_string(got[i].second) : "end") << " vs "
          << (i < want.size() ? want[i].first + "/" + std::to_string(want[i].second) : "end");
    }
  }

  testing::TempDir dir_;
  testing::TestOs os_;
  testing::DbfFixture table_;
};

// Between them the tags cover character, number and date keys, a key joined from several fields, a
// descending key and a FOR condition. A COMBO key has 21 characters: 3 of CODE, 10 of NAME and 8
// of the date.
const std::vector<TagDefinition> kTags = {
    {"NAME", "NAME", "", false, false},
    {"AMOUNT", "AMOUNT", "", false, false},
    {"BORN", "BORN", "", false, false},
    {"COMBO", "CODE+UPPER(NAME)+DTOS(BORN)", "", false, false},
    {"DESC", "STR(AMOUNT,9,2)", "", false, true},
    {"LIVE", "NAME", ".NOT. DELETED()", false, false},
};

TEST_F(IndexMaintenance, AppendsChangesAndDeletesKeepEveryTagInOrder) {
  auto index = Create(kTags);
  ASSERT_NE(index, nullptr);
  std::mt19937 rng(7);
  for (std::uint32_t r = 1; r <= 6000; ++r) {
    table_.records.push_back(RandomRecord(rng));
    ASSERT_TRUE(index->Appended(r, table_.records.back())) << index->error_text();
  }
  ExpectConsistent(index.get(), "after appends");
  for (int i = 0; i < 3000; ++i) {
    std::uint32_t r = 1 + rng() % static_cast<std::uint32_t>(table_.records.size());
    std::string before = table_.records[r - 1];
    // Every third round keeps the contents, so at most the deletion mark in byte 0 changes. Then
    // NAME must stay as it was while LIVE may gain or lose the record.
    std::string after = i % 3 == 0 ? before : RandomRecord(rng);
    after[0] = rng() % 4 == 0 ? '*' : ' ';
    table_.records[r - 1] = after;
    // Changed needs both images: the old one gives the key to take out, the new one the key to put
    // in.
    ASSERT_TRUE(index->Changed(r, before, after)) << index->error_text();
  }
  ExpectConsistent(index.get(), "after changes");
  int levels = 0;
  std::string error;
  ASSERT_TRUE(index->FindTag("COMBO")->tree().Depth(&levels, &error)) << error;
  // Three levels show that not only leaves but also a branch has split, so the checks above
  // covered both kinds.
  EXPECT_GE(levels, 3);
  // The flush comes before the release so that a write failure shows up here and not as a puzzling
  // difference after reopening.
  ASSERT_TRUE(index->Flush());
  index.reset();

  auto again = Reopen();
  ASSERT_NE(again, nullptr);
  ExpectConsistent(again.get(), "after reopening");
  ASSERT_TRUE(again->Rebuild()) << again->error_text();
  ExpectConsistent(again.get(), "after rebuilding");
  ASSERT_TRUE(again->FindTag("COMBO")->tree().Depth(&levels, &error)) << error;
  // The rebuilt tree may be shallower than the one grown by single inserts, so only two levels are
  // asked for.
  EXPECT_GE(levels, 2);
}

TEST_F(IndexMaintenance, RemovingEveryKeyLeavesAWalkableEmptyTag) {
  auto index = Create({kTags[0]});
  ASSERT_NE(index, nullptr);
  std::mt19937 rng(3);
  for (std::uint32_t r = 1; r <= 2000; ++r) {
    table_.records.push_back(RandomRecord(rng));
    ASSERT_TRUE(index->Appended(r, table_.records.back()));
  }
  // Change every record so that its key leaves, in a scrambled order.
  std::vector<std::uint32_t> order(table_.records.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), rng);
  for (std::uint32_t r : order) {
    std::string before = table_.records[r - 1];
    // Ten letters fill the NAME field, so all 2000 records end with the same key and nothing but
    // the record number orders them.
    std::string after = table_.Make({"ZZZZZZZZZZ"});
    table_.records[r - 1] = after;
    ASSERT_TRUE(index->Changed(r, before, after));
  }
  ExpectConsistent(index.get(), "all keys equal");
  std::uint32_t r = 0;
  IndexTag* tag = index->tag(0);
  // No key starting with A is left, and the seek must answer that it found nothing even after
  // every original entry was removed.
  EXPECT_EQ(tag->Seek("A", &r), OrderStep::kEnd);
  ASSERT_EQ(tag->Seek("ZZ", &r), OrderStep::kRecord);
  // Among equal keys the lowest record comes first, whatever order the changes were made in.
  EXPECT_EQ(r, 1u);
}

// Records are only appended here, so the first record to bring a key is also the lowest one, and a
// rebuild must choose the same. The second tag checks this for a descending number.
TEST_F(IndexMaintenance, UniqueTagKeepsTheFirstRecordOfAKey) {
  auto index = Create({{"U", "CODE", "", true, false}, {"UD", "AMOUNT", "", true, true}});
  ASSERT_NE(index, nullptr);
  std::mt19937 rng(11);
  for (std::uint32_t r = 1; r <= 300; ++r) {
    table_.records.push_back(RandomRecord(rng));
    ASSERT_TRUE(index->Appended(r, table_.records.back()));
  }
  ExpectConsistent(index.get(), "appended");
  // CODE only takes the values A, B and C, so 300 records leave three entries.
  EXPECT_EQ(Walk(index->tag(0)).size(), 3u);
  ASSERT_TRUE(index->Rebuild());
  ExpectConsistent(index.get(), "rebuilt");
}

TEST_F(IndexMaintenance, SeeksByPrefixAndByConvertedValue) {
  auto index = Create(kTags);
  ASSERT_NE(index, nullptr);
  const std::vector<std::vector<std::string>> rows = {
      {"SMITH", "10.50", "20000101", "B"}, {"ADAMS", "-3", "19991231", "A"},
      {"SMALL", "10.5", "        ", "B"},  {"SMITH", "7", "20000101", "A"},
      {"JONES", "0", "20240728", "C"},
  };
  for (std::uint32_t r = 1; r <= rows.size(); ++r) {
    // Record 4 is marked deleted: NAME still lists it among the SMITHs, LIVE does not.
    table_.records.push_back(table_.Make(rows[r - 1], r == 4));
    ASSERT_TRUE(index->Appended(r, table_.records.back()));
  }
  // Character tags match by prefix, so SM finds SMALL before both SMITHs and an empty text finds
  // all five records. Number tags match by value, so 10.5 also finds 10.50, and text that is no
  // number finds nothing. An empty text on the date tag finds the blank date of record 3.
  const struct {
    const char* tag;
    const char* text;
    std::vector<std::uint32_t> found;  // the seek, then every seekNext
  } cases[] = {
      {"NAME", "SM", {3, 1, 4}},
      {"NAME", "SMITH", {1, 4}},
      {"NAME", "SMITH     ", {1, 4}},
      {"NAME", "SMITHS", {}},
      {"NAME", "", {2, 5, 3, 1, 4}},
      {"NAME", "B", {}},
      {"LIVE", "SMITH", {1}},
      {"AMOUNT", "10.5", {1, 3}},
      {"AMOUNT", "  -3.00", {2}},
      {"AMOUNT", "0", {5}},
      {"AMOUNT", "abc", {}},
      {"BORN", "20000101", {1, 4}},
      {"BORN", "", {3}},
      {"BORN", "20000102", {}},
      {"COMBO", "B  SMITH", {1}},
      {"COMBO", "A", {2, 4}},
      {"DESC", "    10.50", {1, 3}},
  };
  for (const auto& c : cases) {
    IndexTag* tag = index->FindTag(c.tag);
    std::vector<std::uint32_t> got;
    std::uint32_t r = 0;
    // SeekNext gets the record just found as its starting point, so the loop lists every match
    // once, in tag order, and stops at the first answer that is not a record.
    for (OrderStep s = tag->Seek(c.text, &r); s == OrderStep::kRecord; s = tag->SeekNext(c.text, r, &r)) {
      got.push_back(r);
    }
    EXPECT_EQ(got, c.found) << c.tag << " '" << c.text << "'";
  }
  // A seek made after appending finds the new record (the next-sequence rule).
  table_.records.push_back(table_.Make({"SMITH", "1", "20000101", "A"}));
  ASSERT_TRUE(index->Appended(6, table_.records.back()));
  std::vector<std::uint32_t> got;
  std::uint32_t r = 0;
  IndexTag* name = index->FindTag("NAME");
  for (OrderStep s = name->Seek("SMITH", &r); s == OrderStep::kRecord; s = name->SeekNext("SMITH", r, &r)) {
    got.push_back(r);
  }
  EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 4, 6}));
}

TEST_F(IndexMaintenance, WalkContinuesWhileTheTreeChanges) {
  auto index = Create({kTags[0]});
  ASSERT_NE(index, nullptr);
  std::mt19937 rng(5);
  for (std::uint32_t r = 1; r <= 500; ++r) {
    table_.records.push_back(RandomRecord(rng));
    ASSERT_TRUE(index->Appended(r, table_.records.back()));
  }
  // Appending records that sort first, while walking, neither loops nor
  // loses the records still ahead.
  IndexTag* tag = index->tag(0);
  // Taken before the walk starts, because the loop below adds records that must not be part of the
  // expected list.
  Entries expected = Expected(tag, table_);
  std::vector<std::uint32_t> seen;
  std::uint32_t r = 0;
  // The walk carries on from a record number, so it has to find its place again after each insert
  // has shifted entries or split a leaf.
  for (OrderStep s = tag->First(&r); s == OrderStep::kRecord; s = tag->Next(r, &r)) {
    seen.push_back(r);
    // The leading blanks sort before every generated name, which start with a letter or a digit.
    // Each new entry therefore lands behind the walk, and only the 500 original records may be
    // seen.
    table_.records.push_back(table_.Make({"  first"}));
    ASSERT_TRUE(index->Appended(static_cast<std::uint32_t>(table_.records.size()), table_.records.back()));
  }
  std::vector<std::uint32_t> want;
  for (auto& e : expected) want.push_back(e.second);
  EXPECT_EQ(seen, want);
}

// Three keys over thousands of records: each key's entries run over many
// leaves and branches, and changes put records back among them at every
// place, also next to leaves that removals have emptied.
TEST_F(IndexMaintenance, EqualKeysOverManyLeavesStayInRecordOrder) {
  // The same field in both directions: the descending tag reverses the order of the keys, but the
  // records within one key still rise.
  auto index = Create({{"CODE", "CODE", "", false, false}, {"CODEDESC", "CODE", "", false, true}});
  ASSERT_NE(index, nullptr);
  std::mt19937 rng(5);
  auto make = [&](char code) { return table_.Make({"N", "1", "20200101", std::string(1, code)}); };
  for (std::uint32_t r = 1; r <= 9000; ++r) {
    // Records 1 to 3000 get A, 3001 to 6000 B and the rest C, so each key starts as one long run
    // of consecutive records.
    table_.records.push_back(make(r <= 3000 ? 'A' : (r <= 6000 ? 'B' : 'C')));
    ASSERT_TRUE(index->Appended(r, table_.records.back())) << index->error_text();
  }
  // Stores the new record before telling the index, so that table_ and the tags agree again after
  // each call. An assertion that fails in here leaves only this function, not the test.
  auto change = [&](std::uint32_t r, char code) {
    std::string before = table_.records[r - 1];
    table_.records[r - 1] = make(code);
    ASSERT_TRUE(index->Changed(r, before, table_.records[r - 1])) << index->error_text();
  };
  // Empty whole leaves in the middle of B, then move records into B from
  // both sides and back out again.
  for (std::uint32_t r = 4000; r < 4600; ++r) change(r, 'C');
  ExpectConsistent(index.get(), "after emptying leaves");
  for (int i = 0; i < 3000; ++i) {
    // A third of the draws on average pick the code the record already has, so changes that leave
    // the key alone are mixed with real moves.
    change(1 + rng() % 9000, "ABC"[rng() % 3]);
  }
  ExpectConsistent(index.get(), "after moving records among equal keys");
}

TEST_F(IndexMaintenance, CreateRejectsBadTags) {
  // The whole message is compared, so rewording one breaks the test. Position 6 for NAME+ is one
  // past its five characters, where the next operand was expected, and eleven NAME fields of 10
  // give 110 characters, above the limit of 100.
  const struct {
    TagDefinition definition;
    const char* message;
  } cases[] = {
      {{"N", "NAME+", "", false, false}, "tag N: cannot read the expression 'NAME+': expression ends too early at position 6"},
      {{"N", "NAME = 'x'", "", false, false}, "tag N: a logical expression cannot be a key"},
      {{"N", "NAME", "AMOUNT", false, false}, "tag N: the FOR condition 'AMOUNT' is not logical"},
      {{"TOO_LONG_NAME", "NAME", "", false, false}, "'TOO_LONG_NAME' cannot be a tag name"},
      {{"N", "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME", "", false, false},
       "tag N: a character key must have 1 to 100 characters"},
  };
  for (const auto& c : cases) {
    int code = 0;
    std::string error;
    auto index = MdxIndex::Create(os_, dir_.at("bad.mdx"), "T", 0, table_.fields, {c.definition}, &table_,
                                  &code, &error);
    EXPECT_EQ(index, nullptr);
    EXPECT_EQ(error, c.message);
  }
}

// A rebuild past its memory budget sorts through a run file; the index it
// writes must be the one the in-memory sort writes, byte for byte.
class RebuildBudget : public IndexMaintenance {
 protected:
  // The index file `name` built from the records with `budget` key bytes.
  std::string Build(const std::string& name, std::size_t budget) {
    int code = 0;
    std::string error;
    auto index = MdxIndex::Create(os_, dir_.at(name), "T", 0x1B, table_.fields, kBudgetTags, &table_,
                                  &code, &error);
    EXPECT_NE(index, nullptr) << error;
    if (index == nullptr) return "";
    // The budget is set after Create, so it applies to the explicit Rebuild below, whose output is
    // what the caller compares.
    index->SetSortBudget(budget);
    EXPECT_TRUE(index->Rebuild()) << index->error_text();
    EXPECT_FALSE(os_.Exists(dir_.at(name) + ".sort"));
    // The budgets of 1 and 700 also get their order checked against the records. For the others
    // the comparison of the files has to do.
    if (budget < 1000) ExpectConsistent(index.get(), "after a rebuild through runs");
    // The index is released before its file is read back.
    index.reset();
    return dir_.ReadFile(name);
  }

  // Descending, unique and FOR tags are included because merging runs has to respect each of these
  // rules just as the sort in memory does.
  const std::vector<TagDefinition> kBudgetTags = {
      {"NAME", "NAME", "", false, false},
      {"AMOUNT", "AMOUNT", "", false, false},
      {"BORN", "BORN", "", false, false},
      {"DESC", "CODE+NAME", "", false, true},
      {"DAMOUNT", "AMOUNT", "", false, true},
      {"ONE", "UPPER(NAME)", "", true, false},
      {"LIVE", "CODE", ".NOT. DELETED()", false, false},
  };
};

TEST_F(RebuildBudget, RunsOnDiskGiveTheSameFileAsTheSortInMemory) {
  std::mt19937 rng(11);
  // From one entry a run up to a few runs a tag, and a budget the keys fit.
  const struct {
    // The counts must not fall from case to case: the table is only ever filled up, never emptied.
    std::size_t records;
    std::size_t budget;
    // A budget of 1 spills with 40 records but not with a single one. A budget of 40000 holds
    // everything for 40 records but not for 2500.
    bool spills;
  } cases[] = {
      {0, 1, false},      {1, 1, false},      {40, 1, true},       {40, 700, true},
      {40, 40000, false}, {2500, 700, true},  {2500, 40000, true},
  };
  for (const auto& c : cases) {
    while (table_.records.size() < c.records) table_.records.push_back(RandomRecord(rng));
    const std::string in_memory = Build("m.mdx", kDefaultSortBudgetBytes);
    // Counted after the in-memory build, so the difference belongs to the second build alone. One
    // removal at most means that all seven tags share a single run file.
    const int removes = os_.Calls(testing::Op::kRemoveFile);
    const std::string through_runs = Build("r.mdx", c.budget);
    EXPECT_TRUE(through_runs == in_memory) << c.records << " records, budget " << c.budget;
    // The run file is removed once the rebuild is done.
    EXPECT_EQ(os_.Calls(testing::Op::kRemoveFile) - removes, c.spills ? 1 : 0)
        << c.records << " records, budget " << c.budget;
  }
}

TEST_F(RebuildBudget, FailedRunWriteAnswersAnErrorAndLeavesNoRunFile) {
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) table_.records.push_back(RandomRecord(rng));
  auto index = Create(kBudgetTags);
  ASSERT_NE(index, nullptr);
  const std::string before = dir_.ReadFile("t.mdx");
  // The NAME keys alone take 500 times 10 bytes, well above 2000, so the rebuild must write runs
  // and meets the injected failure there.
  index->SetSortBudget(2000);
  // The first write fails before any run is stored, the third when part of the run file already
  // exists and has to be cleaned up.
  for (int nth : {1, 3}) {
    os_.FailNth(testing::Op::kWrite, nth);
    EXPECT_FALSE(index->Rebuild());
    // Takes the fault away again so that it cannot hit a later write.
    os_.FailNth(testing::Op::kWrite, 0);
    EXPECT_NE(index->error_text().find("cannot write the sort run file"), std::string::npos)
        << index->error_text();
    EXPECT_FALSE(os_.Exists(dir_.at("t.mdx.sort")));
    // The index was not touched: it still holds every record.
    EXPECT_TRUE(dir_.ReadFile("t.mdx") == before);
    ExpectConsistent(index.get(), "after a failed rebuild");
  }
}

}  // namespace
}  // namespace tabmend::xbase
