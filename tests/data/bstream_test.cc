/*
 * Tests TBufStream, which keeps one window of kBufferSize bytes in memory over a file object and
 * writes it back when the position leaves the window, on SetSize, Close and destruction. Most
 * tests use TMemFile, which keeps the bytes in a std::string, counts its write calls and can be
 * given a capacity so that writes come up short. The random test checks every operation against a
 * plain string model. The others pin down write-back timing, size reporting with an unwritten
 * window, truncation, disk-full errors and open modes on real files.
 */
#include "data/BStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/Errors.h"

namespace paz {
namespace {

// The window size, used so that request sizes fall below, at and above one window.
constexpr size_t kWin = TBufStream::kBufferSize;

// Deterministic bytes that differ by seed and position, so a misplaced byte shows; for example
// seed 3 gives 21 at i=0 and 152 at i=1.
std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

// Random reads, writes, seeks and size changes checked against a plain byte
// vector: the stream must always show what a direct file would.
TEST(BufStream, MatchesPlainFileUnderRandomOperations) {
  // 12 seeds with 400 operations each; the model is updated by hand exactly as a direct file would
  // change.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::string disk;
    std::string model;
    {
      TBufStream s(std::make_unique<TMemFile>(&disk), "mem");
      for (int step = 0; step < 400; ++step) {
        // op 0..3 writes and 4..7 reads (40% each), 8 changes the size and 9 seeks to the end.
        int op = static_cast<int>(rng() % 10);
        // Sizes below, at and above the window, at positions near the end.
        size_t n = rng() % 4 == 0 ? rng() % (2 * kWin + 100) : rng() % 300;
        // Positions reach up to 1999 bytes past the end, so there are writes that leave a gap and
        // reads that find nothing.
        uint64_t at = model.empty() ? 0 : rng() % (model.size() + 2000);
        if (op < 4) {
          s.Seek(static_cast<int64_t>(at), TSeekOrigin::Begin);
          std::string data = Pattern(n, seed * 1000 + static_cast<uint32_t>(step));
          s.Write(data.data(), data.size());
          // A write past the end leaves a zero-filled gap, and the stream must read those zeros
          // back the same way.
          if (model.size() < at + n) model.resize(at + n, '\0');
          model.replace(at, n, data);
          ASSERT_EQ(s.Position(), static_cast<int64_t>(at + n));
        } else if (op < 8) {
          s.Seek(static_cast<int64_t>(at), TSeekOrigin::Begin);
          std::string got(n, '\x55');
          size_t r = s.Read(got.data(), n);
          // Expected count: 0 at or past the end, otherwise n cut to the bytes that remain.
          size_t expect = at >= model.size() ? 0 : std::min<size_t>(n, model.size() - at);
          ASSERT_EQ(r, expect) << "read " << n << " at " << at;
          if (r > 0) {
            ASSERT_EQ(got.substr(0, r), model.substr(at, r)) << "read " << n << " at " << at;
          }
        } else if (op == 8) {
          // The new size may be smaller or up to kWin-1 bytes larger than now, so both truncation
          // and zero-filled growth are covered.
          uint64_t size = rng() % (model.size() + kWin);
          s.SetSize(static_cast<int64_t>(size));
          model.resize(size, '\0');
        } else {
          ASSERT_EQ(s.Seek(0, TSeekOrigin::End), static_cast<int64_t>(model.size()));
        }
        // Size must count bytes still held in an unwritten window after every operation.
        ASSERT_EQ(s.Size(), static_cast<int64_t>(model.size()));
      }
    }
    // Leaving the scope destroyed the stream, whose final write-back must make the file equal the
    // model.
    EXPECT_EQ(disk, model);
  }
}

// The file sees one write per window, not one per small request.
TEST(BufStream, SmallWritesReachTheFileAsWholeWindows) {
  std::string disk;
  auto file = std::make_unique<TMemFile>(&disk);
  // The raw pointer is kept before ownership moves into the stream and is used only while the
  // stream lives.
  TMemFile* raw = file.get();
  {
    TBufStream s(std::move(file), "mem");
    std::string rec = Pattern(12, 3);
    for (size_t i = 0; i < 3 * kWin / 12; ++i) s.Write(rec.data(), rec.size());
    EXPECT_EQ(raw->writeCalls, 2);  // the third window is still in memory
  }
  EXPECT_EQ(disk.size(), 3 * kWin);
}

// 40 bytes on disk plus 10 in the window give a size of 50, so Seek(-4, End) returns 46 and the
// read is served from the window.
TEST(BufStream, SeekFromEndCountsUnwrittenWindow) {
  std::string disk = Pattern(40, 1);
  TBufStream s(std::make_unique<TMemFile>(&disk), "mem");
  s.Seek(0, TSeekOrigin::End);
  s.Write("0123456789", 10);
  EXPECT_EQ(disk.size(), 40u);  // still in the window
  EXPECT_EQ(s.Seek(-4, TSeekOrigin::End), 46);
  char tail[4];
  s.ReadBuffer(tail, 4);
  EXPECT_EQ(std::string(tail, 4), "6789");
}

// SetSize(50) writes the 100-byte window back and then truncates. Growing to 60 must add zeros,
// and the later write-back of "x" must not bring back old bytes 50..59.
TEST(BufStream, SetSizeWritesBackThenCutsTheWindow) {
  std::string disk;
  TBufStream s(std::make_unique<TMemFile>(&disk), "mem");
  std::string data = Pattern(100, 2);
  s.Write(data.data(), data.size());
  s.SetSize(50);
  EXPECT_EQ(disk, data.substr(0, 50));
  // Bytes cut off must not come back from the window, neither by reading nor
  // by a later write-back.
  s.Seek(40, TSeekOrigin::Begin);
  char buf[20];
  EXPECT_EQ(s.Read(buf, 20), 10u);
  s.SetSize(60);
  s.Seek(0, TSeekOrigin::Begin);
  s.Write("x", 1);
  s.Close();
  EXPECT_EQ(disk.size(), 60u);
  EXPECT_EQ(disk.substr(50), std::string(10, '\0'));
  EXPECT_EQ(disk.substr(1, 49), data.substr(1, 49));
}

// A write that the file takes only in part becomes EBufStreamError with the disk-full message,
// whether it happens at a window write-back, in a direct large write or at Close.
TEST(BufStream, ShortWriteBackIsDiskFull) {
  struct Case {
    const char* name;
    size_t capacity;
    size_t chunk;  // below the window goes through it, above bypasses it
    size_t total;
  };
  const Case cases[] = {
      {"window write-back", 1000, 28, 2 * kWin},
      {"large direct write", 1000, kWin + 1, kWin + 1},
      {"last window at close", kWin + 10, 28, kWin + 28 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string disk;
    TBufStream s(std::make_unique<TMemFile>(&disk, c.capacity), "mem");
    std::string chunk = Pattern(c.chunk, 5);
    try {
      for (size_t done = 0; done < c.total; done += c.chunk) s.Write(chunk.data(), chunk.size());
      s.Close();
      FAIL() << "no error";
    } catch (const EBufStreamError& e) {
      EXPECT_STREQ(e.what(), "Disk je plný");
    }
    // A short write may store part of the data but never more than the capacity.
    EXPECT_LE(disk.size(), c.capacity);
  }
}

// Destruction writes the window back; a failed write-back is not thrown from the destructor.
TEST(BufStream, DestructorWritesBackAndSwallowsFailure) {
  std::string disk;
  {
    TBufStream s(std::make_unique<TMemFile>(&disk), "mem");
    s.Write("abc", 3);
  }
  EXPECT_EQ(disk, "abc");
  std::string full;
  EXPECT_NO_THROW({
    TBufStream s(std::make_unique<TMemFile>(&full, 1), "mem");
    s.Write("abc", 3);
  });
}

// ReadBuffer throws when fewer bytes are available, while Read returns a short count; a seek
// before the start also throws.
TEST(BufStream, ReadBufferPastEndRaises) {
  std::string disk = "abcd";
  TBufStream s(std::make_unique<TMemFile>(&disk), "mem");
  char buf[8];
  EXPECT_THROW(s.ReadBuffer(buf, 8), EBufStreamError);
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::Begin), EBufStreamError);
}

