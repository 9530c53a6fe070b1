/*
 * Tests the reference host's object model through its COM-style interfaces. The cases are bulk
 * vertex appends through an element's PointsBulk face, the Elements collection keeping its object
 * alive and answering only its own interfaces, class-created objects answering the interfaces of
 * their kind, and pooled storage reused across threads. VerticesOf reads every vertex through
 * Count and GetX/GetY/GetZ, and ExpectVertices compares those vertices exactly with an expected
 * list.
 */
#include "refhost/Objects.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/Creators.h"
#include "host/ComRegistry.h"
#include "refhost/App.h"

namespace paz::refhost {
namespace {

std::vector<TVertex> VerticesOf(Points* points) {
  int32_t n = 0;
  HostCheck(points->Count(&n), "Points.Count");
  // The result is sized from the reported count, so each index written below exists.
  std::vector<TVertex> out(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    HostCheck(points->GetX(i, &out[i].x), "Points.GetX");
    HostCheck(points->GetY(i, &out[i].y), "Points.GetY");
    HostCheck(points->GetZ(i, &out[i].z), "Points.GetZ");
  }
  return out;
}

void ExpectVertices(Points* points, const std::vector<TVertex>& expected) {
  const std::vector<TVertex> got = VerticesOf(points);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
    EXPECT_EQ(got[i].z, expected[i].z) << i;
  }
}

// AddMany takes a count and a flat array of x, y, z triples and appends them after the existing
// vertices. Empty calls succeed, and refused calls change nothing.
TEST(PointsBulk, AddManyAppendsInOrderAndRefusesBadArgumentsWithoutChange) {
  ComPtr<Obj> o(THostObject::Create('L')->AsObj());
  ComPtr<Elements> elements;
  HostCheck(o->GetElements(elements.out()), "Obj.GetElements");
  ComPtr<Element> e;
  HostCheck(elements->Add(e.out()), "Elements.Add");
  ComPtr<Points> points;
  HostCheck(e->GetPoints(points.out()), "Element.GetPoints");
  ComPtr<PointsBulk> bulk = points.As<PointsBulk>();
  ASSERT_TRUE(bulk);
  // The bulk face is the same element: its Points face and identity.
  EXPECT_TRUE(SameObject(bulk.get(), e.get()));
  EXPECT_TRUE(bulk.As<Points>());

  HostCheck(points->Add(1, 2, 3), "Points.Add");
  // Three triples, so a count of 3 reads all nine numbers.
  const double xyz[] = {10, 20, 30, 11, 21, 31, 12, 22, 32};
  HostCheck(bulk->AddMany(3, xyz), "Points.AddMany");
  const std::vector<TVertex> expected = {{1, 2, 3}, {10, 20, 30}, {11, 21, 31}, {12, 22, 32}};
  ExpectVertices(points.get(), expected);

  struct TCase {
    int32_t count;
    const double* xyz;
    HResult expected;
  };
  const TCase cases[] = {
      {0, nullptr, kOk},       // nothing to add
      {0, xyz, kOk},           // nothing to add
      {-1, xyz, kInvalidArg},  // a negative count
      {2, nullptr, kPointer},  // no vertices to read
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(bulk->AddMany(c.count, c.xyz), c.expected) << c.count;
    // After every case the four vertices must still be exactly as before.
    ExpectVertices(points.get(), expected);
  }

  double length = 0;
  HostCheck(o->GetLength(&length), "Obj.GetLength");
  // The line runs through distinct vertices, so its length is positive.
  EXPECT_GT(length, 0);
}

// The Elements collection holds the object it came from, and QueryInterface answers only IUnknown
// and Elements.
TEST(ObjectElements, CollectionKeepsTheObjectAliveAndAnswersOnlyItsInterfaces) {
  ComPtr<Elements> elements;
  {
    ComPtr<Obj> o(THostObject::Create('B')->AsObj());
    HostCheck(o->GetElements(elements.out()), "Obj.GetElements");
  }
  // The object is held only through its elements now.
  ComPtr<Element> e;
  HostCheck(elements->Add(e.out()), "Elements.Add");
  int32_t count = 0;
  HostCheck(elements->Count(&count), "Elements.Count");
  EXPECT_EQ(count, 1);
  ComPtr<Element> last;
  HostCheck(elements->Last(last.out()), "Elements.Last");
  EXPECT_TRUE(SameObject(last.get(), e.get()));

  ComPtr<IUnknown> unknown = elements.As<IUnknown>();
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(SameObject(unknown.get(), elements.get()));
  EXPECT_TRUE(elements.As<Elements>());
  EXPECT_FALSE(elements.As<Points>());
  EXPECT_FALSE(elements.As<IPointObj>());
  // With no place to write the result, QueryInterface returns kPointer.
  EXPECT_EQ(elements->QueryInterface(Elements::kIid, nullptr), kPointer);
}

// Creation goes through the registered classes, and each class gives an object of its own kind.
// Asking a point class for ILineObj fails and leaves no object.
TEST(ObjectElements, CreatedObjectsAnswerEveryInterfaceOfTheirKind) {
  auto app = MakeCom<THostApp>();
  RegisterHostClasses(*app);
  struct TCase {
    const Guid* clsid;
    const Guid* iid;
    char kind;
    bool made;
  };
  const TCase cases[] = {
      {&kClsidPointObj, &IPointObj::kIid, 'B', true},
      {&kClsidLineObj, &ILineObj::kIid, 'L', true},
      {&kClsidPolygonObj, &IPolygonObj::kIid, 'A', true},
      {&kClsidPointObj, &IUnknown::kIid, 'B', true},
      {&kClsidLineObj, &Obj::kIid, 'L', true},
      {&kClsidPointObj, &ILineObj::kIid, 'B', false},
  };
  for (const TCase& c : cases) {
    void* raw = nullptr;
    const HResult hr = PazCoCreateInstance(c.clsid, c.iid, &raw);
    // Attach adopts the reference that creation handed out, so it is released when object goes out
    // of scope.
    ComPtr<IUnknown> object = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(raw));
    EXPECT_EQ(Succeeded(hr), c.made) << c.kind;
    EXPECT_EQ(raw != nullptr, c.made) << c.kind;
    if (!raw) continue;
    // The answer is the asked interface of an object of the class's kind.
    void* again = nullptr;
    ASSERT_EQ(object->QueryInterface(*c.iid, &again), kOk);
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(again));
    // Asking again for the same interface returns the same pointer.
    EXPECT_EQ(again, raw);
    THostObject* host = THostObject::From(object.get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->kind(), c.kind);
  }
  // Removes the classes registered for this app, so later tests start without them.
  UnregisterHostClassesOf(app.get());
}

