/*
 * A process-wide registry, guarded by one mutex, maps class ids to a factory function and its
 * context pointer. Registering replaces any earlier entry for the same id, and a null factory only
 * removes it. Creation looks the id up and calls the factory with the caller's interface id.
 */
#include "platform/ComRegistry.h"

#include <mutex>
#include <vector>

namespace {

struct Entry {
  paz::Guid clsid;
  PazClassFactory factory;
  void* context;
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PazCoRegisterClass(
    const paz::Guid* clsid, PazClassFactory factory, void* context) {
  std::lock_guard lock(RegistryMutex());
  auto& entries = Entries();
  std::erase_if(entries, [&](const Entry& e) { return e.clsid == *clsid; });
  if (factory) entries.push_back({*clsid, factory, context});
}

extern "C" __attribute__((visibility("default"))) paz::HResult PazCoCreateInstance(
    const paz::Guid* clsid, const paz::Guid* iid, void** out) {
  if (!clsid || !iid || !out) return paz::kPointer;
  *out = nullptr;
  // The entry is copied out so the factory runs without the lock held. A factory may then register
  // or create classes itself without deadlock.
  Entry found{};
  {
    std::lock_guard lock(RegistryMutex());
    for (const Entry& e : Entries()) {
      if (e.clsid == *clsid) found = e;
    }
  }
  // *out stays null when no entry matched.
  if (!found.factory) return paz::kClassNotRegistered;
  return found.factory(found.context, iid, out);
}
