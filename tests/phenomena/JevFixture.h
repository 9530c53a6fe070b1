// A workspace for the phenomenon dialog's tests: the alias "PAZ" in either
// storage kind, a letter-code catalogue with JEV_ID and ID_VYHL, template
// tables in their theme directories, value lists, and a saved map of the
// reference host with one object per phenomenon, shown in a map view.
//
//   <dir>/PAZ/PAZCis.mdb         catalogue (_CiselnikJevu, _CiselnikHodnot)
//   <dir>/PAZ/<Adresar>/<Jev>.dbf templates
//   <dir>/Mapy/Obec.map           the map (objects of layers 201, 202, 801, 301)
//   map database storage: <dir>/PAZ/Obec.mdb (made by the module on first use)
//   dBase storage:        <dir>/Data/Jevy/<Jev>.dbf
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueFixture.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "base/Strings.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevMain.h"
#include "refhost/Model.h"
#include "ui/UserActions.h"

namespace paz::test {

enum class TStorage { MapDatabase, DBase };

inline const char* StorageName(TStorage s) {
  return s == TStorage::DBase ? "dBase" : "MapDatabase";
}

// One catalogue row with its template.
struct TJevSpec {
  std::string Kod, Tema, Podtema, Popis, Jev, Adresar;
  int Vrstva = 0;
  std::optional<int> JevId;         // JEV_ID column value (null when absent)
  std::optional<std::string> IdVyhl;
  std::vector<db::TDbfField> Fields;  // the template's columns
};

// The template columns most tests use: the phenomenon's own attributes
// between the system columns, as delivered templates have them.
inline std::vector<db::TDbfField> StandardFields(bool withShapeArea = true) {
  std::vector<db::TDbfField> f = {
      db::TDbfField::Numeric("ID", 10),       db::TDbfField::Char("NAZEV", 40),
      db::TDbfField::Char("TYP", 10),         db::TDbfField::Date("DATUM"),
      db::TDbfField::Numeric("STAV_ID", 1),   db::TDbfField::Numeric("JEV_ID", 6),
      db::TDbfField::Char("VYHL_ID", 10),     db::TDbfField::Char("ENTITA_ID", 12),
      db::TDbfField::Char("META_ID", 254),    db::TDbfField::Char("PASPORT_ID", 254),
      db::TDbfField::Numeric("SHAPE_LENG", 15, 4)};
  if (withShapeArea) f.push_back(db::TDbfField::Numeric("SHAPE_AREA", 15, 4));
  return f;
}

inline std::vector<TJevSpec> StandardCatalogue() {
  return {
      {"A001", "Doprava", "Silnice", "Silnice", "SilniceL", "02Doprava", 201, 512,
       "123a45", StandardFields()},
      {"A088", "Doprava", "Cyklostezky", "Cyklostezky", "CyklaL", "02Doprava", 202, 88,
       "a12", StandardFields()},
      {"B002", "Voda", "Vodní plochy", "Vodní plochy", "VodaP", "08Vodni_toky", 801, 512,
       "77", StandardFields()},
      {"A010", "Sídla", "Obce", "Obce", "ObceB", "03Urbanizace", 301, 10, std::nullopt,
       StandardFields(false)},
  };
}

// Value lists: TYP of SilniceL, and a row without abbreviation (never offered).
inline std::vector<THodnotaRow> StandardValues() {
  return {
      {"A001", "SilniceL", "TYP", "D", "dálnice", std::string("Typ silnice")},
      {"A001", "SilniceL", "TYP", "I", "silnice I. třídy", std::nullopt},
      {"A001", "SilniceL", "TYP", "", "bez zkratky", std::nullopt},
      {"A001", "SilniceL", "NAZEV", "", "", std::string("Název silnice")},
  };
}

class TJevTest : public TCatalogueTest {
 protected:
  void TearDown() override {
    view_ = nullptr;
    if (window_) app_->CloseWindow(*window_);
    window_ = nullptr;
    map_.reset();
    app_.reset();
    ClearHostSettings();
    TCatalogueTest::TearDown();
  }

