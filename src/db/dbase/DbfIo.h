// The small file interface through which the dBase engine touches the disk.
// The default implementation uses POSIX descriptors; tests substitute a twin
// that fails the Nth write or stops half-way to check what survives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace paz::db {

// One open file. Every operation either completes or raises EDatabaseError
// with a Czech message naming the file; ReadAt alone may return fewer bytes
// than asked for, and only at the end of the file.
class TFile {
 public:
  virtual ~TFile() = default;
  virtual size_t ReadAt(uint64_t offset, void* data, size_t size) = 0;
  virtual void WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  virtual uint64_t Size() = 0;
  virtual void Truncate(uint64_t size) = 0;
  // Asks the operating system to put written data on the disk.
  virtual void Sync() = 0;
};

enum class TOpenMode {
  Read,       // existing file, read only
  ReadWrite,  // existing file
  Create,     // new or emptied file, read and write
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  // Raises EDatabaseError when the file cannot be opened.
  virtual std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // A missing file is no error; one that exists and stays raises.
  virtual void Remove(const std::string& path) = 0;
  // Replaces `to` when it exists.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Names (not paths) of the entries of a directory, in name order; empty
  // when it cannot be read.
  virtual std::vector<std::string> List(const std::string& dir) = 0;
  // `path` as the disk spells it: the data may name "obce.dbf" while the disk
  // holds "OBCE.DBF". An exact match wins; a path not found is returned as
  // written.
  virtual std::string ResolveFileCase(const std::string& path) = 0;

  // The real file system of the process.
  static TFileSystem& Default();
};

}  // namespace paz::db
