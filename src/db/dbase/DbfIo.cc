/*
 * Implements TFile and TFileSystem over POSIX system calls; this is the file system used when a
 * caller passes none. Each failed call raises EDatabaseError carrying a Czech message, the path
 * and the text of errno.
 */
#include "db/dbase/DbfIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Errors.h"
#include "base/Format.h"
#include "platform/FileNames.h"

namespace paz::db {
namespace {

// errno is read when the exception is built, so this must be called right after the failing call.
[[noreturn]] void Fail(const char* what, const std::string& path) {
  throw EDatabaseError(Format("%s '%s' (%s)", what, path.c_str(), std::strerror(errno)));
}

class TPosixFile : public TFile {
 public:
  TPosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TPosixFile() override { ::close(fd_); }

  // pread is retried on EINTR and repeated until `size` bytes arrive. The result is short only
  // when the end of the file is reached.
  size_t ReadAt(uint64_t offset, void* data, size_t size) override {
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::pread(fd_, static_cast<char*>(data) + done, size - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("Chyba při čtení souboru", path_);
      }
      if (n == 0) break;
      done += size_t(n);
    }
    return done;
  }

  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    size_t done = 0;
    // Partial writes are continued until every byte is written. A write never stops early as a
    // read does.
    while (done < size) {
      ssize_t n =
          ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("Chyba při zápisu do souboru", path_);
      }
      done += size_t(n);
    }
  }

  uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("Nelze zjistit velikost souboru", path_);
    return uint64_t(st.st_size);
  }

  void Truncate(uint64_t size) override {
    if (::ftruncate(fd_, off_t(size)) != 0) Fail("Chyba při zápisu do souboru", path_);
  }

  void Sync() override {
    if (::fsync(fd_) != 0) Fail("Chyba při zápisu do souboru", path_);
  }

 private:
  int fd_;
  std::string path_;
};

class TPosixFileSystem : public TFileSystem {
 public:
  std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) override {
    // O_CLOEXEC keeps the descriptor out of child processes. Create truncates an existing file,
    // and 0644 applies only when the file is new.
    int flags = O_CLOEXEC;
    switch (mode) {
      case TOpenMode::Read:
        flags |= O_RDONLY;
        break;
      case TOpenMode::ReadWrite:
        flags |= O_RDWR;
        break;
      case TOpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
      Fail(mode == TOpenMode::Create ? "Nelze vytvořit soubor" : "Nelze otevřít soubor", path);
    struct stat st;
    // Directories and other non-regular files are refused. The descriptor is closed first, and
    // errno is set so the message gives a reason even when fstat itself succeeded.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      Fail("Nelze otevřít soubor", path);
    }
    return std::make_unique<TPosixFile>(fd, path);
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  void Remove(const std::string& path) override {
    // A missing file is not an error, which lets Drop delete files that were never written.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("Nelze smazat soubor", path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    // POSIX rename replaces an existing target in one step. WriteIndexDefs relies on this.
    if (::rename(from.c_str(), to.c_str()) != 0)
      throw EDatabaseError(Format("Nelze přejmenovat soubor '%s' na '%s' (%s)", from.c_str(),
                                  to.c_str(), std::strerror(errno)));
  }

  // Letter case is ignored in every component, as the rest of the module
  // ignores it when it looks for its files.
  std::vector<std::string> List(const std::string& dir) override {
    return ListDirectory(dir, "*", TListKind::All);
  }

  std::string ResolveFileCase(const std::string& path) override {
    return paz::ResolveFileCase(path);
  }
};

}  // namespace

TFileSystem& TFileSystem::Default() {
  // A function-local static, created once on first use, thread-safe since C++11.
  static TPosixFileSystem fs;
  return fs;
}

}  // namespace paz::db
