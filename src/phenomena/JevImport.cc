#include "phenomena/JevMain.h"

#include "base/Errors.h"

namespace paz {

namespace {

[[noreturn]] void NotYetAvailable() {
  throw EPazError("Funkce \"Import jevů\" zatím není k dispozici.");
}

}  // namespace

void TJevyDlg::ImportShapefile(bool, const std::string&) { NotYetAvailable(); }
bool TJevyDlg::AssignFields(db::TDataSet&, db::TDataSet&, std::vector<std::string>&) {
  NotYetAvailable();
}
int TJevyDlg::ImportAllShapefiles(const std::string&, const std::string&) { NotYetAvailable(); }
bool TJevyDlg::FindJevByFile(const std::string&, const std::string&) { NotYetAvailable(); }

}  // namespace paz
