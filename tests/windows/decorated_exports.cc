// A DLL whose stdcall exports keep their decorated names (no .def file): the
// export check must reject it.
#include <cstdint>

extern "C" __declspec(dllexport) int32_t __stdcall GetCommandCount() { return 0; }
extern "C" __declspec(dllexport) void __stdcall SetTheme(const char*) {}
