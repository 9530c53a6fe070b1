// A reference host with one map window for the map-tool tests, and the
// module's state initialised with its application in this process. One
// pixel is one map unit and window (wx, wy) shows the map point
// (wx, 600 - wy), so positions read the same in both.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "TestDir.h"
#include "plugin/Plugin.h"
#include "refhost/Model.h"

namespace paz::test {

inline constexpr double kUnitsPerPixelScale = 96 / 0.0254;

inline ComPtr<refhost::THostObject> MakeObject(char kind, std::vector<refhost::TVertex> points,
                                               const char* elementKind = "") {
  auto o = refhost::THostObject::Create(kind);
  o->AddElement(elementKind, std::move(points));
  return o;
}

class MapToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PAZ_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
    // The module's user interface is made once per process, with the log
    // and the answers it finds then; they live as long as the process.
    WriteFile(UiScriptPath(), "message \"Žádný bod\" always press OK\n");
    setenv("PAZ_UI_LOG", UiLogPath().c_str(), 1);
    setenv("PAZ_UI_SCRIPT", UiScriptPath().c_str(), 1);
    app_ = MakeCom<refhost::THostApp>("", dir_);
    refhost::RegisterHostClasses(*app_);
    Module().Initialize(app_->Identity());
    map_ = app_->NewMap();
    window_ = &app_->OpenWindow(map_.get());
    Prepare(view());
  }
  void TearDown() override {
    Module().Finalize();
    Module().Initialize(nullptr);
    window_ = nullptr;
    map_.reset();
    app_.reset();
  }

  static void Prepare(refhost::THostMapView& v) {
    v.SetScale(kUnitsPerPixelScale);
    v.SetOrigin(0, 600);
    v.SetClientSize(800, 600);
  }

  refhost::THostMapView& view() { return window_->view(); }
  refhost::THostLayer& Layer(int32_t number) { return map_->AddLayer(number); }
  static const std::string& UiDir() {
    static TTestDir dir;
    return dir.path();
  }
  static std::string UiLogPath() { return UiDir() + "/ui.log"; }
  static std::string UiScriptPath() { return UiDir() + "/answers.txt"; }
  static std::string UiLog() { return ReadFile(UiLogPath()); }

  TTestDir tmp_;
  std::string dir_{tmp_.path()};
  ComPtr<refhost::THostApp> app_;
  ComPtr<refhost::THostMap> map_;
  refhost::THostMapWindow* window_ = nullptr;
};

}  // namespace paz::test
