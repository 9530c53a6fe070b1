/*
 * Turns a THostMap into one SVG document string. RenderSvg builds a frame from the map's extent
 * and derives one scale, so that the frame's longer side spans options.width pixels. It then hands
 * each layer's objects to a TPainter, which maps coordinates and picks colours and widths through
 * StyleOf from the layer's legend definition. After the layers it adds a scale bar under the
 * drawing and, when asked, a legend column to its right with one row per non-empty layer.
 * RenderSvgFile loads a map file, renders it and writes the text out.
 */
#include "refhost/zandor/Svg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/Format.h"

namespace paz::zandor {

namespace {

using refhost::TBox;
using refhost::THostLayerStyle;
using refhost::THostMap;
using refhost::THostObject;
using refhost::TVertex;

// Pixels added to the right of the drawing for the legend column.
constexpr int kLegendWidth = 300;
// Vertical step in pixels between legend text lines.
constexpr int kLegendRow = 18;
// Fallback colour when no style applies; its alpha byte is 0xFF, so Rgb gives #000000 and Opacity
// gives no attribute.
constexpr uint32_t kDefaultColor = 0xFF000000;

// Escapes the characters that would end SVG text or a double-quoted attribute, e.g. "A&B" becomes
// "A&amp;B"; single quotes pass through, as every attribute here is written in double quotes.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Drops the alpha byte and prints the three colour bytes as hex, e.g. 0x80FF8000 gives #ff8000.
std::string Rgb(uint32_t argb) {
  return Format("#%02x%02x%02x", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Empty when fully opaque, so Paint writes no opacity attribute; otherwise alpha over 255 in three
// significant digits, e.g. alpha 0x80 = 128 gives "0.502".
std::string Opacity(uint32_t argb) {
  const unsigned alpha = argb >> 24;
  return alpha == 0xFF ? std::string() : Format("%.3g", alpha / 255.0);
}

// Paint attributes for an SVG element: colour plus opacity when not opaque.
std::string Paint(const char* what, uint32_t argb) {
  std::string out = Format(" %s=\"%s\"", what, Rgb(argb).c_str());
  const std::string opacity = Opacity(argb);
  if (!opacity.empty()) out += Format(" %s-opacity=\"%s\"", what, opacity.c_str());
  return out;
}

// The style a layer's legend definition gives an object kind; none when the
// legend does not know the layer or the kind.
const THostLayerStyle* StyleOf(const THostMap& map, int32_t layer, char kind) {
  const auto* def = map.legend().FindDef(layer);
  if (!def) return nullptr;
  // Styles are keyed by the object's kind character.
  const auto it = def->styles.find(kind);
  return it == def->styles.end() ? nullptr : it->second.get();
}

// Maps map coordinates to SVG pixels for one frame and appends object markup; it keeps a reference
// to the map, so it must not outlive it.
class TPainter {
 public:
  TPainter(const THostMap& map, const TBox& box, double scale, int margin)
      : map_(map), box_(box), scale_(scale), margin_(margin), flipped_(map.coord_system == 1) {}

  // Measures from the frame's left edge, or from its right edge when flipped, then scales and adds
  // the margin; with x1=0, x2=100, scale 10 and margin 20, x=0 lands at 20, or at 1020 when
  // flipped.
  double X(double x) const { return margin_ + (flipped_ ? box_.x2 - x : x - box_.x1) * scale_; }
  // SVG's Y grows downwards, so the unflipped case measures down from the frame's top y2, while
  // kind 1 measures from y1; with y1=0, y2=50, scale 10 and margin 20, y=50 lands at 20 unflipped
  // and at 520 flipped.
  double Y(double y) const { return margin_ + (flipped_ ? y - box_.y1 : box_.y2 - y) * scale_; }

  // Space-separated x,y pairs with one decimal, a form both polyline points and path data accept.
  std::string Points(std::span<const TVertex> points) const {
    std::string out;
    for (const TVertex& v : points)
      out += Format("%s%.1f,%.1f", out.empty() ? "" : " ", X(v.x), Y(v.y));
    return out;
  }

  // Appends the markup for one object; a group 'G' recurses into its members with the same layer's
  // styles, and kinds other than B, L, A and G write nothing.
  void Object(const THostObject& o, int32_t layer, std::string& out) const {
    if (o.kind() == 'G') {
      for (const auto& m : o.members()) Object(*m, layer, out);
      return;
    }
    const THostLayerStyle* style = StyleOf(map_, layer, o.kind());
    const uint32_t color = style ? style->color : kDefaultColor;
    // A style's width is raised to at least 0.5; without a style the width is 1.
    const float width = style ? std::max(style->width, 0.5f) : 1.0f;
    // Each element carries its own object's id, so members of a group carry their own ids, not the
    // group's.
    const std::string id = Format(" data-id=\"%d\"", o.id());
    switch (o.kind()) {
      case 'B':
        // Each vertex of each element becomes its own circle, filled with the style's second
        // colour and stroked with the first; the radius grows with width, e.g. width 1 gives
        // r=3.5.
        for (const auto& e : o.elements()) {
          for (const TVertex& v : e->points) {
            const uint32_t fill = style ? style->color2 : kDefaultColor;
            out += Format("<circle class=\"B\"%s cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", id.c_str(),
                          X(v.x), Y(v.y), 2.5 + width) +
                   Paint("fill", fill) + Paint("stroke", color) + "/>\n";
          }
        }
        break;
      case 'L':
        for (const auto& e : o.elements()) {
          // A line needs two points; shorter elements are skipped without output.
          if (e->points.size() < 2) continue;
          const std::string pts = Points(e->points);
          // A switched-on style draws a casing of the second width and
          // colour beneath the line.
          if (style && style->on && style->width2 > 0) {
            // Written before the main line, so SVG's painting order puts the casing underneath it.
            out += "<polyline class=\"L casing\"" + id + " points=\"" + pts + "\" fill=\"none\"" +
                   Paint("stroke", style->color2) +
                   Format(" stroke-width=\"%.1f\"/>\n", style->width2);
          }
          out += "<polyline class=\"L\"" + id + " points=\"" + pts + "\" fill=\"none\"" +
                 Paint("stroke", color) + Format(" stroke-width=\"%.1f\"/>\n", width);
        }
        break;
      case 'A': {
        std::string d;
        for (const auto& e : o.elements()) {
          // Rings with fewer than three points enclose nothing and are left out; each kept ring
          // becomes a closed M...Z subpath of the one path.
          if (e->points.size() < 3) continue;
          d += "M" + Points(e->points) + "Z";
        }
        // No usable ring means no path element at all.
        if (d.empty()) break;
        // Unstyled areas get 0x80808080, which Paint turns into #808080 at opacity 0.502.
        const uint32_t fill = style ? style->color2 : 0x80808080;
        out += "<path class=\"A\"" + id + " fill-rule=\"evenodd\" d=\"" + d + "\"" +
               Paint("fill", fill) + Paint("stroke", color) +
               Format(" stroke-width=\"%.1f\"/>\n", width);
        break;
      }
      default:
        break;
    }
  }

 private:
  const THostMap& map_;
  TBox box_;
  double scale_;
  int margin_;
  bool flipped_;
};

// A round length for the scale bar: 1, 2 or 5 times a power of ten.
double NiceLength(double upTo) {
  // Non-positive input gives 0, which RenderSvg takes as no scale bar.
  if (upTo <= 0) return 0;
  // p is the largest power of ten not above upTo, and the first factor that fits wins; e.g. upTo
  // 37 gives p=10, 50 is too big and 20 fits, while upTo 0.7 gives p=0.1 and 0.5.
  const double p = std::pow(10.0, std::floor(std::log10(upTo)));
  for (double f : {5.0, 2.0, 1.0}) {
    if (f * p <= upTo) return f * p;
  }
  return p;
}

}  // namespace

// Builds the whole document in one string: frame, scale and sizes first, then background, layers,
// scale bar and legend in document order.
std::string RenderSvg(const THostMap& map, const TSvgOptions& options) {
  TBox box = map.Extent();
  if (!box.valid || box.x2 - box.x1 <= 0 || box.y2 - box.y1 <= 0) {
    // A single point or an empty map still gets a drawable frame.
    const double cx = box.valid ? (box.x1 + box.x2) / 2 : 0,
                 cy = box.valid ? (box.y1 + box.y2) / 2 : 0;
    // A point at (5,5) gives half 1 and the frame 4..6 on both axes; a horizontal line from x 0 to
    // 10 at y 3 gives half 5, so the frame is x 0..10 and y -2..8.
    const double half = std::max({(box.x2 - box.x1) / 2, (box.y2 - box.y1) / 2, 1.0});
    box = TBox{cx - half, cy - half, cx + half, cy + half, true};
  }
  const double w = box.x2 - box.x1, h = box.y2 - box.y1;
  // One scale for both axes keeps proportions; e.g. w=500, h=250, width 1000 and margin 20 give
  // scale 2, drawW 1040 and drawH 580.
  const double scale = options.width / std::max(w, h);
  const int drawW = static_cast<int>(std::ceil(w * scale)) + 2 * options.margin;
  // The extra 40 pixels below the drawing hold the scale bar, which is drawn at drawH - 24.
  const int drawH = static_cast<int>(std::ceil(h * scale)) + 2 * options.margin + 40;
  int legendRows = 0;
  if (options.legend) {
    // Only layers with objects get a legend row, matching the layers drawn below.
    for (const auto& [number, layer] : map.layers()) legendRows += layer->objects().empty() ? 0 : 1;
  }
  const int totalW = drawW + (options.legend ? kLegendWidth : 0);
  // The legend can be taller than the drawing: both margins, 24 pixels and one row per listed
  // layer.
  const int totalH = std::max(drawH, options.margin * 2 + 24 + legendRows * kLegendRow);

  // Only the file name part, without directories.
  std::string title = options.title.empty()
                          ? std::filesystem::path(map.file_name()).filename().string()
                          : options.title;
  std::string out = Format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d "
      "%d\">\n",
      totalW, totalH, totalW, totalH);
  out += "<title>" + Escape(title) + "</title>\n";
  // An opaque white background covers the whole canvas, legend included, before anything else is
  // painted.
  out += Format("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", totalW, totalH);

  const TPainter painter(map, box, scale, options.margin);
  // Counts top-level objects only; a group counts once, however many members it has.
  int objects = 0;
  for (const auto& [number, layer] : map.layers()) {
    if (layer->objects().empty()) continue;
    // One group per non-empty layer, in the order map.layers() yields them, tagged with the layer
    // number.
    out += Format("<g class=\"layer\" data-layer=\"%d\">\n", number);
    for (const auto& o : layer->objects()) {
      painter.Object(*o, number, out);
      ++objects;
    }
    out += "</g>\n";
  }

  // Scale bar below the drawing: about a fifth of its width in map units.
  const double length = NiceLength(w / 5);
  if (length > 0) {
    // The bar starts at the left margin, and its pixel length is the map length times the
    // drawing's scale.
    const double x0 = options.margin, y0 = drawH - 24, px = length * scale;
    out += Format(
        "<g class=\"scale\"><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
        "stroke=\"#000000\" stroke-width=\"2\"/>",
        x0, y0, x0 + px, y0);
    out += Format(
        "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" font-family=\"sans-serif\">%g m</text></g>\n",
        x0 + px + 6, y0 + 4, length);
  }

  if (options.legend) {
    // The legend column starts 10 pixels right of the drawing area; ly is each text line's
    // baseline and advances by kLegendRow.
    const int lx = drawW + 10;
    int ly = options.margin + 12;
    out += Format(
        "<g class=\"legend\" font-family=\"sans-serif\" font-size=\"11\">\n"
        "<text x=\"%d\" y=\"%d\" font-size=\"13\" font-weight=\"bold\">%s (%d objektů)</text>\n",
        lx, ly, Escape(title).c_str(), objects);
    ly += kLegendRow;
    for (const auto& [number, layer] : map.layers()) {
      if (layer->objects().empty()) continue;
      // The swatch follows the kind of the layer's first object only: lines get a short stroke,
      // and every other kind gets a filled rectangle.
      const char kind = layer->objects().front()->kind();
      const THostLayerStyle* style = StyleOf(map, number, kind);
      const uint32_t color = style ? style->color : kDefaultColor;
      const uint32_t fill = style ? style->color2 : kDefaultColor;
      const auto* def = map.legend().FindDef(number);
      // The legend definition's name, or a generated name with the layer number when the
      // definition is missing or unnamed.
      const std::string name = def && !def->name.empty() ? def->name : Format("vrstva %d", number);
      if (kind == 'L') {
        out +=
            Format("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"", lx, ly - 4, lx + 16, ly - 4) +
            Paint("stroke", color) + " stroke-width=\"2\"/>";
      } else {
        out += Format("<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"10\"", lx, ly - 10) +
               Paint("fill", fill) + Paint("stroke", color) + "/>";
      }
      // Each row shows the layer number, its name and its count of top-level objects.
      out += Format("<text x=\"%d\" y=\"%d\">%d %s (%zu)</text>\n", lx + 22, ly, number,
                    Escape(name).c_str(), layer->objects().size());
      ly += kLegendRow;
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

void RenderSvgFile(const std::string& mapPath, const std::string& svgPath,
                   const TSvgOptions& options) {
  const auto map = THostMap::Load(mapPath);
  const std::string svg = RenderSvg(*map, options);
  // Binary mode writes the text byte for byte, and trunc replaces any existing file.
  std::ofstream out(svgPath, std::ios::binary | std::ios::trunc);
  if (!out) throw EFileError("Soubor \"" + svgPath + "\" nelze vytvořit");
  out << svg;
  // Closing flushes the buffer, so a failed write can show only after close; the second check
  // catches that.
  out.close();
  if (!out) throw EFileError("Do souboru \"" + svgPath + "\" nelze zapsat");
}

}  // namespace paz::zandor
