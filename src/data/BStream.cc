#include "data/BStream.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Format.h"

namespace paz {

std::unique_ptr<TFile> OpenDiskFile(const std::string& path, uint16_t mode) {
  // A write-only stream still reads to fill the window around a write, so
  // write access asks for reading too where the system allows it.
  TOpenMode how = TOpenMode::ReadWrite;
  if (mode == kFmCreate)
    how = TOpenMode::Create;
  else if ((mode & 3) == kFmOpenRead)
    how = TOpenMode::Read;
  else if ((mode & 3) == kFmOpenWrite)
    how = TOpenMode::Write;
  try {
    return FileSystem().Open(path, how);
  } catch (const EFileError&) {
    throw EBufStreamError(
        Format(mode == kFmCreate ? "Cannot create file %s" : "Cannot open file %s", path.c_str()));
  }
}

size_t TMemFile::ReadAt(uint64_t offset, void* data, size_t n) {
  if (offset >= bytes_->size()) return 0;
  size_t got = static_cast<size_t>(std::min<uint64_t>(n, bytes_->size() - offset));
  std::memcpy(data, bytes_->data() + offset, got);
  return got;
}

void TMemFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  ++writeCalls;
  const size_t fits =
      offset >= capacity_ ? 0 : static_cast<size_t>(std::min<uint64_t>(n, capacity_ - offset));
  if (fits > 0) {
    if (bytes_->size() < offset + fits) bytes_->resize(offset + fits, '\0');
    std::memcpy(bytes_->data() + offset, data, fits);
  }
  if (fits < n) RaiseFileError("Chyba při zápisu do souboru", name_, "plný disk", TFileFault::DiskFull);
}

void TMemFile::Truncate(uint64_t size) {
  if (size > capacity_)
    RaiseFileError("Chyba při zápisu do souboru", name_, "plný disk", TFileFault::DiskFull);
  bytes_->resize(size, '\0');
}

template <class Call>
auto TBufStream::Guard(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const EFileSystemError& e) {
    if (e.Fault() == TFileFault::DiskFull) throw EBufStreamError("Disk je plný");
    throw EBufStreamError(e.what());
  } catch (const EFileError& e) {
    throw EBufStreamError(e.what());
  }
}

TBufStream::TBufStream(const std::string& path, uint16_t mode)
    : TBufStream(OpenDiskFile(path, mode), path) {}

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

void TBufStream::Flush() {
  if (dirtyHi_ <= dirtyLo_) return;
  RequireOpen();
  // On a failure the window stays modified: the bytes are still only here.
  Guard([&] { file_->WriteAt(start_ + dirtyLo_, buffer_.get() + dirtyLo_, dirtyHi_ - dirtyLo_); });
  dirtyLo_ = kBufferSize;
  dirtyHi_ = 0;
}

void TBufStream::MoveWindow(uint64_t to) {
  Flush();
  start_ = to;
  valid_ = 0;
}

void TBufStream::FillWindow(size_t upTo) {
  if (valid_ >= upTo) return;
  valid_ += Guard([&] { return file_->ReadAt(start_ + valid_, buffer_.get() + valid_, upTo - valid_); });
}

size_t TBufStream::ReadSlow(void* data, size_t n) {
  RequireOpen();
  if (n > kBufferSize) {
    Flush();
    size_t got = Guard([&] { return file_->ReadAt(pos_, data, n); });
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

void TBufStream::WriteSlow(const void* data, size_t n) {
  RequireOpen();
  if (n > kBufferSize) {
    Flush();
    Guard([&] { file_->WriteAt(pos_, data, n); });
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

int64_t TBufStream::Size() {
  RequireOpen();
  uint64_t size = Guard([&] { return file_->Size(); });
  // An empty window placed past the end (by a read there) does not count.
  if (valid_ > 0) size = std::max<uint64_t>(size, start_ + valid_);
  return static_cast<int64_t>(size);
}

void TBufStream::SetSize(int64_t size) {
  RequireOpen();
  if (size < 0) throw EBufStreamError(Format("Neplatná pozice v souboru %s", name_.c_str()));
  Flush();
  auto newSize = static_cast<uint64_t>(size);
  Guard([&] { file_->Truncate(newSize); });
  // Window bytes past the new end no longer exist in the file.
  if (start_ + valid_ > newSize)
    valid_ = newSize > start_ ? static_cast<size_t>(newSize - start_) : 0;
}

void TBufStream::Close() {
  if (!file_) return;
  Flush();
  auto file = std::move(file_);
  Guard([&] { file->Close(); });
}

}  // namespace paz
