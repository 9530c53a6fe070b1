/*
 * Tests TRegistry, which keeps each hive as a text file in the registry export format, and the
 * regstore parser and serializer it uses. The fixture points PAZ_REGISTRY_DIR at a fresh test
 * directory, so each test starts with no store files. The tests cover round trips through separate
 * objects, names that ignore case, hand-edited lines kept on rewrite, merging of repeated keys and
 * values, a UTF-16 store, and failures raised as ERegistryError. Forked processes show that two
 * writers at once lose nothing and that a writer killed mid-write leaves the old store.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/RegStore.h"
#include "FaultSweep.h"
#include "TestDir.h"

namespace paz {
namespace {

using test::ReadFile;
using test::TTestDir;
using test::WriteFile;

constexpr const char* kAliasesKey = "\\Software\\VELMO\\ZANDOR\\7.0\\Aliases";

class RegistryTest : public ::testing::Test {
 protected:
  // The overwrite flag 1 replaces any value from the environment; TearDown removes the variable so
  // it cannot leak into later tests.
  void SetUp() override { ::setenv("PAZ_REGISTRY_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("PAZ_REGISTRY_DIR"); }

  // A TRegistry built with no hive argument uses this file, as the tests that write through
  // TRegistry() and then read it show.
  std::string HkcuFile() const { return dir_ / "HKEY_CURRENT_USER.reg"; }

  TTestDir dir_;
};

TEST_F(RegistryTest, StoreLocationFollowsEnvironment) {
  // Puts HOME back when the scope ends, even if an assertion returns early; an unset HOME comes
  // back as the empty string.
  struct TKeepEnv {
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ~TKeepEnv() { ::setenv("HOME", home.c_str(), 1); }
  } keep;
  // With PAZ_REGISTRY_DIR set, the store is "<dir>/HKEY_LOCAL_MACHINE.reg".
  EXPECT_EQ(RegistryStoreFile(THive::LocalMachine), dir_ / "HKEY_LOCAL_MACHINE.reg");
  ::unsetenv("PAZ_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // Without that variable, XDG_CONFIG_HOME is tried first, giving "/cfg/paz-registry"; then HOME
  // with ".config" appended.
  EXPECT_EQ(RegistryDirectory(), "/cfg/paz-registry");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(RegistryDirectory(), "/home/u/.config/paz-registry");
}

TEST_F(RegistryTest, WrittenTextReadsBackInAnotherObject) {
  // The pairs cover backslashes, quotes in both name and value, an empty value, control characters
  // and the empty (default) name.
  const std::pair<const char*, const char*> values[] = {
      {"PAZ", "/data/PAZ/;dBase;/data/PAZ/Jevy"},
      {"Pracovní", "C:\\Temp\\"},               // backslashes are escaped in the file
      {"Quoted \"name\"", "say \"hi\""},
      {"Empty", ""},
      {"Lines", "one\r\ntwo\tthree"},           // control characters go out as hex(1)
      {"", "default value"},
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
    // The second object below must find these through the store file, so each write has to reach
    // the file before this one is destroyed.
    for (const auto& [name, value] : values) reg.WriteString(name, value);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kAliasesKey));
  std::vector<std::string> expectedNames;
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(reg.ValueExists(name));
    EXPECT_EQ(reg.ReadString(name), value);
    expectedNames.push_back(name);
  }
  // Names come back in write order, the empty default name included.
  EXPECT_EQ(reg.GetValueNames(), expectedNames);

  const std::string file = ReadFile(HkcuFile());
  // A file TRegistry creates begins with the export header and, as these finds show, ends its
  // lines with a plain LF.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\VELMO\\ZANDOR\\7.0\\Aliases]\n"),
            std::string::npos);
  EXPECT_NE(file.find("\"PAZ\"=\"/data/PAZ/;dBase;/data/PAZ/Jevy\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Pracovní\"=\"C:\\\\Temp\\\\\"\n"), std::string::npos);
  // A value holding CR, LF or tab is not written as a quoted string but as hex(1) byte data.
  EXPECT_NE(file.find("\"Lines\"=hex(1):6f,00,6e,00"), std::string::npos);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndRewritingKeepsPosition) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Velmo", true));
  reg.WriteString("PAZ", "a");
  reg.WriteString("Other", "b");
  // "paz" matches "PAZ" when case is ignored, so it replaces that value in place; the first
  // spelling and its position ahead of Other remain.
  reg.WriteString("paz", "c");
  TRegistry again;
  // Letter case and leading or trailing backslashes in a key path do not matter.
  ASSERT_TRUE(again.OpenKeyReadOnly("\\SOFTWARE\\VELMO\\"));
  EXPECT_EQ(again.GetValueNames(), (std::vector<std::string>{"PAZ", "Other"}));
  EXPECT_EQ(again.ReadString("Paz"), "c");
}

TEST_F(RegistryTest, OpeningAndWritingRules) {
  TRegistry reg;
  // Without the create flag, a missing key fails to open, and neither failed open creates the
  // store file.
  EXPECT_FALSE(reg.OpenKey(kAliasesKey, false));
  EXPECT_FALSE(reg.OpenKeyReadOnly(kAliasesKey));
  EXPECT_FALSE(std::filesystem::exists(HkcuFile()));  // failed opens create nothing
  // Writing before any successful open throws.
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryError);  // no key open

  ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
  EXPECT_TRUE(reg.GetValueNames().empty());
  // CurrentPath has no leading backslash, even though the key was opened with one.
  EXPECT_EQ(reg.CurrentPath(), "Software\\VELMO\\ZANDOR\\7.0\\Aliases");
  // Parents of a created key exist; a relative path goes below the open key.
  EXPECT_TRUE(reg.KeyExists("\\Software\\VELMO"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\VELMO\\ZANDOR\\7.0", false));
  // With no leading backslash, this path is taken below the open key 7.0, not from the hive root.
  ASSERT_TRUE(reg.OpenKey("History\\WindowPos", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\VELMO\\ZANDOR\\7.0\\History\\WindowPos");

  // A missing value reads as an empty string, without throwing.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_FALSE(reg.ValueExists("Missing"));

  // Names the store file could not hold are refused, not written broken.
  EXPECT_THROW(reg.WriteString("a\nb", "y"), ERegistryError);
  // For a key name, the refusal is a false return rather than an exception.
  EXPECT_FALSE(reg.OpenKey("Bad\nKey", true));

  ASSERT_TRUE(reg.OpenKeyReadOnly(kAliasesKey));
  // A key opened read-only refuses writes and deletes with ERegistryError.
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryError);
  EXPECT_THROW(reg.DeleteValue("x"), ERegistryError);

  // The hives are apart.
  TRegistry machine(THive::LocalMachine);
  // A key created in the current-user store is not visible through LocalMachine.
  EXPECT_FALSE(machine.OpenKeyReadOnly(kAliasesKey));
}

TEST_F(RegistryTest, HandEditedStoreKeepsOtherTypesAndLines) {
  // Hand-written store with CRLF ends, a comment, dword and binary values, a hex value continued
  // by a trailing backslash, a line that is no value, a default "@", a value deleted by "=-", a
  // value given twice, and a key added and then removed with "[-...]".
  const std::string original =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; exported by hand\r\n"
      "[HKEY_CURRENT_USER\\Software\\VELMO\\ZANDOR\\7.0\\Aliases]\r\n"
      "\"PAZ\"=\"/data/PAZ/;dBase;/data/PAZ/Jevy\"\r\n"
      "\"Count\"=dword:0000000a\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "this line means nothing\r\n"
      "@=\"default\"\r\n"
      "\"Gone\"=\"x\"\r\n"
      "\"Gone\"=-\r\n"
      "\"Twice\"=\"first\"\r\n"
      "\"Twice\"=\"second\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Dropped]\r\n"
      "\"a\"=\"b\"\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Dropped]\r\n";
  WriteFile(HkcuFile(), original);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kAliasesKey, false));
  // "Gone" is absent because its deletion comes later, "Twice" appears once, "@" becomes the empty
  // name, and the stray line is not a value.
  EXPECT_EQ(reg.GetValueNames(),
            (std::vector<std::string>{"PAZ", "Count", "Blob", "Expand", "", "Twice"}));
  EXPECT_EQ(reg.ReadString("PAZ"), "/data/PAZ/;dBase;/data/PAZ/Jevy");
  EXPECT_EQ(reg.ReadString("Expand"), "%A%");  // expandable text reads as text
  EXPECT_EQ(reg.ReadString(""), "default");
  // Of two assignments to one name, the later wins.
  EXPECT_EQ(reg.ReadString("Twice"), "second");
  for (const char* name : {"Count", "Blob"}) {
    SCOPED_TRACE(name);
    try {
      reg.ReadString(name);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryError& e) {
      // A non-string type throws with this message rather than reading as text.
      EXPECT_EQ(std::string(e.what()),
                std::string("Neplatný datový typ hodnoty '") + name + "' v registru");
    }
  }
  // The "[-...]" line removes the key together with the value added before it.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Dropped"));

  reg.WriteString("New", "n");
  const std::string rewritten = ReadFile(HkcuFile());
  // The kept lines are searched with "\n" ends, so the rewrite must keep each line's text while
  // writing LF line ends, and must keep the continued hex value as two lines.
  for (const char* kept : {"; exported by hand\n", "\"Count\"=dword:0000000a\n",
                           "\"Blob\"=hex:01,02,\\\n  03,04\n", "this line means nothing\n",
                           "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n", "\"New\"=\"n\"\n"}) {
    EXPECT_NE(rewritten.find(kept), std::string::npos) << kept;
  }
  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly(kAliasesKey));
  // A fresh object still sees Count as a dword after the rewrite, with the name's case ignored.
  EXPECT_THROW(again.ReadString("count"), ERegistryError);
  EXPECT_EQ(again.ReadString("New"), "n");
}

// Lines a hand edit may leave behind are neither values nor lost.
TEST_F(RegistryTest, MalformedLinesAreKeptNotRead) {
  // Each line fails as a value in its own way: an unterminated quote, trailing text, no "=", empty
  // data, an unknown type prefix, an incomplete section header, or an unquoted name.
  const char* lines[] = {
      "\"unterminated=\"x\"",
      "\"a\"=\"unterminated",
      "\"a\"=\"x\" trailing",
      "\"a\" \"b\"",
      "@",
      "\"a\"=",
      "\"a\"=word:1",
      "[",
      "Name=\"no quotes around the name\"",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // Each bad line sits between a key header and a valid value, so the test checks that it is
    // kept as a non-value entry and that the value after it still parses.
    const std::string text = std::string("[HKEY_CURRENT_USER\\K]\n") + line + "\n\"ok\"=\"1\"\n";
    const regstore::THiveData hive = regstore::THiveData::Parse(text);
    ASSERT_EQ(hive.keys.size(), 1u);
    const auto& entries = hive.keys[0].entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].isValue);
    EXPECT_EQ(entries[1].name, "ok");
    // Serialize must give the bad line back unchanged.
    EXPECT_NE(hive.Serialize().find(std::string("\n") + line + "\n"), std::string::npos);
  }
  // A continuation at the very end of the file ends with the file.
  const regstore::THiveData hive =
      regstore::THiveData::Parse("[HKEY_CURRENT_USER\\K]\n\"b\"=hex:01,\\");
  ASSERT_EQ(hive.keys.size(), 1u);
  ASSERT_EQ(hive.keys[0].entries.size(), 1u);
  // Data continued at end of file stops there and keeps its trailing backslash.
  EXPECT_EQ(hive.keys[0].entries[0].data, "hex:01,\\");
}

TEST_F(RegistryTest, StoreThatCannotBeWrittenRaises) {
  // The store directory is set to a regular file: a non-creating open only returns false, while a
  // creating open must write and so throws.
  WriteFile(dir_ / "notadir", "");
  ::setenv("PAZ_REGISTRY_DIR", (dir_ / "notadir").c_str(), 1);
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\Software", false));
  EXPECT_THROW(reg.OpenKey("\\Software", true), ERegistryError);
}

// A store write that fails anywhere leaves the old store, and names it; the
// temporary file it leaves, if any, is gone after the next write.
TEST_F(RegistryTest, FailedWriteLeavesTheOldStore) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
    reg.WriteString("PAZ", "old");
  }
  const std::string old = ReadFile(HkcuFile());
  // The first lambda restores the old store, the second is the write under test, and the third
  // checks the outcome from the success flag and the error text.
  test::SweepFaults([&] { WriteFile(HkcuFile(), old); },
                    [&] {
                      TRegistry reg;
                      ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
                      reg.WriteString("PAZ", "new");
                    },
                    [&](bool ok, const std::string& error) {
                      TRegistry reg;
                      ASSERT_TRUE(reg.OpenKeyReadOnly(kAliasesKey));
                      EXPECT_EQ(reg.ReadString("PAZ"), ok ? "new" : "old");
                      if (!ok) {
                        EXPECT_EQ(ReadFile(HkcuFile()), old);
                        // The error text must name the store file in quotes.
                        EXPECT_NE(error.find("'" + HkcuFile() + "'"), std::string::npos) << error;
                      }
                    });
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
  reg.WriteString("PAZ", "last");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // After a successful write only the store and its lock file remain, so any temporary left by a
  // failed write is gone, and the lock file itself stays.
  EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
}

// Keys and values met again later in the file (in any letter case, after the
// key was deleted, after a value was deleted) land where the system puts them.
TEST_F(RegistryTest, RepeatedKeysAndValuesMergeInFileOrder) {
  // Key A comes back in lower case; B is deleted and then created again, with a comment and two
  // assignments to z.
  const regstore::THiveData hive = regstore::THiveData::Parse(
      "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n"
      "[HKEY_CURRENT_USER\\B]\n\"z\"=\"3\"\n"
      "[hkey_current_user\\a]\n\"X\"=\"4\"\n\"y\"=-\n\"w\"=\"5\"\n"
      "[-HKEY_CURRENT_USER\\B]\n"
      "[HKEY_CURRENT_USER\\B]\n; note\n\"z\"=\"6\"\n\"z\"=\"7\"\n");
  std::vector<std::string> seen;
  for (const regstore::TKey& key : hive.keys) {
    seen.push_back(key.path);
    for (const regstore::TEntry& e : key.entries) seen.push_back(" " + e.name + "=" + e.data);
  }
  // A's later block merges into A: "X" overwrites "x" in place, keeping the first spelling, "y" is
  // removed and "w" is appended. B's first "z=3" goes with the deletion; the new B keeps its
  // comment as an entry with an empty name and the line as data, and keeps only z=7.
  EXPECT_EQ(seen, (std::vector<std::string>{"HKEY_CURRENT_USER\\A", " x=4", " w=5",
                                            "HKEY_CURRENT_USER\\B", " =; note", " z=7"}));
}

TEST_F(RegistryTest, ReadsUtf16ExportWithByteOrderMark) {
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\Software\\VELMO\\ZANDOR\\7.0]\r\n"
      u"\"Company\"=\"Město Říčany\"\r\n";
  // Builds UTF-16LE bytes after the FF FE byte order mark, low byte first; every character here
  // fits one code unit.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  WriteFile(dir_ / "HKEY_LOCAL_MACHINE.reg", bytes);
  TRegistry reg(THive::LocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\VELMO\\ZANDOR\\7.0"));
  // Text read from the UTF-16 store comes back as UTF-8.
  EXPECT_EQ(reg.ReadString("Company"), "Město Říčany");
}

TEST_F(RegistryTest, UnreadableStoreIsAnError) {
  // Unlike a missing file, a directory at the store path exists but cannot be read, so even a
  // non-creating open throws.
  std::filesystem::create_directory(HkcuFile());  // opens, but cannot be read
  TRegistry reg;
  EXPECT_THROW(reg.OpenKey("\\Software", false), ERegistryError);
}

// Child processes write through their own TRegistry objects; the parent reads
// what they wrote. Two children write at the same time and lose nothing.
TEST_F(RegistryTest, ConcurrentWritersInOtherProcessesLoseNothing) {
  constexpr int kPerChild = 25;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    // A child ends with _exit so it never returns into the test framework or runs exit handlers;
    // status 1 means the open failed and 2 means an exception.
    if (children[c] == 0) {
      int status = 0;
      try {
        TRegistry reg;
        if (!reg.OpenKey(kAliasesKey, true)) status = 1;
        for (int i = 0; i < kPerChild; ++i)
          reg.WriteString("v" + std::to_string(c) + "_" + std::to_string(i), std::to_string(i));
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kAliasesKey));
  // Fifty names mean that neither child's rewrite of the store dropped a value the other had
  // written.
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kPerChild);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kPerChild; ++i)
      EXPECT_EQ(reg.ReadString("v" + std::to_string(c) + "_" + std::to_string(i)),
                std::to_string(i));
}

int gSignalFd = -1;
size_t gStopAt = 0;  // 0: half-way through the content; 1: written, before the rename

// The writer calls this with the bytes written so far and the total. For gStopAt 0 it acts only
// while written < total, and for 1 only when all bytes are written. It then sends one byte through
// the pipe and sleeps until killed; if the byte cannot be sent it exits with 3.
void StopWriter(size_t written, size_t total) {
  if ((gStopAt == 0) != (written < total)) return;
  const char byte = 1;
  if (::write(gSignalFd, &byte, 1) != 1) ::_exit(3);
  for (;;) ::pause();
}

TEST_F(RegistryTest, KilledWriterLeavesTheOldStore) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAliasesKey, true));
    reg.WriteString("PAZ", "/old/;dBase;/old/Jevy");
  }
  const std::string before = ReadFile(HkcuFile());

  for (size_t stopAt : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(stopAt);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      gSignalFd = fds[1];
      gStopAt = stopAt;
      // The hook is set only in the child, after the fork, so the parent's later writes run
      // without it.
      testing::SetStoreWriteHook(StopWriter);
      TRegistry reg;
      // The key exists from the write above, so the result is not checked.
      reg.OpenKey(kAliasesKey, false);
      reg.WriteString("PAZ", std::string(5000, 'n'));  // a content long enough to split
      ::_exit(0);
    }
    ::close(fds[1]);
    char byte = 0;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);  // the writer is stopped mid-way
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from the signal, not by exiting, so the kill really cut the write
    // short.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Both stop points, mid-content and fully written before the rename, must leave the store
    // unchanged byte for byte.
    EXPECT_EQ(ReadFile(HkcuFile()), before);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAliasesKey, false));
    EXPECT_EQ(reg.ReadString("PAZ"), "/old/;dBase;/old/Jevy");
  }

  // The next writer takes the lock the dead one held and clears its leftovers.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kAliasesKey, false));
  // The killed children's lock must not block this write, and the write must remove any
  // temporaries they left.
  reg.WriteString("PAZ", "/new/;dBase;/new/Jevy");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);  // the store and its lock file
  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly(kAliasesKey));
  EXPECT_EQ(again.ReadString("PAZ"), "/new/;dBase;/new/Jevy");
}

}  // namespace
}  // namespace paz
