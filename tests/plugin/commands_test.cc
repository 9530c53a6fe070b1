/*
 * Tests the module's command table as the host reaches it through DispatchMessage. The fixture
 * builds a TPluginCmds for a module path and fills it with RegisterCommands; each test then sends
 * describe or execute messages by index. kExpected fixes the name, flags, tool kind, menu path,
 * hint, toolbar and bitmap for all nine indexes. One test checks these through TCommandInfo and
 * another checks raw bytes at fixed offsets. The remaining tests check the errors of commands that
 * cannot run and the path the help command opens.
 */
#include "plugin/Commands.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstring>
#include <string>

#include "data/Aliases.h"
#include "platform/Shell.h"
#include "plugin/Protocol.h"

namespace paz {
namespace {

// One row per command index; empty strings where the record carries no hint, toolbar or bitmap.
struct TExpectedCommand {
  const char* name;
  uint32_t flags;
  uint8_t toolKind;
  const char* menuPath;
  const char* hint;
  const char* toolbar;
  const char* bitmap;
};

// What the host must find for each index: its menus and toolbar depend on it.
constexpr TExpectedCommand kExpected[] = {
    {"PAZ.JevyHelpCmd", 0, 0, "PAZ|Nápověda...", "", "", ""},
    {"PAZ.CiselnikCmd", 0, 0, "PAZ|Číselník...", "", "", ""},
    {"PAZ.SeparatorItem", 0, 0, "PAZ|-", "", "", ""},
    {"PAZ.JevyNewCmd", 1, 3, "PAZ|Vložit...", "Vložení jevu|", "PAZ", "NEW"},
    {"PAZ.JevyModifyCmd", 3, 0, "PAZ|Upravit...", "Úprava jevu|", "PAZ", "EDIT"},
    {"PAZ.JevyExportCmd", 9, 0, "PAZ|Export...", "Export jevů|", "PAZ", "EXPORT"},
    {"PAZ.JevyImportCmd", 1, 0, "PAZ|Import...", "Import jevů|", "PAZ", "IMPORT"},
    {"PAZ.SeparatorItem", 0, 0, "PAZ|-", "", "", ""},
    {"PAZ.JevyDeleteCmd", 1, 0, "PAZ|Správce jevů...", "", "", ""},
};

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() : cmds("/opt/zandor/Modules/PAZ.gm") { RegisterCommands(cmds); }

  // Fills the buffer with 0xCC first, so any byte the describe message leaves unwritten shows up
  // as non-zero in the reserved-byte and separator checks.
  std::array<uint8_t, TCommandInfo::kSize> Describe(int index) {
    std::array<uint8_t, TCommandInfo::kSize> buffer;
    buffer.fill(0xCC);
    // A describe message must answer 1; the index is printed on failure.
    EXPECT_EQ(DispatchMessage(cmds, index, pmDescribe, buffer.data(), nullptr), 1) << index;
    return buffer;
  }

