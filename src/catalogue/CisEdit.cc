/*
 * Implements the catalogue editor form: BuildForm and FormCreate lay out the controls and wire
 * each event to a handler. Entering a code goes through EditKodChange, which offers to save
 * pending edits and then has LoadCode fill the three header edits and the grid from TableCis.
 * Saving runs Validate and then SaveRows, which updates, appends or deletes one record per grid
 * row. SaveBtn's enabled state is the one "modified" flag that the handlers share. Every dataset
 * use is wrapped in TCloseOnExit so TableCis is closed again even when an exception leaves early.
 */
#include "catalogue/CisEdit.h"

#include <string>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "catalogue/JevCis.h"
#include "catalogue/JevDlg.h"
#include "catalogue/JevHodno.h"
#include "host/Com.h"
#include "host/Creators.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

constexpr int kClientWidth = 505;
constexpr int kClientHeight = 377;
constexpr const char* kUnsavedQuestion = "Změny nebyly uloženy. Chcete je uložit?";

// Closes the catalogue dataset when an operation ends, also by an exception.
class TCloseOnExit {
 public:
  // Holds only a reference, so the dataset must outlive the guard; copying is disabled so no
  // second guard closes the dataset twice.
  explicit TCloseOnExit(db::TDataSet& dataset) : dataset_(dataset) {}
  ~TCloseOnExit() {
    try {
      dataset_.Close();
    } catch (...) {
      // Closing a dataset that failed half-way must not hide its error.
    }
  }
  TCloseOnExit(const TCloseOnExit&) = delete;
  TCloseOnExit& operator=(const TCloseOnExit&) = delete;

 private:
  db::TDataSet& dataset_;
};

}  // namespace

// BuildForm must run first: FormCreate writes header cells into the grid that BuildForm sizes.
TForm1::TForm1(TComponent* owner) : TForm(owner, "Form1") {
  BuildForm();
  FormCreate();
}

TForm1::~TForm1() { DoDestroy(); }

