// Synchronising a phenomenon table of 1,000,000 rows with a layer of
// 1,000,000 objects (1% of the rows without an object, 1% of the objects
// without a row), in the map database and in dBase storage, against SQLite
// deleting the same rows by itself ("delete ... where ID not in" a temporary
// table of the object IDs) on the same data in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Engine.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevMain.h"
#include "refhost/App.h"
#include "refhost/Map.h"
#include "refhost/View.h"
#include "ui/Headless.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 1000000;
constexpr int kLayer = 201;
constexpr const char* kTable = "A001_SilniceL";
constexpr const char* kJev = "SilniceL";

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("paz_bench_sync_" + std::to_string(::getpid()));
    fs::create_directories(d / "registry");
    fs::create_directories(d / "mdb");
    fs::create_directories(d / "dbf");
    return d;
  }();
  return dir;
}

// Row i of the table: the object of ID i+1, except every hundredth, whose
// place an orphan takes (an ID no object has).
int RowId(int i) { return (i + 1) % 100 == 0 ? 2 * kObjects + i : i + 1; }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_sync: %s\n", what);
    std::abort();
  }
}

struct TWorld {
  THeadlessBackend backend;
  std::unique_ptr<TUiBackendScope> scope;
  ComPtr<refhost::THostApp> app;
  ComPtr<refhost::THostMap> map;
  refhost::THostMapView* view = nullptr;
  std::vector<ComPtr<refhost::THostObject>> objects;
  std::string mdb, mdbMaster, dbf, dbfMaster;

  TWorld() {
    ::setenv("PAZ_REGISTRY_DIR", (BenchDir() / "registry").c_str(), 1);
    scope = std::make_unique<TUiBackendScope>(backend);
    backend.OnMessageType(TMsgDlgType::mtInformation, "OK", true);
    backend.OnMessageType(TMsgDlgType::mtError, "OK", true);
    backend.OnMessageType(TMsgDlgType::mtConfirmation, "No", true);
    app = MakeCom<refhost::THostApp>((BenchDir() / "nastaveni.txt").string(),
                                     BenchDir().string());
    refhost::RegisterHostClasses(*app);
    map = MakeCom<refhost::THostMap>((BenchDir() / "Obec.map").string());
    auto& layer = map->AddLayer(kLayer);
    objects.reserve(kObjects);
    for (int i = 1; i <= kObjects; ++i) {
      auto o = refhost::THostObject::Create('L');
      o->set_id(i);
      layer.Insert(o.get());
      objects.push_back(o);
    }
    map->set_last_id(kObjects);
    view = &app->OpenWindow(map.get()).view();

    mdbMaster = (BenchDir() / "master.mdb").string();
    mdb = (BenchDir() / "mdb/Obec.mdb").string();
    db::CreateSqliteDatabase(mdbMaster);
    const std::string cs = ConnectionStringOf("Access;" + mdbMaster);
    db::ExecuteSql(cs, std::string("create table [") + kTable + "] (ID Integer, NAZEV char(40))");
    {
      db::TBulkRun run(cs);
      db::TDataSet ds;
      ds.SetConnectionString(cs);
      ds.SetCommandText(std::string("select ID from [") + kTable + "]");
      ds.Open();
      for (int i = 0; i < kObjects; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(RowId(i));
        ds.Post();
      }
      ds.Close();
      run.Commit();
    }
    dbfMaster = (BenchDir() / "master.dbf").string();
    dbf = (BenchDir() / "dbf" / (std::string(kJev) + ".dbf")).string();
    auto f = db::TDbfFile::Create(dbfMaster, {db::TDbfField::Numeric("ID", 10),
                                              db::TDbfField::Char("NAZEV", 40)});
    for (int i = 0; i < kObjects; ++i) f->Append({db::TValue(int64_t{RowId(i)}), db::TValue()});
    f->Close();
  }

