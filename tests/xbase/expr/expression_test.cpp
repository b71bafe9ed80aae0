/*
 * Compiles key expressions against a fixed field list and compares values, widths and error texts
 * with expected ones. Fields describes the layout and Record builds a row that matches it, so a
 * change to one needs the same change in the other. Render turns a Value into tagged text, which
 * lets a single table hold results of different types. Evaluation runs on a filled record and on a
 * blank deleted one; the closing tests cover input that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/index/key_expression.h"

namespace tabmend::xbase {
namespace {

// A record of the test table: NAME C10, FIRST C6, AMOUNT N8.2, BORN D, OK L.
std::vector<FieldDesc> Fields() {
  // Offsets start at 1 because byte 0 is the deletion flag, and each adds the length before it: 1
  // + 10 = 11, 11 + 6 = 17. NOTES is there to be refused.
  std::vector<FieldDesc> f = {
      {"NAME", 'C', 10, 0, 1}, {"FIRST", 'C', 6, 0, 11}, {"AMOUNT", 'N', 8, 2, 17},
      {"BORN", 'D', 8, 0, 25}, {"OK", 'L', 1, 0, 33},    {"NOTES", 'M', 10, 0, 34},
  };
  return f;
}

// Builds 44 bytes: flag, 10, 6, 8, 8, 1 and ten blanks for NOTES. Names are padded or cut, but
// born must be exactly 8 characters, and amount at most 8 or the subtraction wraps.
std::string Record(bool deleted, std::string name, std::string first, std::string amount,
                   std::string born, char ok) {
  name.resize(10, ' ');
  first.resize(6, ' ');
  amount = std::string(8 - amount.size(), ' ') + amount;
  return std::string(1, deleted ? '*' : ' ') + name + first + amount + born + ok +
         std::string(10, ' ');
}

struct Case {
  const char* expr;
  const char* result;  // character results as text; others rendered below
};

// The letter in front keeps types apart, so character "1" cannot pass for the number 1.
std::string Render(const Value& v) {
  switch (v.type) {
    case ValueType::kChar:
      return "C:" + v.text;
    case ValueType::kNumber: {
      // Formats at width 64 with the number's own scale, then drops the padding in front.
      std::string s = FormatDecimal(v.number, 64, v.number.scale);
      return "N:" + s.substr(s.find_first_not_of(' '));
    }
    case ValueType::kDate:
      return "D:" + std::to_string(v.day);
    case ValueType::kLogical:
      return v.logical ? "L:T" : "L:F";
  }
  return "?";
}

TEST(KeyExpression, EvaluatesFunctionsAndOperators) {
  const std::string rec = Record(false, "Smith", "Ann", "1234.5", "20000101", 'T');
  // NAME-FIRST moves the blanks after "Smith" to the end, keeping 16 characters. STR gives up
  // decimals to fit its width and prints stars once the whole part does not fit. Halves round away
  // from zero, and 2.675 to 2.68 needs decimal arithmetic, as a binary double lies just below.
  // Powers group from the left: (2**3)^2 = 64. '=' compares only as far as the right side reaches,
  // so NAME = 'Smi' holds and the reverse does not.
  const Case cases[] = {
      {"name", "C:Smith     "},
      {"a->Name", "C:Smith     "},
      {"NAME+FIRST", "C:Smith     Ann   "},
      {"NAME-FIRST", "C:SmithAnn        "},
      {"UPPER(name)", "C:SMITH     "},
      {"LOWER(NAME)", "C:smith     "},
      {"LEFT(NAME,3)", "C:Smi"},
      {"RIGHT(NAME,6)", "C:h     "},
      {"SUBSTR(NAME,2,3)", "C:mit"},
      {"SUBS(NAME,2)", "C:mith     "},
      {"TRIM(NAME)+'|'", "C:Smith|"},
      {"RTRIM(NAME)", "C:Smith"},
      {"LTRIM('  ab ')", "C:ab "},
      {"ALLTRIM('  ab ')", "C:ab"},
      {"STR(AMOUNT)", "C:      1235"},
      {"STR(AMOUNT,8,2)", "C: 1234.50"},
      {"STR(AMOUNT,6,2)", "C:1234.5"},
      {"STR(AMOUNT,3)", "C:***"},
      {"STR(-0.001,5,2)", "C: 0.00"},
      {"STR(10.765,5,2)", "C:10.77"},
      {"STR(10.765,5,1)", "C: 10.8"},
      {"STR(3.14159,4,3)", "C:3.14"},
      {"STR(2.675,4,2)", "C:2.68"},
      {"STR(-2.5,3)", "C: -3"},
      {"DTOS(BORN)", "C:20000101"},
      {"DTOC(BORN)", "C:01/01/00"},
      {"DTOS(BORN+31)", "C:20000201"},
      {"DTOS(CTOD('02/29/96'))", "C:19960229"},
      {"DTOS({12/31/99})", "C:19991231"},
      {"BORN - {12/31/99}", "N:1"},
      {"VAL('  12.5xyz')", "N:12.5"},
      {"VAL('abc')", "N:0"},
      {"AMOUNT*2", "N:2469"},
      {"AMOUNT/2", "N:617.25"},
      {"-AMOUNT+1", "N:-1233.5"},
      {"2**3^2", "N:64"},
      {"2+3*4", "N:14"},
      {"(2+3)*4", "N:20"},
      {"YEAR(BORN)+MONTH(BORN)+DAY(BORN)", "N:2002"},
      {"RECNO()", "N:7"},
      {"IIF(OK,'yes','no')", "C:yes"},
      {"IIF(.NOT. OK,'yes','no')", "C:no"},
      {"DELETED()", "L:F"},
      {".NOT. DELETED() .AND. OK", "L:T"},
      {"!OK .OR. AMOUNT > 1000", "L:T"},
      {"NAME = 'Smi'", "L:T"},
      {"'Smi' = NAME", "L:F"},
      {"NAME = ''", "L:T"},
      {"NAME <> 'Smith'", "L:F"},
      {"NAME # 'Jones'", "L:T"},
      {"'mit' $ NAME", "L:T"},
      {"AMOUNT >= 1234.5 .AND. AMOUNT <= 1234.5", "L:T"},
      {"BORN < {01/02/00}", "L:F"},
      {"'B' < 'AB'", "L:F"},
      {"[x]+\"y\"", "C:xy"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto e = KeyExpression::Compile(c.expr, Fields(), &error);
    ASSERT_NE(e, nullptr) << c.expr << ": " << error;
    // The 7 is the record number that RECNO() must return.
    EXPECT_EQ(Render(e->Evaluate(rec, 7)), c.result) << c.expr;
  }
}

TEST(KeyExpression, FixedWidthsOfCharacterResults) {
  // The width is known from the expression alone, before a record is seen. LEFT(NAME,30) stops at
  // the field's 10, SUBSTR(NAME,4) leaves 7, TRIM still counts its full 10, and IIF takes the
  // wider result.
  const struct {
    const char* expr;
    int width;
  } cases[] = {
      {"NAME", 10}, {"NAME+FIRST", 16}, {"NAME-FIRST", 16}, {"UPPER(NAME)", 10},
      {"LEFT(NAME,3)", 3}, {"LEFT(NAME,30)", 10}, {"SUBSTR(NAME,4)", 7},
      {"SUBSTR(NAME,2,3)", 3}, {"STR(AMOUNT)", 10}, {"STR(AMOUNT,12,2)", 12},
      {"DTOS(BORN)", 8}, {"DTOC(BORN)", 8}, {"TRIM(NAME)+FIRST", 16},
      {"IIF(OK,NAME,'x')", 10}, {"STR(RECNO(),7)+NAME", 17},
  };
  for (const auto& c : cases) {
    std::string error;
    auto e = KeyExpression::Compile(c.expr, Fields(), &error);
    ASSERT_NE(e, nullptr) << c.expr << ": " << error;
    EXPECT_EQ(e->type(), ValueType::kChar) << c.expr;
    EXPECT_EQ(e->width(), c.width) << c.expr;
  }
}

TEST(KeyExpression, BlankAndDeletedRecords) {
  // Blank fields must still evaluate: a blank number or year gives 0, a blank logical is false,
  // and a blank date keeps its text width.
  const std::string rec = Record(true, "", "", "", "        ", ' ');
  const Case cases[] = {
      {"DTOS(BORN)", "C:        "},
      {"DTOC(BORN)", "C:  /  /  "},
      {"AMOUNT", "N:0"},
      {"DELETED()", "L:T"},
      {"OK", "L:F"},
      {"YEAR(BORN)", "N:0"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto e = KeyExpression::Compile(c.expr, Fields(), &error);
    ASSERT_NE(e, nullptr) << c.expr << ": " << error;
    EXPECT_EQ(Render(e->Evaluate(rec, 1)), c.result) << c.expr;
  }
}

TEST(KeyExpression, RejectsWhatItCannotRead) {
  // Positions count from 1, and text that ends too early is reported one past its end: 7 for the
  // six characters of "NAME +". Errors about a function's arguments point at its name.
  const struct {
    const char* expr;
    const char* message;
  } cases[] = {
      {"", "expression ends too early at position 1"},
      {"NAME +", "expression ends too early at position 7"},
      {"UPPER(NAME", "missing ) after the arguments of UPPER at position 11"},
      {"NOSUCH", "unknown field NOSUCH at position 1"},
      {"FOO(NAME)", "unknown function FOO at position 1"},
      {"UPPER(AMOUNT)", "argument 1 of UPPER must be character at position 1"},
      {"LEFT(NAME)", "wrong number of arguments for LEFT at position 1"},
      {"NAME + AMOUNT", "operator does not apply to character and numeric at position 14"},
      {"NOTES", "field NOTES of type M cannot be used at position 1"},
      {"'abc", "unterminated string at position 1"},
      {"NAME NAME", "unexpected text at position 6"},
      {"IIF(OK, 'a', 1)", "both results of IIF must have the same type at position 1"},
      {"{13/45/99}", "not a date at position 2"},
      {".XOR. OK", "unknown operator at position 1"},
      {"NAME @ 1", "unexpected text at position 6"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto e = KeyExpression::Compile(c.expr, Fields(), &error);
    EXPECT_EQ(e, nullptr) << c.expr;
    EXPECT_EQ(error, std::string("cannot read the expression '") + c.expr + "': " + c.message);
  }
}

TEST(KeyExpression, DeepNestingFailsCleanly) {
  // The parentheses are never closed, yet the depth error must come first: the parser has to stop
  // by its own limit before the stack runs out.
  std::string deep(100000, '(');
  std::string error;
  EXPECT_EQ(KeyExpression::Compile(deep + "NAME", Fields(), &error), nullptr);
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
  // Minus signs and .NOT. need no closing text, so only their depth can make these two fail.
  std::string minus(100000, '-');
  EXPECT_EQ(KeyExpression::Compile(minus + "1", Fields(), &error), nullptr);
  std::string nots;
  for (int i = 0; i < 10000; ++i) nots += ".NOT.";
  EXPECT_EQ(KeyExpression::Compile(nots + "OK", Fields(), &error), nullptr);
}

}  // namespace
}  // namespace tabmend::xbase
