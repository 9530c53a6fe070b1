// The catalogue editor: _CiselnikJevu edited one code at a time (theme,
// theme directory, sub-theme and the code's phenomena in a grid), with the
// value lists and template structure opened from the grid, layer numbers
// picked from the host's legend and the whole catalogue's legend defined
// in the active map in one go.
//
// What lies above this layer comes in as hooks set by the command that
// creates the editor: the structure editor and the definition of a
// phenomenon's layer in a map's legend. A hook left empty makes its action
// raise a Czech error instead of doing nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/DataSet.h"
#include "host/HostIntf.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace paz {

// Defines the layers of catalogue phenomena in one map's legend; each call
// gets "Kod;Jev;Adresar;Tema;Popis;layer" of one catalogue row and defines
// that layer when the legend does not know its number yet.
class TLegendDefiner {
 public:
  virtual ~TLegendDefiner() = default;
  virtual void DefineLayer(std::string_view descriptor) = 0;
};

class TForm1 : public TForm {
 public:
  // Data columns of the grid.
  static constexpr int kColJev = 1;
  static constexpr int kColPopis = 2;
  static constexpr int kColLayer = 3;

  explicit TForm1(TComponent* owner = nullptr);
  ~TForm1() override;
  const char* ClassName() const override { return "TForm1"; }

  TLabel LabelKod{this, "LabelKod"};
  TEdit EditKod{this, "EditKod"};
  TLabel LabelTema{this, "LabelTema"};
  TEdit EditTema{this, "EditTema"};
  TLabel LabelAdresar{this, "LabelAdresar"};
  TEdit EditAdresar{this, "EditAdresar"};
  TLabel LabelPodtema{this, "LabelPodtema"};
  TEdit EditPodtema{this, "EditPodtema"};
  TStringGrid Grid{this, "Grid"};
  TCheckBox CheckBoxHodnoty{this, "CheckBoxHodnoty"};
  TButton InsertBtn{this, "InsertBtn"};
  TButton SaveBtn{this, "SaveBtn"};
  TButton DeleteBtn{this, "DeleteBtn"};
  TButton CreateCisBtn{this, "CreateCisBtn"};
  TButton CloseBtn{this, "CloseBtn"};
  TFolderDialog FolderD{this, "FolderD"};
  db::TDataSet TableCis;

  // Hooks from the layers above (see the file comment).
  std::function<void(const std::string& address, bool asNew)> EditStructure;
  std::function<std::unique_ptr<TLegendDefiner>(IQMapView* view)> MakeLegendDefiner;

  // Settings; every argument but the layer column may be empty or null,
  // and an empty one keeps what was stored before. Clears edits and grid.
  void Setup(const std::string& layerColumn, const std::string& connectionString, IApp* app,
             const std::string& aliasDirectory);

  const std::string& CurrentCode() const { return code_; }
  const std::string& DirectoryFilter() const { return filter_; }
  const std::string& AliasDirectory() const { return aliasDir_; }
  bool Modified() const { return SaveBtn.Enabled(); }

  void LoadCode();
  bool Validate(bool deleteMode);
  bool ValidateRow(int row);
  void SaveRows(bool deleteMarked, const std::string& code);
  void SaveRow(bool doDelete, const std::string& jev, const std::string& popis, int layer,
               const std::string& code);

  // Handlers.
  void FormCreate();
  void FormDestroy();
  void FormCloseQuery(TComponent& sender, bool& canClose);
  void EditKodChange(TComponent& sender);
  void EditKodButtonClick(TComponent& sender);
  void EditAdresarButtonClick(TComponent& sender);
  void EditChange(TComponent& sender);
  void GridEditChange(TComponent& sender, int col, int row);
  void GridSelectChange(TComponent& sender);
  void GridElippsisclicked(TComponent& sender, int col, int row);
  void InsertBtnClick(TComponent& sender);
  void SaveBtnClick(TComponent& sender);
  void DbfClick(int row);
  void LayClick(int row);
  void CreateCis(TComponent& sender);

 private:
  void BuildForm();
  int DataRows() const { return Grid.RowCount() - 1; }
  // The active map window of the host, null when there is none.
  ComPtr<IMapWindow> ActiveMapWindow() const;
  // Asks about unsaved changes; false when they could not be saved and the
  // caller must stay on the current code.
  bool SaveOrDropChanges();

  std::string layerColumn_ = "Vrstva";
  std::string code_;
  std::string filter_;
  std::string aliasDir_;
  IApp* app_ = nullptr;
};

}  // namespace paz
