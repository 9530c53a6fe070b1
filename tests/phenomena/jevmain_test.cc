/*
 * These tests cover the main phenomena dialog from creation to its runs. It refuses a map that has
 * never been saved. On creation it finds the catalogue, alias and data directories, and Init reads
 * the map database name. Btn and BtnAll are enabled per role from the directory and the chosen
 * phenomenon. After a run, or after Storno, the buttons return to a fixed state. Insert and edit
 * end with their modal results. The manager builds its table name from code and phenomenon. The
 * chosen folder is kept in the host's settings for the next dialog.
 */
#include "phenomena/JevMain.h"

#include <gtest/gtest.h>

#include "phenomena/JevFixture.h"

namespace paz {
namespace {

using test::TStorage;

class JevMainTest : public test::TJevTest {};

TEST_F(JevMainTest, NeverSavedMapIsRefused) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = NewDialog();
  // A new map view has never been saved, so Init fails with that error.
  EXPECT_FALSE(dlg->Init(NewMapView(), "Export jevů (SHP)", true));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nová mapa s jevy nepracuje."});
}

TEST_F(JevMainTest, CreationFindsTheCatalogueAndItsDirectories) {
  MakeWorkspace(TStorage::DBase);
  auto dlg = NewDialog();
  EXPECT_EQ(dlg->AliasDir, aliasDir_);
  EXPECT_EQ(dlg->DataDir, dataDir_);
  EXPECT_TRUE(dlg->DBaseStorage);
  EXPECT_FALSE(dlg->NoCatalogue);
  EXPECT_TRUE(dlg->LetterCode);
  ASSERT_TRUE(dlg->Init(view_, "Správce jevů", false));
  EXPECT_EQ(dlg->MapMdbName, "Obec.mdb");
  EXPECT_EQ(dlg->Caption(), "Správce jevů");
  EXPECT_FALSE(dlg->Panel1.Visible());
}

}  // namespace
}  // namespace paz

namespace paz {
namespace {

class JevMainRoleTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    MakeWorkspace(TStorage::MapDatabase);
  }
};

// In the export role, Btn needs an existing directory and a phenomenon, while BtnAll needs only
// the directory. A missing subdirectory disables both.
TEST_F(JevMainRoleTest, ButtonsFollowTheDirectoryAndThePhenomenon) {
  auto dlg = RoleDialog(TJevyRole::Export, "Export jevů (SHP)", true);
  EXPECT_FALSE(dlg->Btn.Enabled());
  EXPECT_FALSE(dlg->BtnAll.Enabled());
  const std::string target = dir_ / "export";
  std::filesystem::create_directories(target);
  dlg->Dir.SetText(target);
  EXPECT_FALSE(dlg->Btn.Enabled());  // no phenomenon yet
  EXPECT_TRUE(dlg->BtnAll.Enabled());
  Choose(*dlg, "SilniceL");
  EXPECT_TRUE(dlg->Btn.Enabled());
  dlg->Dir.SetText(target + "/chybi");
  EXPECT_FALSE(dlg->Btn.Enabled());
  EXPECT_FALSE(dlg->BtnAll.Enabled());

  // Without the directory strip only the phenomenon counts.
  auto manager = RoleDialog(TJevyRole::Manager, "Správce jevů", false);
  Choose(*manager, "SilniceL");
  EXPECT_TRUE(manager->Btn.Enabled());
  EXPECT_TRUE(manager->BtnCopy.Enabled());
  EXPECT_TRUE(manager->BtnAll.Enabled());
}

