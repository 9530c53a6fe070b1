// Export of selected objects end to end through the phenomenon dialog's
// operations (row lookup by ID, system columns in one transaction, .shp/.shx,
// the .dbf row copied through the database layer) against shapelib writing
// the same geometry and the same .dbf rows from memory, with no lookups.
// Both make the same host calls for the geometry. Prints the ratios, the
// growth of the process's peak memory, and whether the targets are met.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevMain.h"
#include "platform/Registry.h"
#include "refhost/App.h"
#include "refhost/Map.h"
#include "refhost/Objects.h"
#include "refhost/View.h"
#include "ui/Dlg.h"
#include "ui/Headless.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

// kPoints point objects and kLines polylines of kLineVertices vertices each make up the two
// workloads.
constexpr int kPoints = 1000000;
constexpr int kLines = 200000;
constexpr int kLineVertices = 10;
constexpr int kRuns = 3;  // timed runs of each benchmark, after one untimed

// The host's selection as the dialog receives it: a list of objects.
class TBenchSelection final : public TComObject<SelectedObjects> {
 public:
  std::vector<ComPtr<Obj>> items;
  HResult PAZ_STDCALL Count(int32_t* count) override {
    // The count is the size of items, which is filled only directly, since Add is not implemented.
    return ReturnValue(static_cast<int32_t>(items.size()), count);
  }
  HResult PAZ_STDCALL GetSelCount(int32_t* count) override { return Count(count); }
  // An index out of range returns kInvalidArg. Otherwise the object gets an AddRef before it is
  // handed out, so the caller holds its own reference.
  HResult PAZ_STDCALL Item(int32_t i, Obj** obj) override {
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return kInvalidArg;
    *obj = items[static_cast<size_t>(i)].get();
    (*obj)->AddRef();
    return kOk;
  }
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2,
                                WordBool* invalid) override {
    *x1 = *y1 = *x2 = *y2 = 0;
    *invalid = kTrue;  // the writer's own box of the records is then the header's
    return kOk;
  }
  HResult PAZ_STDCALL Clear() override { return kNotImplemented; }
  HResult PAZ_STDCALL Add(Obj*) override { return kNotImplemented; }
  HResult PAZ_STDCALL EndChange() override { return kOk; }
};

// One phenomenon's workload: its objects, the attribute values of their
// rows (the peer writes them from memory), and where the files go.
struct TWorkload {
  // name labels the workload in the benchmark keys. jev names the output files. layer picks the
  // phenomenon in the dialog. typ is 'B' or 'L', and shpType is shapelib's matching type. nazev,
  // typText and length run parallel to selection->items by index.
  const char* name;
  std::string jev;
  int layer;
  char typ;
  int shpType;
  ComPtr<TBenchSelection> selection;
  std::vector<std::string> nazev, typText;
  std::vector<double> length;
};

