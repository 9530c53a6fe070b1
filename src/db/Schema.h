// Column and index descriptions shared by datasets, the catalogue and both
// engines. Type codes are the ADO data type codes, so the structure editor can
// store and compare them as numbers.
#pragma once

#include <string>
#include <vector>

namespace paz::db {

// ADO data type codes (the values are the ones stored and compared by callers).
enum class TAdoType : int {
  Empty = 0,
  SmallInt = 2,
  Integer = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  Boolean = 11,
  TinyInt = 16,
  UnsignedTinyInt = 17,
  BigInt = 20,
  GUID = 72,
  Char = 129,
  WChar = 130,
  Numeric = 131,
  DBDate = 133,
  VarChar = 200,
  LongVarChar = 201,
  VarWChar = 202,
  LongVarWChar = 203,
  LongVarBinary = 205,
};

bool IsTextType(TAdoType t);     // text of a size, memo, fixed-length, wide
bool IsIntegerType(TAdoType t);  // byte, 16, 32 and 64-bit integers
bool IsNumericType(TAdoType t);  // integers, single, double, numeric, currency

// One column as the column schema reports it and as a new table is built.
struct TColumnDef {
  std::string name;
  TAdoType type = TAdoType::VarWChar;
  int definedSize = 0;    // text length; the width of a fixed-width number (dBase), which
                          // bounds its values instead of the precision; 0 for other types
  int precision = 0;      // numeric precision (digits)
  int numericScale = 0;   // decimals of a numeric
  bool autoIncrement = false;
  bool nullable = true;
  friend bool operator==(const TColumnDef&, const TColumnDef&) = default;
};

struct TIndexColumn {
  std::string name;
  bool descending = false;
  friend bool operator==(const TIndexColumn&, const TIndexColumn&) = default;
};

// An index belongs to its table: two tables may each have an index "ID".
struct TIndexDef {
  std::string name;
  std::vector<TIndexColumn> columns;  // key order
  bool primaryKey = false;
  bool unique = false;
  bool nullsAllowed = true;
  friend bool operator==(const TIndexDef&, const TIndexDef&) = default;
};

struct TTableDef {
  std::string name;
  std::vector<TColumnDef> columns;
  std::vector<TIndexDef> indexes;
};

}  // namespace paz::db
