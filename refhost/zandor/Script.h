// Session scripts of the zandor host: one plain text file that plays a whole
// session. Host statements (open a map, select, click, run a command, answer
// a host dialog) are run by zandor in the order written; the statements that
// answer the module's own forms and message boxes (form ... end, during ...
// end, message, folder, keystate, order; see ui/SessionScript.h) are handed
// to the module unchanged, at their original line numbers, so the module's
// errors point into the same file.
//
// Words are separated by blanks; a word with blanks is written in double
// quotes, inside which \" \\ \r \n \t are escapes. "#" starts a comment line.
//
//   open-map <file>             open a saved map in a new map window
//   new-map                     a new map that was never saved, in a new window
//   save-map [<file>]           save the active map (under a new name)
//   select layer <n>...         select every object of the layers
//   select id <id>...           select objects by ID
//   select all | none
//   current id <id>             make an object the view's current object
//   click <x> <y> [left|right|middle] [shift|ctrl|alt]...   at map coordinates
//   move <x> <y>                move the mouse to map coordinates
//   key <name> [shift|ctrl|alt]...                          key down and up
//   exec <command>              message 20: index, name, menu path or caption
//   send <command> <code> [<text>]   any message code; the result is printed
//   hostdialog open-file <path>|cancel      answers for the host's dialogs,
//   hostdialog save-file <path>|cancel      queued in the order written and
//   hostdialog legend <layer>|cancel        used by the next dialogs of that
//   hostdialog coord <x> <y> [<z>]|cancel   kind
//   expect <text>               the module's output since the last command
//                               contains the text, else the session fails
//   menu                        print the module's menu and toolbars
//   print map|selection|layers  print what the host holds
//   render <file.svg>           draw the active map
//   echo <text>                 print the text
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace paz::zandor {

// A script that cannot be read; the message names the origin and line.
class EScriptError : public EPazError {
 public:
  using EPazError::EPazError;
};

struct THostStatement {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

struct TSessionScript {
  std::string origin;
  std::vector<THostStatement> host;
  // The module's statements at their own line numbers, host lines blank.
  std::string moduleText;
  bool hasModuleStatements = false;
};

// Reads and checks every host statement (verbs and the number and form of
// their arguments). Raises EScriptError naming origin and line.
TSessionScript ParseSessionScript(std::string_view text, const std::string& origin);
TSessionScript LoadSessionScriptFile(const std::string& path);

}  // namespace paz::zandor