fs::path BenchDir() {
  // The pid in the name keeps concurrent runs apart. The directory is made once, on the first
  // call.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("paz_bench_export_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The template's five columns: the object's ID, two attributes and two
// system columns the export renews.
std::vector<db::TDbfField> TemplateFields() {
  // The columns and widths match the DBFAddField calls in ExportShapelib.
  return {db::TDbfField::Numeric("ID", 10), db::TDbfField::Char("NAZEV", 40),
          db::TDbfField::Char("TYP", 10), db::TDbfField::Char("ENTITA_ID", 12),
          db::TDbfField::Numeric("SHAPE_LENG", 15, 4)};
}

struct TWorkspace {
  // backend is declared before scope, so it is destroyed after the scope that refers to it.
  THeadlessBackend backend;
  std::unique_ptr<TUiBackendScope> scope;
  ComPtr<refhost::THostApp> app;
  ComPtr<refhost::THostMap> map;
  IQMapView* view = nullptr;
  std::string aliasDir, catalogue, target;
};

TWorkspace& Workspace() {
  // This is a function-local static, built on the first call and shared by every benchmark.
  static TWorkspace ws;
  return ws;
}

void MakeWorkspace() {
  TWorkspace& ws = Workspace();
  // The scope routes the dialogs' UI to the headless backend, and information messages get the
  // "OK" reply.
  ws.scope = std::make_unique<TUiBackendScope>(ws.backend);
  ws.backend.OnMessageType(TMsgDlgType::mtInformation, "OK", true);
  const fs::path dir = BenchDir();
  ::setenv("PAZ_REGISTRY_DIR", (dir / "registry").c_str(), 1);
  fs::create_directories(dir / "registry");
  ws.aliasDir = (dir / "PAZ").string() + "/";
  ws.catalogue = ws.aliasDir + "PAZCis.mdb";
  ws.target = (dir / "Export").string() + "/";
  fs::create_directories(ws.aliasDir);
  fs::create_directories(ws.target);
  TRegistry reg(THive::CurrentUser);
  reg.OpenKey(std::string(kHostSettingsKey) + std::string(kAliasesSubkey), true);
  // The alias value joins the directory, the engine and the catalogue path with ';'.
  reg.WriteString("PAZ", ws.aliasDir + ";Access;" + ws.catalogue);

  db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ws.catalogue);
  const std::string cs = ConnectionStringOf("Access;" + ws.catalogue);
  db::ExecuteSql(cs, "create table [_CiselnikJevu] ([Kod] char(5), [Tema] char(50), "
                     "[Podtema] char(80), [Popis] char(120), [Jev] char(20), "
                     "[Adresar] char(50), [Vrstva] Integer, [JEV_ID] Integer, [ID_VYHL] char(20))");
  db::ExecuteSql(cs, "create table [_CiselnikHodnot] ([Kod] char(5), [Jev] char(20), "
                     "[Atribut] char(20), [Zkratka] char(20), [Hodnota] char(80), [Popis] memo)");
  // The Vrstva values 201 and 301 are the layers LineWork and PointWork pass to FindJevByLayer.
  // Adresar and Jev form the template paths created below.
  db::ExecuteSql(cs, "insert into [_CiselnikJevu] values (\"A001\", \"Doprava\", \"Silnice\", "
                     "\"Silnice\", \"SilniceL\", \"02Doprava\", 201, 512, \"123\")");
  db::ExecuteSql(cs, "insert into [_CiselnikJevu] values (\"A010\", \"Sídla\", \"Obce\", "
                     "\"Obce\", \"ObceB\", \"03Urbanizace\", 301, 10, \"77\")");
  for (const char* t : {"02Doprava/SilniceL.dbf", "03Urbanizace/ObceB.dbf"}) {
    fs::create_directories(fs::path(ws.aliasDir + t).parent_path());
    // Each template is created empty with TemplateFields and closed at once.
    db::TDbfFile::Create(ws.aliasDir + t, TemplateFields())->Close();
  }

  fs::create_directories(dir / "Mapy");
  ws.app = MakeCom<refhost::THostApp>((dir / "nastaveni.txt").string(), (dir / "Pracovni").string());
  refhost::RegisterHostClasses(*ws.app);
  ws.map = MakeCom<refhost::THostMap>((dir / "Mapy/Obec.map").string());
  // The map is saved before a window is opened on it. view points into that window.
  ws.map->Save();
  ws.view = &ws.app->OpenWindow(ws.map.get()).view();
}

// A dialog in the export role with the workload's phenomenon chosen.
std::unique_ptr<TJevyDlg> ExportDialog(const TWorkload& w) {
  TWorkspace& ws = Workspace();
  auto dlg = std::make_unique<TJevyDlg>(nullptr, static_cast<IApp*>(ws.app.get()));
  // A failed Init or an unknown layer aborts the run, since no export could follow.
  if (!dlg->Init(ws.view, "Export jevů (SHP)", true)) std::abort();
  dlg->PrepareRole(TJevyRole::Export);
  if (!dlg->FindJevByLayer(w.layer)) std::abort();
  dlg->NameDbf.SetText(dlg->TemplatePath());
  // The target directory is given without its trailing separator.
  dlg->Dir.SetText(DelBackslash(ws.target));
  return dlg;
}

// count objects with their rows in the phenomenon table.
TWorkload MakeWorkload(const char* name, const std::string& jev, int layer, char typ, int shpType,
                       int count) {
  // The aggregate follows the order of TWorkload's fields.
  TWorkload w{name, jev, layer, typ, shpType, MakeCom<TBenchSelection>(), {}, {}, {}};
  w.selection->items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto o = refhost::THostObject::Create(typ);
    std::vector<refhost::TVertex> pts;
    if (typ == 'B') {
      // Points lie on a grid 1000 wide. Example: i = 1001 gives x = 3400012.3456 and y =
      // 5100007.25.
      pts.push_back({3400000.0 + (i % 1000) * 12.3456, 5100000.0 + (i / 1000) * 7.25, 0});
    } else {
      // x advances 3.25 per vertex and y rises by k*k*0.125. Example: k = 9 gives y = 5100010.125.
      for (int k = 0; k < kLineVertices; ++k)
        pts.push_back({3400000.0 + i * 0.5 + k * 3.25, 5100000.0 + k * k * 0.125, 0});
    }
    o->AddElement("", pts);
    // IDs run from 1 to count, the same IDs written into the rows below, so the export's lookup by
    // ID finds every object.
    o->set_id(i + 1);
    w.selection->items.push_back(ComPtr<Obj>(o->AsObj()));
    w.nazev.push_back("Objekt č. " + std::to_string(i + 1));
    w.typText.push_back(i % 2 ? "místní" : "hlavní");
    double len = 0;
    o->AsObj()->GetLength(&len);
    // The length is rounded to four decimals, the precision of SHAPE_LENG.
    w.length.push_back(RoundTo4(len));
  }
  // The rows, in one run on the map database.
  auto dlg = ExportDialog(w);
  // The bulk run sits in its own block so it ends before TableJev is closed. Only ID, NAZEV and
  // TYP are filled; the export fills the two system columns.
  if (!dlg->OpenJevTable(true)) std::abort();
  {
    db::TBulkRun bulk(dlg->TableJev.ConnectionString());
    for (int i = 0; i < count; ++i) {
      dlg->TableJev.Append();
      dlg->TableJev.FieldByName("ID").SetAsInteger(i + 1);
      dlg->TableJev.FieldByName("NAZEV").SetAsString(w.nazev[static_cast<size_t>(i)]);
      dlg->TableJev.FieldByName("TYP").SetAsString(w.typText[static_cast<size_t>(i)]);
      dlg->TableJev.Post();
    }
    bulk.Commit();
  }
  dlg->TableJev.Close();
  return w;
}

