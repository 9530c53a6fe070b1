// Choosing the current phenomenon and the attribute grid of its template.
#include <initializer_list>

#include "catalogue/JevCis.h"
#include "base/Codepage.h"
#include "data/DbUtils.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "host/Creators.h"
#include "phenomena/JevMain.h"
#include "platform/FileNames.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

constexpr int kNameColumnWidth = 70;
constexpr int kValueColumnWidth = 140;
// DbfClick rejects catalogue layer numbers outside 0..kMaxLayer.
constexpr int kMaxLayer = 9999;

// Hidden from the grid unless the user asks for all columns.
bool IsSystemColumn(std::string_view name) {
  for (std::string_view s : {"ID", "JEV_ID", "VYHL_ID", "ENTITA_ID", "META_ID", "PASPORT_ID",
                             "SHAPE_LENG", "SHAPE_AREA"})
    if (AnsiSameText(name, s)) return true;
  return false;
}

// Steps n code points with NextCodePoint and cuts at the byte position reached, not at n bytes. A
// shorter text is returned whole.
std::string FirstChars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < text.size(); ++i) NextCodePoint(text, pos);
  return std::string(text.substr(0, pos));
}

// With no delimiter, find_first_of gives npos and the whole text is returned.
std::string BeforeFirstDelim(std::string_view path) {
  return std::string(path.substr(0, path.find_first_of(kPathDelims)));
}

// The text of a directory below root: without its trailing delimiter and
// without root's length of leading characters.
std::string RelativeTo(const std::string& dir, const std::string& root) {
  // Only lengths are compared. With root "/a/" and dir "/a/b/c/", d is "/a/b/c" and the result is
  // "b/c". When d is not longer than root, the result is empty.
  const std::string d = DelBackslash(dir);
  return d.size() > root.size() ? d.substr(root.size()) : std::string();
}

bool IsDateType(db::TAdoType t) {
  return t == db::TAdoType::Date || t == db::TAdoType::DBDate;
}

// Closes a catalogue dataset also when reading it fails.
class TCloseAfter {
 public:
  explicit TCloseAfter(db::TDataSet& ds) : ds_(ds) {}
  ~TCloseAfter() { ds_.Close(); }
  TCloseAfter(const TCloseAfter&) = delete;
  TCloseAfter& operator=(const TCloseAfter&) = delete;

 private:
  db::TDataSet& ds_;
};

