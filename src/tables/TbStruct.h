// The table structure editor: the fields and indexes of one dBase or map
// database table laid out in a grid, checked cell by cell, and turned into a
// real table by the rebuild (a new table, or the old one rebuilt with its
// rows kept). Tests and session scripts drive it through the UI toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "db/Catalog.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace paz {

// Bits of TIndexParam::Flags.
enum : uint8_t { ipPrimary = 1, ipUnique = 2, ipDescending = 4, ipNullsAllowed = 16 };

struct TIndexParam {
  std::string Name;
  std::string Fields;  // indexed field names in key order, joined by ";"
  uint8_t Flags = 0;
};

struct TFieldType {
  const char* Name;
  int Code;  // ADO type code; 0 stands for the auto-increment integer
};
// The type names of the grid's pick list, in the order shown.
const std::vector<TFieldType>& FieldTypes();
// The code of a type name (letter case ignored), none when it is no type.
std::optional<int> FieldTypeCode(const std::string& name);

enum class TRuleKind { None, Excel, DBase };

// The temporary table a rebuild builds its new table in.
inline constexpr const char* kTempTable = "gtmptabl";

class TTableStructDialog : public TForm {
 public:
  explicit TTableStructDialog(TComponent* owner = nullptr);
  ~TTableStructDialog() override;
  const char* ClassName() const override { return "TTableStructDialog"; }

  TStringGrid Grid{this, "Grid"};
  TStaticText InfoText{this, "InfoText"};
  TButton AddBtn{this, "AddBtn"};
  TButton InsertBtn{this, "InsertBtn"};
  TButton DeleteBtn{this, "DeleteBtn"};
  TButton LoadStructBtn{this, "LoadStructBtn"};
  TPageControl PageControl{this, "PageControl"};
  TTabSheet& Indexes;
  TListBox IndexesLB{this, "IndexesLB"};
  TButton NewIndexBtn{this, "NewIndexBtn"};
  TButton EditIndexBtn{this, "EditIndexBtn"};
  TButton DelIndexBtn{this, "DelIndexBtn"};
  TButton SaveBtn{this, "SaveBtn"};
  TButton CancelBtn{this, "CancelBtn"};

  // Everything EditTableStructure does before showing the dialog: modify
  // mode reads the table's structure (raising when it cannot).
  void Prepare(const std::string& address, bool asNew);

  const std::string& Address() const { return address_; }
  bool AsNew() const { return asNew_; }
  TRuleKind RuleKind() const { return ruleKind_; }
  // The rule kind a loaded table sets; TrimPickList removes the types the
  // rule kind has no use for (done once, at opening).
  void SetRuleKind(TRuleKind kind) { ruleKind_ = kind; }
  void TrimPickList();
  // One entry per data row in modify mode: empty (a new field) or
  // "<field>=<old column>"; not kept in new-table mode.
  std::vector<std::string> FieldMap;
  std::vector<std::unique_ptr<TIndexParam>> IndexList;  // parallel to IndexesLB
  std::string RealDbfPath;  // never set here: the dBase engine reads long names itself

  // The table chosen by "Načíst strukturu...": the host's open-file dialog
  // unless a test puts its own chooser here. None when cancelled.
  std::function<std::optional<std::string>()> ChooseTable;

  int DataRows() const { return Grid.RowCount() - 1; }
  // The type code of a row's type cell, none when it holds no known type.
  std::optional<int> RowTypeCode(int row) const;

  bool ValidateCell(int col, int row);
  bool ValidateRow(int row);
  bool ValidateAll();
  void DropEmptyLastRow();
  void ShowHint(int col, int row);
  void SetInfoText(const std::string& text);
  void LoadStructure(const std::string& address, bool own);
  void RefreshIndexButtons();

  // The rebuild; raises on failure with the old table left as it was.
  void RebuildTable(const std::string& address);
  // The table the grid and IndexList describe, as the engine of `kind` gets it.
  db::TTableDef TableDef(const std::string& name, TDatabaseKind kind) const;
  void BuildAdoxTable(db::TCatalog& catalog, const std::string& name, TDatabaseKind kind);
  void DropTempTable(db::TCatalog& catalog);
  // The index settings a dBase table does not keep, as one Czech line per
  // index ("IX1: primární, sestupný"); empty when it keeps them all.
  std::vector<std::string> SettingsDBaseLoses() const;

  // Grid rows as the user edits them.
  void AppendRow();
  void InsertRowAt(int row);
  void DeleteCurrentRow();

  // Handlers.
  void GridSelectCell(TComponent& sender, int col, int row, bool& canSelect);
  void GridKeyDown(TComponent& sender, uint16_t& key, TShiftState shift);
  void GridExit(TComponent& sender);
  void GridDragOver(TComponent& sender, int col, int row, bool& accept);
  void GridDragDrop(TComponent& sender, int col, int row);
  void AddBtnClick(TComponent& sender);
  void InsertBtnClick(TComponent& sender);
  void DeleteBtnClick(TComponent& sender);
  void LoadStructBtnClick(TComponent& sender);
  void NewIndexBtnClick(TComponent& sender);
  void EditIndexBtnClick(TComponent& sender);
  void DelIndexBtnClick(TComponent& sender);
  void SaveBtnClick(TComponent& sender);
  void FormShow(TComponent& sender);

 private:
  void EditIndexRecord(bool isNew);
  std::string address_;
  bool asNew_ = false;
  TRuleKind ruleKind_ = TRuleKind::None;
  bool guardOpen_ = true;
};

// Opens the structure editor on a table address ("<table>;<connection spec>"
// or "<alias>:/<path>") in new-table or modify mode and runs it modally.
void EditTableStructure(const std::string& address, bool asNew);

// Raises TTableError naming the kind for the databases this platform has no
// provider for (Excel workbooks, Paradox tables).
void RequireTableProvider(const std::string& spec);

// Finishes or undoes what a rebuild killed half-way left in the database of
// a connection spec; a rebuild and the editor's opening run it first. True
// when something was found.
bool RecoverRebuild(const std::string& spec);

}  // namespace paz
