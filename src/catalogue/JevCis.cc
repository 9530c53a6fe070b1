/*
 * Finds the phenomenon catalogue through its alias and connects a dataset to it, and builds every
 * SQL statement run against the phenomena table and the value table. OpenCatalogue must run first,
 * because the statements only make sense on a dataset it has connected. LayerColumnName then asks
 * the open table which layer column it has, and that name is passed back into the statements that
 * select the layer. Table and column names go through SqlName, and text values go through SqlText.
 */
#include "catalogue/JevCis.h"

#include "base/Codepage.h"
#include "data/DbUtils.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/DataSet.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

// The first n characters (code points) of a UTF-8 text.
std::string FirstChars(std::string_view text, size_t n) {
  size_t pos = 0;
  // Each NextCodePoint call moves pos past one whole UTF-8 sequence, so a multi-byte character is
  // never cut. When n is larger than the character count, the whole text comes back.
  for (size_t i = 0; i < n && pos < text.size(); ++i) NextCodePoint(text, pos);
  return std::string(text.substr(0, pos));
}

// "[Tema]" and the like: the layer column comes from the catalogue itself,
// so it goes through SqlName, which refuses a name that could break out.
std::string Col(std::string_view name) { return SqlName(name); }

const std::string& Jevy() {
  // Function-local static, so the quoted table name is built once on first use and reused by every
  // statement.
  static const std::string name = SqlName(kJevyTable);
  return name;
}

const std::string& Hodnoty() {
  static const std::string name = SqlName(kHodnotyTable);
  return name;
}

void ShowMissingFile(const std::string& path) {
  ShowError(Format("%s\r\nSoubor nebyl nalezen", path.c_str()));
}

}  // namespace

TCatalogueInfo OpenCatalogue(db::TDataSet& dataset) {
  TCatalogueInfo info;
  dataset.SetConnectionString("");
  const TAlias* alias = Aliases().FindByName(kCatalogueAlias);
  if (!alias) {
    ShowError("Nenalezen alias \"PAZ\"");
    return info;
  }
  info.aliasFound = true;
  info.aliasDirectory = AddBackslash(alias->Directory());
  const std::string spec = alias->Spec();
  info.kind = DatabaseKindOf(spec);

  if (info.kind == TDatabaseKind::dkDBase) {
    // In the dBase layout the data directory is the data source of the alias's spec, kept without
    // its trailing backslash so that ExtractFilePath yields its parent.
    info.dataDirectory = DelBackslash(DataSourceOf(spec));
    // Tables written beside or above the catalogue would mix the map data
    // with the delivered templates; the catalogue itself is still usable.
    const std::string parent = ExtractFilePath(info.dataDirectory);
    // Compares case-insensitively whether the data directory's parent occurs within the alias
    // directory. An empty parent skips the check, because an empty text would be found in any
    // string.
    if (!parent.empty() &&
        AnsiUpperCase(info.aliasDirectory).find(AnsiUpperCase(parent)) != std::string::npos)
      ShowError("Databáze aliasu \"PAZ\".\r\nCílový adresář nelze použít");
    // In the dBase layout the catalogue is always the fixed file in the alias directory, not the
    // spec's data source.
    info.catalogueFile = info.aliasDirectory + std::string(kCatalogueFile);
    if (!FileExists(info.catalogueFile)) {
      ShowMissingFile(info.catalogueFile);
      return info;
    }
    // The delivered file may be spelled in another letter case.
    dataset.SetConnectionString(ConnectionStringOf("Access;" + ResolveFileCase(info.catalogueFile)));
  } else {
    // Other layouts name the catalogue file as the third token of the spec.
    info.catalogueFile = TokenAt(spec, 2);
    if (!FileExists(info.catalogueFile)) {
      ShowMissingFile(info.catalogueFile);
      return info;
    }
    dataset.SetConnectionString(alias->ConnectionString());
  }
  // Set only once a connection string has been given; each earlier return leaves connected false.
  info.connected = true;
  return info;
}

std::string LayerColumnName(db::TDataSet& dataset) {
  // Opens the whole table just to read its field list, then closes it again, so callers must
  // reopen the dataset with their own statement.
  dataset.Close();
  dataset.SetCommandText(SqlAllJevy());
  dataset.Open();
  const bool vrstva = dataset.FindField("Vrstva") != nullptr;
  dataset.Close();
  return vrstva ? "Vrstva" : "Layer";
}

