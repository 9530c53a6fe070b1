// The desktop's top-level windows from the system, in z-order.
#include <windows.h>

#include "platform/win/WideText.h"
#include "plugin/OwnerWindow.h"

namespace paz {

namespace {

// Reads through a fixed 512-character buffer, so a longer class name or title comes back cut; a
// count of zero or less gives an empty string.
std::string TextOf(int (*get)(HWND, LPWSTR, int), HWND window) {
  wchar_t buffer[512];
  const int n = get(window, buffer, 512);
  return n > 0 ? win::Narrow(std::wstring_view(buffer, static_cast<size_t>(n))) : std::string();
}

int ClassNameOf(HWND window, LPWSTR buffer, int size) { return GetClassNameW(window, buffer, size); }
int TitleOf(HWND window, LPWSTR buffer, int size) { return GetWindowTextW(window, buffer, size); }

// Runs once per top-level window, with the vector's address passed as the LPARAM; returning TRUE
// lets the enumeration reach every window.
BOOL CALLBACK Collect(HWND window, LPARAM list) {
  auto& windows = *reinterpret_cast<std::vector<TTopWindow>*>(list);
  TTopWindow w;
  w.handle = reinterpret_cast<HostHandle>(window);
  // A window without an owner gives 0.
  w.owner = reinterpret_cast<HostHandle>(GetWindow(window, GW_OWNER));
  w.className = TextOf(ClassNameOf, window);
  w.title = TextOf(TitleOf, window);
  windows.push_back(std::move(w));
  return TRUE;
}

}  // namespace

std::vector<TTopWindow> EnumTopLevelWindows() {
  std::vector<TTopWindow> windows;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace paz
