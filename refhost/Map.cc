/*
 * Implements the host's map model: a map owns numbered layers, each layer owns its objects and
 * points back to its map, and a legend keeps numbered layer definitions with per-kind styles and
 * group names. Maps, layers and the legend answer the interfaces through Count, Item, Find and
 * Add. Inserting, removing and changing scale ranges on a layer mark its map modified through
 * Touch. NextId hands out object IDs above a cached largest ID: Insert raises that cache, Erase
 * reports through ForgetLargestId, and a global epoch invalidates it for every map. Alias tables
 * turn directory paths into alias:rest notation and back.
 */
#include "refhost/Map.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "base/CaseFold.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "refhost/Text.h"

namespace paz::refhost {

namespace fs = std::filesystem;

namespace {

// Also bounds the legend groups, because SetGroupName accepts groups up to 9999/100 = 99.
constexpr int32_t kMaxLayerNumber = 9999;

// Throws instead of returning an HResult, so the callers AddDef and AddLayer reach the interfaces
// only through the Guarded bodies of the Add methods.
void CheckLayerNumber(int32_t number) {
  if (number < 0 || number > kMaxLayerNumber) {
    throw EListError(Format("Číslo vrstvy %d mimo rozsah 0..9999", number));
  }
}

// Holds its own copy of the values, taken when GetGridRows or GetGridColumns runs, so later
// changes to the map's grid do not show through an earlier object.
class TGridLines : public TComObject<IGridLines> {
 public:
  explicit TGridLines(std::vector<double> values) : values_(std::move(values)) {}
  HResult PAZ_STDCALL Count(int32_t* out) override {
    return ReturnValue(static_cast<int32_t>(values_.size()), out);
  }
  HResult PAZ_STDCALL Item(int32_t index, double* out) override {
    return Guarded([&] {
      CheckIndex(index, values_.size());
      return ReturnValue(values_[static_cast<size_t>(index)], out);
    });
  }

 private:
  std::vector<double> values_;
};

// Grows whenever an ID some map may have counted changes where that map
// cannot see it (inside a group).
std::atomic<uint64_t> gMemberEpoch{0};

// Walks group members recursively: a group with ID 3 whose members have IDs 8 and 5 gives 8.
int32_t MaxId(const THostObject& o) {
  int32_t id = o.id();
  for (const auto& m : o.members()) id = std::max(id, MaxId(*m));
  return id;
}

}  // namespace


// Uses the first entry whose directory, with trailing slashes trimmed, is a proper prefix of path
// followed by '/'. With alias DATA at "/srv/maps/", "/srv/maps/a.ini" becomes "DATA:/a.ini".
// "/srv/mapsX/a.ini" and "/srv/maps" itself stay unchanged.
std::string TAliasTable::ToAliasNotation(const std::string& path) const {
  for (const auto& [name, dir] : entries) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d.empty() || path.size() <= d.size() || path.compare(0, d.size(), d) != 0 ||
        path[d.size()] != '/') {
      continue;
    }
    return name + ":" + path.substr(d.size());
  }
  return path;
}

// Reverses ToAliasNotation. The alias is compared with SameText, and a path with no colon, a
// leading colon or an unknown alias is returned as it is. "DATA:/a.ini" becomes "/srv/maps/a.ini",
// and "DATA:a.ini" gets the same slash inserted.
std::string TAliasTable::Resolve(const std::string& path) const {
  const size_t colon = path.find(':');
  if (colon == std::string::npos || colon == 0) return path;
  const std::string name = path.substr(0, colon);
  for (const auto& [alias, dir] : entries) {
    if (!SameText(alias, name)) continue;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::string rest = path.substr(colon + 1);
    if (!rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');
    return d + rest;
  }
  return path;
}

// ---------------------------------------------------------------------------
// THostLayer

THostLayer::~THostLayer() {
  // Clears the back pointer only on objects that still name this layer.
  for (const auto& o : objects_) {
    if (o->layer() == this) o->set_layer(nullptr);
  }
}

void THostLayer::Insert(THostObject* object) {
  // Moving an object out of its old layer first keeps it in at most one layer. Inserting it again
  // into the layer it is already in changes nothing.
  if (object->layer() == this) return;
  if (THostLayer* old = object->layer()) old->Erase(object);
  objects_.push_back(ComPtr<THostObject>(object));
  object->set_layer(this);
  // MaxId counts group members, so the cached largest ID stays current without a rescan.
  if (map_) map_->NoteLargerId(MaxId(*object));
  Touch();
}

bool THostLayer::Erase(THostObject* object) {
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [&](const ComPtr<THostObject>& o) { return o.get() == object; });
  if (it == objects_.end()) return false;
  ComPtr<THostObject> keep = *it;  // the object may live only through this entry
  objects_.erase(it);
  object->set_layer(nullptr);
  // A removal cannot raise the cached largest ID the way Insert's NoteLargerId does, so the map is
  // told through ForgetLargestId.
  if (map_) map_->ForgetLargestId();
  Touch();
  return true;
}

