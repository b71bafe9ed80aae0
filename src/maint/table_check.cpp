/*
 * Takes one table through header, open, records and index tags, and collects findings rather than
 * stopping at the first damaged record. The header is judged before the engine opens the table, so
 * a table that does not open still gets its header finding. One pass over the records reads the
 * memos and gathers the keys that each tag should hold; CheckTag then compares those lists with
 * the index. The engine's error code is cleared after a failure so that it does not carry over
 * into the next step.
 */
#include "maint/table_check.h"

#include "maint/tag_check.h"
#include "xbase/index_calls.h"
#include "xbase/table/header_repair.h"
#include "xbase/table_calls.h"

namespace tabmend::maint {

namespace {

std::string Number(std::uint64_t n) { return std::to_string(n); }

// The table's name without its extension.
std::string Stem(const std::string& table) {
  // Cuts at the last dot, so "A.B.dbf" gives "A.B"; a name without a dot comes back whole.
  const std::size_t dot = table.find_last_of('.');
  return dot == std::string::npos ? table : table.substr(0, dot);
}

// What the steps of one table's check share. It owns nothing: `checked` points into check->tables,
// so no table may be appended there while a scope is in use, since growth could move the elements.
struct TableScope {
  context::Call& call;
  const std::string& folder;
  const std::string& table;
  TableSource source;
  InstallationCheck* check;
  CheckedTable* checked;

  void Report(ProblemKind kind, std::string detail) const {
    check->problems.push_back(MakeProblem(kind, source, folder, table, std::move(detail)));
  }
};

// The kinds of disagreement that reindex mends, told from its plan.
void CheckHeader(const TableScope& s) {
  xbase::HeaderRepairPlan plan;
  if (!xbase::PlanTableHeaderRepair(s.call.os, s.folder + s.table, &plan)) return;  // the open reports it
  if (plan.early) {
    if (!plan.early_answer) {
      s.Report(ProblemKind::kHeaderBeyondRepair,
               plan.record_length == 0 && plan.size > 12
                   ? "the header gives a record length of 0"
                   : "the header cannot be read or counts 2^31 records or more");
    }
    return;  // sound, or too short to be a table (the open reports that)
  }
  const std::string sizes = "the file is " + Number(static_cast<std::uint64_t>(plan.size)) +
                            " bytes, its header gives " +
                            Number(static_cast<std::uint64_t>(plan.expected));
  if (plan.read_failed) {
    s.Report(ProblemKind::kUnreadable, "a byte needed to judge its size cannot be read");
  } else if (plan.count_invalid) {
    s.Report(ProblemKind::kHeaderBeyondRepair, sizes);
  } else if (plan.write_count && plan.new_count != plan.header_records) {
    s.Report(ProblemKind::kHeader, "the header counts " + Number(plan.header_records) +
                                       " records, the file holds " + Number(plan.new_count) +
                                       (plan.append_end ? " and lacks its end-of-file byte" : ""));
  } else if (plan.write_count) {
    // The branch above took the differing counts, so here the count is right and only the end byte
    // is missing. A note, unlike a problem, leaves sound() true.
    s.checked->notes.push_back("ends without the end-of-file byte, which does no harm");
  } else if (plan.cut) {
    // A file of 1050 bytes whose header gives 1000 is reported with 50 stray bytes.
    s.Report(ProblemKind::kHeader,
             Number(static_cast<std::uint64_t>(plan.size - plan.expected)) +
                 " stray bytes follow the last record (" + sizes + ")");
  } else {
    s.Report(ProblemKind::kHeaderBeyondRepair, sizes);
  }
}

// Closes on every way out of CheckTable, the index before the table it was opened on, and clears
// the error code for the next table. Handles still null are skipped.
struct OpenTable {
  xbase::Engine* engine;
  xbase::Table* table = nullptr;
  xbase::Index* index = nullptr;
  ~OpenTable() {
    if (index != nullptr) xbase::i4close(index);
    if (table != nullptr) xbase::d4close(table);
    xbase::code4errorCode(engine, 0);
  }
};

// Must be called before the error code is set back to 0, since the text is looked up from that
// code.
std::string EngineText(xbase::Engine* engine) {
  return xbase::error4text(engine, engine->error_code);
}

// Every record and memo; the keys of every tag on the way.
void CheckRecords(const TableScope& s, xbase::Table& table, xbase::MdxIndex* mdx,
                  std::vector<TagEntries>* keys) {
  xbase::Engine* engine = &table.engine();
  std::vector<xbase::Field*> memos;
  for (std::size_t i = 0; i < table.FieldCount(); ++i) {
    if (table.FieldAt(i)->desc().type == 'M') memos.push_back(table.FieldAt(i));
  }
  s.checked->memo_fields = static_cast<int>(memos.size());
  std::uint32_t bad_records = 0, bad_memos = 0;
  std::string first_record, first_memo;
  std::string key, text;
  const std::uint32_t count = table.RecordCount();
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (table.Go(r) != xbase::r4success) {
      if (bad_records++ == 0) first_record = "record " + Number(r) + " cannot be read: " + EngineText(engine);
      xbase::code4errorCode(engine, 0);
      // A record that cannot be read is skipped whole: its memos are not tried and it adds no key
      // to any tag's list.
      continue;
    }
    const std::string& record = table.Record();
    if (record[0] != xbase::kActive && record[0] != xbase::kDeleted) {
      // A damaged flag does not end the record's check; its memos and keys are still taken.
      if (bad_records++ == 0) first_record = "record " + Number(r) + " has a damaged deletion flag";
    }
    for (xbase::Field* f : memos) {
      if (table.ReadMemo(*f, &text) != xbase::r4success) {
        // Counts memo fields, not records: one record with two unreadable memos adds 2.
        if (bad_memos++ == 0) {
          first_memo = "the memo of record " + Number(r) + ", field " + f->desc().name +
                       ", cannot be read: " + EngineText(engine);
        }
        xbase::code4errorCode(engine, 0);
      }
    }
    if (mdx == nullptr) continue;
    for (std::size_t t = 0; t < mdx->tag_count(); ++t) {
      // Deleted records are asked for their keys too. Where KeyOf answers false, the tag is
      // expected to hold no entry for this record.
      if (mdx->tag(t)->KeyOf(record, r, &key)) (*keys)[t].emplace_back(key, r);
    }
  }
  // Only the first failure is worded in full; with 3 bad records the text ends in " (and 2 more)".
  auto more = [](std::uint32_t n) { return n > 1 ? " (and " + Number(n - 1) + " more)" : std::string(); };
  if (bad_records > 0) s.Report(ProblemKind::kRecord, first_record + more(bad_records));
  if (bad_memos > 0) s.Report(ProblemKind::kMemo, first_memo + more(bad_memos));
}

}  // namespace

