// A file system over another one that fails on demand, to check what a failed
// or interrupted writer leaves behind. Writes, truncations, removals and
// renames are counted; the one past the budget fails:
//   Fail      raises before touching anything;
//   Torn      puts the first half of a write's bytes on the disk, then raises;
//   DiskFull  from then on every write that would grow a file puts only the
//             bytes inside the file's size and raises TFileFault::DiskFull;
//             writes inside a file and shrinking still work.
// A persistent Fail/Torn fault fails every later counted call too (a disk that
// went away); a transient one only that call.
#pragma once

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace paz {

class TFaultFileSystem : public TFileSystem {
 public:
  enum class TFault { Fail, Torn, DiskFull };

  explicit TFaultFileSystem(int callsAllowed, TFault fault = TFault::Fail, bool transient = false,
                            TFileSystem& real = DiskFileSystem())
      : left_(callsAllowed), fault_(fault), transient_(transient), real_(real) {}

  // Whether the fault has struck.
  bool Failed() const { return failed_; }
  // Counted calls so far, the failed ones included.
  int Calls() const { return calls_; }

  std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) override;
  std::unique_ptr<TFile> CreateTemp(const std::string& target) override;
  TFileInfo Stat(const std::string& path) override { return real_.Stat(path); }
  bool EntryExists(const std::string& path) override { return real_.EntryExists(path); }
  std::vector<std::string> Entries(const std::string& dir) override { return real_.Entries(dir); }
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void SetPermissions(const std::string& path, uint32_t permissions) override {
    real_.SetPermissions(path, permissions);
  }
  bool SetReadOnly(const std::string& path, bool readOnly) override {
    return real_.SetReadOnly(path, readOnly);
  }
  bool MakeDirectory(const std::string& path) override { return real_.MakeDirectory(path); }
  void SyncDirectory(const std::string& dir) override { real_.SyncDirectory(dir); }
  std::unique_ptr<TFileLock> Lock(const std::string& path) override { return real_.Lock(path); }
  bool CaseSensitive() const override { return real_.CaseSensitive(); }
  std::string ShortPath(const std::string& path) override { return real_.ShortPath(path); }
  std::string LongName(const std::string& path) override { return real_.LongName(path); }

 private:
  class TFaultFile;
  friend class TFaultFile;

  // Counts a call; true when it is to fail.
  bool Strikes();
  [[noreturn]] void Raise(const std::string& path);
  void Write(TFile& file, uint64_t offset, const void* data, size_t size);

  int left_;
  TFault fault_;
  bool transient_;
  TFileSystem& real_;
  bool failed_ = false;
  int calls_ = 0;
};

}  // namespace paz
