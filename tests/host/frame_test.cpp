/*
 * Checks how RunEntry wraps the work of an installer entry: the directories it needs, the life of
 * the engine, the answer of 0 or -1 and the error variable. The fixture holds one module state and
 * one variable table, and Run passes both each time, so a second run in a test sees what the first
 * left behind. Tests whose work must run call UseDirectories first. Err reads the error text back
 * from the table.
 */
#include "host/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "context/engine_instance.h"
#include "host/entry_rules.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::host {
namespace {

class FrameTest : public ::testing::Test {
 protected:
  // Both buffers hold four zero-filled slots. The params point into them, so the vectors must not
  // be resized after this.
  FrameTest() : names(4 * 32, '\0'), values(4 * 256, '\0') {
    params.NameSize = 32;
    params.ValueSize = 256;
    params.VariableNames = names.data();
    params.VariableValues = values.data();
    tmp.MakeDir("srv/data");
    tmp.MakeDir("inst");
  }
  void UseDirectories() { os.SetDirectories("", tmp.win() + "inst", tmp.win() + "srv\\data"); }
  std::int32_t Run(const EntryRules& rules) {
    context::Call call{os, state};
    return RunEntry(call, &params, rules);
  }
  // Reads slot 0 only, so the error variable must be the first in the table. A count of 0 also
  // gives "", so a test that must tell an empty variable from none checks the count as well.
  std::string Err() const { return params.VariableCount > 0 ? std::string(values.data()) : ""; }

  testing::TempDir tmp;
  testing::TestOs os;
  context::ModuleState state;
  std::vector<char> names, values;
  HostParams params{};
};

TEST_F(FrameTest, MissingDirectoriesFailEveryEntryWithoutOpeningTheEngine) {
  bool ran = false;
  EntryRules rules{[&](context::Call&) { return ran = true; }, Outcome::kErrorTextSet, ""};
  EXPECT_EQ(Run(rules), -1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(Err(), kNoDirectoriesMessage);
  EXPECT_EQ(state.EngineHandle, nullptr);

  for (const EntryRules& entry :
       {UpdateDatabaseStructuresRules(&params), ReindexAllDatabaseFilesRules()}) {
    // With the count at 0, Err() gives "" unless this run writes the variable anew. Without the
    // reset, the text of the run before would satisfy the check.
    params.VariableCount = 0;
    EXPECT_EQ(Run(entry), -1);
    EXPECT_EQ(Err(), kNoDirectoriesMessage);
  }
  params.VariableCount = 0;
  EXPECT_EQ(Run(BackupRevenueCodeChargeDataRules()), -1);
  // This entry's prefix ends in an opening bracket; the error text follows and a closing bracket
  // ends the message. An empty prefix, as in the first rules above, leaves the bare text.
  EXPECT_EQ(Err(), std::string("Error backing up Revenue Code charge data [") +
                       kNoDirectoriesMessage + "]");
}

TEST_F(FrameTest, EngineIsOpenDuringTheWorkAndClosedAfterIt) {
  UseDirectories();
  xbase::Engine* seen = nullptr;
  EntryRules rules{[&](context::Call& c) {
                     if (!context::OpenEngine(c)) return false;
                     seen = c.state.EngineHandle;
                     // The settings are checked inside the work because the handle is null once
                     // Run returns. A wrong setting makes the answer false, which kWorkAnswer
                     // turns into -1.
                     return seen->access_mode == 1 && !seen->auto_open && seen->optimize_write == -1;
                   },
                   Outcome::kWorkAnswer, ""};
  EXPECT_EQ(Run(rules), 0);
  // Compared with null only: the engine is closed by now, so the pointer must not be followed.
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(state.EngineHandle, nullptr);
  EXPECT_EQ(params.VariableCount, 0);  // success writes nothing
}

TEST_F(FrameTest, OutcomeRules) {
  UseDirectories();
  // The update entry fails on a false answer and writes the variable even
  // when the text is empty.
  EXPECT_EQ(Run({[](context::Call&) { return false; }, Outcome::kWorkAnswer, ""}), -1);
  EXPECT_EQ(params.VariableCount, 1);
  EXPECT_EQ(Err(), "");
  // The other entries fail exactly when the error text is set.
  params.VariableCount = 0;
  // The false answer is ignored here because no error text was set. The next run is the reverse:
  // the work answers true and still fails because of its text.
  EXPECT_EQ(Run({[](context::Call&) { return false; }, Outcome::kErrorTextSet, ""}), 0);
  EXPECT_EQ(params.VariableCount, 0);
  EXPECT_EQ(Run({[](context::Call& c) {
                   c.state.ErrorText = "Unable to open Revenue Codes reference file.";
                   return true;
                 },
                 Outcome::kErrorTextSet, "Error restoring Revenue Code charge data ["}),
            -1);
  EXPECT_EQ(Err(), "Error restoring Revenue Code charge data [Unable to open Revenue Codes "
                   "reference file.]");
}

TEST_F(FrameTest, AFaultInTheWorkClosesTheEngineAndFails) {
  UseDirectories();
  EntryRules rules{[](context::Call& c) -> bool {
                     // Opened before the throw so that there is a handle for the frame to close.
                     context::OpenEngine(c);
                     throw std::runtime_error("boom");
                   },
                   Outcome::kErrorTextSet, ""};
  EXPECT_EQ(Run(rules), -1);
  EXPECT_EQ(state.EngineHandle, nullptr);
  EXPECT_EQ(Err(), "Unexpected exception.");
}

TEST_F(FrameTest, ErrorTextIsEmptiedFirstAndAFailureDoesNotLeakIntoTheNextCall) {
  UseDirectories();
  // An entry judged by its error text would fail on this leftover, so the 0 below depends on the
  // text being emptied before the work.
  state.ErrorText = "from an earlier call";
  EXPECT_EQ(Run(RestoreRevenueCodeChargeDataRules()), 0);  // no charge file: nothing to do
  EXPECT_EQ(state.ErrorText, "");
}

}  // namespace
}  // namespace tabmend::host
