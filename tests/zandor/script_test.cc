/*
 * Checks the session-script reader. ParseSessionScript splits each host statement into a verb and
 * words, keeping its line number, and rejects mistakes with a message naming the file and line.
 * Every other line goes into moduleText, and each host line there is left blank. That keeps the
 * module text one line per script line, so LoadSessionScript on a headless backend reads it and
 * reports its own errors at the same line numbers as the script.
 */
#include "refhost/zandor/Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Headless.h"
#include "ui/SessionScript.h"

namespace paz::zandor {
namespace {

// Splits on every newline and keeps empty pieces, so n newlines give n+1 lines. For "a\n" the loop
// runs once more when pos equals the size and yields {"a", ""}, and "" yields one empty line. This
// lets two texts be compared line by line even when one ends in a newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

TEST(SessionScript, HostStatementsAreReadWithTheirWords) {
  struct Case {
    std::string line;
    std::string verb;
    std::vector<std::string> args;
  };
  // Quoted words lose their quotes but keep spaces and non-ASCII letters, a backslash before a
  // quote inside quotes yields the quote itself, and a verb with no words gives an empty list.
  const Case cases[] = {
      {"open-map \"Mapy/Nová mapa.map\"", "open-map", {"Mapy/Nová mapa.map"}},
      {"select layer 101 201", "select", {"layer", "101", "201"}},
      {"select none", "select", {"none"}},
      {"current id 17", "current", {"id", "17"}},
      {"click 600100.5 1160200 right shift ctrl",
       "click",
       {"600100.5", "1160200", "right", "shift", "ctrl"}},
      {"key Esc", "key", {"Esc"}},
      {"exec \"Správce jevů...\"", "exec", {"Správce jevů..."}},
      {"send PAZ.JevyNewCmd 200 \"SnapMode=1;X=2\"",
       "send",
       {"PAZ.JevyNewCmd", "200", "SnapMode=1;X=2"}},
      {"params \"SnapMode=1;X=2\"", "params", {"SnapMode=1;X=2"}},
      {"setting LocateZone 8", "setting", {"LocateZone", "8"}},
      {"setting JevyDlg.Directory", "setting", {"JevyDlg.Directory"}},
      {"hostdialog open-file cancel", "hostdialog", {"open-file", "cancel"}},
      {"hostdialog coord 1 2 3.5", "hostdialog", {"coord", "1", "2", "3.5"}},
      {"expect \"a \\\"quoted\\\" word\"", "expect", {"a \"quoted\" word"}},
      {"save-map", "save-map", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TSessionScript s = ParseSessionScript(c.line, "t.zs");
    ASSERT_EQ(s.host.size(), 1u);
    EXPECT_EQ(s.host[0].line, 1);
    EXPECT_EQ(s.host[0].verb, c.verb);
    EXPECT_EQ(s.host[0].args, c.args);
    EXPECT_FALSE(s.hasModuleStatements);
  }
}

TEST(SessionScript, MistakesNameTheFileAndLine) {
  struct Case {
    std::string text;
    std::string fragment;
  };
  // Each text must throw EScriptError, and the fragment may appear anywhere in the message, so a
  // case can check just the line prefix, a wrong word count or a word that is not an integer. The
  // last two cases show an unclosed quote reported at the line where it starts, and a missing end
  // reported at the line that opens the block.
  const Case cases[] = {
      {"menu\nopen map.map", "t.zs, řádek 2: neznámý příkaz \"open\""},
      {"select layer", "po \"select\" má následovat slov: alespoň 2"},
      {"select layer x", "\"x\" není celé číslo"},
      {"select some 1", "po \"select\" má být"},
      {"click 1", "řádek 1"},
      {"click 1 2 up", "\"up\" není shift"},
      {"exec", "po \"exec\" má následovat slov: 1"},
      {"send 5 abc", "\"abc\" není celé číslo"},
      {"hostdialog legend x", "\"x\" není celé číslo"},
      {"hostdialog printer cancel", "po \"hostdialog\" má být"},
      {"print everything", "po \"print\" má být"},
      {"params SnapMode=1 X=2", "po \"params\" má následovat slov: 1"},
      {"setting", "po \"setting\" má následovat slov: 1 až 2"},
      {"\n\nexec \"Export...", "t.zs, řádek 3: neukončené uvozovky"},
      {"menu\nform JevDialog\n  press Btn\n", "t.zs, řádek 2: blok nemá \"end\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ADD_FAILURE marks the case failed without leaving the loop, so the remaining cases still
    // run.
    try {
      ParseSessionScript(c.text, "t.zs");
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

// The module gets its own statements at their own line numbers, and nothing
// inside a form block is mistaken for a host statement.
TEST(SessionScript, ModuleStatementsKeepTheirLines) {
  const std::string text =
      "# demo\n"
      "open-map a.map\n"
      "form JevDialog\n"
      "  click TL \"Doprava\" \"A001 Silnice\"\n"
      "  press Btn\n"
      "end\n"
      "exec Export\n"
      "message type=error always press OK\n"
      "folder \"Výběr\" choose /tmp\n";
  const TSessionScript s = ParseSessionScript(text, "t.zs");
  ASSERT_EQ(s.host.size(), 2u);
  EXPECT_EQ(s.host[0].verb, "open-map");
  EXPECT_EQ(s.host[1].verb, "exec");
  EXPECT_EQ(s.host[1].line, 7);
  EXPECT_TRUE(s.hasModuleStatements);

  // Both texts are split the same way, so equal sizes show that the module text keeps exactly one
  // line per script line.
  const std::vector<std::string> all = Lines(text), module = Lines(s.moduleText);
  ASSERT_EQ(module.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const bool toModule = i >= 2 && i != 6;
    EXPECT_EQ(module[i], toModule ? all[i] : "") << "line " << i + 1;
  }
  // The module's own reader takes what is handed over.
  THeadlessBackend backend;
  // The module text is loaded exactly as produced, so the blank lines left for host statements
  // must be accepted by the module reader.
  EXPECT_NO_THROW(LoadSessionScript(backend, s.moduleText, "t.zs"));
  EXPECT_EQ(backend.PendingHandlers().size(),
            2u);  // the form and the folder; "always" is not pending
}

TEST(SessionScript, ModuleErrorsPointIntoTheSameFile) {
  const TSessionScript s = ParseSessionScript("menu\nexec 0\n\nmessage \"x\" press\n", "t.zs");
  THeadlessBackend backend;
  try {
    LoadSessionScript(backend, s.moduleText, s.origin);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("t.zs, řádek 4"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace paz::zandor
