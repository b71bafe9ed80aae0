// A throw-away site (server, install and data folders) on the test seam, with
// the schema history loaded: the ground of the tests that write a sample
// installation and run the update over it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "context/module_state.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "tools/schema_history.h"

namespace tabmend::testing {

struct HistorySite : ::testing::Test {
  TempDir tmp;
  TestOs os;
  context::ModuleState state;
  tools::SchemaHistory history;

  std::string Win(const std::string& relative) const { return tmp.win() + relative; }

  // Loads the history and points the seam's directories at the three folders,
  // which it creates.
  void SetUpSite() {
    std::string error;
    ASSERT_TRUE(history.Load(TABMEND_SCHEMA_HISTORY, &error)) << error;
    for (const char* dir : {"server", "install", "data"}) std::filesystem::create_directories(tmp.at(dir));
    os.SetDirectories(Win("server\\"), Win("install\\"), Win("data\\"));
  }
  void SetUp() override { SetUpSite(); }
};

}  // namespace tabmend::testing
