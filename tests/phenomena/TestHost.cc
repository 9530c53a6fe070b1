/*
 * Registers a host once per process, the reference host when built with it, otherwise the minimal
 * test host, and returns its description.
 */
#include "TestHost.h"

#include "MiniHost.h"

#ifdef PAZ_HAVE_REFHOST
#include "refhost/App.h"
#endif

namespace paz::testhost {

const char* Register() {
#ifdef PAZ_HAVE_REFHOST
  static const ComPtr<refhost::THostApp> app = [] {
    auto a = MakeCom<refhost::THostApp>();
    refhost::RegisterHostClasses(*a);
    return a;
  }();
  (void)app;
  return "the reference host (refhost)";
#else
  static const bool done = (mini::Register(), true);
  (void)done;
  return "the minimal test host (tests/phenomena/MiniHost)";
#endif
}

}  // namespace paz::testhost
