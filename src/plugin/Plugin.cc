#include "plugin/Plugin.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "data/Aliases.h"
#include "base/Codepage.h"
#include "base/Errors.h"
#include "phenomena/CoordConv.h"
#include "plugin/Commands.h"
#include "plugin/HostLink.h"
#include "plugin/ModuleFile.h"
#include "plugin/OwnerWindow.h"
#include "plugin/Protocol.h"
#include "ui/Dlg.h"
#include "ui/Forms.h"
#include "ui/MThemes.h"

namespace paz {

namespace {

constexpr const char* kHelpFileName = "Zandor.hlp";
constexpr const char* kUnknownError = "Neznámá chyba";

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the system offers no window list to search, the host tells its main
// window itself.
HostHandle HostOwnerWindow(IApp& app) {
  const std::vector<TTopWindow> windows = EnumTopLevelWindows();
  if (!windows.empty()) return FindHostOwnerWindow(windows);
  HostHandle window = 0;
  HostCheck(app.GetMainWindow(&window), "IApp.GetMainWindow");
  return window;
}

// The module's own exception handler: the message as an error box.
void ShowModuleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  ShowError(e.what());
}

}  // namespace

TModule::TModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {
  LoadHostSettings();
  InitCoordConstants();
  ThemeSwitcher();
  Commands();
}

TModule::~TModule() {
  commands_.reset();
  ClearHostSettings();
}

TPluginCmds& TModule::Commands() {
  if (!commands_) {
    auto commands = std::make_unique<TPluginCmds>(moduleFile_);
    RegisterCommands(*commands);
    commands_ = std::move(commands);
  }
  return *commands_;
}

void TModule::Initialize(IUnknown* app) {
  app_ = QueryHostInterface<IApp>(app, "IApp");
  if (!app_) return;
  TApplication& application = Application();
  application.OwnerWindow = static_cast<intptr_t>(HostOwnerWindow(*app_));
  application.OnException = ShowModuleException;
  application.HelpFile = DirectoryOf(ProgramFileName()) + kHelpFileName;
}

void TModule::Finalize() { commands_.reset(); }

int32_t TModule::CommandCount() { return Commands().Count(); }

void TModule::CommandName(int32_t index, char* buffer) {
  const std::string name = Utf8ToCp1250(Commands().CommandName(index));
  if (!buffer) throw EPazError("Chybí místo pro jméno příkazu");
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}

int32_t TModule::CommandIndex(const char* name) {
  if (!name) return -1;
  return Commands().IndexOf(Cp1250ToUtf8(name));
}

int32_t TModule::Message(int32_t index, int32_t code, void* param, char* text) {
  return DispatchMessage(Commands(), index, code, param, text);
}

void TModule::SetTheme(const char* name) {
  if (!name) return;
  SetThemeByName(Cp1250ToUtf8(name));
}

TModule& Module() {
  static TModule module(ModuleFileName());
  return module;
}

IApp* HostApp() { return Module().HostApp(); }

void ReportCurrentException() noexcept {
  const std::exception_ptr error = std::current_exception();
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Application().HandleException(e);
    } catch (...) {
      Application().HandleException(EPazError(kUnknownError));
    }
  } catch (...) {
    // The error box itself failed; neither message may be lost.
    std::string message = kUnknownError;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
    std::string failure = kUnknownError;
    try {
      throw;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "PAZ: %s (chybu nelze zobrazit: %s)\n", message.c_str(), failure.c_str());
  }
}

}  // namespace paz
