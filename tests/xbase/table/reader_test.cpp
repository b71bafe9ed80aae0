// Tables this engine writes, read back by independent readers: Perl's XBase
// module (dBASE IV with memos) and Python's dbf module (the dBASE III form,
// no memo). Both must report what the engine reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "table_fixture.h"
#include "xbase/values/number_text.h"

namespace tabmend::xbase {
namespace {

const std::string kTools = std::string(TABMEND_SOURCE_DIR) + "/tests/xbase/table/tools/";

// Returns what the command printed on standard output; error output is not captured. A failing
// exit status is added as text, so a comparison with the engine's dump fails and names the
// command. If the pipe cannot be started the result is empty.
std::string RunReader(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (::pclose(p) != 0) out += "\n(command failed: " + command + ")\n";
  return out;
}

// The 32-bit FNV-1a hash: exclusive-or first, then multiply, wrapping modulo 2^32. The loop
// variable must be unsigned, since a signed char would be sign-extended and give other results for
// bytes from 0x80 up. An empty text gives the start value, 2166136261.
std::uint32_t Fnv1a(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The engine's view in the readers' normalised form.
std::string EngineDump(Engine* engine, const std::string& path) {
  // Each record becomes one line of number, deletion flag and NAME=value pairs in field order,
  // such as "4 1 NAME=Star-Lord". The reader scripts must print exactly this form, as the two
  // texts are compared whole.
  Table* t = d4open(engine, path);
  if (t == nullptr) return "cannot open";
  std::string out;
  for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
    out += IntegerText(d4recNoLow(t)) + (d4deleted(t) ? " 1" : " 0");
    for (int j = 1; j <= d4numFields(t); ++j) {
      Field* f = d4fieldJ(t, j);
      std::string v = f4str(f);
      std::string text;
      switch (f4type(f)) {
        // Length and hash stand in for the text, which keeps line breaks inside a memo from
        // splitting the record's line. An empty memo reads 0:2166136261.
        case 'M': text = IntegerText(static_cast<long long>(v.size())) + ":" + IntegerText(Fnv1a(v)); break;
        case 'N':
        case 'F': {
          DecimalNumber n;
          // A blank number field does not parse as a number and is reported as NULL, distinct from
          // a stored 0.
          if (ParseDecimal(v, &n) != NumberParse::kNumber) {
            text = "NULL";
          } else {
            // Formatted wide and then stripped of leading blanks, so the field's width does not
            // matter but its decimals do: 12.5 in a field with two decimals becomes 12.50.
            text = FormatDecimal(n, 40, f4decimals(f));
            text.erase(0, text.find_first_not_of(' '));
          }
          break;
        }
        case 'L': text = v == "T" ? "T" : v == "F" ? "F" : "NULL"; break;
        case 'D': text = RightTrimmed(v).empty() ? "NULL" : v; break;
        default: text = RightTrimmed(v);
      }
      out += " " + f4name(f) + "=" + text;
    }
    out += "\n";
  }
  d4close(t);
  return out;
}

// Letters run a to z by position, with a line break at every 61st byte: offset 60 is a newline and
// offset 61 is 'j'. The pattern repeats only after 1586 bytes, so a block that is lost or out of
// place changes the text.
std::string Memo(std::size_t n) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 61 == 60 ? '\n' : 'a' + i % 26);
  return s;
}

struct Row {
  const char* name;
  const char* amount;  // f4assign texts; "" leaves the field blank
  // FillEveryType leaves the field blank for 0, while the dBASE III test stores the 0.
  long count;
  double rate;
  const char* born;
  const char* active;
  std::size_t memo;
  bool deleted;
};

// Memo lengths 511, 512 and 513 lie around a block boundary, and 504 is 512 less the eight bytes
// that head a dBASE IV memo. Rows 4 and 7 are deleted, so a pack leaves six records.
constexpr Row kRows[] = {
    {"Groot", "12.1235", 1, 1.2, "19601101", "F", 0, false},
    {"Rocket Raccoon", "-325.32", -42, 15.16, "19760601", "T", 1, false},
    {"", "", 0, 0, "", "", 511, false},
    {"Star-Lord", "0", 99999, -0.0005, "19760101", "y", 512, true},
    {"Gamora", "99999.99", 7, 1234.5678, "20240229", "n", 513, false},
    {"Drax", "0.005", 12345, 0.001, "19000101", "T", 100000, false},
    {"Mantis", "1", 3, 3, "19991231", "F", 700, true},
    {"Nebula", "2", 4, 4, "19991230", "T", 504, false},
};

