// The table and index engine calls against the real file API of the build:
// the Win32 calls under Windows or Wine (share modes, byte-range locks,
// case-blind names, backslashes), the POSIX seam natively. Both builds run
// the same checks and must give the same answers.
//
//   engine_check WORK_FOLDER GROUP...
//
// WORK_FOLDER is an existing, empty folder in the build's own path form.
// Prints one line per check; exits non-zero naming every failed check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;
using namespace tabmend::xbase;

#ifdef _WIN32
// SharingGroup branches on this: where it is true the refused writes and the refused exclusive
// open are really attempted, where it is false each of them prints a skip line and is not counted
// as failed.
constexpr bool kShareModes = true;
// The argument must not be empty, because back() of an empty string is undefined. main turns an
// empty first argument away before calling this.
std::string FolderFromArgument(std::string arg) { return arg.back() == '\\' ? arg : arg + "\\"; }
#else
constexpr bool kShareModes = false;
// The POSIX seam takes the same Windows-style paths as the Win32 one.
std::string FolderFromArgument(std::string arg) {
  // The slashes are turned before the last character is tested, so that "/tmp/w/" becomes
  // "\tmp\w\" and does not get a second backslash.
  std::replace(arg.begin(), arg.end(), '/', '\\');
  return arg.back() == '\\' ? arg : arg + "\\";
}
#endif

// Set by main before each group starts, and already in place for the check on the work folder.
// Check puts it in front of every name, so checks in different groups may share a name.
std::string current_group;
// Grows over all groups of a run. main derives the exit code from it, so a failure in an early
// group still counts when the later groups pass.
std::vector<std::string> failed;

// Hands `ok` back so that a caller can leave or skip the steps that depend on it. The detail is
// printed on passing lines too, which is why callers can pass the engine's error text without a
// condition.
bool Check(bool ok, const std::string& name, const std::string& detail = "") {
  std::printf("%s %s/%s%s%s\n", ok ? "ok  " : "FAIL", current_group.c_str(), name.c_str(),
              detail.empty() ? "" : ": ", detail.c_str());
  if (!ok) failed.push_back(current_group + "/" + name);
  return ok;
}

// An engine instance set up as the library's entries set theirs up.
class Engine4 {
 public:
  // Auto-open is switched off here, so each group that wants an index on a reopened table calls
  // i4open itself. The default mode 1 is the one SharingGroup describes as letting others read but
  // not write; groups with shared writers pass 0, the exclusive opener 2.
  explicit Engine4(int access_mode = 1) : engine_(code4initP(platform::SystemOs())) {
    code4autoOpen(engine_, 0);
    code4accessMode(engine_, access_mode);
    code4optimizeWrite(engine_, -1);
  }
  // Groups return early without closing their tables and rely on this to release the files. Table,
  // Index and Field pointers taken from the engine must not be used once the enclosing block has
  // ended.
  ~Engine4() { code4initUndo(engine_); }
  // A copy would hold the same engine pointer, and code4initUndo would then run twice on it.
  Engine4(const Engine4&) = delete;
  Engine4& operator=(const Engine4&) = delete;

  Engine* get() const { return engine_; }
  // The current error's text; clears it.
  std::string Error() const {
    // The text is fetched before the code is reset, since it is looked up by that code. A caller
    // that also wants the number has to read error_code before calling this, as DamagedGroup does.
    std::string text = error4text(engine_, engine_->error_code);
    code4errorCode(engine_, 0);
    return text;
  }

 private:
  Engine* engine_;
};

std::string ReadBytes(const std::string& path) {
  // Opened with full sharing because SharingGroup reads the files while an engine still has them
  // open. Each failure returns an empty string, the same as an empty file gives, so callers
  // compare the content or size with something known.
  auto f = platform::SystemOs().OpenFile(path, platform::OpenMode::kRead, platform::Share::kAll,
                                         nullptr);
  std::uint64_t size = 0;
  if (!f || !f->Size(&size)) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!f->ReadAt(0, bytes.data(), bytes.size(), &got)) return {};
  // ReadAt may deliver fewer bytes than the size asked for; without the cut the string would end
  // in zero bytes that were never in the file.
  bytes.resize(got);
  return bytes;
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
  // kCreate is used for altered copies that DamagedGroup writes under names of their own, never
  // over a file an engine has open at that moment.
  auto f = platform::SystemOs().OpenFile(path, platform::OpenMode::kCreate,
                                         platform::Share::kExclusive, nullptr);
  return f && f->WriteAt(0, bytes.data(), bytes.size());
}

// Text whose every position differs from its neighbours', so that a memo
// read from the wrong block or offset does not compare equal by chance.
std::string Pattern(std::size_t n, unsigned seed) {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-\r\n";
  // The result depends on n and seed alone, so an expected memo is generated again when needed
  // instead of being kept. A shorter text is a prefix of a longer one with the same seed:
  // Pattern(512, 3) is the start of Pattern(513, 3). With n of 0 it is empty.
  std::string out(n, ' ');
  // Unsigned arithmetic wraps modulo 2^32, which is well defined. Seed 0 starts at x = 1, and the
  // first step gives 1664525 + 1013904223 = 1015568748.
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    // The upper half of x is used because the low bits of such a generator repeat after short
    // periods. For seed 0 the first value is 1015568748 >> 16 = 15496, and 15496 % 70 = 26 picks
    // 'A'.
    c = kAlphabet[(x >> 16) % kAlphabet.size()];
  }
  return out;
}

// A value for the report: control characters escaped, long texts cut.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
    // Without the cast a byte from 128 up would be negative where char is signed, and %02X would
    // print it with leading FFFFFF and overrun the four characters wanted.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 32 && c < 127) {
      out += s[i];
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // The limit counts source bytes, not printed ones. A text of 40 bytes is shown whole; one of 41
  // shows 40 and ends in "...' (41 bytes)".
  out += s.size() <= 40 ? "'" : "...' (" + std::to_string(s.size()) + " bytes)";
  return out;
}

// --- Tables ------------------------------------------------------------------

const std::vector<FieldSpec> kEveryType = {
    {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"COUNT", 'N', 5, 0}, {"RATE", 'F', 8, 3},
    {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0},  {"NOTES", 'M', 10, 0},
};

// One record as it is assigned, together with the text expected back. The record's position in
// kRows matters as well: it is the seed of its memo.
struct Row {
  const char* name;
  double amount;
  long count;
  double rate;
  const char* born;
  const char* active;
  // Only the length is kept here; the content is Pattern(memo_size, index of the row).
  std::size_t memo_size;
  // What f4str answers for each field but the memo, in field order.
  std::vector<std::string> stored;
};

// The rows sit on the edges of the field widths: an empty name and date, a name of exactly 20
// characters, 9999999.99 filling N(10,2), 99999 filling N(5,0) and 9999.999 filling F(8,3). Text
// is stored left-aligned and numbers right-aligned, both filled with blanks.
const std::vector<Row> kRows = {
    {"Ada", 125.5, 42, 1.25, "20240229", "T", 0,
     {"Ada                 ", "    125.50", "   42", "   1.250", "20240229", "T"}},
    {"", -3.25, -7, -0.5, "", "F", 1,
     {"                    ", "     -3.25", "   -7", "  -0.500", "        ", "F"}},
    {"exactly twenty chars", 0.0, 0, 0.0, "19000101", "T", 512,
     {"exactly twenty chars", "      0.00", "    0", "   0.000", "19000101", "T"}},
    {"O'Brien & Sons, Inc.", 9999999.99, 99999, 9999.999, "20991231", "F", 513,
     {"O'Brien & Sons, Inc.", "9999999.99", "99999", "9999.999", "20991231", "F"}},
    {"last", 0.01, 1, 0.001, "20000101", "T", 100000,
     {"last                ", "      0.01", "    1", "   0.001", "20000101", "T"}},
};

