// Map objects of the reference host: elements with their vertices, objects of
// kinds B (point), L (line), A (area) and G (group), and the free objects
// collection.
#pragma once

#include <string>
#include <vector>

#include "host/ComImpl.h"
#include "host/HostIntf.h"
#include "refhost/Geometry.h"
#include "refhost/Pool.h"
#include "refhost/SmallVector.h"

namespace paz::refhost {

class THostLayer;

// A vertex list: one vertex in place (a point's), more in pooled blocks.
using TVertexList = TSmallVector<TVertex, 1, TPooledStorage>;

// One element: its kind text and its vertices. Element and Points (with its
// bulk form) are faces of the same object.
class THostElement final : public TApartmentComObject<Element, PointsBulk> {
 public:
  std::string kind;
  TVertexList points;

  static void* operator new(size_t size) {
    return size == sizeof(THostElement) ? Pool::Take() : ::operator new(size);
  }
  static void operator delete(void* p, size_t size) noexcept {
    if (size == sizeof(THostElement))
      Pool::Give(p);
    else
      ::operator delete(p);
  }

  // Element
  HResult PAZ_STDCALL GetKind(Bstr* kind) override;
  HResult PAZ_STDCALL SetKind(const char16_t* kind) override;
  HResult PAZ_STDCALL GetPoints(Points** points) override;
  // Points
  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Add(double x, double y, double z) override;
  HResult PAZ_STDCALL GetX(int32_t index, double* x) override;
  HResult PAZ_STDCALL GetY(int32_t index, double* y) override;
  HResult PAZ_STDCALL GetZ(int32_t index, double* z) override;
  HResult PAZ_STDCALL SetX(int32_t index, double x) override;
  HResult PAZ_STDCALL SetY(int32_t index, double y) override;
  HResult PAZ_STDCALL SetZ(int32_t index, double z) override;
  HResult PAZ_STDCALL Reverse() override;
  // PointsBulk
  HResult PAZ_STDCALL AddMany(int32_t count, const double* xyz) override;

 private:
  using Pool = TBlockPool<96>;
  TVertex* At(int32_t index);
};
static_assert(sizeof(THostElement) <= 96, "THostElement outgrew its pool's blocks");

// A map object. It answers IPointObj, ILineObj, IPolygonObj or IGroupObj only
// when its kind matches. It belongs to at most one layer (a plain back
// reference the layer keeps up to date).
class THostObject final : public TApartmentComObject<IPointObj, ILineObj, IPolygonObj, IGroupObj> {
  using Base = TApartmentComObject<IPointObj, ILineObj, IPolygonObj, IGroupObj>;

 public:
  explicit THostObject(char kind) : kind_(kind), elementsFace_(*this) {}
  ~THostObject();

  static ComPtr<THostObject> Create(char kind) { return MakeCom<THostObject>(kind); }

  static void* operator new(size_t size) {
    return size == sizeof(THostObject) ? Pool::Take() : ::operator new(size);
  }
  static void operator delete(void* p, size_t size) noexcept {
    if (size == sizeof(THostObject))
      Pool::Give(p);
    else
      ::operator delete(p);
  }

  Obj* AsObj() { return static_cast<IPointObj*>(this); }
  // The host object behind an interface of this host; null for anything else.
  static THostObject* From(IUnknown* object);
  static THostObject* From(Obj* object);

  char kind() const { return kind_; }
  int32_t id() const { return id_; }
  // Changes the ID and tells the map that keeps the largest ID of its objects.
  void set_id(int32_t id);
  int32_t status() const { return status_; }
  void set_status(int32_t status) { status_ = status; }
  THostLayer* layer() const { return layer_; }
  void set_layer(THostLayer* layer) { layer_ = layer; }
  int32_t update_count() const { return updates_; }

  // The first element is kept in place: most objects have only that one.
  using TElementList = TSmallVector<ComPtr<THostElement>, 1>;
  TElementList& elements() { return elements_; }
  const TElementList& elements() const { return elements_; }
  const std::vector<ComPtr<THostObject>>& members() const { return members_; }
  // Appends a member to this group (the caller has checked it is no cycle).
  void AddMember(ComPtr<THostObject> member);