TWorkload& PointWork() {
  // The workload is built on the first call, which is the untimed prepare step of the first
  // registered benchmark that uses it.
  static TWorkload w = MakeWorkload("points", "ObceB", 301, 'B', SHPT_POINT, kPoints);
  return w;
}
TWorkload& LineWork() {
  static TWorkload w = MakeWorkload("polylines", "SilniceL", 201, 'L', SHPT_ARC, kLines);
  return w;
}

// --- the two sides --------------------------------------------------------

void ExportPaz(const TWorkload& w) {
  auto dlg = ExportDialog(w);
  dlg->ReplaceAnswer = mrYesToAll;  // overwrite the files of the last run
  dlg->Btn.SetEnabled(true);
  dlg->ExportJev(false, w.selection.get(), Workspace().target);
  // A .shx file is a 100-byte header plus 8 bytes per record. Example: 200,000 lines give
  // 1,600,100 bytes. Any other size, or a count other than the selection's, aborts the run.
  if (dlg->Count != static_cast<int>(w.selection->items.size()) ||
      fs::file_size(Workspace().target + w.jev + ".shx") != 100 + 8 * w.selection->items.size())
    std::abort();
}

void ExportShapelib(const TWorkload& w) {
  // The "_shapelib" suffix keeps the peer's files apart from the export's in the same directory.
  const std::string base = Workspace().target + w.jev + "_shapelib";
  SHPHandle shp = SHPCreate(base.c_str(), w.shpType);
  DBFHandle dbf = DBFCreateEx(base.c_str(), "LDID/200");
  DBFAddField(dbf, "ID", FTInteger, 10, 0);
  DBFAddField(dbf, "NAZEV", FTString, 40, 0);
  DBFAddField(dbf, "TYP", FTString, 10, 0);
  DBFAddField(dbf, "ENTITA_ID", FTString, 12, 0);
  DBFAddField(dbf, "SHAPE_LENG", FTDouble, 15, 4);
  std::vector<double> xs, ys;
  // One ENTITA_ID value per geometry type goes into every row.
  const std::string entita = w.typ == 'B' ? "1021" : "5122";
  for (size_t r = 0; r < w.selection->items.size(); ++r) {
    Obj* obj = w.selection->items[r].get();
    xs.clear();
    ys.clear();
    // The geometry is read through the same host calls the export makes: the first element, then
    // each point's X and Y.
    ComPtr<Elements> elements;
    HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
    ComPtr<Element> element;
    HostCheck(elements->Item(0, element.out()), "Elements.Item");
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    int32_t n = 0;
    HostCheck(points->Count(&n), "Points.Count");
    for (int32_t i = 0; i < n; ++i) {
      double x, y;
      HostCheck(points->GetX(i, &x), "Points.GetX");
      HostCheck(points->GetY(i, &y), "Points.GetY");
      xs.push_back(x);
      ys.push_back(y);
    }
    // With no z array the shapes are two-dimensional. The index -1 makes SHPWriteObject append.
    SHPObject* shape = SHPCreateSimpleObject(w.shpType, n, xs.data(), ys.data(), nullptr);
    SHPWriteObject(shp, -1, shape);
    SHPDestroyObject(shape);
    const int row = static_cast<int>(r);
    DBFWriteIntegerAttribute(dbf, row, 0, row + 1);
    DBFWriteStringAttribute(dbf, row, 1, w.nazev[r].c_str());
    DBFWriteStringAttribute(dbf, row, 2, w.typText[r].c_str());
    DBFWriteStringAttribute(dbf, row, 3, entita.c_str());
    DBFWriteDoubleAttribute(dbf, row, 4, w.length[r]);
  }
  SHPClose(shp);
  DBFClose(dbf);
}

