// The provider identifier conversions as their updates run them: over the
// data directory and the claim archive folders, from the backups into the
// working copies, and put back when the run fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "conversion_folders.h"
#include "convert/provider_ids.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "replace/engine_table_ops.h"
#include "replace/multi_folder_update.h"
#include "support/fault_sweep.h"

namespace tabmend::convert {
namespace {

using testing::History;
using testing::Claim;
using testing::IdRecord;
using testing::Line;
using testing::Record;
using Values = std::map<std::string, std::string>;

// Walks the catalogue for the row with this number. A missing number is recorded as a test
// failure, but a reference must still be returned, so the first row stands in and the calling test
// goes on with the wrong update.
const engine::CatalogueRow& Row(int number) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number == number) return row;
  }
  ADD_FAILURE() << "no update " << number;
  return engine::Catalogue().front();
}

// "claim type seqb seqc id[ qualifier]" of one identifier record.
std::string IdText(const std::string& claim, const std::string& type, const std::string& seqb,
                   const std::string& seqc, const std::string& id, const std::string& qualifier) {
  std::string out = claim + " " + type + " " + seqb + " " + seqc + " " + id;
  // The qualifier is added only when there is one, so a record without it ends at the identifier,
  // as in "2147483648 OPRC 0 1 OP1", with no trailing blank to upset the comparisons.
  if (!qualifier.empty()) out += " " + qualifier;
  return out;
}

// The live identifier records of a table as Perl's XBase reads them
// (read_records.pl), which shares no code with our engine.
std::vector<std::string> PerlIds(const std::string& native_dbf) {
  // Standard error is folded into the output, so a complaint from Perl ends up in the failure
  // message instead of being lost.
  const std::string command = "perl '" + std::string(TABMEND_SOURCE_DIR) +
                              "/tests/convert/read_records.pl' '" + native_dbf +
                              "' ID_CLAIM ID_TYPE ID_SEQB ID_SEQC ID_ID ID_IDTP 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
  // The pipe is released from its owner before closing, because the exit status is needed here and
  // the owner would otherwise close it a second time. A pipe that never opened is caught first and
  // counts as a failure too.
  if (!pipe || pclose(pipe.release()) != 0) {
    ADD_FAILURE() << "read_records.pl: " << text.substr(0, 2000);
    return {};
  }
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> v;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) v.push_back(cell);
    // Reading cells with getline yields nothing after a final tab, so a record with an empty
    // qualifier gives five cells. Padding to six keeps v[5] valid and empty.
    v.resize(6);
    out.push_back(IdText(v[0], v[1], v[2], v[3], v[4], v[5]));
  }
  return out;
}

