// The text preview before an import and the host's database view of a
// phenomenon table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "HostFixture.h"
#include "TestDir.h"
#include "base/Errors.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "platform/Ini.h"
#include "tables/Preview.h"
#include "ui/UserActions.h"

namespace paz::test {
namespace {

using db::TDbfField;
using db::TValue;

// Adds nothing to the host fixture: the dir_, backend_, app_ and window_ used below come from
// THostTest.
class Preview : public THostTest {};

// ID is numeric and DATUM a date, so PreviewTextFields finds no text column, returns false and
// never puts a form before the backend.
TEST_F(Preview, ATableWithoutTextColumnsIsNotShown) {
  db::TDataSet ds;
  OpenTable(ds, "Cisla", {TDbfField::Numeric("ID", 5), TDbfField::Date("DATUM")}, {{TValue(1)}});
  EXPECT_FALSE(PreviewTextFields(&ds, dir_.path()));
  EXPECT_TRUE(backend_.Forms().empty());
}

TEST_F(Preview, ShowsOnlyTextColumnsAndGivesTheAnswer) {
  db::TDataSet ds;
  OpenTable(ds, "Obce",
            {TDbfField::Numeric("ID", 5), TDbfField::Char("NAZEV", 20), TDbfField::Memo("POZN")},
            {{TValue(1), TValue("Plzeň"), TValue("krajské město")}});
  // Each round registers a fresh FormPreview handler, so titles and browseVisible describe only
  // that round's form; choosing Ano must make PreviewTextFields return true, and Ne false.
  for (const char* answer : {"Ano", "Ne"}) {
    std::vector<std::string> titles;
    bool browseVisible = true;
    backend_.OnForm("FormPreview", [&](TForm& form) {
      auto& f = static_cast<TFormPreview&>(form);
      // Column 0 is skipped; the expected NAZEV, POZN shows the numeric ID left out, and cell
      // (1,1) adds the first row's NAZEV value.
      for (int c = 1; c < f.DBGrid1.ColCount(); ++c) titles.push_back(f.DBGrid1.Cells(c, 0));
      titles.push_back(f.DBGrid1.Cells(1, 1));
      // When a dataset is given, the browse button Button2 is expected to be hidden.
      browseVisible = f.Button2.Visible();
      PlayActions(form, {{"radio", "RadioGroup1", {answer}}, {"press", "Button1"}});
    });
    EXPECT_EQ(PreviewTextFields(&ds, dir_.path()), std::string(answer) == "Ano");
    EXPECT_EQ(titles, (std::vector<std::string>{"NAZEV", "POZN", "Plzeň"}));
    EXPECT_FALSE(browseVisible);
  }
  // The caller's dataset stays open.
  EXPECT_TRUE(ds.Active());
}

// A null dataset is the browse case: Button2 runs the open-file dialog, answered from app_'s
// open_file queue with Vodni.dbf, and the grid then shows that table's row; pressing Button1 with
// no answer chosen gives false.
TEST_F(Preview, BrowsingCopiesTheChosenTableToTheWorkDirectory) {
  db::TDataSet ds;
  OpenTable(ds, "Vodni", {TDbfField::Numeric("ID", 5), TDbfField::Char("NAZEV", 20)},
            {{TValue(7), TValue("Úhlava")}});
  ds.Close();
  app_->answers().open_file.push_back({dir_ / "Vodni.dbf", ""});
  std::vector<std::string> seen;
  backend_.OnForm("FormPreview", [&](TForm& form) {
    auto& f = static_cast<TFormPreview&>(form);
    PlayActions(form, {{"press", "Button2"}});
    for (int c = 1; c < f.DBGrid1.ColCount(); ++c) seen.push_back(f.DBGrid1.Cells(c, 1));
    PlayActions(form, {{"press", "Button1"}});
  });
  EXPECT_FALSE(PreviewTextFields(nullptr, dir_.path()));
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "Úhlava"}));
  // The chosen table is copied to Pracovni/TEMP.dbf under the directory passed as the second
  // argument.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Pracovni/TEMP.dbf"));
  ASSERT_EQ(app_->dialog_runs().size(), 1u);
  EXPECT_EQ(app_->dialog_runs()[0].title, "Výběr databáze");
  EXPECT_EQ(app_->dialog_runs()[0].filter, "Tabulky (*.dbf)|*.dbf");
  EXPECT_EQ(app_->dialog_runs()[0].initial_dir, dir_.path());
}

// One settings-file scenario for ShowInHostDatabaseView.
struct TViewCase {
  const char* name;
  std::string before;    // the settings file before
  const char* command;   // the dataset's statement
  std::string after;     // sections Dbf6 and Dbf6_PAZ after, as ReadString lines
};

// Flattens both sections to section.key=value lines in ReadSection order, so a comparison also
// catches a wrong order and any key left over from before.
std::string Dump(const std::string& ini) {
  TIniFile f(ini);
  std::string out;
  for (const char* section : {"Dbf6", "Dbf6_PAZ"})
    for (const std::string& key : f.ReadSection(section))
      out += std::string(section) + "." + key + "=" + f.ReadString(section, key, "") + "\n";
  return out;
}

