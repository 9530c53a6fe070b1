// The zandor host at work: the reference host's application with the module
// loaded by path, driven by the statements of a session script. Everything
// the module shows (its UI log), every document it hands to the shell, every
// host dialog and host command it uses is printed as it happens.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "refhost/App.h"
#include "refhost/zandor/GmModule.h"
#include "refhost/zandor/Script.h"

namespace paz::zandor {

struct TSessionOptions {
  std::string modulePath;
  std::string settingsPath;  // the host's settings file; empty: kept in memory
  std::string workDir;       // where never-saved maps live; empty: a temporary one
};

// Exit codes of a session.
enum TSessionResult : int {
  srOk = 0,
  srFailed = 1,   // the module or a file could not be loaded
  srStopped = 3,  // an unanswered dialog, a failed expect or a host error
};

// A database view the host shows, as text lines: a heading, the columns, a
// rule, the first maxRows rows, and a line with the table's row count.
std::vector<std::string> FormatDbView(const refhost::TDbView& view, size_t maxRows);

class TZandorHost {
 public:
  // Prepares the module's environment (its script of answers, its UI and
  // shell logs in a private temporary directory), loads the module, registers
  // the host's classes and calls InitializePlugin with the application.
  // Raises EScriptError when the module's statements cannot be read and
  // EModuleError when the module cannot be loaded.
  TZandorHost(const TSessionOptions& options, const TSessionScript* script, std::ostream& out);
  ~TZandorHost();
  TZandorHost(const TZandorHost&) = delete;
  TZandorHost& operator=(const TZandorHost&) = delete;

  refhost::THostApp& app() { return *app_; }
  TGmModule& module() { return *module_; }
  const std::vector<TGmCommand>& commands() const { return commands_; }

  // Runs the statements in order; stops at the first that fails.
  TSessionResult Run(const TSessionScript& script);
  // One statement; false when the session must stop (the reason is printed).
  bool Execute(const THostStatement& statement);

  void OpenMap(const std::string& path);

 private:
  struct TTail {
    std::string path;
    size_t offset = 0;
  };
  std::vector<std::string> NewLines(TTail& tail);
  // Prints what the module, the shell and the host did since the last call;
  // false when a dialog went unanswered.
  bool Report();
  refhost::THostMapView& View();
  refhost::THostMap& ActiveMap();
  IQMapView* ViewParam();
  int32_t CommandOf(const std::string& what);
  void Print(const std::string& line);

  // The private directory of the module's logs and answers, removed with
  // everything in it, also when the constructor fails half-way.
  struct TTempDir {
    std::string path;
    ~TTempDir();
  };

  std::ostream& out_;
  std::string origin_;
  int line_ = 0;
  TTempDir tempDir_;
  TTail uiLog_, shellLog_;
  size_t dialogRuns_ = 0, commandRuns_ = 0, toolLines_ = 0;
  std::string lastOutput_;  // printed since the last command, for expect
  ComPtr<refhost::THostApp> app_;
  std::unique_ptr<TGmModule> module_;
  std::vector<TGmCommand> commands_;
  std::vector<ComPtr<refhost::THostMap>> maps_;
};

}  // namespace paz::zandor
