// The map file: a line-oriented text file, one record per line, a keyword
// first. Texts are the rest of their line with "\\", "\n" and "\r" escaped;
// numbers are written so that they read back exactly.
//
//   PAZMAP 1                                  first line, format version
//   coordsystem <kind>                        zmode <mode>
//   frame <x1> <y1> <x2> <y2>                 extent of the empty map
//   grid <shown 0|1>
//   gridrows <n> <y>...                       gridcolumns <n> <x>...
//   lastid <id>                               last ID handed out
//                                             (object IDs other than 0 are unique)
//   group <number> <name>                     legend group names
//   def <number> <name>                       legend layer definitions
//   style <number> <A|B|L> <colour> <colour2> <width> <width2> <switch 0|1>
//   layer <number> <min scale> <max scale> <read-only 0|1>
//   object <B|L|A> <id> <status> <elements>   an object of the last layer,
//     element <points> <kind>                 then its elements,
//     v <x> <y> <z>                           each followed by its vertices
//   object G <id> <status> <members>          a group, followed by its members
//   end
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "base/Format.h"
#include "platform/AtomicFile.h"
#include "refhost/Map.h"
#include "refhost/Text.h"

namespace paz::refhost {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "PAZMAP 1";
constexpr int kMaxGroupDepth = 32;

std::string Num(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

void WriteObject(std::ostream& out, const THostObject& o) {
  if (o.kind() == 'G') {
    out << "object G " << o.id() << ' ' << o.status() << ' ' << o.members().size() << '\n';
    for (const auto& m : o.members()) WriteObject(out, *m);
    return;
  }
  out << "object " << o.kind() << ' ' << o.id() << ' ' << o.status() << ' ' << o.elements().size()
      << '\n';
  for (const auto& e : o.elements()) {
    out << "element " << e->points.size() << ' ' << EscapeLine(e->kind) << '\n';
    for (const TVertex& v : e->points) {
      out << "v " << Num(v.x) << ' ' << Num(v.y) << ' ' << Num(v.z) << '\n';
    }
  }
}

}  // namespace

// Reads a map file line by line; every count and number is checked before use.
class TMapFileReader {
 public:
  TMapFileReader(const std::string& path, THostMap& map) : path_(path), map_(map) {}

  void Read() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw EFileError(Format("Soubor mapy %s nelze otevřít", path_.c_str()));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
    }
    if (lines_.empty() || lines_[0] != kMagic) Fail();
    pos_ = 1;
    THostLayer* layer = nullptr;
    bool ended = false;
    while (pos_ < lines_.size() && !ended) {
      Next();
      const std::string_view key = Word();
      if (key == "coordsystem") {
        map_.coord_system = Int();
      } else if (key == "zmode") {
        map_.z_mode = Int();
      } else if (key == "frame") {
        const double x1 = Real(), y1 = Real(), x2 = Real(), y2 = Real();
        map_.frame = TBox{x1, y1, x2, y2, true};
      } else if (key == "grid") {
        map_.grid_shown = Int() != 0;
      } else if (key == "gridrows") {
        map_.grid_rows = Reals();
      } else if (key == "gridcolumns") {
        map_.grid_columns = Reals();
      } else if (key == "lastid") {
        map_.lastId_ = Int();
      } else if (key == "group") {
        const int32_t group = Int();
        if (group < 0 || group > 99) Fail();
        map_.legend().groups[group] = Text();
      } else if (key == "def") {
        THostLayerDef& def =
            Checked([&]() -> THostLayerDef& { return map_.legend().AddDef(Int()); });
        def.name = Text();
      } else if (key == "style") {
        THostLayerDef* def = map_.legend().FindDef(Int());
        const std::string_view kind = Word();
        if (!def || (kind != "A" && kind != "B" && kind != "L")) Fail();
        THostLayerStyle& s = def->Style(kind[0]);
        s.color = Colour();
        s.color2 = Colour();
        s.width = static_cast<float>(Real());
        s.width2 = static_cast<float>(Real());
        s.on = Int() != 0;
      } else if (key == "layer") {
        layer = &Checked([&]() -> THostLayer& { return map_.AddLayer(Int()); });
        const double lo = Real(), hi = Real();
        if (lo < 0 || hi < 0 || (hi > 0 && lo > hi)) Fail();
        layer->SetRange(lo, hi);
        layer->set_read_only(Int() != 0);
      } else if (key == "object") {
        if (!layer) Fail();
        layer->Insert(ReadObject(0).get());
      } else if (key == "end") {
        ended = true;
      } else {
        Fail();
      }
      if (!rest_.empty()) Fail();
    }
    if (!ended) Fail();
    map_.modified = false;
  }

 private:
  [[noreturn]] void Fail() const {
    throw EFileError(Format("Chybný soubor mapy %s na řádku %d", path_.c_str(),
                            static_cast<int>(pos_ == 0 ? 1 : pos_)));
  }

  // Runs f, turning a range error of the model into a file error.
  template <class F>
  std::invoke_result_t<F> Checked(F&& f) {
    try {
      return f();
    } catch (const EListError&) {
      Fail();
    }
  }

  void Next() {
    if (pos_ >= lines_.size()) Fail();
    rest_ = lines_[pos_++];
  }

  std::string_view Word() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    const size_t n = std::min(rest_.find(' '), rest_.size());
    std::string_view w = rest_.substr(0, n);
    rest_.remove_prefix(n);
    if (w.empty()) Fail();
    return w;
  }

  // The rest of the line after one separating blank.
  std::string Text() {
    if (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    std::string t = UnescapeLine(rest_);
    rest_ = {};
    return t;
  }

  int64_t Int64() {
    const std::string_view w = Word();
    int64_t v = 0;
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size()) Fail();
    return v;
  }

  int32_t Int() {
    const int64_t v = Int64();
    if (v < INT32_MIN || v > INT32_MAX) Fail();
    return static_cast<int32_t>(v);
  }

  uint32_t Colour() {
    const int64_t v = Int64();
    if (v < 0 || v > UINT32_MAX) Fail();
    return static_cast<uint32_t>(v);
  }

  double Real() {
    const std::string_view w = Word();
    double v = 0;
    auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    if (res.ec != std::errc() || res.ptr != w.data() + w.size() || !std::isfinite(v)) Fail();
    return v;
  }

  // A count followed by that many numbers; the count is bounded by the line.
  std::vector<double> Reals() {
    const int32_t n = Int();
    if (n < 0 || static_cast<size_t>(n) > rest_.size()) Fail();
    std::vector<double> values;
    for (int32_t i = 0; i < n; ++i) values.push_back(Real());
    return values;
  }

  // A count of records that follow, bounded by the lines left in the file.
  size_t Count() {
    const int32_t n = Int();
    if (n < 0 || static_cast<size_t>(n) > lines_.size() - pos_) Fail();
    return static_cast<size_t>(n);
  }

  ComPtr<THostObject> ReadObject(int depth) {
    if (depth > kMaxGroupDepth) Fail();
    const std::string_view kind = Word();
    if (kind.size() != 1 || std::string_view("BLAG").find(kind[0]) == std::string_view::npos) {
      Fail();
    }
    auto o = THostObject::Create(kind[0]);
    o->set_id(Int());
    // Two objects of one ID would make every lookup by ID ambiguous; 0 marks
    // an object that was never numbered.
    if (o->id() != 0 && !ids_.insert(o->id()).second) {
      throw EFileError(Format("Soubor mapy %s obsahuje více objektů s ID %d (řádek %d)",
                              path_.c_str(), o->id(), static_cast<int>(pos_)));
    }
    o->set_status(Int());
    const size_t n = Count();
    if (!rest_.empty()) Fail();
    for (size_t i = 0; i < n; ++i) {
      Next();
      if (Word() != (o->kind() == 'G' ? "object" : "element")) Fail();
      if (o->kind() == 'G') {
        o->AddMember(ReadObject(depth + 1));
        continue;
      }
      const size_t points = Count();
      THostElement& e = o->AddElement(Text(), {});
      e.points.reserve(points);
      for (size_t p = 0; p < points; ++p) {
        Next();
        if (Word() != "v") Fail();
        const double x = Real(), y = Real(), z = Real();
        if (!rest_.empty()) Fail();
        e.points.push_back({x, y, z});
      }
    }
    return o;
  }

  std::string path_;
  THostMap& map_;
  std::vector<std::string> lines_;
  size_t pos_ = 0;
  std::string_view rest_;
  std::unordered_set<int32_t> ids_;
};

