// zandor: the reference host as a command-line program. See the README
// section "The zandor host and session scripts".
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "refhost/zandor/ComApartment.h"
#include "refhost/zandor/DemoData.h"
#include "refhost/zandor/Script.h"
#include "refhost/zandor/Session.h"
#include "refhost/zandor/Svg.h"
#include "tables/TbStruct.h"
#include "ui/Backend.h"
#include "ui/Forms.h"
#include "ui/Headless.h"
#include "ui/SessionScript.h"

namespace {

namespace fs = std::filesystem;
using namespace paz::zandor;

// Exit code for bad arguments; main prints the usage text whenever a command returns it.
constexpr int kUsageError = 2;

const char* kUsage =
    "usage: zandor [--module PAZ.gm] [--registry DIR] [--map FILE] [--script FILE]\n"
    "              [--settings FILE] [--workdir DIR] <command> ...\n"
    "  menu                      commands, menu and toolbars of the module\n"
    "  run SCRIPT                play a session script\n"
    "  exec COMMAND              run one command on --map, answering from --script\n"
    "  demo-data DIR [--dbase] [--seed N]   write the demo workspace\n"
    "  render MAP -o FILE.svg    draw a saved map\n"
    "  struct ADDRESS [--new]    the table structure editor on a table address,\n"
    "                            answering from --script\n";

// Global options given before the command; rest holds the command word and everything after it.
struct TArgs {
  std::string module, registry, map, script, settings, workdir;
  std::vector<std::string> rest;
};

// Points at the executable's grandparent directory plus PAZ.gm; when /proc/self/exe cannot be
// read, it falls back to PAZ.gm relative to the working directory.
std::string DefaultModule() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "PAZ.gm";
  // build/refhost/zandor -> build/PAZ.gm
  return (self.parent_path().parent_path() / "PAZ.gm").string();
}

// Global options are recognised only before the first plain word; every later argument goes to
// rest, even one starting with --. So in "zandor exec X --script s" the --script belongs to exec
// and makes a usage error. A missing option value, an unknown option or no command all give
// nullopt.
std::optional<TArgs> ParseArgs(int argc, char** argv) {
  TArgs args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value; fails when the option is the last argument.
    auto value = [&](std::string& to) {
      if (i + 1 >= argc) return false;
      to = argv[++i];
      return true;
    };
    bool ok = true;
    if (!args.rest.empty())
      args.rest.push_back(a);
    else if (a == "--module")
      ok = value(args.module);
    else if (a == "--registry")
      ok = value(args.registry);
    else if (a == "--map")
      ok = value(args.map);
    else if (a == "--script")
      ok = value(args.script);
    else if (a == "--settings")
      ok = value(args.settings);
    else if (a == "--workdir")
      ok = value(args.workdir);
    else if (a.rfind("--", 0) == 0)
      ok = false;
    else
      args.rest.push_back(a);
    if (!ok) return std::nullopt;
  }
  if (args.rest.empty()) return std::nullopt;
  // Filled in only after parsing succeeds, so an explicit --module always wins.
  if (args.module.empty()) args.module = DefaultModule();
  return args;
}

// rest[0] is the command word; --dbase, --seed N and one directory may come in any order. A
// non-numeric seed makes stoul throw, which main reports as a failure.
int DemoData(const std::vector<std::string>& rest) {
  TDemoOptions options;
  std::string dir;
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == "--dbase")
      options.layout = TDemoLayout::DBase;
    else if (rest[i] == "--seed" && i + 1 < rest.size())
      options.seed = static_cast<uint32_t>(std::stoul(rest[++i]));
    else if (dir.empty() && rest[i].rfind("--", 0) != 0)
      dir = rest[i];
    else
      return kUsageError;
  }
  if (dir.empty()) return kUsageError;
  const TDemoWorkspace w = WriteDemoWorkspace(dir, options);
  std::cout << "Pracovní prostor " << w.root << " ("
            << (options.layout == TDemoLayout::DBase ? "tabulky jevů v dBase"
                                                     : "tabulky jevů v databázi mapy")
            << ")\n"
            << "  registr:   " << w.registryDir << "\n"
            << "  alias PAZ: " << w.aliasPaz << "\n"
            << "  číselník:  " << w.catalogue << " (" << w.phenomena << " jevů, " << w.values
            << " řádků hodnot)\n"
            << "  jevy:      " << w.dataDir << "\n"
            << "  mapa:      " << w.mapFile << " (" << w.objects << " objektů)\n"
            << "  hostitel:  " << w.hostDataDir << " (nastavení " << w.settingsFile << ")\n";
  return 0;
}

// Needs one map path and -o with a path; the drawing uses default TSvgOptions.
int Render(const std::vector<std::string>& rest) {
  std::string map, svg;
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == "-o" && i + 1 < rest.size())
      svg = rest[++i];
    else if (map.empty())
      map = rest[i];
    else
      return kUsageError;
  }
  if (map.empty() || svg.empty()) return kUsageError;
  RenderSvgFile(map, svg);
  std::cout << "Mapa " << map << " vykreslena do " << svg << "\n";
  return 0;
}

