/*
 * Builds a complete, reproducible demo workspace under one directory. It writes the directory tree
 * and a marker file, registry aliases redirected into the workspace, a help page and a host
 * settings file. It then writes a catalogue database listing every phenomenon and its attribute
 * value lists, and a map with one legend entry and layer per phenomenon. Each layer gets randomly
 * shaped objects, with one attribute row per object in either dBase files or an Access database,
 * depending on the layout option. A single seeded generator, consumed in catalogue order, drives
 * all geometry and values, so the same seed and code give the same workspace.
 */
#include "refhost/zandor/DemoData.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "data/Aliases.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "platform/Registry.h"
#include "refhost/Map.h"

namespace paz::zandor {

namespace {

namespace fs = std::filesystem;
using db::TDbfField;
using db::TDbfType;
using db::TValue;
using refhost::THostMap;
using refhost::THostObject;
using refhost::TVertex;

// Used both for the map file name and, in the Access layout, for the map's attribute database
// name.
constexpr const char* kMapName = "Brezina";
// Marks a directory as a demo workspace that a later run may replace.
constexpr const char* kMarker = ".zandor-demo";
// Written to the registry as Company and into every object's META_ID column.
constexpr const char* kCompany = "Urbanistické středisko Březina";
// Kind 1: X grows to the left, Y downwards, as the national grid is drawn.
constexpr int32_t kCoordSystem = 1;
// The village and its surroundings, in metres of the map's grid.
constexpr double kX1 = 596000, kX2 = 606000, kY1 = 1157000, kY2 = 1165000;

// Deterministic on every platform: only the raw generator output is used,
// never the standard distributions, whose results the library may choose.
class TRandom {
 public:
  // The seed fully determines every random draw below; the same seed reproduces the same
  // workspace.
  explicit TRandom(uint32_t seed) : g_(seed) {}
  // Divides the raw 32-bit output by 2^32, giving [0, 1): an output of 2147483648 gives 0.5, and
  // the largest output, 4294967295, stays just below 1.
  double Uniform() { return g_() / 4294967296.0; }
  // Half-open range [lo, hi), since Uniform never reaches 1.
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Inclusive at both ends: for Int(1, 12), the modulo yields 0..11, and adding lo gives 1..12; lo
  // must not exceed hi.
  int Int(int lo, int hi) {
    return lo + static_cast<int>(g_() % static_cast<uint32_t>(hi - lo + 1));
  }
  // Picks an index by modulo of the raw output; items must not be empty, or the modulo divides by
  // zero.
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[g_() % items.size()];
  }

