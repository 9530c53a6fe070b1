// The text preview shown before an import (which text columns a table has,
// and whether its Czech letters are to be taken as they are stored), and the
// host's database view of a phenomenon table, described in the map's
// settings file and shown by the host's command "Databaze.ShowDbCmd".
#pragma once

#include <string>

#include "db/DataSet.h"
#include "host/HostIntf.h"
#include "platform/Ini.h"
#include "dbctrls/DBCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace paz {

class TFormPreview : public TForm {
 public:
  explicit TFormPreview(TComponent* owner = nullptr);
  ~TFormPreview() override;
  const char* ClassName() const override { return "TFormPreview"; }

  TDBGrid DBGrid1{this, "DBGrid1"};
  TDataSource DataSource1{this, "DataSource1"};
  db::TDataSet TableDbf;
  TPanel Panel1{this, "Panel1"};
  TRadioGroup RadioGroup1{this, "RadioGroup1"};
  TButton Button1{this, "Button1"};
  TButton Button2{this, "Button2"};

  // Where "Nalistovat..." starts.
  std::string StartDir;

  // Shows dataset's text columns (false when it has none: nothing shown).
  bool ShowDataSet(db::TDataSet& dataset);
  // "Nalistovat...": a table chosen in the host's dialog, copied to the
  // work directory as TEMP.dbf and shown whole. Errors are shown, the form
  // stays open.
  void Button2Click(TComponent& sender);
  // Opens a copy of the table at path (see Button2Click); raises.
  void BrowseTable(const std::string& path);
  bool Answer() const { return RadioGroup1.ItemIndex() == 1; }
};

// Data types shown by the preview: fixed-length string, string, wide string, memo.
bool IsPreviewTextType(db::TAdoType type);

// The preview before an import: with a dataset only when it has text
// columns, without one always (with "Nalistovat..."). True when "Ano" was
// chosen.
bool PreviewTextFields(db::TDataSet* Dataset, const std::string& StartDir);

// Writes the test key "ReadWrite"=1 of section "Main"; false when it cannot.
bool IniWritable(TIniFile& Ini);

// Describes Dataset (a phenomenon table of the map database MdbPath) as the
// view "PAZ" in the settings file MapFileName (alias notation) and runs the
// host's "Databaze.ShowDbCmd". A settings file that cannot be written shows
// an error and calls nothing.
void ShowInHostDatabaseView(IApp* app, const std::string& MapFileName, const std::string& MdbPath,
                            db::TDataSet& Dataset);

}  // namespace paz