  TPluginCmds cmds;
};

TEST_F(CommandsTest, NineCommandsInHostOrderWithTheirRecords) {
  ASSERT_EQ(cmds.Count(), 9);
  for (int i = 0; i < 9; ++i) {
    const TExpectedCommand& e = kExpected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(cmds.CommandName(i), e.name);
    auto buffer = Describe(i);
    TCommandInfo info(buffer.data());
    EXPECT_EQ(info.Flags(), e.flags);
    EXPECT_EQ(info.ToolKind(), e.toolKind);
    EXPECT_EQ(info.MenuPath(), e.menuPath);
    EXPECT_EQ(info.Hint(), e.hint);
    EXPECT_EQ(info.ToolbarName(), e.toolbar);
    EXPECT_EQ(info.BitmapName(), e.bitmap);
    EXPECT_EQ(buffer[TCommandInfo::kReservedOffset], 0);
  }
  // A command reaches its own record and name, as a map tool registers itself.
  std::array<uint8_t, TCommandInfo::kSize> own;
  own.fill(0xCC);
  TCommandInfo ownInfo(own.data());
  // InstanceAt(3).Describe writes the same record directly, without going through DispatchMessage.
  EXPECT_TRUE(cmds.InstanceAt(3).Describe(ownInfo));
  EXPECT_EQ(ownInfo.ToolKind(), 3);
  EXPECT_EQ(ownInfo.Hint(), "Vložení jevu|");
  EXPECT_EQ(own[TCommandInfo::kReservedOffset], 0);
  EXPECT_EQ(cmds.InstanceAt(3).CommandName(), "PAZ.JevyNewCmd");

  // IndexOf ignores case and returns the first of duplicate names (the separator at 2, not 7), and
  // -1 for an unknown name.
  EXPECT_EQ(cmds.IndexOf("paz.jevynewcmd"), 3);
  EXPECT_EQ(cmds.IndexOf("PAZ.SeparatorItem"), 2);
  EXPECT_EQ(cmds.IndexOf("PAZ.TJevyNewCmd"), -1);
}

// The host reads the record as raw bytes in code page 1250: check a few at
// their exact offsets, not through our own reader.
TEST_F(CommandsTest, RecordBytesSitAtTheirOffsetsInCodePage1250) {
  auto modify = Describe(4);
  // Flags take four bytes from offset 0 and the tool kind sits at 4. The menu path starts at 5,
  // the hint at 261, the toolbar at 517 and the bitmap at 548, which gives fields of 256, 256 and
  // 31 bytes before the bitmap; each comparison includes the terminating zero.
  const uint8_t flags[] = {3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(modify.data(), flags, 4), 0);
  EXPECT_EQ(modify[4], 0);
  const char menu[] = "PAZ|Upravit...";
  EXPECT_EQ(std::memcmp(modify.data() + 5, menu, sizeof menu), 0);
  const char hint[] = "\xDAprava jevu|";  // "Úprava jevu|"
  EXPECT_EQ(std::memcmp(modify.data() + 261, hint, sizeof hint), 0);
  EXPECT_EQ(std::memcmp(modify.data() + 517, "PAZ", 4), 0);
  EXPECT_EQ(std::memcmp(modify.data() + 548, "EDIT", 5), 0);

  auto help = Describe(0);
  const char helpMenu[] = "PAZ|N\xE1pov\xEC" "da...";
  EXPECT_EQ(std::memcmp(help.data() + 5, helpMenu, sizeof helpMenu), 0);

  // The insert command: flags 1 in the first byte and tool kind 3.
  auto fresh = Describe(3);
  EXPECT_EQ(fresh[0], 1);
  EXPECT_EQ(fresh[4], 3);

  // A separator: every byte zero except its menu path.
  auto separator = Describe(7);
  const char sepMenu[] = "PAZ|-";
  EXPECT_EQ(std::memcmp(separator.data() + 5, sepMenu, sizeof sepMenu), 0);
  // Only the five characters of "PAZ|-" are skipped, so the terminator at byte 10 and every other
  // byte must be zero.
  for (size_t i = 0; i < separator.size(); ++i) {
    if (i >= 5 && i < 5 + sizeof sepMenu - 1) continue;
    ASSERT_EQ(separator[i], 0) << "byte " << i;
  }
}

TEST_F(CommandsTest, ExecutingASeparatorOrAnUnfinishedCommandFailsClearly) {
  struct Case {
    int index;
    const char* message;
  } cases[] = {
      {2, "Příkaz TSeparatorItem nemá operaci Execute"},
      {7, "Příkaz TSeparatorItem nemá operaci Execute"},
      {1, "Funkce \"Číselník...\" zatím není k dispozici"},
      {3, "Funkce \"Vložit...\" zatím není k dispozici"},
      {4, "Funkce \"Upravit...\" zatím není k dispozici"},
      // The dialog commands need the map view the host sends with them.
      {5, "Příkaz potřebuje mapový pohled"},
      {6, "Příkaz potřebuje mapový pohled"},
      {8, "Příkaz potřebuje mapový pohled"},
  };
  for (const Case& c : cases) {
    try {
      // DispatchMessage must throw for each case; reaching ADD_FAILURE means it returned normally.
      DispatchMessage(cmds, c.index, pmExecute, nullptr, nullptr);
      ADD_FAILURE() << "index " << c.index << " did not fail";
    } catch (const EPazError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.index;
    }
  }
  char args[] = "a,b";
  // Sent with arguments instead, index 5 throws EAbstractError rather than the map-view error.
  EXPECT_THROW(DispatchMessage(cmds, 5, pmExecuteWithArguments, nullptr, args), EAbstractError);
}

TEST_F(CommandsTest, HelpOpensThePageBelowTheHostDataDirectory) {
  // Only recorded, never handed to a desktop opener, during tests.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // HostDataDir is a global read by the help command; it is saved here and set back after the
  // loop.
  const std::string saved = HostDataDir;
  const std::string longDir = "/" + std::string(300, 'd') + "/";
  struct Case {
    std::string dataDir;
    std::string page;
  } cases[] = {
      {"/srv/zandor/", "/srv/zandor/Modules/PAZ.htm"},
      {"/srv/zandor", "/srv/zandor/Modules/PAZ.htm"},
      {"", "/Modules/PAZ.htm"},
      // No fixed-size buffer: a long directory is kept whole.
      {longDir, longDir + "Modules/PAZ.htm"},
  };
  for (const Case& c : cases) {
    HostDataDir = c.dataDir;
    ClearShellRequests();
    // Help answers 1 and leaves exactly one recorded request carrying the built path.
    EXPECT_EQ(DispatchMessage(cmds, 0, pmExecute, nullptr, nullptr), 1);
    const std::vector<TShellRequest> requests = ShellRequests();
    ASSERT_EQ(requests.size(), 1u) << c.dataDir;
    EXPECT_EQ(requests[0].path, c.page);
  }
  HostDataDir = saved;
  ClearShellRequests();
}

}  // namespace
}  // namespace paz