 private:
  // The 32-bit Mersenne twister, whose output sequence for a given seed is fixed by the standard.
  std::mt19937 g_;
};

// Selects how Generate fills an attribute column.
enum class TGen { List, Name, Note, Int, Real, Date, RoadNumber, Code };

// One attribute column: its dBase type, length and decimals, its caption in the catalogue, its
// generator, and for List both the codes drawn for rows and the value rows written to the
// catalogue.
struct TAttr {
  const char* name;
  TDbfType type;
  int length;
  int decimals;
  const char* caption;
  TGen gen;
  // Bounds for Int, Real, Code and, for Date, the range of years; other generators ignore them.
  double lo = 0, hi = 0;
  std::vector<std::pair<std::string, std::string>> values = {};  // Zkratka, Hodnota
};

// clang-format off
const std::vector<TAttr>& Attributes() {
  // Built once on first use; every name used in Catalogue and CommonAttributes must appear here,
  // or Attribute throws.
  static const std::vector<TAttr> attrs = {
      {"NAZEV", TDbfType::Char, 60, 0, "Název", TGen::Name},
      {"ZDROJ", TDbfType::Char, 3, 0, "Zdroj údajů", TGen::List, 0, 0,
       {{"UAP", "územně analytické podklady"}, {"KN", "katastr nemovitostí"},
        {"TER", "terénní šetření"}, {"PD", "projektová dokumentace"}}},
      {"DAT_AKT", TDbfType::Date, 8, 0, "Datum aktualizace", TGen::Date, 2015, 2025},
      {"POZNAMKA", TDbfType::Char, 100, 0, "Poznámka", TGen::Note},
      {"TRIDA", TDbfType::Char, 3, 0, "Třída pozemní komunikace", TGen::List, 0, 0,
       {{"I", "silnice I. třídy"}, {"II", "silnice II. třídy"}, {"III", "silnice III. třídy"},
        {"MK", "místní komunikace"}}},
      {"CISLO", TDbfType::Char, 8, 0, "Číslo silnice", TGen::RoadNumber},
      {"SIRKA", TDbfType::Numeric, 5, 1, "Šířka vozovky [m]", TGen::Real, 4.5, 14},
      {"POVRCH", TDbfType::Char, 2, 0, "Povrch", TGen::List, 0, 0,
       {{"AS", "asfaltobeton"}, {"BE", "cementobeton"}, {"DL", "dlažba"}, {"NZ", "nezpevněný"}}},
      {"ELEKTRIF", TDbfType::Char, 1, 0, "Elektrizace", TGen::List, 0, 0, {{"A", "ano"}, {"N", "ne"}}},
      {"KOLEJE", TDbfType::Numeric, 2, 0, "Počet kolejí", TGen::Int, 1, 2},
      {"KATEG", TDbfType::Char, 2, 0, "Kategorie", TGen::List, 0, 0,
       {{"NA", "nadregionální"}, {"RE", "regionální"}, {"LO", "lokální"}}},
      {"PRUTOK", TDbfType::Numeric, 9, 2, "Průtok Q100 [m3/s]", TGen::Real, 2, 380},
      {"IDVT", TDbfType::Char, 10, 0, "Identifikátor vodního toku", TGen::Code, 10100000, 10199999},
      {"SPRAVCE", TDbfType::Char, 40, 0, "Správce", TGen::List, 0, 0,
       {{"OB", "obec Březina"}, {"KR", "kraj"}, {"ST", "stát"}, {"SO", "soukromý vlastník"}}},
      {"VYMERA", TDbfType::Numeric, 10, 2, "Výměra [ha]", TGen::Real, 0.2, 180},
      {"KAT_ZCHU", TDbfType::Char, 3, 0, "Kategorie ZCHÚ", TGen::List, 0, 0,
       {{"NPR", "národní přírodní rezervace"}, {"PR", "přírodní rezervace"},
        {"NPP", "národní přírodní památka"}, {"PP", "přírodní památka"}}},
      {"DRUH_USES", TDbfType::Char, 3, 0, "Druh prvku ÚSES", TGen::List, 0, 0,
       {{"NBC", "nadregionální biocentrum"}, {"RBC", "regionální biocentrum"},
        {"LBC", "lokální biocentrum"}, {"RBK", "regionální biokoridor"}, {"LBK", "lokální biokoridor"}}},
      {"TLAK", TDbfType::Char, 2, 0, "Tlaková úroveň", TGen::List, 0, 0,
       {{"VT", "vysokotlaký"}, {"ST", "středotlaký"}, {"NT", "nízkotlaký"}}},
      {"DN", TDbfType::Numeric, 5, 0, "Jmenovitá světlost DN", TGen::Int, 80, 600},
      {"MATERIAL", TDbfType::Char, 2, 0, "Materiál", TGen::List, 0, 0,
       {{"PE", "polyetylén"}, {"LT", "litina"}, {"OC", "ocel"}, {"KA", "kamenina"}, {"BE", "beton"}}},
      {"NAPETI", TDbfType::Numeric, 5, 0, "Napětí [kV]", TGen::Int, 22, 22},
      {"OBJEM", TDbfType::Numeric, 8, 0, "Objem [m3]", TGen::Int, 50, 2500},
      {"KAPACITA", TDbfType::Numeric, 8, 0, "Kapacita", TGen::Int, 30, 4000},
      {"ROK_VYST", TDbfType::Numeric, 4, 0, "Rok výstavby", TGen::Int, 1925, 2024},
      {"CIS_REJ", TDbfType::Char, 14, 0, "Rejstříkové číslo ÚSKP", TGen::Code, 10000, 99999},
      {"PASMO_M", TDbfType::Numeric, 6, 1, "Šířka pásma [m]", TGen::Real, 4, 150},
  };
  return attrs;
}
// clang-format on

const TAttr& Attribute(const std::string& name) {
  // Linear search by exact, case-sensitive name; an unknown name throws rather than returning a
  // default.
  for (const TAttr& a : Attributes()) {
    if (name == a.name) return a;
  }
  throw EPazError("Neznámý atribut " + name);
}

// One catalogue entry: several phenomena share a kod, adresar is the theme subdirectory and the
// key to the layer colour, and vrstva is the layer number whose hundreds pick the legend group.
struct TPhenomenon {
  const char* kod;
  const char* tema;
  const char* adresar;
  const char* podtema;
  const char* jev;
  const char* popis;
  int vrstva;
  const char* idVyhl;
  std::vector<std::string> attrs;  // besides NAZEV, ZDROJ, DAT_AKT, POZNAMKA
};

constexpr const char* kDoprava = "Doprava";
constexpr const char* kVoda = "Vodní hospodářství";
constexpr const char* kPriroda = "Ochrana přírody a krajiny";
constexpr const char* kTechnika = "Technická infrastruktura";
constexpr const char* kUzemi = "Území a sídla";
constexpr const char* kDirDoprava = "A_Doprava";
constexpr const char* kDirVoda = "B_Vodni_hospodarstvi";
constexpr const char* kDirPriroda = "C_Priroda_a_krajina";
constexpr const char* kDirTechnika = "D_Technicka_infrastruktura";
constexpr const char* kDirUzemi = "E_Uzemi_a_sidla";

// One phenomenon a line, as the catalogue lists them.
// clang-format off
const std::vector<TPhenomenon>& Catalogue() {
  // Order matters: an entry's index gives its JEV_ID, and generation walks this list in order, so
  // reordering or inserting entries changes every random value after that point.
  static const std::vector<TPhenomenon> items = {
      {"A001", kDoprava, kDirDoprava, "Silniční doprava", "SilniceL", "Silnice I. až III. třídy", 101, "80", {"TRIDA", "CISLO", "SIRKA", "POVRCH", "SPRAVCE"}},
      {"A001", kDoprava, kDirDoprava, "Silniční doprava", "MostB", "Most na pozemní komunikaci", 102, "80", {"CISLO", "ROK_VYST", "SPRAVCE"}},
      {"A001", kDoprava, kDirDoprava, "Silniční doprava", "KrizovatkaB", "Mimoúrovňová křižovatka", 103, "80", {"CISLO"}},
      {"A002", kDoprava, kDirDoprava, "Železniční doprava", "ZeleznicniTratL", "Železniční trať", 111, "88", {"ELEKTRIF", "KOLEJE", "KATEG"}},
      {"A002", kDoprava, kDirDoprava, "Železniční doprava", "ZastavkaB", "Železniční stanice a zastávka", 112, "88", {"KATEG"}},
      {"A002", kDoprava, kDirDoprava, "Železniční doprava", "VleckaL", "Železniční vlečka", 113, "88", {"SPRAVCE"}},
      {"A003", kDoprava, kDirDoprava, "Cyklistická doprava", "CyklostezkaL", "Cyklostezka", 121, "92a", {"POVRCH", "SIRKA"}},
      {"A003", kDoprava, kDirDoprava, "Cyklistická doprava", "CyklotrasaL", "Značená cyklotrasa", 122, "92a", {"KATEG", "CISLO"}},
      {"A004", kDoprava, kDirDoprava, "Letecká doprava", "LetisteP", "Plocha letiště", 131, "94", {"VYMERA", "SPRAVCE"}},
      {"A004", kDoprava, kDirDoprava, "Letecká doprava", "OchrPasmoLetP", "Ochranné pásmo letiště", 132, "94", {"VYMERA"}},
      {"A090", kDoprava, kDirDoprava, "Dálnice a rychlostní silnice", "DalniceL", "Dálnice", 105, "79", {"CISLO", "SIRKA", "SPRAVCE"}},
      {"A010", kVoda, kDirVoda, "Vodní toky a plochy", "VodniTokL", "Vodní tok", 201, "46", {"IDVT", "PRUTOK", "SPRAVCE"}},
      {"A010", kVoda, kDirVoda, "Vodní toky a plochy", "VodniPlochaP", "Vodní plocha", 202, "46", {"VYMERA", "SPRAVCE"}},
      {"A010", kVoda, kDirVoda, "Vodní toky a plochy", "JezB", "Jez", 203, "46", {"IDVT", "ROK_VYST"}},
      {"A011", kVoda, kDirVoda, "Záplavová území", "ZaplavUzemiP", "Záplavové území Q100", 211, "49", {"VYMERA", "PRUTOK"}},
      {"A011", kVoda, kDirVoda, "Záplavová území", "AktivniZonaP", "Aktivní zóna záplavového území", 212, "49", {"VYMERA"}},
      {"A012", kVoda, kDirVoda, "Vodní zdroje", "VodniZdrojB", "Vodní zdroj", 221, "42", {"KAPACITA", "SPRAVCE"}},
      {"A012", kVoda, kDirVoda, "Vodní zdroje", "PasmoZdrojeP", "Ochranné pásmo vodního zdroje", 222, "42", {"VYMERA"}},
      {"A020", kPriroda, kDirPriroda, "Zvláště chráněná území", "MaloplosneP", "Maloplošné zvláště chráněné území", 301, "19", {"KAT_ZCHU", "VYMERA"}},
      {"A020", kPriroda, kDirPriroda, "Zvláště chráněná území", "PamatnyStromB", "Památný strom", 302, "19", {"ROK_VYST"}},
      {"A021", kPriroda, kDirPriroda, "Územní systém ekologické stability", "BiocentrumP", "Biocentrum", 311, "21", {"DRUH_USES", "VYMERA"}},
      {"A021", kPriroda, kDirPriroda, "Územní systém ekologické stability", "BiokoridorL", "Biokoridor", 312, "21", {"DRUH_USES", "PASMO_M"}},
      {"A022", kPriroda, kDirPriroda, "Natura 2000", "PtaciOblastP", "Ptačí oblast", 321, "24", {"VYMERA"}},
      {"A022", kPriroda, kDirPriroda, "Natura 2000", "EvlP", "Evropsky významná lokalita", 322, "25", {"VYMERA"}},
      {"A030", kTechnika, kDirTechnika, "Zásobování vodou", "VodovodL", "Vodovodní řad", 401, "63", {"DN", "MATERIAL", "SPRAVCE"}},
      {"A030", kTechnika, kDirTechnika, "Zásobování vodou", "VodojemB", "Vodojem", 402, "63", {"OBJEM", "ROK_VYST"}},
      {"A031", kTechnika, kDirTechnika, "Odkanalizování", "KanalizaceL", "Kanalizační stoka", 411, "65", {"DN", "MATERIAL"}},
      {"A031", kTechnika, kDirTechnika, "Odkanalizování", "CovB", "Čistírna odpadních vod", 412, "65", {"KAPACITA", "ROK_VYST"}},
      {"A032", kTechnika, kDirTechnika, "Zásobování plynem", "PlynovodL", "Plynovod", 421, "70", {"TLAK", "DN", "MATERIAL"}},
      {"A032", kTechnika, kDirTechnika, "Zásobování plynem", "RegStaniceB", "Regulační stanice plynu", 422, "70", {"TLAK"}},
      {"A033", kTechnika, kDirTechnika, "Zásobování elektřinou", "VedeniVnL", "Nadzemní vedení VN", 431, "67", {"NAPETI", "PASMO_M"}},
      {"A033", kTechnika, kDirTechnika, "Zásobování elektřinou", "TrafostaniceB", "Transformační stanice", 432, "67", {"NAPETI", "ROK_VYST"}},
      {"A033", kTechnika, kDirTechnika, "Zásobování elektřinou", "PasmoVedeniP", "Ochranné pásmo vedení", 433, "67", {"PASMO_M", "VYMERA"}},
      {"A034", kTechnika, kDirTechnika, "Elektronické komunikace", "KomVedeniL", "Podzemní komunikační vedení", 441, "76", {"SPRAVCE"}},
      {"A034", kTechnika, kDirTechnika, "Elektronické komunikace", "VysilacB", "Základnová stanice mobilní sítě", 442, "76", {"ROK_VYST"}},
      {"A040", kUzemi, kDirUzemi, "Zastavěné území", "ZastavUzemiP", "Zastavěné území", 501, "1", {"VYMERA"}},
      {"A040", kUzemi, kDirUzemi, "Zastavěné území", "ZastavitelnaP", "Zastavitelná plocha", 502, "2", {"VYMERA"}},
      {"A041", kUzemi, kDirUzemi, "Občanské vybavení", "SkolaB", "Škola a školské zařízení", 511, "3a", {"KAPACITA", "ROK_VYST"}},
      {"A041", kUzemi, kDirUzemi, "Občanské vybavení", "ZdravotnictviB", "Zdravotnické zařízení", 512, "3b", {"KAPACITA"}},
      {"A042", kUzemi, kDirUzemi, "Kulturní památky", "PamatkaB", "Nemovitá kulturní památka", 521, "10", {"CIS_REJ", "ROK_VYST"}},
      {"A042", kUzemi, kDirUzemi, "Kulturní památky", "PamatkovaZonaP", "Památková zóna", 522, "11", {"VYMERA"}},
  };
  return items;
}
// clang-format on

const std::vector<std::string>& CommonAttributes() {
  // Prepended to each phenomenon's own attributes both in the template fields and in the catalogue
  // value rows.
  static const std::vector<std::string> names = {"NAZEV", "ZDROJ", "DAT_AKT", "POZNAMKA"};
  return names;
}

// Codes for STAV_ID; rows are only ever generated with 1, 2 or 3, while the catalogue lists all
// four.
const std::vector<std::pair<std::string, std::string>>& StavValues() {
  static const std::vector<std::pair<std::string, std::string>> values = {
      {"0", "nerozlišeno"}, {"1", "stav"}, {"2", "návrh"}, {"3", "výhled"}};
  return values;
}

// Reads the last character of jev, case-insensitively: L gives a line 'L', P gives an area 'A',
// anything else a point 'B'; for example, "VodniPlochaP" gives 'A' and "JezB" gives 'B'. jev must
// not be empty.
char GeometryLetter(const std::string& jev) {
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(jev.back())));
  return last == 'L' ? 'L' : last == 'P' ? 'A' : 'B';
}

