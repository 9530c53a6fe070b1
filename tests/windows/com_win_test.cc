// Host classes through the system's COM: a class the host registers is a
// class object the system hands out, and the module creates host objects with
// the system's CoCreateInstance, falling back to the module's own registry
// only where the system does not know the class or the thread has no COM.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

#include "host/ComImpl.h"
#include "host/ComRegistry.h"
#include "host/CountedCollection.h"
#include "host/Creators.h"

namespace paz {
namespace {

using test::TCountedCollection;

int g_made = 0;  // objects the factories made

// The context is the count the made collection answers.
HResult MakeCounted(void* context, const Guid* iid, void** out) {
  ++g_made;
  return MakeCom<TCountedCollection>(*static_cast<int32_t*>(context))->QueryInterface(*iid, out);
}

const GUID& SystemGuid(const Guid& g) { return reinterpret_cast<const GUID&>(g); }

// The count of a collection the system's COM makes, or -1 when it makes none.
int32_t CountMadeBySystem() {
  ComPtr<IObjectsCollection> c;
  if (FAILED(CoCreateInstance(SystemGuid(kClsidObjectsCollection), nullptr, CLSCTX_INPROC_SERVER,
                              SystemGuid(IObjectsCollection::kIid), reinterpret_cast<void**>(c.out()))))
    return -1;
  int32_t n = 0;
  HostCheck(c->Count(&n), "Count");
  return n;
}

int32_t CountMadeByModule() {
  int32_t n = 0;
  HostCheck(CreateComObject<IObjectsCollection>(kClsidObjectsCollection, "CreateObjectsCollection")->Count(&n),
            "Count");
  return n;
}

class ComWin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override {
    PazCoRegisterClass(&kClsidObjectsCollection, nullptr, nullptr);
    CoUninitialize();
  }
};

TEST_F(ComWin, HostRegistrationReachesTheSystem) {
  int32_t first = 1, second = 2;
  EXPECT_EQ(CountMadeBySystem(), -1);
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &first);
  EXPECT_EQ(CountMadeBySystem(), 1);
  EXPECT_EQ(CountMadeByModule(), 1);
  // A new registration replaces the class object; none removes it everywhere.
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &second);
  EXPECT_EQ(CountMadeBySystem(), 2);
  EXPECT_EQ(CountMadeByModule(), 2);
  PazCoRegisterClass(&kClsidObjectsCollection, nullptr, nullptr);
  EXPECT_EQ(CountMadeBySystem(), -1);
  EXPECT_THROW(CountMadeByModule(), EHostError);
}

// A class object of the host's own, registered with the system and not with
// the module's registry, is what the module creates.
class TCollectionFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(::IUnknown*, REFIID iid, void** out) override {
    ++made;
    return MakeCom<TCountedCollection>(7)->QueryInterface(reinterpret_cast<const Guid&>(iid), out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  int made = 0;
};

TEST_F(ComWin, ModuleCreatesThroughTheSystem) {
  TCollectionFactory factory;
  DWORD cookie = 0;
  ASSERT_TRUE(SUCCEEDED(CoRegisterClassObject(SystemGuid(kClsidObjectsCollection), &factory, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie)));
  EXPECT_EQ(CountMadeByModule(), 7);
  EXPECT_EQ(factory.made, 1);
  CoRevokeClassObject(cookie);
}

// A thread without COM still creates the classes the host registered.
TEST_F(ComWin, ThreadWithoutComUsesTheModulesRegistry) {
  int32_t five = 5;
  PazCoRegisterClass(&kClsidObjectsCollection, &MakeCounted, &five);
  g_made = 0;
  int32_t seen = -1;
  std::thread([&] { seen = CountMadeByModule(); }).join();
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(g_made, 1);
}

}  // namespace
}  // namespace paz
