// The reference host's application: settings kept in its own file, maps and
// map windows, commands run by name, the detail window, host dialogs answered
// from a queue that a script or a test fills, and the registration of the
// host's classes with the COM class registry.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ComImpl.h"
#include "host/HostIntf.h"
#include "refhost/Map.h"
#include "refhost/View.h"

namespace paz::refhost {

// name=value settings (names compared ignoring ASCII case), written to their
// file on every change when a file is given.
class THostSettings : public TComObject<IHostSettings> {
 public:
  explicit THostSettings(std::string path = "");

  std::optional<std::string> Get(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);  // throws EFileError
  const std::string& path() const { return path_; }

  HResult PAZ_STDCALL ReadValue(const char16_t* name, const char16_t* defaultValue,
                                Bstr* value) override;
  HResult PAZ_STDCALL WriteValue(const char16_t* name, const char16_t* value) override;

 private:
  void Load();
  void Store() const;

  std::string path_;
  std::map<std::string, std::pair<std::string, std::string>>
      values_;  // lower name -> (name, value)
};

// The keys of one section of an INI file, in file order; empty when the file
// or the section does not exist. Section names ignore ASCII case.
std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& path,
                                                                const std::string& section);

// Answers for the host's dialogs, taken in order per dialog kind. A dialog
// run with no answer waiting is cancelled.
struct TFileAnswer {
  std::optional<std::string> path;  // none: cancelled
  std::string table_reference;      // for GetTableReference; derived from path when empty
};
struct TDialogAnswers {
  std::deque<TFileAnswer> open_file;
  std::deque<TFileAnswer> save_file;
  std::deque<std::optional<int32_t>> legend;  // chosen layer number, none: cancelled
  std::deque<std::optional<TVertex>> coord;   // entered point, none: cancelled
};

// What a host dialog was asked and how it ended.
struct TDialogRun {
  std::string dialog;  // "open", "save", "legend", "coord"
  HostHandle parent = 0;
  std::string title, filter, initial_dir;
  int32_t options = 0;
  int32_t coord_system = 0, z_mode = 0;
  double ref_x = 0, ref_y = 0, bearing = 0;
  TVertex initial;
  int32_t legend_mode = 0, legend_layer = 0;
  std::vector<std::pair<int32_t, std::string>> offered;  // legend: number, name
  int32_t chosen_layer = 0;                              // legend, when confirmed
  bool answered = false;
  bool confirmed = false;
  std::string error;  // why the answer was refused
};

struct TCommandRun {
  std::string name;
  std::optional<std::string> param1, param2;  // none: absent
  HResult result = kOk;
  std::string error;  // the Czech text of a failure
};

// A database view the host showed ("Databaze.ShowDbCmd"): its entries in the
// map's settings file and what its table held when it was opened.
struct TDbView {
  static constexpr size_t kKeptRows = 1000;

  std::string name;
  std::string table;                // the "Dbf1" entry: "<view>,<table>;<kind>;<path>"
  std::vector<std::string> fields;  // the "Field<n>" entries: "<view>.<column>"
  std::string connect;
  std::string connection_string;               // what the table was opened with
  std::string sql;                             // and the statement
  std::vector<std::string> columns;            // the columns shown, all when no field is listed
  std::vector<std::vector<std::string>> rows;  // the first kKeptRows rows, values as texts
  int64_t row_count = 0;                       // rows in the table
};

class THostApp : public TComObject<IApp> {
 public:
  // settingsPath: the host's settings file ("" keeps settings in memory);
  // workDir: where maps never saved live (default: the temporary directory).
  explicit THostApp(std::string settingsPath = "", std::string workDir = "");
  ~THostApp() override;

  THostSettings& settings() { return *settings_; }
  TAliasTable& aliases() { return *aliases_; }
  TDialogAnswers& answers() { return answers_; }
  const std::vector<TDialogRun>& dialog_runs() const { return dialogRuns_; }
  void LogDialog(TDialogRun run) { dialogRuns_.push_back(std::move(run)); }

