// The rebuild of a table from the structure editor.
//
// Modify mode never alters the old table in place. The new table is built
// complete under the name "gtmptabl" and then put in the old one's place:
//
//   map database (SQLite): building, copying the rows, dropping the old
//     table and renaming the new one run as one transaction; a process
//     killed anywhere leaves the database as it was before, or the new table
//     whole (the engine's journal rolls an unfinished transaction back when
//     the file is next opened).
//   dBase directory: building and copying run as one bulk run of the engine,
//     whose marker file lets the next engine on the directory drop a
//     "gtmptabl" that a killed process left half built; the old table is
//     untouched until then. The swap is the engine's journaled replacement
//     (db/DbfEngine.cc): the new files are synced, a journal of removes and
//     renames (the .dbt, .cpg and .pzx with the .dbf, the .dbf last) is
//     committed by one rename, and whoever next opens the directory runs a
//     journal it finds to its end. So the rows are always in a whole old
//     table or in a whole new one.
#include <algorithm>

#include "data/DbUtils.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/Engine.h"
#include "tables/TbStruct.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

std::string TableOfAddress(const std::string& spec, const std::string& table) {
  if (DatabaseKindOf(spec) == TDatabaseKind::dkDBase && table.size() > 4 &&
      AnsiSameText(table.substr(table.size() - 4), ".dbf"))
    return table.substr(0, table.size() - 4);
  return table;
}

struct TBusy {
  TBusy() { SetBusyCursor(true); }
  ~TBusy() { SetBusyCursor(false); }
};

std::vector<std::string> SplitFields(const std::string& fields) {
  std::vector<std::string> out;
  int pos = 1;
  while (pos <= static_cast<int>(fields.size())) {
    std::string f = NextToken(fields, pos);
    if (!f.empty()) out.push_back(f);
  }
  return out;
}

}  // namespace

void RequireTableProvider(const std::string& spec) {
  switch (DatabaseKindOf(spec)) {
    case TDatabaseKind::dkExcel:
      throw TTableError("Tabulky sešitu Excel nelze na této platformě číst ani vytvářet");
    case TDatabaseKind::dkParadox:
      throw TTableError("Tabulky typu Paradox nelze na této platformě číst ani vytvářet");
    default: return;
  }
}

db::TTableDef TTableStructDialog::TableDef(const std::string& name, TDatabaseKind kind) const {
  db::TTableDef def;
  def.name = name;
  for (int r = 1; r < Grid.RowCount(); ++r) {
    db::TColumnDef c;
    c.name = Trim(Grid.Cells(0, r));
    std::optional<int> code = RowTypeCode(r);
    if (!code) throw TTableError(Format("Položka \"%s\" nemá platný typ", c.name.c_str()));
    int size = StrToIntDef(Trim(Grid.Cells(2, r)), 0);
    c.type = static_cast<db::TAdoType>(*code == 0 ? 3 : *code);
    c.nullable = *code != 0 && *code != 11;
    c.autoIncrement = *code == 0;
    if (*code == 202) c.definedSize = size;
    if (*code == 131) {
      c.precision = size;
      c.numericScale = 0;
    }
    def.columns.push_back(c);
  }
  auto indexOf = [&](const TIndexParam& p, bool primary) {
    db::TIndexDef d;
    d.name = primary && kind == TDatabaseKind::dkParadox ? name : p.Name;
    d.primaryKey = primary;
    d.unique = primary || (p.Flags & ipUnique);
    d.nullsAllowed = (p.Flags & ipNullsAllowed) != 0;
    for (const auto& f : SplitFields(p.Fields)) d.columns.push_back({f, (p.Flags & ipDescending) != 0});
    return d;
  };
  auto primary = std::find_if(IndexList.begin(), IndexList.end(), [](const auto& p) { return p->Flags & ipPrimary; });
  if (primary != IndexList.end()) def.indexes.push_back(indexOf(**primary, true));
  for (const auto& p : IndexList)
    if (!(p->Flags & ipPrimary)) def.indexes.push_back(indexOf(*p, false));
  return def;
}

std::vector<std::string> TTableStructDialog::SettingsDBaseLoses() const {
  std::vector<std::string> out;
  bool primarySeen = false;
  for (const auto& p : IndexList) {
    std::vector<std::string> lost;
    if (p->Flags & ipPrimary) {
      // only the first primary index is created at all
      if (primarySeen) continue;
      primarySeen = true;
      lost.push_back("primární (zůstane jen jedinečný)");
    }
    if (p->Flags & ipDescending) lost.push_back("sestupné řazení");
    if (!(p->Flags & ipNullsAllowed)) lost.push_back("zákaz nulových hodnot");
    if (lost.empty()) continue;
    std::string line = p->Name + ": ";
    for (size_t i = 0; i < lost.size(); ++i) line += (i ? ", " : "") + lost[i];
    out.push_back(line);
  }
  return out;
}

