// Runs the built zandor program as a person would: it loads the built PAZ.gm
// by path and plays session scripts on a demo workspace.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "TestDir.h"
#include "refhost/Map.h"

namespace paz::zandor {
namespace {

namespace fs = std::filesystem;

// Result of one run of the program; status stays -1 unless the process could be started and exited
// normally.
struct TRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Wraps s in single quotes for the shell, and each single quote inside becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'. Callers quote only paths; the rest of args
// goes to the shell as written.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the built program through the shell from cwd, with stderr merged into stdout, and reads the
// pipe until end of file. pclose's status is turned into the exit code only when WIFEXITED holds,
// so a run ended by a signal keeps -1.
TRun Zandor(const std::string& args, const std::string& cwd = ".") {
  const std::string program = std::string(PAZ_BINARY_DIR) + "/refhost/zandor";
  const std::string command = "cd " + Quote(cwd) + " && " + Quote(program) + " " + args + " 2>&1";
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Plain substring search over the merged output, so order and line breaks are not checked.
bool Has(const TRun& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// One demo workspace for the suite: writing it takes a moment.
class ZandorSession : public ::testing::Test {
 protected:
  // Runs once for every test in the fixture, writing the demo workspace into ws under a fresh test
  // directory that all sessions then share.
  static void SetUpTestSuite() {
    dir_ = new test::TTestDir;
    const TRun run = Zandor("demo-data " + Quote(Ws()));
    ASSERT_EQ(run.status, 0) << run.output;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Ws() { return *dir_ / "ws"; }
  // Scripts are written beside ws, not inside it, and handed to the session by the path built
  // here.
  static std::string Script(const std::string& name, const std::string& text) {
    const std::string path = *dir_ / name;
    test::WriteFile(path, text);
    return path;
  }
  // Each session runs with the workspace as working directory, so relative map and output paths in
  // the scripts resolve inside it.
  static TRun Session(const std::string& script) {
    return Zandor("--registry registry run " + Quote(script), Ws());
  }

  // Owned by the fixture from SetUpTestSuite to TearDownTestSuite and null outside that span.
  static test::TTestDir* dir_;
};

// Static member storage for the shared directory; starts null until the suite is set up.
test::TTestDir* ZandorSession::dir_ = nullptr;

TEST_F(ZandorSession, ScriptedSessionRunsEndToEnd) {
  const std::string script = Script("ok.zs",
                                    "menu\n"
                                    "open-map Mapy/Brezina.map\n"
                                    "click 601000 1161000 right shift\n"
                                    "key Esc\n"
                                    "select layer 101 201\n"
                                    "print selection\n"
                                    "exec \"Nápověda...\"\n"
                                    "expect Zandor/Modules/PAZ.htm\n"
                                    "exec 5\n"
                                    "expect \"Export jevů (SHP)\"\n"
                                    "exec 2\n"
                                    "send PAZ.JevyExportCmd 30\n"
                                    "send \"PAZ|-\" 10\n"
                                    "render out.svg\n"
                                    "save-map Mapy/Kopie.map\n"
                                    "message type=error always press OK\n"
                                    "form JevyDlg\n"
                                    "  close\n"
                                    "end\n");
  // The script answers each box the exec lines open: the message line answers the module's error
  // box and the form block closes JevyDlg. Without the form block the session stops, as the next
  // test shows.
  const TRun run = Session(script);
  ASSERT_EQ(run.status, 0) << run.output;
  // The menu and toolbar from the module's records.
  EXPECT_TRUE(Has(run, "    Správce jevů...   [8]")) << run.output;
  EXPECT_TRUE(Has(run, "  [EXPORT] Export jevů  (PAZ.JevyExportCmd)"));
  EXPECT_TRUE(Has(run, "vybráno 9 objektů"));
  // The middle of the map lands inside the view's window (800 x 600).
  std::smatch click;
  // The regex takes the first two integers after okno, which may be negative, and the checks below
  // require both to lie strictly inside 800 x 600.
  ASSERT_TRUE(std::regex_search(run.output, click, std::regex("okno (-?\\d+), (-?\\d+);")))
      << run.output;
  EXPECT_GT(std::stoi(click[1]), 0);
  EXPECT_LT(std::stoi(click[1]), 800);
  EXPECT_GT(std::stoi(click[2]), 0);
  EXPECT_LT(std::stoi(click[2]), 600);
  EXPECT_TRUE(Has(run, "klávesa 27;"));
  // The help page lies below the data directory the module read from the
  // workspace's registry store.
  EXPECT_TRUE(Has(run, "shell: otevřít " + Ws() + "/Zandor/Modules/PAZ.htm")) << run.output;
  // The module's error box, answered by the script, and the result it gave.
  EXPECT_TRUE(Has(run, "modul: message type=error")) << run.output;
  // exec 5 and exec 2 pick items by number, and both reach the module as message 20; the number in
  // brackets matches the number given to exec, and the separator answers 0.
  EXPECT_TRUE(Has(run, "PAZ.JevyExportCmd [5], zpráva 20 -> 1"));
  EXPECT_TRUE(Has(run, "PAZ.SeparatorItem [2], zpráva 20 -> 0"));
  EXPECT_TRUE(Has(run, "PAZ.JevyExportCmd [5], zpráva 30 -> 1"));
  // Code 10 gets a record to fill, not the view.
  EXPECT_TRUE(
      Has(run, "PAZ.SeparatorItem [2], zpráva 10 -> 1 flags=0 tool=0 menu=\"PAZ|-\" hint=\"\""))
      << run.output;
  EXPECT_TRUE(Has(run, "Relace skončila úspěšně."));
  // out.svg and Kopie.map land in the workspace because the session runs there, and the saved copy
  // must keep as many layers as the map it came from.
  const std::string svg = test::ReadFile(Ws() + "/out.svg");
  EXPECT_NE(svg.find("<path class=\"A\""), std::string::npos);
  auto copy = refhost::THostMap::Load(Ws() + "/Mapy/Kopie.map");
  auto original = refhost::THostMap::Load(Ws() + "/Mapy/Brezina.map");
  EXPECT_EQ(copy->layers().size(), original->layers().size());
}

TEST_F(ZandorSession, MissingAnswerStopsTheSessionNamingTheBox) {
  const TRun run = Session(Script("stop.zs",
                                  "open-map Mapy/Brezina.map\n"
                                  "exec Export\n"
                                  "echo not reached\n"));
  // Status 3 ends a session stopped while running, here and in the next test, while mistakes found
  // while reading the script end with 1.
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_TRUE(Has(run, "řádek 2: skript neurčuje odpověď, příkaz zastaven: form name=\"JevyDlg\""))
      << run.output;
  EXPECT_TRUE(Has(run, "Export jevů (SHP)")) << run.output;
  // Matched at the start of a line, so only the echo's own output counts.
  EXPECT_FALSE(Has(run, "\nnot reached"));
  EXPECT_TRUE(Has(run, "Relace zastavena."));
}

TEST_F(ZandorSession, FailedExpectationsAndHostErrorsStopTheSession) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"exec 0\nexpect Nic.htm\n", "řádek 2: výstup neobsahuje \"Nic.htm\""},
      {"open-map Mapy/Chybi.map\n", "řádek 1: "},
      {"select all\n", "řádek 1: Není otevřena žádná mapa"},
      {"open-map Mapy/Brezina.map\ncurrent id 99999\n", "řádek 2: Mapa nemá objekt s ID 99999"},
      {"exec Tisk\n", "řádek 1: Modul nemá příkaz \"Tisk\""},
      {"open-map Mapy/Brezina.map\nkey Neznama\n", "řádek 2: Neznámá klávesa"},
  };
  // Each case gets its own file name so that no case reads a script left by another; for the
  // missing map only the line prefix of the message is checked.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TRun run = Session(Script("case" + std::to_string(n++) + ".zs", c.text));
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_TRUE(Has(run, c.message)) << run.output;
  }
}

TEST_F(ZandorSession, ScriptMistakesAreReportedBeforeTheModuleRuns) {
  const TRun host = Session(Script("bad1.zs", "menu\nexec\n"));
  EXPECT_EQ(host.status, 1);
  EXPECT_TRUE(Has(host, "bad1.zs, řádek 2")) << host.output;
  EXPECT_FALSE(Has(host, "Menu:"));
  const TRun module = Session(Script("bad2.zs", "menu\n\nmessage \"x\" press\n"));
  EXPECT_EQ(module.status, 1);
  EXPECT_TRUE(Has(module, "bad2.zs, řádek 3")) << module.output;
}

TEST_F(ZandorSession, OneCommandFromTheCommandLine) {
  const std::string answers = Script("answers.zs", "form JevyDlg\n  close\nend\n");
  // Without run, the command after the options is executed once on the given map, and --script
  // supplies only the answers to the boxes that command opens.
  const TRun run = Zandor(
      "--registry registry --map Mapy/Brezina.map --script " + Quote(answers) + " exec Import...",
      Ws());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run, "modul: form name=\"JevyDlg\" caption=\"Import jevů (SHP)\" result=2"))
      << run.output;
  EXPECT_TRUE(Has(run, "PAZ.JevyImportCmd [6], zpráva 20 -> 1")) << run.output;
}

