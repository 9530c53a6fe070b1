// Replacing a file so that a reader, or the file after a crash, shows either
// the old content or the whole new one: the new content goes to a temporary
// file beside the target ("<dir>/.<name>.XXXXXX"), is flushed to the disk and
// renamed over the target, and the directory entry is flushed too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace paz {

enum class TFileReadResult { Read, Missing, Failed };

// The whole content of a file. A file that is not there (nor its directory)
// is Missing, any other failure to open or read it is Failed; out is left
// empty then.
TFileReadResult ReadWholeFile(const std::string& path, std::string& out);

// The operations answer false on failure and Error() tells why, in the file
// layer's Czech words.
class TAtomicFile {
 public:
  // Creates the temporary file; IsOpen() tells whether that worked.
  explicit TAtomicFile(std::string target, TFileSystem& fs = FileSystem());
  // Removes the temporary file unless it was committed.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& TempPath() const { return temp_; }
  const std::string& Error() const { return error_; }

  bool Write(std::string_view data);
  // Permissions of the file once in place (the temporary one starts owner-only).
  bool SetMode(uint32_t permissions);
  // Flushes the content to the disk.
  bool Sync();
  // Flushes and closes the temporary file, renames it over the target and
  // flushes the directory. After a failure the target is as it was.
  bool Commit();

 private:
  template <class Step>
  bool Try(Step step);

  TFileSystem& fs_;
  std::string target_;
  std::string temp_;
  std::string error_;
  std::unique_ptr<TFile> file_;
  uint64_t written_ = 0;
  bool tempExists_ = false;
};

}  // namespace paz
