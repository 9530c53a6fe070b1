#include "plugin/Plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <variant>
#include <vector>

#include "data/Aliases.h"
#include "base/Codepage.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "db/Engine.h"
#include "phenomena/CoordConv.h"
#include "phenomena/JevMain.h"
#include "tables/TbStruct.h"
#include "plugin/Commands.h"
#include "host/ExportTypes.h"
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
// window itself. A host that cannot tell it leaves the module's dialogs
// without an owner; start-up goes on.
HostHandle HostOwnerWindow(IApp& app) {
  const std::vector<TTopWindow> windows = EnumTopLevelWindows();
  if (!windows.empty()) return FindHostOwnerWindow(windows);
  HostHandle window = 0;
  if (!Succeeded(app.GetMainWindow(&window))) return 0;
  return window;
}

// The system's reason for a failure, in Czech.
std::string CzechReason(const std::error_code& code) {
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    switch (static_cast<std::errc>(code.value())) {
      case std::errc::no_such_file_or_directory: return "soubor nebo adresář neexistuje";
      case std::errc::permission_denied:
      case std::errc::operation_not_permitted: return "přístup byl odepřen";
      case std::errc::file_exists: return "soubor již existuje";
      case std::errc::no_space_on_device: return "na disku není místo";
      case std::errc::read_only_file_system: return "disk je jen pro čtení";
      case std::errc::not_a_directory: return "část cesty není adresář";
      case std::errc::is_a_directory: return "cesta je adresář";
      case std::errc::directory_not_empty: return "adresář není prázdný";
      case std::errc::filename_too_long: return "jméno souboru je příliš dlouhé";
      case std::errc::device_or_resource_busy: return "soubor je používán";
      case std::errc::too_many_files_open: return "je otevřeno příliš mnoho souborů";
      case std::errc::io_error: return "chyba čtení nebo zápisu";
      case std::errc::cross_device_link: return "soubor nelze přesunout na jiný disk";
      default: break;
    }
  }
  return Format("systémová chyba %d", code.value());
}

// The message the user sees for an exception. The module's own errors are
// Czech already; the standard library's English texts are replaced by Czech
// ones naming what failed (the file and the system's reason where known).
std::string CzechMessage(const std::exception& e) {
  if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    const std::string reason = CzechReason(f->code());
    // Paths in UTF-8 whatever the system's own path characters are.
    auto text = [](const std::filesystem::path& p) {
      const std::u8string u = p.u8string();
      return std::string(u.begin(), u.end());
    };
    if (!f->path2().empty())
      return Format("Operace se soubory \"%s\" a \"%s\" se nezdařila: %s", text(f->path1()).c_str(),
                    text(f->path2()).c_str(), reason.c_str());
    if (!f->path1().empty())
      return Format("Operace se souborem \"%s\" se nezdařila: %s", text(f->path1()).c_str(),
                    reason.c_str());
    return Format("Operace se soubory se nezdařila: %s", reason.c_str());
  }
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e))
    return Format("Volání systému se nezdařilo: %s", CzechReason(sys->code()).c_str());
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Nedostatek paměti";
  if (dynamic_cast<const std::out_of_range*>(&e)) return "Vnitřní chyba modulu: index mimo rozsah";
  if (dynamic_cast<const std::length_error*>(&e)) return "Vnitřní chyba modulu: údaj je příliš dlouhý";
  if (dynamic_cast<const std::invalid_argument*>(&e) || dynamic_cast<const std::domain_error*>(&e))
    return "Vnitřní chyba modulu: neplatný argument";
  if (dynamic_cast<const std::range_error*>(&e) || dynamic_cast<const std::overflow_error*>(&e) ||
      dynamic_cast<const std::underflow_error*>(&e))
    return "Výsledek výpočtu je mimo rozsah";
  if (dynamic_cast<const std::bad_cast*>(&e) || dynamic_cast<const std::bad_variant_access*>(&e) ||
      dynamic_cast<const std::bad_optional_access*>(&e) ||
      dynamic_cast<const std::bad_function_call*>(&e))
    return "Vnitřní chyba modulu: nesprávný typ údaje";
  return "Vnitřní chyba modulu";
}

// The module's own exception handler: the message as an error box.
void ShowModuleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  ShowError(e.what());
}

}  // namespace

TModule::TModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {
  // Errors no destructor may raise (a failed rollback) reach the user as
  // error boxes too.
  previousReporter_ =
      db::SetDroppedErrorReporter([](const std::string& message) { ShowError(message); });
  LoadHostSettings();
  InitCoordConstants();
  // A phenomenon table is repaired in the table tools' structure editor.
  previousStructureEditor_ = SetTableStructureEditor(&EditTableStructure);
  ThemeSwitcher();
  Commands();
}

TModule::~TModule() {
  commands_.reset();
  SetTableStructureEditor(std::move(previousStructureEditor_));
  db::SetDroppedErrorReporter(std::move(previousReporter_));
  if (app_) SetHostErrorSource(nullptr);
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
  // The host's texts of failed calls come from the application held here.
  SetHostErrorSource(app_.get());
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
  // A name longer than the host's buffer is cut, never written past it.
  const size_t n = std::min(name.size(), kCommandNameSize - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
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
    } catch (const EPazError& e) {
      Application().HandleException(e);
    } catch (const EAbort& e) {
      Application().HandleException(e);
    } catch (const std::exception& e) {
      Application().HandleException(EPazError(CzechMessage(e)));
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
