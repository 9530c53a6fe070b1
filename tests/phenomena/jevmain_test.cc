#include "phenomena/JevMain.h"

#include <gtest/gtest.h>

#include "phenomena/JevFixture.h"

namespace paz {
namespace {

using test::TStorage;

class JevMainTest : public test::TJevTest {};

TEST_F(JevMainTest, NeverSavedMapIsRefused) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = NewDialog();
  EXPECT_FALSE(dlg->Init(NewMapView(), "Export jevů (SHP)", true));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nová mapa s jevy nepracuje."});
}

TEST_F(JevMainTest, CreationFindsTheCatalogueAndItsDirectories) {
  MakeWorkspace(TStorage::DBase);
  auto dlg = NewDialog();
  EXPECT_EQ(dlg->AliasDir, aliasDir_);
  EXPECT_EQ(dlg->DataDir, dataDir_);
  EXPECT_TRUE(dlg->DBaseStorage);
  EXPECT_FALSE(dlg->NoCatalogue);
  EXPECT_TRUE(dlg->LetterCode);
  ASSERT_TRUE(dlg->Init(view_, "Správce jevů", false));
  EXPECT_EQ(dlg->MapMdbName, "Obec.mdb");
  EXPECT_EQ(dlg->Caption(), "Správce jevů");
  EXPECT_FALSE(dlg->Panel1.Visible());
}

}  // namespace
}  // namespace paz