// The wait cursor for the length of a scope.
class TBusy {
 public:
  TBusy() { SetBusyCursor(true); }
  ~TBusy() { SetBusyCursor(false); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

}  // namespace

void TJevyDlg::DbfClick(TComponent&) {
  // Without a catalogue the user picks a .dbf directly. Vrstva is zeroed so that WalkTemplates
  // searches by the file's title and stores that file's counter position in Vrstva as the layer
  // number.
  if (NoCatalogue) {
    ComPtr<IHostFileDialog> dialog = CoOpenFileDialog();
    HostHandle parent = 0;
    if (App) HostCheck(App->GetMainWindow(&parent), "IApp.GetMainWindow");
    HostCheck(dialog->SetParentWindow(parent), "IHostFileDialog.SetParentWindow");
    HostCheck(dialog->SetTitle(u"Výběr databáze"), "IHostFileDialog.SetTitle");
    HostCheck(dialog->SetFilter(u"Tabulky (*.dbf)|*.dbf"), "IHostFileDialog.SetFilter");
    HostCheck(dialog->SetInitialDir(BstrHolder::FromUtf8(AliasDir + Adresar).get()),
              "IHostFileDialog.SetInitialDir");
    WordBool confirmed = 0;
    HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
    // A cancelled dialog leaves every field as it was.
    if (!confirmed) return;
    BstrHolder file;
    HostCheck(dialog->GetFileName(file.out()), "IHostFileDialog.GetFileName");
    const std::string path = file.Utf8();
    NameDbf.SetText("");
    Vrstva = 0;
    Jev = FileTitle(path);
    std::string relDir;
    int counter = 0;
    WalkTemplates(AliasDir, AliasDir, Jev, counter, Vrstva, relDir);
    EditJev.SetText(path);
    NameDbf.SetText(path);
    return;
  }

  // With a catalogue the picker supplies theme, table name and code. The catalogue row then
  // supplies the code, the layer number and the directory.
  if (Picker.ShowModal() != mrOk) return;
  NameDbf.SetText("");
  Kod.clear();
  Vrstva = 0;
  const std::string layerColumn = GetVrstvaName();
  const std::string tema = Picker.PickedTema();
  const std::string jev = Picker.PickedJev();
  const std::string kod = Picker.PickedKod();
  // The code is shown when it is set, and the table name otherwise.
  EditJev.SetText(tema + " (" + (kod.empty() ? jev : kod) + ") ");
  if (jev.empty()) {
    ShowError(Format("Jev %s nemá v číselníku vyplněný název tabulky (Jev)", kod.c_str()));
    return;
  }
  TableCis.SetCommandText(SqlPickedJev(tema, jev, kod));
  std::string adresar;
  {
    // The dataset closes on leaving this block, also on Eof or when a field read throws. On Eof
    // NameDbf stays empty.
    TCloseAfter closer(TableCis);
    TableCis.Open();
    if (TableCis.Eof()) return;
    Kod = TableCis.FieldByName("Kod").AsString();
    Vrstva = static_cast<int>(TableCis.FieldByName(layerColumn).AsInteger());
    adresar = TableCis.FieldByName("Adresar").AsString();
  }
  // A layer out of range is reported and reset to 0, and NameDbf is left empty.
  if (Vrstva < 0 || Vrstva > kMaxLayer) {
    ShowError(Format("Jev %s (%s) má v číselníku neplatné číslo vrstvy %d", Kod.c_str(),
                     jev.c_str(), Vrstva));
    Vrstva = 0;
    return;
  }
  // Layer 0 in the catalogue makes the layer be derived from the table's position among the
  // templates, the same way as without a catalogue.
  if (Vrstva == 0) {
    Jev = jev;
    std::string name = jev, relDir;
    int counter = 0;
    WalkTemplates(AliasDir, AliasDir, name, counter, Vrstva, relDir);
  }
  NameDbf.SetText(AliasDir + adresar + std::string(1, kPathDelim) + jev + ".dbf");
}

bool TJevyDlg::FindJevByLayer(int Layer) {
  Vrstva = Layer;
  // Without a catalogue the layer number is a counter position in the template tree. WalkTemplates
  // with a nonzero target returns the title and relative directory of the file at that position.
  // Kod takes the first five characters of that directory.
  if (NoCatalogue) {
    Jev.clear();
    std::string name, relDir;
    int counter = 0, target = Layer;
    // A Layer of 0 or below skips the walk, so the name stays empty and the result is false.
    if (Layer > 0) WalkTemplates(AliasDir, AliasDir, name, counter, target, relDir);
    Jev = name;
    Adresar = relDir;
    Kod = FirstChars(Adresar, 5);
    // A number no template has finds nothing.
    return Layer > 0 && !Jev.empty();
  }
  TableCis.SetCommandText(SqlJevOfLayer(GetVrstvaName(), Layer));
  TCloseAfter closer(TableCis);
  TableCis.Open();
  // With no row the result is false and Kod, Jev and Adresar keep their earlier values, while
  // Vrstva already holds Layer.
  if (TableCis.Eof()) return false;
  const std::string kod = TableCis.FieldByName("Kod").AsString();
  const std::string jev = TableCis.FieldByName("Jev").AsString();
  if (Trim(jev).empty()) {
    ShowError(Format("Jev %s vrstvy %d nemá v číselníku vyplněný název tabulky (Jev)",
                     kod.c_str(), Layer));
    return false;
  }
  Kod = kod;
  Jev = jev;
  Adresar = TableCis.FieldByName("Adresar").AsString();
  return true;
}

void TJevyDlg::WalkTemplates(const std::string& Dir, const std::string& Root, std::string& Name,
                             int& Counter, int& Target, std::string& RelDir) {
  // This stops both loops and every level of recursion once a target number and a name are both
  // known. In name mode that happens when Target is set; in number mode, when Name is set.
  auto found = [&] { return Target != 0 && !Name.empty(); };
  for (const std::string& entry : ListDirectory(Dir, "*.*", TListKind::All)) {
    if (found()) break;
    // Entries without a dot are taken as directories. All subdirectories are numbered before the
    // files of the directory itself.
    if (entry.find('.') != std::string::npos) continue;
    const int n = StrToIntDef(entry.substr(0, 2), 0);
    // A directory whose first two characters parse to n > 0 restarts numbering, so its first .dbf
    // gets n*100. For "03x", Counter becomes 299 and the first file gets 300.
    if (entry.size() >= 2 && n > 0) Counter = n * 100 - 1;
    WalkTemplates(Dir + entry + std::string(1, kPathDelim), Root, Name, Counter, Target, RelDir);
  }
  for (const std::string& file : ListDirectory(Dir, "*.dbf", TListKind::Files)) {
    if (found()) break;
    ++Counter;
    const std::string title = FileTitle(file);
    // In name mode (Target 0) the matching title sets Target to its counter. In number mode the
    // file at Target sets Name and RelDir.
    if (Target == 0) {
      if (Name == title) Target = Counter;
    } else if (Target == Counter) {
      Name = title;
      RelDir = RelativeTo(Dir, Root);
    }
  }
}

void TJevyDlg::LoadTemplate(const std::string& Path) {
  TBusy busy;
  CisVyhlId.clear();
  CisJevId = 0;
  G.Hide();
  LabelTyp.SetCaption("");
  TableDbf.Close();
  Datum.Hide();
  // Everything shown is cleared before this check, so an empty or missing path leaves the dialog
  // blank.
  if (Path.empty() || !FileExists(Path)) return;

  SetDbfTable(TableDbf, Path);
  Jev = FileTitle(Path);
  const std::string dir = ExtractFilePath(Path);
  Adresar = RelativeTo(dir, AliasDir);
  // Without a catalogue, Popis is the template's directory name, Tema is the first component of
  // Adresar, and Kod is the first five characters of Adresar.
  if (NoCatalogue) {
    Popis = ExtractFileName(DelBackslash(dir));
    Tema = BeforeFirstDelim(Adresar);
    Kod = FirstChars(Adresar, 5);
    EditJev.SetText(Tema + " - " + Jev);
  } else {
    Popis = Jev;
    EditJev.SetText(Adresar + std::string(1, kPathDelim) + Jev);
  }

  try {
    TableDbf.Open();
  } catch (const EPazError& e) {
    // The connection string is cleared so that a failed template is not kept as the open source.
    // The grid stays hidden.
    TableDbf.SetConnectionString("");
    ShowError(Format("Šablonu %s nelze otevřít:\r\n%s", Path.c_str(), e.what()));
    return;
  }

  // One row per template field, the system columns only on request.
  std::vector<std::string> names;
  for (int i = 0; i < TableDbf.FieldCount(); ++i) {
    const std::string& name = TableDbf.Fields(i).FieldName();
    if (AllItemShow.Checked() || !IsSystemColumn(name)) names.push_back(name);
  }
  G.SetRowCount(static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    const std::string& name = names[static_cast<size_t>(r)];
    // Column 0 keeps the field name as the key for FillGridFromRow and the pick list. Column 1
    // shows a caption, which defaults to the name and is replaced by a non-empty catalogue
    // caption.
    G.SetCells(0, r, name);
    G.SetCells(1, r, name);
    G.SetCells(2, r, "");
    if (TableCis.ConnectionString().empty()) continue;
    TableCis.SetCommandText(SqlAttributeCaption(Jev, name, LetterCode, Kod));
    // The closer is rebuilt each row, so the dataset closes before the next row's query.
    TCloseAfter closer(TableCis);
    TableCis.Open();
    if (!TableCis.Eof() && !TableCis.Fields(0).AsString().empty())
      G.SetCells(1, r, TableCis.Fields(0).AsString());
  }
  G.SetVisible(!names.empty());

  Typ = GeometryLetter(Jev);
  // Any letter other than L or A is labelled as a point.
  LabelTyp.SetCaption(Typ == 'L' ? "Linie" : Typ == 'A' ? "Plocha" : "Bod");

  if (!NoCatalogue && !TableCis.ConnectionString().empty()) {
    TableCis.SetCommandText(SqlJevDetails(Kod, Jev));
    TCloseAfter closer(TableCis);
    TableCis.Open();
    if (TableCis.Eof()) {
      // With no catalogue row, Tema falls back to the first component of Adresar, as in the
      // no-catalogue branch.
      Tema = BeforeFirstDelim(Adresar);
    } else {
      Tema = TableCis.FieldByName("Tema").AsString();
      Popis = TableCis.FieldByName("Popis").AsString();
      EditJev.SetText(Format("%s (%s) - %s", Tema.c_str(), Kod.c_str(),
                             TableCis.FieldByName("Podtema").AsString().c_str()));
      if (db::TField* f = TableCis.FindField("JEV_ID")) CisJevId = static_cast<int>(f->AsInteger());
      if (db::TField* f = TableCis.FindField("ID_VYHL")) CisVyhlId = LeadingDigits(f->AsString());
    }
  }
  LabelTyp.SetCaption(LabelTyp.Caption() + "\r\n" + Popis);

  // When loading the object's row fails, the OK button is disabled and the template is closed.
  if (ObjectId > 0 && !LoadObjectRow()) {
    Btn.SetEnabled(false);
    TableDbf.Close();
  }
}

void TJevyDlg::FillGridFromRow() {
  for (int r = 0; r < G.RowCount(); ++r) {
    const db::TField* f = TableJev.FindField(G.Cells(0, r));
    // A grid name missing from TableJev shows an empty value.
    G.SetCells(2, r, f ? f->AsString() : std::string());
  }
}

bool TJevyDlg::LoadObjectRow() {
  ComPtr<Obj> object;
  if (View) HostCheck(View->GetActualObject(object.out()), "IQMapView.GetActualObject");
  if (!object) return false;
  BstrHolder kind;
  HostCheck(object->GetKind(kind.out()), "Obj.GetKind");
  const std::string letter = kind.Utf8();
  // The object's kind must be exactly the one letter in Typ.
  if (letter.size() != 1 || letter[0] != Typ) {
    ShowError("Nesoulad typu jevu a objektu");
    return false;
  }
  const std::string name = TableName();
  // The table is first opened without creating it. Creation needs the user's consent.
  if (!OpenJevTable(false)) {
    if (!AskYesNo(Format("Tabulka %s neexistuje.\r\nChcete ji vytvořit?", name.c_str())) ||
        !OpenJevTable(true))
      return false;
  }
  if (TableJev.Locate("ID", db::TValue(static_cast<int64_t>(ObjectId)))) {
    const bool result = SetSystemFields(object.get(), false, true);
    FillGridFromRow();
    return result;
  }
  // With no row for the object, one is inserted after the user agrees.
  if (!AskYesNo(Format("Pro tento objekt neexistuje jev %s.\r\nChcete jej vložit?", name.c_str())))
    return false;
  SaveGridRow(true, ObjectId);
  SetSystemFields(object.get(), false, false);
  FillGridFromRow();
  return true;
}

void TJevyDlg::GPicklistDropdown(TComponent&, int, int row) {
  if (TableCis.ConnectionString().empty()) return;
  TStrings& list = PickList();
  list.clear();
  const std::string field = G.Cells(0, row);
  TableCis.SetCommandText(SqlPickList(Jev, field, LetterCode, Kod));
  {
    TCloseAfter closer(TableCis);
    TableCis.Open();
    const db::TField* templateField = TableDbf.Active() ? TableDbf.FindField(field) : nullptr;
    // The date editor appears only when the catalogue offers no values and the template field has
    // a date type. It is placed over column 2: its left edge is past columns 0 and 1, and its top
    // is row times the row height.
    if (TableCis.Eof() && templateField && IsDateType(templateField->DataType())) {
      Datum.SetBounds(G.Left() + G.ColWidth(0) + G.ColWidth(1),
                      G.Top() + row * G.DefaultRowHeight, G.ColWidth(2), G.DefaultRowHeight);
      Datum.Show();
      const std::string cell = G.Cells(2, row);
      if (auto date = TDateEdit::ParseDate(cell)) Datum.SetDate(*date);
    } else {
      Datum.Hide();
    }
    // Each entry is "Zkratka;Hodnota"; GSetEditText later keeps only the part before the
    // semicolon.
    for (; !TableCis.Eof(); TableCis.Next())
      list.push_back(TableCis.FieldByName("Zkratka").AsString() + ";" +
                     TableCis.FieldByName("Hodnota").AsString());
  }
  // STAV_ID has a built-in list for when the catalogue gives nothing.
  if (list.empty() && field == "STAV_ID")
    list = {"0;nerozlišeno", "1;stav", "2;návrh", "3;výhled"};
}

void TJevyDlg::GSetEditText(TComponent&, int col, int row, const std::string& value) {
  // Picking "1;stav" stores "1". Without a semicolon, find gives npos and the whole value is
  // trimmed.
  const std::string stored = Trim(value.substr(0, value.find(';')));
  if (stored != value) G.SetCells(col, row, stored);
}

void TJevyDlg::GClick(TComponent&) { Datum.Hide(); }

void TJevyDlg::DatumChange(TComponent&) {
  // Guards against a current row outside the grid, such as an empty grid.
  if (G.RowCount() > 0 && G.Row() >= 0 && G.Row() < G.RowCount())
    G.SetCells(2, G.Row(), Datum.Text());
}

void TJevyDlg::DatumExit(TComponent&) { Datum.Hide(); }

void TJevyDlg::SetGridColumnWidths() {
  const bool all = AllItemShow.Checked();
  G.SetColWidth(0, all ? kNameColumnWidth : 0);
  // With all columns, column 0 is 70 and column 2 is narrowed to 70, so the two still total 140.
  // Otherwise column 0 is hidden at width 0.
  G.SetColWidth(2, all ? kValueColumnWidth - kNameColumnWidth : kValueColumnWidth);
}

void TJevyDlg::AllItemShowClick(TComponent&) {
  SetGridColumnWidths();
  // Reloading rebuilds the rows so that the system columns appear or drop out.
  LoadTemplate(NameDbf.Text());
}

}  // namespace paz
