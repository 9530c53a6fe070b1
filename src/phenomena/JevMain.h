// The phenomenon dialog: one modal form for every role that works on one
// phenomenon at a time (export, import, manager, insert, edit). It finds the
// catalogue through the alias "PAZ", holds the current phenomenon, shows the
// template's attributes in the grid G and owns the operations on phenomenon
// tables, shapefile runs, the manager and the phenomenon's map layer.
//
// The operations are spread over one source file per area: JevTables.cc
// (tables and rows), JevMain.cc (form, roles, buttons), JevChoice.cc
// (choosing the phenomenon, the attribute grid), JevLayer.cc (the map
// layer), JevExport.cc, JevImport.cc and JevManager.cc (the runs).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/JevDlg.h"
#include "db/DataSet.h"
#include "host/Com.h"
#include "host/HostIntf.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace paz {

class TBufStream;
struct TExportRun;

// The roles of the dialog; the command that creates it chooses one.
enum class TJevyRole { Export, Import, Manager, Insert, Edit };

// The geometry letter of a phenomenon by the last character of its table
// name, letter case ignored: "L" line (L), "P" area (A), otherwise point (B).
char GeometryLetter(std::string_view jev);
// The digit of a geometry letter in ENTITA_ID: 1 point, 2 line, 3 area.
int GeometryDigit(char typ);
// x brought to the nearest 0.0001, halves to even.
double RoundTo4(double x);
// The leading decimal digits of a text ("123a45" gives "123", "a12" "").
std::string LeadingDigits(std::string_view text);
// The colour (0xAARRGGBB) of a phenomenon by its theme directory name.
uint32_t ThemeColor(std::string_view adresar);

// The table structure editor, opened on a table address to repair a
// phenomenon table. Until the table tools install theirs the default raises
// "Editor struktury tabulky není k dispozici".
using TTableStructureEditor = std::function<void(const std::string& address, bool asNew)>;
// Installs an editor (an empty one restores the default); returns the old one.
TTableStructureEditor SetTableStructureEditor(TTableStructureEditor editor);
// Opens the installed editor.
void OpenTableStructureEditor(const std::string& address, bool asNew);

// For tests of an interrupted synchronisation: hook is called with the
// number of rows deleted so far before each batch of batch deletions (0: the
// usual size) and before the run is committed. An empty hook removes it.
void SetSyncTestHook(std::function<void(int64_t deleted)> hook, int batch = 0);

class TJevyDlg : public TForm {
 public:
  // Runs FormCreate. app is the host application (its settings keep the
  // last folder; its main window owns the host dialogs); null without one.
  explicit TJevyDlg(TComponent* owner = nullptr, IApp* app = nullptr);
  ~TJevyDlg() override;
  const char* ClassName() const override { return "TJevyDlg"; }

  // ---- components ----
  TPanel Panel1{this, "Panel1"};
  TLabel Label1{this, "Label1"};
  TEdit Dir{this, "Dir"};
  TStatusBar StatusBar{this, "StatusBar"};
  TProgressBar ProgressBar{this, "ProgressBar"};
  TPanel Panel2{this, "Panel2"};
  TLabel Label2{this, "Label2"};
  TEdit EditJev{this, "EditJev"};
  TEdit NameDbf{this, "NameDbf"};
  TLabel Label3{this, "Label3"};
  TLabel LabelTyp{this, "LabelTyp"};
  TCheckBox AllItemShow{this, "AllItemShow"};
  TButton BtnDeleteAll{this, "BtnDeleteAll"};
  TButton Btn{this, "Btn"};
  TButton BtnCopy{this, "BtnCopy"};
  TButton BtnAll{this, "BtnAll"};
  TDateEdit Datum{this, "Datum"};
  TStringGrid G{this, "G"};
  TFolderDialog FolderD{this, "FolderD"};
  // The template of the current phenomenon, its phenomenon table and the
  // catalogue.
  db::TDataSet TableDbf;
  db::TDataSet TableJev;
  db::TDataSet TableCis;
  // The phenomenon picker, owned by the dialog.
  TJevDialog& Picker;

  // ---- the current phenomenon ----
  std::string Kod;
  std::string Jev;
  std::string Adresar;  // relative to AliasDir, without a trailing "/"
  std::string Tema;
  std::string Popis;
  int Vrstva = 0;       // layer number, 0: none
  char Typ = 'B';       // geometry letter B, L or A
  int CisJevId = 0;     // the catalogue's JEV_ID, 0 when none
  std::string CisVyhlId;  // leading digits of the catalogue's ID_VYHL
  int ObjectId = 0;     // the object being edited (edit role), else 0
  bool NoCatalogue = false;

  // ---- where things are ----
  bool AliasFound = false;
  bool DBaseStorage = false;  // the alias's kind is dBase
  std::string AliasDir;       // with a trailing "/"
  std::string DataDir;        // with a trailing "/"
  std::string CatalogueFile;  // the catalogue database's path
  std::string MapMdbName;     // map name + ".mdb"
  bool LetterCode = false;    // the catalogue is a letter-code one
  std::string LastShortPath;  // the dBase file last addressed in SQL
  std::string EditorSuffix;   // ";dBase;<dir>" or ";Access;<mdb>" of the table
  ComPtr<IQMapView> View;
  IApp* App = nullptr;
  TJevyRole Role = TJevyRole::Export;

