/*
 * Tests ShellOpen, which either hands a path to an opener program found on PATH or, when no
 * display variable is set or no opener is found, records the request instead. The fixture clears
 * the recorded requests before and after each test, and TEnvGuard puts back every environment
 * variable it touched when the fixture is destroyed. The tests steer ShellOpen only through
 * DISPLAY, WAYLAND_DISPLAY, PATH and PAZ_SHELL_LOG. They then read ShellRequests and the log file
 * to see which way each request went.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TestDir.h"

namespace paz {
namespace {

using test::ReadFile;
using test::TTestDir;
using test::WriteFile;

// Sets environment variables for one test and puts the old values back.
class TEnvGuard {
 public:
  // Only the first value seen for a name is saved, so calling Set twice on one variable still
  // restores the value from before the test; a null value unsets the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // An unset variable is saved as nullopt, so the destructor unsets it again rather than
      // setting it to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ShellTest : public ::testing::Test {
 protected:
  // Recorded requests outlive a test, so clearing them on both sides keeps each test's count
  // exact.
  void SetUp() override { ClearShellRequests(); }
  void TearDown() override { ClearShellRequests(); }
  TTestDir dir_;
  TEnvGuard env_;
};

TEST_F(ShellTest, WithoutDisplayOrOpenerTheRequestIsRecorded) {
  const std::string log = dir_ / "shell.log";
  env_.Set("PAZ_SHELL_LOG", log.c_str());
  // With neither display variable set, ShellOpen returns false and only records the path.
  env_.Set("DISPLAY", nullptr);
  env_.Set("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(ShellOpen("/opt/zandor/Modules/PAZ.htm"));

  // A display but no opener on the path.
  std::filesystem::create_directory(dir_ / "bin");
  env_.Set("DISPLAY", ":0");
  // PATH holds only an empty directory, so no opener is found even though a display is set.
  env_.Set("PATH", (dir_ / "bin").c_str());
  EXPECT_FALSE(ShellOpen("/tmp/prace/protokol.txt"));

  const auto requests = ShellRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/opt/zandor/Modules/PAZ.htm");
  EXPECT_FALSE(requests[1].handedToOpener);
  // Each unhanded path is appended to the log on its own line, in call order.
  EXPECT_EQ(ReadFile(log), "/opt/zandor/Modules/PAZ.htm\n/tmp/prace/protokol.txt\n");
}

// The stand-in opener waits until the test has got control back, so an
// opener that were waited for would show as "blocked".
TEST_F(ShellTest, HandsThePathToTheOpenerWithoutWaiting) {
  std::filesystem::create_directory(dir_ / "bin");
  const std::string opener = dir_ / "bin/xdg-open";
  // The script polls every 0.1 s for up to 100 rounds (about 10 s) for the go file. It then writes
  // its first argument, or "blocked" on timeout, to a temporary file and renames it, so the test
  // never reads a half-written out file.
  WriteFile(opener,
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "d='" + dir_.path() + "'\n"
            "i=0\n"
            "while [ ! -e \"$d/go\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
            "if [ -e \"$d/go\" ]; then printf '%s' \"$1\" > \"$d/out.tmp\";"
            " else printf blocked > \"$d/out.tmp\"; fi\n"
            "mv \"$d/out.tmp\" \"$d/out\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms(0755));
  const std::string log = dir_ / "shell.log";
  env_.Set("PAZ_SHELL_LOG", log.c_str());
  env_.Set("DISPLAY", nullptr);
  // Only WAYLAND_DISPLAY is set, which is enough for ShellOpen to look for an opener.
  env_.Set("WAYLAND_DISPLAY", "wayland-0");
  env_.Set("PATH", (dir_ / "bin").c_str());

  // The space and the accented letters check that the path reaches the opener as one argument,
  // byte for byte.
  const std::string page = "/opt/Zandor data/Modules/Nápověda PAZ.htm";
  EXPECT_TRUE(ShellOpen(page));
  // go is created only after ShellOpen has returned; had ShellOpen waited for the opener, the
  // opener would have timed out and written "blocked".
  WriteFile(dir_ / "go", "");
  // Waits up to 300 × 50 ms = 15 s, longer than the opener's own 10 s wait, so the out file exists
  // before it is read.
  for (int i = 0; i < 300 && !std::filesystem::exists(dir_ / "out"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(dir_ / "out"), page);
  ASSERT_EQ(ShellRequests().size(), 1u);
  EXPECT_TRUE(ShellRequests()[0].handedToOpener);
  EXPECT_FALSE(std::filesystem::exists(log));  // handed over: nothing to log
}

}  // namespace
}  // namespace paz
