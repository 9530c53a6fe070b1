/*
 * Turns a session script into handlers, mid-run actions and key states for a THeadlessBackend.
 * Each line is split into words by SplitScriptWords. TParser reads the text once: top-level
 * commands set the match order, add form, message or folder handlers, schedule "during" blocks and
 * set keys, and form and during commands read an action block up to "end". LoadSessionScript
 * applies the result only after the whole text parsed, so a faulty script adds nothing.
 * CreateSessionBackend logs to the file named by PAZ_UI_LOG or else to standard output, and loads
 * the script named by PAZ_UI_SCRIPT.
 */
#include "ui/SessionScript.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/Format.h"
#include "platform/FileSystem.h"

namespace paz {

namespace {

// A folder dialog answers with a full path; a script's relative one is taken
// from the current directory.
std::string AbsoluteDirectory(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path given(std::u8string(dir.begin(), dir.end()));
  if (given.is_absolute()) return dir;
  const std::u8string full = std::filesystem::absolute(given, ec).u8string();
  // If resolving fails, the given text is kept.
  return ec ? dir : std::string(full.begin(), full.end());
}

struct TDuring {
  std::string Form;
  int At = 1;
  int Line = 0;
  std::vector<TUiAction> Actions;
};

struct TKeyState {
  uint16_t Key = 0;
  bool Down = false;
  int AtQuery = 0;  // > 0: reads down from that query on
};

struct TParsed {
  std::optional<bool> Strict;
  std::vector<TUiHandler> Handlers;
  std::vector<TDuring> During;
  std::vector<TKeyState> Keys;
};

// Fail throws, so parsing stops at the first error, labelled with the origin and the current line.
class TParser {
 public:
  TParser(std::string_view text, std::string origin) : text_(text), origin_(std::move(origin)) {}

  TParsed Parse() {
    TParsed out;
    std::vector<std::string> words;
    while (NextLine(words)) {
      const std::string& head = words[0];
      if (head == "order") {
        Need(words, 2);
        if (words[1] == "strict")
          out.Strict = true;
        else if (words[1] == "match")
          out.Strict = false;
        else
          Fail("po \"order\" má být strict nebo match");
      } else if (head == "form") {
        Need(words, 2);
        TUiHandler h;
        h.Kind = TUiEventKind::Form;
        h.Pattern = words[1] == "*" ? "" : words[1];
        for (size_t i = 2; i < words.size(); ++i) {
          if (words[i] == "always")
            h.Persistent = true;
          else
            Fail("neznámé slovo \"" + words[i] + "\"");
        }
        h.Origin = Origin();
        h.Actions = ReadBlock();
        out.Handlers.push_back(std::move(h));
      } else if (head == "message" || head == "folder") {
        out.Handlers.push_back(ReadAnswer(words));
      } else if (head == "during") {
        Need(words, 2);
        TDuring d;
        d.Form = words[1] == "*" ? "" : words[1];
        d.Line = line_;
        // Without "at", the block runs at the next ProcessMessages call.
        if (words.size() == 4 && words[2] == "at")
          d.At = Int(words[3]);
        else if (words.size() != 2)
          Fail("za \"during <okno>\" smí být jen \"at <n>\"");
        d.Actions = ReadBlock();
        out.During.push_back(std::move(d));
      } else if (head == "keystate") {
        Need(words, 3);
        TKeyState k;
        k.Key = ParseKeyName(words[1]);
        if (k.Key == 0) Fail("neznámá klávesa \"" + words[1] + "\"");
        // "at" with a positive integer schedules a press through PressKeyAtQuery instead of
        // setting the key now.
        if (words[2] == "down" && words.size() == 3)
          k.Down = true;
        else if (words[2] == "up" && words.size() == 3)
          k.Down = false;
        else if (words[2] == "at" && words.size() == 4)
          k.AtQuery = Int(words[3]);
        else
          Fail("po klávese má být down, up nebo at <n>");
        out.Keys.push_back(k);
      } else {
        Fail("neznámý příkaz \"" + head + "\"");
      }
    }
    return out;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EUiError(Format("%s, řádek %d: ", origin_.c_str(), line_) + message);
  }

