/*
 * Copies, moves and deletes files after resolving each path's letter case, and turns every failure
 * into an EFileError carrying the caller's own spelling of the paths. CopyReplacing does the
 * copying and reports failure as false. CopyFileOver uses it directly. RenameFileOver falls back
 * on it when a plain rename cannot cross file systems, and uses DeleteFileChecked first to clear
 * an existing target.
 */
#include "data/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

namespace paz {

namespace {

// Copies the regular file source over target through a temporary file beside
// it. The result has source's permissions plus the owner's write bit.
bool CopyReplacing(const std::string& source, const std::string& target) {
  TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // The descriptor is checked with fstat, so the file whose type is tested is the one that is
  // read; a directory or device as source is refused.
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct stat tst {};
  if (::stat(target.c_str(), &tst) == 0) {
    if (!S_ISREG(tst.st_mode)) return false;
    // Source and target are one file, for example two spellings or a hard link, so nothing is
    // copied and success is reported.
    if (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) return true;  // the same file
  }
  TAtomicFile out(target);
  if (!out.IsOpen()) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    // A read interrupted by a signal is retried rather than treated as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!out.Write(std::string_view(buf, static_cast<size_t>(n)))) return false;
  }
  // The mask 07777 keeps the permission and special bits and drops the file type bits; S_IWUSR
  // makes the copy of a read-only source writable.
  return out.SetMode((st.st_mode & 07777) | S_IWUSR) && out.Commit();
}

}  // namespace

void CopyFileOver(std::string_view source, std::string_view target) {
  if (!CopyReplacing(ResolveFileCase(source), ResolveFileCase(target)))
    throw EFileError(Format("Nelze zkopírovat soubor '%s' do '%s'", std::string(source).c_str(),
                            std::string(target).c_str()));
}

void RenameFileOver(std::string_view source, std::string_view target) {
  const std::string from = ResolveFileCase(source);
  const std::string to = ResolveFileCase(target);
  const auto fail = [&] {
    throw EFileError(Format("Nelze přejmenovat soubor '%s' na '%s'", std::string(source).c_str(),
                            std::string(target).c_str()));
  };
  struct stat src {};
  if (::lstat(from.c_str(), &src) != 0) fail();
  struct stat dst {};
  if (::lstat(to.c_str(), &dst) == 0) {
    // The same device and inode under both names means only the spelling differs, so the target
    // must not be deleted first.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      // One file under two spellings: only the letter case changes.
      if (::rename(from.c_str(), to.c_str()) != 0) fail();
      return;
    }
    try {
      // A failed delete is ignored here; the lstat below decides whether the target is still in
      // the way.
      DeleteFileChecked(to);
    } catch (const EFileError&) {
    }
    // A read-only target survives DeleteFileChecked, and this check stops rename from overwriting
    // it anyway.
    if (::lstat(to.c_str(), &dst) == 0) fail();  // the target would be replaced
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  // Only EXDEV (different file systems) with a regular source gets the copy fallback; any other
  // rename error fails at once.
  if (errno != EXDEV || !S_ISREG(src.st_mode)) fail();
  if (!CopyReplacing(from, to)) fail();
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    fail();
  }
}

void DeleteFileChecked(std::string_view path) {
  const std::string real = ResolveFileCase(path);
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) {
    // A missing file, or a path through a non-directory, counts as already gone; any other lstat
    // error falls through to the throw.
    if (errno == ENOENT || errno == ENOTDIR) return;
  } else if (!S_ISDIR(st.st_mode) && (S_ISLNK(st.st_mode) || (st.st_mode & 0222) != 0) &&
             ::unlink(real.c_str()) == 0) {
    return;
  }
  throw EFileError(Format("Nelze smazat soubor '%s'", std::string(path).c_str()));
}

}  // namespace paz
