// gmmenu: loads a plug-in module by path the way a host does, resolves its
// seven exports and prints its commands, the menu and the toolbars they ask
// for. Usage: gmmenu <module.gm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "refhost/zandor/GmModule.h"

int main(int argc, char** argv) {
  using paz::zandor::EModuleError;
  using paz::zandor::TGmCommand;
  using paz::zandor::TGmModule;
  if (argc != 2) {
    std::fprintf(stderr, "usage: gmmenu <module.gm>\n");
    return 2;
  }
  try {
    TGmModule module(argv[1]);
    module.Initialize(nullptr);  // no host application behind this loader
    const std::vector<TGmCommand> commands = module.Describe();
    std::printf("Module %s: %d commands\n\n", argv[1], static_cast<int>(commands.size()));
    for (const TGmCommand& c : commands) {
      std::printf("%2d  %-22s flags=%u tool=%u  %s\n", c.index, c.name.c_str(), c.flags,
                  c.toolKind, c.menuPath.c_str());
    }
    std::printf("\nMenu:\n%s%s", paz::zandor::FormatMenuTree(commands, false).c_str(),
                paz::zandor::FormatToolbars(commands, "\n").c_str());
    module.Finalize();
  } catch (const EModuleError& e) {
    if (e.missingExports().empty()) {
      std::fprintf(stderr, "gmmenu: cannot load %s: %s\n", argv[1], e.loadError().c_str());
    }
    for (const std::string& symbol : e.missingExports()) {
      std::fprintf(stderr, "gmmenu: export %s is missing\n", symbol.c_str());
    }
    return 1;
  }
  return 0;
}
