/*
 * Hands a file or URL to the desktop's xdg-open when a display is present, and records every
 * request in a process-wide list that tests can read and clear. ShellOpen checks DISPLAY and
 * WAYLAND_DISPLAY, searches PATH for an executable xdg-open and starts it detached. A request that
 * was not handed over is appended to the file named by PAZ_SHELL_LOG, if set. One mutex guards the
 * list and the log write; the spawn runs outside it.
 */
#include "platform/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace paz {

namespace {

std::mutex gMutex;
std::vector<TShellRequest> gRequests;

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::string FindOpener() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::string();
  const std::string_view dirs = path;
  // Using <= lets a trailing ':' yield a final empty element: "/bin:" tries "/bin/xdg-open", then
  // "./xdg-open".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    // An empty element of PATH is the current directory.
    std::string candidate(end > start ? dirs.substr(start, end - start) : std::string_view("."));
    candidate.append("/xdg-open");
    struct stat st {};
    // Only an executable regular file is taken, so a directory named xdg-open is skipped.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

// Starts the opener in a grandchild that belongs to no one here: the child
// exits at once and is reaped at once, so nothing is left to wait for and no
// zombie stays behind. Between fork and exec only async-signal-safe calls.
bool SpawnDetached(const std::string& opener, const std::string& path) {
  // Opened before fork so the child needs no allocation. O_CLOEXEC keeps this descriptor out of
  // the opener, while the copies dup2 makes on 0 to 2 stay open.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return false;
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(devNull);
    return false;
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      ::execv(opener.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(devNull);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True only when the first child exited 0, meaning the second fork worked; whether execv
  // succeeded is never seen here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ShellOpen(std::string_view path) {
  const std::string target(path);
  bool handed = false;
  if (HasDisplay()) {
    const std::string opener = FindOpener();
    handed = !opener.empty() && SpawnDetached(opener, target);
  }
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.push_back(TShellRequest{target, handed});
  // A request that was handed to the opener is not logged.
  if (!handed) {
    if (const char* log = std::getenv("PAZ_SHELL_LOG"); log != nullptr && *log != '\0') {
      std::ofstream out(log, std::ios::app | std::ios::binary);
      out << target << '\n';
    }
  }
  return handed;
}

std::vector<TShellRequest> ShellRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRequests;
}

void ClearShellRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.clear();
}

}  // namespace paz