TEST_F(Preview, DatabaseViewEntriesAndTheHostCommand) {
  // The host opens the table it is told to show: the map database has it.
  const std::string mdb = dir_ / "Obec.mdb";
  db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
  db::ExecuteSql(ConnectionStringOf("Access;" + mdb),
                 "create table [A001_SilniceL] (ID integer, NAZEV varchar(20))");
  // The Dbf6_PAZ entries every case ends with: Dbf1 joins the alias PAZ, the table, the kind and
  // the database path; there is one FieldN per dataset column prefixed with PAZ; and Connect is on
  // PAZ.ID.
  const std::string fields =
      "Dbf6_PAZ.Dbf1=PAZ,A001_SilniceL;Access;" + mdb +
      "\nDbf6_PAZ.Field1=PAZ.ID\nDbf6_PAZ.Field2=PAZ.NAZEV\nDbf6_PAZ.Connect=PAZ.ID,E,\n";
  // An empty file gets PAZ as entry 1; existing entries Budovy and Parcely push it to 3; an old
  // PAZ section pointing elsewhere is replaced whole, so its Field3 and PAZ.X disappear.
  const TViewCase cases[] = {
      {"new", "", "select * from [A001_SilniceL]", "Dbf6.1=PAZ\n" + fields},
      {"third", "[Dbf6]\r\n1=Budovy\r\n2=Parcely\r\n", "select * from [A001_SilniceL]",
       "Dbf6.1=Budovy\nDbf6.2=Parcely\nDbf6.3=PAZ\n" + fields},
      {"rewritten",
       "[Dbf6]\r\n1=PAZ\r\n[Dbf6_PAZ]\r\nDbf1=PAZ,Stara;Access;x.mdb\r\nField1=PAZ.ID\r\n"
       "Field2=PAZ.X\r\nField3=PAZ.ZRUSENA\r\nConnect=PAZ.ID,E,\r\n",
       "select * from [A001_SilniceL]", "Dbf6.1=PAZ\n" + fields},
  };
  for (const TViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = OpenMap();
    WriteFile(ini, c.before);
    db::TDataSet ds;
    OpenTable(ds, "A001_SilniceL", {TDbfField::Numeric("ID", 5), TDbfField::Char("NAZEV", 20)});
    ds.SetCommandText(c.command);
    ds.Open();
    ShowInHostDatabaseView(app_.get(), ini, mdb, ds);
    EXPECT_EQ(Dump(ini), c.after);
    EXPECT_EQ(TIniFile(ini).ReadString("Main", "ReadWrite", ""), "1");
    ASSERT_TRUE(app_->db_view());
    EXPECT_EQ(app_->db_view()->table, "PAZ,A001_SilniceL;Access;" + mdb);
    EXPECT_EQ(app_->db_view()->fields, (std::vector<std::string>{"PAZ.ID", "PAZ.NAZEV"}));
    // Each round ends by closing window_ and clearing it, so no view from an earlier case stays
    // open into the next.
    app_->CloseWindow(*window_);
    window_ = nullptr;
  }
  // Only the last host command is checked: the view is shown by ShowDbCmd with the alias PAZ and
  // no second parameter.
  const auto& runs = app_->command_runs();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back().name, "Databaze.ShowDbCmd");
  EXPECT_EQ(runs.back().param1, "PAZ");
  EXPECT_FALSE(runs.back().param2.has_value());
}

// The table name is taken from between square brackets; from Holy has none, so Dbf1 carries an
// empty name, and the entries are already written when the host throws EHostError.
TEST_F(Preview, StatementWithoutBracketsGivesAnEmptyTableName) {
  const std::string ini = OpenMap();
  db::TDataSet ds;
  OpenTable(ds, "Holy", {TDbfField::Numeric("ID", 5)});
  ds.SetCommandText("select * from Holy");
  ds.Open();
  // The host refuses a view without a table; the entries are written first.
  EXPECT_THROW(ShowInHostDatabaseView(app_.get(), ini, "m.mdb", ds), EHostError);
  EXPECT_EQ(TIniFile(ini).ReadString("Dbf6_PAZ", "Dbf1", ""), "PAZ,;Access;m.mdb");
}

// With the file made read-only, one error naming the file is shown, no host command runs and the
// file keeps its bytes.
TEST_F(Preview, ReadOnlySettingsFileShowsTheErrorAndCallsNoHost) {
  const std::string ini = OpenMap();
  WriteFile(ini, "[Main]\r\n");
  ::chmod(ini.c_str(), 0444);
  db::TDataSet ds;
  OpenTable(ds, "A001_SilniceL", {TDbfField::Numeric("ID", 5)});
  const size_t runs = app_->command_runs().size();
  ShowInHostDatabaseView(app_.get(), ini, "m.mdb", ds);
  EXPECT_EQ(ErrorTexts(),
            std::vector<std::string>{"Nelze otevřít soubor " + ini + " pro zápis."});
  EXPECT_EQ(app_->command_runs().size(), runs);
  EXPECT_EQ(ReadFile(ini), "[Main]\r\n");
}

}  // namespace
}  // namespace paz::test
