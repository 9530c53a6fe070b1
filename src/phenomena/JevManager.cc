/*
 * Gives the dialog's table deletion, copy, sync and copy-button members bodies that each throw
 * EPazError through NotYetAvailable, so any call to them fails.
 */
#include "phenomena/JevMain.h"

#include "base/Errors.h"

namespace paz {

namespace {

[[noreturn]] void NotYetAvailable() {
  throw EPazError("Funkce \"Správce jevů\" zatím není k dispozici.");
}

}  // namespace

void TJevyDlg::DeleteJevTables(const std::string&) { NotYetAvailable(); }
void TJevyDlg::CopyJevTable(const std::string&, const std::string&) { NotYetAvailable(); }
void TJevyDlg::SyncJevTable(const std::string&) { NotYetAvailable(); }
void TJevyDlg::BtnCopyClick(TComponent&) { NotYetAvailable(); }

}  // namespace paz