// Compares every record with `rows`, the memo of record i being
// Pattern(memo_sizes[i], i).
void CheckRows(Table* t, const std::vector<std::size_t>& memo_sizes, const std::string& when) {
  d4top(t);  // writes a record appended last
  Check(d4recCount(t) == static_cast<long>(kRows.size()), when + ": record count",
        std::to_string(d4recCount(t)));
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const std::string rec = when + ": record " + std::to_string(i + 1);
    // A record that cannot be reached is reported once, and its field checks are left out, as they
    // would read whatever record the table still stands on.
    if (!Check(d4go(t, static_cast<long>(i + 1)) == 0, rec + " reached")) continue;
    // `stored` has six entries while the table has seven fields, so the loop ends before NOTES,
    // which is compared by itself below. d4fieldJ counts from 1, hence f + 1.
    for (std::size_t f = 0; f < kRows[i].stored.size(); ++f) {
      const std::string got = f4str(d4fieldJ(t, static_cast<int>(f + 1)));
      Check(got == kRows[i].stored[f], rec + " " + kEveryType[f].name,
            Quoted(got) + " want " + Quoted(kRows[i].stored[f]));
    }
    Check(f4int(d4field(t, "COUNT")) == kRows[i].count, rec + " COUNT as integer");
    // An exact comparison is meant: the field's decimal text, such as "125.50", has to convert to
    // the same double as the literal in kRows.
    Check(f4double2(d4field(t, "AMOUNT")) == kRows[i].amount, rec + " AMOUNT as double");
    // The sizes come in as a parameter rather than from kRows because TableGroup calls this again
    // after giving the records each other's memo sizes. The seed stays the record's index in both
    // cases.
    const std::string want = Pattern(memo_sizes[i], static_cast<unsigned>(i));
    const std::string memo = f4memoStr(d4field(t, "NOTES"));
    Check(memo == want, rec + " memo of " + std::to_string(want.size()) + " bytes", Quoted(memo));
  }
}

// Works in stages, each with a fresh Engine4, so that what a later stage reads must have come
// through the files and not from the buffers of the instance that wrote it. A stage that cannot
// open its table ends the group, since the rest builds on it.
void TableGroup(const std::string& work) {
  const std::string dbf = work + "every.dbf";
  std::vector<std::size_t> sizes;
  for (const Row& r : kRows) sizes.push_back(r.memo_size);
  {
    Engine4 e;
    Table* t = d4create(e.get(), dbf, kEveryType);
    if (!Check(t != nullptr, "create", e.Error())) return;
    bool assigned = true;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      const Row& r = kRows[i];
      // The flag comes first in the chain, so after one failed call no further append or
      // assignment is made, and one check covers all the rows.
      assigned = assigned && d4appendBlank(t) == 0 && f4assign(d4field(t, "NAME"), r.name) == 0 &&
                 f4assignDouble(d4field(t, "AMOUNT"), r.amount) == 0 &&
                 f4assignInt(d4field(t, "COUNT"), r.count) == 0 &&
                 f4assignDouble(d4field(t, "RATE"), r.rate) == 0 &&
                 f4assign(d4field(t, "BORN"), r.born) == 0 &&
                 f4assign(d4field(t, "ACTIVE"), r.active) == 0 &&
                 f4memoAssign(d4field(t, "NOTES"), Pattern(r.memo_size, static_cast<unsigned>(i))) == 0;
    }
    Check(assigned, "append and assign", e.Error());
    CheckRows(t, sizes, "before closing");
    Check(d4close(t) == 0, "close", e.Error());
  }
  // 32-byte header, 32 per field, terminator; five records; end-of-file mark.
  const std::size_t record_length = 1 + 20 + 10 + 5 + 8 + 8 + 1 + 10;
  const std::string bytes = ReadBytes(dbf);
  // The leading 1 of the record length is the deletion mark before each record's fields. In
  // numbers: a record is 63 bytes, and the file 32 + 7 * 32 + 1 + 5 * 63 + 1 = 573.
  Check(bytes.size() == 32 + 32 * kEveryType.size() + 1 + kRows.size() * record_length + 1,
        ".dbf size", std::to_string(bytes.size()));
  // The cast is needed because a plain char holding 0x8B is negative where char is signed and
  // would never equal the positive constant.
  Check(!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x8B, ".dbf version byte");

  // Reopened by a new instance: the layout and every value as written. Then
  // each memo is replaced by one of another size, growing and shrinking.
  std::vector<std::size_t> swapped(sizes.rbegin(), sizes.rend());
  {
    Engine4 e;
    Table* t = d4open(e.get(), dbf);
    if (!Check(t != nullptr, "reopen", e.Error())) return;
    Check(d4numFields(t) == static_cast<int>(kEveryType.size()), "field count");
    for (std::size_t f = 0; f < kEveryType.size(); ++f) {
      Field* field = d4fieldJ(t, static_cast<int>(f + 1));
      const FieldSpec& s = kEveryType[f];
      // Date, logical and memo fields have a width set by their type. kEveryType states the same
      // widths, so for this table the expression agrees with s.length throughout.
      const int want_len = s.type == 'D' ? 8 : s.type == 'L' ? 1 : s.type == 'M' ? 10 : s.length;
      Check(f4name(field) == s.name && f4type(field) == s.type && f4len(field) == want_len &&
                f4decimals(field) == s.decimals,
            std::string("field ") + s.name + " described",
            f4name(field) + " " + std::string(1, f4type(field)) + " " + std::to_string(f4len(field)) +
                "," + std::to_string(f4decimals(field)));
    }
    CheckRows(t, sizes, "reopened");
    bool replaced = true;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      // `swapped` is the list of sizes reversed: record 1 goes from 0 to 100000 bytes, record 2
      // from 1 to 513, record 3 keeps 512, record 4 shrinks to 1 and record 5 becomes empty.
      replaced = replaced && d4go(t, static_cast<long>(i + 1)) == 0 &&
                 f4memoAssign(d4field(t, "NOTES"), Pattern(swapped[i], static_cast<unsigned>(i))) == 0;
    }
    Check(replaced, "memos replaced", e.Error());
    Check(d4close(t) == 0, "close after replacing memos", e.Error());
  }
  {
    Engine4 e;
    Table* t = d4open(e.get(), dbf);
    if (!Check(t != nullptr, "reopen after replacing memos", e.Error())) return;
    CheckRows(t, swapped, "memos replaced");
    Check(d4close(t) == 0, "last close", e.Error());
  }
  // Closed means no handle is left: Windows refuses to move or delete an
  // open file. code4initUndo closes what its tables still hold.
  platform::Os& os = platform::SystemOs();
  Check(os.Rename(dbf, work + "moved.dbf") && os.Rename(work + "every.dbt", work + "moved.dbt"),
        "closed table's files move");
  {
    // The table is not closed in this block. The engine's destructor at the closing brace has to
    // release both files, or the removal below fails under Windows.
    Engine4 e;
    Table* t = d4open(e.get(), work + "moved.dbf");
    // swapped[4] is 0, so the memo expected of record 5 is the empty text. The open itself shows
    // that the memo file is looked for beside the .dbf under its new name.
    Check(t != nullptr && d4go(t, 5) == 0 && f4memoStr(d4field(t, "NOTES")) == Pattern(swapped[4], 4),
          "moved table opens", e.Error());
  }
  Check(os.RemoveFile(work + "moved.dbf") && os.RemoveFile(work + "moved.dbt"),
        "table left open is closed by code4initUndo");
}