int GeometryDigit(char letter) { return letter == 'B' ? 1 : letter == 'L' ? 2 : 3; }

// Catalogue index 0 gives JEV_ID 100, index 5 gives 105.
int JevId(size_t index) { return 100 + static_cast<int>(index); }

// Keeps the digits before the first non-digit: "92a" gives "92", "3b" gives "3", and a string
// starting with a letter gives an empty string.
std::string LeadingDigits(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  return s.substr(0, n);
}

// Rounds to four decimals with the current rounding mode; 12.34567 becomes 12.3457, matching the
// four decimals of the SHAPE columns.
double Round4(double v) { return std::nearbyint(v * 10000.0) / 10000.0; }

// Template fields: ID, the phenomenon's attributes, then the system columns.
std::vector<TDbfField> TemplateFields(const TPhenomenon& p) {
  // The field order is ID, the four common attributes, the phenomenon's attributes, the system
  // columns, then the shape columns; rows and value generation follow this same order.
  std::vector<TDbfField> fields = {TDbfField::Numeric("ID", 10)};
  std::vector<std::string> names = CommonAttributes();
  names.insert(names.end(), p.attrs.begin(), p.attrs.end());
  for (const std::string& n : names) {
    const TAttr& a = Attribute(n);
    fields.push_back({a.name, a.type, a.length, a.decimals});
  }
  fields.push_back(TDbfField::Numeric("JEV_ID", 6));
  fields.push_back(TDbfField::Char("VYHL_ID", 10));
  fields.push_back(TDbfField::Numeric("STAV_ID", 1));
  fields.push_back(TDbfField::Char("ENTITA_ID", 12));
  fields.push_back(TDbfField::Char("META_ID", 254));
  fields.push_back(TDbfField::Char("PASPORT_ID", 254));
  const char letter = GeometryLetter(p.jev);
  // Points get no shape columns, lines get only a length, and areas get both length and area.
  if (letter != 'B') fields.push_back(TDbfField::Numeric("SHAPE_LENG", 15, 4));
  if (letter == 'A') fields.push_back(TDbfField::Numeric("SHAPE_AREA", 15, 4));
  return fields;
}

