// Connection strings as the module writes them.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "db/Connection.h"

namespace paz::db {
namespace {

// Each case gives a connection string with its expected engine and path. A .mdb source, or one
// without Extended Properties, goes to the Sqlite engine. A dBase IV property opens the directory
// with the DBase engine: "/d/Jevy/" loses its trailing slash and becomes "/d/Jevy". Property
// values may be quoted and end in a semicolon. Keys and values match regardless of case, and
// spaces around "=" and ";" are trimmed.
TEST(ConnectionTest, JetStringsOpenADBaseDirectoryOrADatabaseFile) {
  struct TCase {
    const char* cs;
    TEngineKind kind;
    const char* path;
  } cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/PAZCis.mdb;Extended Properties=;Jet OLEDB:Database "
       "Password=vostrakelmin",
       TEngineKind::Sqlite, "/d/PAZCis.mdb"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/Jevy;Extended Properties=dBase IV", TEngineKind::DBase,
       "/d/Jevy"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/Jevy/;Extended Properties=\"DBASE IV;\"",
       TEngineKind::DBase, "/d/Jevy"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb", TEngineKind::Sqlite, "/d/a.mdb"},
      {"provider = microsoft.jet.oledb.4.0 ; data source = /d/with space.mdb ;", TEngineKind::Sqlite,
       "/d/with space.mdb"},
  };
  for (const auto& c : cases) {
    TConnectionTarget t = ParseConnectionString(c.cs);
    EXPECT_EQ(t.kind, c.kind) << c.cs;
    EXPECT_EQ(t.path, c.path) << c.cs;
  }
  // Only the first case carries a database password, and the parser exposes it as its own field.
  EXPECT_EQ(ParseConnectionString(cases[0].cs).password, "vostrakelmin");
}

// A provider or extended property that is not supported here must raise EDatabaseError. The
// message names the offending value: the Extended Properties text for the file formats, otherwise
// the Provider value. It also contains the fixed platform phrase.
TEST(ConnectionTest, ProvidersThisPlatformLacksAreNamed) {
  struct TCase {
    const char* cs;
    const char* named;
  } cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;Extended Properties=Excel 8.0", "Excel 8.0"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/p;Extended Properties=Paradox 7.X", "Paradox 7.X"},
      {"Provider=MSDASQL.1;Extended Properties=\"DSN=Jevy;UID=a\"", "MSDASQL.1"},
      {"Provider=SQLOLEDB.1;Data Source=s", "SQLOLEDB.1"},
  };
  for (const auto& c : cases) {
    try {
      ParseConnectionString(c.cs);
      // Reached only when parsing did not throw, which counts as a failure for that case.
      ADD_FAILURE() << c.cs;
    } catch (const EDatabaseError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.named), std::string::npos) << m;
      EXPECT_NE(m.find("není na této platformě k dispozici"), std::string::npos) << m;
    }
  }
  // An empty string, a missing Data Source and an unterminated quote are each refused.
  EXPECT_THROW(ParseConnectionString(""), EDatabaseError);
  EXPECT_THROW(ParseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=dBase IV"),
               EDatabaseError);
  EXPECT_THROW(ParseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/d/a.mdb"), EDatabaseError);
}

}  // namespace
}  // namespace paz::db
