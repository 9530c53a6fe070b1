// File operations that raise EFileError with the module's Czech messages.
// Paths are found with letter case ignored (platform/FileNames.h): a file the
// data name "OBCE.DBF" is the file obce.dbf when only that one exists.
#pragma once

#include <string_view>

namespace paz {

// Copies source to target, replacing a target that exists, also a read-only
// one. The new target is writable. The copy is made beside the target and
// renamed into place, so a failed copy leaves the old target as it was.
// Raises "Nelze zkopírovat soubor '%s' do '%s'".
void CopyFileOver(std::string_view source, std::string_view target);

// Deletes target (failing silently), then moves source to target, also across
// file systems. A read-only target cannot be deleted and so makes the move
// fail. Raises "Nelze přejmenovat soubor '%s' na '%s'".
void RenameFileOver(std::string_view source, std::string_view target);

// Deletes the file; a missing file is no error. A read-only file or a
// directory cannot be deleted. Raises "Nelze smazat soubor '%s'".
void DeleteFileChecked(std::string_view path);

}  // namespace paz
