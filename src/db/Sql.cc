/*
 * Parses one SQL statement of a Jet-like dialect into the statement structures of db/Sql.h.
 * Tokenize turns the whole text into tokens that always end with an End token. TParser then walks
 * them with one index, choosing the statement by its first keyword and descending through
 * recursive methods for conditions, column lists and definitions. Every error raises
 * EDatabaseError naming the problem, the text near the failing token and the start of the
 * statement. ColumnFromJetType turns a type name with optional size and scale into a column
 * definition, and ParseSelect accepts only statements that return rows.
 */
#include "db/Sql.h"

#include <cstdlib>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"

namespace paz::db {
namespace {

// QuotedName is a name written in square brackets, and Text is a literal in single or double
// quotes. End is appended once, after the last real token.
enum class TTok { End, Name, QuotedName, Text, Integer, Float, Symbol };

struct TToken {
  TTok kind = TTok::End;
  std::string text;  // name, literal text or symbol
  // Byte offset where the token starts in the statement; SyntaxError uses it to quote the text
  // near the error.
  size_t pos = 0;
};

// At most n bytes of s, not cutting a UTF-8 sequence in two.
std::string Prefix(std::string_view s, size_t n) {
  if (s.size() <= n) return std::string(s);
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

[[noreturn]] void SyntaxError(std::string_view sql, size_t pos, const std::string& what) {
  // The End token sits at sql.size(), so pos is clamped before substr. The nearby text is cut to
  // 30 bytes and the statement to 300 bytes, with "..." added only when the statement was cut.
  std::string near = Prefix(sql.substr(pos < sql.size() ? pos : sql.size()), 30);
  std::string statement = Prefix(sql, 300);
  if (sql.size() > statement.size()) statement += "...";
  throw EDatabaseError(Format("Chyba syntaxe v příkazu SQL: %s u \"%s\" v příkazu \"%s\"", what.c_str(),
                              near.c_str(), statement.c_str()));
}

// Bytes of 0x80 and above count as name characters, so UTF-8 letters in names pass without being
// decoded.
bool NameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || c >= 0x80;
}

std::vector<TToken> Tokenize(std::string_view sql) {
  std::vector<TToken> out;
  size_t i = 0;
  while (i < sql.size()) {
    unsigned char c = sql[i];
    // Spaces and all control characters below space are skipped as white space.
    if (c <= 32) {
      ++i;
      continue;
    }
    TToken t;
    t.pos = i;
    if (c == '[') {
      // A bracketed name ends at the first ']', and there is no escape for ']'. An empty name, or
      // one containing '[', is rejected.
      size_t end = sql.find(']', i + 1);
      if (end == std::string_view::npos) SyntaxError(sql, i, "neukončený název v hranatých závorkách");
      t.kind = TTok::QuotedName;
      t.text = std::string(sql.substr(i + 1, end - i - 1));
      if (t.text.empty() || t.text.find('[') != std::string::npos) SyntaxError(sql, i, "chybný název");
      i = end + 1;
    } else if (c == '"' || c == '\'') {
      t.kind = TTok::Text;
      ++i;
      for (;;) {
        if (i >= sql.size()) SyntaxError(sql, t.pos, "neukončený text");
        if (static_cast<unsigned char>(sql[i]) == c) {
          // A doubled quote of the kind that opened the text stands for one quote character, so
          // 'it''s' reads as it's. The other quote kind needs no doubling.
          if (i + 1 < sql.size() && static_cast<unsigned char>(sql[i + 1]) == c) {
            t.text += static_cast<char>(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += sql[i++];
      }
    } else if (c >= '0' && c <= '9') {
      // A number is digits, an optional fraction and an optional exponent. Examples: "12" is
      // Integer, and "1.5" and "1e5" are Float.
      size_t b = i;
      while (i < sql.size() && sql[i] >= '0' && sql[i] <= '9') ++i;
      t.kind = TTok::Integer;
      if (i < sql.size() && sql[i] == '.') {
        t.kind = TTok::Float;
        ++i;
        while (i < sql.size() && sql[i] >= '0' && sql[i] <= '9') ++i;
      }
      // The exponent is taken only when a digit follows the 'e' and its optional sign. Otherwise i
      // stays on the 'e', and the check below rejects it, as in "1e" or "1e+".
      if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t j = i + 1;
        if (j < sql.size() && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') {
          t.kind = TTok::Float;
          i = j;
          while (i < sql.size() && sql[i] >= '0' && sql[i] <= '9') ++i;
        }
      }
      // A number followed directly by a name character, as in "12abc", is an error rather than a
      // number followed by a name.
      if (i < sql.size() && NameChar(sql[i])) SyntaxError(sql, b, "chybné číslo");
      t.text = std::string(sql.substr(b, i - b));
    } else if (NameChar(c)) {
      size_t b = i;
      while (i < sql.size() && NameChar(sql[i])) ++i;
      t.kind = TTok::Name;
      t.text = std::string(sql.substr(b, i - b));
    } else {
      // The two-character operators are tried first, so "<=" becomes one symbol instead of "<"
      // followed by "=".
      static const char* const kTwo[] = {"<>", "<=", ">=", "!="};
      t.kind = TTok::Symbol;
      for (const char* two : kTwo)
        if (sql.substr(i, 2) == two) t.text = two;
      if (t.text.empty()) {
        if (std::string_view("(),*=<>;.-+").find(static_cast<char>(c)) == std::string_view::npos)
          SyntaxError(sql, i, "neočekávaný znak");
        t.text = std::string(1, static_cast<char>(c));
      }
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  // The End token lets Cur() look one token past the input without a bounds check. No keyword or
  // symbol test ever matches End, so i_ never moves beyond it.
  TToken end;
  end.pos = sql.size();
  out.push_back(end);
  return out;
}

class TParser {
 public:
  explicit TParser(std::string_view sql) : sql_(sql), toks_(Tokenize(sql)) {}

  TStatement Statement() {
    TStatement st;
    if (Keyword("select"))
      st = Select();
    else if (Keyword("insert"))
      st = Insert();
    else if (Keyword("delete"))
      st = Delete();
    else if (Keyword("alter"))
      st = Alter();
    else if (Keyword("create"))
      st = Create();
    else if (Keyword("drop"))
      st = Drop();
    else
      Fail("neznámý příkaz");
    // The result is ignored, so the closing semicolon is optional. Any token after it raises.
    Symbol(";");
    if (Cur().kind != TTok::End) Fail("nadbytečný text");
    return st;
  }

 private:
  const TToken& Cur() const { return toks_[i_]; }
  [[noreturn]] void Fail(const std::string& what) const { SyntaxError(sql_, Cur().pos, what); }

  // Only unquoted Name tokens can be keywords, so a bracketed name such as [select] is always a
  // name.
  bool IsKeyword(const char* kw) const { return Cur().kind == TTok::Name && SameText(Cur().text, kw); }
  bool Keyword(const char* kw) {
    if (!IsKeyword(kw)) return false;
    ++i_;
    return true;
  }
  void ExpectKeyword(const char* kw) {
    if (!Keyword(kw)) Fail(Format("očekáváno %s", kw));
  }
  bool Symbol(const char* s) {
    if (Cur().kind != TTok::Symbol || Cur().text != s) return false;
    ++i_;
    return true;
  }
  void ExpectSymbol(const char* s) {
    if (!Symbol(s)) Fail(Format("očekáváno \"%s\"", s));
  }

  // These words cannot be used as bare names but can be used in brackets. Words outside this list,
  // such as "column", "unique" or "with", remain usable as bare names.
  static bool Reserved(const std::string& w) {
    static const char* const kWords[] = {"select", "from",  "where", "and",  "or",     "not",   "is",   "null",
                                         "order",  "by",    "into",  "in",   "insert", "delete", "alter", "table",
                                         "add",    "create", "index", "on",  "drop",   "values", "asc",   "desc"};
    for (const char* k : kWords)
      if (SameText(w, k)) return true;
    return false;
  }

  std::string Name(const char* what) {
    const TToken& t = Cur();
    if (t.kind == TTok::QuotedName || (t.kind == TTok::Name && !Reserved(t.text))) {
      ++i_;
      return t.text;
    }
    Fail(Format("očekáván %s", what));
  }

  // A column reference; "[T].[C]" and "T.C" name the column C.
  std::string ColumnName() {
    std::string n = Name("název sloupce");
    // A qualifier is read and then discarded; only the name after the dot is kept.
    if (Symbol(".")) n = Name("název sloupce");
    return n;
  }

  TSelectStmt Select() {
    TSelectStmt s;
    if (Symbol("*")) {
      s.star = true;
    } else {
      do s.columns.push_back(ColumnName());
      while (Symbol(","));
    }
    // The target of "into" comes before "from", as in "select * into New from Old".
    if (Keyword("into")) s.into = Name("název tabulky");
    ExpectKeyword("from");
    s.table = Name("název tabulky");
    // "in" takes a quoted path, optionally followed by a second quoted text as the source type.
    if (Keyword("in")) {
      TExternalSource src;
      if (Cur().kind != TTok::Text) Fail("očekávána cesta v uvozovkách");
      src.path = Cur().text;
      ++i_;
      if (Cur().kind == TTok::Text) {
        src.type = Cur().text;
        ++i_;
      }
      s.in = src;
    }
    if (Keyword("where")) s.where = Or();
    if (Keyword("order")) {
      ExpectKeyword("by");
      do {
        TOrderItem item;
        item.column = ColumnName();
        if (Keyword("desc"))
          item.descending = true;
        else
          Keyword("asc");
        s.orderBy.push_back(item);
      } while (Symbol(","));
    }
    return s;
  }

  // Conditions nest and chain into a tree that the engines walk
  // recursively: a bound keeps a hostile statement from exhausting the stack.
  static constexpr int kMaxConditionTerms = 500;
  // terms_ counts over the whole statement, not per nesting level. It is incremented on each entry
  // to Or (including each parenthesis), each extra "or" or "and", and each "not". Example: "a=1
  // and b=2 or c=3" counts 3, and the 501st term raises.
  void CountTerm() {
    if (++terms_ > kMaxConditionTerms) Fail("příliš složitá podmínka");
  }

  // Precedence from lowest to highest is or, and, not, then a comparison or a parenthesised
  // condition.
  TExpr Or() {
    CountTerm();
    return Chain("or", TExpr::Kind::Or, &TParser::And);
  }
  TExpr And() { return Chain("and", TExpr::Kind::And, &TParser::NotExpr); }
  // Operands joined by keyword, grouped from the left.
  TExpr Chain(const char* keyword, TExpr::Kind kind, TExpr (TParser::*operand)()) {
    TExpr e = (this->*operand)();
    while (Keyword(keyword)) {
      CountTerm();
      TExpr joined;
      joined.kind = kind;
      joined.args.push_back(std::move(e));
      joined.args.push_back((this->*operand)());
      e = std::move(joined);
    }
    return e;
  }
  TExpr NotExpr() {
    // "not" binds tighter than "and": "not a=1 and b=2" becomes And(Not(a=1), b=2).
    if (Keyword("not")) {
      CountTerm();
      TExpr n;
      n.kind = TExpr::Kind::Not;
      n.args.push_back(NotExpr());
      return n;
    }
    return Comparison();
  }
  TExpr Comparison() {
    if (Symbol("(")) {
      TExpr e = Or();
      ExpectSymbol(")");
      return e;
    }
    TExpr left = Operand();
    if (Keyword("is")) {
      TExpr e;
      // "is null" gives IsNull and "is not null" gives IsNotNull, each with the operand as its
      // only argument.
      e.kind = Keyword("not") ? TExpr::Kind::IsNotNull : TExpr::Kind::IsNull;
      ExpectKeyword("null");
      e.args.push_back(std::move(left));
      return e;
    }
    // Both "<>" and "!=" become Ne. The tokenizer has already made two-character symbols, so "<"
    // here never matches the start of "<=".
    static const std::pair<const char*, TExpr::Op> kOps[] = {
        {"=", TExpr::Op::Eq}, {"<>", TExpr::Op::Ne}, {"!=", TExpr::Op::Ne}, {"<", TExpr::Op::Lt},
        {"<=", TExpr::Op::Le}, {">", TExpr::Op::Gt}, {">=", TExpr::Op::Ge}};
    for (auto& [sym, op] : kOps) {
      if (Symbol(sym)) {
        TExpr e;
        e.kind = TExpr::Kind::Compare;
        e.op = op;
        e.args.push_back(std::move(left));
        e.args.push_back(Operand());
        return e;
      }
    }
    Fail("očekáváno porovnání");
  }
  TExpr Operand() {
    TExpr e;
    const TToken& t = Cur();
    bool negative = false;
    // A sign is allowed only before a number token, so "-x" or "-'a'" raises. The sign is applied
    // after parsing: "-5" reads 5 and then negates it.
    if (t.kind == TTok::Symbol && (t.text == "-" || t.text == "+")) {
      negative = t.text == "-";
      ++i_;
      if (Cur().kind != TTok::Integer && Cur().kind != TTok::Float) Fail("očekáváno číslo");
    }
    const TToken& v = Cur();
    if (v.kind == TTok::Text) {
      e.value = v.text;
      ++i_;
    } else if (v.kind == TTok::Integer) {
      auto n = ParseInteger(v.text);
      if (!n) Fail("příliš velké číslo");
      e.value = negative ? -*n : *n;
      ++i_;
    } else if (v.kind == TTok::Float) {
      double d = std::strtod(v.text.c_str(), nullptr);
      e.value = negative ? -d : d;
      ++i_;
    } else if (IsKeyword("null")) {
      // "null" sets neither kind nor value, so e keeps its defaults.
      ++i_;
    } else {
      // Any other token must be a column reference; End or an unexpected symbol fails inside Name.
      e.kind = TExpr::Kind::Column;
      e.column = ColumnName();
    }
    return e;
  }

  TStatement Insert() {
    ExpectKeyword("into");
    TInsertStmt s;
    s.table = Name("název tabulky");
    if (Symbol("(")) {
      do s.columns.push_back(ColumnName());
      while (Symbol(","));
      ExpectSymbol(")");
    }
    if (Keyword("values")) {
      ExpectSymbol("(");
      do {
        TExpr v = Operand();
        // Only literal values are allowed in a values list; a column name there raises.
        if (v.kind != TExpr::Kind::Literal) Fail("očekávána hodnota");
        s.values.push_back(v.value);
      } while (Symbol(","));
      ExpectSymbol(")");
      // Without a column list, the number of values is not checked here.
      if (!s.columns.empty() && s.columns.size() != s.values.size()) Fail("počet hodnot neodpovídá počtu sloupců");
    } else {
      ExpectKeyword("select");
      TSelectStmt sel = Select();
      if (!sel.into.empty()) Fail("vnořené into");
      s.select = std::move(sel);
      // With "select *" the number of source columns is unknown here, so the count is compared
      // only for an explicit column list.
      if (!s.columns.empty() && !s.select->star && s.columns.size() != s.select->columns.size())
        Fail("počet vybraných sloupců neodpovídá počtu cílových sloupců");
    }
    return s;
  }

  TStatement Delete() {
    // Both "delete * from" and "delete from" are accepted.
    Symbol("*");
    ExpectKeyword("from");
    TDeleteStmt s;
    s.table = Name("název tabulky");
    if (Keyword("where")) s.where = Or();
    return s;
  }

  TColumnDef ColumnDefinition() {
    std::string name = Name("název sloupce");
    // The type must be an unquoted word; it is not checked against the reserved words.
    if (Cur().kind != TTok::Name) Fail("očekáván typ sloupce");
    std::string type = Cur().text;
    ++i_;
    int size = 0, scale = 0;
    bool hasSize = false;
    if (Symbol("(")) {
      if (Cur().kind != TTok::Integer) Fail("očekávána velikost");
      size = std::atoi(Cur().text.c_str());
      ++i_;
      if (Symbol(",")) {
        if (Cur().kind != TTok::Integer) Fail("očekáván počet desetinných míst");
        scale = std::atoi(Cur().text.c_str());
        ++i_;
      }
      ExpectSymbol(")");
      hasSize = true;
    }
    // hasSize tells the type mapper whether to use its default size. A size given for a type that
    // takes none is dropped.
    TColumnDef c = ColumnFromJetType(name, type, size, scale, hasSize);
    // "null" and "not null" may repeat, and the last one wins; this runs after the type, so it can
    // also override a counter's non-null.
    for (;;) {
      if (Keyword("not")) {
        ExpectKeyword("null");
        c.nullable = false;
      } else if (Keyword("null")) {
        c.nullable = true;
      } else {
        break;
      }
    }
    return c;
  }

  TStatement Alter() {
    ExpectKeyword("table");
    std::string table = Name("název tabulky");
    if (Keyword("add")) {
      TAlterAddStmt s;
      s.table = table;
      do {
        // The word "column" is optional before each added or dropped column.
        Keyword("column");
        s.columns.push_back(ColumnDefinition());
      } while (Symbol(","));
      return s;
    }
    if (Keyword("drop")) {
      TAlterDropStmt s;
      s.table = table;
      do {
        Keyword("column");
        s.columns.push_back(Name("název sloupce"));
      } while (Symbol(","));
      return s;
    }
    Fail("očekáváno ADD nebo DROP");
  }

  TStatement Create() {
    // After "unique" only "index" may follow, so "create unique table" raises.
    bool unique = Keyword("unique");
    if (!unique && Keyword("table")) {
      TCreateTableStmt s;
      s.table.name = Name("název tabulky");
      ExpectSymbol("(");
      do s.table.columns.push_back(ColumnDefinition());
      while (Symbol(","));
      ExpectSymbol(")");
      return s;
    }
    ExpectKeyword("index");
    TCreateIndexStmt s;
    s.index.name = Name("název indexu");
    s.index.unique = unique;
    ExpectKeyword("on");
    s.table = Name("název tabulky");
    ExpectSymbol("(");
    do {
      TIndexColumn col;
      col.name = Name("název sloupce");
      if (Keyword("desc"))
        col.descending = true;
      else
        Keyword("asc");
      s.index.columns.push_back(col);
    } while (Symbol(","));
    ExpectSymbol(")");
    // "primary" also makes the index unique and disallows nulls. "ignore null" is accepted but
    // changes nothing.
    if (Keyword("with")) {
      do {
        if (Keyword("primary")) {
          s.index.primaryKey = true;
          s.index.unique = true;
          s.index.nullsAllowed = false;
        } else if (Keyword("disallow")) {
          ExpectKeyword("null");
          s.index.nullsAllowed = false;
        } else if (Keyword("ignore")) {
          ExpectKeyword("null");
        } else {
          Fail("očekáváno PRIMARY, DISALLOW NULL nebo IGNORE NULL");
        }
      } while (IsKeyword("primary") || IsKeyword("disallow") || IsKeyword("ignore"));
    }
    return s;
  }

  TStatement Drop() {
    if (Keyword("table")) {
      TDropTableStmt s;
      s.table = Name("název tabulky");
      return s;
    }
    ExpectKeyword("index");
    TDropIndexStmt s;
    s.index = Name("název indexu");
    // An index is named together with its table, because two tables may each have an index of the
    // same name.
    ExpectKeyword("on");
    s.table = Name("název tabulky");
    return s;
  }

  std::string_view sql_;
  std::vector<TToken> toks_;
  size_t i_ = 0;
  int terms_ = 0;
};

}  // namespace

// Maps the case-folded type name onto an ADO type. Text defaults to length 255, and its length
// must be 1..255. Numeric defaults to precision 18, which must be 1..28, with a scale from 0 to
// the precision. Examples: "decimal(10,2)" gives Numeric 10/2, "varchar" gives VarWChar 255, and
// "char(300)" raises.
TColumnDef ColumnFromJetType(const std::string& name, const std::string& type, int size, int scale, bool hasSize) {
  TColumnDef c;
  c.name = name;
  std::string t = FoldCase(type);
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (t == n) return true;
    return false;
  };
  if (is({"text", "char", "varchar", "character", "string", "nvarchar", "nchar", "alphanumeric"})) {
    c.type = TAdoType::VarWChar;
    c.definedSize = hasSize ? size : 255;
    if (c.definedSize < 1 || c.definedSize > 255)
      throw EDatabaseError(Format("Chybná délka textového sloupce [%s]: %d", name.c_str(), c.definedSize));
  } else if (is({"memo", "longtext", "longchar", "note", "ntext"})) {
    c.type = TAdoType::LongVarWChar;
  } else if (is({"integer", "long", "int", "integer4"})) {
    c.type = TAdoType::Integer;
  } else if (is({"smallint", "short", "integer2"})) {
    c.type = TAdoType::SmallInt;
  } else if (is({"byte", "tinyint", "integer1"})) {
    c.type = TAdoType::UnsignedTinyInt;
  } else if (is({"double", "float", "float8", "number", "ieeedouble"})) {
    c.type = TAdoType::Double;
  } else if (is({"single", "real", "float4", "ieeesingle"})) {
    c.type = TAdoType::Single;
  } else if (is({"numeric", "decimal", "dec"})) {
    c.type = TAdoType::Numeric;
    c.precision = hasSize ? size : 18;
    c.numericScale = scale;
    if (c.precision < 1 || c.precision > 28 || c.numericScale < 0 || c.numericScale > c.precision)
      throw EDatabaseError(Format("Chybná přesnost číselného sloupce [%s]", name.c_str()));
  } else if (is({"date", "datetime", "time", "timestamp"})) {
    c.type = TAdoType::Date;
  } else if (is({"bit", "yesno", "logical", "logical1", "boolean"})) {
    c.type = TAdoType::Boolean;
  } else if (is({"counter", "autoincrement", "identity"})) {
    // An autoincrement column is stored as an Integer that cannot be null.
    c.type = TAdoType::Integer;
    c.autoIncrement = true;
    c.nullable = false;
  } else if (is({"currency", "money"})) {
    c.type = TAdoType::Currency;
  } else if (is({"guid", "uniqueidentifier"})) {
    c.type = TAdoType::GUID;
  } else if (is({"longbinary", "image", "oleobject", "general", "binary", "varbinary"})) {
    c.type = TAdoType::LongVarBinary;
  } else {
    // An unknown type name is reported as an SQL syntax error.
    throw EDatabaseError(Format("Chyba syntaxe v příkazu SQL: neznámý typ sloupce \"%s\"", type.c_str()));
  }
  return c;
}

// Each call builds a fresh parser, so the condition term count starts at zero for every statement.
TStatement ParseSql(std::string_view text) { return TParser(text).Statement(); }

TSelectStmt ParseSelect(std::string_view text) {
  TStatement st = ParseSql(text);
  auto* s = std::get_if<TSelectStmt>(&st);
  // A statement other than a select, or a select with into, returns no rows and raises with the
  // full statement text.
  if (!s || !s->into.empty())
    throw EDatabaseError(Format("Příkaz nevrací žádné záznamy: \"%s\"", std::string(text).c_str()));
  return std::move(*s);
}

}  // namespace paz::db
