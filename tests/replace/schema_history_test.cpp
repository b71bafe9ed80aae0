// The schema history against the catalogue and the conversions: every
// update finds its table in the old structure before it and in the new one
// after it, every clone folder holds what its updates copy, and every field
// and tag a conversion reads or writes is there, in the shape it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "engine/catalogue.h"
#include "replace/update_needed.h"
#include "history_fixture.h"
#include "tools/installation_writer.h"

namespace tabmend {
namespace {

struct SchemaHistoryFixture : testing::HistoryFixture {
  bool Write(const tools::TableShape& shape, const std::string& folder) {
    std::string error;
    const bool ok = tools::WriteTable(engine, shape, folder + shape.name, 0, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
};

bool IsSingle(const engine::CatalogueRow& row) {
  return row.kind == engine::Template::kSingleTable ||
         row.kind == engine::Template::kSingleTableVariant;
}

TEST_F(SchemaHistoryFixture, EveryUpdateNeededOnTheOldStructureOnly) {
  const std::string& data = in.state.dirs.DataDir;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      const std::string table(row.tables[i]);
      ASSERT_TRUE(history.Knows(table)) << row.number << " " << table;
      if (row.kind == engine::Template::kIntroduction) {
        EXPECT_FALSE(history.Exists(table, row.number)) << row.number << " brings in " << table;
        EXPECT_TRUE(history.Exists(table, row.number + 1)) << row.number << " brings in " << table;
      } else {
        EXPECT_TRUE(history.Exists(table, row.number)) << row.number << " replaces " << table;
      }
    }
    if (row.kind == engine::Template::kIntroduction) continue;
    const std::string table(row.tables[0]);
    ASSERT_TRUE(Write(history.Before(table, row.number), data));
    EXPECT_TRUE(replace::UpdateNeeded(in.call, row.test, data)) << row.number << " before";
    ASSERT_TRUE(Write(history.After(table, row.number), data));
    EXPECT_FALSE(replace::UpdateNeeded(in.call, row.test, data)) << row.number << " after";
  }
}

// A table of the data directory alone never sits in a claim archive folder,
// and a claim table is never replaced in the data directory alone: each
// table keeps to one kind of update.
TEST_F(SchemaHistoryFixture, TablesKeepToOneKindOfUpdate) {
  std::map<std::string, bool> single;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      auto [it, added] = single.emplace(std::string(row.tables[i]), IsSingle(row));
      EXPECT_EQ(it->second, IsSingle(row)) << row.number << " " << row.tables[i];
    }
  }
  EXPECT_EQ(single.size(), history.Tables().size()) << "every table of the history is updated";
}

TEST_F(SchemaHistoryFixture, CloneFoldersHoldWhatTheirUpdatesCopy) {
  const std::string server = in.state.dirs.ServerDir;
  std::string error;
  ASSERT_TRUE(tools::WriteCloneFolders(engine, history, server, &error)) << error;
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    char clone[32];
    std::snprintf(clone, sizeof clone, "update/clone/updt%04d/", row.clone);
    for (std::size_t i = 0; i < row.TableCount(); ++i) {
      const std::string table(row.tables[i]);
      const std::string at = "server/" + std::string(clone) + table;
      EXPECT_TRUE(in.Has(at + ".dbf")) << row.number << " " << at;
      EXPECT_TRUE(in.Has(at + ".mdx")) << row.number << " " << at;
      // A table copied without its memo file must have none; one copied
      // with it must have one, before and after the update.
      for (const tools::TableShape& shape :
           {history.Before(table, row.number), history.After(table, row.number)}) {
        if (row.memo != engine::MemoRule::kIfPresent) {
          EXPECT_EQ(shape.HasMemo(), row.memo == engine::MemoRule::kYes) << row.number << " " << table;
        }
      }
      EXPECT_EQ(in.Has(at + ".dbt"), history.After(table, row.number).HasMemo()) << at;
    }
    // The clone's table is at least as new as the update that copies it;
    // the test is made on the clone's table itself.
    if (row.kind != engine::Template::kIntroduction) {
      replace::NeedTest test = row.test;
      test.optional_table = false;
      test.where = replace::NeedWhere::kFolder;
      EXPECT_FALSE(replace::UpdateNeeded(in.call, test, in.win(in.At("server/" + std::string(clone)))))
          << row.number;
    }
  }
}

