/*
 * Implements the text-field preview form and the writing of the host database view description.
 * PreviewTextFields shows either a given dataset's text fields or, when there is none, a dBase
 * table that the user picks through Button2, always read-only. ShowInHostDatabaseView writes the
 * "PAZ" view into the map's settings file and then asks the host to show it.
 */
#include "tables/Preview.h"

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "base/Errors.h"
#include "data/Files.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "host/Com.h"
#include "tables/DbfToJev.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

constexpr int kClientWidth = 652;
constexpr int kClientHeight = 314;
constexpr int kPanelHeight = 49;

}  // namespace

bool IsPreviewTextType(db::TAdoType type) { return db::IsTextType(type); }

TFormPreview::TFormPreview(TComponent* owner) : TForm(owner, "FormPreview") {
  SetCaption("Náhled na textové položky");
  BorderStyle = TBorderStyle::bsSizeable;
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Position = TPosition::poScreenCenter;

  Panel1.Align = TAlign::alBottom;
  Panel1.SetBounds(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);
  DBGrid1.Align = TAlign::alClient;
  DBGrid1.SetBounds(0, 0, kClientWidth, kClientHeight - kPanelHeight);
  // Editing is switched off, so the preview is read-only.
  DBGrid1.Options &= ~goEditing;
  DBGrid1.SetDataSource(&DataSource1);
  DataSource1.SetDataSet(&TableDbf);

  RadioGroup1.SetParent(&Panel1);
  RadioGroup1.SetCaption(" Upravit diakritiku ");
  RadioGroup1.Columns = 2;
  RadioGroup1.Items = {"Ne", "Ano"};
  RadioGroup1.SetItemIndex(0);
  RadioGroup1.SetBounds(8, 2, 200, 41);
  Button1.SetParent(&Panel1);
  Button1.SetCaption("Zavřít");
  Button1.Default = true;
  Button1.Cancel = true;
  Button1.ModalResult = mrOk;
  Button1.SetBounds(kClientWidth - 83, 14, 75, 25);
  Button2.SetParent(&Panel1);
  Button2.SetCaption("Nalistovat...");
  Button2.SetBounds(kClientWidth - 166, 14, 75, 25);
  // Hidden here; PreviewTextFields shows it only when no dataset is given.
  Button2.Hide();
  Button2.OnClick = [this](TComponent& s) { Button2Click(s); };

  // When a saved placement was restored, poDesigned keeps it instead of centering the form.
  if (RestoreFormPlacement(*this)) Position = TPosition::poDesigned;
}

TFormPreview::~TFormPreview() {
  DoDestroy();
  SaveFormPlacement(*this);
  // The grid and data source are detached before TableDbf is closed and its connection cleared.
  DBGrid1.SetDataSource(nullptr);
  DataSource1.SetDataSet(nullptr);
  TableDbf.Close();
  TableDbf.SetConnectionString("");
}

bool TFormPreview::ShowDataSet(db::TDataSet& dataset) {
  std::vector<TDBGridColumn> columns;
  // Only text-type fields get a column, each 64 wide.
  for (int i = 0; i < dataset.FieldCount(); ++i)
    if (IsPreviewTextType(dataset.Fields(i).DataType()))
      columns.push_back({dataset.Fields(i).FieldName(), 64});
  // A dataset without text fields returns false, and the form is not shown.
  if (columns.empty()) return false;
  DBGrid1.SetColumns(std::move(columns));
  DataSource1.SetDataSet(&dataset);
  return true;
}

void TFormPreview::BrowseTable(const std::string& path) {
  const std::string work = WorkDirectory();
  // The chosen file is copied as TEMP.dbf into the work directory, and the dBase connection points
  // at that directory, so "select * from TEMP" reads the copy.
  CopyFileOver(path, work + "TEMP.dbf");
  DBGrid1.SetColumns({});
  TableDbf.SetConnectionString(ConnectionStringOf("dBase;" + DelBackslash(work)));
  TableDbf.SetCommandText("select * from TEMP");
  TableDbf.Open();
  DataSource1.SetDataSet(&TableDbf);
}

void TFormPreview::Button2Click(TComponent&) {
  TableDbf.Close();
  const auto path = AskHostFileName(false, "Výběr databáze", "Tabulky (*.dbf)|*.dbf", 0, StartDir);
  if (!path) return;
  try {
    BrowseTable(*path);
  } catch (const EPazError& e) {
    ShowError(e.what());
  }
}

bool PreviewTextFields(db::TDataSet* Dataset, const std::string& StartDir) {
  TFormPreview form;
  form.StartDir = StartDir;
  bool show = true;
  if (Dataset) {
    show = form.ShowDataSet(*Dataset);
  } else {
    form.Button2.Show();
  }
  if (show) form.ShowModal();
  // False whenever the form was not shown.
  const bool answer = show && form.Answer();
  // The caller's dataset is detached before the form is destroyed.
  form.DataSource1.SetDataSet(nullptr);
  return answer;
}

bool IniWritable(TIniFile& Ini) {
  try {
    // Writing the key is itself the test, and the key stays written; any std::exception counts as
    // not writable.
    Ini.WriteString("Main", "ReadWrite", "1");
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void ShowInHostDatabaseView(IApp* app, const std::string& MapFileName, const std::string& MdbPath,
                            db::TDataSet& Dataset) {
  const std::string iniPath = Aliases().ResolvePath(MapFileName);
  TIniFile ini(iniPath);
  if (!IniWritable(ini)) {
    ShowError(Format("Nelze otevřít soubor %s pro zápis", iniPath.c_str()));
    return;
  }
  const std::string& command = Dataset.CommandText();
  std::string table;
  // The table name is the trimmed text between the first '[' and the next ']': "select * from
  // [Jevy]" gives "Jevy". Without brackets it stays empty.
  const size_t open = command.find('[');
  if (open != std::string::npos) {
    const size_t close = command.find(']', open + 1);
    if (close != std::string::npos) table = Trim(command.substr(open + 1, close - open - 1));
  }
  // An existing PAZ view has its section erased and rewritten without a new Dbf6 entry. Otherwise
  // the view is registered under the key count plus one: with 2 keys, "3" = PAZ.
  if (!ini.ReadString("Dbf6_PAZ", "Dbf1", "").empty()) {
    ini.EraseSection("Dbf6_PAZ");
  } else {
    const size_t keys = ini.ReadSection("Dbf6").size();
    ini.WriteString("Dbf6", std::to_string(keys + 1), "PAZ");
  }
  ini.WriteString("Dbf6_PAZ", "Dbf1", "PAZ," + table + ";Access;" + MdbPath);
  // Field keys are numbered from 1 in the dataset's field order.
  for (int i = 0; i < Dataset.FieldCount(); ++i)
    ini.WriteString("Dbf6_PAZ", "Field" + std::to_string(i + 1),
                    "PAZ." + Dataset.Fields(i).DisplayName());
  ini.WriteString("Dbf6_PAZ", "Connect", "PAZ.ID,E,");
  // The settings file is already written when a missing host raises here.
  if (!app) throw EHostError("Hostitel není k dispozici");
  HostCheck(app->ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr),
            "IApp.ExecuteCommand(Databaze.ShowDbCmd)");
}

}  // namespace paz
