#include "phenomena/JevMain.h"

#include <cmath>

#include "data/Errors.h"

namespace paz {

namespace {

[[noreturn]] void NotYetAvailable() {
  throw EPazError("Funkce \"Tabulky jevů\" zatím není k dispozici.");
}

}  // namespace

char GeometryLetter(std::string_view jev) {
  if (jev.empty()) return 'B';
  const char last = jev.back();
  if (last == 'L' || last == 'l') return 'L';
  if (last == 'P' || last == 'p') return 'A';
  return 'B';
}

int GeometryDigit(char typ) { return typ == 'L' ? 2 : typ == 'A' ? 3 : 1; }

double RoundTo4(double x) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::nearbyint(x * 10000.0) / 10000.0;
}

std::string LeadingDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return std::string(text.substr(0, n));
}

bool TJevyDlg::OpenJevTable(bool) { NotYetAvailable(); }
void TJevyDlg::CreateJevTableInMdb() { NotYetAvailable(); }
bool TJevyDlg::SaveGridRow(bool, int) { NotYetAvailable(); }
bool TJevyDlg::SetSystemFields(Obj*, bool, bool) { NotYetAvailable(); }

}  // namespace paz
