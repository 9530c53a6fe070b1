/*
 * Implements the host's objects. An element holds a vertex list that callers read and write by
 * index. An object of kind B, L, A or G holds elements or, for a group, members. A collection
 * holds a list of objects. An object exposes its elements through an inner face that refers back
 * to its owner. Extent, length, area and distance are computed on demand and recurse into members.
 * ID changes report to the largest-ID bookkeeping of the map reached through the object's layer,
 * and a group member's groups_ count decides whether one map or every map is told.
 */
#include "refhost/Objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Format.h"
#include "refhost/Map.h"

namespace paz::refhost {

// Throws EListError unless 0 <= index < size; for example, index 3 with size 3 throws. With size 0
// the message shows the range as 0..-1.
void CheckIndex(int32_t index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) >= size) {
    throw EListError(Format("Index %d mimo rozsah 0..%d", index, static_cast<int>(size) - 1));
  }
}

// ---------------------------------------------------------------------------
// THostElement

HResult THostElement::GetKind(Bstr* out) { return ReturnText(kind, out); }

// The text conversion and the assignment run inside Guarded, so a failure comes back as an HResult
// rather than escaping through the interface.
HResult THostElement::SetKind(const char16_t* text) {
  return Guarded([&] {
    kind = InText(text);
    return kOk;
  });
}

HResult THostElement::GetPoints(Points** out) { return ReturnObject<Points>(this, out); }

HResult THostElement::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(points.size()), out);
}

HResult THostElement::Add(double x, double y, double z) {
  return Guarded([&] {
    points.push_back({x, y, z});
    return kOk;
  });
}

// Returns null for an index out of range, and the getters and setters turn that into kInvalidArg.
// The pointer is valid only until points is next resized.
TVertex* THostElement::At(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return nullptr;
  return &points[static_cast<size_t>(index)];
}

HResult THostElement::GetX(int32_t index, double* out) {
  const TVertex* v = At(index);
  return v ? ReturnValue(v->x, out) : kInvalidArg;
}
HResult THostElement::GetY(int32_t index, double* out) {
  const TVertex* v = At(index);
  return v ? ReturnValue(v->y, out) : kInvalidArg;
}
HResult THostElement::GetZ(int32_t index, double* out) {
  const TVertex* v = At(index);
  return v ? ReturnValue(v->z, out) : kInvalidArg;
}
HResult THostElement::SetX(int32_t index, double value) {
  TVertex* v = At(index);
  if (!v) return kInvalidArg;
  v->x = value;
  return kOk;
}
HResult THostElement::SetY(int32_t index, double value) {
  TVertex* v = At(index);
  if (!v) return kInvalidArg;
  v->y = value;
  return kOk;
}
HResult THostElement::SetZ(int32_t index, double value) {
  TVertex* v = At(index);
  if (!v) return kInvalidArg;
  v->z = value;
  return kOk;
}

// xyz holds count triples of x, y and z; for example, count 2 reads xyz[0] to xyz[5]. A count of 0
// succeeds even with a null xyz, and a negative count is rejected before the pointer is checked.
HResult THostElement::AddMany(int32_t count, const double* xyz) {
  if (count < 0) return kInvalidArg;
  if (count == 0) return kOk;
  if (!xyz) return kPointer;
  return Guarded([&] {
    // Sized once and filled by index: no capacity test per vertex.
    const auto n = static_cast<size_t>(count);
    const size_t old = points.size();
    points.resize(old + n);
    TVertex* out = points.data() + old;
    for (size_t i = 0; i < n; ++i, xyz += 3) out[i] = {xyz[0], xyz[1], xyz[2]};
    return kOk;
  });
}

// Flips the vertex order in place, which turns a ring's orientation.
HResult THostElement::Reverse() {
  std::reverse(points.begin(), points.end());
  return kOk;
}

// ---------------------------------------------------------------------------
// THostObject::TElementsFace

HResult THostObject::TElementsFace::QueryInterface(const Guid& iid, void** out) {
  if (!out) return kPointer;
  *out = nullptr;
  // The face answers only IUnknown and Elements; every other interface is refused.
  if (iid != IUnknown::kIid && iid != Elements::kIid) return kNoInterface;
  *out = static_cast<Elements*>(this);
  AddRef();
  return kOk;
}

HResult THostObject::TElementsFace::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(owner_.elements().size()), out);
}

HResult THostObject::TElementsFace::Item(int32_t index, Element** out) {
  return Guarded([&] {
    CheckIndex(index, owner_.elements().size());
    return ReturnObject<Element>(owner_.elements()[static_cast<size_t>(index)], out);
  });
}

