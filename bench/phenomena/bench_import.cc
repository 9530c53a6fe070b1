// Importing a shapefile of polylines into a phenomenon, end to end (objects
// in the phenomenon's layer of the reference host's map, rows in the
// phenomenon table), in both storage kinds, against ogr2ogr converting the
// same file to SQLite in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "base/Format.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevMain.h"
#include "platform/Registry.h"
#include "refhost/App.h"
#include "refhost/Map.h"
#include "ui/Headless.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

// PAZ_IMPORT_LINES runs a smaller file (a quick look; the targets are for 200,000).
const int kLines = [] {
  const char* n = std::getenv("PAZ_IMPORT_LINES");
  // atoi gives 0 for text that is not a number, so such a value, like zero or a negative one,
  // falls back to 200,000 lines.
  return n && std::atoi(n) > 0 ? std::atoi(n) : 200000;
}();
constexpr int kVertices = 10;
constexpr int kRuns = 3;  // timed runs of each benchmark, after one untimed

// The pid-named directory is built once and holds every file of the run; main removes it at the
// end.
fs::path Root() {
  static const fs::path dir =
      fs::temp_directory_path() / ("paz_bench_import_" + std::to_string(::getpid()));
  return dir;
}
std::string At(const std::string& rel) { return (Root() / rel).string(); }

