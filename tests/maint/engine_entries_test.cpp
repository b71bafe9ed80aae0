// The three maintenance entries as the installer runs them: their own rules
// over the real table and index engines, on tables written by the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/entry_rules.h"
#include "platform/bytes.h"
#include "support/installation.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::maint {
namespace {

using testing::Installation;
using namespace xbase;

// Opens an engine with the entries' settings for arranging and checking
// tables around a run.
struct EngineScope {
  explicit EngineScope(platform::Os& os) : engine(code4initP(os)) {
    code4autoOpen(engine, 0);
    code4accessMode(engine, 1);
    code4optimizeWrite(engine, -1);
  }
  ~EngineScope() { code4initUndo(engine); }
  std::string Error() const { return error4text(engine, engine->error_code); }
  Engine* engine;
};

// A table "codes" of CODE C4 and NAME C10 with the tag BY_CODE.
void CreateCodes(Installation& inst, const std::string& folder,
                 const std::vector<std::string>& codes) {
  EngineScope e(inst.recording);
  Table* t = d4create(e.engine, folder + "codes.dbf", {{"CODE", 'C', 4, 0}, {"NAME", 'C', 10, 0}});
  ASSERT_NE(t, nullptr) << e.Error();
  for (const std::string& code : codes) {
    ASSERT_EQ(d4appendBlank(t), 0) << e.Error();
    ASSERT_EQ(f4assign(d4field(t, "CODE"), code), 0);
    ASSERT_EQ(f4assign(d4field(t, "NAME"), "n" + code), 0);
  }
  Index* index = i4create(t, "", {{"BY_CODE", "CODE", "", false, false}});
  ASSERT_NE(index, nullptr) << e.Error();
  i4close(index);
  ASSERT_EQ(d4close(t), 0) << e.Error();
}

// The codes in the order of the tag; with `seek`, each must also be found
// by a seek.
std::vector<std::string> CodesInTagOrder(Installation& inst, const std::string& folder,
                                         bool seek = true) {
  EngineScope e(inst.recording);
  std::vector<std::string> out;
  Table* t = d4open(e.engine, folder + "codes.dbf");
  EXPECT_NE(t, nullptr) << e.Error();
  Index* index = i4open(t, folder + "codes.mdx");
  EXPECT_NE(index, nullptr) << e.Error();
  if (index == nullptr) {
    d4close(t);
    return out;
  }
  d4tagSelectP(t, d4tag(t, "BY_CODE"));
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) out.push_back(f4str(d4field(t, "CODE")));
  for (const std::string& code : seek ? out : std::vector<std::string>{}) {
    EXPECT_EQ(d4seek(t, code), 0) << code;
    EXPECT_EQ(f4str(d4field(t, "CODE")), code);
  }
  i4close(index);
  d4close(t);
  return out;
}

void WriteConfig(Installation& inst, const std::string& body) {
  inst.root.WriteFile("install/QUILLON.INI", "[Database Tables]\r\n" + body);
}

// Rewrites the bytes of one record behind the engine's back, so that the
// index no longer matches the data.
void PatchRecord(Installation& inst, const std::string& rel, int recno, const std::string& code) {
  std::string bytes = inst.root.ReadFile(rel);
  const std::size_t header = platform::Get16(bytes, 8);
  const std::size_t length = platform::Get16(bytes, 10);
  bytes.replace(header + (recno - 1) * length + 1, code.size(), code);
  inst.root.WriteFile(rel, bytes);
}

// A record appended to the file without the header count being raised:
// what an interrupted append leaves behind.
void AppendUncounted(Installation& inst, const std::string& rel, const std::string& code) {
  std::string bytes = inst.root.ReadFile(rel);
  ASSERT_EQ(bytes.back(), '\x1a');
  bytes.pop_back();
  bytes += " " + code + std::string(10, ' ') + "\x1a";
  inst.root.WriteFile(rel, bytes);
}

TEST(ReindexEntry, RebuildsStaleIndexesAndCountsLostRecords) {
  Installation inst{testing::kDataBelowServer};
  const std::string data = inst.win(inst.data());
  CreateCodes(inst, data, {"0300", "0100", "0200"});
  PatchRecord(inst, "server/data/codes.dbf", 2, "0400");  // 0100 becomes 0400
  AppendUncounted(inst, "server/data/codes.dbf", "0050");
  // An archive table whose folder has a long name.
  inst.root.MakeDir("server/data/arch1500/Claims Archive 2019");
  const std::string archive = inst.win(inst.root.at("server/data/arch1500/Claims Archive 2019"));
  CreateCodes(inst, archive, {"0900", "0800"});
  PatchRecord(inst, "server/data/arch1500/Claims Archive 2019/codes.dbf", 1, "0700");
  WriteConfig(inst, "codes.dbf=1\r\n");
  // The indexes are stale now: the tags still hold the old codes.
  EXPECT_EQ(CodesInTagOrder(inst, data, false), (std::vector<std::string>{"0400", "0200", "0300"}));

  EXPECT_EQ(inst.Run(host::ReindexAllDatabaseFilesRules()), 0) << inst.state.ErrorText;
  EXPECT_EQ(CodesInTagOrder(inst, data),
            (std::vector<std::string>{"0050", "0200", "0300", "0400"}));
  EXPECT_EQ(CodesInTagOrder(inst, archive), (std::vector<std::string>{"0700", "0800"}));
}

