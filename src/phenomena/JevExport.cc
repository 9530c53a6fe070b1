#include "phenomena/JevMain.h"

#include "data/BStream.h"
#include "base/Errors.h"

namespace paz {

namespace {

[[noreturn]] void NotYetAvailable() {
  throw EPazError("Funkce \"Export jevů\" zatím není k dispozici.");
}

}  // namespace

void TJevyDlg::ExportJev(bool, SelectedObjects*, const std::string&) { NotYetAvailable(); }
bool TJevyDlg::PrepareExport(const std::string&) { NotYetAvailable(); }
bool TJevyDlg::ExportObject(Obj*) { NotYetAvailable(); }
void TJevyDlg::FinishShapefiles() { NotYetAvailable(); }
void TJevyDlg::ExportAllJevs(SelectedObjects*) { NotYetAvailable(); }

}  // namespace paz
