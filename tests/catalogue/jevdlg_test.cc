/*
 * Tests the dialog TJevDialog, which fills the tree TL from a catalogue dataset and lets the user
 * pick one leaf. Each test calls Open to point ds_ at a new catalogue file, then Fill, and then
 * optionally Show. Show registers the user's scripted actions with the inherited backend_ before
 * ShowModal runs. The checks cover the tree's shape through Dump, what a click or double-click
 * picks, preselection, type-ahead, code-entry mode and the state a failing Fill leaves.
 */
#include "catalogue/JevDlg.h"

#include <gtest/gtest.h>

#include "catalogue/CatalogueFixture.h"
#include "catalogue/JevCis.h"
#include "base/Errors.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

using test::TJevRow;

// Letter-code catalogue. The row without a theme would come first (and make
// the catalogue look numeric) if the picker offered it.
const std::vector<TJevRow> kLetterRows = {
    {"A001", "Doprava", "Silnice", "Silnice I. třídy", "SilniceL", "A_Doprava", 10},
    {"A001", "Doprava", "Silnice", "Silnice II. třídy", "Silnice2L", "A_Doprava", 11},
    {"A002", "Doprava", "Železnice", "Trať", "TratL", "A_Doprava", 12},
    {"0001", std::nullopt, "Bez tématu", "Skrytý", "SkrytyB", "X", 13},
    {"B002", "Voda", "Vodní toky", "Plochy (ostatní)", "PlochyP", "B_Voda", 20},
    {"B002", "Voda", "Vodní toky", "Toky", "TokyL", "B_Voda", 21},
};

// Other-style catalogue: groups by sub-theme, codes of 4 and 5 digits; one
// sub-theme comes in two runs.
const std::vector<TJevRow> kOtherRows = {
    {"12345", "Voda", "Plochy", "Vodní plochy", "VodaP", "12_Voda", 1},
    {"1234", "Voda", "Plochy", "Vodní plochy", "Voda2P", "12_Voda", 2},
    {"1240", "Voda", "Toky", "Potoky", "PotokyL", "12_Voda", 3},
    {"1250", "Voda", "Plochy", "Nádrže", "NadrzeP", "12_Voda", 4},
    {"C001", "Zeleň", "Lesy", "Lesy", "LesyP", "C_Zelen", 5},
};

// The tree as indented lines, "+" marking expanded nodes and "*" the
// selected one.
std::string Dump(const TTreeView& tree) {
  // Walks nodes from GetFirstNode through GetNext and indents two spaces per Level, so a theme at
  // level 0 starts at column 0 and a leaf at level 2 gets four spaces; every expected tree string
  // in these tests follows that layout.
  std::string out;
  for (TTreeNode* n = tree.GetFirstNode(); n; n = n->GetNext()) {
    out += std::string(static_cast<size_t>(n->Level()) * 2, ' ') + n->Text;
    if (n->Expanded()) out += " +";
    if (n->Selected()) out += " *";
    out += "\n";
  }
  return out;
}

class JevDialogTest : public test::TCatalogueTest {
 protected:
  void Open(const std::vector<TJevRow>& rows) {
    // The counter n_ gives each call a new file name (c0.mdb, c1.mdb, ...), so a test that opens
    // several catalogues in a loop never reuses a file from an earlier case.
    ds_.SetConnectionString(test::CreateCatalogue(dir_ / ("c" + std::to_string(n_++) + ".mdb"), rows));
  }
  // Shows the dialog, the user does `actions`, and the modal result comes back.
  int Show(std::vector<TUiAction> actions) {
    // The actions must be registered before ShowModal because the backend plays them on the form
    // named JevDialog once it is shown; ShowModal then returns whatever modal result those actions
    // lead to.
    backend_.OnForm("JevDialog", std::move(actions));
    return dlg_.ShowModal();
  }

  db::TDataSet ds_;
  TJevDialog dlg_;
  int n_ = 0;
};

