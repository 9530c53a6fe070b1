/*
 * Tests the file-name helpers that ignore letter case. ResolveFileCase maps each path component to
 * its spelling on disk, MatchesMask applies "*" and "?" masks, ListDirectory filters and sorts,
 * ForceDirectories creates paths while reusing existing spellings, and IsReadOnly and SetReadOnly
 * switch write bits. Files are built in a fresh TTestDir for each test. Accented names check that
 * case folding also covers letters outside ASCII.
 */
#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestDir.h"

namespace paz {
namespace {

using test::TTestDir;
using test::WriteFile;

TEST(ResolveFileCase, FindsEachComponentIgnoringCase) {
  TTestDir dir;
  // The accented directory name checks folding beyond ASCII, e.g. "ŘÍČNÍ TOKY" must resolve to
  // "Říční Toky".
  std::filesystem::create_directories(test::FsPath(dir / "Data/Říční Toky"));
  WriteFile(dir / "Data/Říční Toky/VodniTokyL.dbf", "");
  WriteFile(dir / "Data/exact.dbf", "");
#ifndef _WIN32  // Windows keeps one file under both spellings
  // A case-sensitive file system holds both exact.dbf and EXACT.dbf, which makes the choice among
  // several matches testable.
  WriteFile(dir / "Data/EXACT.dbf", "");
#endif
  struct Case {
    std::string in;
    std::string expected;
  };
  // Expected results: the exact spelling is preferred when present; otherwise "Exact.dbf" picks
  // EXACT.dbf, the first candidate in name order, where 'E' sorts before 'e'; a trailing slash and
  // "." stay as given; components that do not exist keep the caller's spelling after the resolved
  // prefix; and an empty path stays empty.
  const Case cases[] = {
      {dir / "data/říční toky/vodnitokyl.DBF", dir / "Data/Říční Toky/VodniTokyL.dbf"},
      {dir / "DATA/ŘÍČNÍ TOKY/", dir / "Data/Říční Toky/"},
      {dir / "Data/exact.dbf", dir / "Data/exact.dbf"},     // the exact name wins
#ifndef _WIN32
      {dir / "Data/Exact.dbf", dir / "Data/EXACT.dbf"},     // else the first by name
#else
      {dir / "Data/Exact.dbf", dir / "Data/exact.dbf"},     // else the disk's own
#endif
      {dir / "data/novy/Obce.dbf", dir / "Data/novy/Obce.dbf"},  // missing tail kept
      {dir / "data/./říční toky", dir / "Data/./Říční Toky"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ResolveFileCase(c.in), c.expected);
  }
  // Both checks resolve case too, and each answers true only for its own kind, so the resolved
  // directory is not a file.
  EXPECT_TRUE(FileExists(dir / "DATA/říční toky/VODNITOKYL.dbf"));
  EXPECT_FALSE(FileExists(dir / "DATA/říční toky"));
  EXPECT_TRUE(DirectoryExists(dir / "DATA/říční toky"));
  EXPECT_FALSE(DirectoryExists(dir / "DATA/reka"));
}

TEST(MatchesMask, Wildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // Worked cases: "*.dbf" rejects "obce.dbf.bak" because the mask must cover the whole name; "*.*"
  // matches "obce" with no dot; "?" takes the two-byte "ř" as one character; an empty mask matches
  // nothing here; "*abd" on "abcabd" needs the star to move past the first "ab".
  const Case cases[] = {
      {"obce.dbf", "*.dbf", true},   {"OBCE.DBF", "*.dbf", true},   {"obce.dbf.bak", "*.dbf", false},
      {"obce", "*.*", true},         {"a.shp", "?.shp", true},      {"ř.shp", "?.shp", true},
      {"ab.shp", "?.shp", false},    {"Říční.shp", "říč*", true},   {"x", "", false},
      {"abcabd", "*abd", true},      {"abc", "a*b*c*", true},       {"ac", "a?c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " ~ " << c.mask);
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
  }
}

TEST(ListDirectory, FilesOrDirectoriesSortedByName) {
  TTestDir dir;
  WriteFile(dir / "b.DBF", "");
  WriteFile(dir / "a.dbf", "");
  WriteFile(dir / "c.shp", "");
  std::filesystem::create_directory(dir / "Tema.dbf");
  std::filesystem::create_directory(dir / "Dopravni");
  // By default only regular files are listed, so the directory Tema.dbf is left out, and the mask
  // ignores case, so b.DBF matches.
  EXPECT_EQ(ListDirectory(dir.path(), "*.dbf"), (std::vector<std::string>{"a.dbf", "b.DBF"}));
  EXPECT_EQ(ListDirectory(dir.path(), "*", TListKind::Directories),
            (std::vector<std::string>{"Dopravni", "Tema.dbf"}));
  // All kinds together, in the order where "Tema.dbf" precedes "a.dbf", as uppercase letters sort
  // before lowercase ones in byte order.
  EXPECT_EQ(ListDirectory(dir.path(), "*.DBF", TListKind::All),
            (std::vector<std::string>{"Tema.dbf", "a.dbf", "b.DBF"}));
  // A missing directory yields an empty list, not an error.
  EXPECT_TRUE(ListDirectory(dir / "missing", "*.*").empty());
}

TEST(ForceDirectories, CreatesParentsAndReusesExistingSpelling) {
  TTestDir dir;
  std::filesystem::create_directory(dir / "Export");
  // "EXPORT" must resolve to the existing "Export" rather than create a second directory, and the
  // trailing slash is accepted.
  EXPECT_TRUE(ForceDirectories(dir / "EXPORT/Doprava/Silnice/"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Export/Doprava/Silnice"));
  EXPECT_TRUE(ForceDirectories(dir / "export/doprava"));  // exists already
  WriteFile(dir / "file", "");
  // A regular file in the path makes creation fail.
  EXPECT_FALSE(ForceDirectories(dir / "file/sub"));
}

TEST(ReadOnly, WriteBitsDecide) {
  TTestDir dir;
  WriteFile(dir / "a.dbf", "");
  EXPECT_FALSE(IsReadOnly(dir / "a.dbf"));
  // SetReadOnly resolves case as well, so "A.DBF" reaches a.dbf.
  EXPECT_TRUE(SetReadOnly(dir / "A.DBF", true));
  EXPECT_TRUE(IsReadOnly(dir / "a.dbf"));
  EXPECT_TRUE(SetReadOnly(dir / "a.dbf", false));
  EXPECT_FALSE(IsReadOnly(dir / "a.dbf"));
  // A missing file reports not read-only, while trying to set the flag on it fails.
  EXPECT_FALSE(IsReadOnly(dir / "missing"));
  EXPECT_FALSE(SetReadOnly(dir / "missing", true));
}

}  // namespace
}  // namespace paz
