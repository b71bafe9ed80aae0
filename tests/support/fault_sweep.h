// Runs one piece of work once cleanly and then once for every call of chosen
// seam operations made to fail in turn, each on a fresh fixture, and checks
// that every run leaves the watched folder either byte for byte as before or
// exactly as the clean run left it.
//
//   const int failures = testing::SweepFaults({Op::kCopy, Op::kRename}, [](testing::FaultRun& run) {
//     Fixture f;                                     // fresh each time
//     run.Arm(f.os, f.Snapshot("data"));             // the fault of this run, the folder before
//     std::string error;
//     const bool ok = f.Work(&error);
//     run.Finish(ok, error, f.Snapshot("data"));     // compares the folder
//     if (!run.clean() && !ok) EXPECT_EQ(...) << run.where();   // checks of its own
//   });
//   EXPECT_GT(failures, 0);
//
// The clean run comes first and must succeed; it gives the folder after the
// work and how often the work calls each operation, so the n-th call is swept
// for n = 1 up to that count.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/test_os.h"

namespace tabmend::testing {

class FaultRun {
 public:
  // Call once on the fresh fixture, before the work: arms this run's fault on
  // `os` (nothing on the clean run) and takes the folder as it is before.
  void Arm(TestOs& os, const FileSnapshot& before);
  // Call after the work, while `os` still lives: disarms the fault, counts
  // the calls and checks the folder against the one before or the clean
  // run's.
  void Finish(bool ok, const std::string& error, const FileSnapshot& after);

  bool clean() const { return nth_ == 0; }
  Op op() const { return op_; }
  int nth() const { return nth_; }
  bool ok() const { return ok_; }
  // "op 3 call 2: <error>", for failure messages.
  std::string where() const;

 private:
  friend int SweepFaults(const std::vector<Op>&, const std::function<void(FaultRun&)>&);
  FaultRun(const std::vector<Op>& ops, Op op, int nth, const FaultRun* clean_run);

  const std::vector<Op>& ops_;
  Op op_;
  int nth_;
  const FaultRun* clean_run_;  // null on the clean run itself
  TestOs* os_ = nullptr;
  std::map<Op, int> start_;
  std::map<Op, int> calls_;  // calls of each op during the work
  FileSnapshot before_, after_;
  bool ok_ = false;
  bool finished_ = false;
  std::string error_;
};

// Runs `run` cleanly, then for each op in `ops` and n = 1 .. its clean count
// with the n-th call failing. Answers how many of the failing runs reported a
// failure (a fault the work recovers from does not count).
int SweepFaults(const std::vector<Op>& ops, const std::function<void(FaultRun&)>& run);

}  // namespace tabmend::testing
