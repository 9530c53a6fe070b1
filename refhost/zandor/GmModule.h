// A plug-in module loaded by path the way the host loads one: only its seven
// exports are used. The commands it offers are read from their 580-byte
// CommandInfo records and laid out as the host's menu and toolbars.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "host/Com.h"
#include "host/ExportTypes.h"

namespace paz::zandor {

// The module file cannot be loaded or lacks an export.
class EModuleError : public EPazError {
 public:
  EModuleError(const std::string& message, std::string loadError,
               std::vector<std::string> missingExports)
      : EPazError(message),
        loadError_(std::move(loadError)),
        missingExports_(std::move(missingExports)) {}

  // The loader's reason when the file did not load; empty otherwise.
  const std::string& loadError() const { return loadError_; }
  // The exports the loaded file lacks, in the order they are resolved.
  const std::vector<std::string>& missingExports() const { return missingExports_; }

 private:
  std::string loadError_;
  std::vector<std::string> missingExports_;
};

// One command as the host sees it.
struct TGmCommand {
  int32_t index = 0;
  std::string name;        // "PAZ.JevyExportCmd"
  bool described = false;  // message 10 answered true
  uint32_t flags = 0;
  unsigned toolKind = 0;
  std::string menuPath;  // "PAZ|Export..."
  std::string hint;      // "Export jevů|"
  std::string toolbar, bitmap;

  // The last level of the menu path ("Export...").
  std::string Caption() const;
};

class TGmModule {
 public:
  // Loads the file and resolves the seven exports; EModuleError otherwise.
  explicit TGmModule(const std::string& path);
  // Finalize when not done yet, then the library is unloaded.
  ~TGmModule();
  TGmModule(const TGmModule&) = delete;
  TGmModule& operator=(const TGmModule&) = delete;

  const std::string& path() const { return path_; }

  void Initialize(IUnknown* app);
  // FinalizePlugin, once; the host releases what the module gave it (event
  // sinks) after this and before the library goes.
  void Finalize();
  int32_t CommandCount();
  std::string CommandName(int32_t index);
  int32_t CommandIndex(const std::string& name);
  // `param` is a map view, or for code 10 a CommandInfo buffer. `text` is
  // sent as code page 1250; for the codes that answer with a text (100, 300)
  // the answer comes back in `answer` (UTF-8).
  int32_t Message(int32_t index, int32_t code, void* param, const std::string& text = "",
                  std::string* answer = nullptr);
  // Every command with its record (message 10), in index order.
  std::vector<TGmCommand> Describe();

 private:
  std::string path_;
  void* handle_ = nullptr;
  bool finalized_ = false;
  TModuleExports exports_;
};

// The menu tree and the toolbars the host builds from the records:
//   PAZ
//     Nápověda...
//     ----------
//   Toolbar PAZ:
//     [NEW] Vložení jevu  (PAZ.JevyNewCmd)
std::string FormatMenu(const std::vector<TGmCommand>& commands);
// The two halves of FormatMenu. The tree has no heading; withIndexes ends each
// command's line with its index ("   [3]"). `gap` goes before every toolbar's
// heading.
std::string FormatMenuTree(const std::vector<TGmCommand>& commands, bool withIndexes);
std::string FormatToolbars(const std::vector<TGmCommand>& commands, std::string_view gap = "");
// One line per command: index, name, flags, tool kind, menu path.
std::string FormatCommandList(const std::vector<TGmCommand>& commands);

// The command a script or the command line names: its index ("5"), its name
// ignoring case ("PAZ.JevyExportCmd"), its menu path ("PAZ|Export...") or its
// caption ("Export..."; "..." may be left out). -1 when none matches.
int32_t FindCommand(const std::vector<TGmCommand>& commands, const std::string& what);

}  // namespace paz::zandor
