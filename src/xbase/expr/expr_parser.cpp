/*
 * Turns expression text into a typed tree by recursive descent, with one method per precedence
 * level, each calling the next tighter one. Operand types are checked as nodes are built, and
 * constant subtrees are replaced by their values on the spot. A method that fails records a
 * message through Fail and returns null, which its callers pass up without reading on. Field nodes
 * hold an index, so the tree has to be evaluated over a field list in the same order.
 */
#include "xbase/expr/expr_parser.h"

#include <charconv>

#include "platform/ascii.h"
#include "xbase/expr/expr_functions.h"
#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

// Deeper nesting than any real key needs; keeps hostile texts off the stack.
constexpr int kMaxDepth = 64;

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdent(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* TypeName(ValueType t) {
  switch (t) {
    case ValueType::kChar: return "character";
    case ValueType::kNumber: return "numeric";
    case ValueType::kDate: return "date";
    case ValueType::kLogical: return "logical";
  }
  return "?";
}

// The binary operators of one precedence level.
struct OpSpelling {
  std::string_view text;
  ExprOp op;
};
// Tried from the top, so a two-character operator has to stand before its one-character prefix.
// With "<" ahead of "<=", A<=B would be cut after "<" and Sum would then meet "=".
constexpr OpSpelling kCompareOps[] = {
    {"<>", ExprOp::kNe}, {"<=", ExprOp::kLe}, {">=", ExprOp::kGe}, {"=", ExprOp::kEq},
    {"#", ExprOp::kNe},  {"<", ExprOp::kLt},  {">", ExprOp::kGt},  {"$", ExprOp::kContains},
};

class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldDesc>& fields)
      : text_(text), fields_(fields) {}

  std::unique_ptr<ExprNode> Run(std::string* error) {
    auto node = Or();
    SkipBlanks();
    // This also catches a second comparison: in A=B=C, Comparison stops after A=B and the rest is
    // left over here.
    if (node != nullptr && pos_ < text_.size()) Fail("unexpected text");
    if (!error_.empty()) {
      *error = error_;
      return nullptr;
    }
    return node;
  }

 private:
  using Node = std::unique_ptr<ExprNode>;

  // Keeps the first message and ignores later ones. The position comes from pos_, so callers that
  // want to point at the start of a name put pos_ back first. In 1+.T. the clash is found after
  // both operands, hence position 6.
  void Fail(const std::string& what) {
    if (!error_.empty()) return;
    error_ = what + " at position " + std::to_string(std::min(pos_, text_.size()) + 1);
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // Upper-cases the text but not `word`, so pass capitals. Blanks stay skipped even when the
  // answer is false. The subtraction cannot wrap, since pos_ never passes the end of the text.
  bool Accept(std::string_view word) {
    SkipBlanks();
    if (text_.size() - pos_ < word.size()) return false;
    if (platform::AsciiUpper(text_.substr(pos_, word.size())) != word) return false;
    pos_ += word.size();
    return true;
  }

  static Node Make(ExprNode::Kind kind, ValueType type) {
    auto n = std::make_unique<ExprNode>();
    n->kind = kind;
    n->type = type;
    return n;
  }

  // Replaces a node whose operands are all literals by its value.
  static Node Fold(Node n) {
    // Children were folded when they were built, so one level is enough: 1+2*3 is 1+6 by now and
    // becomes 7. With a field F, F+1+2 stays as it is, because the tree is (F+1)+2.
    for (const auto& a : n->args) {
      if (a->kind != ExprNode::Kind::kLiteral) return n;
    }
    // A call without arguments passes the loop above too, so `pure` alone keeps a record-dependent
    // one from being evaluated here, where the context has no record.
    if (n->kind == ExprNode::Kind::kCall && !n->function->pure) return n;
    EvalContext none;
    Node lit = Make(ExprNode::Kind::kLiteral, n->type);
    lit->literal = Evaluate(*n, none);
    lit->width = n->width;
    return lit;
  }

  Node Binary(ExprOp op, Node a, Node b) {
    if (a == nullptr || b == nullptr) return nullptr;
    ValueType ta = a->type, tb = b->type;
    // The left type is right for numbers, strings, .AND. and .OR.; the cases override it where the
    // result differs, as for a number plus a date (date) or a date minus a date (number).
    ValueType result = ta;
    bool ok = false;
    switch (op) {
      case ExprOp::kAdd:
        ok = (ta == tb && ta != ValueType::kLogical && ta != ValueType::kDate) ||
             (ta == ValueType::kDate && tb == ValueType::kNumber) ||
             (ta == ValueType::kNumber && tb == ValueType::kDate);
        if (tb == ValueType::kDate) result = ValueType::kDate;
        break;
      case ExprOp::kSub:
        ok = (ta == tb && ta != ValueType::kLogical) ||
             (ta == ValueType::kDate && tb == ValueType::kNumber);
        if (ta == ValueType::kDate && tb == ValueType::kDate) result = ValueType::kNumber;
        break;
      case ExprOp::kMul:
      case ExprOp::kDiv:
      case ExprOp::kPow:
        ok = ta == ValueType::kNumber && tb == ValueType::kNumber;
        break;
      case ExprOp::kEq:
      case ExprOp::kNe:
        ok = ta == tb;
        result = ValueType::kLogical;
        break;
      case ExprOp::kLt:
      case ExprOp::kGt:
      case ExprOp::kLe:
      case ExprOp::kGe:
        ok = ta == tb && ta != ValueType::kLogical;
        result = ValueType::kLogical;
        break;
      case ExprOp::kContains:
        ok = ta == ValueType::kChar && tb == ValueType::kChar;
        result = ValueType::kLogical;
        break;
      case ExprOp::kAnd:
      case ExprOp::kOr:
        ok = ta == ValueType::kLogical && tb == ValueType::kLogical;
        break;
      default:
        break;
    }
    if (!ok) {
      Fail(std::string("operator does not apply to ") + TypeName(ta) + " and " + TypeName(tb));
      return nullptr;
    }
    Node n = Make(ExprNode::Kind::kOp, result);
    n->op = op;
    // Both + and - get the sum of the widths: 5 and 3 make 8.
    if (result == ValueType::kChar) n->width = a->width + b->width;
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return Fold(std::move(n));
  }

  // Guards every level that can recurse.
  struct Depth {
    // A constructor cannot return failure, so the method has to test error_ right after creating
    // the guard. Each pair of parentheses passes through Or, Not and Unary and costs three: 20
    // nested pairs around a name reach 63, and one more pair exceeds the limit.
    explicit Depth(Parser* p) : p_(p) {
      if (++p_->depth_ > kMaxDepth) p_->Fail("expression nested too deeply");
    }
    ~Depth() { --p_->depth_; }
    Parser* p_;
  };

  // The loop makes the tree so far the left operand of the next operator, so equal operators group
  // from the left, as in And, Sum, Product and Power.
  Node Or() {
    Depth d(this);
    if (!error_.empty()) return nullptr;
    Node left = And();
    while (left != nullptr && Accept(".OR.")) left = Binary(ExprOp::kOr, std::move(left), And());
    return left;
  }

  Node And() {
    Node left = Not();
    while (left != nullptr && Accept(".AND.")) left = Binary(ExprOp::kAnd, std::move(left), Not());
    return left;
  }

  // Looser than the comparisons, so .NOT. A=B negates the whole comparison. Calling itself for the
  // operand lets the operator repeat.
  Node Not() {
    Depth d(this);
    if (!error_.empty()) return nullptr;
    if (Accept(".NOT.") || AcceptBang()) {
      Node operand = Not();
      if (operand == nullptr) return nullptr;
      if (operand->type != ValueType::kLogical) {
        Fail(".NOT. needs a logical operand");
        return nullptr;
      }
      Node n = Make(ExprNode::Kind::kOp, ValueType::kLogical);
      n->op = ExprOp::kNot;
      n->args.push_back(std::move(operand));
      return Fold(std::move(n));
    }
    return Comparison();
  }

  // "!" is dBASE IV's short .NOT., but "!=" is not an operator there.
  bool AcceptBang() {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '!' &&
        (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '=')) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Takes one operator at most, unlike the looping levels; comparing a result again needs
  // parentheses, as in (A=B)=C.
  Node Comparison() {
    Node left = Sum();
    if (left == nullptr) return nullptr;
    for (const OpSpelling& s : kCompareOps) {
      if (Accept(s.text)) return Binary(s.op, std::move(left), Sum());
    }
    return left;
  }

  Node Sum() {
    Node left = Product();
    while (left != nullptr) {
      SkipBlanks();
      if (Accept("+")) {
        left = Binary(ExprOp::kAdd, std::move(left), Product());
      } else if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] == '>') {
        // Left unread: -> belongs to an alias, which Name handles, and must not be taken as a
        // minus.
        break;
      } else if (Accept("-")) {
        left = Binary(ExprOp::kSub, std::move(left), Product());
      } else {
        break;
      }
    }
    return left;
  }

  // Power has already taken any ** by the time this looks for *, so the single star cannot split
  // one.
  Node Product() {
    Node left = Power();
    while (left != nullptr) {
      if (Accept("*")) {
        left = Binary(ExprOp::kMul, std::move(left), Power());
      } else if (Accept("/")) {
        left = Binary(ExprOp::kDiv, std::move(left), Power());
      } else {
        break;
      }
    }
    return left;
  }

  // Groups from the left and takes signed operands: 2**3**2 is (2**3)**2, or 64, and -2**2 is
  // (-2)**2, or 4.
  Node Power() {
    Node left = Unary();
    while (left != nullptr && (Accept("**") || Accept("^"))) {
      left = Binary(ExprOp::kPow, std::move(left), Unary());
    }
    return left;
  }

  Node Unary() {
    Depth d(this);
    if (!error_.empty()) return nullptr;
    if (Accept("+")) return NumericOperand(Unary(), "unary +");
    if (Accept("-")) {
      Node operand = NumericOperand(Unary(), "unary -");
      if (operand == nullptr) return nullptr;
      Node n = Make(ExprNode::Kind::kOp, ValueType::kNumber);
      n->op = ExprOp::kNeg;
      n->args.push_back(std::move(operand));
      return Fold(std::move(n));
    }
    return Primary();
  }

  Node NumericOperand(Node n, const char* what) {
    if (n != nullptr && n->type != ValueType::kNumber) {
      Fail(std::string(what) + " needs a numeric operand");
      return nullptr;
    }
    return n;
  }

  Node Primary() {
    SkipBlanks();
    if (pos_ >= text_.size()) {
      Fail("expression ends too early");
      return nullptr;
    }
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      Node inner = Or();
      if (inner != nullptr && !Accept(")")) Fail("missing )");
      return error_.empty() ? std::move(inner) : nullptr;
    }
    if (c == '"' || c == '\'' || c == '[') return StringLiteral(c == '[' ? ']' : c);
    if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      return NumberLiteral();
    }
    if (c == '{') return DateLiteral();
    if (c == '.') return LogicalLiteral();
    if (IsIdentStart(c)) return Name();
    Fail(std::string("unexpected character '") + c + "'");
    return nullptr;
  }

  // The first closing character ends the string: there is no escape, and brackets do not nest. The
  // width is the byte count, so "ab" gives 2.
  Node StringLiteral(char close) {
    std::size_t start = ++pos_;
    std::size_t end = text_.find(close, start);
    if (end == std::string_view::npos) {
      pos_ = start - 1;
      Fail("unterminated string");
      return nullptr;
    }
    pos_ = end + 1;
    Node n = Make(ExprNode::Kind::kLiteral, ValueType::kChar);
    n->literal = Value::Char(std::string(text_.substr(start, end - start)));
    n->width = static_cast<int>(end - start);
    return n;
  }

  Node NumberLiteral() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    // A dot before a letter starts an operator, not a fraction: 5.AND. gives 5 and leaves .AND.
    // unread, while 5.25 takes the dot.
    if (pos_ < text_.size() && text_[pos_] == '.' &&
        !(pos_ + 1 < text_.size() && IsIdentStart(text_[pos_ + 1]))) {
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    Node n = Make(ExprNode::Kind::kLiteral, ValueType::kNumber);
    DecimalNumber value;
    ParseDecimal(text_.substr(start, pos_ - start), &value);
    n->literal = Value::Number(std::move(value));
    return n;
  }

  Node DateLiteral() {
    std::size_t start = ++pos_;
    std::size_t end = text_.find('}', start);
    if (end == std::string_view::npos) {
      Fail("unterminated date");
      return nullptr;
    }
    std::string_view inside = text_.substr(start, end - start);
    pos_ = end + 1;
    Node n = Make(ExprNode::Kind::kLiteral, ValueType::kDate);
    std::int32_t day = JulianFromDtoc(inside);
    bool blank = inside.find_first_not_of(" /") == std::string_view::npos;
    // Day 0 means a blank date or unreadable text. Only braces holding nothing but blanks and
    // slashes, such as {  /  /  }, may yield it.
    if (day == 0 && !blank) {
      pos_ = start;
      Fail("not a date");
      return nullptr;
    }
    n->literal = Value::Date(day);
    return n;
  }

  Node LogicalLiteral() {
    static constexpr struct {
      std::string_view text;
      bool value;
    } kWords[] = {{".T.", true}, {".Y.", true}, {".F.", false}, {".N.", false}};
    for (const auto& w : kWords) {
      if (Accept(w.text)) {
        Node n = Make(ExprNode::Kind::kLiteral, ValueType::kLogical);
        n->literal = Value::Logical(w.value);
        return n;
      }
    }
    Fail("unknown operator");
    return nullptr;
  }

  // What follows the name, after optional blanks, settles its meaning: -> makes it an alias, ( a
  // function, anything else a field. A field may therefore share its name with a function.
  Node Name() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdent(text_[pos_])) ++pos_;
    std::string name = platform::AsciiUpper(text_.substr(start, pos_ - start));
    std::size_t after = pos_;
    SkipBlanks();
    if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] == '>') {
      // alias->field: the alias can only be the table itself.
      pos_ += 2;
      SkipBlanks();
      if (pos_ >= text_.size() || !IsIdentStart(text_[pos_])) {
        Fail("field name expected after ->");
        return nullptr;
      }
      return Name();
    }
    if (pos_ < text_.size() && text_[pos_] == '(') return Call(name, start);
    pos_ = after;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (platform::AsciiUpper(fields_[i].name) != name) continue;
      const FieldDesc& f = fields_[i];
      ValueType type = ValueType::kChar;
      switch (f.type) {
        case 'C': type = ValueType::kChar; break;
        case 'N': case 'F': type = ValueType::kNumber; break;
        case 'D': type = ValueType::kDate; break;
        case 'L': type = ValueType::kLogical; break;
        // Types with no value in an expression, memo ('M') among them, are refused.
        default:
          pos_ = start;
          Fail("field " + name + " of type " + std::string(1, f.type) + " cannot be used");
          return nullptr;
      }
      Node n = Make(ExprNode::Kind::kField, type);
      n->field = i;
      n->width = f.length;
      return n;
    }
    pos_ = start;
    Fail("unknown field " + name);
    return nullptr;
  }

  // Whatever is not N, D or L in either case reads as character, so '*' and '1' have to be tested
  // before calling this.
  static ValueType Letter(char c) {
    switch (c) {
      case 'N': case 'n': return ValueType::kNumber;
      case 'D': case 'd': return ValueType::kDate;
      case 'L': case 'l': return ValueType::kLogical;
      default: return ValueType::kChar;
    }
  }

  // Expects pos_ on the opening parenthesis, where Name leaves it; `start` is where the name
  // begins, for messages about the call as a whole.
  Node Call(const std::string& name, std::size_t start) {
    const FunctionDef* f = FindFunction(name);
    if (f == nullptr) {
      pos_ = start;
      Fail("unknown function " + name);
      return nullptr;
    }
    ++pos_;  // (
    std::vector<Node> args;
    if (!Accept(")")) {
      do {
        Node a = Or();
        if (a == nullptr) return nullptr;
        args.push_back(std::move(a));
      } while (Accept(","));
      if (!Accept(")")) {
        Fail("missing ) after the arguments of " + std::string(f->name));
        return nullptr;
      }
    }
    std::size_t required = 0;
    // Capitals and * are required, lower case is optional: "CNn" takes two or three arguments.
    // Matching is by position, so optional letters have to come last.
    for (char c : f->args) {
      if (c >= 'A' && c <= 'Z') ++required;
      if (c == '*') ++required;
    }
    if (args.size() < required || args.size() > f->args.size()) {
      pos_ = start;
      Fail("wrong number of arguments for " + std::string(f->name));
      return nullptr;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
      char want = f->args[i];
      if (want != '*' && args[i]->type != Letter(want)) {
        pos_ = start;
        Fail("argument " + std::to_string(i + 1) + " of " + std::string(f->name) + " must be " +
             TypeName(Letter(want)));
        return nullptr;
      }
    }
    // Result '1' reads the second and third arguments, so a table entry using it has to require
    // three; the count check above then keeps the indexes in range.
    ValueType result = f->result == '1' ? args[1]->type : Letter(f->result);
    if (f->result == '1' && args[1]->type != args[2]->type) {
      pos_ = start;
      Fail("both results of " + std::string(f->name) + " must have the same type");
      return nullptr;
    }
    if (f->result == '1' && args[0]->type != ValueType::kLogical) {
      pos_ = start;
      Fail("argument 1 of " + std::string(f->name) + " must be logical");
      return nullptr;
    }
    Node n = Make(ExprNode::Kind::kCall, result);
    n->function = f;
    n->args = std::move(args);
    // The width function looks at the node's arguments, so they have to be moved in first, and
    // Fold copies the width, so it has to be set before that.
    if (result == ValueType::kChar) n->width = f->width(*n);
    return Fold(std::move(n));
  }

  std::string_view text_;
  const std::vector<FieldDesc>& fields_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<ExprNode> ParseExpression(std::string_view text,
                                          const std::vector<FieldDesc>& fields,
                                          std::string* error) {
  Parser parser(text, fields);
  return parser.Run(error);
}

}  // namespace tabmend::xbase
