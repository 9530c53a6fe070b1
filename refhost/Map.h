// Maps of the reference host: layers with their objects, the legend of layer
// definitions and styles, the grid, object IDs, and the map's files (the map
// file and its settings file beside it).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/ComImpl.h"
#include "host/HostIntf.h"
#include "refhost/Objects.h"

namespace paz::refhost {

class THostMap;

// Named directories of the host; paths under one are written "Name:/rest".
struct TAliasTable {
  std::vector<std::pair<std::string, std::string>> entries;  // name, directory

  std::string ToAliasNotation(const std::string& path) const;
  // "Name:/rest" -> the directory of alias Name + "/rest" (name case
  // ignored); any other path comes back as it is.
  std::string Resolve(const std::string& path) const;
};

class THostLayer : public TComObject<ILayer, LayerObjects> {
 public:
  THostLayer(THostMap* map, int32_t number) : map_(map), number_(number) {}
  ~THostLayer() override;

  int32_t number() const { return number_; }
  THostMap* map() const { return map_; }
  void DetachFromMap() { map_ = nullptr; }
  const std::vector<ComPtr<THostObject>>& objects() const { return objects_; }
  double min_scale() const { return minScale_; }
  double max_scale() const { return maxScale_; }
  bool read_only() const { return readOnly_; }
  void set_read_only(bool readOnly) { readOnly_ = readOnly; }
  int32_t lock_count() const { return locks_; }

  // Puts the object into this layer (out of any other); no-op when it is here.
  void Insert(THostObject* object);
  // false when the object is not in this layer.
  bool Erase(THostObject* object);
  bool VisibleAt(double scale) const;
  void SetRange(double minScale, double maxScale);
  // An object of the layer changed.
  void Touch();

  // ILayer
  HResult PAZ_STDCALL GetNumber(int32_t* number) override;
  HResult PAZ_STDCALL GetMap(IMap** map) override;
  HResult PAZ_STDCALL GetObjects(LayerObjects** objects) override;
  HResult PAZ_STDCALL IsVisibleAt(double scale, WordBool* visible) override;
  HResult PAZ_STDCALL LockForEdit(WordBool* locked) override;
  HResult PAZ_STDCALL SetVisibleRange(double minScale, double maxScale) override;
  // LayerObjects
  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, Obj** object) override;
  HResult PAZ_STDCALL Add(Obj* object) override;
  HResult PAZ_STDCALL Remove(Obj* object) override;

 private:
  THostMap* map_;
  int32_t number_;
  std::vector<ComPtr<THostObject>> objects_;
  double minScale_ = 0;
  double maxScale_ = 0;
  bool readOnly_ = false;
  int32_t locks_ = 0;
};

class THostLayerStyle : public TComObject<ILayerStyle> {
 public:
  uint32_t color = 0xFF000000;
  uint32_t color2 = 0xFFFFFFFF;
  float width = 1.0f;
  float width2 = 0.0f;
  bool on = false;

  HResult PAZ_STDCALL GetColor(uint32_t* c) override { return ReturnValue(color, c); }
  HResult PAZ_STDCALL SetColor(uint32_t c) override { return color = c, kOk; }
  HResult PAZ_STDCALL GetColor2(uint32_t* c) override { return ReturnValue(color2, c); }
  HResult PAZ_STDCALL SetColor2(uint32_t c) override { return color2 = c, kOk; }
  HResult PAZ_STDCALL GetWidth(float* w) override { return ReturnValue(width, w); }
  HResult PAZ_STDCALL SetWidth(float w) override { return width = w, kOk; }
  HResult PAZ_STDCALL GetWidth2(float* w) override { return ReturnValue(width2, w); }
  HResult PAZ_STDCALL SetWidth2(float w) override { return width2 = w, kOk; }
  HResult PAZ_STDCALL GetSwitch(WordBool* s) override { return ReturnValue(ToWordBool(on), s); }
  HResult PAZ_STDCALL SetSwitch(WordBool s) override { return on = FromWordBool(s), kOk; }
};

class THostLayerDef : public TComObject<ILayerDef> {
 public:
  explicit THostLayerDef(int32_t number) : number_(number) {}

  int32_t number() const { return number_; }
  std::string name;
  // Styles by geometry letter A, B, L; made on first use.
  std::map<char, ComPtr<THostLayerStyle>> styles;
  THostLayerStyle& Style(char kind);

  HResult PAZ_STDCALL GetNumber(int32_t* number) override;
  HResult PAZ_STDCALL GetName(Bstr* name) override;
  HResult PAZ_STDCALL SetName(const char16_t* name) override;
  HResult PAZ_STDCALL GetStyle(const char16_t* kind, ILayerStyle** style) override;

 private:
  int32_t number_;
};

