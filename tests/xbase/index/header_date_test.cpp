// The day a table and its index record as their last change comes from the
// seam's clock: written on a fixed day, every date field of both headers
// carries that day; a later change moves the change dates only.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "xbase/index_calls.h"
#include "xbase/index/mdx_layout.h"
#include "xbase/table_calls.h"
#include "xbase/table/table_fixture.h"

namespace tabmend::xbase {
namespace {

using Ymd = std::array<int, 3>;

Ymd DateAt(const std::string& bytes, std::size_t at) {
  return {static_cast<unsigned char>(bytes.at(at)), static_cast<unsigned char>(bytes.at(at + 1)),
          static_cast<unsigned char>(bytes.at(at + 2))};
}

class HeaderDates : public TableFixture {
 protected:
  // Dates of the .dbf header, the .mdx file header (created, changed) and
  // the first tag's header (created).
  struct Seen {
    Ymd table, index_created, index_changed, tag_created;
  };
  Seen Read() const {
    const std::string dbf = dir_.ReadFile("claims.dbf");
    const std::string mdx = dir_.ReadFile("claims.mdx");
    const std::uint32_t tag_page = Get32(mdx, kMdxTagTableOffset);
    return {DateAt(dbf, 1), DateAt(mdx, 1), DateAt(mdx, 44),
            DateAt(mdx, tag_page * kMdxPageBytes + 257)};
  }
  void AppendClaim(Table* t, int claim) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4assignInt(d4field(t, "ID_CLAIM"), claim), 0);
  }
};

TEST_F(HeaderDates, TableAndIndexCarryTheSeamsDay) {
  os_.SetToday({2031, 2, 3});
  Table* t = d4create(engine_, Path("claims.dbf"), {{"ID_CLAIM", 'N', 10, 0}});
  ASSERT_NE(t, nullptr);
  AppendClaim(t, 1);
  Index* index = i4create(t, "", {{"ID_CLAIM", "STR(ID_CLAIM,10)", "", false, false}});
  ASSERT_NE(index, nullptr) << error4text(engine_, engine_->error_code);
  ASSERT_EQ(i4close(index), 0);
  ASSERT_EQ(d4close(t), 0);
  const Ymd first{131, 2, 3};  // year - 1900
  Seen seen = Read();
  EXPECT_EQ(seen.table, first);
  EXPECT_EQ(seen.index_created, first);
  EXPECT_EQ(seen.index_changed, first);
  EXPECT_EQ(seen.tag_created, first);

  // A record appended on a later day: the change dates move, the creation
  // dates stay.
  os_.SetToday({2031, 12, 31});
  t = d4open(engine_, Path("claims.dbf"));
  ASSERT_NE(t, nullptr);
  index = i4open(t, Path("claims.mdx"));
  ASSERT_NE(index, nullptr);
  AppendClaim(t, 2);
  ASSERT_EQ(i4close(index), 0);
  ASSERT_EQ(d4close(t), 0);
  const Ymd later{131, 12, 31};
  seen = Read();
  EXPECT_EQ(seen.table, later);
  EXPECT_EQ(seen.index_created, first);
  EXPECT_EQ(seen.index_changed, later);
  EXPECT_EQ(seen.tag_created, first);
}

}  // namespace
}  // namespace tabmend::xbase
