// Appending and reading 1,000,000 rows of four columns (integer, Czech text,
// number with 4 decimals, date) here and with shapelib's DBF API, and
// 100,000 random locates by ID. After the run the ratios ours/peer are
// printed; both sides run in the same process on the same disk.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/Codepage.h"
#include "db/dbase/DbfFile.h"

namespace {

using namespace paz::db;

// Every writer and reader loops over kRows, and the locate benchmark divides its heap growth by
// it, so changing it rescales every printed figure.
constexpr int kRows = 1000000;
constexpr int kLocates = 100000;

// There are twelve words, and Name picks two of them with i % 12 and (i / 12) % 12. The word pair
// therefore repeats every 144 rows, and the appended number keeps each name distinct.
const char* const kWords[] = {"Příliš", "žluťoučký", "kůň",     "úpěl", "ďábelské", "ódy",
                              "Říční",  "tok",       "Zámecký", "park", "Čistá",    "Šumava"};

std::string Dir() {
  // The directory is made once, on the first call, and every later call returns the same path;
  // main removes it at the end. mkdtemp rewrites the XXXXXX in place, so it needs the writable
  // buffer from data(), and any failure aborts the run.
  static std::string dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "pazbench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return dir;
}

// Row i, the same on both sides.
std::string Name(int i) {
  // Example: i = 13 gives i % 12 = 1 and (i / 12) % 12 = 1, so the name is "žluťoučký žluťoučký
  // 13".
  return std::string(kWords[i % 12]) + " " + kWords[(i / 12) % 12] + " " + std::to_string(i);
}
// Example: i = 100001 gives 1 * 1.2345 + 0.0001 * 6 = 1.2351. The values never need more than the
// four decimals of PLOCHA.
double Area(int i) { return (i % 100000) * 1.2345 + 0.0001 * (i % 7); }
// The year runs 2000 to 2024, the month 1 to 12 and the day 1 to 28, so every date is valid in any
// month. Example: i = 30 gives 2005-07-03.
TDateTime Day(int i) { return {2000 + i % 25, 1 + i % 12, 1 + i % 28}; }
// This is the same date as Day, written as eight digits YYYYMMDD (i = 30 gives "20050703") for the
// peer's date column.
std::string DayText(int i) {
  char buf[16];
  TDateTime d = Day(i);
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

// The column order and widths match the DBFAddField calls in WritePeer, so both files carry the
// same layout.
std::vector<TDbfField> Fields() {
  return {TDbfField::Numeric("ID", 10), TDbfField::Char("NAZEV", 40),
          TDbfField::Numeric("PLOCHA", 16, 4), TDbfField::Date("DATUM")};
}

std::string OursPath() { return Dir() + "/ours.dbf"; }
std::string PeerPath() { return Dir() + "/peer.dbf"; }

void WriteOurs() {
  auto t = TDbfFile::Create(OursPath(), Fields());
  // The row vector is reused: each pass overwrites all four slots before Append, so no value
  // carries over from the previous row.
  std::vector<TValue> row(4);
  for (int i = 0; i < kRows; ++i) {
    // IDs run from 1 to kRows, so ID v is record v - 1. BM_Locate100kOurs checks exactly that.
    row[0] = int64_t(i + 1);
    row[1] = Name(i);
    row[2] = Area(i);
    row[3] = Day(i);
    t->Append(row);
  }
  t->Close();
}

// The peer gets its text already in code page 1250 and its dates as text:
// it does less work per row than we do.
std::vector<std::string> PeerNames() {
  std::vector<std::string> names(kRows);
  // The conversion runs before the peer's timed loop, so the peer writes bytes that are already
  // encoded.
  for (int i = 0; i < kRows; ++i) names[size_t(i)] = paz::Utf8ToCp1250(Name(i));
  return names;
}

void WritePeer(const std::vector<std::string>& names) {
  // The names passed to shapelib are already in code page 1250, converted by PeerNames.
  DBFHandle h = DBFCreateEx(PeerPath().c_str(), "LDID/200");
  DBFAddField(h, "ID", FTInteger, 10, 0);
  DBFAddField(h, "NAZEV", FTString, 40, 0);
  DBFAddField(h, "PLOCHA", FTDouble, 16, 4);
  // The date column is added by its dBase type letter with width 8, matching the YYYYMMDD text
  // written into field 3.
  DBFAddNativeFieldType(h, "DATUM", 'D', 8, 0);
  for (int i = 0; i < kRows; ++i) {
    // shapelib numbers records from 0, while the ID stored in them starts at 1, as on our side.
    DBFWriteIntegerAttribute(h, i, 0, i + 1);
    DBFWriteStringAttribute(h, i, 1, names[size_t(i)].c_str());
    DBFWriteDoubleAttribute(h, i, 2, Area(i));
    DBFWriteStringAttribute(h, i, 3, DayText(i).c_str());
  }
  DBFClose(h);
}

void BM_AppendOurs(benchmark::State& state) {
  // Each iteration writes the whole table again at the same path, so three iterations append
  // 3,000,000 rows.
  for (auto _ : state) WriteOurs();
}

void BM_AppendShapelib(benchmark::State& state) {
  std::vector<std::string> names = PeerNames();
  for (auto _ : state) WritePeer(names);
}

void BM_ReadOurs(benchmark::State& state) {
  // The file is written untimed before the loop, so this benchmark also works when run alone under
  // a filter.
  WriteOurs();
  int64_t sum = 0;
  for (auto _ : state) {
    auto t = TDbfFile::Open(OursPath(), TDbfAccess::ReadOnly);
    std::vector<TValue> row;
    for (uint32_t r = 0; r < t->RecordCount(); ++r) {
      if (t->IsDeleted(r)) continue;
      t->ReadRecord(r, row);
      // The sum uses all four columns so none of the reads can be dropped. std::get throws if a
      // column comes back as another alternative.
      sum += std::get<int64_t>(row[0]) + int64_t(std::get<std::string>(row[1]).size()) +
             int64_t(std::get<double>(row[2])) + std::get<TDateTime>(row[3]).day;
    }
  }
  benchmark::DoNotOptimize(sum);
}

void BM_ReadShapelib(benchmark::State& state) {
  WritePeer(PeerNames());
  int64_t sum = 0;
  for (auto _ : state) {
    DBFHandle h = DBFOpen(PeerPath().c_str(), "rb");
    int n = DBFGetRecordCount(h);
    for (int r = 0; r < n; ++r) {
      if (DBFIsRecordDeleted(h, r)) continue;
      sum += DBFReadIntegerAttribute(h, r, 0);
      sum += int64_t(std::string(DBFReadStringAttribute(h, r, 1)).size());
      sum += int64_t(DBFReadDoubleAttribute(h, r, 2));
      // The peer's date stays text, so its length is added where our side adds the day number.
      sum += std::string(DBFReadStringAttribute(h, r, 3)).size();
    }
    DBFClose(h);
  }
  benchmark::DoNotOptimize(sum);
}

// Heap bytes in use (small blocks and mapped ones).
long HeapBytes() {
  // uordblks counts bytes allocated from the arena and hblkhd counts bytes in mmapped blocks.
  struct mallinfo2 m = ::mallinfo2();
  return long(m.uordblks + m.hblkhd);
}

// Opening the table and building the in-memory index are part of the time.
// The memory the open table holds is reported per row.
void BM_Locate100kOurs(benchmark::State& state) {
  WriteOurs();
  std::mt19937 rng(7);
  std::vector<int64_t> ids(kLocates);
  // The fixed seed 7 gives the same IDs on every run. rng() % kRows falls in 0..kRows-1, and
  // adding 1 moves it into the ID range 1..kRows.
  for (auto& id : ids) id = int64_t(rng() % kRows) + 1;
  long grown = 0;
  for (auto _ : state) {
    // The reading is taken before Open and again while t is still alive, so the growth covers the
    // open table and its index.
    long before = HeapBytes();
    auto t = TDbfFile::Open(OursPath(), TDbfAccess::ReadOnly);
    int id = t->FieldIndex("ID");
    uint64_t found = 0;
    for (int64_t v : ids) {
      std::optional<uint32_t> r = t->Locate(id, TValue(v));
      if (!r || *r != uint32_t(v - 1)) std::abort();
      found += *r;
    }
    benchmark::DoNotOptimize(found);
    // The largest growth of the three iterations is kept.
    grown = std::max(grown, HeapBytes() - before);
  }
  // Example: 48,000,000 bytes grown over 1,000,000 rows gives 48 bytes per row.
  state.counters["bytes_per_row"] = double(grown) / kRows;
}

BENCHMARK(BM_AppendOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendShapelib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadShapelib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Locate100kOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each benchmark's real time per iteration for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The key is the full name, including the "/iterations:3" suffix that main looks up. The
      // time is per iteration, in milliseconds because of Unit(kMillisecond).
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      auto c = run.counters.find("bytes_per_row");
      // Only the locate benchmark sets this counter.
      if (c != run.counters.end()) bytesPerRow = c->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  double bytesPerRow = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* peer) {
    auto a = reporter.times.find(ours), b = reporter.times.find(peer);
    // The ratio is skipped when either benchmark was filtered out, or when the peer time is not
    // positive, which would divide by zero.
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    // Example: 400 ms against 1000 ms prints 0.400.
    std::printf("%-18s ours/shapelib = %.3f (target <= 0.5)\n", ours, a->second / b->second);
  };
  std::printf("\nRatios, %d rows:\n", kRows);
  ratio("BM_AppendOurs/iterations:3", "BM_AppendShapelib/iterations:3");
  ratio("BM_ReadOurs/iterations:3", "BM_ReadShapelib/iterations:3");
  auto loc = reporter.times.find("BM_Locate100kOurs/iterations:3");
  if (loc != reporter.times.end())
    std::printf(
        "%d locates by ID in %d rows (open and index build included): %.0f ms (target < 1000 ms), "
        "%.1f heap bytes per row\n",
        kLocates, kRows, loc->second, reporter.bytesPerRow);
  // This removes the temporary directory and both tables in it.
  std::filesystem::remove_all(Dir());
  benchmark::Shutdown();
  return 0;
}