class THostLegend : public TComObject<ILegend> {
 public:
  std::map<int32_t, ComPtr<THostLayerDef>> defs;
  std::map<int32_t, std::string> groups;
  int32_t change_count = 0;
  bool last_redraw = false;

  THostLayerDef* FindDef(int32_t number) const;
  THostLayerDef& AddDef(int32_t number);  // throws EListError outside 0..9999

  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, ILayerDef** def) override;
  HResult PAZ_STDCALL Find(int32_t number, ILayerDef** def) override;
  HResult PAZ_STDCALL Add(int32_t number, ILayerDef** def) override;
  HResult PAZ_STDCALL GetGroupName(int32_t group, Bstr* name) override;
  HResult PAZ_STDCALL SetGroupName(int32_t group, const char16_t* name) override;
  HResult PAZ_STDCALL Changed(WordBool redraw) override;
};

// A map. Never saved, its file is "~BD<n>.map" in the host's work directory.
// The settings file is the map file with the extension ".ini".
class THostMap : public TComObject<IMap, Layers> {
 public:
  explicit THostMap(std::string fileName, std::shared_ptr<const TAliasTable> aliases = nullptr);
  ~THostMap() override;

  const std::string& file_name() const { return fileName_; }
  std::string SettingsFileName() const;
  bool IsSaved() const;

  int32_t coord_system = 0;
  int32_t z_mode = 0;
  TBox frame{0, 0, 1000, 1000, true};  // extent of an empty map
  bool grid_shown = false;
  std::vector<double> grid_rows;     // Y values
  std::vector<double> grid_columns;  // X values

  const std::map<int32_t, ComPtr<THostLayer>>& layers() const { return layers_; }
  THostLayer* FindLayer(int32_t number) const;
  THostLayer& AddLayer(int32_t number);  // throws EListError outside 0..9999
  THostLegend& legend() { return *legend_; }
  const THostLegend& legend() const { return *legend_; }
  TBox Extent() const;
  bool Contains(const THostObject* object) const;
  // The next free ID; raises EHostError when the last one is the largest
  // 32-bit ID, since handing out a wrapped one would duplicate IDs.
  int32_t NextId();
  // Bookkeeping of the largest ID among the map's objects, so that drawing
  // IDs one by one does not count them all each time: an object with largest
  // ID id came in or an ID grew to id; an ID fell or an object left; an ID
  // inside a group changed or a group gained a member, in any map.
  void NoteLargerId(int32_t id);
  void ForgetLargestId() { largestKnown_ = false; }
  static void ForgetEveryLargestId();
  int32_t last_id() const { return lastId_; }
  void set_last_id(int32_t id) { lastId_ = id; }

  // Change bookkeeping the host's display would act on.
  int32_t notify_count = 0;
  bool last_ids_changed = false;
  int32_t added_count = 0;
  bool modified = false;

  // Writes the map to path (which becomes its file name; an existing settings
  // file of the old name is copied beside it unless one is there) / to its file.
  void SaveAs(const std::string& path);
  void Save();
  static ComPtr<THostMap> Load(const std::string& path,
                               std::shared_ptr<const TAliasTable> aliases = nullptr);

  // IMap
  HResult PAZ_STDCALL GetFileName(Bstr* fileName) override;
  HResult PAZ_STDCALL GetAliasFileName(Bstr* fileName) override;
  HResult PAZ_STDCALL GetCoordSystem(int32_t* kind) override;
  HResult PAZ_STDCALL GetZMode(int32_t* mode) override;
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) override;
  HResult PAZ_STDCALL IsGridShown(WordBool* shown) override;
  HResult PAZ_STDCALL GetGridRows(IGridLines** rows) override;
  HResult PAZ_STDCALL GetGridColumns(IGridLines** columns) override;
  HResult PAZ_STDCALL GetLayers(Layers** layers) override;
  HResult PAZ_STDCALL GetLegend(ILegend** legend) override;
  HResult PAZ_STDCALL NewObjectID(int32_t reserved, int32_t* id) override;
  HResult PAZ_STDCALL AddObject(Obj* object, WordBool redraw) override;
  HResult PAZ_STDCALL NotifyChanged(WordBool idsChanged) override;
  HResult PAZ_STDCALL CollectLayerObjects(int32_t number, IObjectsCollection* collection) override;
  // Layers
  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, ILayer** layer) override;
  HResult PAZ_STDCALL Find(int32_t number, ILayer** layer) override;
  HResult PAZ_STDCALL Add(int32_t number, ILayer** layer) override;

 private:
  friend class TMapFileReader;
  std::string fileName_;
  std::shared_ptr<const TAliasTable> aliases_;
  std::map<int32_t, ComPtr<THostLayer>> layers_;
  ComPtr<THostLegend> legend_;
  int32_t lastId_ = 0;
  int32_t largestId_ = 0;
  bool largestKnown_ = false;
  uint64_t largestEpoch_ = 0;
};

}  // namespace paz::refhost
