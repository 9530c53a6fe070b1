/*
 * Provides the value-list editor for one phenomenon. Prepare opens the phenomenon's template table
 * in Dbf, lists its fields as attributes and binds the caller's catalogue dataset to DSCis. Each
 * attribute selection posts any pending row and then reopens that dataset on the attribute's rows
 * of the value table. The AfterInsert hook fills a new row's key columns with the stored key,
 * table name and selected attribute. Only the first row's description can be edited, and a
 * read-only memo stands in for it on the other rows. FormDestroy unhooks and closes the borrowed
 * dataset.
 */
#include "catalogue/JevHodno.h"

#include "catalogue/JevCis.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "base/Format.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

constexpr int kClientWidth = 354;
constexpr int kClientHeight = 319;

// One hint for each navigator button, in the order of the navigator's button indices.
const char* const kNavigatorHints[kNavigateButtons] = {
    "První záznam",   "Předchozí záznam", "Další záznam", "Poslední záznam", "Přidat záznam",
    "Smazat záznam",  "Upravit záznam",   "Uložit",       "Storno",          "Refresh data"};

}  // namespace

std::string FieldTypeWord(db::TAdoType type) {
  // Codes outside the enumeration are the ADO codes of types no engine here
  // reports yet; they are named so a Windows build words them the same.
  switch (static_cast<int>(type)) {
    // The switch runs on the integer value so that codes outside the enumeration can have their
    // own case labels.
    case static_cast<int>(db::TAdoType::Char):
    case static_cast<int>(db::TAdoType::WChar):
    case static_cast<int>(db::TAdoType::VarChar):
    case static_cast<int>(db::TAdoType::VarWChar):
      return "text";
    case static_cast<int>(db::TAdoType::TinyInt):
    case static_cast<int>(db::TAdoType::SmallInt):
    case static_cast<int>(db::TAdoType::Integer):
    case static_cast<int>(db::TAdoType::BigInt):
      return "celé číslo";
    case static_cast<int>(db::TAdoType::UnsignedTinyInt):
    case 18:  // unsigned 16-bit integer
      return "celé číslo (nezáporné)";
    case static_cast<int>(db::TAdoType::Boolean):
      return "ano/ne";
    case static_cast<int>(db::TAdoType::Single):
    case static_cast<int>(db::TAdoType::Double):
      return "desetinné číslo";
    case static_cast<int>(db::TAdoType::Date):
    case static_cast<int>(db::TAdoType::DBDate):
    case 134:  // time
    case 135:  // date and time
      return "datum";
    case static_cast<int>(db::TAdoType::LongVarChar):
    case static_cast<int>(db::TAdoType::LongVarWChar):
      return "memo";
    case static_cast<int>(db::TAdoType::LongVarBinary):
      return "blob";
    default:
      return "";
  }
}