// Maps a dBase field to a database column: text keeps its length as VarWChar, dates become Date,
// and numbers become Integer only when they have no decimals and at most 9 digits, so DN (5,0)
// becomes Integer, while PRUTOK (9,2) and VYMERA (10,2) become Double.
db::TColumnDef ColumnOf(const TDbfField& f) {
  db::TColumnDef c;
  c.name = f.name;
  switch (f.type) {
    case TDbfType::Char:
      c.type = db::TAdoType::VarWChar;
      c.definedSize = f.length;
      break;
    case TDbfType::Date:
      c.type = db::TAdoType::Date;
      break;
    default:
      // Any non-text, non-date type falls here, including Numeric.
      c.type = f.decimals == 0 && f.length <= 9 ? db::TAdoType::Integer : db::TAdoType::Double;
      break;
  }
  return c;
}

// ---------------------------------------------------------------------------
// Generated values

const std::vector<std::string>& PlaceNames() {
  // Drawn by the Name generator to make object names vary.
  static const std::vector<std::string> names = {
      "U Kapličky",      "Na Výsluní",  "Pod Hájem",  "Za Humny",    "U Mlýna",
      "Na Drahách",      "Dlouhé díly", "Horní pole", "Dolní louky", "Ke Křížku",
      "U Rybníčka",      "Na Skalce",   "Březinka",   "Stráně",      "Panský les",
      "Obecní pastvina", "Padělky",     "Nivky",      "Kopaniny",    "Zahumenice"};
  return names;
}

const std::vector<std::string>& Notes() {
  // Three of the ten entries are empty, so about three notes in ten come out blank.
  static const std::vector<std::string> notes = {"",
                                                 "",
                                                 "",
                                                 "ověřeno v terénu",
                                                 "převzato z ÚAP 2024",
                                                 "hranice upřesněna dle KN",
                                                 "v řešení",
                                                 "záměr dle ZÚR",
                                                 "aktualizace po povodni",
                                                 "údaj správce sítě"};
  return notes;
}

// Produces one value per generator kind. Real draws in [lo, hi) and rounds to the field's
// decimals: SIRKA with 1 decimal turns 7.83 into round(78.3)/10 = 7.8. Date keeps the day within
// 1..28, so every month is valid. Name joins the description, a place name and the serial, giving,
// for example, "Vodní tok U Mlýna 3".
TValue Generate(const TAttr& a, const TPhenomenon& p, int serial, TRandom& rnd) {
  switch (a.gen) {
    case TGen::List:
      return rnd.Pick(a.values).first;
    case TGen::Name:
      return std::string(p.popis) + " " + rnd.Pick(PlaceNames()) + Format(" %d", serial);
    case TGen::Note:
      return rnd.Pick(Notes());
    case TGen::Int:
      return static_cast<int64_t>(rnd.Int(static_cast<int>(a.lo), static_cast<int>(a.hi)));
    case TGen::Real: {
      const double scale = std::pow(10.0, a.decimals);
      return std::round(rnd.Range(a.lo, a.hi) * scale) / scale;
    }
    case TGen::Date:
      return db::TDateTime{rnd.Int(static_cast<int>(a.lo), static_cast<int>(a.hi)), rnd.Int(1, 12),
                           rnd.Int(1, 28)};
    case TGen::RoadNumber:
      return Format("%s/%d", rnd.Uniform() < 0.5 ? "II" : "III", rnd.Int(150, 4999));
    case TGen::Code:
      return Format("%d", rnd.Int(static_cast<int>(a.lo), static_cast<int>(a.hi)));
  }
  // Reached only for a generator value outside the enumeration.
  return {};
}

