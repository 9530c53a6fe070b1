/*
 * Runs a session. The constructor checks the module's statements on a throwaway headless backend,
 * makes a private temporary directory for the module's UI and shell logs and answers file, and
 * points environment variables at them. It then creates the host application, loads and
 * initialises the module and reads its command list. Run hands each host statement to Execute,
 * which echoes it, dispatches on its verb and ends with Report. Report tails both logs by byte
 * offset and walks the application's dialog, command and tool records by counters, printing only
 * what is new.
 */
#include "refhost/zandor/Session.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/CaseFold.h"
#include "data/Aliases.h"
#include "base/Format.h"
#include "host/CommandInfo.h"
#include "refhost/Text.h"
#include "refhost/zandor/Svg.h"
#include "ui/Headless.h"
#include "ui/SessionScript.h"
#include "ui/UserActions.h"

namespace paz::zandor {

namespace {

namespace fs = std::filesystem;
using refhost::THostMap;
using refhost::THostMapView;
using refhost::THostObject;

// Message codes sent to the module: 10 fills a command record, 20 runs a command, and 200 passes
// view parameters.
constexpr int32_t kDescribe = 10;
constexpr int32_t kExecute = 20;
constexpr int32_t kSetViewParameters = 200;
constexpr size_t kDbViewPrintedRows = 20;
constexpr int32_t kShiftKey = 1, kAltKey = 2, kCtrlKey = 4;

// A string that does not parse, e.g. "abc", yields 0 without any error.
double ToDouble(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The same holds for int32_t, and a number outside its range such as 3000000000 also yields 0,
// because from_chars leaves the value untouched then.
int32_t ToInt(const std::string& s) {
  int32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// ORs the modifier words from index from on, e.g. "shift ctrl" gives 1 | 4 = 5. Repeats change
// nothing and other words are ignored.
int32_t ShiftOf(const std::vector<std::string>& words, size_t from) {
  int32_t shift = 0;
  for (size_t i = from; i < words.size(); ++i) {
    if (words[i] == "shift")
      shift |= kShiftKey;
    else if (words[i] == "alt")
      shift |= kAltKey;
    else if (words[i] == "ctrl")
      shift |= kCtrlKey;
  }
  return shift;
}

void SetEnv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void CollectObjects(const THostObject& o, std::vector<const THostObject*>& out) {
  out.push_back(&o);
  for (const auto& m : o.members()) CollectObjects(*m, out);
}

}  // namespace

// Widths come from the headers and the shown rows only, so a long value further down does not
// widen the table.
std::vector<std::string> FormatDbView(const refhost::TDbView& view, size_t maxRows) {
  std::vector<std::string> lines;
  lines.push_back(Format("databázový pohled %s: %s", view.name.c_str(), view.table.c_str()));
  // Columns as wide as their longest shown value, counted in characters.
  auto width = [](const std::string& s) {
    // Skips UTF-8 continuation bytes (10xxxxxx), so "žena", five bytes, counts as four characters.
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  const size_t shown = std::min(maxRows, view.rows.size());
  std::vector<size_t> widths;
  for (const std::string& c : view.columns) widths.push_back(width(c));
  for (size_t r = 0; r < shown; ++r) {
    // A row with more values than headers has the extras left out; one with fewer gets empty cells
    // in row().
    for (size_t i = 0; i < widths.size() && i < view.rows[r].size(); ++i)
      widths[i] = std::max(widths[i], width(view.rows[r][i]));
  }
  auto row = [&](const std::vector<std::string>& values) {
    std::string line = "|";
    for (size_t i = 0; i < widths.size(); ++i) {
      const std::string v = i < values.size() ? values[i] : "";
      // widths[i] is at least the width of every value row() receives, so the subtraction cannot
      // wrap.
      line += " " + v + std::string(widths[i] - width(v), ' ') + " |";
    }
    return line;
  };
  lines.push_back(row(view.columns));
  std::string rule = "|";
  // Two more dashes than the width cover the blank on each side of a cell.
  for (size_t w : widths) rule += std::string(w + 2, '-') + "|";
  lines.push_back(rule);
  for (size_t r = 0; r < shown; ++r) lines.push_back(row(view.rows[r]));
  lines.push_back(
      Format("řádků: %lld, zobrazeno %zu", static_cast<long long>(view.row_count), shown));
  return lines;
}

TZandorHost::TZandorHost(const TSessionOptions& options, const TSessionScript* script,
                         std::ostream& out)
    : out_(out), origin_(script ? script->origin : std::string()) {
  // The module's statements are checked here, so that a mistake is reported
  // before anything runs rather than as an error box inside a command.
  if (script && script->hasModuleStatements) {
    // The backend is dropped right away; only the EScriptError it may throw matters here.
    THeadlessBackend check;
    LoadSessionScript(check, script->moduleText, script->origin);
  }
  std::string pattern = (fs::temp_directory_path() / "zandor-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why pattern is passed as a writable buffer and
  // then kept as the path.
  if (!mkdtemp(pattern.data())) throw EFileError("Dočasný adresář nelze vytvořit");
  tempDir_.path = pattern;
  uiLog_.path = tempDir_.path + "/ui.log";
  shellLog_.path = tempDir_.path + "/shell.log";
  // Set before the module is created below, so they are in place when it is initialised.
  SetEnv("PAZ_UI_LOG", uiLog_.path);
  SetEnv("PAZ_SHELL_LOG", shellLog_.path);
  if (script && script->hasModuleStatements) {
    const std::string answers = tempDir_.path + "/answers.txt";
    std::ofstream(answers, std::ios::binary) << script->moduleText;
    SetEnv("PAZ_UI_SCRIPT", answers);
  } else {
    // Without module statements the variable is removed, so a value inherited from the process
    // environment is not passed on.
    unsetenv("PAZ_UI_SCRIPT");
  }

  // Never-saved maps go to the temporary directory unless workDir names one.
  app_ = MakeCom<refhost::THostApp>(options.settingsPath,
                                    options.workDir.empty() ? tempDir_.path : options.workDir);
  // The host writes paths under its aliases in alias notation.
  TAliases aliases;
  aliases.Load();
  for (size_t i = 0; i < aliases.Count(); ++i)
    app_->aliases().entries.emplace_back(aliases[i].Name(), aliases[i].Directory());
  refhost::RegisterHostClasses(*app_);

  module_ = std::make_unique<TGmModule>(options.modulePath);
  module_->Initialize(static_cast<IApp*>(app_.get()));
  commands_ = module_->Describe();
  // Prints what the module logged during initialisation and moves the tails past it, so the first
  // statement reports only its own output.
  Report();
}

TZandorHost::~TZandorHost() {
  // The module finishes while the host still stands; the windows go while
  // the module's code is loaded, since their views hold the module's event
  // sinks; then the library goes.
  if (module_) module_->Finalize();
  // Closing a window changes the active one, so the loop runs until none is left.
  if (app_) {
    while (refhost::THostMapWindow* window = app_->active_window()) app_->CloseWindow(*window);
  }
  module_.reset();
  maps_.clear();
  if (app_) refhost::UnregisterHostClassesOf(app_.get());
  app_.reset();
}

TZandorHost::TTempDir::~TTempDir() {
  // The error_code overload keeps a failing removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

// Each line is also kept in lastOutput_ for expect until a statement that drives the module clears
// it.
void TZandorHost::Print(const std::string& line) {
  out_ << line << '\n';
  lastOutput_ += line;
  lastOutput_ += '\n';
}

// Reads from the saved offset up to the last complete line, and a missing file gives nothing. With
// "a\nbc" at offset 0 it returns "a" and moves the offset to 2; "bc" has no newline yet, so it is
// read on a later call.
std::vector<std::string> TZandorHost::NewLines(TTail& tail) {
  std::vector<std::string> lines;
  std::ifstream in(tail.path, std::ios::binary);
  if (!in) return lines;
  in.seekg(static_cast<std::streamoff>(tail.offset));
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line still being written
    tail.offset += line.size() + 1;
    lines.push_back(line);
  }
  return lines;
}

// Prints in a fixed order: module UI log, shell log, new host dialogs, new host commands, new tool
// lines, then a pending call error.
bool TZandorHost::Report() {
  bool complete = true;
  for (const std::string& line : NewLines(uiLog_)) {
    Print("  modul: " + line);
    // A line ending in " UNSCRIPTED" (11 characters) marks a prompt the answers file did not
    // cover. It is printed again as an error without the suffix and makes the result false.
    if (line.size() >= 11 && line.compare(line.size() - 11, 11, " UNSCRIPTED") == 0) {
      Print(Format("zandor: %s, řádek %d: skript neurčuje odpověď, příkaz zastaven: ",
                   origin_.c_str(), line_) +
            line.substr(0, line.size() - 11));
      complete = false;
    }
  }
  for (const std::string& line : NewLines(shellLog_)) Print("  shell: otevřít " + line);
  const auto& runs = app_->dialog_runs();
  // dialogRuns_ counts the records already printed, so each is reported once across calls;
  // commandRuns_ and toolLines_ work the same way.
  for (; dialogRuns_ < runs.size(); ++dialogRuns_) {
    const refhost::TDialogRun& r = runs[dialogRuns_];
    std::string what = "  hostitel: dialog " + r.dialog;
    if (!r.title.empty()) what += " \"" + r.title + "\"";
    if (!r.answered) {
      Print(what + " bez odpovědi");
      // The dialog names open and save are shown as open-file and save-file, so the message names
      // the hostdialog form the script needs.
      Print(
          Format("zandor: %s, řádek %d: skript neurčuje odpověď na dialog hostitele \"%s\" "
                 "(hostdialog %s), příkaz zastaven",
                 origin_.c_str(), line_, r.title.empty() ? r.dialog.c_str() : r.title.c_str(),
                 r.dialog == "open"   ? "open-file"
                 : r.dialog == "save" ? "save-file"
                                      : r.dialog.c_str()));
      complete = false;
    } else {
      if (r.dialog == "legend") {
        std::string offered;
        // Lists the layers the legend dialog offered as "number name" pairs, e.g. "1 A, 4 B".
        for (const auto& [number, name] : r.offered)
          offered += Format("%s%d %s", offered.empty() ? "" : ", ", number, name.c_str());
        Print(what + " nabízí vrstvy: " + (offered.empty() ? "(žádné)" : offered));
      }
      if (!r.error.empty())
        Print(what + " odmítnut: " + r.error);
      else if (r.dialog == "legend" && r.confirmed)
        Print(what + Format(" potvrzen: vrstva %d", r.chosen_layer));
      else
        Print(what + (r.confirmed ? " potvrzen" : " zrušen"));
    }
  }
  const auto& commands = app_->command_runs();
  for (; commandRuns_ < commands.size(); ++commandRuns_) {
    const refhost::TCommandRun& c = commands[commandRuns_];
    Print(Format("  hostitel: příkaz %s(%s, %s) -> 0x%08x", c.name.c_str(),
                 c.param1 ? c.param1->c_str() : "-", c.param2 ? c.param2->c_str() : "-",
                 static_cast<unsigned>(c.result)));
    if (!c.error.empty()) Print("  hostitel: chyba: " + c.error);
    // After a successful ShowDbCmd, whose name is matched ignoring case, the host's database view
    // is printed with up to 20 rows.
    if (Succeeded(c.result) && SameText(c.name, "Databaze.ShowDbCmd") && app_->db_view()) {
      for (const std::string& line : FormatDbView(*app_->db_view(), kDbViewPrintedRows))
        Print("  hostitel: " + line);
    }
  }
  for (; toolLines_ < app_->tool_log.size(); ++toolLines_)
    Print("  hostitel: nástroj " + app_->tool_log[toolLines_]);
  const std::string error = TakeCallError();
  if (!error.empty()) Print("  hostitel: chyba: " + error);
  return complete;
}

// Throws EHostError when no map window is open; Execute catches it and stops the session.
THostMapView& TZandorHost::View() {
  THostMapView* view = app_->active_view();
  if (!view) throw EHostError("Není otevřena žádná mapa (open-map)");
  return *view;
}

THostMap& TZandorHost::ActiveMap() {
  THostMap* map = View().active_map();
  if (!map) throw EHostError("Okno nemá mapu");
  return *map;
}

// After the user's input a host asks the module's tools in the view whether
// they are done (message 30) and stops those that are there (message 90).
void TZandorHost::StopFinishedTools(THostMapView& view) {
  // Only commands with a nonzero tool kind whose tool is in the view are asked, and message 90
  // follows only when message 30 answers exactly 1.
  for (const TGmCommand& c : commands_) {
    if (c.toolKind == 0 || !view.HasToolNamed(c.name)) continue;
    if (module_->Message(c.index, 30, nullptr) != 1) continue;
    module_->Message(c.index, 90, static_cast<IQMapView*>(&view));
    // Runs before the host's line, so the module's output from message 90 comes first.
    Report();
    Print("  hostitel: nástroj " + c.name + " skončil, zastaven v okně");
  }
}

IQMapView* TZandorHost::ViewParam() {
  THostMapView* view = app_->active_view();
  return view ? static_cast<IQMapView*>(view) : nullptr;
}

int32_t TZandorHost::CommandOf(const std::string& what) {
  const int32_t index = FindCommand(commands_, what);
  if (index < 0) throw EPazError("Modul nemá příkaz \"" + what + "\"");
  return index;
}

void TZandorHost::OpenMap(const std::string& path) {
  // Kept absolute: the module derives the map's database from its name and
  // the host writes it in alias notation.
  auto map = app_->OpenMap(fs::absolute(path).lexically_normal().string());
  // maps_ holds a reference to each opened map; the destructor clears it only after the module is
  // gone.
  maps_.push_back(map);
  app_->OpenWindow(map.get());
}

TSessionResult TZandorHost::Run(const TSessionScript& script) {
  // Replaced so that every message names this script.
  origin_ = script.origin;
  for (const THostStatement& s : script.host) {
    if (!Execute(s)) return srStopped;
  }
  return srOk;
}

bool TZandorHost::Execute(const THostStatement& s) {
  line_ = s.line;
  const auto& a = s.args;
  std::string echo = "> " + s.verb;
  // Words that contain a blank, or are empty, are quoted: the arguments "a b" and c print as >
  // echo "a b" c.
  for (const std::string& w : a)
    echo += (w.find(' ') == std::string::npos && !w.empty()) ? " " + w : " \"" + w + "\"";
  // Flushed, so that what the module writes to standard error comes after it.
  out_ << echo << std::endl;
  try {
    if (s.verb == "expect") {
      // expect neither prints nor clears, so several expects can test the same output. Host
      // statements after the last module-driving one add to what is searched.
      if (lastOutput_.find(a[0]) == std::string::npos) {
        out_ << Format("zandor: %s, řádek %d: výstup neobsahuje \"%s\"\n", origin_.c_str(), s.line,
                       a[0].c_str());
        return false;
      }
      return true;
    }
    const bool drivesModule = s.verb == "exec" || s.verb == "send" || s.verb == "click" ||
                              s.verb == "move" || s.verb == "key" || s.verb == "params";
    // Cleared before the statement runs, so expect sees its output and the Report that follows it.
    if (drivesModule) lastOutput_.clear();

    if (s.verb == "open-map") {
      OpenMap(a[0]);
      THostMap& map = ActiveMap();
      Print(Format("  mapa %s: %zu vrstev, okno 0x%llx", map.file_name().c_str(),
                   map.layers().size(),
                   static_cast<unsigned long long>(app_->active_window()->handle())));
    } else if (s.verb == "new-map") {
      auto map = app_->NewMap();
      maps_.push_back(map);
      app_->OpenWindow(map.get());
      Print("  nová mapa " + map->file_name());
    } else if (s.verb == "save-map") {
      THostMap& map = ActiveMap();
      if (a.empty())
        map.Save();
      else
        map.SaveAs(a[0]);
      Print("  uloženo do " + map.file_name());
    } else if (s.verb == "select") {
      THostMapView& view = View();
      THostMap& map = ActiveMap();
      auto& selection = view.selection();
      if (a[0] == "none") {
        selection.Unselect();
      } else {
        // Each select replaces the previous selection.
        selection.Unselect();
        for (const auto& [number, layer] : map.layers()) {
          for (const auto& o : layer->objects()) {
            bool take = a[0] == "all";
            for (size_t i = 1; i < a.size() && !take; ++i) {
              // With "layer" an object is taken when its layer number matches any listed number,
              // with "id" when its own ID does; "all" takes every object.
              take = a[0] == "layer" ? number == ToInt(a[i]) : o->id() == ToInt(a[i]);
            }
            if (take) selection.Select(o.get());
          }
        }
      }
      Print(Format("  vybráno %zu objektů", selection.items().size()));
    } else if (s.verb == "delete") {
      THostMap& map = ActiveMap();
      // Objects are collected first and erased afterwards, so no layer changes while it is being
      // walked.
      std::vector<THostObject*> doomed;
      for (const auto& [number, layer] : map.layers())
        for (const auto& o : layer->objects())
          for (size_t i = 1; i < a.size(); ++i)
            if (o->id() == ToInt(a[i])) doomed.push_back(o.get());
      for (THostObject* o : doomed) o->layer()->Erase(o);
      map.modified = true;
      Print(Format("  smazáno %zu objektů", doomed.size()));
    } else if (s.verb == "add-point") {
      THostMap& map = ActiveMap();
      auto o = THostObject::Create('B');
      // a[0] names the layer and a[1], a[2] the coordinates; the ID comes from the map's
      // NewObjectID.
      o->AddElement("", {{ToDouble(a[1]), ToDouble(a[2]), 0}});
      int32_t id = 0;
      HostCheck(map.NewObjectID(0, &id), "IMap.NewObjectID");
      o->set_id(id);
      map.AddLayer(ToInt(a[0])).Insert(o.get());
      Print(Format("  nový bod %d ve vrstvě %d", id, ToInt(a[0])));
    } else if (s.verb == "current") {
      THostMap& map = ActiveMap();
      THostObject* found = nullptr;
      for (const auto& [number, layer] : map.layers()) {
        for (const auto& o : layer->objects()) {
          // When IDs repeat, the last object found wins.
          if (o->id() == ToInt(a[1])) found = o.get();
        }
      }
      if (!found) throw EHostError("Mapa nemá objekt s ID " + a[1]);
      HostCheck(View().SetActualObject(found->AsObj()), "IQMapView.SetActualObject");
      Print(Format("  aktuální objekt %d (%c, vrstva %d)", found->id(), found->kind(),
                   found->layer() ? found->layer()->number() : -1));
    } else if (s.verb == "click" || s.verb == "move") {
      THostMapView& view = View();
      double wx = 0, wy = 0;
      view.ToWindow(ToDouble(a[0]), ToDouble(a[1]), wx, wy);
      // Map coordinates become window pixels rounded to the nearest value, e.g. 10.5 gives 11.
      const int32_t x = static_cast<int32_t>(std::lround(wx)),
                    y = static_cast<int32_t>(std::lround(wy));
      if (s.verb == "move") {
        HostCheck(app_->UserMove(view, 0, x, y), "OnMouseMove");
      } else {
        size_t next = 2;
        // Button codes: 0 for left, also the default, 1 for right and 2 for middle.
        int32_t button = 0;
        if (a.size() > 2 && a[2] == "right")
          button = 1, next = 3;
        else if (a.size() > 2 && a[2] == "middle")
          button = 2, next = 3;
        else if (a.size() > 2 && a[2] == "left")
          next = 3;
        const int32_t shift = ShiftOf(a, next);
        HostCheck(app_->UserClick(view, button, shift, x, y), "OnMouseDown/OnMouseUp");
      }
      Print(Format("  okno %d, %d; události pro %zu posluchačů", x, y, view.sink_count()));
      StopFinishedTools(view);
    } else if (s.verb == "key") {
      const uint16_t key = ParseKeyName(a[0]);
      // ParseKeyName returns 0 for a name it does not know.
      if (key == 0) throw EPazError("Neznámá klávesa \"" + a[0] + "\"");
      THostMapView& view = View();
      const int32_t shift = ShiftOf(a, 1);
      HostCheck(app_->UserKey(view, key, shift), "OnKeyDown/OnKeyUp");
      Print(Format("  klávesa %u; události pro %zu posluchačů", key, view.sink_count()));
      StopFinishedTools(view);
    } else if (s.verb == "exec" || s.verb == "send" || s.verb == "params") {
      int32_t index = 0, code = kExecute;
      std::string text;
      if (s.verb == "params") {
        // The view parameters go to the module's tool current in the view.
        const std::string& tool = View().active_tool();
        index = tool.empty() ? -1 : FindCommand(commands_, tool);
        if (index < 0) {
          throw EHostError("V okně není aktivní nástroj modulu" +
                           (tool.empty() ? std::string() : " (aktivní je " + tool + ")"));
        }
        code = kSetViewParameters;
        text = a[0];
      } else {
        index = CommandOf(a[0]);
        // send takes the message code from a[1] and an optional text from a[2].
        if (s.verb == "send") code = ToInt(a[1]);
        if (s.verb == "send" && a.size() > 2) text = a[2];
      }
      std::string answer;
      // Code 10 fills a CommandInfo record the host provides, never a view.
      std::array<uint8_t, TCommandInfo::kSize> record{};
      // The record starts zeroed. Every other code gets the active view, or null when no window is
      // open.
      void* param = code == kDescribe ? static_cast<void*>(record.data()) : ViewParam();
      const int32_t result = module_->Message(index, code, param, text, &answer);
      // What the module posted to a window is handled once it has returned.
      app_->DeliverPostedMessages();
      // This result decides whether the session goes on. The branch returns here and skips the
      // final Report.
      const bool complete = Report();
      std::string line =
          Format("  %s [%d], zpráva %d -> %d", commands_[index].name.c_str(), index, code, result);
      // The module's text answer is shown only for codes 100 and 300.
      if (code == 100 || code == 300) line += " \"" + answer + "\"";
      if (code == kDescribe) {
        const TCommandInfo info(record.data());
        line += Format(" flags=%u tool=%u menu=\"%s\" hint=\"%s\" toolbar=\"%s\" bitmap=\"%s\"",
                       info.Flags(), info.ToolKind(), info.MenuPath().c_str(), info.Hint().c_str(),
                       info.ToolbarName().c_str(), info.BitmapName().c_str());
      }
      Print(line);
      if (s.verb == "params") StopFinishedTools(View());
      return complete;
    } else if (s.verb == "hostdialog") {
      // Answers queue per kind and are taken in order by later dialogs.
      auto& answers = app_->answers();
      const bool cancel = a[1] == "cancel";
      if (a[0] == "open-file" || a[0] == "save-file") {
        refhost::TFileAnswer f;
        // A relative path is made absolute against the current directory at the time the statement
        // runs; a missing z for coord is 0.
        if (!cancel) f.path = fs::absolute(a[1]).string();
        (a[0] == "open-file" ? answers.open_file : answers.save_file).push_back(f);
      } else if (a[0] == "legend") {
        answers.legend.push_back(cancel ? std::nullopt : std::optional<int32_t>(ToInt(a[1])));
      } else {
        std::optional<refhost::TVertex> v;
        if (!cancel)
          v = refhost::TVertex{ToDouble(a[1]), ToDouble(a[2]), a.size() > 3 ? ToDouble(a[3]) : 0};
        answers.coord.push_back(v);
      }
    } else if (s.verb == "setting") {
      refhost::THostSettings& settings = app_->settings();
      // With a value the setting is written first; either way it is read back and printed.
      if (a.size() > 1) settings.Set(a[0], a[1]);
      const auto value = settings.Get(a[0]);
      Print("  nastavení " + a[0] + (value ? "=" + *value : " není"));
    } else if (s.verb == "menu") {
      // Written to out_ directly rather than through Print, so expect cannot find the menu text.
      out_ << FormatCommandList(commands_) << FormatMenu(commands_);
    } else if (s.verb == "print") {
      THostMap& map = ActiveMap();
      if (a[0] == "map") {
        std::map<char, int> kinds;
        for (const auto& [number, layer] : map.layers()) {
          // std::map's operator[] starts absent kinds at 0, so a map without areas prints 0 for
          // them.
          for (const auto& o : layer->objects()) ++kinds[o->kind()];
        }
        Print(Format("  mapa %s, souřadnice %d, vrstev %zu, bodů %d, linií %d, ploch %d, skupin %d",
                     map.file_name().c_str(), map.coord_system, map.layers().size(), kinds['B'],
                     kinds['L'], kinds['A'], kinds['G']));
      } else if (a[0] == "layers") {
        for (const auto& [number, layer] : map.layers()) {
          const auto* def = map.legend().FindDef(number);
          Print(Format("  vrstva %4d  %3zu objektů  %s", number, layer->objects().size(),
                       def ? def->name.c_str() : "(bez legendy)"));
        }
      } else {
        std::string ids;
        for (const auto& o : View().selection().items()) ids += Format(" %d", o->id());
        Print(Format("  výběr %zu:", View().selection().items().size()) + ids);
      }
    } else if (s.verb == "render") {
      const std::string svg = RenderSvg(ActiveMap());
      std::ofstream file(a[0], std::ios::binary | std::ios::trunc);
      file << svg;
      // Closing first flushes the file, so a failed write shows in the stream state checked next.
      file.close();
      if (!file) throw EFileError("Soubor \"" + a[0] + "\" nelze zapsat");
      Print("  vykresleno do " + a[0]);
    } else if (s.verb == "echo") {
      std::string text;
      for (const std::string& w : a) text += (text.empty() ? "" : " ") + w;
      Print(text);
    }
    return Report();
  } catch (const std::exception& e) {
    // Report runs first, so what happened before the failure is printed ahead of the error line.
    Report();
    out_ << Format("zandor: %s, řádek %d: ", origin_.c_str(), s.line) << e.what() << '\n';
    return false;
  }
}

}  // namespace paz::zandor
