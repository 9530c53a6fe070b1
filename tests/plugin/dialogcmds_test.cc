/*
 * Tests the export, import and manager commands by running each directly on the fixture's
 * workspace. Run registers a handler for the JevyDlg form that passes the dialog to the given
 * check and then closes it; it then executes the command and expects Execute to return true. Tests
 * that need no dialog call Execute themselves and count the forms shown.
 */
#include <gtest/gtest.h>

#include "phenomena/JevFixture.h"
#include "plugin/Commands.h"

namespace paz {
namespace {

using test::TStorage;

class DialogCommandsTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    // Every test here works on a workspace kept in the map database.
    MakeWorkspace(TStorage::MapDatabase);
  }
  // Runs the command; the user looks at the dialog (look) and closes it.
  template <class TCmd>
  void Run(IQMapView* view, std::function<void(TJevyDlg&)> look) {
    // The handler is registered before Execute, because the dialog is shown from inside Execute.
    backend_.OnForm("JevyDlg", [look](TForm& f) {
      look(static_cast<TJevyDlg&>(f));
      f.Close();
    });
    TCmd cmd;
    EXPECT_TRUE(cmd.Execute(view));
  }
  int ShownForms() const { return static_cast<int>(backend_.Forms().size()); }
};

TEST_F(DialogCommandsTest, ExportAndImportOpenTheDialogInTheirRoles) {
  // seen fails the test if the dialog never appeared and the checks inside the callback never ran.
  bool seen = false;
  Run<TJevyExportCmd>(view_, [&](TJevyDlg& d) {
    seen = true;
    EXPECT_EQ(d.Caption(), "Export jevů (SHP)");
    EXPECT_TRUE(d.Panel1.Visible());
    EXPECT_EQ(d.Label1.Caption(), "Cílový adresář:");
    EXPECT_TRUE(d.BtnAll.Visible());
    EXPECT_EQ(d.BtnAll.Caption(), "Exportovat vše");
    EXPECT_FALSE(d.BtnDeleteAll.Visible());
    // goEditing is cleared in both roles, so the grid cannot be edited.
    EXPECT_EQ(d.G.Options & goEditing, 0u);
  });
  EXPECT_TRUE(seen);
  seen = false;
  Run<TJevyImportCmd>(view_, [&](TJevyDlg& d) {
    seen = true;
    EXPECT_EQ(d.Caption(), "Import jevů (SHP)");
    EXPECT_EQ(d.Label1.Caption(), "Zdrojový adresář:");
    EXPECT_EQ(d.BtnAll.Caption(), "Importovat vše");
    EXPECT_EQ(d.G.Options & goEditing, 0u);
  });
  EXPECT_TRUE(seen);
}

// Execute still answers true, but no form is shown and one error text is reported for a map that
// was never saved.
TEST_F(DialogCommandsTest, ExportOnANeverSavedMapIsRefusedWithoutTheDialog) {
  TJevyExportCmd cmd;
  EXPECT_TRUE(cmd.Execute(NewMapView()));
  EXPECT_EQ(ShownForms(), 0);
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nová mapa s jevy nepracuje."});
}

// With no current object, no table name is filled in and the delete button stays disabled.
TEST_F(DialogCommandsTest, ManagerWithoutCurrentObjectPreselectsNothing) {
  Run<TJevyDeleteCmd>(view_, [&](TJevyDlg& d) {
    EXPECT_EQ(d.Caption(), "Správce jevů");
    EXPECT_FALSE(d.Panel1.Visible());
    EXPECT_EQ(d.Btn.Caption(), "Smazat jev");
    EXPECT_TRUE(d.BtnDeleteAll.Visible());
    EXPECT_TRUE(d.BtnCopy.Visible());
    EXPECT_EQ(d.BtnAll.Caption(), "Synchronizovat");
    EXPECT_EQ(d.NameDbf.Text(), "");
    EXPECT_FALSE(d.Btn.Enabled());
  });
}

// The current object lies in the first map while the second map is active. The manager must switch
// the active map back to the first one and preselect the object's phenomenon and table.
TEST_F(DialogCommandsTest, ManagerMakesTheCurrentObjectsMapActiveAndPreselectsItsPhenomenon) {
  // A second map in the view is active; the current object lies in the first.
  auto other = MakeCom<refhost::THostMap>(dir_ / "Mapy/Jina.map");
  other->Save();
  view_->AddMap(other.get());
  ASSERT_EQ(view_->SetActiveMap(other.get()), kOk);
  ASSERT_EQ(view_->SetActualObject(ObjectOf("VodaP")), kOk);
  Run<TJevyDeleteCmd>(view_, [&](TJevyDlg& d) {
    EXPECT_EQ(d.MapMdbName, "Obec.mdb");
    EXPECT_EQ(d.NameDbf.Text(), aliasDir_ + "08Vodni_toky/VodaP.dbf");
    EXPECT_EQ(d.Kod, "B002");
    EXPECT_TRUE(d.TableDbf.Active());
    EXPECT_TRUE(d.Btn.Enabled());
    EXPECT_TRUE(d.BtnCopy.Enabled());
  });
  ComPtr<IMap> active;
  view_->GetActiveMap(active.out());
  EXPECT_TRUE(SameObject(active.get(), static_cast<IMap*>(map_.get())));
}

}  // namespace
}  // namespace paz
