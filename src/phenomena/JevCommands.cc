/*
 * Runs the two phenomenon commands on a map view. InsertJevAt creates an object at a clicked
 * point, and EditCurrentJev attaches the dialog's phenomenon row to the current object and, on
 * request, to the selected ones. Each command builds a TJevyDlg, initializes it with the view,
 * sets its role, and repeats ShowModal until the grid row is saved or the user leaves. The objects
 * then go to the phenomenon's layer from GetJevLayer, with both layers locked for edit before any
 * move. EditCurrentJev tells the host about layer moves through IMap.NotifyChanged and redraws the
 * view.
 */
#include "phenomena/JevCommands.h"

#include <string>

#include "base/Errors.h"
#include "host/Creators.h"
#include "phenomena/JevMain.h"
#include "tables/Preview.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

constexpr uint32_t kRightButtonDown = 0x0204;
constexpr uintptr_t kRightButtonFlag = 2;

// Any other letter gives an empty pointer, which makes InsertJevAt return false.
ComPtr<Obj> NewObjectOf(char typ) {
  switch (typ) {
    case 'B':
      return CoPointObj().As<Obj>();
    case 'L':
      return CoLineObj().As<Obj>();
    case 'A':
      return CoPolygonObj().As<Obj>();
    default:
      return {};
  }
}

ComPtr<ILayer> LayerOf(Obj& object) {
  ComPtr<IUnknown> layer;
  HostCheck(object.GetLayer(layer.out()), "Obj.GetLayer");
  return layer.As<ILayer>();
}

// A null layer gives a null map, which callers treat as being outside the active map.
ComPtr<IMap> MapOf(ILayer* layer) {
  ComPtr<IMap> map;
  if (layer) HostCheck(layer->GetMap(map.out()), "ILayer.GetMap");
  return map;
}

int32_t NumberOf(ILayer& layer) {
  int32_t number = 0;
  HostCheck(layer.GetNumber(&number), "ILayer.GetNumber");
  return number;
}

void LockForEdit(ILayer& layer) {
  WordBool locked = kFalse;  // a read-only layer refuses the move itself
  HostCheck(layer.LockForEdit(&locked), "ILayer.LockForEdit");
}

// The object is removed from its source before it is added to the target, and then updated.
void MoveToLayer(Obj& object, ILayer& from, ILayer& to) {
  ComPtr<LayerObjects> source, target;
  HostCheck(from.GetObjects(source.out()), "ILayer.GetObjects");
  HostCheck(to.GetObjects(target.out()), "ILayer.GetObjects");
  HostCheck(source->Remove(&object), "LayerObjects.Remove");
  HostCheck(target->Add(&object), "LayerObjects.Add");
  HostCheck(object.Update(), "Obj.Update");
}

void RunHostCommand(IApp* app, const char16_t* name) {
  // A missing host is an error here rather than a skipped step, because the follow-up command is
  // part of the insertion.
  if (!app) throw EHostError("Hostitel není znám, jeho příkaz nelze spustit");
  HostCheck(app->ExecuteCommand(name, u"", u""), "IApp.ExecuteCommand");
}

// The edited object's row is normally loaded with the template; an object
// without an ID (0) gets none loaded, so its row is found or added here
// instead of editing a table that is not open.
bool SaveEditedRow(TJevyDlg& dlg) {
  if (dlg.TableJev.Active()) return dlg.SaveGridRow(false, dlg.ObjectId);
  if (!dlg.OpenJevTable(true)) return false;
  const bool found = dlg.TableJev.Locate("ID", db::TValue(static_cast<int64_t>(dlg.ObjectId)));
  // Inserts a new row when the ID has none, and updates the found row otherwise.
  return dlg.SaveGridRow(!found, dlg.ObjectId);
}

}  // namespace

