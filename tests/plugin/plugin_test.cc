// The module's state and its exception barrier, in process, with the
// headless UI backend playing the user.
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>
#include <string>

#include "db/Engine.h"
#include "host/ExportTypes.h"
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
  // The three Application fields the module writes are saved and blanked, and the destructor
  // restores them. This way each test starts with no owner, no help file and no handler, whatever
  // ran before it.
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

  // Each recorded message becomes "Caption: Text", the form the expected strings below are written
  // in.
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
  // Declaration order fixes lifetimes: backend is built before scope and module, and scope, which
  // is given backend, is destroyed before backend.
  THeadlessBackend backend;
  TUiBackendScope scope;
  TModule module;
};

TEST_F(PluginTest, InitializeTakesTheHostWindowHandlerAndHelpFile) {
  // Initialize copies the fake host's window handle into Application().OwnerWindow, sets the help
  // file beside the running program and installs an exception handler.
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x1234});
  module.Initialize(static_cast<IUnknown*>(app.get()));
  EXPECT_EQ(module.HostApp(), static_cast<IApp*>(app.get()));
  EXPECT_EQ(Application().OwnerWindow, 0x1234);
  const std::filesystem::path exe(ProgramFileName());
  EXPECT_EQ(Application().HelpFile, (exe.parent_path() / "Zandor.hlp").string());
  ASSERT_TRUE(Application().OnException);

  // The installed handler shows the message as the module's error box.
  backend.OnMessageType(TMsgDlgType::mtError, "OK");
  // The installed handler appends a full stop to the exception text and shows it under the caption
  // Chyba.
  Application().HandleException(EPazError("Soubor nebyl nalezen"));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Chyba: Soubor nebyl nalezen."});

  // A nil application is stored, and nothing else changes.
  module.Initialize(nullptr);
  // Initialize(nullptr) only replaces the stored host; the owner window, help file and handler set
  // by the first call keep their values.
  EXPECT_EQ(module.HostApp(), nullptr);
  EXPECT_EQ(Application().OwnerWindow, 0x1234);
  EXPECT_EQ(Application().HelpFile, (exe.parent_path() / "Zandor.hlp").string());
  EXPECT_TRUE(Application().OnException);
}

// Values already in Application, set by someone else, survive a nil host, and no handler is
// installed.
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
  // An object that does not answer as an application makes Initialize throw EHostError before the
  // stored host is replaced.
  EXPECT_THROW(module.Initialize(static_cast<IUnknown*>(notAnApp.get())), EHostError);
  EXPECT_EQ(module.HostApp(), static_cast<IApp*>(app.get())) << "the earlier host stays";

}

TEST_F(PluginTest, AHostWithoutAnOwnerWindowStillStartsTheModule) {
  // The host cannot tell its main window: the dialogs have no owner, and the
  // handler and help file are set all the same.
  Application().OwnerWindow = 0x77;
  ComPtr<test::TFakeApp> windowless = MakeCom<test::TFakeApp>(HostHandle{0});
  ASSERT_NO_THROW(module.Initialize(static_cast<IUnknown*>(windowless.get())));
  EXPECT_EQ(module.HostApp(), static_cast<IApp*>(windowless.get()));
  // A zero handle from the host is still copied, overwriting the 0x77 set above.
  EXPECT_EQ(Application().OwnerWindow, 0);
  EXPECT_TRUE(Application().OnException);
  const std::filesystem::path exe(ProgramFileName());
  EXPECT_EQ(Application().HelpFile, (exe.parent_path() / "Zandor.hlp").string());
}