TEST(ReindexEntry, EngineReasonsInTheMessage) {
  struct Case {
    const char* name;
    const char* dbf;  // replaces the table file when set
    const char* mdx;  // replaces the index file when set
    const char* detail;
  };
  const Case cases[] = {
      {"TableUnreadable", "not a table at all, just some text", nullptr,
       " [Unable to open database file.]"},
      {"IndexUnreadable", nullptr, "not an index", " [Unable to open index file.]"},
  };
  for (const Case& c : cases) {
    Installation inst{testing::kDataBelowServer};
    CreateCodes(inst, inst.win(inst.data()), {"0100"});
    if (c.dbf) inst.root.WriteFile("server/data/codes.dbf", c.dbf);
    if (c.mdx) inst.root.WriteFile("server/data/codes.mdx", c.mdx);
    WriteConfig(inst, "codes.dbf=1\r\n");
    EXPECT_EQ(inst.Run(host::ReindexAllDatabaseFilesRules()), -1) << c.name;
    EXPECT_EQ(inst.ErrorVariable(),
              std::string("Unable to reindex database file: codes.DBF") + c.detail)
        << c.name;
  }
}

// A rebuild that fails inside the engine carries the engine's own text.
TEST(ReindexEntry, FailedRebuildCarriesTheEngineText) {
  Installation inst{testing::kDataBelowServer};
  CreateCodes(inst, inst.win(inst.data()), {"0200", "0100"});
  WriteConfig(inst, "codes.dbf=1\r\n");
  inst.os.FailNth(testing::Op::kWrite, 1);
  EXPECT_EQ(inst.Run(host::ReindexAllDatabaseFilesRules()), -1);
  const std::string message = inst.ErrorVariable();
  const std::string head = "Unable to reindex database file: codes.DBF [";
  EXPECT_EQ(message.substr(0, head.size()), head) << message;
  EXPECT_GT(message.size(), head.size() + 1) << message;
  EXPECT_EQ(message.back(), ']') << message;
}

// An index cut short (an interrupted copy) is made anew from the tag
// definitions its header still holds; cut inside those, it is reported and
// left alone.
TEST(ReindexEntry, CutIndexIsRebuiltFromItsTagDefinitions) {
  Installation inst{testing::kDataBelowServer};
  const std::string data = inst.win(inst.data());
  CreateCodes(inst, data, {"0300", "0100", "0200"});
  {
    EngineScope e(inst.os);
    Table* t = d4open(e.engine, data + "codes.dbf");
    ASSERT_NE(t, nullptr);
    Index* index = i4create(t, "", {{"BY_CODE", "CODE", "", false, false},
                                    {"HIGH_NAME", "NAME", "CODE > '0100'", false, true}});
    ASSERT_NE(index, nullptr) << e.Error();
    i4close(index);
    d4close(t);
  }
  WriteConfig(inst, "codes.dbf=1\r\n");
  const std::string whole = inst.root.ReadFile("server/data/codes.mdx");
  // The last tag header block ends where the trees begin.
  std::size_t headers_end = 0;
  for (std::size_t at = 544; at < 544 + 2 * 32; at += 32) {
    const std::size_t page = static_cast<unsigned char>(whole[at]) |
                             static_cast<unsigned char>(whole[at + 1]) << 8;
    headers_end = std::max(headers_end, page * 512 + 1024);
  }
  ASSERT_LT(headers_end, whole.size());

  inst.root.WriteFile("server/data/codes.mdx", whole.substr(0, headers_end));
  EXPECT_EQ(inst.Run(host::ReindexAllDatabaseFilesRules()), 0) << inst.ErrorVariable();
  EXPECT_EQ(CodesInTagOrder(inst, data), (std::vector<std::string>{"0100", "0200", "0300"}));
  {
    EngineScope e(inst.os);
    Table* t = d4open(e.engine, data + "codes.dbf");
    Index* index = i4open(t, data + "codes.mdx");
    ASSERT_NE(index, nullptr) << e.Error();
    Tag* high = i4tag(index, "HIGH_NAME");
    ASSERT_NE(high, nullptr);
    d4tagSelectP(t, high);
    std::vector<std::string> names;
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) names.push_back(f4str(d4field(t, "NAME")));
    EXPECT_EQ(names, (std::vector<std::string>{"n0300     ", "n0200     "}))
        << "the FOR condition and the descending order are kept";
    i4close(index);
    d4close(t);
  }

  const std::string cut = whole.substr(0, 1000);
  inst.root.WriteFile("server/data/codes.mdx", cut);
  EXPECT_EQ(inst.Run(host::ReindexAllDatabaseFilesRules()), -1);
  EXPECT_EQ(std::string(inst.ErrorVariable()),
            "Unable to reindex database file: codes.DBF [Unable to open index file.]");
  EXPECT_EQ(inst.root.ReadFile("server/data/codes.mdx"), cut);
}

