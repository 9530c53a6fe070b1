// The module's and the program's file names from the system's module list.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win/WideText.h"
#include "plugin/ModuleFile.h"

namespace paz {

namespace {

void Anchor() {}

std::string FileNameOf(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      // The module's paths use "/" (kPathDelim), which the system accepts as well.
      std::string path = win::Narrow(std::wstring_view(buffer.data(), n));
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ProgramFileName() { return FileNameOf(nullptr); }

// The module that holds this code (the program when it is linked in).
HMODULE ThisModule() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&Anchor), &self))
    return nullptr;
  return self;
}

std::string ModuleFileName() {
  if (HMODULE self = ThisModule()) return FileNameOf(self);
  return ProgramFileName();
}

// An instance handle is the address the module is loaded at.
uintptr_t ModuleInstance() { return reinterpret_cast<uintptr_t>(ThisModule()); }

}  // namespace paz
