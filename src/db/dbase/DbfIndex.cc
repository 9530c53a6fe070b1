/*
 * Files each table's live records under a 64-bit code of one field's value and finds them again,
 * and reads and writes the .pzx list of remembered indexes. A field's stored bytes are turned into
 * a TKey by KeyOfRaw. A TValue from a statement is first encoded as it would be stored, so both
 * sides reach the same code. TCodeTable holds only (code, record) pairs. For text fields, a hit is
 * confirmed by fetching the record through TFetch and comparing the trimmed bytes.
 */
#include "db/dbase/DbfIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/Errors.h"
#include "base/Format.h"

namespace paz::db {
namespace {

constexpr std::string_view kPzxMagic = "PZX 1";
constexpr size_t kMaxPzxBytes = 1 << 20;

// The code of a null value; no number, date or logical code equals it.
constexpr uint64_t kNullCode = 0x7FF8DEAD00000001ull;

// Numbers key by their exact double bits, so "1", " 1.0" and int64 1 all give one code. The
// comparison is true for -0, and assigning literal 0 clears the sign bit.
uint64_t DoubleCode(double d) {
  if (d == 0) d = 0;  // -0 and 0 are one key
  uint64_t code;
  std::memcpy(&code, &d, sizeof code);
  return code;
}

std::string_view TrimTail(std::string_view raw) {
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
  return raw;
}

}  // namespace

size_t TDbfFieldIndex::TCodeTable::Home(uint64_t code) const {
  // Number codes are double bits whose low bits are often all zero; mix them.
  code ^= code >> 33;
  code *= 0xFF51AFD7ED558CCDull;
  code ^= code >> 33;
  return size_t(code) & mask_;
}

// Erased slots are not carried over, so used_ is recounted from live pairs only and a rehash
// clears all tombstones.
void TDbfFieldIndex::TCodeTable::Rehash(size_t capacity) {
  std::vector<TSlot> old = std::move(slots_);
  slots_.assign(capacity, TSlot{0, kEmpty});
  mask_ = capacity - 1;
  used_ = 0;
  for (const TSlot& s : old)
    if (s.record != kEmpty && s.record != kErased) Insert(s.code, s.record);
}

// Grows to a power of two at least twice `entries`, starting from 16: 1000 entries gives 2048
// slots. It never shrinks.
void TDbfFieldIndex::TCodeTable::Reserve(size_t entries) {
  size_t capacity = 16;
  while (capacity < entries * 2) capacity *= 2;
  if (capacity > slots_.size()) Rehash(capacity);
}

void TDbfFieldIndex::TCodeTable::Insert(uint64_t code, uint32_t r) {
  // used_ counts tombstones too, so at least half the slots stay truly empty and every probe loop
  // ends. With 16 slots and used_ 8, (8+1)*2 = 18 > 16 and the table doubles to 32.
  if ((used_ + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
  size_t i = Home(code);
  while (slots_[i].record != kEmpty && slots_[i].record != kErased) i = (i + 1) & mask_;
  if (slots_[i].record == kEmpty) ++used_;
  slots_[i] = TSlot{code, r};
}

void TDbfFieldIndex::TCodeTable::Erase(uint64_t code, uint32_t r) {
  if (slots_.empty()) return;
  for (size_t i = Home(code);; i = (i + 1) & mask_) {
    TSlot& s = slots_[i];
    if (s.record == kEmpty) return;
    if (s.record == r && s.code == code) {
      // The slot becomes a tombstone rather than empty, so later pairs in the same probe chain
      // stay reachable by ForEach. Reaching an empty slot means the pair is absent and nothing
      // changes.
      s.record = kErased;
      return;
    }
  }
}

TDbfFieldIndex::TDbfFieldIndex(TDbfFieldView view)
    : view_(view), text_(view.field->type == TDbfType::Char) {}

TDbfFieldIndex::TKey TDbfFieldIndex::KeyOfRaw(std::string_view raw) const {
  const TDbfField& f = *view_.field;
  TKey key;
  switch (f.type) {
    case TDbfType::Numeric:
    case TDbfType::Float: {
      std::optional<double> d = ParseStoredNumber(raw);
      key.code = d ? DoubleCode(*d) : kNullCode;
      break;
    }
    // Dates and logicals are decoded first, so different stored spellings of one value meet. A
    // date keys as year*10000 + month*100 + day, which is distinct per date since month and day
    // stay below 100. Logicals key as 1 or 0.
    case TDbfType::Date:
    case TDbfType::Logical: {
      TValue v = DecodeFieldValue(f, view_.codePage, raw);
      if (const auto* d = std::get_if<TDateTime>(&v))
        key.code = uint64_t(d->year) * 10000 + uint64_t(d->month) * 100 + uint64_t(d->day);
      else if (const auto* b = std::get_if<bool>(&v))
        key.code = *b ? 1 : 0;
      else
        key.code = kNullCode;
      break;
    }
    default: {
      std::string_view text = TrimTail(raw);
      // Blank text keys as null. The trimmed text is kept for Find and FindOther to compare
      // against.
      key.code = text.empty() ? kNullCode : std::hash<std::string_view>{}(text);
      key.text.assign(text);
      break;
    }
  }
  return key;
}

TDbfFieldIndex::TKey TDbfFieldIndex::KeyOfRecord(const char* record) const {
  std::string_view raw(record + view_.offset, size_t(view_.field->length));
  if (!text_) return KeyOfRaw(raw);
  // Text keys are only hashed here; Find compares the text itself.
  std::string_view text = TrimTail(raw);
  // The text is not copied here because the table keeps only the code. This avoids one string
  // allocation per record filed.
  return TKey{text.empty() ? kNullCode : std::hash<std::string_view>{}(text), {}};
}

void TDbfFieldIndex::Add(const char* record, uint32_t r) {
  table_.Insert(KeyOfRecord(record).code, r);
}

void TDbfFieldIndex::Remove(const char* record, uint32_t r) {
  table_.Erase(KeyOfRecord(record).code, r);
}

std::optional<TDbfFieldIndex::TKey> TDbfFieldIndex::KeyOfValue(const TValue& value) const {
  const TDbfField& f = *view_.field;
  if (IsNull(value)) return TKey{kNullCode, {}};
  if (f.type == TDbfType::Numeric || f.type == TDbfType::Float) {
    if (const auto* i = std::get_if<int64_t>(&value)) return TKey{DoubleCode(double(*i)), {}};
    if (const auto* d = std::get_if<double>(&value)) return TKey{DoubleCode(*d), {}};
    // A bool searched in a number field matches 1 or 0.
    if (const auto* b = std::get_if<bool>(&value)) return TKey{DoubleCode(*b ? 1 : 0), {}};
    if (const auto* s = std::get_if<std::string>(&value)) {
      std::optional<double> d = ParseStoredNumber(*s);
      if (d) return TKey{DoubleCode(*d), {}};
    }
    return std::nullopt;
  }
  // Other types are encoded into a blank buffer of the field's width and keyed from those bytes.
  // The key is then the one a stored record would get, text included in the table's code page. A
  // value the field refuses yields none, which matches nothing.
  std::string buf(size_t(f.length), ' ');
  try {
    EncodeFieldValue(f, view_.codePage, value, buf.data());
  } catch (const EDatabaseError&) {
    return std::nullopt;
  }
  return KeyOfRaw(buf);
}

std::optional<uint32_t> TDbfFieldIndex::Find(const TKey& key, const TFetch& fetch) const {
  std::optional<uint32_t> best;
  table_.ForEach(key.code, [&](uint32_t r) {
    // Every pair with this code is visited, so the lowest record is kept. Records above the best
    // so far are skipped before any fetch.
    if (best && r >= *best) return;
    if (text_) {
      const char* record = fetch(r);
      std::string_view text =
          TrimTail(std::string_view(record + view_.offset, size_t(view_.field->length)));
      // Different texts can share a hash, so the stored text must equal the key's text.
      if (text != key.text) return;
    }
    best = r;
  });
  return best;
}

std::optional<uint32_t> TDbfFieldIndex::FindOther(const char* record, uint32_t self,
                                                  const TFetch& fetch) const {
  const TKey key = KeyOfRaw(std::string_view(record + view_.offset, size_t(view_.field->length)));
  // Null values never conflict, so any number of records may leave a unique field blank.
  if (key.code == kNullCode) return std::nullopt;
  std::optional<uint32_t> found;
  table_.ForEach(key.code, [&](uint32_t r) {
    if (found || r == self) return;
    if (text_) {
      const char* other = fetch(r);
      if (TrimTail(std::string_view(other + view_.offset, size_t(view_.field->length))) != key.text)
        return;
    }
    found = r;
  });
  return found;
}

std::optional<uint32_t> TDbfFieldIndex::FirstDuplicate(const TFetch& fetch) const {
  std::unordered_set<std::string> seenText;
  std::unordered_set<uint64_t> seenCode;
  std::optional<uint32_t> found;
  // Pairs come in slot order, not record order. The record returned is the second of a repeated
  // value met in that order.
  table_.ForAll([&](uint64_t code, uint32_t r) {
    if (found || code == kNullCode) return;
    if (!text_) {
      if (!seenCode.insert(code).second) found = r;
      return;
    }
    std::string text =
        KeyOfRaw(std::string_view(fetch(r) + view_.offset, size_t(view_.field->length))).text;
    // Text is compared whole instead of by hash, so a hash collision is not taken for a duplicate.
    if (!text.empty() && !seenText.insert(std::move(text)).second) found = r;
  });
  return found;
}

std::vector<TDbfIndexDef> ReadIndexDefs(TFileSystem& fs, const std::string& path) {
  auto file = fs.Open(path, TOpenMode::Read);
  uint64_t size = file->Size();
  // The size is checked before the buffer is allocated. ReadAt may return fewer bytes than Size
  // reported, hence the resize.
  if (size > kMaxPzxBytes)
    throw EDatabaseError(Format("Soubor indexů '%s' je poškozený", path.c_str()));
  std::string text(size_t(size), '\0');
  text.resize(file->ReadAt(0, text.data(), text.size()));
  std::vector<TDbfIndexDef> defs;
  size_t pos = 0;
  bool first = true;
  // An empty file has no lines and yields no definitions without its first line being checked.
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    // Lines may end in "\n" or "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kPzxMagic)
        throw EDatabaseError(Format("Soubor indexů '%s' je poškozený", path.c_str()));
      first = false;
      continue;
    }
    if (line.empty()) continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || t1 == 0)
      throw EDatabaseError(Format("Soubor indexů '%s' je poškozený", path.c_str()));
    TDbfIndexDef def;
    def.name = line.substr(0, t1);
    // Any marker other than "U" reads as not unique.
    def.unique = line.substr(t1 + 1, t2 - t1 - 1) == "U";
    std::string cols = line.substr(t2 + 1);
    size_t c = 0;
    // Using <= lets the last piece after the final ';' be read. Empty pieces are skipped, so
    // "A;;B;" gives A and B.
    while (c <= cols.size()) {
      size_t semi = cols.find(';', c);
      if (semi == std::string::npos) semi = cols.size();
      if (semi > c) def.columns.push_back(cols.substr(c, semi - c));
      c = semi + 1;
    }
    if (def.columns.empty())
      throw EDatabaseError(Format("Soubor indexů '%s' je poškozený", path.c_str()));
    defs.push_back(std::move(def));
  }
  return defs;
}

void WriteIndexDefs(TFileSystem& fs, const std::string& path,
                    const std::vector<TDbfIndexDef>& defs) {
  std::string text(kPzxMagic);
  text += "\r\n";
  for (const TDbfIndexDef& def : defs) {
    text += def.name;
    text += def.unique ? "\tU\t" : "\t-\t";
    for (size_t i = 0; i < def.columns.size(); ++i) {
      if (i) text += ';';
      text += def.columns[i];
    }
    text += "\r\n";
  }
  std::string tmp = path + ".tmp";
  {
    // The file is closed when this block ends, before the rename. Readers see either the old list
    // or the new one, never part of one.
    auto file = fs.Open(tmp, TOpenMode::Create);
    file->WriteAt(0, text.data(), text.size());
  }
  fs.Rename(tmp, path);
}

}  // namespace paz::db
