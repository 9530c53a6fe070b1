/*
 * Loads a plug-in module through the platform loader and wraps its exports so that callers pass
 * UTF-8 while the module sees code page 1250. On Windows, a small shim gives LoadLibraryW the
 * shape of dlopen, dlsym and dlclose. Describe sends message 10 to every command index and
 * collects the records into TGmCommand values. The free functions lay those values out as a menu
 * tree, toolbars or a command list. FindCommand maps a user's text back to a command index.
 */
#include "refhost/zandor/GmModule.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "base/Codepage.h"

namespace {
// The module loaded by its UTF-8 path through the system's loader, in the
// shape of the POSIX calls used below.
constexpr int RTLD_NOW = 0, RTLD_LOCAL = 0;
// thread_local, so a failed load on one thread does not overwrite the text another thread is about
// to read through dlerror.
thread_local std::string gLoadError;
void* dlopen(const char* path, int) {
  const std::u16string wide = paz::Utf8ToUtf16(path);
  HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  // Only a failure sets the text; a later successful load leaves the old message in place.
  if (!module) gLoadError = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
const char* dlerror() { return gLoadError.c_str(); }
void* dlsym(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
int dlclose(void* module) { return FreeLibrary(static_cast<HMODULE>(module)) ? 0 : -1; }
}  // namespace
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>

#include "base/CaseFold.h"
#include "base/Codepage.h"
#include "base/Format.h"
#include "host/CommandInfo.h"

namespace paz::zandor {

namespace {

// Asks one command to fill a TCommandInfo::kSize record passed as param; Describe sends it with a
// null text.
constexpr int32_t kDescribe = 10;
// Codes 100 and 300 write a text of no stated length; view parameters are a
// few dozen bytes, so this leaves a wide margin.
constexpr size_t kAnswerBufferSize = 64 * 1024;

std::string Lower(std::string_view s) { return FoldCase(s); }

// Strips every trailing dot, so "Export..." and "Export" compare equal in FindCommand.
std::string WithoutDots(std::string s) {
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Splits on every '|' and keeps empty levels: "PAZ|Export..." gives {"PAZ","Export..."}, "" gives
// {""} and "A||B" gives {"A","","B"}. The result is never empty, so back() in Caption is always
// valid.
std::vector<std::string> SplitMenuPath(const std::string& path) {
  std::vector<std::string> levels;
  size_t start = 0;
  for (;;) {
    const size_t bar = path.find('|', start);
    levels.push_back(
        path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return levels;
    start = bar + 1;
  }
}

}  // namespace

std::string TGmCommand::Caption() const { return SplitMenuPath(menuPath).back(); }

TGmModule::TGmModule(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* error = dlerror();
    const std::string reason = error ? error : "";
    throw EModuleError(Format("Modul %s nelze načíst: %s", path.c_str(), reason.c_str()), reason,
                       {});
  }
  std::vector<std::string> missing =
      exports_.Resolve([this](const char* name) { return dlsym(handle_, name); });
  if (!missing.empty()) {
    // Unloads here because a destructor does not run for a constructor that throws.
    dlclose(handle_);
    handle_ = nullptr;
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    throw EModuleError(Format("Modul %s nemá export %s", path_.c_str(), names.c_str()), "",
                       std::move(missing));
  }
}

TGmModule::~TGmModule() {
  if (!handle_) return;
  Finalize();
  dlclose(handle_);
}

void TGmModule::Initialize(IUnknown* app) { exports_.InitializePlugin(app); }

void TGmModule::Finalize() {
  // Makes a second call, including the destructor's, a no-op.
  if (finalized_) return;
  finalized_ = true;
  exports_.FinalizePlugin();
}

int32_t TGmModule::CommandCount() { return exports_.GetCommandCount(); }

std::string TGmModule::CommandName(int32_t index) {
  std::array<char, kCommandNameSize> buffer{};
  exports_.GetCommandName(index, buffer.data());
  // Re-terminates the buffer, so a name that fills it still ends in '\0' before conversion.
  buffer.back() = '\0';
  return Cp1250ToUtf8(buffer.data());
}

int32_t TGmModule::CommandIndex(const std::string& name) {
  return exports_.GetCommandIndex(Utf8ToCp1250(name).c_str());
}

int32_t TGmModule::Message(int32_t index, int32_t code, void* param, const std::string& text,
                           std::string* answer) {
  // The same buffer carries the text in and the answer out; a text of 64 KiB or more is cut so the
  // last byte stays zero.
  std::vector<char> buffer(kAnswerBufferSize, '\0');
  const std::string bytes = Utf8ToCp1250(text);
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size() - 1), buffer.begin());
  const int32_t result = exports_.MessageProc(index, code, param, buffer.data());
  buffer.back() = '\0';
  if (answer) *answer = Cp1250ToUtf8(buffer.data());
  return result;
}

std::vector<TGmCommand> TGmModule::Describe() {
  std::vector<TGmCommand> commands;
  const int32_t count = CommandCount();
  for (int32_t i = 0; i < count; ++i) {
    TGmCommand c;
    c.index = i;
    c.name = CommandName(i);
    std::array<uint8_t, TCommandInfo::kSize> record{};
    // The result decides described; when it is zero, the record fields keep their defaults.
    c.described = exports_.MessageProc(i, kDescribe, record.data(), nullptr) != 0;
    if (c.described) {
      TCommandInfo info(record.data());
      c.flags = info.Flags();
      c.toolKind = info.ToolKind();
      c.menuPath = info.MenuPath();
      c.hint = info.Hint();
      c.toolbar = info.ToolbarName();
      c.bitmap = info.BitmapName();
    }
    commands.push_back(std::move(c));
  }
  return commands;
}

std::string FormatCommandList(const std::vector<TGmCommand>& commands) {
  std::string out;
  for (const TGmCommand& c : commands) {
    out += Format("%2d  %-22s flags=%u tool=%u  %s\n", c.index, c.name.c_str(), c.flags, c.toolKind,
                  c.described ? c.menuPath.c_str() : "(bez popisu)");
  }
  return out;
}

std::string FormatMenuTree(const std::vector<TGmCommand>& commands, bool withIndexes) {
  std::string out;
  // Holds the parent levels of the previous command; parents are printed again only from the first
  // level that differs.
  std::vector<std::string> open;  // menu levels printed so far
  for (const TGmCommand& c : commands) {
    if (c.menuPath.empty()) continue;
    const std::vector<std::string> levels = SplitMenuPath(c.menuPath);
    size_t same = 0;
    while (same + 1 < levels.size() && same < open.size() && open[same] == levels[same]) ++same;
    open.resize(same);
    for (size_t i = same; i + 1 < levels.size(); ++i) {
      out += std::string(2 + 2 * i, ' ') + levels[i] + "\n";
      open.push_back(levels[i]);
    }
    out += std::string(2 + 2 * (levels.size() - 1), ' ');
    // A "-" caption is a separator, drawn as dashes and without an index.
    if (levels.back() == "-")
      out += "----------";
    else
      out += withIndexes ? levels.back() + Format("   [%d]", c.index) : levels.back();
    out += "\n";
  }
  return out;
}

std::string FormatToolbars(const std::vector<TGmCommand>& commands, std::string_view gap) {
  std::string out;
  // std::map orders toolbars by name; within each toolbar, buttons keep command order.
  std::map<std::string, std::vector<const TGmCommand*>> toolbars;
  for (const TGmCommand& c : commands) {
    if (!c.toolbar.empty()) toolbars[c.toolbar].push_back(&c);
  }
  for (const auto& [toolbar, buttons] : toolbars) {
    out += std::string(gap) + "Toolbar " + toolbar + ":\n";
    for (const TGmCommand* c : buttons) {
      std::string hint = c->hint;
      // Hints end in '|', as in "Export jevů|"; only one trailing bar is removed.
      if (!hint.empty() && hint.back() == '|') hint.pop_back();
      out += "  [" + c->bitmap + "] " + hint + "  (" + c->name + ")\n";
    }
  }
  return out;
}

std::string FormatMenu(const std::vector<TGmCommand>& commands) {
  return "Menu:\n" + FormatMenuTree(commands, true) + FormatToolbars(commands);
}

int32_t FindCommand(const std::vector<TGmCommand>& commands, const std::string& what) {
  int32_t number = 0;
  const auto [end, ec] = std::from_chars(what.data(), what.data() + what.size(), number);
  // The whole text must be a number: "5" gives 5 when there are at least six commands, "-1" gives
  // -1, and "5a" or "" falls through to name matching. The number is used as a position in
  // commands, which Describe fills in index order.
  if (ec == std::errc() && end == what.data() + what.size()) {
    return number >= 0 && static_cast<size_t>(number) < commands.size() ? number : -1;
  }
  const std::string key = Lower(what);
  // Exact name or full path matches are checked in a separate pass first, so one command's caption
  // cannot shadow another command's name.
  for (const TGmCommand& c : commands) {
    if (Lower(c.name) == key || Lower(c.menuPath) == key) return c.index;
  }
  // Separators share the caption "-" and are never a command to run.
  for (const TGmCommand& c : commands) {
    if (!c.menuPath.empty() && c.Caption() != "-" &&
        WithoutDots(Lower(c.Caption())) == WithoutDots(key))
      return c.index;
  }
  return -1;
}

}  // namespace paz::zandor
