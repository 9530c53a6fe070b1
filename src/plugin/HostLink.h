// How the module takes hold of the host objects it is handed through the
// exports: asked for the interface the module expects, held for as long as
// they are used.
#pragma once

#include "host/Com.h"
#include "host/HostIntf.h"

namespace paz {

// The map view passed as a message's Param: null stays null; any other
// object is asked for IQMapView and held for the duration of the message.
// Raises EHostError when the object is not a map view.
class TMapViewRef {
 public:
  explicit TMapViewRef(void* param);
  IQMapView* get() const { return view_.get(); }

 private:
  ComPtr<IQMapView> view_;
};

// Asks `object` for interface T; raises EHostError naming `what` when the
// object does not provide it. A null object gives a null reference.
template <class T>
ComPtr<T> QueryHostInterface(IUnknown* object, const char* what);

}  // namespace paz
