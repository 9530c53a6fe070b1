// Finding the host's main window, whose owner becomes the owner of every
// window the module opens.
#pragma once

#include <string>
#include <vector>

#include "host/HostIntf.h"

namespace paz {

struct TTopWindow {
  HostHandle handle = 0;
  HostHandle owner = 0;
  std::string className;  // UTF-8
  std::string title;      // UTF-8
};

// The owner of the first window whose class is exactly "TQMainForm" and whose
// title begins with "Zandor 7" (ASCII letter case ignored); 0 when none.
HostHandle FindHostOwnerWindow(const std::vector<TTopWindow>& windows);

// The top-level windows of the desktop in z-order: on Windows the system's
// own list; elsewhere the module has no window list of its host and the list
// is empty.
std::vector<TTopWindow> EnumTopLevelWindows();

}  // namespace paz