bool InsertJevAt(IQMapView& view, IApp* app, double x, double y, double z, bool& finished) {
  TJevyDlg dlg(nullptr, app);
  // The dialog's Init failing means nothing is inserted and the result is false.
  if (!dlg.Init(&view, "Vložení jevu", false)) return false;
  dlg.PrepareRole(TJevyRole::Insert);

  ComPtr<IMap> map;
  HostCheck(view.GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EHostError("Mapový pohled nemá aktivní mapu");
  ComPtr<Obj> object;
  int32_t id = 0;
  bool idDrawn = false;
  for (;;) {
    if (dlg.ShowModal() != mrOk) return false;
    // The object is rebuilt each round because the user may change the phenomenon, and with it
    // Typ.
    object = NewObjectOf(dlg.Typ);
    if (!object) return false;
    dlg.OpenJevTable(true);
    // The ID is drawn only once, so a retry after a failed save reuses the same ID.
    if (!idDrawn) {
      HostCheck(map->NewObjectID(0, &id), "IMap.NewObjectID");
      idDrawn = true;
    }
    if (dlg.SaveGridRow(true, id)) break;
  }

  ComPtr<ILayer> layer;
  dlg.GetJevLayer("", layer);
  if (!layer) throw EHostError("Vrstvu jevu " + dlg.Jev + " nelze v mapě založit");
  LockForEdit(*layer);

  // The object gets the saved row's ID and one element holding the single clicked point.
  HostCheck(object->SetID(id), "Obj.SetID");
  ComPtr<Elements> elements;
  HostCheck(object->GetElements(elements.out()), "Obj.GetElements");
  ComPtr<Element> element;
  HostCheck(elements->Add(element.out()), "Elements.Add");
  ComPtr<Points> points;
  HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
  HostCheck(points->Add(x, y, z), "Points.Add");
  if (dlg.Typ == 'A') {
    ComPtr<Element> last;
    HostCheck(elements->Last(last.out()), "Elements.Last");
    HostCheck(last->SetKind(u"P"), "Element.SetKind");
  }
  ComPtr<LayerObjects> objects;
  HostCheck(layer->GetObjects(objects.out()), "ILayer.GetObjects");
  HostCheck(objects->Add(object.get()), "LayerObjects.Add");
  HostCheck(map->AddObject(object.get(), kTrue), "IMap.AddObject");
  HostCheck(view.SetActualObject(object.get()), "IQMapView.SetActualObject");
  // Set once the object is in the map, before host commands that may throw.
  finished = true;

  // Points are complete at this step. Lines and areas go on to the host's modify command and a
  // right-button press at the click.
  if (dlg.Typ == 'B') {
    RunHostCommand(app, u"Commands.DetectObjCmd");
    return true;
  }
  RunHostCommand(app, u"Modify.ModifyObjectCmd");
  int32_t wx = 0, wy = 0;
  HostCheck(view.MapToWindow(x, y, &wx, &wy), "IQMapView.MapToWindow");
  ComPtr<IMapWindow> window;
  HostCheck(app->GetActiveMapWindow(window.out()), "IApp.GetActiveMapWindow");
  if (!window) throw EHostError("Hostitel nemá aktivní mapové okno");
  // Packs x into the low 16 bits and y into the high 16 bits. For wx=100 and wy=200 that gives
  // 200*65536+100 = 13,107,300.
  const intptr_t position = static_cast<intptr_t>((static_cast<uint32_t>(wy) & 0xFFFF) << 16 |
                                                  (static_cast<uint32_t>(wx) & 0xFFFF));
  HostCheck(window->PostViewMessage(kRightButtonDown, kRightButtonFlag, position),
            "IMapWindow.PostViewMessage");
  return true;
}

void EditCurrentJev(IQMapView& view, IApp* app) {
  ComPtr<Obj> current;
  HostCheck(view.GetActualObject(current.out()), "IQMapView.GetActualObject");
  // With no current object the user is told, and the command aborts.
  if (!current) {
    ShowInfo("V mapě není žádný aktuální objekt, jehož jev by bylo možné upravit");
    throw EAbort();
  }
  ComPtr<ILayer> currentLayer = LayerOf(*current);
  ComPtr<IMap> objectMap = MapOf(currentLayer.get());
  ComPtr<IMap> active;
  HostCheck(view.GetActiveMap(active.out()), "IQMapView.GetActiveMap");
  // The object's map becomes active so that selected objects are compared against that map.
  if (objectMap && !SameObject(objectMap.get(), active.get())) {
    HostCheck(view.SetActiveMap(objectMap.get()), "IQMapView.SetActiveMap");
    active = objectMap;
  }

  // 0 means no object moved, 1 means some moved, and 2 means a moved object has a positive ID.
  // Only 2 is passed to NotifyChanged as true.
  int layerChange = 0;
  TJevyDlg dlg(nullptr, app);
  // Whichever way the execution ends, objects that changed layer are
  // announced to the host and the view is redrawn.
  auto announce = [&] {
    if (layerChange == 0) return;
    if (active) HostCheck(active->NotifyChanged(ToWordBool(layerChange == 2)), "IMap.NotifyChanged");
    ComPtr<IUpdater> updater;
    HostCheck(view.GetUpdater(updater.out()), "IQMapView.GetUpdater");
    if (updater) HostCheck(updater->Update(), "IUpdater.Update");
  };
  try {
    if (!dlg.Init(&view, "Úprava jevu", false)) throw EAbort();
    dlg.PrepareRole(TJevyRole::Edit);
    int32_t objectId = 0;
    HostCheck(current->GetID(&objectId), "Obj.GetID");
    dlg.ObjectId = objectId;
    int32_t layerNumber = 0;
    HostCheck(current->GetLayerNumber(&layerNumber), "Obj.GetLayerNumber");
    // The template path is set only when the layer maps to a phenomenon.
    if (dlg.FindJevByLayer(layerNumber)) dlg.NameDbf.SetText(dlg.TemplatePath());
    dlg.Picker.Fill(dlg.TableCis, dlg.Kod, dlg.Jev);

    for (;;) {
      const int result = dlg.ShowModal();
      if (result == mrOk) {
        if (SaveEditedRow(dlg)) break;
        continue;
      }
      // Retry opens the table in the host's database view. It then ends the command like any other
      // result apart from OK.
      if (result == mrRetry) {
        BstrHolder settingsFile;
        HostCheck(active->GetAliasFileName(settingsFile.out()), "IMap.GetAliasFileName");
        ShowInHostDatabaseView(app, settingsFile.Utf8(), dlg.MapDatabase(), dlg.TableJev);
      }
      throw EAbort();
    }
    dlg.SetSystemFields(current.get(), false, false);

    ComPtr<ILayer> jevLayer;
    dlg.GetJevLayer("", jevLayer);
    if (!jevLayer) throw EHostError("Vrstvu jevu " + dlg.Jev + " nelze v mapě založit");
    const int32_t jevNumber = NumberOf(*jevLayer);
    // The object is moved only when its layer number differs from the phenomenon layer's number.
    if (currentLayer && NumberOf(*currentLayer) != jevNumber) {
      layerChange = dlg.ObjectId > 0 ? 2 : 1;
      LockForEdit(*jevLayer);
      LockForEdit(*currentLayer);
      MoveToLayer(*current, *currentLayer, *jevLayer);
    }

    ComPtr<SelectedObjects> selection;
    HostCheck(view.GetSelectedObjects(selection.out()), "IQMapView.GetSelectedObjects");
    int32_t selected = 0;
    if (selection) HostCheck(selection->GetSelCount(&selected), "SelectedObjects.GetSelCount");
    if (selected > 0 && AskYesNo("Doplnit jev i pro označené objekty?")) {
      int32_t count = 0;
      HostCheck(selection->Count(&count), "SelectedObjects.Count");
      const std::string typ(1, dlg.Typ);
      for (int32_t i = 0; i < count; ++i) {
        ComPtr<Obj> o;
        HostCheck(selection->Item(i, o.out()), "SelectedObjects.Item");
        // This skips the current object, objects in other maps, objects of another kind, and
        // objects that already have a row. The loop stops at the first failed save.
        if (!o || SameObject(o.get(), current.get())) continue;
        ComPtr<ILayer> oLayer = LayerOf(*o);
        ComPtr<IMap> oMap = MapOf(oLayer.get());
        if (!oMap || !SameObject(oMap.get(), active.get())) continue;
        BstrHolder kind;
        HostCheck(o->GetKind(kind.out()), "Obj.GetKind");
        if (kind.Utf8() != typ) continue;
        int32_t oid = 0;
        HostCheck(o->GetID(&oid), "Obj.GetID");
        if (dlg.TableJev.Locate("ID", db::TValue(static_cast<int64_t>(oid)))) continue;
        if (!dlg.SaveGridRow(true, oid)) break;
        dlg.SetSystemFields(o.get(), false, false);
        if (NumberOf(*oLayer) != jevNumber) {
          // The phenomenon layer is locked once, on the first move.
          if (layerChange == 0) {
            layerChange = 1;
            LockForEdit(*jevLayer);
          }
          if (oid > 0) layerChange = 2;
          LockForEdit(*oLayer);
          MoveToLayer(*o, *oLayer, *jevLayer);
        }
      }
    }
  } catch (...) {
    try {
      announce();
    } catch (...) {
      // The first failure is the one the user is told about.
    }
    throw;
  }
  // Reached only after success; the failure path announces inside the catch.
  announce();
}

}  // namespace paz
