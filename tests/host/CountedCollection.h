// A host collection for tests of object creation: it answers the count it
// was made with and holds nothing.
#pragma once

#include "host/ComImpl.h"
#include "host/HostIntf.h"

namespace paz::test {

class TCountedCollection : public TComObject<IObjectsCollection> {
 public:
  explicit TCountedCollection(int32_t count) : count_(count) {}
  HResult PAZ_STDCALL Count(int32_t* c) override { return ReturnValue(count_, c); }
  HResult PAZ_STDCALL Item(int32_t, Obj**) override { return kInvalidArg; }
  HResult PAZ_STDCALL Add(Obj*) override { return kOk; }
  HResult PAZ_STDCALL Clear() override { return kOk; }

 private:
  int32_t count_;
};

}  // namespace paz::test
