// The host in process, with the built module loaded: host dialogs are
// answered from the script's queue, and one the script does not answer stops
// the session naming it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestDir.h"
#include "base/Codepage.h"
#include "base/Format.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "host/ComRegistry.h"
#include "host/Creators.h"
#include "refhost/zandor/Session.h"

namespace paz::zandor {
namespace {

// What the module does when it asks the user for a file.
bool RunOpenFileDialog(const std::u16string& title, std::string* chosen) {
  auto dialog = CreateComObject<IHostFileDialog>(kClsidOpenFileDialog, "CoOpenFileDialog");
  HostCheck(dialog->SetTitle(title.c_str()), "IHostFileDialog.SetTitle");
  WordBool confirmed = 0;
  HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
  BstrHolder name;
  HostCheck(dialog->GetFileName(name.out()), "IHostFileDialog.GetFileName");
  *chosen = Utf16ToUtf8(name.view());
  return confirmed != 0;
}

TEST(ZandorHost, HostDialogsTakeTheScriptsAnswersInOrder) {
  test::TTestDir dir;
  std::ostringstream out;
  const TSessionScript script = ParseSessionScript(
      "hostdialog open-file /data/a.shp\n"
      "hostdialog open-file cancel\n"
      "echo first\n"
      "echo second\n"
      "echo third\n",
      "t.zs");
  TZandorHost host({std::string(PAZ_BINARY_DIR) + "/PAZ.gm", "", dir.path()}, &script, out);
  ASSERT_TRUE(host.Execute(script.host[0]));
  ASSERT_TRUE(host.Execute(script.host[1]));

  std::string chosen;
  EXPECT_TRUE(RunOpenFileDialog(u"Import jevů", &chosen));
  EXPECT_EQ(chosen, "/data/a.shp");
  EXPECT_TRUE(host.Execute(script.host[2]));
  EXPECT_FALSE(RunOpenFileDialog(u"Import jevů", &chosen));
  EXPECT_TRUE(host.Execute(script.host[3]));
  EXPECT_NE(out.str().find("hostitel: dialog open \"Import jevů\" potvrzen"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("hostitel: dialog open \"Import jevů\" zrušen"), std::string::npos);

  // The queue is empty now: the next dialog is cancelled by the host and the
  // session stops, naming it.
  EXPECT_FALSE(RunOpenFileDialog(u"Výběr souboru", &chosen));
  EXPECT_FALSE(host.Execute(script.host[4]));
  EXPECT_NE(
      out.str().find("t.zs, řádek 5: skript neurčuje odpověď na dialog hostitele \"Výběr souboru\" "
                     "(hostdialog open-file)"),
      std::string::npos)
      << out.str();
}

// A map beside its map database with a table of 25 rows, and the map's
// settings file describing the table as the database view "PAZ".
std::string WriteMapWithDatabaseView(const std::string& dir) {
  const std::string mdb = dir + "/obec.mdb";
  db::TCatalog cat;
  cat.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
  db::TADOCommand sql;
  sql.SetConnectionString(ConnectionStringOf("Access;" + mdb));
  sql.Execute("create table [Obce_L] (ID integer, NAZEV text(40))");
  for (int i = 1; i <= 25; ++i) {
    sql.Execute(Format("insert into [Obce_L] (ID, NAZEV) values (%d, %s)", i,
                       SqlText(Format("Obec %02d", i)).c_str()));
  }
  auto map = MakeCom<refhost::THostMap>(dir + "/obec.map");
  map->legend().AddDef(7).name = "Studny";
  map->legend().AddDef(512).name = "Silnice (A088)";
  map->Save();
  std::ofstream(dir + "/obec.ini") << "[Dbf6]\n1=PAZ\n[Dbf6_PAZ]\nDbf1=PAZ,Obce_L;Access;" << mdb
                                   << "\nField1=PAZ.ID\nField2=PAZ.NAZEV\nConnect=PAZ.ID,E,\n";
  return dir + "/obec.map";
}

// What the module's database view, legend choice and view parameters meet
// in zandor: the table printed with its columns and first rows, the layers
// offered and the one chosen, parameters sent to the module's current tool.
TEST(ZandorHost, DatabaseViewLegendAndViewParametersArePrinted) {
  test::TTestDir dir;
  const std::string mapPath = WriteMapWithDatabaseView(dir.path());
  std::ostringstream out;
  const TSessionScript script = ParseSessionScript("open-map " + mapPath +
                                                       "\n"
                                                       "echo view\n"
                                                       "hostdialog legend 512\n"
                                                       "hostdialog legend 99\n"
                                                       "echo legend\n"
                                                       "params \"SnapMode=1\"\n"
                                                       "params \"SnapMode=1;X=10\"\n",
                                                   "t.zs");
  TZandorHost host({std::string(PAZ_BINARY_DIR) + "/PAZ.gm", "", dir.path()}, &script, out);
  ASSERT_TRUE(host.Execute(script.host[0])) << out.str();
  refhost::THostApp& app = host.app();

  HostCheck(app.ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr), "ShowDbCmd");
  ASSERT_TRUE(host.Execute(script.host[1]));
  const std::string shown = out.str();
  EXPECT_NE(shown.find("hostitel: databázový pohled PAZ: PAZ,Obce_L;Access;"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("| ID | NAZEV   |"), std::string::npos) << shown;
  EXPECT_NE(shown.find("| 20 | Obec 20 |"), std::string::npos);
  EXPECT_EQ(shown.find("Obec 21"), std::string::npos);  // twenty rows printed
  EXPECT_NE(shown.find("řádků: 25, zobrazeno 20"), std::string::npos);

  // A failing view prints the host's reason.
  EXPECT_FALSE(Succeeded(app.ExecuteCommand(u"Databaze.ShowDbCmd", u"Jiny", nullptr)));
  ASSERT_TRUE(host.Execute(script.host[1]));
  EXPECT_NE(out.str().find("hostitel: chyba: Databázový pohled Jiny není v souboru"),
            std::string::npos)
      << out.str();

  ASSERT_TRUE(host.Execute(script.host[2]));
  ASSERT_TRUE(host.Execute(script.host[3]));
  auto legend = CoLegendDialog();
  int32_t layer = 0;
  WordBool chosen = 0;
  refhost::THostMapView& view = *app.active_view();
  refhost::THostMap& map = *view.active_map();
  HostCheck(legend->Execute(0, &view, &map, &layer, &chosen), "ILegendDialog.Execute");
  EXPECT_EQ(layer, 512);
  EXPECT_EQ(legend->Execute(0, &view, &map, &layer, &chosen), kInvalidArg);
  ASSERT_TRUE(host.Execute(script.host[4]));
  const std::string offered = out.str();
  EXPECT_NE(offered.find("dialog legend nabízí vrstvy: 7 Studny, 512 Silnice (A088)"),
            std::string::npos)
      << offered;
  EXPECT_NE(offered.find("dialog legend potvrzen: vrstva 512"), std::string::npos);
  EXPECT_NE(offered.find("dialog legend odmítnut: Legenda mapy " + mapPath + " nemá vrstvu 99"),
            std::string::npos);

  // Without a tool of the module in the view the parameters have no receiver.
  EXPECT_FALSE(host.Execute(script.host[5]));
  EXPECT_NE(out.str().find("t.zs, řádek 6: V okně není aktivní nástroj modulu"), std::string::npos);
  HostCheck(view.RegisterTool(0, u"PAZ.JevyNewCmd", 3), "RegisterTool");
  HostCheck(view.ToolStarted(0), "ToolStarted");
  host.Execute(script.host[6]);
  EXPECT_NE(out.str().find("PAZ.JevyNewCmd [3], zpráva 200 -> "), std::string::npos) << out.str();
}

// The host settings the module reads and writes (the snap zone, the phenomenon
// dialog's folder) are set and shown by the script and kept in the host's file.
TEST(ZandorHost, SettingsAreSetAndShownAndPersist) {
  test::TTestDir dir;
  const std::string file = dir.path() + "/nastaveni.txt";
  std::ostringstream out;
  const TSessionScript script = ParseSessionScript(
      "new-map\n"
      "setting LocateZone 9\n"
      "setting JevyDlg.Directory\n",
      "t.zs");
  {
    TZandorHost host({std::string(PAZ_BINARY_DIR) + "/PAZ.gm", file, dir.path()}, &script, out);
    ASSERT_EQ(host.Run(script), srOk) << out.str();
    EXPECT_EQ(host.app().active_view()->LocateZone(), 9);
    EXPECT_NE(out.str().find("nastavení JevyDlg.Directory není"), std::string::npos) << out.str();
    // What the module does when its phenomenon dialog closes.
    ComPtr<IHostSettings> settings;
    HostCheck(host.app().GetSettings(settings.out()), "IApp.GetSettings");
    HostCheck(settings->WriteValue(u"JevyDlg.Directory", u"/data/Export/Doprava"),
              "IHostSettings.WriteValue");
  }
  TZandorHost again({std::string(PAZ_BINARY_DIR) + "/PAZ.gm", file, dir.path()}, &script, out);
  ASSERT_TRUE(again.Execute(script.host[2]));
  EXPECT_NE(out.str().find("nastavení JevyDlg.Directory=/data/Export/Doprava"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace paz::zandor
