/*
 * Implements TIniFile by loading the whole file into a fresh TIniDocument on every call. Load
 * picks the encoding from a byte order mark and splits the body into lines, keeping each line's
 * raw bytes plus a UTF-8 text copy. Lookups scan the text copies; edits mark lines changed or
 * insert new ones. Serialize writes untouched lines back from their raw bytes and encodes only the
 * changed ones. Every write goes through Modify, which loads, applies a change callback and
 * replaces the file through Replace only when the callback reports a change.
 */
#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/Codepage.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

namespace paz {

namespace {

enum class TEncoding { Cp1250, Utf8Bom, Utf16Le };

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Serialize emits raw for an unchanged line; once changed is set, text is encoded again and ended
// with the document's eol_ instead.
struct TLine {
  std::string raw;   // as read, terminator included (UTF-8 unless code page 1250)
  std::string text;  // UTF-8, without the terminator
  bool changed = false;
};

struct TKeyLine {
  std::string key;
  std::string value;
};

// A header is any trimmed line starting with '['. The name is what lies before the first ']', or
// up to the end when there is none, trimmed; e.g. "[ Map ]x" gives "Map".
std::optional<std::string> SectionOf(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  return Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// Comment and header lines are no key. Text before the first '=' is the key and the rest is the
// value, both trimmed. A value wrapped in one kind of matching quote loses them, e.g. name = 'a b'
// gives value a b. A lone quote character stays, because the size must be at least 2.
std::optional<TKeyLine> KeyOf(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  TKeyLine line{Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1))};
  std::string& v = line.value;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return line;
}

class TIniDocument {
 public:
  // False when the file exists but cannot be read.
  bool Load(const std::string& path) {
    lines_.clear();
    std::string bytes;
    const TFileReadResult read = ReadWholeFile(path, bytes);
    // A missing file gives an empty document and true. A failed read gives false, which Modify
    // turns into an error and Read ignores.
    if (read != TFileReadResult::Read) return read == TFileReadResult::Missing;
    std::string body;
    if (bytes.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
      encoding_ = TEncoding::Utf8Bom;
      body = bytes.substr(kUtf8Bom.size());
    } else if (HasUtf16LeBom(bytes)) {
      encoding_ = TEncoding::Utf16Le;
      body = Utf16LeToUtf8(std::string_view(bytes).substr(kUtf16LeBom.size()));
    } else {
      // A code page 1250 body stays as bytes here; each line is converted separately below, so raw
      // keeps the original bytes.
      encoding_ = TEncoding::Cp1250;
      body = std::move(bytes);
    }
    bool eolSeen = false;
    // Each line includes its '\n', though the last line may lack one. The first terminator seen
    // sets eol_ for new and changed lines; a file with no terminator keeps the CRLF default.
    for (size_t start = 0; start < body.size();) {
      size_t end = body.find('\n', start);
      end = end == std::string::npos ? body.size() : end + 1;
      TLine line;
      line.raw = body.substr(start, end - start);
      std::string_view content = line.raw;
      if (!content.empty() && content.back() == '\n') {
        content.remove_suffix(1);
        const bool crlf = !content.empty() && content.back() == '\r';
        if (crlf) content.remove_suffix(1);
        if (!eolSeen) eol_ = crlf ? "\r\n" : "\n";
        eolSeen = true;
      }
      // The text is UTF-8 for every encoding, so all name comparisons work on the same form.
      line.text = encoding_ == TEncoding::Cp1250 ? Cp1250ToUtf8(content) : std::string(content);
      lines_.push_back(std::move(line));
      start = end;
    }
    return true;
  }

  // For a UTF-16LE file, raw already holds UTF-8, so the body is assembled in UTF-8 and converted
  // once behind the mark.
  std::string Serialize() const {
    std::string body;
    for (const TLine& line : lines_) {
      if (!line.changed) {
        body += line.raw;
        continue;
      }
      body += encoding_ == TEncoding::Cp1250 ? Utf8ToCp1250(line.text) : line.text;
      body += eol_;
    }
    switch (encoding_) {
      case TEncoding::Cp1250:
        return body;
      case TEncoding::Utf8Bom:
        return std::string(kUtf8Bom) + body;
      case TEncoding::Utf16Le:
        return std::string(kUtf16LeBom) + Utf8ToUtf16Le(body);
    }
    return body;
  }

