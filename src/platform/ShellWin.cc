// The shell's open action on Windows: ShellExecuteW with the document's path.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/Shell.h"
#include "platform/win/WideText.h"

namespace paz {

namespace {

std::mutex gMutex;
std::vector<TShellRequest> gRequests;

const char* ShellLog() {
  const char* log = std::getenv("PAZ_SHELL_LOG");
  return log != nullptr && *log != '\0' ? log : nullptr;
}

}  // namespace

bool ShellOpen(std::string_view path) {
  const std::string target(path);
  bool handed = false;
  // A session that keeps a log of requests (tests, scripted demos) opens nothing.
  if (ShellLog() == nullptr) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", win::Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    handed = result > 32;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.push_back(TShellRequest{target, handed});
  if (!handed) {
    if (const char* log = ShellLog()) {
      std::ofstream out(log, std::ios::app | std::ios::binary);
      out << target << '\n';
    }
  }
  return handed;
}

std::vector<TShellRequest> ShellRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRequests;
}

void ClearShellRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.clear();
}

}  // namespace paz
