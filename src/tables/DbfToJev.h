// The field assignment dialog: which field of a source table (a shapefile's
// .dbf) fills each field of a phenomenon table. The caller fills the grid's
// rows (target names in column 1, proposed source names in column 2) and
// runs RunAssignment; the result is one "target=source" entry per assigned
// row. An assignment can be saved to and loaded from a tab-separated text
// file in code page 1250 through the host's file dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/DataSet.h"
#include "tables/ResizFrm.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace paz {

// Runs the host's open (save false) or save file dialog with the module's
// application window as parent; the chosen path, or none when cancelled.
// An empty initialDir is not passed on; options 0 are not passed on.
std::optional<std::string> AskHostFileName(bool save, const std::string& title,
                                           const std::string& filter, int options,
                                           const std::string& initialDir = "");

class TDbfToJevDlg : public TResizeForm {
 public:
  explicit TDbfToJevDlg(TComponent* owner = nullptr);
  ~TDbfToJevDlg() override;
  const char* ClassName() const override { return "TDbfToJevDlg"; }

  TPanel Panel1{this, "Panel1"};
  TStringGrid Grid{this, "Grid"};
  TButton LoadBtn{this, "LoadBtn"};
  TButton SaveBtn{this, "SaveBtn"};
  TButton OKBtn{this, "OKBtn"};
  TButton CancelBtn{this, "CancelBtn"};

  // Rows for count target fields (row numbers in column 0), column 2 empty.
  void SetTargetCount(int count);
  // Target name of data row r (1-based) and its assigned source name.
  void SetRow(int r, const std::string& target, const std::string& source);

  // Silent: confirmed without showing the dialog. On confirmation List gets
  // "target=source" for every row whose trimmed column 2 is not empty.
  bool RunAssignment(bool Silent, db::TDataSet& Source, std::vector<std::string>& List);

  // The first fault of the assignment against the source's fields, as its
  // message; empty when there is none.
  std::string CheckAssignment() const;
  // Assignment files: reading sets column 2 of the first row whose target
  // name equals the line's first element; writing writes every row. Both
  // raise EFileError naming the file when it cannot be read or written.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  void OKBtnClick(TComponent& sender);
  void LoadBtnClick(TComponent& sender);
  void SaveBtnClick(TComponent& sender);

 private:
  std::vector<std::string> sourceFields_;
};

}  // namespace paz
