/*
 * Turns one host message into a call on a command of a TPluginCmds and hands back its result.
 * Codes 10, 80 and 90 are handled before any instance is requested: they use the command's class
 * (ClassAt) or ExistingAt, which may yield null. Every other code goes through InstanceAt. Text
 * crosses the boundary in code page 1250 and is UTF-8 inside. Results of the known codes are
 * masked to 7 bits, while unknown codes return whatever HandleMessage returns.
 */
#include "plugin/Protocol.h"

#include <cstring>

#include "base/Codepage.h"
#include "base/Errors.h"
#include "plugin/HostLink.h"

namespace paz {

namespace {

// Only space and tab count as blanks, so other whitespace such as a carriage return stays part of
// an item.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same buffer, so the text it came from must outlive it; "  a b \t"
// becomes "a b".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A null text from the host becomes an empty string, which SplitArguments turns into no items.
std::string InText(const char* text) { return text ? Cp1250ToUtf8(text) : std::string(); }

// Copies the converted bytes together with their terminating zero into the host's buffer; a null
// buffer gets nothing.
void OutText(char* text, const std::string& value) {
  if (!text) return;
  const std::string bytes = Utf8ToCp1250(value);
  std::memcpy(text, bytes.c_str(), bytes.size() + 1);
}

// For example, a status of 200 (0xC8) arrives as 72 (0x48).
int32_t Masked(int32_t result) { return result & kResultMask; }

}  // namespace

// Trace of " a , b,,c": "a" is kept, then "b", then the empty item before "c" stops the loop, so
// "c" is dropped. A text without a comma gives one item.
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    if (item.empty()) break;
    items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

int32_t DispatchMessage(TPluginCmds& cmds, int32_t index, int32_t code, void* param, char* text) {
  // Only the low 16 bits choose the command, so an index of 0x00010003 selects command 3.
  const int cmdIndex = static_cast<int>(static_cast<uint32_t>(index) & 0xFFFF);
  const int32_t selector = static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFFFF);

  switch (selector) {
    case pmDescribe: {
      const TPluginCmdClass& cls = cmds.ClassAt(cmdIndex);
      if (!param) throw EPazError("Chybí místo pro popis příkazu");
      TCommandInfo info(static_cast<uint8_t*>(param));
      info.Clear();
      return Masked(cls.describe(info) ? 1 : 0);
    }
    case pmCanStop: {
      // An index with no existing command answers 0, and no instance is requested for it.
      TPluginCmd* cmd = cmds.ExistingAt(cmdIndex);
      if (!cmd) return 0;
      TMapViewRef view(param);
      return Masked(cmd->CanStop(view.get()) ? 1 : 0);
    }
    case pmStop: {
      TPluginCmd* cmd = cmds.ExistingAt(cmdIndex);
      if (cmd) {
        TMapViewRef view(param);
        cmd->Stop(view.get());
      }
      return 0;
    }
    default:
      break;
  }

  // Every remaining code needs a command instance.
  TPluginCmd& cmd = cmds.InstanceAt(cmdIndex);
  switch (selector) {
    case pmExecute: {
      TMapViewRef view(param);
      return Masked(cmd.Execute(view.get()) ? 1 : 0);
    }
    case pmExecuteWithArguments: {
      TMapViewRef view(param);
      const std::vector<std::string> args = SplitArguments(InText(text));
      return Masked(cmd.ExecuteWithArguments(view.get(), args) ? 1 : 0);
    }
    case pmFinished:
      return Masked(cmd.Finished ? 1 : 0);
    case pmGetStatus:
      return Masked(cmd.GetStatus());
    case pmCheckActiveView:
      return Masked(cmd.CheckActiveView() ? 1 : 0);
    case pmSuspend: {
      TMapViewRef view(param);
      cmd.Suspend(view.get());
      return 0;
    }
    case pmResume: {
      TMapViewRef view(param);
      cmd.Resume(view.get());
      return 0;
    }
    case pmGetViewParameters: {
      TMapViewRef view(param);
      OutText(text, cmd.GetViewParameters(view.get()));
      return 0;
    }
    case pmSetViewParameters: {
      TMapViewRef view(param);
      cmd.SetViewParameters(view.get(), InText(text));
      return 0;
    }
    case pmGetLastParameters: {
      TMapViewRef view(param);
      OutText(text, cmd.GetLastParameters(view.get()));
      return 0;
    }
    default:
      // Unknown codes get the full, unmasked code, and their result is returned unmasked.
      return cmd.HandleMessage(code, param, text);
  }
}

}  // namespace paz