void THostMap::SaveAs(const std::string& path) {
  std::ostringstream out;
  out << kMagic << '\n';
  out << "coordsystem " << coord_system << '\n' << "zmode " << z_mode << '\n';
  out << "frame " << Num(frame.x1) << ' ' << Num(frame.y1) << ' ' << Num(frame.x2) << ' '
      << Num(frame.y2) << '\n';
  out << "grid " << (grid_shown ? 1 : 0) << '\n';
  out << "gridrows " << grid_rows.size();
  for (double v : grid_rows) out << ' ' << Num(v);
  out << "\ngridcolumns " << grid_columns.size();
  for (double v : grid_columns) out << ' ' << Num(v);
  out << "\nlastid " << lastId_ << '\n';
  for (const auto& [group, name] : legend_->groups) {
    out << "group " << group << ' ' << EscapeLine(name) << '\n';
  }
  for (const auto& [number, def] : legend_->defs) {
    out << "def " << number << ' ' << EscapeLine(def->name) << '\n';
    for (const auto& [kind, s] : def->styles) {
      out << "style " << number << ' ' << kind << ' ' << s->color << ' ' << s->color2 << ' '
          << Num(s->width) << ' ' << Num(s->width2) << ' ' << (s->on ? 1 : 0) << '\n';
    }
  }
  for (const auto& [number, layer] : layers_) {
    out << "layer " << number << ' ' << Num(layer->min_scale()) << ' ' << Num(layer->max_scale())
        << ' ' << (layer->read_only() ? 1 : 0) << '\n';
    for (const auto& o : layer->objects()) WriteObject(out, *o);
  }
  out << "end\n";

  // Written beside the target and renamed, so a failed write leaves the old map.
  {
    TAtomicFile file(path);
    if (!file.IsOpen() || !file.SetMode(0644) || !file.Write(out.str()) || !file.Commit())
      throw EFileError(Format("Soubor mapy %s nelze zapsat: %s", path.c_str(), file.Error().c_str()));
  }
  std::error_code ec;

  const std::string oldSettings = SettingsFileName();
  fileName_ = path;
  const std::string newSettings = SettingsFileName();
  if (oldSettings != newSettings && fs::exists(oldSettings, ec) && !fs::exists(newSettings, ec)) {
    fs::copy_file(oldSettings, newSettings, ec);
  }
  modified = false;
}

void THostMap::Save() { SaveAs(fileName_); }

ComPtr<THostMap> THostMap::Load(const std::string& path,
                                std::shared_ptr<const TAliasTable> aliases) {
  auto map = MakeCom<THostMap>(path, std::move(aliases));
  TMapFileReader(path, *map).Read();
  return map;
}

}  // namespace paz::refhost
