/*
 * Tests the host-side COM layer. The first tests cover length-counted strings with embedded zeros
 * and their UTF-8 conversion, input texts read up to their zero, GUID parsing and printing, and
 * HostCheck raising only on failure codes. A test object built on TComObject then answers two
 * interfaces. It checks that QueryInterface reaches base interfaces and refuses others, that
 * identity comparison works, that the Return helpers and Guarded produce the expected statuses,
 * and that objects are destroyed once their last references drop.
 */
#include "host/Com.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "host/ComImpl.h"
#include "host/HostIntf.h"

namespace paz {
namespace {

TEST(Bstr, KeepsLengthEmbeddedZerosAndUtf8RoundTrip) {
  // The zero at index 1 sits inside the text, so the length 3 passed below is what keeps it, not a
  // scan for a terminator.
  const char16_t text[] = {u'a', 0, u'b'};
  Bstr s = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[3], 0);  // terminated after the counted characters
  SysFreeString(s);

  BstrHolder h = BstrHolder::FromUtf8("Správce jevů");
  EXPECT_EQ(h.Utf8(), "Správce jevů");
  EXPECT_EQ(BstrToUtf8(h.get()), "Správce jevů");
  // A null string counts as empty both for conversion and for its length, so callers need no null
  // check first.
  EXPECT_EQ(BstrToUtf8(nullptr), "");
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Bstr, HostReadsInTextsToTheirZeroSoPlainLiteralsServe) {
  EXPECT_EQ(InText(u"LocateZone"), "LocateZone");  // no length prefix to read
  EXPECT_EQ(InText(nullptr), "");
  BstrHolder h = BstrHolder::FromUtf8("Vložení jevu");
  EXPECT_EQ(InText(h.get()), "Vložení jevu");
}

TEST(Guid, ParsesAndPrints) {
  // Parsed at compile time, and the printed form matches the input exactly, braces and upper case
  // included.
  constexpr Guid g = MakeGuid("{C4514226-40AB-41FB-9E26-F8AF68A30E93}");
  EXPECT_EQ(GuidToString(g), "{C4514226-40AB-41FB-9E26-F8AF68A30E93}");
  EXPECT_EQ(g, IApp::kIid);
  EXPECT_FALSE(g == IQMapView::kIid);
}

TEST(HostCheck, RaisesNamingTheOperationOnFailureOnly) {
  EXPECT_NO_THROW(HostCheck(kOk, "IMap.GetExtent"));
  // kFalseResult is not a failure here, so only real failure codes raise.
  EXPECT_NO_THROW(HostCheck(kFalseResult, "IMap.GetExtent"));
  try {
    HostCheck(kInvalidArg, "IMap.GetExtent");
    FAIL() << "no exception";
  } catch (const EHostError& e) {
    // The message must carry both the operation name and the failing status's digits, so a log
    // line tells which call failed and how.
    EXPECT_NE(std::string(e.what()).find("IMap.GetExtent"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("80070057"), std::string::npos) << e.what();
  }
}

// A point object (derived interface) that also answers IGroupObj-unrelated
// IUpdater, to check QueryInterface over several interfaces and base chains.
int g_destroyed = 0;
// Answers IPointObj, and through it Obj, plus the unrelated IUpdater; the destructor counts
// destructions, so the test can see that every reference was released.
class TTestObj : public TComObject<IPointObj, IUpdater> {
 public:
  ~TTestObj() override { ++g_destroyed; }
  HResult PAZ_STDCALL GetKind(Bstr* k) override { return ReturnText("B", k); }
  HResult PAZ_STDCALL GetID(int32_t* id) override { return ReturnValue(id_, id); }
  HResult PAZ_STDCALL SetID(int32_t id) override {
    id_ = id;
    return kOk;
  }
  HResult PAZ_STDCALL GetStatus(int32_t*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetElements(Elements**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetExtent(double*, double*, double*, double*) override {
    // Guarded turns the thrown EListError into kInvalidArg, as the test below expects.
    return Guarded([]() -> HResult { throw EListError("x"); });
  }
  HResult PAZ_STDCALL GetLength(double*) override {
    // A std::runtime_error inside Guarded comes back as kFail instead.
    return Guarded([]() -> HResult { throw std::runtime_error("x"); });
  }
  HResult PAZ_STDCALL GetArea(double*) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetLayer(IUnknown**) override { return kNotImplemented; }
  HResult PAZ_STDCALL GetLayerNumber(int32_t*) override { return kNotImplemented; }
  HResult PAZ_STDCALL Update() override { return kOk; }

 private:
  int32_t id_ = 0;
};

TEST(ComObject, AnswersItsInterfacesAndTheirBasesAndCountsReferences) {
  g_destroyed = 0;
  {
    ComPtr<IPointObj> p = MakeCom<TTestObj>().As<IPointObj>();
    ASSERT_TRUE(p);
    ComPtr<Obj> o = p.As<Obj>();  // base interface of IPointObj
    ASSERT_TRUE(o);
    // Obj is a base of IPointObj, so the pointer QueryInterface gives for Obj equals the plain
    // upcast.
    EXPECT_EQ(static_cast<Obj*>(p.get()), o.get());
    ComPtr<IUpdater> u = p.As<IUpdater>();
    ASSERT_TRUE(u);
    EXPECT_FALSE(p.As<ILineObj>());
    EXPECT_FALSE(p.As<IGroupObj>());
    // Different interface pointers of one object are the same object.
    EXPECT_TRUE(SameObject(u.get(), o.get()));
    auto other = MakeCom<TTestObj>();
    // A second, separate object must compare as different even through its identity pointer.
    EXPECT_FALSE(SameObject(other->Identity(), o.get()));
    EXPECT_FALSE(SameObject(nullptr, o.get()));

    o->SetID(7);
    int32_t id = 0;
    HostCheck(p->GetID(&id), "Obj.GetID");
    EXPECT_EQ(id, 7);
    // ReturnValue refuses a null output with kPointer instead of writing through it.
    EXPECT_EQ(o->GetID(nullptr), kPointer);
    EXPECT_EQ(o->GetExtent(nullptr, nullptr, nullptr, nullptr), kInvalidArg);
    EXPECT_EQ(o->GetLength(nullptr), kFail);
    // Seeded with a non-null value to prove that a refused QueryInterface clears the output.
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(o->QueryInterface(ICoordDialog::kIid, &raw), kNoInterface);
    EXPECT_EQ(raw, nullptr);
  }
  // Both objects made in the block are gone once their smart pointers leave scope.
  EXPECT_EQ(g_destroyed, 2);
}

}  // namespace
}  // namespace paz
