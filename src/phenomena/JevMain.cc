/*
 * Builds and drives the phenomenon dialog. The constructor lays out and wires the controls, then
 * FormCreate locates the catalogue through its alias and fills the picker. Init binds the dialog
 * to a map view and refuses unsaved maps. PrepareRole then adapts buttons and grid editing to the
 * role. BtnClick dispatches by role: manager operations, an export or import run during which Btn
 * acts as a cancel button, or closing the dialog. FormDestroy releases the datasets and streams
 * and stores the last folder in the host's settings.
 */
#include "phenomena/JevMain.h"

#include <chrono>

#include "catalogue/JevCis.h"
#include "data/Aliases.h"
#include "data/BStream.h"
#include "data/DbUtils.h"
#include "data/Strings.h"
#include "host/Creators.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

// The grid fills the rest of the client area: 279 − 74 − 107 = 98 pixels.
constexpr int kClientWidth = 545;
constexpr int kClientHeight = 279;
constexpr int kPanel1Height = 74;
constexpr int kPanel2Height = 107;
constexpr int kDescriptionColumnWidth = 380;
constexpr int kValueColumnWidth = 140;
constexpr const char* kFolderSetting = "JevyDlg.Directory";

// Returns an empty string when the host offers no settings object; the default passed for a
// missing value is also empty.
std::string ReadHostSetting(IApp* app, const char* name) {
  ComPtr<IHostSettings> settings;
  HostCheck(app->GetSettings(settings.out()), "IApp.GetSettings");
  if (!settings) return "";
  BstrHolder value;
  HostCheck(settings->ReadValue(BstrHolder::FromUtf8(name).get(), u"", value.out()),
            "IHostSettings.ReadValue");
  return value.Utf8();
}

// Without a settings object nothing is written and no error is raised.
void WriteHostSetting(IApp* app, const char* name, const std::string& value) {
  ComPtr<IHostSettings> settings;
  HostCheck(app->GetSettings(settings.out()), "IApp.GetSettings");
  if (!settings) return;
  HostCheck(settings->WriteValue(BstrHolder::FromUtf8(name).get(),
                                 BstrHolder::FromUtf8(value).get()),
            "IHostSettings.WriteValue");
}

}  // namespace

TJevyDlg::TJevyDlg(TComponent* owner, IApp* app)
    : TForm(owner, "JevyDlg"), Picker(Create<TJevDialog>()), App(app) {
  // BuildForm must run first: FormCreate sets texts, scales the grid and styles column 2, which
  // BuildForm creates by setting three columns.
  BuildForm();
  FormCreate();
}

TJevyDlg::~TJevyDlg() {
  DoDestroy();
}

// Kod "A088" and Jev "silniceL" give "A088_silniceL".
std::string TJevyDlg::TableName() const { return NoCatalogue ? Jev : Kod + "_" + Jev; }

std::string TJevyDlg::TemplatePath() const {
  // Adresar has no trailing delimiter, so one is inserted; AliasDir already ends with one.
  return AliasDir + Adresar + std::string(1, kPathDelim) + Jev + ".dbf";
}

