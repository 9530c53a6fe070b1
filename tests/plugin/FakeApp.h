// A host application for the module's tests: it answers IApp, tells its main
// window and refuses every other operation, so a test sees any call the module
// was not expected to make as a failure.
#pragma once

#include "host/ComImpl.h"
#include "host/HostIntf.h"

namespace paz::test {

class TFakeApp : public TComObject<IApp> {
 public:
  explicit TFakeApp(HostHandle mainWindow) : mainWindow_(mainWindow) {}

  HResult PAZ_STDCALL ExecuteCommand(const char16_t*, const char16_t*, const char16_t*) override {
    return kNotImplemented;
  }
  HResult PAZ_STDCALL GetActiveMapWindow(IMapWindow**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetSettings(IHostSettings**) override { return kNotImplemented; }
  HResult PAZ_STDCALL ShowDetailAt(IQMapView*, int32_t, int32_t) override { return kNotImplemented; }
  HResult PAZ_STDCALL HideDetail() override { return kNotImplemented; }
  HResult PAZ_STDCALL ParametersChanged() override { return kNotImplemented; }
  HResult PAZ_STDCALL RestoreTool(int32_t) override { return kNotImplemented; }
  HResult PAZ_STDCALL Refresh() override { return kNotImplemented; }
  HResult PAZ_STDCALL GetMainWindow(HostHandle* window) override {
    if (!window) return kPointer;
    if (mainWindow_ == 0) return kFail;
    *window = mainWindow_;
    return kOk;
  }

 private:
  HostHandle mainWindow_;
};

// An object that is no host application: it answers IUnknown only.
class TNotAnApp : public TComObject<IUnknown> {
 public:
  // Only so that the class is not abstract; nothing more to provide.
};

}  // namespace paz::test