bool THostLayer::VisibleAt(double scale) const {
  // A bound of zero means no bound, and both ends are inclusive. With min 1000 and max 0, scale
  // 500 is hidden and scale 5000 is visible.
  return (minScale_ <= 0 || scale >= minScale_) && (maxScale_ <= 0 || scale <= maxScale_);
}

void THostLayer::SetRange(double minScale, double maxScale) {
  minScale_ = minScale;
  maxScale_ = maxScale;
  Touch();
}

void THostLayer::Touch() {
  if (map_) map_->modified = true;
}

HResult THostLayer::GetNumber(int32_t* out) { return ReturnValue(number_, out); }
HResult THostLayer::GetMap(IMap** out) { return ReturnObject<IMap>(map_, out); }
HResult THostLayer::GetObjects(LayerObjects** out) { return ReturnObject<LayerObjects>(this, out); }
HResult THostLayer::IsVisibleAt(double scale, WordBool* out) {
  return ReturnValue(ToWordBool(VisibleAt(scale)), out);
}
HResult THostLayer::LockForEdit(WordBool* out) {
  // Every call counts, even on a read-only layer or with a null out. The answer only says whether
  // the layer can be edited.
  ++locks_;
  return out ? ReturnValue(ToWordBool(!readOnly_), out) : kOk;
}
HResult THostLayer::SetVisibleRange(double minScale, double maxScale) {
  // Zero as the maximum means unbounded, so (5000, 0) is accepted while (5000, 1000) is rejected.
  if (minScale < 0 || maxScale < 0 || (maxScale > 0 && minScale > maxScale)) return kInvalidArg;
  SetRange(minScale, maxScale);
  return kOk;
}
HResult THostLayer::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(objects_.size()), out);
}
HResult THostLayer::Item(int32_t index, Obj** out) {
  return Guarded([&] {
    CheckIndex(index, objects_.size());
    return ReturnObject<Obj>(objects_[static_cast<size_t>(index)]->AsObj(), out);
  });
}
HResult THostLayer::Add(Obj* object) {
  // The type is checked before read-only, so an object from outside the host gives kInvalidArg
  // even on a read-only layer.
  THostObject* o = THostObject::From(object);
  if (!o) return kInvalidArg;
  if (readOnly_) return kFail;
  return Guarded([&] {
    Insert(o);
    return kOk;
  });
}
HResult THostLayer::Remove(Obj* object) {
  THostObject* o = THostObject::From(object);
  if (!o) return kInvalidArg;
  if (readOnly_) return kFail;
  // An object that is not in this layer gives kInvalidArg.
  return Erase(o) ? kOk : kInvalidArg;
}

// ---------------------------------------------------------------------------
// Legend

THostLayerStyle& THostLayerDef::Style(char kind) {
  // Creates a style the first time a kind letter is asked for, and returns the same one
  // afterwards.
  auto& style = styles[kind];
  if (!style) style = MakeCom<THostLayerStyle>();
  return *style;
}

HResult THostLayerDef::GetNumber(int32_t* out) { return ReturnValue(number_, out); }
HResult THostLayerDef::GetName(Bstr* out) { return ReturnText(name, out); }
HResult THostLayerDef::SetName(const char16_t* text) {
  return Guarded([&] {
    name = InText(text);
    return kOk;
  });
}
HResult THostLayerDef::GetStyle(const char16_t* kind, ILayerStyle** out) {
  return Guarded([&]() -> HResult {
    const std::string k = InText(kind);
    // Only the exact single letters A, B and L are accepted, which are the same letters the object
    // factories use.
    if (k != "A" && k != "B" && k != "L") return kInvalidArg;
    return ReturnObject<ILayerStyle>(&Style(k[0]), out);
  });
}

