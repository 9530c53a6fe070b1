// Parsing a registry store of 5,000 to 40,000 keys (about 1 MB at 20,000),
// against a peer that only splits the same text into lines and files each
// section header in a hash map: the least any parser of the store must do.
// After the table the ratios ours/peer are printed for each size; they stay
// flat when parsing is linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/RegStore.h"

namespace {

std::string Store(int keys) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int k = 0; k < keys; ++k) {
    text += "[HKEY_CURRENT_USER\\Software\\VELMO\\ZANDOR\\7.0\\Aliases\\Klíč " +
            std::to_string(k) + "]\n";
    text += "\"Cesta\"=\"/data/PAZ/Jevy/" + std::to_string(k) + "/\"\n";
    text += "\"Druh\"=\"dBase\"\n\n";
  }
  return text;
}

std::map<std::pair<std::string, int>, double>& Times() {
  static std::map<std::pair<std::string, int>, double> times;
  return times;
}

void BM_Parse(benchmark::State& state) {
  const std::string text = Store(int(state.range(0)));
  for (auto _ : state) {
    auto hive = paz::regstore::THiveData::Parse(text);
    benchmark::DoNotOptimize(hive.keys.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Peer(benchmark::State& state) {
  const std::string text = Store(int(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::string_view, size_t> sections;
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + start, end - start);
      if (!line.empty() && line.front() == '[') sections.emplace(line, lines);
      ++lines;
      start = end + 1;
    }
    benchmark::DoNotOptimize(sections.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_Parse)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Collects the time per iteration of every run for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const size_t slash = name.find('/');
      Times()[{name.substr(0, slash), std::stoi(name.substr(slash + 1))}] =
          run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int keys : {5000, 20000, 40000}) {
    const double ours = Times()[{"BM_Parse", keys}], peer = Times()[{"BM_Peer", keys}];
    if (peer > 0) std::printf("%6d keys: parse/peer = %.1f\n", keys, ours / peer);
  }
  benchmark::Shutdown();
  return 0;
}
