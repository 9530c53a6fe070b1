// The reference host with one saved map for the table tools' tests, and a
// small dBase source table.
#pragma once

#include <filesystem>

#include "catalogue/CatalogueFixture.h"
#include "data/Aliases.h"
#include "db/dbase/DbfFile.h"
#include "refhost/App.h"
#include "refhost/Map.h"

namespace paz::test {

class THostTest : public TCatalogueTest {
 protected:
  void SetUp() override {
    TCatalogueTest::SetUp();
    app_ = MakeCom<refhost::THostApp>(dir_ / "nastaveni.txt", dir_ / "Pracovni");
    refhost::RegisterHostClasses(*app_);
    std::filesystem::create_directories(dir_ / "Pracovni");
    PutAlias("Pracovní", (dir_ / "Pracovni") + ";dBase;" + (dir_ / "Pracovni"));
  }
  void TearDown() override {
    if (window_) app_->CloseWindow(*window_);
    window_ = nullptr;
    map_.reset();
    app_.reset();
    ClearHostSettings();
    TCatalogueTest::TearDown();
  }

  // A saved map in its own window; returns its settings file.
  std::string OpenMap() {
    map_ = MakeCom<refhost::THostMap>(dir_ / "Obec.map");
    map_->Save();
    window_ = &app_->OpenWindow(map_.get());
    return map_->SettingsFileName();
  }

  // dir/name.dbf with the fields and rows; a dataset open on it.
  void OpenTable(db::TDataSet& ds, const std::string& name,
                 const std::vector<db::TDbfField>& fields,
                 const std::vector<std::vector<db::TValue>>& rows = {}) {
    auto dbf = db::TDbfFile::Create(dir_ / (name + ".dbf"), fields);
    for (const auto& r : rows) dbf->Append(r);
    dbf->Close();
    ds.SetConnectionString(ConnectionStringOf("dBase;" + dir_.path()));
    ds.SetCommandText("select * from [" + name + "]");
    ds.Open();
  }

  ComPtr<refhost::THostApp> app_;
  ComPtr<refhost::THostMap> map_;
  refhost::THostMapWindow* window_ = nullptr;
};

}  // namespace paz::test
