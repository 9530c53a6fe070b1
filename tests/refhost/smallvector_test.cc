#include "refhost/SmallVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ComImpl.h"
#include "refhost/Geometry.h"

namespace paz::refhost {
namespace {

using TVertices = TSmallVector<TVertex, 1, TPooledStorage>;

TVertex V(int i) { return {double(i), double(-i), double(i) / 4}; }

void ExpectRun(const TVertices& v, int count, const char* where) {
  ASSERT_EQ(v.size(), static_cast<size_t>(count)) << where;
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(v[i].x, V(i).x) << where << " item " << i;
    ASSERT_EQ(v[i].y, V(i).y) << where << " item " << i;
    ASSERT_EQ(v[i].z, V(i).z) << where << " item " << i;
  }
}

// Through every size class and beyond the largest (170 vertices of 24 bytes
// fill 4,096 bytes), by one vertex at a time and by resizing.
TEST(SmallVector, GrowsFromInPlaceThroughEveryStorageClassKeepingItems) {
  TVertices pushed;
  for (int i = 0; i < 400; ++i) {
    pushed.push_back(V(i));
    ASSERT_GE(pushed.capacity(), pushed.size());
  }
  ExpectRun(pushed, 400, "pushed");

  for (int n : {1, 2, 3, 10, 11, 170, 171, 1000}) {
    TVertices v;
    v.push_back(V(0));
    v.resize(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i) {
      EXPECT_EQ(v[i].x, 0);  // new items are zeros
      v[i] = V(i);
    }
    ExpectRun(v, n, "resized");
    v.resize(1);
    ExpectRun(v, 1, "shrunk");
  }
}

TEST(SmallVector, CopiesAndMovesInPlaceAndOutOfPlaceLists) {
  for (int n : {0, 1, 2, 50, 300}) {
    TVertices source;
    for (int i = 0; i < n; ++i) source.push_back(V(i));
    const std::string where = std::to_string(n) + " items";

    TVertices copy(source);
    ExpectRun(copy, n, where.c_str());
    EXPECT_TRUE(copy == source);

    TVertices moved(std::move(copy));
    ExpectRun(moved, n, where.c_str());
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): emptied
    copy.push_back(V(7));       // and still usable
    EXPECT_EQ(copy[0].x, 7);

    TVertices assigned;
    assigned.push_back(V(99));
    assigned = std::move(moved);
    ExpectRun(assigned, n, where.c_str());
    assigned = source;
    ExpectRun(assigned, n, where.c_str());
    assigned = assigned;  // self-assignment keeps the items
    ExpectRun(assigned, n, where.c_str());
  }
}

TEST(SmallVector, AppendingOneOfItsOwnItemsWhileGrowing) {
  TVertices v;
  v.push_back(V(5));
  for (int i = 0; i < 20; ++i) v.push_back(v[0]);  // the reference moves away as it grows
  ASSERT_EQ(v.size(), 21u);
  for (const TVertex& x : v) EXPECT_EQ(x.x, 5);
}

// What the storage is later given back must name the block it came from:
// the granted size and the capacity made of it fall in one class.
TEST(PooledStorage, CapacityFallsInTheClassOfTheGrantedBlock) {
  for (size_t itemSize : {8u, 24u, 40u, 80u, 200u, 3000u}) {
    for (size_t count = 1; count <= 600; ++count) {
      size_t bytes = count * itemSize;
      const int asked = TPooledStorage::ClassOf(bytes);
      void* block = TPooledStorage::Allocate(bytes);
      const size_t capacity = bytes / itemSize;
      ASSERT_GE(capacity, count);
      ASSERT_EQ(TPooledStorage::ClassOf(capacity * itemSize), TPooledStorage::ClassOf(bytes))
          << itemSize << " x " << count;
      ASSERT_EQ(TPooledStorage::ClassOf(bytes), asked);
      TPooledStorage::Free(block, capacity * itemSize);
    }
  }
}

// Items that own something: every one is released exactly once, whether the
// list grows, is moved, copied, cut short or destroyed.
class TCounted : public TComObject<IUnknown> {
 public:
  explicit TCounted(int* alive) : alive_(alive) { ++*alive_; }
  ~TCounted() override { --*alive_; }

 private:
  int* alive_;
};

TEST(SmallVector, ReleasesEveryOwnedItemOnce) {
  int alive = 0;
  {
    TSmallVector<ComPtr<TCounted>, 1> list;
    for (int i = 0; i < 40; ++i) list.push_back(MakeCom<TCounted>(&alive));
    EXPECT_EQ(alive, 40);
    TSmallVector<ComPtr<TCounted>, 1> copy(list);
    EXPECT_EQ(alive, 40);  // shared, not duplicated
    list.resize(3);
    EXPECT_EQ(alive, 40);  // still held by the copy
    copy.clear();
    EXPECT_EQ(alive, 3);
    TSmallVector<ComPtr<TCounted>, 1> taken(std::move(list));
    EXPECT_EQ(alive, 3);
    taken.pop_back();
    EXPECT_EQ(alive, 2);
    TSmallVector<ComPtr<TCounted>, 1> one;
    one.push_back(MakeCom<TCounted>(&alive));
    one = std::move(taken);  // the one it held goes
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace paz::refhost