// Most significant byte first: 0x01020304 becomes bytes 01 02 03 04; PutLE below writes the same
// value as 04 03 02 01.
void PutBE(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}
void PutLE(std::string& out, uint32_t v) {
  for (int s = 0; s <= 24; s += 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}
// The double's bits are written low half first, so the eight bytes come out little-endian.
void PutD(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  PutLE(out, static_cast<uint32_t>(bits));
  PutLE(out, static_cast<uint32_t>(bits >> 32));
}
// Writes the 100-byte header: 4 + 20 + 4 + 4 + 4 + 32 + 32 bytes, with the file length given in
// 16-bit words.
void PutHeader(std::string& out, uint32_t words) {
  PutBE(out, 9994);
  out.append(20, '\0');
  PutBE(out, words);
  PutLE(out, 1000);
  PutLE(out, 3);
  for (double v : {0.0, 0.0, 10000.0, 10000.0}) PutD(out, v);
  out.append(32, '\0');
}

// The five attribute columns of the source and of the template (with ID).
std::vector<db::TDbfField> Columns() {
  return {db::TDbfField::Char("NAZEV", 40), db::TDbfField::Char("TYP", 10),
          db::TDbfField::Date("DATUM"), db::TDbfField::Numeric("POCET", 10),
          db::TDbfField::Numeric("DELKA", 15, 4)};
}

void WriteSource() {
  std::string shp, shx;
  // Record content in bytes: 44 for type, box and two counts, 4 for the single part index, 16 per
  // vertex; with 10 vertices that is 208 bytes, or 104 words.
  const uint32_t content = 44 + 4 + 16 * kVertices;
  shp.reserve(100 + kLines * (8 + content));
  // The length is left 0 here and patched once the file's size is known.
  PutHeader(shp, 0);
  // The index length is known in advance: 100 + 8 bytes per record, e.g. (100 + 1,600,000) / 2 =
  // 800,050 words for 200,000 lines.
  PutHeader(shx, static_cast<uint32_t>((100 + 8 * kLines) / 2));
  for (int i = 0; i < kLines; ++i) {
    // The offset is taken before the record is appended, so the first entry is 50 words, just past
    // the header.
    PutBE(shx, static_cast<uint32_t>(shp.size() / 2));
    PutBE(shx, content / 2);
    PutBE(shp, static_cast<uint32_t>(i + 1));
    PutBE(shp, content / 2);
    PutLE(shp, 3);
    // Lines sit on a 1000-wide grid of 10-unit cells; e.g. i = 1234 gives x0 = 2340, y0 = 10.
    const double x0 = (i % 1000) * 10.0, y0 = (i / 1000) * 10.0;
    // The box x0..x0+9, y0..y0+9 encloses the vertices written below.
    for (double v : {x0, y0, x0 + 9, y0 + 9}) PutD(shp, v);
    PutLE(shp, 1);
    PutLE(shp, kVertices);
    PutLE(shp, 0);
    for (int k = 0; k < kVertices; ++k) {
      // x steps by 1 over k = 0..9 while y alternates between y0 and y0+9, a zigzag.
      PutD(shp, x0 + k);
      PutD(shp, y0 + (k % 2) * 9.0);
    }
  }
  const uint32_t words = static_cast<uint32_t>(shp.size() / 2);
  // Stores the final shp length, in words and big-endian, at byte offset 24 of the header.
  for (int s = 0; s < 4; ++s) shp[24 + s] = static_cast<char>((words >> (24 - 8 * s)) & 0xFF);
  std::ofstream(At("src/SilniceL.shp"), std::ios::binary) << shp;
  std::ofstream(At("src/SilniceL.shx"), std::ios::binary) << shx;
  auto dbf = db::TDbfFile::Create(At("src/SilniceL.dbf"), Columns());
  // Month 1 + i%12 and day 1 + i%28 keep every date valid; POCET is i and DELKA is i * 0.25.
  for (int i = 0; i < kLines; ++i)
    dbf->Append({db::TValue("Silnice č. " + std::to_string(i)), db::TValue("I"),
                 db::TValue(db::TDateTime{2024, 1 + i % 12, 1 + i % 28}),
                 db::TValue(int64_t{i}), db::TValue(i * 0.25)});
  dbf->Close();
}

void PutAlias(const std::string& name, const std::string& value) {
  TRegistry reg(THive::CurrentUser);
  // The true argument lets OpenKey create the aliases key on the first write.
  reg.OpenKey(std::string(kHostSettingsKey) + std::string(kAliasesSubkey), true);
  reg.WriteString(name, value);
}

void WriteWorkspace() {
  // The registry directory is set before the first PutAlias, so aliases are written under Root.
  fs::create_directories(At("registry"));
  ::setenv("PAZ_REGISTRY_DIR", At("registry").c_str(), 1);
  for (const char* d : {"PAZ/02Doprava", "Data/Jevy", "Mapy", "Pracovni", "src"})
    fs::create_directories(At(d));
  // An alias value is three fields joined by ';': directory, storage kind, data location.
  PutAlias("Pracovní", At("Pracovni") + ";dBase;" + At("Pracovni"));
  const std::string mdb = At("PAZ/PAZCis.mdb");
  db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
  const std::string cs = ConnectionStringOf("Access;" + mdb);
  db::ExecuteSql(cs, "create table [_CiselnikJevu] ([Kod] char(5), [Tema] char(50), "
                     "[Podtema] char(80), [Popis] char(120), [Jev] char(20), "
                     "[Adresar] char(50), [Vrstva] Integer)");
  db::ExecuteSql(cs, "create table [_CiselnikHodnot] ([Kod] char(5), [Jev] char(20), "
                     "[Atribut] char(20), [Zkratka] char(20), [Hodnota] char(80), [Popis] memo)");
  // Layer 201 and code A001 here are what ImportOnce looks up and what RowsOf's table name
  // A001_SilniceL is built from.
  db::ExecuteSql(cs, "insert into [_CiselnikJevu] ([Kod], [Tema], [Podtema], [Popis], [Jev], "
                     "[Adresar], [Vrstva]) values (\"A001\", \"Doprava\", \"Silnice\", "
                     "\"Silnice\", \"SilniceL\", \"02Doprava\", 201)");
  std::vector<db::TDbfField> fields = Columns();
  // The template is the source's five columns with ID put first.
  fields.insert(fields.begin(), db::TDbfField::Numeric("ID", 10));
  db::TDbfFile::Create(At("PAZ/02Doprava/SilniceL.dbf"), fields)->Close();
  WriteSource();
}

// The storage kind of the alias "PAZ"; the previous run's table removed.
void UseStorage(bool dbase) {
  if (dbase)
    PutAlias("PAZ", At("PAZ/") + ";dBase;" + At("Data/Jevy"));
  else
    PutAlias("PAZ", At("PAZ/") + ";Access;" + At("PAZ/PAZCis.mdb"));
  // The error_code overload makes a missing file, as on the first run, harmless.
  std::error_code ec;
  fs::remove(At("PAZ/Obec.mdb"), ec);
  db::TDbfFile::Drop(At("Data/Jevy/SilniceL.dbf"));
}

// One import into a new saved map; returns the objects in the layer.
size_t ImportOnce(refhost::THostApp& app) {
  // Each run gets a fresh map at the same path, saved before a window is opened on it.
  auto map = MakeCom<refhost::THostMap>(At("Mapy/Obec.map"));
  map->Save();
  auto& window = app.OpenWindow(map.get());
  size_t objects = 0;
  {
    // The dialog is scoped so it is destroyed before its window is closed.
    TJevyDlg dlg(nullptr, &app);
    if (!dlg.Init(&window.view(), "Import", true)) throw std::runtime_error("Init refused");
    dlg.PrepareRole(TJevyRole::Import);
    if (!dlg.FindJevByLayer(201)) throw std::runtime_error("no phenomenon of layer 201");
    dlg.NameDbf.SetText(dlg.TemplatePath());
    dlg.Dir.SetText(At("src"));
    dlg.Btn.SetEnabled(true);
    dlg.ImportShapefile(false, At("src/SilniceL.shp"));
    // Counted while the map is alive; a missing layer leaves 0, which the check in main reports as
    // incomplete.
    if (auto* layer = map->FindLayer(201)) objects = layer->objects().size();
  }
  app.CloseWindow(window);
  return objects;
}

int RowsOf(bool dbase) {
  db::TDataSet ds;
  // dBase keeps the table as SilniceL.dbf in Data/Jevy; the map database names it with the code
  // prefix.
  ds.SetConnectionString(dbase ? ConnectionStringOf("dBase;" + At("Data/Jevy"))
                               : ConnectionStringOf("Access;" + At("PAZ/Obec.mdb")));
  ds.SetCommandText(dbase ? "select * from [SilniceL]" : "select * from [A001_SilniceL]");
  ds.Open();
  return ds.RecordCount();
}

// Fastest wall seconds per benchmark key, filled by Register's lambdas and read by main after all
// runs.
std::map<std::string, double>& Best() {
  static std::map<std::string, double> best;
  return best;
}

// A benchmark timed by hand (wall time: the peer is another process): run()
// is measured, before() is not.
void Register(const std::string& key, std::function<void()> before, std::function<void()> run) {
  // key, before and run are captured by copy because the lambda outlives this call.
  benchmark::RegisterBenchmark(key.c_str(), [key, before, run](benchmark::State& state) {
    before();
    run();  // one untimed round: files in the page cache for every peer
    double best = 1e300;
    for (auto _ : state) {
      // Called before t0, so removing the previous run's output is not timed.
      before();
      const auto t0 = std::chrono::steady_clock::now();
      run();
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // With UseManualTime the reported time is this wall time, not the library's own clock.
      state.SetIterationTime(wall);
      best = std::min(best, wall);
    }
    Best()[key] = best;
  })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kRuns);
}

}  // namespace
}  // namespace paz

