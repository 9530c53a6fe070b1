/*
 * Tests the value-list editor TForm2, which Execute opens for one code and one table of the
 * catalogue. LB lists the columns of the dBase table found through the spec. The grid and the
 * memos show the _CiselnikHodnot rows for that code, table and selected column, and edits made
 * through the navigator, grid and text fields are posted back. SetUp builds a VodaP dBase table
 * and a catalogue with rows that must show and rows that must stay hidden. Run scripts the user
 * inside the shown form, and Values reads the stored rows back for comparison.
 */
#include "catalogue/JevHodno.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogue/CatalogueFixture.h"
#include "catalogue/JevCis.h"
#include "base/Errors.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

using test::THodnotaRow;

class ValueListTest : public test::TCatalogueTest {
 protected:
  // The directory A_Voda holds the dBase table; spec_ is passed to Execute as it is and is also
  // turned into a connection string for the create table statement.
  void SetUp() override {
    TCatalogueTest::SetUp();
    std::filesystem::create_directories(dir_ / "A_Voda");
    spec_ = "dBase;" + dir_ / "A_Voda";
    // The six columns cover text, integer, date, memo, double and logical, one for each type word
    // checked when LB is walked.
    db::ExecuteSql(ConnectionStringOf(spec_),
                   "create table [VodaP] (TYP char(10), SIRKA Integer, DATUM date, POZN memo, "
                   "PLOCHA double, PLATNY logical)");
    // One catalogue row exists for A002/VodaP. Of the value rows, two match A002/VodaP/TYP; the
    // A003 row and the JinyP row differ in code or table and must not appear.
    cs_ = test::CreateCatalogue(
        dir_ / "PAZCis.mdb",
        {{"A002", "Voda", "Vodní plochy", "Vodní plochy", "VodaP", "A_Voda", 20}},
        {{"A002", "VodaP", "TYP", "R", "Řeka", "Typ toku"},
         {"A002", "VodaP", "TYP", "P", "Potok", std::nullopt},
         {"A003", "VodaP", "TYP", "X", "Jiný kód", "Jiný popis"},
         {"A002", "JinyP", "TYP", "Y", "Jiná tabulka", std::nullopt}});
    catalogue_.SetConnectionString(cs_);
  }

  // Opens the editor for A002 / VodaP; play is what the user does.
  void Run(const std::function<void(TForm2&)>& play, const std::string& key = "A002") {
    // If the script leaves ModalResult at 0, Button1 is pressed so the modal form ends; scripts
    // that close the form themselves skip this.
    backend_.OnForm("Form2", [&](TForm& f) {
      play(static_cast<TForm2&>(f));
      if (f.ModalResult() == 0) PressButton(f, "Button1");
    });
    form_->Execute(catalogue_, key, spec_, "VodaP");
  }

  std::string Values(const std::string& atribut, const std::string& key = "A002") {
    // SqlText quotes the key and the attribute. The expectations show the result as fields joined
    // by | and rows by ;, or an empty string when nothing matches.
    return test::Rows(cs_, "select [Kod], [Jev], [Atribut], [Zkratka], [Hodnota], [Popis] from "
                           "[_CiselnikHodnot] where [Kod]=" + SqlText(key) +
                               " and [Jev]=\"VodaP\" and [Atribut]=" + SqlText(atribut));
  }

  // Clicks a navigator button as the user would, so the form's own handlers run.
  static void Nav(TForm2& f, TNavigateBtn b) { f.DBNavigator1.ClickButton(b); }

  std::string spec_, cs_;
  db::TDataSet catalogue_;
  // Held by pointer so tests can destroy the form with reset and then inspect what destruction
  // left on catalogue_.
  std::unique_ptr<TForm2> form_ = std::make_unique<TForm2>();
};

