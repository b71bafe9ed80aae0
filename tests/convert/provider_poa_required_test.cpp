#include "convert/provider_poa_required.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tables.h"

namespace tabmend::convert {
namespace {

using testing::Record;

TEST(IsPoaProviderNumber, Shapes) {
  const struct {
    const char* text;
    bool want;
  } cases[] = {
      {"AB0123", true},  {"120123", true},  {"  0999", true},  {"AB1234", false},
      {"AB012", false},  {"AB0A12", false}, {"AB01230", false}, {"AB0 12", false},
      {"AB012 ", false}, {"", false},       {"ab0000", true},   {"AB0\xB9" "12", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPoaProviderNumber(c.text), c.want) << c.text;
}

struct PoaRequired : testing::FolderTables {
  static constexpr int kAfter = 148;  // bcprov once 0147 has run
  const std::vector<std::string> kFields = {"P_ID", "P_POAREQD"};

  bool Convert() { return ConvertProviderPoaRequired(in.call, OldFolder(), NewFolder()); }
};

Record Provider(const char* id, const char* lob, const char* idtp, const char* id1 = "",
                const char* tp1 = "", const char* id2 = "", const char* tp2 = "",
                const char* flag = "") {
  return {{{"P_ID", id},
           {"P_ID_LOB", lob},
           {"P_IDTP", idtp},
           {"P_ANSIID1", id1},
           {"P_ANSITP1", tp1},
           {"P_ANSIID2", id2},
           {"P_ANSITP2", tp2},
           {"P_POAREQD", flag}}};
}

// Each provider's main identifier, the rule it exercises and the flag it
// must end with.
TEST_F(PoaRequired, EachRuleOfTheFlag) {
  const struct {
    Record provider;
    const char* want;
  } cases[] = {
      {Provider("AB0123", "MCA", ""), "Y"},                     // main, no qualifier
      {Provider("AB0124", "MCA", "1C"), "Y"},                   // main under 1C
      {Provider("AB0125", "MCA", "1D"), ""},                    // main under another qualifier
      {Provider("AB0126", "mca", ""), ""},                      // line of business in lower case
      {Provider("AB0127", "MCB", "1C"), ""},                    // another line of business
      {Provider("AB1234", "MCA", ""), ""},                      // no 0 in the third place
      {Provider("AB012", "MCA", ""), ""},                       // five characters
      {Provider("AB0A12", "MCA", "1C"), ""},                    // letter in the fourth place
      {Provider(" B0123", "MCA", ""), ""},                      // trimmed it is five long
      {Provider("XX9999", "MCA", "1D", "CD0999", "1C"), "Y"},   // first further identifier
      {Provider("XX9998", "MCA", "1D", "CD0999", ""), ""},      // further one without qualifier
      {Provider("XX9997", "MCA", "", "", "", "EF0001", "1C"), "Y"},     // second further one
      {Provider("XX9996", "MCA", "", "AB01230", "1C"), ""},             // seven characters
      {Provider("XX9995", "MCA", "", "  GH0456  ", "1C"), "Y"},        // blanks trimmed
      {Provider("XX9994", "MCA", "1D", "CD0999", "1D", "EF1001", "1C"), ""},
      {Provider("XX9993", "MCA", "1D", "", "", "", "", "N"), "N"},     // never cleared
      {Provider("AB0128", "MCA", "", "", "", "", "", "N"), "Y"},       // overwritten when it holds
      {Provider("AB0129", "", ""), ""},                                 // no line of business
  };
  std::vector<Record> records;
  std::vector<std::string> want;
  for (const auto& c : cases) {
    records.push_back(c.provider);
    want.push_back(c.provider.values.at("P_ID") + std::string("|") + c.want);
  }
  // A provider marked deleted is left as it is.
  Record deleted = Provider("AB0130", "MCA", "");
  deleted.deleted = true;
  records.push_back(deleted);
  want.push_back("AB0130||*");
  for (std::string& line : want) {
    while (line.front() == ' ') line.erase(0, 1);
  }
  Write(NewFolder(), "bcprov", kAfter, records);

  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "bcprov", kFields), want);
  // A second run finds nothing more to do.
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "bcprov", kFields), want);
}

TEST_F(PoaRequired, EmptyTable) {
  Write(NewFolder(), "bcprov", kAfter, {});
  EXPECT_TRUE(Convert());
  EXPECT_TRUE(Lines(NewFolder(), "bcprov", kFields).empty());
}

// A table without the flag field, or without its index, cannot be converted.
TEST_F(PoaRequired, FailsWithoutTheFieldOrTheIndex) {
  Write(NewFolder(), "bcprov", 147, {Provider("AB0123", "MCA", "")});
  EXPECT_FALSE(Convert());
  Write(NewFolder(), "bcprov", kAfter, {Provider("AB0123", "MCA", "")});
  std::filesystem::remove(in.At("install/update/bcprov.mdx"));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "bcprov", kFields), std::vector<std::string>{"AB0123|"});
}

}  // namespace
}  // namespace tabmend::convert
