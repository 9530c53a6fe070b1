// The reference host loads the built module by path, as the host program
// does, hands it the application and drives a command against a map view.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "plugin/ExportTypes.h"
#include "refhost/Model.h"

namespace paz::refhost {
namespace {

namespace fs = std::filesystem;

class TModule {
 public:
  explicit TModule(const fs::path& file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    Resolve("InitializePlugin", Initialize);
    Resolve("FinalizePlugin", Finalize);
    Resolve("GetCommandIndex", GetCommandIndex);
    Resolve("MessageProc", MessageProc);
  }
  ~TModule() { dlclose(handle_); }
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  InitializePluginFn Initialize = nullptr;
  FinalizePluginFn Finalize = nullptr;
  GetCommandIndexFn GetCommandIndex = nullptr;
  MessageProcFn MessageProc = nullptr;

 private:
  template <class Fn>
  void Resolve(const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle_, symbol));
    if (!fn) throw std::runtime_error(std::string("missing export ") + symbol);
  }
  void* handle_ = nullptr;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test runs in its own process under ctest, so the module's environment
// is set before it is loaded: its registry, UI log and shell log go to a
// temporary directory, and no desktop opener is started.
class ModuleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "paz-refhost-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("PAZ_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    setenv("PAZ_UI_LOG", (dir_ / "ui.log").c_str(), 1);
    setenv("PAZ_SHELL_LOG", (dir_ / "shell.log").c_str(), 1);
    unsetenv("PAZ_UI_SCRIPT");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    app_ = MakeCom<THostApp>((dir_ / "zandor.cfg").string(), dir_.string());
    RegisterHostClasses(*app_);
    map_ = app_->NewMap();
    window_ = &app_->OpenWindow(map_.get());
  }
  void TearDown() override {
    window_ = nullptr;
    map_.reset();
    app_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  uint32_t AppReferences() {
    app_->AddRef();
    return app_->Release();
  }

  fs::path dir_;
  ComPtr<THostApp> app_;
  ComPtr<THostMap> map_;
  THostMapWindow* window_ = nullptr;
};

TEST_F(ModuleHostTest, ModuleHoldsTheApplicationUntilItIsUnloaded) {
  const uint32_t before = AppReferences();
  {
    TModule module(fs::path(PAZ_BINARY_DIR) / "PAZ.gm");
    module.Initialize(app_->Identity());
    EXPECT_EQ(AppReferences(), before + 1);
    module.Finalize();
  }
  EXPECT_EQ(AppReferences(), before);
  EXPECT_EQ(ReadFile(dir_ / "ui.log"), "") << "no message expected";
}

TEST_F(ModuleHostTest, HelpCommandRunsAgainstTheActiveView) {
  TModule module(fs::path(PAZ_BINARY_DIR) / "PAZ.gm");
  module.Initialize(app_->Identity());
  const int32_t help = module.GetCommandIndex("PAZ.JevyHelpCmd");
  ASSERT_EQ(help, 0);
  IQMapView* view = &window_->view();
  EXPECT_EQ(module.MessageProc(help, 20, view, nullptr), 1);
  const std::string opened = ReadFile(dir_ / "shell.log");
  EXPECT_NE(opened.find("Modules/PAZ.htm"), std::string::npos) << opened;
  EXPECT_EQ(module.MessageProc(help, 30, nullptr, nullptr), 1);  // finished at once
  module.Finalize();
  EXPECT_EQ(ReadFile(dir_ / "ui.log"), "") << "no message expected";
}

}  // namespace
}  // namespace paz::refhost
