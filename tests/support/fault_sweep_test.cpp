// The sweep itself: it must flag a run that leaves half its work behind,
// and pass one that undoes it.
#include "support/fault_sweep.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tabmend::testing {
namespace {

const std::string kCopyOp = "op " + std::to_string(static_cast<int>(Op::kCopy));

// Copies two files into out/; `undo` removes the first copy again when the
// second fails.
void CopyTwo(FaultRun& run, bool undo) {
  TempDir dir;
  TestOs os;
  dir.WriteFile("in/a", "A");
  dir.WriteFile("in/b", "B");
  dir.MakeDir("out");
  run.Arm(os, SnapshotFiles(dir.at("out")));
  const bool first = os.Copy(dir.win() + "in\\a", dir.win() + "out\\a");
  const bool ok = first && os.Copy(dir.win() + "in\\b", dir.win() + "out\\b");
  if (!ok && first && undo) os.RemoveFile(dir.win() + "out\\a");
  run.Finish(ok, ok ? "" : "copy failed", SnapshotFiles(dir.at("out")));
}

TEST(FaultSweep, FlagsARunThatLeavesHalfItsWork) {
  EXPECT_NONFATAL_FAILURE(SweepFaults({Op::kCopy}, [](FaultRun& run) { CopyTwo(run, false); }),
                          "differs from before: " + kCopyOp + " call 2: copy failed");
}

TEST(FaultSweep, EachCallOfEachOpFailsOnce) {
  std::vector<std::string> runs;
  const int failures = SweepFaults({Op::kCopy, Op::kRemoveFile}, [&](FaultRun& run) {
    CopyTwo(run, true);
    runs.push_back(run.where());
  });
  // A failed removal is never reached: the clean run removes nothing.
  EXPECT_EQ(runs, (std::vector<std::string>{"clean run: ", kCopyOp + " call 1: copy failed",
                                            kCopyOp + " call 2: copy failed"}));
  EXPECT_EQ(failures, 2);
}

}  // namespace
}  // namespace tabmend::testing
