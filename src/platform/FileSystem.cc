/*
 * Keeps one process-wide current file system that TFileSystemScope installs and restores, falling
 * back to the disk when none is installed. Builds the whole-file read, write and append helpers on
 * any TFileSystem: each opens the file, loops positional I/O, then closes explicitly so a delayed
 * write error still raises.
 */
#include "platform/FileSystem.h"

#include "base/Format.h"

namespace paz {

namespace {
// Null means no scope is active; scopes nest because each saves the pointer it replaced and
// restores it on destruction.
TFileSystem* gCurrent = nullptr;
}  // namespace

void RaiseFileError(std::string_view what, std::string_view path, std::string_view reason,
                    TFileFault fault) {
  std::string message = Format("%s '%s'", std::string(what).c_str(), std::string(path).c_str());
  if (!reason.empty()) message += " (" + std::string(reason) + ")";
  throw EFileSystemError(message, fault);
}

TFileSystem& FileSystem() { return gCurrent ? *gCurrent : DiskFileSystem(); }

TFileSystemScope::TFileSystemScope(TFileSystem& fs) : previous_(gCurrent) { gCurrent = &fs; }

TFileSystemScope::~TFileSystemScope() { gCurrent = previous_; }

std::string ReadWholeFile(TFileSystem& fs, const std::string& path) {
  auto file = fs.Open(path, TOpenMode::Read);
  std::string out;
  char buf[65536];
  for (uint64_t at = 0;;) {
    const size_t n = file->ReadAt(at, buf, sizeof buf);
    // ReadAt returns fewer bytes only at the end, so a zero read means the whole file has been
    // read.
    if (n == 0) break;
    out.append(buf, n);
    at += n;
  }
  file->Close();
  return out;
}

void WriteWholeFile(TFileSystem& fs, const std::string& path, std::string_view data) {
  auto file = fs.Open(path, TOpenMode::Create);
  file->WriteAt(0, data.data(), data.size());
  file->Close();
}

void AppendToFile(TFileSystem& fs, const std::string& path, std::string_view data) {
  auto file = fs.EntryExists(path) ? fs.Open(path, TOpenMode::Write) : fs.Open(path, TOpenMode::Create);
  // Writing at Size() appends; Write mode keeps the existing content where Create would empty it.
  file->WriteAt(file->Size(), data.data(), data.size());
  file->Close();
}

}  // namespace paz
