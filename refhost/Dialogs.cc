// The host's creatable classes: the event control, the new objects, the
// objects collection and the dialogs, which take their answers from the
// application's answer queues instead of a user.
#include <filesystem>
#include <type_traits>

#include "base/CaseFold.h"
#include "base/Format.h"
#include "host/Creators.h"
#include "host/ComRegistry.h"
#include "refhost/App.h"

namespace paz::refhost {

namespace fs = std::filesystem;

namespace {

// Forwards each input event to the attached handler and answers kOk when none is attached, so a
// null SetHandler turns events into no-ops.
class TEventControl : public TComObject<IQMEventControl, IQMEvent> {
 public:
  HResult PAZ_STDCALL SetHandler(IQMEventHandler* handler) override {
    handler_ = ComPtr<IQMEventHandler>(handler);
    return kOk;
  }
  HResult PAZ_STDCALL GetHandler(IQMEventHandler** out) override {
    return ReturnObject<IQMEventHandler>(handler_, out);
  }

  // Events reach the handler with the control as their sender.
  HResult PAZ_STDCALL OnMouseDown(IUnknown*, IQMapView* view, int32_t button, int32_t shift,
                                  int32_t x, int32_t y) override {
    ComPtr<IQMEventHandler> h = handler_;  // the handler may detach itself
    return h ? h->OnMouseDown(Identity(), view, button, shift, x, y) : kOk;
  }
  HResult PAZ_STDCALL OnMouseMove(IUnknown*, IQMapView* view, int32_t shift, int32_t x,
                                  int32_t y) override {
    ComPtr<IQMEventHandler> h = handler_;
    return h ? h->OnMouseMove(Identity(), view, shift, x, y) : kOk;
  }
  HResult PAZ_STDCALL OnMouseUp(IUnknown*, IQMapView* view, int32_t button, int32_t shift,
                                int32_t x, int32_t y) override {
    ComPtr<IQMEventHandler> h = handler_;
    return h ? h->OnMouseUp(Identity(), view, button, shift, x, y) : kOk;
  }
  HResult PAZ_STDCALL OnKeyDown(IUnknown*, IQMapView* view, int32_t key, int32_t shift) override {
    ComPtr<IQMEventHandler> h = handler_;
    return h ? h->OnKeyDown(Identity(), view, key, shift) : kOk;
  }
  HResult PAZ_STDCALL OnKeyUp(IUnknown*, IQMapView* view, int32_t key, int32_t shift) override {
    ComPtr<IQMEventHandler> h = handler_;
    return h ? h->OnKeyUp(Identity(), view, key, shift) : kOk;
  }
  HResult PAZ_STDCALL OnUpdateCursor(IUnknown*, IQMapView* view, HostHandle* cursor) override {
    ComPtr<IQMEventHandler> h = handler_;
    return h ? h->OnUpdateCursor(Identity(), view, cursor) : kOk;
  }

 private:
  ComPtr<IQMEventHandler> handler_;
};

// Collects its settings in run_, which becomes the log record. Execute takes the next answer from
// the open or save queue chosen at construction. GetFileName and GetTableReference read the answer
// from the last Execute.
class TFileDialog : public TComObject<IHostFileDialog> {
 public:
  TFileDialog(THostApp* app, bool save) : app_(app) { run_.dialog = save ? "save" : "open"; }

  HResult PAZ_STDCALL SetParentWindow(HostHandle window) override {
    run_.parent = window;
    return kOk;
  }
  HResult PAZ_STDCALL SetTitle(const char16_t* t) override { return SetText(run_.title, t); }
  HResult PAZ_STDCALL SetFilter(const char16_t* t) override { return SetText(run_.filter, t); }
  HResult PAZ_STDCALL SetInitialDir(const char16_t* t) override {
    return SetText(run_.initial_dir, t);
  }
  HResult PAZ_STDCALL SetOptions(int32_t options) override {
    run_.options = options;
    return kOk;
  }
  HResult PAZ_STDCALL Execute(WordBool* confirmed) override {
    if (!confirmed) return kPointer;
    return Guarded([&] {
      // The queue belongs to the app, so popping it uses the answer up for every later dialog, not
      // only this one.
      auto& queue = run_.dialog == "save" ? app_->answers().save_file : app_->answers().open_file;
      // A per-call copy keeps the answered and confirmed flags of one run out of the next Execute
      // on the same object.
      TDialogRun run = run_;
      // Reset so that an empty queue leaves no path from an earlier run, and GetFileName then
      // gives empty text.
      answer_ = TFileAnswer{};
      if (!queue.empty()) {
        answer_ = queue.front();
        queue.pop_front();
        run.answered = true;
      }
      // Confirmation follows the presence of a path, not of a queued answer: a queued answer
      // without a path is logged as answered but not confirmed.
      run.confirmed = answer_.path.has_value();
      app_->LogDialog(run);
      *confirmed = ToWordBool(run.confirmed);
      return kOk;
    });
  }
  HResult PAZ_STDCALL GetFileName(Bstr* out) override {
    return ReturnText(answer_.path.value_or(""), out);
  }
  // A .dbf file is the table of its name in the dBase database of its
  // directory; other files need the answer to name the table.
  HResult PAZ_STDCALL GetTableReference(Bstr* out) override {
    return Guarded([&] {
      // An explicit reference in the answer wins. Otherwise "/data/roads.dbf" gives
      // "roads;dBase;/data", and any other file gives empty text.
      std::string ref = answer_.table_reference;
      if (ref.empty() && answer_.path) {
        const fs::path p(*answer_.path);
        if (SameText(p.extension().string(), ".dbf")) ref = p.stem().string() + ";dBase;" + p.parent_path().string();
      }
      return ReturnText(ref, out);
    });
  }