void CheckTable(context::Call& call, const std::string& folder, const std::string& table_file,
                TableSource source, bool index_required, InstallationCheck* check) {
  // Listed before anything can fail, so a table that does not open still appears, with `opened`
  // false.
  check->tables.push_back({folder, table_file, source, false, 0, 0, {}, {}});
  const TableScope s{call, folder, table_file, source, check, &check->tables.back()};
  CheckHeader(s);

  OpenTable open{call.state.EngineHandle};
  open.table = xbase::d4open(open.engine, folder + table_file);
  if (open.table == nullptr) {
    s.Report(ProblemKind::kUnreadable, "the table does not open: " + EngineText(open.engine));
    return;
  }
  s.checked->opened = true;
  s.checked->records = open.table->RecordCount();

  const std::string mdx_path = folder + Stem(table_file) + ".mdx";
  xbase::MdxIndex* mdx = nullptr;
  if (call.os.IsFile(mdx_path)) {
    open.index = xbase::i4open(open.table, mdx_path);
    if (open.index == nullptr) {
      s.Report(ProblemKind::kIndex, "the index " + Stem(table_file) + ".mdx does not open: " +
                                        EngineText(open.engine));
      // Only the index part ends here: `mdx` stays null, and the records and memos are still read.
      xbase::code4errorCode(open.engine, 0);
    } else {
      mdx = xbase::i4file(open.index);
    }
  } else if (index_required || open.table->ProductionIndexFlag()) {
    s.Report(ProblemKind::kMissingIndex, "its index " + Stem(table_file) + ".mdx is missing");
  }

  // CheckRecords fills these lists by tag position, so there must be exactly one for each tag.
  std::vector<TagEntries> keys(mdx == nullptr ? 0 : mdx->tag_count());
  CheckRecords(s, *open.table, mdx, &keys);
  if (mdx == nullptr) return;
  for (std::size_t t = 0; t < mdx->tag_count(); ++t) {
    s.checked->tags.push_back(mdx->tag(t)->name());
    for (std::string& wrong : CheckTag(*mdx->tag(t), std::move(keys[t]))) {
      s.Report(ProblemKind::kIndex, std::move(wrong));
    }
  }
}

}  // namespace tabmend::maint
