// Session scripts: a plain text that plays the user of a whole session in
// the headless backend, for programs that load the module by path and so
// cannot reach its backend in code. The module's default backend plays the
// script named by PAZ_UI_SCRIPT and appends one line per form, message,
// folder choice and beep (FormatRecord) to the file named by PAZ_UI_LOG, or
// writes them to standard output when PAZ_UI_LOG is unset.
//
// Format: one statement per line; blank lines and lines beginning with "#"
// are ignored. Words are separated by blanks; a word with blanks is written
// in double quotes, inside which \" \\ \r \n \t are escapes.
//
//   order strict                 handlers answer in the order written
//   order match                  the first matching handler answers (default)
//
//   form <name-or-caption> [always]
//     <action>...                actions of ui/UserActions.h, one per line
//   end
//
//   message [<text part>|*] [type=<type>] [always] press <button>|esc|enter
//                                (several "press <button>" in turn: "press Help
//                                press OK" reads the help, then closes)
//   folder [<title part>|*] [always] choose <directory>   (relative: from the current directory)
//   folder [<title part>|*] [always] cancel
//
//   during <form> [at <n>]       actions at the n-th message processing from
//     <action>...                the start (1 when omitted), on that showing
//   end                          form: the user's click during a long run
//
//   keystate <key> down|up       the asynchronous key state
//   keystate <key> at <n>        the key reads down from its n-th query on
//
// Handlers without "always" answer once. A type is warning, error,
// information, confirmation or custom. Example, a picker and an export:
//
//   form JevDialog
//     click TL "Doprava" "A001 Silnice" "Silnice I. třídy (SilniceL)"
//     press Btn
//   end
//   message "Chcete přerušit" press Ano
//   message type=error always press OK
//   folder "Výběr adresáře" choose "/data/export"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Headless.h"

namespace paz {

// Adds the script's handlers, mid-run actions and key states to the backend.
// A line that cannot be read raises EUiError naming the origin and line;
// nothing of the script is added then.
void LoadSessionScript(THeadlessBackend& backend, std::string_view text,
                       const std::string& origin = "skript");
void LoadSessionScriptFile(THeadlessBackend& backend, const std::string& path);

// Splits one script line into words by the quoting above; a line whose first
// word begins with "#" gives none. An unclosed quote, an unknown escape or a
// quoted word run into the next raises EUiError with the fault alone (the
// caller adds where it stands).
std::vector<std::string> SplitScriptWords(std::string_view line);

// The module's default backend, configured from PAZ_UI_SCRIPT and PAZ_UI_LOG.
std::unique_ptr<TUiBackend> CreateSessionBackend();

}  // namespace paz