int main(int argc, char** argv) {
  using namespace paz;
  THeadlessBackend backend;
  TUiBackendScope scope(backend);
  // The persistent OK answer lets error message boxes in the import continue without input.
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  auto app = MakeCom<refhost::THostApp>(At("nastaveni.txt"), At("Pracovni"));
  refhost::RegisterHostClasses(*app);
  benchmark::Initialize(&argc, argv);
  // Checked before the workspace is written, so a missing peer exits with 1 without leaving files.
  if (std::system("ogr2ogr --version > /dev/null 2>&1") != 0) {
    std::fprintf(stderr, "ogr2ogr is missing: the peer of this benchmark cannot run\n");
    return 1;
  }
  std::printf("Writing %d %d-vertex polylines with a five-column .dbf...\n", kLines, kVertices);
  WriteWorkspace();

  bool failed = false;
  for (const bool dbase : {false, true}) {
    const std::string key = dbase ? "import/dBase storage" : "import/map database";
    Register(
        key, [dbase] { UseStorage(dbase); },
        [&app, dbase, &failed] {
          const size_t objects = ImportOnce(*app);
          const int rows = RowsOf(dbase);
          // Each run must yield exactly kLines objects and kLines rows, e.g. 200,000 of each.
          if (objects != static_cast<size_t>(kLines) || rows != kLines) {
            std::fprintf(stderr, "import incomplete: %zu objects, %d rows\n", objects, rows);
            failed = true;
          }
        });
  }
  const std::string sqlite = At("out.sqlite");
  Register(
      "ogr2ogr -f SQLite", [&sqlite] { fs::remove(sqlite); },
      [&sqlite, &failed] {
        const std::string cmd = "ogr2ogr -f SQLite '" + sqlite + "' '" +
                                At("src/SilniceL.shp") + "' > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) failed = true;
      });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto& t = Best();
  std::printf("\nImport end to end as a ratio to ogr2ogr -f SQLite on the same file, wall time, "
              "fastest of %d runs (lower is better; target below 1):\n",
              kRuns);
  bool met = !failed;
  for (const char* k : {"import/map database", "import/dBase storage"}) {
    // A benchmark filtered out on the command line leaves no time, and the targets then count as
    // not met.
    if (!t.count(k) || !t.count("ogr2ogr -f SQLite")) {
      met = false;
      continue;
    }
    // E.g. 1.2 s against ogr2ogr's 1.5 s gives 0.800x, met.
    const double ratio = t[k] / t["ogr2ogr -f SQLite"];
    std::printf("  %-22s %.3fx  %s\n", k, ratio, ratio < 1 ? "met" : "NOT met");
    met = met && ratio < 1;
  }
  std::printf("Targets: %s\n", met ? "met" : "NOT met");
  std::error_code ec;
  fs::remove_all(Root(), ec);
  // The exit code reflects only incomplete imports or ogr2ogr failures; missed targets are only
  // printed.
  return failed ? 1 : 0;
}