// LB lists the columns in declared order with the first selected, LabelTyp words that column's
// type, and the grid and edits show the first matching row.
TEST_F(ValueListTest, ShowsTheAttributesAndTheirValues) {
  Run([&](TForm2& f) {
    EXPECT_EQ(f.Caption(), "Kód jevu: A002 (VodaP)");
    EXPECT_EQ(f.LB.Items,
              (std::vector<std::string>{"TYP", "SIRKA", "DATUM", "POZN", "PLOCHA", "PLATNY"}));
    EXPECT_EQ(f.LB.ItemIndex(), 0);
    EXPECT_EQ(f.LabelTyp.Caption(), "text");
    // Only this code's and this table's rows, in the grid and the memos.
    EXPECT_EQ(f.DBGrid1.RowCount(), 3);
    EXPECT_EQ(f.DBGrid1.Cells(1, 0), "Zkratka");
    EXPECT_EQ(f.DBGrid1.Cells(1, 1) + "|" + f.DBGrid1.Cells(2, 1), "R|Řeka");
    EXPECT_EQ(f.DBGrid1.Cells(1, 2) + "|" + f.DBGrid1.Cells(2, 2), "P|Potok");
    EXPECT_EQ(f.Zkratka.Text(), "R");
    EXPECT_EQ(f.Hodnota.Text(), "Řeka");
    EXPECT_EQ(f.Popis.Text(), "Typ toku");
    EXPECT_TRUE(f.Popis.Enabled());
    EXPECT_FALSE(f.Memo1.Visible());

    // On the second row the first row's description stands read-only in
    // the description's place.
    ASSERT_TRUE(f.DBGrid1.SelectCell(1, 2));
    EXPECT_EQ(f.Hodnota.Text(), "Potok");
    EXPECT_FALSE(f.Popis.Enabled());
    EXPECT_TRUE(f.Memo1.Visible());
    EXPECT_EQ(f.Memo1.Text(), "Typ toku");
    // The disabled Popis rejects typing with EUiError, and going back to the first row makes Popis
    // editable again and hides Memo1.
    EXPECT_THROW(EnterText(f, "Popis", "jiný"), EUiError);
    Nav(f, TNavigateBtn::nbFirst);
    EXPECT_TRUE(f.Popis.Enabled());
    EXPECT_FALSE(f.Memo1.Visible());

    const struct {
      const char* attribute;
      const char* word;
    } types[] = {{"SIRKA", "celé číslo"}, {"DATUM", "datum"},          {"POZN", "memo"},
                 {"PLOCHA", "desetinné číslo"}, {"PLATNY", "ano/ne"}, {"TYP", "text"}};
    // Selecting each column rewords LabelTyp; TYP comes last to check that the word returns to
    // text.
    for (const auto& t : types) {
      PlayAction(f, {"select", "LB", {t.attribute}});
      EXPECT_EQ(f.LabelTyp.Caption(), t.word) << t.attribute;
    }
  });
}

TEST_F(ValueListTest, NewRowsTakeKeyTableAndAttribute) {
  Run(
      [&](TForm2& f) {
        // The caption shows the key exactly as given to Execute.
        EXPECT_EQ(f.Caption(), "Kód jevu: 12_Vo (VodaP)");
        EXPECT_EQ(f.DBGrid1.Cells(1, 1), "");  // no rows under this key yet
        PlayAction(f, {"select", "LB", {"SIRKA"}});
        // An attribute without rows: typing its description starts the first row.
        EXPECT_TRUE(f.Popis.Enabled());
        EnterText(f, "Popis", "Šířka koryta");
        // The grid's first column marks the new row with *.
        EXPECT_EQ(f.DBGrid1.Cells(0, 1), "*");
        EnterText(f, "Zkratka", "U");
        EnterText(f, "Hodnota", "úzký");
        Nav(f, TNavigateBtn::nbPost);
        EXPECT_EQ(f.Memo1.Text(), "Šířka koryta");
        // A second row through the navigator and the grid, posted by moving.
        Nav(f, TNavigateBtn::nbInsert);
        EXPECT_FALSE(f.Popis.Enabled());
        PlayAction(f, {"cell", "DBGrid1", {"1", "2", "S"}});
        PlayAction(f, {"cell", "DBGrid1", {"2", "2", "široký"}});
        // Moving to another cell posts the grid edit, so the second row reads široký.
        ASSERT_TRUE(f.DBGrid1.SelectCell(1, 1));
        EXPECT_EQ(f.DBGrid1.Cells(2, 2), "široký");
      },
      "12_Vo");
  // Each new row takes the key, table and attribute; only the first carries Popis, and nothing was
  // stored for TYP under this key.
  EXPECT_EQ(Values("SIRKA", "12_Vo"),
            "12_Vo|VodaP|SIRKA|U|úzký|Šířka koryta;12_Vo|VodaP|SIRKA|S|široký|");
  EXPECT_EQ(Values("TYP", "12_Vo"), "");
}