// ---------------------------------------------------------------------------
// Geometry

TVertex RandomPoint(TRandom& rnd, double inset = 300) {
  // Uniform within the area shrunk by inset on every side; x is drawn before y, since a braced
  // list evaluates in order.
  return {rnd.Range(kX1 + inset, kX2 - inset), rnd.Range(kY1 + inset, kY2 - inset), 0};
}

// A line wandering from a start in a general direction.
std::vector<TVertex> Wander(TRandom& rnd, TVertex start, double heading, int vertices, double step,
                            double bend) {
  // Each step turns the heading by up to ±bend radians and advances step metres. A step that
  // leaves the area rotates the heading by 45° up to eight times, a full circle. If no direction
  // stays inside, the line stops early, so it may have fewer vertices than asked for, but always
  // keeps the start. The rotated heading carries over to later steps.
  std::vector<TVertex> points = {start};
  auto inside = [](const TVertex& v) {
    return v.x >= kX1 && v.x <= kX2 && v.y >= kY1 && v.y <= kY2;
  };
  for (int i = 1; i < vertices; ++i) {
    heading += rnd.Range(-bend, bend);
    TVertex next{points.back().x + std::cos(heading) * step,
                 points.back().y + std::sin(heading) * step, 0};
    // At the edge of the area the line turns back inwards.
    for (int turn = 0; turn < 8 && !inside(next); ++turn) {
      heading += M_PI / 4;
      next = {points.back().x + std::cos(heading) * step,
              points.back().y + std::sin(heading) * step, 0};
    }
    if (!inside(next)) break;
    points.push_back(next);
  }
  return points;
}

// A closed ring around a centre, its radius varying per vertex; clockwise
// when reversed is set.
std::vector<TVertex> Ring(TRandom& rnd, TVertex centre, double radius, int vertices,
                          bool reversed) {
  std::vector<TVertex> ring;
  for (int i = 0; i < vertices; ++i) {
    // Equal angular steps, with 18 vertices 20° apart; reversed negates the angle, so the vertices
    // run the other way round.
    const double angle = (reversed ? -1 : 1) * 2 * M_PI * i / vertices;
    // Each vertex lies between 0.75 and 1.0 of the given radius, which makes the outline
    // irregular.
    const double r = radius * rnd.Range(0.75, 1.0);
    ring.push_back({centre.x + std::cos(angle) * r, centre.y + std::sin(angle) * r, 0});
  }
  // Repeating the first vertex closes the ring, so it holds vertices + 1 points.
  ring.push_back(ring.front());
  return ring;
}

// How many objects of a phenomenon to make, and how big and detailed each is.
struct TShapeParams {
  int count;
  double size;  // radius of areas, step of lines
  int vertices;
  double village = 0;  // > 0: placed within this distance of the village centre
};

// The village lies in the middle; roads leave it, its buildings and
// built-up areas gather round it, the rest spreads over the land.
const TVertex kVillage{(kX1 + kX2) / 2, (kY1 + kY2) / 2, 0};

// Named phenomena get tuned parameters; for example, "SilniceL" gives five roads of 12 vertices
// with 450 m steps, each starting within 200 m of the village. All others fall back by geometry:
// seven lines of 9 vertices with 180 m steps, six areas of radius 260 m with 11 vertices, or nine
// points.
TShapeParams ShapeOf(const TPhenomenon& p) {
  const std::string jev = p.jev;
  if (jev == "VodniTokL") return {4, 400, 22};
  if (jev == "SilniceL") return {5, 450, 12, 200};
  if (jev == "ZeleznicniTratL" || jev == "DalniceL") return {5, 500, 14};
  if (jev == "PtaciOblastP" || jev == "ZaplavUzemiP" || jev == "OchrPasmoLetP")
    return {3, 1400, 18};
  if (jev == "ZastavUzemiP") return {4, 600, 16, 900};
  if (jev == "ZastavitelnaP" || jev == "PamatkovaZonaP") return {6, 200, 9, 1300};
  if (jev == "SkolaB" || jev == "ZdravotnictviB" || jev == "PamatkaB" || jev == "KrizovatkaB")
    return {9, 0, 1, 1200};
  switch (GeometryLetter(jev)) {
    case 'L':
      return {7, 180, 9};
    case 'A':
      return {6, 260, 11};
    default:
      return {9, 0, 1};
  }
}

// Near the village, the distance is village * sqrt(u), which spreads points evenly over the disc
// instead of bunching them at the centre: u = 0.25 gives half the village radius. The inset is
// ignored in that case.
TVertex PlaceOf(const TShapeParams& s, TRandom& rnd, double inset) {
  if (s.village <= 0) return RandomPoint(rnd, inset);
  const double angle = rnd.Range(0, 2 * M_PI), distance = s.village * std::sqrt(rnd.Uniform());
  return {kVillage.x + std::cos(angle) * distance, kVillage.y + std::sin(angle) * distance, 0};
}

// Builds one object of the phenomenon's geometry: a point is a single vertex, and a line starts
// 1500 m inside the edge so it has room to wander. An area's centre is inset by its size; since
// its radius is below size * 1.0 and each vertex below that radius, its ring cannot cross the
// area's edge.
ComPtr<THostObject> MakeObject(const TPhenomenon& p, const TShapeParams& s, TRandom& rnd) {
  const char letter = GeometryLetter(p.jev);
  auto o = THostObject::Create(letter);
  switch (letter) {
    case 'B':
      o->AddElement("", {PlaceOf(s, rnd, 300)});
      break;
    case 'L': {
      const TVertex start = PlaceOf(s, rnd, 1500);
      // Roads from the village lead outwards.
      const double heading =
          s.village > 0
              ? std::atan2(start.y - kVillage.y, start.x - kVillage.x) + rnd.Range(-0.3, 0.3)
              : rnd.Range(0, 2 * M_PI);
      // Village roads bend less (0.2 rad per step) than lines elsewhere (0.35).
      o->AddElement("",
                    Wander(rnd, start, heading, s.vertices, s.size, s.village > 0 ? 0.2 : 0.35));
      break;
    }
    default: {
      const TVertex centre = PlaceOf(s, rnd, s.size);
      const double radius = s.size * rnd.Range(0.5, 1.0);
      // The outer ring is built reversed and the hole unreversed, so the two run in opposite
      // directions; the hole reuses the centre at 0.3 of the radius.
      o->AddElement("P", Ring(rnd, centre, radius, s.vertices, true));
      // Every third area has a hole (an island, an enclave).
      if (rnd.Int(0, 2) == 0) o->AddElement("L", Ring(rnd, centre, radius * 0.3, 7, false));
      break;
    }
  }
  return o;
}