// Status 2 marks a command line that cannot be used: no arguments, an unknown command, an option
// without its value, or render without -o. A module that cannot be loaded gives 1 and names its
// path.
TEST(ZandorCommandLine, UsageAndModuleErrors) {
  const TRun none = Zandor("");
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(Has(none, "usage: zandor"));
  EXPECT_EQ(Zandor("frobnicate").status, 2);
  EXPECT_EQ(Zandor("--map").status, 2);
  EXPECT_EQ(Zandor("render x.map").status, 2);  // no -o
  const TRun missing = Zandor("--module /nonexistent/PAZ.gm menu");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing, "/nonexistent/PAZ.gm")) << missing.output;
}

TEST(ZandorCommandLine, RenderDrawsASavedMap) {
  test::TTestDir dir;
  // This test writes a workspace into its own directory, so it does not depend on the fixture's.
  ASSERT_EQ(Zandor("demo-data --dbase " + Quote(dir / "ws")).status, 0);
  const TRun run =
      Zandor("render " + Quote(dir / "ws/Mapy/Brezina.map") + " -o " + Quote(dir / "m.svg"));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string svg = test::ReadFile(dir / "m.svg");
  auto map = refhost::THostMap::Load(dir / "ws/Mapy/Brezina.map");
  size_t objects = 0;
  for (const auto& [n, layer] : map->layers()) objects += layer->objects().size();
  size_t drawn = 0;
  for (size_t p = svg.find("data-id="); p != std::string::npos; p = svg.find("data-id=", p + 1))
    ++drawn;
  size_t casings = 0;
  for (size_t p = svg.find("casing"); p != std::string::npos; p = svg.find("casing", p + 1))
    ++casings;
  // Each object carries one data-id, and each casing adds one more element with a data-id, so
  // data-ids minus casings must equal the objects in all layers. For example, 10 objects, 2 of
  // them with casings, give 12 data-ids and 2 casings.
  EXPECT_EQ(drawn - casings, objects);
  EXPECT_GT(casings, 0u);  // motorways on their casing
}

}  // namespace
}  // namespace paz::zandor