  // A new map that was never saved ("~BD<n>.map" in the work directory).
  ComPtr<THostMap> NewMap();
  ComPtr<THostMap> OpenMap(const std::string& path);
  // Opens a window with a new view on map; it becomes the active window.
  THostMapWindow& OpenWindow(THostMap* map);
  void CloseWindow(THostMapWindow& window);
  void ActivateWindow(THostMapWindow& window);
  THostMapWindow* active_window() const;
  THostMapView* active_view() const;

  HostHandle main_window() const { return mainWindow_; }
  const std::vector<TCommandRun>& command_runs() const { return commandRuns_; }
  const std::optional<TDbView>& db_view() const { return dbView_; }
  // The object the modification tool works on (after "Modify.ModifyObjectCmd").
  THostObject* modified_object() const { return modifiedObject_.get(); }
  bool modify_drawing() const { return drawing_; }

  // What the host's own tools do with a click in view (the host program calls
  // this beside raising the view's events): the detection tool makes the
  // object under the point current; the modification tool continues its
  // object on a right-button press and then appends every left click to the
  // object's last element.
  void ToolClick(THostMapView& view, int32_t button, int32_t wx, int32_t wy);
  // Hands the messages posted to view's client window to its tools
  // (right-button presses, 0x0204, as ToolClick with button 1) and empties the list.
  void DeliverPostedMessages(THostMapView& view);
  // The same for the views of every window.
  void DeliverPostedMessages();
  // What the host's own tools did, one Czech line each, in order.
  std::vector<std::string> tool_log;

  // A user's input in view as the host's window delivers it: every mouse
  // message is preceded by the cursor query (OnUpdateCursor, starting from
  // the host's default cursor 0; the result is view.cursor), the sinks get
  // the event, then the host's own current tool gets the press; what the
  // module posted to a window meanwhile is handled after the input, as a
  // message loop would. Returns the first failure of a sink.
  HResult UserClick(THostMapView& view, int32_t button, int32_t shift, int32_t wx, int32_t wy);
  HResult UserMove(THostMapView& view, int32_t shift, int32_t wx, int32_t wy);
  HResult UserKey(THostMapView& view, int32_t key, int32_t shift);

  bool detail_shown = false;
  int32_t detail_x = 0, detail_y = 0;
  int32_t detail_show_count = 0;
  int32_t parameters_changed_count = 0;
  int32_t restore_tool_count = 0;
  int32_t refresh_count = 0;

  // IApp
  HResult PAZ_STDCALL ExecuteCommand(const char16_t* name, const char16_t* param1,
                                     const char16_t* param2) override;
  HResult PAZ_STDCALL GetActiveMapWindow(IMapWindow** window) override;
  HResult PAZ_STDCALL GetSettings(IHostSettings** settings) override;
  HResult PAZ_STDCALL ShowDetailAt(IQMapView* view, int32_t x, int32_t y) override;
  HResult PAZ_STDCALL HideDetail() override;
  HResult PAZ_STDCALL ParametersChanged() override;
  HResult PAZ_STDCALL RestoreTool(int32_t option) override;
  HResult PAZ_STDCALL Refresh() override;
  HResult PAZ_STDCALL GetMainWindow(HostHandle* window) override;

 private:
  HResult RunCommand(const std::string& name, const std::optional<std::string>& param1);
  // Raises EPazError with the reason when the view cannot be shown.
  void ShowDatabaseView(const std::string& name);

  ComPtr<THostSettings> settings_;
  std::shared_ptr<TAliasTable> aliases_;
  std::string workDir_;
  int32_t newMaps_ = 0;
  HostHandle mainWindow_;
  HostHandle nextHandle_;
  std::vector<ComPtr<THostMapWindow>> windows_;
  THostMapWindow* activeWindow_ = nullptr;
  TDialogAnswers answers_;
  std::vector<TDialogRun> dialogRuns_;
  std::vector<TCommandRun> commandRuns_;
  std::optional<TDbView> dbView_;
  ComPtr<THostObject> modifiedObject_;
  bool drawing_ = false;
};

// Registers the factories of the host's creatable classes (the objects and
// dialogs the module creates by class identifier) for app; the app's
// destructor takes them back. Registering another app replaces them.
void RegisterHostClasses(THostApp& app);
void UnregisterHostClasses();
// Takes them back only when they are registered for app.
void UnregisterHostClassesOf(const THostApp* app);

}  // namespace paz::refhost
