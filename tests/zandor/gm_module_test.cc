/*
 * Checks command lookup and menu formatting over a fixed five-command list, and that loading a
 * missing module file raises EModuleError whose message names the path.
 */
#include <gtest/gtest.h>

#include "refhost/zandor/GmModule.h"

namespace paz::zandor {
namespace {

// The command at index 2 is the separator "PAZ|-". Commands 3 and 4 sit on toolbar PAZ with a
// bitmap and a hint ending in '|'.
std::vector<TGmCommand> Commands() {
  const char* paths[] = {"PAZ|Nápověda...", "PAZ|Číselník...", "PAZ|-", "PAZ|Vložit...",
                         "PAZ|Export..."};
  const char* names[] = {"PAZ.JevyHelpCmd", "PAZ.CiselnikCmd", "PAZ.SeparatorItem",
                         "PAZ.JevyNewCmd", "PAZ.JevyExportCmd"};
  std::vector<TGmCommand> commands;
  for (int i = 0; i < 5; ++i) {
    TGmCommand c;
    c.index = i;
    c.name = names[i];
    c.described = true;
    c.menuPath = paths[i];
    commands.push_back(c);
  }
  commands[3].toolbar = commands[4].toolbar = "PAZ";
  commands[3].bitmap = "NEW";
  commands[3].hint = "Vložení jevu|";
  commands[4].bitmap = "EXPORT";
  commands[4].hint = "Export jevů|";
  return commands;
}

TEST(FindCommand, ByIndexNameMenuPathOrCaption) {
  // FindCommand takes a decimal index, a case-blind name, a whole menu path or a caption, with or
  // without its "...". It gives -1 when nothing matches.
  const struct {
    const char* what;
    int32_t index;
  } cases[] = {
      {"4", 4},
      {"5", -1},  // past the last command
      {"-1", -1},
      {"paz.jevyexportcmd", 4},  // names ignore case
      {"PAZ|Číselník...", 1},
      {"Export...", 4},
      {"export", 4},  // the dots may be left out
      {"Nápověda", 0},
      {"-", -1},     // a separator is no command
      {"PAZ|-", 2},  // unless named by its whole path
      {"Import...", -1},
      {"", -1},
  };
  const auto commands = Commands();
  for (const auto& c : cases) EXPECT_EQ(FindCommand(commands, c.what), c.index) << c.what;
}

TEST(FormatMenu, MenuTreeWithSeparatorsAndToolbar) {
  // A separator prints as dashes, and each item shows its index. A toolbar line shows the bitmap,
  // the hint up to its '|', and the command name.
  EXPECT_EQ(FormatMenu(Commands()),
            "Menu:\n"
            "  PAZ\n"
            "    Nápověda...   [0]\n"
            "    Číselník...   [1]\n"
            "    ----------\n"
            "    Vložit...   [3]\n"
            "    Export...   [4]\n"
            "Toolbar PAZ:\n"
            "  [NEW] Vložení jevu  (PAZ.JevyNewCmd)\n"
            "  [EXPORT] Export jevů  (PAZ.JevyExportCmd)\n");
}

TEST(GmModule, MissingFileIsReported) {
  try {
    // Construction must throw. ADD_FAILURE flags it if the constructor returns.
    TGmModule m("/nonexistent/PAZ.gm");
    ADD_FAILURE() << "loaded";
  } catch (const EModuleError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/PAZ.gm"), std::string::npos);
  }
}

}  // namespace
}  // namespace paz::zandor
