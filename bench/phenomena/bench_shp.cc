// Writing and reading shapefile geometry from and into host objects: the
// module's writer and reader against shapelib doing the same work (the same
// host calls, the same records), and against plain large sequential I/O of
// the same bytes. Prints each time as a ratio to its peers from the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MiniHost.h"
#include "TestHost.h"
#include "base/Format.h"
#include "host/Creators.h"
#include "phenomena/ShpGeometry.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 1000000;
constexpr int kLines = 200000;
constexpr int kLineVertices = 10;
constexpr int kRuns = 5;  // timed runs of each benchmark, after one untimed

struct TWorkload {
  const char* name;
  char typ;  // 'B' or 'L'
  int shpType;
  std::vector<ComPtr<Obj>> objects;
};

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("paz_bench_shp_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// count objects of one kind, object i made by make(i).
template <class Make>
TWorkload MakeWorkload(const char* name, char typ, int shpType, int count, Make make) {
  TWorkload w{name, typ, shpType, {}};
  w.objects.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) w.objects.push_back(mini::MakeObj(make(i)));
  return w;
}

TWorkload& PointWork() {
  static TWorkload w = MakeWorkload("points", 'B', SHPT_POINT, kPoints, [](int i) {
    const double x = 3400000.0 + (i % 1000) * 12.3456, y = 5100000.0 + (i / 1000) * 7.25;
    return mini::TObjData{'B', {{"", {{x, y, 0}}}}};
  });
  return w;
}

TWorkload& LineWork() {
  static TWorkload w = MakeWorkload("polylines", 'L', SHPT_ARC, kLines, [](int i) {
    mini::TElementData e;
    for (int k = 0; k < kLineVertices; ++k)
      e.points.push_back({3400000.0 + i * 0.5 + k * 3.25, 5100000.0 + k * k * 0.125, 0});
    return mini::TObjData{'L', {e}};
  });
  return w;
}

// Seconds of the fastest run of each benchmark, for the ratios: the thread's
// CPU time (user and system) and the wall time. The machine is shared and
// its neighbours only ever add time, so the best of several runs is the
// steadier measure of the code itself; CPU time steadier than wall time.
// Both are printed.
struct TTimes {
  double cpu = 0;
  double wall = 0;
};
std::map<std::string, TTimes>& Times() {
  static std::map<std::string, TTimes> t;
  return t;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Registers a benchmark timed by hand: run() is measured, after() (releasing
// what run() made) is not.
template <class Run, class After>
void Register(const std::string& key, Run run, After after) {
  benchmark::RegisterBenchmark(
      key.c_str(),
      [key, run, after](benchmark::State& state) {
        // One untimed round first: every peer is measured in its steady
        // state, with files in the page cache and the memory of earlier
        // rounds already mapped, whichever benchmark happens to run first.
        run();
        after();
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

std::string Base(const TWorkload& w, const char* who) {
  return (BenchDir() / (std::string(w.name) + "_" + who)).string();
}

// --- writing -------------------------------------------------------------

void WritePaz(const TWorkload& w) {
  const std::string base = Base(w, "paz");
  auto writer = TShpWriter::Open(base + ".shp", base + ".shx", 0, false);
  for (const auto& obj : w.objects) writer->WriteObject(obj.get(), w.typ);
  ComPtr<IMap> map(MakeCom<mini::TMiniMap>(0, 0, 0, 1, 1).get());
  writer->Finish(nullptr, map.get());
}

// The same host calls as the module's writer, then shapelib's record writer.
void WriteShapelib(const TWorkload& w) {
  const std::string base = Base(w, "shapelib");
  SHPHandle h = SHPCreate(base.c_str(), w.shpType);
  std::vector<double> xs, ys;
  for (const auto& obj : w.objects) {
    xs.clear();
    ys.clear();
    ComPtr<Elements> elements;
    HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
    ComPtr<Element> element;
    HostCheck(elements->Item(0, element.out()), "Elements.Item");
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    int32_t n = 0;
    HostCheck(points->Count(&n), "Points.Count");
    if (w.typ == 'B') n = 1;
    for (int32_t i = 0; i < n; ++i) {
      double x, y;
      HostCheck(points->GetX(i, &x), "Points.GetX");
      HostCheck(points->GetY(i, &y), "Points.GetY");
      xs.push_back(x);
      ys.push_back(y);
    }
    SHPObject* shape = SHPCreateSimpleObject(w.shpType, n, xs.data(), ys.data(), nullptr);
    SHPWriteObject(h, -1, shape);
    SHPDestroyObject(shape);
  }
  SHPClose(h);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr size_t kChunk = 1 << 20;

void WritePlain(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    size_t n = std::min(kChunk, bytes.size() - at);
    if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) std::abort();
  }
  ::close(fd);
}

size_t ReadPlain(const std::string& path) {
  static std::vector<char> buffer(kChunk);
  int fd = ::open(path.c_str(), O_RDONLY);
  size_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), kChunk)) > 0)
    total += static_cast<size_t>(n) + static_cast<uint8_t>(buffer[0]);
  ::close(fd);
  return total;
}

