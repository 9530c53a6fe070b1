#include "platform/FileNames.h"

#include "base/Codepage.h"
#include "base/Strings.h"
#include "platform/FileSystem.h"

namespace paz {

namespace {

TFileInfo StatOf(std::string_view path) { return FileSystem().Stat(std::string(path)); }

}  // namespace

std::string ResolveFileCase(std::string_view path) { return ResolveFileCase(FileSystem(), path); }

std::string ResolveFileCase(TFileSystem& fs, std::string_view path) {
  if (path.empty()) return {};
  // Where case matters, a path found as written is spelled as on the disk; a
  // system that ignores case finds any spelling, so each component is looked
  // up in its directory's listing to learn the disk's own.
  const bool caseSensitive = fs.CaseSensitive();
  if (caseSensitive && fs.EntryExists(std::string(path))) return std::string(path);
  std::string done = IsPathDelim(path.front()) ? std::string(1, path.front()) : "";
  size_t pos = done.size();
  bool found = true;
  while (pos <= path.size()) {
    size_t slash = path.find_first_of(kPathDelims, pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(pos, slash - pos);
    std::string next(part);
    if (found && !part.empty() && part != "." && part != "..") {
      const bool exists = fs.EntryExists(done + next);
      if (!exists || !caseSensitive) {
        bool exact = false, listed = false;
        for (const std::string& name : fs.Entries(done.empty() ? "." : done)) {
          if (name == part) {
            exact = true;
            break;
          }
          if (!listed && AnsiSameText(name, part)) {
            next = name;
            listed = true;
          }
        }
        if (exact) next = std::string(part);
        // A component the listing does not show but the system finds is a
        // short name of an entry (spelled then by its own name), or a drive
        // or a folder that cannot be listed (kept as written).
        if (exists && !exact && !listed) {
          const std::string own = fs.LongName(done + next);
          if (!own.empty()) next = own;
        }
        found = exists || exact || listed;
      }
    }
    done += next;
    if (slash < path.size()) done += path[slash];
    pos = slash + 1;
  }
  return done;
}

bool FileExists(std::string_view path) { return StatOf(ResolveFileCase(path)).IsFile(); }

bool DirectoryExists(std::string_view path) {
  return StatOf(ResolveFileCase(path)).IsDirectory();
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
  for (const std::string& name : FileSystem().Entries(real)) {
    if (!MatchesMask(name, pattern)) continue;
    if (kind != TListKind::All) {
      const TFileInfo info = StatOf(AddBackslash(real.empty() ? "." : real) + name);
      if (kind == TListKind::Files && !info.IsFile()) continue;
      if (kind == TListKind::Directories && !info.IsDirectory()) continue;
    }
    out.push_back(name);
  }
  return out;
}

bool ForceDirectories(std::string_view path) {
  const std::string real = DelBackslash(ResolveFileCase(path));
  if (real.empty()) return false;
  for (size_t slash = real.find('/', 1);; slash = real.find('/', slash + 1)) {
    if (!FileSystem().MakeDirectory(real.substr(0, slash))) return false;
    if (slash == std::string::npos) break;
  }
  return StatOf(real).IsDirectory();
}

bool IsReadOnly(std::string_view path) {
  const TFileInfo info = StatOf(ResolveFileCase(path));
  return info.kind != TFileInfo::TKind::Missing && info.readOnly;
}

bool SetReadOnly(std::string_view path, bool readOnly) {
  return FileSystem().SetReadOnly(ResolveFileCase(path), readOnly);
}

}  // namespace paz
