// gmmenu: loads a plug-in module by path the way a host does, resolves its
// seven exports and prints its commands, the menu and the toolbars they ask
// for. Usage: gmmenu <module.gm>
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/Codepage.h"
#include "host/Com.h"
#include "plugin/CommandInfo.h"

namespace {

using InitializePluginFn = void(PAZ_STDCALL*)(void*);
using FinalizePluginFn = void(PAZ_STDCALL*)();
using GetCommandCountFn = int32_t(PAZ_STDCALL*)();
using GetCommandNameFn = void(PAZ_STDCALL*)(int32_t, char*);
using GetCommandIndexFn = int32_t(PAZ_STDCALL*)(const char*);
using MessageProcFn = int32_t(PAZ_STDCALL*)(int32_t, int32_t, void*, char*);
using SetThemeFn = void(PAZ_STDCALL*)(const char*);

constexpr int32_t kDescribe = 10;
// The host promises room for a file name plus a class name.
constexpr size_t kNameBufferSize = 1024;

struct Exports {
  InitializePluginFn initialize = nullptr;
  FinalizePluginFn finalize = nullptr;
  GetCommandCountFn count = nullptr;
  GetCommandNameFn name = nullptr;
  GetCommandIndexFn index = nullptr;
  MessageProcFn message = nullptr;
  SetThemeFn setTheme = nullptr;
};

template <class Fn>
bool Resolve(void* module, const char* symbol, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(module, symbol));
  if (!fn) std::fprintf(stderr, "gmmenu: export %s is missing\n", symbol);
  return fn != nullptr;
}

struct Command {
  std::string name;
  uint32_t flags = 0;
  unsigned toolKind = 0;
  std::string menuPath, hint, toolbar, bitmap;
};

std::vector<std::string> SplitMenuPath(const std::string& path) {
  std::vector<std::string> levels;
  size_t start = 0;
  for (;;) {
    const size_t bar = path.find('|', start);
    levels.push_back(path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return levels;
    start = bar + 1;
  }
}

void PrintMenu(const std::vector<Command>& commands) {
  std::printf("\nMenu:\n");
  std::vector<std::string> open;  // menu levels printed so far
  for (const Command& c : commands) {
    if (c.menuPath.empty()) continue;
    const std::vector<std::string> levels = SplitMenuPath(c.menuPath);
    size_t same = 0;
    while (same + 1 < levels.size() && same < open.size() && open[same] == levels[same]) ++same;
    open.resize(same);
    for (size_t i = same; i + 1 < levels.size(); ++i) {
      std::printf("%*s%s\n", static_cast<int>(2 + 2 * i), "", levels[i].c_str());
      open.push_back(levels[i]);
    }
    const int indent = static_cast<int>(2 + 2 * (levels.size() - 1));
    if (levels.back() == "-") {
      std::printf("%*s----------\n", indent, "");
    } else {
      std::printf("%*s%s\n", indent, "", levels.back().c_str());
    }
  }
}

void PrintToolbars(const std::vector<Command>& commands) {
  std::map<std::string, std::vector<const Command*>> toolbars;
  for (const Command& c : commands) {
    if (!c.toolbar.empty()) toolbars[c.toolbar].push_back(&c);
  }
  for (const auto& [toolbar, buttons] : toolbars) {
    std::printf("\nToolbar %s:\n", toolbar.c_str());
    for (const Command* c : buttons) {
      std::string hint = c->hint;
      if (!hint.empty() && hint.back() == '|') hint.pop_back();
      std::printf("  [%s] %s  (%s)\n", c->bitmap.c_str(), hint.c_str(), c->name.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gmmenu <module.gm>\n");
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "gmmenu: cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  Exports x;
  bool complete = Resolve(module, "InitializePlugin", x.initialize);
  complete &= Resolve(module, "FinalizePlugin", x.finalize);
  complete &= Resolve(module, "GetCommandCount", x.count);
  complete &= Resolve(module, "GetCommandName", x.name);
  complete &= Resolve(module, "GetCommandIndex", x.index);
  complete &= Resolve(module, "MessageProc", x.message);
  complete &= Resolve(module, "SetTheme", x.setTheme);
  if (!complete) {
    dlclose(module);
    return 1;
  }

  x.initialize(nullptr);  // no host application behind this loader
  const int32_t count = x.count();
  std::printf("Module %s: %d commands\n\n", argv[1], count);
  std::vector<Command> commands;
  for (int32_t i = 0; i < count; ++i) {
    Command c;
    std::array<char, kNameBufferSize> name{};
    x.name(i, name.data());
    c.name = paz::Cp1250ToUtf8(name.data());
    std::array<uint8_t, paz::TCommandInfo::kSize> record{};
    if (x.message(i, kDescribe, record.data(), nullptr) != 0) {
      paz::TCommandInfo info(record.data());
      c.flags = info.Flags();
      c.toolKind = info.ToolKind();
      c.menuPath = info.MenuPath();
      c.hint = info.Hint();
      c.toolbar = info.ToolbarName();
      c.bitmap = info.BitmapName();
    }
    std::printf("%2d  %-22s flags=%u tool=%u  %s\n", i, c.name.c_str(), c.flags, c.toolKind,
                c.menuPath.c_str());
    commands.push_back(std::move(c));
  }
  PrintMenu(commands);
  PrintToolbars(commands);
  x.finalize();
  dlclose(module);
  return 0;
}
