// Loads the built module by path, as a host does, and drives it only through
// its seven exports. What the module shows goes to its UI log (PAZ_UI_LOG),
// which these tests read back.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/Com.h"
#include "plugin/CommandInfo.h"
#include "plugin/FakeApp.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

using InitializePluginFn = void(PAZ_STDCALL*)(void*);
using FinalizePluginFn = void(PAZ_STDCALL*)();
using GetCommandCountFn = int32_t(PAZ_STDCALL*)();
using GetCommandNameFn = void(PAZ_STDCALL*)(int32_t, char*);
using GetCommandIndexFn = int32_t(PAZ_STDCALL*)(const char*);
using MessageProcFn = int32_t(PAZ_STDCALL*)(int32_t, int32_t, void*, char*);
using SetThemeFn = void(PAZ_STDCALL*)(const char*);

// A module loaded by path with its seven exports resolved.
class TLoadedModule {
 public:
  explicit TLoadedModule(const fs::path& file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    Resolve("InitializePlugin", Initialize);
    Resolve("FinalizePlugin", Finalize);
    Resolve("GetCommandCount", GetCommandCount);
    Resolve("GetCommandName", GetCommandName);
    Resolve("GetCommandIndex", GetCommandIndex);
    Resolve("MessageProc", MessageProc);
    Resolve("SetTheme", SetTheme);
  }
  ~TLoadedModule() {
    Finalize();
    dlclose(handle_);
  }
  TLoadedModule(const TLoadedModule&) = delete;
  TLoadedModule& operator=(const TLoadedModule&) = delete;

  std::string Name(int32_t index) {
    std::array<char, 1024> buffer{};
    GetCommandName(index, buffer.data());
    return buffer.data();
  }
  std::array<uint8_t, TCommandInfo::kSize> Describe(int32_t index, int32_t* result = nullptr) {
    std::array<uint8_t, TCommandInfo::kSize> buffer;
    buffer.fill(0xEE);
    const int32_t r = MessageProc(index, 10, buffer.data(), nullptr);
    if (result) *result = r;
    return buffer;
  }

  InitializePluginFn Initialize = nullptr;
  FinalizePluginFn Finalize = nullptr;
  GetCommandCountFn GetCommandCount = nullptr;
  GetCommandNameFn GetCommandName = nullptr;
  GetCommandIndexFn GetCommandIndex = nullptr;
  MessageProcFn MessageProc = nullptr;
  SetThemeFn SetTheme = nullptr;

 private:
  template <class Fn>
  void Resolve(const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle_, symbol));
    if (!fn) throw std::runtime_error(std::string("missing export ") + symbol);
  }

  void* handle_ = nullptr;
};

fs::path BuiltModule() { return fs::path(PAZ_BINARY_DIR) / "PAZ.gm"; }

// Every test gets a fresh temporary directory with the UI log in it. The
// module reads PAZ_UI_LOG when it first shows something, and each test runs
// in its own process under ctest, so the variable is set before any export.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "paz-module-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log_ = dir_ / "ui.log";
    setenv("PAZ_UI_LOG", log_.c_str(), 1);
    unsetenv("PAZ_UI_SCRIPT");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  fs::path log_;
};

