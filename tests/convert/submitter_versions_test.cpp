/*
 * Checks ConvertSubmitterVersions on submit tables built for each case. A test writes records into
 * the working folder, runs the conversion there and reads chosen fields back as text joined by
 * "|". The backup folder is passed along, but no test here puts a table in it. The cases cover the
 * values written, the part S_TYPE plays, a repeated run, and structures that lack a field.
 */
#include "convert/submitter_versions.h"

#include <gtest/gtest.h>

#include "folder_tables.h"

namespace tabmend::convert {
namespace {

using testing::Record;

struct SubmitterVersions : testing::FolderTables {
  static constexpr int kAfter = 164;  // submit once 0163 has run
  const std::vector<std::string> kFields = {"S_ID",       "S_ANSIVER",  "S_ANSIVDN",
                                            "S_ANSIV270", "S_ANSIV276", "S_OUTPUT"};

  bool Convert() { return ConvertSubmitterVersions(in.call, OldFolder(), NewFolder()); }
};

// The old version goes into three fields and X into S_OUTPUT, so a field the conversion skipped is
// visible in the result.
Record Submitter(const char* id, const char* type, const char* old_version = "003051",
                 const char* dn = "") {
  return {{{"S_ID", id},
           {"S_TYPE", type},
           {"S_ANSIVER", old_version},
           {"S_ANSIVDN", dn},
           {"S_ANSIV270", old_version},
           {"S_ANSIV276", old_version},
           {"S_OUTPUT", "X"}}};
}

TEST_F(SubmitterVersions, EverySubmitterGetsTheVersions) {
  Record deleted = Submitter("S7", "1");
  deleted.deleted = true;
  Write(NewFolder(), "submit", kAfter,
        {Submitter("S1", "1"), Submitter("S2", " "), Submitter("S3", "2", "004010A1", "004010A1"),
         Submitter("S4", "0"), Submitter("S5", "\t"), deleted});
  const std::vector<std::string> want = {
      "S1|004010A1|004010A1|004010A1|004010A1|A",  // type 1 also sends the DN version
      "S2|004010A1||004010A1|004010A1|A",
      "S3|004010A1||004010A1|004010A1|A",          // a DN version is cleared
      "S4|004010A1||004010A1|004010A1|A",
      "S5|004010A1||004010A1|004010A1|A",
      "S7|003051||003051|003051|X|*",              // deleted: left alone
  };
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "submit", kFields), want);
  // Running again over converted records must succeed and change nothing.
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "submit", kFields), want);
}

// S_TYPE is one character wide here; a wider type field (as other
// structures may hold) shows that "1" is taken after trimming and that "01"
// is not "1".
TEST_F(SubmitterVersions, TypeIsTrimmedNotReadAsNumber) {
  tools::TableShape shape = history.Before("submit", kAfter);
  for (xbase::FieldSpec& f : shape.fields) {
    // The loop variable is a reference, so this widens the shape itself before the table is made
    // from it.
    if (f.name == "S_TYPE") f.length = 4;
  }
  WriteShape(NewFolder(), shape,
             {Submitter("S1", " 1  "), Submitter("S2", "01"), Submitter("S3", "1.0")});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "submit", {"S_ID", "S_ANSIVDN"}),
            (std::vector<std::string>{"S1|004010A1", "S2|", "S3|"}));
}

// S_TYPE is only read, so its absence is no failure: the submitter counts as not being type 1 and
// gets an empty S_ANSIVDN, while the other fields are filled as usual.
TEST_F(SubmitterVersions, MissingTypeReadsAsEmpty) {
  WriteShape(NewFolder(), Without(history.Before("submit", kAfter), "S_TYPE"),
             {Submitter("S1", "1")});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "submit", kFields),
            std::vector<std::string>{"S1|004010A1||004010A1|004010A1|A"});
}

// No records means nothing to convert, which counts as success.
TEST_F(SubmitterVersions, EmptyTable) {
  Write(NewFolder(), "submit", kAfter, {});
  EXPECT_TRUE(Convert());
}

// Each field the conversion writes must be there; the old structure lacks
// two of them.
TEST_F(SubmitterVersions, MissingFieldToWriteFails) {
  for (const char* field : {"S_ANSIVER", "S_ANSIVDN", "S_ANSIV270", "S_ANSIV276", "S_OUTPUT"}) {
    WriteShape(NewFolder(), Without(history.Before("submit", kAfter), field),
               {Submitter("S1", "1")});
    EXPECT_FALSE(Convert()) << field;
  }
  // This is the structure from before 0163. S_ANSIVER exists in it and still reads 003051
  // afterwards, so the missing fields are noticed before any record is changed.
  Write(NewFolder(), "submit", 163, {Submitter("S1", "1")});
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "submit", {"S_ID", "S_ANSIVER"}),
            std::vector<std::string>{"S1|003051"});
}

}  // namespace
}  // namespace tabmend::convert
