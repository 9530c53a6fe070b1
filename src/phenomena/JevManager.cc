// The manager's operations on whole phenomenon tables: delete one or all,
// copy one phenomenon's table to another, and bring a table in step with the
// objects of its phenomenon's layer. Map-database storage works on tables of
// the map's database; dBase storage on the phenomenon's .dbf file (with its
// memo, code-page and index sidecars) in the data directory.
#include <unordered_map>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "data/Files.h"
#include "db/Catalog.h"
#include "host/Creators.h"
#include "phenomena/JevMain.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

// The files beside a dBase table that belong to it: memo, code page, and the
// index definitions of the database layer.
constexpr const char* kDbfSidecars[] = {".dbt", ".cpg", ".pzx"};

struct TSyncHook {
  std::function<void(int64_t)> hook;
  int batch = 4096;
};

TSyncHook& SyncHook() {
  static TSyncHook h;
  return h;
}

class TBusyCursor {
 public:
  TBusyCursor() { SetBusyCursor(true); }
  ~TBusyCursor() { SetBusyCursor(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The path of an existing sidecar of a table (found with letter case
// ignored), or empty.
std::string Sidecar(const std::string& dbfPath, const char* ext) {
  const std::string path = dbfPath.substr(0, dbfPath.size() - 4) + ext;
  return FileExists(path) ? ResolveFileCase(path) : std::string();
}

// Deletes a table's .dbf, then its sidecars: a sidecar left behind would be
// taken as part of a table later created under the same name.
void DeleteDbfTable(const std::string& dbfPath) {
  DeleteFileChecked(dbfPath);
  for (const char* ext : kDbfSidecars) {
    const std::string side = Sidecar(dbfPath, ext);
    if (!side.empty()) DeleteFileChecked(side);
  }
}

std::string NewDatabaseConnection(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
}

}  // namespace

void SetSyncTestHook(std::function<void(int64_t deleted)> hook, int batch) {
  SyncHook().hook = std::move(hook);
  SyncHook().batch = batch > 0 ? batch : 4096;
}

void TJevyDlg::DeleteJevTables(const std::string& Name) {
  const TAlias* alias = Aliases().FindByName("PAZ");
  if (!alias) return;
  const bool all = Name.empty();
  if (all && !AskYesNo("Opravdu chcete smazat tabulky všech jevů?")) return;
  TableJev.Close();

  if (DatabaseKindOf(alias->Spec()) == TDatabaseKind::dkDBase) {
    if (!all) {
      const std::string path = DataDir + Jev + ".dbf";
      if (!FileExists(path)) {
        ShowError(Format("Tabulka %s neexistuje.", Name.c_str()));
        return;
      }
      DeleteDbfTable(ResolveFileCase(path));
      ShowInfo(Format("Tabulka %s smazána.", Name.c_str()));
      return;
    }
    // The templates lie in the theme directories directly below the alias
    // directory; a data directory among them is never emptied.
    const std::string d = DelBackslash(DataDir);
    if (AnsiSameText(ExtractFilePath(d), AliasDir)) return;
    TBusyCursor busy;
    for (const std::string& name : ListDirectory(d, "*.dbf"))
      DeleteDbfTable(AddBackslash(d) + name);
    ShowInfo("Smazány všechny tabulky v adresáři " + d);
    return;
  }

  if (!all) {
    db::TADOCommand command;
    command.SetConnectionString(ConnectionStringOf("Access;" + MapDatabase()));
    command.Execute(Format("drop table %s", SqlName(Name).c_str()));
    ShowInfo(Format("Tabulka %s smazána.", Name.c_str()));
    return;
  }
  const std::string p = MapDatabase();
  if (AnsiSameText(p, CatalogueFile)) return;
  if (FileExists(p)) DeleteFileChecked(ResolveFileCase(p));
  db::TCatalog().Create(NewDatabaseConnection(p));
  ShowInfo("Vytvořena nová databáze " + p);
}

void TJevyDlg::BtnCopyClick(TComponent& sender) {
  const std::string oldJev = Jev;
  const std::string oldKod = Kod;
  DbfClick(sender);
  if (Jev == oldJev && Kod == oldKod) return;
  // A dBase table is its phenomenon's file, named after Jev alone.
  if (NoCatalogue || DBaseStorage)
    CopyJevTable(oldJev, Jev);
  else
    CopyJevTable(oldKod + "_" + oldJev, Kod + "_" + Jev);
}

void TJevyDlg::CopyJevTable(const std::string& From, const std::string& To) {
  TableJev.Close();
  bool copied = false;
  if (DBaseStorage) {
    const std::string spec = "dBase;" + DelBackslash(DataDir);
    // a missing source raises here, before anything is touched
    const std::string from = SqlTableName(spec, From);
    const std::string source = ResolveFileCase(DataDir + from + ".dbf");
    const std::string target = DataDir + To + ".dbf";
    const bool exists = FileExists(target);
    if (AnsiSameText(source, ResolveFileCase(target))) return;
    if (exists && !AskYesNo(Format("Tabulka %s již existuje. Chcete ji přepsat?", To.c_str())))
      return;
    const std::string cs = ConnectionStringOf(spec);
    // The old table goes through the database layer, which closes it; the
    // sidecars follow the .dbf, which is copied last so that no table is
    // seen with another table's memo or indexes.
    if (exists) db::ExecuteSql(cs, "drop table " + SqlName(SqlTableName(spec, To)));
    const std::string base = target.substr(0, target.size() - 4);
    for (const char* ext : kDbfSidecars) {
      const std::string side = Sidecar(source, ext);
      if (!side.empty())
        CopyFileOver(side, base + ext);
      else if (const std::string stale = Sidecar(target, ext); !stale.empty())
        DeleteFileChecked(stale);
    }
    CopyFileOver(source, target);
    if (exists) {
      db::TCatalog catalog(cs);
      bool hasId = false;
      for (const db::TIndexDef& index : catalog.Indexes(To))
        hasId = hasId || AnsiSameText(index.name, "ID");
      if (!hasId) db::ExecuteSql(cs, "create index ID on " + SqlName(To) + " (ID)");
    }
    copied = true;
  } else {
    const std::string cs = ConnectionStringOf("Access;" + MapDatabase());
    TableJev.SetConnectionString(cs);
    TableJev.SetCommandText("select ID from " + SqlName(From) + " where ID is null");
    TableJev.Open();
    TableJev.Close();
    if (AnsiSameText(From, To)) return;
    db::TADOCommand command;
    command.SetConnectionString(cs);
    const std::string copy = "select * into " + SqlName(To) + " from " + SqlName(From);
    try {
      command.Execute(copy);
      copied = true;
    } catch (const EDatabaseError&) {
      if (!AskYesNo(Format("Tabulka %s již existuje. Chcete ji přepsat?", To.c_str()))) return;
      // one run: a failed copy keeps the old target
      db::TBulkRun run(cs);
      command.Execute("drop table " + SqlName(To));
      command.Execute(copy);
      command.Execute("create index ID on " + SqlName(To) + " (ID)");
      run.Commit();
      copied = true;
    }
  }
  if (!copied) return;
  ShowInfo(Format("Kopírování z %s do %s bylo úspěšné", From.c_str(), To.c_str()));
  if (View) {
    ComPtr<ILayer> layer;
    GetJevLayer("", layer);
  }
}

// The rows are matched with the objects through a count of each object ID:
// a row takes one unmatched object of its ID, or is deleted. Rows are visited
// in the table's own order, which among rows of one ID is the order an
// "order by ID" gives, so the same rows are kept. All rows are read and
// judged before the first is deleted, and the deletions are one bulk run:
// on the map database one transaction; on dBase only rows without an object
// are ever marked deleted, so a run cut short (a killed process) leaves a
// table in which every existing object still has its row.
void TJevyDlg::SyncJevTable(const std::string& Name) {
  if (!View) throw EPazError("Synchronizace jevu potřebuje mapový pohled");
  ComPtr<IObjectsCollection> objects = CoObjectsCollection();
  TBusyCursor busy;
  struct TCloser {
    db::TDataSet& ds;
    ~TCloser() { ds.Close(); }
  } closer{TableJev};

  ComPtr<IMap> map;
  HostCheck(View->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EPazError("Mapový pohled nemá aktivní mapu");
  ComPtr<Layers> layers;
  HostCheck(map->GetLayers(layers.out()), "IMap.GetLayers");
  HostCheck(layers->Add(Vrstva, nullptr), "Layers.Add");
  HostCheck(map->CollectLayerObjects(Vrstva, objects.get()), "IMap.CollectLayerObjects");
  int32_t n = 0;
  HostCheck(objects->Count(&n), "IObjectsCollection.Count");
  std::vector<int32_t> ids(static_cast<size_t>(n));
  std::unordered_map<int64_t, int32_t> unmatched;
  unmatched.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    ComPtr<Obj> obj;
    HostCheck(objects->Item(i, obj.out()), "IObjectsCollection.Item");
    HostCheck(obj->GetID(&ids[i]), "Obj.GetID");
    ++unmatched[ids[i]];
  }

  std::string cs;
  std::string table;
  if (DBaseStorage) {
    const std::string spec = "dBase;" + DelBackslash(DataDir);
    cs = ConnectionStringOf(spec);
    table = SqlTableName(spec, Jev);
  } else {
    cs = ConnectionStringOf("Access;" + MapDatabase());
    table = Name;
  }
  TableJev.Close();
  TableJev.SetConnectionString(cs);
  db::TBulkRun run(cs);
  TCloser closeBeforeRollback{TableJev};
  TableJev.SetCommandText("select ID from " + SqlName(table));
  TableJev.Open();

  int valid = 0;
  std::vector<int> doomed;
  db::TField& idField = TableJev.FieldByName("ID");
  for (int recNo = 1; !TableJev.Eof(); TableJev.Next(), ++recNo) {
    auto it = unmatched.find(idField.AsInteger());
    if (it != unmatched.end() && it->second > 0) {
      --it->second;
      ++valid;
    } else {
      doomed.push_back(recNo);
    }
  }

  // deleted from the back, so the record numbers still to come stay put
  const TSyncHook& hook = SyncHook();
  const size_t batch = static_cast<size_t>(hook.batch);
  size_t end = doomed.size();
  while (end > 0) {
    if (hook.hook) hook.hook(static_cast<int64_t>(doomed.size() - end));
    const size_t begin = end > batch ? end - batch : 0;
    TableJev.DeleteRecNos(std::vector<int>(doomed.begin() + static_cast<ptrdiff_t>(begin),
                                           doomed.begin() + static_cast<ptrdiff_t>(end)));
    end = begin;
  }
  if (hook.hook) hook.hook(static_cast<int64_t>(doomed.size()));
  TableJev.Close();
  run.Commit();

  const int deleted = static_cast<int>(doomed.size());
  if (deleted == 0 && valid == n) {
    ShowInfo(Format("Synchronizce jevu %s v pořádku, počet %d", Name.c_str(), valid));
  } else if (valid < n) {
    if (!AskYesNo(Format("Z tabulky jevu %s smazáno %d, počet platných %d, nenalezených %d.\r\n"
                         "Chcete označit objekty, ke kterým chybí jev?",
                         Name.c_str(), deleted, valid, n - valid)))
      return;
    ComPtr<SelectedObjects> selection;
    HostCheck(View->GetSelectedObjects(selection.out()), "IQMapView.GetSelectedObjects");
    HostCheck(selection->Clear(), "SelectedObjects.Clear");
    for (int32_t i = 0; i < n; ++i) {
      auto it = unmatched.find(ids[i]);
      if (it == unmatched.end() || it->second == 0) continue;
      ComPtr<Obj> obj;
      HostCheck(objects->Item(i, obj.out()), "IObjectsCollection.Item");
      HostCheck(selection->Add(obj.get()), "SelectedObjects.Add");
    }
    HostCheck(selection->EndChange(), "SelectedObjects.EndChange");
    if (App) HostCheck(App->Refresh(), "IApp.Refresh");
  } else {
    ShowInfo(Format("Z tabulky jevu %s smazáno %d, počet platných %d", Name.c_str(), deleted, valid));
  }
}

}  // namespace paz
