// The Jet SQL the module issues, parsed into statements both engines run.
//
// Names stand in brackets ([Kod], no "]" inside) or bare; keywords ignore
// case; text literals stand in double quotes (a doubled quote inside is one
// quote) or single quotes; numbers are plain. Anything else raises
// EDatabaseError "Chyba syntaxe v příkazu SQL: ...".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/Schema.h"
#include "db/Value.h"

namespace paz::db {

struct TExpr {
  enum class Kind { Column, Literal, And, Or, Not, Compare, IsNull, IsNotNull };
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
  Kind kind = Kind::Literal;
  Op op = Op::Eq;
  std::string column;
  TValue value;
  std::vector<TExpr> args;
  int columnIndex = -1;  // set by an engine when it binds the column
};

struct TOrderItem {
  std::string column;
  bool descending = false;
};

// "in "dir" "DBase IV;"": the source table lives in another database.
struct TExternalSource {
  std::string path;
  std::string type;  // "DBase IV;" or empty for a database file
};

struct TSelectStmt {
  bool star = false;
  std::vector<std::string> columns;  // when not star, in select-list order
  std::string into;                  // select ... into: the new table
  std::string table;
  std::optional<TExternalSource> in;
  std::optional<TExpr> where;
  std::vector<TOrderItem> orderBy;
};

struct TInsertStmt {
  std::string table;
  std::vector<std::string> columns;  // empty: all columns in order
  std::optional<TSelectStmt> select;
  std::vector<TValue> values;  // insert ... values (...)
};

struct TDeleteStmt {
  std::string table;
  std::optional<TExpr> where;
};

struct TAlterAddStmt {
  std::string table;
  std::vector<TColumnDef> columns;
};

struct TAlterDropStmt {
  std::string table;
  std::vector<std::string> columns;
};

struct TCreateTableStmt {
  TTableDef table;
};

struct TCreateIndexStmt {
  std::string table;
  TIndexDef index;
};

struct TDropTableStmt {
  std::string table;
};

struct TDropIndexStmt {
  std::string table;
  std::string index;
};

using TStatement = std::variant<TSelectStmt, TInsertStmt, TDeleteStmt, TAlterAddStmt, TAlterDropStmt,
                                TCreateTableStmt, TCreateIndexStmt, TDropTableStmt, TDropIndexStmt>;

TStatement ParseSql(std::string_view text);
TSelectStmt ParseSelect(std::string_view text);  // raises unless a select without into

// A column definition from a Jet type name and its arguments ("char", 254).
TColumnDef ColumnFromJetType(const std::string& name, const std::string& type, int size, int scale,
                             bool hasSize);

}  // namespace paz::db