// The table structure editor runs in this process: the verb links the table
// tools directly, as the module's seven exports have no way to open it on an
// arbitrary table and a new message code would widen the host protocol for
// one tool. The editor shows its forms and messages through a headless user
// that plays the module statements of --script and prints what it shows.
int Struct(const TArgs& args) {
  std::string address;
  bool asNew = false;
  // rest[0] is the command word; one address and an optional --new are accepted, and anything more
  // is a usage error.
  for (size_t i = 1; i < args.rest.size(); ++i) {
    if (args.rest[i] == "--new")
      asNew = true;
    else if (address.empty())
      address = args.rest[i];
    else
      return kUsageError;
  }
  if (address.empty()) return kUsageError;
  paz::THeadlessBackend backend;
  if (!args.script.empty()) {
    TSessionScript script = LoadSessionScriptFile(args.script);
    // A script with host statements is refused rather than partly ignored.
    if (!script.host.empty())
      throw EScriptError(script.origin + ": struct takes only answers to the module's forms and messages");
    paz::LoadSessionScript(backend, script.moduleText, script.origin);
  }
  // Every line the headless user shows is printed to standard output.
  backend.SetLogSink([](const std::string& line) { std::cout << line << "\n"; });
  paz::TUiBackendScope scope(backend);
  int result = 0;
  try {
    paz::EditTableStructure(address, asNew);
  } catch (const paz::EUiError& e) {
    std::cout << "Relace zastavena: " << e.what() << "\n";
    return srStopped;
  } catch (const std::exception& e) {
    // the module would show it in its error box
    try {
      // Other errors go to the application's exception handler; if the handler itself throws
      // EUiError, its text is printed as a stop too.
      paz::Application().HandleException(e);
    } catch (const paz::EUiError& unanswered) {
      std::cout << "Relace zastavena: " << unanswered.what() << "\n";
    }
    result = srStopped;
  }
  // Even a normal return counts as stopped when any record was shown without a scripted answer.
  for (const paz::TUiRecord& r : backend.Records())
    if (r.Unscripted) result = srStopped;
  std::cout << (result == 0 ? "Relace skončila úspěšně.\n" : "Relace zastavena.\n");
  return result;
}

// run plays a whole script file; menu and exec keep only the module answers of --script and add a
// single host statement of their own.
int Session(const TArgs& args) {
  const std::string& command = args.rest[0];
  TSessionScript script;
  if (command == "run") {
    if (args.rest.size() != 2) return kUsageError;
    script = LoadSessionScriptFile(args.rest[1]);
  } else {
    if (!args.script.empty()) script = LoadSessionScriptFile(args.script);
    script.host.clear();  // only its answers count here
    if (command == "menu") {
      if (args.rest.size() != 1) return kUsageError;
      script.host.push_back({0, "menu", {}});
    } else if (command == "exec") {
      if (args.rest.size() != 2) return kUsageError;
      script.host.push_back({0, "exec", {args.rest[1]}});
    } else {
      return kUsageError;
    }
    // The origin names where the statements came from; without a script file it names the command
    // line.
    if (script.origin.empty()) script.origin = "příkazová řádka";
  }
  TSessionOptions options{args.module, args.settings, args.workdir};
  TZandorHost host(options, &script, std::cout);
  std::cout << "Modul " << host.module().path() << ": " << host.commands().size() << " příkazů\n";
  // A --map is opened before the script runs; if opening fails, the session stops without running
  // the script.
  if (!args.map.empty()) {
    THostStatement open{0, "open-map", {args.map}};
    if (!host.Execute(open)) return srStopped;
  }
  const TSessionResult result = host.Run(script);
  std::cout << (result == srOk ? "Relace skončila úspěšně.\n" : "Relace zastavena.\n");
  // The TSessionResult value becomes the exit code.
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // Lives for the whole of main, around every command.
  const TComApartment apartment;
  const std::optional<TArgs> args = ParseArgs(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  // The module reads the registry store named here when it loads.
  if (!args->registry.empty()) setenv("PAZ_REGISTRY_DIR", fs::absolute(args->registry).string().c_str(), 1);
  int result = kUsageError;
  try {
    const std::string& command = args->rest[0];
    if (command == "demo-data")
      result = DemoData(args->rest);
    else if (command == "render")
      result = Render(args->rest);
    else if (command == "struct")
      result = Struct(*args);
    else
      result = Session(*args);
  } catch (const std::exception& e) {
    // Flushes what the command already printed, so it appears before the error message.
    std::cout.flush();
    std::fprintf(stderr, "zandor: %s\n", e.what());
    return srFailed;
  }
  // Commands report bad arguments by returning kUsageError, and the usage text follows.
  if (result == kUsageError) std::fputs(kUsage, stderr);
  return result;
}
