// Stand-alone driver for the fuzz target where libFuzzer is not available (a
// g++ build): replays built-in seeds and any files named on the command
// line, then feeds random mutations of them for a bounded time.
//   shp_fuzz [-max_total_time=SECONDS] [-seed=N] [FILE...]
// A failing input is written to ./crash-input before the target aborts.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "MiniHost.h"
#include "phenomena/ShpGeometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern uint64_t shpFuzzInputsWithObjects;

namespace {

using paz::mini::TObjData;
using paz::mini::TVertex;

std::string current;  // the input being run, saved if the target dies

// Runs in the abort signal: only async-signal-safe calls.
void SaveCurrent(int) {
  int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, current.data(), current.size());
    (void)ignored;
    ::close(fd);
  }
}

void RunOne(const std::string& input) {
  current = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Valid files written by the module, each as the flag byte, the .shx and the .shp.
std::vector<std::string> BuiltInSeeds() {
  using namespace paz;
  mini::Register();
  const std::vector<std::vector<TObjData>> sets = {
      {{'B', {{"", {{1.5, 2.5, 0}}}}}, {'B', {{"", {{-3, 4, 0}}}}}},
      {{'L', {{"", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}}, {"", {{5, 5, 0}, {6, 7, 0}}}}}},
      {{'A',
        {{"P", {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}},
         {"L", {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}, {2, 2, 0}}}}},
       {'A', {{"P", {{20, 0, 0}, {30, 10, 0}, {20, 10, 0}, {20, 0, 0}}}}}},
  };
  std::vector<std::string> seeds;
  for (const auto& set : sets) {
    std::string shp, shx;
    {
      TShpWriter w(std::make_unique<TBufStream>(std::make_unique<TMemFile>(&shp), "s.shp"),
                   std::make_unique<TBufStream>(std::make_unique<TMemFile>(&shx), "s.shx"), 0,
                   false);
      for (const auto& o : set) w.WriteObject(mini::MakeObj(o).get(), o.kind);
      ComPtr<IMap> map(MakeCom<mini::TMiniMap>(0, 0, 0, 1, 1).get());
      w.Finish(nullptr, map.get());
    }
    for (uint8_t flags : {0, 4, 1, 4 | 2, 8}) {
      std::string s(1, static_cast<char>(flags));
      if (flags & 4) {
        s += static_cast<char>(shx.size() & 0xFF);
        s += static_cast<char>(shx.size() >> 8);
        s += shx;
      }
      seeds.push_back(s + shp);
    }
  }
  // A Z polygon and a Z point made by hand (the writer writes no heights).
  auto le = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto be = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto d = [&](std::string& s, double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    le(s, static_cast<uint32_t>(b));
    le(s, static_cast<uint32_t>(b >> 32));
  };
  std::string z(100, '\0');
  be(z, 1), be(z, 18), le(z, 11), d(z, 1), d(z, 2), d(z, 3.25), d(z, 0);
  be(z, 2), be(z, 22 + 2 + 32 + 8 + 16), le(z, 15);
  for (int i = 0; i < 4; ++i) d(z, 0);
  le(z, 1), le(z, 4), le(z, 0);
  for (double v : {0.0, 0.0, 4.0, 0.0, 4.0, 4.0, 0.0, 0.0}) d(z, v);
  for (double v : {1.0, 4.0, 1.0, 2.0, 3.0, 4.0}) d(z, v);
  z[3] = 0x0A, z[2] = 0x27;
  z[24] = static_cast<char>(z.size() / 2 >> 24), z[25] = static_cast<char>(z.size() / 2 >> 16);
  z[26] = static_cast<char>(z.size() / 2 >> 8), z[27] = static_cast<char>(z.size() / 2);
  seeds.push_back(std::string(1, '\0') + z);
  return seeds;
}

class TMutator {
 public:
  explicit TMutator(uint64_t seed) : rng_(seed) {}