HResult THostObject::TElementsFace::Add(Element** out) {
  return Guarded([&]() -> HResult {
    // An element can't be added to a group. On every other kind the element is added even when out
    // is null.
    if (owner_.kind() == 'G') return kFail;  // a group has members, not elements
    THostElement& e = owner_.AddElement();
    return out ? ReturnObject<Element>(&e, out) : kOk;
  });
}

HResult THostObject::TElementsFace::Last(Element** out) {
  // With no elements, a null element is returned through ReturnObject.
  if (owner_.elements().empty()) return ReturnObject<Element>(static_cast<Element*>(nullptr), out);
  return ReturnObject<Element>(owner_.elements().back(), out);
}

// ---------------------------------------------------------------------------
// THostObject

THostObject* THostObject::From(IUnknown* object) {
  // Objects not implemented by this host fail the dynamic_cast and give null.
  return object ? dynamic_cast<THostObject*>(object) : nullptr;
}
THostObject* THostObject::From(Obj* object) {
  return object ? dynamic_cast<THostObject*>(object) : nullptr;
}

THostElement& THostObject::AddElement() { return *elements_.emplace_back(MakeCom<THostElement>()); }

THostElement& THostObject::AddElement(std::string kind, std::span<const TVertex> points) {
  auto e = MakeCom<THostElement>();
  e->kind = std::move(kind);
  e->points.assign(points.begin(), points.end());
  return *elements_.emplace_back(std::move(e));
}

// Only x and y of each vertex count, and each member's extent is merged in. An object with no
// vertices gives the box's default state, which GetExtent checks through valid.
TBox THostObject::Extent() const {
  TBox box;
  for (const auto& e : elements_) {
    for (const TVertex& v : e->points) box.Add(v.x, v.y);
  }
  for (const auto& m : members_) box.Add(m->Extent());
  return box;
}

// Points contribute 0. Members are summed recursively whatever their kind.
double THostObject::Length() const {
  double length = 0;
  if (kind_ == 'L' || kind_ == 'A') {
    // Area rings are closed whether or not the last vertex repeats the first.
    for (const auto& e : elements_) length += PathLength(e->points, kind_ == 'A');
  }
  for (const auto& m : members_) length += m->Length();
  return length;
}

double THostObject::Area() const {
  double area = 0;
  if (kind_ == 'A') {
    // Orientation is not trusted: a ring's size counts, its kind decides the sign.
    for (const auto& e : elements_) {
      const double size = std::fabs(RingSignedArea(e->points));
      // A ring of kind "L" is a hole: for example, an outer ring of 100 with a hole of 30 gives
      // 70.
      area += e->kind == "L" ? -size : size;
    }
  }
  for (const auto& m : members_) area += m->Area();
  return area;
}

// Members are measured first. A point inside an outer ring and inside no hole gives 0. Otherwise
// the result is the nearest vertex or segment, and an object with nothing in it gives infinity.
double THostObject::DistanceTo(double x, double y) const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& m : members_) best = std::min(best, m->DistanceTo(x, y));
  if (kind_ == 'A') {
    bool inOuter = false, inHole = false;
    for (const auto& e : elements_) {
      if (e->points.size() < 3 || !PointInRing(e->points, x, y)) continue;
      (e->kind == "L" ? inHole : inOuter) = true;
    }
    if (inOuter && !inHole) return 0;
  }
  for (const auto& e : elements_) {
    const auto& pts = e->points;
    for (size_t i = 0; i < pts.size(); ++i) {
      best = std::min(best, Distance(x, y, pts[i].x, pts[i].y));
      if (kind_ == 'B') continue;
      // Only an area with at least three points closes its last vertex to the first; for example,
      // with 4 points, i = 3 measures the segment to pts[0].
      const bool closing = kind_ == 'A' && i + 1 == pts.size() && pts.size() > 2;
      if (i + 1 < pts.size() || closing) {
        const TVertex p = NearestOnSegment(pts[i], pts[closing ? 0 : i + 1], x, y);
        best = std::min(best, Distance(x, y, p.x, p.y));
      }
    }
  }
  return best;
}

HResult THostObject::QueryInterface(const Guid& iid, void** out) {
  // Each kind answers only its own object interface; for example, a line asked for IPointObj gets
  // kNoInterface and a null out.
  const bool refused =
      (iid == IPointObj::kIid && kind_ != 'B') || (iid == ILineObj::kIid && kind_ != 'L') ||
      (iid == IPolygonObj::kIid && kind_ != 'A') || (iid == IGroupObj::kIid && kind_ != 'G');
  if (refused) {
    if (!out) return kPointer;
    *out = nullptr;
    return kNoInterface;
  }
  return Base::QueryInterface(iid, out);
}

