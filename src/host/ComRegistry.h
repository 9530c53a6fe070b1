// Stand-in for the system's COM class registry. The host registers a factory
// per class identifier; the module creates objects by class identifier and
// never constructs host objects itself. It lives in a shared library of its
// own (libpazcom) so that the host program and every module it loads see the
// same registrations. On Windows a registration also reaches the system's COM
// (a class object registered for the calling thread's apartment), where the
// module's creations look first.
#pragma once

#include "host/Com.h"

extern "C" {
// Creates a new object of the class and returns its interface iid in *out.
using PazClassFactory = paz::HResult (*)(void* context, const paz::Guid* iid, void** out);

// Registers (or replaces) the factory of a class; a null factory removes it.
void PazCoRegisterClass(const paz::Guid* clsid, PazClassFactory factory, void* context);

// kClassNotRegistered when no factory is registered for the class.
paz::HResult PazCoCreateInstance(const paz::Guid* clsid, const paz::Guid* iid, void** out);
}

namespace paz {

// Creates an object of a host class as interface iid. On Windows the system's
// COM is asked first (a host registers its classes there); a class it does not
// know, or a thread without COM, falls to the registry above, which is all
// there is elsewhere.
HResult CreateHostObject(const Guid& clsid, const Guid& iid, void** out);

// Creates an object of class clsid as interface T; raises EHostError naming
// the creator when the class is not registered or refuses.
template <class T>
ComPtr<T> CreateComObject(const Guid& clsid, const char* creatorName) {
  ComPtr<T> obj;
  HostCheck(CreateHostObject(clsid, T::kIid, reinterpret_cast<void**>(obj.out())), creatorName);
  return obj;
}

}  // namespace paz
