// The disk through the Windows API. Paths go to the system in UTF-16, so that
// names with Czech letters reach the file system as they are, whatever the
// system's ANSI code page. Files are shared for reading, writing and deleting,
// so that replacing a file another handle still reads works as it does on
// other systems.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "base/CaseFold.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/FileSystem.h"
#include "platform/win/WideText.h"

namespace paz {

namespace {

// Every handle opened here lets other handles read, write, delete or rename the same file while it
// stays open; OpenHandle and the identity probe in Stat both pass it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes a file that replaces another takes over.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// Sorts a system error code into the few kinds callers tell apart; an invalid name or unreachable
// network path counts as Missing like an absent file, and every code not listed, access denied
// included, becomes Other.
TFileFault FaultOf(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return TFileFault::Missing;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return TFileFault::DiskFull;
    case ERROR_NOT_SAME_DEVICE:
      return TFileFault::CrossDevice;
    default:
      return TFileFault::Other;
  }
}

// The system's own text of an error, in the user's language.
std::string ReasonOf(DWORD err) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself, which is why the
  // address of text is passed cast as the buffer and released with LocalFree below; language 0
  // lets the system choose.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no text for the code, the reason falls back to the word and the number,
  // e.g. error 1234 gives "chyba 1234".
  std::string reason = n > 0 ? win::Narrow(std::wstring_view(text, n)) : Format("chyba %lu", err);
  if (text != nullptr) LocalFree(text);
  // Trailing dots, spaces and CR/LF are cut so the reason can sit inside a longer message.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  return reason;
}

// Marked noreturn, so no caller needs code after it; callers pass the code they read from
// GetLastError right after the failing call, before another call can replace it.
[[noreturn]] void Fail(std::string_view what, std::string_view path, DWORD err) {
  RaiseFileError(what, path, ReasonOf(err), FaultOf(err));
}

constexpr const char* kReadFailed = "Chyba při čtení souboru";
constexpr const char* kWriteFailed = "Chyba při zápisu do souboru";

// Splits a 64-bit offset into the OVERLAPPED halves, so each ReadFile or WriteFile starts at that
// offset whatever came before; offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

// One call moves at most this much, so that a count always fits a DWORD.
constexpr size_t kMaxChunk = size_t{1} << 30;

// Owns the handle and closes it on destruction unless Close already did; the path is kept for
// Path() and error messages.
class TWinFile final : public TFile {
 public:
  TWinFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~TWinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  const std::string& Path() const override { return path_; }

  // Fills the buffer in chunks of at most kMaxChunk and stops early at end of file, so a count
  // below size means end of file; e.g. 3 GiB from offset 0 of a 2 GiB file is two 1 GiB reads,
  // then the third reports end and 2 GiB is returned.
  size_t ReadAt(uint64_t offset, void* data, size_t size) override {
    Require();
    size_t done = 0;
    while (done < size) {
      OVERLAPPED ov = At(offset + done);
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min(size - done, kMaxChunk));
      if (!ReadFile(handle_, static_cast<char*>(data) + done, want, &n, &ov)) {
        const DWORD err = GetLastError();
        // A positional read at or past the end fails with ERROR_HANDLE_EOF; that is treated as end
        // of file, not as an error.
        if (err == ERROR_HANDLE_EOF) break;
        Fail(kReadFailed, path_, err);
      }
      // A successful read of zero bytes also means end; without this check the loop would never
      // finish.
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  // Either writes all size bytes or throws; a call that succeeds but writes nothing is reported as
  // disk full so the loop cannot spin forever.
  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    Require();
    size_t done = 0;
    while (done < size) {
      OVERLAPPED ov = At(offset + done);
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min(size - done, kMaxChunk));
      if (!WriteFile(handle_, static_cast<const char*>(data) + done, want, &n, &ov))
        Fail(kWriteFailed, path_, GetLastError());
      if (n == 0) Fail(kWriteFailed, path_, ERROR_DISK_FULL);
      done += n;
    }
  }

  uint64_t Size() override {
    Require();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) Fail("Nelze zjistit velikost souboru", path_, GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
  }

  // Sets end of file to exactly size, shrinking or lengthening the file, through the handle and
  // without a seek.
  void Truncate(uint64_t size) override {
    Require();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
      Fail(kWriteFailed, path_, GetLastError());
  }

  void Sync() override {
    Require();
    if (!FlushFileBuffers(handle_)) Fail(kWriteFailed, path_, GetLastError());
  }

  // std::exchange marks the handle closed before CloseHandle runs, so a failed close is not
  // repeated by the destructor and a second Close returns at once.
  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    if (!CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) Fail(kWriteFailed, path_, GetLastError());
  }

 private:
  // Every operation but Path and Close goes through this after Close, raising a file error with an
  // empty reason since there is no system code.
  void Require() const {
    if (handle_ == INVALID_HANDLE_VALUE) RaiseFileError("Soubor není otevřen", path_, "");
  }

  HANDLE handle_;
  std::string path_;
};

