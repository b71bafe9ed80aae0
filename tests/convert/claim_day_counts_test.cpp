#include "convert/claim_day_counts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "folder_tables.h"
#include "support/file_snapshot.h"

namespace tabmend::convert {
namespace {

using testing::Record;

struct ClaimDayCounts : testing::FolderTables {
  static constexpr int kBefore = 153;  // bcclaim with the day counts, bcccodes before 0153
  static constexpr int kAfter = 154;   // both as 0153 leaves them
  const std::vector<std::string> kFields = {"CD_CLAIM", "CD_TYPE", "CD_SEQ", "CD_CODE",
                                            "CD_AMOUNT"};

  bool Convert() { return ConvertClaimDayCounts(in.call, OldFolder(), NewFolder()); }
  std::vector<std::string> Codes() { return Lines(NewFolder(), "bcccodes", kFields); }
};

// The table as Perl's XBase module reads it, one line per record:
// "recno deleted NAME=value ..." (blank numbers and dates as NULL).
std::vector<std::string> PerlRecords(const std::string& dbf) {
  const std::string command = "perl " + std::string(TABMEND_SOURCE_DIR) +
                              "/tests/xbase/table/tools/xbase_dump.pl " + dbf;
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) out += "(failed: " + command + ")\n";
  }
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Record Claim(const char* claim, const char* covered, const char* non_covered = "0",
             const char* coinsurance = "0", const char* lifetime = "0", bool deleted = false) {
  return {{{"CLAIM", claim},
           {"C_COVDAYS", covered},
           {"C_NCOVDAY", non_covered},
           {"C_CODAYS", coinsurance},
           {"C_LTRDAYS", lifetime}},
          deleted};
}

Record Code(const char* claim, const char* type, const char* seq, const char* code,
            const char* amount = "", bool deleted = false) {
  return {{{"CD_CLAIM", claim}, {"CD_TYPE", type}, {"CD_SEQ", seq}, {"CD_CODE", code},
           {"CD_AMOUNT", amount}},
          deleted};
}

TEST_F(ClaimDayCounts, CountsBecomeValueCodes) {
  // In record order; the walk goes by claim number, which orders the
  // appended records.
  Write(OldFolder(), "bcclaim", kBefore,
        {Claim("4713", "10", "3"), Claim("4712", "5"), Claim("4711", "0"), Claim("4714", "0", "3"),
         Claim("4715", "4"), Claim("4716", "2"), Claim("4717", "-2"), Claim("4718", "1", "1"),
         Claim("4719", "3"), Claim("4720", "1", "2", "3", "4"), Claim("2147483648", "1"),
         Claim("9999999999", "1", "0", "0", "6"), Claim("4721", "9", "9", "9", "9", true)});
  Write(NewFolder(), "bcccodes", kAfter,
        {Code("4711", "V", "01", "80", "7.00"), Code("4713", "V", "01", "01", "100.00"),
         Code("4713", "V", "02", "80", "1.00"), Code("4714", "V", "01", "80", "9.00"),
         Code("4715", "V", "01", "80", "0.00"), Code("4715", "V", "02", "80", "0.00"),
         Code("4716", "C", "07", "80"), Code("4716", "O", "01", "11"),
         Code("4718", "V", "09", "80", "0.00"), Code("4719", "V", "01", "80", "5.00", true),
         Code("9999999999", "V", "01", "83", "0.00")});
  const std::vector<std::string> want = {
      "4711|V|01|80|7.00",         // all counts 0: not touched
      "4713|V|01|01|100.00",       // other value codes count for the sequence only
      "4713|V|02|80|10.00",
      "4714|V|01|80|0.00",         // a count of 0 overwrites a code the claim has
      "4715|V|01|80|4.00",         // both records of one code
      "4715|V|02|80|4.00",
      "4716|C|07|80|",             // other types neither changed nor counted
      "4716|O|01|11|",
      "4718|V|09|80|1.00",
      "9999999999|V|01|83|6.00",   // ten digits found by their key
      // (4719's deleted record is packed away and not counted)
      "4712|V|01|80|5.00",
      "4713|V|03|81|3.00",
      "4714|V|02|81|3.00",
      "4716|V|01|80|2.00",
      "4717|V|01|80|-2.00",        // only 0 counts as absent
      "4718|V|10|81|1.00",
      "4719|V|01|80|3.00",
      "4720|V|01|80|1.00",
      "4720|V|02|81|2.00",
      "4720|V|03|82|3.00",
      "4720|V|04|83|4.00",
      "2147483648|V|01|80|1.00",   // past the 32-bit range
      "9999999999|V|02|80|1.00",
  };
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Codes(), want);
  // Another reader sees the same records, ten-digit claims included.
  std::vector<std::string> perl_want;
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::string f[5];
    std::istringstream fields(want[i]);
    for (std::string& v : f) std::getline(fields, v, '|');
    perl_want.push_back(std::to_string(i + 1) + " 0 CD_CLAIM=" + f[0] + " CD_TYPE=" + f[1] +
                        " CD_SEQ=" + f[2] + " CD_CODE=" + f[3] + " CD_DATE=NULL CD_AMOUNT=" +
                        (f[4].empty() ? "NULL" : f[4]));
  }
  EXPECT_EQ(PerlRecords(in.At("install/update/bcccodes.dbf")), perl_want);
  // The code table's index follows: claim, type and sequence in key order.
  EXPECT_EQ(testing::InTagOrder(engine, NewFolder() + "bcccodes", "BY_TYPESEQ", "CD_SEQ").size(),
            want.size());
  // A second run updates what the first appended and appends nothing.
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Codes(), want);
}