  // A manager dialog on the map, its phenomenon in the given storage.
  std::unique_ptr<TJevyDlg> Manager(bool dbase) {
    auto dlg = std::make_unique<TJevyDlg>(nullptr, static_cast<IApp*>(app.get()));
    dlg->View = ComPtr<IQMapView>(static_cast<IQMapView*>(view));
    dlg->DBaseStorage = dbase;
    dlg->DataDir = dbase ? (BenchDir() / "dbf").string() + "/" : (BenchDir() / "mdb").string() + "/";
    dlg->MapMdbName = "Obec.mdb";
    dlg->Kod = "A001";
    dlg->Jev = kJev;
    dlg->Vrstva = kLayer;
    return dlg;
  }

  void Reset(bool dbase) {
    if (dbase) {
      fs::copy_file(dbfMaster, dbf, fs::copy_options::overwrite_existing);
    } else {
      db::RetireEngine(db::ParseConnectionString(ConnectionStringOf("Access;" + mdb)));
      for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(mdb + side);
      fs::copy_file(mdbMaster, mdb);
    }
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

int64_t CountRows(const std::string& cs, const std::string& table) {
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select ID from " + SqlName(table));
  ds.Open();
  return ds.RecordCount();
}

void SyncBench(benchmark::State& state, bool dbase) {
  TWorld& w = World();
  for (auto _ : state) {
    state.PauseTiming();
    w.Reset(dbase);
    auto dlg = w.Manager(dbase);
    w.backend.ClearRecords();
    state.ResumeTiming();
    dlg->SyncJevTable(kTable);
    state.PauseTiming();
    dlg.reset();
    const std::string cs = dbase ? ConnectionStringOf("dBase;" + (BenchDir() / "dbf").string())
                                 : ConnectionStringOf("Access;" + w.mdb);
    Check(CountRows(cs, dbase ? kJev : kTable) == kObjects - kObjects / 100,
          "the synchronised table has not 990,000 rows");
    state.ResumeTiming();
  }
}

// SQLite by itself: the object IDs into a temporary table, then one delete.
void SqliteBench(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    state.PauseTiming();
    w.Reset(false);
    sqlite3* db = nullptr;
    Check(sqlite3_open(w.mdb.c_str(), &db) == SQLITE_OK, "sqlite3_open");
    state.ResumeTiming();
    Check(sqlite3_exec(db, "BEGIN; CREATE TEMP TABLE ids (id INTEGER PRIMARY KEY)", nullptr, nullptr,
                       nullptr) == SQLITE_OK,
          "temp table");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO ids VALUES (?)", -1, &insert, nullptr);
    for (const auto& o : w.objects) {
      sqlite3_bind_int(insert, 1, o->id());
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const std::string del =
        std::string("DELETE FROM \"") + kTable + "\" WHERE ID NOT IN (SELECT id FROM ids); COMMIT";
    Check(sqlite3_exec(db, del.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "delete");
    state.PauseTiming();
    Check(sqlite3_changes(db) == kObjects / 100, "SQLite deleted another number of rows");
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(SyncBench, map_database, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(SyncBench, dbase, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteBench)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints each synchronisation against the target and against SQLite.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
  }
  // Judged by CPU time as well as by real time: on a shared machine the
  // real time of a run is mostly the time it waited for a core.
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto peer = times_["SqliteBench/iterations:3"];
    for (const char* name : {"SyncBench/map_database/iterations:3", "SyncBench/dbase/iterations:3"}) {
      const auto t = times_[name];
      std::printf("%-38s real %6.0f ms (%s 2000 ms, %.2fx SQLite's %.0f ms)  "
                  "CPU %6.0f ms (%s 2000 ms, %.2fx SQLite's %.0f ms)\n",
                  name, t.first, t.first < 2000 ? "under" : "OVER", t.first / peer.first, peer.first,
                  t.second, t.second < 2000 ? "under" : "OVER", t.second / peer.second, peer.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace
}  // namespace paz

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paz::World();  // the data, made once before any timing
  paz::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(paz::BenchDir());
  return 0;
}