  // Writes the workspace. withJevIdColumns false leaves JEV_ID and ID_VYHL
  // out of the catalogue.
  void MakeWorkspace(TStorage storage, std::vector<TJevSpec> jevy = StandardCatalogue(),
                     bool withJevIdColumns = true, std::string mapName = "Obec") {
    storage_ = storage;
    jevy_ = std::move(jevy);
    aliasDir_ = (dir_ / "PAZ") + "/";
    catalogue_ = aliasDir_ + "PAZCis.mdb";
    std::filesystem::create_directories(aliasDir_);
    if (storage == TStorage::DBase) {
      dataDir_ = (dir_ / "Data/Jevy") + "/";
      std::filesystem::create_directories(dataDir_);
      PutAlias("PAZ", aliasDir_ + ";dBase;" + DelBackslash(dataDir_));
    } else {
      dataDir_ = aliasDir_;
      PutAlias("PAZ", aliasDir_ + ";Access;" + catalogue_);
    }
    WriteCatalogue(withJevIdColumns);
    for (const TJevSpec& j : jevy_) WriteTemplate(j);

    std::filesystem::create_directories(dir_ / "Mapy");
    app_ = MakeCom<refhost::THostApp>(dir_ / "nastaveni.txt", dir_ / "Pracovni");
    refhost::RegisterHostClasses(*app_);
    mapFile_ = dir_ / ("Mapy/" + mapName + ".map");
    auto map = MakeCom<refhost::THostMap>(mapFile_);
    int32_t id = 0;
    for (const TJevSpec& j : jevy_) {
      auto& layer = map->AddLayer(j.Vrstva);
      const char letter = GeometryLetter(j.Jev);
      auto o = refhost::THostObject::Create(letter);
      if (letter == 'B')
        o->AddElement("", {{10, 10, 0}});
      else if (letter == 'L')
        o->AddElement("", {{0, 0, 0}, {12.34567, 0, 0}});
      else
        // 0.02 x 0.002: an area of 0.00004
        o->AddElement("P", {{0, 0, 0}, {0, 0.002, 0}, {0.02, 0.002, 0}, {0.02, 0, 0}, {0, 0, 0}});
      o->set_id(++id);
      layer.Insert(o.get());
      objects_.push_back(o);
    }
    map->set_last_id(id);
    map->Save();
    map_ = map;
    window_ = &app_->OpenWindow(map_.get());
    view_ = &window_->view();
  }

  // A map never saved ("~BD...").
  IQMapView* NewMapView() {
    auto map = app_->NewMap();
    return &app_->OpenWindow(map.get()).view();
  }

  std::unique_ptr<TJevyDlg> NewDialog() {
    return std::make_unique<TJevyDlg>(nullptr, static_cast<IApp*>(app_.get()));
  }

  // A dialog prepared for a role on the map, without showing it.
  std::unique_ptr<TJevyDlg> RoleDialog(TJevyRole role, const std::string& caption,
                                       bool panel) {
    auto dlg = NewDialog();
    EXPECT_TRUE(dlg->Init(view_, caption, panel));
    dlg->PrepareRole(role);
    return dlg;
  }

  // Makes a catalogue phenomenon current as the commands do: by its layer.
  void Choose(TJevyDlg& dlg, const std::string& jev) {
    const TJevSpec& j = Spec(jev);
    ASSERT_TRUE(dlg.FindJevByLayer(j.Vrstva)) << jev;
    dlg.NameDbf.SetText(dlg.TemplatePath());
  }

  const TJevSpec& Spec(const std::string& jev) const {
    for (const TJevSpec& j : jevy_)
      if (j.Jev == jev) return j;
    throw std::logic_error("no phenomenon " + jev);
  }

