// TRegistry on the system registry: what it writes the Win32 API reads back,
// and what the API wrote it reads, Czech text included.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"

namespace paz {
namespace {

// The key sits under the current user's hive. SetUp and TearDown each delete its whole tree, so
// every run starts with no key and leaves none behind.
const wchar_t* const kTestKey = L"Software\\VELMO\\ZANDOR\\7.0\\PazWineTest";

class RegistryWin : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

  // Reads a text value straight through the Win32 API, without TRegistry. It answers "<missing>"
  // when the value is absent, is not REG_SZ, or does not fit. size is in bytes, so the 256 wide
  // characters allow 512.
  static std::wstring ReadBySystem(const wchar_t* name) {
    wchar_t buffer[256] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kTestKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
      return L"<missing>";
    return buffer;
  }
};

TEST_F(RegistryWin, WritesReachTheSystemRegistryAndReadsSeeIt) {
  TRegistry reg(THive::CurrentUser);
  // With false, OpenKey does not create the key. SetUp deleted it, so this open fails; the next
  // one, with true, creates it.
  EXPECT_FALSE(reg.OpenKey("\\Software\\VELMO\\ZANDOR\\7.0\\PazWineTest", false));
  ASSERT_TRUE(reg.OpenKey("\\Software\\VELMO\\ZANDOR\\7.0\\PazWineTest", true));
  reg.WriteString("Cesta", "C:\\Data\\Příliš žluťoučký kůň");
  EXPECT_EQ(ReadBySystem(L"Cesta"), L"C:\\Data\\P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148");

  DWORD number = 7;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // 12 bytes is "Ulice" in UTF-16 with its terminating null: six characters of two bytes each.
  RegSetValueExW(key, L"Jméno", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Ulice"), 12);
  RegSetValueExW(key, L"Počet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);

  TRegistry again(THive::CurrentUser);
  ASSERT_TRUE(again.OpenKeyReadOnly("\\Software\\VELMO\\ZANDOR\\7.0\\PazWineTest"));
  EXPECT_EQ(again.ReadString("jméno"), "Ulice");  // names ignore letter case
  EXPECT_EQ(again.ReadString("Cesta"), "C:\\Data\\Příliš žluťoučký kůň");
  EXPECT_THROW(again.ReadString("Počet"), ERegistryError);  // no text
  EXPECT_THROW(again.WriteString("Cesta", "x"), ERegistryError);  // opened read-only

  // The key exists now, so it opens writable without being created. A second DeleteValue of the
  // same name reports false.
  ASSERT_TRUE(reg.OpenKey("\\Software\\VELMO\\ZANDOR\\7.0\\PazWineTest", false));
  EXPECT_TRUE(reg.DeleteValue("Cesta"));
  EXPECT_FALSE(reg.DeleteValue("Cesta"));
  EXPECT_EQ(ReadBySystem(L"Cesta"), L"<missing>");
}

}  // namespace
}  // namespace paz