TForm2::TForm2(TComponent* owner) : TForm(owner, "Form2") {
  BorderStyle = TBorderStyle::bsDialog;
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Position = TPosition::poScreenCenter;
  OnDestroy = [this](TComponent& s) { FormDestroy(s); };
  OnCloseQuery = [this](TComponent& s, bool& canClose) { FormCloseQuery(s, canClose); };

  Label1.SetCaption("&Seznam položek tabulky\r\n(atributy jevu):");
  Label1.SetBounds(8, 4, 130, 26);
  LB.SetBounds(8, 32, 130, 240);
  LB.OnClick = [this](TComponent& s) { LBClick(s); };

  Label2.SetCaption("&Typ\r\npopis položky:");
  Label2.SetBounds(146, 4, 80, 26);
  LabelTyp.Font.Bold = true;
  LabelTyp.SetBounds(232, 4, 114, 13);

  Popis.DataField = "Popis";
  Popis.ScrollBars = TScrollStyle::ssVertical;
  Popis.SetBounds(146, 32, 200, 56);
  // Memo1 lies exactly over Popis and stays disabled. It is shown only when Popis is disabled, to
  // display the list's description read-only.
  Memo1.SetBounds(146, 32, 200, 56);
  Memo1.ScrollBars = TScrollStyle::ssVertical;
  Memo1.SetEnabled(false);
  Memo1.Hide();

  DBGrid1.SetBounds(146, 92, 200, 96);
  DBGrid1.SetColumns({{"Zkratka", 56}, {"Hodnota", 56}});

  Label3.SetCaption("&Zkratka:");
  Label3.SetBounds(146, 192, 60, 13);
  Zkratka.DataField = "Zkratka";
  Zkratka.SetBounds(146, 206, 200, 21);
  Label4.SetCaption("&Hodnota:");
  Label4.SetBounds(146, 230, 60, 13);
  Hodnota.DataField = "Hodnota";
  Hodnota.SetBounds(146, 244, 200, 21);

  DBNavigator1.SetBounds(146, 270, 200, 21);
  DBNavigator1.VisibleButtons.fill(true);
  // Edit and Refresh are hidden because the data-aware controls edit rows in place and the list is
  // reloaded on each attribute switch.
  DBNavigator1.VisibleButtons[static_cast<int>(TNavigateBtn::nbEdit)] = false;
  DBNavigator1.VisibleButtons[static_cast<int>(TNavigateBtn::nbRefresh)] = false;
  for (int i = 0; i < kNavigateButtons; ++i) DBNavigator1.Hints[i] = kNavigatorHints[i];
  DBNavigator1.ShowHint = true;

  CheckBox1.SetCaption("Potvrzovat rušení záznamu");
  CheckBox1.SetBounds(8, 296, 180, 17);
  CheckBox1.SetChecked(true);
  CheckBox1.OnClick = [this](TComponent& s) { CheckBox1Click(s); };

  Button1.SetCaption("Zavřít");
  Button1.SetBounds(271, 292, 75, 25);
  Button1.ModalResult = mrOk;

  for (TDataLinkClient* c : {static_cast<TDataLinkClient*>(&Popis),
                             static_cast<TDataLinkClient*>(&DBGrid1),
                             static_cast<TDataLinkClient*>(&Zkratka),
                             static_cast<TDataLinkClient*>(&Hodnota),
                             static_cast<TDataLinkClient*>(&DBNavigator1)})
    c->SetDataSource(&DSCis);
  DSCis.OnDataChange = [this](TComponent& s, db::TField* f) { DSCisDataChange(s, f); };
}

TForm2::~TForm2() {
  // The destroy handler uses the members, which go before ~TForm runs.
  DoDestroy();
}

void TForm2::Execute(db::TDataSet& catalogue, const std::string& key, const std::string& spec,
                     const std::string& jev) {
  Prepare(catalogue, key, spec, jev);
  ShowModal();
}

void TForm2::Prepare(db::TDataSet& catalogue, const std::string& key, const std::string& spec,
                     const std::string& jev) {
  SetCaption(Format("Kód jevu: %s (%s)", key.c_str(), jev.c_str()));
  // The key and table name are stored before the first LBClick, which builds the value-list
  // statement from them.
  key_ = key;
  jev_ = jev;
  DSCis.SetDataSet(&catalogue);
  // The handler stays on the borrowed dataset until FormDestroy removes it.
  catalogue.AfterInsert = [this](db::TDataSet& ds) { AfterInsert(ds); };

  Dbf.Close();
  Dbf.SetConnectionString(ConnectionStringOf(spec));
  Dbf.SetCommandText("select * from " + SqlName(SqlTableName(spec, jev)));
  // Dbf opens before the attribute list is cleared, so when the template cannot be opened the
  // exception leaves the list as it was.
  Dbf.Open();

  LB.ClearItems();
  for (int i = 0; i < Dbf.FieldCount(); ++i) LB.AddItem(Dbf.Fields(i).DisplayName());
  if (LB.Count() > 0) {
    LB.SetItemIndex(0);
    // Selecting the first attribute loads its value list right away, so the dialog never opens
    // with an unbound grid.
    LBClick(LB);
  }
}