// --- timing -----------------------------------------------------------------

struct TTimes {
  // The huge start value lets the first timed run replace both fields through std::min.
  double cpu = 1e300;
  double wall = 1e300;
};
std::map<std::string, TTimes>& Times() {
  static std::map<std::string, TTimes> t;
  return t;
}
std::map<std::string, long>& PeakGrowthKb() {
  static std::map<std::string, long> g;
  return g;
}

// Only this thread's processor time is counted, because run() executes on the benchmark thread.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is in kilobytes. It is a peak that never falls, so growth shows only where
  // run() pushes it higher.
  return u.ru_maxrss;
}

// Registers a benchmark timed by hand: prepare() (making the workload) is
// neither timed nor counted in the growth of the peak memory; run() is.
template <class Prepare, class Run>
void Register(const std::string& key, Prepare prepare, Run run) {
  benchmark::RegisterBenchmark(key.c_str(),
                               [key, prepare, run](benchmark::State& state) {
                                 prepare();
                                 // The peak is read after prepare() but before the untimed run, so
                                 // the warm-up's growth counts too.
                                 const long peak0 = PeakRssKb();
                                 run();  // untimed: files in the page cache
                                 TTimes best;
                                 for (auto _ : state) {
                                   const double c0 = ThreadCpuSeconds();
                                   const auto t0 = std::chrono::steady_clock::now();
                                   run();
                                   const double wall = std::chrono::duration<double>(
                                                           std::chrono::steady_clock::now() - t0)
                                                           .count();
                                   // With UseManualTime the reported time is the wall time of
                                   // run() alone.
                                   state.SetIterationTime(wall);
                                   // The CPU and wall minimums are kept separately and may come
                                   // from different runs.
                                   best.cpu = std::min(best.cpu, ThreadCpuSeconds() - c0);
                                   best.wall = std::min(best.wall, wall);
                                 }
                                 Times()[key] = best;
                                 PeakGrowthKb()[key] = PeakRssKb() - peak0;
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kRuns);
}

void PrintRatios() {
  std::printf("\nExport end to end through the dialog against shapelib from memory "
              "(lower is better; fastest of %d runs):\n", kRuns);
  std::printf("%-12s %12s %12s %18s %18s\n", "", "CPU ratio", "wall ratio", "peak growth paz",
              "peak growth peer");
  // Peak growth: how far the process's peak memory rose during the runs
  // beyond what the workload (objects, selection, table) had taken already.
  std::vector<std::string> missed;
  int judged = 0;
  for (const char* w : {"polylines", "points"}) {
    const std::string paz = std::string("export/") + w + "/paz";
    const std::string peer = std::string("export/") + w + "/shapelib";
    auto& t = Times();
    if (!t.count(paz) || !t.count(peer)) continue;
    // Example: 3.0 s against 2.0 s is 1.50x, within the 2x target.
    const double cpu = t[paz].cpu / t[peer].cpu;
    std::printf("%-12s %11.2fx %11.2fx %15ld KB %15ld KB\n", w, cpu, t[paz].wall / t[peer].wall,
                PeakGrowthKb()[paz], PeakGrowthKb()[peer]);
    if (cpu > 2.0) missed.push_back(Format("%s (%.2fx)", w, cpu));
    ++judged;
  }
  // When a workload was filtered out, no verdict is printed.
  if (judged < 2) {
    std::printf("Target: not judged (only %d of the 2 workloads ran)\n", judged);
    return;
  }
  std::printf("Target on CPU time (at most 2x shapelib): %s\n", missed.empty() ? "met" : "NOT met");
  for (const std::string& m : missed) std::printf("  not met: %s\n", m.c_str());
}

}  // namespace
}  // namespace paz

int main(int argc, char** argv) {
  using namespace paz;
  benchmark::Initialize(&argc, argv);
  std::printf("Host objects: the reference host (refhost); tables in a map database.\n");
  MakeWorkspace();
  std::printf("Workloads: %d %d-vertex polylines and %d points, each with its row (made when "
              "first needed).\n", kLines, kLineVertices, kPoints);
  // Polylines are registered first. work is LineWork or PointWork, and prepare only calls it so
  // the workload is built untimed.
  for (auto [name, work] : {std::pair{"polylines", &LineWork}, std::pair{"points", &PointWork}}) {
    Register(
        std::string("export/") + name + "/paz", [work] { work(); }, [work] { ExportPaz(work()); });
    Register(
        std::string("export/") + name + "/shapelib", [work] { work(); },
        [work] { ExportShapelib(work()); });
  }
  // No reporter is passed; the registered benchmarks fill Times and PeakGrowthKb themselves.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  Workspace().view = nullptr;
  std::error_code ec;
  // remove_all takes an error_code so a failed cleanup does not throw.
  fs::remove_all(BenchDir(), ec);
  return 0;
}
