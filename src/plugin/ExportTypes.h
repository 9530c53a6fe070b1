// The module's seven exports as a host resolves them by name and calls them.
#pragma once

#include <cstdint>

#include "host/Com.h"

namespace paz {

using InitializePluginFn = void(PAZ_STDCALL*)(IUnknown* app);
using FinalizePluginFn = void(PAZ_STDCALL*)();
using GetCommandCountFn = int32_t(PAZ_STDCALL*)();
using GetCommandNameFn = void(PAZ_STDCALL*)(int32_t index, char* buffer);
using GetCommandIndexFn = int32_t(PAZ_STDCALL*)(const char* name);
using MessageProcFn = int32_t(PAZ_STDCALL*)(int32_t index, int32_t code, void* param, char* text);
using SetThemeFn = void(PAZ_STDCALL*)(const char* name);

}  // namespace paz
