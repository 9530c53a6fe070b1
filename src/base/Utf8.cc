/*
 * Counts and cuts UTF-8 texts by characters rather than bytes; each function walks the text with
 * NextCodePoint, which moves the byte position past one character.
 */
#include "base/Utf8.h"

#include "base/Codepage.h"

namespace paz {

size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) NextCodePoint(text, pos);
  return n;
}

std::string FirstChars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < text.size(); ++i) NextCodePoint(text, pos);
  return std::string(text.substr(0, pos));
}

std::string CharsFrom(std::string_view text, size_t k) {
  size_t pos = 0;
  for (size_t i = 0; i < k && pos < text.size(); ++i) NextCodePoint(text, pos);
  return std::string(text.substr(pos));
}

// last ends as the byte start of the final character, so the cut drops exactly that character,
// even a multi-byte one.
std::string WithoutLastChar(std::string_view text) {
  size_t pos = 0, last = 0;
  while (pos < text.size()) {
    last = pos;
    NextCodePoint(text, pos);
  }
  return std::string(text.substr(0, last));
}

}  // namespace paz
