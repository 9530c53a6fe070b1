// The host's COM-style object model as the module sees it: the application,
// its map windows and map views, maps with their layers, legend and objects,
// the geometry of objects, the host's dialogs and the event control that
// carries map-view events to a map-interaction command.
//
// Conventions for every operation:
// - returns a status (kOk on success, a failure status otherwise; check with
//   HostCheck); results come back in out-parameters, which are left untouched
//   or null/zero on failure;
// - texts in are const char16_t* Bstrs (null reads as empty); texts out are
//   Bstr* allocated by the callee and freed by the caller (BstrHolder::out);
// - Booleans are WordBool (true = -1), coordinates double, integers int32_t,
//   colours uint32_t in 0xAARRGGBB order;
// - objects out are IFoo** holding a new reference (ComPtr::out); an optional
//   object that does not exist comes back as null with kOk;
// - indexes are 0-based.
#pragma once

#include <cstdint>

#include "host/Com.h"

namespace paz {

// A window, cursor or module handle of the platform; 0 means none.
using HostHandle = uintptr_t;

struct IApp;
struct IQMapView;
struct IMap;
struct ILayer;
struct Obj;

// ---------------------------------------------------------------------------
// Application

// The host's own settings store (name -> text), kept by the host between runs.
struct IHostSettings : IUnknown {
  static constexpr Guid kIid = MakeGuid("{BFBE2EC3-F9DA-4340-95E6-5E53D6726FD6}");
  // *value := the stored text of name, or defaultValue when name is not stored.
  virtual HResult PAZ_STDCALL ReadValue(const char16_t* name, const char16_t* defaultValue,
                                        Bstr* value) = 0;
  virtual HResult PAZ_STDCALL WriteValue(const char16_t* name, const char16_t* value) = 0;
};

// A view's updater: redraws what changed since the last update.
struct IUpdater : IUnknown {
  static constexpr Guid kIid = MakeGuid("{7248DEB8-128D-47AA-BEBE-B123B2DFEC3C}");
  virtual HResult PAZ_STDCALL Update() = 0;
};

// A map window of the host: a top-level frame around one map view.
struct IMapWindow : IUnknown {
  static constexpr Guid kIid = MakeGuid("{AB6AFB35-A0F2-4E7C-B98E-CFF05A8D9072}");
  virtual HResult PAZ_STDCALL GetHandle(HostHandle* window) = 0;
  virtual HResult PAZ_STDCALL GetMapView(IQMapView** view) = 0;
  // Posts a window message to the window's map-view client (the child window
  // of class "TQMapViewC"); where the platform has no window messages, this
  // is how one reaches the view, e.g. a right-button press (0x0204, wParam 2,
  // lParam = window X in the low 16 bits and Y in the high 16 bits).
  virtual HResult PAZ_STDCALL PostViewMessage(uint32_t message, uintptr_t wParam,
                                              intptr_t lParam) = 0;
};

struct IApp : IUnknown {
  static constexpr Guid kIid = MakeGuid("{C4514226-40AB-41FB-9E26-F8AF68A30E93}");
  // Runs a host command by name ("Commands.DetectObjCmd", "Modify.ModifyObjectCmd",
  // "Databaze.ShowDbCmd"). A null parameter is absent, an empty one is empty text.
  // An unknown command name fails with kInvalidArg.
  virtual HResult PAZ_STDCALL ExecuteCommand(const char16_t* name, const char16_t* param1,
                                             const char16_t* param2) = 0;
  // *window := the active map window, null when no map window is open.
  virtual HResult PAZ_STDCALL GetActiveMapWindow(IMapWindow** window) = 0;
  virtual HResult PAZ_STDCALL GetSettings(IHostSettings** settings) = 0;
  // Shows the host's detail (object information) of the window point (x, y) of view.
  virtual HResult PAZ_STDCALL ShowDetailAt(IQMapView* view, int32_t x, int32_t y) = 0;
  virtual HResult PAZ_STDCALL HideDetail() = 0;
  // The parameters of the current tool changed; the host reads them again.
  virtual HResult PAZ_STDCALL ParametersChanged() = 0;
  // Makes the host's default tool current again.
  virtual HResult PAZ_STDCALL RestoreTool(int32_t option) = 0;
  // Lets the application process pending work and redraw.
  virtual HResult PAZ_STDCALL Refresh() = 0;
  // The host's main window (the owner of the module's dialogs); 0 when none.
  virtual HResult PAZ_STDCALL GetMainWindow(HostHandle* window) = 0;
};

// ---------------------------------------------------------------------------
// Geometry

// The vertices of one element. Z is 0 where the map keeps no heights.
struct Points : IUnknown {
  static constexpr Guid kIid = MakeGuid("{FCBC9A27-CECD-4007-91CE-2FD603FAD00E}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Add(double x, double y, double z) = 0;
  // An index outside 0..Count-1 fails with kInvalidArg.
  virtual HResult PAZ_STDCALL GetX(int32_t index, double* x) = 0;
  virtual HResult PAZ_STDCALL GetY(int32_t index, double* y) = 0;
  virtual HResult PAZ_STDCALL GetZ(int32_t index, double* z) = 0;
  virtual HResult PAZ_STDCALL SetX(int32_t index, double x) = 0;
  virtual HResult PAZ_STDCALL SetY(int32_t index, double y) = 0;
  virtual HResult PAZ_STDCALL SetZ(int32_t index, double z) = 0;
  // Reverses the order of the vertices.
  virtual HResult PAZ_STDCALL Reverse() = 0;
};

// Vertices added many at a time, for a host that offers it: ask Points for
// it with QueryInterface and add one vertex at a time through Points.Add
// when the host answers kNoInterface.
struct PointsBulk : Points {
  using Base = Points;
  static constexpr Guid kIid = MakeGuid("{0ED9E4B8-D004-4ED0-867E-AE4B051CD36A}");
  // Appends count vertices: xyz holds x, y, z of the first, then of the
  // second and so on. Count 0 adds nothing; a negative count fails with
  // kInvalidArg and a null xyz for a positive count with kPointer, both
  // leaving the vertices as they were.
  virtual HResult PAZ_STDCALL AddMany(int32_t count, const double* xyz) = 0;
};

// One part of an object: a point, a line string, or a ring of an area. The kind
// of an area element is "P" (outer boundary) or "L" (inner boundary, a hole).
struct Element : IUnknown {
  static constexpr Guid kIid = MakeGuid("{B22BC80C-7873-41D8-923B-29FDB5FB58E5}");
  virtual HResult PAZ_STDCALL GetKind(Bstr* kind) = 0;
  virtual HResult PAZ_STDCALL SetKind(const char16_t* kind) = 0;
  virtual HResult PAZ_STDCALL GetPoints(Points** points) = 0;
};

struct Elements : IUnknown {
  static constexpr Guid kIid = MakeGuid("{997BA4AA-4FF2-4410-8F92-25A8EEF80A06}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, Element** element) = 0;
  // Appends a new empty element and returns it.
  virtual HResult PAZ_STDCALL Add(Element** element) = 0;
  // *element := the last element, null when there is none.
  virtual HResult PAZ_STDCALL Last(Element** element) = 0;
};

// Status bits of a map object (Obj.GetStatus).
constexpr int32_t kObjStatusSelected = 1;
constexpr int32_t kObjStatusHidden = 2;  // not drawn and not found by point searches
constexpr int32_t kObjStatusLocked = 4;

// A map object. Kind letters: "B" point, "L" line, "A" area, "G" group (IGroupObj).
struct Obj : IUnknown {
  static constexpr Guid kIid = MakeGuid("{C1A24ED5-1280-4C18-B3A3-BD33C8112D0B}");
  virtual HResult PAZ_STDCALL GetKind(Bstr* kind) = 0;
  virtual HResult PAZ_STDCALL GetID(int32_t* id) = 0;
  virtual HResult PAZ_STDCALL SetID(int32_t id) = 0;
  virtual HResult PAZ_STDCALL GetStatus(int32_t* status) = 0;
  virtual HResult PAZ_STDCALL GetElements(Elements** elements) = 0;
  // Bounding box of all vertices (of all members for a group); an object without
  // vertices answers a zero box with kFalseResult (a success status).
  virtual HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) = 0;
  // Length: sum of the lengths of all elements (the perimeter, holes included,
  // for an area). Area: outer boundaries minus holes, 0 for points and lines.
  virtual HResult PAZ_STDCALL GetLength(double* length) = 0;
  virtual HResult PAZ_STDCALL GetArea(double* area) = 0;
  // *layer := the layer holding the object (ask it for ILayer), null when the
  // object is in no layer.
  virtual HResult PAZ_STDCALL GetLayer(IUnknown** layer) = 0;
  // The number of the layer holding the object; 0 when it is in none.
  virtual HResult PAZ_STDCALL GetLayerNumber(int32_t* number) = 0;
  // The object's geometry or attributes changed: the host recomputes and redraws it.
  virtual HResult PAZ_STDCALL Update() = 0;
};

// A group object (kind "G"): its members, in order.
struct IGroupObj : IUnknown {
  static constexpr Guid kIid = MakeGuid("{EC733224-EFC3-4D0D-9D5B-0900A7A341DB}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, Obj** member) = 0;
  virtual HResult PAZ_STDCALL Add(Obj* member) = 0;
};

// The new map objects the module creates (CoPointObj, CoLineObj, CoPolygonObj):
// free objects of kind B, L or A until they are added to a layer.
struct IPointObj : Obj {
  using Base = Obj;
  static constexpr Guid kIid = MakeGuid("{B1FA4A80-9DEC-11D4-9907-0040333570B5}");
};
struct ILineObj : Obj {
  using Base = Obj;
  static constexpr Guid kIid = MakeGuid("{FCD51F20-A4D2-11D4-9907-0040333570B5}");
};
struct IPolygonObj : Obj {
  using Base = Obj;
  static constexpr Guid kIid = MakeGuid("{FCD51F22-A4D2-11D4-9907-0040333570B5}");
};

// A free list of object references (CoObjectsCollection), filled by
// IMap.CollectLayerObjects or by the module.
struct IObjectsCollection : IUnknown {
  static constexpr Guid kIid = MakeGuid("{FCD51F41-A4D2-11D4-9907-0040333570B5}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, Obj** object) = 0;
  virtual HResult PAZ_STDCALL Add(Obj* object) = 0;
  virtual HResult PAZ_STDCALL Clear() = 0;
};

// ---------------------------------------------------------------------------
// Layers and the legend

// The objects of one layer, in drawing order.
struct LayerObjects : IUnknown {
  static constexpr Guid kIid = MakeGuid("{4778F916-FF32-4B1E-A2D0-1A47B419F96C}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, Obj** object) = 0;
  // Adds the object to the layer; an object held by another layer is moved.
  virtual HResult PAZ_STDCALL Add(Obj* object) = 0;
  // Removes the object; an object not in this layer fails with kInvalidArg.
  virtual HResult PAZ_STDCALL Remove(Obj* object) = 0;
};

struct ILayer : IUnknown {
  static constexpr Guid kIid = MakeGuid("{FCD51F43-A4D2-11D4-9907-0040333570B5}");
  virtual HResult PAZ_STDCALL GetNumber(int32_t* number) = 0;
  virtual HResult PAZ_STDCALL GetMap(IMap** map) = 0;
  virtual HResult PAZ_STDCALL GetObjects(LayerObjects** objects) = 0;
  // Whether the layer is drawn at the display scale (scale denominator).
  virtual HResult PAZ_STDCALL IsVisibleAt(double scale, WordBool* visible) = 0;
  // Prepares the layer for changes; *locked := false when it is read-only.
  virtual HResult PAZ_STDCALL LockForEdit(WordBool* locked) = 0;
  // The layer is drawn at scales from minScale to maxScale (scale
  // denominators, bounds included); 0 leaves that side open.
  virtual HResult PAZ_STDCALL SetVisibleRange(double minScale, double maxScale) = 0;
};

// The layers of a map, in item order (ascending layer number).
struct Layers : IUnknown {
  static constexpr Guid kIid = MakeGuid("{7767A50B-030B-4E02-B887-7F162198DCCE}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, ILayer** layer) = 0;
  // *layer := the layer of that number, null when the map has none.
  virtual HResult PAZ_STDCALL Find(int32_t number, ILayer** layer) = 0;
  // Adds the layer of that number unless it exists; returns it either way.
  // layer may be null. Numbers outside 0..9999 fail with kInvalidArg.
  virtual HResult PAZ_STDCALL Add(int32_t number, ILayer** layer) = 0;
};

// The drawing style of a layer definition for one geometry letter.
struct ILayerStyle : IUnknown {
  static constexpr Guid kIid = MakeGuid("{8E316355-7354-4E36-9921-A693B0B638DE}");
  virtual HResult PAZ_STDCALL GetColor(uint32_t* color) = 0;
  virtual HResult PAZ_STDCALL SetColor(uint32_t color) = 0;
  // The second colour: area fill, point fill, or the outline of a double line.
  virtual HResult PAZ_STDCALL GetColor2(uint32_t* color) = 0;
  virtual HResult PAZ_STDCALL SetColor2(uint32_t color) = 0;
  virtual HResult PAZ_STDCALL GetWidth(float* width) = 0;
  virtual HResult PAZ_STDCALL SetWidth(float width) = 0;
  virtual HResult PAZ_STDCALL GetWidth2(float* width) = 0;
  virtual HResult PAZ_STDCALL SetWidth2(float width) = 0;
  // Switches the double line (second width and colour) on.
  virtual HResult PAZ_STDCALL GetSwitch(WordBool* on) = 0;
  virtual HResult PAZ_STDCALL SetSwitch(WordBool on) = 0;
};

// One layer definition of the legend; belongs to group number div 100.
struct ILayerDef : IUnknown {
  static constexpr Guid kIid = MakeGuid("{6D83610B-6591-4B0C-BF81-B1280CBA3454}");
  virtual HResult PAZ_STDCALL GetNumber(int32_t* number) = 0;
  virtual HResult PAZ_STDCALL GetName(Bstr* name) = 0;
  virtual HResult PAZ_STDCALL SetName(const char16_t* name) = 0;
  // The style for a geometry letter "A", "B" or "L" (created with defaults on
  // first use); any other letter fails with kInvalidArg.
  virtual HResult PAZ_STDCALL GetStyle(const char16_t* kind, ILayerStyle** style) = 0;
};

// The map's legend: layer definitions by number and group names by group.
struct ILegend : IUnknown {
  static constexpr Guid kIid = MakeGuid("{2436D8B6-7F1B-483F-B9F3-9A5BAB14245C}");
  // Definitions in ascending number.
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, ILayerDef** def) = 0;
  // *def := the definition of that layer number, null when there is none.
  virtual HResult PAZ_STDCALL Find(int32_t number, ILayerDef** def) = 0;
  // Creates the definition of that number (or returns the existing one).
  // Numbers outside 0..9999 fail with kInvalidArg.
  virtual HResult PAZ_STDCALL Add(int32_t number, ILayerDef** def) = 0;
  virtual HResult PAZ_STDCALL GetGroupName(int32_t group, Bstr* name) = 0;
  virtual HResult PAZ_STDCALL SetGroupName(int32_t group, const char16_t* name) = 0;
  // The legend was changed; redraw is true when the map is to be redrawn now.
  virtual HResult PAZ_STDCALL Changed(WordBool redraw) = 0;
};

// ---------------------------------------------------------------------------
// Maps

// The values of a grid axis (rows: Y values, columns: X values), in order.
struct IGridLines : IUnknown {
  static constexpr Guid kIid = MakeGuid("{5C190D6B-CA62-4623-BC77-A6CC8269A90A}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, double* value) = 0;
};

struct IMap : IUnknown {
  static constexpr Guid kIid = MakeGuid("{4739E7C8-0CED-4C51-923A-6D9B764C1AE8}");
  // The map's file; a map never saved has a name beginning with "~BD".
  virtual HResult PAZ_STDCALL GetFileName(Bstr* fileName) = 0;
  // The map's settings file (an INI file beside the map) in alias notation
  // ("Alias:/rest" when it lies under an alias directory, else the plain path).
  virtual HResult PAZ_STDCALL GetAliasFileName(Bstr* fileName) = 0;
  // Coordinate-system kind (1, 3, 5 or another value) and Z mode (0 = no heights).
  virtual HResult PAZ_STDCALL GetCoordSystem(int32_t* kind) = 0;
  virtual HResult PAZ_STDCALL GetZMode(int32_t* mode) = 0;
  // Extent of all objects of the map (the map's frame when it is empty).
  virtual HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) = 0;
  virtual HResult PAZ_STDCALL IsGridShown(WordBool* shown) = 0;
  virtual HResult PAZ_STDCALL GetGridRows(IGridLines** rows) = 0;
  virtual HResult PAZ_STDCALL GetGridColumns(IGridLines** columns) = 0;
  virtual HResult PAZ_STDCALL GetLayers(Layers** layers) = 0;
  virtual HResult PAZ_STDCALL GetLegend(ILegend** legend) = 0;
  // A new object ID, unique in the map (greater than every ID in use or drawn
  // before); reserved is 0 for a plain request.
  virtual HResult PAZ_STDCALL NewObjectID(int32_t reserved, int32_t* id) = 0;
  // Registers an object already added to one of the map's layers; redraw asks
  // to draw it now. An object in no layer of this map fails with kInvalidArg.
  virtual HResult PAZ_STDCALL AddObject(Obj* object, WordBool redraw) = 0;
  // Objects changed; idsChanged is true when object IDs changed as well.
  virtual HResult PAZ_STDCALL NotifyChanged(WordBool idsChanged) = 0;
  // Appends the objects of layer number (in layer order) to the collection.
  virtual HResult PAZ_STDCALL CollectLayerObjects(int32_t number,
                                                  IObjectsCollection* collection) = 0;
};

// The maps shown in a view, in item order. A view returns the same object on
// every call, so the reference identifies the view.
struct IMaps : IUnknown {
  static constexpr Guid kIid = MakeGuid("{C5CC9B09-E9D6-4048-A0CC-F8F01B33DFCD}");
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, IMap** map) = 0;
};

// ---------------------------------------------------------------------------
// Map views

// The view's selection.
struct SelectedObjects : IUnknown {
  static constexpr Guid kIid = MakeGuid("{A0AEA9DF-E4BD-4B67-870D-68B2A59AC9ED}");
  // Items reachable through Item.
  virtual HResult PAZ_STDCALL Count(int32_t* count) = 0;
  // Selected objects that are still in a layer of one of the view's maps (an
  // item removed from its layer after selection stays an item until Clear).
  virtual HResult PAZ_STDCALL GetSelCount(int32_t* count) = 0;
  virtual HResult PAZ_STDCALL Item(int32_t index, Obj** object) = 0;
  // Extent of the selected objects; *invalid := true (and the box zero) when
  // nothing with vertices is selected.
  virtual HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2,
                                        WordBool* invalid) = 0;
  virtual HResult PAZ_STDCALL Clear() = 0;
  // Adds an object (already selected objects are not added twice).
  virtual HResult PAZ_STDCALL Add(Obj* object) = 0;
  // Ends a selection change: the host redraws and notifies its tools.
  virtual HResult PAZ_STDCALL EndChange() = 0;
};

// The symbol a view draws at a snapped point. Kind 0 = vertex, 1 = on a line.
struct SnapSymbol : IUnknown {
  static constexpr Guid kIid = MakeGuid("{1C0D92D1-03D6-449F-8FB8-3728BD86E4EE}");
  virtual HResult PAZ_STDCALL SetKind(int32_t kind) = 0;
  virtual HResult PAZ_STDCALL SetVisible(WordBool visible) = 0;
  virtual HResult PAZ_STDCALL SetX(double x) = 0;
  virtual HResult PAZ_STDCALL SetY(double y) = 0;
  virtual HResult PAZ_STDCALL GetKind(int32_t* kind) = 0;
  virtual HResult PAZ_STDCALL GetVisible(WordBool* visible) = 0;
  virtual HResult PAZ_STDCALL GetX(double* x) = 0;
  virtual HResult PAZ_STDCALL GetY(double* y) = 0;
};

struct IQMEvent;

// Mouse buttons: 0 left, 1 right, 2 middle. Shift state bit 1 is the Shift key.
struct IQMapView : IUnknown {
  static constexpr Guid kIid = MakeGuid("{3CB7A126-1A4C-4E0F-AB63-E08DFEE654B6}");
  virtual HResult PAZ_STDCALL GetMaps(IMaps** maps) = 0;
  virtual HResult PAZ_STDCALL GetActiveMap(IMap** map) = 0;
  // The map must be one of the view's maps (else kInvalidArg).
  virtual HResult PAZ_STDCALL SetActiveMap(IMap* map) = 0;
  // The current object, null when there is none; SetActualObject(null) clears
  // it, and an object in no layer of the view's maps fails with kInvalidArg.
  virtual HResult PAZ_STDCALL GetActualObject(Obj** object) = 0;
  virtual HResult PAZ_STDCALL SetActualObject(Obj* object) = 0;
  virtual HResult PAZ_STDCALL GetSelectedObjects(SelectedObjects** selection) = 0;