// --- Indexes -----------------------------------------------------------------

std::string ClaimKey(long claim) {
  char buffer[16];
  // Gives the text of STR(ID_CLAIM,10): 47 becomes eight blanks and "47". Because the number is
  // right-aligned, text order equals numeric order for the positive claims used here.
  std::snprintf(buffer, sizeof buffer, "%10ld", claim);
  return buffer;
}

std::string Seq3(long seq) {
  char buffer[16];
  // Matches STR(ID_SEQC,3), so 3 becomes two blanks and "3". The sequences IndexGroup creates
  // reach 40 at most, well inside three places.
  std::snprintf(buffer, sizeof buffer, "%3ld", seq);
  return buffer;
}

// The tags cover a plain text key, a compound one, a numeric field and a date field. kTagOrder has
// to describe the same tags: CheckWalks looks them up by name, and CheckSeeks takes its entries by
// position. The last flag makes a tag descending, as PathsGroup uses it.
const std::vector<TagDefinition> kClaimTags = {
    {"ID_CLAIM", "STR(ID_CLAIM,10)", "", false, false},
    {"BY_TYPE", "STR(ID_CLAIM,10)+ID_TYPE+STR(ID_SEQC,3)", "", false, false},
    {"ID_SEQC", "ID_SEQC", "", false, false},
    {"ID_DATE", "ID_DATE", "", false, false},
};

// What the table holds, record by record, to tell each tag's order.
struct ClaimRecord {
  // Element i of a model stands for record i + 1 of the table; both ExpectedOrder and the check
  // functions depend on that.
  long claim;
  std::string type;
  long seq;
  std::string date;
  // d4delete only marks a record. It keeps its number and its place in every tag until d4pack, so
  // the model keeps such records too until then.
  bool deleted = false;
};

using KeyOf = std::function<std::string(const ClaimRecord&)>;

// Sort keys that order as the tags do: text keys as text, numbers by value.
const std::vector<std::pair<std::string, KeyOf>> kTagOrder = {
    {"ID_CLAIM", [](const ClaimRecord& r) { return ClaimKey(r.claim); }},
    {"BY_TYPE", [](const ClaimRecord& r) { return ClaimKey(r.claim) + r.type + Seq3(r.seq); }},
    {"ID_SEQC", [](const ClaimRecord& r) { return Seq3(r.seq); }},
    {"ID_DATE", [](const ClaimRecord& r) { return r.date; }},
};

// Record numbers in key order, equal keys by record number.
std::vector<long> ExpectedOrder(const std::vector<ClaimRecord>& model, const KeyOf& key) {
  std::vector<long> recnos;
  for (std::size_t i = 0; i < model.size(); ++i) recnos.push_back(static_cast<long>(i + 1));
  // The stable sort supplies the second half of the rule: record numbers go in ascending, and
  // equal keys leave them so. With sequences 2, 1, 2 in records 1 to 3 the order is 2, 1, 3.
  std::stable_sort(recnos.begin(), recnos.end(), [&](long a, long b) {
    return key(model[static_cast<std::size_t>(a - 1)]) < key(model[static_cast<std::size_t>(b - 1)]);
  });
  return recnos;
}

std::string Listing(const std::vector<long>& v) {
  std::string out;
  // Twelve numbers are enough to see where a walk goes wrong; with more, the total is added, as in
  // "... (523)".
  for (std::size_t i = 0; i < v.size() && i < 12; ++i) out += std::to_string(v[i]) + " ";
  if (v.size() > 12) out += "... (" + std::to_string(v.size()) + ")";
  return out;
}

// Walks every tag from top to end and compares the record numbers with an order worked out from
// the model alone. An index that lost, repeated or misplaced a key therefore shows up even if the
// table's data are right.
void CheckWalks(Table* t, const std::vector<ClaimRecord>& model, const std::string& when) {
  for (const auto& [tag, key] : kTagOrder) {
    Tag* handle = d4tag(t, tag);
    if (!Check(handle != nullptr && d4tagSelectP(t, handle) == 0, when + ": " + tag + " selected")) {
      continue;
    }
    std::vector<long> walk;
    int rc = d4top(t);
    // The size limit ends a walk through a damaged tree that would go round in circles. Such a
    // walk stops with one record more than the model has, and so cannot compare equal.
    for (; rc == 0 && walk.size() <= model.size(); rc = d4skip(t, 1)) walk.push_back(d4recNoLow(t));
    const std::vector<long> want = ExpectedOrder(model, key);
    // The last answer has to be r4eof as well, so that a walk which delivers all the records and
    // then stops with an error does not pass.
    Check(rc == r4eof && walk == want, when + ": walk of " + tag,
          "got " + Listing(walk) + "want " + Listing(want) + " (last answer " + std::to_string(rc) + ")");
  }
  // Puts the table back into record order, which the code after the walks expects.
  d4tagSelectP(t, nullptr);
}

// The records a seek and its seekNexts visit.
std::vector<long> Sought(Table* t, const std::string& key, int* last) {
  std::vector<long> out;
  int rc = d4seek(t, key);
  // The tag must be selected by the caller. The limit of 100000 lies far above the 600 records
  // used and only stops a seekNext that never runs out.
  for (; rc == 0 && out.size() < 100000; rc = d4seekNext(t, key)) out.push_back(d4recNoLow(t));
  *last = rc;
  return out;
}

