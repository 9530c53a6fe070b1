// Names under which the database layer addresses tables in SQL.
#pragma once

#include <string>
#include <string_view>

namespace paz {

// The name to write in SQL for a table of the database a connection spec
// names. Not dBase: the table name itself. dBase: the title of the table's
// .dbf file's short (8.3) name where the system keeps one, else as it is
// spelled on disk (found with letter case ignored), since the dBase engine
// addresses a table by either file title. Raises EDatabaseError when the file
// does not exist.
std::string SqlTableName(std::string_view spec, std::string_view table);

// A text value as a Jet SQL literal: in double quotes, a double quote inside
// doubled, so no value can end the literal and change the statement.
std::string SqlText(std::string_view value);

// A table or column name in square brackets. Raises EDatabaseError for a name
// with a bracket, which no escaping can carry inside brackets.
std::string SqlName(std::string_view name);

}  // namespace paz