// An installation whose claim tables stand as before the identifier
// updates, in the data directory and in one archive folder of each root;
// "arch1500\2002\" already has the new structures.
class IdsInstallation {
 public:
  // The flags choose which claim tables are written. Every write is joined into ok, so the first
  // failure skips the remaining ones and the test sees it by checking ok before it runs anything.
  IdsInstallation(bool institutional = true, bool professional = true) {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // opening is only recorded here and construction continues.
    EXPECT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    for (const char* dir : {"server/update/clone/updt0040", "server/update/clone/updt0041",
                            "data/archub92/2001", "data/arch1500/2001", "data/arch1500/2002"}) {
      in.root.MakeDir(dir);
    }
    const std::string clone = in.state.dirs.ServerDir + "update\\clone\\";
    // The clone tables carry structure and tags but no records. The professional ones are all
    // taken as update 117 leaves them, although the live tables below start from before 115, 116
    // or 117.
    ok = Write(clone + "updt0040\\", History().After("bcclaim", 107), {}) &&
         Write(clone + "updt0040\\", History().After("bcrecid", 107), {}) &&
         Write(clone + "updt0041\\", History().After("bsclaim", 117), {}) &&
         Write(clone + "updt0041\\", History().After("bslines", 117), {}) &&
         Write(clone + "updt0041\\", History().After("bslinesa", 117), {}) &&
         Write(clone + "updt0041\\", History().After("bsrecid", 117), {});
    const std::string data = in.state.dirs.DataDir;
    const Values all_three = {{"C_OPERPLN", "Oper"}, {"C_OPERPHYS", "OP1"}, {"C_OTHER1LN", "One"},
                              {"C_OTHER1", "O11"}, {"C_OTHER2LN", "Two"}, {"C_OTHER2", "O21"}};
    // With no operating provider the other providers are expected to move up one place: O11
    // becomes the operating identifier and O21 the other one. With all three present, OP1 and O11
    // keep their places and O21 gets no identifier record.
    const Values no_operating = {{"C_ATTEND", "AT1"}, {"C_ATTENDQ", "1G"}, {"C_ATTENDID", "123456789"},
                                 {"C_ATTENDTP", "S"}, {"C_OTHER1LN", "One"}, {"C_OTHER1FN", "Una"},
                                 {"C_OTHER1", "O11"}, {"C_OTHER2LN", "Two"}, {"C_OTHER2", "O21"}};
    for (const std::string& folder : {data, data + "archub92\\2001\\"}) {
      if (!institutional) break;
      // Both live claim numbers are above 2147483647, the largest signed 32-bit value, so a
      // conversion that squeezed them into such an integer would show wrong numbers. Claim 5 is
      // marked deleted. The STALE record has a type the conversion writes itself and must vanish,
      // while KEEP has another type and must survive.
      ok = ok &&
           Write(folder, History().Before("bcclaim", 107),
                 {Claim("9999999999", no_operating), Claim("2147483648", all_three),
                  Claim("5", no_operating, true)}) &&
           Write(folder, History().Before("bcrecid", 107),
                 {IdRecord("9999999999", "ATTC", "STALE"), IdRecord("9999999999", "MSCP", "KEEP")});
    }
    if (!professional) return;
    for (const std::string& folder : {data, data + "arch1500\\2001\\"}) {
      // Each table starts in the structure it had before the update that converts it. The two
      // lines share a claim but have different line numbers, so a mix-up of lines would show in
      // the third column of the identifier rows.
      ok = ok &&
           Write(folder, History().Before("bsclaim", 115),
                 {Claim("4000000000", {{"C_REFTAXID", "987654321"}, {"C_REFTAXTP", "E"},
                                       {"C_REFUPIN", "R12345"}, {"C_FACID", "F1"}})}) &&
           Write(folder, History().Before("bslines", 116),
                 {Line("4000000000", 1, {{"L_PURSVCID", "P1"}, {"L_PURSVCTP", "1C"}})}) &&
           Write(folder, History().Before("bslinesa", 117),
                 {Line("4000000000", 1, {{"LA_SUPR", "A12345"}, {"LA_SUPRUPN", "123456789"}}),
                  Line("4000000000", 2, {{"LA_FACTXID", "11"}, {"LA_FACTXTP", "S"}})}) &&
           Write(folder, History().Before("bsrecid", 115), {IdRecord("4000000000", "REFC", "STALE")});
    }
    const std::string converted = data + "arch1500\\2002\\";
    // The DONE record would be lost or changed if an update treated this folder as unconverted.
    ok = ok && Write(converted, History().After("bsclaim", 117), {Claim("7", {})}) &&
         Write(converted, History().After("bslines", 117), {Line("7", 1, {})}) &&
         Write(converted, History().After("bslinesa", 117), {Line("7", 1, {})}) &&
         Write(converted, History().After("bsrecid", 117), {IdRecord("7", "REFC", "DONE")});
  }
  // The body runs before the members are destroyed, so the engine is shut down while the
  // installation it was opened for still exists.
  ~IdsInstallation() { xbase::code4initUndo(engine); }

  // The updates `numbers` as one run; the update's message in ErrorText on failure.
  bool Run(std::initializer_list<int> numbers) {
    // Declared ahead of the entries built from it, so it outlives them through the whole run.
    replace::UpdateContext context{in.call, in.prepared, replace::EngineTableOps(in.call)};
    std::vector<engine::UpdateEntry> entries;
    for (int n : numbers) entries.push_back(engine::UpdateFor(Row(n), context));
    engine::AppliedFlags applied;
    // The first number is also passed on its own, so the list must not be empty.
    return engine::RunUpdates(*numbers.begin(), entries, applied, in.state.ErrorText);
  }

