// Loads the built module by path, as a host does, and drives it only through
// its seven exports. What the module shows goes to its UI log (PAZ_UI_LOG),
// which these tests read back.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Com.h"
#include "host/CommandInfo.h"
#include "host/ExportTypes.h"
#include "plugin/FakeApp.h"

namespace paz {
namespace {

namespace fs = std::filesystem;

// A module loaded by path with its seven exports resolved.
class TLoadedModule : public TModuleExports {
 public:
  explicit TLoadedModule(const fs::path& file) {
#ifdef _WIN32
    handle_ = LoadLibraryW(file.wstring().c_str());
    if (!handle_) throw std::runtime_error("LoadLibrary: error " + std::to_string(GetLastError()));
    const std::vector<std::string> missing = Resolve([this](const char* name) {
      return reinterpret_cast<void*>(GetProcAddress(handle_, name));
    });
#else
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    const std::vector<std::string> missing =
        Resolve([this](const char* name) { return dlsym(handle_, name); });
#endif
    if (!missing.empty()) throw std::runtime_error("missing export " + missing.front());
  }
  ~TLoadedModule() {
    FinalizePlugin();
#ifdef _WIN32
    FreeLibrary(handle_);
#else
    dlclose(handle_);
#endif
  }
  TLoadedModule(const TLoadedModule&) = delete;
  TLoadedModule& operator=(const TLoadedModule&) = delete;

  std::string Name(int32_t index) {
    std::array<char, kCommandNameSize> buffer{};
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

 private:
#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
};

fs::path BuiltModule() { return fs::path(PAZ_BINARY_DIR) / "PAZ.gm"; }

// Every test gets a fresh temporary directory with the UI log and a session
// script that answers every error box with OK. The module reads PAZ_UI_LOG
// and PAZ_UI_SCRIPT when it first shows something, and each test runs in its
// own process under ctest, so the variables are set before any export.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "paz-module-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log_ = dir_ / "ui.log";
    const fs::path script = dir_ / "session.txt";
    std::ofstream(script) << "message type=error always press OK\n";
    setenv("PAZ_UI_LOG", log_.string().c_str(), 1);
    setenv("PAZ_UI_SCRIPT", script.string().c_str(), 1);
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
  // The message boxes the module showed, one log line each.
  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("message ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The log line of an error box with `text`, answered with OK.
  static std::string ErrorBox(const std::string& text) {
    std::string quoted;
    for (char c : text) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return "message type=error caption=\"Chyba\" text=\"" + quoted +
           "\" buttons=OK default=OK cancel=OK result=1";
  }

  fs::path dir_;
  fs::path log_;
};

#ifndef _WIN32  // the DLL's export table is checked by tools/check_exports.sh
// The host resolves the module by these seven names; nothing else of the
// module's code may be visible to it (or clash with the host's own symbols).
TEST(ModuleExports, ExactlyTheSevenEntryPoints) {
  const std::string command = "nm -D --defined-only " + BuiltModule().string() + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> names;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.push_back(name);
  }
  const int status = pclose(pipe);
  ASSERT_EQ(status, 0) << "nm failed or is missing (binutils): " << command;
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"FinalizePlugin",  "GetCommandCount", "GetCommandIndex",
                                             "GetCommandName",  "InitializePlugin", "MessageProc",
                                             "SetTheme"};
  EXPECT_EQ(names, expected);
}
#endif

TEST_F(ModuleTest, NamesAndIndexesOfTheNineCommands) {
  TLoadedModule m(BuiltModule());
  m.InitializePlugin(nullptr);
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
  EXPECT_TRUE(Messages().empty()) << Log();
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
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.data() + 261)), "Vlo\x9E" "en\xED jevu|");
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
  EXPECT_TRUE(Messages().empty()) << Log();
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
  m.FinalizePlugin();
  EXPECT_EQ(m.MessageProc(4, 80, nullptr, nullptr), 0);
  EXPECT_EQ(m.GetCommandCount(), 9);
  EXPECT_TRUE(Messages().empty()) << Log();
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
      // The dialog commands need the host's map view.
      {5, 20, nullptr, "Příkaz potřebuje mapový pohled."},
      {9, 30, nullptr, "Index seznamu je mimo rozsah (9)."},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(m.MessageProc(c.index, c.code, nullptr, c.text), 0) << c.message;
    expected.push_back(ErrorBox(c.message));
    EXPECT_EQ(Messages(), expected) << Log();
  }
  // A host object that is no map view is refused with a message, not a crash.
  ComPtr<test::TNotAnApp> notAView = MakeCom<test::TNotAnApp>();
  EXPECT_EQ(m.MessageProc(5, 20, static_cast<IUnknown*>(notAView.get()), nullptr), 0);
  expected.push_back(ErrorBox("Objekt hostitele nepodporuje rozhraní IQMapView."));
  EXPECT_EQ(Messages(), expected) << Log();
  EXPECT_NE(Log().find("beep"), std::string::npos) << "the error sound plays\n" << Log();
  // Nothing escaped the exports: the module still answers.
  EXPECT_EQ(m.GetCommandCount(), 9);
}

TEST_F(ModuleTest, InitializeKeepsTheHostAndRefusesAnObjectThatIsNoApplication) {
  TLoadedModule m(BuiltModule());
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x1234});
  ComPtr<test::TNotAnApp> notAnApp = MakeCom<test::TNotAnApp>();
  m.InitializePlugin(static_cast<IUnknown*>(app.get()));
  EXPECT_TRUE(Messages().empty()) << Log();
  m.InitializePlugin(static_cast<IUnknown*>(notAnApp.get()));
  EXPECT_EQ(Messages(), std::vector<std::string>{ErrorBox("Objekt hostitele nepodporuje rozhraní IApp.")});
  m.InitializePlugin(nullptr);
  EXPECT_EQ(m.GetCommandCount(), 9);
}

// References the test holds besides the module's: AddRef/Release read the count.
uint32_t References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(ModuleTest, TheHostApplicationIsHeldUntilUnload) {
  ComPtr<test::TFakeApp> app = MakeCom<test::TFakeApp>(HostHandle{0x1234});
  IUnknown* unknown = static_cast<IUnknown*>(app.get());
  ASSERT_EQ(References(unknown), 1u);
  {
    TLoadedModule m(BuiltModule());
    m.InitializePlugin(unknown);
    EXPECT_EQ(References(unknown), 2u);
    m.InitializePlugin(unknown);
    EXPECT_EQ(References(unknown), 2u) << "a second start must not keep a second reference";
    m.FinalizePlugin();
    EXPECT_EQ(References(unknown), 2u) << "shut-down keeps the host until unload";
  }
  EXPECT_EQ(References(unknown), 1u) << "unloading the module releases the host";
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
  EXPECT_TRUE(Messages().empty()) << Log();
  EXPECT_EQ(m.GetCommandCount(), 9);
}

}  // namespace
}  // namespace paz
