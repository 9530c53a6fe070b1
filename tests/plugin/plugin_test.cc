// The module's state and its exception barrier, in process, with the
// headless UI backend playing the user.
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin/FakeApp.h"
#include "plugin/ModuleFile.h"
#include "ui/Forms.h"
#include "ui/Headless.h"
#include "ui/MThemes.h"

namespace paz {
namespace {

// Application() is shared by the whole process: every test starts from and
// leaves behind the same state.
class PluginTest : public ::testing::Test {
 protected:
  PluginTest() : scope(backend), module("/opt/zandor/Modules/PAZ.gm") {
    saved = {Application().OwnerWindow, Application().HelpFile, Application().OnException};
    Application().OwnerWindow = 0;
    Application().HelpFile.clear();
    Application().OnException = nullptr;
  }
  ~PluginTest() override {
    Application().OwnerWindow = saved.owner;
    Application().HelpFile = saved.helpFile;
    Application().OnException = saved.handler;
  }

  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend.Messages()) texts.push_back(r.Caption + ": " + r.Text);
    return texts;
  }

  struct {
    intptr_t owner;
    std::string helpFile;
    std::function<void(const std::exception&)> handler;
  } saved;
  THeadlessBackend backend;
  TUiBackendScope scope;
  TModule module;
};

TEST_F(PluginTest, InitializeTakesTheHostWindowHandlerAndHelpFile) {
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x1234});
  module.Initialize(static_cast<IUnknown*>(app.get()));
  EXPECT_EQ(module.HostApp(), static_cast<IApp*>(app.get()));
  EXPECT_EQ(Application().OwnerWindow, 0x1234);
  const std::filesystem::path exe(ProgramFileName());
  EXPECT_EQ(Application().HelpFile, (exe.parent_path() / "Zandor.hlp").string());
  ASSERT_TRUE(Application().OnException);

  // The installed handler shows the message as the module's error box.
  backend.OnMessageType(TMsgDlgType::mtError, "OK");
  Application().HandleException(EPazError("Soubor nebyl nalezen"));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Chyba: Soubor nebyl nalezen."});

  // A nil application is stored, and nothing else changes.
  module.Initialize(nullptr);
  EXPECT_EQ(module.HostApp(), nullptr);
  EXPECT_EQ(Application().OwnerWindow, 0x1234);
  EXPECT_EQ(Application().HelpFile, (exe.parent_path() / "Zandor.hlp").string());
  EXPECT_TRUE(Application().OnException);
}

TEST_F(PluginTest, InitializeWithNilLeavesTheApplicationAlone) {
  Application().OwnerWindow = 7;
  Application().HelpFile = "/x/help.hlp";
  module.Initialize(nullptr);
  EXPECT_EQ(module.HostApp(), nullptr);
  EXPECT_EQ(Application().OwnerWindow, 7);
  EXPECT_EQ(Application().HelpFile, "/x/help.hlp");
  EXPECT_FALSE(Application().OnException);
}

TEST_F(PluginTest, InitializeRefusesWhatIsNoUsableApplication) {
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x99});
  module.Initialize(static_cast<IUnknown*>(app.get()));

  ComPtr<test::TNotAnApp> notAnApp = MakeCom<test::TNotAnApp>();
  EXPECT_THROW(module.Initialize(static_cast<IUnknown*>(notAnApp.get())), EHostError);
  EXPECT_EQ(module.HostApp(), static_cast<IApp*>(app.get())) << "the earlier host stays";

  // The host cannot tell its main window: the failed call is an error.
  ComPtr<test::TFakeApp> windowless = MakeCom<test::TFakeApp>(HostHandle{0});
  try {
    module.Initialize(static_cast<IUnknown*>(windowless.get()));
    ADD_FAILURE() << "no error";
  } catch (const EHostError& e) {
    EXPECT_NE(std::string(e.what()).find("IApp.GetMainWindow"), std::string::npos) << e.what();
  }
}

TEST_F(PluginTest, BarrierReportsEveryErrorOnceAndReturnsTheFallback) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  EXPECT_EQ(Barrier(0, []() -> int { throw EFileError("Soubor nebyl nalezen"); }), 0);
  EXPECT_EQ(Barrier(-1, []() -> int { throw EAbort(); }), -1);
  EXPECT_EQ(Barrier(5, []() -> int { throw 42; }), 5);
  EXPECT_EQ(Barrier(5, [] { return 3; }), 3);
  Barrier([] { throw EPazError("Hotovo."); });
  const std::vector<std::string> expected = {"Chyba: Soubor nebyl nalezen.", "Chyba: Neznámá chyba.",
                                             "Chyba: Hotovo."};
  EXPECT_EQ(ErrorTexts(), expected);
  EXPECT_EQ(backend.BeepCount(), 3);
}

TEST_F(PluginTest, AnErrorBoxThatCannotBeShownStillStaysInside) {
  // No handler: the headless backend refuses the box with an error of its own.
  EXPECT_EQ(Barrier(0, []() -> int { throw EPazError("Nelze"); }), 0);
  ASSERT_EQ(backend.Messages().size(), 1u);
  EXPECT_TRUE(backend.Messages()[0].Unscripted);
}

TEST_F(PluginTest, MessagesReachTheRegisteredCommands) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  EXPECT_EQ(module.CommandCount(), 9);
  EXPECT_EQ(module.CommandIndex("paz.jevyexportcmd"), 5);
  EXPECT_EQ(module.CommandIndex(nullptr), -1);
  char name[64];
  module.CommandName(8, name);
  EXPECT_STREQ(name, "PAZ.JevyDeleteCmd");
  EXPECT_THROW(module.CommandName(9, name), EListError);

  EXPECT_EQ(Barrier(0, [&] { return module.Message(2, 20, nullptr, nullptr); }), 0);
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Chyba: Příkaz TSeparatorItem nemá operaci Execute."});

  // Shut-down destroys the command objects; the next use starts afresh.
  module.Commands().InstanceAt(0);
  module.Commands().InstanceAt(4);
  module.Finalize();
  EXPECT_EQ(module.Commands().ExistingAt(0), nullptr);
  EXPECT_EQ(module.Commands().ExistingAt(4), nullptr);
}

TEST(ModuleFile, InAProgramTheModuleIsTheProgram) {
  // Linked into this test program, the module's code lives in the program;
  // loaded by path, it names its own file (see the dlopen tests).
  const std::string program = ProgramFileName();
  EXPECT_EQ(std::filesystem::path(program).filename(), "plugin_plugin_test");
  EXPECT_TRUE(std::filesystem::path(program).is_absolute()) << program;
  EXPECT_EQ(ModuleFileName(), program);
}

TEST_F(PluginTest, SetThemeFollowsTheHostsChoice) {
  struct Case {
    const char* name;
    const char* current;
  } cases[] = {
      {"OfficeXP", "OfficeXP"},
      {"nexos2", "Nexos2"},
      {"Classic", "Nexos2"},  // unknown: nothing changes
      {"", "Nexos2"},
      {nullptr, "Nexos2"},
      {"Default", "Default"},
  };
  for (const Case& c : cases) {
    module.SetTheme(c.name);
    EXPECT_EQ(ThemeSwitcher().Theme(), c.current) << (c.name ? c.name : "(null)");
  }
  EXPECT_TRUE(backend.Records().empty());
}

}  // namespace
}  // namespace paz