// Colours of the legend by theme directory, as the module colours the
// layers it defines.
uint32_t ThemeColor(const std::string& adresar) {
  // Rules are tried in order, and the first whose substring appears in the directory name wins;
  // matching is case-sensitive. For example, "B_Vodni_hospodarstvi" matches "Vod", and
  // "E_Uzemi_a_sidla" matches "Uzemi". No match gives the last value.
  static const std::vector<std::pair<std::vector<const char*>, uint32_t>> rules = {
      {{"Doprav"}, 0xFFFF0000},
      {{"Vod", "Zaplav"}, 0xFF0000FF},
      {{"Spoj"}, 0xFFFF00FF},
      {{"Prirod", "Rekrea"}, 0xFF00FF00},
      {{"Les", "Uzemi"}, 0xFF008000},
      {{"Urbani", "Pamatk", "Kultur"}, 0xFFFFFF00},
      {{"Energeti", "Techni"}, 0xFF808000},
      {{"Geologi", "Nerost"}, 0xFF800000},
      {{"Odpad", "Hygien"}, 0xFF808080}};
  for (const auto& [texts, color] : rules) {
    for (const char* t : texts) {
      if (adresar.find(t) != std::string::npos) return color;
    }
  }
  return 0xFF000000;
}

// Adds a legend definition keyed by the layer number and names its group by the number's hundreds
// (101 gives group 1, 522 gives group 5); phenomena of one theme set the same group name again.
// The style for the geometry letter then takes the theme colour.
void DefineLayer(THostMap& map, const TPhenomenon& p) {
  auto& legend = map.legend();
  auto& def = legend.AddDef(p.vrstva);
  def.name = std::string(p.popis) + " (" + p.kod + ")";
  legend.groups[p.vrstva / 100] = p.tema;
  const char letter = GeometryLetter(p.jev);
  auto& style = def.Style(letter);
  const uint32_t c = ThemeColor(p.adresar);
  style.color = c;
  if (letter == 'A') {
    // Keeps the colour's low 24 bits and replaces its top byte with 0x80.
    style.color2 = (c & 0x00FFFFFF) | 0x80000000;
  } else if (letter == 'B') {
    style.color2 = c;
  } else {
    style.width = 1.5f;
    // Skips the code's leading letter: "A090" gives 90, so only DalniceL takes this branch, while
    // "A001" gives 1.
    if (std::atoi(p.kod + 1) == 90) {  // motorways: red on a black casing
      style.on = true;
      style.width = 3.0f;
      style.width2 = 5.0f;
      style.color2 = 0xFF000000;
      style.color = 0xFFFF0000;
    }
  }
  // The layer is added only after its legend definition exists.
  map.AddLayer(p.vrstva);
}

// ---------------------------------------------------------------------------
// Files

void WriteText(const fs::path& path, const std::string& text) {
  // Binary mode writes newlines unchanged, and truncation replaces an older file; the stream is
  // checked after close, so a failed final flush also throws.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw EFileError("Soubor \"" + path.string() + "\" nelze zapsat");
}

