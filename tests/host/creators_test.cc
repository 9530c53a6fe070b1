/*
 * Checks that the creator functions go through the class registry. Without a registered class, a
 * creator throws EHostError with its own name in the message. Once a factory is registered, it
 * returns the factory's object. A class registered under another identifier is never reached, and
 * an object that lacks the creator's interface is refused. A scope object covers both class
 * identifiers for the test.
 */
#include "host/Creators.h"

#include <gtest/gtest.h>

#include <string>

#include "ComClassScope.h"
#include "data/Errors.h"
#include "host/ComImpl.h"
#include "platform/ComRegistry.h"

namespace paz {
namespace {

class TCollection : public TComObject<IObjectsCollection> {
 public:
  // Count answers a fixed 42 so the test can tell this factory's objects from any other.
  HResult PAZ_STDCALL Count(int32_t* c) override { return ReturnValue(int32_t{42}, c); }
  HResult PAZ_STDCALL Item(int32_t, Obj**) override { return kInvalidArg; }
  HResult PAZ_STDCALL Add(Obj*) override { return kOk; }
  HResult PAZ_STDCALL Clear() override { return kOk; }
};

HResult MakeCollection(void* context, const Guid* iid, void** out) {
  // The context points to a call counter, which proves the registry really invoked this factory.
  ++*static_cast<int*>(context);
  // The status is whatever QueryInterface returns for the requested interface, so a request for an
  // interface that TCollection lacks fails here.
  return MakeCom<TCollection>()->QueryInterface(*iid, out);
}

TEST(Creators, CreateThroughTheRegistryAndNameThemselvesWhenRefused) {
  const test::TComClassScope scope{&kClsidObjectsCollection, &kClsidPointObj};
  try {
    CoObjectsCollection();
    FAIL() << "created without a registered class";
  } catch (const EHostError& e) {
    EXPECT_NE(std::string(e.what()).find("CoObjectsCollection"), std::string::npos) << e.what();
  }

  int made = 0;
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCollection, &made);
  ComPtr<IObjectsCollection> c = CoObjectsCollection();
  ASSERT_TRUE(c);
  int32_t n = 0;
  HostCheck(c->Count(&n), "Count");
  EXPECT_EQ(n, 42);
  EXPECT_EQ(made, 1);

  // A class registered under another identifier is not reached, and an object
  // lacking the creator's interface is refused.
  EXPECT_THROW(CoPointObj(), EHostError);
  // This factory makes a collection that has no point interface, so QueryInterface fails and the
  // creator throws, although made is still incremented.
  PazCoRegisterClass(&kClsidPointObj, &MakeCollection, &made);
  EXPECT_THROW(CoPointObj(), EHostError);
}

}  // namespace
}  // namespace paz
