// The catalogue pieces on the demo workspace the reference host writes
// ("zandor demo-data"), in both storage layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalogue/CatalogueFixture.h"
#include "catalogue/JevCis.h"
#include "catalogue/JevDlg.h"
#include "catalogue/JevHodno.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

// The reference host executable in the build directory; SetUp asserts that it exists.
const std::string kZandor = std::string(PAZ_BINARY_DIR) + "/refhost/zandor";

class DemoCatalogueTest : public test::TCatalogueTest,
                          public ::testing::WithParamInterface<const char*> {
 protected:
  // Runs the host's demo-data command into a fresh workspace, with "" for the map-database layout
  // or "--dbase" for dBase. It then points the registry store at the workspace's own registry,
  // replacing the one the base SetUp set.
  void SetUp() override {
    TCatalogueTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(kZandor)) << "zandor not built: " << kZandor;
    const std::string ws = dir_ / "ws";
    const std::string command = kZandor + " demo-data " + ws + " " + GetParam() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ::setenv("PAZ_REGISTRY_DIR", (ws + "/registry").c_str(), 1);
    workspace_ = ws;
  }
  std::string workspace_;
};

// Walks a user's path: open the catalogue from the alias, pick a phenomenon, read its row, and
// edit the value list of one attribute.
TEST_P(DemoCatalogueTest, FindPickAndEditValues) {
  db::TDataSet catalogue;
  const TCatalogueInfo info = OpenCatalogue(catalogue);
  ASSERT_TRUE(info.connected);
  EXPECT_TRUE(ErrorTexts().empty());
  EXPECT_EQ(info.aliasDirectory, workspace_ + "/PAZ/");
  EXPECT_EQ(info.kind, std::string(GetParam()).empty() ? TDatabaseKind::dkAccess
                                                       : TDatabaseKind::dkDBase);
  EXPECT_EQ(LayerColumnName(catalogue), "Vrstva");

  TJevDialog picker;
  // Fill preselects code A001 and jev SilniceL; code A001 makes it a letter-code catalogue.
  picker.Fill(catalogue, "A001", "SilniceL");
  EXPECT_TRUE(picker.LetterCode());
  // The tree path is theme, then code with description, then the jev row; pressing Btn confirms
  // with mrOk.
  backend_.OnForm("JevDialog", {{"click", "TL", {"Doprava", "A001 Silniční doprava",
                                                 "Silnice I. až III. třídy (SilniceL)"}},
                                {"press", "Btn"}});
  ASSERT_EQ(picker.ShowModal(), mrOk);
  EXPECT_EQ(picker.PickedKod(), "A001");
  EXPECT_EQ(picker.PickedJev(), "SilniceL");

  // The picked theme, jev and code select the catalogue row, whose directory feeds the value-list
  // key and the dBase descriptor below.
  catalogue.SetCommandText(
      SqlPickedJev(picker.PickedTema(), picker.PickedJev(), picker.PickedKod()));
  catalogue.Open();
  ASSERT_FALSE(catalogue.Eof());
  const std::string adresar = catalogue.FieldByName("Adresar").AsString();
  EXPECT_EQ(catalogue.FieldByName("Vrstva").AsInteger(), 101);
  catalogue.Close();

  TForm2 editor;
  // The editor is answered during its own run: selecting attribute TRIDA shows its type, values
  // and caption, and Button1 closes it.
  backend_.OnForm("Form2", [&](TForm& f) {
    PlayAction(f, {"select", "LB", {"TRIDA"}});
    EXPECT_EQ(editor.LabelTyp.Caption(), "text");
    EXPECT_EQ(editor.DBGrid1.RowCount(), 5);
    EXPECT_EQ(editor.DBGrid1.Cells(2, 1), "silnice I. třídy");
    EXPECT_EQ(editor.Popis.Text(), "Třída pozemní komunikace");
    PressButton(f, "Button1");
  });
  editor.Execute(catalogue, ValueListKey("A001", adresar), "dBase;" + info.aliasDirectory + adresar,
                 "SilniceL");
}

// Each layout runs as its own instance, named MapDatabase or DBase.
INSTANTIATE_TEST_SUITE_P(Layouts, DemoCatalogueTest, ::testing::Values("", "--dbase"),
                         [](const auto& info) {
                           return std::string(info.param).empty() ? "MapDatabase" : "DBase";
                         });

}  // namespace
}  // namespace paz
