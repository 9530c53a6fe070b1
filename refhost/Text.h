// Small text helpers shared by the host's files and names.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "base/CaseFold.h"

namespace paz::refhost {

// One-line form of a text in the host's files: "\\", "\n" and "\r" escaped.
inline std::string EscapeLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline std::string UnescapeLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Host names (commands, tools, settings, INI sections) ignore letter case by
// the one rule of base/CaseFold.h (FoldCase, SameText).

// Without the blanks, tabs (and a line's carriage return) at either end.
inline std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

}  // namespace paz::refhost
