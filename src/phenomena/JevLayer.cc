#include "phenomena/JevMain.h"

#include <initializer_list>

#include "data/Errors.h"

namespace paz {

uint32_t ThemeColor(std::string_view adresar) {
  struct TRule {
    std::initializer_list<std::string_view> texts;
    uint32_t color;
  };
  static const TRule kRules[] = {
      {{"Doprav"}, 0xFFFF0000},
      {{"Vod", "Zaplav"}, 0xFF0000FF},
      {{"Spoj"}, 0xFFFF00FF},
      {{"Prirod", "Rekrea"}, 0xFF00FF00},
      {{"Les", "Uzemi"}, 0xFF008000},
      {{"Urbani", "Pamatk", "Kultur"}, 0xFFFFFF00},
      {{"Energeti", "Techni"}, 0xFF808000},
      {{"Geologi", "Nerost"}, 0xFF800000},
      {{"Odpad", "Hygien"}, 0xFF808080},
  };
  for (const TRule& rule : kRules)
    for (std::string_view text : rule.texts)
      if (adresar.find(text) != std::string_view::npos) return rule.color;
  return 0xFF000000;
}

void TJevyDlg::GetJevLayer(std::string_view, ComPtr<ILayer>&) {
  throw EPazError("Funkce \"Vrstva jevu\" zatím není k dispozici.");
}

}  // namespace paz