  // The identifier records of a data folder's table, as "claim type seqb seqc id qualifier".
  std::vector<std::string> Ids(const std::string& folder, const std::string& table) {
    std::vector<std::string> out;
    // Each column is fetched with at(), so a table lacking one of the identifier fields throws
    // instead of comparing as blank.
    for (const Values& r : testing::ReadTable(engine, in.state.dirs.DataDir + folder + table)) {
      out.push_back(IdText(r.at("ID_CLAIM"), r.at("ID_TYPE"), r.at("ID_SEQB"), r.at("ID_SEQC"),
                           r.at("ID_ID"), r.at("ID_IDTP")));
    }
    // The same records as an independent reader sees them.
    std::string relative = folder + table + ".dbf";
    // The engine takes backslash paths, while Perl opens the file by its native name.
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    // Probed once per process. Where Perl or its XBase module is absent the second reading is
    // skipped, and the rows rest on the engine's own reading alone.
    static const bool have_perl = std::system("perl -MXBase -e 1 >/dev/null 2>&1") == 0;
    if (have_perl) {
      EXPECT_EQ(PerlIds(in.At("data/" + relative)), out) << relative;
    }
    return out;
  }
  std::vector<Values> Read(const std::string& folder, const std::string& table) {
    return testing::ReadTable(engine, in.state.dirs.DataDir + folder + table);
  }

  testing::Installation in;
  xbase::Engine* engine = nullptr;
  bool ok = false;

 private:
  // The table name is appended directly, so the folder must end in a backslash.
  bool Write(const std::string& folder, const tools::TableShape& shape, const std::vector<Record>& records) {
    return testing::MakeTable(engine, folder + shape.name, shape.fields, shape.tags, records);
  }
};

TEST(PhysicianIdsUpdate, ConvertsEveryFolderAndASecondRunChangesNothing) {
  IdsInstallation f;
  ASSERT_TRUE(f.ok);
  ASSERT_TRUE(f.Run({107})) << f.in.state.ErrorText;
  for (const std::string folder : {"", "archub92\\2001\\"}) {
    SCOPED_TRACE(folder);
    // KEEP stays in front as the older record and the new ones follow by claim number, although
    // claim 9999999999 was written first. The attending provider's tax number comes first with its
    // type S turned into 34, then AT1 with its qualifier 1G.
    EXPECT_EQ(f.Ids(folder, "bcrecid"), (std::vector<std::string>{
        "9999999999 MSCP 0 1 KEEP",
        "2147483648 OPRC 0 1 OP1", "2147483648 OTHC 0 1 O11",
        "9999999999 ATTC 0 1 123456789 34", "9999999999 ATTC 0 2 AT1 1G",
        "9999999999 OPRC 0 1 O11", "9999999999 OTHC 0 1 O21",
    }));
    const std::vector<Values> claims = f.Read(folder, "bcclaim");
    ASSERT_EQ(claims.size(), 2u);  // the deleted claim stays behind in the copy
    // The converted structure no longer has the field at all, which is stricter than finding it
    // blank.
    EXPECT_EQ(claims[0].count("C_ATTEND"), 0u);
    EXPECT_EQ(claims[0].at("C_OPERPLN"), "One");
    EXPECT_EQ(claims[0].at("C_OPERPFN"), "Una");
    EXPECT_EQ(claims[0].at("C_OTHER1LN"), "Two");
    EXPECT_EQ(claims[1].at("C_OPERPLN"), "Oper");
    EXPECT_EQ(claims[1].at("C_OTHER1LN"), "One");
    // Through the tag the records sort by claim, then type, then sequence. KEEP is the first
    // record in the table but comes fifth here, so an index left out of step with the records
    // would be noticed.
    EXPECT_EQ(testing::InTagOrder(f.engine, f.in.state.dirs.DataDir + folder + "bcrecid", "BY_TYPE", "ID_ID"),
              (std::vector<std::string>{"OP1", "O11", "123456789", "AT1", "KEEP", "O11", "O21"}));
  }
  // Taken after the first run, so the second is measured against converted tables rather than the
  // starting ones.
  const testing::FileSnapshot once = f.in.Snapshot("data");
  ASSERT_TRUE(f.Run({107})) << f.in.state.ErrorText;
  EXPECT_EQ(testing::Differences(f.in.Snapshot("data"), once), std::vector<std::string>{});
}