 private:
  // Converts the UTF-16 text with InText inside Guarded, the same way the other text setters do.
  static HResult SetText(std::string& field, const char16_t* text) {
    return Guarded([&] {
      field = InText(text);
      return kOk;
    });
  }

  ComPtr<THostApp> app_;
  TDialogRun run_;
  TFileAnswer answer_;
};

class TLegendDialog : public TComObject<ILegendDialog> {
 public:
  explicit TLegendDialog(THostApp* app) : app_(app) {}

  HResult PAZ_STDCALL SetParentWindow(HostHandle window) override {
    parent_ = window;
    return kOk;
  }
  // Offers the map's layer definitions; a scripted choice must name one of
  // them, else the dialog fails with the reason logged.
  HResult PAZ_STDCALL Execute(int32_t mode, IQMapView* view, IMap* map, int32_t* layer,
                              WordBool* chosen) override {
    // The legend and file name are read from the host's own map type, so an IMap from outside the
    // host gives kInvalidArg.
    if (!view || !map || !layer || !chosen) return kPointer;
    THostMap* hostMap = dynamic_cast<THostMap*>(map);
    if (!hostMap) return kInvalidArg;
    return Guarded([&]() -> HResult {
      TDialogRun run;
      run.dialog = "legend";
      run.parent = parent_;
      run.legend_mode = mode;
      // Logs the caller's incoming layer before it may be overwritten.
      run.legend_layer = *layer;
      // Logs each legend definition's number and name, in the order defs iterates.
      for (const auto& [number, def] : hostMap->legend().defs)
        run.offered.emplace_back(number, def->name);
      auto& queue = app_->answers().legend;
      std::optional<int32_t> answer;
      if (!queue.empty()) {
        answer = queue.front();
        queue.pop_front();
        run.answered = true;
      }
      // With definitions 1 and 5, a queued 7 fails here: the error is logged and set as the call's
      // error text, and *layer and *chosen are left untouched.
      if (answer && !hostMap->legend().FindDef(*answer)) {
        run.error = Format("Legenda mapy %s nemá vrstvu %d", hostMap->file_name().c_str(), *answer);
        SetErrorText(run.error);
        app_->LogDialog(run);
        return kInvalidArg;
      }
      // An empty queue gives kOk with *chosen false and *layer unchanged.
      run.confirmed = answer.has_value();
      if (answer) run.chosen_layer = *answer;
      app_->LogDialog(run);
      if (answer) *layer = *answer;
      *chosen = ToWordBool(run.confirmed);
      return kOk;
    });
  }

 private:
  ComPtr<THostApp> app_;
  HostHandle parent_ = 0;
};

// Setters fill run_. SetValues also seeds point_, so GetX, GetY and GetZ return the initial values
// after a cancelled Execute and the answer after a confirmed one.
class TCoordDialog : public TComObject<ICoordDialog> {
 public:
  explicit TCoordDialog(THostApp* app) : app_(app) { run_.dialog = "coord"; }

  HResult PAZ_STDCALL SetParentWindow(HostHandle window) override {
    run_.parent = window;
    return kOk;
  }
  HResult PAZ_STDCALL SetCoordSystem(int32_t kind) override {
    run_.coord_system = kind;
    return kOk;
  }
  HResult PAZ_STDCALL SetZMode(int32_t mode) override {
    run_.z_mode = mode;
    return kOk;
  }
  // The two flags are accepted and not kept.
  HResult PAZ_STDCALL SetReferencePoint(double x, double y, WordBool, WordBool) override {
    run_.ref_x = x;
    run_.ref_y = y;
    return kOk;
  }
  HResult PAZ_STDCALL SetValues(double bearing, double x, double y, double z) override {
    run_.bearing = bearing;
    run_.initial = {x, y, z};
    // A later SetValues overwrites the point of an earlier answered Execute.
    point_ = run_.initial;
    return kOk;
  }
  HResult PAZ_STDCALL Execute(WordBool* confirmed) override {
    if (!confirmed) return kPointer;
    return Guarded([&] {
      TDialogRun run = run_;
      auto& queue = app_->answers().coord;
      std::optional<TVertex> answer;
      if (!queue.empty()) {
        answer = queue.front();
        queue.pop_front();
        run.answered = true;
      }
      // Without an answer point_ keeps whatever it had, including the answer of an earlier
      // Execute.
      if (answer) point_ = *answer;
      run.confirmed = answer.has_value();
      app_->LogDialog(run);
      *confirmed = ToWordBool(run.confirmed);
      return kOk;
    });
  }
  HResult PAZ_STDCALL GetX(double* x) override { return ReturnValue(point_.x, x); }
  HResult PAZ_STDCALL GetY(double* y) override { return ReturnValue(point_.y, y); }
  HResult PAZ_STDCALL GetZ(double* z) override { return ReturnValue(point_.z, z); }

