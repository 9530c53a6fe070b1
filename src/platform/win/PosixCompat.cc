/*
 * Provides, on the Windows C runtime, the POSIX-style calls PosixCompat.h routes here by macro:
 * positional read and write, fsync, rename, temporary files and directories, a process probe,
 * environment changes and a decimal-separator query. Names are converted from UTF-8 to UTF-16 for
 * the wide API, and system errors become the errno values POSIX callers test, with EIO for the
 * rest. Each positional transfer moves at most one 1 GiB chunk, so callers must loop as they do on
 * short pread and pwrite counts.
 */
#include "platform/win/PosixCompat.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// The length n counts the terminator, which resize then drops; on a failed conversion the result
// is an empty string.
std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

// A sharing violation maps to EACCES like denied access, since POSIX has no separate code for it.
void SetErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
  }
}

// One ReadFile or WriteFile at the given offset; returns the bytes moved, 0 at end of file on
// reads, or -1 with errno set.
ssize_t Transfer(int fd, void* buf, size_t count, long long offset, bool write) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  // Counts above 1 GiB are cut so the count fits a DWORD; the caller sees a short transfer and
  // continues.
  const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD done = 0;
  const BOOL ok = write ? WriteFile(h, buf, chunk, &done, &at) : ReadFile(h, buf, chunk, &done, &at);
  if (!ok) {
    const DWORD error = GetLastError();
    // Reading at or past the end returns 0, as pread does, instead of an error.
    if (!write && error == ERROR_HANDLE_EOF) return 0;
    SetErrnoFromWin32(error);
    return -1;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

extern "C" {

ssize_t paz_pread(int fd, void* buf, size_t count, long long offset) {
  return Transfer(fd, buf, count, offset, false);
}

ssize_t paz_pwrite(int fd, const void* buf, size_t count, long long offset) {
  return Transfer(fd, const_cast<void*>(buf), count, offset, true);
}

int paz_fsync(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (FlushFileBuffers(h)) return 0;
  SetErrnoFromWin32(GetLastError());
  return -1;
}

// Replaces an existing target and returns only after the move is written through.
int paz_rename(const char* from, const char* to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  SetErrnoFromWin32(GetLastError());
  return -1;
}

}  // extern "C"

namespace {

// Fills the trailing XXXXXX of pattern with a fresh name and calls create on
// it until that does not fail for an existing name.
template <class Create>
auto UniqueName(char* pattern, Create create, decltype(create(pattern)) failure) {
  // The pattern must end in six X; otherwise errno is EINVAL and nothing is created.
  const size_t size = std::strlen(pattern);
  if (size < 6 || std::strcmp(pattern + size - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return failure;
  }
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Process id, tick count and a call counter shared across calls feed the name; each of the six
    // characters is one base-36 digit of v, lowest first, so v = 37 fills "bbaaaa".
    unsigned v = static_cast<unsigned>(GetCurrentProcessId()) * 7919u + GetTickCount() + ++counter * 104729u;
    for (size_t i = 0; i < 6; ++i) {
      pattern[size - 6 + i] = "abcdefghijklmnopqrstuvwxyz0123456789"[v % 36];
      v /= 36;
    }
    const auto result = create(pattern);
    // Only a failure with EEXIST tries another name; success or any other error returns at once.
    if (result != failure || errno != EEXIST) return result;
  }
  return failure;
}

}  // namespace

extern "C" {

int paz_mkstemp(char* pattern) {
  return UniqueName(pattern, [](const char* p) {
    return _wopen(Wide(p).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
  }, -1);
}

char* paz_mkdtemp(char* pattern) {
  return UniqueName(pattern, [](char* p) { return _wmkdir(Wide(p).c_str()) == 0 ? p : nullptr; },
                    static_cast<char*>(nullptr));
}

// Returns nonzero when the process exists; a process that denies the query is counted as alive,
// since access denied means it is there.
int paz_process_alive(long long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const BOOL ok = GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return ok && code == STILL_ACTIVE;
}

int paz_setenv(const char* name, const char* value, int overwrite) {
  // With overwrite zero, an already set variable is left unchanged and 0 is returned.
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

int paz_unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

}  // extern "C"

// Returns a non-null token so callers that test for failure go on; no locale data exists behind
// it.
locale_t newlocale(int, const char*, locale_t) { return reinterpret_cast<locale_t>(1); }
void freelocale(locale_t) {}

// Ignores the item and the locale and returns the user's decimal separator as UTF-8, or "." if the
// system does not report one.
const char* nl_langinfo_l(int, locale_t) {
  static char separator[8] = ".";
  wchar_t wide[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, wide, 8) > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, separator, sizeof separator, nullptr, nullptr);
  return separator;
}