// A table that an update brings in exists from that update on, with the
// structure listed before its first change; malformed lines name their line.
TEST(SchemaHistoryText, TablesBroughtInByAnUpdate) {
  tools::SchemaHistory h;
  std::string error;
  ASSERT_TRUE(h.Parse("table old\n  field A C 1\n"
                      "table rec since 0106\n  field ID N 10\n  tag T STR(ID,10)\n"
                      "  after 0157\n    field PAY C 2\n",
                      &error))
      << error;
  EXPECT_TRUE(h.Exists("old", 0));
  EXPECT_FALSE(h.Exists("rec", 106));
  EXPECT_TRUE(h.Exists("rec", 107));
  EXPECT_FALSE(h.Exists("none", 1000));
  EXPECT_EQ(h.After("rec", 106).fields.size(), 1u);
  EXPECT_EQ(h.After("rec", 106).tags.size(), 1u);
  EXPECT_EQ(h.After("rec", 157).fields.size(), 2u);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"table rec since\n", "line 1: table NAME [since NNNN]"},
      {"table rec since x\n", "line 1: table NAME [since NNNN]"},
      {"table rec after 0106\n", "line 1: table NAME [since NNNN]"},
      {"table rec since 0106\n  after 0106\n", "line 2: after takes a rising update number"},
  };
  for (const auto& b : bad) {
    tools::SchemaHistory other;
    EXPECT_FALSE(other.Parse(b.text, &error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
}

// What a conversion relies on in one table: the table as it stands before
// (old) or after (new) an update, with fields ("NAME" or "NAME:T" with the
// type) and tags whose keys begin as given.
struct Shape {
  int update;
  bool old;
  const char* table;
  const char* fields;
  std::vector<std::pair<const char*, const char*>> tags;
};

const char* const kIdFields = "ID_CLAIM:N ID_TYPE:C ID_SEQA:N ID_SEQB:N ID_SEQC:N ID_ID:C ID_IDTP:C";
const char* const kNameFields =
    "NM_CLAIM:N NM_TYPE:C NM_SEQA:N NM_SEQB:N NM_SEQC:N NM_QUAL:C NM_ENTCD:C NM_LNAME:C NM_FNAME:C "
    "NM_MI:C NM_SUFX:C";
const char* const kRemarkFields =
    "RE_CLAIM:N RE_TYPE:C RE_SEQA:N RE_SEQB:N RE_SEQC:N RE_SEGID:C RE_PWRTC:C RE_PWATC:C RE_NTTYP:C "
    "RE_NRTVA:C";
const char* const kCobFields =
    "CO_CLAIM:N CO_TYPE:C CO_LNSEQA:N CO_LNSEQB:N CO_LNSEQC:N CO_GRPCD:C CO_RSNCD:C CO_AMTCD:C "
    "CO_AMOUNT:N CO_UNITS:N";
const std::vector<std::pair<const char*, const char*>> kIdTags = {
    {"ID_CLAIM", "STR(ID_CLAIM,10)"}, {"BY_TYPE", "STR(ID_CLAIM,10)+ID_TYPE+"}};
const std::vector<std::pair<const char*, const char*>> kNameTags = {
    {"BY_TYPE", "STR(NM_CLAIM,10)+NM_TYPE+"}};
const std::vector<std::pair<const char*, const char*>> kRemarkTags = {
    {"BY_CLMTYP", "STR(RE_CLAIM,10)+RE_TYPE+"}};
const std::vector<std::pair<const char*, const char*>> kCobTags = {
    {"BY_CLMTYP", "STR(CO_CLAIM,10)+CO_TYPE+"}};

const Shape kConversionShapes[] = {
    {107, true, "bcclaim",
     "CLAIM:N C_OPERPLN C_OPERPFN C_OPERPMI C_OPERPHYS C_OPERPID C_OPERPTP C_OPERQ C_OTHER1LN "
     "C_OTHER1FN C_OTHER1MI C_OTHER1 C_OTHER1ID C_OTHER1TP C_OTHER1Q C_OTHER2LN C_OTHER2FN "
     "C_OTHER2MI C_OTHER2 C_OTHER2ID C_OTHER2TP C_OTHER2Q C_ATTENDID C_ATTENDTP C_ATTEND C_ATTENDQ",
     {{"CLM_ALL", "STR(CLAIM,10)"}}},
    {107, false, "bcclaim", "CLAIM:N C_OPERPLN C_OPERPFN C_OPERPMI C_OTHER1LN C_OTHER1FN C_OTHER1MI",
     {{"CLM_ALL", "STR(CLAIM,10)"}}},
    {107, false, "bcrecid", kIdFields, kIdTags},
    {115, true, "bsclaim",
     "CLAIM:N C_REFTAXID C_REFTAXTP C_REFUPIN C_REFIDTP C_FACTAXID C_FACTAXTP C_FACID C_FACIDTP",
     {{"CLM_ALL", "STR(CLAIM,10)"}}},
    {115, false, "bsrecid", kIdFields, kIdTags},
    {116, true, "bslines", "CLAIM:N LINE:N L_PURSVCID L_PURSVCTP", {{"L_CLAIM", "STR(CLAIM,10)"}}},
    {116, false, "bsrecid", kIdFields, kIdTags},
    {117, true, "bslinesa",
     "CLAIM:N LINE:N LA_SUPR LA_SUPRTP LA_SUPRUPN LA_SUPRUTP LA_ORDR LA_ORDRTP LA_ORDRUPN "
     "LA_ORDRUTP LA_REFR LA_REFRTP LA_REFRUPN LA_REFRUTP LA_FACID LA_FACIDTP LA_FACTXID LA_FACTXTP",
     {{"L_CLAIM", "STR(CLAIM,10)"}}},
    {117, false, "bsrecid", kIdFields, kIdTags},
    {121, true, "patient", "PT_MSA:C", {{"BY_PCN", "PT_PCN"}}},
    {121, false, "patient", "PT_PCN:C PT_CBSA:C", {}},
    {147, false, "bcprov",
     "P_ID_LOB:C P_ID:C P_IDTP:C P_ANSIID1:C P_ANSITP1:C P_ANSIID2:C P_ANSITP2:C P_POAREQD:C", {}},
    {153, true, "bcclaim", "CLAIM:N C_COVDAYS:N C_NCOVDAY:N C_CODAYS:N C_LTRDAYS:N",
     {{"CLM_ALL", "STR(CLAIM,10)"}}},
    {153, false, "bcccodes", "CD_CLAIM:N CD_TYPE:C CD_SEQ:C CD_CODE:C CD_AMOUNT:N",
     {{"BY_TYPESEQ", "STR(CD_CLAIM,10)+CD_TYPE+"}}},
    {163, false, "submit", "S_TYPE:C S_ANSIVER:C S_ANSIVDN:C S_ANSIV270:C S_ANSIV276:C S_OUTPUT:C", {}},
    {165, true, "bsattach", "CLAIM:N LINE:N A_TRIPNAR:M A_STRCNAR:M A_CHIDESC:M",
     {{"L_CLAIM", "STR(CLAIM,10)"}}},
    {165, false, "bsattach", "LINE:N A_TRIPDSC:M A_STRCDSC:M A_CHIRDSC:M",
     {{"L_CLAIM", "STR(CLAIM,10)"}}},
    {167, true, "bsclaim",
     "CLAIM:N C_REFLNAME C_REFFNAME C_REFMI C_REFSUFX C_DOCIND C_DOCTYPE C_DOCACN C_FACNAME "
     "C_CPPROV C_PAYER_S",
     {{"C_CLAIM", "STR(CLAIM,10)"}}},
    {167, false, "bsrecnm", kNameFields, kNameTags},
    {167, false, "bsrecrn", kRemarkFields, kRemarkTags},
    {167, false, "bsrecid", kIdFields, kIdTags},
    // The claim table that 0168 reads is the backup 0167 left: as before it.
    {167, true, "bsclaim", "C_REFLNAME:C", {{"C_CLAIM", "STR(CLAIM,10)"}}},
    {168, true, "bscpayer",
     "CP_CLAIM:N CP_PAYSEQ:C CP_MSPTYP:C CP_PAYLOB:C CP_PRIAUT:C CP_PRIAUT2:C CP_PRIAUT3:C "
     "CP_PRIATP:C CP_PRIATP2:C CP_PRIATP3:C CP_ALLOW:N CP_PAID:N CP_DEDUCT:N CP_COINS:N",
     {{"CP_CLAIM", "STR(CP_CLAIM,10)"}}},
    {168, false, "bscpayer", "CP_PAYSEQ:C CP_INSTYP:C", {{"CP_CLAIM", "STR(CP_CLAIM,10)"}}},
    {168, false, "bscob", kCobFields, kCobTags},
    {168, false, "bsrecid", kIdFields, kIdTags},
    {169, true, "bslinesa",
     "CLAIM:N LINE:N LA_PURSVNM LA_ORDRLN LA_ORDRFN LA_ORDRMI LA_ORDRSX LA_REFRLN LA_REFRFN "
     "LA_REFRMI LA_REFRSX LA_SUPRLN LA_SUPRFN LA_SUPRMI LA_SUPRSX LA_NRTVTP LA_NRTV:M LA_REFNO1 "
     "LA_REFTP1 LA_REFNO2 LA_REFTP2 LA_DEDUCT:N LA_COINS:N",
     {{"L_CLAIM", "STR(CLAIM,10)"}}},
    {169, false, "bsrecnm", kNameFields, kNameTags},
    {169, false, "bsrecrn", kRemarkFields, kRemarkTags},
    {169, false, "bsrecid", kIdFields, kIdTags},
    {169, false, "bscob", kCobFields, kCobTags},
};

TEST_F(SchemaHistoryFixture, ConversionsFindTheirFieldsAndTags) {
  for (const Shape& s : kConversionShapes) {
    const tools::TableShape shape =
        s.old ? history.Before(s.table, s.update) : history.After(s.table, s.update);
    const std::string where =
        std::string(s.table) + (s.old ? " before " : " after ") + std::to_string(s.update);
    std::istringstream fields(s.fields);
    for (std::string item; fields >> item;) {
      const std::string name = item.substr(0, item.find(':'));
      auto f = std::find_if(shape.fields.begin(), shape.fields.end(),
                            [&](const xbase::FieldSpec& spec) { return spec.name == name; });
      ASSERT_NE(f, shape.fields.end()) << where << ": " << name;
      if (item.size() > name.size()) {
        EXPECT_EQ(f->type, item.back()) << where << ": " << name;
      }
      // A claim number is an integer that fits the ten places of its key.
      if (name == "CLAIM" || name.ends_with("_CLAIM")) {
        EXPECT_EQ(f->length, 10) << where << ": " << name;
        EXPECT_EQ(f->decimals, 0) << where << ": " << name;
      }
    }
    for (const auto& [tag, begins] : s.tags) {
      auto t = std::find_if(shape.tags.begin(), shape.tags.end(),
                            [&](const xbase::TagDefinition& d) { return d.name == tag; });
      ASSERT_NE(t, shape.tags.end()) << where << ": tag " << tag;
      EXPECT_EQ(t->expression.rfind(begins, 0), 0u) << where << ": " << tag << " " << t->expression;
    }
  }
}

}  // namespace
}  // namespace tabmend
