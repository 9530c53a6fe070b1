// The database layer against SQLite used directly, measured in one run:
//  - a bulk run of 1,000,000 rows (integer, Czech text, numeric with four
//    decimals, date) through a dataset, against SQLite's own prepared insert
//    in one transaction;
//  - rows posted one by one, against SQLite's own autocommit insert;
//  - 100,000 random ID locates in a 1,000,000-row table on either engine,
//    against an indexed SQLite lookup.
// The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "db/Catalog.h"
#include "db/DataSet.h"

namespace {

using namespace paz::db;

// kBulkRows sizes both the bulk fill and the locate tables; kSinglePosts is the number of posts in
// each timed iteration.
constexpr int kBulkRows = 1000000;
constexpr int kLocates = 100000;
constexpr int kSinglePosts = 20000;

// Each instance owns a fresh temporary directory and removes it, with its contents, on
// destruction. remove_all takes an error_code so the destructor cannot throw.
class TBenchDir {
 public:
  TBenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "paz_sqlbench_XXXXXX").string();
    // mkdtemp rewrites the template in place; a failure aborts the run.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TBenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& n) const { return path_ + "/" + n; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The map database uses the file as its data source. The dBase string below names a directory
// instead, with each table as a file in it.
std::string Access(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Extended Properties=";
}
std::string DBase(const std::string& dir) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + ";Extended Properties=dBase IV";
}

const char* const kNames[] = {"Říční tok", "Žluťoučký kůň", "Čeřovka", "Ďáblice", "Náměstí Míru", "Šumava"};

// The database file is created through the catalogue first, then the Jev table. The returned
// connection string is what every later dataset call uses.
std::string NewMap(const TBenchDir& dir, const std::string& name) {
  std::string path = dir.File(name);
  TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  std::string cs = Access(path);
  ExecuteSql(cs, "create table [Jev] (ID Integer, NAZEV text(40), PLOCHA numeric(14,4), DATUM date)");
  return cs;
}

// The same table in a directory of dBase files.
std::string NewDBase(const TBenchDir& dir) {
  std::string cs = DBase(dir.Path());
  // The columns are the same as in the map database, except that NAZEV is char(40) instead of
  // text(40).
  ExecuteSql(cs, "create table [Jev] (ID Integer, NAZEV char(40), PLOCHA numeric(14,4), DATUM date)");
  return cs;
}

// The four field references are fetched once, before the loop, so name lookups stay out of the
// per-row path; SinglePosts looks them up on every row instead. The bulk run opens after the
// dataset and is committed after the last Post.
void FillThroughDataset(const std::string& cs, int rows) {
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select * from [Jev]");
  ds.Open();
  TField& id = ds.FieldByName("ID");
  TField& nazev = ds.FieldByName("NAZEV");
  TField& plocha = ds.FieldByName("PLOCHA");
  TField& datum = ds.FieldByName("DATUM");
  TBulkRun bulk(cs);
  for (int i = 0; i < rows; ++i) {
    ds.Append();
    // IDs run from 0 to rows - 1, the range RandomIds draws from.
    id.SetAsInteger(i);
    nazev.SetAsString(kNames[i % 6]);
    // Example: i = 10000 gives 13.5.
    plocha.SetAsFloat(i * 0.0001 + 12.5);
    datum.SetValue(TDateTime{2000 + i % 25, 1 + i % 12, 1 + i % 28});
    ds.Post();
  }
  bulk.Commit();
}

void BM_BulkDataset(benchmark::State& state) {
  for (auto _ : state) {
    // The directory and empty database are made with timing paused, so each iteration fills a
    // fresh table.
    state.PauseTiming();
    TBenchDir dir;
    std::string cs = NewMap(dir, "mapa.mdb");
    state.ResumeTiming();
    FillThroughDataset(cs, kBulkRows);
  }
  // Setting the item count makes the report show rows per second.
  state.SetItemsProcessed(state.iterations() * kBulkRows);
}
BENCHMARK(BM_BulkDataset)->Unit(benchmark::kMillisecond)->Iterations(2);

// SQLITE_DONE and SQLITE_ROW count as success next to SQLITE_OK. Any other code prints SQLite's
// message and aborts.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// A SQLite database opened directly, with setup (statements, or none) run.
sqlite3* OpenRaw(const std::string& path, const char* setup) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  // setup may hold several statements separated by semicolons; sqlite3_exec runs them all.
  if (setup) Check(sqlite3_exec(db, setup, nullptr, nullptr, nullptr), db);
  return db;
}