void TForm1::BuildForm() {
  SetCaption("Úprava číselníku sledovaných jevů");
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Position = TPosition::poScreenCenter;
  BorderStyle = TBorderStyle::bsDialog;

  LabelKod.SetCaption("Číslo jevu (kód):");
  LabelKod.Font.Bold = true;
  EditKod.ButtonVisible = true;
  // Codes have at most four characters.
  EditKod.MaxLength = 4;
  LabelTema.SetCaption("&Téma:");
  LabelAdresar.SetCaption("&Adresář (složka):");
  EditAdresar.ButtonVisible = true;
  LabelPodtema.SetCaption("&Sledovaný údaj (jev):");

  Grid.SetColCount(4);
  Grid.SetRowCount(2);
  Grid.FixedCols = 1;
  Grid.FixedRows = 1;
  Grid.Options |= goEditing;
  Grid.SetColWidth(0, 16);
  Grid.SetColWidth(kColJev, 93);
  Grid.SetColWidth(kColPopis, 307);
  Grid.SetColWidth(kColLayer, 48);
  Grid.DefaultRowHeight = 20;

  CheckBoxHodnoty.SetCaption("Upravovat číselník hodnot");
  InsertBtn.SetCaption("Přidat řádek");
  SaveBtn.SetCaption("Uložit");
  SaveBtn.SetEnabled(false);
  DeleteBtn.SetCaption("Smazat označené");
  CreateCisBtn.SetCaption("Generovat legendu");
  // Hidden until Setup finds an active map window in the host.
  CreateCisBtn.Hide();
  CloseBtn.SetCaption("Zavřít");
  CloseBtn.ModalResult = mrCancel;
  FolderD.Title = "Výběr adresáře";

  EditKod.OnButtonClick = [this](TComponent& s) { EditKodButtonClick(s); };
  EditKod.OnChange = [this](TComponent& s) { EditKodChange(s); };
  EditTema.OnChange = [this](TComponent& s) { EditChange(s); };
  EditAdresar.OnButtonClick = [this](TComponent& s) { EditAdresarButtonClick(s); };
  EditAdresar.OnChange = [this](TComponent& s) { EditChange(s); };
  EditPodtema.OnChange = [this](TComponent& s) { EditChange(s); };
  Grid.OnElippsisclicked = [this](TComponent& s, int c, int r) { GridElippsisclicked(s, c, r); };
  Grid.OnEditChange = [this](TComponent& s, int c, int r) { GridEditChange(s, c, r); };
  Grid.OnSelectChange = [this](TComponent& s) { GridSelectChange(s); };
  InsertBtn.OnClick = [this](TComponent& s) { InsertBtnClick(s); };
  SaveBtn.OnClick = [this](TComponent& s) { SaveBtnClick(s); };
  // The delete button shares SaveBtnClick, which tells the two apart by the sender's address.
  DeleteBtn.OnClick = [this](TComponent& s) { SaveBtnClick(s); };
  CreateCisBtn.OnClick = [this](TComponent& s) { CreateCis(s); };
  OnCloseQuery = [this](TComponent& s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnDestroy = [this](TComponent&) { FormDestroy(); };
}

void TForm1::FormCreate() {
  ScaleGridToFont(Grid);
  Grid.SetCells(kColJev, 0, "Název tabulky");
  Grid.SetCells(kColPopis, 0, "Popis jevu");
  Grid.SetCells(kColLayer, 0, "Vrstva");
  Grid.Column(kColJev).ButtonStyle = TColumnButtonStyle::cbsEllipsis;
  Grid.Column(kColLayer).ButtonStyle = TColumnButtonStyle::cbsEllipsis;
}

// Clearing the connection string releases the database connection held by TableCis.
void TForm1::FormDestroy() { TableCis.SetConnectionString(""); }

void TForm1::Setup(const std::string& layerColumn, const std::string& connectionString,
                   IApp* app, const std::string& aliasDirectory) {
  layerColumn_ = layerColumn;
  EditTema.SetText("");
  EditAdresar.SetText("");
  EditPodtema.SetText("");
  Grid.ClearMarks();
  Grid.SetRowCount(2);
  Grid.ClearRow(1);
  SaveBtn.SetEnabled(false);
  // An empty argument keeps the stored value, which lets LoadCode call Setup just to clear the
  // edits and the grid.
  if (!connectionString.empty()) TableCis.SetConnectionString(connectionString);
  if (!aliasDirectory.empty()) aliasDir_ = AddBackslash(aliasDirectory);
  if (app) app_ = app;
  CreateCisBtn.SetVisible(static_cast<bool>(ActiveMapWindow()));
}

ComPtr<IMapWindow> TForm1::ActiveMapWindow() const {
  ComPtr<IMapWindow> window;
  // With no application set, the result stays null.
  if (app_) HostCheck(app_->GetActiveMapWindow(window.out()), "IApp.GetActiveMapWindow");
  return window;
}

void TForm1::LoadCode() {
  Setup(layerColumn_, "", nullptr, "");
  try {
    TCloseOnExit closer(TableCis);
    std::string sql = SqlCodeRows(layerColumn_, EditKod.Text());
    // filter_ is set by EditKodButtonClick and restricts the rows to one theme directory.
    if (!filter_.empty()) sql += SqlAndAdresar(filter_);
    TableCis.SetCommandText(sql);
    TableCis.Open();
    // The header edits take their values from the first record only; the loop below puts every
    // record, the first included, into its own grid row from row 1 on.
    if (!TableCis.Eof()) {
      EditTema.SetText(TableCis.Fields(0).AsString());
      EditAdresar.SetText(TableCis.Fields(1).AsString());
      EditPodtema.SetText(TableCis.Fields(2).AsString());
    }
    for (int r = 1; !TableCis.Eof(); TableCis.Next(), ++r) {
      Grid.SetRowCount(r + 1);
      Grid.ClearRow(r);
      Grid.SetCells(kColJev, r, Trim(TableCis.Fields(3).AsString()));
      Grid.SetCells(kColPopis, r, TableCis.Fields(4).AsString());
      Grid.SetCells(kColLayer, r, TableCis.Fields(5).AsString());
    }
  } catch (...) {
    SaveBtn.SetEnabled(false);
    throw;
  }
  // Filling the edits fires EditChange, which enables SaveBtn; disabling it here marks the freshly
  // loaded code as unmodified.
  SaveBtn.SetEnabled(false);
}

bool TForm1::SaveOrDropChanges() {
  // Answering "No" drops the edits, since the following LoadCode overwrites them. Answering "Yes"
  // saves under code_, which still holds the previous code at this point.
  if (!SaveBtn.Enabled()) return true;
  if (!AskYesNo(kUnsavedQuestion)) return true;
  if (!Validate(false)) return false;
  SaveRows(false, code_);
  return true;
}

void TForm1::EditKodChange(TComponent&) {
  // Restoring the old text below disables the edit, so the OnChange that SetText fires returns
  // here without reloading.
  if (!EditKod.Enabled()) return;
  if (!SaveOrDropChanges()) {
    EditKod.SetEnabled(false);
    EditKod.SetText(code_);
    EditKod.SetEnabled(true);
    return;
  }
  // code_ is updated only after the save, so that pending edits go under the previous code.
  code_ = EditKod.Text();
  LoadCode();
}

void TForm1::EditKodButtonClick(TComponent&) {
  TJevDialog picker;
  std::string picked;
  {
    TCloseOnExit closer(TableCis);
    picker.Fill(TableCis, "", "");
    // Closed before the modal dialog so the table is not held open while the user chooses; the
    // guard closes it again after the lookup below.
    TableCis.Close();
    if (picker.ShowModal() != mrOk) return;
    picked = picker.PickedKod();
    if (picker.LetterCode()) {
      filter_.clear();
    } else {
      TableCis.SetCommandText(SqlAdresarOf(picked, picker.PickedJev()));
      TableCis.Open();
      // With no matching row the filter becomes "-" rather than empty, so it still counts as set.
      filter_ = TableCis.Eof() ? std::string("-") : TableCis.Fields(0).AsString();
    }
  }
  // When the code text already equals the pick, the handler is called directly so the code reloads
  // under the new filter; otherwise setting the text reaches it through OnChange.
  if (!filter_.empty() && EditKod.Text() == picked)
    EditKodChange(EditKod);
  else
    EditKod.SetText(picked);
}

void TForm1::EditAdresarButtonClick(TComponent&) {
  FolderD.Directory = aliasDir_;
  if (!FolderD.Execute()) return;
  // The theme directory is kept relative to the alias directory; a folder
  // elsewhere would be stored as a meaningless tail of its path.
  // Compared with one delimiter: a system's own paths may use another.
  auto uniform = [](std::string path) {
    for (char& c : path)
      if (IsPathDelim(c)) c = kPathDelim;
    return AddBackslash(path);
  };
  // Example: with alias directory "/data/alias" and chosen "/data/alias/Voda/Reky", both gain a
  // trailing "/", the prefix matches without regard to case, and "Voda/Reky" is stored. Choosing
  // the alias directory itself stores "".
  const std::string root = uniform(aliasDir_);
  const std::string chosen = uniform(FolderD.Directory);
  if (chosen.size() < root.size() || !AnsiSameText(chosen.substr(0, root.size()), root)) {
    ShowError(Format("Adresář tématu musí ležet v adresáři %s", aliasDir_.c_str()));
    return;
  }
  EditAdresar.SetText(DelBackslash(chosen.substr(root.size())));
}

void TForm1::EditChange(TComponent&) {
  // Edits to the header count as changes only once a code is entered.
  if (!EditKod.Text().empty()) SaveBtn.SetEnabled(true);
}

void TForm1::GridEditChange(TComponent&, int, int) { SaveBtn.SetEnabled(true); }

void TForm1::InsertBtnClick(TComponent&) {
  Grid.SetRowCount(Grid.RowCount() + 1);
  Grid.ClearRow(Grid.RowCount() - 1);
}

void TForm1::GridSelectChange(TComponent&) {
  // With nothing marked, the delete button saves the grid under a new code; SaveBtnClick takes
  // that branch.
  DeleteBtn.SetCaption(Grid.MarkedCount() == 0 ? "Uložit jako..." : "Smazat označené");
}

bool TForm1::Validate(bool deleteMode) {
  for (TEdit* edit : {&EditTema, &EditAdresar, &EditPodtema}) {
    // Trimmed in place, so the stored values carry no surrounding blanks.
    edit->SetText(Trim(edit->Text()));
    if (edit->Text().empty()) {
      ShowError("Prázdná položka.");
      if (edit->CanFocus()) edit->SetFocus();
      return false;
    }
  }
  std::string dir = aliasDir_ + EditAdresar.Text();
  // A missing directory or table file is only reported; it does not fail validation.
  if (!DirectoryExists(dir)) ShowInfo(Format("%s\r\nCesta nebyla nalezena.", dir.c_str()));
  dir = AddBackslash(dir);
  bool ok = true;
  // The loop stops at the first invalid row, and rows with no table name are skipped.
  for (int r = 1; r <= DataRows() && ok; ++r) {
    if (deleteMode && Grid.IsMarked(r)) continue;
    if (Grid.Cells(kColJev, r).empty()) continue;
    ok = ValidateRow(r);
    const std::string path = dir + Grid.Cells(kColJev, r) + ".dbf";
    if (!FileExists(path)) ShowInfo(Format("%s\r\nSoubor nebyl nalezen.", path.c_str()));
  }
  return ok;
}

bool TForm1::ValidateRow(int row) {
  Grid.SetCells(kColPopis, row, Trim(Grid.Cells(kColPopis, row)));
  // An empty description fails without a message of its own.
  if (Grid.Cells(kColPopis, row).empty()) return false;
  // Text that is not a number becomes -1 and so falls outside 0..9999.
  const int layer = StrToIntDef(Trim(Grid.Cells(kColLayer, row)), -1);
  if (layer >= 0 && layer <= 9999) return true;
  ShowError("Chybné číslo vrstvy. Číslo musí být v rozsahu [0..9999].");
  return false;
}

void TForm1::SaveRows(bool deleteMarked, const std::string& code) {
  {
    TCloseOnExit closer(TableCis);
    // Every data row is written; in delete mode the marked ones are deleted instead, and a layer
    // that cannot be read is stored as 0.
    for (int r = 1; r <= DataRows(); ++r)
      SaveRow(deleteMarked && Grid.IsMarked(r), Trim(Grid.Cells(kColJev, r)),
              Grid.Cells(kColPopis, r), StrToIntDef(Trim(Grid.Cells(kColLayer, r)), 0), code);
  }
  SaveBtn.SetEnabled(false);
}

void TForm1::SaveRow(bool doDelete, const std::string& jev, const std::string& popis, int layer,
                     const std::string& code) {
  TableCis.SetCommandText(SqlCodeJevRow(layerColumn_, code, jev));
  TableCis.Open();
  // A row with no table name deletes whatever the query selected instead of writing a nameless
  // record.
  if (doDelete || jev.empty()) {
    while (!TableCis.Eof()) TableCis.Delete();
  } else {
    // A new record gets the code in field 6; an existing one keeps its code. Fields 0–2 take the
    // header edits, so header changes reach every saved row of the code.
    if (TableCis.IsEmpty()) {
      TableCis.Append();
      TableCis.Fields(6).SetAsString(code);
    } else {
      TableCis.Edit();
    }
    TableCis.Fields(0).SetAsString(EditTema.Text());
    TableCis.Fields(1).SetAsString(EditAdresar.Text());
    TableCis.Fields(2).SetAsString(EditPodtema.Text());
    TableCis.Fields(3).SetAsString(jev);
    TableCis.Fields(4).SetAsString(popis);
    TableCis.Fields(5).SetAsInteger(layer);
    TableCis.Post();
  }
  TableCis.Close();
}

void TForm1::SaveBtnClick(TComponent& sender) {
  // The sender decides the mode: DeleteBtn deletes marked rows, or saves under a new code when
  // nothing is marked.
  const bool deleteMode = &sender == &DeleteBtn;
  if (!Validate(deleteMode)) return;
  if (!deleteMode || Grid.MarkedCount() > 0) {
    SaveRows(deleteMode, code_);
    LoadCode();
    return;
  }
  TJevDialog picker;
  picker.EnterCodeMode();
  if (picker.ShowModal() != mrOk) return;
  const std::string newCode = Trim(picker.Edit1.Text());
  if (newCode.empty()) return;
  // Rows already under the new code would be overwritten by the grid's rows
  // of the same table name: only on the user's word.
  bool exists = false;
  {
    TCloseOnExit closer(TableCis);
    TableCis.SetCommandText(SqlCodeRows(layerColumn_, newCode));
    TableCis.Open();
    exists = !TableCis.Eof();
  }
  if (exists &&
      !AskYesNo(Format("Kód %s už v číselníku je. Přepsat jeho jevy stejných názvů?",
                       newCode.c_str())))
    return;
  SaveRows(false, newCode);
  // SaveRows has disabled SaveBtn, so the OnChange from this SetText finds nothing unsaved and
  // loads the new code.
  EditKod.SetText(newCode);
}

void TForm1::GridElippsisclicked(TComponent&, int col, int row) {
  if (col == kColJev) DbfClick(row);
  if (col == kColLayer) LayClick(row);
}

void TForm1::DbfClick(int row) {
  const std::string dirText = EditAdresar.Text();
  const std::string jev = Trim(Grid.Cells(kColJev, row));
  // The table file is the row's table name with ".dbf" under the alias directory plus the theme
  // directory.
  const std::string path = AddBackslash(aliasDir_ + dirText) + jev + ".dbf";
  const bool exists = FileExists(path);
  // With the value list checkbox set and the table present, the value editor opens; otherwise the
  // structure editor opens, as a new table when the file is missing.
  if (exists && CheckBoxHodnoty.Checked()) {
    TForm2 editor;
    editor.Execute(TableCis, ValueListKey(EditKod.Text(), dirText), "dBase;" + aliasDir_ + dirText,
                   jev);
    return;
  }
  if (!EditStructure) throw EPazError("Editor struktury tabulek není k dispozici");
  EditStructure(jev + ";dBase;" + aliasDir_ + dirText, !exists);
}

void TForm1::LayClick(int row) {
  const ComPtr<IMapWindow> window = ActiveMapWindow();
  if (!window) {
    ShowInfo("Není aktivní mapa.");
    return;
  }
  // A cell that is not a number starts the dialog at layer 0; the dialog may change layer in
  // place.
  int32_t layer = StrToIntDef(Trim(Grid.Cells(kColLayer, row)), 0);
  ComPtr<IQMapView> view;
  HostCheck(window->GetMapView(view.out()), "IMapWindow.GetMapView");
  ComPtr<IMap> map;
  // Without a view, map stays null and the dialog gets null for both.
  if (view) HostCheck(view->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  ComPtr<ILegendDialog> dialog = CoLegendDialog();
  HostHandle parent{};
  HostCheck(app_->GetMainWindow(&parent), "IApp.GetMainWindow");
  HostCheck(dialog->SetParentWindow(parent), "ILegendDialog.SetParentWindow");
  WordBool chosen = 0;
  HostCheck(dialog->Execute(0, view.get(), map.get(), &layer, &chosen), "ILegendDialog.Execute");
  if (chosen) {
    Grid.SetCells(kColLayer, row, std::to_string(layer));
    SaveBtn.SetEnabled(true);
  }
}

void TForm1::CreateCis(TComponent&) {
  const ComPtr<IMapWindow> window = ActiveMapWindow();
  if (!window) {
    ShowInfo("Není aktivní mapa.");
    return;
  }
  ComPtr<IQMapView> view;
  HostCheck(window->GetMapView(view.out()), "IMapWindow.GetMapView");
  ComPtr<IMap> map;
  if (view) HostCheck(view->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EHostError("Mapový pohled nemá aktivní mapu");
  if (!MakeLegendDefiner) throw EPazError("Definice vrstev jevů není k dispozici");

  // Its destructor tells the map's legend that it changed. Declared before the guard and the
  // definer, it is destroyed after them, so the notice comes once the dataset is closed, on error
  // too.
  struct TLegendChanged {
    IMap* map;
    ~TLegendChanged() {
      try {
        ComPtr<ILegend> legend;
        if (map->GetLegend(legend.out()) == kOk && legend) legend->Changed(ToWordBool(true));
      } catch (...) {
        // The legend is told on the way out; its failure must not mask the first.
      }
    }
  } changed{map.get()};
  TCloseOnExit closer(TableCis);
  std::unique_ptr<TLegendDefiner> definer = MakeLegendDefiner(view.get());
  TableCis.SetCommandText(SqlLegendRows(layerColumn_));
  TableCis.Open();
  for (; !TableCis.Eof(); TableCis.Next()) {
    std::string descriptor;
    // Fields 0–5 of each row are joined with ";" into the descriptor that DefineLayer receives.
    for (int i = 0; i < 6; ++i) {
      if (i) descriptor += ';';
      descriptor += TableCis.Fields(i).AsString();
    }
    definer->DefineLayer(descriptor);
  }
}

void TForm1::FormCloseQuery(TComponent&, bool& canClose) {
  // Closing must not lose edits silently: the same question as leaving a code.
  canClose = SaveOrDropChanges();
}

}  // namespace paz
