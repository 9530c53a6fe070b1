/*
 * Provides TBufStream's file access and buffering. OpenDiskFile wraps a POSIX descriptor in
 * TDiskFile, TMemFile keeps its bytes in a caller's string, and TBufStream slides one window of
 * kBufferSize bytes over either one. Reads and writes that miss the header's inline fast paths go
 * through ReadSlow and WriteSlow, which move the window and fill it from the file. The
 * window-relative range [dirtyLo_, dirtyHi_) marks bytes that exist only in memory. Flush writes
 * that range back, and MoveWindow, SetSize and Close call Flush before anything that would lose
 * those bytes.
 */
#include "data/BStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Errors.h"
#include "base/Format.h"

namespace paz {

namespace {

// These errors mean the medium has no room. Writes stop short on them instead of raising, so the
// stream can report a full disk with its own message.
bool IsFullMedium(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

class TDiskFile final : public TFile {
 public:
  TDiskFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TDiskFile() override { ::close(fd_); }

  // Loops because pread may return fewer bytes than asked. EINTR is retried, and a zero return
  // (end of file) ends the loop, so a short count means only that the end was reached.
  size_t ReadAt(uint64_t offset, void* data, size_t n) override {
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        throw EBufStreamError(Format("Chyba čtení souboru %s", path_.c_str()));
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  // Returns a short count on a full medium, and Flush and WriteSlow turn that into "Disk je plný".
  // Any other failure raises at once.
  size_t WriteAt(uint64_t offset, const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        if (IsFullMedium(errno)) break;
        throw EBufStreamError(Format("Chyba zápisu do souboru %s", path_.c_str()));
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      throw EBufStreamError(Format("Chyba čtení souboru %s", path_.c_str()));
    return static_cast<uint64_t>(st.st_size);
  }

  // Extends with zeros or truncates. A full medium gets the full-disk message rather than the
  // generic write error.
  void SetSize(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (IsFullMedium(errno)) throw EBufStreamError("Disk je plný");
      throw EBufStreamError(Format("Chyba zápisu do souboru %s", path_.c_str()));
    }
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

// kFmCreate (0xFFFF) must be tested before masking: its low two bits are 3 and would otherwise
// fall into the read-write default. Share bits are ignored here.
std::unique_ptr<TFile> OpenDiskFile(const std::string& path, uint16_t mode) {
  int fd;
  if (mode == kFmCreate) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EBufStreamError(Format("Cannot create file %s", path.c_str()));
  } else {
    // A write-only stream still reads to fill the window around a write, so
    // write access asks for reading too and falls back when refused.
    switch (mode & 3) {
      case kFmOpenRead:
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        break;
      case kFmOpenWrite:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        break;
      default:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        break;
    }
    if (fd < 0) throw EBufStreamError(Format("Cannot open file %s", path.c_str()));
  }
  struct stat st {};
  // A directory or device opens without error, so anything that is not a regular file is rejected.
  // The descriptor is closed first so that it does not leak.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EBufStreamError(Format("Cannot open file %s", path.c_str()));
  }
  return std::make_unique<TDiskFile>(fd, path);
}

// For example, with 10 bytes stored, offset 8 and n 5 give 2 bytes. An offset at or past the end
// gives 0.
size_t TMemFile::ReadAt(uint64_t offset, void* data, size_t n) {
  if (offset >= bytes_->size()) return 0;
  size_t got = static_cast<size_t>(std::min<uint64_t>(n, bytes_->size() - offset));
  std::memcpy(data, bytes_->data() + offset, got);
  return got;
}

// Clips the write at the capacity: capacity 100, offset 95 and n 10 store 5 bytes and return 5. A
// write past the current end zero-fills the gap through resize.
size_t TMemFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  ++writeCalls;
  if (offset >= capacity_) return 0;
  size_t fits = static_cast<size_t>(std::min<uint64_t>(n, capacity_ - offset));
  if (bytes_->size() < offset + fits) bytes_->resize(offset + fits, '\0');
  std::memcpy(bytes_->data() + offset, data, fits);
  return fits;
}

void TMemFile::SetSize(uint64_t size) {
  if (size > capacity_) throw EBufStreamError("Disk je plný");
  bytes_->resize(size, '\0');
}

TBufStream::TBufStream(const std::string& path, uint16_t mode)
    : TBufStream(OpenDiskFile(path, mode), path) {}

// The buffer is not zeroed; valid_ and the dirty range say which of its bytes mean anything.
TBufStream::TBufStream(std::unique_ptr<TFile> file, std::string name)
    : file_(std::move(file)), name_(std::move(name)), buffer_(new uint8_t[kBufferSize]) {}

TBufStream::~TBufStream() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that care call Close() first.
  }
}

void TBufStream::RequireOpen() const {
  if (!file_) throw EBufStreamError(Format("Soubor %s není otevřen", name_.c_str()));
}

