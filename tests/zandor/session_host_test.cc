// The host in process, with the built module loaded: host dialogs are
// answered from the script's queue, and one the script does not answer stops
// the session naming it.
#include <gtest/gtest.h>

#include <sstream>

#include "base/Codepage.h"
#include "host/Creators.h"
#include "host/ComRegistry.h"
#include "TestDir.h"
#include "refhost/zandor/Session.h"

namespace paz::zandor {
namespace {

// What the module does when it asks the user for a file.
bool RunOpenFileDialog(const std::u16string& title, std::string* chosen) {
  auto dialog = CreateComObject<IHostFileDialog>(kClsidOpenFileDialog, "CoOpenFileDialog");
  HostCheck(dialog->SetTitle(title.c_str()), "IHostFileDialog.SetTitle");
  WordBool confirmed = 0;
  HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
  BstrHolder name;
  HostCheck(dialog->GetFileName(name.out()), "IHostFileDialog.GetFileName");
  *chosen = Utf16ToUtf8(name.view());
  return confirmed != 0;
}

TEST(ZandorHost, HostDialogsTakeTheScriptsAnswersInOrder) {
  test::TTestDir dir;
  std::ostringstream out;
  const TSessionScript script = ParseSessionScript(
      "hostdialog open-file /data/a.shp\n"
      "hostdialog open-file cancel\n"
      "echo first\n"
      "echo second\n"
      "echo third\n",
      "t.zs");
  TZandorHost host({std::string(PAZ_BINARY_DIR) + "/PAZ.gm", "", dir.path()}, &script, out);
  ASSERT_TRUE(host.Execute(script.host[0]));
  ASSERT_TRUE(host.Execute(script.host[1]));

  std::string chosen;
  EXPECT_TRUE(RunOpenFileDialog(u"Import jevů", &chosen));
  EXPECT_EQ(chosen, "/data/a.shp");
  EXPECT_TRUE(host.Execute(script.host[2]));
  EXPECT_FALSE(RunOpenFileDialog(u"Import jevů", &chosen));
  EXPECT_TRUE(host.Execute(script.host[3]));
  EXPECT_NE(out.str().find("hostitel: dialog open \"Import jevů\" potvrzen"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("hostitel: dialog open \"Import jevů\" zrušen"), std::string::npos);

  // The queue is empty now: the next dialog is cancelled by the host and the
  // session stops, naming it.
  EXPECT_FALSE(RunOpenFileDialog(u"Výběr souboru", &chosen));
  EXPECT_FALSE(host.Execute(script.host[4]));
  EXPECT_NE(
      out.str().find("t.zs, řádek 5: skript neurčuje odpověď na dialog hostitele \"Výběr souboru\" "
                     "(hostdialog open-file)"),
      std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace paz::zandor