// --- reading -------------------------------------------------------------

std::vector<ComPtr<Obj>>& Sink() {
  static std::vector<ComPtr<Obj>> objects;
  return objects;
}

void ReadPaz(const TWorkload& w) {
  const std::string base = Base(w, "paz");
  TBufStream shp(base + ".shp", kFmOpenRead);
  TBufStream shx(base + ".shx", kFmOpenRead);
  TShpReader reader(shp, &shx, 0);
  reader.ReadHeaders();
  TShpRecord rec;
  auto& sink = Sink();
  while (reader.Next(rec)) sink.push_back(reader.ReadObject(rec));
}

// Adds the vertices of one part the way the module's reader does: all at
// once through PointsBulk when the host offers it and the part has more than
// one vertex, otherwise one Points.Add per vertex. xyz holds x, y, z of each.
void AddPart(Points* points, std::vector<double>& xyz) {
  const auto n = static_cast<int32_t>(xyz.size() / 3);
  ComPtr<PointsBulk> bulk;
  if (n > 1) points->QueryInterface(PointsBulk::kIid, reinterpret_cast<void**>(bulk.out()));
  if (bulk) {
    HostCheck(bulk->AddMany(n, xyz.data()), "Points.AddMany");
    return;
  }
  for (int32_t k = 0; k < n; ++k)
    HostCheck(points->Add(xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]), "Points.Add");
}

// The peer of reading into host objects. The issue asks for the same geometry
// records read into host objects, so shapelib reads each record with its
// record reader and the result is made into the same host objects with the
// same calls and the same rounding as the module's reader: both sides end
// with identical objects, and the host's cost is in both times. The
// decode rows below compare the record readers alone, without host objects.
void ReadShapelib(const TWorkload& w) {
  const std::string base = Base(w, "paz");
  SHPHandle h = SHPOpen(base.c_str(), "rb");
  int count = 0;
  SHPGetInfo(h, &count, nullptr, nullptr, nullptr);
  auto& sink = Sink();
  std::vector<double> xyz;
  for (int i = 0; i < count; ++i) {
    SHPObject* shape = SHPReadObject(h, i);
    ComPtr<Obj> obj = w.typ == 'B' ? ComPtr<Obj>::Attach(CoPointObj().detach())
                                   : ComPtr<Obj>::Attach(CoLineObj().detach());
    ComPtr<Elements> elements;
    HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
    for (int part = 0; part < std::max(1, shape->nParts); ++part) {
      int first = shape->nParts ? shape->panPartStart[part] : 0;
      int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
      ComPtr<Element> element;
      HostCheck(elements->Add(element.out()), "Elements.Add");
      ComPtr<Points> points;
      HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
      xyz.clear();
      for (int k = first; k < end; ++k) {
        xyz.push_back(Round4(shape->padfX[k]));
        xyz.push_back(Round4(shape->padfY[k]));
        xyz.push_back(0);
      }
      AddPart(points.get(), xyz);
    }
    SHPDestroyObject(shape);
    sink.push_back(std::move(obj));
  }
  SHPClose(h);
}

// Reading without making host objects: the module's decoding (with the
// conversion and rounding) against shapelib's record reader alone.
void DecodePaz(const TWorkload& w) {
  const std::string base = Base(w, "paz");
  TBufStream shp(base + ".shp", kFmOpenRead);
  TBufStream shx(base + ".shx", kFmOpenRead);
  TShpReader reader(shp, &shx, 0);
  reader.ReadHeaders();
  TShpRecord rec;
  size_t points = 0;
  while (reader.Next(rec)) {
    reader.ReadShape(rec);
    points += reader.LastShape().PointCount();
  }
  if (points == 0) std::abort();
  benchmark::DoNotOptimize(points);
}

