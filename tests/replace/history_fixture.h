// A throw-away installation with its engine instance open and the schema
// history loaded, for tests of the history and of what is written from it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "context/engine_instance.h"
#include "support/installation.h"
#include "tools/schema_history.h"
#include "xbase/table_calls.h"

namespace tabmend::testing {

struct HistoryFixture : ::testing::Test {
  Installation in;
  xbase::Engine* engine = nullptr;
  tools::SchemaHistory history;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(history.Load(TABMEND_SCHEMA_HISTORY, &error)) << error;
    ASSERT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
  }
  void TearDown() override { xbase::code4initUndo(engine); }
};

}  // namespace tabmend::testing
