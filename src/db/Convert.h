// Value conversions shared by fields, engines and statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/CaseFold.h"
#include "db/Schema.h"
#include "db/Value.h"

namespace paz::db {

// Names and text compare without regard to case by the one rule of
// base/CaseFold.h (FoldCase, SameText, CompareText).
// The order of text in sorted results: Czech alphabetical order without
// regard to case (č after c, ř after r, š after s, ž after z; other accents
// only break ties). Returns 0 exactly when the texts are equal without
// regard to case, so it also serves equality.
int CollateText(std::string_view a, std::string_view b);

std::string FormatDate(const TDateTime& d);        // "1.2.2024" or "1.2.2024 13:05:00"
std::string FormatIsoDate(const TDateTime& d);     // "2024-02-01 13:05:00"
std::optional<TDateTime> ParseDate(std::string_view s);  // ISO, "YYYYMMDD" or Czech d.m.yyyy
bool ValidDate(const TDateTime& d);
std::optional<double> ParseNumber(std::string_view s);   // "." or "," as decimal separator
std::optional<int64_t> ParseInteger(std::string_view s);
std::string FormatNumber(double v);

std::string ValueToText(const TValue& v);  // null gives ""
// A value in the form a column of the given type keeps: integers as int64,
// other numbers as double, dates as TDateTime, Booleans as bool, text as
// UTF-8 (length checked against the defined size), binary as TBlob. An empty
// text into a non-text column is null. Raises EDatabaseError naming the column.
TValue CoerceTo(const TColumnDef& column, TValue v);

// Three-way comparison for where-conditions and locates; text without regard
// to case when foldText. Null never compares: the caller tests it first.
int CompareValues(const TValue& a, const TValue& b, bool foldText);

}  // namespace paz::db