// A grid edit marks its row with I. Posting keeps the change, nbCancel drops the unposted
// Bystřina, and moving with nbNext posts the first row's new description.
TEST_F(ValueListTest, EditsRowsInPlace) {
  Run([&](TForm2& f) {
    PlayAction(f, {"cell", "DBGrid1", {"2", "2", "Potůček"}});
    EXPECT_EQ(f.DBGrid1.Cells(0, 2), "I");
    Nav(f, TNavigateBtn::nbPost);
    EnterText(f, "Hodnota", "Bystřina");  // on row 2 still
    Nav(f, TNavigateBtn::nbCancel);
    EXPECT_EQ(f.Hodnota.Text(), "Potůček");
    Nav(f, TNavigateBtn::nbFirst);
    EnterText(f, "Popis", "Druh vodního toku");
    Nav(f, TNavigateBtn::nbNext);  // moving posts
  });
  EXPECT_EQ(Values("TYP"),
            "A002|VodaP|TYP|R|Řeka|Druh vodního toku;A002|VodaP|TYP|P|Potůček|");
}

TEST_F(ValueListTest, DeleteConfirmationCanBeSwitchedOff) {
  Run([&](TForm2& f) {
    // The scripted answers go to the "Smazat záznam?" question: Cancel keeps R, and OK lets
    // Ctrl+Delete remove it, which leaves two recorded messages.
    backend_.OnMessage("Smazat záznam?", "Cancel");
    Nav(f, TNavigateBtn::nbDelete);
    EXPECT_EQ(f.DBGrid1.Cells(1, 1), "R");
    backend_.OnMessage("Smazat záznam?", "OK");
    PlayAction(f, {"key", "DBGrid1", {"Delete", "ctrl"}});
    EXPECT_EQ(f.DBGrid1.Cells(1, 1), "P");
    EXPECT_EQ(backend_.Messages().size(), 2u);

    // With CheckBox1 off, two SIRKA rows are posted and then deleted by the navigator and by
    // Ctrl+Delete, and no further message appears.
    PlayAction(f, {"check", "CheckBox1", {"off"}});
    PlayAction(f, {"select", "LB", {"SIRKA"}});
    EnterText(f, "Zkratka", "1");
    Nav(f, TNavigateBtn::nbPost);
    Nav(f, TNavigateBtn::nbInsert);
    EnterText(f, "Zkratka", "2");
    Nav(f, TNavigateBtn::nbPost);
    // Without the question: an unscripted message would raise here.
    Nav(f, TNavigateBtn::nbDelete);
    PlayAction(f, {"key", "DBGrid1", {"Delete", "ctrl"}});
    EXPECT_EQ(f.DBGrid1.RowCount(), 2);  // the blank row of an empty list
    EXPECT_EQ(backend_.Messages().size(), 2u);
  });
  // Only P is left under TYP and SIRKA is empty, so every confirmed or unasked deletion reached
  // the file.
  EXPECT_EQ(Values("TYP"), "A002|VodaP|TYP|P|Potok|");
  EXPECT_EQ(Values("SIRKA"), "");
}

