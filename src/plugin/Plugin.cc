#include "plugin/Plugin.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "data/Codepage.h"
#include "data/Errors.h"
#include "plugin/Commands.h"
#include "plugin/HostLink.h"
#include "plugin/ModuleFile.h"
#include "plugin/OwnerWindow.h"
#include "plugin/Protocol.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

constexpr const char* kHelpFileName = "Zandor.hlp";

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TModule::TModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {
  Commands();
}

TModule::~TModule() = default;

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
  ownerWindow_ = FindHostOwnerWindow(EnumTopLevelWindows());
  helpFile_ = DirectoryOf(ProgramFileName()) + kHelpFileName;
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
  (void)name;  // theme switcher: wired below once the UI library provides it
}

TModule& Module() {
  static TModule module(ModuleFileName());
  return module;
}

IApp* HostApp() { return Module().HostApp(); }

void ReportCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      // A silent abort ends a command without a word.
    } catch (const std::exception& e) {
      ShowError(e.what());
    } catch (...) {
      ShowError("Neznámá chyba");
    }
  } catch (const std::exception& e) {
    // The error box itself failed; the message still must not be lost.
    std::fprintf(stderr, "PAZ: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "PAZ: chyba při hlášení chyby\n");
  }
}

}  // namespace paz
