/*
 * Tests how a data-source spec ("kind;source") is split into a database kind, a data source and a
 * connection string, how an alias value "name=directory/;spec" is parsed, and how the alias list
 * and host settings are loaded from a registry kept as files. The fixture points that registry at
 * a fresh temporary directory through PAZ_REGISTRY_DIR. On teardown it frees the loaded aliases
 * and host settings before dropping the variable, so no test sees another's values. Put writes
 * string values under one key of one hive, which Aliases(), WorkDirectory(), SplitTableAddress and
 * LoadHostSettings then read back.
 */
#include "data/Aliases.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "TestDir.h"

namespace paz {
namespace {

// Connection-string prefix shared by every file-based kind below; the data source is appended
// directly after "Data Source=".
constexpr const char* kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

// The kind is matched on the trimmed first element, without regard to letter case; Excel, dBase
// and Paradox also accept a version after a space, while "Firebird 2" and "Accessdb" fall to
// dkOther. ODBC and unknown kinds give an empty data source.
TEST(DatabaseKind, FirstElementDecides) {
  using K = TDatabaseKind;
  struct Case {
    const char* spec;
    K kind;
    const char* dataSource;
  };
  const Case cases[] = {
      {"access;/x.mdb", K::dkAccess, "/x.mdb"},
      {"Access", K::dkAccess, "Access"},  // no ";": the whole spec is the source
      {"Accessdb;/x.mdb", K::dkOther, ""},
      {"EXCEL 5.0;/a.xls", K::dkExcel, "/a.xls"},
      {"dBASE III;/d", K::dkDBase, "/d"},
      {" dBase ;/d", K::dkDBase, "/d"},  // the element is trimmed, the source is not
      {"Paradox 4.x;/p", K::dkParadox, "/p"},
      {"firebird;Provider=X", K::dkFirebird, "Provider=X"},
      {"Firebird2;Provider=X", K::dkOther, ""},
      {"Firebird 2;Provider=X", K::dkOther, ""},
      {"MSSQL;x", K::dkOther, ""},
      {"ODBC;DSN=x", K::dkOdbc, ""},
      {"Provider=SQLOLEDB.1;Data Source=s", K::dkOther, ""},
      {"", K::dkOther, ""},
      {"dBase,x;/d", K::dkDBase, "/d"},  // "," ends the element, only ";" the kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(DatabaseKindOf(c.spec), c.kind);
    EXPECT_EQ(DataSourceOf(c.spec), c.dataSource);
  }
}

// Each file kind gets its own Extended Properties value; firebird passes its source through
// unchanged; ODBC wraps the whole remainder in quotes under the MSDASQL provider; an unrecognised
// spec is returned as given.
TEST(ConnectionString, EveryKind) {
  struct Case {
    const char* spec;
    std::string expected;
  };
  // The Access case ends with a fixed Jet database password property, appended after "Extended
  // Properties=".
  const std::string pwd = ";Jet OLEDB:Database Password=vostrakelmin";
  const Case cases[] = {
      {"Access;/Data/PAZCis.mdb",
       std::string(kJet) + "/Data/PAZCis.mdb;Extended Properties=" + pwd},
      {"Access", std::string(kJet) + "Access;Extended Properties=" + pwd},
      {"dBase;/Data/Jevy", std::string(kJet) + "/Data/Jevy;Extended Properties=dBase IV"},
      {"Excel 5.0;/a.xls", std::string(kJet) + "/a.xls;Extended Properties=Excel 8.0"},
      {"Paradox 4.x;/p", std::string(kJet) + "/p;Extended Properties=Paradox 7.X"},
      {"firebird;Provider=X", "Provider=X"},
      {"ODBC;DSN=Jevy;UID=a", "Provider=MSDASQL.1;Extended Properties=\"DSN=Jevy;UID=a\""},
      {"Provider=SQLOLEDB.1;Data Source=s", "Provider=SQLOLEDB.1;Data Source=s"},
      {"MSSQL;x", "MSSQL;x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(ConnectionStringOf(c.spec), c.expected);
  }
}

// The name runs to the first "="; the directory is the next element, cut at ";" or ",", trimmed
// and without its trailing "/"; the spec is the untrimmed rest, so ",old/;Access..." puts "old/"
// into the spec.
TEST(Alias, PartsOfTheValue) {
  struct Case {
    const char* text;
    const char* name;
    const char* directory;
    const char* spec;
  };
  const Case cases[] = {
      {"PAZ=/Data/PAZ/;dBase;/Data/PAZ/Jevy", "PAZ", "/Data/PAZ", "dBase;/Data/PAZ/Jevy"},
      {"X=/Data,old/;Access;/a.mdb", "X", "/Data", "old/;Access;/a.mdb"},
      {"X= /D/;dBase;/E", "X", "/D", "dBase;/E"},
      {"A=B=/d/;dBase; /e", "A", "B=/d", "dBase; /e"},  // spec not trimmed
      {"X=/only/dir", "X", "/only/dir", ""},
      {"X=", "X", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TAlias alias(c.text);
    EXPECT_EQ(alias.Name(), c.name);
    EXPECT_EQ(alias.Directory(), c.directory);
    EXPECT_EQ(alias.Spec(), c.spec);
  }
  // An alias's connection string comes from its spec alone; the directory plays no part.
  EXPECT_EQ(TAlias("X=/d/;Access;/a.mdb").ConnectionString(),
            ConnectionStringOf("Access;/a.mdb"));
}

class AliasesTest : public ::testing::Test {
 protected:
  // The last argument 1 overwrites any earlier value, so each test's hive files live in its own
  // TTestDir.
  void SetUp() override { ::setenv("PAZ_REGISTRY_DIR", dir_.path().c_str(), 1); }
  // Aliases and host settings stay loaded between calls, so they are freed here; otherwise the
  // next test would start with this test's values.
  void TearDown() override {
    FreeAliases();
    ClearHostSettings();
    ::unsetenv("PAZ_REGISTRY_DIR");
  }

  // OpenKey with true creates the key when missing. ASSERT_TRUE in a void helper returns only from
  // Put, and the test then goes on without the values.
  void Put(THive hive, std::string_view key, std::vector<std::pair<std::string, std::string>> values) {
    TRegistry reg(hive);
    ASSERT_TRUE(reg.OpenKey(key, true));
    for (const auto& [name, value] : values) reg.WriteString(name, value);
  }
  static std::string AliasesKey() { return std::string(kHostSettingsKey) + "\\Aliases"; }

  test::TTestDir dir_;
};

// Only the current user's key is read when it exists, in the order the values were written; the
// value with an empty name is skipped.
TEST_F(AliasesTest, UserAliasesInRegistryOrder) {
  Put(THive::CurrentUser, AliasesKey(),
      {{"PAZ", "/Data/PAZ/;dBase;/Data/PAZ/Jevy"}, {"Pracovní", "/tmp/prace/;dBase;/tmp/prace"},
       {"", "default value is no alias"}});
  Put(THive::LocalMachine, AliasesKey(), {{"Machine", "/m/;dBase;/m"}});
  TAliases& list = Aliases();
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0].Name(), "PAZ");
  EXPECT_EQ(list[1].Name(), "Pracovní");
  // The machine key is not merged in, even though its alias name differs.
  EXPECT_EQ(list.FindByName("Machine"), nullptr);  // the user's key wins whole
  ASSERT_NE(list.FindByName("paz"), nullptr);
  EXPECT_EQ(list.FindByName("paz")->Directory(), "/Data/PAZ");
  // FindByName ignores letter case, non-ASCII letters included, but not accents: "Pracovni" finds
  // nothing.
  EXPECT_EQ(list.FindByName("PRACOVNÍ"), &list[1]);
  EXPECT_EQ(list.FindByName("Pracovni"), nullptr);
  // WorkDirectory returns the directory of the alias "Pracovní" with its trailing "/" put back.
  EXPECT_EQ(WorkDirectory(), "/tmp/prace/");

  // Every call reloads: a change made meanwhile is seen.
  Put(THive::CurrentUser, AliasesKey(), {{"PAZ", "/Jinde/;Access;/Jinde/a.mdb"}});
  EXPECT_EQ(Aliases().FindByName("PAZ")->Spec(), "Access;/Jinde/a.mdb");
}

// The machine hive is used only when the user key is absent; an existing but empty user key gives
// an empty list.
TEST_F(AliasesTest, MachineAliasesOnlyWithoutUserKey) {
  Put(THive::LocalMachine, AliasesKey(), {{"Machine", "/m/;dBase;/m"}});
  EXPECT_EQ(Aliases().Count(), 1u);
  // An empty user key hides the machine's aliases.
  Put(THive::CurrentUser, AliasesKey(), {});
  EXPECT_EQ(Aliases().Count(), 0u);
}

TEST_F(AliasesTest, NoKeysGiveAnEmptyList) {
  EXPECT_EQ(Aliases().Count(), 0u);
  EXPECT_EQ(Aliases().FindByName("PAZ"), nullptr);
  // Without an alias "Pracovní", WorkDirectory returns the alias path form "Pracovní:/" itself.
  EXPECT_EQ(WorkDirectory(), "Pracovní:/");
}

// One non-text value makes the whole load throw ERegistryError naming that value, rather than
// skipping it.
TEST_F(AliasesTest, HandEditedNonTextAliasRaises) {
  // The hive file is written by hand, named after the hive, to put in a dword value that Put
  // cannot write.
  test::WriteFile(dir_ / "HKEY_CURRENT_USER.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Software\\VELMO\\ZANDOR\\7.0\\Aliases]\n"
                  "\"PAZ\"=\"/Data/PAZ/;dBase;/Data/PAZ/Jevy\"\n"
                  "\"Pracovní\"=dword:00000001\n");
  try {
    Aliases();
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    EXPECT_STREQ(e.what(), "Neplatný datový typ hodnoty 'Pracovní' v registru");
  }
}

// ResolvePath replaces a known "ALIAS:" prefix, matched without regard to letter case, with the
// alias directory and drops the trailing delimiter; an unknown prefix such as "E:" is kept.
TEST_F(AliasesTest, ResolvePathAndSplitTableAddress) {
  Put(THive::CurrentUser, AliasesKey(),
      {{"PAZ", "/Data/PAZ/;dBase;/Data/PAZ/Jevy"}, {"D", "/disk/d/;dBase;/disk/d"}});
  const TAliases& list = Aliases();
  struct PathCase {
    const char* path;
    const char* resolved;
  };
  const PathCase paths[] = {
      {"PAZ:/Sablony/A/", "/Data/PAZ/Sablony/A"},
      {"paz:", "/Data/PAZ"},
      {"PAZ:", "/Data/PAZ"},
      {"D:/Jevy/", "/disk/d/Jevy"},      // an alias replaces the prefix
      {"E:/Jevy/", "E:/Jevy"},           // no alias: only the trailing delimiter goes
      {"/data/Jevy/", "/data/Jevy"},
      {"Pracovní:", "Pracovní:"},
      {"", ""},
  };
  for (const PathCase& c : paths) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(list.ResolvePath(c.path), c.resolved);
  }

