// The disk through POSIX calls. Everything system-specific about files lives
// here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/Strings.h"
#include "platform/FileSystem.h"

namespace paz {

namespace {

// Maps errno to the fault kinds callers react to. ENOTDIR counts as missing, since a path
// component that is not a directory means no such file. Quota and file-too-large errors count as a
// full disk.
TFileFault FaultOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return TFileFault::Missing;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return TFileFault::DiskFull;
    case EXDEV:
      return TFileFault::CrossDevice;
    default:
      return TFileFault::Other;
  }
}

// The default argument reads errno at the call, so Fail must come right after the failing system
// call, before anything else can change errno.
[[noreturn]] void Fail(std::string_view what, std::string_view path, int err = errno) {
  RaiseFileError(what, path, std::strerror(err), FaultOf(err));
}

constexpr const char* kReadFailed = "Chyba při čtení souboru";
constexpr const char* kWriteFailed = "Chyba při zápisu do souboru";

class TPosixFile final : public TFile {
 public:
  TPosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TPosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::string& Path() const override { return path_; }

  // Loops because pread may return fewer bytes than asked. Only a zero return, the end of the
  // file, stops early, and interrupted calls are retried.
  size_t ReadAt(uint64_t offset, void* data, size_t size) override {
    Require();
    size_t done = 0;
    while (done < size) {
      const ssize_t n =
          ::pread(fd_, static_cast<char*>(data) + done, size - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(kReadFailed, path_);
      }
      if (n == 0) break;
      done += size_t(n);
    }
    return done;
  }

  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    Require();
    size_t done = 0;
    while (done < size) {
      const ssize_t n =
          ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(kWriteFailed, path_);
      }
      // A write that makes no progress is reported as ENOSPC, so callers see TFileFault::DiskFull.
      if (n == 0) Fail(kWriteFailed, path_, ENOSPC);
      done += size_t(n);
    }
  }

  uint64_t Size() override {
    Require();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("Nelze zjistit velikost souboru", path_);
    return uint64_t(st.st_size);
  }

  void Truncate(uint64_t size) override {
    Require();
    if (::ftruncate(fd_, off_t(size)) != 0) Fail(kWriteFailed, path_);
  }

  void Sync() override {
    Require();
    if (::fsync(fd_) != 0) Fail(kWriteFailed, path_);
  }

  // fd_ becomes -1 before close's result is checked, so a failing close still leaves the object
  // closed. The destructor will not close again, and later calls raise through Require.
  void Close() override {
    if (fd_ < 0) return;
    if (::close(std::exchange(fd_, -1)) != 0) Fail(kWriteFailed, path_);
  }

 private:
  void Require() const {
    if (fd_ < 0) RaiseFileError("Soubor není otevřen", path_, "");
  }

  int fd_;
  std::string path_;
};

// readOnly means no write bit for anyone. permissions keep the setuid, setgid, sticky and rwx
// bits, e.g. mode 0100644 gives 0644.
TFileInfo InfoOf(const struct stat& st) {
  TFileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? TFileInfo::TKind::File
              : S_ISDIR(st.st_mode) ? TFileInfo::TKind::Directory
                                    : TFileInfo::TKind::Other;
  info.readOnly = (st.st_mode & 0222) == 0;
  info.size = uint64_t(st.st_size);
  info.volume = uint64_t(st.st_dev);
  info.id = uint64_t(st.st_ino);
  info.permissions = uint32_t(st.st_mode & 07777);
  return info;
}

class TPosixLock final : public TFileLock {
 public:
  explicit TPosixLock(int fd) : fd_(fd) {}
  ~TPosixLock() override { ::close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

class TPosixFileSystem final : public TFileSystem {
 public:
  // Write mode tries read-write first and falls back to write-only on EACCES, so a file the caller
  // may write but not read still opens.
  std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) override {
    int fd = -1;
    switch (mode) {
      case TOpenMode::Read:
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        break;
      case TOpenMode::Write:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        break;
      case TOpenMode::ReadWrite:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        break;
      case TOpenMode::Create:
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
    }
    const char* what = mode == TOpenMode::Create ? "Nelze vytvořit soubor" : "Nelze otevřít soubor";
    if (fd < 0) Fail(what, path);
    struct stat st {};
    // A directory opens fine read-only, so the type is checked afterwards; any non-regular file is
    // closed and reported with the EISDIR reason.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Fail(what, path, EISDIR);
    }
    return std::make_unique<TPosixFile>(fd, path);
  }

  // mkstemp replaces the six X with a unique suffix and creates the file for the owner only. An
  // empty directory part becomes ./ so the temporary lands in the working directory.
  std::unique_ptr<TFile> CreateTemp(const std::string& target) override {
    const std::string dir = ExtractFilePath(target);
    std::string temp =
        (dir.empty() ? std::string("./") : dir) + "." + ExtractFileName(target) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Fail("Nelze vytvořit soubor", temp);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::make_unique<TPosixFile>(fd, temp);
  }

  TFileInfo Stat(const std::string& path) override {
    struct stat st {};
    // An empty path describes the working directory; any failure gives a default TFileInfo whose
    // kind is Missing.
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return {};
    return InfoOf(st);
  }

  bool EntryExists(const std::string& path) override {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::vector<std::string> Entries(const std::string& dir) override {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* entry = ::readdir(d)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  void Remove(const std::string& path) override {
    struct stat st {};
    // A directory is refused with the EISDIR reason; ENOENT from unlink is no error, so removing a
    // missing file does nothing.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail("Nelze smazat soubor", path, EISDIR);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("Nelze smazat soubor", path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      Fail("Nelze přejmenovat soubor", from + "' na '" + to);
  }

  void SetPermissions(const std::string& path, uint32_t permissions) override {
    if (::chmod(path.c_str(), mode_t(permissions & 07777)) != 0)
      Fail("Nelze nastavit práva souboru", path);
  }

  bool SetReadOnly(const std::string& path, bool readOnly) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Making a file writable adds only the owner's write bit; making it read-only clears all three
    // write bits.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t{0222}) : (st.st_mode | S_IWUSR);
    return ::chmod(path.c_str(), mode & 07777) == 0;
  }

  bool MakeDirectory(const std::string& path) override {
    // EEXIST is accepted, but the stat afterwards makes a non-directory in the way count as
    // failure.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  void SyncDirectory(const std::string& dir) override {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort only: a failure to open or fsync the directory is ignored.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  std::unique_ptr<TFileLock> Lock(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) Fail("Nelze zamknout soubor", path);
    // flock blocks until the lock is free. Interrupted calls retry; any other error closes the
    // descriptor before raising.
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail("Nelze zamknout soubor", path, err);
    }
    return std::make_unique<TPosixLock>(fd);
  }
};

}  // namespace

TFileSystem& DiskFileSystem() {
  // A function-local static, built on first use and shared by every caller.
  static TPosixFileSystem fs;
  return fs;
}

}  // namespace paz