void BM_BulkRawSqlite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TBenchDir dir;
    sqlite3* db = OpenRaw(dir.File("raw.db"),
                          "CREATE TABLE Jev (ID INTEGER, NAZEV VARCHAR(40), PLOCHA NUMERIC(14,4), DATUM DATETIME)");
    state.ResumeTiming();
    // One explicit transaction wraps every insert, and the statement is prepared once and only
    // rebound for each row.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO Jev (ID, NAZEV, PLOCHA, DATUM) VALUES (?,?,?,?)", -1, &st, nullptr), db);
    char date[32];
    for (int i = 0; i < kBulkRows; ++i) {
      sqlite3_bind_int64(st, 1, i);
      // kNames has static storage, so SQLITE_STATIC is enough. The date buffer is rewritten for
      // every row, so it is bound with SQLITE_TRANSIENT, which makes SQLite take its own copy.
      sqlite3_bind_text(st, 2, kNames[i % 6], -1, SQLITE_STATIC);
      sqlite3_bind_double(st, 3, i * 0.0001 + 12.5);
      // Example: i = 30 gives "2005-07-03 00:00:00".
      std::snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", 2000 + i % 25, 1 + i % 12, 1 + i % 28);
      sqlite3_bind_text(st, 4, date, -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(st), db);
      // The reset makes the same statement ready for the next row's bindings.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kBulkRows);
}
BENCHMARK(BM_BulkRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// The dataset is opened before the timed loop. i keeps counting across iterations, so three
// iterations post IDs 0 to 59,999. Only ID and NAZEV are set, and each field is looked up by name
// on every row.
void SinglePosts(benchmark::State& state, const std::string& cs) {
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select * from [Jev]");
  ds.Open();
  int i = 0;
  for (auto _ : state) {
    for (int n = 0; n < kSinglePosts; ++n, ++i) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(i);
      ds.FieldByName("NAZEV").SetAsString(kNames[i % 6]);
      ds.Post();
    }
  }
  state.SetItemsProcessed(state.iterations() * kSinglePosts);
}