  // Window pixels (origin top left, Y down) <-> map coordinates.
  virtual HResult PAZ_STDCALL WindowToMap(int32_t wx, int32_t wy, double* x, double* y) = 0;
  virtual HResult PAZ_STDCALL MapToWindow(double x, double y, int32_t* wx, int32_t* wy) = 0;
  virtual HResult PAZ_STDCALL GetClientWidth(int32_t* width) = 0;
  virtual HResult PAZ_STDCALL GetClientHeight(int32_t* height) = 0;
  // The mouse's window position and the map point under it (z is 0: a view
  // knows no height under the cursor).
  virtual HResult PAZ_STDCALL GetCursorPosition(int32_t* wx, int32_t* wy, double* x, double* y,
                                                double* z) = 0;
  // Scale denominator of the display (1 : scale).
  virtual HResult PAZ_STDCALL GetDisplayScale(double* scale) = 0;

  // The host's own snap. With enabled false nothing moves. Otherwise (x, y)
  // moves to the nearest vertex of a visible object within "LocateZone"
  // pixels (*kind := 1); with onLine also to the nearest point on a line or
  // boundary when no vertex is that near (*kind := 2); *kind := 0 when
  // nothing is near and the point stays.
  virtual HResult PAZ_STDCALL Snap(WordBool enabled, WordBool onLine, double* x, double* y,
                                   int32_t* kind) = 0;
  // Nearest point on a line or boundary of a visible object within zone
  // pixels; moves (x, y, z) there and sets *found.
  virtual HResult PAZ_STDCALL SnapNear(int32_t zone, double* x, double* y, double* z,
                                       WordBool* found) = 0;
  virtual HResult PAZ_STDCALL GetSnapSymbol(SnapSymbol** symbol) = 0;