 private:
  ComPtr<THostApp> app_;
  TDialogRun run_;
  TVertex point_;
};

// Remembers the app passed to the last RegisterHostClasses, so UnregisterHostClassesOf can tell
// whether the registration belongs to a given app.
THostApp* g_registeredApp = nullptr;

// Every factory hands its new object out through QueryInterface, so an interface the object lacks
// yields QueryInterface's result.
template <class I>
HResult Answer(const ComPtr<I>& object, const Guid* iid, void** out) {
  return object->QueryInterface(*iid, out);
}

// The event control and the collection ignore the context pointer; they need no app.
HResult MakeEventControl(void*, const Guid* iid, void** out) {
  return Guarded([&] { return Answer(MakeCom<TEventControl>(), iid, out); });
}
// 'B' gives a point and 'L' a line; every other letter, as used in kClasses 'A', gives a polygon.
// The same letter is passed to THostObject::Create.
template <char Kind>
HResult MakeObject(void*, const Guid* iid, void** out) {
  using Own = std::conditional_t<Kind == 'B', IPointObj,
                                 std::conditional_t<Kind == 'L', ILineObj, IPolygonObj>>;
  return Guarded([&] {
    ComPtr<THostObject> object = THostObject::Create(Kind);
    // The interface of the object's own kind is what creators ask for: it
    // takes over the creation reference without another round of counting.
    if (out && *iid == Own::kIid) {
      *out = static_cast<Own*>(object.detach());
      return kOk;
    }
    // Any other interface, or a null out, goes through QueryInterface.
    return Answer(object, iid, out);
  });
}
HResult MakeCollection(void*, const Guid* iid, void** out) {
  return Guarded([&] { return Answer(MakeCom<TObjectsCollection>(), iid, out); });
}
// The context is the app pointer given at registration; Save selects the save queue and log name.
template <bool Save>
HResult MakeFileDialog(void* app, const Guid* iid, void** out) {
  return Guarded(
      [&] { return Answer(MakeCom<TFileDialog>(static_cast<THostApp*>(app), Save), iid, out); });
}
HResult MakeLegendDialog(void* app, const Guid* iid, void** out) {
  return Guarded(
      [&] { return Answer(MakeCom<TLegendDialog>(static_cast<THostApp*>(app)), iid, out); });
}
HResult MakeCoordDialog(void* app, const Guid* iid, void** out) {
  return Guarded(
      [&] { return Answer(MakeCom<TCoordDialog>(static_cast<THostApp*>(app)), iid, out); });
}

struct TClassEntry {
  const Guid* clsid;
  PazClassFactory factory;
};

// Registration and unregistration both walk this one table, so they cover the same class IDs.
const TClassEntry kClasses[] = {
    {&kClsidEventControl, &MakeEventControl},
    {&kClsidPointObj, &MakeObject<'B'>},
    {&kClsidLineObj, &MakeObject<'L'>},
    {&kClsidPolygonObj, &MakeObject<'A'>},
    {&kClsidObjectsCollection, &MakeCollection},
    {&kClsidOpenFileDialog, &MakeFileDialog<false>},
    {&kClsidSaveFileDialog, &MakeFileDialog<true>},
    {&kClsidLegendDialog, &MakeLegendDialog},
    {&kClsidInputCoordDialog, &MakeCoordDialog},
};

}  // namespace

// Each factory receives &app as its context and casts it back to THostApp*. A later call records
// its own app in g_registeredApp.
void RegisterHostClasses(THostApp& app) {
  for (const TClassEntry& c : kClasses) PazCoRegisterClass(c.clsid, c.factory, &app);
  g_registeredApp = &app;
}

void UnregisterHostClasses() {
  // Passes a null factory and a null context for every class ID in the table.
  for (const TClassEntry& c : kClasses) PazCoRegisterClass(c.clsid, nullptr, nullptr);
  g_registeredApp = nullptr;
}

void UnregisterHostClassesOf(const THostApp* app) {
  // Does nothing for a null app or for an app other than the last one registered.
  if (app && g_registeredApp == app) UnregisterHostClasses();
}

}  // namespace paz::refhost