THostLayerDef* THostLegend::FindDef(int32_t number) const {
  auto it = defs.find(number);
  return it == defs.end() ? nullptr : it->second.get();
}

THostLayerDef& THostLegend::AddDef(int32_t number) {
  CheckLayerNumber(number);
  // A repeated number returns the existing definition instead of replacing it.
  auto& def = defs[number];
  if (!def) def = MakeCom<THostLayerDef>(number);
  return *def;
}

HResult THostLegend::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(defs.size()), out);
}
HResult THostLegend::Item(int32_t index, ILayerDef** out) {
  return Guarded([&] {
    CheckIndex(index, defs.size());
    return ReturnObject<ILayerDef>(std::next(defs.begin(), index)->second, out);
  });
}
HResult THostLegend::Find(int32_t number, ILayerDef** out) {
  return ReturnObject<ILayerDef>(FindDef(number), out);
}
HResult THostLegend::Add(int32_t number, ILayerDef** out) {
  return Guarded([&]() -> HResult {
    THostLayerDef& def = AddDef(number);
    return out ? ReturnObject<ILayerDef>(&def, out) : kOk;
  });
}
// A group with no name set returns empty text.
HResult THostLegend::GetGroupName(int32_t group, Bstr* out) {
  auto it = groups.find(group);
  return ReturnText(it == groups.end() ? std::string() : it->second, out);
}
HResult THostLegend::SetGroupName(int32_t group, const char16_t* name) {
  if (group < 0 || group > kMaxLayerNumber / 100) return kInvalidArg;
  return Guarded([&] {
    groups[group] = InText(name);
    return kOk;
  });
}
HResult THostLegend::Changed(WordBool redraw) {
  // Only counts the call and records the redraw flag; nothing in the legend changes.
  ++change_count;
  last_redraw = FromWordBool(redraw);
  return kOk;
}

// ---------------------------------------------------------------------------
// THostMap

THostMap::THostMap(std::string fileName, std::shared_ptr<const TAliasTable> aliases)
    : fileName_(std::move(fileName)),
      aliases_(std::move(aliases)),
      legend_(MakeCom<THostLegend>()) {}

THostMap::~THostMap() {
  // The layers keep map_ and use it in Touch and Insert, so each one is detached before the map
  // goes away.
  for (auto& [number, layer] : layers_) layer->DetachFromMap();
}

std::string THostMap::SettingsFileName() const {
  // "/maps/city.map" gives "/maps/city.ini".
  return fs::path(fileName_).replace_extension(".ini").string();
}

bool THostMap::IsSaved() const {
  // Prefix test: a file name that begins with "~BD", such as "~BD12.map", counts as not saved.
  return fs::path(fileName_).filename().string().rfind("~BD", 0) != 0;
}

THostLayer* THostMap::FindLayer(int32_t number) const {
  auto it = layers_.find(number);
  return it == layers_.end() ? nullptr : it->second.get();
}

THostLayer& THostMap::AddLayer(int32_t number) {
  CheckLayerNumber(number);
  // A new layer marks the map modified, and an existing number returns that layer untouched.
  auto& layer = layers_[number];
  if (!layer) {
    layer = MakeCom<THostLayer>(this, number);
    modified = true;
  }
  return *layer;
}

TBox THostMap::Extent() const {
  TBox box;
  for (const auto& [number, layer] : layers_) {
    for (const auto& o : layer->objects()) box.Add(o->Extent());
  }
  // When no object has a valid extent, the stored frame is returned instead of an empty box.
  return box.valid ? box : frame;
}

bool THostMap::Contains(const THostObject* object) const {
  const THostLayer* layer = object ? object->layer() : nullptr;
  return layer && layer->map() == this;
}

void THostMap::NoteLargerId(int32_t id) {
  // When no value is cached, nothing changes here, because the next NextId rescans anyway.
  if (largestKnown_) largestId_ = std::max(largestId_, id);
}

void THostMap::ForgetEveryLargestId() { ++gMemberEpoch; }

