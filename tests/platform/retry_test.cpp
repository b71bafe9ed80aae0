// The policy for a file that another program holds for a moment, run over
// the test seam: a rename that fails as a held file does for the first k
// calls, then goes through.
#include "platform/retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::platform {
namespace {

using testing::Op;
using testing::TempDir;
using testing::TestOs;

constexpr char kHeld[] =
    "The process cannot access the file because it is being used by another process.";

struct Outcome {
  bool ok = false;
  int calls = 0;
  std::vector<int> pauses;
  std::string why;
};

// Renames a.txt to b.txt through `os` under the policy; a failure is
// transient when its reason is that of a held file.
Outcome RenameRetried(TestOs& os, const TempDir& tmp) {
  Outcome out;
  const std::string from = tmp.win() + "a.txt", to = tmp.win() + "b.txt";
  out.ok = RetryTransient([&] { return os.Rename(from, to, &out.why); },
                          [&] { return out.why == kHeld; },
                          [&](int ms) { out.pauses.push_back(ms); });
  out.calls = os.Calls(Op::kRename);
  return out;
}

TEST(RetryTransient, WaitsOutAHeldFileAndGivesUpAfterTheLimit) {
  struct Case {
    int held_for;  // calls that fail
    bool ok;
    int calls;
    std::vector<int> pauses;
  };
  const std::vector<int> all = {25, 50, 75, 100, 125, 150, 175, 200, 225};
  const Case cases[] = {
      {0, true, 1, {}},
      {3, true, 4, {25, 50, 75}},
      {9, true, 10, all},    // the last attempt goes through
      {10, false, 10, all},  // held one call too long
      {100, false, 10, all},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    tmp.WriteFile("a.txt", "a");
    TestOs os;
    os.FailNext(Op::kRename, c.held_for, kHeld);
    const Outcome r = RenameRetried(os, tmp);
    EXPECT_EQ(r.ok, c.ok) << "held for " << c.held_for;
    EXPECT_EQ(r.calls, c.calls) << "held for " << c.held_for;
    EXPECT_EQ(r.pauses, c.pauses) << "held for " << c.held_for;
    if (!c.ok) {
      EXPECT_EQ(r.why, kHeld) << "held for " << c.held_for;
    }
    EXPECT_EQ(os.Exists(tmp.win() + "b.txt"), c.ok) << "held for " << c.held_for;
  }
}

TEST(RetryTransient, AnswersALastingFailureAtOnce) {
  TempDir tmp;  // no a.txt: the rename fails for good
  TestOs os;
  const Outcome r = RenameRetried(os, tmp);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.calls, 1);
  EXPECT_TRUE(r.pauses.empty());
  EXPECT_FALSE(r.why.empty());
  EXPECT_NE(r.why, kHeld);
}

TEST(RetryTransient, FollowsTheGivenPolicy) {
  std::vector<int> pauses;
  int calls = 0;
  EXPECT_FALSE(RetryTransient([&] { return ++calls > 5; }, [] { return true; },
                              [&](int ms) { pauses.push_back(ms); }, RetryPolicy{3, 10}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(pauses, (std::vector<int>{10, 20}));
}

}  // namespace
}  // namespace tabmend::platform