// Objects and elements come from pools that recycle released blocks, also
// across threads: no two live objects may ever share storage.
TEST(ObjectStorage, LiveObjectsNeverShareStorageWhenReleasedOnAnotherThread) {
  constexpr int kCount = 20000;  // more than one slab of either size
  // The kind alternates between 'L' and 'B', so both object shapes are made. The ID, the element
  // kind and x all encode i, so check spots any object whose storage was reused while it was still
  // alive.
  auto make = [](int from, int to, std::vector<ComPtr<THostObject>>& out) {
    for (int i = from; i < to; ++i) {
      ComPtr<THostObject> o = THostObject::Create(i % 2 ? 'L' : 'B');
      o->set_id(i);
      o->AddElement(std::to_string(i), {{double(i), double(-i), 0}});
      out.push_back(std::move(o));
    }
  };
  auto check = [](const std::vector<ComPtr<THostObject>>& objects, int first) {
    for (size_t k = 0; k < objects.size(); ++k) {
      const int i = first + static_cast<int>(k);
      const THostObject& o = *objects[k];
      ASSERT_EQ(o.id(), i);
      ASSERT_EQ(o.elements().size(), 1u);
      ASSERT_EQ(o.elements()[0]->kind, std::to_string(i));
      ASSERT_EQ(o.elements()[0]->points.size(), 1u);
      ASSERT_EQ(o.elements()[0]->points[0].x, double(i));
    }
  };
  std::vector<ComPtr<THostObject>> kept, released;
  make(0, kCount, kept);
  make(kCount, 2 * kCount, released);
  // The second batch is released on another thread, handing its blocks back from there.
  std::thread([&] { released.clear(); }).join();
  std::vector<ComPtr<THostObject>> again;
  // Allocated on this thread after the release, while kept still holds the first batch.
  make(2 * kCount, 3 * kCount, again);  // this thread's blocks
  std::vector<ComPtr<THostObject>> other;
  std::thread([&] { make(3 * kCount, 4 * kCount, other); }).join();  // the released ones
  check(kept, 0);
  check(again, 2 * kCount);
  // All three live batches must still hold their own values.
  check(other, 3 * kCount);
}

}  // namespace
}  // namespace paz::refhost