TEST_F(ClaimDayCounts, EmptyTables) {
  Write(OldFolder(), "bcclaim", kBefore, {});
  Write(NewFolder(), "bcccodes", kAfter, {Code("4711", "V", "01", "80", "7.00")});
  EXPECT_TRUE(Convert());
  EXPECT_EQ(Codes(), std::vector<std::string>{"4711|V|01|80|7.00"});
  Write(OldFolder(), "bcclaim", kBefore, {Claim("4711", "2")});
  Write(NewFolder(), "bcccodes", kAfter, {});
  EXPECT_TRUE(Convert());
  EXPECT_EQ(Codes(), std::vector<std::string>{"4711|V|01|80|2.00"});
}

// A claim table without the day counts (as 0153 leaves it) has nothing to
// convert: the code table stays as it is, deleted record and all.
TEST_F(ClaimDayCounts, OldTableWithoutAnyDayCount) {
  Write(OldFolder(), "bcclaim", kAfter, {{{{"CLAIM", "4711"}}}});
  Write(NewFolder(), "bcccodes", kAfter, {Code("4711", "V", "01", "80", "7.00", true)});
  const testing::FileSnapshot before = in.Snapshot("install/update");
  EXPECT_TRUE(Convert());
  EXPECT_EQ(testing::Differences(in.Snapshot("install/update"), before),
            std::vector<std::string>{});
}

// A day count missing from the old table has nothing to say about its code,
// which keeps what it held; the others still come across.
TEST_F(ClaimDayCounts, OldTableWithoutOneDayCount) {
  WriteShape(OldFolder(), Without(history.Before("bcclaim", kBefore), "C_LTRDAYS"),
             {Claim("4711", "2", "0", "5", "8")});
  Write(NewFolder(), "bcccodes", kAfter, {Code("4711", "V", "01", "83", "1.00")});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Codes(), (std::vector<std::string>{"4711|V|01|83|1.00", "4711|V|02|80|2.00",
                                               "4711|V|03|82|5.00"}));
}

// A claim number that cannot be read exactly, or a sequence past what the
// field holds, fails rather than writing records for a wrong claim or a
// sequence cut to "10". A blank claim without counts is never read.
TEST_F(ClaimDayCounts, FailsOnWhatItCannotWriteExactly) {
  const struct {
    const char* what;
    std::vector<Record> claims;
    std::vector<Record> codes;
  } cases[] = {
      {"blank claim with a count", {Claim("", "3")}, {}},
      {"sequence past 99", {Claim("4711", "3")}, {Code("4711", "V", "99", "01", "1.00")}},
  };
  for (const auto& c : cases) {
    Write(OldFolder(), "bcclaim", kBefore, c.claims);
    Write(NewFolder(), "bcccodes", kAfter, c.codes);
    EXPECT_FALSE(Convert()) << c.what;
  }
  Write(OldFolder(), "bcclaim", kBefore, {Claim("", "0"), Claim("4711", "0", "0", "0", "2")});
  Write(NewFolder(), "bcccodes", kAfter, {Code("4711", "V", "98", "01", "1.00")});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Codes(), (std::vector<std::string>{"4711|V|98|01|1.00", "4711|V|99|83|2.00"}));
}

TEST_F(ClaimDayCounts, FailsWithoutWhatItReadsOrWrites) {
  const std::vector<Record> claims = {Claim("4711", "2")};
  // Each field of a value code record must be there to be written; the tag
  // keeps what it can of its key.
  const struct {
    const char* field;
    const char* key;
  } codes_without[] = {
      {"CD_CLAIM", "CD_TYPE+CD_SEQ"},
      {"CD_TYPE", "STR(CD_CLAIM,10)+CD_SEQ"},
      {"CD_SEQ", "STR(CD_CLAIM,10)+CD_TYPE"},
      {"CD_CODE", "STR(CD_CLAIM,10)+CD_TYPE+CD_SEQ"},
      {"CD_AMOUNT", "STR(CD_CLAIM,10)+CD_TYPE+CD_SEQ"},
  };
  for (const auto& c : codes_without) {
    tools::TableShape codes = Without(history.Before("bcccodes", kAfter), c.field);
    codes.tags = {{"BY_TYPESEQ", c.key}};
    Write(OldFolder(), "bcclaim", kBefore, claims);
    WriteShape(NewFolder(), codes, {});
    EXPECT_FALSE(Convert()) << c.field;
  }
  // The tag the claims are sought by.
  tools::TableShape codes = history.Before("bcccodes", kAfter);
  codes.tags = {{"BY_CLAIM", "STR(CD_CLAIM,10)"}};
  WriteShape(NewFolder(), codes, {});
  EXPECT_FALSE(Convert());
  // The tag the claims are walked by, and the claim number.
  Write(NewFolder(), "bcccodes", kAfter, {});
  tools::TableShape old = history.Before("bcclaim", kBefore);
  old.tags = {{"BY_PATID", "C_PATID"}};
  WriteShape(OldFolder(), old, claims);
  EXPECT_FALSE(Convert());
  old.tags = {{"CLM_ALL", "C_PATID"}};
  WriteShape(OldFolder(), Without(old, "CLAIM"), claims);
  EXPECT_FALSE(Convert());
  // No old table at all.
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::filesystem::remove(in.At(std::string("install/update/backup/bcclaim") + ext));
  }
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(Codes().empty());
}

}  // namespace
}  // namespace tabmend::convert
