/*
 * Picks the host's main window from a list of top-level windows by its class name and title
 * prefix, and returns that window's owner.
 */
#include "plugin/OwnerWindow.h"

#include <string_view>

namespace paz {

namespace {

constexpr std::string_view kHostClass = "TQMainForm";
constexpr std::string_view kHostTitle = "Zandor 7";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the prefix is compared, so any text may follow it; a title shorter than the prefix never
// matches.
bool TitleMatches(std::string_view title) {
  if (title.size() < kHostTitle.size()) return false;
  for (size_t i = 0; i < kHostTitle.size(); ++i) {
    if (LowerAscii(title[i]) != LowerAscii(kHostTitle[i])) return false;
  }
  return true;
}

}  // namespace

HostHandle FindHostOwnerWindow(const std::vector<TTopWindow>& windows) {
  for (const TTopWindow& w : windows) {
    if (w.className == kHostClass && TitleMatches(w.title)) return w.owner;
  }
  return 0;
}

#ifndef _WIN32
// No window list of the host to read here (OwnerWindowWin.cc reads the system's).
std::vector<TTopWindow> EnumTopLevelWindows() { return {}; }
#endif

}  // namespace paz