// Normalises the path and makes sure it ends in '/', because callers append file and subdirectory
// names directly to these strings.
std::string Slash(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Sets an environment variable for the scope's lifetime, then restores the earlier value or
// removes the variable if it had none. The earlier value is copied, because setenv may replace the
// storage that getenv pointed to. name must outlive the scope.
class TEnvScope {
 public:
  TEnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvScope() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs with PAZ_REGISTRY_DIR pointed at the workspace's registry directory for the whole call. It
// writes the user's aliases, each as directory;type;target, and the host's data directory and
// company under the machine key. Either key failing to open throws.
void WriteRegistry(const TDemoWorkspace& w) {
  const TEnvScope env("PAZ_REGISTRY_DIR", w.registryDir);
  TRegistry user(THive::CurrentUser);
  if (!user.OpenKey(std::string(kHostSettingsKey) + std::string(kAliasesSubkey), true))
    throw ERegistryError("Klíč aliasů nelze vytvořit");
  user.WriteString("PAZ", w.aliasPaz);
  // The work alias targets its own directory with the trailing slash dropped.
  user.WriteString("Pracovní", w.workDir + ";dBase;" + w.workDir.substr(0, w.workDir.size() - 1));
  TRegistry machine(THive::LocalMachine);
  if (!machine.OpenKey(kHostSettingsKey, true))
    throw ERegistryError("Klíč nastavení nelze vytvořit");
  machine.WriteString("DataDir", w.hostDataDir);
  machine.WriteString("Company", w.company);
}

// Opens a catalogue on the connection string and creates the table from the definition.
void CreateSqliteTable(const std::string& cs, const db::TTableDef& def) {
  db::TCatalog catalog(cs);
  catalog.CreateTable(def);
}

// Only the named fields are set; any others keep whatever Append gives a new row.
void AppendRow(db::TDataSet& table, const std::vector<std::pair<std::string, TValue>>& values) {
  table.Append();
  for (const auto& [name, value] : values) table.FieldByName(name).SetValue(value);
  table.Post();
}

// Creates a new database file with the phenomenon list and the attribute value rows, and returns
// how many value rows were written. An attribute without a value list gets one row carrying only
// its caption. One with a list gets a row per value, with the caption on the first. SilniceL, for
// example, gives 25 rows: 7 for the common attributes, 14 for its own, and 4 for STAV_ID.
int WriteCatalogue(const std::string& path) {
  const std::string cs = ConnectionStringOf("Access;" + path);
  db::TCatalog catalog;
  catalog.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  auto text = [](const char* name, int size) {
    return db::TColumnDef{name, db::TAdoType::VarWChar, size};
  };
  auto integer = [](const char* name) { return db::TColumnDef{name, db::TAdoType::Integer}; };
  catalog.CreateTable(
      {"_CiselnikJevu",
       {text("Kod", 5), text("Tema", 50), text("Podtema", 80), text("Popis", 100), text("Jev", 20),
        text("Adresar", 60), integer("Vrstva"), integer("JEV_ID"), text("ID_VYHL", 10)},
       {}});
  catalog.CreateTable({"_CiselnikHodnot",
                       {text("Kod", 5), text("Jev", 20), text("Atribut", 10), text("Zkratka", 20),
                        text("Hodnota", 100), text("Popis", 100)},
                       {}});
  // A single bulk run spans both data sets; it is committed only after both are closed, at the
  // end.
  db::TBulkRun run(cs);
  db::TDataSet jevy;
  jevy.SetConnectionString(cs);
  jevy.SetCommandText("select * from [_CiselnikJevu]");
  jevy.Open();
  db::TDataSet hodnoty;
  hodnoty.SetConnectionString(cs);
  hodnoty.SetCommandText("select * from [_CiselnikHodnot]");
  hodnoty.Open();
  int values = 0;
  const auto& items = Catalogue();
  for (size_t i = 0; i < items.size(); ++i) {
    const TPhenomenon& p = items[i];
    AppendRow(jevy, {{"Kod", p.kod},
                     {"Tema", p.tema},
                     {"Podtema", p.podtema},
                     {"Popis", p.popis},
                     {"Jev", p.jev},
                     {"Adresar", p.adresar},
                     {"Vrstva", int64_t{p.vrstva}},
                     {"JEV_ID", int64_t{JevId(i)}},
                     {"ID_VYHL", p.idVyhl}});
    // Every attribute gets its caption on its first row; value lists follow.
    std::vector<std::string> names = CommonAttributes();
    names.insert(names.end(), p.attrs.begin(), p.attrs.end());
    // Every phenomenon also lists STAV_ID, whose values come from StavValues rather than the
    // attribute table.
    names.push_back("STAV_ID");
    for (const std::string& n : names) {
      const bool stav = n == "STAV_ID";
      const auto& list = stav ? StavValues() : Attribute(n).values;
      const std::string caption = stav ? "Stav jevu" : Attribute(n).caption;
      if (list.empty()) {
        AppendRow(hodnoty, {{"Kod", p.kod}, {"Jev", p.jev}, {"Atribut", n}, {"Popis", caption}});
        ++values;
        continue;
      }
      for (size_t k = 0; k < list.size(); ++k) {
        std::vector<std::pair<std::string, TValue>> row = {{"Kod", p.kod},
                                                           {"Jev", p.jev},
                                                           {"Atribut", n},
                                                           {"Zkratka", list[k].first},
                                                           {"Hodnota", list[k].second}};
        if (k == 0) row.push_back({"Popis", caption});
        AppendRow(hodnoty, row);
        ++values;
      }
    }
  }
  jevy.Close();
  hodnoty.Close();
  run.Commit();
  return values;
}

// Written as the module's help page under the host data directory's Modules folder.
const char* kHelpPage = R"(<!DOCTYPE html>
<html lang="cs"><head><meta charset="utf-8"><title>PAZ – nápověda</title></head>
<body>
<h1>PAZ – územně analytické podklady</h1>
<p>Modul eviduje jevy územně analytických podkladů: číselník jevů, atributové
tabulky jevů, export a import objektů mapy s atributy ve formátu shapefile.</p>
<ul>
<li><b>Vložit</b> – nový objekt jevu kliknutím do mapy,</li>
<li><b>Upravit</b> – atributy aktuálního objektu,</li>
<li><b>Export</b> – vybrané objekty do shapefilů,</li>
<li><b>Import</b> – shapefily do mapy,</li>
<li><b>Správce jevů</b> – mazání, kopie a synchronizace tabulek jevů.</li>
</ul>
</body></html>
)";

}  // namespace

