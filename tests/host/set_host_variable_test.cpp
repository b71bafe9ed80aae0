/*
 * Pins down how SetHostVariable stores a name and a value in the flat variable table. Table owns
 * two zero-filled buffers cut into slots of fixed size, where slot i starts at i times the slot
 * size, and its params point into them. The tests preset some slots, make the call, then read back
 * the slots and the count.
 */
#include "host/host_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabmend::host {
namespace {

// A variable table as the installer lays it out.
struct Table {
  // The pointers are set in the body, once both buffers exist. A copied Table would still point
  // into the buffers of the first.
  Table(int slots, int name_size, int value_size)
      : names(static_cast<std::size_t>(slots * name_size), '\0'),
        values(static_cast<std::size_t>(slots * value_size), '\0') {
    params.NameSize = name_size;
    params.ValueSize = value_size;
    params.VariableCount = 0;
    params.VariableNames = names.data();
    params.VariableValues = values.data();
  }
  // Copies neither a closing zero nor a shortened text, and does not check for a free slot. Each
  // text must be shorter than its slot, whose zero fill then ends it.
  void Preset(const std::string& name, const std::string& value) {
    int i = params.VariableCount++;
    name.copy(&names[static_cast<std::size_t>(i * params.NameSize)], name.size());
    value.copy(&values[static_cast<std::size_t>(i * params.ValueSize)], value.size());
  }
  std::string Name(int i) const { return &names[static_cast<std::size_t>(i * params.NameSize)]; }
  std::string Value(int i) const { return &values[static_cast<std::size_t>(i * params.ValueSize)]; }

  HostParams params{};
  std::vector<char> names, values;
};

TEST(SetHostVariable, AppendsWithPercentSigns) {
  Table t(4, 32, 64);
  t.Preset("%A%", "1");
  SetHostVariable(&t.params, "TABMEND_ERR", "boom");
  EXPECT_EQ(t.params.VariableCount, 2);
  EXPECT_EQ(t.Name(1), "%TABMEND_ERR%");
  EXPECT_EQ(t.Value(1), "boom");
  EXPECT_EQ(t.Value(0), "1");
}

TEST(SetHostVariable, OverwritesTheFirstExactMatchOnly) {
  Table t(4, 32, 64);
  t.Preset("%tabmend_err%", "other case");
  // Longer than the new value, so reading back exactly "new" shows that the new text is ended by
  // its own zero and no old tail remains.
  t.Preset("%TABMEND_ERR%", "old old old old");
  SetHostVariable(&t.params, "TABMEND_ERR", "new");
  EXPECT_EQ(t.params.VariableCount, 2);
  EXPECT_EQ(t.Value(0), "other case");
  EXPECT_EQ(t.Value(1), "new");
}

TEST(SetHostVariable, CutsTextsToTheSlot) {
  Table t(4, 8, 6);
  // With its percent signs the name has 13 bytes; a slot of 8 keeps 7 of them, so the closing sign
  // is lost. The value keeps 5 of its 10 bytes in a slot of 6.
  SetHostVariable(&t.params, "TABMEND_ERR", "abcdefghij");
  EXPECT_EQ(t.params.VariableCount, 1);
  EXPECT_EQ(t.Name(0), "%TABMEN");  // 7 bytes and the zero
  EXPECT_EQ(t.Value(0), "abcde");
  EXPECT_EQ(t.names[8], '\0');  // the next slot is untouched
  // The cut name is found again, not appended a second time.
  SetHostVariable(&t.params, "TABMEND_ERR", "xy");
  EXPECT_EQ(t.params.VariableCount, 1);
  EXPECT_EQ(t.Value(0), "xy");
}

TEST(SetHostVariable, WritesNothingIntoAnUnusableTable) {
  struct Case {
    const char* what;
    int count, name_size, value_size;
  };
  for (const Case& c : {Case{"negative count", -1, 32, 32}, Case{"name size 0", 0, 0, 32},
                        Case{"value size 0", 0, 32, 0}, Case{"negative size", 0, -5, 32}}) {
    // The buffers are sound in every case; only the numbers in the params are then spoiled.
    Table t(2, 32, 32);
    t.params.VariableCount = c.count;
    t.params.NameSize = c.name_size;
    t.params.ValueSize = c.value_size;
    SetHostVariable(&t.params, "TABMEND_ERR", "x");
    EXPECT_EQ(t.params.VariableCount, c.count) << c.what;
    EXPECT_EQ(std::string(t.names.data(), 1), std::string(1, '\0')) << c.what;
  }
  SetHostVariable(nullptr, "TABMEND_ERR", "x");  // no crash
}

}  // namespace
}  // namespace tabmend::host
