#include "platform/AtomicFile.h"

#include <utility>

#include "base/Strings.h"

namespace paz {

TFileReadResult ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  try {
    out = ReadWholeFile(FileSystem(), path);
    return TFileReadResult::Read;
  } catch (const EFileSystemError& e) {
    out.clear();
    return e.Fault() == TFileFault::Missing ? TFileReadResult::Missing : TFileReadResult::Failed;
  }
}

template <class Step>
bool TAtomicFile::Try(Step step) {
  if (!file_) return false;
  try {
    step();
    return true;
  } catch (const EFileError& e) {
    error_ = e.what();
    return false;
  }
}

TAtomicFile::TAtomicFile(std::string target, TFileSystem& fs)
    : fs_(fs), target_(std::move(target)) {
  try {
    file_ = fs_.CreateTemp(target_);
    temp_ = file_->Path();
    tempExists_ = true;
  } catch (const EFileError& e) {
    error_ = e.what();
  }
}

TAtomicFile::~TAtomicFile() {
  file_.reset();
  if (!tempExists_) return;
  try {
    fs_.Remove(temp_);
  } catch (const EFileError&) {
    // Left for the next writer's clean-up; the target is unharmed.
  }
}

bool TAtomicFile::Write(std::string_view data) {
  return Try([&] {
    file_->WriteAt(written_, data.data(), data.size());
    written_ += data.size();
  });
}

bool TAtomicFile::SetMode(uint32_t permissions) {
  return Try([&] { fs_.SetPermissions(temp_, permissions); });
}

bool TAtomicFile::Sync() {
  return Try([&] { file_->Sync(); });
}

bool TAtomicFile::Commit() {
  const bool ok = Try([&] {
    file_->Sync();
    file_->Close();  // a delayed write error shows here
    fs_.Rename(temp_, target_);
    tempExists_ = false;
  });
  file_.reset();
  if (!ok) return false;
  fs_.SyncDirectory(ExtractFilePath(target_));
  return true;
}

}  // namespace paz