TEST_F(JevMainRoleTest, RunsRestoreTheButtonsAndStornoStopsThem) {
  auto dlg = RoleDialog(TJevyRole::Export, "Export jevů (SHP)", true);
  const std::string target = dir_ / "export";
  std::filesystem::create_directories(target);
  dlg->Dir.SetText(target);
  Choose(*dlg, "SilniceL");
  // Btn is re-enabled before each run so both runs start alike. Errors from the export itself are
  // swallowed, since only the dialog's state afterwards is checked.
  for (TButton* button : {&dlg->Btn, &dlg->BtnAll}) {
    dlg->Btn.SetEnabled(true);
    // The run itself belongs to the export; whatever it does, the dialog
    // comes back from it in the same state.
    try {
      button == &dlg->Btn ? dlg->BtnClick(dlg->Btn) : dlg->BtnAllClick(dlg->BtnAll);
    } catch (const EPazError&) {
    }
    EXPECT_FALSE(dlg->Btn.Cancel);
    EXPECT_EQ(dlg->Btn.Caption(), "OK");
    // Btn stays enabled after its own run, but not after BtnAll.
    EXPECT_EQ(dlg->Btn.Enabled(), button == &dlg->Btn) << button->Name();
    EXPECT_TRUE(dlg->Dir.Enabled() && dlg->NameDbf.Enabled() && dlg->AllItemShow.Enabled() &&
                dlg->BtnAll.Enabled());
  }
  // After "Exportovat vše" Btn waits for a change of the directory.
  dlg->Dir.SetText(target + "/");
  EXPECT_TRUE(dlg->Btn.Enabled());

  // While a run goes, Btn is "Storno": a click only switches it off.
  dlg->Btn.Cancel = true;
  dlg->BtnClick(dlg->Btn);
  EXPECT_FALSE(dlg->Btn.Enabled());
}

TEST_F(JevMainRoleTest, InsertAndEditCloseWithTheirResults) {
  auto insert = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  Choose(*insert, "SilniceL");
  backend_.OnForm("JevyDlg", {{"press", "Btn"}});
  EXPECT_EQ(insert->ShowModal(), mrOk);
  EXPECT_EQ(insert->G.Options & goEditing, static_cast<TGridOptions>(goEditing));

  auto edit = RoleDialog(TJevyRole::Edit, "Úprava jevu", false);
  EXPECT_EQ(edit->BtnAll.Caption(), "Zobrazit vše");
  Choose(*edit, "SilniceL");
  backend_.OnForm("JevyDlg", {{"press", "BtnAll"}});
  // Pressing BtnAll ("Zobrazit vše") in the edit role ends the modal with 4.
  EXPECT_EQ(edit->ShowModal(), 4);
}

TEST_F(JevMainRoleTest, TableNameOfTheManager) {
  auto dlg = RoleDialog(TJevyRole::Manager, "Správce jevů", false);
  dlg->Kod = "A012";
  dlg->Jev = "LesyP";
  // Code and phenomenon are joined by an underscore. With NoCatalogue only the phenomenon remains.
  EXPECT_EQ(dlg->TableName(), "A012_LesyP");
  dlg->NoCatalogue = true;
  EXPECT_EQ(dlg->TableName(), "LesyP");
}

TEST_F(JevMainRoleTest, TheFolderIsKeptInTheHostSettings) {
  const std::string chosen = dir_ / "export";
  {
    auto dlg = RoleDialog(TJevyRole::Export, "Export jevů (SHP)", true);
    EXPECT_EQ(dlg->FolderD.Directory, "");
    backend_.OnFolder("Výběr adresáře", chosen);
    dlg->DirButtonClick(dlg->Dir);
    EXPECT_EQ(dlg->Dir.Text(), chosen);
  }
  // The check comes after the dialog's scope has ended and finds the chosen folder in the
  // settings.
  EXPECT_EQ(app_->settings().Get("JevyDlg.Directory").value_or(""), chosen);
  // A new host on the same settings file gives it to the next dialog.
  auto again = MakeCom<refhost::THostApp>(dir_ / "nastaveni.txt", dir_ / "Pracovni");
  TJevyDlg dlg(nullptr, static_cast<IApp*>(again.get()));
  EXPECT_EQ(dlg.FolderD.Directory, chosen);

  // Without a host the data directory is the start.
  TJevyDlg bare;
  // With no host, the folder starts at the data directory.
  EXPECT_EQ(bare.FolderD.Directory, dataDir_);
}

}  // namespace
}  // namespace paz