// Each test gets a directory named after the process id and the test, removed whole in TearDown.
class BufStreamDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("paz_bstream_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// kFmCreate truncates an existing longer file; open modes then read, append and read-write it. A
// missing file, a missing directory and a directory path all throw.
TEST_F(BufStreamDisk, CreateReplacesAndOpenNeedsAnExistingFile) {
  std::string p = Path("a.bin");
  { std::ofstream(p) << "old contents that are longer"; }
  {
    TBufStream s(p, kFmCreate);
    s.Write("new", 3);
  }
  {
    TBufStream s(p, kFmOpenRead | kFmShareDenyWrite);
    EXPECT_EQ(s.Size(), 3);
    char buf[3];
    s.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "new");
  }
  {
    TBufStream s(p, kFmOpenWrite);
    s.Seek(0, TSeekOrigin::End);
    s.Write("er", 2);
  }
  {
    TBufStream s(p, kFmOpenReadWrite);
    char buf[5];
    s.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "newer");
  }
  try {
    TBufStream s(Path("missing.bin"), kFmOpenRead);
    FAIL();
  } catch (const EBufStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("missing.bin"));
  }
  EXPECT_THROW(TBufStream(Path("no/such/dir.bin"), kFmCreate), EBufStreamError);
  EXPECT_THROW(TBufStream(dir_.string(), kFmOpenRead), EBufStreamError);
}

// The write succeeds into the window, and the read-only open fails only when Close writes it back.
TEST_F(BufStreamDisk, WriteToReadOnlyStreamFailsAtWriteBack) {
  std::string p = Path("ro.bin");
  { std::ofstream(p) << "data"; }
  TBufStream s(p, kFmOpenRead);
  s.Write("x", 1);
  EXPECT_THROW(s.Close(), EBufStreamError);
}

}  // namespace
}  // namespace paz
