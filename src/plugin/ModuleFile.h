// Where the module's own code lives on disk, found at run time, so that a
// renamed copy of the module names its commands after its new file name.
#pragma once

#include <cstdint>
#include <string>

namespace paz {

// Full path of the file (shared module or program) that holds this code; the
// running program's path when that file cannot be told.
std::string ModuleFileName();

// Full path of the running program (the host's executable).
std::string ProgramFileName();

// The module's instance handle as the host knows modules: the address it is
// loaded at (the program's when the code is linked into the program).
uintptr_t ModuleInstance();

}  // namespace paz