void TJevyDlg::BuildForm() {
  SetCaption("Export jevů (SHP)");
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Position = TPosition::poScreenCenter;
  BorderStyle = TBorderStyle::bsDialog;
  Font.Name = "Tahoma";
  Font.SetSize(8);
  OnShow = [this](TComponent& s) { FormShow(s); };
  OnDestroy = [this](TComponent&) { FormDestroy(); };

  Panel1.Align = TAlign::alTop;
  Panel1.SetBounds(0, 0, kClientWidth, kPanel1Height);
  for (TControl* c : {static_cast<TControl*>(&Label1), static_cast<TControl*>(&Dir),
                      static_cast<TControl*>(&ProgressBar)})
    c->SetParent(&Panel1);
  Label1.SetCaption("Cílový adresář:");
  Label1.SetBounds(8, 8, 90, 13);
  Dir.SetBounds(8, 24, kClientWidth - 16, 21);
  Dir.ButtonVisible = true;
  Dir.OnChange = [this](TComponent& s) { DirChange(s); };
  Dir.OnButtonClick = [this](TComponent& s) { DirButtonClick(s); };
  // The bar sits 4 pixels above Panel1's bottom: top 54, height 16.
  ProgressBar.SetBounds(8, kPanel1Height - 20, kClientWidth - 16, 16);
  ProgressBar.Hide();
  StatusBar.SimplePanel = true;
  StatusBar.Align = TAlign::alBottom;
  StatusBar.SetBounds(0, kClientHeight - 19, kClientWidth, 19);
  StatusBar.Hide();

  Panel2.Align = TAlign::alTop;
  Panel2.SetBounds(0, kPanel1Height, kClientWidth, kPanel2Height);
  for (TControl* c :
       {static_cast<TControl*>(&Label2), static_cast<TControl*>(&EditJev),
        static_cast<TControl*>(&NameDbf), static_cast<TControl*>(&Label3),
        static_cast<TControl*>(&LabelTyp), static_cast<TControl*>(&AllItemShow),
        static_cast<TControl*>(&BtnDeleteAll), static_cast<TControl*>(&Btn),
        static_cast<TControl*>(&BtnCopy), static_cast<TControl*>(&BtnAll)})
    c->SetParent(&Panel2);
  Label2.SetCaption("Jev:");
  Label2.SetBounds(8, 8, 22, 13);
  EditJev.SetBounds(40, 4, 400, 21);
  EditJev.ReadOnly = true;
  EditJev.Font.Bold = true;
  NameDbf.SetBounds(448, 4, 89, 21);
  NameDbf.ButtonVisible = true;
  NameDbf.OnChange = [this](TComponent& s) { NameDbfChange(s); };
  NameDbf.OnButtonClick = [this](TComponent& s) { DbfClick(s); };
  Label3.SetCaption("Typ objektů:");
  Label3.SetBounds(8, 34, 70, 13);
  LabelTyp.SetBounds(88, 34, 300, 26);
  LabelTyp.Font.Bold = true;
  LabelTyp.WordWrap = true;
  AllItemShow.SetCaption("Zobrazit všechny položky");
  AllItemShow.SetBounds(8, 80, 160, 17);
  AllItemShow.OnClick = [this](TComponent& s) { AllItemShowClick(s); };
  BtnDeleteAll.SetCaption("Smazat vše");
  BtnDeleteAll.SetBounds(190, 76, 80, 25);
  BtnDeleteAll.Hide();
  BtnDeleteAll.OnClick = [this](TComponent& s) { BtnDeleteAllClick(s); };
  Btn.SetCaption("OK");
  Btn.SetBounds(280, 76, 80, 25);
  Btn.Default = true;
  // OK stays disabled until DirChange finds an open template.
  Btn.SetEnabled(false);
  Btn.OnClick = [this](TComponent& s) { BtnClick(s); };
  BtnCopy.SetCaption("Kopírovat jev ...");
  BtnCopy.SetBounds(366, 76, 80, 25);
  BtnCopy.Hide();
  BtnCopy.SetEnabled(false);
  BtnCopy.OnClick = [this](TComponent& s) { BtnCopyClick(s); };
  BtnAll.SetCaption("Exportovat vše");
  BtnAll.SetBounds(452, 76, 85, 25);
  BtnAll.Hide();
  BtnAll.SetEnabled(false);
  BtnAll.OnClick = [this](TComponent& s) { BtnAllClick(s); };

  Datum.Hide();
  Datum.OnChange = [this](TComponent& s) { DatumChange(s); };
  // Picking a date and typing one both go through DatumChange.
  Datum.OnClick = [this](TComponent& s) { DatumChange(s); };
  Datum.OnExit = [this](TComponent& s) { DatumExit(s); };

  G.Align = TAlign::alClient;
  G.SetBounds(0, kPanel1Height + kPanel2Height, kClientWidth,
              kClientHeight - kPanel1Height - kPanel2Height);
  G.SetColCount(3);
  // Column 0 gets width 0 below, so it is hidden. With two fixed columns, only column 2, the value
  // column, can be edited.
  G.FixedCols = 2;
  G.FixedRows = 0;
  // No rows until a template is loaded.
  G.SetRowCount(0);
  G.DefaultRowHeight = 18;
  G.Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing |
              goAlwaysShowEditor | goThumbTracking;
  G.SetColWidth(0, 0);
  G.SetColWidth(1, kDescriptionColumnWidth);
  G.SetColWidth(2, kValueColumnWidth);
  G.Hide();
  G.OnPickListDropdown = [this](TComponent& s, int c, int r) { GPicklistDropdown(s, c, r); };
  G.OnSetEditText = [this](TComponent& s, int c, int r, const std::string& v) {
    GSetEditText(s, c, r, v);
  };
  G.OnClick = [this](TComponent& s) { GClick(s); };

  FolderD.Title = "Výběr adresáře";
}