// In a letter-code catalogue each theme holds one group per code, and each leaf shows the name
// with the table in parentheses; the themeless row 0001 is left out, so FirstThemeNode is Doprava.
TEST_F(JevDialogTest, LetterCodeTreeGroupsByCode) {
  Open(kLetterRows);
  dlg_.Fill(ds_, "", "");
  EXPECT_TRUE(dlg_.LetterCode());
  EXPECT_EQ(Dump(dlg_.TL),
            "Doprava\n"
            "  A001 Silnice\n"
            "    Silnice II. třídy (Silnice2L)\n"
            "    Silnice I. třídy (SilniceL)\n"
            "  A002 Železnice\n"
            "    Trať (TratL)\n"
            "Voda\n"
            "  B002 Vodní toky\n"
            "    Plochy (ostatní) (PlochyP)\n"
            "    Toky (TokyL)\n");
  EXPECT_EQ(dlg_.FirstThemeNode()->Text, "Doprava");
}

// Here groups follow runs of sub-theme in row order, so Plochy appears twice under Voda because
// Toky interrupts it; leaves carry their code in front, and 1234 comes before 12345.
TEST_F(JevDialogTest, OtherTreeGroupsByConsecutiveSubTheme) {
  Open(kOtherRows);
  dlg_.Fill(ds_, "", "");
  EXPECT_FALSE(dlg_.LetterCode());
  EXPECT_EQ(Dump(dlg_.TL),
            "Voda\n"
            "  Plochy\n"
            "    1234 Vodní plochy (Voda2P)\n"
            "    12345 Vodní plochy (VodaP)\n"
            "  Toky\n"
            "    1240 Potoky (PotokyL)\n"
            "  Plochy\n"
            "    1250 Nádrže (NadrzeP)\n"
            "Zeleň\n"
            "  Lesy\n"
            "    C001 Lesy (LesyP)\n");
}

// LetterCode is decided by the first row the tree would show: rows without a theme do not count,
// and codes are sorted within a theme. The cases show that leading A and B count, while C alone,
// digits, lower case, an empty code or no rows do not.
TEST_F(JevDialogTest, LetterCodeDecidedByFirstRow) {
  struct Case {
    const char* name;
    std::vector<TJevRow> rows;
    bool letter;
  };
  const Case cases[] = {
      {"A first, numeric later",
       {{"A010", "Doprava", "S", "P", "J1", "D", 1}, {"0101", "Voda", "S", "P", "J2", "D", 2}},
       true},
      {"B", {{"B001", "Doprava", "S", "P", "J1", "D", 1}}, true},
      {"C", {{"C001", "Doprava", "S", "P", "J1", "D", 1}, {"A001", "Doprava", "S", "P", "J2", "D", 2}},
       true},  // sorted by code within the theme: A001 comes first
      {"C only", {{"C001", "Doprava", "S", "P", "J1", "D", 1}}, false},
      {"digits", {{"0101", "Doprava", "S", "P", "J1", "D", 1}}, false},
      {"lower case", {{"a001", "Doprava", "S", "P", "J1", "D", 1}}, false},
      {"empty code", {{"", "Doprava", "S", "P", "J1", "D", 1}}, false},
      {"no rows", {}, false},
      {"only rows without theme", {{"A001", std::nullopt, "S", "P", "J1", "D", 1}}, false},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the trace names the case that failed.
    SCOPED_TRACE(c.name);
    Open(c.rows);
    dlg_.Fill(ds_, "", "");
    EXPECT_EQ(dlg_.LetterCode(), c.letter);
  }
}

