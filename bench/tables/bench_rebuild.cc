// The table rebuild of the structure editor on a 1,000,000-row table in
// modify mode, measured in one run against its peers:
//  - map database: SQLite's own "INSERT INTO ... SELECT" into a new table of
//    the same columns, in one transaction (target: at most 1.5x);
//  - dBase: our own append of the same rows, already in memory, to a new
//    table (target: at most 1.5x).
// Each time is the fastest of kRuns; the ratios and targets are printed after
// the table, on CPU time (the machine is shared) with wall time beside it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/Engine.h"
#include "db/dbase/DbfFile.h"
#include "tables/TbStruct.h"
#include "ui/Backend.h"
#include "ui/Headless.h"
#include "ui/Tools.h"

namespace paz {
namespace {

// Row count of both tables; main also reserves DbfRows for this many.
constexpr int kRows = 1000000;
// Each Register benchmark runs exactly this many iterations, and only the minimum of them is kept.
constexpr int kRuns = 3;

// Best CPU and wall seconds of one benchmark, stored under its registered name; a benchmark
// filtered out leaves no entry.
struct TTimes {
  double cpu = 0;
  double wall = 0;
};
std::map<std::string, TTimes>& Times() {
  static std::map<std::string, TTimes> t;
  return t;
}

// Only the calling thread's CPU time counts, so work on other threads shows in wall time alone;
// for example, tv_sec 2 and tv_nsec 500000000 give 2.5.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// mkdtemp fills in XXXXXX in place, so the buffer must be writable, and failure aborts; the
// destructor uses the error_code overload so removal never throws.
class TBenchDir {
 public:
  TBenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "paz_rebuildbench_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    std::filesystem::create_directories(path_ + "/dbf");
  }
  ~TBenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& n) const { return path_ + "/" + n; }

 private:
  std::string path_;
};

// Created on first use and destroyed after main returns, which removes the databases.
TBenchDir& Dir() {
  static TBenchDir d;
  return d;
}
// Specs are "<kind>;<path>": the map database is the single file mapa.mdb, and the dBase database
// is the dbf directory, with one .dbf per table.
std::string MapSpec() { return "Access;" + Dir().File("mapa.mdb"); }
std::string DBaseSpec() { return "dBase;" + Dir().File("dbf"); }

const char* const kNames[] = {"Říční tok", "Žluťoučký kůň", "Čeřovka", "Ďáblice", "Náměstí Míru", "Šumava"};

// Values follow OBCE's five columns; for example, i=7 gives {7, "Žluťoučký kůň 7", 1.75,
// 2007-08-08, "K7"}.
std::vector<db::TValue> RowOf(int i) {
  return {int64_t{i}, std::string(kNames[i % 6]) + " " + std::to_string(i), i * 0.25,
          db::TDateTime{2000 + i % 20, 1 + i % 12, 1 + i % 28, 0, 0, 0}, "K" + std::to_string(i % 977)};
}

// The table of 1,000,000 rows in the database of a spec.
void Fill(const std::string& spec) {
  std::string cs = ConnectionStringOf(spec);
  db::ExecuteSql(cs, "create table [OBCE] ([ID] integer, [NAZEV] char(40), [HODNOTA] double, [KDY] date, [KOD] char(10))");
  auto engine = db::AcquireEngine(cs);
  engine->BeginBulk();
  auto rows = engine->Rows("OBCE");
  // One flag per OBCE column, all set.
  std::vector<bool> all(5, true);
  for (int i = 0; i < kRows; ++i) rows->Insert(RowOf(i), all);
  rows.reset();
  engine->Commit();
}

