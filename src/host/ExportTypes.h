// The module's seven exports as a host resolves them by name and calls them.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "host/Com.h"

namespace paz {

using InitializePluginFn = void(PAZ_STDCALL*)(IUnknown* app);
using FinalizePluginFn = void(PAZ_STDCALL*)();
using GetCommandCountFn = int32_t(PAZ_STDCALL*)();
using GetCommandNameFn = void(PAZ_STDCALL*)(int32_t index, char* buffer);
using GetCommandIndexFn = int32_t(PAZ_STDCALL*)(const char* name);
using MessageProcFn = int32_t(PAZ_STDCALL*)(int32_t index, int32_t code, void* param, char* text);
using SetThemeFn = void(PAZ_STDCALL*)(const char* name);

// The seven exports of one loaded module.
struct TModuleExports {
  InitializePluginFn InitializePlugin = nullptr;
  FinalizePluginFn FinalizePlugin = nullptr;
  GetCommandCountFn GetCommandCount = nullptr;
  GetCommandNameFn GetCommandName = nullptr;
  GetCommandIndexFn GetCommandIndex = nullptr;
  MessageProcFn MessageProc = nullptr;
  SetThemeFn SetTheme = nullptr;

  // Fills every entry with find(name), the address of the named symbol or
  // null; answers the names not found, in the order above.
  template <class Find>
  std::vector<std::string> Resolve(Find find) {
    std::vector<std::string> missing;
    auto one = [&](const char* name, auto& fn) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(find(name));
      if (!fn) missing.emplace_back(name);
    };
    one("InitializePlugin", InitializePlugin);
    one("FinalizePlugin", FinalizePlugin);
    one("GetCommandCount", GetCommandCount);
    one("GetCommandName", GetCommandName);
    one("GetCommandIndex", GetCommandIndex);
    one("MessageProc", MessageProc);
    one("SetTheme", SetTheme);
    return missing;
  }
};

}  // namespace paz
