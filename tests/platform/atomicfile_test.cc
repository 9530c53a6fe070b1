/*
 * Tests TAtomicFile, which writes into a temporary file beside the target and replaces the target
 * only on Commit, and also tests ReadWholeFile. Each test works in its own TTestDir. After a
 * commit, and after an object is destroyed without one, the test checks the target's content and
 * counts the directory's entries to show that no temporary file is left.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestDir.h"

namespace paz {
namespace {

using test::ReadFile;
using test::TTestDir;
using test::WriteFile;

// Counts every entry, files and directories alike, without descending into them; the tests expect
// 1 when only the target remains.
size_t EntryCount(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits of st_mode, so the result compares directly with 0640.
  return st.st_mode & 07777;
}
#endif

TEST(AtomicFile, CommitReplacesTheTargetWithTheGivenMode) {
  TTestDir dir;
  const std::string target = dir / "hkcu.reg";
  WriteFile(target, "old content that is longer");
  {
    TAtomicFile file(target);
    ASSERT_TRUE(file.IsOpen());
    // The temporary must lie in the target's own directory, named with a leading dot, the target's
    // name and a further dot, e.g. ".hkcu.reg." plus a suffix; rfind at position 0 is a prefix
    // test.
    EXPECT_EQ(file.TempPath().rfind(dir / ".hkcu.reg.", 0), 0u) << file.TempPath();
    EXPECT_TRUE(file.Write("new "));
    EXPECT_TRUE(file.Write("content"));
#ifndef _WIN32  // Windows keeps no permission bits to give
    EXPECT_TRUE(file.SetMode(0640));
#endif
    EXPECT_EQ(ReadFile(target), "old content that is longer");  // nothing visible before commit
    EXPECT_TRUE(file.Commit());
    EXPECT_FALSE(file.Commit());  // once only
  }
  EXPECT_EQ(ReadFile(target), "new content");
#ifndef _WIN32
  EXPECT_EQ(ModeOf(target), 0640u);
#endif
  // One entry means the temporary no longer exists once Commit has put its content in place.
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedFileLeavesTheTargetAndNoTemporary) {
  TTestDir dir;
  const std::string target = dir / "map.ini";
  WriteFile(target, "kept");
  {
    TAtomicFile file(target);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("half of the new"));
    // Sync succeeds before any commit, yet leaving the scope without Commit must still discard the
    // temporary and keep "kept" in the target.
    EXPECT_TRUE(file.Sync());
  }
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(AtomicFile, NoTemporaryWithoutAWritableDirectory) {
  TTestDir dir;
  // The parent directory "missing" does not exist, so no temporary can be made and every later
  // call must report failure.
  TAtomicFile file(dir / "missing/target.txt");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("x"));
  EXPECT_FALSE(file.Commit());
}

TEST(AtomicFile, ReadWholeFile) {
  TTestDir dir;
  std::string big(200000, 'a');
  // A single 'b' at offset 123456 of the 200000 bytes makes a read that loses, repeats or reorders
  // any part past the start fail the comparison.
  big[123456] = 'b';
  WriteFile(dir / "big", big);
  std::string out = "stale";
  EXPECT_EQ(ReadWholeFile(dir / "big", out), TFileReadResult::Read);
  EXPECT_EQ(out, big);
  EXPECT_EQ(ReadWholeFile(dir / "none", out), TFileReadResult::Missing);
  // A Missing result must also clear the output, which still held the whole big file from the
  // previous call.
  EXPECT_TRUE(out.empty());
  // A path below a missing directory is also Missing, not Failed.
  EXPECT_EQ(ReadWholeFile(dir / "none/below", out), TFileReadResult::Missing);
  EXPECT_EQ(ReadWholeFile(dir.path(), out), TFileReadResult::Failed);  // a directory
}

}  // namespace
}  // namespace paz
