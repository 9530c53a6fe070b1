/*
 * Supplies each command's default answers to host messages, builds host command names from the
 * module file and a class name, and keeps the registry. Register appends to classes_ and
 * instances_ together, so both share each index. An instance is made on the first InstanceAt and
 * is then given its class and module file, which the command's own CommandName and Describe need.
 */
#include "plugin/PlugDef.h"

#include <utility>

#include "base/CaseFold.h"
#include "base/Format.h"

namespace paz {

namespace {


}  // namespace

// RaiseAbstract always throws, so these two never return and need no return statement.
bool TPluginCmd::Execute(IQMapView*) { RaiseAbstract("Execute"); }

bool TPluginCmd::ExecuteWithArguments(IQMapView*, const std::vector<std::string>&) {
  RaiseAbstract("ExecuteWithArguments");
}

int32_t TPluginCmd::HandleMessage(int32_t, void*, char*) { return 0; }
int32_t TPluginCmd::GetStatus() { return 0; }
bool TPluginCmd::CanStop(IQMapView*) { return true; }
void TPluginCmd::Stop(IQMapView*) {}
bool TPluginCmd::CheckActiveView() { return false; }
void TPluginCmd::Suspend(IQMapView*) {}
void TPluginCmd::Resume(IQMapView*) {}
std::string TPluginCmd::GetViewParameters(IQMapView*) { return {}; }
std::string TPluginCmd::GetLastParameters(IQMapView*) { return {}; }
void TPluginCmd::SetViewParameters(IQMapView*, const std::string&) {}

std::string TPluginCmd::CommandName() const {
  // class_ is set only by TPluginCmds::InstanceAt, so a command made any other way has no name or
  // description.
  if (!class_) throw EPazError("Příkaz není zapsán v seznamu příkazů");
  return CommandNameFor(moduleFile_, class_->name);
}

bool TPluginCmd::Describe(TCommandInfo& info) const {
  if (!class_) throw EPazError("Příkaz není zapsán v seznamu příkazů");
  info.Clear();
  return class_->describe(info);
}

void TPluginCmd::RaiseAbstract(const char* operation) const {
  const std::string cls = class_ ? std::string(class_->name) : std::string("TPluginCmd");
  throw EAbstractError(Format("Příkaz %s nemá operaci %s", cls.c_str(), operation));
}

// The name is cut after the last '/', then before the last '.' of what is left: "a/b.c.dll" with
// "TX" gives "b.c.X", and "run" with an empty class name gives "run.".
std::string CommandNameFor(std::string_view moduleFile, std::string_view className) {
  const size_t slash = moduleFile.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? moduleFile : moduleFile.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  std::string name(file);
  name += '.';
  if (!className.empty()) name += className.substr(1);
  return name;
}

TPluginCmds::TPluginCmds(std::string moduleFile, std::unique_ptr<TVistaAltFix> watcher)
    : moduleFile_(std::move(moduleFile)), watcher_(std::move(watcher)) {}

TPluginCmds::~TPluginCmds() {
  // Index order, as the host expects commands to go away; the watcher last,
  // since a command's forms may still be watched while it is destroyed.
  for (auto& instance : instances_) instance.reset();
  watcher_.reset();
}

void TPluginCmds::Register(const TPluginCmdClass& cls) {
  classes_.push_back(&cls);
  instances_.emplace_back();
}

// Each name is rebuilt from moduleFile_ for every index; if two classes give the same name, the
// first one wins.
int TPluginCmds::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(CommandName(i), name)) return i;
  }
  return -1;
}

void TPluginCmds::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
  }
}

const TPluginCmdClass& TPluginCmds::ClassAt(int index) const {
  CheckIndex(index);
  return *classes_[static_cast<size_t>(index)];
}

std::string TPluginCmds::CommandName(int index) const {
  return CommandNameFor(moduleFile_, ClassAt(index).name);
}

TPluginCmd& TPluginCmds::InstanceAt(int index) {
  CheckIndex(index);
  auto& slot = instances_[static_cast<size_t>(index)];
  // A filled slot stays until the registry is destroyed, so the same object answers every later
  // call for this index.
  if (!slot) {
    slot = classes_[static_cast<size_t>(index)]->create();
    slot->class_ = classes_[static_cast<size_t>(index)];
    slot->moduleFile_ = moduleFile_;
  }
  return *slot;
}

TPluginCmd* TPluginCmds::ExistingAt(int index) const {
  CheckIndex(index);
  return instances_[static_cast<size_t>(index)].get();
}

}  // namespace paz
