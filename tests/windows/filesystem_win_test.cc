// The disk file system on Windows: names with Czech letters reach the system
// as they are (the Win32 API finds them under their UTF-16 names), the
// read-only attribute is set and seen, a rename replaces its target, and two
// spellings of one name are one file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/win/WideText.h"
#include "WinDirTest.h"

namespace paz {
namespace {

class FileSystemWin : public test::TWinDirTest {
 protected:
  FileSystemWin() : TWinDirTest(L"Pa\u017e \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148") {}

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool SystemSees(const wchar_t* name) const {
    return GetFileAttributesW((dirW_ + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  void Write(const std::string& name, const std::string& text) {
    auto f = fs_.Open(Path(name), TOpenMode::Create);
    f->WriteAt(0, text.data(), text.size());
    f->Close();
  }
};

TEST_F(FileSystemWin, CzechNamesReachTheSystemAsTheyAre) {
  Write("Říční tok.dbf", "abc");
  EXPECT_TRUE(SystemSees(L"\u0158\u00ed\u010dn\u00ed tok.dbf"));
  EXPECT_EQ(fs_.Entries(dir_), (std::vector<std::string>{"Říční tok.dbf"}));
  const TFileInfo info = fs_.Stat(Path("Říční tok.dbf"));
  EXPECT_TRUE(info.IsFile());
  EXPECT_EQ(info.size, 3u);
  EXPECT_EQ(ReadWholeFile(fs_, Path("Říční tok.dbf")), "abc");
  // the system compares names ignoring case: both spellings name one file
  EXPECT_TRUE(info.SameFile(fs_.Stat(Path("ŘÍČNÍ TOK.DBF"))));
  EXPECT_FALSE(info.SameFile(fs_.Stat(Path("Jiný.dbf"))));
}

// The system finds any spelling; the module still learns the disk's own
// (a table's name is its file's title).
TEST_F(FileSystemWin, NamesResolveToTheirSpellingOnTheDisk) {
  ASSERT_TRUE(fs_.MakeDirectory(Path("Data")));
  ASSERT_TRUE(fs_.MakeDirectory(Path("Data/Říční Toky")));
  Write("Data/Říční Toky/VodniTokyL.dbf", "");
  EXPECT_EQ(ResolveFileCase(Path("data/říční toky/vodnitokyl.DBF")), Path("Data/Říční Toky/VodniTokyL.dbf"));
  EXPECT_EQ(ResolveFileCase(Path("DATA/ŘÍČNÍ TOKY/")), Path("Data/Říční Toky/"));
  EXPECT_EQ(ResolveFileCase(Path("data/nový/Obce.dbf")), Path("Data/nový/Obce.dbf"));  // missing tail kept
  fs_.Remove(Path("Data/Říční Toky/VodniTokyL.dbf"));
  RemoveDirectoryW((dirW_ + L"\\Data\\\u0158\u00ed\u010dn\u00ed Toky").c_str());
  RemoveDirectoryW((dirW_ + L"\\Data").c_str());
}

TEST_F(FileSystemWin, PositionalWritesTruncateAndRenameOverATarget) {
  auto f = fs_.Open(Path("Obce.dbf"), TOpenMode::Create);
  f->WriteAt(4, "xyz", 3);
  EXPECT_EQ(f->Size(), 7u);
  char back[8] = {};
  EXPECT_EQ(f->ReadAt(4, back, sizeof back), 3u);  // fewer bytes only at the end
  EXPECT_EQ(std::string(back, 3), "xyz");
  f->Truncate(5);
  EXPECT_EQ(f->Size(), 5u);
  f->Sync();
  f->Close();

  Write("Nová.dbf", "nové");
  fs_.Rename(Path("Nová.dbf"), Path("Obce.dbf"));
  EXPECT_EQ(ReadWholeFile(fs_, Path("Obce.dbf")), "nové");
  EXPECT_FALSE(fs_.EntryExists(Path("Nová.dbf")));
  fs_.Remove(Path("Chybí.dbf"));  // a missing file is no error
  fs_.Remove(Path("Obce.dbf"));
  EXPECT_FALSE(SystemSees(L"Obce.dbf"));
}

TEST_F(FileSystemWin, ReadOnlyFilesDirectoriesAndMissingFilesAreRefused) {
  Write("Chráněná.dbf", "data");
  ASSERT_TRUE(fs_.SetReadOnly(Path("Chráněná.dbf"), true));
  EXPECT_TRUE(fs_.Stat(Path("Chráněná.dbf")).readOnly);
  // the system's own attribute (whether writing is refused then depends on
  // the account: wine run by root writes anyway)
  const std::wstring protectedW = dirW_ + L"\\Chr\u00e1n\u011bn\u00e1.dbf";
  EXPECT_TRUE(GetFileAttributesW(protectedW.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReadWholeFile(fs_, Path("Chráněná.dbf")), "data");
  ASSERT_TRUE(fs_.SetReadOnly(Path("Chráněná.dbf"), false));
  EXPECT_FALSE(GetFileAttributesW(protectedW.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(fs_.Stat(Path("Chráněná.dbf")).readOnly);
  fs_.Open(Path("Chráněná.dbf"), TOpenMode::ReadWrite)->Close();

  try {
    fs_.Open(Path("Chybí.dbf"), TOpenMode::Read);
    ADD_FAILURE() << "a missing file opened";
  } catch (const EFileSystemError& e) {
    EXPECT_EQ(e.Fault(), TFileFault::Missing);
    EXPECT_NE(std::string(e.what()).find("Chybí.dbf"), std::string::npos) << e.what();
  }
  ASSERT_TRUE(fs_.MakeDirectory(Path("Podadresář")));
  EXPECT_TRUE(fs_.Stat(Path("Podadresář")).IsDirectory());
  EXPECT_THROW(fs_.Open(Path("Podadresář"), TOpenMode::Read), EFileSystemError);
  EXPECT_THROW(fs_.Remove(Path("Podadresář")), EFileSystemError);
  RemoveDirectoryW((dirW_ + L"\\Podadres\u00e1\u0159").c_str());
}

TEST_F(FileSystemWin, TemporaryFilesAndLocks) {
  auto temp = fs_.CreateTemp(Path("Obce.dbf"));
  EXPECT_EQ(temp->Path().rfind(Path(".Obce.dbf.")), 0u) << temp->Path();
  temp->WriteAt(0, "t", 1);
  const std::string name = temp->Path();
  temp->Close();
  EXPECT_TRUE(fs_.Stat(name).IsFile());
  {
    auto lock = fs_.Lock(Path("zámek"));
    EXPECT_TRUE(SystemSees(L"z\u00e1mek"));
  }
  auto again = fs_.Lock(Path("zámek"));  // released with the first one
  EXPECT_NE(again, nullptr);
}

}  // namespace
}  // namespace paz
