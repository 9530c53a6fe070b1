/*
 * Tests the file helpers CopyFileOver, RenameFileOver and DeleteFileChecked: replacing read-only
 * targets, finding names that differ in letter case, renaming across file systems and the Czech
 * error text that names the paths. MessageOf turns a thrown EFileError into its message, or "(no
 * error)" when nothing is thrown, so each failing case is checked with one EXPECT_EQ. EntryCount
 * checks that no temporary or duplicate file is left behind.
 */
#include "data/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "data/Errors.h"
#include "platform/FileNames.h"
#include "TestDir.h"

namespace paz {
namespace {

using test::ReadFile;
using test::TTestDir;
using test::WriteFile;

// Only EFileError is caught; any other exception reaches the test and fails it.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFileError& e) {
    return e.what();
  }
  return "(no error)";
}

size_t EntryCount(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// The read-only target is replaced and ends writable, while the read-only flag of the source is
// kept.
TEST(CopyFileOver, ReplacesReadOnlyTargetAndLeavesItWritable) {
  TTestDir dir;
  WriteFile(dir / "sablona.dbf", "new template");
  SetReadOnly(dir / "sablona.dbf", true);  // templates often come read-only
  WriteFile(dir / "obce.dbf", "earlier copy");
  SetReadOnly(dir / "obce.dbf", true);

  CopyFileOver(dir / "sablona.dbf", dir / "obce.dbf");
  EXPECT_EQ(ReadFile(dir / "obce.dbf"), "new template");
  EXPECT_FALSE(IsReadOnly(dir / "obce.dbf"));
  EXPECT_TRUE(IsReadOnly(dir / "sablona.dbf"));
  EXPECT_EQ(EntryCount(dir.path()), 2u);  // no temporary file left
}

// Every path component is matched without regard to letter case, and the existing target keeps its
// own spelling "cil.DBF".
TEST(CopyFileOver, FindsNamesWithOtherLetterCase) {
  TTestDir dir;
  std::filesystem::create_directory(dir / "Jevy");
  WriteFile(dir / "Jevy/ObceB.dbf", "source");
  WriteFile(dir / "Jevy/cil.DBF", "old");
  CopyFileOver(dir / "JEVY/obceb.dbf", dir / "jevy/CIL.dbf");
  EXPECT_EQ(ReadFile(dir / "Jevy/cil.DBF"), "source");  // replaced, not a second file
  EXPECT_EQ(EntryCount(dir / "Jevy"), 2u);
}

TEST(CopyFileOver, FailuresNameBothPaths) {
  TTestDir dir;
  WriteFile(dir / "a.dbf", "a");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::string source, target;
  };
  const Case cases[] = {
      {dir / "missing.dbf", dir / "b.dbf"},
      {dir / "a.dbf", dir / "nodir/b.dbf"},
      {dir / "sub", dir / "b.dbf"},  // a directory is no file to copy
      {dir / "a.dbf", dir / "sub"},  // nor to replace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.target);
    EXPECT_EQ(MessageOf([&] { CopyFileOver(c.source, c.target); }),
              "Nelze zkopírovat soubor '" + c.source + "' do '" + c.target + "'");
  }
  // After all four failures the source is unchanged.
  EXPECT_EQ(ReadFile(dir / "a.dbf"), "a");
}

// A rename replaces a writable target. A read-only target is refused with both files left as they
// were, and a missing source gives the same message form.
TEST(RenameFileOver, ReplacesTargetAndRefusesReadOnlyOne) {
  TTestDir dir;
  WriteFile(dir / "new.dbf", "new");
  WriteFile(dir / "old.dbf", "old");
  RenameFileOver(dir / "new.dbf", dir / "old.dbf");
  EXPECT_EQ(ReadFile(dir / "old.dbf"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "new.dbf"));

  WriteFile(dir / "x.dbf", "x");
  SetReadOnly(dir / "old.dbf", true);
  EXPECT_EQ(MessageOf([&] { RenameFileOver(dir / "x.dbf", dir / "old.dbf"); }),
            "Nelze přejmenovat soubor '" + dir / "x.dbf" + "' na '" + dir / "old.dbf" + "'");
  EXPECT_EQ(ReadFile(dir / "old.dbf"), "new");
  EXPECT_EQ(ReadFile(dir / "x.dbf"), "x");

  EXPECT_EQ(MessageOf([&] { RenameFileOver(dir / "none.dbf", dir / "y.dbf"); }),
            "Nelze přejmenovat soubor '" + dir / "none.dbf" + "' na '" + dir / "y.dbf" + "'");
}

// Only a target on another device (st_dev) forces the helper to move the data between file
// systems, not rename in place.
TEST(RenameFileOver, AcrossFileSystems) {
  TTestDir dir;
  struct stat here {};
  ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
  // Linux always mounts /dev/shm on a file system of its own; the build tree
  // serves when the temporary directory lies there too.
  std::string other;
  for (const std::string base : {"/dev/shm", PAZ_BINARY_DIR, "/var/tmp"}) {
    struct stat there {};
    if (::stat(base.c_str(), &there) != 0 || there.st_dev == here.st_dev) continue;
    std::string pattern = base + "/paz-rename-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place; an unwritable candidate is skipped.
    if (::mkdtemp(pattern.data()) == nullptr) continue;
    other = pattern;
    break;
  }
  ASSERT_FALSE(other.empty()) << "no writable directory on another file system than " << dir.path();
  WriteFile(dir / "a.dbf", "moved");
  WriteFile(other + "/b.dbf", "old");
  RenameFileOver(dir / "a.dbf", other + "/b.dbf");
  EXPECT_EQ(ReadFile(other + "/b.dbf"), "moved");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.dbf"));
  std::filesystem::remove_all(other);
}

// A change that differs only in letter case counts as the same file: one entry remains, still
// readable under the old spelling.
TEST(RenameFileOver, LetterCaseOnlyChange) {
  TTestDir dir;
  WriteFile(dir / "obce.dbf", "data");
  RenameFileOver(dir / "obce.dbf", dir / "OBCE.dbf");  // same file by the case rule
  EXPECT_EQ(ReadFile(dir / "obce.dbf"), "data");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

// A missing file, even in a missing directory, is not an error, and the name is matched without
// regard to letter case. A read-only file or a directory raises the delete message and stays.
TEST(DeleteFileChecked, MissingIsFineReadOnlyAndDirectoriesAreNot) {
  TTestDir dir;
  DeleteFileChecked(dir / "missing.dbf");
  DeleteFileChecked(dir / "nodir/missing.dbf");

  WriteFile(dir / "Obce.dbf", "x");
  DeleteFileChecked(dir / "OBCE.DBF");
  EXPECT_FALSE(std::filesystem::exists(dir / "Obce.dbf"));

  WriteFile(dir / "ro.dbf", "x");
  SetReadOnly(dir / "ro.dbf", true);
  std::filesystem::create_directory(dir / "sub");
  for (const std::string& path : {dir / "ro.dbf", dir / "sub"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MessageOf([&] { DeleteFileChecked(path); }), "Nelze smazat soubor '" + path + "'");
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace paz