void TTableStructDialog::BuildAdoxTable(db::TCatalog& catalog, const std::string& name, TDatabaseKind kind) {
  std::vector<std::string> tables;
  db::ListTables(catalog, tables);
  for (const auto& t : tables)
    if (AnsiSameText(t, name)) {
      catalog.DeleteTable(t);
      break;
    }
  catalog.CreateTable(TableDef(name, kind));
}

void TTableStructDialog::DropTempTable(db::TCatalog& catalog) {
  std::vector<std::string> tables;
  db::ListTables(catalog, tables);
  for (const auto& t : tables)
    if (AnsiSameText(t, kTempTable)) {
      catalog.DeleteTable(t);
      return;
    }
}

void TTableStructDialog::RebuildTable(const std::string& address) {
  Application().ProcessMessages();
  TBusy busy;
  TTableAddress a = SplitTableAddress(address);
  if (a.spec.empty() || a.table.empty())
    throw TTableError(Format("Adresa tabulky \"%s\" nenese tabulku a databázi", address.c_str()));
  RequireTableProvider(a.spec);
  const std::string table = TableOfAddress(a.spec, a.table);
  const TDatabaseKind kind = DatabaseKindOf(a.spec);
  RecoverRebuild(a.spec);
  if (kind == TDatabaseKind::dkDBase) {
    std::vector<std::string> lost = SettingsDBaseLoses();
    if (!lost.empty()) {
      std::string text = "Tabulka dBase neuchová tato nastavení indexů:";
      for (const auto& l : lost) text += "\n" + l;
      text += "\nPokračovat bez nich?";
      if (!AskYesNo(text)) throw EAbort();
    }
  }
  const std::string connStr = ConnectionStringOf(a.spec);
  db::TCatalog catalog(connStr);

  if (asNew_) {
    if (catalog.HasTable(table)) throw TTableError(Format("Tabulka %s již existuje", table.c_str()));
    SetInfoText("Vytvářím tabulku ...");
    try {
      BuildAdoxTable(catalog, table, kind);
    } catch (...) {
      SetInfoText("");
      throw;
    }
  } else {
    std::string targets, sources;
    for (const auto& entry : FieldMap) {
      if (entry.empty()) continue;
      targets += (targets.empty() ? "" : ",") + SqlName(Trim(NamePart(entry)));
      sources += (sources.empty() ? "" : ",") + SqlName(ValuePart(entry));
    }
    std::shared_ptr<db::TEngine> engine = db::AcquireEngine(connStr);
    DropTempTable(catalog);
    engine->BeginBulk();
    try {
      SetInfoText("Vytvářím tabulku ...");
      BuildAdoxTable(catalog, kTempTable, kind);
      db::PassStep("rebuild-created");
      if (!targets.empty()) {
        std::string sql = Format("insert into %s (%s) select %s from %s", SqlName(kTempTable).c_str(), targets.c_str(),
                                 sources.c_str(), SqlName(SqlTableName(a.spec, table)).c_str());
        SetInfoText("Kopíruji záznamy ...");
        db::ExecuteStatement(*engine, db::ParseSql(sql));
      }
      db::PassStep("rebuild-copied");
      catalog.ReplaceTable(kTempTable, table);
      db::PassStep("rebuild-replaced");
      engine->Commit();
      db::PassStep("rebuild-committed");
    } catch (...) {
      try {
        engine->Rollback();
        DropTempTable(catalog);
      } catch (...) {
      }
      SetInfoText("");
      throw;
    }
    SetInfoText("Hotovo");
  }
  ShowInfo("Tabulka byla vytvořena");
  SetModalResult(mrOk);
}

bool RecoverRebuild(const std::string& spec) {
  RequireTableProvider(spec);
  // opening the database runs the engine's own recovery first
  db::TCatalog catalog(ConnectionStringOf(spec));
  std::vector<std::string> tables;
  db::ListTables(catalog, tables);
  for (const auto& t : tables)
    if (AnsiSameText(t, kTempTable)) {
      // a temporary table without a committed replacement: the old table is whole
      catalog.DeleteTable(t);
      return true;
    }
  return false;
}

}  // namespace paz