// Changing the LB selection posts a pending first row: DATUM keeps N with an empty value and
// description. An empty inserted row is dropped, so POZN stores nothing, and closing with Button1
// posts the pending TYP grid edit.
TEST_F(ValueListTest, TypedRowsSurviveSwitchingAttributeAndClosing) {
  Run([&](TForm2& f) {
    PlayAction(f, {"select", "LB", {"DATUM"}});
    EnterText(f, "Zkratka", "N");  // a first row, not posted
    PlayAction(f, {"select", "LB", {"POZN"}});
    Nav(f, TNavigateBtn::nbInsert);  // a new row left empty
    PlayAction(f, {"select", "LB", {"TYP"}});
    PlayAction(f, {"cell", "DBGrid1", {"2", "1", "Veletok"}});
    PressButton(f, "Button1");  // closing with the edit pending
  });
  EXPECT_EQ(Values("DATUM"), "A002|VodaP|DATUM|N||");
  EXPECT_EQ(Values("POZN"), "");
  EXPECT_EQ(Values("TYP"), "A002|VodaP|TYP|R|Veletok|Typ toku;A002|VodaP|TYP|P|Potok|");
}

TEST_F(ValueListTest, RowThatCannotBePostedKeepsTheDialogOpen) {
  // The unique index makes a second R under the same key, table and attribute impossible to post.
  db::ExecuteSql(cs_, "create unique index ZK on [_CiselnikHodnot] ([Kod], [Jev], [Atribut], [Zkratka])");
  Run([&](TForm2& f) {
    Nav(f, TNavigateBtn::nbInsert);
    EnterText(f, "Zkratka", "R");  // already there
    // Button1 sets ModalResult to mrOk, but CheckModalClose refuses to close, one error is
    // reported and the dataset stays in Insert; after nbCancel, Button1 closes normally.
    f.Button1.Click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_FALSE(f.CheckModalClose());
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(f.DSCis.DataSet()->State(), db::TDataSetState::Insert);
    Nav(f, TNavigateBtn::nbCancel);
    PressButton(f, "Button1");
  });
  // The refused row never reached the catalogue.
  EXPECT_EQ(Values("TYP"), "A002|VodaP|TYP|R|Řeka|Typ toku;A002|VodaP|TYP|P|Potok|");
}

// While the editor lives, catalogue_ is open and has an AfterInsert handler. Destroying the form
// closes it, clears AfterInsert and puts back the OnDataChange set before, which fires again on
// Open, while Append leaves Kod null.
TEST_F(ValueListTest, DestroyLeavesTheCatalogueDatasetClosedWithoutHandlers) {
  bool editorHandler = false;
  catalogue_.OnDataChange = [&](db::TDataSet&, db::TField*) { editorHandler = true; };
  Run([&](TForm2&) {});
  EXPECT_TRUE(catalogue_.Active());
  EXPECT_TRUE(static_cast<bool>(catalogue_.AfterInsert));
  form_.reset();
  EXPECT_FALSE(catalogue_.Active());
  EXPECT_FALSE(static_cast<bool>(catalogue_.AfterInsert));
  // The editor's own dataset works as before, its handler back in place.
  editorHandler = false;
  catalogue_.SetCommandText(SqlAllJevy());
  catalogue_.Open();
  EXPECT_TRUE(editorHandler);
  catalogue_.Append();
  EXPECT_TRUE(catalogue_.FieldByName("Kod").IsNull());
  catalogue_.Cancel();
}

// An unknown table raises before any form is shown, and destroying the form still leaves neither
// handler set.
TEST_F(ValueListTest, MissingTemplateRaisesBeforeShowing) {
  EXPECT_THROW(form_->Execute(catalogue_, "A002", spec_, "ChybiP"), EDatabaseError);
  EXPECT_TRUE(backend_.Forms().empty());
  form_.reset();
  EXPECT_FALSE(static_cast<bool>(catalogue_.AfterInsert));
  EXPECT_FALSE(static_cast<bool>(catalogue_.OnDataChange));
}

