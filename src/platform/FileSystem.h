// The one way the module touches files: an open file with positional reads and
// writes, and the few file-system operations around it. Every failure raises
// EFileSystemError with a Czech message naming the file and what failed, the
// system's reason appended. The disk implementation is the default; tests
// install a twin (platform/FaultFileSystem.h) with TFileSystemScope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace paz {

// What kind of failure a file error was, for callers that react to one kind.
enum class TFileFault { Other, Missing, DiskFull, CrossDevice };

class EFileSystemError : public EFileError {
 public:
  EFileSystemError(const std::string& message, TFileFault fault)
      : EFileError(message), fault_(fault) {}
  TFileFault Fault() const { return fault_; }

 private:
  TFileFault fault_;
};

// Raises "<what> '<path>' (<reason>)", e.g. what = "Chyba při zápisu do souboru".
[[noreturn]] void RaiseFileError(std::string_view what, std::string_view path,
                                 std::string_view reason, TFileFault fault = TFileFault::Other);

enum class TOpenMode {
  Read,       // existing file, read only
  Write,      // existing file, written; read too where the system allows it
  ReadWrite,  // existing file
  Create,     // new or emptied file, read and write
};

// One open regular file. WriteAt writes everything or raises (a full medium
// with TFileFault::DiskFull); ReadAt returns fewer bytes only at the end.
class TFile {
 public:
  virtual ~TFile() = default;
  virtual const std::string& Path() const = 0;
  virtual size_t ReadAt(uint64_t offset, void* data, size_t size) = 0;
  virtual void WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  virtual uint64_t Size() = 0;
  // Cuts or extends (with zeros) the file.
  virtual void Truncate(uint64_t size) = 0;
  // Puts written data on the disk.
  virtual void Sync() = 0;
  // Closes now, reporting a delayed write error; destruction closes silently.
  virtual void Close() = 0;
};

struct TFileInfo {
  enum class TKind { Missing, File, Directory, Other };
  TKind kind = TKind::Missing;
  bool readOnly = false;  // no write permission for anyone (the read-only attribute)
  uint64_t size = 0;
  // Two paths name one file when both parts are equal.
  uint64_t volume = 0;
  uint64_t id = 0;
  // Permissions, to carry over to a file that replaces this one.
  uint32_t permissions = 0;
  bool IsFile() const { return kind == TKind::File; }
  bool IsDirectory() const { return kind == TKind::Directory; }
  bool SameFile(const TFileInfo& o) const {
    return kind != TKind::Missing && o.kind != TKind::Missing && volume == o.volume && id == o.id;
  }
};

// An exclusive lock, held while the object lives.
class TFileLock {
 public:
  virtual ~TFileLock() = default;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  // Raises when the file cannot be opened or is not a regular file.
  virtual std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) = 0;
  // A new empty file "<dir>/.<name>.XXXXXX" beside target, for the owner only.
  virtual std::unique_ptr<TFile> CreateTemp(const std::string& target) = 0;
  // What the path names, links followed. Never raises.
  virtual TFileInfo Stat(const std::string& path) = 0;
  // Whether the directory entry exists (a dangling link too). Never raises.
  virtual bool EntryExists(const std::string& path) = 0;
  // Entry names of a directory except "." and "..", sorted; empty when unreadable.
  virtual std::vector<std::string> Entries(const std::string& dir) = 0;
  // A missing file is no error; one that exists and stays raises.
  virtual void Remove(const std::string& path) = 0;
  // Replaces `to` when it exists; across volumes raises TFileFault::CrossDevice.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Permissions as TFileInfo::permissions reports them.
  virtual void SetPermissions(const std::string& path, uint32_t permissions) = 0;
  // Adds the owner's write permission, or removes every write permission.
  virtual bool SetReadOnly(const std::string& path, bool readOnly) = 0;
  // Creates one directory; true when it exists afterwards.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // Makes renames and new entries of the directory durable (best effort).
  virtual void SyncDirectory(const std::string& dir) = 0;
  // Waits for an exclusive lock on the lock file `path` (created when missing).
  virtual std::unique_ptr<TFileLock> Lock(const std::string& path) = 0;
  // Whether names differing only in letter case are different entries.
  virtual bool CaseSensitive() const { return true; }
  // The short (8.3) form the system keeps of an existing path; the path as
  // given where there is none (a system without short names, a missing file).
  virtual std::string ShortPath(const std::string& path) { return path; }
  // The entry's own (long) name when the path's last component reaches it
  // under another name, such as its short one; empty otherwise.
  virtual std::string LongName(const std::string&) { return {}; }
};

// The file system of the disk.
TFileSystem& DiskFileSystem();
// The file system the module uses: the disk unless a scope installed another.
TFileSystem& FileSystem();

// Installs fs as FileSystem() for its lifetime (tests; not thread-safe).
class TFileSystemScope {
 public:
  explicit TFileSystemScope(TFileSystem& fs);
  ~TFileSystemScope();
  TFileSystemScope(const TFileSystemScope&) = delete;
  TFileSystemScope& operator=(const TFileSystemScope&) = delete;

 private:
  TFileSystem* previous_;
};

// The whole content of a file; raises when it cannot be read (a missing file
// with TFileFault::Missing).
std::string ReadWholeFile(TFileSystem& fs, const std::string& path);
// A file of exactly this content (created, or emptied first) / this content
// added at the end of a file (created when missing); raises on failure.
void WriteWholeFile(TFileSystem& fs, const std::string& path, std::string_view data);
void AppendToFile(TFileSystem& fs, const std::string& path, std::string_view data);

}  // namespace paz