  // Index of the first "[section]" line of that name.
  std::optional<size_t> FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const auto name = SectionOf(lines_[i].text);
      if (name && AnsiSameText(*name, section)) return i;
    }
    return std::nullopt;
  }

  // One behind the last line of the section whose header is at index header.
  size_t SectionEnd(size_t header) const {
    // A section runs to the next header of any name, or to the end; e.g. a header at 2 with the
    // next header at 6 gives 6.
    size_t i = header + 1;
    while (i < lines_.size() && !SectionOf(lines_[i].text)) ++i;
    return i;
  }

  std::optional<size_t> FindKey(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    // Only the first section of that name is searched, even when a later duplicate section holds
    // the key.
    for (size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i) {
      const auto line = KeyOf(lines_[i].text);
      if (line && AnsiSameText(line->key, key)) return i;
    }
    return std::nullopt;
  }

  void Insert(size_t at, std::string text) {
    // The line before gets the terminator it may lack as the file's last line.
    if (at > 0 && !lines_[at - 1].changed && !lines_[at - 1].raw.ends_with('\n'))
      lines_[at - 1].raw += eol_;
    // Inserted lines have an empty raw and changed set, so Serialize writes their text followed by
    // eol_.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), TLine{{}, std::move(text), true});
  }

  // There are three cases. An existing key keeps the file's spelling of its name and gets the
  // value unquoted. A key missing from an existing section goes after that section's last
  // non-blank line. A missing section is appended at the end after a blank separator line.
  void Set(std::string_view section, std::string_view key, std::string_view value) {
    if (const auto at = FindKey(section, key)) {
      TLine& line = lines_[*at];
      line.text = KeyOf(line.text)->key + "=" + std::string(value);
      line.changed = true;
      return;
    }
    const std::string entry = std::string(key) + "=" + std::string(value);
    if (const auto header = FindSection(section)) {
      size_t at = SectionEnd(*header);
      while (at > *header + 1 && Trim(lines_[at - 1].text).empty()) --at;
      Insert(at, entry);
      return;
    }
    // The separator is added only when the last line has content; an empty file gets the header as
    // its first line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) Insert(lines_.size(), "");
    Insert(lines_.size(), "[" + std::string(section) + "]");
    Insert(lines_.size(), entry);
  }

  bool EraseSection(std::string_view section) {
    bool erased = false;
    // Loops until no header of that name remains, so duplicate sections all go; the result tells
    // Modify whether to write at all.
    while (const auto header = FindSection(section)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                   lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(*header)));
      erased = true;
    }
    return erased;
  }

  // Only the first matching key of the first matching section is removed; false leaves the file
  // unwritten.
  bool DeleteKey(std::string_view section, std::string_view key) {
    const auto at = FindKey(section, key);
    if (!at) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
  }

  const std::vector<TLine>& lines() const { return lines_; }

 private:
  TEncoding encoding_ = TEncoding::Cp1250;
  std::string eol_ = "\r\n";
  std::vector<TLine> lines_;
};

// Replaces the file with content: a temporary file beside it renamed over it;
// in place when the directory takes no new files but the file may be written.
bool Replace(const std::string& path, const std::string& content) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // An existing non-regular file, or one with no write bit for anyone, is refused, so a read-only
  // file is not replaced by a rename that the directory's permissions alone would allow.
  if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)) return false;
  TAtomicFile file(path);
  if (!file.IsOpen()) {
    // The direct path is taken only for an existing file when errno reports EACCES after the
    // temporary could not be made. That write truncates in place and is not atomic.
    if (!exists || errno != EACCES) return false;
    const int direct = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (direct < 0) return false;
    const bool ok = WriteAll(direct, content) && ::fsync(direct) == 0;
    return ::close(direct) == 0 && ok;
  }
  // The replacement takes the old file's permission bits, or 0644 for a new file.
  return file.SetMode(exists ? (st.st_mode & 07777) : 0644) && file.Write(content) &&
         file.Commit();
}

}  // namespace

TIniFile::TIniFile(std::string_view fileName) : fileName_(fileName) {}

namespace {

TIniDocument Read(const std::string& fileName) {
  TIniDocument doc;
  // Load's result is ignored here, so an unreadable file reads as empty and every getter returns
  // its default.
  doc.Load(ResolveFileCase(fileName));
  return doc;
}

template <class Change>
void Modify(const std::string& fileName, Change change) {
  // The file is found regardless of letter case; the error message names the file as the caller
  // gave it.
  const std::string path = ResolveFileCase(fileName);
  TIniDocument doc;
  const auto fail = [&] {
    throw EFileError(Format("Nelze zapsat do souboru '%s'", fileName.c_str()));
  };
  if (!doc.Load(path)) fail();
  // A callback returning false, such as one deleting a key that is not there, leaves the file
  // untouched.
  if (!change(doc)) return;  // nothing to write
  if (!Replace(path, doc.Serialize())) fail();
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const TIniDocument doc = Read(fileName_);
  // KeyOf runs again on the found line to get its trimmed, unquoted value.
  if (const auto at = doc.FindKey(section, key)) return KeyOf(doc.lines()[*at].text)->value;
  return std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  // A missing key reads as an empty string, which StrToIntDef receives together with def.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::SectionExists(std::string_view section) const {
  return Read(fileName_).FindSection(section).has_value();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Read(fileName_).FindKey(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  const TIniDocument doc = Read(fileName_);
  std::vector<std::string> keys;
  // Only the first section of that name is listed, including keys that appear more than once.
  if (const auto header = doc.FindSection(section)) {
    for (size_t i = *header + 1, end = doc.SectionEnd(*header); i < end; ++i)
      if (const auto line = KeyOf(doc.lines()[i].text)) keys.push_back(line->key);
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> sections;
  const TIniDocument doc = Read(fileName_);
  // A section name appears once for each of its headers, duplicates included.
  for (const TLine& line : doc.lines())
    if (const auto name = SectionOf(line.text)) sections.push_back(*name);
  return sections;
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  // Set always reports a change, so every write rewrites the file even when the value is the same.
  Modify(fileName_, [&](TIniDocument& doc) {
    doc.Set(section, key, value);
    return true;
  });
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::EraseSection(std::string_view section) {
  Modify(fileName_, [&](TIniDocument& doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Modify(fileName_, [&](TIniDocument& doc) { return doc.DeleteKey(section, key); });
}

}  // namespace paz