  std::string TemplateFile(const TJevSpec& j) const {
    return aliasDir_ + j.Adresar + "/" + j.Jev + ".dbf";
  }
  std::string MapDatabase() const {
    return dataDir_ + std::filesystem::path(mapFile_).stem().string() + ".mdb";
  }
  std::string MapDbConnection() const { return AccessConnection(MapDatabase()); }
  std::string DataConnection() const {
    return ConnectionStringOf("dBase;" + DelBackslash(dataDir_));
  }
  // Where the phenomenon's table lives and how to name it in SQL.
  std::string TableConnection() const {
    return storage_ == TStorage::DBase ? DataConnection() : MapDbConnection();
  }
  std::string TableSqlName(const TJevSpec& j) const {
    return "[" + (storage_ == TStorage::DBase ? j.Jev : j.Kod + "_" + j.Jev) + "]";
  }
  // Column names of the phenomenon's table, in order.
  std::vector<std::string> TableColumns(const TJevSpec& j) const {
    db::TDataSet ds;
    ds.SetConnectionString(TableConnection());
    ds.SetCommandText("select * from " + TableSqlName(j));
    ds.Open();
    std::vector<std::string> names;
    for (int i = 0; i < ds.FieldCount(); ++i) names.push_back(ds.Fields(i).FieldName());
    return names;
  }

  Obj* ObjectOf(const std::string& jev) const {
    for (size_t i = 0; i < jevy_.size(); ++i)
      if (jevy_[i].Jev == jev) return objects_[i]->AsObj();
    return nullptr;
  }

  void WriteTemplate(const TJevSpec& j) const {
    std::filesystem::create_directories(aliasDir_ + j.Adresar);
    db::TDbfFile::Create(TemplateFile(j), j.Fields)->Close();
  }

  void WriteCatalogue(bool withJevIdColumns) {
    db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + catalogue_);
    const std::string cs = AccessConnection(catalogue_);
    const std::string ids = withJevIdColumns ? ", [JEV_ID] Integer, [ID_VYHL] char(20)" : "";
    db::ExecuteSql(cs, "create table [_CiselnikJevu] ([Kod] char(5), [Tema] char(50), "
                       "[Podtema] char(80), [Popis] char(120), [Jev] char(20), "
                       "[Adresar] char(50), [Vrstva] Integer" + ids + ")");
    db::ExecuteSql(cs, "create table [_CiselnikHodnot] ([Kod] char(5), [Jev] char(20), "
                       "[Atribut] char(20), [Zkratka] char(20), [Hodnota] char(80), "
                       "[Popis] memo)");
    for (const TJevSpec& j : jevy_) {
      std::string cols = "[Kod], [Tema], [Podtema], [Popis], [Jev], [Adresar], [Vrstva]";
      std::string vals = SqlText(j.Kod) + ", " + SqlText(j.Tema) + ", " + SqlText(j.Podtema) +
                         ", " + SqlText(j.Popis) + ", " + SqlText(j.Jev) + ", " +
                         SqlText(j.Adresar) + ", " + std::to_string(j.Vrstva);
      if (withJevIdColumns) {
        cols += ", [JEV_ID], [ID_VYHL]";
        vals += ", " + (j.JevId ? std::to_string(*j.JevId) : std::string("NULL")) + ", " +
                Literal(j.IdVyhl);
      }
      db::ExecuteSql(cs, "insert into [_CiselnikJevu] (" + cols + ") values (" + vals + ")");
    }
    for (const THodnotaRow& h : StandardValues())
      db::ExecuteSql(cs, "insert into [_CiselnikHodnot] ([Kod], [Jev], [Atribut], [Zkratka], "
                         "[Hodnota], [Popis]) values (" +
                             SqlText(h.Kod) + ", " + SqlText(h.Jev) + ", " + SqlText(h.Atribut) +
                             ", " + SqlText(h.Zkratka) + ", " + SqlText(h.Hodnota) + ", " +
                             Literal(h.Popis) + ")");
  }

  TStorage storage_ = TStorage::MapDatabase;
  std::vector<TJevSpec> jevy_;
  std::string aliasDir_, dataDir_, catalogue_, mapFile_;
  ComPtr<refhost::THostApp> app_;
  ComPtr<refhost::THostMap> map_;
  refhost::THostMapWindow* window_ = nullptr;
  refhost::THostMapView* view_ = nullptr;
  std::vector<ComPtr<refhost::THostObject>> objects_;
};

// The same tests in both storage kinds.
class TJevStorageTest : public TJevTest, public ::testing::WithParamInterface<TStorage> {};

}  // namespace paz::test