bool IsLetterCode(std::string_view kod) {
  // Only the first byte is tested, so a lowercase "a" or "b" does not count as a letter code.
  return !kod.empty() && (kod.front() == 'A' || kod.front() == 'B');
}

std::string ValueListKey(std::string_view kod, std::string_view adresar) {
  // "12_Vodstvo" reads 12 from "12", which is at least 2, so the key is "12_Vo". "01_X" reads 1,
  // and a name without leading digits reads the default 0, so both fall back to the code.
  if (StrToIntDef(FirstChars(adresar, 2), 0) >= 2) return FirstChars(adresar, 5);
  return std::string(kod);
}

std::string SqlPickerRows() {
  return "select [Kod], [Tema], [Podtema], [Popis], [Jev] from " + Jevy() +
         " where [Tema] is not NULL order by [Tema], [Kod], [Jev]";
}

std::string SqlAllJevy() { return "select * from " + Jevy(); }

std::string SqlCodeRows(std::string_view layerColumn, std::string_view kod) {
  return "select [Tema],[Adresar],[Podtema],[Jev],[Popis]," + Col(layerColumn) + " from " +
         Jevy() + " where [Kod]=" + SqlText(kod);
}

std::string SqlAndAdresar(std::string_view adresar) {
  return " and [Adresar]=" + SqlText(adresar);
}

std::string SqlCodeJevRow(std::string_view layerColumn, std::string_view kod,
                          std::string_view jev) {
  return "select [Tema],[Adresar],[Podtema],[Jev],[Popis]," + Col(layerColumn) + ",[Kod] from " +
         Jevy() + " where [Kod]=" + SqlText(kod) + " and [Jev]=" + SqlText(jev);
}

std::string SqlAdresarOf(std::string_view kod, std::string_view jev) {
  return "select [Adresar] from " + Jevy() + " where [Kod]=" + SqlText(kod) +
         " and [Jev]=" + SqlText(jev);
}

std::string SqlLegendRows(std::string_view layerColumn) {
  return "select [Kod],[Jev],[Adresar],[Tema],[Popis]," + Col(layerColumn) + " from " + Jevy();
}

std::string SqlJevOfLayer(std::string_view layerColumn, int layer) {
  return "select [Kod], [Jev], [Adresar] from " + Jevy() + " where " + Col(layerColumn) + "=" +
         std::to_string(layer);
}

std::string SqlJevDetails(std::string_view kod, std::string_view jev) {
  return "select * from " + Jevy() + " where [Kod]=" + SqlText(kod) + " and [Jev]=" +
         SqlText(jev);
}

std::string SqlPickedJev(std::string_view tema, std::string_view jev, std::string_view kod) {
  std::string sql = "select * from " + Jevy() + " where [Tema]=" + SqlText(tema) +
                    " and [Jev]=" + SqlText(jev);
  // An empty code adds no clause, so theme and table name alone select the rows.
  if (!kod.empty()) sql += SqlAndKod(kod);
  return sql;
}

std::string SqlImportedJev(std::string_view layerColumn, std::string_view jev,
                           std::string_view adresar) {
  return "select [Kod], " + Col(layerColumn) + " from " + Jevy() + " where [Jev]=" +
         SqlText(jev) + " and [Adresar]=" + SqlText(adresar) + " order by [Kod]";
}

std::string SqlValueList(std::string_view key, std::string_view jev, std::string_view atribut) {
  return "select * from " + Hodnoty() + " where [Kod]=" + SqlText(key) + " and [Jev]=" +
         SqlText(jev) + " and [Atribut]=" + SqlText(atribut);
}

std::string SqlPickList(std::string_view jev, std::string_view atribut, bool letterCode,
                        std::string_view kod) {
  std::string sql = "select [Zkratka], [Hodnota] from " + Hodnoty() + " where [Jev]=" +
                    SqlText(jev) + " and [Atribut]=" + SqlText(atribut) + " and [Zkratka]<>\"\"";
  if (letterCode) sql += SqlAndKod(kod);
  return sql;
}

std::string SqlAttributeCaption(std::string_view jev, std::string_view atribut,
                                bool letterCode, std::string_view kod) {
  std::string sql = "select [Popis] from " + Hodnoty() + " where [Jev]=" + SqlText(jev) +
                    " and [Atribut]=" + SqlText(atribut);
  if (letterCode) sql += SqlAndKod(kod);
  return sql;
}

std::string SqlAndKod(std::string_view kod) { return " and [Kod]=" + SqlText(kod); }

}  // namespace paz
