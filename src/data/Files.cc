#include "data/Files.h"

#include <string>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"

namespace paz {

namespace {

// Copies the regular file source over target through a temporary file beside
// it. The result has source's permissions plus the owner's write bit. Raises
// the file layer's error; the helpers below replace it with their own words,
// which the users of these helpers know.
void CopyReplacing(TFileSystem& fs, const std::string& source, const std::string& target) {
  const TFileInfo from = fs.Stat(source);
  if (!from.IsFile()) RaiseFileError("Nelze otevřít soubor", source, "není to soubor");
  const TFileInfo to = fs.Stat(target);
  if (to.kind != TFileInfo::TKind::Missing) {
    if (!to.IsFile()) RaiseFileError("Nelze zapsat do souboru", target, "není to soubor");
    if (to.SameFile(from)) return;
  }
  auto in = fs.Open(source, TOpenMode::Read);
  TAtomicFile out(target, fs);
  const auto check = [&](bool ok) {
    if (!ok) throw EFileError(out.Error());
  };
  check(out.IsOpen());
  std::string buf(65536, '\0');
  for (uint64_t at = 0;;) {
    const size_t n = in->ReadAt(at, buf.data(), buf.size());
    if (n == 0) break;
    check(out.Write(std::string_view(buf.data(), n)));
    at += n;
  }
  check(out.SetMode(from.permissions | 0200));
  check(out.Commit());
}

}  // namespace

void CopyFileOver(std::string_view source, std::string_view target) {
  try {
    CopyReplacing(FileSystem(), ResolveFileCase(source), ResolveFileCase(target));
  } catch (const EFileError&) {
    throw EFileError(Format("Nelze zkopírovat soubor '%s' do '%s'", std::string(source).c_str(),
                            std::string(target).c_str()));
  }
}

void RenameFileOver(std::string_view source, std::string_view target) {
  TFileSystem& fs = FileSystem();
  const std::string from = ResolveFileCase(source);
  const std::string to = ResolveFileCase(target);
  const auto fail = [&] {
    throw EFileError(Format("Nelze přejmenovat soubor '%s' na '%s'", std::string(source).c_str(),
                            std::string(target).c_str()));
  };
  if (!fs.EntryExists(from)) fail();
  try {
    if (fs.EntryExists(to)) {
      if (fs.Stat(to).SameFile(fs.Stat(from))) {
        // One file under two spellings: only the letter case changes.
        fs.Rename(from, to);
        return;
      }
      try {
        DeleteFileChecked(to);
      } catch (const EFileError&) {
      }
      if (fs.EntryExists(to)) fail();  // the target would be replaced
    }
    try {
      fs.Rename(from, to);
      return;
    } catch (const EFileSystemError& e) {
      if (e.Fault() != TFileFault::CrossDevice || !fs.Stat(from).IsFile()) throw;
    }
    CopyReplacing(fs, from, to);
    try {
      fs.Remove(from);
    } catch (const EFileError&) {
      try {
        fs.Remove(to);
      } catch (const EFileError&) {
      }
      throw;
    }
  } catch (const EFileError&) {
    fail();
  }
}

void DeleteFileChecked(std::string_view path) {
  TFileSystem& fs = FileSystem();
  const std::string real = ResolveFileCase(path);
  const std::string message = Format("Nelze smazat soubor '%s'", std::string(path).c_str());
  if (!fs.EntryExists(real)) return;
  const TFileInfo info = fs.Stat(real);
  if (info.IsDirectory()) throw EFileError(message);
  // A read-only file keeps its place, as the read-only attribute keeps it; a
  // link (Stat sees its target, or nothing) goes.
  if (info.IsFile() && info.readOnly) throw EFileError(message);
  try {
    fs.Remove(real);
  } catch (const EFileError&) {
    throw EFileError(message);
  }
}

}  // namespace paz
