// The message protocol by which the host drives a command through
// MessageProc: which operation each code reaches, lazy creation of the
// command object, and the masking of results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/PlugDef.h"

namespace paz {

enum TPluginMessage : int32_t {
  pmDescribe = 10,
  pmExecute = 20,
  pmExecuteWithArguments = 21,
  pmFinished = 30,
  pmGetStatus = 40,
  pmCheckActiveView = 50,
  pmSuspend = 60,
  pmResume = 70,
  pmCanStop = 80,
  pmStop = 90,
  pmGetViewParameters = 100,
  pmSetViewParameters = 200,
  pmGetLastParameters = 300,
};

// Results handed back for the known codes keep their low 7 bits only, so a
// Boolean arrives as 1 or 0.
constexpr int32_t kResultMask = 0x7F;

// Argument text of message 21: items at ",", each trimmed of surrounding
// blanks; the first empty item ends the list.
std::vector<std::string> SplitArguments(std::string_view text);

// Dispatches one message to command `index` of `cmds`. Only the low 16 bits
// of index and code select the command and the case; unknown codes reach
// HandleMessage with the full code. `param` is the host's map view (an
// IUnknown asked for IQMapView) or, for code 10, a 580-byte CommandInfo
// buffer; `text` is a zero-terminated code page 1250 text (in for 21 and 200,
// out for 100 and 300; null allowed). Raises whatever the command raises.
int32_t DispatchMessage(TPluginCmds& cmds, int32_t index, int32_t code, void* param, char* text);

}  // namespace paz
