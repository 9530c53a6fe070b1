/*
 * Drives DispatchMessage, which turns a host message code and command index into a call on a
 * registered command. Two TProbeCmd entries log each operation they reach into g_probe.
 * ProtocolTest points g_probe at its own TProbeLog before registering them and clears it on
 * destruction, and Send dispatches to index 0 unless told otherwise. The tests check which codes
 * create an instance, how results are masked, how argument and parameter texts cross, and that an
 * object lacking the map view interface is refused.
 */
#include "plugin/Protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "host/Com.h"

namespace paz {
namespace {

// Items are trimmed of spaces and tabs around each comma, while inner spaces stay ("x y"). The
// list stops at the first item that is empty after trimming, so everything after ",," or a blank
// item is lost, and a leading comma gives nothing.
TEST(SplitArguments, TrimsItemsAndStopsAtTheFirstEmptyOne) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {" a , b ,, d", {"a", "b"}},
      {"a, b,,c", {"a", "b"}},
      {"one,\ttwo\t,three", {"one", "two", "three"}},
      {",a", {}},
      {"a,   ,b", {"a"}},
      {"a,b,", {"a", "b"}},
      {"x y, z", {"x y", "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.text), c.expected) << '"' << c.text << '"';
}

// What the probe command saw; reset by each test.
struct TProbeLog {
  std::vector<std::string> calls;
  std::vector<std::string> args;
  std::string viewParameters;
  // Counts constructor calls, showing which codes made an instance.
  int created = 0;
  // Returned by both HandleMessage and GetStatus, so a test can see whether masking applies.
  int result = 1;
};
TProbeLog* g_probe = nullptr;

// A command that records every operation the protocol reaches and answers
// with a configurable result, to see masking and routing.
class TProbeCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TProbeCmd";
  // Fills the menu path and flags but not the hint, which pmDescribe then reports as empty.
  static bool Describe(TCommandInfo& info) {
    info.SetMenuPath("Test|Sonda");
    info.SetFlags(0x01020304);
    return true;
  }
  // g_probe is dereferenced unguarded, so a TProbeCmd may only be created while a ProtocolTest is
  // alive.
  TProbeCmd() { ++g_probe->created; }

  bool Execute(IQMapView* view) override {
    g_probe->calls.push_back(view ? "Execute(view)" : "Execute(nil)");
    return true;
  }
  bool ExecuteWithArguments(IQMapView*, const std::vector<std::string>& args) override {
    g_probe->calls.push_back("ExecuteWithArguments");
    g_probe->args = args;
    return true;
  }
  int32_t HandleMessage(int32_t code, void*, char*) override {
    g_probe->calls.push_back("HandleMessage " + std::to_string(code));
    return g_probe->result;
  }
  int32_t GetStatus() override {
    g_probe->calls.push_back("GetStatus");
    return g_probe->result;
  }
  bool CanStop(IQMapView*) override {
    g_probe->calls.push_back("CanStop");
    return false;
  }
  void Stop(IQMapView*) override { g_probe->calls.push_back("Stop"); }
  bool CheckActiveView() override {
    g_probe->calls.push_back("CheckActiveView");
    return true;
  }
  void Suspend(IQMapView*) override { g_probe->calls.push_back("Suspend"); }
  void Resume(IQMapView*) override { g_probe->calls.push_back("Resume"); }
  std::string GetViewParameters(IQMapView*) override {
    g_probe->calls.push_back("GetViewParameters");
    return "InsertMode=2;Název=Čáp";
  }
  std::string GetLastParameters(IQMapView*) override {
    g_probe->calls.push_back("GetLastParameters");
    return "SnapMode=1;";
  }
  void SetViewParameters(IQMapView*, const std::string& text) override {
    g_probe->calls.push_back("SetViewParameters");
    g_probe->viewParameters = text;
  }
};

// A host object that is no map view: it answers only IUnknown.
class TNotAView : public IUnknown {
 public:
  // *out is cleared first; only the IUnknown id succeeds, and any other id, the map view's
  // included, gets kNoInterface.
  HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override {
    *out = nullptr;
    if (!(iid == IUnknown::kIid)) return kNoInterface;
    *out = this;
    AddRef();
    return kOk;
  }
  // The count starts at 1 for the stack owner, so balanced AddRef and Release calls leave it at 1,
  // which the refusal test checks.
  uint32_t PAZ_STDCALL AddRef() override { return ++refs; }
  uint32_t PAZ_STDCALL Release() override { return --refs; }
  std::atomic<uint32_t> refs{1};
};

class ProtocolTest : public ::testing::Test {
 protected:
  // Two entries of the same class let a test tell index 0 from index 1 by which one ExistingAt
  // reports as created.
  ProtocolTest() : cmds("/m/PAZ.gm") {
    g_probe = &probe;
    cmds.Register(CommandClassOf<TProbeCmd>());
    cmds.Register(CommandClassOf<TProbeCmd>());
  }
  ~ProtocolTest() override { g_probe = nullptr; }

