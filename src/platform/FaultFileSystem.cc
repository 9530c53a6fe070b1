/*
 * Each file from the real system is wrapped in TFaultFile. Writes and truncations go through the
 * owning TFaultFileSystem, while reads, size, sync and close pass straight through. Strikes counts
 * each checked call against the shared budget left_ and the failed_ flag. Write applies the chosen
 * fault, and Raise throws a file error, of the disk-full kind under DiskFull.
 */
#include "platform/FaultFileSystem.h"

namespace paz {

class TFaultFileSystem::TFaultFile final : public TFile {
 public:
  TFaultFile(TFaultFileSystem* fs, std::unique_ptr<TFile> file) : fs_(fs), file_(std::move(file)) {}
  const std::string& Path() const override { return file_->Path(); }
  size_t ReadAt(uint64_t offset, void* data, size_t size) override {
    return file_->ReadAt(offset, data, size);
  }
  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    fs_->Write(*file_, offset, data, size);
  }
  uint64_t Size() override { return file_->Size(); }
  void Truncate(uint64_t size) override {
    const bool grows = size > file_->Size();
    // Under DiskFull only a growing truncation fails. Shrinking, or keeping the size, still
    // reaches the real file.
    if (fs_->Strikes() && (fs_->fault_ != TFault::DiskFull || grows)) fs_->Raise(Path());
    file_->Truncate(size);
  }
  void Sync() override { file_->Sync(); }
  void Close() override { file_->Close(); }

 private:
  TFaultFileSystem* fs_;
  std::unique_ptr<TFile> file_;
};

bool TFaultFileSystem::Strikes() {
  ++calls_;
  if (failed_ && transient_) return false;
  // Post-decrement: with callsAllowed 2, calls one and two pass and the third fails. After that a
  // persistent fault fails every call.
  if (failed_ || left_-- <= 0) {
    failed_ = true;
    return true;
  }
  return false;
}

void TFaultFileSystem::Raise(const std::string& path) {
  if (fault_ == TFault::DiskFull)
    RaiseFileError("Chyba při zápisu do souboru", path, "simulovaný plný disk",
                   TFileFault::DiskFull);
  RaiseFileError("Chyba při zápisu do souboru", path, "simulovaná chyba");
}

void TFaultFileSystem::Write(TFile& file, uint64_t offset, const void* data, size_t size) {
  // This is read before Strikes sets failed_, so Torn writes its half only on the call that first
  // fails.
  const bool firstStrike = !failed_;
  if (!Strikes()) return file.WriteAt(offset, data, size);
  switch (fault_) {
    case TFault::Fail:
      break;
    case TFault::Torn:
      if (firstStrike && size > 1) file.WriteAt(offset, data, size / 2);
      break;
    case TFault::DiskFull: {
      const uint64_t end = file.Size();
      // Example: size 10, offset 8, 5 bytes writes 2 bytes and then raises.
      if (offset + size <= end) return file.WriteAt(offset, data, size);
      if (offset < end) file.WriteAt(offset, data, size_t(end - offset));
      break;
    }
  }
  Raise(file.Path());
}

std::unique_ptr<TFile> TFaultFileSystem::Open(const std::string& path, TOpenMode mode) {
  return std::make_unique<TFaultFile>(this, real_.Open(path, mode));
}

std::unique_ptr<TFile> TFaultFileSystem::CreateTemp(const std::string& target) {
  return std::make_unique<TFaultFile>(this, real_.CreateTemp(target));
}

void TFaultFileSystem::Remove(const std::string& path) {
  // A disk-full fault never blocks removal or rename, though the call still counts toward the
  // budget.
  if (Strikes() && fault_ != TFault::DiskFull) Raise(path);
  real_.Remove(path);
}

void TFaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Strikes() && fault_ != TFault::DiskFull) Raise(from);
  real_.Rename(from, to);
}

}  // namespace paz