  std::string Mutate(std::string s) {
    const int rounds = 1 + static_cast<int>(rng_() % 2);
    for (int r = 0; r < rounds; ++r) MutateOnce(s);
    return s;
  }

 private:
  size_t Pos(const std::string& s) { return s.empty() ? 0 : rng_() % s.size(); }

  void MutateOnce(std::string& s) {
    static const uint32_t interesting[] = {
        0,      1,      2,       3,          4,          10,         0x7F,       0x80, 0xFF, 0x100,
        0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 50,   9994, 1000};
    switch (rng_() % 9) {
      case 0:  // flip a bit
        if (!s.empty()) s[Pos(s)] ^= static_cast<char>(1 << (rng_() % 8));
        break;
      case 1:  // a random byte
        if (!s.empty()) s[Pos(s)] = static_cast<char>(rng_());
        break;
      case 2:  // a 32-bit field, big or little endian, often at a word boundary
      case 3: {
        if (s.size() < 4) break;
        size_t at = Pos(s);
        if (rng_() % 2) at &= ~size_t{3};
        at = std::min(at, s.size() - 4);
        uint32_t v = interesting[rng_() % std::size(interesting)];
        if (rng_() % 3 == 0) v += static_cast<uint32_t>(rng_() % 9) - 4;
        for (int i = 0; i < 4; ++i) {
          int shift = (rng_() % 2) ? 8 * i : 8 * (3 - i);
          s[at + static_cast<size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
        }
        break;
      }
      case 4:  // cut the end
        if (!s.empty()) s.resize(Pos(s));
        break;
      case 5:  // remove a run
        if (!s.empty()) {
          size_t at = Pos(s);
          s.erase(at, 1 + rng_() % 16);
        }
        break;
      case 6: {  // insert bytes
        size_t at = Pos(s);
        s.insert(at, 1 + rng_() % 16, static_cast<char>(rng_()));
        break;
      }
      case 7: {  // duplicate a run elsewhere
        if (s.size() < 2) break;
        size_t from = Pos(s);
        size_t n = std::min<size_t>(1 + rng_() % 64, s.size() - from);
        std::string run = s.substr(from, n);
        s.insert(Pos(s), run);
        break;
      }
      default:  // a double: NaN, infinity, huge or tiny
        if (s.size() >= 8) {
          static const double values[] = {std::nan(""), INFINITY, -INFINITY, 1e308, -1e308,
                                          5e-324,       0.00005,  1e20,      -0.0};
          double v = values[rng_() % std::size(values)];
          size_t at = std::min(Pos(s), s.size() - 8);
          std::memcpy(&s[at], &v, 8);
        }
        break;
    }
  }

  std::mt19937_64 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  uint64_t seed = std::random_device{}();
  std::vector<std::string> corpus = BuiltInSeeds();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-max_total_time=", 16) == 0) {
      seconds = std::atof(argv[i] + 16);
    } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    } else {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  std::signal(SIGABRT, SaveCurrent);
  for (const auto& input : corpus) RunOne(input);

  TMutator mutator(seed);
  std::mt19937_64 pick(seed ^ 0x9E3779B97F4A7C15ull);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int batch = 0; batch < 256; ++batch, ++runs) {
      std::string input = mutator.Mutate(corpus[pick() % corpus.size()]);
      const uint64_t before = shpFuzzInputsWithObjects;
      RunOne(input);
      // Mutants that still give objects join the pool, so that mutations
      // pile up inside records rather than in front of them.
      if (shpFuzzInputsWithObjects != before && pick() % 8 == 0) {
        if (corpus.size() < 4096)
          corpus.push_back(std::move(input));
        else
          corpus[pick() % corpus.size()] = std::move(input);
      }
    }
  }
  current.clear();
  std::printf("shp_fuzz: %llu runs in %.0f s (%llu read objects), seed %llu, no failure\n",
              static_cast<unsigned long long>(runs), seconds,
              static_cast<unsigned long long>(shpFuzzInputsWithObjects),
              static_cast<unsigned long long>(seed));
  return 0;
}
