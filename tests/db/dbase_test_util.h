// Helpers shared by the dBase engine tests: a file system that fails on
// demand, a temporary directory removed at the end of the test, whole-file
// read/write and little-endian fields in file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Endian.h"
#include "base/Errors.h"
#include "db/dbase/DbfIo.h"
#include "TestDir.h"

namespace paz::db::test {

// The real file system with a write budget: the write (or rename, removal,
// truncation) that exceeds it fails, either at once or after putting the
// first half of its bytes on disk. A persistent fault fails every later one
// too (a disk that has gone away); a transient one only that one.
class TFaultFileSystem : public TFileSystem {
 public:
  explicit TFaultFileSystem(int writesAllowed, bool tornWrite = false, bool transient = false)
      : left_(writesAllowed), torn_(tornWrite), transient_(transient) {}

  bool Failed() const { return failed_; }

  std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) override {
    return std::make_unique<TFaultFile>(this, Real().Open(path, mode));
  }
  bool Exists(const std::string& path) override { return Real().Exists(path); }
  void Remove(const std::string& path) override {
    Spend(nullptr, 0, nullptr, 0);
    Real().Remove(path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Spend(nullptr, 0, nullptr, 0);
    Real().Rename(from, to);
  }
  std::vector<std::string> List(const std::string& dir) override { return Real().List(dir); }
  std::string ResolveFileCase(const std::string& path) override {
    return Real().ResolveFileCase(path);
  }

 private:
  static TFileSystem& Real() { return TFileSystem::Default(); }

  class TFaultFile : public TFile {
   public:
    TFaultFile(TFaultFileSystem* fs, std::unique_ptr<TFile> file)
        : fs_(fs), file_(std::move(file)) {}
    size_t ReadAt(uint64_t offset, void* data, size_t size) override {
      return file_->ReadAt(offset, data, size);
    }
    void WriteAt(uint64_t offset, const void* data, size_t size) override {
      fs_->Spend(file_.get(), offset, data, size);
      file_->WriteAt(offset, data, size);
    }
    uint64_t Size() override { return file_->Size(); }
    void Truncate(uint64_t size) override {
      fs_->Spend(nullptr, 0, nullptr, 0);
      file_->Truncate(size);
    }
    void Sync() override { file_->Sync(); }

   private:
    TFaultFileSystem* fs_;
    std::unique_ptr<TFile> file_;
  };

  void Spend(TFile* file, uint64_t offset, const void* data, size_t size) {
    if (failed_ && transient_) return;
    if (failed_ || left_-- <= 0) {
      if (!failed_ && torn_ && file && size > 1) file->WriteAt(offset, data, size / 2);
      failed_ = true;
      throw EDatabaseError("Simulovaná chyba zápisu");
    }
  }

  int left_;
  bool torn_;
  bool transient_;
  bool failed_ = false;
};

using TTempDir = ::paz::test::TTestDir;

// Little-endian header fields of file bytes held in a string; the caller
// keeps `at` inside it.
inline uint32_t Le16(const std::string& b, size_t at) {
  return LoadLE16(reinterpret_cast<const uint8_t*>(b.data()) + at);
}
inline uint32_t Le32(const std::string& b, size_t at) {
  return LoadLE32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}
inline void Put16(std::string& b, size_t at, uint32_t v) {
  StoreLE16(reinterpret_cast<uint8_t*>(b.data()) + at, static_cast<uint16_t>(v));
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  StoreLE32(reinterpret_cast<uint8_t*>(b.data()) + at, v);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace paz::db::test