// Clicking a leaf enables Btn, and pressing it closes with mrOk. The expected values show
// PickedKod taken from the group in the letter-code tree and from the leaf's leading code in the
// other tree; PickedJev is the text in the leaf's last parentheses.
TEST_F(JevDialogTest, ClickingLeavesPicksCodeThemeAndTable) {
  struct Case {
    const std::vector<TJevRow>* rows;
    std::vector<std::string> path;
    const char* kod;
    const char* tema;
    const char* jev;
  };
  const Case cases[] = {
      {&kLetterRows, {"Doprava", "A001 Silnice", "Silnice I. třídy (SilniceL)"}, "A001", "Doprava",
       "SilniceL"},
      {&kLetterRows, {"Voda", "B002 Vodní toky", "Plochy (ostatní) (PlochyP)"}, "B002", "Voda",
       "PlochyP"},
      {&kOtherRows, {"Voda", "Plochy", "12345 Vodní plochy (VodaP)"}, "12345", "Voda", "VodaP"},
      {&kOtherRows, {"Voda", "Plochy", "1234 Vodní plochy (Voda2P)"}, "1234", "Voda", "Voda2P"},
      {&kOtherRows, {"Zeleň", "Lesy", "C001 Lesy (LesyP)"}, "C001", "Zeleň", "LesyP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    Open(*c.rows);
    dlg_.Fill(ds_, "", "");
    // The path lists the node texts from the theme down to the clicked node.
    EXPECT_EQ(Show({{"click", "TL", c.path},
                    {"expect", "Btn", {"enabled", "on"}},
                    {"press", "Btn"}}),
              mrOk);
    EXPECT_EQ(dlg_.PickedKod(), c.kod);
    EXPECT_EQ(dlg_.PickedTema(), c.tema);
    EXPECT_EQ(dlg_.PickedJev(), c.jev);
  }
}

// Clicking a group, or double-clicking a theme or a group, leaves Btn disabled and does not close
// the dialog; only Esc ends it here, with mrCancel.
TEST_F(JevDialogTest, GroupsAndThemesCannotBeChosen) {
  Open(kLetterRows);
  dlg_.Fill(ds_, "", "");
  EXPECT_EQ(Show({{"click", "TL", {"Doprava", "A001 Silnice", "Silnice I. třídy (SilniceL)"}},
                  {"click", "TL", {"Doprava", "A001 Silnice"}},
                  {"expect", "Btn", {"enabled", "off"}},
                  {"dblclick", "TL", {"Doprava"}},
                  {"dblclick", "TL", {"Doprava", "A002 Železnice"}},
                  {"expect", "Btn", {"enabled", "off"}},
                  {"esc"}}),
            mrCancel);
  // The last leaf clicked keeps its values.
  EXPECT_EQ(dlg_.PickedJev(), "SilniceL");

  // A double-click on a leaf closes the dialog with mrOk on its own and picks that leaf, without
  // Btn being pressed.
  EXPECT_EQ(Show({{"dblclick", "TL", {"Doprava", "A002 Železnice", "Trať (TratL)"}}}), mrOk);
  EXPECT_EQ(dlg_.PickedKod(), "A002");
  EXPECT_EQ(dlg_.PickedJev(), "TratL");
}

// Fill with a code and a table selects the matching leaf and expands its theme and group. Once
// shown, the dump has no * and Btn is off, so showing clears the selection but keeps the branch
// open.
TEST_F(JevDialogTest, PreselectedBranchOpenButNothingSelectedOnShow) {
  Open(kLetterRows);
  dlg_.Fill(ds_, "A001", "Silnice2L");
  TTreeNode* leaf = dlg_.TL.FindNode("Silnice II. třídy (Silnice2L)");
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(dlg_.TL.Selected(), leaf);
  bool played = false;
  // This overload takes a callback instead of an action list, so the tree can be inspected while
  // the form is up; played proves the callback ran.
  backend_.OnForm("JevDialog", [&](TForm& f) {
    played = true;
    EXPECT_EQ(Dump(dlg_.TL),
              "Doprava +\n"
              "  A001 Silnice +\n"
              "    Silnice II. třídy (Silnice2L)\n"
              "    Silnice I. třídy (SilniceL)\n"
              "  A002 Železnice\n"
              "    Trať (TratL)\n"
              "Voda\n"
              "  B002 Vodní toky\n"
              "    Plochy (ostatní) (PlochyP)\n"
              "    Toky (TokyL)\n");
    EXPECT_FALSE(dlg_.Btn.Enabled());
    PressEsc(f);
  });
  EXPECT_EQ(dlg_.ShowModal(), mrCancel);
  EXPECT_TRUE(played);

  // A code without that table name selects nothing.
  dlg_.Fill(ds_, "A001", "TratL");
  EXPECT_EQ(dlg_.TL.Selected(), nullptr);
}

// Typed keys fill an upper-cased buffer that selects and expands the group whose code it matches:
// "a00" matches nothing yet, and the added "2" reaches A002.
TEST_F(JevDialogTest, TypeAheadInLetterCodeCatalogue) {
  Open(kLetterRows);
  dlg_.Fill(ds_, "", "");
  Show({{"keys", "TL", {"a00"}},
        {"expect", "TL", {"selected", ""}},
        {"keys", "TL", {"2"}},
        {"expect", "TL", {"selected", "A002 Železnice"}},
        {"keys", "TL", {"a0 b002"}},
        {"expect", "TL", {"selected", "B002 Vodní toky"}},
        {"keys", "TL", {"zzzz"}},  // no match: the selection stays
        {"expect", "TL", {"selected", "B002 Vodní toky"}},
        {"expect", "Btn", {"enabled", "off"}},
        {"esc"}});
  // Groups reached by typing stay expanded after the dialog closes, the buffer is empty again, and
  // nothing was picked because Btn was never pressed.
  EXPECT_TRUE(dlg_.TL.FindNode("A002 Železnice")->Expanded());
  EXPECT_TRUE(dlg_.TL.FindNode("B002 Vodní toky")->Expanded());
  EXPECT_EQ(dlg_.TypeAhead(), "");
  EXPECT_EQ(dlg_.PickedKod(), "");  // a selection by keys picks nothing

  // The buffer keeps what was typed up to the fourth character.
  dlg_.TL.Show();
  char32_t key = U'b';
  dlg_.TLKeyPress(dlg_.TL, key);
  EXPECT_EQ(dlg_.TypeAhead(), "B");
  EXPECT_EQ(key, U'b');  // not consumed
}

// In the other-style catalogue keys neither move the selection nor fill the buffer.
TEST_F(JevDialogTest, TypeAheadIgnoredInOtherCatalogue) {
  Open(kOtherRows);
  dlg_.Fill(ds_, "", "");
  Show({{"keys", "TL", {"1234"}}, {"expect", "TL", {"selected", ""}}, {"esc"}});
  EXPECT_EQ(dlg_.TypeAhead(), "");
}

// EnterCodeMode hides TL, shrinks the dialog by the tree's height and shows Label1. The cases
// accept four characters, a letter or digit (Č included) followed by three digits, not all zero.
TEST_F(JevDialogTest, CodeEntryMode) {
  const int height = dlg_.Height();
  dlg_.EnterCodeMode();
  EXPECT_EQ(dlg_.Height(), height - dlg_.TL.Height());
  struct Case {
    const char* code;
    bool ok;
  };
  const Case cases[] = {{"A001", true},  {"1001", true},  {"Č999", true}, {"A000", false},
                        {"A01", false},  {"A-01", false}, {"Axyz", false}, {"A0011", false},
                        {"", false}};
  // All cases go into one action list played in a single Show, so each value set in Edit1 is
  // checked against Btn before the next; B123 is the value that is finally accepted.
  std::vector<TUiAction> actions = {{"expect", "TL", {"visible", "off"}},
                                    {"expect", "Label1", {"visible", "on"}}};
  for (const Case& c : cases) {
    actions.push_back({"set", "Edit1", {c.code}});
    actions.push_back({"expect", "Btn", {"enabled", c.ok ? "on" : "off"}});
  }
  actions.push_back({"set", "Edit1", {"B123"}});
  actions.push_back({"press", "Btn"});
  EXPECT_EQ(Show(actions), mrOk);
  EXPECT_EQ(dlg_.Edit1.Text(), "B123");
}

// Fill on a dataset with no catalogue throws EDatabaseError. It leaves the tree empty and out of
// its update state, so the earlier contents are gone and the dialog still shows, with Btn off.
TEST_F(JevDialogTest, FillWithoutCatalogueRaisesAndLeavesTreeEmpty) {
  Open(kLetterRows);
  dlg_.Fill(ds_, "", "");
  ASSERT_GT(dlg_.TL.NodeCount(), 0);
  db::TDataSet none;
  EXPECT_THROW(dlg_.Fill(none, "", ""), EDatabaseError);
  EXPECT_EQ(dlg_.TL.NodeCount(), 0);
  EXPECT_FALSE(dlg_.TL.Updating());
  EXPECT_EQ(Show({{"expect", "Btn", {"enabled", "off"}}, {"esc"}}), mrCancel);
}

// JevOfLeafText returns what stands inside the last pair of parentheses, so earlier parentheses in
// the name are skipped, non-ASCII letters pass through, and empty parentheses give an empty
// string.
TEST(JevOfLeafText, TextInsideTheLastParentheses) {
  EXPECT_EQ(JevOfLeafText("Plochy (ostatní) (PlochyP)"), "PlochyP");
  EXPECT_EQ(JevOfLeafText("12345 Vodní plochy (VodaP)"), "VodaP");
  EXPECT_EQ(JevOfLeafText("Říční (úsek) (Řeky)"), "Řeky");
  EXPECT_EQ(JevOfLeafText("Bez ()"), "");
}

}  // namespace
}  // namespace paz
