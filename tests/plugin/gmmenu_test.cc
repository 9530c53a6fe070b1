// The gmmenu tool run on the built module, as `./run demo` runs it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <string>

namespace {

// status stays -1 when the pipe cannot be opened or the tool does not exit normally.
struct TRun {
  std::string out;
  int status = -1;
};

TRun RunTool(const std::string& command) {
  TRun run;
  // stderr is merged into the captured output, so error messages can be searched alongside regular
  // output.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) run.out.append(chunk.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// PAZ_BINARY_DIR is supplied at compile time and names the build directory.
const std::string kTool = std::string(PAZ_BINARY_DIR) + "/tools/gmmenu";

TEST(Gmmenu, PrintsTheModulesMenuAndToolbar) {
  // Errors the module shows go to a log of their own, not into this output.
  const TRun run = RunTool("PAZ_UI_LOG=/dev/null " + kTool + " " + PAZ_BINARY_DIR + "/PAZ.gm");
  ASSERT_EQ(run.status, 0) << run.out;
  const char* expected[] = {
      ": 9 commands",
      " 3  PAZ.JevyNewCmd         flags=1 tool=3  PAZ|Vložit...",
      "\nMenu:\n  PAZ\n    Nápověda...\n    Číselník...\n    ----------\n    Vložit...\n"
      "    Upravit...\n    Export...\n    Import...\n    ----------\n    Správce jevů...\n",
      "\nToolbar PAZ:\n  [NEW] Vložení jevu  (PAZ.JevyNewCmd)\n  [EDIT] Úprava jevu  (PAZ.JevyModifyCmd)\n"
      "  [EXPORT] Export jevů  (PAZ.JevyExportCmd)\n  [IMPORT] Import jevů  (PAZ.JevyImportCmd)\n",
  };
  // Each part is searched for as a substring anywhere in the output; their order is not checked.
  for (const char* part : expected) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST(Gmmenu, RefusesWhatIsNoModule) {
  const TRun missing = RunTool(kTool + " /nonexistent/PAZ.gm");
  // Exit status 1 for a file that cannot be loaded or lacks the exports, and 2 when no argument is
  // given.
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("cannot load"), std::string::npos) << missing.out;
  // A shared library without the exports.
  const TRun foreign = RunTool(kTool + " " + PAZ_BINARY_DIR + "/libpazcom.so");
  EXPECT_EQ(foreign.status, 1) << foreign.out;
  EXPECT_NE(foreign.out.find("export InitializePlugin is missing"), std::string::npos) << foreign.out;
  const TRun usage = RunTool(kTool);
  EXPECT_EQ(usage.status, 2) << usage.out;
}

}  // namespace
