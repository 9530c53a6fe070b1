/*
 * Tests the theme library, its switchers and TVistaAltFix. TThemeLibrary keeps the registered
 * theme names and the current one; a TTBXSwitcher follows a library and calls OnThemeChange when a
 * theme is selected, until it is destroyed. SetThemeByName, ThemeSwitcher and ThemeLibrary share
 * one module-wide library and switcher. TVistaAltFix is active only from OS major version 6 with
 * visual styles; each Poll picks up shown forms, repaints controls after a keyboard cue change and
 * lets go of hidden or destroyed forms.
 */
#include <gtest/gtest.h>

#include "ui/Headless.h"
#include "ui/MThemes.h"
#include "ui/StdCtrls.h"

namespace paz {
namespace {

TEST(ThemesTest, RegisteredNamesInOrderWithDefaultCurrent) {
  TThemeLibrary library;
  EXPECT_EQ(library.Names(),
            (std::vector<std::string>{"Default", "OfficeXP", "Office11XP", "Office11Adaptive",
                                      "OfficeC", "OfficeK", "NexosX", "Nexos2", "NewOffice",
                                      "NewOfficeAdaptive", "SentimoX", "Xito", "Athen", "Tristan",
                                      "Tristan2", "Monai", "MonaiXP", "Zezio"}));
  EXPECT_EQ(library.Current(), "Default");
}

TEST(ThemesTest, SelectByNameIgnoringAsciiCase) {
  const struct {
    const char* name;
    const char* current;  // after the call, starting from "Monai"
    int notified;
  } cases[] = {
      {"OfficeXP", "OfficeXP", 1},
      {"officexp", "OfficeXP", 1},
      {"OFFICE11ADAPTIVE", "Office11Adaptive", 1},
      {"Monai", "Monai", 1},
      {"Classic", "Monai", 0},
      {"", "Monai", 0},
      {"OfficeXP ", "Monai", 0},
      {"Default", "Default", 1},
      {"ZEZIO", "Zezio", 1},
  };
  for (const auto& c : cases) {
    TThemeLibrary library;
    library.SelectTheme("Monai");
    TTBXSwitcher switcher(library);
    int notified = 0;
    switcher.OnThemeChange = [&](TTBXSwitcher& s) {
      EXPECT_EQ(&s, &switcher);
      ++notified;
    };
    // Only one notification is expected per case.
    switcher.SetTheme(c.name);
    EXPECT_EQ(switcher.Theme(), c.current) << c.name;
    EXPECT_EQ(notified, c.notified) << c.name;
  }
}

TEST(ThemesTest, SwitcherStopsListeningWhenDestroyed) {
  TThemeLibrary library;
  int notified = 0;
  {
    TTBXSwitcher switcher(library);
    switcher.OnThemeChange = [&](TTBXSwitcher&) { ++notified; };
    library.SelectTheme("Xito");
  }
  library.SelectTheme("Athen");  // the dead switcher must not be called
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(library.Current(), "Athen");
}

TEST(ThemesTest, ModuleSwitcherFollowsSetThemeByName) {
  // Works before any command ran: the switcher comes with the module.
  SetThemeByName("nexos2");
  EXPECT_EQ(ThemeSwitcher().Theme(), "Nexos2");
  EXPECT_EQ(ThemeLibrary().Current(), "Nexos2");
  SetThemeByName("Classic");
  EXPECT_EQ(ThemeSwitcher().Theme(), "Nexos2");
  // Puts the shared theme back for the other tests.
  SetThemeByName("Default");
}

class TCueForm : public TForm {
 public:
  TCueForm() : TForm(nullptr, "CueForm") {
    SetCaption("Klávesové zkratky");
    Btn.ModalResult = mrOk;
    Panel1.SetParent(this);
    Edit1.SetParent(&Panel1);
  }
  TButton Btn{this, "Btn"};
  TLabel Label1{this, "Label1"};
  TPanel Panel1{this, "Panel1"};
  TEdit Edit1{this, "Edit1"};
};

TEST(VistaAltFixTest, StartsOnlyWithVisualStylesOnANewerSystem) {
  const struct {
    TStyleInfo style;
    bool active;
  } cases[] = {{CurrentStyleInfo(), false},
               {{5, true}, false},
               {{6, false}, false},
               {{6, true}, true},
               {{10, true}, true}};
  for (const auto& c : cases) {
    TVistaAltFix fix(c.style);
    EXPECT_EQ(fix.Active(), c.active) << c.style.OsMajorVersion << " " << c.style.VisualStyles;
  }
}

TEST(VistaAltFixTest, KeyboardCueChangeRepaintsAtTheNextPoll) {
  THeadlessBackend backend;
  TUiBackendScope scope(backend);
  TVistaAltFix fix({6, true});
  TCueForm form;
  backend.OnForm("CueForm", [&](TForm& f) {
    fix.Poll();  // starts watching the dialog
    // Only the one shown form is watched.
    ASSERT_EQ(fix.Watched().size(), 1u);
    int before = form.Edit1.PaintCount();
    fix.Poll();
    EXPECT_EQ(form.Edit1.PaintCount(), before) << "no cue change, no repaint";
    // Sends the cue change that the next Poll reacts to.
    PlayAction(f, TUiAction("alt"));
    fix.Poll();
    EXPECT_EQ(form.PaintCount(), 1);
    EXPECT_EQ(form.Btn.PaintCount(), 1);
    EXPECT_EQ(form.Panel1.PaintCount(), 1);
    EXPECT_EQ(form.Edit1.PaintCount(), 1);   // inside the panel
    EXPECT_EQ(form.Label1.PaintCount(), 0);  // drawn by its parent
    fix.Poll();
    EXPECT_EQ(form.Edit1.PaintCount(), 1) << "the flag is cleared by the repaint";
    // From here on only buttons would repaint, as the next test shows.
    fix.RepaintAll = false;
    PressButton(f, "Btn");
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  // Hidden now: the next poll lets it go and gives back its window procedure.
  fix.Poll();
  EXPECT_TRUE(fix.Watched().empty());
  // Once the form is no longer watched, a cue message causes no repaint.
  form.Perform(WM_UPDATEUISTATE);
  fix.Poll();
  EXPECT_EQ(form.Edit1.PaintCount(), 1);
}

TEST(VistaAltFixTest, OnlyButtonsWithoutRepaintAllAndGoneFormsAreDropped) {
  THeadlessBackend backend;
  TUiBackendScope scope(backend);
  TVistaAltFix fix({6, true});
  fix.RepaintAll = false;
  auto form = std::make_unique<TCueForm>();
  form->ShowModeless();
  fix.Poll();
  // With RepaintAll off, only the button repaints.
  form->Perform(WM_UPDATEUISTATE);
  fix.Poll();
  EXPECT_EQ(form->Btn.PaintCount(), 1);
  EXPECT_EQ(form->Edit1.PaintCount(), 0);
  // Destroyed between two polls; the next Poll must still drop it.
  form.reset();  // destroyed between two polls
  fix.Poll();
  EXPECT_TRUE(fix.Watched().empty());
}

}  // namespace
}  // namespace paz