// A host application that keeps the text of its failed calls.
class TTalkingApp : public test::TFakeApp, public IHostErrorInfo {
 public:
  TTalkingApp() : TFakeApp(HostHandle{0x1234}) {}
  // Answers IHostErrorInfo itself and passes every other interface to TFakeApp; the AddRef
  // accounts for the pointer handed out.
  HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override {
    if (out && iid == IHostErrorInfo::kIid) {
      *out = static_cast<IHostErrorInfo*>(this);
      AddRef();
      return kOk;
    }
    return TFakeApp::QueryInterface(iid, out);
  }
  // Both AddRef and Release forward to TFakeApp, so calls through either base change one shared
  // count.
  uint32_t PAZ_STDCALL AddRef() override { return TFakeApp::AddRef(); }
  uint32_t PAZ_STDCALL Release() override { return TFakeApp::Release(); }
  // Every ExecuteCommand fails with kFail and keeps the text, which GetErrorDescription later
  // hands back through ReturnText.
  HResult PAZ_STDCALL ExecuteCommand(const char16_t*, const char16_t*, const char16_t*) override {
    return FailWith(kFail, "Mapa je otevřena jen pro čtení");
  }
  HResult PAZ_STDCALL GetErrorDescription(Bstr* description) override {
    return ReturnText(TakeCallError(), description);
  }
};

TEST_F(PluginTest, AFailedHostCallShowsTheHostsOwnText) {
  // The persistent script answers each error box in the test, not just the next one.
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  ComPtr<TTalkingApp> app = MakeCom<TTalkingApp>();
  module.Initialize(static_cast<IApp*>(app.get()));
  // HostCheck turns the failed result into an error carrying the call name, the host's own
  // description and the result code; Barrier catches it and shows the box.
  Barrier([&] {
    HostCheck(module.HostApp()->ExecuteCommand(u"Modify.ModifyObjectCmd", nullptr, nullptr),
              "IApp.ExecuteCommand");
  });
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Chyba: Volání hostitele IApp.ExecuteCommand selhalo: Mapa je "
                              "otevřena jen pro čtení (chyba 0x80004005)."});
}

TEST_F(PluginTest, BarrierReportsEveryErrorOnceAndReturnsTheFallback) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  // Barrier returns the fallback for any exception and the callable's own value when nothing is
  // thrown. EAbort shows no box and no beep, and a thrown int gets the generic text, so five calls
  // give three boxes and three beeps.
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

// Standard library exceptions are shown by kind with Czech text. Filesystem errors name their one
// or two paths, and system errors append the error code's message. A plain runtime_error shows
// only the generic internal-error text, without its own what() string.
TEST_F(PluginTest, StandardLibraryErrorsReachTheBoxInCzech) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  namespace fs = std::filesystem;
  const struct {
    std::function<void()> fail;
    const char* shown;
  } cases[] = {
      {[] { (void)std::vector<int>().at(3); }, "Chyba: Vnitřní chyba modulu: index mimo rozsah."},
      {[] { (void)fs::file_size("/nonexistent-paz/Jevy.dbf"); },
       "Chyba: Operace se souborem \"/nonexistent-paz/Jevy.dbf\" se nezdařila: soubor nebo "
       "adresář neexistuje."},
      {[] {
         throw fs::filesystem_error("copy", "/a/Jevy.dbf", "/b/Jevy.dbf",
                                    std::make_error_code(std::errc::no_space_on_device));
       },
       "Chyba: Operace se soubory \"/a/Jevy.dbf\" a \"/b/Jevy.dbf\" se nezdařila: na disku není "
       "místo."},
      {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied), "open"); },
       "Chyba: Volání systému se nezdařilo: přístup byl odepřen."},
      {[] { throw std::bad_alloc(); }, "Chyba: Nedostatek paměti."},
      {[] { (void)std::stoi("x"); }, "Chyba: Vnitřní chyba modulu: neplatný argument."},
      {[] { throw std::runtime_error("something broke"); }, "Chyba: Vnitřní chyba modulu."},
      // The module's own Czech texts pass unchanged.
      {[] { throw EDatabaseError("Tabulka [Obce] neexistuje"); },
       "Chyba: Tabulka [Obce] neexistuje."},
  };
  std::vector<std::string> expected;
  // Each case runs in its own Barrier call, so the boxes must appear in table order.
  for (const auto& c : cases) {
    Barrier(c.fail);
    expected.push_back(c.shown);
  }
  EXPECT_EQ(ErrorTexts(), expected);
}

TEST_F(PluginTest, ErrorsOfDestructorsReachTheBox) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK");
  try {
    throw EDatabaseError("Soubor \"Obce.dbf\" nelze zapsat");
  } catch (...) {
    // Called while an exception is being handled, ReportDroppedError shows that exception as the
    // named action having failed; this lets a destructor report an error it cannot throw.
    db::ReportDroppedError("Vrácení transakce");
  }
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Chyba: Vrácení transakce se nezdařilo: Soubor \"Obce.dbf\" nelze "
                              "zapsat."});
}