void CheckSeeks(Table* t, const std::vector<ClaimRecord>& model, const std::string& when) {
  d4tagSelectP(t, d4tag(t, "BY_TYPE"));
  struct Case {
    long claim;
    std::string type;
  };
  // Claims of every digit count, and a claim whose key is a prefix of others'.
  for (const Case& c : {Case{7, "MSCP"}, Case{47, "FACC"}, Case{4711, "MSCP"}, Case{4711, ""},
                        Case{471, "ATTC"}, Case{1234567, "MSCP"}, Case{8, "MSCP"}}) {
    // With an empty type the key is just the ten characters of the claim, and the seek has to
    // match all longer keys that begin with them. "471" does not match 4711 this way, because
    // right alignment puts the digits in different columns.
    const std::string key = ClaimKey(c.claim) + c.type;
    std::vector<long> want;
    for (long r : ExpectedOrder(model, kTagOrder[1].second)) {
      const ClaimRecord& m = model[static_cast<std::size_t>(r - 1)];
      if (m.claim == c.claim && (c.type.empty() || m.type == c.type)) want.push_back(r);
    }
    int last = 0;
    const std::vector<long> got = Sought(t, key, &last);
    // Some seeks must find nothing: IndexGroup has turned every claim 471 into 1471 before this
    // runs, so the case 471/ATTC wants an empty list, with r4after as the first answer.
    Check(got == want && last == r4after,
          when + ": seek '" + key + "'", "got " + Listing(got) + "want " + Listing(want));
  }
  d4tagSelectP(t, d4tag(t, "ID_SEQC"));
  int last = 0;
  std::vector<long> threes;
  for (long r : ExpectedOrder(model, kTagOrder[2].second)) {
    // The numeric tag is sought with the text "3", without the padding the text tags need. The
    // final answer is not compared here, only the records visited.
    if (model[static_cast<std::size_t>(r - 1)].seq == 3) threes.push_back(r);
  }
  Check(Sought(t, "3", &last) == threes, when + ": numeric seek");
  d4tagSelectP(t, d4tag(t, "ID_DATE"));
  const std::vector<long> by_date = ExpectedOrder(model, kTagOrder[3].second);
  // front() needs a model with at least one record. Several records share the earliest date,
  // 19991231, and the seek has to land on the one with the lowest number, record 3.
  const std::string first_date = model[static_cast<std::size_t>(by_date.front() - 1)].date;
  Check(d4seek(t, first_date) == 0 && d4recNoLow(t) == by_date.front(), when + ": date seek");
  // The date lies before every date in the table, so the seek stops at a later key and answers
  // r4after rather than reaching the end.
  Check(d4seek(t, "18991231") == r4after, when + ": date seek finds nothing");
  d4tagSelectP(t, nullptr);
}

void IndexGroup(const std::string& work) {
  const std::string dbf = work + "bsrecid.dbf";
  std::vector<ClaimRecord> model;
  // 7, 47 and 4711 appear twice, and the type changes with i % 3, so a claim and type come round
  // at uneven distances. Their sequences run to 40, those of the other claims to 20.
  const std::vector<long> claims = {7, 47, 471, 4711, 8, 1234567, 99, 4711, 7, 47};
  const char* const types[] = {"MSCP", "FACC", "ATTC"};
  {
    Engine4 e;
    Table* t = d4create(e.get(), dbf,
                        {{"ID_CLAIM", 'N', 10, 0}, {"ID_TYPE", 'C', 4, 0}, {"ID_SEQC", 'N', 3, 0},
                         {"ID_ID", 'C', 20, 0}, {"ID_DATE", 'D', 8, 0}});
    if (!Check(t != nullptr, "create table", e.Error())) return;
    Index* index = i4create(t, "", kClaimTags);
    if (!Check(index != nullptr, "create production index", e.Error())) return;
    // Appended as the conversions do: the next sequence of a claim and type
    // comes from a seek over what is already there. Enough records for the
    // trees to have inner levels.
    bool appended = true;
    for (int i = 0; i < 600 && appended; ++i) {
      ClaimRecord r{claims[static_cast<std::size_t>(i) % claims.size()], types[i % 3], 0, ""};
      char date[16];
      // Every combination is a real date: the years run from 2010 to 2022, the months from 1 to
      // 12, and (i * 7) % 28 gives only the days 1, 8, 15 and 22.
      std::snprintf(date, sizeof date, "20%02d%02d%02d", 10 + i % 13, 1 + i % 12, 1 + (i * 7) % 28);
      r.date = date;
      d4tagSelectP(t, d4tag(t, "BY_TYPE"));
      int last = 0;
      std::vector<long> same = Sought(t, ClaimKey(r.claim) + r.type, &last);
      // This is right only if the index already holds the records appended before. For claim 7
      // with MSCP the records come at i = 0, 18 and 30, and get the sequences 1, 2 and 3.
      r.seq = static_cast<long>(same.size()) + 1;
      appended = d4appendBlank(t) == 0 && f4assignInt(d4field(t, "ID_CLAIM"), r.claim) == 0 &&
                 f4assign(d4field(t, "ID_TYPE"), r.type) == 0 &&
                 f4assignInt(d4field(t, "ID_SEQC"), r.seq) == 0 &&
                 f4assign(d4field(t, "ID_ID"), "id " + std::to_string(i)) == 0 &&
                 f4assign(d4field(t, "ID_DATE"), r.date) == 0;
      model.push_back(r);
    }
    Check(appended, "append with next sequence", e.Error());
    CheckWalks(t, model, "appended");
    // Keys change while the table walks record order; some records go.
    bool changed = true;
    for (long r = 1; r <= static_cast<long>(model.size()) && changed; ++r) {
      ClaimRecord& m = model[static_cast<std::size_t>(r - 1)];
      // Tested before the deletion, so a record that meets both conditions, such as 63, is changed
      // and not deleted. The change moves its keys in ID_CLAIM, BY_TYPE and ID_DATE, while its
      // ID_SEQC key stays.
      if (r % 10 == 3) {
        m.claim += 1000;
        m.date = "19991231";
        changed = d4go(t, r) == 0 && f4assignInt(d4field(t, "ID_CLAIM"), m.claim) == 0 &&
                  f4assign(d4field(t, "ID_DATE"), m.date) == 0;
      } else if (r % 7 == 0) {
        m.deleted = true;
        changed = d4go(t, r) == 0 && d4delete(t) == 0;
      }
    }
    Check(changed, "change keys and delete", e.Error());
    Check(i4close(index) == 0, "close index", e.Error());
    Check(d4close(t) == 0, "close table", e.Error());
  }
  {
    Engine4 e;
    Table* t = d4open(e.get(), dbf);
    if (!Check(t != nullptr, "reopen table", e.Error())) return;
    Index* index = i4open(t, work + "bsrecid.mdx");
    if (!Check(index != nullptr, "reopen index", e.Error())) return;
    // The model still contains the deleted records, so this also checks that they remain in every
    // tag after reopening; the walk after d4reindex expects the same.
    CheckWalks(t, model, "reopened");
    CheckSeeks(t, model, "reopened");
    Check(d4reindex(t) == 0, "reindex", e.Error());
    CheckWalks(t, model, "reindexed");
    Check(d4pack(t) == 0, "pack", e.Error());
    std::vector<ClaimRecord> packed;
    // Packing closes the gaps and renumbers the records in their old order, and copy_if keeps that
    // order too, so element i is again record i + 1. Of 600 records 77 were marked, which leaves
    // 523.
    std::copy_if(model.begin(), model.end(), std::back_inserter(packed),
                 [](const ClaimRecord& r) { return !r.deleted; });
    model = packed;
    Check(d4recCount(t) == static_cast<long>(model.size()), "records after pack",
          std::to_string(d4recCount(t)));
    CheckWalks(t, model, "packed");
    Check(i4close(index) == 0 && d4close(t) == 0, "close after pack", e.Error());
  }
  {
    Engine4 e;
    Table* t = d4open(e.get(), dbf);
    // The table pointer is tested first so that a failed d4open is reported by the one check
    // below, together with a failed i4open.
    Index* index = t ? i4open(t, work + "bsrecid.mdx") : nullptr;
    if (!Check(index != nullptr, "reopen after pack", e.Error())) return;
    CheckWalks(t, model, "packed and reopened");
    CheckSeeks(t, model, "packed and reopened");
    Check(i4close(index) == 0 && d4close(t) == 0, "last close", e.Error());
  }
}

// --- Two openers -------------------------------------------------------------

std::string NameOf(Table* t, long recno) {
  // The answer for a missing record is longer than any NAME field in this program, so it cannot
  // equal a real name.
  if (d4go(t, recno) != 0) return "<no record>";
  return f4str(d4field(t, "NAME"));
}