void TJevyDlg::FormCreate() {
  // Today truncated to whole days of system_clock, which counts in UTC.
  Datum.SetDate(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));

  const TCatalogueInfo info = OpenCatalogue(TableCis);
  AliasFound = info.aliasFound;
  // Without the alias, AliasDir, DataDir and CatalogueFile stay empty and DBaseStorage false.
  if (info.aliasFound) {
    AliasDir = AddBackslash(info.aliasDirectory);
    DBaseStorage = info.kind == TDatabaseKind::dkDBase;
    // For dBase the data directory comes from the alias information; otherwise it is the catalogue
    // database's own folder.
    DataDir = DBaseStorage ? AddBackslash(info.dataDirectory)
                           : ExtractFilePath(info.catalogueFile);
    CatalogueFile = info.catalogueFile;
  }

  // With a host, the folder stored in its settings is used, which may be empty; without one,
  // DataDir is used.
  FolderD.Directory = App ? ReadHostSetting(App, kFolderSetting) : DataDir;

  EditJev.SetText("");
  LabelTyp.SetCaption("");
  ScaleGridToFont(G);
  G.Column(2).ButtonStyle = TColumnButtonStyle::cbsPickList;
  G.Column(2).DropDownRows = 5;

  // The catalogue is read only when TableCis has a connection string, and it is closed once the
  // picker and LetterCode are filled.
  if (!TableCis.ConnectionString().empty()) {
    Picker.Fill(TableCis, "", "");
    LetterCode = Picker.LetterCode();
    TableCis.Close();
  } else {
    Picker.ClearTree();
  }
  // Both a missing connection and a catalogue with no themes switch the dialog to no-catalogue
  // mode.
  NoCatalogue = Picker.FirstThemeNode() == nullptr;
}

void TJevyDlg::FormDestroy() {
  PickList().clear();
  // Clearing the connection string after Close leaves each dataset without a link to its database.
  for (db::TDataSet* ds : {&TableCis, &TableJev, &TableDbf}) {
    ds->Close();
    ds->SetConnectionString("");
  }
  ShpStream.reset();
  ShxStream.reset();
  // A destructor must not raise: a host that cannot keep the folder only
  // loses the convenience of it.
  if (App) {
    try {
      WriteHostSetting(App, kFolderSetting, FolderD.Directory);
    } catch (const std::exception&) {
    }
  }
}

void TJevyDlg::FormShow(TComponent&) {}