TEST_F(PluginTest, AnErrorBoxThatCannotBeShownStillStaysInside) {
  // No handler: the headless backend refuses the box with an error of its own.
  EXPECT_EQ(Barrier(0, []() -> int { throw EPazError("Nelze"); }), 0);
  // The refused box is still recorded, marked Unscripted, and the backend's own error is
  // swallowed, so Barrier returns the fallback 0.
  ASSERT_EQ(backend.Messages().size(), 1u);
  EXPECT_TRUE(backend.Messages()[0].Unscripted);
}

// The module registers nine commands. CommandIndex ignores case and gives -1 for a null name.
// CommandName writes into the caller's buffer and throws EListError past the last index.
TEST_F(PluginTest, MessagesReachTheRegisteredCommands) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  EXPECT_EQ(module.CommandCount(), 9);
  EXPECT_EQ(module.CommandIndex("paz.jevyexportcmd"), 5);
  EXPECT_EQ(module.CommandIndex(nullptr), -1);
  char name[64];
  module.CommandName(8, name);
  EXPECT_STREQ(name, "PAZ.JevyDeleteCmd");
  EXPECT_THROW(module.CommandName(9, name), EListError);

  // Index 2 is TSeparatorItem, which has no Execute, so the message throws inside Barrier, the
  // error is shown and the fallback 0 comes back.
  EXPECT_EQ(Barrier(0, [&] { return module.Message(2, 20, nullptr, nullptr); }), 0);
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Chyba: Příkaz TSeparatorItem nemá operaci Execute."});

  // Shut-down destroys the command objects; the next use starts afresh.
  module.Commands().InstanceAt(0);
  module.Commands().InstanceAt(4);
  // Finalize destroys the two instances created above, but the entries stay registered, so
  // ExistingAt still accepts indexes 0 and 4.
  module.Finalize();
  EXPECT_EQ(module.Commands().ExistingAt(0), nullptr);
  EXPECT_EQ(module.Commands().ExistingAt(4), nullptr);
}

TEST_F(PluginTest, ACommandNameLongerThanTheHostsBufferIsCut) {
  // A module file with a name far beyond the buffer: the name is cut to the
  // buffer, zero-terminated, and nothing after the buffer is written.
  TModule longNamed("/opt/zandor/Modules/" + std::string(3000, 'M') + ".gm");
  // The buffer holds kCommandNameSize bytes plus 64 guard bytes, all Z. The cut name is
  // kCommandNameSize - 1 M's and a terminator, falling inside the 3000 M's, and the guard bytes
  // must stay untouched.
  std::vector<char> buffer(kCommandNameSize + 64, 'Z');
  longNamed.CommandName(0, buffer.data());
  EXPECT_EQ(buffer[kCommandNameSize - 1], '\0');
  EXPECT_EQ(std::string(buffer.data()), std::string(kCommandNameSize - 1, 'M'));
  EXPECT_EQ(std::string(buffer.begin() + kCommandNameSize, buffer.end()), std::string(64, 'Z'));

  // A name that fits arrives whole.
  std::vector<char> fits(kCommandNameSize, 'Z');
  // A buffer of exactly kCommandNameSize bytes is enough for this short name.
  module.CommandName(3, fits.data());
  EXPECT_STREQ(fits.data(), "PAZ.JevyNewCmd");
}

TEST(ModuleFile, InAProgramTheModuleIsTheProgram) {
  // Linked into this test program, the module's code lives in the program;
  // loaded by path, it names its own file (see the dlopen tests).
  const std::string program = ProgramFileName();
  EXPECT_EQ(std::filesystem::path(program).filename(), "plugin_plugin_test");
  EXPECT_TRUE(std::filesystem::path(program).is_absolute()) << program;
  EXPECT_EQ(ModuleFileName(), program);
}

// SetTheme matches names without regard to case ("nexos2" selects Nexos2). An unknown, empty or
// null name leaves the current theme in place, and no UI record is produced.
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