TEST_F(ModuleTest, NamesAndIndexesOfTheNineCommands) {
  TLoadedModule m(BuiltModule());
  m.Initialize(nullptr);
  ASSERT_EQ(m.GetCommandCount(), 9);
  const char* expected[] = {"PAZ.JevyHelpCmd",   "PAZ.CiselnikCmd",   "PAZ.SeparatorItem",
                            "PAZ.JevyNewCmd",    "PAZ.JevyModifyCmd", "PAZ.JevyExportCmd",
                            "PAZ.JevyImportCmd", "PAZ.SeparatorItem", "PAZ.JevyDeleteCmd"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.Name(i), expected[i]) << i;

  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {
      {"PAZ.JevyHelpCmd", 0},  {"paz.jevynewcmd", 3}, {"PAZ.SEPARATORITEM", 2},
      {"PAZ.JevyDeleteCmd", 8}, {"PAZ.NoSuchCmd", -1}, {"JevyNewCmd", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(m.GetCommandIndex(c.name), c.index) << c.name;
  EXPECT_EQ(m.GetCommandIndex(nullptr), -1);
  EXPECT_EQ(Log(), "") << "no message expected";
}

TEST_F(ModuleTest, CommandInfoRecordsAsTheHostReadsThem) {
  TLoadedModule m(BuiltModule());
  int32_t result = 0;

  auto fresh = m.Describe(3, &result);
  EXPECT_EQ(result, 1);
  TCommandInfo info(fresh.data());
  EXPECT_EQ(info.Flags(), 1u);
  EXPECT_EQ(fresh[4], 3) << "tool kind";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.data() + 5)), "PAZ|Vlo\x9Eit...");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.data() + 261)), "Vlo\x9Een\xED jevu|");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.data() + 517)), "PAZ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.data() + 548)), "NEW");

  auto exportCmd = m.Describe(5);
  EXPECT_EQ(exportCmd[0], 9);
  EXPECT_EQ(TCommandInfo(exportCmd.data()).Hint(), "Export jevů|");
  EXPECT_EQ(TCommandInfo(exportCmd.data()).BitmapName(), "EXPORT");

  auto manager = m.Describe(8);
  EXPECT_EQ(TCommandInfo(manager.data()).MenuPath(), "PAZ|Správce jevů...");
  EXPECT_EQ(TCommandInfo(manager.data()).ToolbarName(), "");

  // The second separator: all zero but its menu path "PAZ|-".
  auto separator = m.Describe(7, &result);
  EXPECT_EQ(result, 1);
  std::array<uint8_t, TCommandInfo::kSize> expected{};
  std::memcpy(expected.data() + 5, "PAZ|-", 5);
  EXPECT_EQ(separator, expected);
  EXPECT_EQ(Log(), "");
}

