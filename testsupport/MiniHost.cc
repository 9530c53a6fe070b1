/*
 * Implements point, line and polygon objects in process for tests. Register puts a factory for
 * each of the three class ids into the COM registry. MakeObj builds an object from plain TObjData
 * through the same interface calls a caller makes, and Dump reads an object back into TObjData.
 * Each object owns its elements, each element serves as both its Element and its Points interface
 * over its own vertex vector, and elements forward reference counting to their object. ToString
 * prints TObjData at full double precision for comparison.
 */
#include "MiniHost.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "host/Creators.h"
#include "host/ComRegistry.h"

namespace paz::mini {

namespace {

// An element is its own vertex list and lives inside its object, whose
// reference count it shares; the first element takes no allocation of its
// own. The double stays lean so that the geometry code, not the stand-in
// host, is what a measurement sees.
class TMiniElement final : public Element, public Points {
 public:
  // owner is the object's identity and takes no reference, since the element lives inside that
  // object and cannot outlive it; single makes Add reserve one slot instead of sixteen.
  TMiniElement(IUnknown* owner, bool single) : owner_(owner), single_(single) {}
  TMiniElement(const TMiniElement&) = delete;
  TMiniElement& operator=(const TMiniElement&) = delete;

  // Element, IUnknown and Points all resolve to this one element, and a successful query adds a
  // reference on the owning object, which the forwarded Release later drops.
  HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override {
    if (!out) return kPointer;
    *out = nullptr;
    if (iid == Element::kIid || iid == IUnknown::kIid)
      *out = static_cast<Element*>(this);
    else if (iid == Points::kIid)
      *out = static_cast<Points*>(this);
    if (!*out) return kNoInterface;
    owner_->AddRef();
    return kOk;
  }
  // Counts live only on the owner, so the values returned are the whole object's.
  uint32_t PAZ_STDCALL AddRef() override { return owner_->AddRef(); }
  uint32_t PAZ_STDCALL Release() override { return owner_->Release(); }

  HResult PAZ_STDCALL GetKind(Bstr* kind) override { return ReturnText(kind_, kind); }
  HResult PAZ_STDCALL SetKind(const char16_t* kind) override {
    kind_ = BstrToUtf8(kind);
    return kOk;
  }
  HResult PAZ_STDCALL GetPoints(Points** points) override {
    return ReturnObject(static_cast<Points*>(this), points);
  }

  HResult PAZ_STDCALL Count(int32_t* count) override {
    return ReturnValue(static_cast<int32_t>(v_.size()), count);
  }
  HResult PAZ_STDCALL Add(double x, double y, double z) override {
    // Reserves on the first Add only: one slot for point elements, sixteen for others; later
    // pushes grow the vector as usual.
    if (v_.empty()) v_.reserve(single_ ? 1 : 16);
    v_.push_back({x, y, z});
    return kOk;
  }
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

  // Public so that the owning object reads vertices directly in GetExtent.
  std::string kind_;
  std::vector<TVertex> v_;

 private:
  // A member pointer lets GetX, GetY and GetZ share one bounds check; an index outside 0..Count-1
  // gives kInvalidArg and leaves out untouched.
  HResult Get(int32_t i, double TVertex::*m, double* out) {
    if (!out) return kPointer;
    if (i < 0 || static_cast<size_t>(i) >= v_.size()) return kInvalidArg;
    *out = v_[static_cast<size_t>(i)].*m;
    return kOk;
  }
  // Only existing vertices can be changed, and an index past the end is rejected rather than
  // appended.
  HResult Set(int32_t i, double TVertex::*m, double value) {
    if (i < 0 || static_cast<size_t>(i) >= v_.size()) return kInvalidArg;
    v_[static_cast<size_t>(i)].*m = value;
    return kOk;
  }