void DecodeShapelib(const TWorkload& w) {
  const std::string base = Base(w, "paz");
  SHPHandle h = SHPOpen(base.c_str(), "rb");
  int count = 0;
  SHPGetInfo(h, &count, nullptr, nullptr, nullptr);
  size_t points = 0;
  for (int i = 0; i < count; ++i) {
    SHPObject* shape = SHPReadObject(h, i);
    points += static_cast<size_t>(shape->nVertices);
    SHPDestroyObject(shape);
  }
  SHPClose(h);
  if (points == 0) std::abort();
  benchmark::DoNotOptimize(points);
}

// Only the host side of reading: the same objects made from coordinates
// already in memory. Both readers pay this; it shows how much is left to them.
void MakeHostObjectsOnly(const TWorkload& w) {
  auto& sink = Sink();
  const int n = w.typ == 'B' ? 1 : kLineVertices;
  std::vector<double> xyz;
  for (size_t i = 0; i < w.objects.size(); ++i) {
    ComPtr<Obj> obj = w.typ == 'B' ? ComPtr<Obj>::Attach(CoPointObj().detach())
                                   : ComPtr<Obj>::Attach(CoLineObj().detach());
    ComPtr<Elements> elements;
    HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
    ComPtr<Element> element;
    HostCheck(elements->Add(element.out()), "Elements.Add");
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    xyz.clear();
    for (int k = 0; k < n; ++k) {
      xyz.push_back(static_cast<double>(i));
      xyz.push_back(static_cast<double>(k));
      xyz.push_back(0);
    }
    AddPart(points.get(), xyz);
    sink.push_back(std::move(obj));
  }
}

// A floor under the reference host: per object it still takes two blocks
// from the general heap, the element list and the element's vertices (object
// and element come from its own pools). Here the same blocks are allocated,
// touched and kept like the objects, with nothing else done. A reader that
// hands out one such object per record cannot be faster than this.
std::vector<std::unique_ptr<char[]>>& BlockSink() {
  static std::vector<std::unique_ptr<char[]>> blocks;
  return blocks;
}

void AllocateBlocksOnly(const TWorkload& w) {
  constexpr size_t kListBytes = sizeof(void*), kVertexBytes = 3 * sizeof(double);
  const size_t vertices = w.typ == 'B' ? 1 : kLineVertices;
  auto& sink = BlockSink();
  for (size_t i = 0; i < w.objects.size(); ++i) {
    for (size_t bytes : {kListBytes, kVertexBytes * vertices}) {
      sink.emplace_back(new char[bytes]);
      sink.back()[0] = static_cast<char>(i);  // touched, as a constructor would
    }
  }
}

void RegisterAll() {
  auto nothing = [] {};
  auto release = [] { Sink().clear(); };
  for (TWorkload* w : {&PointWork(), &LineWork()}) {
    const std::string n = w->name;
    Register(
        "write/" + n + "/paz", [w] { WritePaz(*w); }, nothing);
    Register(
        "write/" + n + "/shapelib", [w] { WriteShapelib(*w); }, nothing);
    Register(
        "write/" + n + "/plain",
        [w] {
          // The module's bytes, kept in memory between runs.
          static std::map<const TWorkload*, std::pair<std::string, std::string>> bytes;
          auto& b = bytes[w];
          if (b.first.empty()) {
            const std::string base = Base(*w, "paz");
            b = {Slurp(base + ".shp"), Slurp(base + ".shx")};
          }
          const std::string out = Base(*w, "plain");
          WritePlain(out + ".shp", b.first);
          WritePlain(out + ".shx", b.second);
        },
        nothing);
    Register(
        "read/" + n + "/paz", [w] { ReadPaz(*w); }, release);
    Register(
        "read/" + n + "/shapelib", [w] { ReadShapelib(*w); }, release);
    Register(
        "read/" + n + "/host objects alone", [w] { MakeHostObjectsOnly(*w); }, release);
    Register(
        "read/" + n + "/heap blocks alone", [w] { AllocateBlocksOnly(*w); },
        [] { BlockSink().clear(); });
    Register(
        "decode/" + n + "/paz", [w] { DecodePaz(*w); }, nothing);
    Register(
        "decode/" + n + "/shapelib", [w] { DecodeShapelib(*w); }, nothing);
    Register(
        "read/" + n + "/plain",
        [w] {
          const std::string base = Base(*w, "paz");
          benchmark::DoNotOptimize(ReadPlain(base + ".shp") + ReadPlain(base + ".shx"));
        },
        nothing);
  }
}

