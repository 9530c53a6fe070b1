// The command base class, command class records and the registry through
// which the host reaches every command by index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"
#include "host/CommandInfo.h"
#include "ui/MThemes.h"

namespace paz {

struct IQMapView;  // the host's map view interface
class TPluginCmd;

// An operation that a command class does not provide (a separator's Execute,
// ExecuteWithArguments of every command). Reported like any other error.
class EAbstractError : public EPazError {
 public:
  using EPazError::EPazError;
};

// A command class: what the registry knows before any instance exists.
// `name` is the C++ class name ("TJevyNewCmd"); `describe` fills a cleared
// CommandInfo and is the class's own; `create` makes a new instance.
struct TPluginCmdClass {
  std::string_view name;
  bool (*describe)(TCommandInfo& info);
  std::unique_ptr<TPluginCmd> (*create)();
};

// Base of every command. Each operation has the default the host expects of a
// command that does not care about that message.
class TPluginCmd {
 public:
  TPluginCmd() = default;
  TPluginCmd(const TPluginCmd&) = delete;
  TPluginCmd& operator=(const TPluginCmd&) = delete;
  virtual ~TPluginCmd() = default;

  // The class this instance was made from; set by the registry.
  const TPluginCmdClass* Class() const { return class_; }
  // The host's name of this command (as the registry that made it names it)
  // and its class's description; what a command registering itself as a map
  // tool hands the view.
  std::string CommandName() const;
  bool Describe(TCommandInfo& info) const;

  // Raises EAbstractError: a command that can run provides it.
  virtual bool Execute(IQMapView* view);
  // Raises EAbstractError: no command of this module takes arguments.
  virtual bool ExecuteWithArguments(IQMapView* view, const std::vector<std::string>& args);
  virtual int32_t HandleMessage(int32_t code, void* param, char* text);
  virtual int32_t GetStatus();
  virtual bool CanStop(IQMapView* view);
  virtual void Stop(IQMapView* view);
  virtual bool CheckActiveView();
  virtual void Suspend(IQMapView* view);
  virtual void Resume(IQMapView* view);
  // Texts are UTF-8 here; the protocol converts at the boundary.
  virtual std::string GetViewParameters(IQMapView* view);
  virtual std::string GetLastParameters(IQMapView* view);
  virtual void SetViewParameters(IQMapView* view, const std::string& text);

  // True while the command runs no interaction; answered to message 30.
  bool Finished = true;

 protected:
  [[noreturn]] void RaiseAbstract(const char* operation) const;

 private:
  friend class TPluginCmds;
  const TPluginCmdClass* class_ = nullptr;
  std::string moduleFile_;
};

// The record of a command class T, which provides `static constexpr
// std::string_view kClassName` and `static bool Describe(TCommandInfo&)`.
template <class T>
const TPluginCmdClass& CommandClassOf() {
  static const TPluginCmdClass cls{T::kClassName, &T::Describe,
                                   []() -> std::unique_ptr<TPluginCmd> { return std::make_unique<T>(); }};
  return cls;
}

// The host's name of a command: the module file's name without its directory,
// with its extension replaced by "." and the class name without its first
// letter ("/x/PAZ.gm" + "TJevyNewCmd" -> "PAZ.JevyNewCmd").
std::string CommandNameFor(std::string_view moduleFile, std::string_view className);

// Owns the registered classes and their instances; index = host command index.
// An instance exists from its first use until the registry is destroyed, which
// destroys the instances in index order, then the keyboard-cue watcher that
// lives as long as the registry.
class TPluginCmds {
 public:
  // `moduleFile` is the path the command names are built from.
  explicit TPluginCmds(std::string moduleFile,
                       std::unique_ptr<TVistaAltFix> watcher = std::make_unique<TVistaAltFix>());
  TPluginCmds(const TPluginCmds&) = delete;
  TPluginCmds& operator=(const TPluginCmds&) = delete;
  ~TPluginCmds();

  void Register(const TPluginCmdClass& cls);
  int Count() const { return static_cast<int>(classes_.size()); }
  // First index whose command name equals `name` ignoring ASCII letter case; -1 when none.
  int IndexOf(std::string_view name) const;
  // Raise EListError for an index outside 0..Count()-1.
  const TPluginCmdClass& ClassAt(int index) const;
  std::string CommandName(int index) const;
  // The instance of `index`, created on first use.
  TPluginCmd& InstanceAt(int index);
  // The instance of `index` when it exists, else null; never creates one.
  TPluginCmd* ExistingAt(int index) const;

  const std::string& ModuleFile() const { return moduleFile_; }
  TVistaAltFix* Watcher() const { return watcher_.get(); }

 private:
  void CheckIndex(int index) const;

  std::string moduleFile_;
  std::vector<const TPluginCmdClass*> classes_;
  std::vector<std::unique_ptr<TPluginCmd>> instances_;
  std::unique_ptr<TVistaAltFix> watcher_;
};

}  // namespace paz