// Registers a benchmark timed by hand: run() is measured, after() is not.
template <class Run, class After>
void Register(const std::string& key, Run run, After after) {
  // The library's table shows the wall time passed to SetIterationTime; the CPU and wall minima go
  // to Times. after() runs outside both clocks and undoes run(), so every iteration starts from
  // the same files.
  benchmark::RegisterBenchmark(key.c_str(),
                               [key, run, after](benchmark::State& state) {
                                 // The huge start lets the first iteration's times replace it.
                                 TTimes best{1e300, 1e300};
                                 for (auto _ : state) {
                                   const double c0 = ThreadCpuSeconds();
                                   const auto t0 = std::chrono::steady_clock::now();
                                   run();
                                   const double wall =
                                       std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                                   const double cpu = ThreadCpuSeconds() - c0;
                                   after();
                                   state.SetIterationTime(wall);
                                   best.cpu = std::min(best.cpu, cpu);
                                   best.wall = std::min(best.wall, wall);
                                 }
                                 Times()[key] = best;
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kRuns);
}

// The structure editor's rebuild of OBCE as it stands (every row copied).
void RebuildOnce(const std::string& spec) {
  // The headless backend is given the reply OK for the message with this text, so the rebuild
  // never waits on it; a result other than 1 aborts rather than timing a failed rebuild.
  THeadlessBackend backend;
  TUiBackendScope scope(backend);
  backend.OnMessage("Tabulka byla vytvořena", "OK", true);
  TTableStructDialog dialog;
  dialog.Prepare("OBCE;" + spec, false);
  dialog.RebuildTable(dialog.Address());
  if (dialog.ModalResult() != 1) std::abort();
}

// SQLite opens the same mapa.mdb file; KOPIE has OBCE's columns, with length checks of 40 and 10
// on the texts, and the copy is one transaction. Any failure aborts.
void SqliteInsertSelect() {
  sqlite3* db = nullptr;
  if (sqlite3_open(Dir().File("mapa.mdb").c_str(), &db) != SQLITE_OK) std::abort();
  const char* sql =
      "BEGIN; CREATE TABLE \"KOPIE\" (\"ID\" INTEGER, \"NAZEV\" VARCHAR(40) CHECK(length(\"NAZEV\")<=40), "
      "\"HODNOTA\" DOUBLE, \"KDY\" DATETIME, \"KOD\" VARCHAR(10) CHECK(length(\"KOD\")<=10)); "
      "INSERT INTO \"KOPIE\" SELECT * FROM \"OBCE\"; COMMIT;";
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  sqlite3_close(db);
}

// Errors are ignored here; without the drop, the next CREATE TABLE would fail and abort.
void DropSqliteCopy() {
  sqlite3* db = nullptr;
  sqlite3_open(Dir().File("mapa.mdb").c_str(), &db);
  sqlite3_exec(db, "DROP TABLE \"KOPIE\"", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// All OBCE.dbf rows are read once in main, so the timed append does no reading.
std::vector<std::vector<db::TValue>>& DbfRows() {
  static std::vector<std::vector<db::TValue>> rows;
  return rows;
}

// Only the field layout is taken from OBCE.dbf, and that file is closed before KOPIE.dbf is
// created; Sync and Close fall inside the timed span.
void AppendDbf() {
  auto f = db::TDbfFile::Open(Dir().File("dbf/OBCE.dbf"), db::TDbfAccess::ReadOnly);
  auto fields = f->Fields();
  f.reset();
  auto out = db::TDbfFile::Create(Dir().File("dbf/KOPIE.dbf"), fields);
  for (const auto& r : DbfRows()) out->Append(r);
  out->Sync();
  out->Close();
}

// Ratios are ours/peer; for example, CPU 3.0 s against 2.4 s is 1.250x, which meets the target.
// Only CPU time is judged, and wall time is shown beside it.
void PrintRatios() {
  auto& t = Times();
  std::printf("\nThe rebuild's time as a ratio to its peer's in this run (lower is better; the best of %d runs).\n",
              kRuns);
  std::printf("%-40s %10s %10s %8s\n", "", "CPU", "wall", "target");
  std::vector<std::string> missed;
  int judged = 0;
  struct {
    const char* name;
    const char* ours;
    const char* peer;
  } rows[] = {{"map database vs INSERT INTO ... SELECT", "rebuild/map", "peer/sqlite insert-select"},
              {"dBase vs our own append", "rebuild/dbase", "peer/dbase append"}};
  for (const auto& r : rows) {
    // A pair with a side filtered out is skipped, and a missing pair stops the verdict below.
    if (!t.count(r.ours) || !t.count(r.peer)) continue;
    const double cpu = t[r.ours].cpu / t[r.peer].cpu;
    const double wall = t[r.ours].wall / t[r.peer].wall;
    std::printf("%-40s %9.3fx %9.3fx %8s\n", r.name, cpu, wall, "1.5x");
    ++judged;
    if (cpu > 1.5) missed.push_back(std::string(r.name) + " (" + std::to_string(cpu) + "x)");
  }
  if (judged < 2) {
    std::printf("Targets: not judged (only %d of the 2 rows ran)\n", judged);
    return;
  }
  std::printf("Targets on CPU time (at most 1.5x the peer): %s\n", missed.empty() ? "met" : "NOT met");
  for (const auto& m : missed) std::printf("  not met: %s\n", m.c_str());
}

}  // namespace
}  // namespace paz

int main(int argc, char** argv) {
  using namespace paz;
  // Installed for the whole run and removed before returning.
  TMemoryPlacementStore store;
  SetPlacementStore(&store);
  std::printf("Building two tables of %d rows...\n", kRows);
  // Creates the map database file that Fill then fills.
  db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Dir().File("mapa.mdb"));
  Fill(MapSpec());
  Fill(DBaseSpec());
  {
    auto f = db::TDbfFile::Open(Dir().File("dbf/OBCE.dbf"), db::TDbfAccess::ReadOnly);
    DbfRows().reserve(kRows);
    std::vector<db::TValue> row;
    for (uint32_t r = 0; r < f->RecordCount(); ++r) {
      // row is refilled for each record; push_back stores a copy.
      f->ReadRecord(r, row);
      DbfRows().push_back(row);
    }
  }
  // Registered before Initialize so command-line filters apply; a rebuild leaves OBCE in place, so
  // it has nothing to undo.
  Register("rebuild/map", [] { RebuildOnce(MapSpec()); }, [] {});
  Register("peer/sqlite insert-select", SqliteInsertSelect, DropSqliteCopy);
  Register("rebuild/dbase", [] { RebuildOnce(DBaseSpec()); }, [] {});
  Register("peer/dbase append", AppendDbf, [] { db::TDbfFile::Drop(Dir().File("dbf/KOPIE.dbf")); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Reads the minima that the benchmark lambdas stored in Times.
  PrintRatios();
  SetPlacementStore(nullptr);
  return 0;
}