void BM_SinglePostsMapDatabase(benchmark::State& state) {
  TBenchDir dir;
  // dir outlives SinglePosts, so the files stay until the dataset is gone.
  SinglePosts(state, NewMap(dir, "mapa.mdb"));
}
BENCHMARK(BM_SinglePostsMapDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SinglePostsDBase(benchmark::State& state) {
  TBenchDir dir;
  SinglePosts(state, NewDBase(dir));
}
BENCHMARK(BM_SinglePostsDBase)->Unit(benchmark::kMillisecond)->Iterations(3);

// SQLite's own autocommit insert with the same journal settings as the layer.
void BM_SinglePostsRawSqlite(benchmark::State& state) {
  TBenchDir dir;
  sqlite3* db =
      OpenRaw(dir.File("raw.db"), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE Jev (ID INTEGER, NAZEV TEXT)");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Jev (ID, NAZEV) VALUES (?,?)", -1, &st, nullptr), db);
  int i = 0;
  for (auto _ : state) {
    for (int n = 0; n < kSinglePosts; ++n, ++i) {
      sqlite3_bind_int64(st, 1, i);
      sqlite3_bind_text(st, 2, kNames[i % 6], -1, SQLITE_STATIC);
      Check(sqlite3_step(st), db);
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSinglePosts);
}
BENCHMARK(BM_SinglePostsRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The seed 42 is fixed and the draw is uniform over 0..kBulkRows-1, the IDs FillThroughDataset
// wrote, so every locate must find its row.
std::vector<int64_t> RandomIds() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> pick(0, kBulkRows - 1);
  std::vector<int64_t> ids(kLocates);
  for (auto& id : ids) id = pick(rng);
  return ids;
}

// The table filled with the bulk rows and indexed on ID, ready for locates.
std::string FilledAndIndexed(std::string cs) {
  FillThroughDataset(cs, kBulkRows);
  ExecuteSql(cs, "create index ID on [Jev] (ID)");
  return cs;
}

void Locates(benchmark::State& state, const std::string& cs) {
  auto ids = RandomIds();
  // The dataset is made and opened inside the timed loop, so each iteration includes the open. A
  // missing ID aborts the run.
  for (auto _ : state) {
    TDataSet ds;
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from [Jev]");
    ds.Open();
    int64_t sum = 0;
    for (int64_t id : ids) {
      if (!ds.Locate("ID", id)) std::abort();
      sum += ds.RecNo();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLocates);
}

void BM_LocateMapDatabase(benchmark::State& state) {
  TBenchDir dir;
  Locates(state, FilledAndIndexed(NewMap(dir, "mapa.mdb")));
}
BENCHMARK(BM_LocateMapDatabase)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LocateDBase(benchmark::State& state) {
  TBenchDir dir;
  Locates(state, FilledAndIndexed(NewDBase(dir)));
}
BENCHMARK(BM_LocateDBase)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LocateRawSqlite(benchmark::State& state) {
  TBenchDir dir;
  // The table is filled through the layer, then the same file is opened directly with SQLite and
  // queried with the same random IDs.
  FilledAndIndexed(NewMap(dir, "mapa.mdb"));
  auto ids = RandomIds();
  sqlite3* db = OpenRaw(dir.File("mapa.mdb"), nullptr);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    // The statement is prepared inside the timed loop, as the dataset is opened there on the other
    // side. IDs are unique, so ORDER BY rowid LIMIT 1 returns the single matching row.
    Check(sqlite3_prepare_v2(db, "SELECT rowid FROM Jev WHERE ID=? ORDER BY rowid LIMIT 1", -1, &st, nullptr), db);
    int64_t sum = 0;
    for (int64_t id : ids) {
      sqlite3_bind_int64(st, 1, id);
      if (sqlite3_step(st) != SQLITE_ROW) std::abort();
      sum += sqlite3_column_int64(st, 0);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kLocates);
}
BENCHMARK(BM_LocateRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps the mean real time of every benchmark for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The console report comes first. Only per-iteration runs are kept, so aggregate rows are
    // skipped.
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        // Accumulated time is in seconds over all iterations. Example: 9.0 s over 2 iterations is
        // stored as 4.5 s.
        seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        cpuSeconds_[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
      }
  }
  // Nothing is printed if either name is missing. Example: 4.5 s against 1.5 s prints 3.00x.
  void Ratio(const char* what, const char* a, const char* b) const {
    auto x = seconds_.find(a), y = seconds_.find(b);
    if (x == seconds_.end() || y == seconds_.end()) return;
    std::printf("%-58s %8.2fx  (%s %.3f s, %s %.3f s)\n", what, x->second / y->second, a, x->second, b, y->second);
  }
  // Wall clock and processor time: on a shared machine the wall clock also
  // counts the time other processes held the processor.
  void Rate(const char* what, const char* a, double items) const {
    // Example: 20,000 posts in 0.8 s prints 25000 per second.
    auto x = seconds_.find(a), c = cpuSeconds_.find(a);
    if (x == seconds_.end() || c == cpuSeconds_.end()) return;
    std::printf("%-58s %10.0f per second (%.0f per processor second)\n", what, items / x->second,
                items / c->second);
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> cpuSeconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The names carry the "/iterations:N" suffix of each registration. If an Iterations() count
  // changes without these strings, the line is silently skipped.
  reporter.Ratio("bulk 1M rows: dataset in a bulk run / SQLite prepared insert", "BM_BulkDataset/iterations:2",
                 "BM_BulkRawSqlite/iterations:2");
  reporter.Ratio("single posts: map database dataset / SQLite autocommit insert",
                 "BM_SinglePostsMapDatabase/iterations:3", "BM_SinglePostsRawSqlite/iterations:3");
  reporter.Rate("single posts, map database", "BM_SinglePostsMapDatabase/iterations:3", kSinglePosts);
  reporter.Rate("single posts, dBase", "BM_SinglePostsDBase/iterations:3", kSinglePosts);
  reporter.Ratio("100k locates: map database dataset / SQLite indexed lookup", "BM_LocateMapDatabase/iterations:2",
                 "BM_LocateRawSqlite/iterations:2");
  reporter.Ratio("100k locates: dBase dataset / SQLite indexed lookup", "BM_LocateDBase/iterations:2",
                 "BM_LocateRawSqlite/iterations:2");
  reporter.Rate("locates, map database (dataset opened each time)", "BM_LocateMapDatabase/iterations:2", kLocates);
  reporter.Rate("locates, dBase (dataset opened each time)", "BM_LocateDBase/iterations:2", kLocates);
  benchmark::Shutdown();
  return 0;
}
