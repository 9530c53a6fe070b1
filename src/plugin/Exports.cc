// The module's C boundary: the seven exports the host resolves by name. Each
// is a shell over one module operation run inside the exception barrier.
#include <cstdint>
#include <type_traits>

#include "host/Com.h"
#include "host/ExportTypes.h"
#include "plugin/Plugin.h"

#ifdef _WIN32
#define PAZ_EXPORT extern "C"  // PAZ.def names the exports
#else
#define PAZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PAZ_EXPORT void PAZ_STDCALL InitializePlugin(paz::IUnknown* app) {
  paz::Barrier([&] { paz::Module().Initialize(app); });
}

PAZ_EXPORT void PAZ_STDCALL FinalizePlugin() {
  paz::Barrier([] { paz::Module().Finalize(); });
}

PAZ_EXPORT int32_t PAZ_STDCALL GetCommandCount() {
  return paz::Barrier(0, [] { return paz::Module().CommandCount(); });
}

PAZ_EXPORT void PAZ_STDCALL GetCommandName(int32_t index, char* buffer) {
  paz::Barrier([&] { paz::Module().CommandName(index, buffer); });
}

PAZ_EXPORT int32_t PAZ_STDCALL GetCommandIndex(const char* name) {
  return paz::Barrier(-1, [&] { return paz::Module().CommandIndex(name); });
}

PAZ_EXPORT int32_t PAZ_STDCALL MessageProc(int32_t index, int32_t code, void* param, char* text) {
  return paz::Barrier(0, [&] { return paz::Module().Message(index, code, param, text); });
}

PAZ_EXPORT void PAZ_STDCALL SetTheme(const char* name) {
  paz::Barrier([&] { paz::Module().SetTheme(name); });
}

// What hosts are told of the exports is what they are.
static_assert(std::is_same_v<decltype(&InitializePlugin), paz::InitializePluginFn>);
static_assert(std::is_same_v<decltype(&FinalizePlugin), paz::FinalizePluginFn>);
static_assert(std::is_same_v<decltype(&GetCommandCount), paz::GetCommandCountFn>);
static_assert(std::is_same_v<decltype(&GetCommandName), paz::GetCommandNameFn>);
static_assert(std::is_same_v<decltype(&GetCommandIndex), paz::GetCommandIndexFn>);
static_assert(std::is_same_v<decltype(&MessageProc), paz::MessageProcFn>);
static_assert(std::is_same_v<decltype(&SetTheme), paz::SetThemeFn>);
