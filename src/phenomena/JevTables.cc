// Phenomenon tables: where they live, how they are created from their
// templates and repaired, and what the module writes into their rows.
#include <cmath>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "data/Errors.h"
#include "data/Files.h"
#include "data/Format.h"
#include "data/Strings.h"
#include "db/Catalog.h"
#include "phenomena/JevMain.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

// One editor per process, built on first call and shared by SetTableStructureEditor and
// EditTableStructure; until one is set it tests false.
TTableStructureEditor& StructureEditor() {
  static TTableStructureEditor editor;
  return editor;
}

std::string NewDatabaseConnection(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
}

// Removes a file this call created when the call fails after it; the
// original failure is what the user needs to see.
void RemoveCreated(const std::string& path) {
  try {
    DeleteFileChecked(path);
  } catch (const EFileError&) {
  }
}

}  // namespace

// Picks the geometry from the last character of the name, in either case: "ROAD_L" gives 'L',
// "LAKE_p" gives 'A', and anything else gives 'B'.
char GeometryLetter(std::string_view jev) {
  if (jev.empty()) return 'B';
  const char last = jev.back();
  if (last == 'L' || last == 'l') return 'L';
  if (last == 'P' || last == 'p') return 'A';
  return 'B';
}

// Digit of a geometry letter used in ENTITA_ID: 'L' gives 2, 'A' gives 3 and every other letter,
// 'B' included, gives 1.
int GeometryDigit(char typ) { return typ == 'L' ? 2 : typ == 'A' ? 3 : 1; }

// Scales by 10000, rounds to a whole number and scales back, so 12.345678 becomes 123456.78, then
// 123457, then 12.3457.
double RoundTo4(double x) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::nearbyint(x * 10000.0) / 10000.0;
}

// Counts ASCII digits from the start and stops at the first other character: "42abc" gives "42",
// "abc" gives an empty string.
std::string LeadingDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return std::string(text.substr(0, n));
}

TTableStructureEditor SetTableStructureEditor(TTableStructureEditor editor) {
  TTableStructureEditor old = std::move(StructureEditor());
  StructureEditor() = std::move(editor);
  return old;
}

void EditTableStructure(const std::string& address, bool asNew) {
  if (!StructureEditor()) throw EPazError("Editor struktury tabulky není k dispozici");
  StructureEditor()(address, asNew);
}

// Runs the statements in the given order through a separate command on the table's own connection
// while TableJev is closed and detached, then reattaches and reopens it.
void TJevyDlg::AlterJevTable(const std::vector<std::string>& statements) {
  db::TADOCommand command;
  command.SetConnectionString(TableJev.ConnectionString());
  TableJev.Close();
  TableJev.SetConnectionString("");
  for (const std::string& s : statements) command.Execute(s);
  TableJev.SetConnectionString(command.ConnectionString());
  TableJev.Open();
}

