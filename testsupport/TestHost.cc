/*
 * Registers the reference host's object classes on first call and keeps its application alive.
 */
#include "TestHost.h"

#include "MiniHost.h"

#include "refhost/App.h"

namespace paz::testhost {

const char* Register() {
  // The static initializer runs once, so repeated calls neither re-register classes nor create
  // another app.
  static const ComPtr<refhost::THostApp> app = [] {
    auto a = MakeCom<refhost::THostApp>();
    refhost::RegisterHostClasses(*a);
    return a;
  }();
  (void)app;
  return "the reference host (refhost)";
}

}  // namespace paz::testhost
