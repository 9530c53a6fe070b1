/*
 * Provides a minimal in-process host for tests. It has small COM classes for point lists,
 * elements, element collections and map objects of kind B, L or A. Register puts the three object
 * kinds under the point, line and polygon class identifiers, so it has to run before MakeObj,
 * which creates objects through the creators. MakeObj fills an object's elements and points only
 * through interface calls, and Dump reads them back the same way into TObjData. ToString prints
 * the result for comparison. Each object owns its element collection, and each element owns its
 * point list; GetExtent reads those fields directly instead of through the interfaces.
 */
#include "MiniHost.h"

#include <algorithm>
#include <sstream>

#include "host/Creators.h"
#include "platform/ComRegistry.h"

namespace paz::mini {

namespace {

class TMiniPoints final : public TComObject<Points> {
 public:
  // Holds an ordered vertex list; indices are checked against its current size on every access.
  HResult PAZ_STDCALL Count(int32_t* count) override {
    return ReturnValue(static_cast<int32_t>(v_.size()), count);
  }
  HResult PAZ_STDCALL Add(double x, double y, double z) override {
    v_.push_back({x, y, z});
    return kOk;
  }
  // Get and Set choose the coordinate through a pointer to a TVertex member, so one bounds check
  // serves all three axes.
  HResult PAZ_STDCALL GetX(int32_t i, double* x) override { return Get(i, &TVertex::x, x); }
  HResult PAZ_STDCALL GetY(int32_t i, double* y) override { return Get(i, &TVertex::y, y); }
  HResult PAZ_STDCALL GetZ(int32_t i, double* z) override { return Get(i, &TVertex::z, z); }
  HResult PAZ_STDCALL SetX(int32_t i, double x) override { return Set(i, &TVertex::x, x); }
  HResult PAZ_STDCALL SetY(int32_t i, double y) override { return Set(i, &TVertex::y, y); }
  HResult PAZ_STDCALL SetZ(int32_t i, double z) override { return Set(i, &TVertex::z, z); }
  HResult PAZ_STDCALL Reverse() override {
    std::reverse(v_.begin(), v_.end());
    return kOk;
  }
  // Public so that TMiniObj::GetExtent can read the vertices without interface calls.
  std::vector<TVertex> v_;

