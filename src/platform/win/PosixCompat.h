// The few POSIX calls the file code uses, on the Windows C runtime. The
// Windows build includes this header ahead of every source file (-include).
// Files open in binary mode and are never inherited; rename replaces an
// existing target as POSIX rename does.
#pragma once

#ifdef _WIN32

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Every open of ours asks for O_CLOEXEC; on Windows that is where binary
// mode comes in, so no CR/LF translation ever touches a table.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// A directory cannot be opened as a file; opening one fails as it should
// where the flush of a directory entry is only a courtesy.
#define O_DIRECTORY 0x40000000
#ifndef EDQUOT
#define EDQUOT ENOSPC
#endif
#define S_ISLNK(m) 0

#ifdef __cplusplus
extern "C" {
#endif
ssize_t paz_pread(int fd, void* buf, size_t count, long long offset);
ssize_t paz_pwrite(int fd, const void* buf, size_t count, long long offset);
int paz_fsync(int fd);
int paz_rename(const char* from, const char* to);
int paz_mkstemp(char* pattern);
char* paz_mkdtemp(char* pattern);
int paz_process_alive(long long pid);
int paz_setenv(const char* name, const char* value, int overwrite);
int paz_unsetenv(const char* name);
#ifdef __cplusplus
}
#endif

#define pread paz_pread
#define pwrite paz_pwrite
#define fsync paz_fsync
#define mkstemp paz_mkstemp
#define mkdtemp paz_mkdtemp
#define setenv paz_setenv
#define unsetenv paz_unsetenv
// Function-like, so "using ::rename;" in the standard headers keeps the original.
#define rename(from, to) paz_rename(from, to)
#define kill(pid, sig) ((sig) == 0 && paz_process_alive(pid) ? 0 : (errno = ESRCH, -1))

#ifdef __cplusplus
inline int lstat(const char* path, struct stat* st) { return stat(path, st); }
inline int mkdir(const char* path, int) { return _mkdir(path); }
inline int fchmod(int, int) { return 0; }  // read-only is an attribute, set by name
inline struct tm* localtime_r(const time_t* t, struct tm* out) {
  return localtime_s(out, t) == 0 ? out : nullptr;
}

// The user's decimal separator, for the one place that asks the C library for it.
#include <locale.h>
typedef void* locale_t;
#define LC_NUMERIC_MASK 1
#define RADIXCHAR 0x10000
locale_t newlocale(int mask, const char* name, locale_t base);
void freelocale(locale_t l);
const char* nl_langinfo_l(int item, locale_t l);
#endif

#endif  // _WIN32
