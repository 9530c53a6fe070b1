/*
 * Checks FindHostOwnerWindow against tables of top-level window lists. It takes the first window
 * whose class matches exactly and whose title begins with the host's name and version, ignoring
 * case, and returns that window's owner handle. Any other list yields 0, as does a match whose
 * owner is 0.
 */
#include "plugin/OwnerWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace paz {
namespace {

TEST(FindHostOwnerWindow, TakesTheOwnerOfTheFirstHostMainForm) {
  struct Case {
    const char* what;
    std::vector<TTopWindow> windows;
    HostHandle owner;
  } cases[] = {
      {"none", {}, 0},
      {"exact", {{10, 11, "TQMainForm", "Zandor 7"}}, 11},
      {"title continues, case ignored", {{10, 11, "TQMainForm", "ZANDOR 7.2 - mapa.qm"}}, 11},
      {"title too short", {{10, 11, "TQMainForm", "Zandor"}}, 0},
      {"other version", {{10, 11, "TQMainForm", "Zandor 6.5"}}, 0},
      {"class is exact", {{10, 11, "tqmainform", "Zandor 7"}, {20, 21, "TQMainForm2", "Zandor 7"}}, 0},
      {"first match wins",
       {{1, 2, "TForm", "Zandor 7"}, {10, 11, "TQMainForm", "zandor 7 (1)"}, {20, 21, "TQMainForm", "Zandor 7"}},
       11},
      {"the owner, not the window: none", {{10, 0, "TQMainForm", "Zandor 7"}}, 0},
  };
  // Each case's label is streamed into the failure message, so a broken row names itself.
  for (const Case& c : cases) EXPECT_EQ(FindHostOwnerWindow(c.windows), c.owner) << c.what;
}

}  // namespace
}  // namespace paz
