// File names on a case-sensitive file system used by data written for one
// that ignores case: tables, templates and maps are named in catalogues and
// settings with whatever letter case their author typed.
//
// Letter case is ignored as AnsiSameText ignores it (ASCII and the Czech and
// other Latin letters). "Read-only" is the state of a file without any write
// permission bit, the counterpart of the read-only attribute; it is honoured
// even where the process could write anyway (root).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paz {

// The path with each leading component that exists replaced by its real
// spelling: the exact name when it exists, else an entry of the directory
// equal to it without regard to case (the first in name order when several
// are), and an entry's own name for its short (8.3) one. Components from the
// first one that cannot be found on are kept as
// written, so the result also serves to create a file in an existing
// directory. An empty path stays empty.
std::string ResolveFileCase(std::string_view path);
// The same on a given file system rather than the one in use.
class TFileSystem;
std::string ResolveFileCase(TFileSystem& fs, std::string_view path);

// Existence of a regular file / a directory, with letter case ignored.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

enum class TListKind { Files, Directories, All };

// Names (not paths) of the entries of a directory matching a wildcard ("*"
// any run of characters, "?" one character, letter case ignored; "*.*"
// matches every name, as on the system the data come from), sorted by name;
// "." and ".." never. An empty list when the directory cannot be read.
std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern,
                                       TListKind kind = TListKind::Files);

// True when the name matches the wildcard as ListDirectory matches it.
bool MatchesMask(std::string_view name, std::string_view pattern);

// Creates the directory and every missing parent; true when it exists after.
bool ForceDirectories(std::string_view path);

// No write permission bit at all.
bool IsReadOnly(std::string_view path);
// Removes all write bits / adds the owner's write bit. False on failure.
bool SetReadOnly(std::string_view path, bool readOnly);

}  // namespace paz