  // Whether object is a member of this group, directly or through subgroups.
  bool HasMember(const THostObject* object) const;

  // Appends a new element without kind or vertices.
  THostElement& AddElement();
  // Appends a new element of that kind with the vertices.
  THostElement& AddElement(std::string kind, std::span<const TVertex> points);
  THostElement& AddElement(std::string kind, std::initializer_list<TVertex> points) {
    return AddElement(std::move(kind), std::span<const TVertex>(points.begin(), points.size()));
  }

  // Measures (see Obj): extent of all vertices (invalid when there are none),
  // length of all elements, area of outer boundaries minus holes.
  TBox Extent() const;
  double Length() const;
  double Area() const;
  // Distance from (x, y) to the object: to its vertices for a point, to its
  // segments for a line, 0 inside an area (outside its holes) and otherwise to
  // its boundary; the nearest member for a group. Infinite without vertices.
  double DistanceTo(double x, double y) const;

  HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override;

  // Obj
  HResult PAZ_STDCALL GetKind(Bstr* kind) override;
  HResult PAZ_STDCALL GetID(int32_t* id) override;
  HResult PAZ_STDCALL SetID(int32_t id) override;
  HResult PAZ_STDCALL GetStatus(int32_t* status) override;
  HResult PAZ_STDCALL GetElements(Elements** elements) override;
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2) override;
  HResult PAZ_STDCALL GetLength(double* length) override;
  HResult PAZ_STDCALL GetArea(double* area) override;
  HResult PAZ_STDCALL GetLayer(IUnknown** layer) override;
  HResult PAZ_STDCALL GetLayerNumber(int32_t* number) override;
  HResult PAZ_STDCALL Update() override;
  // IGroupObj
  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, Obj** member) override;
  HResult PAZ_STDCALL Add(Obj* member) override;

 private:
  using Pool = TBlockPool<128>;

  // The collection Obj.GetElements hands out: a part of the object, not an
  // object of its own, so that asking for it allocates nothing. Its
  // references are the object's, so a caller holding only the collection
  // keeps the object alive. Its identity is its own.
  class TElementsFace final : public Elements {
   public:
    explicit TElementsFace(THostObject& owner) : owner_(owner) {}
    TElementsFace(const TElementsFace&) = delete;
    TElementsFace& operator=(const TElementsFace&) = delete;

    HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override;
    uint32_t PAZ_STDCALL AddRef() override { return owner_.AddRef(); }
    uint32_t PAZ_STDCALL Release() override { return owner_.Release(); }
    HResult PAZ_STDCALL Count(int32_t* count) override;
    HResult PAZ_STDCALL Item(int32_t index, Element** element) override;
    HResult PAZ_STDCALL Add(Element** element) override;
    HResult PAZ_STDCALL Last(Element** element) override;

   private:
    THostObject& owner_;
  };

  char kind_;
  int32_t id_ = 0;
  int32_t status_ = 0;
  THostLayer* layer_ = nullptr;
  int32_t updates_ = 0;
  int32_t groups_ = 0;  // how many groups hold this object as a member
  TElementList elements_;
  std::vector<ComPtr<THostObject>> members_;
  TElementsFace elementsFace_;
};
static_assert(sizeof(THostObject) <= 128, "THostObject outgrew its pool's blocks");

// The free list of objects behind CoObjectsCollection.
class TObjectsCollection : public TComObject<IObjectsCollection> {
 public:
  std::vector<ComPtr<THostObject>> items;

  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, Obj** object) override;
  HResult PAZ_STDCALL Add(Obj* object) override;
  HResult PAZ_STDCALL Clear() override;
};

// Index check shared by the collections: throws EListError (kInvalidArg
// through Guarded) when index is outside 0..size-1.
void CheckIndex(int32_t index, size_t size);

}  // namespace paz::refhost
