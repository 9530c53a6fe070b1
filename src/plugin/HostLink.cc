/*
 * Asks host objects for the interface the module expects and holds the answer in a ComPtr;
 * TMapViewRef applies this to the untyped Param of a message.
 */
#include "plugin/HostLink.h"

#include "base/Errors.h"
#include "base/Format.h"

namespace paz {

template <class T>
ComPtr<T> QueryHostInterface(IUnknown* object, const char* what) {
  ComPtr<T> result;
  if (!object) return result;
  const HResult hr = object->QueryInterface(T::kIid, reinterpret_cast<void**>(result.out()));
  // A success code that still yields a null pointer is also treated as unsupported.
  if (!Succeeded(hr) || !result) {
    result.reset();
    throw EHostError(Format("Objekt hostitele nepodporuje rozhraní %s", what));
  }
  return result;
}

// The template is defined only here, so these two interface types are the only ones other files
// can link against.
template ComPtr<IQMapView> QueryHostInterface<IQMapView>(IUnknown*, const char*);
template ComPtr<IApp> QueryHostInterface<IApp>(IUnknown*, const char*);

TMapViewRef::TMapViewRef(void* param)
    : view_(QueryHostInterface<IQMapView>(static_cast<IUnknown*>(param), "IQMapView")) {}

}  // namespace paz
