#include "host/ComRegistry.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ComClassScope.h"
#include "CountedCollection.h"
#include "host/ComImpl.h"
#include "host/Creators.h"

namespace paz {
namespace {

using test::TCountedCollection;

// The context is the count the made collection answers.
HResult MakeCounted(void* context, const Guid* iid, void** out) {
  return MakeCom<TCountedCollection>(*static_cast<int32_t*>(context))->QueryInterface(*iid, out);
}

// Registers the point class while it makes a collection.
HResult MakeAndRegister(void* context, const Guid* iid, void** out) {
  PazCoRegisterClass(&kClsidPointObj, &MakeCounted, context);
  return MakeCounted(context, iid, out);
}

// The count of a new collection, or -1 when none is made.
int32_t CountOfNew() {
  ComPtr<IObjectsCollection> c;
  if (PazCoCreateInstance(&kClsidObjectsCollection, &IObjectsCollection::kIid,
                          reinterpret_cast<void**>(c.out())) != kOk)
    return -1;
  int32_t n = 0;
  HostCheck(c->Count(&n), "Count");
  return n;
}

TEST(ComRegistry, CreationFollowsEveryRegistrationChangeInEveryThread) {
  const test::TComClassScope scope{&kClsidObjectsCollection};
  int32_t first = 1, second = 2;
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &first);
  EXPECT_EQ(CountOfNew(), 1);
  EXPECT_EQ(CountOfNew(), 1);
  // Replaced after creations that may be remembered: the new factory serves.
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &second);
  EXPECT_EQ(CountOfNew(), 2);

  // Another thread sees the change made here after its own creations.
  int32_t before = 0, after = 0;
  bool changed = false;
  std::mutex m;
  std::condition_variable cv;
  std::thread other([&] {
    before = CountOfNew();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return changed; });
    after = CountOfNew();
  });
  {
    // Wait until the other thread has created once.
    while (true) {
      std::lock_guard lock(m);
      if (before != 0) break;
    }
  }
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &first);
  {
    std::lock_guard lock(m);
    changed = true;
  }
  cv.notify_one();
  other.join();
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);

  // Removed: no longer made, and the status says why.
  PazCoRegisterClass(&kClsidObjectsCollection, nullptr, nullptr);
  EXPECT_EQ(CountOfNew(), -1);
  void* raw = nullptr;
  EXPECT_EQ(PazCoCreateInstance(&kClsidObjectsCollection, &IUnknown::kIid, &raw),
            kClassNotRegistered);
  EXPECT_EQ(raw, nullptr);
}

TEST(ComRegistry, FactoryMayChangeTheRegistrationsWhileCreating) {
  const test::TComClassScope scope{&kClsidObjectsCollection, &kClsidPointObj};
  int32_t seven = 7;
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeAndRegister, &seven);
  EXPECT_EQ(CountOfNew(), 7);
  ComPtr<IObjectsCollection> p;
  ASSERT_EQ(PazCoCreateInstance(&kClsidPointObj, &IObjectsCollection::kIid,
                                reinterpret_cast<void**>(p.out())),
            kOk);
  int32_t n = 0;
  HostCheck(p->Count(&n), "Count");
  EXPECT_EQ(n, 7);
}

TEST(ComRegistry, NullArgumentsAreRefused) {
  void* raw = nullptr;
  EXPECT_EQ(PazCoCreateInstance(nullptr, &IUnknown::kIid, &raw), kPointer);
  EXPECT_EQ(PazCoCreateInstance(&kClsidPointObj, nullptr, &raw), kPointer);
  EXPECT_EQ(PazCoCreateInstance(&kClsidPointObj, &IUnknown::kIid, nullptr), kPointer);
}

}  // namespace
}  // namespace paz