 private:
  HResult Get(int32_t i, double TVertex::*m, double* out) {
    // The null output is checked before the index, so a null pointer gives kPointer even when the
    // index is also out of range.
    if (!out) return kPointer;
    if (i < 0 || static_cast<size_t>(i) >= v_.size()) return kInvalidArg;
    *out = v_[static_cast<size_t>(i)].*m;
    return kOk;
  }
  HResult Set(int32_t i, double TVertex::*m, double value) {
    if (i < 0 || static_cast<size_t>(i) >= v_.size()) return kInvalidArg;
    v_[static_cast<size_t>(i)].*m = value;
    return kOk;
  }
};

class TMiniElement final : public TComObject<Element> {
 public:
  // Each element makes its own point list once, and GetPoints hands out that same list on every
  // call, so points added through it stay in the element.
  TMiniElement() : points_(MakeCom<TMiniPoints>()) {}
  HResult PAZ_STDCALL GetKind(Bstr* kind) override { return ReturnText(kind_, kind); }
  HResult PAZ_STDCALL SetKind(const char16_t* kind) override {
    // Stored as UTF-8; a null kind becomes an empty text.
    kind_ = BstrToUtf8(kind);
    return kOk;
  }
  HResult PAZ_STDCALL GetPoints(Points** points) override { return ReturnObject(points_, points); }
  std::string kind_;
  ComPtr<TMiniPoints> points_;
};

class TMiniElements final : public TComObject<Elements> {
 public:
  HResult PAZ_STDCALL Count(int32_t* count) override {
    return ReturnValue(static_cast<int32_t>(items_.size()), count);
  }
  HResult PAZ_STDCALL Item(int32_t i, Element** element) override {
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) return kInvalidArg;
    return ReturnObject(items_[static_cast<size_t>(i)], element);
  }
  // The output pointer is optional: with null the new element is only appended.
  HResult PAZ_STDCALL Add(Element** element) override {
    items_.push_back(MakeCom<TMiniElement>());
    return element ? ReturnObject(items_.back(), element) : kOk;
  }
  HResult PAZ_STDCALL Last(Element** element) override {
    // An empty collection passes a null Element to ReturnObject instead of failing as Item does
    // for a bad index.
    return items_.empty() ? ReturnObject(static_cast<Element*>(nullptr), element)
                          : ReturnObject(items_.back(), element);
  }
  std::vector<ComPtr<TMiniElement>> items_;
};

// One template serves all three object interfaces; only the kind letter given at construction
// differs.
template <class I>
class TMiniObj final : public TComObject<I> {
 public:
  explicit TMiniObj(char kind) : kind_(kind), elements_(MakeCom<TMiniElements>()) {}
  HResult PAZ_STDCALL GetKind(Bstr* kind) override { return ReturnText(std::string(1, kind_), kind); }
  HResult PAZ_STDCALL GetID(int32_t* id) override { return ReturnValue(id_, id); }
  HResult PAZ_STDCALL SetID(int32_t id) override {
    id_ = id;
    return kOk;
  }
  HResult PAZ_STDCALL GetStatus(int32_t* status) override { return ReturnValue(0, status); }
  HResult PAZ_STDCALL GetElements(Elements** elements) override {
    return ReturnObject(elements_, elements);
  }
  // The bounds cover every vertex of every element, and the first vertex seeds all four values.
  // For example, vertices (0,0) and (12,3) give x1=0, y1=0, x2=12, y2=3.
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) override {
    bool any = false;
    for (const auto& e : elements_->items_) {
      for (const TVertex& v : e->points_->v_) {
        if (!any) {
          *x1 = *x2 = v.x;
          *y1 = *y2 = v.y;
          any = true;
        }
        *x1 = std::min(*x1, v.x);
        *y1 = std::min(*y1, v.y);
        *x2 = std::max(*x2, v.x);
        *y2 = std::max(*y2, v.y);
      }
    }
    // With no vertex at all, the outputs stay untouched and the status is kFail.
    return any ? kOk : kFail;
  }
  HResult PAZ_STDCALL GetLength(double*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetArea(double*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetLayer(IUnknown** layer) override {
    return ReturnObject(static_cast<IUnknown*>(nullptr), layer);
  }
  HResult PAZ_STDCALL GetLayerNumber(int32_t* number) override { return ReturnValue(0, number); }
  HResult PAZ_STDCALL Update() override { return kOk; }

 private:
  char kind_;
  int32_t id_ = 0;
  ComPtr<TMiniElements> elements_;
};

// The context is ignored; the status is that of QueryInterface on the freshly made object, so an
// interface the object lacks is refused there.
template <class I, char Kind>
HResult Factory(void*, const Guid* iid, void** out) {
  auto obj = MakeCom<TMiniObj<I>>(Kind);
  return obj->QueryInterface(*iid, out);
}

}  // namespace

void Register() {
  PazCoRegisterClass(&kClsidPointObj, &Factory<IPointObj, 'B'>, nullptr);
  PazCoRegisterClass(&kClsidLineObj, &Factory<ILineObj, 'L'>, nullptr);
  PazCoRegisterClass(&kClsidPolygonObj, &Factory<IPolygonObj, 'A'>, nullptr);
}

// Kind 'B' makes a point and 'L' a line; any other letter falls to a polygon.
ComPtr<Obj> MakeObj(const TObjData& data) {
  ComPtr<Obj> obj;
  switch (data.kind) {
    case 'B':
      obj = ComPtr<Obj>(CoPointObj().get());
      break;
    case 'L':
      obj = ComPtr<Obj>(CoLineObj().get());
      break;
    default:
      obj = ComPtr<Obj>(CoPolygonObj().get());
      break;
  }
  ComPtr<Elements> elements;
  HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
  for (const TElementData& e : data.elements) {
    ComPtr<Element> element;
    HostCheck(elements->Add(element.out()), "Elements.Add");
    // An empty kind skips SetKind, so the element keeps its empty kind, which Dump reads back as
    // empty.
    if (!e.kind.empty()) {
      BstrHolder kind = BstrHolder::FromUtf8(e.kind);
      HostCheck(element->SetKind(kind.get()), "Element.SetKind");
    }
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    // Points are appended in the order given, so Dump returns them in the same order.
    for (const TVertex& v : e.points) HostCheck(points->Add(v.x, v.y, v.z), "Points.Add");
  }
  return obj;
}

TObjData Dump(Obj* obj) {
  TObjData data{};
  BstrHolder kind;
  HostCheck(obj->GetKind(kind.out()), "Obj.GetKind");
  // An empty object kind is recorded as '?'.
  data.kind = kind.Utf8().empty() ? '?' : kind.Utf8()[0];
  ComPtr<Elements> elements;
  HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
  int32_t count = 0;
  HostCheck(elements->Count(&count), "Elements.Count");
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<Element> element;
    HostCheck(elements->Item(i, element.out()), "Elements.Item");
    TElementData e;
    BstrHolder ekind;
    HostCheck(element->GetKind(ekind.out()), "Element.GetKind");
    e.kind = ekind.Utf8();
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    int32_t n = 0;
    HostCheck(points->Count(&n), "Points.Count");
    for (int32_t k = 0; k < n; ++k) {
      TVertex v{};
      HostCheck(points->GetX(k, &v.x), "Points.GetX");
      HostCheck(points->GetY(k, &v.y), "Points.GetY");
      HostCheck(points->GetZ(k, &v.z), "Points.GetZ");
      e.points.push_back(v);
    }
    data.elements.push_back(std::move(e));
  }
  return data;
}

std::string ToString(const TObjData& data) {
  std::ostringstream s;
  // With 17 significant digits, doubles print precisely enough that slightly different coordinates
  // give different texts. For example, kind B with one element of kind P at (1,2,0) prints as "B
  // [P: (1,2,0)]".
  s.precision(17);
  s << data.kind;
  for (const TElementData& e : data.elements) {
    s << " [" << e.kind << ":";
    for (const TVertex& v : e.points) s << " (" << v.x << "," << v.y << "," << v.z << ")";
    s << "]";
  }
  return s.str();
}

}  // namespace paz::mini
