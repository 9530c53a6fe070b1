/*
 * Tests command naming, the command registry and the bare command defaults. CommandNameFor joins a
 * module file's base name, with its last extension dropped, to the class name without its leading
 * T. TPluginCmds registers command classes and creates an instance only when one is first asked
 * for. TLoggedCmd writes its creation and destruction into the vector that RegistryTest points
 * g_log at for each test, so tests can see exactly when instances live and die.
 */
#include "plugin/PlugDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paz {
namespace {

TEST(CommandNameFor, BuildsNameFromModuleFileAndClass) {
  struct Case {
    const char* file;
    const char* cls;
    const char* expected;
  } cases[] = {
      {"/opt/zandor/Modules/PAZ.gm", "TJevyNewCmd", "PAZ.JevyNewCmd"},
      {"PAZ.gm", "TSeparatorItem", "PAZ.SeparatorItem"},
      {"/tmp/x/X.gm", "TJevyNewCmd", "X.JevyNewCmd"},
      // Only the last extension goes; a dot in a directory is not an extension.
      {"/a.b/my.module.gm", "TCiselnikCmd", "my.module.CiselnikCmd"},
      {"/a.b/PAZ", "TCiselnikCmd", "PAZ.CiselnikCmd"},
      {"/usr/lib/čeština.so", "TJevyHelpCmd", "čeština.JevyHelpCmd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandNameFor(c.file, c.cls), c.expected) << c.file << " + " << c.cls;
  }
}

// Records its own life in a shared log so tests see creation and destruction.
std::vector<std::string>* g_log = nullptr;

// The template argument only picks a class name, giving three distinct command classes from one
// body; any N above 1 becomes TThirdCmd.
template <int N>
class TLoggedCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = N == 0 ? "TFirstCmd" : N == 1 ? "TSecondCmd" : "TThirdCmd";
  static bool Describe(TCommandInfo&) { return true; }
  TLoggedCmd() {
    // Logging only when g_log is set lets instances made outside RegistryTest run without writing
    // through a null pointer.
    if (g_log) g_log->push_back("create " + std::string(kClassName));
  }
  ~TLoggedCmd() override {
    if (g_log) g_log->push_back("destroy " + std::string(kClassName));
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  // Pointing g_log here in SetUp and clearing it in TearDown keeps each test's log separate and
  // stops later tests from writing into a dead vector.
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }

  std::vector<std::string> log;
};

// TFirstCmd is registered twice, so two entries share a name; IndexOf reports the lower index 0,
// while an unregistered class, another module's prefix or an empty name gives -1.
TEST_F(RegistryTest, IndexOfIgnoresCaseAndFindsFirstOfEqualNames) {
  TPluginCmds cmds("/m/Mod.gm");
  cmds.Register(CommandClassOf<TLoggedCmd<0>>());
  cmds.Register(CommandClassOf<TLoggedCmd<1>>());
  cmds.Register(CommandClassOf<TLoggedCmd<0>>());
  ASSERT_EQ(cmds.Count(), 3);
  EXPECT_EQ(cmds.IndexOf("Mod.FirstCmd"), 0);
  EXPECT_EQ(cmds.IndexOf("mod.firstcmd"), 0);
  EXPECT_EQ(cmds.IndexOf("MOD.SECONDCMD"), 1);
  EXPECT_EQ(cmds.IndexOf("Mod.ThirdCmd"), -1);
  EXPECT_EQ(cmds.IndexOf("Other.FirstCmd"), -1);
  EXPECT_EQ(cmds.IndexOf(""), -1);
  EXPECT_EQ(cmds.CommandName(2), "Mod.FirstCmd");
  EXPECT_TRUE(log.empty()) << "looking up names must not create commands";
}

// Instances are made in the order asked (index 2, then 0) and destroyed at the inner closing
// brace, lowest index first; index 1 is never asked for, so it appears in neither list.
TEST_F(RegistryTest, InstancesAreCreatedOnceAndDestroyedInIndexOrder) {
  {
    TPluginCmds cmds("PAZ.gm");
    cmds.Register(CommandClassOf<TLoggedCmd<0>>());
    cmds.Register(CommandClassOf<TLoggedCmd<1>>());
    cmds.Register(CommandClassOf<TLoggedCmd<2>>());
    // ExistingAt only looks: unlike InstanceAt it returns nullptr rather than creating the
    // command.
    EXPECT_EQ(cmds.ExistingAt(2), nullptr);
    TPluginCmd& third = cmds.InstanceAt(2);
    TPluginCmd& first = cmds.InstanceAt(0);
    EXPECT_EQ(&cmds.InstanceAt(2), &third);
    EXPECT_EQ(cmds.ExistingAt(2), &third);
    EXPECT_EQ(cmds.ExistingAt(1), nullptr);
    EXPECT_EQ(first.Class(), &CommandClassOf<TLoggedCmd<0>>());
    EXPECT_TRUE(first.Finished);
    EXPECT_EQ(third.CommandName(), "PAZ.ThirdCmd");
  }
  const std::vector<std::string> expected = {"create TThirdCmd", "create TFirstCmd", "destroy TFirstCmd",
                                             "destroy TThirdCmd"};
  EXPECT_EQ(log, expected);
}

// With one entry, -1, 1 and 1000 are all out of range; every accessor throws EListError before
// creating anything, so the log stays empty.
TEST_F(RegistryTest, IndexOutsideTheListRaisesListError) {
  TPluginCmds cmds("PAZ.gm");
  cmds.Register(CommandClassOf<TLoggedCmd<0>>());
  for (int index : {-1, 1, 1000}) {
    EXPECT_THROW(cmds.ClassAt(index), EListError) << index;
    EXPECT_THROW(cmds.InstanceAt(index), EListError) << index;
    EXPECT_THROW(cmds.ExistingAt(index), EListError) << index;
    EXPECT_THROW(cmds.CommandName(index), EListError) << index;
  }
  EXPECT_TRUE(log.empty());
}

// A registry built without a watcher still owns an inactive one; passing a TVistaAltFix built from
// TStyleInfo{6, true} gives an active one.
TEST(Registry, OwnsTheKeyboardCueWatcher) {
  TPluginCmds plain("PAZ.gm");
  ASSERT_NE(plain.Watcher(), nullptr);
  EXPECT_FALSE(plain.Watcher()->Active()) << "this platform needs no repaint watcher";
  TPluginCmds styled("PAZ.gm", std::make_unique<TVistaAltFix>(TStyleInfo{6, true}));
  ASSERT_NE(styled.Watcher(), nullptr);
  EXPECT_TRUE(styled.Watcher()->Active());
}

// A TPluginCmd used directly answers every query with an empty default, ignores SetViewParameters,
// and throws EAbstractError from both execute operations.
TEST(PluginCmd, DefaultsAnswerAsACommandThatIgnoresTheMessage) {
  TPluginCmd cmd;
  EXPECT_TRUE(cmd.Finished);
  EXPECT_EQ(cmd.HandleMessage(12345, nullptr, nullptr), 0);
  EXPECT_EQ(cmd.GetStatus(), 0);
  EXPECT_TRUE(cmd.CanStop(nullptr));
  EXPECT_FALSE(cmd.CheckActiveView());
  EXPECT_EQ(cmd.GetViewParameters(nullptr), "");
  EXPECT_EQ(cmd.GetLastParameters(nullptr), "");
  cmd.SetViewParameters(nullptr, "SnapMode=1");
  EXPECT_EQ(cmd.GetViewParameters(nullptr), "");
  EXPECT_THROW(cmd.Execute(nullptr), EAbstractError);
  // Outside a registry a command has no name to give.
  EXPECT_THROW(cmd.CommandName(), EPazError);
  EXPECT_THROW(cmd.ExecuteWithArguments(nullptr, {"a"}), EAbstractError);
}

}  // namespace
}  // namespace paz