class ReaderTest : public TableFixture {
 protected:
  void FillEveryType(Table* t) {
    for (const Row& r : kRows) {
      ASSERT_EQ(d4appendBlank(t), 0);
      ASSERT_EQ(f4assign(F(t, "NAME"), r.name), 0);
      ASSERT_EQ(f4assign(F(t, "AMOUNT"), r.amount), 0);
      if (r.count != 0) {
        ASSERT_EQ(f4assignInt(F(t, "COUNT"), r.count), 0);
      }
      if (r.rate != 0) {
        ASSERT_EQ(f4assignDouble(F(t, "RATE"), r.rate), 0);
      }
      ASSERT_EQ(f4assign(F(t, "BORN"), r.born), 0);
      ASSERT_EQ(f4assign(F(t, "ACTIVE"), r.active), 0);
      ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Memo(r.memo)), 0);
      if (r.deleted) {
        ASSERT_EQ(d4delete(t), 0);
      }
      // Writes each record before the next is begun, so a failure is reported at its own row.
      ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
    }
    // A memo replaced by a shorter, then a longer text.
    ASSERT_EQ(d4go(t, 5), 0);
    // Record 5 begins with a 513-byte memo, so these two calls first shrink it and then make it
    // outgrow its old space.
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Memo(100)), 0);
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Memo(3000)), 0);
  }
};

TEST_F(ReaderTest, PerlXBaseReadsWhatTheEngineWrote) {
  if (std::system("perl -MXBase -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "Perl XBase is not installed";
  Table* t = CreateEveryType();
  // Asserts inside the helper return only from the helper; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(FillEveryType(t));
  ASSERT_EQ(d4close(t), 0);
  const std::string path = dir_.at("every.dbf");
  const std::string ours = EngineDump(engine_, Path("every.dbf"));
  // Checks on the engine's own dump come first, because two dumps that agree could both lack the
  // long memo or the deleted record.
  EXPECT_NE(ours.find("NOTES=100000:"), std::string::npos);
  EXPECT_NE(ours.find("4 1 NAME=Star-Lord"), std::string::npos);
  EXPECT_EQ(RunReader("perl " + kTools + "xbase_dump.pl " + path), ours);

  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4pack(t), 0);
  ASSERT_EQ(d4close(t), 0);
  const std::string packed = EngineDump(engine_, Path("every.dbf"));
  EXPECT_EQ(packed.find(" 1 NAME="), std::string::npos);
  // Drax was record 6 and moves up one place, since Star-Lord, record 4, is gone.
  EXPECT_NE(packed.find("5 0 NAME=Drax"), std::string::npos);
  EXPECT_EQ(RunReader("perl " + kTools + "xbase_dump.pl " + path), packed);
}

TEST_F(ReaderTest, PythonDbfReadsTheDbaseThreeForm) {
  // The same interpreter path is used for this check and for the runs below, so the module found
  // here is the one they import.
  if (std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf is not installed";
  Table* t = d4create(engine_, Path("plain.dbf"),
                      {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"COUNT", 'N', 5, 0}, {"BORN", 'D', 8, 0},
                       {"ACTIVE", 'L', 1, 0}});
  ASSERT_NE(t, nullptr);
  for (const Row& r : kRows) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4assign(F(t, "NAME"), r.name), 0);
    ASSERT_EQ(f4assign(F(t, "AMOUNT"), r.amount), 0);
    // Assigned even when 0, so the row without a name shows COUNT=0 here and not NULL.
    ASSERT_EQ(f4assignInt(F(t, "COUNT"), r.count), 0);
    ASSERT_EQ(f4assign(F(t, "BORN"), r.born), 0);
    ASSERT_EQ(f4assign(F(t, "ACTIVE"), r.active), 0);
    if (r.deleted) {
      ASSERT_EQ(d4delete(t), 0);
    }
  }
  ASSERT_EQ(d4close(t), 0);
  // 0x03 marks a table without memo, which follows from there being no M field in the list.
  EXPECT_EQ(dir_.ReadFile("plain.dbf")[0], 0x03);
  const std::string path = dir_.at("plain.dbf");
  const std::string ours = EngineDump(engine_, Path("plain.dbf"));
  EXPECT_EQ(RunReader("/usr/bin/python3 " + kTools + "dbf_dump.py " + path), ours);

  t = d4open(engine_, Path("plain.dbf"));
  ASSERT_EQ(d4pack(t), 0);
  ASSERT_EQ(d4close(t), 0);
  const std::string packed = EngineDump(engine_, Path("plain.dbf"));
  EXPECT_EQ(packed.find(" 1 NAME="), std::string::npos);
  EXPECT_EQ(RunReader("/usr/bin/python3 " + kTools + "dbf_dump.py " + path), packed);
}

}  // namespace
}  // namespace tabmend::xbase