HResult THostObject::GetKind(Bstr* out) { return ReturnText(std::string(1, kind_), out); }
HResult THostObject::GetID(int32_t* out) { return ReturnValue(id_, out); }

// Keeps each member's groups_ equal to the number of live groups holding it.
THostObject::~THostObject() {
  for (const auto& m : members_) --m->groups_;
}

HResult THostObject::SetID(int32_t id) {
  set_id(id);
  return kOk;
}

// An unchanged ID does nothing. For an object in no group, 5 -> 9 notes 9 in its map, and 9 -> 5
// makes the map count again.
void THostObject::set_id(int32_t id) {
  const int32_t old = id_;
  id_ = id;
  if (id == old) return;
  // A member's ID counts in every map holding one of its groups; finding those
  // groups would cost more than letting each map count again.
  if (groups_ > 0) {
    THostMap::ForgetEveryLargestId();
  } else if (THostMap* map = layer_ ? layer_->map() : nullptr) {
    if (id > old)
      map->NoteLargerId(id);
    else
      map->ForgetLargestId();
  }
}

// The groups_ count rises before the member is stored. Every map forgets its largest ID, because
// the member's IDs now count wherever this group lies.
void THostObject::AddMember(ComPtr<THostObject> member) {
  ++member->groups_;
  members_.push_back(std::move(member));
  THostMap::ForgetEveryLargestId();
}

HResult THostObject::GetStatus(int32_t* out) { return ReturnValue(status_, out); }

HResult THostObject::GetElements(Elements** out) {
  return ReturnObject<Elements>(&elementsFace_, out);
}

// Any null output pointer is refused before anything is written.
HResult THostObject::GetExtent(double* x1, double* y1, double* x2, double* y2) {
  if (!x1 || !y1 || !x2 || !y2) return kPointer;
  // An object still without vertices (one being drawn, an empty record read
  // from a file) answers a zero box: searches over a layer must not stop at it.
  const TBox box = Extent();
  *x1 = box.valid ? box.x1 : 0;
  *y1 = box.valid ? box.y1 : 0;
  *x2 = box.valid ? box.x2 : 0;
  *y2 = box.valid ? box.y2 : 0;
  // No vertices gives zeros and kFalseResult rather than an error.
  return box.valid ? kOk : kFalseResult;
}

HResult THostObject::GetLength(double* out) { return ReturnValue(Length(), out); }
HResult THostObject::GetArea(double* out) { return ReturnValue(Area(), out); }

HResult THostObject::GetLayer(IUnknown** out) {
  if (!out) return kPointer;
  *out = layer_ ? layer_->Identity() : nullptr;
  if (*out) (*out)->AddRef();
  return kOk;
}

HResult THostObject::GetLayerNumber(int32_t* out) {
  return ReturnValue(layer_ ? layer_->number() : 0, out);
}

// The update count always rises; the layer is touched only when the object has one.
HResult THostObject::Update() {
  ++updates_;
  if (layer_) layer_->Touch();
  return kOk;
}

// Searches depth-first through nested groups.
bool THostObject::HasMember(const THostObject* object) const {
  for (const auto& m : members_) {
    if (m.get() == object || m->HasMember(object)) return true;
  }
  return false;
}

HResult THostObject::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(members_.size()), out);
}

HResult THostObject::Item(int32_t index, Obj** out) {
  return Guarded([&] {
    CheckIndex(index, members_.size());
    return ReturnObject<Obj>(members_[static_cast<size_t>(index)]->AsObj(), out);
  });
}

HResult THostObject::Add(Obj* member) {
  THostObject* m = From(member);
  // A group inside itself would make every measure recurse for ever.
  if (!m || m == this || m->HasMember(this)) return kInvalidArg;
  return Guarded([&] {
    AddMember(ComPtr<THostObject>(m));
    return kOk;
  });
}

// ---------------------------------------------------------------------------
// TObjectsCollection

HResult TObjectsCollection::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(items.size()), out);
}

HResult TObjectsCollection::Item(int32_t index, Obj** out) {
  return Guarded([&] {
    CheckIndex(index, items.size());
    return ReturnObject<Obj>(items[static_cast<size_t>(index)]->AsObj(), out);
  });
}

// Only host objects are accepted, and the same object may be added more than once.
HResult TObjectsCollection::Add(Obj* object) {
  THostObject* o = THostObject::From(object);
  if (!o) return kInvalidArg;
  return Guarded([&] {
    items.push_back(ComPtr<THostObject>(o));
    return kOk;
  });
}

// Drops the collection's references to its items.
HResult TObjectsCollection::Clear() {
  items.clear();
  return kOk;
}

}  // namespace paz::refhost