  std::string Origin() const { return Format("%s, řádek %d", origin_.c_str(), line_); }

  void Need(const std::vector<std::string>& words, size_t n) const {
    if (words.size() < n) Fail("příkaz \"" + words[0] + "\" je neúplný");
  }

  // Only plain positive decimals pass: "0", "-2", "3x" and values beyond int range fail.
  int Int(const std::string& s) const {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 1)
      Fail("\"" + s + "\" není kladné celé číslo");
    return v;
  }

  // Before the answer verb come, in any order, "always", for messages "type=<name>", and at most
  // one pattern. Example: message type=mtError * enter answers every error box with enter.
  TUiHandler ReadAnswer(const std::vector<std::string>& words) {
    TUiHandler h;
    bool message = words[0] == "message";
    h.Kind = message ? TUiEventKind::Message : TUiEventKind::Folder;
    h.Origin = Origin();
    bool patternSeen = false;
    size_t i = 1;
    for (; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w == "always") {
        h.Persistent = true;
      } else if (message && w.rfind("type=", 0) == 0) {
        h.Type = ParseMsgDlgType(w.substr(5));
        if (!h.Type) Fail("neznámý typ zprávy \"" + w.substr(5) + "\"");
      } else if (message && (w == "press" || w == "esc" || w == "enter")) {
        break;
      } else if (!message && (w == "choose" || w == "cancel")) {
        break;
      } else if (!patternSeen) {
        h.Pattern = w == "*" ? "" : w;
        patternSeen = true;
      } else {
        Fail("nadbytečné slovo \"" + w + "\"");
      }
    }
    if (i == words.size())
      Fail(message ? "chybí odpověď (press, esc, enter)" : "chybí choose nebo cancel");
    const std::string& verb = words[i];
    TUiAction a{"press", "", {}, line_};
    if (message && verb == "press") {
      // "press Help press OK": presses in turn, the last one closes the box.
      for (; i < words.size(); i += 2) {
        if (words[i] != "press" || i + 1 >= words.size())
          Fail("odpověď má tvar press <tlačítko> [press <tlačítko>...]");
        h.Actions.push_back(TUiAction{"press", words[i + 1], {}, line_});
      }
      return h;
    }
    if (verb == "choose") {
      if (i + 2 != words.size()) Fail("po \"" + verb + "\" má být právě jedno slovo");
      a.Verb = verb;
      // Resolved now, against the current directory at load time.
      a.Target = AbsoluteDirectory(words[i + 1]);
    } else {
      if (i + 1 != words.size()) Fail("po \"" + verb + "\" už nic nemá být");
      if (message)
        a.Target = verb;  // "esc" / "enter" are answers of their own
      else
        a.Verb = "cancel";
    }
    h.Actions.push_back(std::move(a));
    return h;
  }

  // Each line gives a verb, then a target unless the verb is esc, enter, close or alt, then any
  // remaining words as Args. "end" always closes the current block; blocks do not nest.
  std::vector<TUiAction> ReadBlock() {
    std::vector<TUiAction> actions;
    int start = line_;
    std::vector<std::string> words;
    while (NextLine(words)) {
      if (words[0] == "end") {
        if (words.size() != 1) Fail("po \"end\" už nic nemá být");
        return actions;
      }
      TUiAction a;
      a.Line = line_;
      a.Verb = words[0];
      static const char* const kNoTarget[] = {"esc", "enter", "close", "alt"};
      bool noTarget = false;
      for (const char* v : kNoTarget) noTarget = noTarget || a.Verb == v;
      size_t first = 1;
      if (!noTarget) {
        Need(words, 2);
        a.Target = words[1];
        first = 2;
      }
      a.Args.assign(words.begin() + static_cast<long>(first), words.end());
      actions.push_back(std::move(a));
    }
    // The error is reported at the block's opening line.
    line_ = start;
    Fail("blok nemá \"end\"");
  }