// revcode with REV_CODE C4 and REV_CHGS N12.4, tag BY_CODE.
void CreateRevcode(Installation& inst, const std::vector<std::pair<std::string, double>>& rows,
                   int deleted_row = -1) {
  EngineScope e(inst.recording);
  Table* t =
      d4create(e.engine, inst.win(inst.data()) + "revcode.dbf",
               {{"REV_CODE", 'C', 4, 0}, {"REV_DESC", 'C', 20, 0}, {"REV_CHGS", 'N', 12, 4}});
  ASSERT_NE(t, nullptr) << e.Error();
  int i = 0;
  for (const auto& [code, charge] : rows) {
    ASSERT_EQ(d4appendBlank(t), 0) << e.Error();
    ASSERT_EQ(f4assign(d4field(t, "REV_CODE"), code), 0);
    ASSERT_EQ(f4assignDouble(d4field(t, "REV_CHGS"), charge), 0);
    if (i++ == deleted_row) {
      ASSERT_EQ(d4delete(t), 0);
    }
  }
  Index* index = i4create(t, "", {{"BY_CODE", "REV_CODE", "", false, false}});
  ASSERT_NE(index, nullptr) << e.Error();
  i4close(index);
  ASSERT_EQ(d4close(t), 0) << e.Error();
}

// Code to charge, in record order.
std::vector<std::pair<std::string, double>> Charges(Installation& inst) {
  EngineScope e(inst.recording);
  std::vector<std::pair<std::string, double>> out;
  Table* t = d4open(e.engine, inst.win(inst.data()) + "revcode.dbf");
  EXPECT_NE(t, nullptr) << e.Error();
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) {
    out.emplace_back(f4str(d4field(t, "REV_CODE")), f4double2(d4field(t, "REV_CHGS")));
  }
  d4close(t);
  return out;
}

void SetAllCharges(Installation& inst, double value) {
  EngineScope e(inst.recording);
  Table* t = d4open(e.engine, inst.win(inst.data()) + "revcode.dbf");
  ASSERT_NE(t, nullptr);
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) f4assignDouble(d4field(t, "REV_CHGS"), value);
  d4close(t);
}

TEST(RevenueCodeEntries, BackupThenRestore) {
  Installation inst{testing::kDataBelowServer};
  CreateRevcode(
      inst,
      {{"0450", 125.5}, {"0300", 1200}, {"0100", -3.25}, {"0200", 0}, {"0500", 77}, {"12", 0.0001}},
      /*deleted_row=*/4);
  ASSERT_EQ(inst.Run(host::BackupRevenueCodeChargeDataRules()), 0) << inst.state.ErrorText;
  EXPECT_EQ(inst.root.ReadFile("install/private/revupdmp.txt"),
            "0100|-3.25\r\n0300|1200\r\n0450|125.5\r\n12|0.0001\r\n");

  SetAllCharges(inst, 9);
  // A line for a code that has two records' worth of history: the later wins.
  inst.root.WriteFile("install/private/revupdmp.txt",
                      inst.root.ReadFile("install/private/revupdmp.txt") + "0300|1250.75\r\n");
  ASSERT_EQ(inst.Run(host::RestoreRevenueCodeChargeDataRules()), 0) << inst.state.ErrorText;
  EXPECT_EQ(Charges(inst), (std::vector<std::pair<std::string, double>>{{"0450", 125.5},
                                                                        {"0300", 1250.75},
                                                                        {"0100", -3.25},
                                                                        {"0200", 9},
                                                                        {"0500", 9},
                                                                        {"12  ", 9}}));
}

TEST(RevenueCodeEntries, MissingTable) {
  Installation inst{testing::kDataBelowServer};
  EXPECT_EQ(inst.Run(host::BackupRevenueCodeChargeDataRules()), -1);
  EXPECT_EQ(std::string(inst.ErrorVariable()),
            "Error backing up Revenue Code charge data [Unable to open Revenue Codes reference "
            "file.]");
  inst.root.WriteFile("install/private/revupdmp.txt", "0100|5\r\n");
  EXPECT_EQ(inst.Run(host::RestoreRevenueCodeChargeDataRules()), -1);
  EXPECT_EQ(std::string(inst.ErrorVariable()),
            "Error restoring Revenue Code charge data [Unable to open Revenue Codes reference "
            "file.]");
}

}  // namespace
}  // namespace tabmend::maint
