// Runs a writing operation under the fault-injecting file system at every
// point it can fail: with each kind of fault, the budget of writes grows from
// none until the operation succeeds. The check sees each outcome.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Errors.h"
#include "platform/FaultFileSystem.h"

namespace paz::test {

// ok: the operation finished; error: its message when it did not.
using TFaultCheck = std::function<void(bool ok, const std::string& error)>;

inline void SweepFaults(const std::function<void()>& setup, const std::function<void()>& write,
                        const TFaultCheck& check) {
  using TFault = TFaultFileSystem::TFault;
  for (TFault fault : {TFault::Fail, TFault::Torn, TFault::DiskFull}) {
    for (int budget = 0;; ++budget) {
      SCOPED_TRACE(::testing::Message() << "fault " << int(fault) << ", budget " << budget);
      ASSERT_LT(budget, 200) << "never succeeds";
      setup();
      TFaultFileSystem twin(budget, fault);
      bool ok = true;
      std::string error;
      {
        TFileSystemScope scope(twin);
        try {
          write();
        } catch (const EPazError& e) {
          ok = false;
          error = e.what();
        }
      }
      // With no budget at all the operation must fail: it writes through the twin.
      if (budget == 0) {
        EXPECT_FALSE(ok) << "the operation does not write through the file system";
      }
      check(ok, error);
      if (ok) break;
    }
  }
}

}  // namespace paz::test