TEST_F(ValueListTest, EveryDBaseNumberHasATypeWord) {
  // Widths with an integer type of their own and widths without one; whole
  // and decimal numbers.
  db::ExecuteSql(ConnectionStringOf(spec_),
                 "create table [CislaP] (N10 numeric(10,0), N1 numeric(1,0), N11 numeric(11,0), "
                 "N6 numeric(6,0), N20 numeric(20,0), N19 numeric(19,0), D8 numeric(8,2), "
                 "D20 numeric(20,6), DBL double)");
  const struct {
    const char* attribute;
    const char* word;
    // Of the declared number as the engine reports it back; 0 = an integer
    // type. 18 digits is the most a dBase number keeps apart from the 64-bit
    // integer's width.
    int precision;
  } cases[] = {
      {"N10", "celé číslo", 10},     {"N1", "celé číslo", 1},        {"N11", "celé číslo", 0},
      {"N6", "celé číslo", 0},       {"N20", "celé číslo", 0},       {"N19", "celé číslo", 18},
      {"D8", "desetinné číslo", 8},  {"D20", "desetinné číslo", 18}, {"DBL", "desetinné číslo", 18},
  };
  // The script runs inside the form that Execute shows for CislaP and checks every column's word
  // before closing.
  backend_.OnForm("Form2", [&](TForm& form) {
    TForm2& f = static_cast<TForm2&>(form);
    for (const auto& c : cases) {
      PlayAction(f, {"select", "LB", {c.attribute}});
      EXPECT_EQ(f.LabelTyp.Caption(), c.word) << c.attribute;
    }
    PressButton(f, "Button1");
  });
  form_->Execute(catalogue_, "A002", spec_, "CislaP");

  // The declared widths still come back as declared.
  db::TDataSet dbf;
  // The dbf is reopened on its own, outside the editor, to read each column's reported precision.
  dbf.SetConnectionString(ConnectionStringOf(spec_));
  dbf.SetCommandText("select * from [CislaP]");
  dbf.Open();
  for (const auto& c : cases) {
    if (c.precision == 0) continue;
    EXPECT_EQ(dbf.FieldByName(c.attribute).Def().precision, c.precision) << c.attribute;
  }
}

// The plain numbers 18, 135 and 204 are cast into the enum like the named kinds. Currency,
// Numeric, GUID and 204 get no word from the type alone.
TEST(FieldTypeWord, EveryKind) {
  using T = db::TAdoType;
  const struct {
    int type;
    const char* word;
  } cases[] = {
      {int(T::VarWChar), "text"},     {int(T::Char), "text"},
      {int(T::WChar), "text"},        {int(T::VarChar), "text"},
      {int(T::SmallInt), "celé číslo"}, {int(T::Integer), "celé číslo"},
      {int(T::BigInt), "celé číslo"}, {18, "celé číslo (nezáporné)"},
      {int(T::Boolean), "ano/ne"},    {int(T::Double), "desetinné číslo"},
      {int(T::Single), "desetinné číslo"}, {int(T::Date), "datum"},
      {int(T::DBDate), "datum"},      {135, "datum"},
      {int(T::LongVarWChar), "memo"}, {int(T::LongVarBinary), "blob"},
      {int(T::Currency), ""},         {int(T::Numeric), ""},
      {int(T::GUID), ""},             {204, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldTypeWord(static_cast<T>(c.type)), c.word) << c.type;

  // A column: a decimal is worded by its scale; currency keeps no word.
  const struct {
    T type;
    int scale;
    const char* word;
  } columns[] = {{T::Numeric, 0, "celé číslo"},
                 {T::Numeric, 2, "desetinné číslo"},
                 {T::Currency, 4, ""},
                 {T::Integer, 0, "celé číslo"}};
  // The column overload words Numeric by numericScale, 0 giving a whole number and 2 a decimal,
  // while Currency stays empty even with a scale.
  for (const auto& c : columns) {
    db::TColumnDef column;
    column.type = c.type;
    column.numericScale = c.scale;
    EXPECT_EQ(FieldTypeWord(column), c.word) << int(c.type) << "," << c.scale;
  }
}

}  // namespace
}  // namespace paz