TEST_F(ModuleTest, CommandObjectsComeIntoBeingOnTheirFirstRealMessage) {
  TLoadedModule m(BuiltModule());
  // 80 answers CanStop only of an existing command: 0 proves none was made,
  // and neither 80 nor 90 makes one.
  EXPECT_EQ(m.MessageProc(4, 80, nullptr, nullptr), 0);
  EXPECT_EQ(m.MessageProc(4, 90, nullptr, nullptr), 0);
  EXPECT_EQ(m.MessageProc(4, 80, nullptr, nullptr), 0);
  EXPECT_EQ(m.MessageProc(4, 30, nullptr, nullptr), 1) << "created, finished";
  EXPECT_EQ(m.MessageProc(4, 80, nullptr, nullptr), 1) << "exists now and can stop";
  EXPECT_EQ(m.MessageProc(4, 90, nullptr, nullptr), 0);
  // Other commands are untouched.
  EXPECT_EQ(m.MessageProc(5, 80, nullptr, nullptr), 0);
  // Code 10 needs no object either.
  m.Describe(6);
  EXPECT_EQ(m.MessageProc(6, 80, nullptr, nullptr), 0);
  // Default answers of a plain command; the low 16 bits select the case.
  EXPECT_EQ(m.MessageProc(6, 40, nullptr, nullptr), 0);
  EXPECT_EQ(m.MessageProc(6, 50, nullptr, nullptr), 0);
  EXPECT_EQ(m.MessageProc(6, 0x10000 | 80, nullptr, nullptr), 1);
  EXPECT_EQ(m.MessageProc(0x20000 | 6, 80, nullptr, nullptr), 1);
  char text[32] = "unchanged";
  EXPECT_EQ(m.MessageProc(6, 100, nullptr, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(m.MessageProc(6, 999, nullptr, text), 0);
  // After shut-down the objects are gone; a new start builds a fresh registry.
  m.Finalize();
  EXPECT_EQ(m.MessageProc(4, 80, nullptr, nullptr), 0);
  EXPECT_EQ(m.GetCommandCount(), 9);
  EXPECT_EQ(Log(), "");
}

TEST_F(ModuleTest, ErrorsAreShownInTheModulesBoxAndGiveZero) {
  TLoadedModule m(BuiltModule());
  char args[] = " a , b ,, d";
  struct Case {
    int32_t index;
    int32_t code;
    char* text;
    const char* message;
  } cases[] = {
      {2, 20, nullptr, "Příkaz TSeparatorItem nemá operaci Execute."},
      {5, 21, args, "Příkaz TJevyExportCmd nemá operaci ExecuteWithArguments."},
      {5, 20, nullptr, "Funkce \"Export...\" zatím není k dispozici."},
      {9, 30, nullptr, "Index seznamu je mimo rozsah (9)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.MessageProc(c.index, c.code, nullptr, c.text), 0) << c.message;
    EXPECT_NE(Log().find(c.message), std::string::npos) << c.message << "\nlog:\n" << Log();
  }
  EXPECT_NE(Log().find("Chyba"), std::string::npos) << Log();
  // A host object that is no map view is refused with a message, not a crash.
  ComPtr<test::TNotAnApp> notAView = MakeCom<test::TNotAnApp>();
  EXPECT_EQ(m.MessageProc(5, 20, static_cast<IUnknown*>(notAView.get()), nullptr), 0);
  EXPECT_NE(Log().find("nepodporuje rozhraní IQMapView."), std::string::npos) << Log();
  // Nothing escaped the exports: the module still answers.
  EXPECT_EQ(m.GetCommandCount(), 9);
}

TEST_F(ModuleTest, InitializeKeepsTheHostAndRefusesAnObjectThatIsNoApplication) {
  TLoadedModule m(BuiltModule());
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x1234});
  ComPtr<test::TNotAnApp> notAnApp = MakeCom<test::TNotAnApp>();
  m.Initialize(static_cast<IUnknown*>(app.get()));
  EXPECT_EQ(Log(), "");
  m.Initialize(static_cast<IUnknown*>(notAnApp.get()));
  EXPECT_NE(Log().find("nepodporuje rozhraní IApp."), std::string::npos) << Log();
  m.Initialize(nullptr);
  EXPECT_EQ(m.GetCommandCount(), 9);
}

TEST_F(ModuleTest, ARenamedModuleNamesItsCommandsAfterItsFile) {
  const fs::path copy = dir_ / "X.gm";
  fs::copy_file(BuiltModule(), copy);
  TLoadedModule renamed(copy);
  EXPECT_EQ(renamed.Name(3), "X.JevyNewCmd");
  EXPECT_EQ(renamed.Name(7), "X.SeparatorItem");
  EXPECT_EQ(renamed.GetCommandIndex("x.jevynewcmd"), 3);
  EXPECT_EQ(renamed.GetCommandIndex("PAZ.JevyNewCmd"), -1);

  // Both copies live side by side, each with its own state.
  TLoadedModule original(BuiltModule());
  EXPECT_EQ(original.Name(3), "PAZ.JevyNewCmd");
  EXPECT_EQ(original.MessageProc(3, 30, nullptr, nullptr), 1);
  EXPECT_EQ(renamed.MessageProc(3, 80, nullptr, nullptr), 0);
}

TEST_F(ModuleTest, SetThemeAcceptsAnyNameSilently) {
  TLoadedModule m(BuiltModule());
  m.SetTheme("OfficeXP");
  m.SetTheme("officexp");
  m.SetTheme("Classic");
  m.SetTheme("");
  m.SetTheme(nullptr);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(m.GetCommandCount(), 9);
}

}  // namespace
}  // namespace paz