void SharingGroup(const std::string& work) {
  const std::string dbf = work + "shared.dbf";
  Engine4 first;
  Table* t = d4create(first.get(), dbf, {{"NAME", 'C', 6, 0}, {"NOTES", 'M', 10, 0}});
  if (!Check(t != nullptr, "create", first.Error())) return;
  // The single results are not looked at; a step that failed here shows in the checks of the
  // second opener, which expect these names and memos.
  for (const char* name : {"one", "two", "three"}) {
    d4appendBlank(t);
    f4assign(d4field(t, "NAME"), name);
    f4memoAssign(d4field(t, "NOTES"), std::string("memo of ") + name);
  }
  Index* index = i4create(t, "", {{"NAME", "NAME", "", false, false}});
  // d4unlock writes out what is still buffered. It has to come before the snapshots below, or the
  // first opener's own late writes would look like changes made by the second.
  Check(index != nullptr && d4unlock(t) == 0, "first opener's records and index written",
        first.Error());
  const std::string dbf_before = ReadBytes(dbf), dbt_before = ReadBytes(work + "shared.dbt");

  // Another instance in access mode 1, as a second copy of the library
  // would open it: it reads, but the first opener denies it writing.
  {
    Engine4 second;
    Table* other = d4open(second.get(), dbf);
    if (Check(other != nullptr, "second opener in mode 1 opens", second.Error())) {
      Check(NameOf(other, 2) == "two   " && f4memoStr(d4field(other, "NOTES")) == "memo of two",
            "second opener reads record and memo");
      Index* other_index = i4open(other, work + "shared.mdx");
      if (Check(other_index != nullptr, "second opener opens the index", second.Error())) {
        d4tagSelectP(other, i4tag(other_index, "NAME"));
        // "thr" is shorter than the six-character key "three " and finds it as a prefix, in record
        // 3.
        Check(d4seek(other, "thr") == 0 && d4recNoLow(other) == 3, "second opener seeks");
        d4tagSelectP(other, nullptr);
        i4close(other_index);
      }
      d4close(other);
    }
  }
  // Each attempt by a fresh second opener: writes may be buffered, so the
  // refusal may come as late as d4unlock.
  using Attempt = int (*)(Table*);
  // The answer 1 is kept for a failure before the write was tried, such as a record that could not
  // be reached. The lambdas capture nothing and so convert to the plain function pointer.
  const std::pair<const char*, Attempt> kWrites[] = {
      {"record", [](Table* o) {
         return d4go(o, 2) == 0 && f4assign(d4field(o, "NAME"), "TWO") == 0 ? d4writeLow(o, 2, 0, 1) : 1;
       }},
      {"new record", [](Table* o) {
         return d4appendBlank(o) == 0 ? d4writeLow(o, d4recNoLow(o), 0, 1) : 1;
       }},
      {"memo", [](Table* o) { return d4go(o, 2) == 0 ? f4memoAssign(d4field(o, "NOTES"), "changed") : 1; }},
  };
  for (int mode : {1, 0}) {
    for (const auto& [what, attempt] : kWrites) {
      const std::string name =
          "second opener in mode " + std::to_string(mode) + " cannot write a " + what;
      if (!kShareModes) {
        std::printf("skip %s/%s: POSIX has no share modes\n", current_group.c_str(), name.c_str());
        continue;
      }
      // A new engine for every attempt keeps the error code and the buffered record of one refused
      // write out of the next.
      Engine4 second(mode);
      Table* other = d4open(second.get(), dbf);
      if (!Check(other != nullptr, name + ": opens", second.Error())) continue;
      const int wrote = attempt(other);
      const int unlocked = d4unlock(other);
      // Either step may refuse: an answer of 0 followed by a negative one from d4unlock passes,
      // and so does a negative first answer. An answer of 1 fails, because then nothing was put to
      // the test.
      Check((wrote < 0 || unlocked < 0) && wrote != 1, name,
            "answers " + std::to_string(wrote) + ", " + std::to_string(unlocked) + ": " + second.Error());
      d4close(other);
    }
  }
  if (kShareModes) {
    // Mode 2 asks for the file exclusively, while `first` still has it open; the open must fail
    // with e4open and give no table.
    Engine4 exclusive(2);
    Check(d4open(exclusive.get(), dbf) == nullptr && exclusive.get()->error_code == e4open,
          "opener in mode 2 is refused", exclusive.Error());
  } else {
    std::printf("skip %s/opener in mode 2 is refused: POSIX has no share modes\n",
                current_group.c_str());
  }
  // A refused write could still have left part of itself on disk, so the files are compared byte
  // by byte with the snapshots.
  Check(ReadBytes(dbf) == dbf_before && ReadBytes(work + "shared.dbt") == dbt_before,
        "files unchanged by the second opener");

  // Record locks between two openers of the same file in one process. The
  // second is shared (mode 0), as in the engine's own tests.
  Engine4 shared(0);
  Table* other = d4open(shared.get(), dbf);
  if (!Check(other != nullptr, "shared opener opens", shared.Error())) return;
  // From here on the two openers' locks depend on each other line by line: first holds record 2,
  // second takes record 1, and each is then refused the other's. Moving one of these calls changes
  // the answers expected below it.
  Check(d4lockInternal(t, 2, 1, 1) == 0, "first locks record 2", first.Error());
  Check(d4lockInternal(t, 2, 1, 1) == 0, "first locks record 2 again");
  Check(d4lockInternal(other, 2, 1, 1) == r4locked, "second is refused record 2");
  Check(d4lockInternal(other, 1, 1, 1) == 0, "second locks record 1", shared.Error());
  Check(d4lockInternal(t, 1, 1, 1) == r4locked, "first is refused record 1");
  Check(d4go(t, 3) == 0 && d4delete(t) == 0, "first deletes record 3", first.Error());
  // The second opener's lock on record 1 is enough to stop the pack, although record 3 is the one
  // to go. The answer is r4locked, and the record count must stay at 3.
  Check(d4pack(t) == r4locked, "pack refused while the second holds a lock");
  Check(d4recCount(t) == 3, "refused pack removed nothing");
  Check(d4unlock(other) == 0, "second unlocks", shared.Error());
  Check(d4lockInternal(t, 1, 1, 1) == 0, "first locks record 1 once released", first.Error());
  Check(d4pack(t) == 0, "pack once no other lock is held", first.Error());
  Check(d4recCount(t) == 2, "pack removed the deleted record");
  // The first opener had locked record 2 above and never unlocked it explicitly, so this lock can
  // only be granted if the pack let go of it.
  Check(d4lockInternal(other, 2, 1, 1) == 0, "pack released the first's locks", shared.Error());
  d4close(other);
  // The index was created before the deletion and stayed open through the pack. "three" must be
  // gone from it, and "two" must still lead to record 2.
  d4tagSelectP(t, i4tag(index, "NAME"));
  Check(d4seek(t, "two") == 0 && d4recNoLow(t) == 2 && d4seek(t, "three") == r4after,
        "index follows the pack");
  Check(i4close(index) == 0 && d4close(t) == 0, "close", first.Error());
}