// Derives every path from the absolute root first, then checks and clears the root. Next it writes
// the marker, registry, help, settings and catalogue. Finally it generates the map and the
// attribute tables. In the dBase layout, each phenomenon gets its own .dbf file; otherwise, all of
// them go into one database committed once at the end.
TDemoWorkspace WriteDemoWorkspace(const std::string& dir, const TDemoOptions& options) {
  // An absolute, normalised root keeps every derived path and the alias strings consistent
  // whatever form dir had.
  const fs::path root = fs::absolute(dir).lexically_normal();
  TDemoWorkspace w;
  w.root = root.string();
  w.registryDir = (root / "registry").string();
  w.hostDataDir = Slash(root / "Zandor");
  w.aliasDir = Slash(root / "PAZ");
  w.workDir = Slash(root / "Pracovni");
  w.catalogue = w.aliasDir + "PAZCis.mdb";
  w.mapFile = (root / "Mapy" / (std::string(kMapName) + ".map")).string();
  w.company = kCompany;
  // The layout decides where phenomenon tables live and what the PAZ alias points at.
  const bool dbase = options.layout == TDemoLayout::DBase;
  if (dbase) {
    // The data directory must not sit beside the alias directory: the
    // catalogue refuses one whose parent lies within the alias directory.
    w.dataDir = Slash(root / "Data" / "Jevy");
    // The alias target is the data directory without its trailing slash.
    w.aliasPaz = w.aliasDir + ";dBase;" + w.dataDir.substr(0, w.dataDir.size() - 1);
  } else {
    w.dataDir = w.aliasDir;
    w.aliasPaz = w.aliasDir + ";Access;" + w.catalogue;
  }

  // A workspace written before is replaced as a whole; any other directory
  // with something in it is left alone.
  std::error_code ec;
  // A directory that is missing, empty or carries the marker may be written; any other throws
  // before anything is removed.
  if (fs::exists(root) && !fs::is_empty(root, ec) && !fs::exists(root / kMarker))
    throw EFileError("Adresář \"" + root.string() +
                     "\" není prázdný a není ukázkovým pracovním prostorem");
  // Only these subdirectories are removed, so other files in the root, including the marker,
  // survive and are then rewritten.
  for (const char* sub : {"registry", "Zandor", "PAZ", "Pracovni", "Mapy", "Data"})
    fs::remove_all(root / sub);
  // Modules under the host data directory receives the help page; the theme subdirectories are
  // created later, per phenomenon.
  for (const std::string& d : {w.registryDir, w.hostDataDir + "Modules", w.aliasDir, w.workDir,
                               w.dataDir, (root / "Mapy").string()})
    fs::create_directories(d);

  // The marker is written before anything else can fail, so a partly written workspace is still
  // recognised and replaced on the next run.
  WriteText(root / kMarker,
            "Ukázkový pracovní prostor programu zandor; zandor demo-data jej celý přepisuje.\n");
  WriteRegistry(w);
  WriteText(w.hostDataDir + "Modules/PAZ.htm", kHelpPage);
  // The host's own settings: the search zone of point snapping, in pixels.
  w.settingsFile = w.hostDataDir + "nastaveni.txt";
  WriteText(w.settingsFile, "LocateZone=8\n");
  // The count of value rows written to the catalogue.
  w.values = WriteCatalogue(w.catalogue);
  w.phenomena = static_cast<int>(Catalogue().size());

  // One generator serves all phenomena in catalogue order, so each object's geometry and values
  // depend on everything generated before it.
  TRandom rnd(options.seed);
  auto map = MakeCom<THostMap>(w.mapFile);
  // Kind 1 plus a frame equal to the area box, matching the extent every geometry helper keeps to.
  map->coord_system = kCoordSystem;
  map->frame = refhost::TBox{kX1, kY1, kX2, kY2, true};

  // Used only in the Access layout; in the dBase layout, no database is created and run stays
  // empty.
  const std::string mapDb = w.dataDir + kMapName + ".mdb";
  const std::string mapDbCs = ConnectionStringOf("Access;" + mapDb);
  std::optional<db::TBulkRun> run;
  if (!dbase) {
    db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mapDb);
    run.emplace(mapDbCs);
  }

  const auto& items = Catalogue();
  for (size_t i = 0; i < items.size(); ++i) {
    const TPhenomenon& p = items[i];
    const std::vector<TDbfField> fields = TemplateFields(p);
    // An empty template table with the phenomenon's fields goes under the theme directory and is
    // closed at once.
    const fs::path themeDir = fs::path(w.aliasDir) / p.adresar;
    fs::create_directories(themeDir);
    db::TDbfFile::Create((themeDir / (std::string(p.jev) + ".dbf")).string(), fields)->Close();

    DefineLayer(*map, p);
    // DefineLayer has just added this layer number, so the lookup is expected to find it.
    auto& layer = *map->FindLayer(p.vrstva);

    // The phenomenon table: one row per object, system columns filled as
    // the module fills them.
    std::unique_ptr<db::TDbfFile> dbf;
    std::unique_ptr<db::TDataSet> table;
    // The Access table name joins code and phenomenon, for example "A001_SilniceL"; the dBase file
    // is named by the phenomenon alone.
    const std::string tableName = std::string(p.kod) + "_" + p.jev;
    if (dbase) {
      dbf = db::TDbfFile::Create(w.dataDir + p.jev + ".dbf", fields);
    } else {
      db::TTableDef def{tableName, {}, {}};
      for (const TDbfField& f : fields) def.columns.push_back(ColumnOf(f));
      // Indexes the table on ID, like the dBase index created after the rows.
      def.indexes.push_back({"ID", {{"ID"}}});
      CreateSqliteTable(mapDbCs, def);
      table = std::make_unique<db::TDataSet>();
      table->SetConnectionString(mapDbCs);
      table->SetCommandText("select * from [" + tableName + "]");
      table->Open();
    }

    const TShapeParams shape = ShapeOf(p);
    const char letter = GeometryLetter(p.jev);
    for (int k = 0; k < shape.count; ++k) {
      auto object = MakeObject(p, shape, rnd);
      // Ids come from the map, so they are unique across all layers; ID and PASPORT_ID both repeat
      // the id.
      object->set_id(map->NextId());
      layer.Insert(object.get());
      ++w.objects;

      // Values are computed in field order, so the random draws for attributes interleave in that
      // order for each object.
      std::vector<TValue> row(fields.size());
      // Draws 0..9: 0..6 (seven in ten) give stav 1; otherwise a second draw picks 2 or 3.
      const int stav = rnd.Int(0, 9) < 7 ? 1 : rnd.Int(2, 3);
      for (size_t f = 0; f < fields.size(); ++f) {
        const std::string& n = fields[f].name;
        if (n == "ID")
          row[f] = int64_t{object->id()};
        else if (n == "JEV_ID")
          row[f] = int64_t{JevId(i)};
        else if (n == "VYHL_ID")
          row[f] = LeadingDigits(p.idVyhl);
        else if (n == "STAV_ID")
          row[f] = int64_t{stav};
        else if (n == "ENTITA_ID")
          row[f] = Format("%d%d%d", JevId(i), stav, GeometryDigit(letter));
        else if (n == "META_ID")
          row[f] = w.company;
        else if (n == "PASPORT_ID")
          row[f] = Format("%d", object->id());
        else if (n == "SHAPE_LENG")
          row[f] = Round4(object->Length());
        else if (n == "SHAPE_AREA")
          row[f] = Round4(object->Area());
        else
          row[f] = Generate(Attribute(n), p, k + 1, rnd);
      }
      if (dbf) {
        dbf->Append(row);
      } else {
        table->Append();
        for (size_t f = 0; f < fields.size(); ++f)
          table->FieldByName(fields[f].name).SetValue(row[f]);
        table->Post();
      }
    }
    if (dbf) {
      // The ID index is built once all rows are in, then the file is closed.
      dbf->CreateIndex({"ID", {"ID"}, false});
      dbf->Close();
    }
  }
  // The Access layout's single bulk run is committed once, covering every phenomenon table.
  if (run) run->Commit();
  map->Save();
  return w;
}

}  // namespace paz::zandor
