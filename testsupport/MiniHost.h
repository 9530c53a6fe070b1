// A minimal implementation of the host's object model for the geometry tests,
// the fuzz target and the benchmark: free map objects with elements and
// vertices, a selection and a map that report an extent and a coordinate
// system. Register() makes the object creators produce these objects.
#pragma once

#include <string>
#include <vector>

#include "host/ComImpl.h"
#include "host/HostIntf.h"

namespace paz::mini {

// Registers the point, line and polygon object classes.
void Register();

struct TVertex {
  double x, y, z;
  friend bool operator==(const TVertex&, const TVertex&) = default;
};
struct TElementData {
  std::string kind;  // "" for elements of points and lines
  std::vector<TVertex> points;
  friend bool operator==(const TElementData&, const TElementData&) = default;
};
struct TObjData {
  char kind;  // 'B', 'L', 'A'
  std::vector<TElementData> elements;
  friend bool operator==(const TObjData&, const TObjData&) = default;
};

// A new object of the data's kind with its elements and vertices.
ComPtr<Obj> MakeObj(const TObjData& data);
// Reads an object back through the host interfaces.
TObjData Dump(Obj* obj);
std::string ToString(const TObjData& data);

class TMiniSelection final : public TComObject<SelectedObjects> {
 public:
  TMiniSelection(bool valid, double x1, double y1, double x2, double y2)
      : valid_(valid), box_{x1, y1, x2, y2} {}
  HResult PAZ_STDCALL Count(int32_t* count) override { return ReturnValue(0, count); }
  HResult PAZ_STDCALL GetSelCount(int32_t* count) override { return ReturnValue(0, count); }
  HResult PAZ_STDCALL Item(int32_t, Obj**) override { return kInvalidArg; }
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2,
                                WordBool* invalid) override {
    *x1 = valid_ ? box_[0] : 0;
    *y1 = valid_ ? box_[1] : 0;
    *x2 = valid_ ? box_[2] : 0;
    *y2 = valid_ ? box_[3] : 0;
    *invalid = ToWordBool(!valid_);
    return kOk;
  }
  HResult PAZ_STDCALL Clear() override { return kNotImplemented; }
  HResult PAZ_STDCALL Add(Obj*) override { return kNotImplemented; }
  HResult PAZ_STDCALL EndChange() override { return kNotImplemented; }

 private:
  bool valid_;
  double box_[4];
};

class TMiniMap final : public TComObject<IMap> {
 public:
  TMiniMap(int32_t coordKind, double x1, double y1, double x2, double y2)
      : kind_(coordKind), box_{x1, y1, x2, y2} {}
  HResult PAZ_STDCALL GetCoordSystem(int32_t* kind) override { return ReturnValue(kind_, kind); }
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) override {
    *x1 = box_[0];
    *y1 = box_[1];
    *x2 = box_[2];
    *y2 = box_[3];
    return kOk;
  }
  HResult PAZ_STDCALL GetFileName(Bstr*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetAliasFileName(Bstr*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetZMode(int32_t*) override { return kNotImplemented; }
  HResult PAZ_STDCALL IsGridShown(WordBool*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetGridRows(IGridLines**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetGridColumns(IGridLines**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetLayers(Layers**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetLegend(ILegend**) override { return kNotImplemented; }
  HResult PAZ_STDCALL NewObjectID(int32_t, int32_t*) override { return kNotImplemented; }
  HResult PAZ_STDCALL AddObject(Obj*, WordBool) override { return kNotImplemented; }
  HResult PAZ_STDCALL NotifyChanged(WordBool) override { return kNotImplemented; }
  HResult PAZ_STDCALL CollectLayerObjects(int32_t, IObjectsCollection*) override {
    return kNotImplemented;
  }

 private:
  int32_t kind_;
  double box_[4];
};

}  // namespace paz::mini
