#include "platform/Ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Errors.h"
#include "platform/FileNames.h"
#include "FaultSweep.h"
#include "TestDir.h"

namespace paz {
namespace {

using test::ReadFile;
using test::TTestDir;
using test::WriteFile;

// A code page 1250 file with CRLF ends, a comment, a line that is no key, a
// byte code page 1250 leaves undefined, a repeated section and no final line end.
const std::string kMapIni =
    "; nastavení mapy\r\n"
    "[Main]\r\n"
    "Nazev = Obec \xD8\xED\xE8\x61ny\r\n"  // "Obec Říčany" in code page 1250
    "Quoted=\"  a b  \"\r\n"
    "just text\r\n"
    "Raw=\x81\r\n"
    "\r\n"
    "[Dbf6]\r\n"
    "1=Jiny\r\n"
    "2=Dalsi\r\n"
    "\r\n"
    "[main]\r\n"
    "Nazev=hidden by the first section\r\n"
    "[Last]\r\n"
    "k=v";

TEST(IniFile, ReadsLikeTheSystemProfileFunctions) {
  TTestDir dir;
  WriteFile(dir / "Mapa.ini", kMapIni);
  const TIniFile ini(dir / "MAPA.INI");  // found with letter case ignored
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Main", "Nazev", "Obec Říčany"},
      {"MAIN", "nazev", "Obec Říčany"},  // the first section of the name wins
      {"Main", "Quoted", "  a b  "},
      {"Main", "just text", "def"},
      {"Main", "Raw", "\xEF\xBF\xBD"},
      {"Dbf6", "2", "Dalsi"},
      {"Last", "k", "v"},
      {"Missing", "k", "def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected);
  }
  EXPECT_EQ(ini.ReadSection("dbf6"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Nazev", "Quoted", "Raw"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Dbf6", "main", "Last"}));
  EXPECT_TRUE(ini.SectionExists("LAST"));
  EXPECT_TRUE(ini.ValueExists("dbf6", "1"));
  EXPECT_FALSE(ini.ValueExists("dbf6", "3"));
  EXPECT_EQ(ini.ReadInteger("Dbf6", "1", -1), -1);
  EXPECT_EQ(TIniFile(dir / "none.ini").ReadString("a", "b", "x"), "x");
}

TEST(IniFile, WritesKeepEverythingElseByteForByte) {
  TTestDir dir;
  WriteFile(dir / "mapa.ini", kMapIni);
  TIniFile ini(dir / "mapa.ini");
  ini.WriteString("main", "NAZEV", "Nová obec");   // replaced in place, old spelling kept
  ini.WriteString("Dbf6", "3", "PAZ");              // after the section's last key
  ini.WriteString("Last", "k2", "v2");              // the last line gains its end
  ini.WriteString("Dbf6_PAZ", "Dbf1", "PAZ,Obce_L;Access;/d/mapa.mdb");  // new section
  EXPECT_EQ(ReadFile(dir / "mapa.ini"),
            "; nastavení mapy\r\n"
            "[Main]\r\n"
            "Nazev=Nov\xE1 obec\r\n"
            "Quoted=\"  a b  \"\r\n"
            "just text\r\n"
            "Raw=\x81\r\n"
            "\r\n"
            "[Dbf6]\r\n"
            "1=Jiny\r\n"
            "2=Dalsi\r\n"
            "3=PAZ\r\n"
            "\r\n"
            "[main]\r\n"
            "Nazev=hidden by the first section\r\n"
            "[Last]\r\n"
            "k=v\r\n"
            "k2=v2\r\n"
            "\r\n"
            "[Dbf6_PAZ]\r\n"
            "Dbf1=PAZ,Obce_L;Access;/d/mapa.mdb\r\n");
  EXPECT_EQ(ini.ReadString("Main", "Nazev", ""), "Nová obec");
}

TEST(IniFile, EraseSectionAndDeleteKey) {
  TTestDir dir;
  WriteFile(dir / "a.ini", kMapIni);
  TIniFile ini(dir / "a.ini");
  ini.EraseSection("MAIN");  // both sections of the name, with all their lines
  ini.DeleteKey("Dbf6", "1");
  EXPECT_EQ(ReadFile(dir / "a.ini"),
            "; nastavení mapy\r\n"
            "[Dbf6]\r\n"
            "2=Dalsi\r\n"
            "\r\n"
            "[Last]\r\n"
            "k=v");
  ini.EraseSection("Missing");
  ini.DeleteKey("Dbf6", "nothing");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Dbf6", "Last"}));
}

TEST(IniFile, KeepsTheFileEncoding) {
  TTestDir dir;
  // UTF-8 with its byte order mark and LF ends.
  WriteFile(dir / "u8.ini", "\xEF\xBB\xBF[Main]\nJméno=Říčany\n");
  TIniFile u8(dir / "u8.ini");
  EXPECT_EQ(u8.ReadString("Main", "Jméno", ""), "Říčany");
  u8.WriteString("Main", "Kraj", "Středočeský 中");
  EXPECT_EQ(ReadFile(dir / "u8.ini"), "\xEF\xBB\xBF[Main]\nJméno=Říčany\nKraj=Středočeský 中\n");

  // UTF-16LE with its byte order mark.
  const auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  WriteFile(dir / "u16.ini", utf16(u"[Main]\r\nJméno=Říčany\r\n"));
  TIniFile u16(dir / "u16.ini");
  EXPECT_EQ(u16.ReadString("main", "JMÉNO", ""), "Říčany");
  u16.WriteString("Main", "Kraj", "中");
  EXPECT_EQ(ReadFile(dir / "u16.ini"), utf16(u"[Main]\r\nJméno=Říčany\r\nKraj=中\r\n"));

  // A new file is code page 1250 with CRLF; what it cannot hold becomes "?".
  TIniFile fresh(dir / "new.ini");
  fresh.WriteString("Main", "ReadWrite", "1");
  fresh.WriteString("Main", "Jméno", "Říčany 中");
  EXPECT_EQ(ReadFile(dir / "new.ini"), "[Main]\r\nReadWrite=1\r\nJm\xE9no=\xD8\xED\xE8\x61ny ?\r\n");
}

TEST(IniFile, ReadOnlyFileFailsCleanly) {
  TTestDir dir;
  WriteFile(dir / "ro.ini", "[Main]\r\nA=1\r\n");
  ASSERT_TRUE(SetReadOnly(dir / "ro.ini", true));
  TIniFile ini(dir / "ro.ini");
  for (const auto& change : std::initializer_list<std::function<void()>>{
           [&] { ini.WriteString("Main", "ReadWrite", "1"); },
           [&] { ini.EraseSection("Main"); },
           [&] { ini.DeleteKey("Main", "A"); }}) {
    try {
      change();
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Nelze zapsat do souboru '" + dir / "ro.ini" + "'");
    }
  }
  EXPECT_EQ(ReadFile(dir / "ro.ini"), "[Main]\r\nA=1\r\n");
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");

  TIniFile nowhere(dir / "missing/dir/x.ini");
  EXPECT_THROW(nowhere.WriteString("Main", "ReadWrite", "1"), EFileError);
  std::filesystem::create_directory(dir / "adir.ini");
  TIniFile directory(dir / "adir.ini");
  EXPECT_THROW(directory.WriteString("Main", "ReadWrite", "1"), EFileError);
}

// Windows keeps no permission bits (its read-only attribute is the case above).
#ifndef _WIN32
TEST(IniFile, RewriteKeepsPermissionsAndLeavesNoTemporaries) {
  TTestDir dir;
  WriteFile(dir / "m.ini", "[Main]\r\n");
  std::filesystem::permissions(dir / "m.ini", std::filesystem::perms(0640));
  TIniFile(dir / "m.ini").WriteString("Main", "A", "1");
  EXPECT_EQ(std::filesystem::status(dir / "m.ini").permissions(), std::filesystem::perms(0640));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}
#endif

// A write that fails anywhere, cleanly, half-way or on a full disk, leaves
// the file as it was and says so; one that gets through holds the change.
TEST(IniFile, FailedWriteLeavesTheFileAsItWas) {
  TTestDir dir;
  const std::string path = dir / "Mapa.ini";
  test::SweepFaults([&] { WriteFile(path, kMapIni); },
                    [&] { TIniFile(path).WriteString("Dbf6", "3", "Treti"); },
                    [&](bool ok, const std::string& error) {
                      if (ok) {
                        EXPECT_EQ(TIniFile(path).ReadString("Dbf6", "3", ""), "Treti");
                        EXPECT_EQ(TIniFile(path).ReadString("Last", "k", ""), "v");
                      } else {
                        EXPECT_EQ(ReadFile(path), kMapIni);
                        EXPECT_EQ(error, "Nelze zapsat do souboru '" + path + "'");
                      }
                    });
}

}  // namespace
}  // namespace paz
