/*
 * Holds the update catalogue against lists written out by hand. One test compares the numbers and
 * their order, one checks each row's tables, test field and marker against its clone folder and
 * kind, and one checks which rows are single-table updates and that they are built. A change to
 * the catalogue therefore needs the matching list here changed as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"

namespace tabmend::engine {
namespace {

// "92, 94, 110 to 117" as numbers.
std::vector<int> Numbers(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // For " 110 to 117" the separator is found at 4, so the first number is read from " 110",
    // whose leading blank stoi skips, and the last from position 8. An item without the separator
    // is a range of one.
    std::size_t to = item.find(" to ");
    int first = std::stoi(item.substr(0, to));
    int last = to == std::string::npos ? first : std::stoi(item.substr(to + 4));
    for (int n = first; n <= last; ++n) out.push_back(n);
  }
  return out;
}

// The catalogue's own order is kept, so a single comparison finds a missing, repeated or misplaced
// update.
std::vector<int> CatalogueNumbers() {
  std::vector<int> out;
  for (const CatalogueRow& row : Catalogue()) out.push_back(row.number);
  return out;
}

TEST(Catalogue, EveryUpdateOnceInAscendingOrder) {
  EXPECT_EQ(CatalogueNumbers(),
            Numbers("92, 94, 95, 100, 102, 104, 105, 106, 107, 110 to 117, 119, 120, 121, 123, "
                    "126, 127, 131 to 148, 150, 151, 153 to 179, 181, 182, 184, 185, 187, 189, "
                    "191, 192, 194 to 203"));
}

// The clone folders as the installation ships them; every row must find its
// tables in its own clone folder.
TEST(Catalogue, TablesComeFromTheirCloneFolder) {
  // Keyed by clone folder number. Rows are looked up in it and not the reverse, so a folder that
  // no row uses goes unnoticed.
  const std::map<int, std::string> shipped = {
      {36, "submit"}, {37, "bcprov bsprov"}, {39, "bccpayer bscpayer submit"},
      {40, "bcprov bcrecid bcrecnm bcclaim"},
      {41, "upin facility bsprov bsrecid bsrecnm bsroster bsclaim bslines bslinesa"},
      {43, "submit bsattach"}, {44, "patient"}, {45, "bscpymnt bclines"}, {46, "submit"},
      {47, "bsattchd patient"}, {48, "upin"}, {49, "bcelgrq bselgrq"},
      {50, "bcclaim bccpayer bsclaim"}, {51, "bcprov bsprov"}, {52, "careason respcode"},
      {53, "bcelgrq bselgrq"}, {54, "bcclaim"}, {55, "submit"}, {56, "bcprov"},
      {57, "bcclaim"}, {58, "taxonomy remitrem"},
      {60, "bcclaim bcccodes bccpayer bclines bclinesc bcrecid bcrecnm bcprov facility "
           "patient payer submit upin"},
      {61, "bsattach bsattchd bsclaim bsrecnm bsrecrn bsrecid bscpayer bscob bslinesa "
           "bslines bslinesc bsprov bsroster bsrostln"},
      {62, "bcrspns bsrspns"}, {63, "bsattach"}, {65, "bcclaim bclines bslines bscpymnt"},
      {66, "bslinesa bcelgrql bselgrql"}, {67, "submit"},
      {68, "bcclaim bcelgrq bsclaim bselgrq bsrostln"}, {69, "bsroster"}, {70, "upin"},
      {71, "bsclaim"}, {72, "isec"}, {73, "bcpoc"},
  };
  for (const CatalogueRow& row : Catalogue()) {
    auto it = shipped.find(row.clone);
    // Must stop the test, because the next lines read through the iterator.
    ASSERT_NE(it, shipped.end()) << row.number;
    std::set<std::string> tables;
    std::istringstream in(it->second);
    for (std::string t; in >> t;) tables.insert(t);
    ASSERT_GT(row.TableCount(), 0u) << row.number;
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      EXPECT_TRUE(tables.count(std::string(row.tables[i])))
          << row.number << " " << row.tables[i] << " in updt00" << row.clone;
    }
    // Introductions are exempt; a row of another kind must name a test field in the first of its
    // tables.
    if (row.kind != Template::kIntroduction) {
      EXPECT_EQ(row.test.table, row.tables[0]) << row.number;
      EXPECT_FALSE(row.test.name.empty()) << row.number;
    }
    // Compares two truth values, so it fails both when a single-table row has a marker and when
    // another kind lacks one.
    EXPECT_EQ(row.marker.empty(),
              row.kind == Template::kSingleTable || row.kind == Template::kSingleTableVariant)
        << row.number;
  }
}

TEST(Catalogue, SingleTableUpdatesAreBuilt) {
  const std::vector<int> single = Numbers(
      "92, 94, 95, 104, 105, 110, 111, 112, 114, 119, 127, 132 to 135, 139 to 144, 146, 150, "
      "151, 189, 191, 195, 197, 200, 202, 203");
  std::set<int> built;
  for (const CatalogueRow& row : Catalogue()) {
    if (row.kind == Template::kSingleTable) {
      EXPECT_TRUE(IsBuilt(row)) << row.number;
      built.insert(row.number);
    }
  }
  // The set yields its numbers in ascending order, matching the list above. Rows of
  // kSingleTableVariant are not collected, so adding one does not affect this test.
  EXPECT_EQ(std::vector<int>(built.begin(), built.end()), single);
}

}  // namespace
}  // namespace tabmend::engine
