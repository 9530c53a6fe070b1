// The phenomenon catalogue: where it lies (found through the alias "PAZ"),
// which column holds the layer number, how value lists are keyed, and every
// statement the module runs against its two tables.
//
// Statements are built here and nowhere else. Text values become literals
// through SqlText (a double quote inside is doubled), so a code or a name
// typed by the user can never end a literal and change the statement.
#pragma once

#include <string>
#include <string_view>

#include "data/Aliases.h"

namespace paz {

namespace db {
class TDataSet;
}

inline constexpr std::string_view kCatalogueAlias = "PAZ";
inline constexpr std::string_view kCatalogueFile = "PAZCis.mdb";
inline constexpr std::string_view kJevyTable = "_CiselnikJevu";
inline constexpr std::string_view kHodnotyTable = "_CiselnikHodnot";

// What OpenCatalogue found. The directories are the ones the phenomenon
// tables and templates use; both end without "/" (aliasDirectory with one).
struct TCatalogueInfo {
  bool connected = false;      // the dataset was given a connection string
  bool aliasFound = false;
  TDatabaseKind kind = TDatabaseKind::dkOther;  // of the alias's spec
  std::string aliasDirectory;  // the alias's directory with a trailing "/"
  std::string dataDirectory;   // dBase layout: the .dbf directory; else empty
  std::string catalogueFile;   // the catalogue database's path
};

// Gives the dataset the catalogue's connection string, or leaves it without
// one. Every problem is shown with ShowError: "Nenalezen alias "PAZ"", the
// data directory lying too close to the alias directory (the catalogue is
// still opened), and a missing catalogue file.
TCatalogueInfo OpenCatalogue(db::TDataSet& dataset);

// "Vrstva" when the phenomenon table has a column of that name, else
// "Layer". Leaves the dataset closed with the statement that told it.
// Raises the database error when the table cannot be opened.
std::string LayerColumnName(db::TDataSet& dataset);

// True for a code whose first character is "A" or "B": a catalogue whose
// first code is such a letter code groups by code and keys its value lists
// by code as well.
bool IsLetterCode(std::string_view kod);

// The value of a text made only of the digits 0-9; -1 for any other text,
// blanks, tabs and signs included ("01 " is no number here).
int DigitsValue(std::string_view text);

// The key under which a phenomenon's value lists are stored: the first five
// characters of the theme directory when its first two are digits reading 2
// or more ("12_Vodstvo" -> "12_Vo"), else the code.
std::string ValueListKey(std::string_view kod, std::string_view adresar);

// ---- statements on _CiselnikJevu ----

// The picker's tree: Kod, Tema, Podtema, Popis, Jev of every row with a theme.
std::string SqlPickerRows();
// Every column, to find the layer column or read a row by field name.
std::string SqlAllJevy();
// The rows of a code (Tema, Adresar, Podtema, Jev, Popis, layer).
std::string SqlCodeRows(std::string_view layerColumn, std::string_view kod);
// The optional clause narrowing SqlCodeRows to one theme directory.
std::string SqlAndAdresar(std::string_view adresar);
// One phenomenon by code and table name, with its code (written or deleted).
std::string SqlCodeJevRow(std::string_view layerColumn, std::string_view kod,
                          std::string_view jev);
// The theme directory of a phenomenon.
std::string SqlAdresarOf(std::string_view kod, std::string_view jev);
// Kod, Jev, Adresar, Tema, Popis and layer of every row (the map legend).
std::string SqlLegendRows(std::string_view layerColumn);
// The phenomenon of a host layer.
std::string SqlJevOfLayer(std::string_view layerColumn, int layer);
// Every column of one phenomenon.
std::string SqlJevDetails(std::string_view kod, std::string_view jev);
// The phenomenon chosen in the picker; the code clause only when the picked
// code is not empty.
std::string SqlPickedJev(std::string_view tema, std::string_view jev, std::string_view kod);
// The phenomenon of an imported file: Kod and layer, lowest code first.
std::string SqlImportedJev(std::string_view layerColumn, std::string_view jev,
                           std::string_view adresar);

// ---- statements on _CiselnikHodnot ----

// The rows of one attribute's value list (edited in place).
std::string SqlValueList(std::string_view key, std::string_view jev, std::string_view atribut);
// The pick list of an attribute: Zkratka and Hodnota of the rows with an
// abbreviation; in a letter-code catalogue only those of the code.
std::string SqlPickList(std::string_view jev, std::string_view atribut, bool letterCode,
                        std::string_view kod);
// The descriptions of an attribute; its caption is the first row's.
std::string SqlAttributeCaption(std::string_view jev, std::string_view atribut,
                                bool letterCode, std::string_view kod);
// The clause " and [Kod]=<code>" appended to a statement read back.
std::string SqlAndKod(std::string_view kod);

}  // namespace paz
