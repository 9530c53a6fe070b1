// Commands that stay active in map views after Execute: they register
// themselves as a view's tool, receive the view's mouse and key events
// through the host's event control, turn clicks into snapped map points and
// hand those to the subclass. TPluginModelessCmd2 does the registration, the
// events and the view count; TPluginModelessCmd3 keeps one record per view
// with its parameters and does the snapping and the keyboard shortcuts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Com.h"
#include "host/HostIntf.h"
#include "plugin/Cursors.h"
#include "plugin/PlugDef.h"
#include "ui/Controls.h"

namespace paz {

// Shift state bits of the events and of PointInput.
constexpr int32_t kShiftKey = 1;
constexpr int32_t kShiftNotClicked = static_cast<int32_t>(0x80000000u);  // point not from a click

// Letter keys the map tools answer (virtual-key codes; Shift, Ctrl and Esc
// come from the toolkit's TVirtualKey).
enum TToolKey : int32_t {
  vkC = 67,
  vkI = 73,
  vkK = 75,
  vkO = 79,
  vkP = 80,
  vkR = 82,
};

// A name=value list with names compared ignoring ASCII case, in insertion
// order. Setting an empty value removes the name, as such lists do.
class TValueList {
 public:
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);
  void Remove(const std::string& name);
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
  // "name=value" items, each followed by `after` (none after the last when lastToo is false).
  std::string Joined(const char* after, bool lastToo) const;

 private:
  std::vector<std::pair<std::string, std::string>>::iterator Find(const std::string& name);
  std::vector<std::pair<std::string, std::string>> items_;
};

// What a map-interaction command keeps per view.
struct TMapViewRec {
  TMapViewRec() = default;
  TMapViewRec(const TMapViewRec&) = delete;
  TMapViewRec& operator=(const TMapViewRec&) = delete;
  virtual ~TMapViewRec() = default;

  ComPtr<IUnknown> Key;  // identity of the view's Maps object
  TValueList Parameters;
  TValueList Pending;
  bool Snapped = false;
  int SnapModeUsed = -1;
  int ZoneUsed = -1;
  TCursorPtr Cursor;
  std::string CursorName;
  bool ZoneCursor = false;
};

class TPluginModelessCmd2 : public TPluginCmd {
 public:
  TPluginModelessCmd2();
  ~TPluginModelessCmd2() override;

  bool Execute(IQMapView* view) override;
  bool CheckActiveView() override;
  void Suspend(IQMapView* view) override;
  void Resume(IQMapView* view) override;
  bool CanStop(IQMapView* view) override;
  void Stop(IQMapView* view) override;

  // Event handlers, one per event of the view. sender is the event control.
  virtual void MouseDown(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                         int32_t x, int32_t y);
  virtual void MouseMove(IUnknown* sender, IQMapView* view, int32_t shift, int32_t x, int32_t y);
  virtual void MouseUp(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                       int32_t x, int32_t y);
  virtual void KeyDown(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift);
  virtual void KeyUp(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift);
  virtual void UpdateCursor(IUnknown* sender, IQMapView* view, HostHandle& cursor);

  int ViewCount = 0;
  std::string CursorName;
  bool ZoneCursor = false;
  uint8_t ToolOption = 0;

  // The event control the views raise their events on (made on first use).
  IQMEventControl& EventControl();

 protected:
  // The control's events interface, as IQMapView.AddEventSink takes it.
  ComPtr<IQMEvent> SinkEvents();
  // Hook of Execute after the tool is registered: the per-view part.
  virtual void ActivateInView(IQMapView& view);
  // Hook of Stop before the host calls: forget the view.
  virtual bool DeactivateInView(IQMapView* view);

 private:
  class THandler;
  ComPtr<IQMEventControl> sink_;
  ComPtr<THandler> handler_;
};

class TPluginModelessCmd3 : public TPluginModelessCmd2 {
 public:
  TPluginModelessCmd3();
  ~TPluginModelessCmd3() override;

  std::string GetViewParameters(IQMapView* view) override;
  std::string GetLastParameters(IQMapView* view) override;
  void SetViewParameters(IQMapView* view, const std::string& text) override;

  void MouseDown(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift, int32_t x,
                 int32_t y) override;
  void MouseMove(IUnknown* sender, IQMapView* view, int32_t shift, int32_t x, int32_t y) override;
  void MouseUp(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift, int32_t x,
               int32_t y) override;
  void KeyDown(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift) override;
  void KeyUp(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift) override;
  void UpdateCursor(IUnknown* sender, IQMapView* view, HostHandle& cursor) override;

  virtual std::unique_ptr<TMapViewRec> CreateViewRecord(IQMapView& view);
  // The subclass's point: (x, y, z) in map units, snapped as the view's
  // snap mode asks; shift has kShiftNotClicked for a point typed or given.
  virtual void PointInput(IQMapView& view, int32_t button, int32_t shift, double x, double y,
                          double z, TMapViewRec& record) = 0;
  virtual void PointerMoved(IQMapView& view, int32_t shift, double x, double y, double z,
                            TMapViewRec& record);
  virtual void PointerReleased(IQMapView& view, int32_t button, int32_t shift, double x,
                               double y, double z, TMapViewRec& record);
  virtual void ViewRecordRemoved(IQMapView* view, TMapViewRec& record);
  virtual void ApplyParameters(IQMapView& view, TMapViewRec& record);
  virtual void PrepareCoordinateDialog(ICoordDialog& dialog, IQMapView& view, TMapViewRec& record);

  // The record of view, null when the command is not active there.
  TMapViewRec* FindViewRecord(IQMapView* view);
  const std::vector<std::unique_ptr<TMapViewRec>>& Views() const { return views_; }

  std::string LastParameters;
  bool ShiftArmed = true;
  bool CtrlArmed = true;

 protected:
  void ActivateInView(IQMapView& view) override;
  bool DeactivateInView(IQMapView* view) override;
  // SnapMode of a record: 0 when missing or no number, or `missing` when
  // it is missing and that is given.
  static int SnapModeOf(const TMapViewRec& record, int missing = 0);

 private:
  std::vector<std::unique_ptr<TMapViewRec>> views_;
};

}  // namespace paz
