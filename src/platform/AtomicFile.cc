/*
 * Plain POSIX descriptors carry these helpers. WriteAll loops until every byte is out, and
 * ReadWholeFile reads in 64 KiB chunks. TAtomicFile writes to a mkstemp file beside the target,
 * then Commit fsyncs and closes it, renames it over the target and fsyncs the directory. The
 * destructor unlinks the temporary file while tempExists_ is still true, so only a committed file
 * outlives the object.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/Strings.h"

namespace paz {

TFd::~TFd() {
  if (fd_ >= 0) ::close(fd_);
}

// fd_ becomes -1 before close reports, so the destructor never closes the descriptor a second
// time, even when this close fails.
bool TFd::Close() { return ::close(std::exchange(fd_, -1)) == 0; }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves past what was taken: 100 bytes with n = 60 leaves 40 for the next round.
    // Bytes from earlier rounds stay written if a later one fails.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

TFileReadResult ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? TFileReadResult::Missing : TFileReadResult::Failed;
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // A read error leaves no partial content behind, matching the Missing case.
  if (!ok) out.clear();
  return ok ? TFileReadResult::Read : TFileReadResult::Failed;
}

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {
  const std::string dir = ExtractFilePath(target_);
  temp_ = (dir.empty() ? std::string("./") : dir) + "." + ExtractFileName(target_) + ".XXXXXX";
  // mkstemp replaces the six trailing X's in place, which is why temp_'s own buffer is passed.
  fd_ = ::mkstemp(temp_.data());
  tempExists_ = fd_ >= 0;
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (tempExists_) ::unlink(temp_.c_str());
}

bool TAtomicFile::SetMode(mode_t mode) { return fd_ >= 0 && ::fchmod(fd_, mode) == 0; }

bool TAtomicFile::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool TAtomicFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = ::fsync(fd_) == 0;
  ok = ::close(std::exchange(fd_, -1)) == 0 && ok;  // a delayed write error shows here
  // On failure tempExists_ stays true, so the destructor removes the temporary file and the target
  // keeps its old content.
  if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  tempExists_ = false;
  const std::string dir = ExtractFilePath(target_);
  // Flushing the directory makes the rename durable. Its failure is ignored because the rename has
  // already taken effect.
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace paz
