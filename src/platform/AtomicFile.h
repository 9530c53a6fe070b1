// Replacing a file so that a reader, or the file after a crash, shows either
// the old content or the whole new one: the new content goes to a temporary
// file beside the target ("<dir>/.<name>.XXXXXX"), is flushed to the disk and
// renamed over the target, and the directory entry is flushed too.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace paz {

// An open file descriptor, closed when it goes.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd();
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failure (a delayed write error shows here).
  bool Close();

 private:
  int fd_;
};

// Writes all of data to the open descriptor, through short writes and
// interrupted calls. False on a write error.
bool WriteAll(int fd, std::string_view data);

enum class TFileReadResult { Read, Missing, Failed };

// The whole content of a file. A file that is not there (nor its directory)
// is Missing, any other failure to open or read it is Failed; out is left
// empty then.
TFileReadResult ReadWholeFile(const std::string& path, std::string& out);

class TAtomicFile {
 public:
  // Creates the temporary file; IsOpen() tells whether that worked (errno
  // says why not).
  explicit TAtomicFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& TempPath() const { return temp_; }

  bool Write(std::string_view data) { return fd_ >= 0 && WriteAll(fd_, data); }
  // Permission bits of the file once in place (the temporary one starts 0600).
  bool SetMode(mode_t mode);
  // Flushes the content to the disk.
  bool Sync();
  // Flushes and closes the temporary file, renames it over the target and
  // flushes the directory. After a failure the target is as it was.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool tempExists_ = false;
};

}  // namespace paz