void PrintRatios() {
  std::printf("\nThe module's time as a ratio to its peers' in this run (lower is better).\n");
  std::printf(
      "CPU = the benchmark thread's CPU time, wall = elapsed time; each the fastest of %d "
      "runs.\n",
      kRuns);
  std::printf("%-18s %12s %12s %12s %12s %16s\n", "", "shapelib CPU", "shapelib wall", "plain CPU",
              "plain wall", "codec share CPU");
  std::vector<std::string> missed;  // targets not met, with the ratio
  int judged = 0;
  for (const char* op : {"write", "read", "decode"}) {
    for (const char* w : {"points", "polylines"}) {
      const std::string k = std::string(op) + "/" + w + "/";
      auto& t = Times();
      if (!t.count(k + "paz") || !t.count(k + "shapelib")) continue;
      // Decoding alone is compared with reading the same files plainly.
      const std::string plainKey =
          std::string(op) == "decode" ? "read/" + std::string(w) + "/plain" : k + "plain";
      if (!t.count(plainKey)) continue;
      const TTimes paz = t[k + "paz"], peer = t[k + "shapelib"], plain = t[plainKey];
      const double vsShapelib = paz.cpu / peer.cpu;
      const double vsPlain = paz.cpu / plain.cpu;
      // For reading: the part of the time that is not making host objects.
      std::string share = "-";
      if (t.count(k + "host objects alone")) {
        const double host = t[k + "host objects alone"].cpu;
        share = std::to_string(static_cast<int>(100 * (paz.cpu - host) / paz.cpu)) + "% vs " +
                std::to_string(static_cast<int>(100 * (peer.cpu - host) / peer.cpu)) + "%";
      }
      std::printf("%-18s %11.3fx %11.3fx %11.2fx %11.2fx %16s\n",
                  (std::string(op) + " " + w).c_str(), vsShapelib, paz.wall / peer.wall, vsPlain,
                  paz.wall / plain.wall, share.c_str());
      // The targets are for writing and reading with host objects; decoding
      // alone is shown for what the geometry code itself costs.
      if (std::string(op) != "decode") {
        const std::string row = std::string(op) + " " + w;
        if (vsShapelib > 0.5)
          missed.push_back(row + Format(" against shapelib (%.3fx)", vsShapelib));
        if (vsPlain > 10) missed.push_back(row + Format(" against plain I/O (%.2fx)", vsPlain));
        ++judged;
      }
    }
  }
  // The stricter reading of the read target: the module making host objects
  // against shapelib only decoding, its result left in its own records. Shown,
  // not judged: the peer would be spared the host's work the module does.
  for (const char* w : {"points", "polylines"}) {
    auto& t = Times();
    const std::string read = std::string("read/") + w + "/paz";
    const std::string peer = std::string("decode/") + w + "/shapelib";
    const std::string host = std::string("read/") + w + "/host objects alone";
    const std::string heap = std::string("read/") + w + "/heap blocks alone";
    const std::string plain = std::string("read/") + w + "/plain";
    if (!t.count(read) || !t.count(peer) || !t.count(host) || !t.count(heap) || !t.count(plain))
      continue;
    std::printf(
        "read %-9s into host objects: %.3fx shapelib decoding alone; host objects alone %.2fx "
        "plain, heap blocks alone %.2fx plain (CPU)\n",
        w, t[read].cpu / t[peer].cpu, t[host].cpu / t[plain].cpu, t[heap].cpu / t[plain].cpu);
  }
  if (judged < 4) {
    std::printf("Targets: not judged (only %d of the 4 write and read rows ran)\n", judged);
    return;
  }
  std::printf("Targets on CPU time (at most 0.5x shapelib, within 10x plain I/O): %s\n",
              missed.empty() ? "met" : "NOT met");
  for (const std::string& m : missed) std::printf("  not met: %s\n", m.c_str());
}

}  // namespace
}  // namespace paz

int main(int argc, char** argv) {
  using namespace paz;
  bool miniHost = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--mini-host") {
      miniHost = true;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  const char* host = "the minimal test host (testsupport/MiniHost)";
  if (miniHost)
    mini::Register();
  else
    host = testhost::Register();
  benchmark::Initialize(&argc, argv);
  std::printf("Host objects: %s; both the module and shapelib make them with the same calls.\n",
              host);
  std::printf(
      "read/*/shapelib = shapelib's SHPReadObject plus the same host objects as the module "
      "makes (the targets are judged on this);\ndecode/*/shapelib = SHPReadObject alone, "
      "against the module's decoding alone.\n");
  std::printf("Building %d point and %d %d-vertex polyline objects...\n", kPoints, kLines,
              kLineVertices);
  PointWork();
  LineWork();
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::error_code ec;
  fs::remove_all(BenchDir(), ec);
  return 0;
}