// Holds the handle Lock opened; the lock lasts exactly as long as this object.
class TWinLock final : public TFileLock {
 public:
  explicit TWinLock(HANDLE handle) : handle_(handle) {}
  ~TWinLock() override { CloseHandle(handle_); }  // closing releases the lock

 private:
  HANDLE handle_;
};

// An empty path stands for the current directory, so an empty directory part names "." instead of
// failing as an empty name.
std::wstring WidePath(const std::string& path) { return win::Wide(path.empty() ? std::string(".") : path); }

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

class TWinFileSystem final : public TFileSystem {
 public:
  // Read, Write and ReadWrite need an existing file; Create makes the file or empties an existing
  // one.
  std::unique_ptr<TFile> Open(const std::string& path, TOpenMode mode) override {
    HANDLE h = INVALID_HANDLE_VALUE;
    switch (mode) {
      case TOpenMode::Read:
        h = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
        break;
      case TOpenMode::Write:
        h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        // A file whose access grants writing but not reading still opens for Write; ReadAt on such
        // a handle then fails.
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
          h = OpenHandle(path, GENERIC_WRITE, OPEN_EXISTING);
        break;
      case TOpenMode::ReadWrite:
        h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        break;
      case TOpenMode::Create:
        h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        break;
    }
    const char* what = mode == TOpenMode::Create ? "Nelze vytvořit soubor" : "Nelze otevřít soubor";
    if (h == INVALID_HANDLE_VALUE) Fail(what, path, GetLastError());
    // CreateFileW also opens consoles, pipes and devices; anything that is not a disk file is
    // closed and reported as ERROR_DIRECTORY.
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      Fail(what, path, ERROR_DIRECTORY);
    }
    return std::make_unique<TWinFile>(h, path);
  }

  std::unique_ptr<TFile> CreateTemp(const std::string& target) override {
    const std::string dir = ExtractFilePath(target);
    // The temporary file sits beside the target so a later Rename onto it stays on one volume: for
    // directory "data/" and name "jevy.dbf" the stem is "data/.jevy.dbf." and six characters
    // follow.
    const std::string stem = (dir.empty() ? std::string("./") : dir) + "." + ExtractFileName(target) + ".";
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Tick count, process id in the upper half and a stack address are mixed so processes and
    // threads starting together draw different names.
    uint64_t seed = GetTickCount64() ^ (uint64_t{GetCurrentProcessId()} << 32) ^ reinterpret_cast<uintptr_t>(&seed);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = stem;
      for (int i = 0; i < 6; ++i) {
        // Linear congruential step; characters come from the high bits, because the low bits of
        // such a generator repeat with short periods.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
      }
      // CREATE_NEW fails on an existing name, so no file is overwritten; only name collisions are
      // retried, any other error throws.
      HANDLE h = OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<TWinFile>(h, name);
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) Fail("Nelze vytvořit soubor", name, err);
    }
    // After 100 collisions in a row the error names the stem with XXXXXX in place of the six
    // characters.
    Fail("Nelze vytvořit soubor", stem + "XXXXXX", ERROR_FILE_EXISTS);
  }

  // A path that cannot be queried yields a default TFileInfo; permissions carries only the hidden
  // and archive bits.
  TFileInfo Stat(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return {};
    TFileInfo info;
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TFileInfo::TKind::Directory
                : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) ? TFileInfo::TKind::Other
                                                                   : TFileInfo::TKind::File;
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    info.permissions = data.dwFileAttributes & kCarriedAttributes;
    // The volume's serial number and the file's index tell whether two paths
    // name one file; without a handle, the full path folded stands in.
    HANDLE h = CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION byHandle{};
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &byHandle)) {
      info.volume = byHandle.dwVolumeSerialNumber;
      info.id = (uint64_t{byHandle.nFileIndexHigh} << 32) | byHandle.nFileIndexLow;
    } else {
      // Fallback identity: volume UINT64_MAX marks id as a hash of the case-folded full path,
      // folded because this file system ignores case; if the full path fails or needs more than
      // 4*MAX_PATH characters, the path as given is hashed.
      wchar_t full[MAX_PATH * 4];
      const DWORD n = GetFullPathNameW(WidePath(path).c_str(), MAX_PATH * 4, full, nullptr);
      info.volume = UINT64_MAX;
      info.id = std::hash<std::string>{}(FoldCase(n > 0 && n < MAX_PATH * 4 ? win::Narrow(full) : path));
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return info;
  }

  // True for any kind of entry, directory included.
  bool EntryExists(const std::string& path) override {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Returns bare names, "." and ".." excluded, sorted by their UTF-8 bytes; a directory that
  // cannot be listed gives an empty list.
  std::vector<std::string> Entries(const std::string& dir) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const std::string pattern = (dir.empty() ? std::string(".") : dir) + "/*";
    HANDLE h = FindFirstFileW(win::Wide(pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      names.push_back(win::Narrow(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Directories are refused; a file that is already missing counts as removed.
  void Remove(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      Fail("Nelze smazat soubor", path, ERROR_DIRECTORY);
    if (!DeleteFileW(WidePath(path).c_str())) {
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) Fail("Nelze smazat soubor", path, err);
    }
  }

  // Replaces an existing target; MOVEFILE_WRITE_THROUGH makes the call return only once the move
  // is written to disk.
  void Rename(const std::string& from, const std::string& to) override {
    // No copy across volumes: the caller learns it is one (CrossDevice).
    if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD err = GetLastError();
      // Both names go in the path argument so the message shows source and target.
      Fail("Nelze přejmenovat soubor", from + "' na '" + to, err);
    }
  }

  // Only the hidden and archive bits of permissions are applied; every other attribute, read-only
  // included, stays as it was.
  void SetPermissions(const std::string& path, uint32_t permissions) override {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) Fail("Nelze nastavit práva souboru", path, GetLastError());
    DWORD wanted = (attributes & ~kCarriedAttributes) | (permissions & kCarriedAttributes);
    // An empty attribute set is written as FILE_ATTRIBUTE_NORMAL, the API's value for no
    // attributes.
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(wide.c_str(), wanted)) Fail("Nelze nastavit práva souboru", path, GetLastError());
  }

  // Reports failure by returning false rather than throwing, both for a missing path and a refused
  // change.
  bool SetReadOnly(const std::string& path, bool readOnly) override {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesW(wide.c_str(), wanted) != 0;
  }

  // The result of CreateDirectoryW is ignored; true whenever the path is a directory afterwards,
  // whether it was just made or already existed.
  bool MakeDirectory(const std::string& path) override {
    CreateDirectoryW(WidePath(path).c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // The file system keeps its directories in its own journal; renames made
  // with write-through need nothing more.
  void SyncDirectory(const std::string&) override {}

  // Matches the case folding Stat uses for its fallback identity.
  bool CaseSensitive() const override { return false; }

  // Tries a MAX_PATH buffer first; if that is too small the call returns the size needed with
  // terminator, so the buffer is grown once and the call repeated.
  std::string ShortPath(const std::string& path) override {
    const std::wstring wide = WidePath(path);
    std::wstring shortPath(MAX_PATH, L'\0');
    DWORD n = GetShortPathNameW(wide.c_str(), shortPath.data(), DWORD(shortPath.size()));
    if (n >= shortPath.size()) {
      shortPath.resize(n);
      n = GetShortPathNameW(wide.c_str(), shortPath.data(), DWORD(shortPath.size()));
    }
    // On failure, or if the needed size still grew, the path comes back unchanged; on success n
    // excludes the terminator and trims the buffer.
    if (n == 0 || n >= shortPath.size()) return path;
    shortPath.resize(n);
    return win::Narrow(shortPath);
  }

  // Gives the last component as stored on disk, in its stored case and long form; wildcards are
  // refused because FindFirstFileW would treat them as a pattern.
  std::string LongName(const std::string& path) override {
    if (path.empty() || path.find_first_of("*?") != std::string::npos) return {};
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW(WidePath(path).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return {};
    FindClose(h);
    return win::Narrow(found.cFileName);
  }

  // Creates the lock file if missing and locks its whole possible range exclusively; without
  // LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is granted.
  std::unique_ptr<TFileLock> Lock(const std::string& path) override {
    HANDLE h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) Fail("Nelze zamknout soubor", path, GetLastError());
    OVERLAPPED ov{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov)) {
      const DWORD err = GetLastError();
      // The handle is closed before throwing, since no TWinLock will own it.
      CloseHandle(h);
      Fail("Nelze zamknout soubor", path, err);
    }
    return std::make_unique<TWinLock>(h);
  }
};

}  // namespace

// One function-local instance, built on first call and shared by every caller.
TFileSystem& DiskFileSystem() {
  static TWinFileSystem fs;
  return fs;
}

}  // namespace paz
