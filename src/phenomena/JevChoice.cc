#include "phenomena/JevMain.h"

#include "data/Errors.h"

namespace paz {

namespace {

[[noreturn]] void NotYetAvailable() {
  throw EPazError("Funkce \"Výběr jevu\" zatím není k dispozici.");
}

}  // namespace

void TJevyDlg::DbfClick(TComponent&) { NotYetAvailable(); }
bool TJevyDlg::FindJevByLayer(int) { NotYetAvailable(); }
void TJevyDlg::WalkTemplates(const std::string&, const std::string&, std::string&, int&, int&,
                             std::string&) {
  NotYetAvailable();
}
void TJevyDlg::LoadTemplate(const std::string&) { NotYetAvailable(); }
bool TJevyDlg::LoadObjectRow() { NotYetAvailable(); }
void TJevyDlg::GPicklistDropdown(TComponent&, int, int) { NotYetAvailable(); }
void TJevyDlg::GSetEditText(TComponent&, int, int, const std::string&) { NotYetAvailable(); }
void TJevyDlg::GClick(TComponent&) { NotYetAvailable(); }
void TJevyDlg::DatumChange(TComponent&) { NotYetAvailable(); }
void TJevyDlg::DatumExit(TComponent&) { NotYetAvailable(); }
void TJevyDlg::AllItemShowClick(TComponent&) { NotYetAvailable(); }

}  // namespace paz
