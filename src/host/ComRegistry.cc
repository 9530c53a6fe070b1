#include "host/ComRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#endif

namespace {

struct Entry {
  paz::Guid clsid;
  PazClassFactory factory;
  void* context;
};

// Both live until the process ends and are never destroyed: a host object
// torn down by a static destructor may still remove its classes at exit.
std::mutex& RegistryMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::vector<Entry>& Entries() {
  static auto* entries = new std::vector<Entry>;
  return *entries;
}

// Bumped on every registration change. Readers creating thousands of objects
// in a row (a shapefile read into host objects) look their class up in a copy
// of the table private to their thread, refreshed only when this moves: no
// lock and no shared cache line on the creation path.
std::atomic<uint64_t> g_generation{1};

struct TSnapshot {
  uint64_t generation = 0;
  std::vector<Entry> entries;
  size_t last = 0;  // where the previous lookup found its class
};

#ifdef _WIN32
// A registered factory as the system's class object.
class TClassObject final : public IClassFactory {
 public:
  TClassObject(PazClassFactory factory, void* context) : factory_(factory), context_(context) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return factory_(context_, reinterpret_cast<const paz::Guid*>(&iid), out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  LONG refs_ = 1;
  PazClassFactory factory_;
  void* context_;
};

// The system's cookies of the classes registered there, by class.
std::vector<std::pair<paz::Guid, DWORD>>& Cookies() {
  static auto* cookies = new std::vector<std::pair<paz::Guid, DWORD>>;
  return *cookies;
}

// Registers the factory with the system as well, replacing an earlier one; a
// thread without COM keeps it in the table only. Called under the lock.
void RegisterWithSystem(const paz::Guid& clsid, PazClassFactory factory, void* context) {
  auto& cookies = Cookies();
  std::erase_if(cookies, [&](const std::pair<paz::Guid, DWORD>& c) {
    if (!(c.first == clsid)) return false;
    CoRevokeClassObject(c.second);
    return true;
  });
  if (!factory) return;
  auto* object = new TClassObject(factory, context);
  DWORD cookie = 0;
  if (SUCCEEDED(CoRegisterClassObject(reinterpret_cast<const GUID&>(clsid), object, CLSCTX_INPROC_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookie)))
    cookies.emplace_back(clsid, cookie);
  object->Release();
}
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) void PazCoRegisterClass(const paz::Guid* clsid,
                                                                          PazClassFactory factory,
                                                                          void* context) {
  std::lock_guard lock(RegistryMutex());
  auto& entries = Entries();
  std::erase_if(entries, [&](const Entry& e) { return e.clsid == *clsid; });
  if (factory) entries.push_back({*clsid, factory, context});
#ifdef _WIN32
  RegisterWithSystem(*clsid, factory, context);
#endif
  g_generation.fetch_add(1, std::memory_order_release);
}

extern "C" __attribute__((visibility("default"))) paz::HResult PazCoCreateInstance(
    const paz::Guid* clsid, const paz::Guid* iid, void** out) {
  if (!clsid || !iid || !out) return paz::kPointer;
  *out = nullptr;
  // The library is loaded with the program that hosts the modules, never
  // later, so its thread storage can be reached without a lookup call.
  __attribute__((tls_model("initial-exec"))) thread_local TSnapshot snapshot;
  if (snapshot.generation != g_generation.load(std::memory_order_acquire)) {
    std::lock_guard lock(RegistryMutex());
    // Read under the lock: a change made after this copy bumps it again.
    snapshot.generation = g_generation.load(std::memory_order_relaxed);
    snapshot.entries = Entries();
    snapshot.last = 0;
  }
  const std::vector<Entry>& entries = snapshot.entries;
  // Objects are made in runs of one class: the previous class is tried first.
  size_t at = snapshot.last;
  if (at >= entries.size() || !(entries[at].clsid == *clsid)) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.clsid == *clsid; });
    if (found == entries.end()) return paz::kClassNotRegistered;
    at = snapshot.last = static_cast<size_t>(found - entries.begin());
  }
  // Copied out: the factory may register or remove classes itself.
  const Entry entry = entries[at];
  return entry.factory(entry.context, iid, out);
}
