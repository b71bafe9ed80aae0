/*
 * Runs a caller's work once without a fault and then once per injected fault, judging each run by
 * the folder it leaves. SweepFaults creates the runs; the callback must call Arm before its work
 * and Finish after it. Later runs hold a pointer to the first one and compare with its snapshots,
 * while its call counts set how far the sweep goes.
 */
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

namespace tabmend::testing {

FaultRun::FaultRun(const std::vector<Op>& ops, Op op, int nth, const FaultRun* clean_run)
    : ops_(ops), op_(op), nth_(nth), clean_run_(clean_run) {}

void FaultRun::Arm(TestOs& os, const FileSnapshot& before) {
  os_ = &os;
  before_ = before;
  for (Op op : ops_) start_[op] = os.Calls(op);
  if (clean_run_ != nullptr) {
    EXPECT_EQ(Differences(before_, clean_run_->before_), std::vector<std::string>{})
        << "the fixture is not fresh: " << where();
  }
  // FailNth sets the count of op_ back to zero, so nth_ counts from here and calls made by the
  // fixture's setup do not matter.
  if (!clean()) os.FailNth(op_, nth_);
}

void FaultRun::Finish(bool ok, const std::string& error, const FileSnapshot& after) {
  finished_ = true;
  ok_ = ok;
  error_ = error;
  after_ = after;
  if (os_ == nullptr) {
    ADD_FAILURE() << "Finish without Arm: " << where();
    return;
  }
  if (!clean()) os_->FailNth(op_, 0);
  for (Op op : ops_) calls_[op] = os_->Calls(op) - start_[op];
  if (clean_run_ == nullptr) {
    EXPECT_TRUE(ok) << "the clean run failed: " << error;
    return;
  }
  const FileSnapshot& want = ok ? clean_run_->after_ : before_;
  EXPECT_EQ(Differences(after, want), std::vector<std::string>{})
      << (ok ? "differs from the clean run: " : "differs from before: ") << where();
}

std::string FaultRun::where() const {
  if (clean()) return "clean run: " + error_;
  return "op " + std::to_string(static_cast<int>(op_)) + " call " + std::to_string(nth_) + ": " +
         error_;
}

int SweepFaults(const std::vector<Op>& ops, const std::function<void(FaultRun&)>& run) {
  FaultRun clean(ops, Op{}, 0, nullptr);
  run(clean);
  if (!clean.finished_ || !clean.ok_) {
    ADD_FAILURE() << "no clean run to compare with: " << clean.where();
    return 0;
  }
  int failures = 0;
  for (Op op : ops) {
    // If the clean run copies twice and removes nothing, kCopy is swept for n = 1 and 2 and
    // kRemoveFile not at all.
    for (int n = 1; n <= clean.calls_[op]; ++n) {
      FaultRun faulted(ops, op, n, &clean);
      run(faulted);
      if (!faulted.finished_) {
        ADD_FAILURE() << "the run ended before Finish: " << faulted.where();
        return failures;
      }
      if (!faulted.ok_) ++failures;
    }
  }
  return failures;
}

}  // namespace tabmend::testing