  struct SplitCase {
    const char* address;
    const char* spec;
    const char* table;
  };
  // An alias path gives a dBase spec whose source is the resolved directory, plus the file name as
  // table; a "table;spec" address splits at the first ";" with the table trimmed; a plain path
  // gives an empty spec and the whole path as the table.
  const SplitCase splits[] = {
      {"PAZ:/Jevy/obce.dbf", "dBase;/Data/PAZ/Jevy", "obce.dbf"},
      {"obce;dBase;/D", "dBase;/D", "obce"},
      {"Obce_1;Access;/Data/mapa.mdb", "Access;/Data/mapa.mdb", "Obce_1"},
      {"/D/obce.dbf", "", "/D/obce.dbf"},
      {"C:/D/obce.dbf", "", "C:/D/obce.dbf"},  // no alias "C"
      {" obce ;dBase;/D", "dBase;/D", "obce"},
  };
  for (const SplitCase& c : splits) {
    SCOPED_TRACE(c.address);
    const TTableAddress a = SplitTableAddress(c.address);
    EXPECT_EQ(a.spec, c.spec);
    EXPECT_EQ(a.table, c.table);
  }
}

// Host settings come from the machine hive only; DataDir gets a trailing "/", and missing values
// leave both settings empty.
TEST_F(AliasesTest, HostSettings) {
  LoadHostSettings();
  EXPECT_EQ(HostDataDir, "");
  EXPECT_EQ(HostCompany, "");

  // These values sit directly under the settings key, not under its Aliases subkey.
  Put(THive::LocalMachine, kHostSettingsKey, {{"DataDir", "/opt/zandor"}, {"Company", "Město Říčany"}});
  LoadHostSettings();
  EXPECT_EQ(HostDataDir, "/opt/zandor/");
  EXPECT_EQ(HostCompany, "Město Říčany");
  ClearHostSettings();
  EXPECT_EQ(HostDataDir, "");

  // The user's hive is not read; a value that is not text leaves its setting empty.
  test::WriteFile(dir_ / "HKEY_LOCAL_MACHINE.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\VELMO\\ZANDOR\\7.0]\n"
                  "\"DataDir\"=hex:00\n\"Company\"=\"Firma\"\n");
  Put(THive::CurrentUser, kHostSettingsKey, {{"Company", "User"}});
  LoadHostSettings();
  EXPECT_EQ(HostDataDir, "");
  EXPECT_EQ(HostCompany, "Firma");
}

}  // namespace
}  // namespace paz