// An empty dirty range (the initial kBufferSize, 0 pair) returns before RequireOpen, so flushing a
// closed or clean stream does nothing. After a partial write, dirtyLo_ has advanced past what
// reached the file, so a retry writes only the remainder.
void TBufStream::Flush() {
  if (dirtyHi_ <= dirtyLo_) return;
  RequireOpen();
  size_t n = dirtyHi_ - dirtyLo_;
  size_t written = file_->WriteAt(start_ + dirtyLo_, buffer_.get() + dirtyLo_, n);
  if (written < n) {
    // Keep the window modified: the bytes are still only here.
    dirtyLo_ += written;
    throw EBufStreamError("Disk je plný");
  }
  dirtyLo_ = kBufferSize;
  dirtyHi_ = 0;
}

// Flushes first because the dirty offsets are relative to start_ and would point at the wrong file
// bytes after the move.
void TBufStream::MoveWindow(uint64_t to) {
  Flush();
  start_ = to;
  valid_ = 0;
}

// Reads only from valid_ upward, so bytes already in the window, including modified ones, are
// never overwritten. At end of file it simply gets fewer bytes.
void TBufStream::FillWindow(size_t upTo) {
  if (valid_ >= upTo) return;
  valid_ += file_->ReadAt(start_ + valid_, buffer_.get() + valid_, upTo - valid_);
}

// A request larger than the window bypasses it, after a flush so that the file holds the latest
// bytes. The window stays put when the request fits in its span. For example, start_ 0, a
// 1000-byte file, pos 990 and n 20 give avail 10, and a position past the end gives 0.
size_t TBufStream::ReadSlow(void* data, size_t n) {
  RequireOpen();
  if (n > kBufferSize) {
    Flush();
    size_t got = file_->ReadAt(pos_, data, n);
    pos_ += got;
    return got;
  }
  if (!(pos_ >= start_ && pos_ + n <= start_ + kBufferSize)) MoveWindow(pos_);
  FillWindow(kBufferSize);
  uint64_t end = start_ + valid_;
  size_t avail = pos_ < end ? static_cast<size_t>(std::min<uint64_t>(n, end - pos_)) : 0;
  std::memcpy(data, buffer_.get() + (pos_ - start_), avail);
  pos_ += avail;
  return avail;
}

void TBufStream::ShortRead() const {
  throw EBufStreamError(Format("Chyba čtení souboru %s", name_.c_str()));
}

// A large write goes straight to the file, and the window is emptied past its end. A small write
// that starts beyond valid_ first fills the window. For example, with pos_ at 5000 in a window
// starting at 0 over a 3000-byte file, bytes 3000..5000 are zeroed and marked dirty, so Flush
// writes the gap too.
void TBufStream::WriteSlow(const void* data, size_t n) {
  RequireOpen();
  if (n > kBufferSize) {
    Flush();
    size_t written = file_->WriteAt(pos_, data, n);
    if (written < n) throw EBufStreamError("Disk je plný");
    // The window may hold the old bytes of this range: drop it.
    start_ = pos_ + n;
    valid_ = 0;
    pos_ += n;
    return;
  }
  if (!(pos_ >= start_ && pos_ + n <= start_ + kBufferSize)) MoveWindow(pos_);
  size_t at = static_cast<size_t>(pos_ - start_);
  if (at > valid_) {
    // Bytes between the valid window and the write come from the file, or
    // are zeros past its end, as a write beyond the end leaves them.
    FillWindow(kBufferSize);
    if (at > valid_) {
      std::memset(buffer_.get() + valid_, 0, at - valid_);
      MarkDirty(valid_, at);
    }
  }
  std::memcpy(buffer_.get() + at, data, n);
  MarkDirty(at, at + n);
  pos_ += n;
}

// End counts unflushed window bytes through Size(). Overflow and negative targets raise. A
// position past the end is allowed, and a later write there fills the gap with zeros.
int64_t TBufStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::Begin:
      break;
    case TSeekOrigin::Current:
      base = static_cast<int64_t>(pos_);
      break;
    case TSeekOrigin::End:
      base = Size();
      break;
  }
  int64_t to;
  if (__builtin_add_overflow(base, offset, &to) || to < 0)
    throw EBufStreamError(Format("Neplatná pozice v souboru %s", name_.c_str()));
  pos_ = static_cast<uint64_t>(to);
  return to;
}

// Without the window, a stream that has only written into memory would report its old file length.
int64_t TBufStream::Size() {
  RequireOpen();
  uint64_t size = file_->Size();
  // An empty window placed past the end (by a read there) does not count.
  if (valid_ > 0) size = std::max<uint64_t>(size, start_ + valid_);
  return static_cast<int64_t>(size);
}

// Flushing before truncating keeps a later Flush from writing dirty bytes past the new end and
// growing the file again.
void TBufStream::SetSize(int64_t size) {
  RequireOpen();
  if (size < 0) throw EBufStreamError(Format("Neplatná pozice v souboru %s", name_.c_str()));
  Flush();
  auto newSize = static_cast<uint64_t>(size);
  file_->SetSize(newSize);
  // Window bytes past the new end no longer exist in the file.
  if (start_ + valid_ > newSize)
    valid_ = newSize > start_ ? static_cast<size_t>(newSize - start_) : 0;
}

// Calling Close twice is harmless. If Flush raises, file_ stays open and the unwritten bytes stay
// in the window, so Close can be called again.
void TBufStream::Close() {
  if (!file_) return;
  Flush();
  file_.reset();
}

}  // namespace paz
