/*
 * Tests the order in which RunUpdates calls updates, and what it restores and reports when one
 * fails. FakeRun puts a fake under each catalogue number; steps and restores write to one log,
 * which the tests then compare with the expected order. A fake's behaviour decides whether it
 * raises its applied flag before it ends, and that flag decides whether it is restored. The last
 * test adds an observer that writes to the same log, so its events can be placed among the calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/sequencer.h"
#include "context/update_message.h"

namespace tabmend::engine {
namespace {

// How a fake update behaves when its step action is called.
enum class Fake {
  kSucceed,        // sets its flag, answers true
  kNotNeeded,      // answers true without setting its flag
  kFailEarly,      // answers false before setting its flag
  kFailLate,       // sets its flag, then answers false
  kThrow,          // breaks its contract: lets a fault out after setting its flag
};

// Fake updates under the catalogue's numbers; every call is logged.
struct FakeRun {
  std::vector<UpdateEntry> entries;
  std::vector<std::string> log;
  // Looked up when a step is called, not when the entries are built, so a test sets it after
  // construction and before the run. A number missing here succeeds.
  std::map<int, Fake> behaviour;
  AppliedFlags flags;
  std::string error;

  // The actions built here hold a pointer to this object. A copied FakeRun would still log into
  // the first one, so build it in place.
  FakeRun() {
    for (const CatalogueRow& row : Catalogue()) {
      const int n = row.number;
      entries.push_back({n,
                         [this, n](bool& applied) {
                           applied = false;
                           log.push_back("step " + std::to_string(n));
                           auto it = behaviour.find(n);
                           Fake f = it == behaviour.end() ? Fake::kSucceed : it->second;
                           // The flag goes up before the throw or the false answer, which makes
                           // the failing update itself part of the rollback.
                           if (f == Fake::kSucceed || f == Fake::kFailLate || f == Fake::kThrow) {
                             applied = true;
                           }
                           // Leaves error untouched, so the text a test finds afterwards comes
                           // from the sequencer.
                           if (f == Fake::kThrow) throw std::runtime_error("broken");
                           if (f == Fake::kFailEarly || f == Fake::kFailLate) {
                             error = context::UpdateMessage(n, context::kCannotCopyClone);
                             return false;
                           }
                           return true;
                         },
                         [this, n] { log.push_back("restore " + std::to_string(n)); }});
    }
  }

  bool Go(int start) { return RunUpdates(start, entries, flags, error); }

  std::vector<std::string> Steps() const { return Only("step "); }
  std::vector<std::string> Restores() const { return Only("restore "); }
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      // rfind with position 0 matches only at the start of a line; "step 92" then gives "92".
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }
};

TEST(Sequencer, StartNumberChoosesTheFirstUpdate) {
  // A start between two numbers moves on to the next one present: 93 begins at 94, and 97 at 100.
  // The count falls from 88 to 85 there because 92, 94 and 95 are left out.
  const struct {
    int start;
    const char* first;
    std::size_t count;
  } cases[] = {
      {0, "92", 88}, {91, "92", 88},  {92, "92", 88},  {93, "94", 87},  {97, "100", 85},
      {100, "100", 85}, {149, "150", 47}, {203, "203", 1}, {204, nullptr, 0}, {100000, nullptr, 0},
  };
  for (const auto& c : cases) {
    FakeRun run;
    run.error = "left from before";
    EXPECT_TRUE(run.Go(c.start)) << c.start;
    ASSERT_EQ(run.Steps().size(), c.count) << c.start;
    if (c.first != nullptr) {
      EXPECT_EQ(run.Steps().front(), c.first) << c.start;
    }
    EXPECT_TRUE(run.Restores().empty());
    EXPECT_EQ(run.error, "") << "a successful run leaves no text";
  }
}

TEST(Sequencer, FailureBeforeTheFlagRestoresOnlyEarlierUpdates) {
  FakeRun run;
  run.behaviour[92] = Fake::kFailEarly;
  EXPECT_FALSE(run.Go(91));
  EXPECT_EQ(run.Steps(), std::vector<std::string>{"92"});
  EXPECT_TRUE(run.Restores().empty());
  EXPECT_EQ(run.error, "Update0092- Unable to copy clone table files.");

  FakeRun later;
  // 95 does not raise its flag, so only 94 and 92 are put back, the later one first.
  later.behaviour[95] = Fake::kFailEarly;
  EXPECT_FALSE(later.Go(91));
  EXPECT_EQ(later.Restores(), (std::vector<std::string>{"94", "92"}));
}

TEST(Sequencer, FailureAfterTheFlagRestoresNewestFirstAndStopsTheRun) {
  FakeRun run;
  run.behaviour[94] = Fake::kNotNeeded;
  run.behaviour[148] = Fake::kNotNeeded;
  run.behaviour[150] = Fake::kFailLate;
  EXPECT_FALSE(run.Go(91));
  EXPECT_EQ(run.Steps().back(), "150") << "nothing runs after the failure";

  std::vector<std::string> expected;
  // Walks back from 150 to 92, leaving out the two updates that answered true without a flag. The
  // second restore is therefore 147, not 148.
  for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
    if (it->number > 150 || it->number == 148 || it->number == 94) continue;
    expected.push_back(std::to_string(it->number));
  }
  EXPECT_EQ(run.Restores(), expected);
  EXPECT_EQ(run.Restores().front(), "150");
  EXPECT_EQ(run.Restores()[1], "147");
  EXPECT_EQ(run.error, "Update0150- Unable to copy clone table files.")
      << "the rollback keeps the failing update's text";
}

TEST(Sequencer, AFaultLeavingAStepIsItsUnexpectedException) {
  FakeRun run;
  run.behaviour[104] = Fake::kThrow;
  // 104 raises its flag before it throws, so it is restored along with 102 and 100, and the
  // exception does not leave RunUpdates.
  EXPECT_FALSE(run.Go(100));
  EXPECT_EQ(run.error, "Update0104- Unexpected exception.");
  EXPECT_EQ(run.Restores(), (std::vector<std::string>{"104", "102", "100"}));
}

TEST(Sequencer, FlagsOfAnEarlierRunAreForgotten) {
  FakeRun run;
  run.behaviour[203] = Fake::kFailLate;
  EXPECT_FALSE(run.Go(202));
  EXPECT_EQ(run.Restores(), (std::vector<std::string>{"203", "202"}));

  // Only the log is emptied; flags is the same object as in the first run, where 203 raised its
  // own. Since 202 now fails before its flag, a restore could only come from a flag left over.
  run.log.clear();
  run.behaviour[202] = Fake::kFailEarly;
  EXPECT_FALSE(run.Go(202));
  EXPECT_TRUE(run.Restores().empty());
}

TEST(UpdateMessage, FourDigitNumber) {
  EXPECT_EQ(context::UpdateMessage(92, context::kUnexpected), "Update0092- Unexpected exception.");
  EXPECT_EQ(context::UpdateMessage(203, context::kCannotInstall),
            "Update0203- Unable to copy updated files to data directory.");
}

}  // namespace
}  // namespace tabmend::engine

namespace tabmend::engine {
namespace {

// Logs the sequencer's events into the same log as the fake updates.
struct LoggingObserver final : context::RunObserver {
  // A reference, so that events, steps and restores fall into one order; the vector must outlive
  // the observer.
  std::vector<std::string>& log;
  explicit LoggingObserver(std::vector<std::string>& l) : log(l) {}
  void UpdateStarted(int number) override { log.push_back("started " + std::to_string(number)); }
  void UpdateFinished(int number, bool ok) override {
    log.push_back("finished " + std::to_string(number) + (ok ? " ok" : " failed"));
  }
  void RunStopped(int number, const std::string& message) override {
    log.push_back("stopped " + std::to_string(number) + " " + message);
  }
};

// Each update called is framed by its start and end; a failure is told
// once its rollback is over, with the failing update's own text; updates
// not called are not told.
TEST(SequencerObserver, FramesEachUpdateAndTellsTheStopAfterTheRollback) {
  FakeRun run;
  run.behaviour[104] = Fake::kFailLate;
  LoggingObserver observer(run.log);
  EXPECT_FALSE(RunUpdates(100, run.entries, run.flags, run.error, &observer));
  const std::vector<std::string> expected = {
      "started 100", "step 100", "finished 100 ok",
      "started 102", "step 102", "finished 102 ok",
      "started 104", "step 104", "finished 104 failed",
      "restore 104", "restore 102", "restore 100",
      "stopped 104 Update0104- Unable to copy clone table files."};
  EXPECT_EQ(run.log, expected);

  // Emptied in place, so the observer's reference stays good. With behaviour cleared 203 succeeds,
  // and no stop is told.
  run.log.clear();
  run.behaviour.clear();
  EXPECT_TRUE(RunUpdates(203, run.entries, run.flags, run.error, &observer));
  EXPECT_EQ(run.log, (std::vector<std::string>{"started 203", "step 203", "finished 203 ok"}));
}

}  // namespace
}  // namespace tabmend::engine
