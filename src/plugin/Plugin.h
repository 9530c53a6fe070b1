// The module as a whole: its state from load to unload and the operations
// behind the seven exports. Exports.cc is only the C boundary; every export
// runs its operation inside Barrier, so no exception ever leaves the module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "db/Engine.h"
#include "host/Com.h"
#include "host/HostIntf.h"
#include "phenomena/JevMain.h"
#include "plugin/PlugDef.h"

namespace paz {

// Module-wide state. Created on the first export call (not by library
// start-up code) and destroyed when the library is unloaded. Construction
// follows the module's start order: host settings, coordinate constants,
// theme switcher, then the registry with the nine commands.
class TModule {
 public:
  // `moduleFile` names the commands (see CommandNameFor).
  explicit TModule(std::string moduleFile);
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;
  ~TModule();

  // Keeps the host application (asked for IApp; raises when it is none) and,
  // for a non-null app, makes the host's window the owner of the module's
  // dialogs, installs the module's exception handler and sets the help file
  // (all three on the UI library's Application()).
  void Initialize(IUnknown* app);
  // Destroys the registry with every command object. A later call that needs
  // the registry builds a fresh one, as a new load would.
  void Finalize();

  int32_t CommandCount();
  // Writes the zero-terminated code page 1250 name of command `index` into a
  // buffer of kCommandNameSize bytes, cut to fit.
  void CommandName(int32_t index, char* buffer);
  int32_t CommandIndex(const char* name);
  int32_t Message(int32_t index, int32_t code, void* param, char* text);
  void SetTheme(const char* name);

  IApp* HostApp() const { return app_.get(); }
  TPluginCmds& Commands();

 private:
  std::string moduleFile_;
  ComPtr<IApp> app_;
  db::TDroppedErrorReporter previousReporter_;
  TTableStructureEditor previousStructureEditor_;
  std::unique_ptr<TPluginCmds> commands_;
};

// The module's state, created on first use.
TModule& Module();

// The host application given to InitializePlugin; null before it or when nil
// was given.
IApp* HostApp();

// Reports the exception being handled through the application's exception
// handling (the module's error box; nothing for a silent EAbort). Never
// raises. Call only inside a catch block.
void ReportCurrentException() noexcept;

// Runs f; any exception is reported and turns the result into onError.
template <class R, class F>
R Barrier(R onError, F&& f) noexcept {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    ReportCurrentException();
    return onError;
  }
}

template <class F>
void Barrier(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace paz