  // Tools: a map-interaction command registers itself by name.
  virtual HResult PAZ_STDCALL HasTool(const char16_t* name, WordBool* has) = 0;
  virtual HResult PAZ_STDCALL RegisterTool(HostHandle module, const char16_t* name,
                                           int32_t toolKind) = 0;
  virtual HResult PAZ_STDCALL UnregisterTool(const char16_t* name) = 0;
  virtual HResult PAZ_STDCALL IsToolActive(const char16_t* name, WordBool* active) = 0;
  // The last registered tool started (becomes the active tool) / was suspended.
  virtual HResult PAZ_STDCALL ToolStarted(int32_t option) = 0;
  virtual HResult PAZ_STDCALL ToolSuspended(int32_t option) = 0;

  // Event sinks: the view raises its mouse and key events on every sink added.
  // Adding a sink twice keeps one entry.
  virtual HResult PAZ_STDCALL AddEventSink(IQMEvent* sink) = 0;
  virtual HResult PAZ_STDCALL RemoveEventSink(IQMEvent* sink) = 0;

  // Bracket around a run of changes (nested); drawing waits for the outer end.
  virtual HResult PAZ_STDCALL BeginUpdate() = 0;
  virtual HResult PAZ_STDCALL EndUpdate() = 0;
  virtual HResult PAZ_STDCALL GetUpdater(IUpdater** updater) = 0;
};

// ---------------------------------------------------------------------------
// Event control (class CoEventControl)
//
// The module creates one event control per map-interaction command, hands its
// IQMEvent interface to IQMapView.AddEventSink, and attaches its handlers with
// IQMEventControl.SetHandler. The host raises the six events on IQMEvent; the
// control passes each to the handler with itself as sender. Without a handler
// the events are dropped.

// The events as the view raises them; sender is the object raising them.
struct IQMEvent : IUnknown {
  static constexpr Guid kIid = MakeGuid("{BBB70DB2-5EFC-47C0-8941-AAF8BBFFCF65}");
  virtual HResult PAZ_STDCALL OnMouseDown(IUnknown* sender, IQMapView* view, int32_t button,
                                          int32_t shift, int32_t x, int32_t y) = 0;
  virtual HResult PAZ_STDCALL OnMouseMove(IUnknown* sender, IQMapView* view, int32_t shift,
                                          int32_t x, int32_t y) = 0;
  virtual HResult PAZ_STDCALL OnMouseUp(IUnknown* sender, IQMapView* view, int32_t button,
                                        int32_t shift, int32_t x, int32_t y) = 0;
  virtual HResult PAZ_STDCALL OnKeyDown(IUnknown* sender, IQMapView* view, int32_t key,
                                        int32_t shift) = 0;
  virtual HResult PAZ_STDCALL OnKeyUp(IUnknown* sender, IQMapView* view, int32_t key,
                                      int32_t shift) = 0;
  // cursor: in the view's cursor, out the cursor to show.
  virtual HResult PAZ_STDCALL OnUpdateCursor(IUnknown* sender, IQMapView* view,
                                             HostHandle* cursor) = 0;
};

// Implemented by the module: receives the events of one event control. The
// operations mirror IQMEvent; sender is the event control.
struct IQMEventHandler : IQMEvent {
  using Base = IQMEvent;
  static constexpr Guid kIid = MakeGuid("{5D7471BA-188D-4E14-ABD3-1E85E16B9415}");
};

// The event control's own interface.
struct IQMEventControl : IUnknown {
  static constexpr Guid kIid = MakeGuid("{BBB70DB4-5EFC-47C0-8941-AAF8BBFFCF65}");
  // Attaches the handler (held by reference); null detaches it. A handler that
  // holds its control must detach itself before it is released, to break the cycle.
  virtual HResult PAZ_STDCALL SetHandler(IQMEventHandler* handler) = 0;
  virtual HResult PAZ_STDCALL GetHandler(IQMEventHandler** handler) = 0;
};

// ---------------------------------------------------------------------------
// Host dialogs

// Open and save file dialogs (CoOpenFileDialog, CoSaveFileDialog).
struct IHostFileDialog : IUnknown {
  static constexpr Guid kIid = MakeGuid("{6D5EBCB6-D204-4DD2-AFF5-9A182102672D}");
  virtual HResult PAZ_STDCALL SetParentWindow(HostHandle window) = 0;
  virtual HResult PAZ_STDCALL SetTitle(const char16_t* title) = 0;
  // "Description|pattern|Description|pattern..."
  virtual HResult PAZ_STDCALL SetFilter(const char16_t* filter) = 0;
  virtual HResult PAZ_STDCALL SetInitialDir(const char16_t* dir) = 0;
  virtual HResult PAZ_STDCALL SetOptions(int32_t options) = 0;
  // Shows the dialog; *confirmed := true when the user chose a file.
  virtual HResult PAZ_STDCALL Execute(WordBool* confirmed) = 0;
  virtual HResult PAZ_STDCALL GetFileName(Bstr* fileName) = 0;
  // The chosen table as a table address ("table;kind;data source").
  virtual HResult PAZ_STDCALL GetTableReference(Bstr* reference) = 0;
};

// The legend dialog (CoLegendDialog): the user picks a layer definition.
struct ILegendDialog : IUnknown {
  static constexpr Guid kIid = MakeGuid("{145A1AD8-E91C-487A-BBF5-15315790EFDC}");
  virtual HResult PAZ_STDCALL SetParentWindow(HostHandle window) = 0;
  // Shows the legend of map; *layer is the preselected layer number in and the
  // chosen one out; *chosen := true when the user chose a layer.
  virtual HResult PAZ_STDCALL Execute(int32_t mode, IQMapView* view, IMap* map, int32_t* layer,
                                      WordBool* chosen) = 0;
};

// The coordinate input dialog (CoInputCoordDialog).
struct ICoordDialog : IUnknown {
  static constexpr Guid kIid = MakeGuid("{AA723CD9-62DB-437D-8E58-02910FAB3DD0}");
  virtual HResult PAZ_STDCALL SetParentWindow(HostHandle window) = 0;
  virtual HResult PAZ_STDCALL SetCoordSystem(int32_t kind) = 0;
  virtual HResult PAZ_STDCALL SetZMode(int32_t mode) = 0;
  // Point relative entries refer to; the flags switch relative entry of X and Y.
  virtual HResult PAZ_STDCALL SetReferencePoint(double x, double y, WordBool relativeX,
                                                WordBool relativeY) = 0;
  // Initial values: a bearing (degrees) and the point X, Y, Z.
  virtual HResult PAZ_STDCALL SetValues(double bearing, double x, double y, double z) = 0;
  virtual HResult PAZ_STDCALL Execute(WordBool* confirmed) = 0;
  virtual HResult PAZ_STDCALL GetX(double* x) = 0;
  virtual HResult PAZ_STDCALL GetY(double* y) = 0;
  virtual HResult PAZ_STDCALL GetZ(double* z) = 0;
};

}  // namespace paz