int32_t THostMap::NextId() {
  const uint64_t epoch = gMemberEpoch.load();
  // A scan of an empty map leaves INT32_MIN, so the IDs then start after lastId_.
  if (!largestKnown_ || largestEpoch_ != epoch) {
    int32_t largest = INT32_MIN;
    for (const auto& [number, layer] : layers_) {
      for (const auto& o : layer->objects()) largest = std::max(largest, MaxId(*o));
    }
    largestId_ = largest;
    largestKnown_ = true;
    largestEpoch_ = epoch;
  }
  // Taking the larger of the last issued ID and the largest present ID means IDs are never reused,
  // even after their objects are removed. With lastId_ 0 and objects 4 and 9 the result is 10, and
  // the next call gives 11.
  const int32_t id = std::max(lastId_, largestId_);
  // Stops before id + 1 would overflow.
  if (id == INT32_MAX) {
    throw EHostError(Format("V mapě %s už nejsou volná čísla objektů: ID %d je největší možné",
                            fileName_.c_str(), id));
  }
  lastId_ = id + 1;
  modified = true;
  return lastId_;
}

HResult THostMap::GetFileName(Bstr* out) { return ReturnText(fileName_, out); }
HResult THostMap::GetAliasFileName(Bstr* out) {
  const std::string ini = SettingsFileName();
  return ReturnText(aliases_ ? aliases_->ToAliasNotation(ini) : ini, out);
}
HResult THostMap::GetCoordSystem(int32_t* out) { return ReturnValue(coord_system, out); }
HResult THostMap::GetZMode(int32_t* out) { return ReturnValue(z_mode, out); }
HResult THostMap::GetExtent(double* x1, double* y1, double* x2, double* y2) {
  if (!x1 || !y1 || !x2 || !y2) return kPointer;
  const TBox box = Extent();
  *x1 = box.x1;
  *y1 = box.y1;
  *x2 = box.x2;
  *y2 = box.y2;
  return kOk;
}
HResult THostMap::IsGridShown(WordBool* out) { return ReturnValue(ToWordBool(grid_shown), out); }
HResult THostMap::GetGridRows(IGridLines** out) {
  return Guarded([&] { return ReturnObject<IGridLines>(MakeCom<TGridLines>(grid_rows), out); });
}
HResult THostMap::GetGridColumns(IGridLines** out) {
  return Guarded([&] { return ReturnObject<IGridLines>(MakeCom<TGridLines>(grid_columns), out); });
}
HResult THostMap::GetLayers(Layers** out) { return ReturnObject<Layers>(this, out); }
HResult THostMap::GetLegend(ILegend** out) { return ReturnObject<ILegend>(legend_, out); }
// The first argument is ignored. Only EHostError is turned into a recorded error text and kFail.
HResult THostMap::NewObjectID(int32_t, int32_t* out) {
  if (!out) return kPointer;
  try {
    *out = NextId();
  } catch (const EHostError& e) {
    RecordCallError(e.what());
    return kFail;
  }
  return kOk;
}
HResult THostMap::AddObject(Obj* object, WordBool) {
  // Accepts only objects already in one of this map's layers. It counts them and marks the map
  // modified but stores nothing.
  if (!Contains(THostObject::From(object))) return kInvalidArg;
  ++added_count;
  modified = true;
  return kOk;
}
HResult THostMap::NotifyChanged(WordBool idsChanged) {
  ++notify_count;
  last_ids_changed = FromWordBool(idsChanged);
  modified = true;
  return kOk;
}
HResult THostMap::CollectLayerObjects(int32_t number, IObjectsCollection* collection) {
  if (!collection) return kPointer;
  const THostLayer* layer = FindLayer(number);
  // An unknown layer number adds nothing and still succeeds.
  if (!layer) return kOk;
  for (const auto& o : layer->objects()) {
    const HResult hr = collection->Add(o->AsObj());
    // Stops at the first failing Add, and the objects added before it stay in the collection.
    if (!Succeeded(hr)) return hr;
  }
  return kOk;
}
HResult THostMap::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(layers_.size()), out);
}
HResult THostMap::Item(int32_t index, ILayer** out) {
  return Guarded([&] {
    CheckIndex(index, layers_.size());
    // std::next walks from the start, so indices follow the key order of layers_ and the cost
    // grows with the index.
    return ReturnObject<ILayer>(std::next(layers_.begin(), index)->second, out);
  });
}
HResult THostMap::Find(int32_t number, ILayer** out) {
  return ReturnObject<ILayer>(FindLayer(number), out);
}
HResult THostMap::Add(int32_t number, ILayer** out) {
  return Guarded([&]() -> HResult {
    THostLayer& layer = AddLayer(number);
    return out ? ReturnObject<ILayer>(&layer, out) : kOk;
  });
}

}  // namespace paz::refhost