  // The next line that holds words; false at the end of the text.
  bool NextLine(std::vector<std::string>& words) {
    while (pos_ < text_.size()) {
      size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(pos_, end - pos_);
      // Blank and comment lines also advance line_, so reported numbers match the file.
      pos_ = end + 1;
      ++line_;
      words = Split(line);
      if (!words.empty()) return true;
    }
    return false;
  }

  std::vector<std::string> Split(std::string_view line) const {
    try {
      return SplitScriptWords(line);
    } catch (const EUiError& e) {
      // Adds the origin and line number to split errors.
      Fail(e.what());
    }
  }

  std::string_view text_;
  std::string origin_;
  size_t pos_ = 0;
  int line_ = 0;
};

}  // namespace

// Blanks are spaces, tabs and carriage returns. A quoted word runs to the next unescaped quote and
// may hold blanks; the only escapes are \r, \n, \t, \" and \\. # starts a comment only as the
// first word. Example: press "Save as" gives the two words press and Save as.
std::vector<std::string> SplitScriptWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (true) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) break;
    if (words.empty() && line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          const char e = line[i++];
          switch (e) {
            case 'r':
              word += '\r';
              break;
            case 'n':
              word += '\n';
              break;
            case 't':
              word += '\t';
              break;
            case '"':
              word += '"';
              break;
            case '\\':
              word += '\\';
              break;
            default:
              throw EUiError(std::string("neznámá escape sekvence \\") + e);
          }
          continue;
        }
        word += c;
      }
      if (!closed) throw EUiError("neukončené uvozovky");
      // "a"b is rejected: a closing quote needs a blank or the line end after it.
      if (i < line.size() && !blank(line[i])) throw EUiError("za uvozovkami musí být mezera");
    } else {
      while (i < line.size() && !blank(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

void LoadSessionScript(THeadlessBackend& backend, std::string_view text,
                       const std::string& origin) {
  TParsed parsed = TParser(text, origin).Parse();
  // The order changes only if the script has an order line.
  if (parsed.Strict) backend.StrictOrder = *parsed.Strict;
  // Script order decides matching and, under strict order, the required sequence.
  for (TUiHandler& h : parsed.Handlers) backend.AddHandler(std::move(h));
  for (TDuring& d : parsed.During) backend.DuringRun(d.Form, std::move(d.Actions), d.At, d.Line);
  for (const TKeyState& k : parsed.Keys) {
    if (k.AtQuery > 0)
      backend.PressKeyAtQuery(k.Key, k.AtQuery);
    else
      backend.SetKeyDown(k.Key, k.Down);
  }
}

void LoadSessionScriptFile(THeadlessBackend& backend, const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(FileSystem(), path);
  } catch (const EFileSystemError&) {
    throw EUiError("Skript \"" + path + "\" nelze otevřít");
  }
  LoadSessionScript(backend, text, path);
}

std::unique_ptr<TUiBackend> CreateSessionBackend() {
  auto backend = std::make_unique<THeadlessBackend>();
  if (const char* log = std::getenv("PAZ_UI_LOG"); log && *log) {
    std::string path = log;
    // Opened per line so that every line reaches the file even when the
    // process ends abruptly, and several processes may append in turn.
    backend->SetLogSink([path](const std::string& line) {
      if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
      }
    });
  } else {
    backend->SetLogSink([](const std::string& line) {
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    });
  }
  // If loading throws, the exception leaves here and the backend is destroyed.
  if (const char* script = std::getenv("PAZ_UI_SCRIPT"); script && *script)
    LoadSessionScriptFile(*backend, script);
  return backend;
}

}  // namespace paz