// Opens TableJev for Jev, from a .dbf in DataDir or a table in the Access database of MapDatabase,
// as the PAZ alias decides. With Create a missing table is made from the template, and any file
// made here is deleted if a later step fails. Returns false without throwing when the alias is
// missing, the table is missing without Create, or the database is the catalogue.
bool TJevyDlg::OpenJevTable(bool Create) {
  TableJev.Close();
  if (Jev.empty()) throw EPazError("Není zvolen žádný jev");
  const TAlias* alias = Aliases().FindByName("PAZ");
  if (!alias) return false;
  const bool dbase = DatabaseKindOf(alias->Spec()) == TDatabaseKind::dkDBase;

  std::string created;  // a file this call made, removed again on failure
  std::string sqlTable;
  if (dbase) {
    const std::string path = DataDir + Jev + ".dbf";
    if (!FileExists(path)) {
      if (!Create) return false;
      CopyFileOver(TemplatePath(), path);
      created = path;
      // A template with memo columns keeps their texts in its .dbt; the
      // table is unreadable without one beside it.
      const std::string memo = AliasDir + Adresar + std::string(1, kPathDelim) + Jev + ".dbt";
      if (FileExists(memo)) {
        try {
          CopyFileOver(memo, DataDir + Jev + ".dbt");
        } catch (const EFileError&) {
          // Without its memo file the new .dbf is of no use, so it is deleted before the copy
          // error goes on.
          RemoveCreated(path);
          throw;
        }
      }
    }
    SetDbfTable(TableJev, path);
    sqlTable = SqlName(SqlTableName("dBase;" + DelBackslash(DataDir), Jev));
    EditorSuffix = ";dBase;" + DataDir;
  } else {
    sqlTable = SqlName(TableName());
    TableJev.SetCommandText("select * from " + sqlTable);
    const std::string mdb = MapDatabase();
    if (AnsiSameText(mdb, CatalogueFile)) {
      ShowError("Databáze pro jevy nemůže být totožná s číselníkem jevů.\r\n" + mdb);
      return false;
    }
    // Without Create a missing database cannot hold the table; creating an
    // empty one would only leave a database without its table behind.
    if (!FileExists(mdb)) {
      if (!Create) return false;
      db::TCatalog().Create(NewDatabaseConnection(mdb));
      created = mdb;
    }
    TableJev.SetConnectionString(ConnectionStringOf("Access;" + mdb));
    try {
      TableJev.Open();
    } catch (const EDatabaseError&) {
      // A failed open is taken as a missing table; without Create the table is left detached and
      // the call reports false.
      if (!Create) {
        TableJev.SetConnectionString("");
        return false;
      }
      try {
        CreateJevTableInMdb();
      } catch (const EPazError& e) {
        // Only a database made by this call is deleted; an existing one keeps whatever it held.
        if (!created.empty()) RemoveCreated(created);
        throw EDatabaseError(Format("Tabulku %s nelze vytvořit v databázi %s:\r\n%s",
                                    TableName().c_str(), mdb.c_str(), e.what()));
      }
    }
    EditorSuffix = ";Access;" + mdb;
  }

  try {
    if (!TableJev.Active()) TableJev.Open();
    if (!TableJev.FindField("ID"))
      AlterJevTable({"alter table " + sqlTable + " add ID Integer",
                     "create index ID on " + sqlTable + " (ID)"});
  } catch (const EPazError& e) {
    // A failure on a table this call did not create goes on unchanged; otherwise the new file is
    // removed and the error is reported against the template.
    if (created.empty()) throw;
    TableJev.Close();
    TableJev.SetConnectionString("");
    RemoveCreated(created);
    throw EDatabaseError(Format("Šablonu %s nelze použít:\r\n%s", TemplatePath().c_str(),
                                e.what()));
  }

  if (TableDbf.Active()) {
    std::string missing;
    for (int i = 0; i < TableDbf.FieldCount(); ++i) {
      const std::string& name = TableDbf.Fields(i).FieldName();
      if (TableJev.FindField(name)) continue;
      if (!missing.empty()) missing += ", ";
      missing += name;
    }
    const std::string upper = AnsiUpperCase(missing);
    // The list names each TableDbf field absent from TableJev, e.g. "META_ID, PASPORT_ID"; exactly
    // these two, in either order, are added without asking, any other non-empty list asks first.
    if (upper == "META_ID, PASPORT_ID" || upper == "PASPORT_ID, META_ID") {
      AlterJevTable({"alter table " + sqlTable + " add META_ID char(254), PASPORT_ID char(254)"});
    } else if (!missing.empty() &&
               AskYesNo("Tabulka " + Jev + " neobsahuje položky:\r\n" + missing +
                        "\r\nChcete ji upravit?")) {
      TableJev.Close();
      const std::string connection = TableJev.ConnectionString();
      TableJev.SetConnectionString("");
      // The editor gets the table name joined with EditorSuffix, e.g. Jev + ";dBase;" + DataDir;
      // the table is reattached and reopened whether it returns or throws.
      const std::string address = (dbase ? Jev : TableName()) + EditorSuffix;
      try {
        EditTableStructure(address, false);
      } catch (...) {
        TableJev.SetConnectionString(connection);
        TableJev.Open();
        throw;
      }
      TableJev.SetConnectionString(connection);
      TableJev.Open();
    }
  }
  return true;
}