  IUnknown* owner_;
  bool single_;
};

template <class I>
class TMiniObj final : public TComObject<I, Elements> {
 public:
  // first_ is built in place with the object's identity as its owner, so it exists from
  // construction but is counted only after the first Add.
  explicit TMiniObj(char kind) : kind_(kind), first_(this->Identity(), kind == 'B') {}
  HResult PAZ_STDCALL GetKind(Bstr* kind) override {
    return ReturnText(std::string(1, kind_), kind);
  }
  HResult PAZ_STDCALL GetID(int32_t* id) override { return ReturnValue(id_, id); }
  HResult PAZ_STDCALL SetID(int32_t id) override {
    id_ = id;
    return kOk;
  }
  HResult PAZ_STDCALL GetStatus(int32_t* status) override { return ReturnValue(0, status); }
  HResult PAZ_STDCALL GetElements(Elements** elements) override {
    return ReturnObject(static_cast<Elements*>(this), elements);
  }
  // The box starts at the first vertex found in any element and then widens, so vertices (0,0) and
  // (100,50) give x1=0, y1=0, x2=100, y2=50. With no vertices at all, the outputs stay unwritten
  // and kFail is returned.
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) override {
    bool any = false;
    for (int32_t e = 0; e < count_; ++e) {
      for (const TVertex& v : At(e)->v_) {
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
    return any ? kOk : kFail;
  }
  HResult PAZ_STDCALL GetLength(double*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetArea(double*) override { return kNotImplemented; }
  // The layer is reported through ReturnObject with a null pointer, and GetLayerNumber gives 0.
  HResult PAZ_STDCALL GetLayer(IUnknown** layer) override {
    return ReturnObject(static_cast<IUnknown*>(nullptr), layer);
  }
  HResult PAZ_STDCALL GetLayerNumber(int32_t* number) override { return ReturnValue(0, number); }
  HResult PAZ_STDCALL Update() override { return kOk; }

  HResult PAZ_STDCALL Count(int32_t* count) override { return ReturnValue(count_, count); }
  HResult PAZ_STDCALL Item(int32_t i, Element** element) override {
    if (i < 0 || i >= count_) return kInvalidArg;
    return ReturnObject(static_cast<Element*>(At(i)), element);
  }
  // The first Add uses first_ and each later one allocates, even when element is null. After three
  // Adds count_ is 3 and more_ holds two elements, reached as At(1) and At(2).
  HResult PAZ_STDCALL Add(Element** element) override {
    if (count_ > 0) more_.push_back(std::make_unique<TMiniElement>(this->Identity(), kind_ == 'B'));
    ++count_;
    return element ? ReturnObject(static_cast<Element*>(At(count_ - 1)), element) : kOk;
  }
  HResult PAZ_STDCALL Last(Element** element) override {
    return ReturnObject(count_ ? static_cast<Element*>(At(count_ - 1)) : nullptr, element);
  }

 private:
  // Index 0 is first_ and index i above 0 is more_[i - 1]; callers check the range first.
  TMiniElement* At(int32_t i) { return i == 0 ? &first_ : more_[static_cast<size_t>(i - 1)].get(); }

  char kind_;
  int32_t id_ = 0;
  int32_t count_ = 0;
  TMiniElement first_;
  std::vector<std::unique_ptr<TMiniElement>> more_;
};

// Kind is fixed per registered class id, and the caller's iid decides which interface comes back.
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

// Any kind other than 'B' or 'L' becomes a polygon. Each element is added, given its kind only
// when one is set, then filled vertex by vertex, with every call going through HostCheck under the
// method's name.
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
    if (!e.kind.empty()) {
      BstrHolder kind = BstrHolder::FromUtf8(e.kind);
      HostCheck(element->SetKind(kind.get()), "Element.SetKind");
    }
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    for (const TVertex& v : e.points) HostCheck(points->Add(v.x, v.y, v.z), "Points.Add");
  }
  return obj;
}

// Reads elements and vertices in order through the interfaces, and an empty object kind becomes
// '?'.
TObjData Dump(Obj* obj) {
  TObjData data{};
  BstrHolder kind;
  HostCheck(obj->GetKind(kind.out()), "Obj.GetKind");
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

// Precision 17 keeps enough digits for a double to round-trip, and a polygon with one ring prints
// like A [P: (10,10,0) (90,10,0)].
std::string ToString(const TObjData& data) {
  std::ostringstream s;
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
