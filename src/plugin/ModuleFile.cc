#include "plugin/ModuleFile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace paz {

namespace {

// Any function of this file serves as an address inside the module.
void Anchor() {}

}  // namespace

std::string ProgramFileName() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string ModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Anchor), &info) != 0 && info.dli_fname && info.dli_fname[0]) {
    // The main program is reported by the name it was started with, which
    // may be relative to a directory we have left; only a module's path is
    // taken as it stands.
    void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    void* owner = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    const bool inProgram = owner == nullptr || owner == self;
    if (owner) dlclose(owner);
    if (self) dlclose(self);
    if (!inProgram) return info.dli_fname;
  }
  return ProgramFileName();
}

uintptr_t ModuleInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

}  // namespace paz