// Two openers in mode 0 in one process, as two programs sharing a table:
// each writes under the dBASE lock bytes and sees what the other wrote.
void SharedWritersGroup(const std::string& work) {
  const std::string dbf = work + "both.dbf";
  Engine4 a(0), b(0);
  Table* t = d4create(a.get(), dbf, {{"NAME", 'C', 6, 0}, {"NOTES", 'M', 10, 0}});
  if (!Check(t != nullptr, "create", a.Error())) return;
  // The table is closed after its creation, so that both openers come to it the same way, through
  // d4open in mode 0.
  Check(d4close(t) == 0, "created table closed", a.Error());
  t = d4open(a.get(), dbf);
  Table* u = d4open(b.get(), dbf);
  if (!Check(t != nullptr && u != nullptr, "both open", a.Error() + b.Error())) return;
  // Appends alternate; each memo goes in after the other grew the memo file.
  bool appended = true;
  // Even numbers go through `t`, odd ones through `u`. Each append ends with d4unlock, which
  // writes the record out; only then can the other opener number its own record after it. The
  // memos grow from 600 to 2100 bytes in steps of 300.
  for (int i = 0; i < 6 && appended; ++i) {
    Table* w = i % 2 ? u : t;
    const std::string name = std::string(i % 2 ? "b" : "a") + std::to_string(i);
    appended = d4appendBlank(w) == 0 && f4assign(d4field(w, "NAME"), name) == 0 &&
               f4memoAssign(d4field(w, "NOTES"), Pattern(600 + 300 * static_cast<std::size_t>(i),
                                                         static_cast<unsigned>(i))) == 0 &&
               d4unlock(w) == 0;
    Check(appended && d4recNoLow(w) == i + 1, "append " + std::to_string(i + 1) + " numbered after the other's",
          std::to_string(d4recNoLow(w)) + " " + a.Error() + b.Error());
  }
  for (Table* r : {t, u}) {
    std::string names;
    bool memos = true;
    for (int rc = d4top(r); rc == 0; rc = d4skip(r, 1)) {
      names += f4str(d4field(r, "NAME")) + "|";
      // No tag is selected, so the walk runs in record order, and the record number less one is
      // the i of the append, which gives the length and seed of the memo again.
      const long i = d4recNoLow(r) - 1;
      memos = memos && f4memoStr(d4field(r, "NOTES")) ==
                           Pattern(600 + 300 * static_cast<std::size_t>(i), static_cast<unsigned>(i));
    }
    const std::string who = r == t ? "first" : "second";
    Check(names == "a0    |b1    |a2    |b3    |a4    |b5    |", who + " sees every record", names);
    Check(memos, who + " reads every memo intact");
  }
  // A change made under a record lock is seen by the other once it locks.
  Check(d4go(t, 2) == 0 && d4lockInternal(t, 2, 1, 1) == 0 && f4assign(d4field(t, "NAME"), "B1") == 0,
        "first changes record 2 under its lock", a.Error());
  // Standing on a record locked by the other opener is allowed; only the lock itself is refused.
  // This also leaves `u` with the old name in its buffer for the check further down.
  Check(d4go(u, 2) == 0 && d4lockInternal(u, 2, 1, 1) == r4locked, "second is refused record 2");
  Check(d4unlock(t) == 0, "first writes and unlocks", a.Error());
  // There is no d4go between the refused lock and this one, so the new name has to come in with
  // the lock or the read after it, not from repositioning.
  Check(d4lockInternal(u, 2, 1, 1) == 0 && f4str(d4field(u, "NAME")) == "B1    ",
        "second sees the change once it holds the lock", f4str(d4field(u, "NAME")));
  Check(d4unlock(u) == 0 && d4close(u) == 0 && d4close(t) == 0, "close", a.Error() + b.Error());
}

// --- Path spellings ----------------------------------------------------------

void PathsGroup(const std::string& work) {
  platform::Os& os = platform::SystemOs();
  if (!Check(os.CreateDir(work + "Data"), "folder made")) return;
  {
    Engine4 e;
    Table* t = d4create(e.get(), work + "Data\\bcclaim.dbf",
                        {{"C_CLAIM", 'N', 10, 0}, {"C_NOTE", 'M', 10, 0}});
    if (!Check(t != nullptr, "create", e.Error())) return;
    Index* index = i4create(t, "", {{"CLM_ALL", "STR(C_CLAIM,10)", "", false, false}});
    // The order fixes the record numbers used below: 4711 is record 1, 12 is record 2 and 300 is
    // record 3.
    for (long claim : {4711L, 12L, 300L}) {
      d4appendBlank(t);
      f4assignInt(d4field(t, "C_CLAIM"), claim);
      f4memoAssign(d4field(t, "C_NOTE"), "claim " + std::to_string(claim));
    }
    Check(index != nullptr && d4unlock(t) == 0 && i4close(index) == 0 && d4close(t) == 0,
          "table made", e.Error());
  }
  struct Spelling {
    const char* what;
    const char* dbf;
    const char* mdx;
  };
  const Spelling kSpellings[] = {
      {"as created", "Data\\bcclaim.dbf", "Data\\bcclaim.mdx"},
      {"upper case", "DATA\\BCCLAIM.DBF", "DATA\\BCCLAIM.MDX"},
      {"lower-case folder, upper-case extension", "data\\bcclaim.DBF", "data\\bcclaim.MDX"},
      {"doubled backslash", "Data\\\\bcclaim.dbf", "Data\\\\bcclaim.mdx"},
  };
  for (const Spelling& s : kSpellings) {
    const std::string what = s.what;
    // Every spelling has to lead to the one set of files made above, on a case-sensitive file
    // system too. The loop leaves the table as it found it, so the spellings do not depend on each
    // other's order.
    Check(os.IsFile(work + s.dbf), what + ": file is seen");
    Engine4 e;
    Table* t = d4open(e.get(), work + s.dbf);
    if (!Check(t != nullptr, what + ": table opens", e.Error())) continue;
    Index* index = i4open(t, work + s.mdx);
    if (Check(index != nullptr, what + ": index opens", e.Error())) {
      d4tagSelectP(t, i4tag(index, "CLM_ALL"));
      Check(d4seek(t, ClaimKey(300)) == 0 && d4recNoLow(t) == 3 &&
                f4memoStr(d4field(t, "C_NOTE")) == "claim 300",
            what + ": seek and memo");
      // A write through this spelling reaches the same file.
      Check(f4assignInt(d4field(t, "C_CLAIM"), 301) == 0 && d4seek(t, ClaimKey(301)) == 0 &&
                f4assignInt(d4field(t, "C_CLAIM"), 300) == 0,
            what + ": key written back", e.Error());
      // Before i4close: the index only learns of a pending record when the
      // table writes it.
      d4unlock(t);
      i4close(index);
    }
    Check(d4close(t) == 0, what + ": close", e.Error());
  }
  {
    Engine4 e;
    Table* t = d4open(e.get(), work + "DATA\\BCCLAIM.DBF");
    // The index is made through the upper-case path while bcclaim.mdx already exists in lower
    // case, so it has to replace that file and not add a second one. The directory listing below
    // would show the difference.
    Index* index = t ? i4create(t, "", {{"CLM_DESC", "STR(C_CLAIM,10)", "", false, true}}) : nullptr;
    Check(index != nullptr && i4tag(index, "CLM_DESC") != nullptr, "production index made again upper case",
          e.Error());
    code4errorCode(e.get(), 0);
    // The error code is cleared before and after this lookup, which is expected to fail, so that
    // no leftover code reaches the calls that follow.
    Check(i4tag(index, "CLM_ALL") == nullptr, "the old tags are gone");
    code4errorCode(e.get(), 0);
    d4tagSelectP(t, i4tag(index, "CLM_DESC"));
    // Descending order puts 4711 first, and that is record 1; an ascending tag would start with 12
    // in record 2.
    Check(d4top(t) == 0 && d4recNoLow(t) == 1, "descending tag walks from the highest claim");
    i4close(index);
    d4close(t);
  }
  std::vector<platform::DirEntry> entries;
  os.ListDirectory(work + "Data", &entries);
  std::vector<std::string> names;
  for (const platform::DirEntry& d : entries) names.push_back(d.name);
  // A directory is listed in no promised order, so the names are sorted before they are compared.
  // The listing has to stay ahead of the archive folder, which is made inside Data and would add
  // an entry.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& n : names) listing += n + " ";
  Check(names == std::vector<std::string>{"bcclaim.dbf", "bcclaim.dbt", "bcclaim.mdx"},
        "no file made under another spelling", listing);

  // A claim archive folder with a long name, reached through its short form
  // too: the memo and index names follow the spelling of the .dbf path.
  const std::string archive = work + "Data\\Claims Archive 2019\\";
  // All three files are copied while no engine has them open, so the copies hold finished writes.
  // If a step fails, the tests on the archive are left out.
  if (Check(os.CreateDir(archive) && os.Copy(work + "Data\\bcclaim.dbf", archive + "bcclaim.dbf") &&
                os.Copy(work + "Data\\bcclaim.dbt", archive + "bcclaim.dbt") &&
                os.Copy(work + "Data\\bcclaim.mdx", archive + "bcclaim.mdx"),
            "archive folder with a long name made")) {
    const std::string short_dbf = os.ShortPath(archive + "bcclaim.dbf");
    // Printed rather than checked, because the short name depends on the system and its volume
    // settings.
    std::printf("     short form: %s\n", short_dbf.c_str());
    for (const std::string& path : {archive + "BCCLAIM.DBF", short_dbf}) {
      Engine4 e;
      Table* t = d4open(e.get(), path);
      // Exchanges the last three characters, so the path must end in a three-letter extension.
      // "BCCLAIM.DBF" becomes "BCCLAIM.mdx", a mixed spelling that has to be found as well.
      Index* index = t ? i4open(t, path.substr(0, path.size() - 3) + "mdx") : nullptr;
      Check(index != nullptr && d4tagSelectP(t, i4tag(index, "CLM_DESC")) == 0 && d4top(t) == 0 &&
                f4memoStr(d4field(t, "C_NOTE")) == "claim 4711",
            "archive table through " + path.substr(work.size()), e.Error());
      if (index != nullptr) i4close(index);
      if (t != nullptr) d4close(t);
    }
  }

  Engine4 e;
  // Inside the condition the code is compared before Error() is called, since Error() resets it to
  // 0.
  Check(d4open(e.get(), work + "DATA\\BCCLAIM2.DBF") == nullptr &&
            e.get()->error_code == e4open && !e.Error().empty(),
        "missing table answers e4open");
}

