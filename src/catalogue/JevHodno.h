// The value-list editor: for one phenomenon, the allowed values of each
// attribute of its template table, edited in place in the catalogue's
// _CiselnikHodnot through data-aware controls bound to a dataset borrowed
// from the caller. There is no save step; the controls post the rows.
//
// The borrowed dataset carries this form's after-insert handler while the
// form lives; destroying the form leaves it closed and without a handler.
#pragma once

#include <string>

#include "db/DataSet.h"
#include "dbctrls/DBCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace paz {

// The word LabelTyp shows for a field type; empty for types without one
// (currency, decimal, bytes, auto-increment and the like).
std::string FieldTypeWord(db::TAdoType type);

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* owner = nullptr);
  ~TForm2() override;
  const char* ClassName() const override { return "TForm2"; }

  TLabel Label1{this, "Label1"};
  TListBox LB{this, "LB"};
  TLabel Label2{this, "Label2"};
  TLabel LabelTyp{this, "LabelTyp"};
  TDBMemo Popis{this, "Popis"};
  TMemo Memo1{this, "Memo1"};
  TDBGrid DBGrid1{this, "DBGrid1"};
  TLabel Label3{this, "Label3"};
  TDBMemo Zkratka{this, "Zkratka"};
  TLabel Label4{this, "Label4"};
  TDBMemo Hodnota{this, "Hodnota"};
  TDBNavigator DBNavigator1{this, "DBNavigator1"};
  TCheckBox CheckBox1{this, "CheckBox1"};
  TButton Button1{this, "Button1"};
  TDataSource DSCis{this, "DSCis"};
  db::TDataSet Dbf;

  // Edits the value lists of the phenomenon jev, stored under key, whose
  // template lies in the database of spec ("dBase;" + theme directory).
  // Shows the dialog modally. Raises the database error, before anything
  // is shown, when the template cannot be opened.
  void Execute(db::TDataSet& catalogue, const std::string& key, const std::string& spec,
               const std::string& jev);
  // Everything Execute does before showing the dialog.
  void Prepare(db::TDataSet& catalogue, const std::string& key, const std::string& spec,
               const std::string& jev);

  const std::string& Key() const { return key_; }
  const std::string& Jev() const { return jev_; }
  // The attribute selected in LB; empty when none is.
  std::string Attribute() const;

  // Handlers.
  void LBClick(TComponent& sender);
  void AfterInsert(db::TDataSet& dataset);
  void DSCisDataChange(TComponent& sender, db::TField* field);
  void CheckBox1Click(TComponent& sender);
  void FormDestroy(TComponent& sender);
  void FormCloseQuery(TComponent& sender, bool& canClose);

  // Posts a row being edited or a new row with something typed into it,
  // and drops a new row left empty. Switching the attribute and closing the
  // dialog close the dataset, which would otherwise lose what was typed.
  void PostPendingRow();

 private:
  std::string key_;
  std::string jev_;
};

}  // namespace paz