  // ---- run state of export and import ----
  int Count = 0;
  int ExistingRecords = 0;
  int ReplaceAnswer = 0;
  std::unique_ptr<TBufStream> ShpStream;
  std::unique_ptr<TBufStream> ShxStream;
  // The files and row mapping of the export between PrepareExport and
  // FinishShapefiles (JevExport.cc).
  std::shared_ptr<TExportRun> ExportRun;
  // How often a long run shows its progress and lets messages through.
  std::chrono::milliseconds ProgressInterval{200};
  bool LocateMode = true;
  bool RawText = false;
  // Records of the last imported file of kinds the module does not read
  // (multipoints and others), passed over with their attribute rows.
  int SkippedShapes = 0;
  // The same for an import.
  std::chrono::milliseconds ImportProgressInterval{201};

  // The pick list of the grid's value column.
  TStrings& PickList() { return G.Column(2).PickList; }
  // Kod + "_" + Jev, or Jev alone in no-catalogue mode.
  std::string TableName() const;
  // The template of the current phenomenon: AliasDir + Adresar + "/" + Jev + ".dbf".
  std::string TemplatePath() const;
  // The map database: DataDir + MapMdbName.
  std::string MapDatabase() const { return DataDir + MapMdbName; }

  // ---- form and roles (JevMain.cc) ----
  void FormCreate();
  void FormDestroy();
  void FormShow(TComponent& sender);
  // Prepares the dialog for a role: false (after "Nová mapa s jevy
  // nepracuje") for a map that was never saved; the dialog is not shown then.
  bool Init(IQMapView* view, const std::string& caption, bool showPanel);
  // The controls of a role as its command sets them (after Init): captions,
  // visible buttons, grid editing.
  void PrepareRole(TJevyRole role);
  // "Vrstva" or "Layer": the catalogue's layer-number column.
  std::string GetVrstvaName();
  void DirButtonClick(TComponent& sender);
  void DirChange(TComponent& sender);
  void NameDbfChange(TComponent& sender);
  void BtnClick(TComponent& sender);
  void BtnAllClick(TComponent& sender);
  void BtnDeleteAllClick(TComponent& sender);
  // Points a dataset at a dBase file ("dBase;" + its directory, "select *
  // from [<title>]") and remembers the path in LastShortPath; not opened.
  void SetDbfTable(db::TDataSet& dataset, const std::string& path);

  // ---- phenomenon tables (JevTables.cc) ----
  bool OpenJevTable(bool Create);
  void CreateJevTableInMdb();
  bool SaveGridRow(bool Append, int ObjId);
  bool SetSystemFields(Obj* obj, bool KeepIds, bool Guarded);

  // ---- choice and attribute grid (JevChoice.cc) ----
  void DbfClick(TComponent& sender);
  bool FindJevByLayer(int Layer);
  // Numbers the templates below Root when there is no catalogue: by name
  // (Target 0, Name given: sets Target) or by number (Target > 0, Name
  // empty: sets Name and RelDir). Counter starts at 0.
  void WalkTemplates(const std::string& Dir, const std::string& Root, std::string& Name,
                     int& Counter, int& Target, std::string& RelDir);
  void LoadTemplate(const std::string& Path);
  bool LoadObjectRow();
  void GPicklistDropdown(TComponent& sender, int col, int row);
  void GSetEditText(TComponent& sender, int col, int row, const std::string& value);
  void GClick(TComponent& sender);
  void DatumChange(TComponent& sender);
  void DatumExit(TComponent& sender);
  void AllItemShowClick(TComponent& sender);

  // ---- the phenomenon's layer (JevLayer.cc) ----
  // Descriptor empty: the current phenomenon; else "Kod;Jev;Adresar;Tema;
  // Popis;Vrstva" of a catalogue row, which becomes current. Layer gets the
  // map's layer of number Vrstva, or null.
  void GetJevLayer(std::string_view Descriptor, ComPtr<ILayer>& Layer);

  // ---- export (JevExport.cc) ----
  void ExportJev(bool ShowCount, SelectedObjects* Objects, const std::string& TargetDir);
  bool PrepareExport(const std::string& TargetDir);
  bool ExportObject(Obj* obj);
  void FinishShapefiles();
  void ExportAllJevs(SelectedObjects* Objects);

  // ---- import (JevImport.cc) ----
  void ImportShapefile(bool ShowCount, const std::string& FileName);
  // Assignment receives "T=S" (target field = source field) per assigned row.
  bool AssignFields(db::TDataSet& Source, db::TDataSet& Target,
                    std::vector<std::string>& Assignment);
  int ImportAllShapefiles(const std::string& Dir, const std::string& SubName);
  bool FindJevByFile(const std::string& JevName, const std::string& ThemeDir);

  // ---- manager (JevManager.cc) ----
  // An empty name deletes every phenomenon table.
  void DeleteJevTables(const std::string& Name);
  void CopyJevTable(const std::string& From, const std::string& To);
  void SyncJevTable(const std::string& Name);
  void BtnCopyClick(TComponent& sender);

 private:
  void BuildForm();
  void SetGridColumnWidths();
  void FillGridFromRow();
  // Runs a structural statement on its own command while TableJev is
  // closed and without a connection string; reopens TableJev afterwards.
  void AlterJevTable(const std::vector<std::string>& statements);
  void EndRun(bool startedByAll);
};

}  // namespace paz
