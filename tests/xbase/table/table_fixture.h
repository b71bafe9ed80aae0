// A temporary folder, an engine set up as the system uses it, and a table
// with one field of every type.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/table_calls.h"

namespace tabmend::xbase {

// Gives each test a new engine and an empty temporary folder, and undoes the engine afterwards.
// Tests make a seven-field table with CreateEveryType and reach its fields through F. Both report
// a null result as a non-fatal failure and still return it, so a test that goes on must check the
// pointer itself.
inline std::vector<FieldSpec> EveryTypeFields() {
  return {
      {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"COUNT", 'N', 5, 0}, {"RATE", 'F', 8, 3},
      {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0},  {"NOTES", 'M', 10, 0},
  };
}

class TableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = code4initP(os_);
    code4autoOpen(engine_, 0);
    code4accessMode(engine_, 1);
    code4optimizeWrite(engine_, -1);
  }
  void TearDown() override { code4initUndo(engine_); }

  std::string Path(const std::string& name) const { return dir_.win() + name; }
  Table* CreateEveryType(const std::string& name = "every.dbf") {
    Table* t = d4create(engine_, Path(name), EveryTypeFields());
    EXPECT_NE(t, nullptr) << error4text(engine_, engine_->error_code);
    return t;
  }
  Field* F(Table* t, const char* name) {
    Field* f = d4field(t, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // TearDown undoes the engine before these members are destroyed, so os_ outlives it.
  testing::TestOs os_;
  testing::TempDir dir_;
  Engine* engine_ = nullptr;
};

}  // namespace tabmend::xbase