// Copies the dBase template table Jev from AliasDir + Adresar into the Access database under
// TableName over the connection TableJev holds on entry; TableJev gets that connection back either
// way but is not opened.
void TJevyDlg::CreateJevTableInMdb() {
  db::TADOCommand command;
  command.SetConnectionString(TableJev.ConnectionString());
  TableJev.SetConnectionString("");
  const std::string templateDir = DelBackslash(AliasDir + Adresar);
  const std::string table = SqlName(TableName());
  try {
    const std::string source = SqlTableName("dBase;" + templateDir, Jev);
    command.Execute("select * into " + table + " from " + SqlName(source) + " in " +
                    SqlText(templateDir) + " \"DBase IV;\"");
  } catch (...) {
    TableJev.SetConnectionString(command.ConnectionString());
    throw;
  }
  try {
    command.Execute("create index ID on " + table + " (ID)");
  } catch (const EDatabaseError&) {
    // A template without ID: OpenJevTable adds the column with its index.
  }
  TableJev.SetConnectionString(command.ConnectionString());
}

// Writes one row from grid G, column 0 naming a field and column 2 its text; unmatched names are
// ignored, ID is set to ObjId, and an EPazError is shown and gives false.
bool TJevyDlg::SaveGridRow(bool Append, int ObjId) {
  try {
    if (Append)
      TableJev.Append();
    else
      TableJev.Edit();
    for (int r = 0; r < G.RowCount(); ++r)
      if (db::TField* f = TableJev.FindField(G.Cells(0, r))) f->SetAsString(G.Cells(2, r));
    TableJev.FieldByName("ID").SetAsInteger(ObjId);
    TableJev.Post();
  } catch (const EPazError& e) {
    ShowError(e.what());
    return false;
  }
  return true;
}

// Fills whichever system fields the row has from obj and the catalogue values. The row enters edit
// mode at the first existing field and only from Browse, so a row already being appended or edited
// is posted as it is; with no such field nothing is posted and true is returned.
bool TJevyDlg::SetSystemFields(Obj* obj, bool KeepIds, bool Guarded) {
  bool editing = false;
  // The field to assign, with the row put into edit mode on the first one.
  auto target = [&](const char* name) -> db::TField* {
    db::TField* f = TableJev.FindField(name);
    if (f && !editing) {
      if (TableJev.State() == db::TDataSetState::Browse) TableJev.Edit();
      editing = true;
    }
    return f;
  };

  int jevId = CisJevId;
  if (TableJev.FindField("SHAPE_LENG")) {
    double length = 0;
    HostCheck(obj->GetLength(&length), "Obj.GetLength");
    target("SHAPE_LENG")->SetAsFloat(RoundTo4(length));
  }
  if (TableJev.FindField("SHAPE_AREA")) {
    double area = 0;
    HostCheck(obj->GetArea(&area), "Obj.GetArea");
    target("SHAPE_AREA")->SetAsFloat(RoundTo4(area));
  }
  if (KeepIds) {
    // With KeepIds the row's own JEV_ID is kept and used for ENTITA_ID below instead of CisJevId.
    if (db::TField* f = TableJev.FindField("JEV_ID")) jevId = static_cast<int>(f->AsInteger());
  } else {
    if (db::TField* f = target("JEV_ID")) f->SetAsInteger(jevId);
    if (db::TField* f = target("VYHL_ID")) f->SetAsString(CisVyhlId);
  }
  if (TableJev.FindField("ENTITA_ID")) {
    const db::TField* stav = TableJev.FindField("STAV_ID");
    const int stavId = stav ? static_cast<int>(stav->AsInteger()) : 0;
    // Concatenated digits, not a sum: JEV_ID 12, STAV_ID 3 and Typ 'A' give "1233"; a missing
    // STAV_ID counts as 0.
    target("ENTITA_ID")->SetAsString(Format("%d%d%d", jevId, stavId, GeometryDigit(Typ)));
  }
  if (db::TField* f = target("META_ID")) f->SetAsString(HostCompany);
  if (TableJev.FindField("PASPORT_ID")) {
    int32_t id = 0;
    HostCheck(obj->GetID(&id), "Obj.GetID");
    target("PASPORT_ID")->SetAsInteger(id);
  }
  if (!editing) return true;
  // Unguarded, an error from Post propagates to the caller; guarded, the changes are cancelled and
  // false is returned.
  if (!Guarded) {
    TableJev.Post();
    return true;
  }
  try {
    TableJev.Post();
  } catch (const EPazError&) {
    TableJev.Cancel();
    return false;
  }
  return true;
}

}  // namespace paz