// --- Damaged files -----------------------------------------------------------

void DamagedGroup(const std::string& work) {
  std::string dbf, dbt, mdx;
  {
    Engine4 e;
    Table* t = d4create(e.get(), work + "good.dbf", {{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}});
    if (!Check(t != nullptr, "create", e.Error())) return;
    Index* index = i4create(t, "", {{"NAME", "NAME", "", false, false}});
    for (int i = 0; i < 50; ++i) {
      d4appendBlank(t);
      std::string name = std::to_string(i);  // not "n" + ...: GCC 12 warns falsely on it
      f4assign(d4field(t, "NAME"), name.insert(0, 1, 'n'));
      f4memoAssign(d4field(t, "NOTES"), Pattern(700, static_cast<unsigned>(i)));
    }
    Check(index != nullptr && d4unlock(t) == 0 && i4close(index) == 0 && d4close(t) == 0,
          "table made", e.Error());
    // Read after the table and index are closed, so the three strings are complete images. Every
    // case below writes an altered copy of them under a new name, and the good files stay
    // untouched.
    dbf = ReadBytes(work + "good.dbf");
    dbt = ReadBytes(work + "good.dbt");
    mdx = ReadBytes(work + "good.mdx");
  }
  // The header of a table with two fields: 32 + 64 + 1 = 97 bytes, so the first record starts at
  // offset 97.
  const std::size_t header = 32 + 2 * 32 + 1;
  const std::string garbage = Pattern(3000, 99);

  // Tables that must not open.
  struct BadTable {
    const char* what;
    std::string dbf;
  };
  // The cuts fall at different depths: 20 bytes end inside the fixed header, 72 bytes hold the
  // header, the first field's entry whole and 8 bytes of the second.
  const BadTable kBadTables[] = {
      {"empty .dbf", ""},
      {".dbf cut inside the header", dbf.substr(0, 20)},
      {".dbf cut inside the fields", dbf.substr(0, 32 + 40)},
      {"garbage .dbf", garbage},
  };
  int n = 0;
  for (const BadTable& c : kBadTables) {
    const std::string base = work + "bad" + std::to_string(++n);
    WriteBytes(base + ".dbf", c.dbf);
    // The memo file is a good one, so that the refusal can only come from the .dbf.
    WriteBytes(base + ".dbt", dbt);
    Engine4 e;
    Table* t = d4open(e.get(), base + ".dbf");
    // Saved before Error() clears it. The text is searched for "bad" because the message has to
    // name the file concerned, and every case file here begins with that.
    const int code = e.get()->error_code;
    const std::string text = e.Error();
    Check(t == nullptr && code < 0 && text.find("bad") != std::string::npos,
          std::string(c.what) + " refused", std::to_string(code) + " " + text);
    if (t != nullptr) d4close(t);
  }

  // Cut records: the whole ones are there.
  {
    const std::size_t record = 1 + 8 + 10;
    // Keeps 97 + 10 * 19 + 7 = 294 bytes: ten whole records and 7 bytes of the eleventh. Names
    // count from 0 and records from 1, so record 10 holds "n9".
    WriteBytes(work + "cut.dbf", dbf.substr(0, header + 10 * record + 7));
    WriteBytes(work + "cut.dbt", dbt);
    Engine4 e;
    Table* t = d4open(e.get(), work + "cut.dbf");
    Check(t != nullptr && d4recCount(t) == 10 && NameOf(t, 10) == "n9      " &&
              d4go(t, 11) == e4entry,
          ".dbf cut inside a record keeps the whole records", e.Error());
    if (t != nullptr) d4close(t);
  }
  // A memo file cut short: the lost memo reads empty with e4memo; the
  // others are intact.
  {
    WriteBytes(work + "memo.dbf", dbf);
    // The memos were written in record order, so that of record 1 lies in the half that is kept
    // and that of record 50 in the half that is lost.
    WriteBytes(work + "memo.dbt", dbt.substr(0, dbt.size() / 2));
    Engine4 e;
    Table* t = d4open(e.get(), work + "memo.dbf");
    if (Check(t != nullptr, "table with a cut memo file opens", e.Error())) {
      Check(d4go(t, 1) == 0 && f4memoStr(d4field(t, "NOTES")) == Pattern(700, 0),
            "memo before the cut reads");
      // The next check expects e4memo from its own read, so an earlier code must not be left
      // standing.
      code4errorCode(e.get(), 0);
      Check(d4go(t, 50) == 0 && f4memoStr(d4field(t, "NOTES")).empty() &&
                e.get()->error_code == e4memo && !e.Error().empty(),
            "memo past the cut answers e4memo");
      d4close(t);
    }
  }

  // A memo file whose header is garbage or missing: the table does not open.
  {
    std::string bad_block = dbt;
    bad_block[20] = 4;  // block size 4
    // The two bytes form one number with the low byte first, so 4 and 0 together read as 4.
    bad_block[21] = 0;
    // Uses BadTable again; here its `dbf` member carries the contents of a .dbt, and further down
    // those of an .mdx.
    const BadTable kBadMemos[] = {
        {"empty .dbt", ""},
        {".dbt with a block size of 4", bad_block},
    };
    n = 0;
    for (const BadTable& c : kBadMemos) {
      const std::string base = work + "badmemo" + std::to_string(++n);
      WriteBytes(base + ".dbf", dbf);
      WriteBytes(base + ".dbt", c.dbf);
      Engine4 e;
      Table* t = d4open(e.get(), base + ".dbf");
      const int code = e.get()->error_code;
      const std::string text = e.Error();
      Check(t == nullptr && code == e4memo && text.find("badmemo") != std::string::npos,
            std::string(c.what) + " refused", std::to_string(code) + " " + text);
      if (t != nullptr) d4close(t);
    }
    Engine4 e;
    // No .dbt is written beside this copy. The table has a memo field, so the open must fail with
    // e4memo instead of giving a table without memos.
    WriteBytes(work + "nomemo.dbf", dbf);
    Check(d4open(e.get(), work + "nomemo.dbf") == nullptr && e.get()->error_code == e4memo,
          "missing .dbt refused", e.Error());
  }

  // Indexes that must not open; the table stays usable.
  std::string bad_root = mdx;
  // Overwrites bytes 512 to 575 and leaves the length as it was, so only the content can give the
  // damage away. The size test keeps the replacement inside the file.
  if (bad_root.size() > 600) bad_root.replace(512, 64, garbage.substr(0, 64));
  const BadTable kBadIndexes[] = {
      {"empty .mdx", ""},
      {"garbage .mdx", garbage},
      {".mdx cut after its header", mdx.substr(0, 1024)},
      {".mdx with a garbage tag table", bad_root},
  };
  WriteBytes(work + "idx.dbf", dbf);
  WriteBytes(work + "idx.dbt", dbt);
  n = 0;
  for (const BadTable& c : kBadIndexes) {
    // The damaged index has another base name than idx.dbf and is opened by its full path, so one
    // good table serves all four cases.
    const std::string path = work + "bad" + std::to_string(++n) + ".mdx";
    WriteBytes(path, c.dbf);
    Engine4 e;
    Table* t = d4open(e.get(), work + "idx.dbf");
    if (!Check(t != nullptr, std::string(c.what) + ": table opens", e.Error())) continue;
    Index* index = i4open(t, path);
    const int code = e.get()->error_code;
    const std::string text = e.Error();
    Check(index == nullptr && code < 0 && text.find("bad") != std::string::npos,
          std::string(c.what) + " refused", std::to_string(code) + " " + text);
    // A refused index must leave the table working: record 50 is reached and read through the same
    // engine right after the failure.
    Check(d4go(t, 50) == 0 && NameOf(t, 50) == "n49     ", std::string(c.what) + ": table still reads");
    d4close(t);
  }
}