std::string TForm2::Attribute() const {
  int i = LB.ItemIndex();
  return i >= 0 && i < LB.Count() ? LB.Items[i] : std::string();
}

void TForm2::LBClick(TComponent&) {
  const std::string attribute = Attribute();
  if (attribute.empty()) return;
  db::TDataSet* catalogue = DSCis.DataSet();
  // A row being typed is posted before the dataset closes, since closing would drop it.
  if (catalogue) PostPendingRow();
  db::TField* field = Dbf.FindField(attribute);
  // The type word comes from the template table's field, not from the value table.
  LabelTyp.SetCaption(field ? FieldTypeWord(field->DataType()) : std::string());
  if (!catalogue) return;
  catalogue->Close();
  catalogue->SetCommandText(SqlValueList(key_, jev_, attribute));
  catalogue->Open();
}

void TForm2::AfterInsert(db::TDataSet& dataset) {
  // A row added through the grid or navigator gets the current key, table name and attribute, so
  // it belongs to the list shown.
  dataset.FieldByName("Kod").SetAsString(key_);
  dataset.FieldByName("Jev").SetAsString(jev_);
  dataset.FieldByName("Atribut").SetAsString(Attribute());
}

void TForm2::DSCisDataChange(TComponent&, db::TField*) {
  db::TDataSet* ds = DSCis.DataSet();
  // DataChange also fires while the dataset is closed during an attribute switch, and such calls
  // are skipped.
  if (!ds || !ds->Active()) return;
  // RecordCount counts posted rows: a first row being typed into an empty
  // list still has its description editable.
  const bool firstRow = ds->RecNo() == 1 && ds->State() != db::TDataSetState::Insert;
  // The description is kept in the list's first row, which SqlAttributeCaption reads back. So
  // Popis is editable only there, or while the list has no posted rows.
  Popis.SetEnabled(ds->RecordCount() == 0 || firstRow);
  Memo1.SetVisible(!Popis.Enabled());
  // The text is copied while on the first row, so Memo1 keeps showing it after moving to row 2 or
  // beyond.
  if (firstRow) Memo1.SetText(Popis.Text());
}

void TForm2::PostPendingRow() {
  db::TDataSet* ds = DSCis.DataSet();
  if (!ds || !ds->Active()) return;
  if (ds->State() == db::TDataSetState::Edit) {
    ds->Post();
  } else if (ds->State() == db::TDataSetState::Insert) {
    bool typed = false;
    // A new row with none of the three fields filled counts as untouched and is cancelled instead
    // of posted as an empty value.
    for (const char* name : {"Zkratka", "Hodnota", "Popis"})
      if (db::TField* f = ds->FindField(name); f && !f->AsString().empty()) typed = true;
    if (typed)
      ds->Post();
    else
      ds->Cancel();
  }
}

void TForm2::FormCloseQuery(TComponent&, bool& canClose) {
  try {
    PostPendingRow();
  } catch (const std::exception& e) {
    // The row stays in the dialog for the user to mend or cancel.
    Application().HandleException(e);
    // Refusing the close keeps the form and its data-aware controls alive.
    canClose = false;
  }
}

void TForm2::CheckBox1Click(TComponent&) {
  // Grid and navigator get the same setting, so deletion asks for confirmation the same way from
  // either.
  DBGrid1.ConfirmDelete = CheckBox1.Checked();
  DBNavigator1.ConfirmDelete = CheckBox1.Checked();
}

void TForm2::FormDestroy(TComponent&) {
  Dbf.Close();
  Dbf.SetConnectionString("");
  if (db::TDataSet* catalogue = DSCis.DataSet()) {
    catalogue->Close();
    // The borrowed dataset outlives the form, so its handler must not keep calling into the
    // destroyed form.
    catalogue->AfterInsert = nullptr;
  }
  DSCis.SetDataSet(nullptr);
}

}  // namespace paz