// The map's title plus ".mdb" becomes MapMdbName; View is stored only once the map has passed the
// check.
bool TJevyDlg::Init(IQMapView* view, const std::string& caption, bool showPanel) {
  if (!view) throw EHostError("Příkaz potřebuje mapový pohled");
  ComPtr<IMap> map;
  HostCheck(view->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EHostError("Mapový pohled nemá aktivní mapu");
  BstrHolder file;
  HostCheck(map->GetFileName(file.out()), "IMap.GetFileName");
  MapMdbName = FileTitle(file.Utf8()) + ".mdb";
  // A prefix test: titles beginning "~BD" count as maps that were never saved.
  if (MapMdbName.rfind("~BD", 0) == 0) {
    ShowError("Nová mapa s jevy nepracuje");
    return false;
  }
  SetCaption(caption);
  View = ComPtr<IQMapView>(view);
  Panel1.SetVisible(showPanel);
  return true;
}

// Export, import and manager take editing away from the grid; insert and edit keep it.
void TJevyDlg::PrepareRole(TJevyRole role) {
  Role = role;
  switch (role) {
    case TJevyRole::Export:
      G.Options &= ~goEditing;
      BtnAll.SetCaption("Exportovat vše");
      BtnAll.Show();
      break;
    case TJevyRole::Import:
      G.Options &= ~goEditing;
      Label1.SetCaption("Zdrojový adresář:");
      BtnAll.SetCaption("Importovat vše");
      BtnAll.Show();
      break;
    case TJevyRole::Manager:
      Btn.SetCaption("Smazat jev");
      G.Options &= ~goEditing;
      BtnDeleteAll.Show();
      BtnCopy.Show();
      BtnAll.SetCaption("Synchronizovat");
      BtnAll.Show();
      break;
    case TJevyRole::Insert:
      break;
    case TJevyRole::Edit:
      BtnAll.SetCaption("Zobrazit vše");
      // BtnAll then closes the dialog with mrRetry by itself, and BtnAllClick skips BtnClick.
      BtnAll.ModalResult = mrRetry;
      BtnAll.Show();
      break;
  }
}

std::string TJevyDlg::GetVrstvaName() {
  // TableCis is closed again after the column name is read.
  const std::string name = LayerColumnName(TableCis);
  TableCis.Close();
  return name;
}

// The dataset is closed before its connection string changes. The connection names the file's
// directory without a trailing delimiter, and the table is the file's title.
void TJevyDlg::SetDbfTable(db::TDataSet& dataset, const std::string& path) {
  const std::string dir = DelBackslash(ExtractFilePath(path));
  const std::string spec = "dBase;" + dir;
  LastShortPath = ResolveFileCase(path);
  dataset.Close();
  dataset.SetConnectionString(ConnectionStringOf(spec));
  dataset.SetCommandText("select * from " + SqlName(SqlTableName(spec, FileTitle(path))));
}

void TJevyDlg::DirButtonClick(TComponent&) {
  if (FolderD.Execute()) Dir.SetText(FolderD.Directory);
}

void TJevyDlg::NameDbfChange(TComponent& sender) {
  // Loading the template changes whether TableDbf is open, so the buttons are checked again.
  LoadTemplate(NameDbf.Text());
  DirChange(sender);
}

// OK needs an open template and, while Panel1 is shown, an existing folder; copy follows OK;
// BtnAll needs either. With no template and an existing folder, only BtnAll is enabled.
void TJevyDlg::DirChange(TComponent&) {
  const bool dirExists = !Dir.Text().empty() && DirectoryExists(Dir.Text());
  Btn.SetEnabled(TableDbf.Active() && (!Panel1.Visible() || dirExists));
  BtnCopy.SetEnabled(Btn.Enabled());
  BtnAll.SetEnabled(BtnCopy.Enabled() || dirExists);
}

// After a run started by BtnAll, OK stays disabled; the controls locked at the run's start are
// enabled again.
void TJevyDlg::EndRun(bool startedByAll) {
  Btn.Cancel = false;
  Btn.SetCaption("OK");
  Btn.SetEnabled(!startedByAll);
  for (TControl* c : {static_cast<TControl*>(&Dir), static_cast<TControl*>(&NameDbf),
                      static_cast<TControl*>(&AllItemShow), static_cast<TControl*>(&BtnAll)})
    c->SetEnabled(true);
}

void TJevyDlg::BtnClick(TComponent& sender) {
  if (Btn.Cancel) {  // a run is going: "Storno" stops its loop
    Btn.SetEnabled(false);
    return;
  }
  // BtnAllClick forwards its own sender, which tells the two buttons apart.
  const bool byAll = &sender == &BtnAll;
  if (Role == TJevyRole::Manager) {
    // In the manager, BtnAll synchronises and OK deletes the current phenomenon's tables.
    if (byAll)
      SyncJevTable(TableName());
    else
      DeleteJevTables(TableName());
    return;
  }
  if (Role == TJevyRole::Export || Role == TJevyRole::Import) {
    // While Cancel is set, the next click on OK takes the early return at the top.
    Btn.Cancel = true;
    Btn.SetCaption("Storno");
    for (TControl* c : {static_cast<TControl*>(&Dir), static_cast<TControl*>(&NameDbf),
                        static_cast<TControl*>(&AllItemShow), static_cast<TControl*>(&BtnAll)})
      c->SetEnabled(false);
    // EndRun runs on both paths, so the controls are unlocked even when a run throws; the
    // exception is then passed on.
    try {
      const std::string dir = AddBackslash(Dir.Text());
      if (Role == TJevyRole::Import) {
        if (byAll) {
          ImportAllShapefiles(dir, "");
        } else {
          // The user is asked for a file only when "<dir><Jev>.shp" is missing. Cancelling leaves
          // the name empty, and nothing is imported.
          std::string file = dir + Jev + ".shp";
          if (!FileExists(file)) {
            ComPtr<IHostFileDialog> dialog = CoOpenFileDialog();
            // Without a host the file dialog gets no parent window.
            HostHandle parent = 0;
            if (App) HostCheck(App->GetMainWindow(&parent), "IApp.GetMainWindow");
            HostCheck(dialog->SetParentWindow(parent), "IHostFileDialog.SetParentWindow");
            HostCheck(dialog->SetTitle(u"Zdrojový soubor"), "IHostFileDialog.SetTitle");
            HostCheck(dialog->SetFilter(u"Soubor dat (*.shp)|*.shp"), "IHostFileDialog.SetFilter");
            HostCheck(dialog->SetInitialDir(BstrHolder::FromUtf8(Dir.Text()).get()),
                      "IHostFileDialog.SetInitialDir");
            WordBool confirmed = 0;
            HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
            file.clear();
            if (confirmed) {
              BstrHolder name;
              HostCheck(dialog->GetFileName(name.out()), "IHostFileDialog.GetFileName");
              file = name.Utf8();
            }
          }
          if (!file.empty()) ImportShapefile(true, file);
        }
      } else {
        ComPtr<SelectedObjects> selection;
        // Without a view the selection stays null and is passed on as such.
        if (View)
          HostCheck(View->GetSelectedObjects(selection.out()), "IQMapView.GetSelectedObjects");
        if (byAll)
          ExportAllJevs(selection.get());
        else
          ExportJev(true, selection.get(), dir);
      }
    } catch (...) {
      EndRun(byAll);
      throw;
    }
    EndRun(byAll);
    return;
  }
  // Insert and edit close the dialog with mrOk.
  SetModalResult(mrOk);
}

void TJevyDlg::BtnAllClick(TComponent& sender) {
  if (BtnAll.ModalResult == mrRetry) return;  // the button itself closes the dialog
  BtnClick(sender);
}

void TJevyDlg::BtnDeleteAllClick(TComponent&) { DeleteJevTables(""); }

}  // namespace paz