// Numbers read to doubles and written back: both builds must read the
// correctly rounded double and write the same digits for it. Each value
// here read one bit off when the DLL's doubles went through the x87 unit.
void NumbersGroup(const std::string& work) {
  struct Case {
    const char* text;
    double value;        // the literal, rounded by the compiler
    const char* tripled; // f4assignDouble of three times it into N(20,12)
  };
  // The expected digits are those of the binary product, not of exact decimal arithmetic: three
  // times 1345.873469 is 4037.620407 on paper, but the double shows as 4037.620406999999 with
  // twelve decimals. The texts are padded to the 20 places of the field.
  const Case kCases[] = {
      {"8265.534267", 8265.534267, "  24796.602801000000"},
      {"1504.470281", 1504.470281, "   4513.410843000001"},
      {"6307.509321", 6307.509321, "  18922.527963000000"},
      {"1345.873469", 1345.873469, "   4037.620406999999"},
      {"154.056832", 154.056832, "    462.170496000000"},
  };
  Engine4 e;
  Table* t = d4create(e.get(), work + "numbers.dbf", {{"READ", 'N', 12, 6}, {"WRITTEN", 'N', 20, 12}});
  if (!Check(t != nullptr, "create", e.Error())) return;
  for (const Case& c : kCases) {
    const std::string name = c.text;
    if (!Check(d4appendBlank(t) == 0 && f4assign(d4field(t, "READ"), c.text) == 0, name + " stored")) continue;
    const double read = f4double2(d4field(t, "READ"));
    // Compared without a tolerance on purpose: a result one bit off is exactly what has to fail
    // here.
    Check(read == c.value, name + " read exactly");
    Check(f4assignDouble(d4field(t, "WRITTEN"), read * 3) == 0, name + " tripled assigned");
    const std::string written = f4str(d4field(t, "WRITTEN"));
    Check(written == c.tripled, name + " tripled written", Quoted(written) + " want " + Quoted(c.tripled));
  }
  Check(d4close(t) == 0, "close", e.Error());
}

using Group = void (*)(const std::string& work);
// The keys serve as command-line names and as the names of the work folders, so they must be valid
// folder names. Being a map, it lists the groups alphabetically in the usage text, while a run
// follows the order of the arguments.
const std::map<std::string, Group> kGroups = {
    {"table", TableGroup},      {"index", IndexGroup},  {"sharing", SharingGroup},
    {"shared", SharedWritersGroup}, {"paths", PathsGroup}, {"damaged", DamagedGroup},
    {"numbers", NumbersGroup},
};

}  // namespace

// Answers 0 when every check passed, 1 when some failed, and 2 for a wrong command line.
int main(int argc, char** argv) {
  // The second test protects FolderFromArgument, which looks at the last character of the folder
  // name.
  if (argc < 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: engine_check WORK_FOLDER GROUP...\ngroups:");
    for (const auto& [name, group] : kGroups) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::string root = FolderFromArgument(argv[1]);
  for (int i = 2; i < argc; ++i) {
    current_group = argv[i];
    auto it = kGroups.find(current_group);
    if (it == kGroups.end()) {
      std::fprintf(stderr, "unknown group %s\n", argv[i]);
      return 2;
    }
    const std::string work = root + current_group + "\\";
    // Every group gets a folder of its own, so files of the same name cannot meet. If it cannot be
    // made, the failure is recorded and the remaining groups still run.
    if (!Check(platform::SystemOs().CreateDir(work), "work folder made", work)) continue;
    it->second(work);
  }
  if (failed.empty()) return 0;
  std::printf("\n%s check(s) failed:\n", std::to_string(failed.size()).c_str());
  for (const std::string& name : failed) std::printf("  %s\n", name.c_str());
  return 1;
}
