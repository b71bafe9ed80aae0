#include "convert/patient_cbsa.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "folder_tables.h"

namespace tabmend::convert {
namespace {

using testing::Record;

struct PatientCbsa : testing::FolderTables {
  static constexpr int kOld = 121;  // patient before 0121, with PT_MSA
  static constexpr int kNew = 122;  // and after, with PT_CBSA
  const std::vector<std::string> kFields = {"PT_ID", "PT_CBSA"};

  bool Convert() { return ConvertPatientCbsa(in.call, OldFolder(), NewFolder()); }
};

Record Old(const char* pcn, const char* msa, bool deleted = false) {
  return {{{"PT_PCN", pcn}, {"PT_MSA", msa}}, deleted};
}
Record New(const char* id, const char* pcn, const char* cbsa = "", bool deleted = false) {
  return {{{"PT_ID", id}, {"PT_PCN", pcn}, {"PT_CBSA", cbsa}}, deleted};
}

TEST_F(PatientCbsa, CodesFollowThePatientControlNumber) {
  Write(OldFolder(), "patient", kOld,
        {Old("P1", "1234"), Old("P2", ""), Old("P3", " 12\t"), Old("DUP", "1111"),
         Old("DUP", "2222"), Old("GONE", "3333", true), Old("GONE", "4444"),
         Old("DEAD", "5555", true), Old(" P9", "9999"), Old("P9", "8888"), Old("KEEP", "7777"),
         Old("BLNK", "6666"), Old("DELNEW", "1212")});
  Write(NewFolder(), "patient", kNew,
        {New("N1", "P1"), New("N2", "P2"), New("N3", "P3"), New("NDUP", "DUP"),
         New("NGONE", "GONE"), New("NDEAD", "DEAD"), New("NP9B", " P9"), New("NP9", "P9"),
         New("NKEEP", "KEEP", "00001"), New("NBLNK", "BLNK", "  "),
         New("NDELNEW", "DELNEW", "", true), New("NNONE", "NONE")});
  const std::vector<std::string> want = {
      "N1|1234",
      "N2|",           // empty old code
      "N3|12",         // trimmed of blanks and control characters
      "NDUP|1111",     // the first of several in tag order
      "NGONE|4444",    // a deleted patient's code is not handed on
      "NDEAD|",        // only a deleted match
      "NP9B|9999",     // matched as stored, untrimmed
      "NP9|8888",
      "NKEEP|00001",   // a code already there stays
      "NBLNK|6666",    // blank counts as empty
      "NDELNEW||*",    // deleted new record left alone
      "NNONE|",        // number the old table lacks
  };
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "patient", kFields), want);
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "patient", kFields), want);
}

TEST_F(PatientCbsa, EmptyTables) {
  Write(OldFolder(), "patient", kOld, {Old("P1", "1234")});
  Write(NewFolder(), "patient", kNew, {});
  EXPECT_TRUE(Convert());
  Write(OldFolder(), "patient", kOld, {});
  Write(NewFolder(), "patient", kNew, {New("N1", "P1")});
  EXPECT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "patient", kFields), std::vector<std::string>{"N1|"});
}

// An old table without the code field has no codes to carry.
TEST_F(PatientCbsa, OldTableWithoutTheCodeField) {
  Write(OldFolder(), "patient", kNew, {New("O1", "P1", "1234")});
  Write(NewFolder(), "patient", kNew, {New("N1", "P1")});
  EXPECT_TRUE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "patient", kFields), std::vector<std::string>{"N1|"});
}

TEST_F(PatientCbsa, FailsWithoutWhatItReadsOrWrites) {
  // The new table without the field to write (the old structure).
  Write(OldFolder(), "patient", kOld, {Old("P1", "1234")});
  Write(NewFolder(), "patient", kOld, {Old("P1", "")});
  EXPECT_FALSE(Convert());
  // The old table without the tag it is searched by.
  tools::TableShape no_tag = history.Before("patient", kOld);
  std::erase_if(no_tag.tags, [](const xbase::TagDefinition& t) { return t.name == "BY_PCN"; });
  WriteShape(OldFolder(), no_tag, {Old("P1", "1234")});
  Write(NewFolder(), "patient", kNew, {New("N1", "P1")});
  EXPECT_FALSE(Convert());
  // No old table at all.
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::filesystem::remove(in.At(std::string("install/update/backup/patient") + ext));
  }
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Lines(NewFolder(), "patient", kFields), std::vector<std::string>{"N1|"});
}

}  // namespace
}  // namespace tabmend::convert
