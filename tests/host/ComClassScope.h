// Test-side guard over the process-wide class registry: the classes it names
// must be free when it is made (checked), and are free again when it goes,
// also when a failed assertion leaves the test early.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/ComRegistry.h"

namespace paz::test {

class TComClassScope {
 public:
  TComClassScope(std::initializer_list<const Guid*> classes) : classes_(classes) {
    for (const Guid* clsid : classes_) {
      void* raw = nullptr;
      EXPECT_EQ(PazCoCreateInstance(clsid, &IUnknown::kIid, &raw), kClassNotRegistered)
          << "a class this test registers was registered before it";
      if (raw) static_cast<IUnknown*>(raw)->Release();
    }
  }
  ~TComClassScope() {
    for (const Guid* clsid : classes_) PazCoRegisterClass(clsid, nullptr, nullptr);
  }
  TComClassScope(const TComClassScope&) = delete;
  TComClassScope& operator=(const TComClassScope&) = delete;

 private:
  std::vector<const Guid*> classes_;
};

}  // namespace paz::test
