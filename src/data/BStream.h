// Buffered file stream: one window buffer of 61,440 bytes over a file, through
// which the shapefile geometry files are written and read. Small reads and
// writes inside the window touch only memory; the file sees whole windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace paz {

// Open modes. kFmCreate replaces the file and opens it for reading and writing
// without sharing; every other value opens an existing file: the low two bits
// choose the access, the share bits are kept for a platform that honours them.
constexpr uint16_t kFmCreate = 0xFFFF;
constexpr uint16_t kFmOpenRead = 0x0000;
constexpr uint16_t kFmOpenWrite = 0x0001;
constexpr uint16_t kFmOpenReadWrite = 0x0002;
constexpr uint16_t kFmShareExclusive = 0x0010;
constexpr uint16_t kFmShareDenyWrite = 0x0020;
constexpr uint16_t kFmShareDenyNone = 0x0040;

// A file held in memory, for tests and for reading bytes already in memory.
// With a capacity it behaves as a medium that fills up: a write past the
// capacity puts what fits and raises a full-disk file error.
class TMemFile final : public TFile {
 public:
  explicit TMemFile(std::string* bytes, uint64_t capacity = UINT64_MAX)
      : bytes_(bytes), capacity_(capacity) {}
  const std::string& Path() const override { return name_; }
  size_t ReadAt(uint64_t offset, void* data, size_t n) override;
  void WriteAt(uint64_t offset, const void* data, size_t n) override;
  uint64_t Size() override { return bytes_->size(); }
  void Truncate(uint64_t size) override;
  void Sync() override {}
  void Close() override {}
  int writeCalls = 0;  // WriteAt calls so far

 private:
  std::string* bytes_;  // not owned
  uint64_t capacity_;
  std::string name_ = "(paměť)";
};

// Opens a file of the file system in use in one of the modes above. Raises
// EBufStreamError "Cannot create file %s" / "Cannot open file %s".
std::unique_ptr<TFile> OpenDiskFile(const std::string& path, uint16_t mode);

// Origin of Seek, as for any stream.
enum class TSeekOrigin { Begin, Current, End };

// The buffered stream. Not copyable; destruction writes a modified window back
// and closes the file, swallowing a failure there: call Close() to see it.
class TBufStream {
 public:
  static constexpr size_t kBufferSize = 61440;

  TBufStream(const std::string& path, uint16_t mode);
  // Over a file supplied by the caller; name is used in messages only.
  TBufStream(std::unique_ptr<TFile> file, std::string name);
  TBufStream(const TBufStream&) = delete;
  TBufStream& operator=(const TBufStream&) = delete;
  ~TBufStream();

  // Reads up to n bytes at the position; fewer only at the end of the file.
  size_t Read(void* data, size_t n) {
    if (pos_ >= start_ && pos_ + n <= start_ + valid_) {
      std::memcpy(data, buffer_.get() + (pos_ - start_), n);
      pos_ += n;
      return n;
    }
    return ReadSlow(data, n);
  }
  // Reads exactly n bytes or raises EBufStreamError.
  void ReadBuffer(void* data, size_t n) {
    if (Read(data, n) != n) ShortRead();
  }

  // Writes n bytes at the position (through the window when they fit in it).
  void Write(const void* data, size_t n) {
    if (pos_ >= start_ && pos_ <= start_ + valid_ && pos_ + n <= start_ + kBufferSize) {
      size_t at = static_cast<size_t>(pos_ - start_);
      std::memcpy(buffer_.get() + at, data, n);
      MarkDirty(at, at + n);
      pos_ += n;
      return;
    }
    WriteSlow(data, n);
  }

  int64_t Seek(int64_t offset, TSeekOrigin origin);
  int64_t Position() const { return static_cast<int64_t>(pos_); }
  // The larger of the file's size and the end of the valid window.
  int64_t Size();
  // Writes the window back, then truncates or extends the file.
  void SetSize(int64_t size);
  // Writes a modified window back; the file stays open.
  void Flush();
  // Writes a modified window back and closes the file; raises on failure.
  void Close();

  const std::string& Name() const { return name_; }

 private:
  size_t ReadSlow(void* data, size_t n);
  [[noreturn]] void ShortRead() const;
  void WriteSlow(const void* data, size_t n);
  void MarkDirty(size_t lo, size_t hi) {
    if (lo < dirtyLo_) dirtyLo_ = lo;
    if (hi > dirtyHi_) dirtyHi_ = hi;
    if (hi > valid_) valid_ = hi;
  }
  void MoveWindow(uint64_t to);
  void FillWindow(size_t upTo);
  void RequireOpen() const;
  // Runs a call on the file, turning its errors into the stream's.
  template <class Call>
  auto Guard(Call call) -> decltype(call());

  std::unique_ptr<TFile> file_;
  std::string name_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t pos_ = 0;              // the stream's position
  uint64_t start_ = 0;            // file offset of the window's first byte
  size_t valid_ = 0;              // bytes of the window that hold file data
  size_t dirtyLo_ = kBufferSize;  // modified bytes of the window: [lo, hi)
  size_t dirtyHi_ = 0;
};

}  // namespace paz