  int32_t Send(int32_t code, void* param = nullptr, char* text = nullptr, int32_t index = 0) {
    return DispatchMessage(cmds, index, code, param, text);
  }

  TProbeLog probe;
  TPluginCmds cmds;
};

TEST_F(ProtocolTest, DescribeClearsTheRecordAndNeedsNoInstance) {
  std::array<uint8_t, TCommandInfo::kSize> buffer;
  buffer.fill(0xAB);
  // pmDescribe fills the caller's record from the class's Describe without creating an instance,
  // zeroing the 0xAB fill from the hint offset onward. A null record throws EPazError.
  EXPECT_EQ(Send(pmDescribe, buffer.data()), 1);
  TCommandInfo info(buffer.data());
  EXPECT_EQ(info.Flags(), 0x01020304u);
  EXPECT_EQ(info.MenuPath(), "Test|Sonda");
  EXPECT_EQ(info.Hint(), "");
  for (size_t i = TCommandInfo::kHintOffset; i < TCommandInfo::kSize; ++i) {
    ASSERT_EQ(buffer[i], 0) << "byte " << i;
  }
  EXPECT_EQ(probe.created, 0);
  EXPECT_THROW(Send(pmDescribe, nullptr), EPazError);
}

// Each known code calls its operation and keeps only the low seven bits of the result: 0x183
// becomes 3. Void operations and CanStop's false give 0, and one instance serves the whole table.
TEST_F(ProtocolTest, EachCodeReachesItsOperationWithMaskedResult) {
  probe.result = 0x183;  // low seven bits: 3
  struct Case {
    int32_t code;
    const char* call;
    int32_t result;
  } cases[] = {
      {pmExecute, "Execute(nil)", 1},
      {pmGetStatus, "GetStatus", 3},
      {pmCheckActiveView, "CheckActiveView", 1},
      {pmSuspend, "Suspend", 0},
      {pmResume, "Resume", 0},
      {pmCanStop, "CanStop", 0},
      {pmStop, "Stop", 0},
      // The full code reaches HandleMessage and its result is not masked.
      {12345, "HandleMessage 12345", 0x183},
      {0x7FFF0000 | 12, "HandleMessage 2147418124", 0x183},
  };
  for (const Case& c : cases) {
    probe.calls.clear();
    EXPECT_EQ(Send(c.code), c.result) << c.code;
    EXPECT_EQ(probe.calls, std::vector<std::string>{c.call}) << c.code;
  }
  EXPECT_EQ(probe.created, 1);
}

// Bits above the low 16 are dropped from code and index, so 0x00010000 | pmDescribe is still
// pmDescribe and index 0x00050001 selects entry 1; 2 and -1 throw EListError.
TEST_F(ProtocolTest, OnlyTheLow16BitsSelectCommandAndCase) {
  std::array<uint8_t, TCommandInfo::kSize> buffer{};
  EXPECT_EQ(Send(0x00010000 | pmDescribe, buffer.data()), 1);
  EXPECT_EQ(TCommandInfo(buffer.data()).MenuPath(), "Test|Sonda");
  EXPECT_EQ(Send(pmExecute, nullptr, nullptr, 0x00050001), 1);
  EXPECT_NE(cmds.ExistingAt(1), nullptr);
  EXPECT_EQ(cmds.ExistingAt(0), nullptr);
  EXPECT_THROW(Send(pmExecute, nullptr, nullptr, 2), EListError);
  EXPECT_THROW(Send(pmExecute, nullptr, nullptr, -1), EListError);
}

// pmCanStop and pmStop give 0 without creating the command when none exists, while pmFinished
// creates it and answers its Finished flag as 1 or 0.
TEST_F(ProtocolTest, CanStopAndStopNeverCreateTheCommand) {
  EXPECT_EQ(Send(pmCanStop), 0);
  EXPECT_EQ(Send(pmStop), 0);
  EXPECT_EQ(probe.created, 0);
  EXPECT_TRUE(probe.calls.empty());

  EXPECT_EQ(Send(pmFinished), 1);
  EXPECT_EQ(probe.created, 1);
  cmds.InstanceAt(0).Finished = false;
  EXPECT_EQ(Send(pmFinished), 0);
  // Now that the instance exists, pmStop reaches it, so Stop is the only call logged.
  EXPECT_EQ(Send(pmStop), 0);
  EXPECT_EQ(probe.calls, std::vector<std::string>{"Stop"});
}

TEST_F(ProtocolTest, ArgumentTextIsSplitBeforeExecuteWithArguments) {
  char text[] = " first , second ,, fourth";
  // The text goes through SplitArguments, so the empty third item ends the list and "fourth" is
  // lost; a null text gives an empty list.
  EXPECT_EQ(Send(pmExecuteWithArguments, nullptr, text), 1);
  EXPECT_EQ(probe.args, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Send(pmExecuteWithArguments, nullptr, nullptr), 1);
  EXPECT_TRUE(probe.args.empty());
}

// Outgoing parameter texts are written into the host's buffer in code page 1250, and incoming text
// is converted back. A null output buffer is skipped without writing anything.
TEST_F(ProtocolTest, ParameterTextsCrossInCodePage1250) {
  char out[64];
  std::fill(std::begin(out), std::end(out), 'x');
  EXPECT_EQ(Send(pmGetViewParameters, nullptr, out), 0);
  EXPECT_STREQ(out, "InsertMode=2;N\xE1zev=\xC8\xE1p");
  EXPECT_EQ(Send(pmGetLastParameters, nullptr, out), 0);
  EXPECT_STREQ(out, "SnapMode=1;");
  char in[] = "Popis=\x9Eluv\xEC";  // "žluvě" in code page 1250
  EXPECT_EQ(Send(pmSetViewParameters, nullptr, in), 0);
  EXPECT_EQ(probe.viewParameters, "Popis=žluvě");
  // A host that gives no buffer gets nothing written and no crash.
  EXPECT_EQ(Send(pmGetViewParameters, nullptr, nullptr), 0);
}

TEST_F(ProtocolTest, AnObjectThatIsNoMapViewIsRefused) {
  TNotAView object;
  // For each code that takes a view, an object without the map view interface makes dispatch throw
  // EHostError before any command operation runs. refs back at 1 shows every reference taken was
  // released.
  for (int32_t code : {pmExecute, pmSuspend, pmResume, pmGetViewParameters, pmSetViewParameters}) {
    probe.calls.clear();
    char text[16] = "";
    EXPECT_THROW(Send(code, &object, text), EHostError) << code;
    EXPECT_TRUE(probe.calls.empty()) << code;
  }
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
}  // namespace paz
