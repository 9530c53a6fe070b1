// Opening a document (the help page, the import protocol) with the desktop's
// default application, the stand-in for the system shell's open action.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paz {

struct TShellRequest {
  std::string path;
  bool handedToOpener;  // false: only recorded
};

// Hands the path to xdg-open when it is on PATH and a display is there
// (DISPLAY or WAYLAND_DISPLAY set), in a detached process that is not waited
// for. Otherwise the request is only recorded, and appended as one line to
// the file named by PAZ_SHELL_LOG when that is set. Never blocks; what the
// opener does with the path is its own business. True when handed over.
bool ShellOpen(std::string_view path);

// Every request since the start or the last ClearShellRequests, in order.
std::vector<TShellRequest> ShellRequests();
void ClearShellRequests();

}  // namespace paz
