// The host whose objects the geometry tests and the benchmark create: the
// reference host (MiniHost.h has the minimal one).
#pragma once

namespace paz::testhost {

// Registers the object classes of that host with the class registry (once)
// and returns its name for messages.
const char* Register();

}  // namespace paz::testhost
