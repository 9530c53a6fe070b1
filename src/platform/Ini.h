// Settings files of the INI kind ("[Section]" lines, then "Key=Value" lines),
// such as a map's settings file. Every call reads the file afresh and every
// change rewrites it at once, as the system's profile functions do, so the
// host and the module never see stale content.
//
// Section and key names compare without regard to letter case; blanks around
// names and values are ignored and a value in matching quotes loses them.
// Lines starting with ";", lines that are no key, and everything the module
// does not change stay byte for byte, in their order. The file keeps its
// encoding: code page 1250 by default, UTF-8 when it starts with a UTF-8 byte
// order mark, UTF-16LE when it starts with that mark (marks kept); and its
// line ends (CRLF for a new file). A character that code page 1250 cannot
// hold is written as "?" into a code page 1250 file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paz {

class TIniFile {
 public:
  // The file is found with letter case ignored; it need not exist.
  explicit TIniFile(std::string_view fileName);
  const std::string& FileName() const { return fileName_; }

  // The first matching key of the first matching section; def when missing
  // (also when the file cannot be read).
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of the section in file order (every key line counts).
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;

  // Each raises EFileError "Nelze zapsat do souboru '%s'" when the file
  // cannot be written: read-only (no write permission bit), a directory
  // that cannot be written, an unreadable file. The file is replaced
  // atomically; on failure it stays as it was.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // Removes every "[section]" of that name with all its lines.
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string fileName_;
};

}  // namespace paz
