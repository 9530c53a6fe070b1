/*
 * Splits a session script into lines and sorts each one. Lines whose first word is a module line
 * verb, and every line from a module block verb through its closing "end", are copied into
 * moduleText; every other line with words becomes a THostStatement that TChecker validates before
 * it is kept. moduleText gets a newline for every input line, so module lines keep their numbers.
 * Any problem throws EScriptError prefixed with the origin and line.
 */
#include "refhost/zandor/Script.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/Format.h"
#include "ui/SessionScript.h"

namespace paz::zandor {

namespace {

// First words that send only their own line to the module.
const std::set<std::string>& ModuleLineVerbs() {
  static const std::set<std::string> verbs = {"order", "message", "folder", "keystate"};
  return verbs;
}

// First words that open a module block, which runs until a line whose first word is "end".
const std::set<std::string>& ModuleBlockVerbs() {
  static const std::set<std::string> verbs = {"form", "during"};
  return verbs;
}

// True only when the whole string parses as a floating-point number: "2.5" passes, while "2.5m"
// fails because parsing stops before the m.
bool IsNumber(const std::string& s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// The same rule for whole numbers, so "12" passes and "12.0" fails.
bool IsInteger(const std::string& s) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

bool IsModifier(const std::string& s) { return s == "shift" || s == "ctrl" || s == "alt"; }

// Keeps references to the statement and origin, so it is only used as a temporary while both live.
class TChecker {
 public:
  TChecker(const THostStatement& s, const std::string& origin) : s_(s), origin_(origin) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw EScriptError(Format("%s, řádek %d: ", origin_.c_str(), s_.line) + what);
  }
  // SIZE_MAX means no upper limit. The message reads "2" for 2..2, "alespoň 1" for 1..SIZE_MAX and
  // "2 až 6" for 2..6.
  void Count(size_t min, size_t max) const {
    const size_t n = s_.args.size();
    if (n < min || n > max) {
      const std::string count = min == max        ? Format("%zu", min)
                                : max == SIZE_MAX ? Format("alespoň %zu", min)
                                                  : Format("%zu až %zu", min, max);
      Fail("po \"" + s_.verb + "\" má následovat slov: " + count);
    }
  }
  void Number(size_t i) const {
    if (!IsNumber(s_.args[i])) Fail("\"" + s_.args[i] + "\" není číslo");
  }
  void Integer(size_t i) const {
    if (!IsInteger(s_.args[i])) Fail("\"" + s_.args[i] + "\" není celé číslo");
  }
  // Every argument from index from on must be a modifier; a from at or past the end checks
  // nothing.
  void Modifiers(size_t from) const {
    for (size_t i = from; i < s_.args.size(); ++i) {
      if (!IsModifier(s_.args[i])) Fail("\"" + s_.args[i] + "\" není shift, ctrl ani alt");
    }
  }

  void Check() const {
    const std::string& v = s_.verb;
    const auto& a = s_.args;
    if (v == "open-map" || v == "exec" || v == "render" || v == "expect") {
      Count(1, 1);
    } else if (v == "new-map" || v == "menu") {
      Count(0, 0);
    } else if (v == "save-map") {
      Count(0, 1);
    } else if (v == "echo") {
      Count(1, SIZE_MAX);
    } else if (v == "select") {
      // Count runs before a[0] is read, so an empty select fails with the count message.
      Count(1, SIZE_MAX);
      if (a[0] == "all" || a[0] == "none") {
        Count(1, 1);
      } else if (a[0] == "layer" || a[0] == "id") {
        Count(2, SIZE_MAX);
        for (size_t i = 1; i < a.size(); ++i) Integer(i);
      } else {
        Fail("po \"select\" má být layer, id, all nebo none");
      }
    } else if (v == "current") {
      Count(2, 2);
      if (a[0] != "id") Fail("po \"current\" má být id");
      Integer(1);
    } else if (v == "click") {
      // Up to six words: x, y, an optional button and up to three modifiers, e.g. "click 10 20
      // right shift ctrl". Without a button word the modifiers start at index 2.
      Count(2, 6);
      Number(0);
      Number(1);
      size_t next = 2;
      if (a.size() > 2 && (a[2] == "left" || a[2] == "right" || a[2] == "middle")) next = 3;
      Modifiers(next);
    } else if (v == "move") {
      Count(2, 2);
      Number(0);
      Number(1);
    } else if (v == "key") {
      Count(1, 4);
      Modifiers(1);
    } else if (v == "send") {
      Count(2, 3);
      Integer(1);
    } else if (v == "params") {
      Count(1, 1);
    } else if (v == "setting") {
      Count(1, 2);
    } else if (v == "print") {
      Count(1, 1);
      if (a[0] != "map" && a[0] != "selection" && a[0] != "layers")
        Fail("po \"print\" má být map, selection nebo layers");
    } else if (v == "hostdialog") {
      CheckHostDialog();
    } else {
      Fail("neznámý příkaz \"" + v + "\"");
    }
  }

 private:
  // Count(2, 4) first guarantees that a[1], where "cancel" is recognised, exists. Each kind then
  // narrows the count, e.g. "coord 1 2 3" has four words, all but the kind numeric.
  void CheckHostDialog() const {
    const auto& a = s_.args;
    Count(2, 4);
    const std::string& kind = a[0];
    const bool cancel = a[1] == "cancel";
    if (kind == "open-file" || kind == "save-file") {
      Count(2, 2);
    } else if (kind == "legend") {
      Count(2, 2);
      if (!cancel) Integer(1);
    } else if (kind == "coord") {
      if (cancel) {
        Count(2, 2);
      } else {
        Count(3, 4);
        for (size_t i = 1; i < a.size(); ++i) Number(i);
      }
    } else {
      Fail("po \"hostdialog\" má být open-file, save-file, legend nebo coord");
    }
  }

  const THostStatement& s_;
  const std::string& origin_;
};

}  // namespace

TSessionScript ParseSessionScript(std::string_view text, const std::string& origin) {
  TSessionScript script;
  script.origin = origin;
  int line = 0;
  int blockStart = 0;  // > 0 while inside a module block
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    std::vector<std::string> words;
    // A word-splitting error keeps its text but gains the origin and line.
    try {
      words = SplitScriptWords(raw);
    } catch (const EUiError& e) {
      throw EScriptError(Format("%s, řádek %d: ", origin.c_str(), line) + e.what());
    }
    bool toModule = false;
    // Inside a block every line goes to the module, including blank ones and ones starting with a
    // host verb; the "end" line goes too and closes the block.
    if (blockStart > 0) {
      toModule = true;
      if (!words.empty() && words[0] == "end") blockStart = 0;
    } else if (!words.empty() && ModuleBlockVerbs().count(words[0])) {
      toModule = true;
      blockStart = line;
    } else if (!words.empty() && ModuleLineVerbs().count(words[0])) {
      toModule = true;
    } else if (!words.empty()) {
      THostStatement s{line, words[0], {words.begin() + 1, words.end()}};
      TChecker(s, origin).Check();
      script.host.push_back(std::move(s));
    }
    if (toModule) {
      script.moduleText.append(raw);
      script.hasModuleStatements = true;
    }
    script.moduleText += '\n';
  }
  // An unfinished block is reported at the line that opened it.
  if (blockStart > 0) {
    throw EScriptError(Format("%s, řádek %d: blok nemá \"end\"", origin.c_str(), blockStart));
  }
  return script;
}

TSessionScript LoadSessionScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EScriptError("Skript \"" + path + "\" nelze otevřít");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSessionScript(text.str(), path);
}

}  // namespace paz::zandor
