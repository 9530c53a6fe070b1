#include "platform/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/Codepage.h"
#include "base/Strings.h"

namespace paz {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Every entry name of a directory except "." and "..", sorted.
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool StatFollow(std::string_view path, struct stat& st) {
  return ::stat(std::string(path).c_str(), &st) == 0;
}

}  // namespace

std::string ResolveFileCase(std::string_view path) {
  if (path.empty() || Exists(std::string(path))) return std::string(path);
  std::string done = path.front() == '/' ? "/" : "";
  size_t pos = path.front() == '/' ? 1 : 0;
  bool found = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(pos, slash - pos);
    std::string next(part);
    if (found && !part.empty() && part != "." && part != "..") {
      const std::string candidate = done + next;
      if (!Exists(candidate)) {
        found = false;
        for (const std::string& name : EntryNames(done.empty() ? "." : done)) {
          if (AnsiSameText(name, part)) {
            next = name;
            found = true;
            break;
          }
        }
      }
    }
    done += next;
    if (slash < path.size()) done += '/';
    pos = slash + 1;
  }
  return done;
}

bool FileExists(std::string_view path) {
  struct stat st {};
  return StatFollow(ResolveFileCase(path), st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st {};
  return StatFollow(ResolveFileCase(path), st) && S_ISDIR(st.st_mode);
}

bool MatchesMask(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Compare code points of the folded texts, so "?" stands for one letter.
  const std::u16string n = Utf8ToUtf16(AnsiUpperCase(name));
  const std::u16string p = Utf8ToUtf16(AnsiUpperCase(pattern));
  size_t ni = 0, pi = 0, starP = std::u16string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
      ++ni;
      ++pi;
    } else if (pi < p.size() && p[pi] == u'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::u16string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern,
                                       TListKind kind) {
  const std::string real = ResolveFileCase(dir);
  std::vector<std::string> out;
  for (const std::string& name : EntryNames(real)) {
    if (!MatchesMask(name, pattern)) continue;
    if (kind != TListKind::All) {
      struct stat st {};
      if (!StatFollow(AddBackslash(real.empty() ? "." : real) + name, st)) continue;
      if (kind == TListKind::Files && !S_ISREG(st.st_mode)) continue;
      if (kind == TListKind::Directories && !S_ISDIR(st.st_mode)) continue;
    }
    out.push_back(name);
  }
  return out;
}

bool ForceDirectories(std::string_view path) {
  const std::string real = DelBackslash(ResolveFileCase(path));
  if (real.empty()) return false;
  for (size_t slash = real.find('/', 1);; slash = real.find('/', slash + 1)) {
    const std::string part = real.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return StatFollow(real, st) && S_ISDIR(st.st_mode);
}

bool IsReadOnly(std::string_view path) {
  struct stat st {};
  return StatFollow(ResolveFileCase(path), st) && (st.st_mode & 0222) == 0;
}

bool SetReadOnly(std::string_view path, bool readOnly) {
  const std::string real = ResolveFileCase(path);
  struct stat st {};
  if (!StatFollow(real, st)) return false;
  const mode_t mode = readOnly ? (st.st_mode & ~mode_t{0222}) : (st.st_mode | S_IWUSR);
  return ::chmod(real.c_str(), mode & 07777) == 0;
}

}  // namespace paz