TEST(ProfessionalIdsUpdates, ThreeUpdatesFillOneIdentifierTable) {
  IdsInstallation f;
  ASSERT_TRUE(f.ok);
  const testing::FileSnapshot converted = f.in.Snapshot("data/arch1500/2002");
  ASSERT_TRUE(f.Run({115, 116, 117})) << f.in.state.ErrorText;
  for (const std::string folder : {"", "arch1500\\2001\\"}) {
    SCOPED_TRACE(folder);
    // The rows follow the source tables: claim, lines, then bslinesa. Each update must therefore
    // leave the earlier ones' records in place. Claim-level rows have 0 in the third column and
    // line-level rows the line number. Tax type E becomes 24 and S becomes 34.
    EXPECT_EQ(f.Ids(folder, "bsrecid"), (std::vector<std::string>{
        "4000000000 REFC 0 1 987654321 24", "4000000000 REFC 0 2 R12345",
        "4000000000 FACC 0 1 F1",
        "4000000000 PSSL 1 1 P1 1C",
        "4000000000 SUPL 1 1 A12345 1G", "4000000000 SUPL 1 2 123456789",
        "4000000000 FACL 2 1 11 34",
    }));
  }
  EXPECT_EQ(testing::Differences(f.in.Snapshot("data/arch1500/2002"), converted),
            std::vector<std::string>{});
}

// Every file operation of the conversion fails in turn, inside the update
// that runs it: the run fails with the update's message and the rollback
// leaves every folder of the data directory as it was; a fault the engine
// comes through gives the clean run's tables.
TEST(PhysicianIdsUpdate, AFailedConversionPutsEveryFolderBack) {
  using testing::Op;
  // Filled by the fault-free run and kept outside the lambda, so that later runs which succeed
  // despite a fault can be compared with it.
  testing::FileSnapshot clean;
  const int failures = testing::SweepFaults(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kFlush, Op::kTruncate, Op::kSize},
      [&](testing::FaultRun& run) {
        // Every run builds its own installation, so the damage of one fault cannot reach the next.
        // The professional tables are left out because this update replaces only bcclaim and
        // bcrecid.
        IdsInstallation f(true, false);
        // Inside the lambda a failed ASSERT ends this one run, not the whole test.
        ASSERT_TRUE(f.ok);
        const testing::FileSnapshot before = f.in.Snapshot("data");
        replace::UpdateContext context{f.in.call, f.in.prepared, replace::EngineTableOps(f.in.call)};
        const engine::CatalogueRow& row = Row(107);
        replace::MultiFolderUpdate update;
        // Everything but the conversion step comes from the catalogue row. The step is wrapped so
        // that Arm and Finish enclose just the call of ConvertPhysicianIds.
        update.replacement = {row.number, {"bcclaim", "bcrecid"}, row.memo, row.test, row.clone, row.locate,
                              [&](replace::UpdateContext& c, const std::string& from, const std::string& to) {
                                // The data directory's conversion is swept; the
                                // data directory is untouched until it is done.
                                const bool swept = to == c.call.state.dirs.UpdateDir;
                                if (swept) run.Arm(f.in.os, before);
                                const bool converted = ConvertPhysicianIds(c.call, from, to);
                                if (swept) run.Finish(converted, converted ? "" : "conversion failed", before);
                                return converted;
                              }};
        update.marker = std::string(row.marker);
        // Both callbacks work on the same update object, so the restore acts on whatever the run
        // recorded there. They hold it and the context by reference, and both must live until
        // RunUpdates returns.
        const engine::UpdateEntry entries[] = {
            {107, [&](bool& applied) { return replace::RunMultiFolderUpdate(context, update, applied); },
             [&] { replace::RestoreMultiFolderUpdate(context, update); }}};
        engine::AppliedFlags applied;
        const bool ok = engine::RunUpdates(107, entries, applied, f.in.state.ErrorText);
        const testing::FileSnapshot after = f.in.Snapshot("data");
        if (run.clean()) {
          ASSERT_TRUE(ok) << f.in.state.ErrorText;
          clean = after;
        } else if (ok) {
          EXPECT_EQ(testing::Differences(after, clean), std::vector<std::string>{}) << run.where();
        } else {
          EXPECT_EQ(f.in.state.ErrorText, "Update0107- Unable to translate special field values.")
              << run.where();
          EXPECT_EQ(testing::Differences(after, before), std::vector<std::string>{}) << run.where();
        }
      });
  // Without at least one failing run the rollback checks above would never have been reached and
  // the test would pass without proving anything.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
