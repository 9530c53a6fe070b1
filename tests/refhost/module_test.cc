// The reference host loads the built module by path, as the host program
// does, hands it the application and drives a command against a map view.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "TestDir.h"
#include "refhost/Model.h"
#include "refhost/zandor/GmModule.h"

namespace paz::refhost {
namespace {

namespace fs = std::filesystem;

using zandor::TGmModule;

std::string ReadFile(const fs::path& path) { return paz::test::ReadFile(path.string()); }

// Each test runs in its own process under ctest, so the module's environment
// is set before it is loaded: its registry, UI log and shell log go to a
// temporary directory, and no desktop opener is started.
class ModuleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  }

  uint32_t AppReferences() {
    app_->AddRef();
    return app_->Release();
  }

  paz::test::TTestDir tmp_;
  fs::path dir_{tmp_.path()};
  ComPtr<THostApp> app_;
  ComPtr<THostMap> map_;
  THostMapWindow* window_ = nullptr;
};

TEST_F(ModuleHostTest, ModuleHoldsTheApplicationUntilItIsUnloaded) {
  const uint32_t before = AppReferences();
  {
    TGmModule module((fs::path(PAZ_BINARY_DIR) / "PAZ.gm").string());
    module.Initialize(app_->Identity());
    EXPECT_EQ(AppReferences(), before + 1);
    module.Finalize();
  }
  EXPECT_EQ(AppReferences(), before);
  EXPECT_EQ(ReadFile(dir_ / "ui.log"), "") << "no message expected";
}

TEST_F(ModuleHostTest, HelpCommandRunsAgainstTheActiveView) {
  TGmModule module((fs::path(PAZ_BINARY_DIR) / "PAZ.gm").string());
  module.Initialize(app_->Identity());
  const int32_t help = module.CommandIndex("PAZ.JevyHelpCmd");
  ASSERT_EQ(help, 0);
  IQMapView* view = &window_->view();
  EXPECT_EQ(module.Message(help, 20, view), 1);
  const std::string opened = ReadFile(dir_ / "shell.log");
  EXPECT_NE(opened.find("Modules/PAZ.htm"), std::string::npos) << opened;
  EXPECT_EQ(module.Message(help, 30, nullptr), 1);  // finished at once
  module.Finalize();
  EXPECT_EQ(ReadFile(dir_ / "ui.log"), "") << "no message expected";
}

}  // namespace
}  // namespace paz::refhost
