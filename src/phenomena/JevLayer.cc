/*
 * Gives the current phenomenon its map layer. GetJevLayer can first take the phenomenon's fields
 * from a catalogue descriptor. It then finds the legend definition numbered Vrstva, creating it
 * when absent and styling it with ThemeColor and, for letter-code lines, SetSpecialLineStyle.
 * Finally it looks up the map layer by the definition's number.
 */
#include "phenomena/JevMain.h"

#include <initializer_list>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"

namespace paz {

// Rules are tried in table order and the first case-sensitive substring match wins, so "VodDoprav"
// gets the first rule's 0xFFFF0000 and not 0xFF0000FF; a name matching nothing gets 0xFF000000.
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

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kSilver = 0xFFC0C0C0;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kHalfTransparent = 0x80FFFFFF;

// The line styles some codes carry over their theme colour: a double line
// (switch, width, second width, second colour) or a plain wider line.
void SetSpecialLineStyle(ILayerStyle& style, int number) {
  auto doubleLine = [&](uint32_t outline, uint32_t colour) {
    HostCheck(style.SetSwitch(ToWordBool(true)), "ILayerStyle.SetSwitch");
    HostCheck(style.SetWidth(3.0f), "ILayerStyle.SetWidth");
    HostCheck(style.SetWidth2(5.0f), "ILayerStyle.SetWidth2");
    HostCheck(style.SetColor2(outline), "ILayerStyle.SetColor2");
    HostCheck(style.SetColor(colour), "ILayerStyle.SetColor");
  };
  auto plainLine = [&](float width, uint32_t colour) {
    HostCheck(style.SetWidth(width), "ILayerStyle.SetWidth");
    HostCheck(style.SetColor(colour), "ILayerStyle.SetColor");
  };
  // Codes outside 88–92 keep the theme colour that GetJevLayer has just set; the cases here
  // overwrite it.
  switch (number) {
    case 88: doubleLine(kRed, kYellow); break;
    case 89: doubleLine(kSilver, kYellow); break;
    case 90: doubleLine(kBlack, kRed); break;
    case 91: plainLine(3.0f, kRed); break;
    case 92: plainLine(2.0f, kYellow); break;
    default: break;
  }
}

// The number in the three characters after a code's first ("A088" gives 88).
int CodeNumber(std::string_view kod) {
  // substr takes at most three characters, so "A5" gives 5; text shorter than two characters, or
  // text StrToIntDef cannot read, gives 0.
  return kod.size() < 2 ? 0 : StrToIntDef(kod.substr(1, 3), 0);
}

}  // namespace

void TJevyDlg::GetJevLayer(std::string_view Descriptor, ComPtr<ILayer>& Layer) {
  const bool given = !Descriptor.empty();
  if (given) {
    // The six NextToken calls share pos, so each reads the field after the one before.
    int pos = 1;
    Kod = NextToken(Descriptor, pos, ";");
    Jev = NextToken(Descriptor, pos, ";");
    Adresar = NextToken(Descriptor, pos, ";");
    Tema = NextToken(Descriptor, pos, ";");
    Popis = NextToken(Descriptor, pos, ";");
    Vrstva = StrToIntDef(NextToken(Descriptor, pos, ";"), 0);
    Typ = GeometryLetter(Jev);
    // A descriptor without a table name returns before any map access and leaves Layer as it was,
    // though the earlier fields are already overwritten.
    if (Jev.empty()) return;
  }
  // The range keeps the legend group Vrstva / 100 within 0..99.
  if (Vrstva < 0 || Vrstva > 9999)
    throw EPazError(Format("Jev %s (%s) má neplatné číslo vrstvy %d", Kod.c_str(), Jev.c_str(),
                           Vrstva));
  if (!View) throw EPazError("Vrstvu jevu nelze určit bez mapového pohledu");

  ComPtr<IMap> map;
  HostCheck(View->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EHostError("Mapový pohled nemá aktivní mapu");
  ComPtr<ILegend> legend;
  HostCheck(map->GetLegend(legend.out()), "IMap.GetLegend");
  ComPtr<ILayerDef> def;
  HostCheck(legend->Find(Vrstva, def.out()), "ILegend.Find");
  // Only a newly added definition gets its name, group and style; an existing one keeps what it
  // already has.
  if (!def) {
    HostCheck(legend->Add(Vrstva, def.out()), "ILegend.Add");
    // With a letter-code catalogue, Popis "Silnice" and Kod "A088" give "Silnice (A088)".
    const std::string name = NoCatalogue ? Jev : LetterCode ? Popis + " (" + Kod + ")" : Popis;
    HostCheck(def->SetName(BstrHolder::FromUtf8(name).get()), "ILayerDef.SetName");
    // Layers are grouped by hundreds: Vrstva 1234 names group 12.
    HostCheck(legend->SetGroupName(Vrstva / 100, BstrHolder::FromUtf8(Tema).get()),
              "ILegend.SetGroupName");
    // The style key is the geometry letter as a one-character, zero-terminated UTF-16 string.
    const char16_t kind[2] = {static_cast<char16_t>(Typ), 0};
    ComPtr<ILayerStyle> style;
    HostCheck(def->GetStyle(kind, style.out()), "ILayerDef.GetStyle");
    const uint32_t colour = ThemeColor(Adresar);
    HostCheck(style->SetColor(colour), "ILayerStyle.SetColor");
    if (Typ == 'A' || Typ == 'B') {
      uint32_t back = 0;
      // The second colour comes from the colour read back. For areas the alpha bit above 0x80 is
      // cleared, so 0xFF0000FF becomes 0x800000FF; points copy it unchanged.
      HostCheck(style->GetColor(&back), "ILayerStyle.GetColor");
      HostCheck(style->SetColor2(Typ == 'A' ? (back & kHalfTransparent) : back),
                "ILayerStyle.SetColor2");
    } else if (!NoCatalogue && LetterCode) {
      SetSpecialLineStyle(*style, CodeNumber(Kod));
    }
    // Passes true when called for the current phenomenon and false for a catalogue descriptor.
    HostCheck(legend->Changed(ToWordBool(!given)), "ILegend.Changed");
  }

  int32_t number = 0;
  // The layer is looked up by the definition's own number, not by Vrstva.
  HostCheck(def->GetNumber(&number), "ILayerDef.GetNumber");
  ComPtr<Layers> layers;
  HostCheck(map->GetLayers(layers.out()), "IMap.GetLayers");
  HostCheck(layers->Find(number, Layer.out()), "Layers.Find");
  // Only a call without a descriptor adds a missing layer; with a descriptor, Layer stays null
  // when the map lacks it.
  if (!Layer && !given) HostCheck(layers->Add(number, Layer.out()), "Layers.Add");
}

}  // namespace paz
